// Standard output itself, descriptor 1, as the console device writes it.
#pragma once

#include <string_view>

#include "host/standard_output.h"

namespace scribo {

// Standard output itself, descriptor 1.
class HostStandardOutput final : public StandardOutput {
 public:
  void write(std::string_view bytes) override;
};

}  // namespace scribo
