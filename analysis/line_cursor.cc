// Lines and columns of rising offsets, found by jumping from one line end to the next.

#include "analysis/line_cursor.h"

#include <algorithm>
#include <cstring>

namespace scribo {

std::uint64_t LineCursor::find(std::uint8_t c, std::uint64_t from) const {
  if (from >= end_) return kNone;
  const void* hit = std::memchr(bytes_ + (from - begin_), c, end_ - from);
  return hit == nullptr
             ? kNone
             : begin_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - bytes_);
}

void LineCursor::set_source(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset) {
  if (bytes_ != nullptr) advance_to(end_);
  bytes_ = bytes;
  begin_ = offset;
  end_ = offset + n;
  cursor_ = std::max(cursor_, begin_);
  next_lf_ = find('\n', cursor_);
  next_cr_ = find('\r', cursor_);
}

void LineCursor::restart() {
  cursor_ = 0;
  line_ = 1;
  line_start_ = 0;
  after_cr_ = kNone;
  next_lf_ = find('\n', 0);
  next_cr_ = find('\r', 0);
}

void LineCursor::advance_to(std::uint64_t target) {
  for (;;) {
    const std::uint64_t event = std::min(next_lf_, next_cr_);
    if (event >= target) break;
    if (event == next_cr_) {
      ++line_;
      after_cr_ = event + 1;
      next_cr_ = find('\r', event + 1);
    } else {
      if (event != after_cr_) ++line_;  // the LF of a CR LF ends the line the CR ended
      next_lf_ = find('\n', event + 1);
    }
    line_start_ = event + 1;
  }
  cursor_ = std::max(cursor_, target);
}

TextPlace LineCursor::at(std::uint64_t offset) {
  if (offset < cursor_ && begin_ == 0) restart();
  advance_to(offset);
  return {line_, offset - line_start_ + 1};
}

}  // namespace scribo
