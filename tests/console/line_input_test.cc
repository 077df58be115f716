/*
 * Checks how one line of keyboard input is edited, echoed and turned into an answer, using a fake
 * console in place of a real screen and keyboard. Keys are scripted in full before the read
 * begins, so a read runs straight through and the tests then look at the returned text, the screen
 * rows, the cursor and the bell count. The rules for quotes, commas and blanks are tested apart
 * from the console, directly on finished lines.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/error_code.h"
#include "tests/support/fake_host.h"

namespace scribo {
namespace {

using testing::FakeConsole;

constexpr Key kHome = Key::extended(71);
constexpr Key kUp = Key::extended(72);
constexpr Key kLeft = Key::extended(75);
constexpr Key kRight = Key::extended(77);
constexpr Key kEnd = Key::extended(79);
constexpr Key kIns = Key::extended(82);
constexpr Key kDel = Key::extended(83);
constexpr Key kWordLeft = Key::extended(115);
constexpr Key kWordRight = Key::extended(116);
constexpr Key kEraseToEnd = Key::extended(117);
constexpr Key kF1 = Key::extended(59);
constexpr Key kAltA = Key::extended(30);
constexpr Key kCtrlT = Key::character(20);  // does nothing, but ends a run of typed characters

// One step of a key script: typed text, or a single key.
struct Step {
  // The constructors convert implicitly so that a braced script can mix literals, strings and
  // keys. A literal needs its own, because going through std::string would take two user-defined
  // conversions.
  Step(const char* t) : text(t) {}
  Step(std::string t) : text(std::move(t)) {}
  Step(Key k) : key(k) {}
  std::string text;
  std::optional<Key> key;
};

struct LineInputTest : ::testing::Test {
  FakeConsole fake;
  // Bound to a member of `fake`, which must therefore stay declared before it.
  Console& con = fake.console;

  void SetUp() override {
    con.set_text_mode(0);
    // Foreground 7 on background 1 gives the attribute 1 * 16 + 7 = 0x17 that the echoed answer is
    // checked for.
    con.set_colours(7, 1);
    con.clear_screen();
  }
  void script(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.key) {
        fake.keys.press(*s.key);
      } else {
        fake.keys.type(s.text);
      }
    }
  }
  // The script has to end in Enter, or the read runs out of keys before it has an answer.
  std::string ask(const std::vector<Step>& steps,
                  std::string_view prompt = "File name:", bool question_mark = true) {
    script(steps);
    return read_answer(con, prompt, question_mark);
  }
  // Runs the script until the keys end; returns the error code raised.
  int ask_until_keys_end(const std::vector<Step>& steps) {
    script(steps);
    try {
      read_answer(con, "File name:", true);
    } catch (const ErrorRaised& e) {
      return e.code();
    }
    return 0;
  }
  std::string row(int r) const { return fake.row_trimmed(r); }
  std::pair<int, int> cursor() const { return {con.cursor_row(), con.cursor_column()}; }
  int bells() const { return fake.display.bells; }
};

TEST_F(LineInputTest, PromptQuestionMarkAndAnswerColumns) {
  con.locate(12, 30);
  EXPECT_EQ(ask({"report.txt\r"}), "report.txt");
  EXPECT_EQ(row(12), std::string(29, ' ') + "File name:? report.txt");
  EXPECT_EQ(con.screen().at(12, 40).ch, '?');
  // The ten prompt characters fill columns 30 to 39, the question mark column 40 and a blank
  // column 41, so the answer starts at 42.
  EXPECT_EQ(con.screen().at(12, 42), (Cell{'r', 0x17}));
  EXPECT_EQ(cursor(), std::make_pair(13, 1));
  EXPECT_FALSE(con.screen().cursor_shown);
}

TEST_F(LineInputTest, WithoutQuestionMarkTheAnswerFollowsThePrompt) {
  EXPECT_EQ(ask({"ok\r"}, "DISK NOT READY. FIX AND PRESS ENTER.", false), "ok");
  EXPECT_EQ(row(1), "DISK NOT READY. FIX AND PRESS ENTER.ok");
}

TEST_F(LineInputTest, PromptEndingInColumn80StartsTheAnswerOnTheNextRow) {
  // Ten characters from column 71 end exactly in column 80.
  con.locate(5, 71);
  EXPECT_EQ(ask({"abc\r"}, "0123456789", false), "abc");
  EXPECT_EQ(row(5), std::string(70, ' ') + "0123456789");
  EXPECT_EQ(row(6), "abc");
  EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

TEST(ConvertAnswerLine, QuotesCommasAndBlanks) {
  struct Case {
    std::string line;
    std::optional<std::string> answer;
  };
  // No value means the line is rejected, which differs from an accepted empty answer. Blanks are
  // dropped outside quotes and kept inside; a missing closing quote is tolerated, and a quote
  // after other text is an ordinary character. An unquoted comma, or anything but blanks after the
  // closing quote, rejects the line.
  for (const Case& c : {
           Case{"", ""},
           Case{"    ", ""},
           Case{"  report.txt  ", "report.txt"},
           Case{"\"  report.txt  \"", "  report.txt  "},
           Case{"  \"a,b\"  ", "a,b"},
           Case{"\"ab", "ab"},
           Case{"\"", ""},
           Case{"ab\"c", "ab\"c"},
           Case{"a,b", std::nullopt},
           Case{"a ,", std::nullopt},
           Case{",", std::nullopt},
           Case{"\"x\" x", std::nullopt},
           Case{"\"x\",", std::nullopt},
       }) {
    EXPECT_EQ(convert_answer_line(c.line), c.answer) << "line [" << c.line << "]";
  }
}

TEST_F(LineInputTest, RejectedLineRedoesFromStartAtColumnOne) {
  con.locate(3, 20);
  // Both lines are queued at once: the first is refused for its comma, and the second answers the
  // repeated prompt.
  EXPECT_EQ(ask({"a,b\r", "\"x\"\r"}), "x");
  EXPECT_EQ(row(3), std::string(19, ' ') + "File name:? a,b");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "Redo from start");
  EXPECT_EQ(row(6), "File name:? \"x\"");
  EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

TEST_F(LineInputTest, LengthLimitRefusesWholeRunsWithOneBell) {
  // One short of the 255-character limit, so a single "y" fills the answer and whatever would
  // lengthen it further is refused. Overwriting adds no length and rings no bell. With 239
  // characters, a run of 17 is split: the first 16 reach 255 and the last is refused.
  const std::string x254(254, 'x');
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string answer;
    int bells;
  };
  // Ctrl+T does nothing but puts the characters typed before it into the answer as one run.
  const Case cases[] = {
      {"overwrite, typed at the end", {x254, kCtrlT, "y", kCtrlT, "z\r"}, x254 + "y", 1},
      {"insert, typed at the end", {kIns, x254, kCtrlT, "y", kCtrlT, "z\r"}, x254 + "y", 1},
      {"insert, typed in the middle", {x254, kCtrlT, "y", kHome, kIns, "z\r"}, x254 + "y", 1},
      {"overwrite over a full answer",
       {x254, kCtrlT, "y", kHome, "ab\r"},
       "ab" + std::string(252, 'x') + "y",
       0},
      {"a run that would pass 255 is refused whole",
       {std::string(250, 'x'), kCtrlT, "abcdef\r"},
       std::string(250, 'x'),
       1},
      {"runs are cut at 16 characters",
       {std::string(239, 'x'), kCtrlT, "abcdefghijklmnopq\r"},
       std::string(239, 'x') + "abcdefghijklmnop",
       1},
      {"Right at the end of a full answer", {x254, kCtrlT, "y", kRight, "\r"}, x254 + "y", 1},
      {"Tab past the limit", {std::string(250, 'x'), "\t\r"}, std::string(250, 'x'), 1},
  };
  for (const Case& c : cases) {
    // The display's bell count keeps growing over the cases, so each is judged by the difference.
    const int before = bells();
    EXPECT_EQ(ask(c.steps), c.answer) << c.what;
    EXPECT_EQ(bells() - before, c.bells) << c.what;
  }
}

}  // namespace
}  // namespace scribo
