// The PC's colours as 24-bit values, their nearest xterm palette entries, and the SGR
// sequences for each colour mode.

#include "pc/palette.h"

#include <array>

#include "pc/ascii_text.h"

namespace scribo {
namespace {

// Turns a change of the PC's attribute byte into one terminal escape sequence that carries only
// what differs. append_sgr splits the old and new attributes into foreground, background and
// blink, and append_colour words each changed colour for the colour mode, from this table or from
// the eight ANSI numbers. Monochrome takes its own path, comparing the renditions that
// monochrome_look derives from each attribute. Nothing here remembers the terminal's state, so the
// caller passes the previous attribute, or a negative number when it is unknown.
constexpr std::array<Rgb, 16> kPcColours = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so the two bits swap: 1 becomes 4,
// 6 becomes 3.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The six levels of each axis of the xterm colour cube (indices 16-231).
constexpr std::array<int, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// Takes 16-255 only; a lower index would make the cube subscripts negative. The grey ramp runs
// from 8 at 232 to 238 at 255.
Rgb xterm256_rgb(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]),
          static_cast<std::uint8_t>(kCubeLevels[(i / 6) % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// One parameter group: separated from the one before by ';'.
void append_param(std::string& out, bool& first, int n) {
  if (!first) out += ';';
  first = false;
  append_number(out, n);
}

// Indexes kPcColours with `pc` unmasked, so `pc` must be 0-15.
void append_colour(std::string& out, bool& first, int pc, bool background, ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrueColour: {
      const Rgb c = kPcColours[pc];
      append_param(out, first, background ? 48 : 38);
      out += ";2;";
      append_number(out, c.r);
      out += ';';
      append_number(out, c.g);
      out += ';';
      append_number(out, c.b);
      break;
    }
    case ColourMode::k256:
      append_param(out, first, background ? 48 : 38);
      out += ";5;";
      append_number(out, nearest_xterm256(kPcColours[pc]));
      break;
    case ColourMode::k16:
      if (background) {
        append_param(out, first, 40 + kAnsiOfPc[pc & 7]);
      } else {
        // Light colours use 90-97: yellow, 14, gives 90 + 3 = 93.
        append_param(out, first, (pc >= 8 ? 90 : 30) + kAnsiOfPc[pc & 7]);
      }
      break;
    case ColourMode::k8:
      append_param(out, first, (background ? 40 : 30) + kAnsiOfPc[pc & 7]);
      break;
    case ColourMode::kMonochrome:
      break;
  }
}

// A reset, then the renditions that `attr` looks like of those `offered`.
void append_monochrome_sgr(std::string& out, int from, std::uint8_t to, unsigned offered) {
  const unsigned look = monochrome_look(to).renditions & offered;
  // Compared after masking with `offered`, so a change this terminal cannot show writes nothing.
  if (from >= 0 &&
      look == (monochrome_look(static_cast<std::uint8_t>(from)).renditions & offered)) {
    return;
  }
  out += "\x1b[0";
  constexpr std::pair<unsigned, char> kParameters[] = {
      {kBold, '1'}, {kUnderline, '4'}, {kBlink, '5'}, {kReverse, '7'}};
  for (const auto& [rendition, parameter] : kParameters) {
    if ((look & rendition) != 0) {
      out += ';';
      out += parameter;
    }
  }
  out += 'm';
}

}  // namespace

Rgb pc_colour_rgb(int colour) {
  return kPcColours[static_cast<std::size_t>(colour) & 15];
}

// Entries 0-15 are skipped because terminals let users redefine them. On a tie the lowest index
// stays. Brown AA5500 is nearest to AF5F00: 16 + 3 * 36 + 1 * 6 = 130.
int nearest_xterm256(Rgb rgb) {
  int best = 16;
  int best_distance = distance(rgb, xterm256_rgb(16));
  for (int i = 17; i < 256; ++i) {
    const int d = distance(rgb, xterm256_rgb(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

int ansi_colour(int pc_colour) {
  return kAnsiOfPc[static_cast<std::size_t>(pc_colour) & 7];
}

MonochromeLook monochrome_look(std::uint8_t attr) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  MonochromeLook look;
  // Returns before bold and blink are looked at, so 0x88 is hidden too. 0x70 goes on to become
  // reverse, and 0x09 underline with bold.
  if (fg == 0 && bg != 7) return {.shown = false};
  if (fg == 0) look.renditions |= kReverse;
  if (fg == 1 && bg != 7) look.renditions |= kUnderline;
  if ((attr & 8) != 0) look.renditions |= kBold;
  if ((attr & 128) != 0) look.renditions |= kBlink;
  return look;
}

void append_sgr(std::string& out, int from, std::uint8_t to, ColourMode mode, unsigned offered) {
  if (from == to) return;
  if (mode == ColourMode::kMonochrome) {
    append_monochrome_sgr(out, from, to, offered);
    return;
  }
  // With no known state, a reset comes first and both colours are then written in full.
  const bool fresh = from < 0;
  const int old_attr = fresh ? 0 : from;
  const int fg = to & 15, bg = (to >> 4) & 7;
  const bool blink = (to & 128) != 0;
  const int old_fg = old_attr & 15, old_bg = (old_attr >> 4) & 7;
  const bool old_blink = (old_attr & 128) != 0;

  // The attributes differ here, so at least one parameter follows; an empty list would act as a
  // reset. In k16, 0x07 to 0x1E gives 93;44.
  out += "\x1b[";
  bool first = true;
  if (fresh) append_param(out, first, 0);
  if (mode == ColourMode::k8) {
    // Brightness is bold here; a reset already cleared it.
    const bool bright = fg >= 8, old_bright = !fresh && old_fg >= 8;
    // 22 ends bold without touching the colours.
    if (bright != old_bright) append_param(out, first, bright ? 1 : 22);
    if (fresh || (fg & 7) != (old_fg & 7)) append_colour(out, first, fg, false, mode);
  } else if (fresh || fg != old_fg) {
    append_colour(out, first, fg, false, mode);
  }
  if (fresh || bg != old_bg) append_colour(out, first, bg, true, mode);
  if (blink != (old_blink && !fresh)) append_param(out, first, blink ? 5 : 25);
  out += 'm';
}

}  // namespace scribo
