// The PC's short file names (8.3): the bytes a name may hold, the form of a short name, and the
// alias by which a long host name is known.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scribo {

// A short name is a stem of at most kStemLength characters, then optionally "." and an
// extension of at most kExtensionLength.
inline constexpr std::size_t kStemLength = 8;
inline constexpr std::size_t kExtensionLength = 3;

// A byte that no typed file name may hold: a control code, a byte above 126, or one of
// " + , : ; < = > [ ] |. The pattern characters * and ?, the separators and the dot are not
// refused here; they have rules of their own.
bool refused_in_name(char c);

// A byte that a short name's stem or extension may hold: not refused, and none of * ? \ / .
bool short_name_character(char c);

// At most kStemLength characters, then optionally "." and at most kExtensionLength, each one a
// short-name character.
bool valid_short_name(std::string_view name);

// What a long name's alias is made of: the first six short-name characters of the name before
// its last dot, blanks left out, and the first three of its last extension, both in capitals.
// Long names with the same parts are told apart by a number, counted in byte order.
struct AliasParts {
  std::string stem;
  std::string extension;
  friend bool operator<(const AliasParts& a, const AliasParts& b) {
    return a.stem != b.stem ? a.stem < b.stem : a.extension < b.extension;
  }
};

AliasParts alias_parts(std::string_view long_name);

// The aliases that long names sharing their parts can have, numbered 1 to kMostAliases.
inline constexpr int kMostAliases = 9;

// The alias of the `n`th long name (1 to kMostAliases) with `parts`: `MEETIN~1.TXT`.
std::string alias_name(const AliasParts& parts, int n);

}  // namespace scribo
