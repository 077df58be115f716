// Tallies joined after counting each text alone must equal counting the texts as one, above all
// where a word runs across the join.

#include "analysis/joined_tally.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/tally_counter.h"

namespace scribo {
namespace {

TextTally counted(const std::string& text, const TextTally& start = {}) {
  TextTally tally = start;
  TallyCounter counter(start);
  counter.count_run(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  counter.store_into(tally);
  return tally;
}

std::uint32_t leading(const std::string& text) {
  std::uint32_t run = 0;
  extend_leading_run(run,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return run;
}

void expect_join(const std::vector<std::string>& texts) {
  std::string all;
  TextTally joined;
  for (const std::string& t : texts) {
    all += t;
    join_tally(joined, counted(t), leading(t));
  }
  const TextTally whole = counted(all);
  EXPECT_EQ(joined.words, whole.words);
  EXPECT_EQ(joined.sentences, whole.sentences);
  EXPECT_EQ(joined.long_words, whole.long_words);
  EXPECT_EQ(joined.word_length, whole.word_length);
}

TEST(JoinedTally, AsCountedAsOneText) {
  const std::vector<std::vector<std::string>> cases = {
      {"It is. ", "Done. "},
      {"Extraordin", "ary. "},         // a long word only across the join
      {"Extraordinarily ", "long. "},  // long on its own side
      {"abcde", "fghij", "k. "},       // across three texts, none with a word end
      {"abc", "", "defghijk! "},       // an empty text between
      {"short. ab", "cdefghijklm"},    // the last word under way at the end
      {"word", " x."},                 // the next text starts with its word end
      {"", "It is. "},
  };
  for (const auto& texts : cases) {
    SCOPED_TRACE(texts.front() + "|" + texts.back());
    expect_join(texts);
  }
}

TEST(JoinedTally, RandomTextsCutAnywhere) {
  std::mt19937 rng(7);
  const std::string alphabet = "abcdefghij .!,\n";
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::string> texts(1 + rng() % 5);
    for (std::string& t : texts) {
      const std::size_t n = rng() % 30;
      for (std::size_t i = 0; i < n; ++i) t += alphabet[rng() % alphabet.size()];
    }
    expect_join(texts);
  }
}

// The counters stop at 16,777,216 joined as they do counted.
TEST(JoinedTally, CountersStopAtTheirLimit) {
  TextTally total;
  total.words = 16777000;
  TextTally next;
  next.words = 1000;
  next.sentences = 1;
  join_tally(total, next, 0);
  EXPECT_EQ(total.words, 16777216.0f);
  EXPECT_EQ(total.sentences, 1.0f);
}

}  // namespace
}  // namespace scribo
