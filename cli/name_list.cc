// The list read a large block at a time and cut at its NULs; it is never held whole.

#include "cli/name_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/descriptor_io.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

NameList::NameList(const std::string& path) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    // Descriptor 0 holds /dev/null in place of the standard input that was closed.
    if (closed_at_start(STDIN_FILENO)) error_ = EBADF;
    return;
  }
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error_ = errno;
  owned_ = fd_ >= 0;
}

NameList::~NameList() {
  if (owned_) ::close(fd_);
}

bool NameList::fill() {
  if (ended_ || error_ != 0) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::size_t held = buffer_.size();
  buffer_.resize(held + kReadBytes);
  const ssize_t n = read_waiting(fd_, buffer_.data() + held, kReadBytes);
  if (n < 0) {
    error_ = errno;
    buffer_.resize(held);
    return false;
  }
  buffer_.resize(held + static_cast<std::size_t>(n));
  if (n == 0) ended_ = true;
  return n > 0;
}

bool NameList::next(std::string& name) {
  for (;;) {
    const std::size_t end = buffer_.find('\0', at_);
    if (end != std::string::npos) {
      name.assign(buffer_, at_, end - at_);
      at_ = end + 1;
      ++number_;
      return true;
    }
    if (!fill()) break;
  }
  if (error_ != 0 || at_ == buffer_.size()) return false;
  name.assign(buffer_, at_, std::string::npos);  // the last name, without its NUL
  at_ = buffer_.size();
  ++number_;
  return true;
}

}  // namespace scribo
