/*
 * Checks, without touching a real terminal, which colour mode, cursor shapes and scroll region
 * choose_traits derives from the values passed to it.
 */
#include "platform/terminal_traits.h"

#include <gtest/gtest.h>

namespace scribo {
namespace {

TEST(TerminalTraits, ColourModeFromTheEnvironmentAndTerminfo) {
  struct Case {
    const char* colorterm;
    int colours;
    ColourMode expected;
  };
  // "truecolor" and "24bit" win over any count, even -1. Other values leave the choice to the
  // count: 88 falls back to 16 colours, and an unknown -1 to 8.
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

TEST(TerminalTraits, CursorShapesAndScrollRegion) {
  EXPECT_TRUE(choose_traits(nullptr, "xterm-256color", 256, true).cursor_shapes);
  EXPECT_TRUE(choose_traits(nullptr, "tmux-256color", 256, true).cursor_shapes);
  EXPECT_FALSE(choose_traits(nullptr, "linux", 8, true).cursor_shapes);
  EXPECT_FALSE(choose_traits(nullptr, "xterm", 8, false).scroll_region);
}

}  // namespace
}  // namespace scribo
