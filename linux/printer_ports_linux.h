// The printer ports of Linux: a path, a device, or the print spooler for each of LPT1 to LPT3.
#pragma once

#include <memory>

#include "host/key_source.h"
#include "host/printer_port.h"

namespace scribo {

// A printer that takes no byte for this long is not ready: the user is asked to fix it, and the
// line is sent again.
inline constexpr int kByteDeadlineMs = 5000;

// LPTn is SCRIBOMETRIX_LPTn (a path, "lp" or "lp:QUEUE"), else /dev/usb/lp(n-1) or
// /dev/lp(n-1), else for LPT1 the print spooler's default destination, else not there.
// A printer that keeps the program waiting for room gives up at once, as not ready, when a
// Ctrl+Break is waiting in `keys`: the keys the prompt that follows reads, and so takes it from.
// It gives up on its own after `byte_deadline_ms` without room.
std::unique_ptr<PrinterPorts> make_host_printers(KeySource& keys,
                                                 int byte_deadline_ms = kByteDeadlineMs);

}  // namespace scribo
