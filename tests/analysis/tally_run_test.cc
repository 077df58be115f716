// Counting a whole buffer at once must give exactly the counts of counting it byte by byte.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis/tally_counter.h"
#include "cpu/byte_scan.h"

namespace scribo {
namespace {

void expect_same_counts(const std::string& text, const TextTally& start) {
  TextTally by_byte = start;
  TallyCounter one(start);
  for (unsigned char c : text) one.count(c);
  one.store_into(by_byte);
  // With the 128-bit scans, bits counted in software and by the processor, and the 256-bit ones,
  // each where the processor has it.
  for (ByteScan scan : {ByteScan::kNarrow, ByteScan::kNarrowCounted, ByteScan::kWide}) {
    set_byte_scan(scan);
    TextTally by_run = start;
    TallyCounter all(start);
    all.count_run(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    all.store_into(by_run);
    EXPECT_EQ(by_byte.words, by_run.words);
    EXPECT_EQ(by_byte.sentences, by_run.sentences);
    EXPECT_EQ(by_byte.long_words, by_run.long_words);
    EXPECT_EQ(by_byte.word_length, by_run.word_length);
  }
  set_byte_scan(ByteScan::kWide);
}

// Words of 9 to 13 characters put the long-word limit on every position of a 64-byte chunk;
// stretches without a separator run over whole chunks.
TEST(TallyRunTest, MatchesCountingByteByByte) {
  std::mt19937 rng(99);
  const std::string separators = " .!?:;";
  for (int trial = 0; trial < 300; ++trial) {
    std::string text;
    const std::size_t size = rng() % 1500;
    while (text.size() < size) {
      const unsigned r = rng() % 100;
      const std::size_t length = r < 5 ? 60 + rng() % 200 : r < 60 ? 9 + rng() % 5 : rng() % 9;
      for (std::size_t k = 0; k < length; ++k) {
        // Bytes next to the separators in value, and the ones they are tested against.
        const char near[] = {'-', '/', '9', '<', '>', '@', '\x1f', '"', ',', 'x', '\r', '\n'};
        text += near[rng() % sizeof near];
      }
      text += separators[rng() % separators.size()];
      if (rng() % 4 == 0) text += separators[rng() % separators.size()];
    }
    TextTally start;
    start.word_length = static_cast<float>(trial % 14);  // a word already under way
    SCOPED_TRACE("trial " + std::to_string(trial));
    expect_same_counts(text, start);
  }
}

// Long buffers of nothing but separators, and of none.
TEST(TallyRunTest, LongBuffersOfOneKind) {
  std::string mixed;
  for (int k = 0; k < 40000; ++k) mixed += " .!?:;"[k % 6];
  expect_same_counts(std::string(40000, ' '), TextTally{});
  expect_same_counts(mixed, TextTally{});
  expect_same_counts(std::string(40000, 'w') + " ", TextTally{});
}

// The counters stop at 16,777,216 in a run as they do byte by byte.
TEST(TallyRunTest, StopsAtTheSameLimit) {
  TextTally start;
  start.words = 16777200.0f;
  start.sentences = 16777210.0f;
  start.long_words = 16777215.0f;
  for (float length : {16777216.0f, 16777200.0f}) {
    start.word_length = length;
    expect_same_counts(std::string(200, 'z'), start);
    std::string text(40, ' ');
    text += "abcdefghijkl. abcdefghijkl; " + std::string(100, 'z') + "." + std::string(70, '.');
    expect_same_counts(text, start);
  }
}

}  // namespace
}  // namespace scribo
