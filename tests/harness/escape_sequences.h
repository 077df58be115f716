// The escape sequences a terminal was sent, for tests that check it got only what it has.
#pragma once

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace scribo::e2e {

// The escape sequences in `bytes` that `allowed` turns down, each once: a CSI sequence whole,
// any other as Esc and the byte after it.
inline std::set<std::string> sequences_outside(
    std::string_view bytes, const std::function<bool(const std::string&)>& allowed) {
  std::set<std::string> outside;
  for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    std::size_t end = at + 1;
    if (end < bytes.size() && bytes[end] == '[') {
      ++end;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    }
    const std::string sequence(bytes.substr(at, end + 1 - at));
    if (!allowed(sequence)) outside.insert(sequence);
  }
  return outside;
}

// `sequence` is `CSI row;column H`, or a shorter form of it.
inline bool is_cursor_position(const std::string& sequence) {
  return sequence.size() >= 3 && sequence.starts_with("\x1b[") && sequence.back() == 'H' &&
         sequence.find_first_not_of("0123456789;", 2) == sequence.size() - 1;
}

// `sequence` is an SGR whose every parameter is one of `parameters` ("" for none).
inline bool is_sgr_of(const std::string& sequence, const std::set<std::string>& parameters) {
  if (sequence.size() < 3 || !sequence.starts_with("\x1b[") || sequence.back() != 'm') {
    return false;
  }
  std::stringstream list(sequence.substr(2, sequence.size() - 3));
  std::string p;
  if (sequence.size() == 3) return parameters.contains("");
  while (std::getline(list, p, ';')) {
    if (!parameters.contains(p)) return false;
  }
  return true;
}

}  // namespace scribo::e2e
