// A directory tree walked as GNU grep -r walks it: links below the top not followed, other
// kinds of file than regular ones passed over, every file in the byte order of its path.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scribo {

// A directory held open while any file found in it is still to be opened.
class OpenDirectory {
 public:
  explicit OpenDirectory(int fd) : fd_(fd) {}
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One thing a walk found: a file to open, or a directory it could not walk.
struct WalkEntry {
  std::string path;  // the top's path, then "/" and each name below it
  std::shared_ptr<const OpenDirectory> directory;  // that holds `name`; null for a failure
  std::string name;
  int error = 0;      // a directory that could not be opened or listed: its errno
  bool loop = false;  // a directory that is one of the directories above it (a bind mount)
};

class TreeWalk {
 public:
  // Whether a base name is taken: `enter` for a directory below the top, `take` for a file.
  using NameTest = std::function<bool(std::string_view)>;

  // The tree below the directory `top`, which is followed when it is a symbolic link.
  TreeWalk(std::string top, NameTest enter, NameTest take);
  ~TreeWalk();

  // The next file or failure, in the byte order of the paths; false after the last.
  bool next(WalkEntry& entry);

 private:
  // A name in its level's `names`, a few bytes however many there are.
  struct Item {
    std::uint32_t at;
    std::uint16_t length;
    bool directory;
  };
  struct Level {
    std::shared_ptr<const OpenDirectory> directory;
    std::string prefix;  // the directory's path and a "/"
    dev_t device;
    ino_t inode;
    std::string names;  // the names taken, one after another
    std::vector<Item> items;
    std::size_t next = 0;
    std::string_view name(const Item& item) const { return {names.data() + item.at, item.length}; }
  };
  // Lists the directory `fd` (taken over) found at `path`; false with `entry` the failure.
  bool enter_directory(int fd, const std::string& path, WalkEntry& entry);

  std::string top_;
  NameTest enter_, take_;
  bool started_ = false;
  std::vector<Level> levels_;
};

}  // namespace scribo
