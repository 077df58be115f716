// The SVG picture of a screen: backgrounds, text and box characters drawn cell by cell.

#include "tools/screenshots/screen_shot.h"
#include "pc/cp437.h"

#include <cstdio>
#include <map>

namespace scribo::shots {
namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the top of the cell
constexpr int kGap = 2;        // half the distance between the two strokes of a double line

std::string colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'"':
      out += "&quot;";
      break;
    default:
      // Control characters are not allowed in XML at all.
      if (c < 0x20) {
        out += ' ';
      } else {
        append_utf8(out, c);
      }
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '&' || c == '<' || c == '>' || c == '"') {
      append_escaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Line drawing for the box characters, as path data; empty for every other character.
std::string box_path(char32_t c, int x0, int y0) {
  const int x1 = x0 + kCellWidth, y1 = y0 + kCellHeight;
  const int cx = x0 + kCellWidth / 2, cy = y0 + kCellHeight / 2, g = kGap;
  char d[160];
  switch (c) {
    case U'\u2550':  // double horizontal
      std::snprintf(d, sizeof d, "M%d %dH%dM%d %dH%d", x0, cy - g, x1, x0, cy + g, x1);
      break;
    case U'\u2551':  // double vertical
      std::snprintf(d, sizeof d, "M%d %dV%dM%d %dV%d", cx - g, y0, y1, cx + g, y0, y1);
      break;
    case U'\u2554':  // double down and right
      std::snprintf(d, sizeof d, "M%d %dH%dV%dM%d %dH%dV%d", x1, cy - g, cx - g, y1, x1, cy + g,
                    cx + g, y1);
      break;
    case U'\u2557':  // double down and left
      std::snprintf(d, sizeof d, "M%d %dH%dV%dM%d %dH%dV%d", x0, cy - g, cx + g, y1, x0, cy + g,
                    cx - g, y1);
      break;
    case U'\u255A':  // double up and right
      std::snprintf(d, sizeof d, "M%d %dV%dH%dM%d %dV%dH%d", cx - g, y0, cy + g, x1, cx + g, y0,
                    cy - g, x1);
      break;
    case U'\u255D':  // double up and left
      std::snprintf(d, sizeof d, "M%d %dV%dH%dM%d %dV%dH%d", cx + g, y0, cy + g, x0, cx - g, y0,
                    cy - g, x0);
      break;
    case U'\u2500':  // single horizontal
      std::snprintf(d, sizeof d, "M%d %dH%d", x0, cy, x1);
      break;
    case U'\u2502':  // single vertical
      std::snprintf(d, sizeof d, "M%d %dV%d", cx, y0, y1);
      break;
    case U'\u250C':
      std::snprintf(d, sizeof d, "M%d %dH%dV%d", x1, cy, cx, y1);
      break;
    case U'\u2510':
      std::snprintf(d, sizeof d, "M%d %dH%dV%d", x0, cy, cx, y1);
      break;
    case U'\u2514':
      std::snprintf(d, sizeof d, "M%d %dV%dH%d", cx, y0, cy, x1);
      break;
    case U'\u2518':
      std::snprintf(d, sizeof d, "M%d %dV%dH%d", cx, y0, cy, x0);
      break;
    default:
      return {};
  }
  return d;
}

// The block characters as the part of the cell they fill: {top offset, height}; height 0 for
// every other character.
std::pair<int, int> block_extent(char32_t c) {
  switch (c) {
    case U'\u2588':
      return {0, kCellHeight};
    case U'\u2580':
      return {0, kCellHeight / 2};
    case U'\u2584':
      return {kCellHeight / 2, kCellHeight / 2};
    default:
      return {0, 0};
  }
}

bool drawn_as_shape(char32_t c) {
  return !box_path(c, 0, 0).empty() || block_extent(c).second != 0;
}

}  // namespace

std::string render_svg(const ScreenShot& shot, const std::string& title) {
  const int width = shot.columns * kCellWidth, height = shot.rows * kCellHeight;
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + escaped(title) + "\">\n";
  out += "<title>" + escaped(title) + "</title>\n";

  // Backgrounds: one rectangle per run of cells of one colour in a row.
  for (int r = 0; r < shot.rows; ++r) {
    for (int c = 0; c < shot.columns;) {
      int end = c + 1;
      while (end < shot.columns && shot.at(r, end).bg == shot.at(r, c).bg) ++end;
      out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
             std::to_string(r * kCellHeight) + "\" width=\"" +
             std::to_string((end - c) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
             "\" fill=\"" + colour(shot.at(r, c).bg) + "\"/>\n";
      c = end;
    }
  }

  // Box lines and blocks, gathered per colour.
  std::map<std::uint32_t, std::string> lines;
  for (int r = 0; r < shot.rows; ++r) {
    for (int c = 0; c < shot.columns; ++c) {
      const ShotCell& cell = shot.at(r, c);
      const std::string path = box_path(cell.ch, c * kCellWidth, r * kCellHeight);
      if (!path.empty()) lines[cell.fg] += path;
      const auto [top, tall] = block_extent(cell.ch);
      if (tall != 0) {
        out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
               std::to_string(r * kCellHeight + top) + "\" width=\"" + std::to_string(kCellWidth) +
               "\" height=\"" + std::to_string(tall) + "\" fill=\"" + colour(cell.fg) + "\"/>\n";
      }
    }
  }
  for (const auto& [fg, path] : lines) {
    out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour(fg) +
           "\" stroke-width=\"1.5\"/>\n";
  }

  // Text: one element per run of one colour and weight, every character at its own column.
  out +=
      "<g font-family=\"'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,monospace\" "
      "font-size=\"" +
      std::to_string(kFontSize) + "\" xml:space=\"preserve\">\n";
  for (int r = 0; r < shot.rows; ++r) {
    int c = 0;
    while (c < shot.columns) {
      const ShotCell& first = shot.at(r, c);
      if (first.ch == U' ' || drawn_as_shape(first.ch)) {
        ++c;
        continue;
      }
      int end = c;
      int last_visible = c;
      while (end < shot.columns) {
        const ShotCell& cell = shot.at(r, end);
        if (drawn_as_shape(cell.ch)) break;
        if (cell.ch != U' ' &&
            (cell.fg != first.fg || cell.bold != first.bold || cell.underline != first.underline)) {
          break;
        }
        if (cell.ch != U' ') last_visible = end;
        ++end;
      }
      std::string xs;
      std::string text;
      for (int i = c; i <= last_visible; ++i) {
        if (i != c) xs += ' ';
        xs += std::to_string(i * kCellWidth);
        append_escaped(text, shot.at(r, i).ch);
      }
      out += "<text x=\"" + xs + "\" y=\"" + std::to_string(r * kCellHeight + kBaseline) +
             "\" fill=\"" + colour(first.fg) + "\"";
      if (first.bold) out += " font-weight=\"bold\"";
      if (first.underline) out += " text-decoration=\"underline\"";
      out += ">" + text + "</text>\n";
      c = last_visible + 1;
    }
  }
  out += "</g>\n";

  if (shot.cursor_visible && shot.cursor_row >= 0 && shot.cursor_row < shot.rows &&
      shot.cursor_column >= 0 && shot.cursor_column < shot.columns) {
    const ShotCell& cell = shot.at(shot.cursor_row, shot.cursor_column);
    // The console's two shapes: a thin underline, and the lower half of the cell for a block.
    int x = shot.cursor_column * kCellWidth, y = shot.cursor_row * kCellHeight;
    int wide = kCellWidth, tall = kCellHeight;
    switch (shot.cursor_shape) {
      case CursorShape::kUnderline:
        y += kCellHeight - 3;
        tall = 2;
        break;
      case CursorShape::kBlock:
        y += kCellHeight / 2;
        tall = kCellHeight / 2;
        break;
      case CursorShape::kBar:
        wide = 2;
        break;
    }
    out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(wide) + "\" height=\"" + std::to_string(tall) + "\" fill=\"" +
           colour(cell.fg) + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace scribo::shots
