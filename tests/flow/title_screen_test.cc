// The title: the frame, each line growing outward from column 40 one step per pause, and the
// wait that only the space bar ends.
#include "flow/title_screen.h"

#include <gtest/gtest.h>

#include "pc/key_codes.h"
#include "screen/framed_prompts.h"
#include "tests/support/program_rig.h"

namespace scribo {
namespace {

// Keeps every row of the screen as it stands at each pause between reveal steps.
class StepDisplay : public test_support::FakeDisplay {
 public:
  void pause_ms(int ms) override {
    FakeDisplay::pause_ms(ms);
    steps.push_back(*screen);
  }
  const ScreenModel* screen = nullptr;
  std::vector<ScreenModel> steps;
};

struct TitleTest : ::testing::Test, test_support::ProgramRig<StepDisplay> {
  void SetUp() override {
    display.screen = &console.screen();
    trap.install();
    console.set_text_mode(0);
    console.set_colours(7, 1);
    console.clear_screen();
  }
  static std::string cells(const ScreenModel& s, int r, int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c) text += static_cast<char>(s.at(r, c).ch);
    return text;
  }
};

struct Line {
  int row;
  std::string text;
};

TEST_F(TitleTest, FrameThenEachLineGrowsFromTheCentreThenSpaceEnds) {
  keys.type("x\r");
  keys.press(Key::extended(extended::kF1));
  keys.type(" z");
  show_title(console, trap);
  EXPECT_EQ(keys.keys.size(), 1u);  // the keys up to the space were taken, the rest left

  const ScreenModel& s = console.screen();
  const std::string top =
      std::string(1, box::kTopLeft) + std::string(54, box::kHorizontal) + box::kTopRight;
  const std::string bottom =
      std::string(1, box::kBottomLeft) + std::string(54, box::kHorizontal) + box::kBottomRight;
  EXPECT_EQ(cells(s, 5, 1, 80), std::string(11, ' ') + top + std::string(13, ' '));
  EXPECT_EQ(cells(s, 19, 1, 80), std::string(11, ' ') + bottom + std::string(13, ' '));
  for (int r = 6; r <= 18; ++r) {
    EXPECT_EQ(s.at(r, 12).ch, 186) << r;
    EXPECT_EQ(s.at(r, 67).ch, 186) << r;
  }
  EXPECT_EQ(s.at(20, 12).ch, ' ');

  const Line lines[] = {{11, " SCRIBOMETRIX "},
                        {13, "   Version 2.1  "},
                        {16, ""},
                        {18, ""},
                        {22, "  Press SpaceBar to continue    "}};
  const int lengths[] = {14, 16, 38, 40, 32};
  std::size_t step = 0;
  for (int i = 0; i < 5; ++i) {
    const int n = lengths[i];
    const int row = lines[i].row;
    const std::string full = cells(s, row, 40 - n / 2, 39 + n / 2);
    if (!lines[i].text.empty()) {
      EXPECT_EQ(full, lines[i].text);
    } else {  // the notices: one blank, the notice, two blanks
      EXPECT_EQ(full.front(), ' ');
      EXPECT_NE(full[1], ' ');
      EXPECT_EQ(full.substr(n - 2), "  ");
      EXPECT_NE(full[n - 3], ' ');
    }
    for (int j = 1; j <= n / 2; ++j, ++step) {
      ASSERT_LT(step, display.steps.size());
      const ScreenModel& at = display.steps[step];
      // The first j characters end at column 39, the last j start at column 40; the cursor
      // has gone to the next row.
      EXPECT_EQ(cells(at, row, 40 - j, 39 + j), full.substr(0, j) + full.substr(n - j)) << row << j;
      EXPECT_EQ(at.at(row, 39 - j).ch, ' ') << row << j;
      EXPECT_EQ(at.at(row, 40 + j).ch, ' ') << row << j;
      EXPECT_EQ(at.cursor_row, row + 1);
      EXPECT_EQ(at.cursor_column, 1);
    }
  }
  EXPECT_EQ(step, display.steps.size());
  EXPECT_EQ(display.paused_ms, 70 * 12);
}

}  // namespace
}  // namespace scribo
