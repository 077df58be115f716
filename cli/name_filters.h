// The file and directory name filters of GNU grep's --include, --exclude and --exclude-dir.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scribo {

class NameFilters {
 public:
  // In the order given on the command line: for files, the last pattern that matches decides;
  // when none matches, a file is taken unless the first of them is an --include.
  void include(std::string glob) { files_.push_back({std::move(glob), true}); }
  void exclude(std::string glob) { files_.push_back({std::move(glob), false}); }
  // A directory pattern; its trailing slashes do not count.
  void exclude_directory(std::string glob);

  // A file or directory named on the command line is matched by its whole name or by any end
  // of it that starts just after a "/"; one found in a walk by its base name alone. Patterns
  // are shell wildcards (fnmatch(3) with no flags: "*" matches a "/" too).
  bool skips_file(std::string_view name, bool command_line) const;
  bool any() const { return !files_.empty() || !directories_.empty(); }
  bool skips_directory(std::string_view name, bool command_line) const;

 private:
  struct Pattern {
    std::string glob;
    bool include;
  };
  static bool matches(const Pattern& pattern, std::string_view name, bool command_line);

  std::vector<Pattern> files_;
  std::vector<Pattern> directories_;
};

}  // namespace scribo
