// Terminals as their real terminfo entries describe them, and the charsets of 8-bit locales.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "linux/tty_charset.h"
#include "linux/tty_term.h"
#include "terminal/key_decoder.h"

namespace scribo {
namespace {

std::optional<Key> decode_one(const std::string& bytes, const TerminalInput* input) {
  const DecodedKey d = decode_key(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), true, input);
  if (d.consumed != bytes.size()) return std::nullopt;
  return d.key;
}

// Every key the entries name means what they name it, and the built-in decoding agrees but for
// the sequences listed: an entry adds what the built-in table cannot know.
TEST(TerminfoEntry, KeysOfRealEntries) {
  struct Case {
    const char* term;
    std::size_t at_least;  // the entry names that many keys
    std::string unknown_to_the_built_in_table;
  };
  const Case cases[] = {
      {"xterm-256color", 80, ""},
      {"st-256color", 40, ""},
      {"mlterm", 80, ""},
      {"xterm-kitty", 80, ""},
      {"rxvt-unicode-256color", 45, ""},
      {"vte-256color", 80, ""},
      {"tmux-256color", 80, ""},
      {"screen-256color", 20, ""},
      {"linux", 20, "\x1b\t"},  // Shift+Tab, which elsewhere is Alt+Tab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalProfile d = describe_terminal(c.term, nullptr, -1);
    EXPECT_TRUE(d.addressable);
    EXPECT_GE(d.keys.size(), c.at_least);
    TerminalInput input;
    input.keys = d.keys;
    for (const auto& [sequence, key] : d.keys) {
      SCOPED_TRACE(sequence.substr(1));
      EXPECT_EQ(decode_one(sequence, &input), key);
      // The keypad's editing keys of rxvt-unicode and mlterm are digits elsewhere.
      const bool keypad = sequence.size() == 3 && sequence[1] == 'O' &&
                          std::string_view("npqrstuvwxy").find(sequence[2]) != std::string::npos;
      if (sequence != c.unknown_to_the_built_in_table && !keypad) {
        EXPECT_EQ(decode_one(sequence, nullptr), key);
      }
    }
  }
}

// In keypad-transmit mode rxvt-unicode and mlterm send the keypad's Ins, Del, Home, End and
// arrows (Num Lock off) as `SS3 p`..`SS3 y`, and its digits (Num Lock on) as digits; xterm and
// st send `SS3 p` for the digit 0.
TEST(TerminfoEntry, KeypadEditingKeysOfEachTerminal) {
  struct Case {
    const char* term;
    bool editing_keys;
  };
  const Case cases[] = {
      {"rxvt-unicode-256color", true}, {"rxvt-unicode", true},   {"mlterm", true},
      {"xterm-256color", false},       {"st-256color", false},   {"vte-256color", false},
      {"xterm-kitty", false},          {"tmux-256color", false}, {"screen", false},
  };
  const std::vector<std::pair<std::string, Key>> editing = {
      {"\x1bOp", Key::extended(82)}, {"\x1bOn", Key::extended(83)}, {"\x1bOw", Key::extended(71)},
      {"\x1bOq", Key::extended(79)}, {"\x1bOt", Key::extended(75)}, {"\x1bOv", Key::extended(77)},
      {"\x1bOx", Key::extended(72)}, {"\x1bOr", Key::extended(80)}, {"\x1bOy", Key::extended(73)},
      {"\x1bOs", Key::extended(81)}, {"\x1bOu", Key::silent()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalInput input;
    input.keys = describe_terminal(c.term, nullptr, -1).keys;
    for (const auto& [sequence, key] : editing) {
      SCOPED_TRACE(sequence.substr(1));
      EXPECT_EQ(decode_one(sequence, &input), c.editing_keys ? key : decode_one(sequence, nullptr));
    }
    EXPECT_EQ(decode_one("7", &input), Key::character('7'));
    EXPECT_EQ(decode_one("\x1bOM", &input), Key::character(13));  // keypad Enter
  }
  EXPECT_EQ(decode_one("\x1bOp", nullptr), Key::character('0'));
}

TEST(TerminfoEntry, KeypadModeAddressingAndCursorColour) {
  struct Case {
    const char* term;
    const char* keypad_on;
    const char* keypad_off;
    bool addressable;
    bool cursor_colour;
    bool meta_sends_escape;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true, true, true},
      {"st-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true, false, false},
      {"mlterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true, false, true},
      {"xterm-kitty", "\x1b[?1h", "\x1b[?1l", true, true, false},
      {"rxvt-unicode-256color", "\x1b=", "\x1b>", true, false, false},
      {"vte-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true, true, false},
      {"linux", "", "", true, false, false},
      {"dumb", "", "", false, false, false},
      {"no-such-terminal", "", "", true, false, true},  // drawn and asked as an xterm
      {"", "", "", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalProfile d = describe_terminal(c.term, nullptr, -1);
    EXPECT_EQ(d.keypad_on, c.keypad_on);
    EXPECT_EQ(d.keypad_off, c.keypad_off);
    EXPECT_EQ(d.addressable, c.addressable);
    EXPECT_EQ(d.cursor_colour, c.cursor_colour);
    EXPECT_EQ(d.meta_sends_escape, c.meta_sends_escape);
  }
}

// An entry without colours describes a plainer terminal: it gets only what the entry offers.
TEST(TerminfoEntry, EntriesWithoutColoursGetOnlyWhatTheyOffer) {
  struct Case {
    const char* term;
    ColourMode colours;
    bool hides_cursor, autowrap_modes;
    CursorShapes shapes;
    unsigned renditions;
  };
  constexpr CursorShapes kOwn = CursorShapes::kTerminalsOwn, kDecscusr = CursorShapes::kDecscusr;
  const Case cases[] = {
      {"vt100", ColourMode::kMonochrome, false, true, kOwn, kAllRenditions},
      {"xterm-mono", ColourMode::kMonochrome, false, false, kOwn, kBold | kUnderline | kReverse},
      {"vt220", ColourMode::kMonochrome, true, true, kOwn, kAllRenditions},
      // Entries with colours leave out what their terminals all do: taken to have it.
      {"xterm-256color", ColourMode::k256, true, true, kDecscusr, kAllRenditions},
      {"st-256color", ColourMode::k256, true, true, kDecscusr, kAllRenditions},
      {"no-such-terminal", ColourMode::k8, true, true, kDecscusr, kAllRenditions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalProfile d = describe_terminal(c.term, "truecolor", -1);
    EXPECT_EQ(d.colours,
              c.colours == ColourMode::kMonochrome ? c.colours : ColourMode::kTrueColour);
    EXPECT_EQ(d.hides_cursor, c.hides_cursor);
    EXPECT_EQ(d.autowrap_modes, c.autowrap_modes);
    EXPECT_EQ(d.cursor_shapes, c.shapes);
    EXPECT_EQ(d.ask_cursor_style, c.shapes == kDecscusr);
    EXPECT_EQ(d.renditions, c.renditions);
    EXPECT_EQ(describe_terminal(c.term, nullptr, -1).colours, c.colours);
  }
}

// Whether this host's C library converts between `codeset` and UTF-8. A static build carries
// no conversion modules (the cross builds under qemu-user): there every codeset but ASCII is
// unknown, and the terminal gets the stand-ins.
bool host_converts(const char* codeset) {
  const iconv_t cd = ::iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(cd);
  return true;
}

// An 8-bit terminal takes 0x80-0x9F as controls: no glyph may hold one, whatever the codeset,
// and a glyph the codeset lacks is its ASCII stand-in.
TEST(TerminalCharset, GlyphsOfEightBitCodesets) {
  struct Case {
    const char* codeset;
    std::string e_acute, frame_corner, double_line, shade;
  };
  const Case cases[] = {
      {"ISO-8859-1", "\xe9", "+", "=", "?"},
      {"ISO-8859-15", "\xe9", "+", "=", "?"},
      {"KOI8-R", "?", "\xa5", "\xa0", "?"},  // ░ is 0x90 there
      {"CP1252", "\xe9", "+", "=", "?"},
      {"EUC-JP", "?", "+", "=", "?"},  // two bytes a glyph: stand-ins
      {"", "?", "+", "=", "?"},        // ASCII alone
      {"NO-SUCH-CODESET", "?", "+", "=", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    const GlyphTable glyphs = eight_bit_glyphs(c.codeset);
    for (int code = 0; code < 256; ++code) {
      ASSERT_EQ(glyphs[code].size(), 1u) << code;
      const auto b = static_cast<unsigned char>(glyphs[code][0]);
      EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b <= 0x9F)) << code << " as " << int(b);
    }
    EXPECT_EQ(glyphs['A'], "A");
    EXPECT_EQ(glyphs[0], " ");
    if (*c.codeset != '\0' && !host_converts(c.codeset)) {
      // Unknown here: the stand-ins of plain ASCII.
      EXPECT_EQ(glyphs, eight_bit_glyphs(""));
      continue;
    }
    EXPECT_EQ(glyphs[130], c.e_acute);
    EXPECT_EQ(glyphs[201], c.frame_corner);  // ╔
    EXPECT_EQ(glyphs[205], c.double_line);   // ═
    EXPECT_EQ(glyphs[176], c.shade);         // ░
  }
  const GlyphTable ascii = eight_bit_glyphs("");
  EXPECT_EQ(ascii[179] + ascii[186] + ascii[196] + ascii[197] + ascii[219], "||-+?");
}

TEST(TerminalCharset, TypedBytesOfEightBitCodesets) {
  const std::array<std::uint8_t, 128> none = eight_bit_input("");
  for (std::uint8_t code : none) EXPECT_EQ(code, 0);
  const std::array<std::uint8_t, 128> latin1 = eight_bit_input("ISO-8859-1");
  if (!host_converts("ISO-8859-1")) {
    EXPECT_EQ(latin1, none);  // unknown here: no byte above 127 is a character
    return;
  }
  EXPECT_EQ(latin1[0xE9 - 0x80], 130);  // é
  EXPECT_EQ(latin1[0xA3 - 0x80], 156);  // £
  EXPECT_EQ(latin1[0x85 - 0x80], 0);    // a C1 control
  EXPECT_EQ(latin1[0xBE - 0x80], 0);    // ¾: not in code page 437
}

}  // namespace
}  // namespace scribo
