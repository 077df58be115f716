// How fast a file's echo goes by on a terminal display, and the frames that pace it.
#pragma once

#include <algorithm>
#include <cstddef>

#include "host/display.h"

namespace scribo {

// The pace of a file's echo on a terminal, where the user watches it scroll past as on the PC:
// for the first `seconds` of each scan at most `bytes_per_frame` bytes a frame, then full speed.
struct EchoPace {
  double seconds;
  std::size_t bytes_per_frame;
};

// The program's own pace: one second at 250 bytes a frame, about 50 screens of a file.
inline constexpr EchoPace kWatchedEcho{1.0, 250};
// No paced time: the echo at full speed, which the benchmark measures the pacing against.
inline constexpr EchoPace kUnpacedEcho{0.0, 0};

// The frames of one paced echo, on a clock in seconds.
class EchoPacer {
 public:
  EchoPacer(EchoPace pace, double frame_seconds) : pace_(pace), frame_seconds_(frame_seconds) {}

  // The echo begins at `now`: the bytes of its first frame.
  std::size_t begin(double now) {
    start_ = frame_ = now;
    return pace_.seconds > 0 ? pace_.bytes_per_frame : Display::kUnpaced;
  }
  // The frame's bytes are used up at `now`: when the next frame begins (no later than `now`
  // when the echo is behind), or a negative time once the paced time is over.
  double next_frame(double now) {
    if (now - start_ >= pace_.seconds) return -1;
    frame_ = std::max(frame_ + frame_seconds_, now);
    return frame_;
  }
  std::size_t bytes_per_frame() const { return pace_.bytes_per_frame; }

 private:
  EchoPace pace_;
  double frame_seconds_;
  double start_ = 0;
  double frame_ = 0;
};

}  // namespace scribo
