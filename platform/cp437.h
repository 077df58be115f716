#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribo {

// The Unicode code point of the glyph that code page 437 shows for `code`; 0 and 255 are blanks.
char32_t cp437_to_unicode(std::uint8_t code);

// The glyph of `code` as UTF-8 (1 to 3 bytes), for the terminal and the snapshots. 0, 32 and 255
// come out as a blank.
std::string_view cp437_utf8(std::uint8_t code);

// What the terminal is sent for each code 0-255.
using GlyphTable = std::array<std::string, 256>;

// The glyphs as UTF-8: `cp437_utf8` of every code.
const GlyphTable& cp437_utf8_glyphs();

// The plain ASCII stand-in for the glyph of `code`, for a terminal that cannot show the glyph:
// ASCII itself; `+ - | =` for the frames' corners and crossings, single and double lines;
// a blank for 0 and 255; `?` for everything else.
char cp437_ascii_stand_in(std::uint8_t code);

// Appends the UTF-8 form of a code point (up to U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The code page 437 code of a typed character, or nullopt when the code page lacks it. Control
// characters and ASCII map to themselves.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

}  // namespace scribo
