// Code page 437: the glyph each of the PC's 256 character codes shows, as Unicode and UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribo {

// The Unicode code point of the glyph that code page 437 shows for `code`; 0 and 255 are blanks.
char32_t cp437_to_unicode(std::uint8_t code);

// The UTF-8 form of a glyph: its bytes, then their count, four bytes in all, so that a glyph can
// be copied whole and the output advanced by its length.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  std::uint8_t length;
};
static_assert(sizeof(Utf8Glyph) == 4);

// The glyph of each code as UTF-8 (1 to 3 bytes), for the terminal and the snapshots; 0, 32 and
// 255 are a blank. Made when the program is compiled.
extern const std::array<Utf8Glyph, 256> kCp437Utf8;

inline std::string_view cp437_utf8(std::uint8_t code) {
  const Utf8Glyph& glyph = kCp437Utf8[code];
  return {glyph.bytes.data(), glyph.length};
}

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
