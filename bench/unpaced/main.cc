// The program's Linux entry with the file's echo unpaced, all else as the real one: the
// terminal benchmark measures what the pacing costs against it.

#include "flow/main_flow.h"
#include "host/console_host.h"
#include "host/printer_port.h"
#include "linux/console_host_linux.h"
#include "linux/printer_ports_linux.h"
#include "posix/host_files_posix.h"
#include "posix/process_ends.h"
#include "terminal/echo_pace.h"

int main() {
  scribo::start_process();  // first: before anything opens a descriptor
  auto host = scribo::make_console_host(scribo::kUnpacedEcho);
  // A printer's wait gives way to a Ctrl+Break that the answer after it would take.
  auto printers = scribo::make_host_printers(host->line_keys());
  // Drive C: is the host's file system, from the working directory.
  auto files = scribo::make_posix_file_system();
  return scribo::run_on_host(*host, *files, *printers);
}
