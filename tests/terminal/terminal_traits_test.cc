/*
 * Pins down what choose_traits returns for given terminal descriptions. Both tests walk a table of
 * cases and pass every input as an argument, so the results do not hinge on the terminal running
 * them.
 */
#include "terminal/terminal_traits.h"

#include <gtest/gtest.h>

namespace scribo {
namespace {

TEST(TerminalTraits, ColourModeFromTheEnvironmentAndTerminfo) {
  struct Case {
    const char* colorterm;
    int colours;
    ColourMode expected;
  };
  // "truecolor" and "24bit" outrank the count, even 8 or -1; "yes" does not, so 256 decides. A
  // count between two modes rounds down: 88 gives k16. With no colorterm, -1 falls back to k8.
  const Case cases[] = {
      {"truecolor", 8, ColourMode::kTrueColour},
      {"24bit", -1, ColourMode::kTrueColour},
      {"yes", 256, ColourMode::k256},
      {nullptr, 256, ColourMode::k256},
      {nullptr, 88, ColourMode::k16},
      {nullptr, 16, ColourMode::k16},
      {nullptr, 8, ColourMode::k8},
      {nullptr, -1, ColourMode::k8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_traits(c.colorterm, "xterm", c.colours, true).colours, c.expected)
        << (c.colorterm ? c.colorterm : "-") << " " << c.colours;
  }
}

TEST(TerminalTraits, CursorShapesAltAndScrollRegion) {
  struct Case {
    const char* term;
    CursorShapes shapes;
    bool meta_sends_escape;
  };
  // Matching "xterm" as a bare prefix would break the xterm-kitty row, while linux-16color must be
  // treated like linux. A null name still gets kDecscusr.
  const Case cases[] = {
      {"xterm-256color", CursorShapes::kDecscusr, true},
      {"xterm", CursorShapes::kDecscusr, true},
      {"mlterm", CursorShapes::kDecscusr, true},
      {"xterm-kitty", CursorShapes::kDecscusr, false},  // sends Esc already
      {"st-256color", CursorShapes::kDecscusr, false},
      {"rxvt-unicode-256color", CursorShapes::kDecscusr, false},
      {"tmux-256color", CursorShapes::kDecscusr, false},
      {"screen", CursorShapes::kDecscusr, false},
      {"linux", CursorShapes::kLinuxConsole, false},
      {"linux-16color", CursorShapes::kLinuxConsole, false},
      {nullptr, CursorShapes::kDecscusr, false},
  };
  for (const Case& c : cases) {
    const TerminalTraits traits = choose_traits(nullptr, c.term, 256, true);
    EXPECT_EQ(traits.cursor_shapes, c.shapes) << (c.term ? c.term : "-");
    EXPECT_EQ(traits.meta_sends_escape, c.meta_sends_escape) << (c.term ? c.term : "-");
  }
  // The last argument alone differs here from a plain xterm call, and false must turn
  // scroll_region off.
  EXPECT_FALSE(choose_traits(nullptr, "xterm", 8, false).scroll_region);
}

}  // namespace
}  // namespace scribo
