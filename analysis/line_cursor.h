// Where a byte of a text stands as its line and column, for messages that point into a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scribo {

// A line (from 1) and a column in bytes (from 1).
struct TextPlace {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// The line and column of offsets asked for in rising order. Lines end at LF, CR LF or a CR
// alone. The bytes come as a series of pieces (the blocks of a file as they are read, or one
// document whole); the line ends between two places asked for are found with memchr, so a
// place costs little more than the line ends passed on the way.
class LineCursor {
 public:
  // The bytes that stand at `offset` onwards until the next call; an offset asked for must lie
  // in them. The bytes given before are passed over to their end first.
  void set_source(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset);
  // The place of the byte at `offset`: at or after the last offset asked for, or anywhere when
  // the source starts at offset 0 (it is then read again from its start).
  TextPlace at(std::uint64_t offset);

 private:
  static constexpr std::uint64_t kNone = UINT64_MAX;
  std::uint64_t find(std::uint8_t c, std::uint64_t from) const;
  void advance_to(std::uint64_t target);
  void restart();

  const std::uint8_t* bytes_ = nullptr;
  std::uint64_t begin_ = 0, end_ = 0;  // the offsets the source covers
  std::uint64_t cursor_ = 0;           // line ends before it are counted
  std::uint64_t line_ = 1, line_start_ = 0;
  std::uint64_t after_cr_ = kNone;  // the offset just after the last CR: an LF there ends no line
  std::uint64_t next_lf_ = kNone, next_cr_ = kNone;
};

}  // namespace scribo
