// Drive C: on the POSIX file system: PC names found among the host's names, files and devices
// opened for reading.

#include "posix/host_files_posix.h"
#include "host/host_files.h"
#include "pc/ascii_text.h"
#include "pc/short_names.h"
#include "posix/descriptor_io.h"
#include "posix/host_descriptor.h"
#include "posix/interrupted_reads.h"
#include "posix/process_ends.h"
#include "posix/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>
#include <vector>

// Directory entries and file sizes beyond 32 bits are read by the 64-bit interfaces only: the
// 32-bit ones fail with EOVERFLOW, and a file would show as not found.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace scribo {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (capital(a[i]) != capital(b[i])) return false;
  }
  return true;
}

int open_retrying(int dir, const char* name, int flags) {
  for (;;) {
    const int fd = ::openat(dir, name, flags);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Whether `dir` holds `name` (of any kind) under exactly that spelling.
bool holds(int dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno != ENOENT) throw HostError(errno);
  return false;
}

// The names in a directory in byte order, "." and ".." left out; nullopt when the directory can
// be searched but not listed.
std::optional<std::vector<std::string>> list_directory(int dir) {
  const int fd = open_retrying(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES) return std::nullopt;
    throw HostError(errno);
  }
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    throw HostError(error);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(stream);
  if (error == EACCES) return std::nullopt;
  if (error != 0) throw HostError(error);
  std::sort(names.begin(), names.end());
  return names;
}

// The long name in `names` (in byte order) whose alias `component` is: the long names sharing
// a stem and an extension are numbered 1-9 in byte order.
std::optional<std::string> long_name_of(const std::vector<std::string>& names,
                                        const std::string& component) {
  std::map<AliasParts, int> counts;
  for (const std::string& name : names) {
    if (valid_short_name(name)) continue;
    const AliasParts parts = alias_parts(name);
    const int n = ++counts[parts];
    if (n <= kMostAliases && alias_name(parts, n) == component) return name;
  }
  return std::nullopt;
}

// The host name in `dir` that the canonical component stands for (`typed`: the same component
// with its letters as typed). In a directory that can be listed: the name itself, else the first
// in byte order that matches it ignoring case, else the long name whose alias it is. In one that
// can only be searched: the name as typed, in capitals or in small letters.
std::optional<std::string> find_entry(int dir, const std::string& component,
                                      const std::string& typed) {
  if (component == "." || component == ".." || component.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const bool capitals = holds(dir, component);
  if (capitals && typed == component) return component;
  const std::optional<std::vector<std::string>> names = list_directory(dir);
  if (!names) {
    if (typed != component && holds(dir, typed)) return typed;
    if (capitals) return component;
    const std::string small = small_letters(component);
    if (small != component && small != typed && holds(dir, small)) return small;
    return std::nullopt;
  }
  if (capitals) return component;
  for (const std::string& name : *names) {
    if (equal_ignoring_case(name, component)) return name;
  }
  return long_name_of(*names, component);
}

// Read a byte per request, as a device is: anything but a regular file or a directory.
bool reads_as_device(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// As find_entry; a component ending in a single "." (an empty extension) that is not found
// so is the name without it, as on the PC: "NAME." is the file NAME.
std::optional<std::string> find_component(int dir, const std::string& component,
                                          const std::string& typed) {
  std::optional<std::string> found = find_entry(dir, component, typed);
  const std::size_t n = component.size();
  if (found || n < 2 || component[n - 1] != '.' || component[n - 2] == '.') return found;
  return find_entry(dir, component.substr(0, n - 1), typed.substr(0, typed.size() - 1));
}

class PosixFile : public HostFile {
 public:
  PosixFile(int fd, bool device) : descriptor_(fd), device_(device) {}

  bool is_character_device() const override { return device_; }
  void switch_to_raw() override { descriptor_.switch_to_raw(); }

  std::size_t read(std::span<std::uint8_t> into) override {
    InterruptedReads interrupted;
    for (;;) {
      const ssize_t n = ::read(descriptor_.fd(), into.data(), into.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw HostError(errno);
      interrupted.note();
    }
  }

  void close() override { descriptor_.close(/*drain=*/false); }

 private:
  HostDescriptor descriptor_;
  bool device_;
};

// A regular file, read at given positions: the read-ahead layer keeps its own position, and
// its own count of interrupted reads.
class PosixPositionedFile : public PositionedFile {
 public:
  explicit PosixPositionedFile(int fd) : descriptor_(fd) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
    const ssize_t n =
        ::pread(descriptor_.fd(), into.data(), into.size(), static_cast<off_t>(offset));
    if (n < 0) throw HostError(errno);
    return static_cast<std::size_t>(n);
  }

  std::uint64_t size() override {
    struct stat st;
    if (::fstat(descriptor_.fd(), &st) != 0) throw HostError(errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void close() override { descriptor_.close(/*drain=*/false); }

 private:
  HostDescriptor descriptor_;
};

// The working directory's path from the root as the system writes it: capitals, "\"
// separators and no leading one ("" at the root); nullopt when the host cannot tell it.
std::optional<std::string> working_directory_name() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  if (path.empty() || path[0] != '/') return std::nullopt;  // not reachable from the root
  std::string out;
  for (char c : std::string_view(path).substr(1)) out += c == '/' ? '\\' : capital(c);
  return out;
}

std::size_t count_components(std::string_view path) {
  std::size_t n = 0;
  bool in_component = false;
  for (char c : path) {
    if (is_separator(c)) {
      in_component = false;
    } else if (!in_component) {
      in_component = true;
      ++n;
    }
  }
  return n;
}

class PosixFileSystem : public HostFileSystem {
 public:
  PosixFileSystem()
      : working_directory_(open_retrying(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (working_directory_.fd() >= 0) working_directory_name_ = working_directory_name();
  }

  char current_drive() override { return 'C'; }

  std::optional<std::string> current_directory(char drive) override {
    if (drive != 'C') return std::nullopt;
    return working_directory_name_;
  }

  std::unique_ptr<HostFile> open_for_reading(const HostFileName& name) override {
    const std::string_view canonical = name.canonical;
    // Only drive C exists; a name on any other is simply not found.
    if (canonical.size() < 3 || canonical.substr(0, 2) != "C:" || !is_separator(canonical[2])) {
      throw HostError(ENOENT);
    }
    const std::string_view typed =
        name.as_typed.size() == canonical.size() ? name.as_typed : canonical;
    struct Component {
      std::string name;
      std::string typed;
    };
    std::vector<Component> components;
    const std::size_t from_current = start_of_lookup(name);
    std::size_t start = 3;
    for (std::size_t i = 3; i <= canonical.size(); ++i) {
      if (i == canonical.size() || is_separator(canonical[i])) {
        if (start >= from_current) {
          components.push_back({std::string(canonical.substr(start, i - start)),
                                std::string(typed.substr(start, i - start))});
        }
        start = i + 1;
      }
    }

    HostDescriptor dir = starting_directory(canonical.substr(0, from_current));
    for (std::size_t k = 0; k + 1 < components.size(); ++k) {
      if (components[k].name.empty()) continue;
      const std::optional<std::string> found =
          find_component(dir.fd(), components[k].name, components[k].typed);
      if (!found) throw HostError::missing_directory();
      HostDescriptor next(
          open_retrying(dir.fd(), found->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (next.fd() < 0) {
        if (errno == ENOENT) throw HostError::missing_directory();
        throw HostError(errno);
      }
      dir = std::move(next);
    }
    // A name ending in a separator is the directory itself.
    if (components.empty() || components.back().name.empty()) throw HostError(EISDIR);
    const std::optional<std::string> found =
        find_component(dir.fd(), components.back().name, components.back().typed);
    if (!found) throw HostError(ENOENT);
    // A FIFO's open waits for its writer, as reading it would.
    HostDescriptor file(open_retrying(dir.fd(), found->c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) throw HostError(errno);
    struct stat st;
    if (::fstat(file.fd(), &st) != 0) throw HostError(errno);
    if (S_ISDIR(st.st_mode)) throw HostError(EISDIR);
    // A regular file that can be read at a position is read ahead; one that is a stream of its
    // own (the kernel's trace pipes, say) is read as asked.
    if (S_ISREG(st.st_mode) && ::lseek(file.fd(), 0, SEEK_CUR) >= 0) {
      // Reading leaves the access time alone where the owner may ask so; elsewhere it is kept
      // as the host keeps it.
#ifdef O_NOATIME
      const int flags = ::fcntl(file.fd(), F_GETFL);
      if (flags >= 0) ::fcntl(file.fd(), F_SETFL, flags | O_NOATIME);
#endif
      return read_ahead(std::make_unique<PosixPositionedFile>(file.release()));
    }
    return std::make_unique<PosixFile>(file.release(), reads_as_device(st));
  }

 private:
  // Where the lookup by name begins: after the part that comes from the working directory,
  // when the name has one and it is the working directory's own name or a part of it.
  std::size_t start_of_lookup(const HostFileName& name) const {
    const std::size_t n = name.from_current_directory;
    if (n <= 3 || n > name.canonical.size() || !working_directory_name_) return 3;
    std::string own = "C:\\";
    own += *working_directory_name_;
    own += '\\';
    if (own.compare(0, n, name.canonical, 0, n) != 0 || !is_separator(own[n - 1])) return 3;
    return n;
  }

  // The directory that `head` ("C:\" and the part of the name before the lookup) stands for:
  // the root, or the working directory or one above it, reached from the working directory
  // itself.
  HostDescriptor starting_directory(std::string_view head) const {
    if (head.size() <= 3) return open_directory(AT_FDCWD, "/");
    const std::size_t own = 4 + working_directory_name_->size();
    const std::size_t up = head.size() == own ? 0
                                              : count_components(*working_directory_name_) -
                                                    count_components(head.substr(3));
    HostDescriptor dir = open_directory(working_directory_.fd(), ".");
    for (std::size_t i = 0; i < up; ++i) dir = open_directory(dir.fd(), "..");
    return dir;
  }

  static HostDescriptor open_directory(int from, const char* name) {
    HostDescriptor dir(open_retrying(from, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd() < 0) throw HostError(errno);
    return dir;
  }

  HostDescriptor working_directory_;
  std::optional<std::string> working_directory_name_;
};

// Descriptor 0, borrowed: never switched to raw transfer, never closed.
class StandardInputFile : public HostFile {
 public:
  explicit StandardInputFile(bool device) : device_(device) {}
  bool is_character_device() const override { return device_; }
  void switch_to_raw() override {}
  std::size_t read(std::span<std::uint8_t> into) override {
    const ssize_t n = read_waiting(STDIN_FILENO, into.data(), into.size());
    if (n < 0) throw HostError(errno);
    return static_cast<std::size_t>(n);
  }
  void close() override {}

 private:
  bool device_;
};

}  // namespace

std::unique_ptr<HostFileSystem> make_posix_file_system() {
  return std::make_unique<PosixFileSystem>();
}

std::unique_ptr<HostFile> open_host_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw HostError(ENOENT);
  HostDescriptor file(open_retrying(AT_FDCWD, path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (file.fd() < 0) throw HostError(errno);
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) throw HostError(errno);
  if (S_ISDIR(st.st_mode)) throw HostError(EISDIR);
  return std::make_unique<PosixFile>(file.release(), reads_as_device(st));
}

std::unique_ptr<HostFile> open_walked_file(int directory, const std::string& name) {
  HostDescriptor file(open_retrying(directory, name.c_str(),
                                    O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.fd() < 0) {
    if (errno == ELOOP) return nullptr;  // a symbolic link now, which a walk does not follow
    throw HostError(errno);
  }
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) throw HostError(errno);
  if (S_ISDIR(st.st_mode)) throw HostError(EISDIR);
  if (!S_ISREG(st.st_mode)) return nullptr;
  ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(file.release(), false);
}

std::unique_ptr<HostFile> standard_input_file() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) throw HostError(errno);
  if (S_ISDIR(st.st_mode)) throw HostError(EISDIR);
  return std::make_unique<StandardInputFile>(reads_as_device(st));
}

}  // namespace scribo
