// The walk: each directory listed whole and sorted, then its files handed out and its
// directories entered in that order, one open descriptor per level.

#include "posix/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  Level level{directory, path.back() == '/' ? path : path + "/", st.st_dev, st.st_ino, {}, {}, 0};
  auto take = [&level](std::string_view name, bool is_directory) {
    level.items.push_back({static_cast<std::uint32_t>(level.names.size()),
                           static_cast<std::uint16_t>(name.size()), is_directory});
    level.names += name;
  };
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
      if (enter_(name)) take(name, true);
    } else if (type == DT_REG) {
      if (take_(name)) take(name, false);
    }
    // Links, FIFOs, sockets and devices are passed over.
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    entry.error = error;
    return false;
  }
  // In the byte order of the paths: a directory's name sorts as if a "/" followed it, the
  // first byte of every path below it.
  std::sort(level.items.begin(), level.items.end(), [&level](const Item& a, const Item& b) {
    const std::string_view x = level.name(a), y = level.name(b);
    const std::size_t common = std::min(x.size(), y.size());
    if (const int c = std::memcmp(x.data(), y.data(), common); c != 0) return c < 0;
    auto after = [common](std::string_view name, bool directory) {
      return common < name.size() ? static_cast<unsigned char>(name[common])
             : directory          ? int{'/'}
                                  : -1;
    };
    return after(x, a.directory) < after(y, b.directory);
  });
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
    const std::string name(level.name(item));
    std::string path = level.prefix + name;
    if (!item.directory) {
      entry = WalkEntry{std::move(path), level.directory, name, 0, false};
      return true;
    }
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
