// The console's operations, the character rule and line end, and its key waits.

#include "screen/console.h"

#include <algorithm>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "screen/glyph_runs.h"

namespace scribo {

using glyph_runs::ActingFinder;
using glyph_runs::find_acting;
using glyph_runs::kActingCodes;
using glyph_runs::put_cells;

// The mode number is ignored. While in_text_mode_ is set, a call returns at once and leaves the
// text and colours as they are.
void Console::set_text_mode(int /*mode*/) {
  if (in_text_mode_) return;
  in_text_mode_ = true;
  model_.attr = 7;
  blank_screen();
}

void Console::set_colours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise_error(code::kIllegalFunctionCall);
  }
  // Foregrounds 16 to 31 are 0 to 15 with bit 128 added, and backgrounds 8 to 15 fold onto 0 to 7.
  // Foreground 30 on background 9 gives 128 + 16 + 14 = 158; the largest result, 255, still fits
  // the byte.
  model_.attr = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + (background % 8) * 16 +
                                          (foreground % 16));
}

void Console::clear_screen() {
  blank_screen();
}

void Console::blank_screen() {
  // Must come first: the display gets the model while it still holds the old text and cursor.
  display_.before_clear(model_);
  model_.blank_all(model_.attr);
  model_.cursor_row = 1;
  model_.cursor_column = 1;
  note_changes(kChangesPerTick);
}

void Console::locate(int row, int column) {
  if (row < 1 || row > ScreenModel::kRows || column < 1 || column > ScreenModel::kColumns) {
    raise_error(code::kIllegalFunctionCall);
  }
  model_.cursor_row = row;
  model_.cursor_column = column;
}

// Out-of-range values go to the nearest bound instead of raising an error as in locate(), and the
// wrap position is accepted as a column.
void Console::set_cursor(int row, int column) {
  model_.cursor_row = std::clamp(row, 1, ScreenModel::kRows);
  model_.cursor_column = std::clamp(column, 1, ScreenModel::kWrapColumn);
}

void Console::put_text(std::string_view text) {
  const int n = static_cast<int>(text.size());
  const int room = ScreenModel::kWrapColumn - model_.cursor_column;
  // Text longer than the rest of the row starts on a new line, unless the cursor is already in
  // column 1, where that would gain no room. With 5 cells left, 5 bytes stay and 6 move.
  if (n > room && model_.cursor_column != 1) line_end();
  write_text(text);
}

void Console::put_line(std::string_view text) {
  put_text(text);
  line_end();
}

void Console::write_text(std::string_view text) {
  write_bytes(text, false);
}

void Console::paced_echo(std::string_view bytes) {
  // The allowance carries over from call to call. With 3 left and pauses that each grant 4, 8
  // bytes go out as 3, 4 and 1, and 3 remain. Bytes that exactly use it up cause no pause until
  // the next ones come.
  while (bytes.size() > echo_allowance_) {
    echo_bytes(bytes.substr(0, echo_allowance_));
    bytes.remove_prefix(echo_allowance_);
    echo_allowance_ = display_.echo_pause(model_);
  }
  echo_allowance_ -= bytes.size();
  echo_bytes(bytes);
}

__attribute__((always_inline)) inline void Console::glyph_run(const std::uint8_t* bytes, int n) {
  while (n > 0) {
    // The line breaks when a further glyph needs a cell, not when the row fills, so a line end
    // after an exactly full row gives one break, not two. Ten glyphs with 4 cells left are laid
    // out as 4, a break, then 6.
    if (model_.cursor_column == ScreenModel::kWrapColumn) line_end();
    const int fit = std::min(n, ScreenModel::kWrapColumn - model_.cursor_column);
    put_cells(model_.cells_to_write(model_.cursor_row, model_.cursor_column, fit), bytes, fit,
              model_.attr);
    model_.cursor_column += fit;
    bytes += fit;
    n -= fit;
    note_changes(fit);
  }
}

// Handles one acting code, or the whole run of glyphs up to the next one, and returns the index of
// the first byte not yet handled.
template <typename NextActing>
__attribute__((always_inline)) inline int Console::write_step(const std::uint8_t* bytes, int i,
                                                              bool each_byte_fitted,
                                                              NextActing next_acting) {
  if (kActingCodes[bytes[i]]) {
    // A one-byte text at the wrap position breaks the line before it acts.
    if (each_byte_fitted && model_.cursor_column == ScreenModel::kWrapColumn) line_end();
    control(bytes[i]);
    return i + 1;
  }
  // Glyphs break the line at the wrap position by themselves, fitted or not.
  const int j = next_acting(i + 1);
  glyph_run(bytes + i, j - i);
  return j;
}

void Console::echo_bytes(std::string_view text) {
  // The piece ends however the echo is left.
  struct Piece {
    explicit Piece(Display& display) : display(display) { display.echo_piece_begin(); }
    ~Piece() { display.echo_piece_end(); }
    Display& display;
  } piece(display_);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int n = static_cast<int>(text.size());
  ActingFinder acting(bytes, n);
  int i = 0;
  while (i < n) {
    // On the bottom row a whole stretch of lines can be laid out at once.
    if (model_.cursor_row == ScreenModel::kWindowRows) {
      // Zero means nothing was laid out; the step below then takes at least one byte, so the loop
      // moves on.
      const int taken = scroll_through(bytes + i, std::min(n - i, kScrollPiece));
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    i = write_step(bytes, i, true, [&acting](int k) { return acting.next(k); });
  }
}

void Console::write_bytes(std::string_view text, bool each_byte_fitted) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n;) {
    i = write_step(bytes, i, each_byte_fitted, [&](int k) { return find_acting(bytes, k, n); });
  }
}

void Console::write_char(std::uint8_t c) {
  if (kActingCodes[c]) {
    control(c);
  } else {
    glyph(c);
  }
}

void Console::glyph(std::uint8_t c) {
  if (model_.cursor_column == ScreenModel::kWrapColumn) line_end();
  *model_.cells_to_write(model_.cursor_row, model_.cursor_column, 1) = Cell{c, model_.attr};
  ++model_.cursor_column;
  note_changes(1);
}

void Console::control(std::uint8_t c) {
  // References into the model, so the cursor moves made by line_end() show here at once.
  int& row = model_.cursor_row;
  int& column = model_.cursor_column;
  switch (c) {
    case control::kBell:
      display_.bell();
      break;
    case control::kTab: {
      // Blanks, at least one, up to the next tab stop (9, 17, ... 73) or the wrap position; the
      // first one breaks the line when the cursor is at the wrap position.
      if (column == ScreenModel::kWrapColumn) line_end();
      // Column 8 gives stop 9 and one blank; column 9 gives stop 17 and eight.
      const int stop = std::min((column - 1) / 8 * 8 + 9, ScreenModel::kWrapColumn);
      Cell* cells = model_.cells_to_write(row, column, stop - column);
      for (int k = 0; k < stop - column; ++k) cells[k] = Cell{' ', model_.attr};
      note_changes(stop - column);
      column = stop;
      break;
    }
    case control::kLineFeed:
    // Each code ends a line by itself, so the two in succession end two.
    case control::kCarriageReturn:
      line_end();
      break;
    case control::kHome:
      row = 1;
      column = 1;
      break;
    case control::kFormFeed:
      blank_screen();
      break;
    case control::kCursorRight:
      // Past the last column the cursor goes to the start of the next row, but stays put on the
      // window's last row and below: cursor moves never scroll.
      if (column >= ScreenModel::kColumns) {
        if (row < ScreenModel::kWindowRows) {
          ++row;
          column = 1;
        }
      } else {
        ++column;
      }
      break;
    case control::kCursorLeft:
      if (column > 1) {
        // Row kRows lies outside the scrolling window, so neither this move nor cursor up leaves
        // it for the row above.
        --column;
      } else if (row != 1 && row != ScreenModel::kRows) {
        --row;
        column = ScreenModel::kColumns;
      }
      break;
    case control::kCursorUp:
      if (row != 1 && row != ScreenModel::kRows) --row;
      break;
    case control::kCursorDown:
      if (row < ScreenModel::kWindowRows) ++row;
      break;
    default:
      break;
  }
}

void Console::line_end() {
  model_.cursor_column = 1;
  if (model_.cursor_row < ScreenModel::kWindowRows) {
    ++model_.cursor_row;
  } else {
    model_.scroll_window(model_.attr);
    // Also brings a cursor that was below the window back onto its last row.
    model_.cursor_row = ScreenModel::kWindowRows;
    note_changes(ScreenModel::kColumns);
  }
}

void Console::tab_to(int column) {
  // Columns count from 1 and wrap at the row's width; zero and negative ones mean column 1. A
  // cursor already past the target goes to it on the next line.
  const int target = std::max(column - 1, 0) % ScreenModel::kColumns;
  int position = model_.cursor_column - 1;
  if (position > target) {
    line_end();
    position = 0;
  }
  for (; position < target; ++position) glyph(' ');
}

void Console::put_spaces(int count) {
  // A count is reduced modulo the row's width, so a full row's worth writes nothing, as does a
  // negative count.
  for (int k = std::max(count, 0) % ScreenModel::kColumns; k > 0; --k) glyph(' ');
}

// An empty string stands for a key without text. An extended key gives two bytes, a zero and its
// code, which is why a plain character of code 0 gives none.
std::string Console::key_text(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      if (key.code == 0 || key.code == kSpecialKeyLead || key.code == kSpecialKeyLeadToo ||
          key.code == kKeypadCode253) {
        return {};
      }
      return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kExtended:
      if (!kExtendedKeysWithText[key.code]) return {};
      return std::string{'\0', static_cast<char>(key.code)};
    case Key::Kind::kSilent:
    case Key::Kind::kBreak:
      break;
  }
  return {};
}

std::string Console::poll_key() {
  // Shows pending output before the wait, which may last.
  display_.flush(model_);
  // With no key waiting this waits for one: the program asks for a key only in loops that wait
  // for one, and a wait uses no CPU.
  const std::optional<Key> key = poll_keys_.read_key();
  if (!key) raise_error(code::kInputPastEnd);
  return key_text(*key);
}

std::optional<Key> Console::read_line_key() {
  display_.flush(model_);
  return line_keys_.read_key();
}

// Takes the key from the same source as poll_key(), but hands the end of input to the caller as an
// empty optional instead of raising an error.
std::optional<Key> Console::wait_any_key() {
  display_.flush(model_);
  return poll_keys_.read_key();
}

void Console::show_cursor(CursorShape shape) {
  model_.cursor_shown = true;
  model_.cursor_shape = shape;
}

void Console::hide_cursor() {
  model_.cursor_shown = false;
}

void Console::finish() {
  // The last row is cleared and the cursor turned on in the model first, because the display
  // finishes from that state.
  ScreenModel::fill_row(model_.row(ScreenModel::kRows), 7);
  model_.cursor_shown = true;
  display_.finish(model_);
}

}  // namespace scribo
