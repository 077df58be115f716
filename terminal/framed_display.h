// The display of a terminal drawn a frame at a time, shared by the Linux terminal and the browser
// page.
#pragma once

#include <cstddef>
#include <string>

#include "host/display.h"
#include "terminal/echo_pace.h"
#include "terminal/terminal_profile.h"
#include "terminal/terminal_renderer.h"

namespace scribo {

// The screen model on a terminal, a frame at a time: drawn at most once a frame while output
// goes on, at once before a key wait, a pause or the end, and the echo of a file paced a frame
// of bytes at a time at the pace its host was given. A host adds how a frame reaches its
// terminal and how it sleeps.
class FramedDisplay : public Display {
 public:
  void changed(const ScreenModel& screen) override {
    screen_ = &screen;
    if (seconds_now() - last_frame_ >= TerminalRenderer::kFrameSeconds) draw(screen);
  }
  void flush(const ScreenModel& screen) override {
    screen_ = &screen;
    draw(screen);
  }
  void before_clear(const ScreenModel& screen) override { screen_ = &screen; }
  // The bell rings with the next frame: a file full of bells costs no write per byte, and
  // many bells within one frame are one sound anyway.
  void bell() override { bell_pending_ = true; }
  void pause_ms(int ms) override;
  void finish(const ScreenModel& screen) override;

  std::size_t echo_begin() override { return pacer_.begin(seconds_now()); }
  std::size_t echo_pause(const ScreenModel& screen) override;
  void echo_end(const ScreenModel& screen) override { flush(screen); }

  // Seconds on the monotonic clock.
  static double seconds_now();

 protected:
  FramedDisplay(const TerminalProfile& profile, EchoPace pace);

  // Draws the latest screen again, if there is one yet.
  void redraw() {
    if (screen_ != nullptr) draw(*screen_);
  }
  TerminalRenderer& renderer() { return renderer_; }

 private:
  // Appends to `frame` what goes before the screen's own bytes; nothing by default.
  virtual void begin_frame(std::string& /*frame*/) {}
  // Sends `frame` (possibly empty) for `screen` to the terminal.
  virtual void write_frame(const ScreenModel& screen, const std::string& frame) = 0;
  // Waits until `deadline` on the monotonic clock.
  virtual void sleep_until(double deadline) = 0;

  void draw(const ScreenModel& screen);

  TerminalRenderer renderer_;
  EchoPacer pacer_;
  std::string frame_;
  const ScreenModel* screen_ = nullptr;
  double last_frame_ = 0;
  bool finished_ = false;
  bool bell_pending_ = false;
};

}  // namespace scribo
