// JSON strings made of any bytes, and one JSON object per line.

#include "cli/json_lines.h"

#include <cstdint>

namespace scribo {

// Needs at least one byte, since the lead is read unchecked; append_json_string calls it only
// while bytes remain.
std::size_t utf8_sequence(std::string_view bytes, std::size_t& taken) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = at(0);
  taken = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // 80 to C1 and F5 to FF begin no sequence; taken stays 1, so the caller still moves on.
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return 0;
    const std::uint8_t b = at(i);
    // Only the second byte has a narrowed range. ED A0 80 fails at A0 with taken 1, and A0 and 80
    // then fail alone: three replacements.
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    // Raised only once a byte is accepted, so E2 82 41 returns 0 with taken 2 and the 41 is read
    // afresh as "A".
    taken = i + 1;
  }
  return length;
}

void append_json_string(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (c >= 0x80) {
      std::size_t taken;
      const std::size_t length = utf8_sequence(bytes.substr(i), taken);
      if (length == 0) {
        out += "\\ufffd";
        i += taken;
      } else if (is_c1_control(bytes.substr(i, length))) {
        out += "\\u00";
        out += kHex[static_cast<std::uint8_t>(bytes[i + 1]) >> 4];
        out += kHex[static_cast<std::uint8_t>(bytes[i + 1]) & 0xF];
        i += length;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
      continue;
    }
    // Advanced before the switch, so each case consumes exactly one byte.
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void JsonLine::add_name(std::string_view name) {
  // The text starts as "{", so a size of 1 means no field yet and no comma. Repeated names are not
  // detected; both are written.
  if (text_.size() > 1) text_ += ',';
  append_json_string(text_, name);
  text_ += ':';
}

void JsonLine::add_string(std::string_view name, std::string_view bytes) {
  add_name(name);
  append_json_string(text_, bytes);
}

void JsonLine::add_number(std::string_view name, std::string_view number) {
  add_name(name);
  text_ += number;
}

void JsonLine::add_bool(std::string_view name, bool value) {
  add_name(name);
  text_ += value ? "true" : "false";
}

}  // namespace scribo
