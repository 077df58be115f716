// The character rule over runs of bytes, shared by every write and the echo's layout.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "pc/key_codes.h"
#include "pc/screen_model.h"

// The character rule over runs of bytes, sixteen at a time where the processor allows: the codes
// that act, the next of them in a run, and a run of glyphs stored as cells. Shared by every
// write and the echo's scroll-through layout.
namespace scribo::glyph_runs {

static_assert(sizeof(Cell) == 2, "a row is stored as character, attribute pairs");

// The codes that act instead of being shown.
inline constexpr std::array<bool, 256> kActingCodes = [] {
  std::array<bool, 256> acting{};
  using namespace control;
  for (int c : {kBell, kTab, kLineFeed, kHome, kFormFeed, kCarriageReturn, kCursorRight,
                kCursorLeft, kCursorUp, kCursorDown}) {
    acting[c] = true;
  }
  return acting;
}();

#if defined(__SSE2__)
// The lanes of sixteen bytes that hold one of kActingCodes: 7, 9 to 13 and 28 to 31.
inline __m128i acting_lanes(__m128i v) {
  const __m128i from_nine = _mm_sub_epi8(v, _mm_set1_epi8(9));
  const __m128i nine_to_thirteen =
      _mm_cmpeq_epi8(_mm_min_epu8(from_nine, _mm_set1_epi8(4)), from_nine);
  const __m128i twenty_eight_to_thirty_one =
      _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFC))), _mm_set1_epi8(28));
  return _mm_or_si128(_mm_or_si128(nine_to_thirteen, twenty_eight_to_thirty_one),
                      _mm_cmpeq_epi8(v, _mm_set1_epi8(7)));
}
#endif

// The position of the first acting code in bytes[from, n), or n; sixteen bytes at a time where
// the processor allows.
inline int find_acting(const std::uint8_t* bytes, int from, int n) {
  int i = from;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned acting = static_cast<unsigned>(_mm_movemask_epi8(acting_lanes(v)));
    if (acting != 0) return i + __builtin_ctz(acting);
  }
#endif
  for (; i < n; ++i) {
    if (kActingCodes[bytes[i]]) return i;
  }
  return n;
}

// The acting codes of bytes[0, n) marked 64 bytes at a time, for a caller that asks for the next
// one again and again from rising positions: most questions are answered from the marks already
// made, without a loop whose end the bytes decide.
class ActingFinder {
 public:
  ActingFinder(const std::uint8_t* bytes, int n) : bytes_(bytes), n_(n) {}

  // The position of the first acting code in bytes[from, n), or n.
  int next(int from) {
    if (from >= base_ + 64) {
      if (from >= n_) return n_;
      mark(from / 64 * 64);
    }
    for (;;) {
      const std::uint64_t bits = marks_ & (~std::uint64_t{0} << (from - base_));
      if (bits != 0) return base_ + __builtin_ctzll(bits);
      from = base_ + 64;
      if (from >= n_) return n_;
      mark(from);
    }
  }

 private:
  void mark(int base) {
    base_ = base;
    std::uint64_t marks = 0;
    int k = 0;
#if defined(__SSE2__)
    if (base + 64 <= n_) {
      for (; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + base + k));
        marks |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(acting_lanes(v))))
            << k;
      }
    }
#endif
    for (; k < 64 && base + k < n_; ++k) {
      marks |= static_cast<std::uint64_t>(kActingCodes[bytes_[base + k]]) << k;
    }
    marks_ = marks;
  }

  const std::uint8_t* bytes_;
  int n_;
  int base_ = -128;  // the marks are of bytes[base_, base_ + 64)
  std::uint64_t marks_ = 0;
};

// n cells of `bytes` in `attr`.
inline void put_cells(Cell* cells, const std::uint8_t* bytes, int n, std::uint8_t attr) {
#if defined(__SSE2__)
  const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
  auto put16 = [&](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k), _mm_unpacklo_epi8(v, attrs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k + 8), _mm_unpackhi_epi8(v, attrs));
  };
  auto put8 = [&](int k) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k), _mm_unpacklo_epi8(v, attrs));
  };
  if (n >= 16) {
    for (int k = 0; k + 16 <= n; k += 16) put16(k);
    if (n % 16 != 0) put16(n - 16);  // the last cells again, with the rest
    return;
  }
  if (n >= 8) {
    put8(0);
    put8(n - 8);
    return;
  }
#endif
  for (int k = 0; k < n; ++k) cells[k] = Cell{bytes[k], attr};
}

}  // namespace scribo::glyph_runs
