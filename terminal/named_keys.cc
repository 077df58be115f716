// The PC codes of the keys that terminals send as sequences, alone and with a modifier, and
// the forms in which terminals report keys and their cursor.

#include "terminal/named_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "pc/key_codes.h"

namespace scribo {
namespace {

// The codes a key gives alone and with Shift, Ctrl or Alt; 0 means the PC has no key text for
// that combination.
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// F1 to F10 (n = 0 to 9) alone and with Shift, Ctrl or Alt.
constexpr PcCodes function_key_codes(int n) {
  auto code = [n](std::uint8_t first) { return static_cast<std::uint8_t>(first + n); };
  return {code(extended::kF1), code(extended::kShiftF1), code(extended::kCtrlF1),
          code(extended::kAltF1)};
}

// By KeyName, in its order.
constexpr PcCodes kCodes[] = {
    {0, 0, 0, 0},  // no key
    {extended::kUp, extended::kUp, 0, 0},
    {extended::kDown, extended::kDown, 0, 0},
    {extended::kLeft, extended::kLeft, extended::kCtrlLeft, 0},
    {extended::kRight, extended::kRight, extended::kCtrlRight, 0},
    {extended::kHome, extended::kHome, extended::kCtrlHome, 0},
    {extended::kEnd, extended::kEnd, extended::kCtrlEnd, 0},
    {extended::kPgUp, extended::kPgUp, extended::kCtrlPgUp, 0},
    {extended::kPgDn, extended::kPgDn, extended::kCtrlPgDn, 0},
    {extended::kIns, extended::kIns, 0, 0},
    {extended::kDel, extended::kDel, 0, 0},
    function_key_codes(0),  // F1
    function_key_codes(1),
    function_key_codes(2),
    function_key_codes(3),
    function_key_codes(4),
    function_key_codes(5),
    function_key_codes(6),
    function_key_codes(7),
    function_key_codes(8),
    function_key_codes(9),  // F10
    {extended::kF11, extended::kShiftF11, extended::kCtrlF11, extended::kAltF11},
    {extended::kF12, extended::kShiftF12, extended::kCtrlF12, extended::kAltF12},
    {extended::kShiftTab, extended::kShiftTab, 0, 0},  // the sequence itself means Shift
    {0, 0, 0, 0},                                      // keypad 5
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
