// A printer that is a regular file, appended to: what it needs of the host, and the page it
// holds until the page is sure to be in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/printer_port.h"
#include "posix/pending_page.h"

namespace scribo {

// What a printer that is a file needs of the host. Every failure is thrown as a HostError.
class FileSink {
 public:
  virtual ~FileSink() = default;  // closes quietly when close() was not called
  virtual std::uint64_t size() = 0;
  virtual void append(std::uint8_t byte) = 0;
  // Makes sure what was appended is in the file; fails when it may not be (a full disk, a quota,
  // an input/output error found only now).
  virtual void sync() = 0;
  // Cuts the file back to `size` bytes.
  virtual void cut_back(std::uint64_t size) = 0;
  virtual void close() = 0;
};

// A printer that is a file: each byte is appended at once, and each page, once complete, is
// made sure of. A page that did not reach the file is written again whole, in place of what
// the file got of it, before the next byte; so is one left unfinished at close().
class PrinterFile : public PrinterPort {
 public:
  explicit PrinterFile(std::unique_ptr<FileSink> sink);

  void write_byte(std::uint8_t byte) override;
  void close() override;
  bool holds_job() const override { return !page_.empty() || rewrite_; }

 private:
  // Makes sure of the page; on failure it is to be written again.
  void sync_page();
  void write_page_again();

  std::unique_ptr<FileSink> sink_;
  std::uint64_t page_start_;  // the file's size before the page
  PendingPage page_;
  bool rewrite_ = false;  // the page did not reach the file
};

}  // namespace scribo
