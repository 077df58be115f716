// The PC's keys, as the keyboard delivers them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/key_codes.h"

namespace scribo {

// One key as the PC keyboard delivers it.
struct Key {
  enum class Kind : std::uint8_t {
    kCharacter,  // code is the character code 1-255 (0 never: byte 0 is the extended key 0 3)
    kExtended,   // code is the PC extended key code (F1 = 59, Up = 72, Alt+A = 30, ...)
    kSilent,     // a key the PC gives no key text for (Ctrl+Up, Alt+Enter, ...)
    kBreak,      // Ctrl+Break
  };
  Kind kind = Kind::kSilent;
  std::uint8_t code = 0;

  static constexpr Key character(std::uint8_t c) { return {Kind::kCharacter, c}; }
  static constexpr Key extended(std::uint8_t c) { return {Kind::kExtended, c}; }
  static constexpr Key silent() { return {Kind::kSilent, 0}; }
  static constexpr Key ctrl_break() { return {Kind::kBreak, 0}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The PC's extended key codes that the keyboard hands out as two-character key texts (0 and the
// code); every other extended key gives the empty text.
inline constexpr std::array<bool, 256> kExtendedKeysWithText = [] {
  using namespace extended;
  std::array<bool, 256> with_text{};
  auto range = [&](int from, int to) {
    for (int c = from; c <= to; ++c) with_text[c] = true;
  };
  range(kF1, kF10);
  range(kShiftF1, kAltF10);  // Shift, Ctrl and Alt with F1-F10
  range(kF11, kAltF12);      // F11, F12 alone and with Shift, Ctrl, Alt
  for (int c : {kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel}) {
    with_text[c] = true;
  }
  for (int c : {kCtrlPrtSc, kCtrlLeft, kCtrlRight, kCtrlEnd, kCtrlPgDn, kCtrlHome, kCtrlPgUp}) {
    with_text[c] = true;
  }
  with_text[kShiftTab] = true;
  with_text[kCtrl2] = true;
  range(kAltQ, kAltP);
  range(kAltA, kAltL);
  range(kAltZ, kAltM);
  range(kAlt1, kAltEquals);
  return with_text;
}();

}  // namespace scribo
