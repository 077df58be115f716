// The sentences and long words of a text, each with its place and its own figures, counted by
// the scanner's own tests as the text goes by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/line_cursor.h"
#include "analysis/tally_counter.h"

namespace scribo {

// The bytes a finding is not placed at, and that its shown text folds into one blank.
constexpr bool is_finding_space(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One sentence: from just after the previous sentence's trailing blanks (the first from the
// text's start) to its terminator, with the blanks after the terminator. Its place is its first
// byte that is not a blank, tab, CR or LF; `bytes` are all of it.

struct FoundSentence {
  TextPlace place;
  std::uint32_t words = 0;
  std::uint32_t long_words = 0;
  std::string_view bytes;
};

// One long word: the bytes the scanner counted into it (up to the blank or terminator that
// ended it), `length` of them; its place is its first byte that is not a tab, CR or LF.
struct FoundWord {
  TextPlace place;
  std::uint32_t length = 0;
  std::string_view bytes;
};

// Told of each sentence and long word in the text's order (a sentence before the long words
// in it); what it is told lives only for the call.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  // Whether a sentence of these figures is to be told of: only then are its place and bytes
  // made ready.
  virtual bool wants_sentence(std::uint32_t /*words*/, std::uint32_t /*long_words*/) const {
    return true;
  }
  // No sentence of fewer words is wanted: they are not even asked about.
  virtual std::uint32_t fewest_words_wanted() const { return 0; }
  virtual void sentence(const FoundSentence& found) = 0;
  virtual void long_word(const FoundWord& found) = 0;
};

struct ChunkBits;

// Follows a text piece by piece. Every blank and long word falls in one sentence or in the tail
// after the last terminator, so the sentences' figures and the tail's add up to the text's.
// Only the sentence under way and the word under way are held.
class SentenceFinder {
 public:
  // `sentences`: tell the sink of every sentence; `long_words`: of every long word.
  SentenceFinder(FindingSink& sink, bool sentences, bool long_words);

  // The next block of a file read straight through: its places are its own.
  void feed_block(const std::uint8_t* bytes, std::size_t n);
  // A text made of pieces of a document (its prose, say): the document whole, for the places,
  // then each piece with the offset in the document of its first byte. A piece that stands for
  // no bytes of the document (a blank for a line break) is given the offset where it falls.
  void set_document(const std::uint8_t* bytes, std::size_t n);
  void feed(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset);
  // The end of the text: the last sentence, when its terminator is the last of its bytes but
  // blanks, is told of.
  void finish();
  // Whether the finder counts the whole text as the tally does (it does when it follows
  // sentences alone), and the counts of all it was given, as the tally holds them.
  bool counts_text() const { return !long_words_; }
  void store_text_tally(TextTally& tally) const;
  // The words and long words after the last terminator, once finished.
  std::uint32_t tail_words() const;
  std::uint32_t tail_long_words() const;

 private:
  enum class Phase { kLead, kBody, kTrailing };
  void feed_sentences(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset);
  void feed_each(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset);
  // kPopcnt: compiled into a caller that may use the processor's bit-count instruction.
  template <bool kPopcnt>
  void walk_chunk(const std::uint8_t* p, const ChunkBits& found, unsigned limit,
                  std::uint64_t offset);
  void walk_chunks(const std::uint8_t* p, const ChunkBits* found, std::size_t chunks,
                   std::uint64_t offset);
  void walk_chunks_counted(const std::uint8_t* p, const ChunkBits* found, std::size_t chunks,
                           std::uint64_t offset);
  void close_sentence(std::uint32_t words, std::uint32_t long_words);
  void end_sentence(const std::uint8_t* end, std::uint64_t blanks, std::uint64_t long_words);
  void word_found(std::uint32_t length);
  void tell_held(bool before_sentence);

  FindingSink& sink_;
  const bool sentences_, long_words_;
  const std::uint32_t fewest_words_;
  LineCursor cursor_;
  std::uint64_t stream_offset_ = 0;  // of the next block
  Phase phase_ = Phase::kLead;
  TallyCounter counter_;  // with long words: the sentence under way's counts
  // Sentences alone: the blanks and long words from the text's start to the chunk under way
  // and to the sentence under way's start, the word under way's length (the tally's), where
  // the sentence's first byte that shows is and whether it is placed yet, and where the
  // piece's bytes not yet copied into it start.
  std::uint64_t total_blanks_ = 0, total_long_words_ = 0, total_terminators_ = 0;
  std::uint64_t start_blanks_ = 0, start_long_words_ = 0;
  std::uint32_t word_length_ = 0;
  std::uint64_t start_offset_ = 0;
  bool placed_ = false;
  // Fed blocks of a file: the line, the offset its bytes start at, and whether the last byte
  // before the chunk was a CR (whose LF ends no line of its own).
  bool blocks_ = false;
  std::uint64_t line_ = 1, line_start_ = 0, cr_before_ = 0;
  const std::uint8_t* unsaved_ = nullptr;
  TextPlace sentence_place_;
  std::string sentence_bytes_;
  TextPlace word_place_;
  bool word_placed_ = false;   // at a byte other than a tab, CR or LF
  bool word_started_ = false;  // at any byte
  std::string word_bytes_;
  // The long words of the sentence under way, told after it when sentences are told too.
  struct HeldWord {
    TextPlace place;
    std::uint32_t length;
    std::string bytes;
  };
  std::vector<HeldWord> held_;
};

}  // namespace scribo
