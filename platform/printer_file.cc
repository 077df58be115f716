/*
 * Appends bytes to a sink, syncs it at each page end and keeps the unsynced page in memory, so
 * that after a failed sync the next write or close can cut the sink back and append that page
 * again.
 */
#include "platform/printer_file.h"

#include <cerrno>
#include <new>
#include <string_view>
#include <utility>

namespace scribo {

PrinterFile::PrinterFile(std::unique_ptr<FileSink> sink)
    : sink_(std::move(sink)), page_start_(sink_->size()) {}

void PrinterFile::write_byte(std::uint8_t byte) {
  if (rewrite_) write_page_again();
  sink_->append(byte);
  given_back_ = false;
  try {
    page_.push_back(static_cast<char>(byte));
  } catch (const std::bad_alloc&) {
    throw HostError(ENOMEM);
  }
  if (!std::string_view(page_).ends_with(kPageEnd)) return;
  try {
    sync_page();
  } catch (const HostError&) {
    // The end leaves the copy, so sending it again after the error completes the page once, not
    // twice.
    page_.resize(page_.size() - kPageEnd.size());
    given_back_ = true;
    throw;
  }
}

void PrinterFile::close() {
  if (given_back_) {
    // The page's end was refused and not sent again: it goes with the rest.
    page_ += kPageEnd;
    given_back_ = false;
  }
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
  page_start_ += page_.size();
  page_.clear();
}

void PrinterFile::write_page_again() {
  sink_->cut_back(page_start_);
  for (char c : page_) sink_->append(static_cast<std::uint8_t>(c));
  // Cleared last: if an append throws, the next attempt cuts back and starts the page over.
  rewrite_ = false;
}

}  // namespace scribo
