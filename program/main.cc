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

// Defined by nothing in the program: a library that a whole-program test preloads may define it
// to give the printers a short deadline, so that the test of a stalled printer need not wait out
// the real one. A preloaded library can change anything the program does; this adds no way in.
extern "C" int scribo_printer_deadline_ms() __attribute__((weak));

int main(int argc, char* argv[]) {
  scribo::start_process();  // first: before anything opens a descriptor
  if (argc > 1) {
    return scribo::run_command_line(argc, argv, {SCRIBO_VERSION, SCRIBO_COPYRIGHT, SCRIBO_LICENCE});
  }
  auto host = scribo::make_console_host(scribo::kWatchedEcho);
  // A printer's wait gives way to a Ctrl+Break that the answer after it would take.
  const int deadline_ms =
      scribo_printer_deadline_ms ? scribo_printer_deadline_ms() : scribo::kByteDeadlineMs;
  auto printers = scribo::make_host_printers(host->line_keys(), deadline_ms);
  // Drive C: is the host's file system, from the working directory.
  auto files = scribo::make_posix_file_system();
  return scribo::run_on_host(*host, *files, *printers);
}
