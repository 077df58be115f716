// A printer that is a file: the bytes appended as they come, each complete page made sure of.

#include "posix/printer_file.h"

#include <utility>

namespace scribo {

PrinterFile::PrinterFile(std::unique_ptr<FileSink> sink)
    : sink_(std::move(sink)), page_start_(sink_->size()) {}

void PrinterFile::write_byte(std::uint8_t byte) {
  if (rewrite_) write_page_again();
  sink_->append(byte);
  page_.add_then(byte, [this] { sync_page(); });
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
  page_start_ += page_.bytes().size();
  page_.clear();
}

void PrinterFile::write_page_again() {
  sink_->cut_back(page_start_);
  for (char c : page_.bytes()) sink_->append(static_cast<std::uint8_t>(c));
  rewrite_ = false;
}

}  // namespace scribo
