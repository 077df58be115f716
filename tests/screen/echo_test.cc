// The echo of a file lays out whole stretches of lines at once; it must leave exactly the screen
// that writing each byte with put_text leaves, cell attributes, cursor and scroll count included.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cpu/byte_scan.h"
#include "screen/glyph_runs.h"
#include "tests/support/fake_host.h"

namespace scribo {
namespace {

using test_support::FakeConsole;

struct Start {
  int row, column;
};

void start_at(FakeConsole& f, Start s) {
  f.console.set_text_mode(0);
  f.console.set_colours(7, 1);
  f.console.clear_screen();
  // Something on every row, so that rows left unwritten or blanked wrongly show.
  for (int r = 1; r <= 25; ++r) {
    f.console.locate(r, 1);
    f.console.write_text(std::string(80, static_cast<char>('A' + r)));
  }
  f.console.set_colours(14, 4);
  f.console.locate(s.row, s.column);
}

// `pieces` are echoed one call each; the colours change between them.
void expect_same_screen_once(const std::vector<std::string>& pieces, Start s) {
  FakeConsole per_byte, at_once;
  start_at(per_byte, s);
  start_at(at_once, s);
  int colour = 0;
  for (const std::string& piece : pieces) {
    for (char c : piece) per_byte.console.put_text(std::string_view(&c, 1));
    at_once.console.echo(piece);
    ++colour;
    per_byte.console.set_colours(colour % 16, colour % 8);
    at_once.console.set_colours(colour % 16, colour % 8);
  }
  const ScreenModel& want = per_byte.console.screen();
  const ScreenModel& got = at_once.console.screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(want.at(r, c), got.at(r, c)) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(want.cursor_row, got.cursor_row);
  EXPECT_EQ(want.cursor_column, got.cursor_column);
  EXPECT_EQ(want.scroll_count(), got.scroll_count());
  EXPECT_EQ(per_byte.display.bells, at_once.display.bells);
  EXPECT_EQ(per_byte.display.clears, at_once.display.clears);
}

// With the 128-bit scans, bits counted in software and by the processor, and the 256-bit ones,
// each where the processor has it.
void expect_same_screen(const std::vector<std::string>& pieces, Start s) {
  for (ByteScan scan : {ByteScan::kNarrow, ByteScan::kNarrowCounted, ByteScan::kWide}) {
    set_byte_scan(scan);
    SCOPED_TRACE(static_cast<int>(scan));
    expect_same_screen_once(pieces, s);
  }
  set_byte_scan(ByteScan::kWide);
}

const Start kStarts[] = {{24, 1}, {1, 1}, {12, 40}, {24, 80}, {25, 1}, {23, 1}};

// Lines whose lengths sit on the row boundaries: 79, 80 and 81 glyphs, two rows, none.
// The search for the next acting code finds exactly the codes of the table, at every position
// of a vector and after it.
TEST(EchoTest, FindsEveryActingCodeAndNoOther) {
  for (int b = 0; b < 256; ++b) {
    for (int at = 0; at < 40; ++at) {
      std::vector<std::uint8_t> bytes(40, 'a');
      bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(b);
      const int want = glyph_runs::kActingCodes[b] ? at : 40;
      EXPECT_EQ(glyph_runs::find_acting(bytes.data(), 0, 40), want) << "byte " << b << " at " << at;
    }
  }
}

TEST(EchoTest, LinesAroundTheRowWidth) {
  const int lengths[] = {0, 1, 5, 79, 80, 81, 159, 160, 161, 600, 3};
  for (const char* end : {"\n", "\r\n", "\r", "\n\r"}) {
    std::string text;
    for (int round = 0; round < 40; ++round) {
      for (int length : lengths) {
        for (int k = 0; k < length; ++k) text += static_cast<char>('a' + (k + round) % 26);
        text += end;
        // Now and then enough short lines after it to scroll it out of the window.
        for (int k = 0; round % 3 == 0 && k < 30; ++k) text += std::string(k % 3, 'z') + end;
      }
    }
    for (Start s : kStarts) {
      SCOPED_TRACE(::testing::PrintToString(std::string(end)) + " from " + std::to_string(s.row) +
                   "," + std::to_string(s.column));
      expect_same_screen({text}, s);
      // In the scanner's 512-byte pieces, and in pieces that cut lines anywhere.
      std::vector<std::string> blocks, odd;
      for (std::size_t i = 0; i < text.size(); i += 512) blocks.push_back(text.substr(i, 512));
      for (std::size_t i = 0, n = 1; i < text.size(); i += n, n = n * 7 % 1000 + 1) {
        odd.push_back(text.substr(i, n));
      }
      expect_same_screen(blocks, s);
      expect_same_screen(odd, s);
    }
  }
}

// Short lines, then glyphs without a line end for up to several screens.
TEST(EchoTest, GlyphsWithoutALineEndAfterShortLines) {
  for (int lines : {0, 1, 30}) {
    for (int glyphs : {1, 79, 80, 81, 1839, 1840, 1841, 1920, 1921, 3000}) {
      std::string text;
      for (int k = 0; k < lines; ++k) text += std::string(k % 4, 'a') + "\n";
      for (int k = 0; k < glyphs; ++k) text += static_cast<char>('0' + k % 10);
      SCOPED_TRACE(std::to_string(lines) + " lines, " + std::to_string(glyphs) + " glyphs");
      for (Start s : {Start{24, 1}, Start{24, 37}, Start{24, 80}}) {
        expect_same_screen({text}, s);
        expect_same_screen({text + "\r\nend"}, s);
      }
    }
  }
}

// A whole gathered run of the scanner in one call, longer than the stretch laid out at once:
// lines of every length across the cut, one of them spanning it, and no line end at all.
TEST(EchoTest, RunsLongerThanOneStretch) {
  std::string lines;
  for (int k = 0; lines.size() < 150000; ++k) {
    lines += std::string(static_cast<std::size_t>(k * 37 % 170), static_cast<char>('a' + k % 26));
    lines += k % 5 == 0 ? "\r\n" : "\n";
    if (k == 1500) lines += std::string(3000, 'L') + "\n";
  }
  std::string glyphs;
  for (int k = 0; k < 140000; ++k) glyphs += static_cast<char>('0' + k % 10);
  for (const std::string& text : {lines, glyphs, glyphs + "\n" + lines}) {
    for (Start s : {Start{24, 1}, Start{24, 80}, Start{1, 1}}) expect_same_screen({text}, s);
  }
}

// Tabs anywhere in a line: from column 1, 80 and the wrap position, and enough of them to take
// a line past 80 columns.
TEST(EchoTest, TabsInsideLines) {
  const std::string lines[] = {"\t",
                               "a\tb",
                               std::string(79, 'x') + "\tz",
                               std::string(80, 'x') + "\t",
                               std::string(12, '\t') + "end",
                               "\t\t" + std::string(70, 'y') + "\t\t",
                               std::string(30, '\t')};
  for (const char* end : {"\n", "\r\n"}) {
    std::string text;
    for (int round = 0; round < 20; ++round) {
      for (const std::string& line : lines) text += line + end;
      text += std::string(round % 5, 'q') + "\t";  // and a tab without a line end after it
    }
    for (Start s : kStarts) {
      expect_same_screen({text}, s);
      std::vector<std::string> odd;
      for (std::size_t i = 0, k = 1; i < text.size(); i += k, k = k * 5 % 97 + 1) {
        odd.push_back(text.substr(i, k));
      }
      expect_same_screen(odd, s);
    }
  }
}

// Any bytes: mostly short lines with every acting code mixed in now and then.
TEST(EchoTest, RandomBytesWithEveryControlCode) {
  std::mt19937 rng(1234);
  const std::string acting = "\x07\x09\x0b\x0c\x1c\x1d\x1e\x1f";
  for (int trial = 0; trial < 60; ++trial) {
    const int rarity = 1 + trial % 6 * 200;  // from constant control codes to almost none
    std::string text;
    const int size = 200 + static_cast<int>(rng() % 5000);
    while (static_cast<int>(text.size()) < size) {
      const unsigned r = rng() % 1000;
      if (static_cast<int>(rng() % static_cast<unsigned>(rarity)) == 0) {
        text += acting[rng() % acting.size()];
      } else if (r < 40) {
        text += '\n';
      } else if (r < 60) {
        text += "\r\n";
      } else if (r < 70) {
        text += static_cast<char>(rng() % 32);  // glyphs below 32 as well
      } else if (r < 80) {
        text += static_cast<char>(128 + rng() % 128);
      } else {
        text += static_cast<char>('a' + rng() % 26);
      }
    }
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = 1 + rng() % 700;
      pieces.push_back(text.substr(i, n));
      i += n;
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    expect_same_screen(pieces, kStarts[trial % std::size(kStarts)]);
  }
}

// A paced echo is cut at the display's allowance wherever it falls (inside a CR LF, a tab's
// blanks or a line of 80 glyphs) and leaves the same screen; outside a scan it is not paced.
TEST(EchoTest, PacedEchoPausesAfterEachFrameOfBytesAndLeavesTheSameScreen) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += std::string(static_cast<std::size_t>(i * 7 % 83), 'a' + i % 26) + "\t.\r\n";
  }
  FakeConsole per_byte, paced;
  start_at(per_byte, {24, 1});
  for (char c : text) per_byte.console.put_text(std::string_view(&c, 1));
  paced.display.echo_frame = 7;
  paced.console.echo("x");  // no scan under way: never paced
  EXPECT_TRUE(paced.display.pauses.empty());
  start_at(paced, {24, 1});
  paced.console.begin_echo();
  for (std::size_t i = 0; i < text.size(); i += 300) paced.console.echo(text.substr(i, 300));
  paced.console.end_echo();
  EXPECT_EQ(paced.display.pauses.size(), (text.size() - 1) / 7);
  EXPECT_EQ(paced.display.echo_ends, 1);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(per_byte.console.screen().at(r, c), paced.console.screen().at(r, c))
          << r << "," << c;
    }
  }
  EXPECT_EQ(per_byte.console.cursor_column(), paced.console.cursor_column());
  paced.console.echo(std::string(20, 'z'));  // the scan is over
  EXPECT_EQ(paced.display.pauses.size(), (text.size() - 1) / 7);
}

}  // namespace
}  // namespace scribo
