// What the tests need of the host beyond a file system, and what to say when a chroot lacks it.
#pragma once

// A chroot has no /proc, no pseudo-terminals and no /dev/fd until they are mounted; a test that
// needs one fails saying which is missing and how to mount it, not just that a call failed.

#include <string.h>
#include <sys/stat.h>

#include <string>

namespace scribo::host_needs {

// Why no pseudo-terminal could be opened (error is the errno of openpty or posix_openpt).
inline std::string no_pseudo_terminal(int error) {
  return std::string("no pseudo-terminal (") + ::strerror(error) +
         "): a chroot needs a devpts instance on /dev/pts "
         "(mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts; /dev/ptmx -> pts/ptmx)";
}

// Empty where /proc is mounted, else what to do about it.
inline std::string proc_missing() {
  struct stat st {};
  if (::stat("/proc/self/stat", &st) == 0) return "";
  return "/proc is not mounted: a chroot needs it (mount -t proc proc /proc)";
}

}  // namespace scribo::host_needs
