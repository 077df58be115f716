// The reader index of a file's tally and the report that shows it, on the screen or a printer.
#pragma once

#include <string>

#include "analysis/text_tally.h"

namespace scribo {

class Console;
class Channels;
class ErrorTrap;

// The reader index level: 0.4 times the sum of the average sentence length and the percentage of
// long words, rounded to two decimals. Division faults raise 11 or 6.
Number compute_reader_index(const TextTally& tally);

// The average sentence length the report shows: words / sentences, truncated. Division faults
// raise 11 or 6.
Number average_words_per_sentence(const TextTally& tally);

// Computes the reader index into `reader_index`, clears the screen and writes the report to
// channel 1; the form-feed line only for the printer keys "P" and "p".
void report(Console& console, Channels& channels, ErrorTrap& trap, const TextTally& tally,
            const std::string& file_name, const std::string& destination_key, Number& reader_index);

}  // namespace scribo
