// A framed display's frames, pauses and paced echo.

#include "terminal/framed_display.h"

#include <ctime>

namespace scribo {

FramedDisplay::FramedDisplay(const TerminalProfile& profile, EchoPace pace)
    : renderer_(profile), pacer_(pace, TerminalRenderer::kFrameSeconds) {
  frame_.reserve(64 * 1024);
}

double FramedDisplay::seconds_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void FramedDisplay::pause_ms(int ms) {
  redraw();
  // The deadline is taken after the redraw, so drawing time does not shorten the pause; 250 ms
  // adds 0.25 s.
  sleep_until(seconds_now() + ms / 1000.0);
}

void FramedDisplay::finish(const ScreenModel& screen) {
  if (finished_) return;
  draw(screen);
  // Set only after the draw, which returns at once when this is true and would lose the last
  // screen.
  finished_ = true;
}

std::size_t FramedDisplay::echo_pause(const ScreenModel& screen) {
  screen_ = &screen;
  // Fixed before drawing, so the time the draw takes comes out of the frame instead of lengthening
  // it.
  const double next = pacer_.next_frame(seconds_now());
  if (next < 0) return kUnpaced;
  draw(screen);
  sleep_until(next);
  return pacer_.bytes_per_frame();
}

void FramedDisplay::draw(const ScreenModel& screen) {
  if (finished_) return;  // the terminal is no longer ours
  frame_.clear();
  begin_frame(frame_);
  renderer_.render(screen, frame_);
  if (bell_pending_) {
    frame_ += '\a';
    bell_pending_ = false;
  }
  write_frame(screen, frame_);
  // Read after the write, so changed() counts a full frame from the end of a slow write.
  last_frame_ = seconds_now();
}

}  // namespace scribo
