#include "devices/channels.h"
#include "flow/command_line.h"
#include "flow/main_flow.h"
#include "platform/console_host.h"
#include "platform/host_files.h"
#include "platform/printer_port.h"
#include "platform/process.h"
#include "screen/console.h"

int main(int argc, char* argv[]) {
  scribo::start_process();  // first: before anything opens a descriptor
  // With arguments, the command-line face; with none, the session.
  if (argc > 1) {
    return scribo::run_command_line(argc, argv, {SCRIBO_VERSION, SCRIBO_COPYRIGHT, SCRIBO_LICENCE});
  }
  auto host = scribo::make_console_host();
  scribo::Console console(host->display(), host->line_keys(), host->poll_keys());
  auto files = scribo::make_posix_file_system();
  auto printers = scribo::make_host_printers();
  scribo::Channels channels(console, *files, *printers, host->standard_output());
  return scribo::run_program(console, channels, host->interactive());
}
