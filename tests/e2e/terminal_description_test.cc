// The terminal as its terminfo entry and the locale describe it: its keypad mode and keys, the
// cursor's colour and style, a terminal that cannot show the screen, and the charset the screen
// is written in. Every run hands the terminal back as it found it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/escape_sequences.h"
#include "tests/harness/run_program.h"
#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

// The settings a program may change that the terminal answers for when asked.
const std::vector<std::string> kAnsweredModes = {
    "\x1b[?1$p",        // cursor keys
    "\x1b[?7$p",        // autowrap
    "\x1b[?25$p",       // cursor shown
    "\x1b[?1036$p",     // Alt as Esc
    "\x1bP$q q\x1b\\",  // cursor style
    "\x1bP$qm\x1b\\",   // colours
    "\x1bP$qr\x1b\\",   // scroll region
};

std::vector<std::string> answered_modes(VtEmulator& vt) {
  std::vector<std::string> answers;
  for (const std::string& query : kAnsweredModes) answers.push_back(vt.ask(query));
  return answers;
}

// The answers of a terminal that has seen only what the shell left: `before`.
std::vector<std::string> answered_modes_before(const VtOptions& options) {
  VtEmulator fresh(options.rows, options.columns, options.utf8);
  fresh.write(options.before);
  return answered_modes(fresh);
}

// Ctrl+C at the file name prompt, then keys until the program has ended; its wait status.
int break_and_end(VtSession& vt) {
  vt.type("c", VTERM_MOD_CTRL);
  EXPECT_TRUE(vt.wait_for_text("Hit any key to return to system")) << vt.screen_text();
  return press_until_exit(vt, "x");
}

void expect_handed_back_exactly(VtSession& vt, const VtOptions& options) {
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  EXPECT_EQ(answered_modes(vt), answered_modes_before(options));
  EXPECT_TRUE(vt.cursor_visible());
}

TEST(TerminalDescription, KeypadModeCursorColourAndStyleByTheEntry) {
  struct Case {
    const char* term;
    const char* keypad_on;  // the entry's smkx and rmkx; empty: it has none
    const char* keypad_off;
    bool cursor_colour;
    bool asks_cursor_style;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true, true},
      {"st-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false, true},
      {"rxvt-unicode-256color", "\x1b=", "\x1b>", false, true},
      {"xterm-kitty", "\x1b[?1h", "\x1b[?1l", true, true},
      {"mlterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false, true},
      {"linux", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    VtOptions options;
    options.term = c.term;
    options.before = "\x1b[4 q";  // the shell's steady underline
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t title = vt.received().find("Press SpaceBar");
    if (*c.keypad_on != '\0') {
      EXPECT_LT(vt.received().find(c.keypad_on), title);
    }
    EXPECT_EQ(vt.received().find("\x1b]12;rgb:aa/aa/aa\a") < title, c.cursor_colour);
    EXPECT_EQ(vt.received().find("\x1bP$q q\x1b\\") < title, c.asks_cursor_style);
    ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
    const std::string& out = vt.received();
    if (*c.keypad_off != '\0') {
      EXPECT_GT(out.rfind(c.keypad_off), out.rfind(c.keypad_on));
    }
    EXPECT_EQ(out.rfind("\x1b]112\a") != std::string::npos, c.cursor_colour);
    if (c.asks_cursor_style) {
      EXPECT_NE(out.find("\x1b[4 q", title), std::string::npos);  // the shell's own again
      EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
    expect_handed_back_exactly(vt, options);
  }
}

// A terminal that does not answer the question for its cursor style gets its default back:
// DECSCUSR 0, but in rxvt-unicode, where 0 blinks, its steady block.
TEST(TerminalDescription, UnansweredCursorStyleFallsBackToTheDefault) {
  for (const auto& [term, style] :
       {std::pair{"xterm-256color", "\x1b[0 q"}, std::pair{"rxvt-unicode-256color", "\x1b[2 q"}}) {
    SCOPED_TRACE(term);
    VtOptions options;
    options.term = term;
    options.answers = false;
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
    const std::string& out = vt.received();
    EXPECT_EQ(out.substr(out.rfind(" q") - 3, 5), style) << out.substr(out.size() - 60);
    EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
  }
}

// The Linux console's entry says Esc and Tab is Shift+Tab, which rings the bell at a prompt;
// elsewhere the same bytes are Alt+Tab, which does nothing.
TEST(TerminalDescription, KeysOfTheEntryAreDecoded) {
  for (const char* term : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    VtOptions options;
    options.term = term;
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    vt.settle();
    const int bells = vt.bells();
    vt.send_bytes("\x1b\t");
    vt.type("a");
    ASSERT_TRUE(vt.wait_for_text_at(12, 42, "a"));
    vt.settle();
    EXPECT_EQ(vt.bells() - bells, std::string(term) == "linux" ? 1 : 0);
  }
}

// Where the terminal offers a way to tell Ctrl+Enter from Enter, it is asked for it and its
// Ctrl+Enter does nothing at a prompt; elsewhere Ctrl+Enter arrives as Enter.
TEST(TerminalDescription, CtrlEnterToldFromEnterWhereTheTerminalCan) {
  struct Case {
    const char* term;
    const char* ask;  // the request, and its reset at every hand-back
    const char* reset;
    const char* ctrl_enter;
    const char* keypad_enter;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[>4;1m", "\x1b[>4m", "\x1b[27;5;13~", "\x1bOM"},
      {"xterm-kitty", "\x1b[>1u", "\x1b[<u", "\x1b[13;5u", "\x1b[57414u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    VtOptions options;
    options.term = c.term;
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LT(vt.received().find(c.ask), vt.received().find("Press SpaceBar"));
    vt.send_bytes(std::string("ab") + c.ctrl_enter + "c");
    ASSERT_TRUE(vt.wait_for_text_at(12, 42, "abc")) << vt.screen_text();
    vt.send_bytes(c.keypad_enter);
    ASSERT_TRUE(vt.wait_for_text_at(14, 30, "Drive\\path:? ")) << vt.screen_text();
    ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
    EXPECT_GT(vt.received().rfind(c.reset), vt.received().rfind(c.ask));
    expect_handed_back_exactly(vt, options);
  }
  // st offers neither: nothing is asked of it.
  VtOptions options;
  options.term = "st-256color";
  VtSession vt(options);
  to_file_prompt(vt);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(vt.received().find("\x1b[>"), std::string::npos);
}

TEST(TerminalDescription, TerminalWithoutCursorAddressingIsRefused) {
  VtOptions options;
  options.term = "dumb";
  VtSession vt(options);
  const int status = vt.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  vt.settle();
  // Standard error is the terminal: the one line there, nothing else.
  const std::string& out = vt.received();
  EXPECT_EQ(out.find("scribometrix: the terminal \"dumb\" cannot place the cursor"), 0u) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

// A terminal that terminfo does not know is drawn as an xterm.
TEST(TerminalDescription, UnknownTerminalIsDrawnAsAnXterm) {
  VtOptions options;
  options.term = "no-such-terminal-anywhere";
  VtSession vt(options);
  EXPECT_TRUE(vt.wait_for_text_at(5, 12, "╔")) << vt.screen_text();
  to_file_prompt(vt);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
  expect_handed_back_exactly(vt, options);
}

// An entry without colours describes a plainer terminal: the screen is drawn in the terminal's
// own colours, and nothing is sent that the entry does not offer, whatever the run goes
// through (the title, insert mode, a window too small and grown again, a file's echo
// scrolling, the report, the end). An xterm in monochrome is still asked for its keys.
TEST(TerminalDescription, EntryWithoutColoursGetsOnlyWhatItOffers) {
  struct Case {
    const char* term;
    std::set<std::string> offered;  // besides the cursor's place, the erases and u7
    std::set<std::string> sgr;
  };
  const Case cases[] = {
      {"vt100",
       {"\x1b[?1h", "\x1b=", "\x1b[?1l", "\x1b>", "\x1b[?7l", "\x1b[?7h"},
       {"", "0", "1", "4", "5", "7"}},
      {"xterm-mono",
       {"\x1b[?1h", "\x1b=", "\x1b[?1l", "\x1b>", "\x1b[?1036s", "\x1b[?1036h", "\x1b[?1036r",
        "\x1b[>4;1m", "\x1b[>4m"},
       {"", "0", "1", "4", "7"}},
  };
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += "Line " + std::to_string(i) + " of a plain essay.\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir dir;
    dir.write("essay.txt", lines);
    VtOptions options;
    options.term = c.term;
    options.colorterm = "truecolor";  // the entry's word stands
    options.cwd = dir.path();
    VtSession vt(options);
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    vt.key(VTERM_KEY_INS);
    vt.type("x");
    ASSERT_TRUE(vt.wait_for_text_at(12, 42, "x")) << vt.screen_text();
    const VtCell cell = vt.cell(12, 30);
    EXPECT_TRUE(cell.fg.is_default && cell.bg.is_default && !cell.bold && !cell.reverse);
    vt.resize(20, 60);
    ASSERT_TRUE(vt.wait_for_text("Please enlarge the window")) << vt.screen_text();
    vt.resize(25, 80);
    ASSERT_TRUE(vt.wait_for_text_at(12, 30, "File name:? x")) << vt.screen_text();
    vt.key(VTERM_KEY_BACKSPACE);
    vt.type("essay.txt\r\r");
    ASSERT_TRUE(vt.wait_for_text("Insert data disk - press enter")) << vt.screen_text();
    vt.type("\r");
    ASSERT_TRUE(vt.wait_for_text("[S]creen or [P]rinter", 20000)) << vt.screen_text();
    vt.type("s");
    ASSERT_TRUE(vt.wait_for_text("Proof read another file Y/N:")) << vt.screen_text();
    vt.type("n");
    ASSERT_TRUE(WIFEXITED(vt.wait_exit()));
    vt.settle();
    const auto allowed = [&](const std::string& sequence) {
      return is_cursor_position(sequence) || is_sgr_of(sequence, c.sgr) ||
             c.offered.contains(sequence) || sequence == "\x1b[J" || sequence == "\x1b[2J" ||
             sequence == "\x1b[K" || sequence == "\x1b[r" || sequence == "\x1b[1;24r" ||
             sequence == "\x1b[6n";
    };
    EXPECT_EQ(sequences_outside(vt.received(), allowed), std::set<std::string>{});
    EXPECT_NE(vt.received().find("\x1b[1;24r"), std::string::npos);  // the echo scrolled
    EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
    EXPECT_EQ(answered_modes(vt), answered_modes_before(options));
  }
}

// A locale of another charset, made for the test where the system has not installed it.
std::string iso_8859_1_locales(const TempDir& dir) {
  const std::string command =
      "localedef -i en_US -f ISO-8859-1 " + dir.path() + "/en_US.ISO-8859-1 2>/dev/null";
  return std::system(command.c_str()) == 0 ? dir.path() : std::string();
}

TEST(TerminalDescription, ScreenInTheCharsetOfTheLocaleOrOfTheTerminalsAnswer) {
  TempDir locales;
  const std::string locale_path = iso_8859_1_locales(locales);
  ASSERT_FALSE(locale_path.empty()) << "localedef could not make en_US.ISO-8859-1";
  struct Case {
    const char* name;
    const char* locale;
    bool utf8_terminal;
    bool answers;
    bool utf8_screen;   // else the frames in ASCII stand-ins
    const char* typed;  // é as the terminal sends it
    bool typed_shown;
  };
  const Case cases[] = {
      {"UTF-8 locale", "C.UTF-8", true, true, true, "\xc3\xa9", true},
      {"ISO-8859-1 locale", "en_US.ISO-8859-1", false, true, false, "\xe9", true},
      {"C locale, UTF-8 terminal", "C", true, true, true, "\xc3\xa9", true},
      {"C locale, 8-bit terminal", "C", false, true, false, "\xe9", false},
      {"C locale, terminal without answers", "C", true, false, false, "\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    VtOptions options;
    options.cwd = dir.path();
    options.locale = c.locale;
    options.env = {{"LOCPATH", locale_path}};
    options.utf8 = c.utf8_terminal;
    options.answers = c.answers;
    VtSession vt(options);
    // The title's frame: corners, lines, sides.
    EXPECT_TRUE(vt.wait_for_text_at(5, 12, c.utf8_screen ? "╔══" : "+==")) << vt.screen_text();
    EXPECT_TRUE(vt.wait_for_text_at(6, 12, c.utf8_screen ? "║" : "|")) << vt.screen_text();
    to_file_prompt(vt);
    ASSERT_FALSE(HasFatalFailure());
    // Only a UTF-8 locale is sure of the terminal without asking it.
    const bool asked = std::string(c.locale) == "C";
    EXPECT_EQ(vt.received().find("\x1b[6n") != std::string::npos, asked);
    // é typed takes a cell where the terminal's charset is known, and comes back as it went.
    const std::size_t typed_at = vt.received().size();
    vt.send_bytes(std::string(c.typed) + "x");
    ASSERT_TRUE(vt.wait_for_text_at(12, c.typed_shown ? 43 : 42, "x")) << vt.row_text(12);
    if (c.typed_shown) {
      EXPECT_NE(vt.received().find(c.typed, typed_at), std::string::npos);
    }
    ASSERT_TRUE(WIFEXITED(break_and_end(vt)));
    if (!c.utf8_screen) {
      for (const char ch : vt.received()) {
        const auto b = static_cast<unsigned char>(ch);
        ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << "a C1 control " << static_cast<int>(b);
      }
    }
    expect_handed_back_exactly(vt, options);
  }
}

}  // namespace
}  // namespace scribo::e2e
