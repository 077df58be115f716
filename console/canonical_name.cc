#include "console/canonical_name.h"

#include <array>
#include <cstdint>

#include "console/error_code.h"
#include "platform/ascii_text.h"
#include "platform/host_files.h"

namespace scribo {
namespace {

constexpr std::array<bool, 256> kRefused = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 256; ++c) refused[c] = c < 32 || c > 126;
  for (unsigned char c : {'"', '+', ',', ':', ';', '<', '=', '>', '[', ']', '|'}) refused[c] = true;
  return refused;
}();

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Builds the name one character at a time, keeping track of the component being appended.
class Builder {
 public:
  explicit Builder(std::string& out) : out_(out) {}

  void add(char c) {
    if (is_separator(c)) {
      end_component(c);
      return;
    }
    if (c == '.') {
      add_dot();
      return;
    }
    if (c == '*' || c == '?') pattern_ = true;
    if (dots_ == 2) raise_error(code::kBadFileName);  // "..X"
    if (dots_ == 1) {
      // ".X": an empty name part, the rest is the extension.
      dots_ = 0;
      in_extension_ = true;
    } else if (!in_extension_) {
      if (name_length_ == 8) {
        append('.');
        in_extension_ = true;
      } else {
        ++name_length_;
      }
    }
    append(c);
  }

  // The end of the name: a last "." or ".." is resolved, the separator before it stays.
  void finish() {
    end_component(0);
    if (pattern_) raise_error(code::kBadFileName);
  }

 private:
  void add_dot() {
    if (empty_) {
      dots_ = 1;
    } else if (dots_ == 1) {
      dots_ = 2;
    } else if (dots_ == 2 || in_extension_) {
      raise_error(code::kBadFileName);  // "..." or a second "."
    } else {
      in_extension_ = true;
    }
    append('.');
  }

  void end_component(char separator) {
    if (dots_ == 1) {
      out_.pop_back();  // "." goes, with the separator after it
    } else if (dots_ == 2) {
      out_.resize(out_.size() - 2);
      // out_ ends in the separator after the component before; the root's one is at index 2.
      if (out_.size() <= 3) raise_error(code::kBadFileName);
      out_.pop_back();
      out_.resize(out_.find_last_of("\\/") + 1);
    } else if (separator != 0) {
      append(separator);
    }
    empty_ = true;
    dots_ = 0;
    in_extension_ = false;
    name_length_ = 0;
  }

  void append(char c) {
    if (out_.size() >= kMaxCanonicalName) raise_error(code::kBadFileName);
    out_.push_back(c);
    empty_ = false;
  }

  std::string& out_;
  bool empty_ = true;  // nothing of the current component appended yet
  int dots_ = 0;       // 1 or 2: the component so far is "." or ".."
  bool in_extension_ = false;
  int name_length_ = 0;
  bool pattern_ = false;
};

}  // namespace

std::string canonical_name(std::string_view name, HostFileSystem& files) {
  std::size_t i = 0;
  char drive;
  if (name.size() >= 2 && name[1] == ':') {
    // Any byte names a drive; one that does not exist is refused when it is asked about.
    drive = capital(name[0]);
    i = 2;
  } else {
    drive = files.current_drive();
  }

  std::string out;
  out.reserve(kMaxCanonicalName + 1);
  out += drive;
  out += ':';
  if (i == name.size() || !is_separator(name[i])) {
    const std::optional<std::string> directory = files.current_directory(drive);
    if (!directory) raise_error(code::kDeviceUnavailable);
    out += '\\';
    out += *directory;
    if (!directory->empty() && directory->back() != '\\') out += '\\';
    if (out.size() > kMaxCanonicalName) raise_error(code::kBadFileName);
  }

  Builder builder(out);
  for (; i < name.size(); ++i) {
    const char c = capital(name[i]);
    if (kRefused[static_cast<std::uint8_t>(c)]) raise_error(code::kBadFileName);
    builder.add(c);
  }
  builder.finish();
  return out;
}

}  // namespace scribo
