// The host side of the console, and the console hosts to choose from at start.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/echo_pace.h"
#include "platform/keys.h"
#include "platform/standard_output.h"

namespace scribo {

// The host side of the console: where the screen is shown and where the keys come from.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  virtual Display& display() = 0;
  // Keys for the line input: standard input when it is redirected, else the keyboard.
  virtual KeySource& line_keys() = 0;
  // Keys for every other key wait.
  virtual KeySource& poll_keys() = 0;
  // Where the console device writes.
  virtual StandardOutput& standard_output() = 0;
  // Standard input and standard output are both the terminal: the stop sequences wait for a key.
  virtual bool interactive() const = 0;
};

// Terminal mode when standard input or standard output is a terminal, with a file's echo at
// `pace`; headless mode otherwise, which draws no frames and so never paces.
std::unique_ptr<ConsoleHost> make_console_host(EchoPace pace);

// Headless mode: keys from `in_fd`, screen snapshots to `out_fd`.
std::unique_ptr<ConsoleHost> make_headless_host(int in_fd, int out_fd);

// Terminal mode on `tty_fd`, a file's echo at `pace`; `stdin_redirected` makes the line input
// read standard input, `stdout_redirected` keeps standard output untouched.
std::unique_ptr<ConsoleHost> make_terminal_host(int tty_fd, bool stdin_redirected,
                                                bool stdout_redirected, EchoPace pace);

}  // namespace scribo
