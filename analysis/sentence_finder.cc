// Sentences found at their terminators and counted a run at a time by the tally's own counter;
// long words followed byte by byte.

#include "analysis/sentence_finder.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "cpu/byte_scan.h"

namespace scribo {

// The blanks and the terminators of a 64-byte chunk, as bits (bit i for byte i): what the
// tally's vector loop finds in it.
struct ChunkBits {
  std::uint64_t blanks;
  std::uint64_t terminators;
  std::uint64_t crs, lfs;  // for the places
};

namespace {

#if defined(__SSE2__)

// The last two terminators, ':' and ';', differ only in their lowest bit: one test for both.
static_assert(kTerminators.size() == 5 && kTerminators[3] % 2 == 0 &&
                  (kTerminators[3] | 1) == kTerminators[4],
              "the last two terminators are a pair");

void chunk_bits_sse2(const std::uint8_t* p, std::size_t chunks, ChunkBits* out) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i t0 = _mm_set1_epi8(static_cast<char>(kTerminators[0]));
  const __m128i t1 = _mm_set1_epi8(static_cast<char>(kTerminators[1]));
  const __m128i t2 = _mm_set1_epi8(static_cast<char>(kTerminators[2]));
  const __m128i pair = _mm_set1_epi8(static_cast<char>(kTerminators[4]));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
    ChunkBits bits{0, 0, 0, 0};
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
      const __m128i terminators = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, t0), _mm_cmpeq_epi8(v, t1)),
          _mm_or_si128(_mm_cmpeq_epi8(v, t2), _mm_cmpeq_epi8(_mm_or_si128(v, one), pair)));
      bits.blanks |= static_cast<std::uint64_t>(
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))))
                     << (16 * q);
      bits.terminators |=
          static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(terminators)))
          << (16 * q);
      bits.crs |= static_cast<std::uint64_t>(
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
                  << (16 * q);
      bits.lfs |= static_cast<std::uint64_t>(
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
                  << (16 * q);
    }
    out[k] = bits;
  }
}

#if defined(SCRIBO_SCAN_DISPATCH)

__attribute__((target("avx2"))) void chunk_bits_avx2(const std::uint8_t* p, std::size_t chunks,
                                                     ChunkBits* out) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i t0 = _mm256_set1_epi8(static_cast<char>(kTerminators[0]));
  const __m256i t1 = _mm256_set1_epi8(static_cast<char>(kTerminators[1]));
  const __m256i t2 = _mm256_set1_epi8(static_cast<char>(kTerminators[2]));
  const __m256i pair = _mm256_set1_epi8(static_cast<char>(kTerminators[4]));
  const __m256i one = _mm256_set1_epi8(1);
  auto bits_of = [](__m256i m) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
  };
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
    ChunkBits bits{0, 0, 0, 0};
    for (int h = 0; h < 2; ++h) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
      const __m256i terminators =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, t0), _mm256_cmpeq_epi8(v, t1)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, t2),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(v, one), pair)));
      bits.blanks |= bits_of(_mm256_cmpeq_epi8(v, blank)) << (32 * h);
      bits.terminators |= bits_of(terminators) << (32 * h);
      bits.crs |= bits_of(_mm256_cmpeq_epi8(v, cr)) << (32 * h);
      bits.lfs |= bits_of(_mm256_cmpeq_epi8(v, lf)) << (32 * h);
    }
    out[k] = bits;
  }
}

#endif

#else

void chunk_bits_scalar(const std::uint8_t* p, std::size_t chunks, ChunkBits* out) {
  for (std::size_t k = 0; k < chunks; ++k, p += 64) {
    ChunkBits bits{0, 0, 0, 0};
    for (int b = 0; b < 64; ++b) {
      bits.blanks |= static_cast<std::uint64_t>(p[b] == ' ') << b;
      bits.terminators |= static_cast<std::uint64_t>(is_terminator(p[b])) << b;
      bits.crs |= static_cast<std::uint64_t>(p[b] == '\r') << b;
      bits.lfs |= static_cast<std::uint64_t>(p[b] == '\n') << b;
    }
    out[k] = bits;
  }
}

#endif

void chunk_bits(const std::uint8_t* p, std::size_t chunks, ChunkBits* out) {
#if defined(__SSE2__)
#if defined(SCRIBO_SCAN_DISPATCH)
  if (wide_byte_scan()) return chunk_bits_avx2(p, chunks, out);
#endif
  return chunk_bits_sse2(p, chunks, out);
#else
  chunk_bits_scalar(p, chunks, out);
#endif
}

// The bits from `a` up to but not including `b`, both at most 64.
constexpr std::uint64_t bits_between(unsigned a, unsigned b) {
  const std::uint64_t below_b = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
  const std::uint64_t below_a = a >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << a) - 1;
  return below_b & ~below_a;
}

}  // namespace

SentenceFinder::SentenceFinder(FindingSink& sink, bool sentences, bool long_words)
    : sink_(sink),
      sentences_(sentences),
      long_words_(long_words),
      fewest_words_(sink.fewest_words_wanted()),
      counter_(TextTally{}) {}

void SentenceFinder::feed_block(const std::uint8_t* bytes, std::size_t n) {
  // Sentences alone are placed by the line ends found with the blanks and terminators.
  if (long_words_) cursor_.set_source(bytes, n, stream_offset_);
  blocks_ = true;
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

void SentenceFinder::close_sentence(std::uint32_t words, std::uint32_t long_words) {
  if (sentences_) {
    if (!held_.empty()) tell_held(true);  // an all-blank word in the lead stands before it
    sink_.sentence({sentence_place_, words, long_words, sentence_bytes_});
    if (!held_.empty()) tell_held(false);
  }
  sentence_bytes_.clear();
}

// Sentences alone: the blanks and terminators of each 64 bytes found as bits, as the tally
// finds them, the words and long words of a sentence counted from them, and its bytes copied
// once it ends (or the piece does).
void SentenceFinder::feed_sentences(const std::uint8_t* bytes, std::size_t n,
                                    std::uint64_t offset) {
  constexpr std::size_t kGroup = 256;  // chunks found at a time
  std::array<ChunkBits, kGroup> bits;
  unsaved_ = bytes;
  for (std::size_t done = 0; done < n;) {
    const std::size_t chunks = std::min((n - done) / 64, kGroup);
    if (chunks == 0) {
      // The last bytes, made up to a chunk with a byte that is neither blank nor terminator.
      std::array<std::uint8_t, 64> padded;
      padded.fill('x');
      std::memcpy(padded.data(), bytes + done, n - done);
      chunk_bits(padded.data(), 1, bits.data());
      walk_chunk<false>(bytes + done, bits[0], static_cast<unsigned>(n - done), offset + done);
      break;
    }
    chunk_bits(bytes + done, chunks, bits.data());
#if defined(SCRIBO_SCAN_DISPATCH)
    if (byte_scan() != ByteScan::kNarrow) {
      walk_chunks_counted(bytes + done, bits.data(), chunks, offset + done);
    } else {
      walk_chunks(bytes + done, bits.data(), chunks, offset + done);
    }
#elif defined(__SSE2__)
    walk_chunks_counted(bytes + done, bits.data(), chunks, offset + done);
#else
    walk_chunks(bytes + done, bits.data(), chunks, offset + done);
#endif
    done += 64 * chunks;
  }
  sentence_bytes_.append(reinterpret_cast<const char*>(unsaved_), bytes + n - unsaved_);
}

// One chunk of `limit` bytes (64, or fewer at a piece's end) whose blanks and terminators are
// `found`: the sentence under way goes on, ends at the first byte after its terminator that is
// not a blank, or starts at a byte that shows. Its words and long words are the blanks and long
// words' ends counted up to its end less those up to its start.
template <bool kPopcnt>
__attribute__((always_inline)) inline void SentenceFinder::walk_chunk(const std::uint8_t* p,
                                                                      const ChunkBits& found,
                                                                      unsigned limit,
                                                                      std::uint64_t offset) {
  const auto bit_count = [](std::uint64_t x) __attribute__((always_inline)) {
    return static_cast<std::uint64_t>(set_bits<kPopcnt>(x));
  };
  const std::uint32_t length_before = word_length_;
  const std::uint64_t separators = found.blanks | found.terminators;
  const std::uint64_t long_ends = TallyCounter::long_word_ends(separators, word_length_);
  if (limit < 64) {
    // The word under way ends where the bytes do, not at the chunk's end.
    word_length_ = separators != 0
                       ? static_cast<std::uint32_t>(std::countl_zero(separators)) - (64 - limit)
                   : length_before >= TallyCounter::kLimit - limit ? TallyCounter::kLimit
                                                                   : length_before + limit;
  }
  const std::uint64_t valid = bits_between(0, limit);
  // The line ends: each CR, and each LF but the one of a CR LF; a line starts after each.
  const std::uint64_t crs = found.crs & valid, lfs = found.lfs & valid;
  const std::uint64_t line_ends = crs | (lfs & ~(crs << 1 | cr_before_));
  const std::uint64_t breaks = crs | lfs;
  unsigned pos = 0;
  for (;;) {
    if (phase_ == Phase::kLead) {
      unsigned i = pos;
      while (i < limit && is_finding_space(p[i])) ++i;
      if (i == limit) break;
      if (blocks_) {
        const std::uint64_t before = breaks & bits_between(0, i);
        const std::uint64_t line_start =
            before != 0 ? offset + static_cast<unsigned>(63 - std::countl_zero(before)) + 1
                        : line_start_;
        sentence_place_ = {line_ + bit_count(line_ends & bits_between(0, i)),
                           offset + i - line_start + 1};
        placed_ = true;
      } else {
        start_offset_ = offset + i;
        placed_ = false;
      }
      phase_ = Phase::kBody;
      pos = i;
    }
    if (phase_ == Phase::kBody) {
      const std::uint64_t ends = found.terminators & bits_between(pos, 64);
      if (ends == 0) break;
      pos = static_cast<unsigned>(std::countr_zero(ends)) + 1;
      phase_ = Phase::kTrailing;
    }
    const std::uint64_t shown = ~found.blanks & valid & bits_between(pos, 64);
    if (shown == 0) break;
    const auto end = static_cast<unsigned>(std::countr_zero(shown));
    const std::uint64_t before = bits_between(0, end);
    end_sentence(p + end, total_blanks_ + bit_count(found.blanks & before),
                 total_long_words_ + bit_count(long_ends & before));
    phase_ = Phase::kLead;
    pos = end;
  }
  total_blanks_ += bit_count(found.blanks & valid);
  total_terminators_ += bit_count(found.terminators & valid);
  total_long_words_ += bit_count(long_ends & valid);
  line_ += bit_count(line_ends);
  if (breaks != 0) line_start_ = offset + static_cast<unsigned>(63 - std::countl_zero(breaks)) + 1;
  cr_before_ = (crs >> (limit - 1)) & 1;
}

void SentenceFinder::walk_chunks(const std::uint8_t* p, const ChunkBits* found, std::size_t chunks,
                                 std::uint64_t offset) {
  for (std::size_t k = 0; k < chunks; ++k)
    walk_chunk<false>(p + 64 * k, found[k], 64, offset + 64 * k);
}

#if defined(__SSE2__)
// With the bit-count instruction: asked of the processor on x86, the target's own elsewhere.
#if defined(SCRIBO_SCAN_DISPATCH)
__attribute__((target("popcnt")))
#endif
void SentenceFinder::walk_chunks_counted(const std::uint8_t* p,
                                                                           const ChunkBits* found,
                                                                           std::size_t chunks,
                                                                           std::uint64_t offset) {
  for (std::size_t k = 0; k < chunks; ++k)
    walk_chunk<true>(p + 64 * k, found[k], 64, offset + 64 * k);
}
#endif

// The sentence under way ends just before `end` (in the piece being read, or after all of it
// when null), with `blanks` and `long_words` counted from the text's start to there.
void SentenceFinder::end_sentence(const std::uint8_t* end, std::uint64_t blanks,
                                  std::uint64_t long_words) {
  const std::uint32_t words = TallyCounter::capped(blanks - start_blanks_);
  const std::uint32_t longs = TallyCounter::capped(long_words - start_long_words_);
  const bool wanted = words >= fewest_words_ && sink_.wants_sentence(words, longs);
  if (end != nullptr) {
    if (wanted) sentence_bytes_.append(reinterpret_cast<const char*>(unsaved_), end - unsaved_);
    unsaved_ = end;
  }
  if (wanted) {
    if (!placed_) sentence_place_ = cursor_.at(start_offset_);
    close_sentence(words, longs);
  }
  sentence_bytes_.clear();
  start_blanks_ = blanks;
  start_long_words_ = long_words;
}

// With long words: each byte counted in turn, the words followed from separator to separator.
void SentenceFinder::feed_each(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = bytes[i];
    const bool space = is_finding_space(c);
    if (phase_ == Phase::kTrailing && c != ' ') {
      close_sentence(counter_.words(), counter_.long_words());
      counter_ = TallyCounter(TextTally{});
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
    if (long_words_) {
      close_sentence(counter_.words(), counter_.long_words());
      counter_ = TallyCounter(TextTally{});
    } else {
      end_sentence(nullptr, total_blanks_, total_long_words_);
    }
    phase_ = Phase::kLead;
  }
  tell_held(false);  // the tail's
  sentence_bytes_.clear();
}

void SentenceFinder::store_text_tally(TextTally& tally) const {
  tally.word_length = static_cast<Number>(word_length_);
  tally.long_words = static_cast<Number>(TallyCounter::capped(total_long_words_));
  tally.sentences = static_cast<Number>(TallyCounter::capped(total_terminators_));
  tally.words = static_cast<Number>(TallyCounter::capped(total_blanks_));
}

std::uint32_t SentenceFinder::tail_words() const {
  return long_words_ ? counter_.words() : TallyCounter::capped(total_blanks_ - start_blanks_);
}

std::uint32_t SentenceFinder::tail_long_words() const {
  return long_words_ ? counter_.long_words()
                     : TallyCounter::capped(total_long_words_ - start_long_words_);
}

}  // namespace scribo
