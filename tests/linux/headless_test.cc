// Snapshots read rows blanked by a scroll or a clear without filling them in; they must still be
// the rows as they show.

#include <gtest/gtest.h>

#include <string>

#include "linux/headless.h"
#include "pc/cp437.h"
#include "tests/support/fake_host.h"

namespace scribo {
namespace {

// The snapshot text straight from the cells: rows trimmed of blanks (0, 32, 255), empty rows at
// the end dropped, then the form-feed line; nothing for a screen without a visible character.
std::string plain_snapshot(ScreenModel screen) {
  auto blank = [](std::uint8_t c) { return c == 0 || c == 32 || c == 255; };
  std::string rows[ScreenModel::kRows];
  int last = 0;
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    int end = ScreenModel::kColumns;
    while (end > 0 && blank(screen.at(r, end).ch)) --end;
    for (int c = 1; c <= end; ++c) rows[r - 1] += cp437_utf8(screen.at(r, c).ch);
    if (end > 0) last = r;
  }
  if (last == 0) return "";
  std::string out;
  for (int r = 0; r < last; ++r) out += rows[r] + "\n";
  return out + "\f\n";
}

TEST(SnapshotTest, RowsBlankedAndNotYetReadAreBlank) {
  test_support::FakeConsole f;
  Console& con = f.console;
  con.set_text_mode(0);
  con.set_colours(7, 1);
  con.clear_screen();
  EXPECT_EQ(SnapshotDisplay::snapshot_text(con.screen()), "");

  std::string lines;
  for (int i = 0; i < 40; ++i) {
    lines += std::string(i % 5, static_cast<char>('a' + i % 26)) + std::string("\xff\x00\n", 3);
  }
  con.echo(lines);  // scrolls; the last rows are written in part or not at all
  EXPECT_EQ(SnapshotDisplay::snapshot_text(con.screen()), plain_snapshot(con.screen()));

  con.clear_screen();
  con.locate(25, 70);
  con.put_text("bottom");  // only row 25 holds something
  EXPECT_EQ(SnapshotDisplay::snapshot_text(con.screen()), plain_snapshot(con.screen()));
  EXPECT_EQ(SnapshotDisplay::snapshot_text(con.screen()),
            std::string(24, '\n') + std::string(69, ' ') + "bottom\n\f\n");

  con.locate(3, 10);
  con.put_text("\x01\xb0");  // glyphs below 32 and above 127 are visible
  EXPECT_EQ(SnapshotDisplay::snapshot_text(con.screen()), plain_snapshot(con.screen()));
}

}  // namespace
}  // namespace scribo
