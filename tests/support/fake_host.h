// Fakes of the console's display and keys, and a console over them.
#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/key_source.h"
#include "pc/keys.h"
#include "pc/screen_model.h"
#include "screen/console.h"

namespace scribo::test_support {

// Records what the console asks of its display; draws nothing.
class FakeDisplay : public Display {
 public:
  void changed(const ScreenModel&) override {}
  void flush(const ScreenModel&) override { ++flushes; }
  void before_clear(const ScreenModel&) override { ++clears; }
  void bell() override { ++bells; }
  void pause_ms(int ms) override { paused_ms += ms; }
  void finish(const ScreenModel&) override { ++finishes; }
  // A paced echo: `echo_frame` bytes between pauses; each pause notes the cursor's place.
  std::size_t echo_begin() override { return echo_frame; }
  std::size_t echo_pause(const ScreenModel& screen) override {
    pauses.push_back({screen.cursor_row, screen.cursor_column});
    return echo_frame;
  }
  void echo_end(const ScreenModel&) override { ++echo_ends; }

  int flushes = 0, clears = 0, bells = 0, paused_ms = 0, finishes = 0, echo_ends = 0;
  std::size_t echo_frame = kUnpaced;
  std::vector<std::pair<int, int>> pauses;
};

// A type-ahead queue filled by the test. A read of the empty queue is the end of the keys, as
// at the end of redirected input, so a key wait that misses its key stops with the
// input-past-end error instead of waiting for ever.
class FakeKeys : public KeySource {
 public:
  bool key_waiting() override { return !keys.empty(); }
  std::optional<Key> read_key() override {
    if (keys.empty()) return std::nullopt;
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  void discard_waiting() override { keys.clear(); }
  bool break_waiting() override {
    return std::find(keys.begin(), keys.end(), Key::ctrl_break()) != keys.end();
  }

  void type(std::string_view text) {
    for (unsigned char c : text) keys.push_back(Key::character(c));
  }
  void press(Key key) { keys.push_back(key); }

  std::deque<Key> keys;
};

// Keeps the screen as it stood before every clear and at the end.
class ScreensDisplay : public FakeDisplay {
 public:
  void before_clear(const ScreenModel& screen) override {
    FakeDisplay::before_clear(screen);
    cleared.push_back(screen);
  }
  void finish(const ScreenModel& screen) override {
    FakeDisplay::finish(screen);
    last = screen;
  }
  std::vector<ScreenModel> cleared;
  ScreenModel last;
};

// Row r of a screen as text, cells as their codes.
inline std::string row_text(const ScreenModel& screen, int r) {
  std::string s;
  for (int c = 1; c <= ScreenModel::kColumns; ++c) s += static_cast<char>(screen.at(r, c).ch);
  return s;
}
// Row r of a screen as text without its trailing blanks.
inline std::string row_trimmed(const ScreenModel& screen, int r) {
  std::string s = row_text(screen, r);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A console over fakes, with helpers to read the screen back.
struct FakeConsole {
  FakeDisplay display;
  FakeKeys keys;
  Console console{display, keys, keys};

  // Row r as text, cells as their codes.
  std::string row_text(int r) const { return test_support::row_text(console.screen(), r); }
  // Row r without its trailing blanks.
  std::string row_trimmed(int r) const { return test_support::row_trimmed(console.screen(), r); }
};

}  // namespace scribo::test_support
