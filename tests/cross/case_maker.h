// Headless cases made alike on every build, to compare cross-built programs with this one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace scribo::cross {

// One headless run of the program: the files of its directory, the keys it reads and where
// its printer writes. The same case gives the same bytes on every build of the program.
struct Case {
  std::vector<std::pair<std::string, std::string>> files;  // relative name, content
  std::string keys;
  bool printer_is_directory = false;  // SCRIBOMETRIX_LPT1 names a directory: the printer fails
};

// Case `index` of a fixed, varied series: prose and random bytes of many sizes (around the
// scanner's block and gather sizes, long runs without a blank, long lines, control bytes),
// answered by key streams that print, show on the screen, start again, edit their answers,
// name missing files and aliases, break in, and end early.
Case make_case(std::uint32_t index);

}  // namespace scribo::cross
