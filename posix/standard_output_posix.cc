// Standard output written whole; a write that fails is a HostError.

#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "host/host_error.h"
#include "posix/descriptor_io.h"
#include "posix/process_ends.h"
#include "posix/standard_output_posix.h"

namespace scribo {

void HostStandardOutput::write(std::string_view bytes) {
  if (const int error = write_fully(STDOUT_FILENO, bytes.data(), bytes.size()); error != 0) {
    throw HostError(error);
  }
}

}  // namespace scribo
