// A printer that is a file: the bytes appended as they come, each complete page made sure of.

#include "posix/printer_file.h"

#include <utility>

namespace scribo {

PrinterFile::PrinterFile(std::unique_ptr<FileSink> sink) : sink_(std::move(sink)) {}

void PrinterFile::write_byte(std::uint8_t byte) {
  if (rewrite_) write_page_again();
  append(byte, page_.empty());
  page_.add_then(byte, [this] { sync_page(); });
}

void PrinterFile::append(std::uint8_t byte, bool first) {
  const std::uint64_t end = sink_->append(byte);
  if (first) {
    page_start_ = end - 1;
    one_stretch_ = true;
  } else if (end != page_end_ + 1) {
    one_stretch_ = false;
  }
  page_end_ = end;
}

void PrinterFile::close() {
  page_.restore_end();
  if (holds_job()) {
    if (rewrite_) write_page_again();
    sync_page();
  }
  sink_->close();
}

void PrinterFile::sync_page() {
  try {
    sink_->sync();
  } catch (const HostError&) {
    rewrite_ = true;
    throw;
  }
  page_.clear();
}

void PrinterFile::write_page_again() {
  // Another writer could still append between the check and the cut: a window of microseconds,
  // where before the cut came after a whole wait at a prompt.
  if (one_stretch_ && sink_->size() == page_end_) sink_->cut_back(page_start_);
  bool first = true;
  for (char c : page_.bytes()) {
    append(static_cast<std::uint8_t>(c), first);
    first = false;
  }
  rewrite_ = false;
}

}  // namespace scribo
