#pragma once

namespace scribo {

class ScreenModel;

// Where the screen model is shown: a terminal, or the snapshots of headless mode.
class Display {
 public:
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
};

}  // namespace scribo
