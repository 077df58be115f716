// Names of any bytes: their canonical names against a component-by-component model of the rules
// kept here, the canonical name of a canonical name being itself, the open of a channel giving
// only the codes the name calls for, and, in a small tree of real files, the host file that a
// canonical name reaches being exactly the one its components denote: the tree is the working
// directory of the host file system, beside a sibling that differs only in letter case.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "devices/canonical_name.h"
#include "devices/channels.h"
#include "errors/error_code.h"
#include "host/host_files.h"
#include "posix/host_files_posix.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view name) {
  std::fprintf(stderr, "name '");
  for (unsigned char c : name) {
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fprintf(stderr, "': %s\n", what);
  std::abort();
}

bool separator(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool refused(unsigned char c) {
  return c < 32 || c > 126 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

// --- The rules, one component at a time ---------------------------------------------------------

using Outcome = std::variant<std::string, int>;  // the canonical name, or the error code

Outcome model_canonical(std::string_view typed, char current_drive,
                        const std::map<char, std::string>& directories) {
  std::string name;
  for (char c : typed) name += upper(c);
  std::size_t i = 0;
  char drive = current_drive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = name[0];
    i = 2;
  }
  // Components with the separator typed after each (0 for none).
  struct Part {
    std::string text;
    char sep;
  };
  std::vector<Part> stack;
  char root = '\\';
  if (i == name.size() || !separator(name[i])) {
    const auto it = directories.find(drive);
    if (it == directories.end()) return 68;
    std::string_view dir = it->second;
    while (!dir.empty()) {
      const std::size_t cut = dir.find('\\');
      stack.push_back({std::string(dir.substr(0, cut)), '\\'});
      dir = cut == std::string_view::npos ? std::string_view() : dir.substr(cut + 1);
    }
  } else {
    root = name[i++];
  }
  auto length = [&] {
    std::size_t n = 3;
    for (const Part& p : stack) n += p.text.size() + 1;
    return n;
  };
  if (length() > scribo::kMaxCanonicalName) return 64;

  const std::string_view rest = std::string_view(name).substr(i);
  for (char c : rest) {
    if (refused(static_cast<unsigned char>(c))) return 64;
  }
  bool pattern = false;
  std::size_t from = 0;
  for (;;) {
    std::size_t cut = from;
    while (cut < rest.size() && !separator(rest[cut])) ++cut;
    const std::string c(rest.substr(from, cut - from));
    const char sep = cut < rest.size() ? rest[cut] : 0;
    const std::size_t base = length();
    if (c == ".") {
      if (base + 1 > scribo::kMaxCanonicalName) return 64;
    } else if (c == "..") {
      if (base + 2 > scribo::kMaxCanonicalName || stack.empty()) return 64;
      stack.pop_back();
    } else if (!(c.empty() && sep == 0)) {
      std::string formed;
      if (c.rfind("..", 0) == 0) return 64;
      const std::size_t dot = c.find('.');
      if (dot != std::string::npos && dot <= 8) {
        if (c.find('.', dot + 1) != std::string::npos) return 64;
        formed = c;
      } else if (c.size() <= 8) {
        formed = c;
      } else {
        if (c.find('.', 8) != std::string::npos) return 64;
        formed = c.substr(0, 8) + "." + c.substr(8);
      }
      if (formed.find_first_of("*?") != std::string::npos) pattern = true;
      if (base + formed.size() + (sep != 0) > scribo::kMaxCanonicalName) return 64;
      stack.push_back({formed, sep});
    }
    if (sep == 0) break;
    from = cut + 1;
  }
  if (pattern) return 64;
  std::string out{drive, ':', root};
  for (const Part& p : stack) {
    out += p.text;
    if (p.sep != 0) out += p.sep;
  }
  return out;
}

// --- A tree of real files
// ---------------------------------------------------------------------------

// Host names, "/" ending a directory; each file holds its own path.
constexpr const char* kTree[] = {
    "docs/",
    "docs/report.txt",
    "docs/REPORT.TXT",
    "docs/Notes.Txt",
    "docs/notes.txt",
    "docs/meeting-notes.txt",
    "docs/meeting-plans.txt",
    "docs/meeting.txt",
    "docs/a b.txt",
    "docs/longname123",
    "docs/x.y.z",
    "docs/.hidden",
    "docs/big data.json",
    "docs/ABCDEFGH.IJ",
    "docs/sub/",
    "docs/sub/inner.doc",
    "Mixed/",
    "Mixed/deep/",
    "Mixed/deep/file",
    "top.txt",
};

struct Sandbox {
  std::string host;       // "/tmp/Sf123456"
  std::string decoy;      // "/tmp/SF123456", empty: what the name reaches when looked up by name
  std::string canonical;  // "C:\TMP\SF123456"
  std::unique_ptr<scribo::HostFileSystem> files;  // with the sandbox as its working directory

  Sandbox() {
    for (int n = getpid() % 1000000;; ++n) {
      char path[32];
      std::snprintf(path, sizeof path, "/tmp/SF%06d", n % 1000000);
      if (::mkdir(path, 0700) != 0) {
        if (errno != EEXIST) std::abort();
        continue;
      }
      decoy = path;
      path[6] = 'f';
      if (::mkdir(path, 0700) == 0) {
        host = path;
        break;
      }
      const int error = errno;
      ::rmdir(decoy.c_str());
      if (error != EEXIST) std::abort();
    }
    for (std::string_view entry : kTree) {
      const std::string path = host + "/" + std::string(entry);
      if (entry.back() == '/') {
        if (::mkdir(path.c_str(), 0700) != 0) std::abort();
        continue;
      }
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0 || ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size()))
        std::abort();
      ::close(fd);
    }
    canonical = "C:";
    for (char c : host) canonical += c == '/' ? '\\' : upper(c);
    const int back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || ::chdir(host.c_str()) != 0) std::abort();
    files = scribo::make_posix_file_system();
    if (::fchdir(back) != 0) std::abort();
    ::close(back);
    if (files->current_directory('C') != canonical.substr(3)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(instance().host, ignored);
      std::filesystem::remove_all(instance().decoy, ignored);
    });
  }
  static Sandbox& instance() {
    static Sandbox sandbox;
    return sandbox;
  }
};

bool short_character(char c) {
  return !refused(static_cast<unsigned char>(c)) && c != '*' && c != '?' && !separator(c) &&
         c != '.';
}

bool valid_short(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  return stem.size() <= 8 && ext.size() <= 3 &&
         std::all_of(stem.begin(), stem.end(), short_character) &&
         std::all_of(ext.begin(), ext.end(), short_character);
}

// The first `count` characters a short name allows, in capitals; blanks too unless left out.
std::string allowed(std::string_view text, std::size_t count, bool blanks) {
  std::string out;
  for (char c : text) {
    if (out.size() < count && short_character(c) && (blanks || c != ' ')) out += upper(c);
  }
  return out;
}

using Tree = std::span<const char* const>;

// The names of the tree's directory `dir` ("" for the top), in byte order.
std::vector<std::string> names_in(Tree tree, const std::string& dir) {
  std::vector<std::string> names;
  for (std::string_view entry : tree) {
    if (entry.back() == '/') entry.remove_suffix(1);
    if (entry.size() <= dir.size() || entry.substr(0, dir.size()) != dir) continue;
    const std::string_view rest = entry.substr(dir.size());
    if (rest.find('/') == std::string_view::npos) names.emplace_back(rest);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool is_directory(Tree tree, const std::string& path) {
  for (std::string_view entry : tree) {
    if (entry.back() == '/' && entry.substr(0, entry.size() - 1) == path) return true;
  }
  return false;
}

// Exact name, else the first that differs only in letter case, else the long name of the alias.
std::optional<std::string> find_in(Tree tree, const std::string& dir,
                                   const std::string& component) {
  const std::vector<std::string> names = names_in(tree, dir);
  for (const std::string& n : names) {
    if (n == component) return n;
  }
  for (const std::string& n : names) {
    std::string u;
    for (char c : n) u += upper(c);
    if (u == component) return n;
  }
  std::map<std::string, int> counts;
  for (const std::string& n : names) {
    if (valid_short(n)) continue;
    const std::size_t dot = n.rfind('.');
    const std::string stem = allowed(std::string_view(n).substr(0, dot), 6, false);
    const std::string ext =
        dot == std::string::npos ? "" : allowed(std::string_view(n).substr(dot + 1), 3, true);
    const int k = ++counts[stem + "." + ext];
    if (k > 9) continue;
    std::string alias = stem + "~" + static_cast<char>('0' + k);
    if (!ext.empty()) alias += "." + ext;
    if (alias == component) return n;
  }
  return std::nullopt;
}

// As find_in; a component ending in a single "." not found so is the name without it.
std::optional<std::string> find_component(Tree tree, const std::string& dir,
                                          const std::string& component) {
  std::optional<std::string> found = find_in(tree, dir, component);
  const std::size_t n = component.size();
  if (found || n < 2 || component[n - 1] != '.' || component[n - 2] == '.') return found;
  return find_in(tree, dir, component.substr(0, n - 1));
}

enum class HostResult { kFile, kNoDirectory, kNotFound, kIsDirectory };

// Opens a canonical name inside the sandbox and checks what it reaches: the tree when the name
// comes from the working directory, the empty sibling when the sandbox is looked up by name.
void check_host(const scribo::CanonicalName& name, std::string_view typed) {
  const Sandbox& box = Sandbox::instance();
  const std::string& canonical = name.text;
  const Tree tree = name.from_current_directory > box.canonical.size() ? Tree(kTree) : Tree();
  std::string normal = canonical;
  std::replace(normal.begin(), normal.end(), '/', '\\');
  if (normal.rfind(box.canonical, 0) != 0) return;  // outside the tree: not touched
  std::string_view rest = std::string_view(normal).substr(box.canonical.size());
  if (!rest.empty() && rest[0] != '\\') return;  // a sibling of the sandbox
  if (!rest.empty()) rest.remove_prefix(1);

  std::vector<std::string> parts;
  while (true) {
    const std::size_t cut = rest.find('\\');
    parts.emplace_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  HostResult want = HostResult::kFile;
  std::string path;  // host path below the sandbox
  for (std::size_t k = 0; k + 1 < parts.size() && want == HostResult::kFile; ++k) {
    if (parts[k].empty()) continue;
    const std::optional<std::string> n =
        find_component(tree, path.empty() ? "" : path + "/", parts[k]);
    if (!n || !is_directory(tree, path.empty() ? *n : path + "/" + *n)) {
      want = HostResult::kNoDirectory;
    } else {
      path = path.empty() ? *n : path + "/" + *n;
    }
  }
  if (want == HostResult::kFile) {
    if (parts.back().empty()) {
      want = HostResult::kIsDirectory;
    } else if (const std::optional<std::string> n =
                   find_component(tree, path.empty() ? "" : path + "/", parts.back())) {
      path = path.empty() ? *n : path + "/" + *n;
      if (is_directory(tree, path)) want = HostResult::kIsDirectory;
    } else {
      want = HostResult::kNotFound;
    }
  }

  HostResult got = HostResult::kFile;
  std::string content;
  try {
    std::unique_ptr<scribo::HostFile> file =
        box.files->open_for_reading({name.text, name.as_typed, name.from_current_directory});
    std::uint8_t buffer[128];
    const std::size_t n = file->read(buffer);
    content.assign(reinterpret_cast<const char*>(buffer), n);
    file->close();
  } catch (const scribo::HostError& e) {
    if (e.directory_missing() || e.error() == ENOTDIR) {
      got = HostResult::kNoDirectory;
    } else if (e.error() == ENOENT) {
      got = HostResult::kNotFound;
    } else if (e.error() == EISDIR) {
      got = HostResult::kIsDirectory;
    } else {
      fail("unexpected host error", typed);
    }
  }
  if (got != want) fail("the host answers differently from the tree", typed);
  if (got == HostResult::kFile && content != path) fail("opened another file", typed);
}

// --- Opening a channel on the name ---------------------------------------------------------------

// The code opening the name must give on the fake host (which holds no files), 0 for success.
int model_open(std::string_view name, bool output, const Outcome& canonical) {
  if (name.empty()) return 52;
  if (name.size() >= 5 && name[4] == ':') {
    std::string four;
    for (char c : name.substr(0, 4)) four += upper(c);
    if (four == "KYBD") return output ? 54 : 0;
    if (four == "SCRN" || four == "CONS") return output ? 0 : 54;
    if (four == "COM1" || four == "COM2" || four == "PIPE") return 68;
    if (four == "LPT1" || four == "LPT2" || four == "LPT3") {
      if (!output) return 54;
      std::string option;
      for (char c : name.substr(5)) {
        if (c != ' ') option += upper(c);
      }
      const std::size_t first = name.find_first_not_of(' ', 5);
      const std::size_t last = name.find_last_not_of(' ');
      const bool one_word = option.empty() || last - first + 1 == option.size();
      return option.empty() || (option == "BIN" && one_word) ? 0 : 64;
    }
  }
  if (const int* code = std::get_if<int>(&canonical)) return *code;
  return output ? 54 : 53;
}

// The current directories to try: the root, short, deep, and one leaving 15 characters.
const char* const kDirectories[] = {
    "",
    "DOCS",
    "A\\B\\C",
    ("VERYLONG.DIR\\SECOND.DIR\\THIRD.DIR\\FOURTH.DIR\\FIFTH.DIR\\SIXTH.DIR\\SEVENTH.DIR\\"
     "EIGHTH.DIR\\NINTH.DIR\\TENTH.DIR\\AB"),
};

}  // namespace

// Input: one byte choosing the current directory (and the channel mode), then the name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int choice = data[0] % 5;
  const bool output = (data[0] & 0x80) != 0;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);

  scribo::test_support::FakeFileSystem fake;
  scribo::HostFileSystem* files = &fake;
  std::map<char, std::string> directories;
  if (choice < 4) {
    fake.directories = {{'C', kDirectories[choice]}, {'A', "DATA"}};
    directories = fake.directories;
  } else {
    files = Sandbox::instance().files.get();
    directories = {{'C', Sandbox::instance().canonical.substr(3)}};
  }

  const Outcome want = model_canonical(name, 'C', directories);
  Outcome got;
  try {
    got = scribo::canonical_name(name, *files);
  } catch (const scribo::ErrorRaised& e) {
    got = e.code();
  }
  if (got != want) {
    if (const std::string* s = std::get_if<std::string>(&got)) {
      std::fprintf(stderr, "got '%s'\n", s->c_str());
    } else {
      std::fprintf(stderr, "got error %d\n", std::get<int>(got));
    }
    if (const std::string* s = std::get_if<std::string>(&want)) {
      std::fprintf(stderr, "want '%s'\n", s->c_str());
    } else {
      std::fprintf(stderr, "want error %d\n", std::get<int>(want));
    }
    fail("canonical name differs from the rules", name);
  }
  if (const std::string* canonical = std::get_if<std::string>(&got)) {
    if (canonical->size() > scribo::kMaxCanonicalName) fail("longer than 129", name);
    std::string again;
    try {
      again = scribo::canonical_name(*canonical, *files);
    } catch (const scribo::ErrorRaised&) {
      fail("its canonical name is refused", name);
    }
    if (again != *canonical) fail("canonical name of the canonical name differs", name);
    // The spelling as typed differs from the canonical name in letter case only, and the part
    // from the current directory is a whole-component start of it.
    const scribo::CanonicalName full = scribo::resolve_name(name, *files);
    std::string capitals;
    for (char c : full.as_typed) capitals += upper(c);
    if (capitals != *canonical) fail("the spelling as typed is another name", name);
    if (full.from_current_directory > canonical->size() ||
        (full.from_current_directory != 0 &&
         !separator((*canonical)[full.from_current_directory - 1]))) {
      fail("the current directory's part ends inside a component", name);
    }
    if (choice == 4) check_host(full, name);
  }

  if (choice < 4) {
    scribo::test_support::FakeConsole console;
    scribo::test_support::FakePrinters printers;
    scribo::test_support::FakeStandardOutput standard_output;
    scribo::Channels channels(console.console, fake, printers, standard_output);
    int code = 0;
    try {
      channels.open_channel(1, name,
                            output ? scribo::ChannelMode::kOutput : scribo::ChannelMode::kInput);
    } catch (const scribo::ErrorRaised& e) {
      code = e.code();
    }
    if (code != model_open(name, output, want)) {
      std::fprintf(stderr, "open gave %d, want %d\n", code, model_open(name, output, want));
      fail("open_channel code", name);
    }
    if ((code == 0) != (channels.record(1) != nullptr)) fail("channel state after open", name);
    channels.close_all();
  }
  return 0;
}
