// A printer that is a queue of the print spooler (CUPS).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/key_source.h"
#include "host/printer_port.h"

namespace scribo {

// The print spooler (CUPS), on `queue` or on the default destination. The queue must exist and
// take jobs from this user: otherwise, when there is no default destination, and when the
// spooler's client library cannot be loaded, HostError(ENXIO).
// The bytes are held until their page is complete (kPageEnd), or until close(), and then
// submitted as one job of one document.
// A submission the spooler refuses is HostError(EIO, kFault), and the page stays held so that
// it is submitted again in full, once, when its end is sent again or at close(); a job created
// for it that the spooler holds without its document is withdrawn at once.
// Every call to the spooler, at the open and at each submission, gives up after `deadline_ms`
// or at a Ctrl+Break waiting in `keys`: HostError(EAGAIN), not ready.
// While a refused page is held, a terminating signal that ends the program offers it once more.
std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue, KeySource& keys,
                                          int deadline_ms);

}  // namespace scribo
