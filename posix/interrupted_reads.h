// The bound on interrupted reads: a file system that is interrupted on every read of the same
// bytes is as good as a drive that is not ready.
#pragma once

#include <cerrno>

#include "host/host_error.h"

namespace scribo {

// Interrupted reads in a row of the same bytes, whatever the size of each, after which reading
// gives up.
inline constexpr int kMostInterruptedReads = 300;

// The interrupted reads in a row so far. A read that is not interrupted ends the row.
class InterruptedReads {
 public:
  // One more read was interrupted. Past the bound the drive is not ready: HostError(ENOMEDIUM),
  // and the row begins again for the retry.
  void note() {
    if (++count_ > kMostInterruptedReads) {
      count_ = 0;
      throw HostError(ENOMEDIUM);
    }
  }
  void end_row() { count_ = 0; }

 private:
  int count_ = 0;
};

}  // namespace scribo
