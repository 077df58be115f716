// A printer that is a queue of the print spooler (CUPS).
#pragma once

#include <memory>
#include <optional>
#include <string>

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
std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue);

}  // namespace scribo
