#include "analysis/scanner.h"

#include <cstdint>
#include <span>

#include "console/channels.h"
#include "console/text_screen.h"
#include "output/error_recovery.h"

namespace scribo {
namespace {

constexpr int kChannel = 1;

}  // namespace

TallyCounter::TallyCounter(const TextTally& tally)
    : word_length_(static_cast<std::uint32_t>(tally.word_length)),
      long_words_(static_cast<std::uint32_t>(tally.long_words)),
      sentences_(static_cast<std::uint32_t>(tally.sentences)),
      words_(static_cast<std::uint32_t>(tally.words)) {}

void TallyCounter::store_into(TextTally& tally) const {
  tally.word_length = static_cast<Number>(word_length_);
  tally.long_words = static_cast<Number>(long_words_);
  tally.sentences = static_cast<Number>(sentences_);
  tally.words = static_cast<Number>(words_);
}

void scan(Console& console, Channels& channels, ErrorTrap& trap, const std::string& prefix,
          const std::string& file_name, TextTally& tally) {
  trap.run(150, [&] { channels.open_channel(kChannel, prefix + file_name, ChannelMode::kInput); });
  TallyCounter counts(tally);
  // The first byte is read before the end is ever tested.
  const std::uint8_t first = trap.run(160, [&] { return channels.read_char(kChannel); });
  trap.run(170, [&] { console.echo(std::string_view(reinterpret_cast<const char*>(&first), 1)); });
  counts.count(first);
  // Every byte already in the channel's buffer is read, echoed and counted in one pass: none of
  // them can fail, and the end test between them is false.
  while (!trap.run(270, [&] { return channels.at_end(kChannel); })) {
    std::span<const std::uint8_t> run = channels.buffered(kChannel);
    if (run.empty()) {
      const std::uint8_t c = trap.run(160, [&] { return channels.read_char(kChannel); });
      run = std::span<const std::uint8_t>(&c, 1);
      console.echo(std::string_view(reinterpret_cast<const char*>(run.data()), 1));
      counts.count(c);
      continue;
    }
    console.echo(std::string_view(reinterpret_cast<const char*>(run.data()), run.size()));
    for (std::uint8_t c : run) counts.count(c);
    channels.consume(kChannel, run.size());
  }
  counts.store_into(tally);
  trap.run(270, [&] { channels.close_channel(kChannel); });
}

}  // namespace scribo
