/*
 * Opens host files for reading by PC-style names on drive C, and gives the working directory in a
 * similar form. A name is split at its separators and walked from the root, one directory
 * descriptor at a time; each component is matched against the real entries exactly, then ignoring
 * case, then by short alias. The opened file is wrapped in an object that holds its descriptor.
 * Failures while opening or reading travel as HostError, mostly carrying errno; a missing
 * directory on the way has an error of its own.
 */
#include "platform/host_files.h"
#include "platform/ascii_text.h"
#include "platform/host_descriptor.h"
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>
#include <vector>

namespace scribo {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Characters a short name may hold, besides its one ".".
bool short_name_character(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 32 || b > 126) return false;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?':
    case '\\':
    case '/':
    case '.':
      return false;
    default:
      return true;
  }
}

// At most eight characters, then optionally "." and at most three.
bool valid_short_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.size() > 8 || extension.size() > 3) return false;
  return std::all_of(base.begin(), base.end(), short_name_character) &&
         std::all_of(extension.begin(), extension.end(), short_name_character);
}

// The first `count` allowed characters of `text`, in capitals.
std::string allowed_prefix(std::string_view text, std::size_t count) {
  std::string out;
  for (char c : text) {
    if (out.size() == count) break;
    if (short_name_character(c)) out += capital(c);
  }
  return out;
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
    // Only an interrupted call is repeated; for any other failure the caller gets a negative
    // result and finds the reason in errno.
    const int fd = ::openat(dir, name, flags);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The names in a directory, "." and ".." left out.
std::vector<std::string> list_directory(int dir) {
  // The walk's descriptors are opened with O_PATH and cannot be read, so the directory is opened
  // again through ".". The stream then owns this second descriptor, and closing it leaves the
  // caller's open.
  const int fd = open_retrying(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw HostError(errno);
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw HostError(error);
  }
  std::vector<std::string> names;
  // readdir() returns null both at the end and on failure; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) throw HostError(error);
  // The order readdir() gives is arbitrary; sorting makes the case-blind match and the alias
  // numbers repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The host name in `dir` that the canonical component stands for: the name itself, else the
// first in byte order that matches it ignoring case, else the long name whose alias it is.
std::optional<std::string> find_entry(int dir, const std::string& component) {
  // A NUL inside the component would cut the C string short and look up a different name.
  if (component == "." || component == ".." || component.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  struct stat st;
  // An exact match needs no listing. A symbolic link counts by its own existence, even when its
  // target is missing.
  if (::fstatat(dir, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return component;
  if (errno != ENOENT) throw HostError(errno);

  const std::vector<std::string> names = list_directory(dir);  // in byte order
  // This pass finishes before any alias is tried, so a real file named meetin~1.txt wins over a
  // long name with the alias MEETIN~1.TXT.
  for (const std::string& name : names) {
    if (equal_ignoring_case(name, component)) return name;
  }
  // Aliases: the long names sharing a stem and an extension are numbered 1-9 in byte order.
  std::map<std::pair<std::string, std::string>, int> counts;
  for (const std::string& name : names) {
    // Names already in short form, in either case, use up no number.
    if (valid_short_name(name)) continue;
    const std::size_t dot = name.rfind('.');
    const std::string_view whole = name;
    const std::string stem = allowed_prefix(whole.substr(0, dot), 6);
    const std::string extension =
        dot == std::string::npos ? std::string() : allowed_prefix(whole.substr(dot + 1), 3);
    // Counted for every long name, matching or not: "meeting-a.txt" becomes MEETIN~1.TXT and
    // "meeting-b.txt" MEETIN~2.TXT. Adding an earlier name shifts the later numbers.
    const int n = ++counts[{stem, extension}];
    // A tenth name with the same parts gets no alias and is found only by its own name.
    if (n > 9) continue;
    std::string alias = stem + '~' + static_cast<char>('0' + n);
    if (!extension.empty()) alias += '.' + extension;
    // Aliases are in capitals and compared exactly, so the component must come in capitals to
    // match.
    if (alias == component) return name;
  }
  return std::nullopt;
}

class PosixFile : public HostFile {
 public:
  PosixFile(int fd, bool device) : descriptor_(fd), device_(device) {}

  bool is_character_device() const override { return device_; }
  void switch_to_raw() override { descriptor_.switch_to_raw(); }

  std::size_t read(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t n = ::read(descriptor_.fd(), into.data(), into.size());
      // May be fewer bytes than asked for; 0 is the end of the file, or an empty `into`.
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw HostError(errno);
    }
  }

  void close() override { descriptor_.close(/*drain=*/false); }

 private:
  HostDescriptor descriptor_;
  bool device_;
};

class PosixFileSystem : public HostFileSystem {
 public:
  char current_drive() override { return 'C'; }

  std::optional<std::string> current_directory(char drive) override {
    if (drive != 'C') return std::nullopt;
    std::string path(256, '\0');
    // ERANGE means the buffer is too small, so it doubles until the path fits.
    while (::getcwd(path.data(), path.size()) == nullptr) {
      if (errno != ERANGE) return std::nullopt;
      path.resize(path.size() * 2);
    }
    path.resize(path.find('\0'));
    std::string out;
    // The leading slash is dropped: /home/work becomes HOME\WORK, and the root an empty string.
    for (char c : std::string_view(path).substr(path.empty() ? 0 : 1)) {
      out += c == '/' ? '\\' : capital(c);
    }
    return out;
  }

  std::unique_ptr<HostFile> open_for_reading(std::string_view canonical) override {
    // Only drive C exists; a name on any other is simply not found.
    if (canonical.size() < 3 || canonical.substr(0, 2) != "C:" || !is_separator(canonical[2])) {
      throw HostError(ENOENT);
    }
    std::vector<std::string> components;
    std::size_t start = 3;
    // Running to i == size() stores the last component too. "C:\A\B.TXT" gives A and B.TXT; "C:\"
    // gives one empty component, so back() has an element to return.
    for (std::size_t i = 3; i <= canonical.size(); ++i) {
      if (i == canonical.size() || is_separator(canonical[i])) {
        components.emplace_back(canonical.substr(start, i - start));
        start = i + 1;
      }
    }

    HostDescriptor dir(open_retrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd() < 0) throw HostError(errno);
    for (std::size_t k = 0; k + 1 < components.size(); ++k) {
      // Doubled separators leave empty components, which are skipped.
      if (components[k].empty()) continue;
      const std::optional<std::string> name = find_entry(dir.fd(), components[k]);
      if (!name) throw HostError::missing_directory();
      HostDescriptor next(open_retrying(dir.fd(), name->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (next.fd() < 0) {
        // The entry was found but cannot be reached: a link to nothing, or a directory removed
        // since the lookup.
        if (errno == ENOENT) throw HostError::missing_directory();
        throw HostError(errno);
      }
      dir = std::move(next);
    }
    // A name ending in a separator is the directory itself.
    if (components.back().empty()) throw HostError(EISDIR);
    const std::optional<std::string> name = find_entry(dir.fd(), components.back());
    if (!name) throw HostError(ENOENT);
    // A FIFO's open waits for its writer, as reading it would.
    HostDescriptor file(open_retrying(dir.fd(), name->c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) throw HostError(errno);
    // Asked of the open descriptor, so the answer describes the file actually opened, with links
    // followed.
    struct stat st;
    if (::fstat(file.fd(), &st) != 0) throw HostError(errno);
    // A directory opens for reading without complaint, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) throw HostError(EISDIR);
    const bool device = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    return std::make_unique<PosixFile>(file.release(), device);
  }
};

}  // namespace

std::unique_ptr<HostFileSystem> make_posix_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace scribo
