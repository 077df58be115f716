#include "devices/channels.h"
#include "flow/main_flow.h"
#include "platform/console_host.h"
#include "platform/host_files.h"
#include "platform/printer_port.h"
#include "platform/process.h"
#include "screen/console.h"

int main() {
  scribo::start_process();  // first: before anything opens a descriptor
  auto host = scribo::make_console_host();
  scribo::Console console(host->display(), host->line_keys(), host->poll_keys());
  auto files = scribo::make_posix_file_system();
  auto printers = scribo::make_host_printers();
  scribo::Channels channels(console, *files, *printers, host->standard_output());
  return scribo::run_program(console, channels, host->interactive());
}
