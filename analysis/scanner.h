#pragma once

#include <cstdint>
#include <string>

#include "analysis/text_tally.h"

namespace scribo {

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
    if (word_length_ >= 11) long_words_ = add_one(long_words_);
    word_length_ = 0;
  }
  // The same as count() of each of the n bytes in turn, sixty-four bytes at a time.
  void count_run(const std::uint8_t* bytes, std::size_t n);
  void store_into(TextTally& tally) const;

 private:
  enum CharClass : std::uint8_t { kOther, kBlank, kTerminator };
  static constexpr CharClass class_of(std::uint8_t c) {
    switch (c) {
      case ' ':
        return kBlank;
      case '.':
      case '!':
      case '?':
      case ':':
      case ';':
        return kTerminator;
      default:
        return kOther;
    }
  }
  static constexpr std::uint32_t add_one(std::uint32_t x) { return x == kLimit ? x : x + 1; }
  static constexpr std::uint32_t add(std::uint32_t x, std::uint64_t n) {
    return n >= kLimit - x ? kLimit : x + static_cast<std::uint32_t>(n);
  }

  std::uint32_t word_length_, long_words_, sentences_, words_;
};

class Console;
class Channels;
class ErrorTrap;

// Opens the prefix followed by the file name on channel 1, reads it to its end while echoing
// every byte to the screen and counting it into `tally`, and closes it. The name is taken afresh
// at every attempt to open, since the error trap may replace the file name.
void scan(Console& console, Channels& channels, ErrorTrap& trap, const std::string& prefix,
          const std::string& file_name, TextTally& tally);

}  // namespace scribo
