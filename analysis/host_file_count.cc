// Counting a host file without the screen, for the command line: the same tally as the
// scanner's, in large reads, ending a disk file's text at its first byte 26.

#include "analysis/host_file_count.h"

#include <array>
#include <cstring>
#include <span>

#include "analysis/joined_tally.h"
#include "analysis/tally_counter.h"
#include "host/host_files.h"
#include "pc/key_codes.h"

namespace scribo {
namespace {

// Large reads: nothing is echoed, so a block is counted as soon as it arrives.
constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

std::uint64_t count_host_file(HostFile& file, TextTally& tally) {
  std::uint32_t leading;
  return count_host_file(file, tally, leading);
}

std::uint64_t count_host_file(HostFile& file, TextTally& tally, std::uint32_t& leading) {
  leading = 0;
  bool leading_done = false;
  std::array<std::uint8_t, kReadBytes> block;
  const bool device = file.is_character_device();
  TallyCounter counts(tally);
  std::uint64_t counted = 0;
  for (;;) {
    std::size_t n = file.read(std::span(block.data(), block.size()));
    if (n == 0) break;
    bool ended = false;
    if (!device) {
      if (const void* end = std::memchr(block.data(), control::kEndOfText, n)) {
        n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - block.data());
        ended = true;
      }
    }
    if (!leading_done) leading_done = extend_leading_run(leading, std::span(block.data(), n));
    counts.count_run(block.data(), n);
    counted += n;
    if (ended) break;
  }
  counts.store_into(tally);
  return counted;
}

}  // namespace scribo
