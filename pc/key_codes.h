// The PC's key and control codes by name: the character codes that act when written (and the
// keys that type them), and the extended key codes of the keys that type no character. Every
// layer that reads keys or writes controls names its codes from here.
#pragma once

#include <cstdint>

namespace scribo {

// The code that Ctrl with a letter, or with one of @ [ \ ] ^ _, types: Ctrl+A is 1, Ctrl+Z 26,
// Ctrl+_ 31.
constexpr std::uint8_t ctrl(char key) {
  return static_cast<std::uint8_t>(key - '@');
}

// The control codes that act instead of showing a glyph, on the screen or on the printer; each
// is also the code of the key named beside it.
namespace control {
inline constexpr std::uint8_t kBell = 7;             // Ctrl+G
inline constexpr std::uint8_t kBackspace = 8;        // Backspace, Ctrl+H
inline constexpr std::uint8_t kTab = 9;              // Tab, Ctrl+I
inline constexpr std::uint8_t kLineFeed = 10;        // Ctrl+J, Ctrl+Enter
inline constexpr std::uint8_t kHome = 11;            // Ctrl+K: the cursor to row 1, column 1
inline constexpr std::uint8_t kFormFeed = 12;        // Ctrl+L: the screen cleared
inline constexpr std::uint8_t kCarriageReturn = 13;  // Enter, Ctrl+M
inline constexpr std::uint8_t kEndOfText = 26;       // Ctrl+Z: ends a disk file's text
inline constexpr std::uint8_t kEscape = 27;          // Esc, Ctrl+[
inline constexpr std::uint8_t kCursorRight = 28;     // Ctrl+backslash
inline constexpr std::uint8_t kCursorLeft = 29;      // Ctrl+]
inline constexpr std::uint8_t kCursorUp = 30;        // Ctrl+^
inline constexpr std::uint8_t kCursorDown = 31;      // Ctrl+_
}  // namespace control

// Typed codes that stand for no key of their own: Ctrl+Backspace types 127; on an enhanced
// keyboard 224 and 240 begin one of its special keys; 253 entered with Alt on the numeric keypad
// gives no key text.
inline constexpr std::uint8_t kCtrlBackspaceCode = 127;
inline constexpr std::uint8_t kSpecialKeyLead = 224, kSpecialKeyLeadToo = 240;
inline constexpr std::uint8_t kKeypadCode253 = 253;

// The PC keyboard's extended key codes: what follows code 0 in a key text.
namespace extended {
inline constexpr std::uint8_t kCtrl2 = 3;  // also Ctrl+@ and Ctrl+Space
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltQ = 16;  // Alt with the letter row Q-P: 16-25
inline constexpr std::uint8_t kAltP = 25;
inline constexpr std::uint8_t kAltA = 30;  // Alt with A-L: 30-38
inline constexpr std::uint8_t kAltL = 38;
inline constexpr std::uint8_t kAltZ = 44;  // Alt with Z-M: 44-50
inline constexpr std::uint8_t kAltM = 50;
inline constexpr std::uint8_t kF1 = 59;  // F1-F10: 59-68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift+F1-F10: 84-93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl+F1-F10: 94-103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt+F1-F10: 104-113
inline constexpr std::uint8_t kAltF10 = 113;
inline constexpr std::uint8_t kCtrlPrtSc = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt with the digit row 1-9, 0, -, =: 120-131
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
}  // namespace extended

}  // namespace scribo
