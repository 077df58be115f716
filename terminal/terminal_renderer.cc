// The renderer's comparison with what the terminal shows, and the sequences for cells, colours,
// scrolls and the cursor.

#include "terminal/terminal_renderer.h"

#include <algorithm>
#include <cstring>

#include "pc/ascii_text.h"
#include "pc/cp437.h"
#include "pc/palette.h"

namespace scribo {
namespace {

void append_cup(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";

}  // namespace

void TerminalRenderer::set_size(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  repaint_ = true;
  notice_shown_ = false;
  cursor_visible_ = -1;
  cursor_shape_ = -1;
}

std::string TerminalRenderer::take_over_modes(const TerminalProfile& profile, bool first) {
  std::string out = profile.keypad_on;
  if (profile.meta_sends_escape) out += "\x1b[?1036s\x1b[?1036h";
  if (profile.key_reports == KeyReports::kModifyOtherKeys) out += "\x1b[>4;1m";
  if (profile.key_reports == KeyReports::kKittyKeyboard) out += "\x1b[>1u";
  // The cursor in the text grey, as the PC draws it: in a terminal's own cursor colour it may
  // hardly show on the blue.
  if (profile.cursor_colour) out += "\x1b]12;rgb:aa/aa/aa\a";
  if (first && profile.ask_cursor_style) out += "\x1bP$q q\x1b\\";
  return out;
}

std::string TerminalRenderer::hand_back_modes(const TerminalProfile& profile, int cursor_style) {
  std::string out = profile.keypad_off;
  if (profile.meta_sends_escape) out += "\x1b[?1036r";
  if (profile.key_reports == KeyReports::kModifyOtherKeys) out += "\x1b[>4m";
  if (profile.key_reports == KeyReports::kKittyKeyboard) out += "\x1b[<u";
  if (profile.cursor_colour) out += "\x1b]112\a";
  if (profile.cursor_shapes == CursorShapes::kLinuxConsole) {
    out += "\x1b[?0c";
  } else if (profile.cursor_shapes == CursorShapes::kDecscusr) {
    out += "\x1b[";
    append_number(out, cursor_style >= 0 ? cursor_style : profile.own_cursor_style);
    out += " q";
  }
  return out;
}

std::pair<int, int> TerminalRenderer::render_cut_to_window(const ScreenModel& screen,
                                                           std::string& out) const {
  int last_text = 0;
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    const Cell* cells = screen.row(r);
    for (int c = 0; c < ScreenModel::kColumns; ++c) {
      if (cells[c].ch != 32 && cells[c].ch != 0 && cells[c].ch != 255) {
        last_text = r;
        break;
      }
    }
  }
  // The lowest rows with text and, below them, at most the cursor's row.
  const int end = std::min(std::max(last_text, screen.cursor_row), last_text + 1);
  const int window_rows = std::max(rows_, 1);
  const int first = std::max(1, end - window_rows + 1);
  const int shown_rows = std::min(window_rows, ScreenModel::kRows - first + 1);
  const int shown_columns = std::clamp(columns_, 1, ScreenModel::kColumns);
  out += "\x1b[0m\x1b[H\x1b[2J";
  if (profile_.autowrap_modes) out += "\x1b[?7l";
  int sgr = -1;
  for (int k = 0; k < shown_rows; ++k) {
    const Cell* cells = screen.row(first + k);
    append_cup(out, k + 1, 1);
    for (int c = 0; c < shown_columns; ++c) {
      append_sgr(out, sgr, cells[c].attr, profile_.colours, profile_.renditions);
      sgr = cells[c].attr;
      out += glyph(cells[c]);
    }
  }
  out += "\x1b[0m";
  const int row = std::clamp(screen.cursor_row, first, first + shown_rows - 1) - first + 1;
  return {row, std::min(restore_column(screen), shown_columns)};
}

void TerminalRenderer::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  append_cup(out, row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalRenderer::skip_to(const Cell* cells, int row, int column, std::string& out) {
  // A short run of unchanged cells in the current colours costs less written again than a
  // cursor move.
  constexpr int kShortGap = 4;
  const int gap = column - cursor_column_;
  if (row == cursor_row_ && cursor_column_ > 0 && gap > 0 && gap <= kShortGap) {
    bool same_colours = true;
    for (int c = cursor_column_; c < column; ++c) same_colours &= cells[c - 1].attr == sgr_;
    if (same_colours) {
      for (int c = cursor_column_; c < column; ++c) out += glyph(cells[c - 1]);
      cursor_column_ = column;
      return;
    }
  }
  move_to(row, column, out);
}

const std::string& TerminalRenderer::glyph(Cell cell) const {
  // The monochrome display leaves out what it does not show: a blank in its place.
  const bool hidden =
      profile_.colours == ColourMode::kMonochrome && !monochrome_look(cell.attr).shown;
  return (*glyphs_)[hidden ? ' ' : cell.ch];
}

void TerminalRenderer::hide_cursor_for_drawing(std::string& out) {
  if (profile_.hides_cursor && cursor_visible_ != 0) {
    out += kHideCursor;
    cursor_visible_ = 0;
  }
}

std::string TerminalRenderer::notice_text(int columns, int rows) {
  std::string text = kNotice;
  text += " (now ";
  append_number(text, columns);
  text += " x ";
  append_number(text, rows);
  text += ')';
  return text;
}

void TerminalRenderer::render_notice(std::string& out) {
  if (notice_shown_) return;
  notice_shown_ = true;
  repaint_ = true;
  out += "\x1b[0m\x1b[H\x1b[2J";
  if (profile_.hides_cursor) out += kHideCursor;
  // The size asked for and the size there is, then how to leave, each line centred and cut to
  // the window; the second only where there is a row for it.
  const std::string lines[] = {notice_text(columns_, rows_), kNoticeStop};
  const int first_row = rows_ > 1 ? (rows_ + 1) / 2 : 1;
  for (int k = 0; k < 2 && first_row + k <= std::max(rows_, 1); ++k) {
    const int length = static_cast<int>(lines[k].size());
    const int shown = columns_ < length ? (columns_ > 0 ? columns_ : 0) : length;
    const int column = columns_ > shown ? (columns_ - shown) / 2 + 1 : 1;
    append_cup(out, first_row + k, column);
    out.append(lines[k], 0, static_cast<std::size_t>(shown));
  }
  sgr_ = -1;
  cursor_row_ = cursor_column_ = 0;
  cursor_visible_ = 0;
}

void TerminalRenderer::catch_up_scrolls(const ScreenModel& screen, std::string& out) {
  const std::uint64_t pending = screen.scroll_count() - scrolls_shown_;
  scrolls_shown_ = screen.scroll_count();
  if (pending == 0) return;
  constexpr int kWindow = ScreenModel::kWindowRows;
  if (!profile_.scroll_region || pending >= static_cast<std::uint64_t>(kWindow)) {
    for (int r = 0; r < kWindow; ++r) row_known_[r] = false;
    return;
  }
  const int k = static_cast<int>(pending);
  hide_cursor_for_drawing(out);
  // The new rows come in blank in the terminal's own colours, right of column 80 as well.
  out += "\x1b[0m\x1b[1;24r\x1b[24;1H";
  out.append(static_cast<std::size_t>(k), '\n');
  out += "\x1b[r";
  sgr_ = -1;
  cursor_row_ = cursor_column_ = 0;
  for (int r = 0; r + k < kWindow; ++r) {
    shown_[r] = shown_[r + k];
    row_known_[r] = row_known_[r + k];
  }
  for (int r = kWindow - k; r < kWindow; ++r) row_known_[r] = false;
}

void TerminalRenderer::render(const ScreenModel& screen, std::string& out) {
  if (!fits()) {
    render_notice(out);
    scrolls_shown_ = screen.scroll_count();
    return;
  }
  if (repaint_) {
    repaint_ = false;
    hide_cursor_for_drawing(out);
    // Autowrap off: writing the last column never scrolls; said again after every repaint in
    // case the terminal was reset meanwhile. A terminal without the mode waits at the last
    // column for the next character (its entry's xenl), and the cursor is always placed anew
    // after it.
    out += "\x1b[0m";
    if (profile_.autowrap_modes) out += "\x1b[?7l";
    sgr_ = -1;
    notice_shown_ = false;
    // Beyond the 80 by 25 cells the terminal keeps its own colours.
    if (columns_ > ScreenModel::kColumns) {
      for (int r = 1; r <= ScreenModel::kRows; ++r) {
        append_cup(out, r, ScreenModel::kColumns + 1);
        out += "\x1b[K";
      }
    }
    if (rows_ > ScreenModel::kRows) {
      append_cup(out, ScreenModel::kRows + 1, 1);
      out += "\x1b[J";
    }
    cursor_row_ = cursor_column_ = 0;
    row_known_.fill(false);
    scrolls_shown_ = screen.scroll_count();
  } else {
    catch_up_scrolls(screen, out);
  }

  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    const Cell* cells = screen.row(r);
    auto& shown = shown_[r - 1];
    const bool known = row_known_[r - 1];
    for (int c = 1; c <= ScreenModel::kColumns; ++c) {
      const Cell cell = cells[c - 1];
      if (known && shown[c - 1] == cell) continue;
      hide_cursor_for_drawing(out);
      skip_to(cells, r, c, out);
      append_sgr(out, sgr_, cell.attr, profile_.colours, profile_.renditions);
      sgr_ = cell.attr;
      out += glyph(cell);
      shown[c - 1] = cell;
      // Autowrap is off: after the last column the cursor stays there.
      cursor_column_ = c < ScreenModel::kColumns ? c + 1 : 0;
    }
    row_known_[r - 1] = true;
  }

  if (screen.cursor_shown) {
    // An underline in overwrite mode, a block or the lower half of the cell in insert mode.
    const bool linux_console = profile_.cursor_shapes == CursorShapes::kLinuxConsole;
    const bool underline = screen.cursor_shape == CursorShape::kUnderline;
    const int shape = linux_console ? (underline ? 2 : 4) : (underline ? 3 : 1);
    if (shape != cursor_shape_ && profile_.cursor_shapes != CursorShapes::kTerminalsOwn) {
      out += linux_console ? "\x1b[?" : "\x1b[";
      append_number(out, shape);
      out += linux_console ? "c" : " q";
      cursor_shape_ = shape;
    }
    move_to(screen.cursor_row, restore_column(screen), out);
    if (profile_.hides_cursor && cursor_visible_ != 1) {
      out += kShowCursor;
      cursor_visible_ = 1;
    }
  } else if (!profile_.hides_cursor) {
    // A cursor that cannot be hidden waits where the console's is.
    move_to(screen.cursor_row, restore_column(screen), out);
  } else if (cursor_visible_ != 0) {
    out += kHideCursor;
    cursor_visible_ = 0;
  }
}

}  // namespace scribo
