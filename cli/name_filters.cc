// Shell wildcards over names, with grep's rules for which pattern decides.

#include "cli/name_filters.h"

#include <fnmatch.h>

namespace scribo {

// The loop stops at one character, so "build//" becomes "build" while "/" stays itself. The false
// flag is not read for directories.
void NameFilters::exclude_directory(std::string glob) {
  while (glob.size() > 1 && glob.back() == '/') glob.pop_back();
  directories_.push_back({std::move(glob), false});
}

bool NameFilters::matches(const Pattern& pattern, std::string_view name, bool command_line) {
  // fnmatch needs a terminating NUL, which a string_view does not promise.
  const std::string whole(name);
  if (::fnmatch(pattern.glob.c_str(), whole.c_str(), 0) == 0) return true;
  if (!command_line) return false;
  for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
    // "a/b//c" is tried as "b//c" and "c", not "/c"; a trailing slash yields no empty tail.
    if (whole[i] == '/' && whole[i + 1] != '/' &&
        ::fnmatch(pattern.glob.c_str(), whole.c_str() + i + 1, 0) == 0) {
      return true;
    }
  }
  return false;
}

bool NameFilters::skips_file(std::string_view name, bool command_line) const {
  if (files_.empty()) return false;
  // The last pattern given first.
  for (std::size_t i = files_.size(); i-- > 0;) {
    // With include "*.c" then exclude "x.c", x.c is skipped, a.c taken, and a.h falls through to
    // the last line and is skipped.
    if (matches(files_[i], name, command_line)) return !files_[i].include;
  }
  return files_.front().include;
}

bool NameFilters::skips_directory(std::string_view name, bool command_line) const {
  for (const Pattern& p : directories_) {
    if (matches(p, name, command_line)) return true;
  }
  return false;
}

}  // namespace scribo
