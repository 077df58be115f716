// The screen model turned into the escape sequences that bring a terminal up to date.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "pc/cp437.h"
#include "pc/screen_model.h"
#include "terminal/terminal_profile.h"

namespace scribo {

// Turns the screen model into the bytes that bring the terminal up to date. It remembers what
// the terminal shows and sends only the cells that differ, colours only when they change, and a
// scroll of the text window as a scroll.
class TerminalRenderer {
 public:
  // While output goes on, a terminal is sent a frame at least this often.
  static constexpr double kFrameSeconds = 0.020;

  explicit TerminalRenderer(TerminalProfile profile) : profile_(std::move(profile)) {}

  // What is sent for each code: UTF-8 unless another table is given, which must outlive the
  // renderer.
  void set_glyphs(const GlyphTable& glyphs) { glyphs_ = &glyphs; }

  // The terminal's size, first known or changed, or the terminal taken back after it was
  // handed back meanwhile: the next frame repaints everything, cursor included, or shows the
  // too-small notice.
  void set_size(int columns, int rows);
  bool fits() const { return columns_ >= ScreenModel::kColumns && rows_ >= ScreenModel::kRows; }

  // Appends one frame for `screen` to `out` (nothing when the terminal is up to date).
  void render(const ScreenModel& screen, std::string& out);

  // The end of the run in a window smaller than the screen: the notice removed, and the screen
  // as far as the window holds it, from the row that leaves its lowest rows with text and the
  // cursor's row in the window. Appended to `out`; the cursor's place in the window, from 1.
  // Drawn nothing the renderer would remember: kept ready as the hand-back of a small window.
  std::pair<int, int> render_cut_to_window(const ScreenModel& screen, std::string& out) const;

  // The modes the run switches on once the terminal is taken, `first` at the start of the run
  // (when the terminal is also asked for its cursor style) or again after a stop; and their
  // hand-back with the terminal's own cursor style (`cursor_style`, a DECSCUSR number the
  // terminal reported; -1 when it did not, for the terminal's default).
  static std::string take_over_modes(const TerminalProfile& profile, bool first = true);
  static std::string hand_back_modes(const TerminalProfile& profile, int cursor_style = -1);

  // Where the terminal's cursor should stand when the terminal is handed back: 1-based row and
  // column on the screen.
  static int restore_column(const ScreenModel& screen) {
    return screen.cursor_column > ScreenModel::kColumns ? ScreenModel::kColumns
                                                        : screen.cursor_column;
  }

  // The notice of a window smaller than the screen: the size asked for, the size there is,
  // then how to leave (Ctrl+C breaks off at every prompt, and the title leads to one).
  static constexpr const char* kNotice = "Please enlarge the window to 80 x 25";
  static constexpr const char* kNoticeStop = "Ctrl+C at a prompt stops the program";
  static std::string notice_text(int columns, int rows);

 private:
  void render_notice(std::string& out);
  void catch_up_scrolls(const ScreenModel& screen, std::string& out);
  void move_to(int row, int column, std::string& out);
  // Moves the terminal's cursor to a cell about to be drawn on row `cells`.
  void skip_to(const Cell* cells, int row, int column, std::string& out);
  void hide_cursor_for_drawing(std::string& out);
  // What is sent for the cell's character.
  const std::string& glyph(Cell cell) const;

  TerminalProfile profile_;
  const GlyphTable* glyphs_ = &cp437_utf8_glyphs();
  int columns_ = ScreenModel::kColumns;
  int rows_ = ScreenModel::kRows;
  bool repaint_ = true;  // everything below is unknown
  bool notice_shown_ = false;

  // What the terminal shows.
  std::array<std::array<Cell, ScreenModel::kColumns>, ScreenModel::kRows> shown_{};
  std::array<bool, ScreenModel::kRows> row_known_{};
  std::uint64_t scrolls_shown_ = 0;
  int sgr_ = -1;                            // the attribute the terminal writes with; -1 unknown
  int cursor_row_ = 0, cursor_column_ = 0;  // 0: unknown
  int cursor_visible_ = -1;                 // -1 unknown
  int cursor_shape_ = -1;
};

}  // namespace scribo
