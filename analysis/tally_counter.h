// The counting of words, long words and sentences, byte by byte or a run at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/text_tally.h"

namespace scribo {

// A word of this many characters or more is long.
inline constexpr std::uint32_t kLongWord = 11;

// The bytes that end a sentence. They and the blank end a word.
inline constexpr std::array<std::uint8_t, 5> kTerminators = {'.', '!', '?', ':', ';'};

constexpr bool is_terminator(std::uint8_t c) {
  for (std::uint8_t t : kTerminators) {
    if (c == t) return true;
  }
  return false;
}

// The counting steps of the scanner for each byte read. The counts are exact integers that
// behave as the single-precision counters of the tally do: adding 1 to 16,777,216 gives
// 16,777,216 again.
class TallyCounter {
 public:
  static constexpr std::uint32_t kLimit = 1u << 24;

  explicit TallyCounter(const TextTally& tally);
  void count(std::uint8_t c) {
    word_length_ = add_one(word_length_);
    switch (class_of(c)) {
      case kOther:
        return;
      case kBlank:
        words_ = add_one(words_);
        break;
      case kTerminator:
        sentences_ = add_one(sentences_);
        break;
    }
    word_length_ -= 1;  // the blank or terminator itself is not counted
    if (word_length_ >= kLongWord) long_words_ = add_one(long_words_);
    word_length_ = 0;
  }
  // The same as count() of each of the n bytes in turn, sixty-four bytes at a time.
  void count_run(const std::uint8_t* bytes, std::size_t n);
  void store_into(TextTally& tally) const;

 private:
  enum CharClass : std::uint8_t { kOther, kBlank, kTerminator };
  static constexpr CharClass class_of(std::uint8_t c) {
    return c == ' ' ? kBlank : is_terminator(c) ? kTerminator : kOther;
  }
  static constexpr std::uint32_t add_one(std::uint32_t x) { return x == kLimit ? x : x + 1; }
  static constexpr std::uint32_t add(std::uint32_t x, std::uint64_t n) {
    return n >= kLimit - x ? kLimit : x + static_cast<std::uint32_t>(n);
  }

  std::uint32_t word_length_, long_words_, sentences_, words_;
};

}  // namespace scribo
