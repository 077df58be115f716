// The console's screen model under any sequence of writes, compared after every operation with a
// plain model of the character rule, the line end, the fit rule and scrolling kept here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/error_code.h"
#include "tests/support/fake_host.h"

namespace {

using scribo::Cell;

// The screen as rows 1-25 of 80 cells, scrolled by copying.
struct Model {
  // Row r is cells[r], but column c is cells[r][c - 1].
  std::array<std::array<Cell, 80>, 26> cells{};  // index 0 unused
  int row = 1;
  // Runs from 1 to 81; 81 means the row is full and the line end is still to come.
  int column = 1;
  std::uint8_t attr = 7;
  std::uint64_t scrolls = 0;

  // Only rows 1-24 scroll. From row 23 the cursor just moves to 24; from 24 or 25 rows 2-24 move
  // up one, row 24 is blanked in the current attribute, and the cursor lands on 24. Row 25 keeps
  // its cells.
  void line_end() {
    column = 1;
    if (row <= 23) {
      ++row;
      return;
    }
    for (int r = 1; r < 24; ++r) cells[r] = cells[r + 1];
    cells[24].fill(Cell{32, attr});
    ++scrolls;
    row = 24;
  }

  // The wrap is late: a glyph in column 80 leaves the cursor at 81, and only the next glyph ends
  // the line. A row filled exactly therefore does not scroll yet.
  void glyph(std::uint8_t c) {
    if (column == 81) line_end();
    cells[row][column - 1] = Cell{c, attr};
    ++column;
  }

  void clear() {
    for (auto& r : cells) r.fill(Cell{32, attr});
    row = column = 1;
  }

  void character(std::uint8_t c) {
    switch (c) {
      case 7:
        break;
      case 9:
        // At least one space is written, so column 9 goes on to 17. The stop at 81 keeps a tab
        // near the right edge on its row; a tab begun at 81 wraps first and ends at column 9.
        do {
          glyph(32);
        } while (column != 9 && column != 17 && column != 25 && column != 33 && column != 41 &&
                 column != 49 && column != 57 && column != 65 && column != 73 && column != 81);
        break;
      case 10:
      // Each of the two ends a line by itself, so 13 followed by 10 ends two.
      case 13:
        line_end();
        break;
      case 11:
        row = column = 1;
        break;
      case 12:
        clear();
        break;
      case 28:
        // The cursor moves write no cell and never scroll. This one steps from column 80 or 81 to
        // the next row, but stays put on row 24 or 25.
        if (column < 80) {
          ++column;
        } else if (row < 24) {
          ++row;
          column = 1;
        }
        break;
      case 29:
        if (column > 1) {
          // From 81 this goes back to 80. At column 1 it climbs to the row above, except from row
          // 1 or 25, which no upward move leaves.
          --column;
        } else if (row != 1 && row != 25) {
          --row;
          column = 80;
        }
        break;
      case 30:
        if (row != 1 && row != 25) --row;
        break;
      case 31:
        if (row < 24) ++row;
        break;
      default:
        glyph(c);
    }
  }

  // The fit rule: a text longer than the room left starts on a new row, unless it is already at
  // column 1. At column 75 the room is 6, so 6 bytes stay and 7 move down. Control bytes count
  // towards the length.
  void put_text(std::string_view text) {
    const int room = 81 - column;
    if (static_cast<int>(text.size()) > room && column != 1) line_end();
    for (unsigned char c : text) character(c);
  }

  void tab_to(int n) {
    // Values below 1 count as 1, and the target wraps at 80: n = 85 gives 4, that is column 5. A
    // cursor already past the target goes to the next row first; one exactly on it writes nothing.
    const int target = (n - 1 > 0 ? n - 1 : 0) % 80;
    int position = column - 1;
    if (position > target) {
      line_end();
      position = 0;
    }
    for (; position < target; ++position) character(32);
  }

  void put_spaces(int n) {
    // The count wraps at 80, so 80 writes nothing and 165 writes 5. The fit rule plays no part
    // here.
    for (int k = (n > 0 ? n : 0) % 80; k > 0; --k) character(32);
  }
};

[[noreturn]] void fail(const char* what, int op) {
  std::fprintf(stderr, "screen differs after operation %d: %s\n", op, what);
  std::abort();
}

void compare(const scribo::Console& console, const Model& model, int op, bool cells) {
  const scribo::ScreenModel& screen = console.screen();
  // Tested apart from the model, so that a cursor off the screen is caught even if the model
  // shares the mistake.
  if (screen.cursor_row < 1 || screen.cursor_row > 25 || screen.cursor_column < 1 ||
      screen.cursor_column > 81) {
    fail("cursor out of range", op);
  }
  if (screen.cursor_row != model.row || screen.cursor_column != model.column) {
    std::fprintf(stderr, "cursor %d,%d, expected %d,%d\n", screen.cursor_row, screen.cursor_column,
                 model.row, model.column);
    fail("cursor", op);
  }
  if (screen.attr != model.attr) fail("attribute", op);
  if (screen.scroll_count() != model.scrolls) fail("scroll count", op);
  if (!cells) return;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (!(screen.at(r, c) == model.cells[r][c - 1])) {
        std::fprintf(stderr, "cell %d,%d holds %d/%d, expected %d/%d\n", r, c, screen.at(r, c).ch,
                     screen.at(r, c).attr, model.cells[r][c - 1].ch, model.cells[r][c - 1].attr);
        fail("cell", op);
      }
    }
  }
}

// Reads the operations one after another from the fuzz input.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  // The cast brings in negative numbers: two bytes of 255 give -1.
  int int16() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }
  std::string_view text() {
    const std::size_t want = byte() % 200;
    const std::size_t n = want < size - at ? want : size - at;
    std::string_view t(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return t;
  }
};

// Runs `call`; an error it raises must be code 5 and leave the console as it was.
template <typename Call>
bool raises_illegal_call(Call call) {
  // Any other exception passes through and ends the run. That a refused call changed nothing is
  // shown by the compare after the operation, as the model is then left alone.
  try {
    call();
  } catch (const scribo::ErrorRaised& e) {
    if (e.code() != scribo::code::kIllegalFunctionCall) fail("unexpected error code", -1);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scribo::test_support::FakeConsole fake;
  scribo::Console& console = fake.console;
  Model model;
  Input in{data, size};
  for (int op = 0; in.more(); ++op) {
    switch (in.byte() % 10) {
      case 0: {
        // Taken once and given to both sides, since reading it again would consume more input.
        const std::string_view t = in.text();
        console.put_text(t);
        model.put_text(t);
        break;
      }
      case 1: {  // the echo of a file: each byte a text of its own
        const std::string_view t = in.text();
        console.echo(t);
        // Unlike write_text, this applies the fit rule to each byte. At column 81 there is no room
        // even for a 13, so it ends the line twice.
        for (char c : t) model.put_text(std::string_view(&c, 1));
        break;
      }
      case 2: {
        const std::string_view t = in.text();
        console.put_line(t);
        model.put_text(t);
        model.line_end();
        break;
      }
      case 3: {
        const std::string_view t = in.text();
        console.write_text(t);
        for (unsigned char c : t) model.character(c);
        break;
      }
      case 4: {
        const int n = in.int16();
        console.tab_to(n);
        model.tab_to(n);
        break;
      }
      case 5: {
        const int n = in.int16();
        console.put_spaces(n);
        model.put_spaces(n);
        break;
      }
      case 6: {
        const int r = static_cast<std::int8_t>(in.byte());
        const int c = static_cast<std::int8_t>(in.byte());
        const bool refused = raises_illegal_call([&] { console.locate(r, c); });
        // Fails both on a refused valid position and on an accepted bad one. Column 81 is reached
        // by writing only, never by locate.
        if (refused != (r < 1 || r > 25 || c < 1 || c > 80)) fail("locate range", op);
        if (!refused) {
          model.row = r;
          model.column = c;
        }
        break;
      }
      case 7: {
        const int f = static_cast<std::int8_t>(in.byte());
        const int b = static_cast<std::int8_t>(in.byte());
        const bool refused = raises_illegal_call([&] { console.set_colours(f, b); });
        if (refused != (f < 0 || f > 31 || b < 0 || b > 15)) fail("set_colours range", op);
        if (!refused) {
          // Foregrounds from 16 up set the blink bit, and backgrounds 8-15 fold onto 0-7: f = 20,
          // b = 9 gives 128 + 16 + 4 = 148.
          model.attr = static_cast<std::uint8_t>((f >= 16 ? 128 : 0) + (b % 8) * 16 + f % 16);
        }
        break;
      }
      case 8:
        console.clear_screen();
        model.clear();
        break;
      case 9: {
        const std::uint8_t c = in.byte();
        console.write_char(c);
        model.character(c);
        break;
      }
    }
    // The cells are compared every few operations: a wrong cell stays wrong until overwritten.
    compare(console, model, op, op % 4 == 0 || !in.more());
  }
  return 0;
}
