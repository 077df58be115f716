// The tally of several texts taken as one, from the tallies of each counted alone.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/text_tally.h"

namespace scribo {

// A text's leading run is the characters at its start before its first word end (a blank or a
// terminator), counted up to the length of a long word: all the joining needs to know of a
// text's start. `run` so far is carried on over the next `bytes` of the text; returns whether
// it is complete.
bool extend_leading_run(std::uint32_t& run, std::span<const std::uint8_t> bytes);

// `total`, the tally of some text, becomes the tally of that text followed by another, whose
// own tally (counted alone, from zero) is `next` and whose leading run is `next_leading`.
// Only the word under way at the join can differ from the sum: it is one word across both.
void join_tally(TextTally& total, const TextTally& next, std::uint32_t next_leading);

}  // namespace scribo
