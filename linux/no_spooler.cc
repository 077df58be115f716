// The print spooler of a build without CUPS: no queue is there.

#include "linux/spooler_printer.h"

#include <cerrno>

namespace scribo {

// Built without the spooler's client: no queue exists and there is no default destination, as
// on a host where no spooler runs.
std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>&, KeySource&, int) {
  throw HostError(ENXIO);
}

}  // namespace scribo
