// Standard output written whole; a write that fails is a HostError.

#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/host_error.h"
#include "platform/process.h"

namespace scribo {

void HostStandardOutput::write(std::string_view bytes) {
  if (const int error = write_fully(STDOUT_FILENO, bytes.data(), bytes.size()); error != 0) {
    throw HostError(error);
  }
}

}  // namespace scribo
