// The keys of a terminal in raw mode, with the events its signals post.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "host/key_source.h"
#include "pc/keys.h"
#include "terminal/key_decoder.h"

namespace scribo {

// The keyboard of a terminal in raw mode: bytes from `fd` decoded into PC keys, plus the events
// that the signal handlers post on `signal_fd` (a self-pipe): 'I' is Ctrl+Break, 'W' a window
// change, handed to `on_resize`. A wait for a key blocks in poll() on both.
class TerminalKeys : public KeySource {
 public:
  // How long an Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int kEscDelayMs = 30;

  TerminalKeys(int fd, int signal_fd, std::function<void()> on_resize)
      : fd_(fd), signal_fd_(signal_fd), on_resize_(std::move(on_resize)) {}

  bool key_waiting() override;
  std::optional<Key> read_key() override;
  void discard_waiting() override;
  int break_descriptor() const override { return signal_fd_; }
  bool break_waiting() override;

  // The next `bytes` bytes were typed while the terminal still turned Enter into a line feed:
  // a line feed among them is Enter.
  void typed_ahead_with_crnl(std::size_t bytes) { typed_ahead_ = bytes; }
  // Bytes read from the terminal before the keys were (answering a question meanwhile): the
  // first keys.
  void already_read(std::string_view bytes);
  // The terminal's own keys and charset.
  void set_input(TerminalInput input) { decoder_.set_input(std::move(input)); }
  // Called with the cursor style the terminal reports, once it has.
  void on_cursor_style(std::function<void(int)> report) { on_cursor_style_ = std::move(report); }

 private:
  // Waits up to `timeout_ms` (-1: without limit) for bytes or events and takes in what came.
  // True when anything was read.
  bool pump(int timeout_ms);
  bool read_terminal();
  void read_events();
  void take_keys(bool resolve);
  int ms_since_last_byte() const;

  int fd_;
  int signal_fd_;
  std::function<void()> on_resize_;
  std::function<void(int)> on_cursor_style_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  timespec last_byte_{};
  bool ended_ = false;
  std::size_t typed_ahead_ = 0;
};

}  // namespace scribo
