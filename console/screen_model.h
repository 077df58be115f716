#pragma once

#include <array>
#include <cstdint>

namespace scribo {

struct Cell {
  std::uint8_t ch = 32;
  std::uint8_t attr = 7;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { kUnderline, kHalfBlock };

// The 25 by 80 cells of the console. Rows 1-24 are the text window, kept as a ring so that a
// scroll moves an index instead of the rows; row 25 lies outside it.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowRows = 24;
  static constexpr int kWrapColumn = 81;

  ScreenModel() { blank_all(7); }

  // Row r (1-25) as 80 cells.
  Cell* row(int r) { return r == kRows ? bottom_.data() : window_[ring_index(r)].data(); }
  const Cell* row(int r) const {
    return r == kRows ? bottom_.data() : window_[ring_index(r)].data();
  }
  Cell& at(int r, int c) { return row(r)[c - 1]; }
  const Cell& at(int r, int c) const { return row(r)[c - 1]; }

  // Rows 2-24 move up by one, row 24 becomes blank in `attr`; row 25 stays.
  void scroll_window(std::uint8_t attr) {
    top_ = top_ + 1 == kWindowRows ? 0 : top_ + 1;
    fill_row(window_[ring_index(kWindowRows)].data(), attr);
    ++scroll_count_;
  }
  void blank_all(std::uint8_t attr) {
    for (auto& r : window_) fill_row(r.data(), attr);
    fill_row(bottom_.data(), attr);
  }
  static void fill_row(Cell* cells, std::uint8_t attr) {
    for (int c = 0; c < kColumns; ++c) cells[c] = Cell{32, attr};
  }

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

  std::array<std::array<Cell, kColumns>, kWindowRows> window_{};
  std::array<Cell, kColumns> bottom_{};
  int top_ = 0;
  std::uint64_t scroll_count_ = 0;
};

}  // namespace scribo
