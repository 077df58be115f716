// The rules of a PC file name, and its resolution into the drive and absolute path it stands for.

#include "devices/canonical_name.h"

#include <algorithm>

#include "errors/error_code.h"
#include "host/host_files.h"
#include "pc/ascii_text.h"
#include "pc/short_names.h"

namespace scribo {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Builds the name one character at a time, keeping track of the component being appended. The
// name is built twice over, in capitals and with the letters as typed; only letters differ.
class Builder {
 public:
  explicit Builder(CanonicalName& out)
      : out_(out.text), typed_(out.as_typed), current_(out.from_current_directory) {}

  void add(char c, char typed) {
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
      if (name_length_ == kStemLength) {
        append('.', '.');
        in_extension_ = true;
      } else {
        ++name_length_;
      }
    }
    append(c, typed);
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
    append('.', '.');
  }

  void end_component(char separator) {
    if (dots_ == 1) {
      truncate(out_.size() - 1);  // "." goes, with the separator after it
    } else if (dots_ == 2) {
      truncate(out_.size() - 2);
      // out_ ends in the separator after the component before; the root's one is at index 2.
      if (out_.size() <= 3) raise_error(code::kBadFileName);
      truncate(out_.find_last_of("\\/", out_.size() - 2) + 1);
    } else if (separator != 0) {
      append(separator, separator);
    }
    empty_ = true;
    dots_ = 0;
    in_extension_ = false;
    name_length_ = 0;
  }

  void append(char c, char typed) {
    if (out_.size() >= kMaxCanonicalName) raise_error(code::kBadFileName);
    out_.push_back(c);
    typed_.push_back(typed);
    empty_ = false;
  }

  // A ".." that climbs into the current directory's part leaves only its ancestors there.
  void truncate(std::size_t size) {
    out_.resize(size);
    typed_.resize(size);
    current_ = std::min(current_, size);
  }

  std::string& out_;
  std::string& typed_;
  std::size_t& current_;
  bool empty_ = true;  // nothing of the current component appended yet
  int dots_ = 0;       // 1 or 2: the component so far is "." or ".."
  bool in_extension_ = false;
  std::size_t name_length_ = 0;
  bool pattern_ = false;
};

}  // namespace

CanonicalName resolve_name(std::string_view name, HostFileSystem& files) {
  std::size_t i = 0;
  char drive;
  if (name.size() >= 2 && name[1] == ':') {
    // Any byte names a drive; one that does not exist is refused when it is asked about.
    drive = capital(name[0]);
    i = 2;
  } else {
    drive = files.current_drive();
  }

  CanonicalName result;
  std::string& out = result.text;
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
    result.from_current_directory = out.size();
  }
  result.as_typed = out;

  Builder builder(result);
  for (; i < name.size(); ++i) {
    const char c = capital(name[i]);
    if (refused_in_name(c)) raise_error(code::kBadFileName);
    builder.add(c, name[i]);
  }
  builder.finish();
  return result;
}

}  // namespace scribo
