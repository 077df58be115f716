// The interface through which the console's screen model reaches a display.
#pragma once

#include <cstddef>
#include <limits>

namespace scribo {

class ScreenModel;

// Where the screen model is shown: a terminal, or the snapshots of headless mode.
class Display {
 public:
  // An echo allowance without limit: the echo is not paced.
  static constexpr std::size_t kUnpaced = std::numeric_limits<std::size_t>::max();

  virtual ~Display() = default;
  // The model has changed; a paced display draws when its frame interval has passed.
  virtual void changed(const ScreenModel& screen) = 0;
  // Draw everything now: the program is about to wait for a key, pause or end.
  virtual void flush(const ScreenModel& screen) = 0;
  // The whole screen is about to be blanked.
  virtual void before_clear(const ScreenModel& screen) = 0;
  virtual void bell() = 0;
  // A pause of about `ms` milliseconds, drawn first (none at all in headless mode).
  virtual void pause_ms(int ms) = 0;
  // The run is over: show the last screen and hand the terminal back. Safe to call twice.
  virtual void finish(const ScreenModel& screen) = 0;

  // The echo of a file while it is scanned. A display where the user watches it may pace it:
  // `echo_begin` and `echo_pause` give the bytes of the echo that may be written before
  // `echo_pause` is called again, which draws them and waits for the next frame; `echo_end`
  // draws the last of it. A display that does not pace leaves the allowance without limit.
  virtual std::size_t echo_begin() { return kUnpaced; }
  virtual std::size_t echo_pause(const ScreenModel&) { return kUnpaced; }
  virtual void echo_end(const ScreenModel&) {}
  // One piece of the echo is written between these two: meanwhile the program neither reads nor
  // waits, so a display may hold back what it writes out and write it all at the piece's end.
  virtual void echo_piece_begin() {}
  virtual void echo_piece_end() {}
};

}  // namespace scribo
