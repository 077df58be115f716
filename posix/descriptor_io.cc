// Whole writes and waiting reads on descriptors that may be non-blocking, retried through
// interruptions.

#include "posix/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace scribo {
namespace {

// Waits until `fd` is ready for `events`; 0, or the errno of poll's failure.
int wait_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int write_fully(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (const int error = wait_ready(fd, POLLOUT); error != 0) return error;
  }
  return 0;
}

ssize_t read_waiting(int fd, void* data, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, data, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (const int error = wait_ready(fd, POLLIN); error != 0) {
      errno = error;
      return -1;
    }
  }
}

std::size_t write_without_waiting(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) break;
    // No more than a pipe with room for one atomic write takes without blocking.
    const ssize_t w = ::write(fd, p + done, std::min<std::size_t>(n - done, PIPE_BUF));
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  return done;
}

}  // namespace scribo
