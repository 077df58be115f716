// Sentences found at their terminators and counted a run at a time by the tally's own counter;
// long words followed byte by byte.

#include "analysis/sentence_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scribo {
namespace {

// The bytes that the shown text of a finding folds into one blank.
constexpr bool is_space(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first terminator in [p, end), or end.
const std::uint8_t* find_terminator(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i t0 = _mm_set1_epi8(static_cast<char>(kTerminators[0]));
  const __m128i t1 = _mm_set1_epi8(static_cast<char>(kTerminators[1]));
  const __m128i t2 = _mm_set1_epi8(static_cast<char>(kTerminators[2]));
  const __m128i t3 = _mm_set1_epi8(static_cast<char>(kTerminators[3]));
  const __m128i t4 = _mm_set1_epi8(static_cast<char>(kTerminators[4]));
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, t0), _mm_cmpeq_epi8(v, t1)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, t2),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, t3), _mm_cmpeq_epi8(v, t4))));
    if (const int bits = _mm_movemask_epi8(hit); bits != 0) return p + __builtin_ctz(bits);
  }
#endif
  while (p < end && !is_terminator(*p)) ++p;
  return p;
}

}  // namespace

SentenceFinder::SentenceFinder(FindingSink& sink, bool sentences, bool long_words)
    : sink_(sink), sentences_(sentences), long_words_(long_words), counter_(TextTally{}) {}

void SentenceFinder::feed_block(const std::uint8_t* bytes, std::size_t n) {
  cursor_.set_source(bytes, n, stream_offset_);
  feed(bytes, n, stream_offset_);
  stream_offset_ += n;
}

void SentenceFinder::set_document(const std::uint8_t* bytes, std::size_t n) {
  cursor_.set_source(bytes, n, 0);
}

void SentenceFinder::feed(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset) {
  if (long_words_) {
    feed_each(bytes, n, offset);
  } else {
    feed_sentences(bytes, n, offset);
  }
}

void SentenceFinder::take(const std::uint8_t* from, const std::uint8_t* to) {
  sentence_bytes_.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
}

void SentenceFinder::count_taken() {
  if (long_words_) return;  // counted byte by byte already
  // Made up to whole chunks of 64 with a byte that is neither a blank nor a terminator: it only
  // lengthens a word that never ends, so the counts are the bytes' own, all counted by the
  // vector loop.
  const std::size_t n = sentence_bytes_.size();
  sentence_bytes_.resize((n + 63) / 64 * 64, 'x');
  counter_.count_run(reinterpret_cast<const std::uint8_t*>(sentence_bytes_.data()),
                     sentence_bytes_.size());
  sentence_bytes_.resize(n);
}

void SentenceFinder::tell_held(bool before_sentence) {
  auto before = [&](const TextPlace& p) {
    return p.line < sentence_place_.line ||
           (p.line == sentence_place_.line && p.column < sentence_place_.column);
  };
  for (const HeldWord& word : held_) {
    if (!before_sentence || before(word.place)) {
      sink_.long_word({word.place, word.length, word.bytes});
    }
  }
  if (before_sentence) {
    std::erase_if(held_, [&](const HeldWord& word) { return before(word.place); });
  } else {
    held_.clear();
  }
}

void SentenceFinder::word_found(std::uint32_t length) {
  if (sentences_) {
    held_.push_back({word_place_, length, word_bytes_});
  } else {
    sink_.long_word({word_place_, length, word_bytes_});
  }
}

void SentenceFinder::close_sentence() {
  count_taken();
  if (sentences_) {
    tell_held(true);  // an all-blank word in the lead stands before the sentence
    sink_.sentence({sentence_place_, counter_.words(), counter_.long_words(), sentence_bytes_});
    tell_held(false);
  }
  counter_ = TallyCounter(TextTally{});
  sentence_bytes_.clear();
}

// Sentences alone: a sentence's bytes are gathered between its terminators and counted whole
// when it ends.
void SentenceFinder::feed_sentences(const std::uint8_t* bytes, std::size_t n,
                                    std::uint64_t offset) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + n;
  while (p < end) {
    const std::uint8_t* q = p;
    switch (phase_) {
      case Phase::kTrailing:
        while (q < end && *q == ' ') ++q;
        take(p, q);
        p = q;
        if (p == end) return;
        close_sentence();
        phase_ = Phase::kLead;
        [[fallthrough]];
      case Phase::kLead:
        while (q < end && is_space(*q)) ++q;
        take(p, q);
        p = q;
        if (p == end) return;
        sentence_place_ = cursor_.at(offset + static_cast<std::uint64_t>(p - bytes));
        phase_ = Phase::kBody;
        [[fallthrough]];
      case Phase::kBody:
        q = find_terminator(p, end);
        take(p, q);
        p = q;
        if (p == end) return;
        take(p, p + 1);
        ++p;
        phase_ = Phase::kTrailing;
        break;
    }
  }
}

// With long words: each byte counted in turn, the words followed from separator to separator.
void SentenceFinder::feed_each(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = bytes[i];
    const bool space = is_space(c);
    if (phase_ == Phase::kTrailing && c != ' ') {
      close_sentence();
      phase_ = Phase::kLead;
    }
    if (phase_ == Phase::kLead && !space) {
      sentence_place_ = cursor_.at(offset + i);
      phase_ = Phase::kBody;
    }
    const std::uint32_t length = counter_.word_length();
    const std::uint32_t long_before = counter_.long_words();
    counter_.count(c);
    if (sentences_) sentence_bytes_ += static_cast<char>(c);
    const bool terminator = is_terminator(c);
    if (c == ' ' || terminator) {
      if (counter_.long_words() != long_before) word_found(length);
      word_bytes_.clear();
      word_started_ = word_placed_ = false;
      if (terminator) phase_ = Phase::kTrailing;
      continue;
    }
    // A word's place is taken at its first byte, and again at its first that shows.
    if (!word_placed_ && (!word_started_ || !space)) {
      word_place_ = cursor_.at(offset + i);
      word_started_ = true;
      word_placed_ = !space;
    }
    word_bytes_ += static_cast<char>(c);
  }
}

void SentenceFinder::finish() {
  if (phase_ == Phase::kTrailing) {
    close_sentence();
    phase_ = Phase::kLead;
  }
  tell_held(false);  // the tail's
  count_taken();
  sentence_bytes_.clear();
}

}  // namespace scribo
