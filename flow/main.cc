// The program's entry on Linux: with arguments the command line, which analyses the files it
// names; with none the session, on the console host its standard streams call for, the file's
// echo at the program's own pace, and the printer ports of the host.

#include "flow/command_line.h"
#include "flow/main_flow.h"
#include "platform/console_host.h"
#include "platform/echo_pace.h"
#include "platform/printer_port.h"
#include "platform/process.h"

int main(int argc, char* argv[]) {
  scribo::start_process();  // first: before anything opens a descriptor
  if (argc > 1) {
    return scribo::run_command_line(argc, argv, {SCRIBO_VERSION, SCRIBO_COPYRIGHT, SCRIBO_LICENCE});
  }
  auto host = scribo::make_console_host(scribo::kWatchedEcho);
  // A printer's wait gives way to a Ctrl+Break that the answer after it would take.
  auto printers = scribo::make_host_printers(host->line_keys());
  return scribo::run_on_host(*host, *printers);
}
