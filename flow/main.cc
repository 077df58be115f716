#include <csignal>

#include "console/channels.h"
#include "console/text_screen.h"
#include "flow/main_flow.h"
#include "platform/console_host.h"
#include "platform/host_files.h"
#include "platform/printer_port.h"

int main() {
  // A printer or spooler that goes away must give its error code, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  auto host = scribo::make_console_host();
  scribo::Console console(host->display(), host->line_keys(), host->poll_keys());
  auto files = scribo::make_posix_file_system();
  auto printers = scribo::make_host_printers();
  scribo::Channels channels(console, *files, *printers, host->standard_output());
  return scribo::run_program(console, channels, host->interactive());
}
