// Standard output as the console device (CONS) writes it.
#pragma once

#include <string_view>

namespace scribo {

// The operating system's standard output as the console device (CONS) writes it: the bytes as
// they are, beside whatever the display shows.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // Writes every byte; throws HostError when the output refuses them.
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace scribo
