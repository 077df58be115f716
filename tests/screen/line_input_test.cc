// The line editor: prompts, answer columns, editing keys and the conversion of answers.
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "tests/support/fake_host.h"

namespace scribo {
namespace {

using test_support::FakeConsole;

// Each editor test queues a script of keys on a fake keyboard, lets read_answer consume it and
// checks the returned answer, the screen, the cursor and the bells. A script that ends in a
// carriage return completes the answer. One that does not runs the queue dry, and the resulting
// input-past-end error leaves the screen as it stood in mid-edit, ready for inspection. The rules
// for quotes, commas and blanks are tested directly on convert_answer_line, which needs no
// console.
constexpr Key kHome = Key::extended(extended::kHome);
constexpr Key kUp = Key::extended(extended::kUp);
constexpr Key kLeft = Key::extended(extended::kLeft);
constexpr Key kRight = Key::extended(extended::kRight);
constexpr Key kEnd = Key::extended(extended::kEnd);
constexpr Key kIns = Key::extended(extended::kIns);
constexpr Key kDel = Key::extended(extended::kDel);
constexpr Key kWordLeft = Key::extended(extended::kCtrlLeft);
constexpr Key kWordRight = Key::extended(extended::kCtrlRight);
constexpr Key kEraseToEnd = Key::extended(extended::kCtrlEnd);
constexpr Key kF1 = Key::extended(extended::kF1);
constexpr Key kAltA = Key::extended(extended::kAltA);
constexpr Key kCtrlT =
    Key::character(ctrl('T'));  // does nothing, but ends a run of typed characters

// One step of a key script: typed text, or a single key.
struct Step {
  // The constructors are implicit so that a braced list such as {"abc", kHome, "\b"} can mix texts
  // and keys.
  Step(const char* t) : text(t) {}
  Step(std::string t) : text(std::move(t)) {}
  Step(Key k) : key(k) {}
  std::string text;
  // Empty for a text step; when it is set, `text` is ignored.
  std::optional<Key> key;
};

// Keys, bells and screen contents persist between several questions in one test, so such tests
// compare bell differences, clear the screen or move to a fresh row.
struct LineInputTest : ::testing::Test {
  FakeConsole fake;
  Console& con = fake.console;

  void SetUp() override {
    con.set_text_mode(0);
    con.set_colours(7, 1);
    con.clear_screen();
  }
  // Queues the keys without reading them; they must be in place before read_answer starts, because
  // nothing adds keys while it waits.
  void script(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.key) {
        fake.keys.press(*s.key);
      } else {
        fake.keys.type(s.text);
      }
    }
  }
  // The script has to end the line itself with "\r", otherwise the call throws when the queue is
  // empty.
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
    // Reached when the script completed an answer after all, so a test expecting the keys to run
    // out fails on the 0.
    return 0;
  }
  std::string row(int r) const { return fake.row_trimmed(r); }
  std::pair<int, int> cursor() const { return {con.cursor_row(), con.cursor_column()}; }
  int bells() const { return fake.display.bells; }
};

TEST_F(LineInputTest, PromptQuestionMarkAndAnswerColumns) {
  // The ten characters of the prompt take columns 30 to 39, the question mark 40 and a blank 41,
  // which puts the answer's first character in column 42.
  con.locate(12, 30);
  EXPECT_EQ(ask({"report.txt\r"}), "report.txt");
  EXPECT_EQ(row(12), std::string(29, ' ') + "File name:? report.txt");
  EXPECT_EQ(con.screen().at(12, 40).ch, '?');
  EXPECT_EQ(con.screen().at(12, 42), (Cell{'r', 0x17}));
  EXPECT_EQ(cursor(), std::make_pair(13, 1));
  EXPECT_FALSE(con.screen().cursor_shown);
}

TEST_F(LineInputTest, WithoutQuestionMarkTheAnswerFollowsThePrompt) {
  // With the flag false neither the question mark nor its blank is written, so the answer starts
  // in the very next cell.
  EXPECT_EQ(ask({"ok\r"}, "DISK NOT READY. FIX AND PRESS ENTER.", false), "ok");
  EXPECT_EQ(row(1), "DISK NOT READY. FIX AND PRESS ENTER.ok");
}

TEST_F(LineInputTest, PromptEndingInColumn80StartsTheAnswerOnTheNextRow) {
  // Ten characters from column 71 end exactly in column 80. The answer's start is then the next
  // row's column 1, not the wrap position.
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
  // Blanks around the answer are dropped, but those inside a leading pair of quotes are kept, and
  // the closing quote may be absent. A quote further in is an ordinary character. An unquoted
  // comma, or anything but blanks after the closing quote, rejects the line with nullopt, which
  // differs from an accepted empty answer.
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
  // The comma makes the first line unacceptable. Its line end leads to row 4, which stays empty,
  // the message goes on row 5, and the prompt is repeated on row 6 from column 1 rather than from
  // column 20. The second line is then read from the same script.
  EXPECT_EQ(ask({"a,b\r", "\"x\"\r"}), "x");
  EXPECT_EQ(row(3), std::string(19, ' ') + "File name:? a,b");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "Redo from start");
  EXPECT_EQ(row(6), "File name:? \"x\"");
  EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

// The limit is 255 characters and is tested on a run as a whole: 250 plus a run of 6 would be 256,
// so none of the six enters. A run holds at most 16 characters, so 239 plus the first 16 makes 255
// and the seventeenth is refused alone. A tab at position 250 needs 6 blanks to reach 256 and is
// refused too. Overwriting inside a full answer adds no length and rings no bell.
TEST_F(LineInputTest, LengthLimitRefusesWholeRunsWithOneBell) {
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
    // The bell count runs on through the cases, so the difference is checked.
    const int before = bells();
    EXPECT_EQ(ask(c.steps), c.answer) << c.what;
    EXPECT_EQ(bells() - before, c.bells) << c.what;
  }
}

TEST_F(LineInputTest, EditingKeysAndTheirControlCodes) {
  struct Case {
    // Written without the final Enter, which the loop below appends.
    std::vector<Step> steps;
    std::string answer;
  };
  // Several literals are split, as in "\x1c" "c", because a hex escape would swallow a following
  // hex digit. The tab cases open with a quote so that conversion keeps their blanks. The quote
  // itself counts as position 0: after `"ab` the tab stands at position 3 and adds 5 blanks to
  // reach 8. In overwrite mode the 7 blanks from position 1 replace the six letters and lengthen
  // the answer by one.
  const Case cases[] = {
      {{"abc", kHome, "\b"}, "bc"},  // at position 0: the character under the cursor
      {{"abc", kLeft, "\b"}, "ac"},
      {{"\b", "x"}, "x"},
      {{"abc", kHome, kDel}, "bc"},
      {{"abc", kDel}, "abc"},
      {{"abc", kLeft, kLeft, "X"}, "aXc"},
      {{"abc\x1d\x1dX"}, "aXc"},  // Ctrl+]
      {{"abc", kLeft, kLeft, kIns, "XY"}, "aXYbc"},
      {{"abc\x1d\x1d\x12XY"}, "aXYbc"},  // Ctrl+R
      {{"abc", kLeft, kLeft, kRight, "X"}, "abX"},
      {{"ab", kRight, "c"}, "ab c"},  // Right at the end types a blank
      {{"ab\x1c"
        "c"},
       "ab c"},               // Ctrl+backslash
      {{"abc\x0bX"}, "Xbc"},  // Ctrl+K
      {{"abc", kHome, kEnd, "d"}, "abcd"},
      {{"abc\x0b\x0e"
        "d"},
       "abcd"},  // Ctrl+N
      {{"abcdef", kHome, kRight, kRight, kEraseToEnd, "X"}, "abX"},
      {{"abcdef\x0b\x1c\x1c\x05X"}, "abX"},  // Ctrl+E
      {{"abc\x1b"
        "d"},
       "d"},
      {{"abc\x15"
        "d"},
       "d"},  // Ctrl+U
      {{"one two  three", kWordLeft, "X"}, "one two  Xhree"},
      {{"one two  three", kWordLeft, kWordLeft, "X"}, "one Xwo  three"},
      {{"one two  three\x02\x02\x02X"}, "Xne two  three"},  // Ctrl+B
      {{"--ab", kWordLeft, kWordLeft, "X"}, "X-ab"},
      {{"one two", kHome, kWordRight, "X"}, "one Xwo"},
      {{"one two", kHome, kWordRight, kWordRight, "X"}, "one twoX"},
      {{"x\x82y.z\x0b\x06Z"}, "x\x82Z.z"},  // Ctrl+F; only 0-9, A-Z and a-z make words
      {{"\"ab\tx"}, "ab     x"},            // Tab stops count from the answer's start
      {{"\"abcdefg\tx"}, "abcdefg        x"},
      {{"\"abc", kHome, kRight, kIns, "\t"}, "       abc"},
      {{"\"abcdef", kHome, kRight, "\t"}, "       "},  // overwrite: the blanks replace
      {{"ab\ncd"}, "abcd"},                            // Ctrl+J, Ctrl+Enter
      {{"ab\x14"
        "cd"},
       "abcd"},  // Ctrl+T
      {{"ab", kF1, Key::extended(extended::kF12), "cd"}, "abcd"},
      {{"a\xe0\xf0", Key::silent(), Key::extended(141), "b"}, "ab"},
      {{"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\xff"},
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\xff"},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps = c.steps;
    steps.push_back("\r");
    const int before = bells();
    EXPECT_EQ(ask(steps), c.answer) << "answer [" << c.answer << "]";
    // Even the keys that do nothing must be silent here; those that ring are tested separately.
    EXPECT_EQ(bells(), before) << "answer [" << c.answer << "]";
  }
}

TEST_F(LineInputTest, ControlCodesShowAsGlyphs) {
  // Typed codes without an editing function become part of the answer and take one cell each,
  // unlike the same bytes' neighbours that move the cursor or erase.
  EXPECT_EQ(ask({"a\x01\x1a\x7f"
                 "b\r"}),
            "a\x01\x1a\x7f"
            "b");
  EXPECT_EQ(row(1),
            "File name:? a\x01\x1a\x7f"
            "b");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

TEST_F(LineInputTest, BellOnlyKeysLeaveTheAnswer) {
  const std::vector<Step> bell_keys = {kUp,
                                       Key::extended(extended::kDown),
                                       "\x07\x0c\x1e\x1f",
                                       Key::extended(extended::kCtrlHome),
                                       Key::extended(extended::kCtrlPgDn),
                                       Key::extended(extended::kPgUp),
                                       Key::extended(extended::kPgDn),
                                       Key::extended(extended::kCtrlPgUp),
                                       Key::extended(extended::kShiftTab),
                                       Key::extended(extended::kCtrl2),
                                       Key::extended(extended::kCtrlPrtSc),
                                       kAltA,
                                       Key::extended(extended::kAltM),
                                       Key::extended(extended::kAlt1),
                                       Key::extended(extended::kAltMinus),
                                       Key::extended(extended::kAltEquals),
                                       Key::extended(extended::kShiftF1),
                                       Key::extended(extended::kAltF1),
                                       Key::extended(extended::kAltF10),
                                       Key::extended(extended::kAltF12)};
  // Text surrounds the bell keys: "c" must land directly after "ab", which shows that none of them
  // moved the cursor or changed the answer.
  std::vector<Step> steps = {"ab"};
  steps.insert(steps.end(), bell_keys.begin(), bell_keys.end());
  steps.push_back("c\r");
  EXPECT_EQ(ask(steps), "abc");
  // One step holds four control codes and so rings four times. The 20 steps therefore give 20 + 3
  // = 23 bells.
  EXPECT_EQ(bells(), static_cast<int>(bell_keys.size()) + 3);
}

TEST_F(LineInputTest, InsertModeIsSwitchedOffOnlyByTheMovingKeys) {
  struct Case {
    Step key;
    CursorShape shape;  // while the editor waits for the next key
  };
  // The underline marks overwrite mode and the half block insert mode. Keys that move the cursor,
  // erase to the end, erase the whole answer or act as Ctrl+J drop back to overwrite. Backspace,
  // Del, Tab, ordinary characters and keys that ring or do nothing keep insert mode on.
  const Case cases[] = {
      {kHome, CursorShape::kUnderline},       {kEnd, CursorShape::kUnderline},
      {kLeft, CursorShape::kUnderline},       {kRight, CursorShape::kUnderline},
      {kWordLeft, CursorShape::kUnderline},   {kWordRight, CursorShape::kUnderline},
      {kEraseToEnd, CursorShape::kUnderline}, {"\x1b", CursorShape::kUnderline},
      {"\n", CursorShape::kUnderline},        {"\b", CursorShape::kHalfBlock},
      {kDel, CursorShape::kHalfBlock},        {"\t", CursorShape::kHalfBlock},
      {kCtrlT, CursorShape::kHalfBlock},      {kF1, CursorShape::kHalfBlock},
      {kUp, CursorShape::kHalfBlock},         {"x", CursorShape::kHalfBlock},
  };
  for (const Case& c : cases) {
    // No Enter follows, so the shape seen afterwards is the last one the editor set. The cursor is
    // hidden on the way out, but its shape is not reset.
    EXPECT_EQ(ask_until_keys_end({"abc", kLeft, kIns, c.key}), code::kInputPastEnd);
    EXPECT_EQ(con.screen().cursor_shape, c.shape) << "key [" << c.key.text << "]";
    EXPECT_FALSE(con.screen().cursor_shown);
  }
  // Ins is a toggle: pressing it a second time returns to overwrite.
  EXPECT_EQ(ask_until_keys_end({"abc", kIns, kIns}), code::kInputPastEnd);
  EXPECT_EQ(con.screen().cursor_shape, CursorShape::kUnderline);
}

TEST_F(LineInputTest, ChangedTailIsRewrittenAndUncoveredCellsBlanked) {
  // Del at the start leaves "bcdef", two Rights go to position 2, and inserting "XY" there gives
  // "bcXYdef". The run is still put into the answer when the keys end without an Enter.
  EXPECT_EQ(ask_until_keys_end({"abcdef", kHome, kDel, kRight, kRight, kIns, "XY"}),
            code::kInputPastEnd);
  EXPECT_EQ(row(1), "File name:? bcXYdef");
  con.locate(2, 1);
  EXPECT_EQ(ask_until_keys_end({"abcdef", kHome, kRight, kEraseToEnd}), code::kInputPastEnd);
  EXPECT_EQ(row(2), "File name:? a");
  // Column 13 holds "a", so column 14 is the first uncovered cell; it must be a blank in the
  // current attribute, not a leftover "b".
  EXPECT_EQ(con.screen().at(2, 14), (Cell{' ', 0x17}));
  con.locate(3, 1);
  EXPECT_EQ(ask_until_keys_end({"abcdef\x1b"}), code::kInputPastEnd);
  EXPECT_EQ(row(3), "File name:?");
  // The end of the keys leaves the cursor at the end of the answer.
  con.locate(4, 1);
  // Home moved the cursor to column 13, but ending the input takes it past the three characters to
  // column 16.
  EXPECT_EQ(ask_until_keys_end({"abc", kHome}), code::kInputPastEnd);
  EXPECT_EQ(cursor(), std::make_pair(4, 16));
}

// "File name:? " takes columns 1-12, so 68 characters fill the answer's first row.
std::string digits(int n) {
  std::string s;
  // The repeating sequence makes a shift by one character visible in a row comparison, which a row
  // of equal letters would hide.
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST_F(LineInputTest, AnswerSpanningRowsIsEditedAcrossThem) {
  const std::string text = digits(100);
  std::vector<Step> steps = {text, kHome};
  // Position 68 is the first cell of the second row, so 68 Rights from the start reach it.
  for (int i = 0; i < 68; ++i) steps.push_back(kRight);
  steps.push_back(kLeft);  // from column 1 of row 2 to column 80 of row 1
  steps.push_back("X");
  steps.push_back(kHome);
  steps.push_back(kIns);
  steps.push_back("ab");
  EXPECT_EQ(ask_until_keys_end(steps), code::kInputPastEnd);
  std::string edited = text;
  // Position 67 is the last cell of row 1. It is changed before "ab" goes in front, since that
  // shifts the positions by two.
  edited[67] = 'X';
  edited = "ab" + edited;
  EXPECT_EQ(row(1), "File name:? " + edited.substr(0, 68));
  EXPECT_EQ(row(2), edited.substr(68));
  // The 102 characters split into 68 and 34, so the end is column 35 of row 2, although the last
  // typing was at the start.
  EXPECT_EQ(cursor(), std::make_pair(2, 35));
}

TEST_F(LineInputTest, ShrinkingAnswerBlanksItsLastRow) {
  std::vector<Step> steps = {digits(81), kHome};
  // The answer fills row 1 with 68 characters and puts 13 on row 2; deleting 13 from the front
  // pulls those up and must leave row 2 blank.
  for (int i = 0; i < 13; ++i) steps.push_back(kDel);
  EXPECT_EQ(ask_until_keys_end(steps), code::kInputPastEnd);
  EXPECT_EQ(row(1), "File name:? " + digits(81).substr(13));
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));  // the end of a full row is the next row's start
}

TEST_F(LineInputTest, ErasingAnswerOfSeveralRowsBlanksEveryRow) {
  // 170 characters are 68 + 80 + 22, which cover three rows that the erase has to blank.
  EXPECT_EQ(ask({digits(170), Key::character(control::kEscape), "\r"}), "");
  EXPECT_EQ(row(1), "File name:?");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "");
}

// Enter moves to the row below the cursor, not below the answer. With the cursor at the end of 68
// characters it already stands at 2,1, so Enter goes to 3,1 and leaves row 2 empty. After Home it
// is on row 1, and Enter goes to 2,1 even when the answer continues there.
TEST_F(LineInputTest, EnterMakesTheLineEndFromTheCursorsRow) {
  struct Case {
    std::vector<Step> steps;
    int blank_row;  // 0: none
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {{digits(68), "\r"}, 2, {3, 1}},          // ends in column 80, cursor at its end
      {{digits(68), kHome, "\r"}, 0, {2, 1}},   // ends in column 80, cursor on its row
      {{digits(100), kHome, "\r"}, 0, {2, 1}},  // onto the answer's own second row
      {{digits(100), "\r"}, 0, {3, 1}},
  };
  for (const Case& c : cases) {
    // Each case states absolute rows, so the prompt has to start at 1,1 again.
    con.clear_screen();
    ask(c.steps);
    EXPECT_EQ(cursor(), c.cursor);
    if (c.blank_row) {
      EXPECT_EQ(row(c.blank_row), "");
    }
  }
  con.clear_screen();
  EXPECT_EQ(ask({digits(100), kHome, "\r"}), digits(100));
  // What follows is written over the answer's own second row.
  EXPECT_EQ(ask({"x\r"}), "x");
  // "File name:? x" covers 13 cells of the old second row, which began with character 68, so the
  // old text shows again from character 68 + 13 = 81.
  EXPECT_EQ(row(2), "File name:? x" + digits(100).substr(81));
}

TEST_F(LineInputTest, AnswerReachingTheBottomScrollsTheWindow) {
  con.locate(24, 1);
  const std::uint64_t scrolls = con.screen().scroll_count();
  // The 100 digits need a second row, which scrolls the prompt from row 24 to row 23. Deleting the
  // first digit leaves 68 on row 23 and 31 on row 24.
  EXPECT_EQ(ask({digits(100), kHome, kDel, "\r"}), digits(100).substr(1));
  // One scroll when the answer needed row 25; Enter on its first row then ends on row 24.
  EXPECT_EQ(con.screen().scroll_count(), scrolls + 1);
  EXPECT_EQ(row(23), "File name:? " + digits(100).substr(1, 68));
  EXPECT_EQ(row(24), digits(100).substr(69));
  EXPECT_EQ(cursor(), std::make_pair(24, 1));

  con.clear_screen();
  con.locate(24, 1);
  // Two scrolls happen here: one because the end of a full row is the start of the next, and one
  // for Enter from row 24. The prompt thus ends on row 22.
  ask({digits(68), "\r"});  // fills row 24 exactly: a blank row follows
  EXPECT_EQ(row(22), "File name:? " + digits(68));
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

TEST_F(LineInputTest, AnswerTypedOnRow25ContinuesOnRow24) {
  con.locate(25, 1);
  // Row 25 lies outside the scrolling window, so the answer cannot push its first row up and
  // continues on row 24 above it. Enter with the cursor on row 25 scrolls that window once and
  // ends at 24,1.
  EXPECT_EQ(ask({digits(100), kHome, kDel, "\r"}), digits(100).substr(1));
  // Row 25 stays where it is; the continuation row scrolled up with Enter's line end.
  EXPECT_EQ(row(25), "File name:? " + digits(100).substr(1, 68));
  EXPECT_EQ(row(23), digits(100).substr(69));
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

TEST_F(LineInputTest, BreakShowsBreakAfterTheAnswerAndDiscardsKeys) {
  // Both Ctrl+C and the break key are tried. In the second script Home puts the cursor on the
  // first character, yet the mark still has to follow the whole answer instead of overwriting it.
  for (const std::vector<Step>& steps : {std::vector<Step>{"abc\x03", "more\r"},
                                         std::vector<Step>{"abc", kHome, Key::ctrl_break(), "x"}}) {
    con.clear_screen();
    script(steps);
    EXPECT_THROW(read_answer(con, "File name:", true), BreakRequested);
    EXPECT_EQ(row(1), "File name:? abc*Break*");
    // The answer takes columns 13 to 15 and the seven characters of the mark 16 to 22. No line end
    // follows, so the cursor stays on row 1.
    EXPECT_EQ(cursor(), std::make_pair(1, 23));
    // Keys queued behind the break are dropped as well, so they cannot answer a later question.
    EXPECT_TRUE(fake.keys.keys.empty());
    EXPECT_FALSE(con.screen().cursor_shown);
  }
}

}  // namespace
}  // namespace scribo
