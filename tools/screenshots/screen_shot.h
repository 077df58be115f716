// A terminal screen at one moment, and its picture as SVG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scribo::shots {

// One character cell as the terminal shows it, colours as 0xRRGGBB.
struct ShotCell {
  char32_t ch = U' ';
  std::uint32_t fg = 0xAAAAAA;
  std::uint32_t bg = 0x000000;
  bool bold = false;
  bool underline = false;
};

enum class CursorShape { kBlock, kUnderline, kBar };

// The whole terminal screen at one moment.
struct ScreenShot {
  int rows = 0;
  int columns = 0;
  std::vector<ShotCell> cells;  // row by row
  bool cursor_visible = false;
  int cursor_row = 0;  // 0-based
  int cursor_column = 0;
  CursorShape cursor_shape = CursorShape::kBlock;

  const ShotCell& at(int row, int column) const { return cells[row * columns + column]; }
};

// The screen as a stand-alone SVG picture: one rectangle per run of a background colour, the
// text in a monospace font placed cell by cell, the double-line box characters drawn as lines so
// that frames join up whatever the font.
std::string render_svg(const ScreenShot& shot, const std::string& title);

}  // namespace scribo::shots
