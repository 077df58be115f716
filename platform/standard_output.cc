#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/host_error.h"

namespace scribo {

void HostStandardOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HostError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace scribo
