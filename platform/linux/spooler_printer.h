// A printer that is a queue of the print spooler (CUPS).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/printer_port.h"

namespace scribo {

// A job for the print spooler (CUPS), on `queue` or on the default destination. The queue must
// exist and accept jobs: otherwise, when there is no default destination, and when the spooler's
// client library cannot be loaded, HostError(ENXIO).
// The job is created here; its bytes are held until close() submits them as its one document,
// in a new job when the spooler has dropped this one meanwhile.
// A submission the spooler refuses is HostError(EIO, kFault), and the job stays held so that a
// second close() submits it again in full, once.
std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue);

}  // namespace scribo
