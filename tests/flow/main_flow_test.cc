// The another-file question: only "Y" and "y" start again; every other key text ends the run
// on a blank screen, and a key without a text is no answer at all.
#include "flow/main_flow.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/key_codes.h"
#include "tests/support/program_rig.h"

namespace scribo {
namespace {

using test_support::row_trimmed;

struct AnotherFileCase {
  const char* name;
  std::vector<Key> answer;
  bool again;
};

std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (unsigned char c : text) keys.push_back(Key::character(c));
  return keys;
}

TEST(MainFlow, AnotherFileKeys) {
  const AnotherFileCase cases[] = {
      {"n", typed("n"), false},
      {"N", typed("N"), false},
      {"Esc", typed("\x1b"), false},
      {"Enter", typed("\r"), false},
      {"space", typed(" "), false},
      {"F1", {Key::extended(extended::kF1)}, false},
      {"Ctrl+C", typed("\x03"), false},
      {"y", typed("y"), true},
      {"Y", typed("Y"), true},
      {"no text, then y", {Key::silent(), Key::ctrl_break(), Key::character('y')}, true},
  };
  for (const AnotherFileCase& c : cases) {
    test_support::ProgramRig<test_support::ScreensDisplay> rig;
    rig.add_file("F.TXT", "one two. ");
    rig.keys.type(" f.txt\r\r\rs");
    for (const Key& k : c.answer) rig.keys.press(k);
    if (c.again) rig.keys.type("g.txt\r\r\rsn");
    rig.add_file("G.TXT", "a b c. ");

    EXPECT_EQ(run_program(rig.console, rig.channels, false), 0) << c.name;
    EXPECT_TRUE(rig.keys.keys.empty()) << c.name;
    EXPECT_EQ(rig.files.opened.size(), c.again ? 2u : 1u) << c.name;
    EXPECT_EQ(rig.channels.record(1), nullptr) << c.name;
    const test_support::ScreensDisplay& display = rig.display;
    // The run ends on a blank screen in the program's colours.
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(row_trimmed(display.last, r), "") << c.name << r;
    EXPECT_EQ(display.last.at(10, 10).attr, 0x17) << c.name;
    if (c.again) {
      // The second file's prompts on a screen of their own; then its echo, the output
      // choice and its report.
      const ScreenModel& prompts = display.cleared[display.cleared.size() - 4];
      EXPECT_EQ(row_trimmed(prompts, 12), std::string(29, ' ') + "File name:? g.txt") << c.name;
      EXPECT_EQ(row_trimmed(prompts, 14), std::string(29, ' ') + "Drive\\path:?") << c.name;
      EXPECT_EQ(row_trimmed(prompts, 1), "") << c.name;
      const ScreenModel& report = display.cleared.back();
      EXPECT_EQ(row_trimmed(report, 6), std::string(28, ' ') + "File title: g.txt") << c.name;
      EXPECT_EQ(row_trimmed(report, 8), std::string(28, ' ') + "Total words: 3") << c.name;
    }
  }
}

}  // namespace
}  // namespace scribo
