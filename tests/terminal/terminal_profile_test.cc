// The colour mode from the environment and the entry, and what each terminal family adds to
// what its entry says.
#include "terminal/terminal_profile.h"

#include <gtest/gtest.h>

namespace scribo {
namespace {

TEST(TerminalProfile, ColourModeFromTheEnvironmentAndTerminfo) {
  struct Case {
    const char* colorterm;
    int colours;
    ColourMode expected;
  };
  const Case cases[] = {
      {"truecolor", 8, ColourMode::kTrueColour},
      {"24bit", -1, ColourMode::kTrueColour},
      {"yes", 256, ColourMode::k256},
      {nullptr, 256, ColourMode::k256},
      {nullptr, 88, ColourMode::k16},
      {nullptr, 16, ColourMode::k16},
      {nullptr, 8, ColourMode::k8},
      {nullptr, -1, ColourMode::k8},  // no entry: an xterm
      // An entry without colours: none, whatever COLORTERM says.
      {nullptr, 0, ColourMode::kMonochrome},
      {"truecolor", 0, ColourMode::kMonochrome},
      {nullptr, 2, ColourMode::kMonochrome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_mode(c.colorterm, c.colours), c.expected)
        << (c.colorterm ? c.colorterm : "-") << " " << c.colours;
  }
}

TEST(TerminalProfile, FamilyQuirksOverTheEntry) {
  struct Case {
    const char* term;
    bool described;  // terminfo has an entry for it
    CursorShapes shapes;
    bool meta_sends_escape;
    KeyReports key_reports;
    int own_cursor_style;
    std::size_t keys_added;  // the keypad's editing keys
  };
  constexpr auto kLegacy = KeyReports::kLegacy, kOther = KeyReports::kModifyOtherKeys,
                 kKitty = KeyReports::kKittyKeyboard;
  const Case cases[] = {
      {"xterm-256color", true, CursorShapes::kDecscusr, true, kOther, 0, 0},
      {"xterm", true, CursorShapes::kDecscusr, true, kOther, 0, 0},
      {"mlterm", true, CursorShapes::kDecscusr, true, kLegacy, 0, 11},
      {"xterm-kitty", true, CursorShapes::kDecscusr, false, kKitty, 0, 0},  // sends Esc already
      {"foot", true, CursorShapes::kDecscusr, false, kKitty, 0, 0},
      {"st-256color", true, CursorShapes::kDecscusr, false, kLegacy, 0, 0},
      {"rxvt-unicode-256color", true, CursorShapes::kDecscusr, false, kLegacy, 2, 11},
      {"tmux-256color", true, CursorShapes::kDecscusr, false, kLegacy, 0, 0},
      {"linux", true, CursorShapes::kLinuxConsole, false, kLegacy, 0, 0},
      {"linux-16color", true, CursorShapes::kLinuxConsole, false, kLegacy, 0, 0},
      {"screen", true, CursorShapes::kDecscusr, false, kLegacy, 0, 0},
      // Unknown to terminfo: an xterm, asked for Alt as Esc, unless of a family known here.
      {nullptr, false, CursorShapes::kDecscusr, true, kLegacy, 0, 0},
      {"", false, CursorShapes::kDecscusr, true, kLegacy, 0, 0},
      {"foo-unknown", false, CursorShapes::kDecscusr, true, kLegacy, 0, 0},
      {"foot", false, CursorShapes::kDecscusr, false, kKitty, 0, 0},
      {"linux-unheard-of", false, CursorShapes::kLinuxConsole, false, kLegacy, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "-");
    SCOPED_TRACE(c.described ? "in terminfo" : "unknown to terminfo");
    TerminalProfile profile;
    profile.keys.emplace_back("\x1b[A", Key::extended(72));
    add_family_quirks(c.term, c.described, profile);
    EXPECT_EQ(profile.cursor_shapes, c.shapes);
    EXPECT_EQ(profile.ask_cursor_style, c.shapes == CursorShapes::kDecscusr);
    EXPECT_EQ(profile.meta_sends_escape, c.meta_sends_escape);
    EXPECT_EQ(profile.key_reports, c.key_reports);
    EXPECT_EQ(profile.own_cursor_style, c.own_cursor_style);
    ASSERT_EQ(profile.keys.size(), 1 + c.keys_added);
    EXPECT_EQ(profile.keys[0].first, "\x1b[A");  // the entry's own keys come first
  }
}

// The entry's word on the cursor colour stands; kitty takes it though its entry is silent.
TEST(TerminalProfile, CursorColourByTheEntryOrTheFamily) {
  for (const auto& [term, entry_says, expected] :
       {std::tuple{"xterm-256color", true, true}, std::tuple{"st-256color", false, false},
        std::tuple{"xterm-kitty", false, true}}) {
    TerminalProfile profile;
    profile.cursor_colour = entry_says;
    add_family_quirks(term, true, profile);
    EXPECT_EQ(profile.cursor_colour, expected) << term;
  }
}

// A shape the entry cannot set stays the terminal's own, whatever its family.
TEST(TerminalProfile, EntryWithoutCursorStylesKeepsTheTerminalsOwn) {
  TerminalProfile profile;
  profile.cursor_shapes = CursorShapes::kTerminalsOwn;
  add_family_quirks("xterm-mono", true, profile);
  EXPECT_EQ(profile.cursor_shapes, CursorShapes::kTerminalsOwn);
  EXPECT_FALSE(profile.ask_cursor_style);
}

}  // namespace
}  // namespace scribo
