// Serving a channel's 512-byte requests from large blocks read ahead, and going back to its own
// requests where a read ahead does not hold.

#include "posix/read_ahead.h"

#include "posix/interrupted_reads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace scribo {
namespace {

class ReadAheadFile final : public HostFile {
 public:
  ReadAheadFile(std::unique_ptr<PositionedFile> file, std::size_t block_bytes)
      : file_(std::move(file)), block_bytes_(block_bytes) {}

  bool is_character_device() const override { return false; }
  void switch_to_raw() override {}  // a disk file passes every byte through as it is

  std::size_t read(std::span<std::uint8_t> into) override {
    if (into.empty()) return 0;
    if (next_ == held_ && !as_asked_ && !read_ahead()) return 0;
    if (next_ < held_) {
      const std::size_t n = std::min(into.size(), held_ - next_);
      std::memcpy(into.data(), block_.get() + next_, n);
      next_ += n;
      position_ += n;
      return n;
    }
    const std::size_t n = read_as_asked(into);
    position_ += n;
    return n;
  }

  void close() override { file_->close(); }

 private:
  // Fills the block from the position of the next request; false at the file's end. Anything but
  // a whole block or the file's last bytes leaves the block empty and the requests to the host.
  bool read_ahead() {
    if (!block_) {
      block_.reset(new (std::nothrow) std::uint8_t[block_bytes_]);
      if (!block_) return go_on_as_asked();
    }
    std::size_t n;
    for (;;) {
      try {
        n = file_->read_at(position_, std::span(block_.get(), block_bytes_));
        break;
      } catch (const HostError& e) {
        if (e.error() != EINTR) return go_on_as_asked();
        // Past the bound this request fails here, as the same bytes asked 512 at a time would.
        interrupted_.note();
      }
    }
    interrupted_.end_row();
    try {
      // A short read is the end only where the file ends now; before it, a failing stretch of
      // the medium or a file system that hands out less: what it gives is not the requests'.
      if (n < block_bytes_ && position_ + n < file_->size()) return go_on_as_asked();
    } catch (const HostError&) {
      return go_on_as_asked();
    }
    held_ = n;
    next_ = 0;
    return n != 0;
  }

  // The request as it is asked, tried again while it is interrupted.
  std::size_t read_as_asked(std::span<std::uint8_t> into) {
    for (;;) {
      try {
        const std::size_t n = file_->read_at(position_, into);
        interrupted_.end_row();
        return n;
      } catch (const HostError& e) {
        if (e.error() != EINTR) {
          interrupted_.end_row();
          throw;
        }
        interrupted_.note();
      }
    }
  }

  bool go_on_as_asked() {
    interrupted_.end_row();
    as_asked_ = true;
    held_ = next_ = 0;
    return true;
  }

  std::unique_ptr<PositionedFile> file_;
  std::size_t block_bytes_;
  std::unique_ptr<std::uint8_t[]> block_;  // made at the first read
  std::size_t held_ = 0;                   // bytes in the block
  std::size_t next_ = 0;                   // the next of them to hand out
  std::uint64_t position_ = 0;             // the file position of the next byte handed out
  bool as_asked_ = false;                  // for the rest of the file, no more reading ahead
  InterruptedReads interrupted_;
};

}  // namespace

std::unique_ptr<HostFile> read_ahead(std::unique_ptr<PositionedFile> file,
                                     std::size_t block_bytes) {
  return std::make_unique<ReadAheadFile>(std::move(file), block_bytes);
}

}  // namespace scribo
