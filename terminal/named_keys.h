// The keys that terminals send as escape sequences rather than as characters, shared by the key
// decoder and the terminfo entry's keys: their names, modifier bits and PC keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/keys.h"

namespace scribo {

// The keys that terminals send as sequences rather than as characters, and what terminals
// report of them.
enum class KeyName : std::uint8_t {
  kNone,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,  // Shift+Tab: the key itself means Shift
  kCentre,   // keypad 5 with Num Lock off
  kEnter,    // the keypad's Enter
};

// Modifier bits as the terminals count them (their parameter is 1 + these bits); meta counts
// as Alt.
inline constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

// The PC key for `key` held with `modifiers`: where several are held Alt wins over Ctrl and
// Ctrl over Shift; a combination the PC gives no key text for is a silent key.
Key pc_key(KeyName key, int modifiers);

// The function key F`n` (1 to 12).
constexpr KeyName function_key(int n) {
  return static_cast<KeyName>(static_cast<int>(KeyName::kF1) + n - 1);
}

// A key of the numeric keypad: the character it types, or (typed 0) the key it is with Num Lock
// off.
struct KeypadMeaning {
  char typed;
  KeyName key;
};

// The keypad key that the kitty keyboard protocol numbers `code` (57399 on), if it is one.
std::optional<KeypadMeaning> kitty_keypad_key(std::uint32_t code);

// The cursor style reported by the body of a DECRQSS answer (`1 $ r <n> SP q`, between
// `ESC P` and its end); -1 for any other device control string.
int reported_cursor_style(std::span<const std::uint8_t> body);

}  // namespace scribo
