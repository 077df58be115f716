// Headless mode's keys, snapshots and console host.

#include "platform/linux/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/console_host.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/screen_model.h"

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

}  // namespace

std::string SnapshotDisplay::snapshot_text(const ScreenModel& screen) {
  // Each row up to its last visible character; rows blanked and not written since have none.
  int ends[ScreenModel::kRows] = {};
  const Cell* rows[ScreenModel::kRows] = {};
  int last_row = 0;
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    int end = 0;
    const Cell* row = screen.row_written(r, end);
    while (end > 0 && is_blank(row[end - 1].ch)) --end;
    rows[r - 1] = row;
    ends[r - 1] = end;
    if (end > 0) last_row = r;
  }
  std::string out;
  if (last_row == 0) return out;
  for (int r = 1; r <= last_row; ++r) {
    for (int c = 0; c < ends[r - 1]; ++c) out += cp437_utf8(rows[r - 1][c].ch);
    out += '\n';
  }
  out += "\f\n";
  return out;
}

void SnapshotDisplay::snapshot(const ScreenModel& screen) {
  std::string text = snapshot_text(screen);
  if (text.empty()) return;
  // Headless, the snapshots are the program's whole output: when they cannot be written, the
  // run stops at once.
  if (const int error = write_fully(fd_, text.data(), text.size()); error != 0) {
    stop_on_standard_output_failure(error);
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
