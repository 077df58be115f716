// The terminal emulator of the tests: libvterm fed with bytes and read back cell by cell, the
// same for a whole program in a pseudo-terminal and for the renderer's frames alone.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace scribo::e2e {

struct VtColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool is_default = false;  // the terminal's own colour: no SGR asked for another
  int index = -1;           // the palette index when the colour was given as one
  friend bool operator==(const VtColour& a, const VtColour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  }
};

struct VtCell {
  std::string glyph;  // UTF-8; a blank for an empty cell
  VtColour fg, bg;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
};

// A terminal emulator (libvterm) fed with bytes, read back cell by cell. Rows and columns count
// from 1.
class VtEmulator {
 public:
  VtEmulator(int rows, int columns, bool utf8 = true);
  virtual ~VtEmulator();
  VtEmulator(const VtEmulator&) = delete;
  VtEmulator& operator=(const VtEmulator&) = delete;

  // Bytes that the terminal receives.
  void write(std::string_view bytes);

  std::string row_text(int row) const;  // trailing blanks removed
  std::string text_at(int row, int column, int count) const;
  std::string screen_text() const;  // every row, joined by newlines
  VtCell cell(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  const std::string& title() const { return title_; }
  bool used_alternate_screen() const { return used_altscreen_; }
  int bells() const { return bells_; }
  // Lines the terminal pushed into its scrollback, oldest first.
  const std::vector<std::string>& scrollback() const { return scrollback_; }

  // What the terminal answers to `query` (a mode or a setting asked for), kept from the program.
  std::string ask(std::string_view query);

  // The bytes the terminal sends for a key.
  std::string encode_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  std::string encode_function_key(int n, VTermModifier mod = VTERM_MOD_NONE) {
    return encode_key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
  }
  std::string encode_char(std::uint32_t c, VTermModifier mod = VTERM_MOD_NONE);

 protected:
  void set_size(int rows, int columns);
  // Whether lines pushed into the scrollback are kept (they are from the start).
  void keep_scrollback(bool keep);
  // Bytes the emulator itself wants to send (replies to queries).
  std::string pending_output();

 private:
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static int on_pushline(int cols, const VTermScreenCell* cells, void* user);

  bool utf8_ = true;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool used_altscreen_ = false;
  std::string title_;
  int bells_ = 0;
  std::vector<std::string> scrollback_;
  std::string held_;  // the start of a character whose other bytes are still to come
};

// Whether a terminal fed `bytes` showed a screen for which `shown` holds at some moment: the
// bytes are replayed into a fresh emulator of that size, `shown` tested before each escape
// sequence and at the end. The frames of a whole run, one after another, each seen complete.
bool shown_on_the_way(const std::string& bytes, int rows, int columns,
                      const std::function<bool(const VtEmulator&)>& shown);

}  // namespace scribo::e2e
