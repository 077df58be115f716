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
  kMonochrome,  // none: the terminal's own colours, as the PC's monochrome display shows them
};

// The renditions besides colour that a monochrome terminal may offer, as bits.
inline constexpr unsigned kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8;
inline constexpr unsigned kAllRenditions = kBold | kUnderline | kBlink | kReverse;

// How the PC's monochrome display shows an attribute: it knows only backgrounds 0 and 7 (any
// other is 0). Foreground 0 on background 7 is reversed, foreground 0 on 0 is not shown at all,
// foreground 1 on 0 is underlined, every other colour is the display's one; foregrounds 8-15
// are bright, and bit 7 blinks.
struct MonochromeLook {
  bool shown = true;
  unsigned renditions = 0;  // kBold for bright, kUnderline, kBlink, kReverse
};
MonochromeLook monochrome_look(std::uint8_t attr);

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
// set afresh from a reset. Nothing is appended when the two agree. In monochrome only the
// renditions in `offered` are used, each sequence a reset and the renditions the attribute
// looks like, the one form the plainest terminals take.
void append_sgr(std::string& out, int from, std::uint8_t to, ColourMode mode,
                unsigned offered = kAllRenditions);

}  // namespace scribo
