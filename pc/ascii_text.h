// Letter case and digits as the PC knows them: a-z and 0-9 only, whatever the host's locale.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace scribo {

// The letters a-z in capitals; every other byte as it is (no other letter case is known).
constexpr char capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The letters A-Z in small letters; every other byte as it is.
constexpr char small_letter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string small_letters(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = small_letter(c);
  return out;
}

// Appends the decimal digits of n, with "-" when it is negative.
inline void append_number(std::string& out, int n) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

}  // namespace scribo
