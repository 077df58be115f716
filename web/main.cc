// The program's entry in a browser page: the same run as on Linux, with the page's terminal as
// the console, the visitor's files as drive C: and LPT1 handed to the page.

#include "flow/main_flow.h"
#include "posix/host_files_posix.h"
#include "terminal/echo_pace.h"
#include "web/browser_console_host.h"
#include "web/page_bridge.h"

int main() {
  auto host = scribo::make_browser_console_host(scribo::kWatchedEcho);
  auto printers = scribo::make_browser_printers();
  // Drive C: is the worker's file system, whose working directory holds the visitor's files.
  auto files = scribo::make_posix_file_system();
  const int status = scribo::run_on_host(*host, *files, *printers);
  scribo::page::run_ended();
  return status;
}
