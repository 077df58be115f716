// The tally's count over a run of bytes, 64 bytes at a time.

#include "analysis/tally_counter.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "cpu/byte_scan.h"

namespace scribo {
namespace {

// The counts of whole 64-byte chunks. Blanks and terminators are only added up; a long word
// needs the word under way: `length` characters before the next chunk.
struct ChunkCounts {
  std::uint64_t blanks = 0;
  std::uint64_t terminators = 0;
  std::uint64_t long_words = 0;
  std::uint32_t length = 0;
};

// One chunk whose blanks and terminators are the set bits of `separators`: its long words
// added up, and the word under way carried on.
template <bool kPopcnt>
__attribute__((always_inline)) inline void count_words(std::uint64_t separators,
                                                       ChunkCounts& counts) {
  const std::uint64_t long_ends = TallyCounter::long_word_ends(separators, counts.length);
  if (kPopcnt || long_ends != 0)
    counts.long_words += static_cast<std::uint64_t>(set_bits<kPopcnt>(long_ends));
}

#if defined(__SSE2__)

// The vector forms test the terminators as three single bytes and a pair that differs only in
// its lowest bit (':' 58 and ';' 59), one test for the pair: the byte with that bit set.
constexpr char kTerminator0 = static_cast<char>(kTerminators[0]);
constexpr char kTerminator1 = static_cast<char>(kTerminators[1]);
constexpr char kTerminator2 = static_cast<char>(kTerminators[2]);
constexpr char kTerminatorPair = static_cast<char>(kTerminators[4]);
static_assert(kTerminators.size() == 5 && kTerminators[3] % 2 == 0 &&
                  (kTerminators[3] | 1) == kTerminators[4],
              "the last two terminators are a pair");

// kPopcnt: compiled into a caller that may use the processor's bit-count instruction.
template <bool kPopcnt>
__attribute__((always_inline)) inline void count_chunks_sse2(const std::uint8_t* bytes,
                                                             std::size_t chunks,
                                                             ChunkCounts& counts) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i first = _mm_set1_epi8(kTerminator0);
  const __m128i second = _mm_set1_epi8(kTerminator1);
  const __m128i third = _mm_set1_epi8(kTerminator2);
  const __m128i pair = _mm_set1_epi8(kTerminatorPair);
  const __m128i one = _mm_set1_epi8(1);
  // Each half of the sum of absolute differences holds eight lanes' counts, at most 8 * 240:
  // the low 32 bits carry it, which 32-bit x86 can move out as well.
  auto total = [](__m128i lanes) __attribute__((always_inline)) {
    const __m128i sums =
        _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), lanes), _mm_setzero_si128());
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums))) +
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums))));
  };
  ChunkCounts local = counts;  // kept in registers
  for (std::size_t done = 0; done < chunks;) {
    // Each lane goes down by one per blank or terminator, at most 4 a chunk: emptied in time.
    const std::size_t group = std::min<std::size_t>(chunks - done, 60);
    __m128i blank_lanes = _mm_setzero_si128(), terminator_lanes = _mm_setzero_si128();
    for (std::size_t k = done; k < done + group; ++k) {
      std::uint64_t separators = 0;
      for (int q = 0; q < 4; ++q) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 64 * k + 16 * q));
        const __m128i is_blank = _mm_cmpeq_epi8(v, blank);
        const __m128i is_terminator = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)),
            _mm_or_si128(_mm_cmpeq_epi8(v, third), _mm_cmpeq_epi8(_mm_or_si128(v, one), pair)));
        blank_lanes = _mm_add_epi8(blank_lanes, is_blank);
        terminator_lanes = _mm_add_epi8(terminator_lanes, is_terminator);
        separators |= static_cast<std::uint64_t>(static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_or_si128(is_blank, is_terminator))))
                      << (16 * q);
      }
      count_words<kPopcnt>(separators, local);
    }
    local.blanks += total(blank_lanes);
    local.terminators += total(terminator_lanes);
    done += group;
  }
  counts = local;
}

#if defined(SCRIBO_SCAN_DISPATCH)

void count_chunks_narrow(const std::uint8_t* bytes, std::size_t chunks, ChunkCounts& counts) {
  count_chunks_sse2<false>(bytes, chunks, counts);
}

__attribute__((target("popcnt"))) void count_chunks_narrow_counted(const std::uint8_t* bytes,
                                                                   std::size_t chunks,
                                                                   ChunkCounts& counts) {
  count_chunks_sse2<true>(bytes, chunks, counts);
}

__attribute__((target("avx2,popcnt,lzcnt"))) void count_chunks_avx2(const std::uint8_t* bytes,
                                                                    std::size_t chunks,
                                                                    ChunkCounts& counts) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i first = _mm256_set1_epi8(kTerminator0);
  const __m256i second = _mm256_set1_epi8(kTerminator1);
  const __m256i third = _mm256_set1_epi8(kTerminator2);
  const __m256i pair = _mm256_set1_epi8(kTerminatorPair);
  const __m256i one = _mm256_set1_epi8(1);
  // The counts in locals: written through the reference, they would be stored every chunk.
  ChunkCounts local = counts;
  auto terminators_of = [&](__m256i v) __attribute__((target("avx2"))) {
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, first), _mm256_cmpeq_epi8(v, second)),
        _mm256_or_si256(_mm256_cmpeq_epi8(v, third),
                        _mm256_cmpeq_epi8(_mm256_or_si256(v, one), pair)));
  };
  auto bits_of = [](__m256i m) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
  };
  // The sums of the lanes' counts, four 64-bit sums of eight lanes each.
  auto total = [](__m256i lanes) __attribute__((target("avx2"))) {
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    // Each 64-bit sum is at most 16 x 255, so its low 32 bits hold it whole: read so, it needs
    // no 64-bit register (32-bit x86 has none to move it into).
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(halves))) +
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves))));
  };
  for (std::size_t done = 0; done < chunks;) {
    // Each lane counts up by at most 2 a chunk: emptied before it can pass 255.
    const std::size_t group = std::min<std::size_t>(chunks - done, 127);
    __m256i blank_lanes = _mm256_setzero_si256(), terminator_lanes = _mm256_setzero_si256();
    for (std::size_t k = done; k < done + group; ++k) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * k));
      const __m256i high =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * k + 32));
      const __m256i low_blanks = _mm256_cmpeq_epi8(low, blank);
      const __m256i high_blanks = _mm256_cmpeq_epi8(high, blank);
      const __m256i low_terminators = terminators_of(low);
      const __m256i high_terminators = terminators_of(high);
      blank_lanes = _mm256_sub_epi8(_mm256_sub_epi8(blank_lanes, low_blanks), high_blanks);
      terminator_lanes =
          _mm256_sub_epi8(_mm256_sub_epi8(terminator_lanes, low_terminators), high_terminators);
      const std::uint64_t separators = bits_of(_mm256_or_si256(low_blanks, low_terminators)) |
                                       bits_of(_mm256_or_si256(high_blanks, high_terminators))
                                           << 32;
      count_words<true>(separators, local);
    }
    local.blanks += total(blank_lanes);
    local.terminators += total(terminator_lanes);
    done += group;
  }
  counts = local;
}

void count_chunks(const std::uint8_t* bytes, std::size_t chunks, ChunkCounts& counts) {
  switch (byte_scan()) {
    case ByteScan::kWide:
      return count_chunks_avx2(bytes, chunks, counts);
    case ByteScan::kNarrowCounted:
      return count_chunks_narrow_counted(bytes, chunks, counts);
    case ByteScan::kNarrow:
      break;
  }
  count_chunks_narrow(bytes, chunks, counts);
}

#else

void count_chunks(const std::uint8_t* bytes, std::size_t chunks, ChunkCounts& counts) {
  count_chunks_sse2<true>(bytes, chunks, counts);
}

#endif

#else

void count_chunks(const std::uint8_t* bytes, std::size_t chunks, ChunkCounts& counts) {
  for (std::size_t k = 0; k < chunks; ++k) {
    std::uint64_t separators = 0;
    for (int b = 0; b < 64; ++b) {
      const std::uint8_t c = bytes[64 * k + b];
      const bool blank = c == ' ';
      const bool terminator = is_terminator(c);
      counts.blanks += blank;
      counts.terminators += terminator;
      separators |= static_cast<std::uint64_t>(blank || terminator) << b;
    }
    count_words<false>(separators, counts);
  }
}

#endif

}  // namespace

void TallyCounter::count_run(const std::uint8_t* bytes, std::size_t n) {
  ChunkCounts counts;
  counts.length = word_length_;
  const std::size_t chunks = n / 64;
  count_chunks(bytes, chunks, counts);
  word_length_ = counts.length;
  words_ = add(words_, counts.blanks);
  sentences_ = add(sentences_, counts.terminators);
  long_words_ = add(long_words_, counts.long_words);
  for (std::size_t done = chunks * 64; done < n; ++done) count(bytes[done]);
}

TallyCounter::TallyCounter(const TextTally& tally)
    : word_length_(static_cast<std::uint32_t>(tally.word_length)),
      long_words_(static_cast<std::uint32_t>(tally.long_words)),
      sentences_(static_cast<std::uint32_t>(tally.sentences)),
      words_(static_cast<std::uint32_t>(tally.words)) {}

void TallyCounter::store_into(TextTally& tally) const {
  tally.word_length = static_cast<Number>(word_length_);
  tally.long_words = static_cast<Number>(long_words_);
  tally.sentences = static_cast<Number>(sentences_);
  tally.words = static_cast<Number>(words_);
}

}  // namespace scribo
