// An open descriptor of a file or device whose terminal modes, once switched to raw, are put
// back at every end.
#pragma once

#include <termios.h>

namespace scribo {

// An open descriptor of the host that may be a terminal: switched to raw transfer on request,
// its modes put back when it is closed, and by every end of the program while it is open.
class HostDescriptor {
 public:
  explicit HostDescriptor(int fd = -1) : fd_(fd) {}
  ~HostDescriptor() { close_quietly(); }  // when close() was not called
  HostDescriptor(HostDescriptor&& other) noexcept;
  HostDescriptor& operator=(HostDescriptor&& other) noexcept;
  HostDescriptor(const HostDescriptor&) = delete;
  HostDescriptor& operator=(const HostDescriptor&) = delete;

  int fd() const { return fd_; }
  // Hands the descriptor over unclosed, its modes as they are now.
  int release();
  // A terminal passes every byte through untouched until it is closed; any other descriptor
  // is left as it is. Throws HostError.
  void switch_to_raw();
  // Puts a terminal's modes back (once its output has drained, when `drain`) and closes.
  // Throws HostError; the descriptor is gone either way.
  void close(bool drain);

 private:
  void close_quietly() noexcept;

  int fd_;
  bool raw_ = false;
  int kept_ = -1;  // its entry among the terminals put back at every end
  termios saved_{};
};

}  // namespace scribo
