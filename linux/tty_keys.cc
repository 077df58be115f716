// Reading and decoding the terminal's bytes, a wait blocking until a key or an event comes.

#include "linux/tty_keys.h"

#include "posix/process_ends.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace scribo {
namespace {

timespec now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

}  // namespace

int TerminalKeys::ms_since_last_byte() const {
  const timespec t = now();
  return static_cast<int>((t.tv_sec - last_byte_.tv_sec) * 1000 +
                          (t.tv_nsec - last_byte_.tv_nsec) / 1000000);
}

void TerminalKeys::take_keys(bool resolve) {
  while (std::optional<Key> key = decoder_.next(resolve)) keys_.push_back(*key);
  const int style = decoder_.take_cursor_style();
  if (style >= 0 && on_cursor_style_) on_cursor_style_(style);
}

void TerminalKeys::already_read(std::string_view bytes) {
  if (bytes.empty()) return;
  std::string translated(bytes);
  for (std::size_t i = 0; i < translated.size() && typed_ahead_ > 0; ++i, --typed_ahead_) {
    if (translated[i] == '\n') translated[i] = '\r';
  }
  decoder_.feed(translated);
  last_byte_ = now();
  take_keys(false);
}

bool TerminalKeys::read_terminal() {
  const std::span<std::uint8_t> room = decoder_.space();
  ssize_t n;
  do {
    n = ::read(fd_, room.data(), room.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return false;
  if (n <= 0) {
    ended_ = true;  // the terminal has gone away; what came before still counts
    take_keys(true);
    return false;
  }
  for (ssize_t i = 0; i < n && typed_ahead_ > 0; ++i, --typed_ahead_) {
    if (room[static_cast<std::size_t>(i)] == '\n') room[static_cast<std::size_t>(i)] = '\r';
  }
  decoder_.commit(static_cast<std::size_t>(n));
  last_byte_ = now();
  take_keys(false);
  return true;
}

void TerminalKeys::read_events() {
  char events[64];
  ssize_t n;
  while ((n = ::read(signal_fd_, events, sizeof events)) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) {
      if (events[i] == 'I') {
        // Keys already typed come first; the break lands behind what has arrived.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) read_terminal();
        keys_.push_back(Key::ctrl_break());
      } else if (events[i] == 'W' && on_resize_) {
        on_resize_();
      }
    }
  }
}

bool TerminalKeys::pump(int timeout_ms) {
  // The terminal, its events, and a terminating signal that waits for the program's end work:
  // read_key() ends the program for that one.
  pollfd fds[3] = {
      {fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}, {deferred_end_descriptor(), POLLIN, 0}};
  const nfds_t count = 3;
  bool got = false;
  const int ready = ::poll(fds, count, ended_ ? 0 : timeout_ms);
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      got = read_terminal();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      ended_ = true;  // the terminal has gone away; what came before still counts
      take_keys(true);
    }
    if (signal_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      read_events();
      got = true;
    }
  }
  if (decoder_.partial() && ms_since_last_byte() >= kEscDelayMs) take_keys(true);
  return got;
}

bool TerminalKeys::key_waiting() {
  if (keys_.empty()) pump(0);
  return !keys_.empty();
}

std::optional<Key> TerminalKeys::read_key() {
  for (;;) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    end_if_signalled();
    if (ended_) return std::nullopt;
    int timeout = -1;
    if (decoder_.partial()) {
      const int waited = ms_since_last_byte();
      if (waited >= kEscDelayMs) {
        take_keys(true);
        continue;
      }
      timeout = kEscDelayMs - waited;
    }
    pump(timeout);
  }
}

bool TerminalKeys::break_waiting() {
  pump(0);
  return std::find(keys_.begin(), keys_.end(), Key::ctrl_break()) != keys_.end();
}

void TerminalKeys::discard_waiting() {
  while (pump(0) && !ended_) {
  }
  keys_.clear();
  decoder_.clear();
}

}  // namespace scribo
