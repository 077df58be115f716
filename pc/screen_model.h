// The screen as plain data: 25 rows of 80 cells, the cursor and the attribute, which displays
// render.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace scribo {

struct Cell {
  std::uint8_t ch = 32;
  std::uint8_t attr = 7;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { kUnderline, kHalfBlock };

// The 25 by 80 cells of the console. Rows 1-24 are the text window, kept as a ring so that a
// scroll moves an index instead of the rows; row 25 lies outside it.
//
// A window row that was blanked by a scroll or a clear keeps only a count of the cells written
// since (the cells past it are blanks in the row's blank attribute) and is filled in on its
// first read. A file of short lines then scrolls without writing 80 blanks per line end.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowRows = 24;
  static constexpr int kWrapColumn = 81;

  ScreenModel() { blank_all(7); }

  // Row r (1-25) as 80 cells.
  Cell* row(int r) { return r == kRows ? bottom_.data() : filled(ring_index(r)); }
  const Cell* row(int r) const { return r == kRows ? bottom_.data() : filled(ring_index(r)); }
  // Row r without filling it in: cells 1 to `written` as they are, every cell after them a blank
  // (code 32). For a snapshot that skips the blank rows of a cleared screen.
  const Cell* row_written(int r, int& written) const {
    if (r == kRows) {
      written = kColumns;
      return bottom_.data();
    }
    const int i = ring_index(r);
    written = written_[i];
    return window_[i].data();
  }
  Cell& at(int r, int c) { return row(r)[c - 1]; }
  const Cell& at(int r, int c) const { return row(r)[c - 1]; }

  // The cells c to c + n - 1 of row r, about to be written all of them: only the cells before
  // them are filled in.
  Cell* cells_to_write(int r, int c, int n) {
    if (r == kRows) return bottom_.data() + (c - 1);
    const int i = ring_index(r);
    Cell* cells = window_[i].data();
    if (written_[i] < c - 1) fill_cells(cells + written_[i], c - 1 - written_[i], blank_attr_[i]);
    if (written_[i] < c - 1 + n) written_[i] = static_cast<std::uint8_t>(c - 1 + n);
    return cells + (c - 1);
  }

  // Rows 2-24 move up by one, row 24 becomes blank in `attr`; row 25 stays.
  void scroll_window(std::uint8_t attr) {
    top_ = top_ + 1 == kWindowRows ? 0 : top_ + 1;
    const int i = ring_index(kWindowRows);
    written_[i] = 0;
    blank_attr_[i] = attr;
    ++scroll_count_;
  }
  // `count` scrolls in one.
  void scroll_window_by(int count, std::uint8_t attr) {
    if (count < kWindowRows) {
      for (int k = 0; k < count; ++k) scroll_window(attr);
      return;
    }
    top_ = (top_ + count) % kWindowRows;
    written_.fill(0);
    blank_attr_.fill(attr);
    scroll_count_ += static_cast<std::uint64_t>(count);
  }
  void blank_all(std::uint8_t attr) {
    written_.fill(0);
    blank_attr_.fill(attr);
    fill_row(bottom_.data(), attr);
  }
  static void fill_row(Cell* cells, std::uint8_t attr) { fill_cells(cells, kColumns, attr); }

  // Scrolls of the text window since the start; a renderer compares it with the count it drew.
  std::uint64_t scroll_count() const { return scroll_count_; }

  int cursor_row = 1;
  int cursor_column = 1;  // 81: the wrap position
  std::uint8_t attr = 7;  // the current attribute
  bool cursor_shown = false;
  CursorShape cursor_shape = CursorShape::kUnderline;

 private:
  int ring_index(int r) const {
    int i = top_ + r - 1;
    return i >= kWindowRows ? i - kWindowRows : i;
  }
  static void fill_cells(Cell* cells, int n, std::uint8_t attr) {
#if defined(__SSE2__)
    // Eight blanks a store; the last eight again with the rest.
    if (n >= 8) {
      const __m128i blanks = _mm_set1_epi16(static_cast<short>(32 | attr << 8));
      for (int c = 0; c + 8 <= n; c += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + c), blanks);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + n - 8), blanks);
      return;
    }
#endif
    for (int c = 0; c < n; ++c) cells[c] = Cell{32, attr};
  }
  Cell* filled(int i) const {
    Cell* cells = window_[i].data();
    if (written_[i] < kColumns) {
      fill_cells(cells + written_[i], kColumns - written_[i], blank_attr_[i]);
      written_[i] = kColumns;
    }
    return cells;
  }

  // Filling in a row on reading changes nothing that can be seen.
  mutable std::array<std::array<Cell, kColumns>, kWindowRows> window_{};
  mutable std::array<std::uint8_t, kWindowRows> written_{};  // cells 0..written-1 are real
  std::array<std::uint8_t, kWindowRows> blank_attr_{};
  std::array<Cell, kColumns> bottom_{};
  int top_ = 0;
  std::uint64_t scroll_count_ = 0;
};

}  // namespace scribo
