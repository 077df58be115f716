// The PC's text console (class Console): what the program writes and the keys it reads, kept in a
// screen model that a display shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/display.h"
#include "host/key_source.h"
#include "pc/keys.h"
#include "pc/screen_model.h"

namespace scribo {

// The text console: the screen model with its cursor and current attribute, the character rule,
// line end and scrolling, and the keyboard. Every write lands in the model at once; the display
// is told as it goes.
//
// The character rule: codes 7, 9-13 and 28-31 act (bell, tab, line end, home, clear, cursor
// moves) and every other byte is a glyph stored at the cursor, a glyph at the wrap position
// starting a new line first. The fit rule: a text that does not fit in the rest of the row
// starts with a line end, unless the cursor is at column 1.
class Console {
 public:
  // `line_keys` feeds the line input, `poll_keys` every other key wait (they differ only when
  // standard input is redirected while the screen is a terminal).
  Console(Display& display, KeySource& line_keys, KeySource& poll_keys)
      : display_(display), line_keys_(line_keys), poll_keys_(poll_keys) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- The nine operations ---------------------------------------------------------------
  // All that the program's own steps ask of the console; what follows serves the line editor,
  // the echo and the stops.
  void set_text_mode(int mode);
  void set_colours(int foreground, int background);  // error 5 outside 0-31 / 0-15
  void clear_screen();
  void locate(int row, int column);  // error 5 outside 1-25 / 1-80
  void put_text(std::string_view text);
  void put_line(std::string_view text);
  void tab_to(int column);
  void put_spaces(int count);
  std::string poll_key();

  // The same as `put_text` of each byte on its own, in one call: the echo of a file. Between
  // `begin_echo` and `end_echo` (one file's scan) the display may pace it.
  void echo(std::string_view bytes) {
    if (bytes.size() > echo_allowance_) return paced_echo(bytes);
    echo_allowance_ -= bytes.size();
    echo_bytes(bytes);
  }
  void begin_echo() { echo_allowance_ = display_.echo_begin(); }
  // The last of the echo is drawn.
  void end_echo() {
    echo_allowance_ = Display::kUnpaced;
    display_.echo_end(model_);
  }

  // --- Below them, for the line input and the fatal stop ---------------------------------
  bool key_waiting() { return line_keys_.key_waiting(); }
  std::optional<Key> read_line_key();  // waits; nullopt when redirected input has ended
  std::optional<Key> wait_any_key();   // waits on the keyboard itself
  void discard_line_keys() { line_keys_.discard_waiting(); }
  void discard_keys() { poll_keys_.discard_waiting(); }
  void show_cursor(CursorShape shape);
  void hide_cursor();
  void write_char(std::uint8_t c);         // the character rule, no fit rule
  void write_text(std::string_view text);  // the character rule for each byte, no fit rule
  void line_end();
  void bell() { display_.bell(); }
  // Moves the cursor anywhere on the screen, the wrap position included; used by the line
  // editor, which keeps its own positions in range.
  void set_cursor(int row, int column);

  // --- Host side ---------------------------------------------------------------------------
  void flush() { display_.flush(model_); }
  void pause_ms(int ms) { display_.pause_ms(ms); }
  // The end of the run: row 25 blanked in attribute 7, the display handed back.
  void finish();

  const ScreenModel& screen() const { return model_; }
  int cursor_row() const { return model_.cursor_row; }
  int cursor_column() const { return model_.cursor_column; }
  std::uint8_t attribute() const { return model_.attr; }

  // The key text that `poll_key` gives for a key: empty, one character, or 0 and an extended
  // code.
  static std::string key_text(const Key& key);

 private:
  void echo_bytes(std::string_view bytes);
  void paced_echo(std::string_view bytes);
  void write_bytes(std::string_view text, bool each_byte_fitted);
  // One glyph run or one acting code from bytes[i]; the index after it. `next_acting(k)` is the
  // position of the first acting code from k on, or the end.
  template <typename NextActing>
  int write_step(const std::uint8_t* bytes, int i, bool each_byte_fitted, NextActing next_acting);
  // The echo of lines scrolling through the bottom row; the bytes it took, 0 when it cannot.
  int scroll_through(const std::uint8_t* bytes, int n);
  void glyph(std::uint8_t c);
  void glyph_run(const std::uint8_t* bytes, int n);
  void control(std::uint8_t c);
  void blank_screen();
  void note_changes(int n) {
    pending_changes_ += n;
    if (pending_changes_ >= kChangesPerTick) {
      pending_changes_ = 0;
      display_.changed(model_);
    }
  }

  // Writes between two notices to the display: keeps the clock off the per-byte path.
  static constexpr int kChangesPerTick = 2048;
  // Bytes laid out by one scroll_through.
  static constexpr int kScrollPiece = 65536;

  Display& display_;
  KeySource& line_keys_;
  KeySource& poll_keys_;
  ScreenModel model_;
  int pending_changes_ = 0;
  std::size_t echo_allowance_ = Display::kUnpaced;  // bytes of the echo before the next pause
  bool in_text_mode_ = false;
};

}  // namespace scribo
