// The counting of words, long words and sentences, byte by byte or a run at a time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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
  // A count as the counters hold it: it stops growing at kLimit.
  static constexpr std::uint32_t capped(std::uint64_t n) {
    return n < kLimit ? static_cast<std::uint32_t>(n) : kLimit;
  }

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
  // The separators of a 64-byte chunk that end a long word, the chunk's blanks and terminators
  // being the set bits of `separators` (bit i for byte i). A word is long when its separator
  // has none among the 11 bytes before it; `length`, the characters of the word under way
  // before the chunk, stands in for the bytes before it (a separator at position p is near one
  // when p + length < 11), and becomes the word under way after the chunk.
  __attribute__((always_inline)) static std::uint64_t long_word_ends(std::uint64_t separators,
                                                                     std::uint32_t& length) {
    // Without a branch, which the words across the chunks' edges would often mispredict.
    const std::uint64_t near_start =
        (std::uint64_t{1} << (kLongWord - std::min<std::uint32_t>(length, kLongWord))) - 1;
    const std::uint64_t ends = separators & ~(near_separators(separators) | near_start);
    length = separators != 0         ? static_cast<std::uint32_t>(std::countl_zero(separators))
             : length >= kLimit - 64 ? kLimit
                                     : length + 64;
    return ends;
  }

  // The counts so far, for a finder that follows where each word and sentence ends.
  std::uint32_t word_length() const { return word_length_; }
  std::uint32_t long_words() const { return long_words_; }
  std::uint32_t words() const { return words_; }

 private:
  enum CharClass : std::uint8_t { kOther, kBlank, kTerminator };
  static constexpr CharClass class_of(std::uint8_t c) {
    return c == ' ' ? kBlank : is_terminator(c) ? kTerminator : kOther;
  }
  // The separators of a chunk that have another among the eleven bytes before them within the
  // chunk: those end words of ten characters or fewer.
  static_assert(kLongWord == 11, "near_separators looks eleven bytes back");
  __attribute__((always_inline)) static std::uint64_t near_separators(std::uint64_t separators) {
    const std::uint64_t one = separators << 1;  // a separator 1 byte before
    const std::uint64_t two = one | one << 1;   // 1-2
    const std::uint64_t four = two | two << 2;  // 1-4
    const std::uint64_t eight = four | four << 4;
    return eight | eight << 3;  // 1-11
  }
  static constexpr std::uint32_t add_one(std::uint32_t x) { return x == kLimit ? x : x + 1; }
  static constexpr std::uint32_t add(std::uint32_t x, std::uint64_t n) {
    return n >= kLimit - x ? kLimit : x + static_cast<std::uint32_t>(n);
  }

  std::uint32_t word_length_, long_words_, sentences_, words_;
};

}  // namespace scribo
