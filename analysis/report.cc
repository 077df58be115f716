#include "analysis/report.h"

#include "devices/channels.h"
#include "screen/console.h"
#include "trap/error_trap.h"

namespace scribo {
namespace {

constexpr int kChannel = 1;
constexpr int kLabelIndent = 28;
constexpr int kHeadingIndent = 33;

}  // namespace

Number compute_reader_index(const TextTally& tally) {
  const Extended average = Extended(tally.words) / Extended(tally.sentences);
  const Extended long_percent =
      Extended(tally.long_words) * Extended(100.0f) / Extended(tally.words);
  const Number unrounded = store((average + long_percent) * Extended(0.4f));
  return store(floor_of(Extended(unrounded) * Extended(100.0f) + Extended(0.5f)) /
               Extended(100.0f));
}

Number average_words_per_sentence(const TextTally& tally) {
  return store(floor_of(Extended(tally.words) / Extended(tally.sentences)));
}

void report(Console& console, Channels& channels, ErrorTrap& trap, const TextTally& tally,
            const std::string& file_name, const std::string& destination_key,
            Number& reader_index) {
  trap.run(320, [&] { reader_index = compute_reader_index(tally); });

  auto empty_line = [&] { channels.put_line(kChannel, ""); };
  auto number_line = [&](const char* label, auto&& value) {
    channels.put_spaces(kChannel, kLabelIndent);
    channels.put_text(kChannel, label);
    channels.put_number(kChannel, value());
  };

  trap.run(330, [&] { console.clear_screen(); });
  trap.run(330, [&] {
    channels.put_spaces(kChannel, kHeadingIndent);
    channels.put_line(kChannel, "** ANALYSIS **");
  });
  for (int i = 0; i < 4; ++i) trap.run(330, empty_line);
  trap.run(340, [&] {
    channels.put_spaces(kChannel, kLabelIndent);
    channels.put_text(kChannel, "File title: ");
    channels.put_line(kChannel, file_name);
  });
  trap.run(340, empty_line);
  trap.run(350, [&] { number_line("Total words:", [&] { return tally.words; }); });
  trap.run(350, empty_line);
  trap.run(360, [&] { number_line("Total sentences:", [&] { return tally.sentences; }); });
  trap.run(360, empty_line);
  trap.run(370, [&] {
    number_line("Average Words/Sentence:", [&] { return average_words_per_sentence(tally); });
  });
  trap.run(370, empty_line);
  trap.run(380, [&] { number_line("Long words:", [&] { return tally.long_words; }); });
  trap.run(380, empty_line);
  trap.run(390, empty_line);
  trap.run(390, [&] { number_line("Reader index level:", [&] { return reader_index; }); });
  if (destination_key == "P" || destination_key == "p") {
    trap.run(395, [&] { channels.put_line(kChannel, "\x0c"); });
  }
}

}  // namespace scribo
