// The PC's sixteen colours, and how a terminal of each colour depth is given them.
#pragma once

#include <cstdint>
#include <string>

namespace scribo {

// How a terminal takes its colours.
enum class ColourMode : std::uint8_t {
  kTrueColour,  // 24-bit RGB
  k256,         // the xterm 256-colour palette
  k16,          // 8 ANSI colours plus their bright forms (SGR 90-97)
  k8,           // 8 ANSI colours, bright foregrounds by bold
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The classic RGB value of PC colour 0-15.
Rgb pc_colour_rgb(int colour);

// The index 16-255 of the xterm palette colour nearest to `rgb`. The first 16 entries are left
// out: every terminal lets the user redefine them.
int nearest_xterm256(Rgb rgb);

// The ANSI colour number 0-7 of PC colour 0-7 (the two orders differ: PC 1 is blue, ANSI 4).
int ansi_colour(int pc_colour);

// Appends one SGR sequence that takes the terminal's rendition from the PC attribute `from` to
// `to`, naming only what changes; `from` < 0 means the rendition is unknown, and everything is
// set afresh from a reset. Nothing is appended when the two agree.
void append_sgr(std::string& out, int from, std::uint8_t to, ColourMode mode);

}  // namespace scribo
