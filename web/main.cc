// The program's entry in a browser page: the same run as on Linux, with the page's terminal as
// the console, the visitor's files as drive C: and LPT1 handed to the page.

#include "devices/channels.h"
#include "flow/main_flow.h"
#include "platform/host_files.h"
#include "screen/console.h"
#include "web/browser_console_host.h"
#include "web/page_bridge.h"

int main() {
  auto host = scribo::make_browser_console_host();
  scribo::Console console(host->display(), host->line_keys(), host->poll_keys());
  // Drive C: is the worker's file system, whose working directory holds the visitor's files.
  auto files = scribo::make_posix_file_system();
  auto printers = scribo::make_browser_printers();
  scribo::Channels channels(console, *files, *printers, host->standard_output());
  const int status = scribo::run_program(console, channels, host->interactive());
  scribo::page::run_ended();
  return status;
}
