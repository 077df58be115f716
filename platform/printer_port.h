// The printers LPT1 to LPT3 as the host offers them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host_error.h"

namespace scribo {

// One printer opened for writing. Every failure is thrown as a HostError.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;  // closes quietly when close() was not called
  // Sends one byte at once; nothing is held back.
  virtual void write_byte(std::uint8_t byte) = 0;
  // Sends nothing; a spooled job is submitted here. The port is gone afterwards, unless it
  // still holds a job the spooler refused: closing it again submits that job again.
  virtual void close() = 0;
  virtual bool holds_job() const { return false; }
};

// Printers 1 to 3.
class PrinterPorts {
 public:
  virtual ~PrinterPorts() = default;
  // Opens printer `printer` (1-3) and makes sure it is there; HostError when it cannot be had.
  virtual std::unique_ptr<PrinterPort> open(int printer) = 0;
};

// LPTn is SCRIBOMETRIX_LPTn (a path, "lp" or "lp:QUEUE"), else /dev/usb/lp(n-1) or
// /dev/lp(n-1), else for LPT1 the print spooler's default destination, else not there.
std::unique_ptr<PrinterPorts> make_host_printers();

}  // namespace scribo
