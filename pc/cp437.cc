// The table of code page 437's glyphs.

#include "pc/cp437.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace scribo {
namespace {

// Glyphs of the codes 0-31 and 127-255; 32-126 are ASCII.
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7: blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15: ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23: ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31: ↑ ↓ → ← ∟ ↔ ▲ ▼
};

constexpr char32_t kHighGlyphs[129] = {
    0x2302,                                                          // 127 ⌂
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128 Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136 ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144 É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160 á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168 ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176 ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184 ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192 └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200 ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216 ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224 α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232 Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248 ° ∙ · √ ⁿ ² ■ nbsp
};

constexpr char32_t glyph_of(std::uint8_t code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return code;
  return kHighGlyphs[code - 127];
}

// Every glyph of the code page is below U+10000: at most three bytes.
constexpr Utf8Glyph utf8_of(char32_t cp) {
  if (cp < 0x80) return {{static_cast<char>(cp), 0, 0}, 1};
  if (cp < 0x800) {
    return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  }
  return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))},
          3};
}

struct Tables {
  GlyphTable utf8;  // what a UTF-8 terminal is sent
  std::array<std::pair<char32_t, std::uint8_t>, 256> by_code_point;
  Tables() {
    for (int c = 0; c < 256; ++c) {
      utf8[c] = std::string(cp437_utf8(static_cast<std::uint8_t>(c)));
      by_code_point[c] = {cp437_to_unicode(static_cast<std::uint8_t>(c)),
                          static_cast<std::uint8_t>(c)};
    }
    std::sort(by_code_point.begin(), by_code_point.end());
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

constexpr std::array<Utf8Glyph, 256> kCp437Utf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c == 0 || c == 255 ? utf8_of(' ') : utf8_of(glyph_of(static_cast<std::uint8_t>(c)));
  }
  return table;
}();

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t cp437_to_unicode(std::uint8_t code) {
  return glyph_of(code);
}

const GlyphTable& cp437_utf8_glyphs() {
  return tables().utf8;
}

char cp437_ascii_stand_in(std::uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code == 0 || code == 255) return ' ';
  switch (code) {
    case 179:  // │
    case 186:  // ║
      return '|';
    case 196:  // ─
      return '-';
    case 205:  // ═
      return '=';
    default:
      // The rest of 179-218 are corners and crossings of the frames.
      return code >= 179 && code <= 218 ? '+' : '?';
  }
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
  if (code_point < 128) return static_cast<std::uint8_t>(code_point);
  const auto& table = tables().by_code_point;
  auto it = std::lower_bound(table.begin(), table.end(),
                             std::pair<char32_t, std::uint8_t>{code_point, 0});
  if (it != table.end() && it->first == code_point && it->second >= 128) return it->second;
  return std::nullopt;
}

}  // namespace scribo
