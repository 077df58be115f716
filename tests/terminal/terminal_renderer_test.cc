// The renderer's frames played into a real terminal emulator: what the terminal shows must be
// the screen model, cell for cell, whatever the model went through between frames.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/cp437.h"
#include "pc/palette.h"
#include "pc/screen_model.h"
#include "terminal/terminal_renderer.h"
#include "tests/harness/escape_sequences.h"
#include "tests/harness/vt_emulator.h"

namespace scribo {
namespace {

using e2e::VtCell;
using e2e::VtEmulator;

TerminalProfile profile(ColourMode mode) {
  TerminalProfile t;
  t.colours = mode;
  return t;
}

// A model with something different in every row.
void fill(ScreenModel& model, std::uint8_t attr = 0x17) {
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kColumns; ++c) {
      model.at(r, c) = Cell{static_cast<std::uint8_t>('A' + (r + c) % 26), attr};
    }
  }
}

// Every cell of the model matches the emulator: glyph and both colours.
::testing::AssertionResult shows(const VtEmulator& vt, const ScreenModel& model) {
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kColumns; ++c) {
      const Cell cell = model.at(r, c);
      const VtCell shown = vt.cell(r, c);
      const Rgb fg = pc_colour_rgb(cell.attr & 15), bg = pc_colour_rgb((cell.attr >> 4) & 7);
      if (shown.glyph != std::string(cp437_utf8(cell.ch)) || shown.fg.r != fg.r ||
          shown.fg.g != fg.g || shown.fg.b != fg.b || shown.bg.r != bg.r || shown.bg.g != bg.g ||
          shown.bg.b != bg.b || shown.blink != ((cell.attr & 128) != 0)) {
        return ::testing::AssertionFailure()
               << "cell " << r << "," << c << " shows '" << shown.glyph << "' for code "
               << int(cell.ch) << " attr " << int(cell.attr);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalRender, EveryGlyphAndColourInTrueColour) {
  ScreenModel model;
  for (int code = 0; code < 256; ++code) {
    const int r = 1 + code / 80, c = 1 + code % 80;
    // Every attribute 0-255 once: all foregrounds, backgrounds and blink.
    model.at(r, c) = Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code)};
  }
  TerminalRenderer renderer(profile(ColourMode::kTrueColour));
  std::string frame;
  renderer.render(model, frame);
  VtEmulator vt(25, 80);
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));
  // Control codes are glyphs, never acted on: Esc shows as its arrow.
  EXPECT_EQ(vt.cell(1, 28).glyph, "←");
  EXPECT_EQ(vt.cell(1, 15).glyph, "♫");
}

TEST(TerminalRender, PaletteIndicesIn256And16And8Colours) {
  ScreenModel model;
  for (int fg = 0; fg < 16; ++fg) model.at(1, fg + 1) = Cell{'x', static_cast<std::uint8_t>(fg)};
  for (int bg = 0; bg < 8; ++bg)
    model.at(2, bg + 1) = Cell{'x', static_cast<std::uint8_t>(bg << 4)};
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  {
    TerminalRenderer renderer(profile(ColourMode::k256));
    std::string frame;
    renderer.render(model, frame);
    VtEmulator vt(25, 80);
    vt.write(frame);
    for (int fg = 0; fg < 16; ++fg) {
      EXPECT_EQ(vt.cell(1, fg + 1).fg.index, nearest_xterm256(pc_colour_rgb(fg))) << fg;
    }
    EXPECT_EQ(vt.cell(2, 2).bg.index, 19);   // #0000AA: nearest #0000AF
    EXPECT_EQ(vt.cell(1, 8).fg.index, 248);  // #AAAAAA: nearest grey #A8A8A8
    EXPECT_EQ(vt.cell(1, 7).fg.index, 130);  // brown #AA5500: #AF5F00
  }
  {
    TerminalRenderer renderer(profile(ColourMode::k16));
    std::string frame;
    renderer.render(model, frame);
    VtEmulator vt(25, 80);
    vt.write(frame);
    for (int fg = 0; fg < 16; ++fg) {
      EXPECT_EQ(vt.cell(1, fg + 1).fg.index, ansi[fg & 7] + (fg >= 8 ? 8 : 0)) << fg;
      EXPECT_FALSE(vt.cell(1, fg + 1).bold);
    }
    for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(vt.cell(2, bg + 1).bg.index, ansi[bg]) << bg;
  }
  {
    TerminalRenderer renderer(profile(ColourMode::k8));
    std::string frame;
    renderer.render(model, frame);
    VtEmulator vt(25, 80);
    vt.write(frame);
    for (int fg = 0; fg < 16; ++fg) {
      EXPECT_EQ(vt.cell(1, fg + 1).fg.index, ansi[fg & 7]) << fg;
      EXPECT_EQ(vt.cell(1, fg + 1).bold, fg >= 8) << fg;  // bright by bold
    }
    EXPECT_EQ(vt.cell(2, 2).bg.index, 4);
  }
}

TEST(TerminalRender, OnlyChangesAreSent) {
  ScreenModel model;
  fill(model);
  TerminalRenderer renderer(profile(ColourMode::kTrueColour));
  VtEmulator vt(25, 80);
  std::string frame;
  renderer.render(model, frame);
  vt.write(frame);
  // One colour for the whole screen: the colours are set once.
  EXPECT_EQ(frame.find("48;2;0;0;170"), frame.rfind("48;2;0;0;170"));

  frame.clear();
  renderer.render(model, frame);
  EXPECT_EQ(frame, "");  // nothing changed, nothing sent

  model.at(7, 9) = Cell{'#', 0x17};
  model.at(7, 10) = Cell{'$', 0x1E};
  model.at(7, 14) = Cell{'%', 0x1E};  // a short gap: the cells between are written again
  model.at(9, 70) = Cell{'&', 0x1E};
  frame.clear();
  renderer.render(model, frame);
  EXPECT_LT(frame.size(), 60u);
  EXPECT_EQ(frame.find("38;2;170;170;170"), std::string::npos);  // the grey was already set
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));
}

TEST(TerminalRender, ScrollOfTheTextWindowIsSentAsAScroll) {
  ScreenModel model;
  fill(model);
  TerminalRenderer renderer(profile(ColourMode::kTrueColour));
  VtEmulator vt(25, 80);
  std::string frame;
  renderer.render(model, frame);
  vt.write(frame);
  const std::size_t full = frame.size();

  for (int k = 0; k < 3; ++k) {
    model.scroll_window(0x17);
    for (int c = 1; c <= 5; ++c) model.at(24, c) = Cell{static_cast<std::uint8_t>('0' + k), 0x17};
  }
  frame.clear();
  renderer.render(model, frame);
  EXPECT_NE(frame.find("\x1b[1;24r"), std::string::npos);
  EXPECT_LT(frame.size(), full / 4);
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));  // row 25 included: it never moved

  // More scrolls than the window has rows: a repaint of the window, still right.
  for (int k = 0; k < 30; ++k) {
    model.scroll_window(0x17);
    model.at(24, 1 + k) = Cell{'*', 0x1F};
  }
  frame.clear();
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));

  // Without a scroll region the rows are repainted.
  TerminalProfile plain = profile(ColourMode::kTrueColour);
  plain.scroll_region = false;
  TerminalRenderer repainting(plain);
  VtEmulator vt2(25, 80);
  frame.clear();
  repainting.render(model, frame);
  model.scroll_window(0x17);
  repainting.render(model, frame);
  EXPECT_EQ(frame.find("\x1b[1;24r"), std::string::npos);
  vt2.write(frame);
  EXPECT_TRUE(shows(vt2, model));
}

TEST(TerminalRender, BiggerTerminalKeepsItsOwnColoursOutside) {
  VtEmulator vt(30, 100);
  vt.write("\x1b[41m\x1b[2J\x1b[Hold content everywhere");  // red everywhere before
  ScreenModel model;
  fill(model);
  TerminalRenderer renderer(profile(ColourMode::kTrueColour));
  renderer.set_size(100, 30);
  std::string frame;
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));
  for (int r : {1, 12, 25}) {
    EXPECT_TRUE(vt.cell(r, 81).bg.is_default) << r;
    EXPECT_TRUE(vt.cell(r, 100).bg.is_default) << r;
  }
  EXPECT_TRUE(vt.cell(26, 1).bg.is_default);
  EXPECT_TRUE(vt.cell(30, 100).bg.is_default);

  // A scroll leaves the columns beyond 80 in the terminal's colours as well.
  model.scroll_window(0x17);
  frame.clear();
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_TRUE(shows(vt, model));
  EXPECT_TRUE(vt.cell(24, 90).bg.is_default);
}

TEST(TerminalRender, SmallWindowShowsANoticeUntilItGrows) {
  ScreenModel model;
  fill(model);
  TerminalRenderer renderer(profile(ColourMode::kTrueColour));
  renderer.set_size(60, 20);
  VtEmulator vt(20, 60);
  std::string frame;
  renderer.render(model, frame);
  vt.write(frame);
  const std::string notice = "Please enlarge the window to 80 x 25 (now 60 x 20)";
  const std::string stop = TerminalRenderer::kNoticeStop;
  EXPECT_EQ(vt.row_text(10), std::string((60 - notice.size()) / 2, ' ') + notice);
  EXPECT_EQ(vt.row_text(11), std::string((60 - stop.size()) / 2, ' ') + stop);
  EXPECT_FALSE(vt.cursor_visible());

  // The program goes on underneath.
  model.scroll_window(0x17);
  model.at(3, 3) = Cell{'!', 0x4F};
  frame.clear();
  renderer.render(model, frame);
  EXPECT_EQ(frame, "");

  VtEmulator grown(25, 80);
  grown.write("leftovers");
  renderer.set_size(80, 25);
  frame.clear();
  renderer.render(model, frame);
  grown.write(frame);
  EXPECT_TRUE(shows(grown, model));
}

TEST(TerminalRender, CursorShownOnlyForLineInputInItsShape) {
  ScreenModel model;
  TerminalRenderer renderer(profile(ColourMode::k256));
  VtEmulator vt(25, 80);
  std::string frame;
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_FALSE(vt.cursor_visible());

  model.cursor_shown = true;
  model.cursor_row = 12;
  model.cursor_column = 42;
  model.cursor_shape = CursorShape::kUnderline;
  frame.clear();
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(vt.cursor_row(), 12);
  EXPECT_EQ(vt.cursor_column(), 42);

  model.cursor_shape = CursorShape::kHalfBlock;
  model.cursor_column = 81;  // the wrap position shows in the last column
  model.at(1, 1) = Cell{'z', 7};
  frame.clear();
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(vt.cursor_column(), 80);

  model.cursor_shown = false;
  frame.clear();
  renderer.render(model, frame);
  vt.write(frame);
  EXPECT_FALSE(vt.cursor_visible());
}

// Without colours, every attribute looks as the PC's monochrome display shows it, in the
// terminal's own colours and with only the renditions offered; no cursor mode, shape or
// autowrap mode is sent that the terminal lacks, and the cursor rests at the console's.
TEST(TerminalRender, MonochromeInTheTerminalsOwnColours) {
  ScreenModel model;
  for (int attr = 0; attr < 256; ++attr) {
    model.at(1 + attr / 80, 1 + attr % 80) =
        Cell{static_cast<std::uint8_t>('A' + attr % 26), static_cast<std::uint8_t>(attr)};
  }
  model.cursor_row = 20;
  for (const unsigned offered : {kAllRenditions, kBold | kUnderline | kReverse}) {
    SCOPED_TRACE(offered);
    model.cursor_column = 7;
    TerminalProfile plain = profile(ColourMode::kMonochrome);
    plain.hides_cursor = false;
    plain.autowrap_modes = false;
    plain.cursor_shapes = CursorShapes::kTerminalsOwn;
    plain.renditions = offered;
    TerminalRenderer renderer(plain);
    std::string frame;
    renderer.render(model, frame);
    VtEmulator vt(25, 80);
    vt.write(frame);
    for (int attr = 0; attr < 256; ++attr) {
      SCOPED_TRACE(attr);
      const VtCell cell = vt.cell(1 + attr / 80, 1 + attr % 80);
      const MonochromeLook look = monochrome_look(static_cast<std::uint8_t>(attr));
      const unsigned shown = look.renditions & offered;
      EXPECT_EQ(cell.glyph, look.shown ? std::string(1, static_cast<char>('A' + attr % 26)) : " ");
      EXPECT_TRUE(cell.fg.is_default && cell.bg.is_default);
      EXPECT_EQ(cell.bold, (shown & kBold) != 0);
      EXPECT_EQ(cell.underline, (shown & kUnderline) != 0);
      EXPECT_EQ(cell.blink, (shown & kBlink) != 0);
      EXPECT_EQ(cell.reverse, (shown & kReverse) != 0);
    }
    // The PC's own: grey on blue plain, black on grey reversed, blue on black underlined,
    // white bright, and nothing of black on black.
    EXPECT_EQ(monochrome_look(0x17).renditions, 0u);
    EXPECT_EQ(monochrome_look(0x70).renditions, kReverse);
    EXPECT_EQ(monochrome_look(0x01).renditions, kUnderline);
    EXPECT_EQ(monochrome_look(0x1F).renditions, kBold);
    EXPECT_FALSE(monochrome_look(0x00).shown);
    EXPECT_EQ(vt.cursor_row(), 20);
    EXPECT_EQ(vt.cursor_column(), 7);

    std::string all = frame;
    model.cursor_shown = true;
    model.cursor_shape = CursorShape::kHalfBlock;
    model.cursor_column = 9;
    frame.clear();
    renderer.render(model, frame);
    vt.write(frame);
    EXPECT_EQ(vt.cursor_column(), 9);
    all += frame;
    model.cursor_shown = false;
    renderer.set_size(60, 20);  // the notice, then the whole screen again
    renderer.render(model, all);
    renderer.set_size(80, 25);
    renderer.render(model, all);
    const std::set<std::string> sgr = (offered & kBlink) != 0
                                          ? std::set<std::string>{"", "0", "1", "4", "5", "7"}
                                          : std::set<std::string>{"", "0", "1", "4", "7"};
    const auto allowed = [&](const std::string& sequence) {
      return e2e::is_cursor_position(sequence) || e2e::is_sgr_of(sequence, sgr) ||
             sequence == "\x1b[2J";
    };
    EXPECT_EQ(e2e::sequences_outside(all, allowed), std::set<std::string>{});
  }
}

}  // namespace
}  // namespace scribo
