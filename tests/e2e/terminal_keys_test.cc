// Keys as a real terminal emulator encodes them, decoded into the keys a PC keyboard gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "tests/harness/vt_harness.h"

namespace scribo::e2e {
namespace {

std::string describe(const std::optional<Key>& key) {
  if (!key) return "nothing";
  switch (key->kind) {
    case Key::Kind::kCharacter:
      return "char " + std::to_string(key->code);
    case Key::Kind::kExtended:
      return "ext " + std::to_string(key->code);
    case Key::Kind::kSilent:
      return "silent";
    case Key::Kind::kBreak:
      return "break";
  }
  return "?";
}

// The one key that `bytes` decode to (followed by nothing, as after the Esc delay).
std::string decoded(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  std::string out = describe(decoder.next(true));
  if (std::optional<Key> extra = decoder.next(true)) out += " + " + describe(extra);
  return out;
}

constexpr VTermModifier kShift = VTERM_MOD_SHIFT, kCtrl = VTERM_MOD_CTRL, kAlt = VTERM_MOD_ALT;
constexpr VTermModifier operator|(VTermModifier a, VTermModifier b) {
  return static_cast<VTermModifier>(static_cast<int>(a) | static_cast<int>(b));
}

struct NamedKey {
  VTermKey key;
  VTermModifier mod;
  std::string expected;
};

std::string ext(int code) {
  return "ext " + std::to_string(code);
}
std::string chr(int code) {
  return "char " + std::to_string(code);
}

// The cursor block and editing keys, in both cursor-key modes of the terminal.
const std::vector<NamedKey> kCursorKeys = {
    {VTERM_KEY_HOME, VTERM_MOD_NONE, ext(71)},
    {VTERM_KEY_UP, VTERM_MOD_NONE, ext(72)},
    {VTERM_KEY_PAGEUP, VTERM_MOD_NONE, ext(73)},
    {VTERM_KEY_LEFT, VTERM_MOD_NONE, ext(75)},
    {VTERM_KEY_RIGHT, VTERM_MOD_NONE, ext(77)},
    {VTERM_KEY_END, VTERM_MOD_NONE, ext(79)},
    {VTERM_KEY_DOWN, VTERM_MOD_NONE, ext(80)},
    {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, ext(81)},
    {VTERM_KEY_INS, VTERM_MOD_NONE, ext(82)},
    {VTERM_KEY_DEL, VTERM_MOD_NONE, ext(83)},
    {VTERM_KEY_LEFT, kCtrl, ext(115)},
    {VTERM_KEY_RIGHT, kCtrl, ext(116)},
    {VTERM_KEY_END, kCtrl, ext(117)},
    {VTERM_KEY_PAGEDOWN, kCtrl, ext(118)},
    {VTERM_KEY_HOME, kCtrl, ext(119)},
    {VTERM_KEY_PAGEUP, kCtrl, ext(132)},
    {VTERM_KEY_TAB, kShift, ext(15)},
    // Shift adds nothing to the cursor keys; Ctrl+Up and the like have no PC key text.
    {VTERM_KEY_UP, kShift, ext(72)},
    {VTERM_KEY_DEL, kShift, ext(83)},
    {VTERM_KEY_UP, kCtrl, "silent"},
    {VTERM_KEY_DOWN, kCtrl, "silent"},
    {VTERM_KEY_INS, kCtrl, "silent"},
    {VTERM_KEY_DEL, kCtrl, "silent"},
    {VTERM_KEY_LEFT, kAlt, "silent"},
    {VTERM_KEY_HOME, kAlt | kCtrl, "silent"},
    {VTERM_KEY_LEFT, kCtrl | kShift, ext(115)},  // Ctrl wins over Shift
    // Enter, Tab, Backspace and Esc with and without modifiers.
    {VTERM_KEY_ENTER, VTERM_MOD_NONE, chr(13)},
    {VTERM_KEY_ENTER, kCtrl, chr(10)},
    {VTERM_KEY_ENTER, kAlt, "silent"},
    {VTERM_KEY_TAB, VTERM_MOD_NONE, chr(9)},
    {VTERM_KEY_TAB, kCtrl, "silent"},
    {VTERM_KEY_TAB, kAlt, "silent"},
    {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, chr(8)},
    {VTERM_KEY_BACKSPACE, kAlt, "silent"},
    {VTERM_KEY_ESCAPE, VTERM_MOD_NONE, chr(27)},
    // The numeric keypad types its characters.
    {VTERM_KEY_KP_0, VTERM_MOD_NONE, chr('0')},
    {VTERM_KEY_KP_7, VTERM_MOD_NONE, chr('7')},
    {VTERM_KEY_KP_MINUS, VTERM_MOD_NONE, chr('-')},
    {VTERM_KEY_KP_DIVIDE, VTERM_MOD_NONE, chr('/')},
};

TEST(TerminalKeys, CursorAndEditingKeysInBothTerminalModes) {
  // Normal mode, then application cursor keys and keypad (DECCKM, DECKPAM): other sequences,
  // the same PC keys.
  for (const char* mode : {"", "\x1b[?1h\x1b="}) {
    VtEmulator vt(25, 80);
    vt.write(mode);
    for (const NamedKey& k : kCursorKeys) {
      const std::string bytes = vt.encode_key(k.key, k.mod);
      EXPECT_EQ(decoded(bytes), k.expected)
          << "key " << k.key << " mod " << k.mod << " mode '" << mode + (*mode ? 1 : 0)
          << "' bytes " << bytes.substr(1);
    }
  }
  // Keypad Enter in application mode (in numeric mode this emulator sends a line feed, Ctrl+J).
  VtEmulator vt(25, 80);
  vt.write("\x1b=");
  EXPECT_EQ(decoded(vt.encode_key(VTERM_KEY_KP_ENTER)), chr(13));
}

TEST(TerminalKeys, FunctionKeysAloneAndWithEveryModifier) {
  VtEmulator vt(25, 80);
  struct Row {
    VTermModifier mod;
    int first, f11;  // codes of F1 and F11; F2-F10 follow F1, F12 follows F11
  };
  const Row rows[] = {
      {VTERM_MOD_NONE, 59, 133}, {kShift, 84, 135},        {kCtrl, 94, 137},
      {kAlt, 104, 139},          {kAlt | kCtrl, 104, 139},  // Alt wins over Ctrl
      {kCtrl | kShift, 94, 137},                            // and Ctrl over Shift
  };
  for (const Row& row : rows) {
    for (int n = 1; n <= 12; ++n) {
      const int code = n <= 10 ? row.first + n - 1 : row.f11 + n - 11;
      const std::string bytes = vt.encode_function_key(n, row.mod);
      EXPECT_EQ(decoded(bytes), ext(code))
          << "F" << n << " mod " << row.mod << " bytes " << bytes.substr(1);
    }
  }
}

TEST(TerminalKeys, TypedCharactersWithCtrlAndAlt) {
  VtEmulator vt(25, 80);
  const std::string row1 = "qwertyuiop", row2 = "asdfghjkl", row3 = "zxcvbnm";
  for (std::size_t i = 0; i < row1.size(); ++i) {
    EXPECT_EQ(decoded(vt.encode_char(row1[i], kAlt)), ext(16 + static_cast<int>(i))) << row1[i];
  }
  for (std::size_t i = 0; i < row2.size(); ++i) {
    EXPECT_EQ(decoded(vt.encode_char(row2[i], kAlt)), ext(30 + static_cast<int>(i))) << row2[i];
  }
  for (std::size_t i = 0; i < row3.size(); ++i) {
    EXPECT_EQ(decoded(vt.encode_char(row3[i], kAlt)), ext(44 + static_cast<int>(i))) << row3[i];
  }
  const std::string digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(decoded(vt.encode_char(digits[i], kAlt)), ext(120 + static_cast<int>(i)));
  }
  struct Typed {
    std::uint32_t c;
    VTermModifier mod;
    std::string expected;
  };
  const Typed typed[] = {
      {'-', kAlt, ext(130)},
      {'=', kAlt, ext(131)},
      {'A', kAlt | kShift, ext(30)},
      {',', kAlt, "silent"},
      {'a', kAlt | kCtrl, ext(30)},
      {'2', kCtrl, ext(3)},
      {'a', kCtrl, chr(1)},
      {'c', kCtrl, chr(3)},
      {'i', kCtrl, chr(9)},
      {'m', kCtrl, chr(13)},
      {'z', kCtrl, chr(26)},
      {'\\', kCtrl, chr(28)},
      {']', kCtrl, chr(29)},
      {'1', kCtrl, "silent"},
      {'x', VTERM_MOD_NONE, chr('x')},
      {'X', kShift, chr('X')},
      {0xE9, VTERM_MOD_NONE, chr(130)},     // é
      {0xA3, VTERM_MOD_NONE, chr(156)},     // £
      {0x20AC, VTERM_MOD_NONE, "nothing"},  // € is not in code page 437
  };
  for (const Typed& t : typed) {
    const std::string bytes = vt.encode_char(t.c, t.mod);
    EXPECT_EQ(decoded(bytes), t.expected) << "char " << t.c << " mod " << t.mod;
  }
}

}  // namespace
}  // namespace scribo::e2e
