// The PC codes of the keys that terminals send as sequences, alone and with a modifier.

#include "platform/named_keys.h"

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

}  // namespace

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
