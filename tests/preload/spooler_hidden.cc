// A host without the print spooler's client library, for the whole-program tests: preloaded
// into the program (LD_PRELOAD), it makes every dlopen of libcups fail as if the library were
// not installed, and lets every other library load as usual. No mount namespace, no root: it
// works in a plain chroot too. Each name it refuses is appended, one a line, to the file that
// SCRIBO_REFUSED_LIBRARIES names, so that a test can tell the program really asked.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_spooler_library(const char* file) {
  if (file == nullptr) return false;
  const char* slash = std::strrchr(file, '/');
  const char* name = slash == nullptr ? file : slash + 1;
  return std::strncmp(name, "libcups.so", std::strlen("libcups.so")) == 0;
}

void note_refused(const char* file) {
  const char* log = std::getenv("SCRIBO_REFUSED_LIBRARIES");
  if (log == nullptr || *log == '\0') return;
  if (std::FILE* out = std::fopen(log, "a")) {
    std::fprintf(out, "%s\n", file);
    std::fclose(out);
  }
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept {
  if (is_spooler_library(file)) {
    note_refused(file);
    return nullptr;
  }
  using Loader = void* (*)(const char*, int);
  static const auto real = reinterpret_cast<Loader>(::dlsym(RTLD_NEXT, "dlopen"));
  return real == nullptr ? nullptr : real(file, mode);
}
