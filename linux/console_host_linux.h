// The console hosts of Linux to choose from at start: terminal mode or headless mode.
#pragma once

#include <memory>

#include "host/console_host.h"
#include "terminal/echo_pace.h"

namespace scribo {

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
