#include <unistd.h>

#include "platform/console_host.h"

namespace scribo {

// Placeholder until the terminal renderer lands: keys and snapshots on the terminal.
std::unique_ptr<ConsoleHost> make_terminal_host(int tty_fd, bool stdin_redirected,
                                                bool /*stdout_redirected*/) {
  return make_headless_host(stdin_redirected ? STDIN_FILENO : tty_fd, tty_fd);
}

}  // namespace scribo
