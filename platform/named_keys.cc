// The PC codes of the keys that terminals send as sequences, alone and with a modifier, and
// the forms in which terminals report keys and their cursor.

#include "platform/named_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace scribo {
namespace {

// The codes a key gives alone and with Shift, Ctrl or Alt; 0 means the PC has no key text for
// that combination.
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr PcCodes kCodes[] = {
    {0, 0, 0, 0},          // no key
    {72, 72, 0, 0},        // Up
    {80, 80, 0, 0},        // Down
    {75, 75, 115, 0},      // Left
    {77, 77, 116, 0},      // Right
    {71, 71, 119, 0},      // Home
    {79, 79, 117, 0},      // End
    {73, 73, 132, 0},      // PgUp
    {81, 81, 118, 0},      // PgDn
    {82, 82, 0, 0},        // Ins
    {83, 83, 0, 0},        // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 0, 0},        // Shift+Tab
    {0, 0, 0, 0},          // keypad 5
};

constexpr std::uint32_t kKittyKeypadFirst = 57399;
constexpr KeypadMeaning kKittyKeypad[] = {
    {'0', KeyName::kNone}, {'1', KeyName::kNone}, {'2', KeyName::kNone}, {'3', KeyName::kNone},
    {'4', KeyName::kNone}, {'5', KeyName::kNone}, {'6', KeyName::kNone}, {'7', KeyName::kNone},
    {'8', KeyName::kNone}, {'9', KeyName::kNone}, {'.', KeyName::kNone}, {'/', KeyName::kNone},
    {'*', KeyName::kNone}, {'-', KeyName::kNone}, {'+', KeyName::kNone}, {'\r', KeyName::kNone},
    {'=', KeyName::kNone}, {',', KeyName::kNone}, {0, KeyName::kLeft},   {0, KeyName::kRight},
    {0, KeyName::kUp},     {0, KeyName::kDown},   {0, KeyName::kPgUp},   {0, KeyName::kPgDn},
    {0, KeyName::kHome},   {0, KeyName::kEnd},    {0, KeyName::kIns},    {0, KeyName::kDel},
    {0, KeyName::kCentre},
};

}  // namespace

std::optional<KeypadMeaning> kitty_keypad_key(std::uint32_t code) {
  if (code < kKittyKeypadFirst || code - kKittyKeypadFirst >= std::size(kKittyKeypad)) {
    return std::nullopt;
  }
  return kKittyKeypad[code - kKittyKeypadFirst];
}

int reported_cursor_style(std::span<const std::uint8_t> body) {
  constexpr std::string_view kValid = "1$r";
  if (body.size() < kValid.size() + 2 || !std::equal(kValid.begin(), kValid.end(), body.begin()) ||
      body[body.size() - 2] != ' ' || body.back() != 'q') {
    return -1;
  }
  int style = 0;
  for (std::size_t k = kValid.size(); k + 2 < body.size(); ++k) {
    if (body[k] < '0' || body[k] > '9') return -1;
    style = std::min(style * 10 + (body[k] - '0'), 99);
  }
  return style;
}

Key pc_key(KeyName key, int modifiers) {
  if (key == KeyName::kEnter) {
    return (modifiers & (kModAlt | kModMeta | kModCtrl)) ? Key::silent() : Key::character(13);
  }
  const PcCodes& codes = kCodes[static_cast<int>(key)];
  std::uint8_t code;
  if (modifiers & (kModAlt | kModMeta)) {
    code = codes.alt;
  } else if (modifiers & kModCtrl) {
    code = codes.ctrl;
  } else if (modifiers & kModShift) {
    code = codes.shift;
  } else {
    code = codes.plain;
  }
  return code == 0 ? Key::silent() : Key::extended(code);
}

}  // namespace scribo
