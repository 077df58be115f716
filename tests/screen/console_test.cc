// The text console: the character rule, colours, wrapping and scrolling of the screen.
#include "screen/console.h"

#include <gtest/gtest.h>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "tests/support/fake_host.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::FakeConsole;

// The tests drive a Console built over a fake host and then read back the screen's cells, the
// cursor, the bell count and raised error codes. The fixture gives its tests a cleared 80 by 25
// screen in colours 7 on 1, while the model and echo tests build their own consoles. Many cases
// turn on column 81, the wrap position: a row filled to column 80 leaves the cursor there, and the
// line break waits for the next output. Rows 1 to 24 scroll and row 25 stays put, so several cases
// are repeated at rows 24 and 25.
struct ScreenTest : ::testing::Test {
  FakeConsole fake;
  // Declared after `fake`, because members are initialised in declaration order and the reference
  // binds to a part of it.
  Console& con = fake.console;
  void SetUp() override {
    // The colours come before the clear, since clearing paints the cells with the current
    // attribute: background 1 in the high half and foreground 7 in the low half give 0x17.
    con.set_text_mode(0);
    con.set_colours(7, 1);
    con.clear_screen();
  }
  // Row first, then column, both counted from 1; the column may be 81 at the wrap position.
  std::pair<int, int> cursor() const { return {con.cursor_row(), con.cursor_column()}; }
};

using test_support::code_of;

TEST_F(ScreenTest, ClearAfterColoursTurnsAllRowsBlue) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(con.screen().at(r, c), (Cell{32, 0x17}));
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// The break after column 80 is deferred, and an empty put_line uses it up: from 5,81 the cursor
// goes to 6,1 and not on to row 7.
TEST_F(ScreenTest, WritingColumn80LeavesTheWrapPosition) {
  con.locate(5, 80);
  con.put_text("x");
  EXPECT_EQ(con.screen().at(5, 80).ch, 'x');
  EXPECT_EQ(cursor(), std::make_pair(5, 81));
  con.put_line("");
  EXPECT_EQ(cursor(), std::make_pair(6, 1));
}

// Unlike put_line, a carriage return written as text does not absorb the pending break. From 5,81
// the wrap first goes to 6,1, then the return makes its own line end to 7,1.
TEST_F(ScreenTest, AtTheWrapPositionEvenACarriageReturnBreaksFirst) {
  con.locate(5, 80);
  con.put_text("x");
  con.put_text("\r");
  EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

// Sent as separate texts, the return and the line feed are two line ends: the first goes from row
// 1 to row 2, the second to row 3, where B lands.
TEST_F(ScreenTest, CarriageReturnLineFeedLeavesOneEmptyRow) {
  con.put_text("A");
  con.put_text("\r");
  con.put_text("\n");
  con.put_text("B");
  EXPECT_EQ(fake.row_trimmed(1), "A");
  EXPECT_EQ(fake.row_trimmed(2), "");
  EXPECT_EQ(fake.row_trimmed(3), "B");
}

// The 80 characters leave the cursor at 1,81. The return wraps to row 2 and then ends that row,
// the line feed ends row 3, and B is written on row 4.
TEST_F(ScreenTest, EightyCharacterLineThenCrLfShowsTwoEmptyRows) {
  for (char ch : std::string(80, 'a')) con.put_text(std::string(1, ch));
  con.put_text("\r");
  con.put_text("\n");
  con.put_text("B");
  EXPECT_EQ(fake.row_trimmed(4), "B");
}

// A line end on row 24 moves rows 2 to 24 up by one and blanks row 24 in the current attribute, so
// "last" ends on row 23.
TEST_F(ScreenTest, LineEndsScrollRowsOneTo24AndLeaveRow25) {
  con.locate(25, 1);
  con.put_text("bottom");
  con.locate(1, 1);
  con.put_text("first");
  con.locate(2, 1);
  con.put_text("second");
  con.locate(24, 1);
  con.put_line("last");
  EXPECT_EQ(fake.row_trimmed(1), "second");
  EXPECT_EQ(fake.row_trimmed(23), "last");
  EXPECT_EQ(fake.row_trimmed(24), "");
  EXPECT_EQ(con.screen().at(24, 1).attr, 0x17);
  EXPECT_EQ(fake.row_trimmed(25), "bottom");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));

  // A line end on row 25 also scrolls the window above it and puts the cursor at 24,1; "last"
  // moves from row 23 to row 22 while row 25 keeps its text.
  con.locate(25, 7);
  con.put_line("");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
  EXPECT_EQ(fake.row_trimmed(22), "last");
  EXPECT_EQ(fake.row_trimmed(25), "bottom");
}

// A text is moved whole to the next row when it is longer than the room left. Columns 75 to 80
// hold six characters, so "123456" stays and "1234567" goes to row 5. At column 1 a break would
// gain nothing, so 85 characters split into 80 and 5. An empty text leaves the cursor alone even
// at column 80.
TEST_F(ScreenTest, FitRuleBreaksBeforeATextLongerThanTheRoom) {
  con.locate(3, 75);
  con.put_text("123456");  // exactly fills 75-80
  EXPECT_EQ(cursor(), std::make_pair(3, 81));
  con.locate(4, 75);
  con.put_text("1234567");
  EXPECT_EQ(fake.row_trimmed(5), "1234567");
  con.locate(7, 1);
  con.put_text(std::string(85, 'z'));  // from column 1 it simply wraps
  EXPECT_EQ(fake.row_trimmed(7), std::string(80, 'z'));
  EXPECT_EQ(fake.row_trimmed(8), "zzzzz");
  con.locate(10, 81 - 1);
  con.put_text("");
  EXPECT_EQ(cursor(), std::make_pair(10, 80));
}

TEST_F(ScreenTest, ControlCodesInsideATextStillAct) {
  con.locate(2, 1);
  // Code 11 sends the cursor to 1,1, so "c" lands on row 1 although the text began on row 2. The
  // literal is split because a hex escape would otherwise take the "c" as another digit.
  con.put_text(std::string("ab\x0b") + "c");
  EXPECT_EQ(fake.row_trimmed(1), "c");
  EXPECT_EQ(fake.row_trimmed(2), "ab");
}

struct TabCase {
  int from;
  int written;
  std::pair<int, int> after;
};

TEST_F(ScreenTest, TabCharacterStopsEveryEightColumns) {
  // The stops are columns 9, 17 and so on up to 81. From column 76 the tab blanks 76 to 80 and
  // rests at the wrap position instead of starting a new row.
  for (TabCase t : {TabCase{1, 8, {3, 9}}, TabCase{76, 5, {3, 81}}, TabCase{9, 8, {3, 17}}}) {
    con.locate(3, t.from);
    con.put_text("\t");
    EXPECT_EQ(cursor(), t.after) << "from " << t.from;
  }
  con.locate(3, 80);
  con.put_text("x");
  con.put_text("\t");  // from the wrap position: a line end, then 8 blanks
  EXPECT_EQ(cursor(), std::make_pair(4, 9));
}

TEST_F(ScreenTest, GlyphCodesAreShownAndMoveRight) {
  // These codes have no action, so they take a cell like a letter does. Code 0 must count as one
  // character, not as the end of the string, and 255 must come back unsigned to equal the int it
  // is compared with.
  for (int c : {0, 1, 6, 8, 14, 26, 27, 127, 255}) {
    con.locate(6, 10);
    con.put_text(std::string(1, static_cast<char>(c)));
    EXPECT_EQ(con.screen().at(6, 10).ch, c);
    EXPECT_EQ(cursor(), std::make_pair(6, 11));
  }
}

TEST_F(ScreenTest, CursorMoveCodes) {
  struct Case {
    int code, row, col, row_after, col_after;
  };
  // Codes 28 to 31 move right, left, up and down, and 11 goes to 1,1. Right and left cross row
  // ends: 5,80 goes to 6,1 and 5,1 to 4,80. At the corners and edges of the window, and at the
  // tested places on row 25, the cursor stays where it is, so a move does not leave row 25.
  for (Case t : {Case{28, 5, 10, 5, 11}, Case{28, 5, 80, 6, 1}, Case{28, 24, 80, 24, 80},
                 Case{28, 25, 80, 25, 80}, Case{29, 5, 10, 5, 9}, Case{29, 5, 1, 4, 80},
                 Case{29, 1, 1, 1, 1}, Case{29, 25, 1, 25, 1}, Case{30, 5, 3, 4, 3},
                 Case{30, 1, 3, 1, 3}, Case{30, 25, 3, 25, 3}, Case{31, 5, 3, 6, 3},
                 Case{31, 24, 3, 24, 3}, Case{31, 25, 3, 25, 3}, Case{11, 9, 9, 1, 1}}) {
    con.locate(t.row, t.col);
    con.put_text(std::string(1, static_cast<char>(t.code)));
    EXPECT_EQ(cursor(), std::make_pair(t.row_after, t.col_after))
        << "code " << t.code << " at " << t.row << "," << t.col;
  }
}

TEST_F(ScreenTest, BellAndFormFeed) {
  // The bell takes no cell: after "a" and the bell the cursor is at column 2, not 3.
  con.put_text("a\x07");
  EXPECT_EQ(fake.display.bells, 1);
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
  // Form feed clears in the colours current at that moment, row 25 included: foreground 14 on
  // background 4 gives 0x4E.
  con.set_colours(14, 4);
  con.put_text("\x0c");
  EXPECT_EQ(fake.row_trimmed(1), "");
  EXPECT_EQ(con.screen().at(25, 80).attr, 0x4E);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(ScreenTest, TabToAndPutSpaces) {
  con.locate(1, 1);
  // A target to the right is reached on the same row and the current column needs no move. A
  // target already passed is taken on the next row, as from 2,40 to 3,12.
  con.tab_to(12);
  EXPECT_EQ(cursor(), std::make_pair(1, 12));
  con.tab_to(12);
  EXPECT_EQ(cursor(), std::make_pair(1, 12));
  con.locate(1, 13);
  con.tab_to(67);
  EXPECT_EQ(cursor(), std::make_pair(1, 67));
  con.locate(2, 40);
  con.tab_to(12);
  EXPECT_EQ(cursor(), std::make_pair(3, 12));
  con.locate(4, 1);
  // Targets below 1 count as column 1, so at column 1 nothing happens, while from 4,5 a target of
  // 0 lies behind the cursor and leads to 5,1.
  for (int n : {1, 0, -3}) {
    con.tab_to(n);
    EXPECT_EQ(cursor(), std::make_pair(4, 1));
  }
  con.locate(4, 5);
  con.tab_to(0);
  EXPECT_EQ(cursor(), std::make_pair(5, 1));

  con.locate(6, 1);
  con.put_spaces(28);
  EXPECT_EQ(cursor(), std::make_pair(6, 29));
  // The count is taken modulo 80 and negative counts become zero, so 80 writes nothing and 81
  // further down writes one blank.
  for (int n : {80, -5, 0}) {
    con.put_spaces(n);
    EXPECT_EQ(cursor(), std::make_pair(6, 29));
  }
  con.put_spaces(81);
  EXPECT_EQ(cursor(), std::make_pair(6, 30));
}

TEST_F(ScreenTest, LocateAndColoursRangeChecks) {
  EXPECT_EQ(code_of([&] { con.locate(25, 1); }), 0);
  // A rejected position raises error 5 before the cursor moves, so it is still at 3,3. The cursor
  // is put back there for each case to show this.
  for (std::pair<int, int> at : {std::pair{26, 1}, {0, 5}, {5, 0}, {5, 81}}) {
    con.locate(3, 3);
    EXPECT_EQ(code_of([&] { con.locate(at.first, at.second); }), 5);
    EXPECT_EQ(cursor(), std::make_pair(3, 3));
  }
  // Foreground 31 is 16 plus 15: the 16 becomes bit 0x80 and the 15 stays in the low half.
  // Background 15 keeps just its low three bits, 0x70, and together they make 0xFF. The rejected
  // calls after it must leave that value unchanged.
  EXPECT_EQ(code_of([&] { con.set_colours(31, 15); }), 0);
  EXPECT_EQ(con.attribute(), 0x80 | 0x70 | 15);
  EXPECT_EQ(code_of([&] { con.set_colours(32, 0); }), 5);
  EXPECT_EQ(code_of([&] { con.set_colours(0, 16); }), 5);
  EXPECT_EQ(code_of([&] { con.set_colours(-1, 0); }), 5);
  EXPECT_EQ(con.attribute(), 0xFF);
  con.set_colours(7, 1);
  EXPECT_EQ(con.attribute(), 0x17);
}

TEST_F(ScreenTest, PollKeyTexts) {
  // A poll waits for its key: with the keys ended it stops with the input-past-end error.
  EXPECT_EQ(code_of([&] { con.poll_key(); }), code::kInputPastEnd);
  fake.keys.type("a");
  EXPECT_EQ(con.poll_key(), "a");
  EXPECT_EQ(code_of([&] { con.poll_key(); }), code::kInputPastEnd);
  struct Case {
    Key key;
    std::string text;
  };
  // An extended key gives two characters, a zero and its code, hence the explicit length 2: a
  // plain literal would end at the zero. Keys without a text give an empty string but are still
  // taken from the queue, or the next poll would see them again.
  for (const Case& t :
       {Case{Key::extended(extended::kF1), std::string("\0;", 2)},
        Case{Key::extended(extended::kUp), std::string("\0H", 2)},
        Case{Key::extended(extended::kAltA), std::string("\0\x1e", 2)},
        Case{Key::extended(141), ""}, Case{Key::ctrl_break(), ""}, Case{Key::silent(), ""},
        Case{Key::character(ctrl('C')), "\x03"}, Case{Key::character(kKeypadCode253), ""},
        Case{Key::character(control::kCarriageReturn), "\r"}}) {
    fake.keys.press(t.key);
    EXPECT_EQ(con.poll_key(), t.text);
    EXPECT_FALSE(fake.keys.key_waiting());
  }
}

TEST(ScreenModelTest, ManyScrollsKeepRowsInOrder) {
  FakeConsole fake;
  Console& con = fake.console;
  con.set_text_mode(0);
  for (int i = 0; i < 1000; ++i) con.put_line(std::to_string(i));
  EXPECT_EQ(fake.row_trimmed(1), "977");
  EXPECT_EQ(fake.row_trimmed(23), "999");
  EXPECT_EQ(con.screen().scroll_count(), 1000u - 23u);
}

}  // namespace
}  // namespace scribo

namespace scribo {
namespace {

// The echo of a file must be the same as one put_text per byte, control codes at the wrap
// position included.
TEST(EchoTest, MatchesOnePutTextPerByte) {
  // Every seventh byte is taken from the pattern in turn, so i = 35 gives index 5, the carriage
  // return. `sizeof pattern - 1` leaves out the closing zero. The runs of 80 x's make control
  // codes meet the wrap position as well as the middle of a row.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    const char pattern[] = "word \r\n\t\x07\x0b\x1c\x1d\x1e\x1f\x08\x1b";
    text +=
        (i % 7 == 0) ? pattern[(i / 7) % (sizeof pattern - 1)] : static_cast<char>('a' + i % 26);
    if (i % 97 == 0) text += std::string(80, 'x');
  }
  test_support::FakeConsole per_byte, at_once;
  for (auto* f : {&per_byte, &at_once}) {
    f->console.set_text_mode(0);
    f->console.locate(3, 1);
  }
  for (char c : text) per_byte.console.put_text(std::string_view(&c, 1));
  at_once.console.echo(text);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(per_byte.row_text(r), at_once.row_text(r)) << r;
  EXPECT_EQ(per_byte.console.cursor_row(), at_once.console.cursor_row());
  EXPECT_EQ(per_byte.console.cursor_column(), at_once.console.cursor_column());
  EXPECT_EQ(per_byte.display.bells, at_once.display.bells);
}

}  // namespace
}  // namespace scribo
