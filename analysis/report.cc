// The reader index's arithmetic and the report's lines, written through channel 1.

#include "analysis/report.h"

#include "analysis/report_labels.h"
#include "devices/channels.h"
#include "pc/key_codes.h"
#include "screen/console.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {
namespace {

constexpr int kChannel = 1;
constexpr int kLabelIndent = 28;
constexpr int kHeadingIndent = 33;

}  // namespace

// With 100 words, 7 sentences and 12 long words, the average 14.2857 plus 12 percent gives
// 26.2857, times 0.4 is 10.5143; scaled by 100 and raised by 0.5 it floors to 1051, so the result
// is 10.51.
Number compute_reader_index(const TextTally& tally) {
  const Extended average = Extended(tally.words) / Extended(tally.sentences);
  const Extended long_percent =
      Extended(tally.long_words) * Extended(100.0f) / Extended(tally.words);
  // The product passes through a Number before it is rounded, so the rounding starts from the
  // stored value; merging the two expressions could change the last decimal of a borderline
  // result.
  const Number unrounded = store((average + long_percent) * Extended(0.4f));
  return store(floor_of(Extended(unrounded) * Extended(100.0f) + Extended(0.5f)) /
               Extended(100.0f));
}

Number average_words_per_sentence(const TextTally& tally) {
  // 100 words in 7 sentences show as 14, while the index above works from the untruncated 14.2857.
  return store(floor_of(Extended(tally.words) / Extended(tally.sentences)));
}

void report(Console& console, Channels& channels, ErrorTrap& trap, const TextTally& tally,
            const std::string& file_name, const std::string& destination_key,
            Number& reader_index) {
  // Done before the screen is cleared, so a division fault, as with zero sentences, meets the trap
  // before any report line is written.
  trap.run(step::kReaderIndex, [&] { reader_index = compute_reader_index(tally); });

  auto empty_line = [&] { channels.put_line(kChannel, ""); };
  // `value` is called only after the indent and label are out, so a fault in the average's
  // division comes with its label already written.
  auto number_line = [&](std::string_view label, auto&& value) {
    channels.put_spaces(kChannel, kLabelIndent);
    channels.put_text(kChannel, label);
    channels.put_number(kChannel, value());
  };

  trap.run(step::kReportHeading, [&] { console.clear_screen(); });
  trap.run(step::kReportHeading, [&] {
    channels.put_spaces(kChannel, kHeadingIndent);
    channels.put_line(kChannel, report_label::kHeading);
  });
  for (int i = 0; i < 4; ++i) trap.run(step::kReportHeading, empty_line);
  trap.run(step::kReportTitle, [&] {
    channels.put_spaces(kChannel, kLabelIndent);
    channels.put_text(kChannel, report_label::kFileTitle);
    channels.put_line(kChannel, file_name);
  });
  trap.run(step::kReportTitle, empty_line);
  trap.run(step::kReportWords,
           [&] { number_line(report_label::kWords, [&] { return tally.words; }); });
  trap.run(step::kReportWords, empty_line);
  trap.run(step::kReportSentences,
           [&] { number_line(report_label::kSentences, [&] { return tally.sentences; }); });
  trap.run(step::kReportSentences, empty_line);
  trap.run(step::kReportAverage, [&] {
    number_line(report_label::kAverage, [&] { return average_words_per_sentence(tally); });
  });
  trap.run(step::kReportAverage, empty_line);
  trap.run(step::kReportLongWords,
           [&] { number_line(report_label::kLongWords, [&] { return tally.long_words; }); });
  trap.run(step::kReportLongWords, empty_line);
  // Run under the step of the line that follows, unlike the blank lines before it.
  trap.run(step::kReportIndex, empty_line);
  trap.run(step::kReportIndex,
           [&] { number_line(report_label::kReaderIndex, [&] { return reader_index; }); });
  // The comparison is exact, so any other key leaves the form feed out.
  if (destination_key == "P" || destination_key == "p") {
    const char form_feed = static_cast<char>(control::kFormFeed);
    trap.run(step::kReportFormFeed,
             [&] { channels.put_line(kChannel, std::string_view(&form_feed, 1)); });
  }
}

}  // namespace scribo
