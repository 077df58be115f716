// The console host and the printers of the browser page.
#pragma once

#include <memory>

#include "host/console_host.h"
#include "host/printer_port.h"
#include "terminal/echo_pace.h"

namespace scribo {

// The console in a browser page: the screen drawn by the page's terminal (xterm.js) from the
// frames an xterm-compatible terminal with 24-bit colour gets, the keys it sends read through
// the same key decoder, a file's echo at `pace`. Every key wait and pause suspends the program
// until the page answers.
std::unique_ptr<ConsoleHost> make_browser_console_host(EchoPace pace);

// LPT1 collects what is printed and hands it to the page when its channel closes; LPT2 and
// LPT3 are not present.
std::unique_ptr<PrinterPorts> make_browser_printers();

}  // namespace scribo
