// A pseudo-terminal for the unit tests of terminal devices.
#pragma once

// A pseudo-terminal for tests of terminal devices: the master side the test talks through, and
// one descriptor on the terminal side to watch its modes with; both closed at the end.

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/harness/host_needs.h"

namespace scribo::test_support {

class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      error_ = errno;
      return;
    }
    name_ = ::ptsname(master_);
    watch_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
    if (watch_ < 0) error_ = errno;
  }
  ~PtyPair() {
    if (watch_ >= 0) ::close(watch_);
    if (master_ >= 0) ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ready() const { return master_ >= 0 && watch_ >= 0; }
  // Why it is not ready.
  std::string why() const { return host_needs::no_pseudo_terminal(error_); }
  int master() const { return master_; }
  int watch() const { return watch_; }
  // The terminal side's path, as a program opens it.
  const std::string& name() const { return name_; }

 private:
  int master_ = -1;
  int watch_ = -1;
  std::string name_;
  int error_ = 0;
};

}  // namespace scribo::test_support
