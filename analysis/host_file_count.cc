// Counting a host file without the screen, for the command line: the same tally as the
// scanner's, in large reads, ending a disk file's text at its first byte 26.

#include "analysis/host_file_count.h"

#include <array>
#include <span>

#include "analysis/joined_tally.h"
#include "analysis/sentence_finder.h"
#include "analysis/tally_counter.h"
#include "host/host_files.h"
#include "pc/disk_text.h"

namespace scribo {
namespace {

// Large reads: nothing is echoed, so a block is counted as soon as it arrives.
constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

std::uint64_t count_host_file(HostFile& file, TextTally& tally, std::uint32_t& leading,
                              SentenceFinder* finder) {
  leading = 0;
  bool leading_done = false;
  std::array<std::uint8_t, kReadBytes> block;
  const bool device = file.is_character_device();
  TallyCounter counts(tally);
  // A finder of sentences alone counts the text by the tally's own tests as it goes: from a
  // zero tally its totals are the tally, and the bytes are not counted twice.
  const bool fresh =
      tally.words == 0 && tally.sentences == 0 && tally.long_words == 0 && tally.word_length == 0;
  const bool counted_by_finder = finder != nullptr && finder->counts_text() && fresh;
  std::uint64_t counted = 0;
  for (;;) {
    std::size_t n = file.read(std::span(block.data(), block.size()));
    if (n == 0) break;
    bool ended = false;
    if (!device) {
      const std::size_t text = disk_text_length(std::span(block.data(), n));
      ended = text < n;
      n = text;
    }
    if (!leading_done) leading_done = extend_leading_run(leading, std::span(block.data(), n));
    if (!counted_by_finder) counts.count_run(block.data(), n);
    if (finder != nullptr) finder->feed_block(block.data(), n);
    counted += n;
    if (ended) break;
  }
  if (finder != nullptr) finder->finish();
  if (counted_by_finder) {
    finder->store_text_tally(tally);
  } else {
    counts.store_into(tally);
  }
  return counted;
}

}  // namespace scribo
