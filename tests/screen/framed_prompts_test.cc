// The framed boxes and key waits: the output choice, the printer prompt, another file.
#include "screen/framed_prompts.h"

#include <gtest/gtest.h>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "tests/support/fake_host.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

// The tests draw the framed boxes on a cleared fake screen and compare the frame, the text and the
// resting cursor cell by cell, then feed queued keys to the waits. Box positions are fixed screen
// rows and columns counted from 1, and a box's width is that of its inside, without the two sides.
// The waits take keys from the same fake host, so a script that runs out ends in an error instead
// of hanging.
struct FramedPromptTest : ::testing::Test {
  test_support::FakeConsole fake;
  Console& con = fake.console;
  void SetUp() override {
    con.set_text_mode(0);
    con.set_colours(7, 1);
    con.clear_screen();
  }
  // Row r between columns from and to, inclusive.
  std::string cells(int r, int from, int to) const {
    // Columns count from 1 and the string from 0: columns 23 to 57 become offset 22 and length 35.
    return fake.row_text(r).substr(from - 1, to - from + 1);
  }
  // `width` is the number of horizontal strokes between the corners, so the result is width + 2
  // characters long.
  static std::string edge(char left, int width, char right) {
    return std::string(1, left) + std::string(width, box::kHorizontal) + right;
  }
  // `middle` must be exactly `width` characters. For left 20 and width 38 the frame covers columns
  // 20 to 59.
  void expect_box(int top, int left, int width, const std::string& middle) {
    EXPECT_EQ(cells(top, left, left + width + 1), edge(box::kTopLeft, width, box::kTopRight));
    EXPECT_EQ(cells(top + 1, left, left + width + 1),
              std::string(1, box::kVertical) + middle + box::kVertical);
    EXPECT_EQ(cells(top + 2, left, left + width + 1),
              edge(box::kBottomLeft, width, box::kBottomRight));
    // The trimmed length equals the last frame column, which proves that nothing was drawn to the
    // right of the box.
    EXPECT_EQ(fake.row_trimmed(top).size(), static_cast<std::size_t>(left + width + 1));
    // The box ends with a line end, leaving the cursor at column 1 of the row below it.
    EXPECT_EQ(con.cursor_row(), top + 3);
    EXPECT_EQ(con.cursor_column(), 1);
  }
};

TEST_F(FramedPromptTest, OutputChoiceBox) {
  draw_output_choice(con);
  expect_box(11, 20, 38, " Send output to [S]creen or [P]rinter ");
}

TEST_F(FramedPromptTest, PrinterReadyBoxAndItsText) {
  // expect_box does not fit here: this prompt leaves the cursor on row 13, the row of the bottom
  // edge, without a final line end.
  draw_printer_ready(con);
  EXPECT_EQ(cells(11, 23, 57), edge(box::kTopLeft, 33, box::kTopRight));
  EXPECT_EQ(cells(12, 23, 57),
            std::string(1, box::kVertical) + " Turn on printer and press ENTER " + box::kVertical);
  EXPECT_EQ(cells(13, 23, 57), edge(box::kBottomLeft, 33, box::kBottomRight));
  EXPECT_EQ(con.cursor_row(), 13);
}

TEST_F(FramedPromptTest, AnotherFileBoxLeavesTheRowsAboveAlone) {
  // Row 19 sits directly above the box at rows 20 to 22, so a clear or a scroll while drawing
  // would change or move its text.
  con.locate(19, 1);
  con.put_text("report line");
  draw_another_file(con);
  expect_box(20, 26, 30, " Proof read another file Y/N: ");
  EXPECT_EQ(fake.row_trimmed(19), "report line");
  EXPECT_EQ(con.screen().at(21, 40).attr, 0x17);
}

TEST_F(FramedPromptTest, WaitForEnterIgnoresEveryOtherKey) {
  fake.keys.type("x ");
  fake.keys.press(Key::extended(28));             // not a key with a text
  fake.keys.press(Key::extended(extended::kF1));  // F1
  fake.keys.type("\rz");
  wait_for_enter(con);
  // The wait takes keys up to and including the Enter and leaves later ones queued; the remaining
  // "z" goes to the next wait.
  ASSERT_EQ(fake.keys.keys.size(), 1u);
  EXPECT_EQ(wait_for_key(con), "z");
  // Keys that end before an Enter stop the wait with the input-past-end error.
  fake.keys.type("x ");
  EXPECT_EQ(code_of([&] { wait_for_enter(con); }), code::kInputPastEnd);
  EXPECT_EQ(code_of([&] { wait_for_key(con); }), code::kInputPastEnd);
}

}  // namespace
}  // namespace scribo
