// Switching a descriptor to raw transfer and closing it with its modes restored.

#include "posix/host_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/host_error.h"
#include "posix/process_ends.h"

namespace scribo {

HostDescriptor::HostDescriptor(HostDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      raw_(std::exchange(other.raw_, false)),
      kept_(std::exchange(other.kept_, -1)),
      saved_(other.saved_) {}

HostDescriptor& HostDescriptor::operator=(HostDescriptor&& other) noexcept {
  if (this != &other) {
    close_quietly();
    fd_ = std::exchange(other.fd_, -1);
    raw_ = std::exchange(other.raw_, false);
    kept_ = std::exchange(other.kept_, -1);
    saved_ = other.saved_;
  }
  return *this;
}

int HostDescriptor::release() {
  raw_ = false;
  let_go_terminal(std::exchange(kept_, -1));
  return std::exchange(fd_, -1);
}

void HostDescriptor::close_quietly() noexcept {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return;
  if (raw_) ::tcsetattr(fd, TCSANOW, &saved_);
  let_go_terminal(std::exchange(kept_, -1));
  ::close(fd);
}

void HostDescriptor::switch_to_raw() {
  if (!::isatty(fd_)) return;
  if (::tcgetattr(fd_, &saved_) != 0) throw HostError(errno);
  termios raw = saved_;
  ::cfmakeraw(&raw);
  // Kept before it is switched, so that a signal in between still puts it back.
  kept_ = keep_terminal_modes(fd_, saved_);
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
    const int error = errno;
    let_go_terminal(std::exchange(kept_, -1));
    throw HostError(error);
  }
  raw_ = true;
}

void HostDescriptor::close(bool drain) {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return;
  int error = 0;
  if (raw_ && ::tcsetattr(fd, drain ? TCSADRAIN : TCSANOW, &saved_) != 0) error = errno;
  let_go_terminal(std::exchange(kept_, -1));
  // The descriptor is gone after close() even when it reports EINTR.
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) throw HostError(error);
}

}  // namespace scribo
