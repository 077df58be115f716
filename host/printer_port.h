// The printers LPT1 to LPT3 as the host offers them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/host_error.h"

namespace scribo {

// A page is complete once its form feed and the line end after it have been sent. A printer
// that keeps pages (the spooler, a printer file) makes sure of each one there, so that a
// finished report has reached its printer whatever ends the program afterwards.
inline constexpr std::string_view kPageEnd = "\f\r\n";

// One printer opened for writing. Every failure is thrown as a HostError.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;  // closes quietly when close() was not called
  // Sends one byte at once; nothing is held back. A page that cannot be made sure of at its end
  // fails the last byte of kPageEnd, and its kPageEnd is taken back: the form feed's line sent
  // again tries the same page again in full.
  virtual void write_byte(std::uint8_t byte) = 0;
  // Sends nothing; a page left unfinished is made sure of here. The port is gone afterwards,
  // unless it still holds a page that could not be: closing it again tries that page again.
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

}  // namespace scribo
