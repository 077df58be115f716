// The NUL-separated list of names that --files0-from reads, as find -print0 writes it.
#pragma once

#include <string>

namespace scribo {

class NameList {
 public:
  // The list in the file `path`, or on standard input for "-".
  explicit NameList(const std::string& path);
  ~NameList();
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // The next name (a last one without its NUL too); false at the end of the list, or when it
  // cannot be read, with the errno in error().
  bool next(std::string& name);
  int error() const { return error_; }
  // The number of the name last given, from 1.
  std::size_t number() const { return number_; }

 private:
  bool fill();

  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
  bool ended_ = false;
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

}  // namespace scribo
