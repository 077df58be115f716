#pragma once

#include <termios.h>

namespace scribo {

// An open descriptor of the host that may be a terminal: switched to raw transfer on request,
// its modes put back when it is closed, and by every end of the program while it is open.
class HostDescriptor {
 public:
  explicit HostDescriptor(int fd) : fd_(fd) {}
  ~HostDescriptor();  // restores and closes quietly when close() was not called
  HostDescriptor(const HostDescriptor&) = delete;
  HostDescriptor& operator=(const HostDescriptor&) = delete;

  int fd() const { return fd_; }
  // A terminal passes every byte through untouched until it is closed; any other descriptor
  // is left as it is. Throws HostError.
  void switch_to_raw();
  // Puts a terminal's modes back (once its output has drained, when `drain`) and closes.
  // Throws HostError; the descriptor is gone either way.
  void close(bool drain);

 private:
  int fd_;
  bool raw_ = false;
  int kept_ = -1;  // its entry among the terminals put back at every end
  termios saved_{};
};

}  // namespace scribo
