// The terminal's modes around the run: the cursor after a stop, the Linux console's cursor
// shapes, Alt in xterm and mlterm, the end in a small window and keys typed before the program
// started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

// Ctrl+C at the prompt, then keys until the program has ended; its wait status. `seen`: the
// window shows the screen, not the too-small notice.
int break_and_end(VtSession& vt, bool seen = true) {
  vt.type("c", VTERM_MOD_CTRL);
  if (seen) {
    EXPECT_TRUE(vt.wait_for_text("Hit any key to return to system")) << vt.screen_text();
  }
  return press_until_exit(vt, "x");
}

// "ab" typed at the file name prompt, then the window made smaller than the screen: the notice
// is up.
void answer_in_a_small_window(VtSession& vt) {
  to_file_prompt(vt);
  if (::testing::Test::HasFatalFailure()) return;
  vt.type("ab");
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "ab"));
  vt.resize(10, 60);
  ASSERT_TRUE(vt.wait_for_text("Please enlarge the window to 80 x 25")) << vt.screen_text();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The cursor after the program was stopped and continued while the shell showed the cursor in
// another shape: hidden at the title, in the answer's shape at a prompt.
TEST(TerminalModes, CursorAfterAStopIsHiddenOrInTheAnswersShape) {
  enum class Where { kTitle, kOverwrite, kInsert };
  for (Where where : {Where::kTitle, Where::kOverwrite, Where::kInsert}) {
    SCOPED_TRACE(static_cast<int>(where));
    VtSession vt;
    if (where == Where::kTitle) {
      ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
      vt.settle();
    } else {
      to_file_prompt(vt);
      if (where == Where::kInsert) {
        vt.key(VTERM_KEY_INS);
        ASSERT_TRUE(
            vt.wait_until([&] { return vt.cursor_shape() == VTERM_PROP_CURSORSHAPE_BLOCK; }));
      }
    }
    const bool block = where == Where::kInsert;
    vt.signal(SIGSTOP);
    // The shell shows its own cursor meanwhile, in the other shape.
    vt.write(block ? "\x1b[?25h\x1b[4 q" : "\x1b[?25h\x1b[2 q");
    vt.signal(SIGCONT);
    if (where == Where::kTitle) {
      EXPECT_TRUE(vt.wait_until([&] { return !vt.cursor_visible(); }));
    } else {
      const int shape = block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE;
      EXPECT_TRUE(vt.wait_until([&] { return vt.cursor_visible() && vt.cursor_shape() == shape; }));
      EXPECT_EQ(vt.cursor_row(), 12);
      EXPECT_EQ(vt.cursor_column(), 42);
    }
  }
}

// Ctrl+Z hands the terminal back, Alt mode and cursor shape included, and takes it again on
// the way back. (A stop signal to a process without a job-control shell does not stop it: the
// program is back at once.)
TEST(TerminalModes, StopHandsBackAndTakesTheModesAgain) {
  VtSession vt;
  to_file_prompt(vt);
  const std::size_t start = vt.received().size();
  vt.signal(SIGTSTP);
  ASSERT_TRUE(vt.wait_until([&] {
    const std::string since = vt.received().substr(start);
    return since.find("\x1b[?1036r") != std::string::npos &&
           since.find("\x1b[?1036s\x1b[?1036h") != std::string::npos;
  })) << vt.received().substr(start);
  EXPECT_TRUE(vt.wait_until([&] { return vt.cursor_shape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  vt.type("ab");  // raw again
  ASSERT_TRUE(vt.wait_for_text_at(12, 42, "ab"));
  EXPECT_TRUE(vt.cursor_visible());
}

// Alt as Esc is asked of the terminals that need asking, and of one that terminfo does not know
// or that TERM does not name, drawn as an xterm; saved first and restored at every hand-back,
// a stop's included.
TEST(TerminalModes, AltAsEscapeAskedOfXtermsAndUnknownTerminalsAndRestored) {
  struct Case {
    const char* name;
    const char* term;  // empty: TERM unset
    std::vector<std::pair<std::string, std::string>> env;
    bool asked;
  };
  const Case cases[] = {
      {"xterm-256color", "xterm-256color", {}, true},
      {"mlterm", "mlterm", {}, true},
      {"TERM unset", "", {}, true},
      {"TERM empty", "", {{"TERM", ""}}, true},
      {"foo-unknown", "foo-unknown", {}, true},
      {"xterm-kitty", "xterm-kitty", {}, false},
      {"screen-256color", "screen-256color", {}, false},
      {"linux", "linux", {}, false},
      {"vt100", "vt100", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtOptions options;
    options.term = c.term;
    options.env = c.env;
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t before_stop = vt.received().size();
    vt.signal(SIGTSTP);
    // Handed back with the cursor at the prompt, then taken again and drawn afresh.
    ASSERT_TRUE(vt.wait_until([&] {
      const std::string since = vt.received().substr(before_stop);
      const std::size_t back = since.find("\x1b[12;42H");
      return back != std::string::npos && since.find("\x1b[1;1H", back) != std::string::npos;
    })) << vt.received().substr(before_stop);
    vt.type("a");
    ASSERT_TRUE(vt.wait_for_text_at(12, 42, "a")) << vt.screen_text();
    ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
    const std::string& out = vt.received();
    EXPECT_EQ(count_of(out, "\x1b[?1036s\x1b[?1036h"), c.asked ? 2u : 0u);
    EXPECT_EQ(count_of(out, "\x1b[?1036r"), c.asked ? 2u : 0u);
    if (c.asked) {
      EXPECT_LT(out.find("\x1b[?1036h"), out.find("Press SpaceBar"));
      EXPECT_GT(out.find("\x1b[?1036r"), before_stop);
      EXPECT_GT(out.rfind("\x1b[?1036r"), out.rfind("\x1b[?1036h"));
    }
    EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  }
}

TEST(TerminalModes, LinuxConsoleCursorShapesByItsOwnSequences) {
  VtOptions options;
  options.term = "linux";
  VtSession vt(options);
  to_file_prompt(vt);
  ASSERT_TRUE(vt.wait_until([&] { return vt.received().find("\x1b[?2c") != std::string::npos; }));
  vt.key(VTERM_KEY_INS);  // insert mode: the lower half of the cell
  ASSERT_TRUE(vt.wait_until([&] { return vt.received().find("\x1b[?4c") != std::string::npos; }));
  vt.key(VTERM_KEY_INS);
  ASSERT_TRUE(vt.wait_until([&] { return count_of(vt.received(), "\x1b[?2c") == 2; }));
  ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
  const std::string& out = vt.received();
  EXPECT_EQ(out.find(" q"), std::string::npos);  // no DECSCUSR
  // Reset to the console's own shape at the end, after the last shape of the run.
  const std::size_t reset = out.rfind("\x1b[?0c");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_GT(reset, out.rfind("\x1b[?2c"));
  EXPECT_GT(reset, out.rfind("\x1b[?4c"));
}

// Ending below 80x25: the notice goes, and the window keeps the lowest rows with text, the
// cursor below them for the shell.
TEST(TerminalModes, EndInASmallWindowLeavesTheLowestRowsWithText) {
  VtSession vt;
  answer_in_a_small_window(vt);
  ASSERT_FALSE(HasFatalFailure());
  const int status = break_and_end(vt, false);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(vt.screen_text().find("Please enlarge"), std::string::npos) << vt.screen_text();
  // Screen rows 5 to 14: "*Break*" on row 12, the key-wait notice on 13, the cursor on 14.
  EXPECT_EQ(vt.row_text(8), std::string(29, ' ') + "File name:? ab*Break*") << vt.screen_text();
  EXPECT_EQ(vt.row_text(9), "Hit any key to return to system");
  EXPECT_EQ(vt.cursor_row(), 10);
  EXPECT_EQ(vt.cursor_column(), 1);
  EXPECT_EQ(vt.cell(1, 1).bg.index, 19);  // blue of the 256 colours
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

// A terminating signal in a small window, and a stop there: the notice gives way to the
// screen as far as the window holds it, the cursor at the answer's end.
TEST(TerminalModes, SignalInASmallWindowLeavesTheLowestRowsWithText) {
  for (int sig : {SIGTERM, SIGHUP, SIGTSTP}) {
    SCOPED_TRACE(sig);
    VtSession vt;
    answer_in_a_small_window(vt);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t start = vt.received().size();
    vt.signal(sig);
    if (sig == SIGTSTP) {
      // No job-control shell: the program is back at once, after its hand-back.
      ASSERT_TRUE(vt.wait_until(
          [&] { return vt.received().find("\x1b[?25h", start) != std::string::npos; }));
    } else {
      const int status = vt.wait_exit(10000);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    // Screen rows 3 to 12, cut at column 60.
    const std::string handed_back = vt.received().substr(start);
    EXPECT_TRUE(shown_on_the_way(handed_back, 10, 60, [](const VtEmulator& shown) {
      return shown.row_text(10) == std::string(29, ' ') + "File name:? ab" &&
             shown.cursor_row() == 10 && shown.cursor_column() == 44 &&
             shown.screen_text().find("Please enlarge") == std::string::npos;
    })) << handed_back;
    if (sig != SIGTSTP) {
      vt.wait_closed(500);
      EXPECT_EQ(vt.screen_text().find("Please enlarge"), std::string::npos) << vt.screen_text();
      EXPECT_EQ(vt.row_text(10), std::string(29, ' ') + "File name:? ab") << vt.screen_text();
      EXPECT_EQ(vt.cursor_row(), 10);
      EXPECT_EQ(vt.cursor_column(), 44);
      EXPECT_TRUE(vt.cursor_visible());
      EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
    }
  }
}

TEST(TerminalModes, EnterTypedAheadInLineModeIsEnter) {
  VtOptions options;
  options.typed_ahead = " ab\r";  // the terminal turns the Enter into a line feed
  VtSession vt(options);
  ASSERT_TRUE(vt.wait_for_text_at(14, 30, "Drive\\path:? ")) << vt.screen_text();
  EXPECT_EQ(vt.row_text(12), std::string(29, ' ') + "File name:? ab");
  // Typed now, a line feed (Ctrl+J) does nothing at a prompt.
  vt.type("cd\n");
  ASSERT_TRUE(vt.wait_for_text_at(14, 30, "Drive\\path:? cd"));
  vt.settle();
  EXPECT_EQ(vt.row_text(16), "");
}

}  // namespace
}  // namespace scribo::e2e
