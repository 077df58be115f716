// The whole program in a pseudo-terminal, read back through a terminal emulator: what the user
// of a real terminal sees, types and gets back at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/harness/run_program.h"
#include "tests/harness/signals.h"
#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

constexpr VtColour kBlue{0x00, 0x00, 0xAA};
constexpr VtColour kGrey{0xAA, 0xAA, 0xAA};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

VtOptions true_colour() {
  VtOptions o;
  o.colorterm = "truecolor";
  return o;
}

TEST(TerminalSession, TitleFrameOnTheMainScreenInTrueColour) {
  VtOptions options = true_colour();
  options.before = "$ earlier output\r\n$ scribometrix\r\n";
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
  vt.settle();

  EXPECT_EQ(vt.row_text(5), std::string(11, ' ') + "╔" + repeat("═", 54) + "╗");
  for (int r = 6; r <= 18; ++r) {
    EXPECT_EQ(vt.cell(r, 12).glyph, "║") << r;
    EXPECT_EQ(vt.cell(r, 67).glyph, "║") << r;
  }
  EXPECT_EQ(vt.row_text(19), std::string(11, ' ') + "╚" + repeat("═", 54) + "╝");
  EXPECT_EQ(vt.text_at(11, 33, 14), " SCRIBOMETRIX ");
  EXPECT_EQ(vt.text_at(22, 24, 32), "  Press SpaceBar to continue    ");

  // Light grey on blue everywhere, row 25 and the corners included.
  for (auto [r, c] : {std::pair{1, 1}, {5, 12}, {11, 35}, {25, 80}, {25, 1}, {1, 80}}) {
    EXPECT_EQ(vt.cell(r, c).bg, kBlue) << r << "," << c;
    EXPECT_EQ(vt.cell(r, c).fg, kGrey) << r << "," << c;
  }
  EXPECT_FALSE(vt.cursor_visible());
  EXPECT_FALSE(vt.used_alternate_screen());
  // What the shell had shown went up into the scrollback, not away.
  ASSERT_GE(vt.scrollback().size(), 2u);
  EXPECT_EQ(vt.scrollback()[0], "$ earlier output");
  EXPECT_EQ(vt.scrollback()[1], "$ scribometrix");
}

TEST(TerminalSession, ColoursIn256And8ColourTerminals) {
  {
    VtSession vt;  // xterm-256color, no COLORTERM
    ASSERT_TRUE(vt.wait_for_text("Press SpaceBar"));
    EXPECT_EQ(vt.cell(11, 35).bg.index, 19);
    EXPECT_EQ(vt.cell(11, 35).fg.index, 248);
  }
  {
    VtOptions options;
    options.term = "xterm";  // 8 colours
    VtSession vt(options);
    ASSERT_TRUE(vt.wait_for_text("Press SpaceBar"));
    EXPECT_EQ(vt.cell(11, 35).bg.index, 4);
    EXPECT_EQ(vt.cell(11, 35).fg.index, 7);
    EXPECT_FALSE(vt.cell(11, 35).bold);
  }
}

TEST(TerminalSession, SixteenColourTerminalFromItsTerminfoEntry) {
  // A terminfo entry of our own saying 16 colours, compiled into a directory of the test's own
  // (HOME too, so that tic never falls back to ~/.terminfo).
  TempDir work;
  work.write("16color.src", "scribo-16color|16 colours,\n\tcolors#16, use=xterm,\n");
  const std::string& dir = work.path();
  const std::string compile =
      "HOME='" + dir + "' tic -x -o '" + dir + "' '" + dir + "/16color.src'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << "tic (Debian package ncurses-bin) failed";
  VtOptions options;
  options.term = "scribo-16color";
  options.env = {{"TERMINFO", dir}};
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar"));
  EXPECT_EQ(vt.cell(11, 35).bg.index, 4);
  EXPECT_EQ(vt.cell(11, 35).fg.index, 7);
}

TEST(TerminalSession, FilePromptWithTheCursorWhereTheAnswerGoes) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  EXPECT_EQ(vt.cursor_row(), 12);
  EXPECT_EQ(vt.cursor_column(), 42);
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(vt.cell(12, 30).bg, kBlue);
  vt.type("essay.txt\r");
  ASSERT_TRUE(vt.wait_for_text_at(14, 30, "Drive\\path:? "));
  EXPECT_EQ(vt.row_text(12), std::string(29, ' ') + "File name:? essay.txt");
  EXPECT_TRUE(vt.wait_until([&] { return vt.cursor_row() == 14 && vt.cursor_column() == 43; }));
}

TEST(TerminalSession, LineEditorKeysFromARealTerminal) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  auto answer_is = [&](const std::string& text, int cursor_column) {
    std::string expected = std::string(29, ' ') + "File name:? " + text;
    expected.erase(expected.find_last_not_of(' ') + 1);
    const bool ok = vt.wait_until(
        [&] { return vt.row_text(12) == expected && vt.cursor_column() == cursor_column; });
    return ok ? ::testing::AssertionSuccess()
              : ::testing::AssertionFailure()
                    << "row 12: '" << vt.row_text(12) << "' cursor " << vt.cursor_column();
  };
  vt.type("hello world");
  EXPECT_TRUE(answer_is("hello world", 53));
  vt.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);  // to the start of "world"
  EXPECT_TRUE(answer_is("hello world", 48));
  vt.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  EXPECT_TRUE(answer_is("hello world", 42));
  vt.key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  EXPECT_TRUE(answer_is("hello world", 48));
  vt.key(VTERM_KEY_DEL);
  EXPECT_TRUE(answer_is("hello orld", 48));
  vt.key(VTERM_KEY_HOME);
  EXPECT_TRUE(answer_is("hello orld", 42));
  vt.key(VTERM_KEY_INS);  // insert mode: the cursor becomes a block
  EXPECT_TRUE(vt.wait_until([&] { return vt.cursor_shape() == VTERM_PROP_CURSORSHAPE_BLOCK; }));
  vt.type("A");
  EXPECT_TRUE(answer_is("Ahello orld", 43));
  vt.key(VTERM_KEY_END);  // End switches insert mode off again
  EXPECT_TRUE(answer_is("Ahello orld", 53));
  EXPECT_TRUE(vt.wait_until([&] { return vt.cursor_shape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  vt.key(VTERM_KEY_BACKSPACE);
  EXPECT_TRUE(answer_is("Ahello orl", 52));
  vt.key(VTERM_KEY_LEFT);
  vt.key(VTERM_KEY_LEFT);
  vt.type("Z");  // overwrite
  EXPECT_TRUE(answer_is("Ahello oZl", 51));
  vt.key(VTERM_KEY_RIGHT);
  vt.key(VTERM_KEY_RIGHT);  // at the end Right types a blank
  EXPECT_TRUE(answer_is("Ahello oZl", 53));
  vt.function_key(1);    // nothing
  vt.key(VTERM_KEY_UP);  // the bell only
  EXPECT_TRUE(vt.wait_until([&] { return vt.bells() == 1; }));
  vt.key(VTERM_KEY_ESCAPE);  // erases the answer, once the Esc delay has passed
  EXPECT_TRUE(answer_is("", 42));
  vt.type("ok\r");
  ASSERT_TRUE(vt.wait_for_text_at(14, 30, "Drive\\path:? "));
  EXPECT_EQ(vt.row_text(12), std::string(29, ' ') + "File name:? ok");
}

// The terminal is handed back as it was found: modes, rendition, cursor and its shape.
void expect_handed_back(VtSession& vt) {
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);  // the emulator's own shape
  // Text written now comes in the terminal's own colours.
  vt.write("\r\nafter");
  EXPECT_TRUE(vt.cell(vt.cursor_row(), 1).bg.is_default);
  EXPECT_TRUE(vt.cell(vt.cursor_row(), 1).fg.is_default);
}

TEST(TerminalSession, CtrlCAtAPromptBreaksAndHandsTheTerminalBack) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  EXPECT_FALSE(same_modes(vt.modes(), vt.initial_modes()));  // raw while running
  vt.type("abc");
  vt.type("c", VTERM_MOD_CTRL);
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "abc*Break*")) << vt.screen_text();
  ASSERT_TRUE(vt.wait_for_text("Hit any key to return to system")) << vt.screen_text();
  const int status = press_until_exit(vt, "x");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_handed_back(vt);
}

TEST(TerminalSession, InterruptSignalIsCtrlBreak) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  vt.type("ab");
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "ab"));
  vt.signal(SIGINT);
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "ab*Break*")) << vt.screen_text();
  ASSERT_TRUE(vt.wait_for_text("Hit any key to return to system"));
  const int status = press_until_exit(vt, " ");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_handed_back(vt);
}

class TerminatingSignal : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(TerminatingSignal, HandsTheTerminalBackThenEndsTheProgramByThatSignal) {
  const int sig = GetParam().number;
  VtOptions options = true_colour();
  options.instant_pauses = true;  // the title's reveal is not what this checks
  VtSession vt(options);
  to_file_prompt(vt);  // raw mode, cursor shown as an underline
  vt.signal(sig);
  const int status = vt.wait_exit(10000);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  expect_handed_back(vt);
  // Handed back on the console cursor's row 12; the text written since went to row 13.
  EXPECT_EQ(vt.cursor_row(), 13);
}

INSTANTIATE_TEST_SUITE_P(TerminalSession, TerminatingSignal,
                         ::testing::ValuesIn(terminating_signals()),
                         signal_test_name<::testing::TestParamInfo<NamedSignal>>);

TEST(TerminalSession, AfterAStopTheRunResumesInRawModeAndRedraws) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  vt.type("ab");
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "ab"));
  vt.signal(SIGSTOP);
  // Meanwhile the shell puts its own modes back and writes over the screen.
  termios cooked = vt.initial_modes();
  ASSERT_EQ(::tcsetattr(vt.slave_fd(), TCSANOW, &cooked), 0);
  vt.write("\x1b[H\x1b[0m\x1b[2J[1]+  Stopped");
  vt.signal(SIGCONT);
  ASSERT_TRUE(vt.wait_for_text_at(12, 30, "File name:? ab")) << vt.screen_text();
  EXPECT_TRUE(vt.wait_until([&] { return !same_modes(vt.modes(), vt.initial_modes()); }));
  EXPECT_EQ(vt.cell(1, 1).bg, kBlue);
  vt.type("c");  // raw again: one key at a time, no echo by the terminal
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "abc"));
  EXPECT_EQ(vt.row_text(1), "");
}

// A terminal window opened at its default size, a row short: the first sight says so, and how
// to leave.
TEST(TerminalSession, DefaultWindowOneRowShortSaysSoAndHowToStop) {
  VtOptions options = true_colour();
  options.rows = 24;
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text_at(12, 16, "Please enlarge the window to 80 x 25 (now 80 x 24)"))
      << vt.screen_text();
  EXPECT_EQ(vt.row_text(13), std::string(22, ' ') + "Ctrl+C at a prompt stops the program");
  vt.resize(25, 80);
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
}

TEST(TerminalSession, SmallWindowNoticeThenFullRedrawWhenItGrows) {
  VtSession vt(true_colour());
  to_file_prompt(vt);
  vt.type("abc");
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "abc"));
  vt.resize(20, 60);
  ASSERT_TRUE(vt.wait_for_text("Please enlarge the window to 80 x 25 (now 60 x 20)"))
      << vt.screen_text();
  EXPECT_FALSE(vt.cursor_visible());
  vt.type("de");  // the program goes on underneath
  vt.settle();
  vt.resize(25, 80);
  // The redraw is more than one read of the pty: wait for all of it, its last row included.
  EXPECT_TRUE(vt.wait_until([&] {
    return vt.text_at(12, 30, 17) == "File name:? abcde" && vt.cell(1, 1).bg == kBlue &&
           vt.cell(25, 80).bg == kBlue && vt.cursor_visible() && vt.cursor_column() == 47;
  })) << vt.screen_text();
}

TEST(TerminalSession, BiggerWindowHasTheScreenTopLeft) {
  VtOptions options = true_colour();
  options.rows = 30;
  options.columns = 100;
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue"));
  EXPECT_EQ(vt.text_at(11, 33, 14), " SCRIBOMETRIX ");
  EXPECT_EQ(vt.cell(25, 80).bg, kBlue);
  EXPECT_TRUE(vt.cell(25, 81).bg.is_default);
  EXPECT_TRUE(vt.cell(26, 1).bg.is_default);
  EXPECT_TRUE(vt.cell(30, 100).bg.is_default);
}

}  // namespace
}  // namespace scribo::e2e
