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
  // Appends `byte` at the file's end, wherever other writers have left it: the file's size just
  // after this byte, so the byte is at that size less one.
  virtual std::uint64_t append(std::uint8_t byte) = 0;
  // Makes sure what was appended is in the file; fails when it may not be (a full disk, a quota,
  // an input/output error found only now).
  virtual void sync() = 0;
  // Cuts the file back to `size` bytes.
  virtual void cut_back(std::uint64_t size) = 0;
  virtual void close() = 0;
};

// A printer that is a file: each byte is appended at once, and each page, once complete, is
// made sure of. A page that did not reach the file is written again whole before the next byte;
// so is one left unfinished at close(). The file is shared: other programs and sessions may
// append to it meanwhile. The page goes in place of what the file got of it only while the file
// still ends with that, in one stretch, as this printer left it; otherwise it goes again after
// whatever the others wrote, and nothing of theirs is cut.
class PrinterFile : public PrinterPort {
 public:
  explicit PrinterFile(std::unique_ptr<FileSink> sink);

  void write_byte(std::uint8_t byte) override;
  void close() override;
  bool holds_job() const override { return !page_.empty() || rewrite_; }

 private:
  // Appends `byte`, keeping track of where the page's bytes lie; `first`: the page's first.
  void append(std::uint8_t byte, bool first);
  // Makes sure of the page; on failure it is to be written again.
  void sync_page();
  void write_page_again();

  std::unique_ptr<FileSink> sink_;
  PendingPage page_;
  // Where the page's bytes went: from page_start_ to page_end_, in one stretch while
  // `one_stretch_` (no other writer's bytes came between them).
  std::uint64_t page_start_ = 0;
  std::uint64_t page_end_ = 0;
  bool one_stretch_ = true;
  bool rewrite_ = false;  // the page did not reach the file
};

}  // namespace scribo
