// Whole runs in a pseudo-terminal, from the title to the end of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

void expect_handed_back(VtSession& vt) {
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

TEST(TerminalFlow, NormalEndLeavesTheLastScreenAndHandsTheTerminalBack) {
  TempDir dir;
  dir.write("essay.txt", "The cat sat on the mat. It was a very comfortable arrangement.\r\n");
  VtSession vt(true_colour_in(dir));
  to_output_choice(vt, "essay.txt");
  ASSERT_FALSE(HasFatalFailure());
  vt.type("s");
  ASSERT_TRUE(vt.wait_for_text("Proof read another file Y/N:")) << vt.screen_text();
  vt.type("n");
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_handed_back(vt);
  // The screen stays blank in the program's colours; the cursor stands where the console's did.
  EXPECT_EQ(vt.screen_text(), std::string(25, '\n'));
  EXPECT_EQ(vt.cell(10, 40).bg, (VtColour{0x00, 0x00, 0xAA}));
  EXPECT_EQ(vt.cursor_row(), 1);
  EXPECT_EQ(vt.cursor_column(), 1);
}

TEST(TerminalFlow, FatalStopWaitsForAKeyThenHandsTheTerminalBack) {
  TempDir dir;
  dir.write("empty.txt", "");
  VtSession vt(true_colour_in(dir));
  start_scan(vt, "empty.txt");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(vt.wait_for_text("Input past end of file in line 160 of module SCRIBOMX"))
      << vt.screen_text();
  ASSERT_TRUE(vt.wait_for_text("Hit any key to return to system"));
  const int status = press_until_exit(vt, vt.encode_function_key(1));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_handed_back(vt);
  EXPECT_NE(vt.screen_text().find("Input past end of file"), std::string::npos);
}

TEST(TerminalFlow, FileOfEscapeSequencesIsShownAsGlyphsOnly) {
  TempDir dir;
  // Retitle, recolour, clear, show the cursor, move it, C1 CSI, reset, alternate screen: all of
  // it is text to the program.
  const std::string hostile =
      "\x1b]2;HACKED\x1b\\\x1b[31;43mRED\x1b[2J\x1b[?25h\x1b[10;10H\x9b"
      "5m\x1b"
      "c\x1b[?1049h end.\r\n";
  // Fed through a FIFO in bursts, so that frames are drawn while the file is read.
  const std::string fifo = dir.path() + "/evil.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += hostile;
    for (int k = 0; k < 8 && fd >= 0; ++k) {
      if (::write(fd, burst.data(), burst.size()) < 0) break;
      ::usleep(40000);
    }
    ::close(fd);
  });
  VtSession vt(true_colour_in(dir));
  to_output_choice(vt, "evil.txt");
  writer.join();
  ASSERT_FALSE(HasFatalFailure());

  const std::string& out = vt.received();
  EXPECT_NE(out.find("←]2;HACKED←\\←[31;43mRED←[2J←[?25h←[10;10H¢5m←c←[?1049h"), std::string::npos);
  // The program's own operating system commands are the cursor colour alone.
  for (std::size_t at = out.find("\x1b]"); at != std::string::npos;
       at = out.find("\x1b]", at + 1)) {
    EXPECT_TRUE(out.compare(at, 5, "\x1b]12;") == 0 || out.compare(at, 6, "\x1b]112\a") == 0)
        << out.substr(at, 20);
  }
  EXPECT_EQ(out.find("\x9b"), std::string::npos);
  EXPECT_EQ(out.find("\x1b"
                     "c"),
            std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(vt.title(), "");
  EXPECT_FALSE(vt.used_alternate_screen());
  EXPECT_FALSE(vt.cursor_visible());
  EXPECT_EQ(vt.cell(11, 30).bg, (VtColour{0x00, 0x00, 0xAA}));
  EXPECT_EQ(vt.cell(11, 30).fg, (VtColour{0xAA, 0xAA, 0xAA}));
}

// A bell in the file rings with the next frame: thousands of them cost a handful of writes.
TEST(TerminalFlow, BellsInAFileRingWithTheFrames) {
  TempDir dir;
  dir.write("bells.txt", std::string(20000, '\a') + "end. ");
  VtSession vt(true_colour_in(dir));
  to_output_choice(vt, "bells.txt");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(vt.bells(), 1);
  EXPECT_LE(vt.bells(), 100);
}

TEST(TerminalFlow, RedirectedInputAnswersThePromptsOnTheTerminalScreen) {
  TempDir dir;
  dir.write("essay.txt", "One sentence here.\r\n");
  dir.write("answers", "essay.txt\r\r");
  VtOptions options = true_colour_in(dir);
  options.stdin_file = dir.path() + "/answers";
  VtSession vt(options);
  // Every key wait but the line input reads the terminal.
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
  vt.type(" ");
  ASSERT_TRUE(vt.wait_for_text("Insert data disk - press enter")) << vt.screen_text();
  EXPECT_EQ(vt.row_text(12), std::string(29, ' ') + "File name:? essay.txt");
  vt.type("\r");
  ASSERT_TRUE(vt.wait_for_text("[S]creen or [P]rinter", 20000)) << vt.screen_text();
  vt.type("s");
  ASSERT_TRUE(vt.wait_for_text("Proof read another file Y/N:"));
  vt.type("n");
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

// A closed standard input is an ended one: no descriptor the program opens (its signal pipe)
// takes its number and passes for the keys.
TEST(TerminalFlow, ClosedInputEndsTheAnswerWithTheFatalStop) {
  TempDir dir;
  VtOptions options = true_colour_in(dir);
  options.close_stdin = true;
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
  vt.type(" ");
  vt.resize(26, 81);  // a window change, which the signal pipe carries
  ASSERT_TRUE(vt.wait_for_text("Input past end of file in line 120 of module SCRIBOMX"))
      << vt.screen_text();
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

TEST(TerminalFlow, RedirectedOutputKeepsTheScreenOnTheTerminal) {
  TempDir dir;
  VtOptions options = true_colour_in(dir);
  options.stdout_to_null = true;
  VtSession vt(options);
  to_file_prompt(vt);
  ASSERT_FALSE(HasFatalFailure());
  vt.type("x", VTERM_MOD_CTRL);  // Ctrl+X types its glyph
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "↑"));
  vt.type("c", VTERM_MOD_CTRL);
  // Not interactive: the break stops without waiting for a key.
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(vt.text_at(12, 42, 8), "↑*Break*");
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

}  // namespace
}  // namespace scribo::e2e
