// The reading layer of a regular file: the channel asks for its 512-byte blocks, and the host is
// asked for far larger ones, which the requests are served from. Whatever the channel sees stays
// that of its own requests: the same bytes in the same blocks, the same end, and a failure at the
// same request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "host/host_files.h"

namespace scribo {

// A regular file read at given positions. Every failure is thrown as a HostError.
class PositionedFile {
 public:
  virtual ~PositionedFile() = default;  // closes quietly when close() was not called
  // Up to into.size() bytes from `offset`; 0 at the end. An interrupted read is
  // HostError(EINTR), tried again by the caller, which counts it.
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // The file's size as it is now.
  virtual std::uint64_t size() = 0;
  // The handle is gone afterwards, whether the close succeeded or not.
  virtual void close() = 0;
};

// Bytes asked of the host in one read ahead. Large enough that the reads cost little beside the
// work on their bytes, small enough to stay in the processor's second-level cache while the
// channel hands them out (docs/performance.md gives the measurements).
inline constexpr std::size_t kReadAheadBytes = 128 * 1024;

// `file` as a host file read ahead in blocks of `block_bytes`. A read ahead that fails, or comes
// back short before the file's end, is not used: from that position on, each request goes to the
// host as it is asked, so a failure meets the same request, with the same bytes before it, as
// it would without the layer, and a request tried again asks the host again. Interrupted reads
// are tried again, those ahead and those as asked counted together: more than
// kMostInterruptedReads in a row of the same bytes fail the request as not ready.
std::unique_ptr<HostFile> read_ahead(std::unique_ptr<PositionedFile> file,
                                     std::size_t block_bytes = kReadAheadBytes);

}  // namespace scribo
