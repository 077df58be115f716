#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scribo::bench {

// Seconds on the monotonic clock.
double now_seconds();

// A command on the slave side of an 80x25 pseudo-terminal, its output fed into libvterm on the
// master side, the way a terminal window would take it.
class PtyTerminal {
 public:
  PtyTerminal();
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Runs `argv` in `cwd` with TERM=xterm-256color and no COLORTERM.
  void start(const std::vector<std::string>& argv, const std::string& cwd);

  // Feeds what the command has written into the emulator, waiting up to `timeout_ms` for the
  // first bytes. The bytes taken in; -1 once the slave side is closed and everything is read.
  long pump(int timeout_ms);
  // Pumps until the screen shows `text`; false on timeout or when the command has gone.
  bool wait_for(std::string_view text, double timeout_s);
  // Pumps until the command closes the terminal; the seconds it took, or -1 on timeout.
  bool wait_closed(double timeout_s);

  bool screen_contains(std::string_view text) const;
  std::string row_text(int row) const;  // UTF-8, trailing blanks removed
  // The cursor's position, from 1.
  int cursor_row() const;
  int cursor_column() const;

  void send(std::string_view bytes);
  pid_t pid() const { return pid_; }
  // Bytes read from the master side since the start.
  std::uint64_t bytes_received() const { return received_; }
  // Waits for the command to end; its exit status, or 128 + signal.
  int wait_exit();

 private:
  void feed(const char* data, std::size_t n);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  std::uint64_t received_ = 0;
  std::string held_;
  std::vector<char> buffer_;
};

}  // namespace scribo::bench
