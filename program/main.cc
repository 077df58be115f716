// The program's entry on Linux: with arguments the command line, which analyses the files it
// names; with none the session, on the console host its standard streams call for, the file's
// echo at the program's own pace, and the printer ports of the host.

#include "cli/command_line.h"
#include "flow/main_flow.h"
#include "host/console_host.h"
#include "host/printer_port.h"
#include "linux/console_host_linux.h"
#include "linux/printer_ports_linux.h"
#include "posix/host_files_posix.h"
#include "posix/process_ends.h"
#include "terminal/echo_pace.h"

int main(int argc, char* argv[]) {
  scribo::start_process();  // first: before anything opens a descriptor
  if (argc > 1) {
    return scribo::run_command_line(argc, argv, {SCRIBO_VERSION, SCRIBO_COPYRIGHT, SCRIBO_LICENCE});
  }
  auto host = scribo::make_console_host(scribo::kWatchedEcho);
  // A printer's wait gives way to a Ctrl+Break that the answer after it would take.
  auto printers = scribo::make_host_printers(host->line_keys());
  // Drive C: is the host's file system, from the working directory.
  auto files = scribo::make_posix_file_system();
  return scribo::run_on_host(*host, *files, *printers);
}
