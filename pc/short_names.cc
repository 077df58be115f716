// The bytes of a PC file name and the short-name and alias rules.

#include "pc/short_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/ascii_text.h"

namespace scribo {
namespace {

constexpr std::array<bool, 256> kRefused = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 256; ++c) refused[c] = c < 32 || c > 126;
  for (unsigned char c : {'"', '+', ',', ':', ';', '<', '=', '>', '[', ']', '|'}) refused[c] = true;
  return refused;
}();

// The first `count` short-name characters of `text`, in capitals; blanks are left out too
// unless `keep_blanks`.
std::string allowed_prefix(std::string_view text, std::size_t count, bool keep_blanks) {
  std::string out;
  for (char c : text) {
    if (out.size() == count) break;
    if (short_name_character(c) && (keep_blanks || c != ' ')) out += capital(c);
  }
  return out;
}

}  // namespace

bool refused_in_name(char c) {
  // The cast keeps the index within 0-255: where char is signed, byte 200 would otherwise index at
  // -56.
  return kRefused[static_cast<std::uint8_t>(c)];
}

bool short_name_character(char c) {
  if (refused_in_name(c)) return false;
  switch (c) {
    case '*':
    case '?':
    case '\\':
    case '/':
    case '.':
      return false;
    default:
      return true;
  }
}

bool valid_short_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  // Split at the first dot: a second one falls into the extension and is refused there, so A.B.C
  // fails. Without a dot, npos makes the whole name the stem. An empty stem or extension passes.
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (stem.size() > kStemLength || extension.size() > kExtensionLength) return false;
  return std::all_of(stem.begin(), stem.end(), short_name_character) &&
         std::all_of(extension.begin(), extension.end(), short_name_character);
}

AliasParts alias_parts(std::string_view long_name) {
  // The last dot splits here, so "my notes.v2.text" gives MYNOTE and TEX: the blank is dropped and
  // the inner dot is never reached. Without a dot the extension stays empty.
  const std::size_t dot = long_name.rfind('.');
  AliasParts parts;
  parts.stem = allowed_prefix(long_name.substr(0, dot), 6, /*keep_blanks=*/false);
  if (dot != std::string_view::npos) {
    parts.extension =
        allowed_prefix(long_name.substr(dot + 1), kExtensionLength, /*keep_blanks=*/true);
  }
  return parts;
}

std::string alias_name(const AliasParts& parts, int n) {
  // Six stem characters, ~ and one digit fill the eight that a stem may have. `n` must stay within
  // 1-9: 10 would give ':', a refused byte.
  std::string alias = parts.stem + '~' + static_cast<char>('0' + n);
  if (!parts.extension.empty()) alias += '.' + parts.extension;
  return alias;
}

}  // namespace scribo
