// The terminal renderer's frames, after any sequence of console writes, clears, colour and
// cursor changes and window resizes, played into a terminal emulator (libvterm): whenever the
// window is large enough the terminal must show the screen model cell for cell (glyph, and in
// 24-bit colour both colours and blink; without colours the monochrome look in the terminal's
// own colours), nothing beyond it, and the cursor as the model has it.
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/cp437.h"
#include "pc/palette.h"
#include "screen/console.h"
#include "terminal/terminal_renderer.h"
#include "tests/support/fake_host.h"

namespace {

// Rows and columns count from 1 here; 0,0 marks a mismatch that belongs to no cell. The abort is
// what makes the fuzzer keep the input as a failure.
[[noreturn]] void fail(const char* what, int row, int column) {
  std::fprintf(stderr, "terminal differs from the model at %d,%d: %s\n", row, column, what);
  std::abort();
}

// A terminal emulator, read back cell by cell.
class Terminal {
 public:
  Terminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer it is given, not a copy of the table.
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = &Terminal::on_property;
      return c;
    }();
    // Registered ahead of the reset, so the cursor properties the reset reports already reach
    // on_property.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  // A copy would free the same VTerm twice, and the callbacks hold the address of the first
  // object.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
  void write(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  // Positions count from 1 as in the model, while libvterm counts from 0: cell 1,1 is read at 0,0.
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  // Takes the colour by value because the conversion rewrites it in place; the rgb member can be
  // read only after that, since the colour may have been an indexed one.
  scribo::Rgb rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible = true;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;

 private:
  // libvterm calls this while it takes in bytes, so cursor_visible is up to date once write()
  // returns. Returning 1 reports the property as handled.
  static int on_property(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = value->number;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

std::string glyph_of(const VTermScreenCell& c) {
  // A cell never written holds 0, which must compare equal to a written space.
  if (c.chars[0] == 0) return " ";
  std::string s;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
    const std::uint32_t cp = c.chars[i];
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes cover code points up to U+FFFF, enough for the glyphs of code page 437: U+2588
      // becomes E2 96 88.
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return s;
}

// Compares the whole window, whose size may exceed the model's. What is compared depends on the
// profile: monochrome looks, or glyphs with exact colours, or glyphs alone. Call it only when the
// renderer says the screen fits, or cells outside the window would be read.
void check(const Terminal& term, const scribo::ScreenModel& model,
           const scribo::TerminalProfile& profile, int rows, int columns) {
  const bool colours = profile.colours == scribo::ColourMode::kTrueColour;
  const bool mono = profile.colours == scribo::ColourMode::kMonochrome;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const VTermScreenCell shown = term.cell(r, c);
      // In a window of 30 by 100, rows 26 to 30 and columns 81 to 100 must stay blank on the
      // default background.
      if (r > scribo::ScreenModel::kRows || c > scribo::ScreenModel::kColumns) {
        if (glyph_of(shown) != " " || !VTERM_COLOR_IS_DEFAULT_BG(&shown.bg)) {
          fail("something beyond the 80 by 25 screen", r, c);
        }
        continue;
      }
      const scribo::Cell cell = model.at(r, c);
      if (mono) {
        // The terminal's own colours, and the renditions offered of the monochrome look.
        const scribo::MonochromeLook look = scribo::monochrome_look(cell.attr);
        // A look may ask for more than the terminal offers. If only bold is offered, an underlined
        // cell must come out without its underline, and no other rendition may stand in for it.
        const unsigned renditions = look.renditions & profile.renditions;
        if (glyph_of(shown) != (look.shown ? scribo::cp437_utf8(cell.ch) : " ")) {
          fail("glyph", r, c);
        }
        if (!VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&shown.bg)) {
          fail("a colour", r, c);
        }
        if ((shown.attrs.bold != 0) != ((renditions & scribo::kBold) != 0) ||
            (shown.attrs.underline != 0) != ((renditions & scribo::kUnderline) != 0) ||
            (shown.attrs.blink != 0) != ((renditions & scribo::kBlink) != 0) ||
            (shown.attrs.reverse != 0) != ((renditions & scribo::kReverse) != 0)) {
          fail("rendition", r, c);
        }
        continue;
      }
      if (glyph_of(shown) != scribo::cp437_utf8(cell.ch)) fail("glyph", r, c);
      if (!colours) continue;
      // The low four bits of the attribute are the foreground, the next three the background, the
      // top one blink: 0x9E is foreground 14 on background 1, blinking.
      if (!(term.rgb(shown.fg) == scribo::pc_colour_rgb(cell.attr & 15))) fail("foreground", r, c);
      if (!(term.rgb(shown.bg) == scribo::pc_colour_rgb((cell.attr >> 4) & 7))) {
        fail("background", r, c);
      }
      if ((shown.attrs.blink != 0) != ((cell.attr & 128) != 0)) fail("blink", r, c);
    }
  }
  // A cursor that cannot be hidden rests at the console's.
  if (profile.hides_cursor && term.cursor_visible != model.cursor_shown) {
    fail("cursor visibility", 0, 0);
  }
  // A hidden cursor may be left anywhere, so its position counts only when it can be seen.
  if (model.cursor_shown || !profile.hides_cursor) {
    const VTermPos pos = term.cursor();
    if (pos.row + 1 != model.cursor_row ||
        pos.col + 1 != scribo::TerminalRenderer::restore_column(model)) {
      fail("cursor position", pos.row + 1, pos.col + 1);
    }
  }
}

// Decodes the fuzz bytes so that any input is a valid run: past the end, byte() gives 0 and text()
// gives what is left, so an operation with its arguments cut off still runs.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string_view text() {
    // Up to 159 bytes, nearly two rows, so a single text can wrap. `at` never passes `size`, so
    // the subtraction below cannot wrap round.
    const std::size_t want = byte() % 160;
    const std::size_t n = want < size - at ? want : size - at;
    const std::string_view t(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return t;
  }
};

// The last two cannot hold 25 rows of 80. Passing through them tests that the first frame after
// growing back is complete again.
constexpr struct { int rows, columns; } kSizes[] = {{25, 80}, {30, 100}, {20, 60}, {24, 80}};

}  // namespace

// Input: the terminal's profile, then operations (byte % 8) with their arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  scribo::TerminalProfile profile;
  // Byte 0 is the profile: bits 0 and 1 the colour mode, bit 2 the scroll region, bit 3 the cursor
  // shapes. Bits 5 to 7 count only when bit 4 is set, which also overrides the colour mode.
  profile.colours = static_cast<scribo::ColourMode>(data[0] & 3);
  profile.scroll_region = (data[0] & 4) != 0;
  profile.cursor_shapes =
      (data[0] & 8) != 0 ? scribo::CursorShapes::kDecscusr : scribo::CursorShapes::kLinuxConsole;
  if ((data[0] & 16) != 0) {
    // A terminal without colours, as plain as its entry may be.
    profile.colours = scribo::ColourMode::kMonochrome;
    profile.hides_cursor = (data[0] & 32) != 0;
    profile.autowrap_modes = (data[0] & 64) != 0;
    profile.renditions = (data[0] & 128) != 0 ? scribo::kAllRenditions : scribo::kBold;
    if ((data[0] & 8) != 0) profile.cursor_shapes = scribo::CursorShapes::kTerminalsOwn;
  }

  scribo::test_support::FakeConsole fake;
  scribo::Console& console = fake.console;
  scribo::TerminalRenderer renderer(profile);
  int rows = 25, columns = 80;
  Terminal term(rows, columns);
  // The renderer takes columns first, the terminal rows first.
  renderer.set_size(columns, rows);

  // Renderer and terminal live through all frames, so a frame that sends only changes is checked
  // on top of what earlier frames left. The bytes are played even when the screen does not fit;
  // only the comparison is left out.
  auto frame = [&] {
    std::string out;
    renderer.render(console.screen(), out);
    term.write(out);
    if (renderer.fits()) check(term, console.screen(), profile, rows, columns);
  };

  Input in{data + 1, size - 1};
  // Each turn takes at least one byte, so the loop ends.
  while (in.more()) {
    switch (in.byte() % 8) {
      case 0:
        console.echo(in.text());
        break;
      case 1: {
        const std::uint8_t b = in.byte();
        // One byte gives both, always on the screen: 30 gives row 6, column 51.
        console.locate(1 + b % 25, 1 + (b * 7) % 80);
        break;
      }
      case 2: {
        const std::uint8_t b = in.byte();
        // Foreground 0 to 31, background 0 to 15: 229 gives foreground 5 and background 14 or 15,
        // by the low bit of the next byte.
        console.set_colours(b % 32, (b >> 5) * 2 + (in.byte() & 1));
        break;
      }
      case 3:
        console.clear_screen();
        break;
      case 4: {
        const std::uint8_t b = in.byte();
        if (b & 1) {
          console.show_cursor((b & 2) ? scribo::CursorShape::kHalfBlock
                                      : scribo::CursorShape::kUnderline);
        } else {
          console.hide_cursor();
        }
        break;
      }
      case 5:
        // Frames are drawn only here and after a resize, so many changes can pile up between two
        // of them.
        frame();
        break;
      case 6: {
        const auto& s = kSizes[in.byte() % 4];
        rows = s.rows;
        columns = s.columns;
        // Terminal, renderer and the sizes check() reads must agree before the frame is drawn.
        term.resize(rows, columns);
        renderer.set_size(columns, rows);
        frame();
        break;
      }
      case 7:
        console.write_text(in.text());
        break;
    }
  }
  // Checks what was changed after the last frame; an input of one byte gets only this one.
  frame();
  return 0;
}
