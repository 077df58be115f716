// Headless mode's keys, snapshots and console host.

#include "linux/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/console_host.h"
#include "linux/console_host_linux.h"
#include "pc/cp437.h"
#include "pc/screen_model.h"
#include "posix/descriptor_io.h"
#include "posix/process_ends.h"
#include "posix/standard_output_posix.h"

namespace scribo {

bool ByteStreamKeys::fill(bool wait) {
  if (ended_) return false;
  if (!wait) {
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return false;
  }
  // A terminating signal that waits for end work ends the program here, not in the read.
  if (wait) wait_readable_or_end(fd_);
  // A non-blocking input has simply no key yet: it is waited for, never taken as the end.
  const ssize_t n = read_waiting(fd_, buffer_.data(), buffer_.size());
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  pos_ = 0;
  count_ = static_cast<std::size_t>(n);
  return true;
}

std::optional<std::uint8_t> ByteStreamKeys::next_byte() {
  if (pos_ == count_ && !fill(true)) return std::nullopt;
  return buffer_[pos_++];
}

bool ByteStreamKeys::key_waiting() {
  return pos_ < count_ || fill(false);
}

std::optional<Key> ByteStreamKeys::read_key() {
  std::optional<std::uint8_t> b = next_byte();
  if (!b) return std::nullopt;
  if (*b != 0) return Key::character(*b);
  std::optional<std::uint8_t> code = next_byte();
  if (!code) return std::nullopt;
  return Key::extended(*code);
}

void ByteStreamKeys::discard_waiting() {
  pos_ = count_;
  while (fill(false)) pos_ = count_;
}

namespace {

bool is_blank(std::uint8_t c) {
  return c == 0 || c == 32 || c == 255;
}

// The cells of a row up to its last visible character, of the first `end`. Most rows end in
// blanks (the bottom row is all blanks while the file is read): eight cells are tested at once.
int visible_end(const Cell* row, int end) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
  while (end >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + end - 8));
    const __m128i blanks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, zero)), _mm_cmpeq_epi8(v, ones));
    // The characters are the even bytes; a set bit is a visible one.
    const unsigned shown = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0x5555u;
    if (shown != 0) return end - 8 + (31 - __builtin_clz(shown)) / 2 + 1;
    end -= 8;
  }
#endif
  while (end > 0 && is_blank(row[end - 1].ch)) --end;
  return end;
}

}  // namespace

std::size_t SnapshotDisplay::encode(const ScreenModel& screen, char* out) {
  // Each row up to its last visible character; rows blanked and not written since have none,
  // and the empty rows after the last visible character are left out.
  char* const start = out;
  int empty_rows = 0;  // empty rows since the last one written out
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    int end = 0;
    const Cell* row = screen.row_written(r, end);
    end = visible_end(row, end);
    if (end == 0) {
      ++empty_rows;
      continue;
    }
    for (; empty_rows > 0; --empty_rows) *out++ = '\n';
      // Each glyph's four bytes are copied whole; the output moves on by its length only.
#pragma GCC unroll 4
    for (const Cell* cell = row; cell != row + end; ++cell) {
      const Utf8Glyph& glyph = kCp437Utf8[cell->ch];
      std::memcpy(out, &glyph, sizeof glyph);
      out += glyph.length;
    }
    *out++ = '\n';
  }
  if (out == start) return 0;
  *out++ = '\f';
  *out++ = '\n';
  return static_cast<std::size_t>(out - start);
}

std::string SnapshotDisplay::snapshot_text(const ScreenModel& screen) {
  std::string out(kMostBytes, '\0');
  out.resize(encode(screen, out.data()));
  return out;
}

void SnapshotDisplay::snapshot(const ScreenModel& screen) {
  if (gathering_ && !signals_held_) signals_held_.emplace();
  const std::size_t n = encode(screen, text_.get() + gathered_);
  gathered_ += n;
  if (!gathering_ || gathered_ > kGatheredBytes) write_out();
}

void SnapshotDisplay::write_out() {
  const std::size_t n = gathered_;
  gathered_ = 0;
  std::size_t done = 0;
  // A terminating signal that came while they were gathered ends the program once the reader
  // has what it takes now; a stalled reader is not waited for.
  if (signals_held_ && signals_held_->pending()) done = write_without_waiting(fd_, text_.get(), n);
  // Otherwise they are written with signals free, so that a stalled reader never holds off a
  // Ctrl+C: a signal in a blocked write leaves the reader what it would have had of the
  // snapshots written one by one.
  signals_held_.reset();
  // Headless, the snapshots are the program's whole output: when they cannot be written, the
  // run stops at once.
  if (done < n) {
    if (const int error = write_fully(fd_, text_.get() + done, n - done); error != 0) {
      stop_on_standard_output_failure(error);
    }
  }
}

void SnapshotDisplay::finish(const ScreenModel& screen) {
  if (finished_) return;
  finished_ = true;
  snapshot(screen);
}

namespace {

class HeadlessHost : public ConsoleHost {
 public:
  HeadlessHost(int in_fd, int out_fd) : keys_(in_fd), display_(out_fd) {}
  Display& display() override { return display_; }
  KeySource& line_keys() override { return keys_; }
  KeySource& poll_keys() override { return keys_; }
  StandardOutput& standard_output() override { return standard_output_; }
  bool interactive() const override { return false; }

 private:
  ByteStreamKeys keys_;
  SnapshotDisplay display_;
  HostStandardOutput standard_output_;
};

}  // namespace

std::unique_ptr<ConsoleHost> make_headless_host(int in_fd, int out_fd) {
  return std::make_unique<HeadlessHost>(in_fd, out_fd);
}

}  // namespace scribo
