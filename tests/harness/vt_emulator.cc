// The terminal emulator of the tests: libvterm fed with bytes and read back cell by cell.
#include "tests/harness/vt_emulator.h"

#include "pc/cp437.h"

namespace scribo::e2e {
namespace {

// A cell holds a character and its combining marks, ended by 0 unless every slot is taken, hence
// both loop conditions. An unwritten cell reads as a space.
std::string cell_glyph(const VTermScreenCell& c) {
  std::string s;
  if (c.chars[0] == 0) return " ";
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) append_utf8(s, c.chars[i]);
  return s;
}

}  // namespace

VtEmulator::VtEmulator(int rows, int columns, bool utf8) : utf8_(utf8) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  // Sets the callbacks before the reset below, so that the properties the reset reports are
  // recorded.
  keep_scrollback(true);
  // Without this libvterm has no second buffer, and a program's switch to the alternate screen
  // would be refused and go unrecorded.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtEmulator::~VtEmulator() {
  vterm_free(vt_);
}

void VtEmulator::write(std::string_view bytes) {
  // libvterm 0.1.4 turns a UTF-8 character split between two writes into U+FFFD: a character
  // cut off at the end waits for the rest.
  held_ += bytes;
  std::size_t cut = held_.size();
  // Looks back at most three bytes, the most an unfinished character can have. After E2 96 the
  // lead byte is found at back 2 and needs 3, so both bytes wait; once 88 arrives, need equals
  // back and all three go out. Without UTF-8 nothing is held.
  for (std::size_t back = 1; utf8_ && back <= 3 && back <= held_.size(); ++back) {
    const auto b = static_cast<unsigned char>(held_[held_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (need > back) cut = held_.size() - back;
    break;
  }
  vterm_input_write(vt_, held_.data(), cut);
  held_.erase(0, cut);
  vterm_screen_flush_damage(screen_);
}

// Can be switched at any time; lines already collected stay. Both tables are static because
// libvterm keeps the pointer.
void VtEmulator::keep_scrollback(bool keep) {
  // Without a scrollback callback libvterm does not read back each line that scrolls away.
  static const VTermScreenCallbacks with_scrollback = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &VtEmulator::on_settermprop;
    c.bell = &VtEmulator::on_bell;
    c.sb_pushline = &VtEmulator::on_pushline;
    return c;
  }();
  static const VTermScreenCallbacks without_scrollback = [] {
    VTermScreenCallbacks c = with_scrollback;
    c.sb_pushline = nullptr;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, keep ? &with_scrollback : &without_scrollback, this);
}

void VtEmulator::set_size(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
}

// Reading takes the bytes out of libvterm, so a second call returns only what was produced since.
std::string VtEmulator::pending_output() {
  std::string out;
  char buffer[256];
  for (;;) {
    const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
    if (n == 0) break;
    out.append(buffer, n);
  }
  return out;
}

// Older output is dropped first, so the result holds only the replies to this query.
std::string VtEmulator::ask(std::string_view query) {
  pending_output();
  write(query);
  return pending_output();
}

// Plays the bytes into a fresh emulator, cut before each Esc, and asks `shown` after each piece,
// so a state that a later sequence wipes out is still seen. Empty input gives false without
// asking.
bool shown_on_the_way(const std::string& bytes, int rows, int columns,
                      const std::function<bool(const VtEmulator&)>& shown) {
  VtEmulator vt(rows, columns);
  std::size_t from = 0;
  while (from < bytes.size()) {
    // Searching from the byte after `from` skips the Esc that opens this piece, so every piece has
    // at least one byte.
    std::size_t to = bytes.find('\x1b', from + 1);
    if (to == std::string::npos) to = bytes.size();
    vt.write(bytes.substr(from, to - from));
    from = to;
    if (shown(vt)) return true;
  }
  return false;
}

int VtEmulator::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtEmulator*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      // Only ever set, so it still tells of the alternate screen after the program has left it.
      if (value->boolean) self->used_altscreen_ = true;
      break;
    case VTERM_PROP_TITLE:
      self->title_ = value->string != nullptr ? value->string : "";
      break;
    default:
      break;
  }
  return 1;
}

int VtEmulator::on_bell(void* user) {
  ++static_cast<VtEmulator*>(user)->bells_;
  return 1;
}

int VtEmulator::on_pushline(int cols, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<VtEmulator*>(user);
  std::string line;
  for (int c = 0; c < cols; ++c) line += cell_glyph(cells[c]);
  // For a blank line the search gives npos, and npos + 1 is 0, so the whole line is erased and an
  // empty string is kept.
  line.erase(line.find_last_not_of(' ') + 1);
  self->scrollback_.push_back(line);
  return 1;
}

// `count` is in cells, so the string may have more bytes than that. Rows and columns count from 1.
std::string VtEmulator::text_at(int row, int column, int count) const {
  std::string s;
  for (int c = column; c < column + count; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    s += cell_glyph(cell);
  }
  return s;
}

std::string VtEmulator::row_text(int row) const {
  int rows = 0, cols = 0;
  // Asked each time, so the width follows set_size().
  vterm_get_size(vt_, &rows, &cols);
  std::string s = text_at(row, 1, cols);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string VtEmulator::screen_text() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string s;
  // The last row ends with a newline too, and blank rows stay as empty lines.
  for (int r = 1; r <= rows; ++r) s += row_text(r) + "\n";
  return s;
}

VtCell VtEmulator::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  VtCell out;
  out.glyph = cell_glyph(c);
  out.bold = c.attrs.bold != 0;
  out.blink = c.attrs.blink != 0;
  out.underline = c.attrs.underline != 0;
  out.reverse = c.attrs.reverse != 0;
  auto colour = [&](VTermColor col, bool background) {
    VtColour v;
    // Default and index are read before the conversion, which turns the copy into plain RGB and
    // loses both.
    v.is_default = background ? VTERM_COLOR_IS_DEFAULT_BG(&col) : VTERM_COLOR_IS_DEFAULT_FG(&col);
    if (VTERM_COLOR_IS_INDEXED(&col)) v.index = col.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &col);
    v.r = col.rgb.red;
    v.g = col.rgb.green;
    v.b = col.rgb.blue;
    return v;
  };
  out.fg = colour(c.fg, false);
  out.bg = colour(c.bg, true);
  return out;
}

// The position comes from libvterm's state layer and counts from 0, hence the added 1.
int VtEmulator::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtEmulator::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// Gives the bytes a terminal would send for the key in the modes the program has set, such as
// application cursor keys. Pending output is dropped first so that none of it is taken for the
// key; a key that sends nothing gives an empty string.
std::string VtEmulator::encode_key(VTermKey key, VTermModifier mod) {
  pending_output();
  vterm_keyboard_key(vt_, key, mod);
  char buffer[64];
  const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
  return std::string(buffer, n);
}

// The same for a character, given as a code point.
std::string VtEmulator::encode_char(std::uint32_t c, VTermModifier mod) {
  pending_output();
  vterm_keyboard_unichar(vt_, c, mod);
  char buffer[64];
  const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
  return std::string(buffer, n);
}

}  // namespace scribo::e2e
