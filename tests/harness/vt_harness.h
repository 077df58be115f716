// The built program on the slave side of a pseudo-terminal, read back through the emulator on
// its master side: how it is started, the keys sent to it, its screen, modes and end.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/harness/vt_emulator.h"

namespace scribo::e2e {

// How the program is started in the pseudo-terminal.
struct VtOptions {
#ifdef SCRIBO_BINARY
  std::string program = SCRIBO_BINARY;
#else
  std::string program;
#endif
  std::vector<std::string> args;  // the arguments after the program's name
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";  // empty: TERM unset
  std::string colorterm;                // empty: COLORTERM unset
  // The locale the program runs in, as LC_ALL; empty: LC_ALL, LC_CTYPE and LANG unset.
  std::string locale = "C.UTF-8";
  // The terminal reads UTF-8; without it, one byte per character, and 0x80-0x9F as controls.
  bool utf8 = true;
  // The terminal answers the program's questions (cursor position, modes, cursor style).
  bool answers = true;
  std::string cwd = ".";
  std::string stdin_file;    // standard input redirected from this file instead of the terminal
  bool close_stdin = false;  // standard input closed at start
  bool stdout_to_null = false;
  // Text already on the terminal before the program starts, as a shell would have left it.
  std::string before;
  // Keys typed before the program starts, while the terminal is still in its line mode.
  std::string typed_ahead;
  // Extra environment.
  std::vector<std::pair<std::string, std::string>> env;
  // The program's pauses and paced echo take no time (a preloaded test library), for tests that
  // check what comes after the title rather than the title's reveal.
  bool instant_pauses = false;
  // Keep a descriptor of the slave side, for `modes` and `slave_fd`. Without it the slave side
  // closes when the program and its children have all closed it, which `wait_closed` sees.
  bool keep_slave = true;
  // Keep the lines pushed into the scrollback, for `scrollback`.
  bool keep_scrollback = true;
};

// The built program on the slave side of a pseudo-terminal, the emulator on the master side,
// with no signal ignored or blocked and no core file.
// Keys are encoded by libvterm's keyboard, as a real terminal would send them.
class VtSession : public VtEmulator {
 public:
  explicit VtSession(const VtOptions& options = {});
  ~VtSession() override;

  // Takes in what the program wrote, waiting up to `timeout_ms` for the first bytes. The bytes
  // taken in; -1 once the slave side is closed and everything is read (never while it is kept).
  long pump(int timeout_ms = 0);
  // Pumps until `done` holds; false on timeout.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
  bool wait_for_text(const std::string& text, int timeout_ms = 5000);
  bool wait_for_text_at(int row, int column, const std::string& text, int timeout_ms = 5000);
  // Pumps until the program has written nothing for `quiet_ms`.
  void settle(int quiet_ms = 100);
  // Pumps until the slave side is closed (see `VtOptions::keep_slave`) and everything is read;
  // false on timeout. While the slave side is kept it pumps for `timeout_ms` and gives false.
  bool wait_closed(int timeout_ms);

  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { send_bytes(encode_key(key, mod)); }
  void function_key(int n, VTermModifier mod = VTERM_MOD_NONE) {
    send_bytes(encode_function_key(n, mod));
  }
  void type(const std::string& utf8, VTermModifier mod = VTERM_MOD_NONE);
  void send_bytes(const std::string& bytes);

  // A new window size, as a terminal window reports it (the program gets SIGWINCH).
  void resize(int rows, int columns);
  void signal(int sig);
  // The program's wait status once it has ended, -1 on timeout.
  int wait_exit(int timeout_ms = 5000);
  bool running();

  // Every byte the program has written to the terminal, and their count.
  const std::string& received() const { return received_; }
  std::uint64_t bytes_received() const { return received_.size(); }
  pid_t pid() const { return pid_; }

  // The pseudo-terminal's modes now and before the program started.
  termios modes() const;
  const termios& initial_modes() const { return initial_modes_; }
  int slave_fd() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool closed_ = false;
  bool answers_ = true;
  termios initial_modes_{};
  std::string received_;
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
};

// Two sets of modes agree in everything a program can change.
bool same_modes(const termios& a, const termios& b);

}  // namespace scribo::e2e
