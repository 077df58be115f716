// A small JSON Lines writer for the command line: strings of any bytes, numbers as given.
#pragma once

#include <string>
#include <string_view>

namespace scribo {

// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when
// none starts there; `taken` is then the length of its maximal ill-formed subsequence: the lead
// byte and the continuation bytes that could still have followed it.
std::size_t utf8_sequence(std::string_view bytes, std::size_t& taken);

// A well-formed sequence that is one of the C1 control characters, U+0080 to U+009F, which some
// terminals act on as they do on ESC and its sequences.
inline bool is_c1_control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) < 0xA0;
}

// `bytes` as a JSON string, quotes included. Bytes are not always UTF-8 (a path is any bytes but
// 0): well-formed UTF-8 is kept as it is, and each maximal ill-formed subsequence becomes one
// U+FFFD, written "\ufffd", as Unicode recommends. '"', '\' and the control characters (below 32,
// 127 and C1) are escaped, so the text never holds a raw control character.
void append_json_string(std::string& out, std::string_view bytes);

// One JSON object on one line (JSON Lines), built field by field in the order given.
class JsonLine {
 public:
  void add_string(std::string_view name, std::string_view bytes);
  // `number` is the text of a JSON number, written as it is.
  void add_number(std::string_view name, std::string_view number);
  void add_bool(std::string_view name, bool value);
  // The object followed by its line end.
  std::string finish() const { return text_ + "}\n"; }

 private:
  void add_name(std::string_view name);

  std::string text_ = "{";
};

}  // namespace scribo
