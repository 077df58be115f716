// The walk: each directory listed whole and sorted, then its files handed out and its
// directories entered in that order, one open descriptor per level.

#include "posix/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace scribo {
namespace {

int open_directory(int at, const char* name, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  for (;;) {
    const int fd = ::openat(at, name, flags);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

OpenDirectory::~OpenDirectory() {
  ::close(fd_);
}

TreeWalk::TreeWalk(std::string top, NameTest enter, NameTest take)
    : top_(std::move(top)), enter_(std::move(enter)), take_(std::move(take)) {}

TreeWalk::~TreeWalk() = default;

bool TreeWalk::enter_directory(int fd, const std::string& path, WalkEntry& entry) {
  auto directory = std::make_shared<const OpenDirectory>(fd);
  entry = WalkEntry{path, nullptr, "", 0, false};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    entry.error = errno;
    return false;
  }
  for (const Level& above : levels_) {
    if (above.device == st.st_dev && above.inode == st.st_ino) {
      entry.loop = true;
      return false;
    }
  }
  // The listing reads through a descriptor of its own; the level keeps `fd` for the opens.
  const int listed = ::dup(fd);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    entry.error = errno;
    if (listed >= 0) ::close(listed);
    return false;
  }
  Level level{directory, path.back() == '/' ? path : path + "/", st.st_dev, st.st_ino, {}, 0};
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) break;
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat sub;
      // One that has gone meanwhile is still listed, and its open says so.
      type = ::fstatat(fd, d->d_name, &sub, AT_SYMLINK_NOFOLLOW) != 0 ? DT_REG
             : S_ISDIR(sub.st_mode)                                   ? DT_DIR
             : S_ISREG(sub.st_mode)                                   ? DT_REG
                                                                      : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (enter_(name)) level.items.push_back({std::string(name) + "/", true});
    } else if (type == DT_REG) {
      if (take_(name)) level.items.push_back({std::string(name), false});
    }
    // Links, FIFOs, sockets and devices are passed over.
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    entry.error = error;
    return false;
  }
  std::sort(level.items.begin(), level.items.end(),
            [](const Item& a, const Item& b) { return a.key < b.key; });
  levels_.push_back(std::move(level));
  return true;
}

bool TreeWalk::next(WalkEntry& entry) {
  if (!started_) {
    started_ = true;
    const int fd = open_directory(AT_FDCWD, top_.c_str(), true);
    if (fd < 0) {
      entry = WalkEntry{top_, nullptr, "", errno, false};
      return true;
    }
    if (!enter_directory(fd, top_, entry)) return true;
  }
  while (!levels_.empty()) {
    Level& level = levels_.back();
    if (level.next == level.items.size()) {
      levels_.pop_back();
      continue;
    }
    const Item& item = level.items[level.next++];
    if (!item.directory) {
      entry = WalkEntry{level.prefix + item.key, level.directory, item.key, 0, false};
      return true;
    }
    const std::string name = item.key.substr(0, item.key.size() - 1);
    const std::string path = level.prefix + name;
    const int fd = open_directory(level.directory->fd(), name.c_str(), false);
    if (fd < 0) {
      // A directory replaced by a link meanwhile is passed over, as links are.
      if (errno == ELOOP || errno == ENOTDIR) continue;
      entry = WalkEntry{path, nullptr, "", errno, false};
      return true;
    }
    if (!enter_directory(fd, path, entry)) return true;
  }
  return false;
}

}  // namespace scribo
