// Joining tallies with the counters' own arithmetic: exact integers that stop at 16,777,216.

#include "analysis/joined_tally.h"

#include <algorithm>

#include "analysis/tally_counter.h"

namespace scribo {
namespace {

using Count = std::uint64_t;

Count count_of(Number x) {
  return static_cast<Count>(x);
}

Number capped(Count x) {
  return static_cast<Number>(TallyCounter::capped(x));
}

}  // namespace

bool extend_leading_run(std::uint32_t& run, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t c : bytes) {
    if (run == kLongWord || c == ' ' || is_terminator(c)) return true;
    ++run;
  }
  return run == kLongWord;
}

void join_tally(TextTally& total, const TextTally& next, std::uint32_t next_leading) {
  const Count carried = count_of(total.word_length);
  const bool next_has_word_end = next.words != 0 || next.sentences != 0;
  Count long_words = count_of(total.long_words) + count_of(next.long_words);
  if (next_has_word_end) {
    // The first word of `next` ends there; joined, the word under way runs on into it.
    const bool long_alone = next_leading >= kLongWord;
    const bool long_joined = carried + next_leading >= kLongWord;
    if (long_joined && !long_alone) ++long_words;
    total.word_length = next.word_length;
  } else {
    total.word_length = capped(carried + count_of(next.word_length));
  }
  total.long_words = capped(long_words);
  total.sentences = capped(count_of(total.sentences) + count_of(next.sentences));
  total.words = capped(count_of(total.words) + count_of(next.words));
}

}  // namespace scribo
