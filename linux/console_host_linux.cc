// The console host chosen at start: terminal mode or headless mode, by what the standard streams
// are.

#include "linux/console_host_linux.h"
#include "host/console_host.h"

#include <unistd.h>

namespace scribo {

std::unique_ptr<ConsoleHost> make_console_host(EchoPace pace) {
  const bool in_tty = ::isatty(STDIN_FILENO) == 1;
  const bool out_tty = ::isatty(STDOUT_FILENO) == 1;
  if (!in_tty && !out_tty) return make_headless_host(STDIN_FILENO, STDOUT_FILENO);
  const int tty = in_tty ? STDIN_FILENO : STDOUT_FILENO;
  return make_terminal_host(tty, !in_tty, !out_tty, pace);
}

}  // namespace scribo
