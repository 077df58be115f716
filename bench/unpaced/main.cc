// The program's Linux entry with the file's echo unpaced, all else as the real one: the
// terminal benchmark measures what the pacing costs against it.

#include "flow/main_flow.h"
#include "platform/console_host.h"
#include "platform/echo_pace.h"
#include "platform/printer_port.h"
#include "platform/process.h"

int main() {
  scribo::start_process();  // first: before anything opens a descriptor
  auto host = scribo::make_console_host(scribo::kUnpacedEcho);
  // A printer's wait gives way to a Ctrl+Break that the answer after it would take.
  auto printers = scribo::make_host_printers(host->line_keys());
  return scribo::run_on_host(*host, *printers);
}
