// The echo of a file in a terminal: paced for its first second so that it is seen, its last
// page drawn before the output choice, and the window changes and signals that meet it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

constexpr VtColour kBlue{0x00, 0x00, 0xAA};

// Lines "Line 001 of the essay, a sentence." and so on, each ended by a line feed.
std::vector<std::string> essay_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Line %03d of the essay, a sentence.", i);
    lines.emplace_back(line);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Rows `first`.. of the emulator hold `lines`, and the row after them is empty.
bool rows_hold(const VtEmulator& vt, int first, const std::vector<std::string>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (vt.row_text(first + static_cast<int>(k)) != lines[k]) return false;
  }
  return vt.row_text(first + static_cast<int>(lines.size())) == "";
}

TEST(TerminalEcho, SmallFileIsOnTheScreenBeforeTheOutputChoice) {
  TempDir dir;
  const std::vector<std::string> lines = essay_lines(5);
  dir.write("small.txt", joined(lines));
  VtSession vt(true_colour_in(dir));
  to_output_choice(vt, "small.txt");
  EXPECT_TRUE(shown_on_the_way(vt.received(), 25, 80,
                               [&](const VtEmulator& t) { return rows_hold(t, 1, lines); }));
}

TEST(TerminalEcho, LargerFileScrollsByAFewLinesAFrameAndEndsOnItsLastPage) {
  TempDir dir;
  const std::vector<std::string> lines = essay_lines(300);  // 10.5 KB: paced throughout
  dir.write("essay.txt", joined(lines));
  VtSession vt(true_colour_in(dir));
  to_output_choice(vt, "essay.txt");
  const std::string& out = vt.received();
  // The first frame of the echo holds its first few lines only, not a screenful.
  EXPECT_TRUE(shown_on_the_way(out, 25, 80, [&](const VtEmulator& t) {
    return t.row_text(1) == lines[0] && t.row_text(12) == "";
  }));
  // Later frames scroll through the middle of the file.
  EXPECT_TRUE(shown_on_the_way(out, 25, 80,
                               [&](const VtEmulator& t) { return t.row_text(23) == lines[149]; }));
  // The last page: the last 23 lines, the cursor's row 24 empty below them.
  const std::vector<std::string> last_page(lines.end() - 23, lines.end());
  EXPECT_TRUE(shown_on_the_way(out, 25, 80,
                               [&](const VtEmulator& t) { return rows_hold(t, 1, last_page); }));
}

TEST(TerminalEcho, WindowResizedDuringTheEchoGetsTheNoticeAndAFullRedraw) {
  TempDir dir;
  dir.write("essay.txt", joined(essay_lines(600)));  // 21 KB: paced for a whole second
  VtSession vt(true_colour_in(dir));
  start_scan(vt, "essay.txt");
  ASSERT_TRUE(vt.wait_for_text("of the essay, a sentence.")) << vt.screen_text();
  vt.resize(20, 60);
  ASSERT_TRUE(vt.wait_for_text("Please enlarge the window to 80 x 25")) << vt.screen_text();
  vt.resize(25, 80);
  ASSERT_TRUE(vt.wait_for_text("[S]creen or [P]rinter", 20000)) << vt.screen_text();
  EXPECT_EQ(vt.screen_text().find("Please enlarge"), std::string::npos);
  EXPECT_EQ(vt.cell(1, 1).bg, kBlue);
  EXPECT_EQ(vt.cell(25, 80).bg, kBlue);
  EXPECT_FALSE(vt.cursor_visible());
}

TEST(TerminalEcho, SignalDuringTheEchoHandsTheTerminalBack) {
  TempDir dir;
  dir.write("essay.txt", joined(essay_lines(600)));
  VtSession vt(true_colour_in(dir));
  start_scan(vt, "essay.txt");
  ASSERT_TRUE(vt.wait_for_text("of the essay, a sentence.")) << vt.screen_text();
  vt.signal(SIGTERM);
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(vt.screen_text().find("[S]creen or [P]rinter"), std::string::npos);
}

}  // namespace
}  // namespace scribo::e2e
