// The echo of a file on the bottom row: a stretch of lines scrolling through laid out at once.

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "cpu/byte_scan.h"
#include "pc/key_codes.h"
#include "screen/console.h"
#include "screen/glyph_runs.h"

// The echo on the bottom row: a stretch of lines scrolling through is laid out at once, and only
// the rows still in the window afterwards are written.
namespace scribo {
namespace {

using glyph_runs::kActingCodes;
using glyph_runs::put_cells;

// The line ends (10, 13) and tabs (9) of a stretch of the echo, a bit per byte: bit k of word w
// is byte 64w + k.
struct StretchMarks {
  static constexpr int kWords = 65536 / 64;
  std::uint64_t ends[kWords];
  std::uint64_t tabs[kWords];
  int end_count = 0;            // the line ends marked
  std::uint64_t tabs_seen = 0;  // nonzero when a tab is marked
};

// Marks the line ends and tabs of bytes[0, n) up to the first other acting code and returns its
// position (n when there is none); every word up to there is written. Codes below 32 other than
// those three are mostly glyphs, so the bytes are tested for that first.
int mark_stretch_bytes(const std::uint8_t* bytes, int n, StretchMarks& marks) {
  for (int i = 0; i < n; ++i) {
    if (i % 64 == 0) marks.ends[i / 64] = marks.tabs[i / 64] = 0;
    const std::uint8_t c = bytes[i];
    if (c == control::kLineFeed || c == control::kCarriageReturn) {
      marks.ends[i / 64] |= std::uint64_t{1} << (i % 64);
      ++marks.end_count;
    } else if (c == control::kTab) {
      marks.tabs[i / 64] |= std::uint64_t{1} << (i % 64);
      marks.tabs_seen = 1;
    } else if (kActingCodes[c]) {
      return i;
    }
  }
  return n;
}

#if defined(__SSE2__)

// For bytes whose `others` bits are those below 32 other than line ends and tabs: the position
// of the first acting code among them, or -1; the marks from there on are taken out.
inline int first_other_acting(const std::uint8_t* bytes, std::uint64_t others,
                              std::uint64_t& line_ends, std::uint64_t& tabs) {
  for (; others != 0; others &= others - 1) {
    const int k = std::countr_zero(others);
    if (kActingCodes[bytes[k]]) {
      line_ends &= (std::uint64_t{1} << k) - 1;
      tabs &= (std::uint64_t{1} << k) - 1;
      return k;
    }
  }
  return -1;
}

// Adds the marks of bytes at..at+count (`at` a multiple of count, count 16 or 32); the first part
// of a word sets it.
inline void add_marks(StretchMarks& marks, int at, std::uint64_t line_ends, std::uint64_t tabs,
                      int end_count) {
  const int w = at / 64, shift = at % 64;
  marks.end_count += end_count;
  marks.tabs_seen |= tabs;
  marks.ends[w] = (shift == 0 ? 0 : marks.ends[w]) | line_ends << shift;
  marks.tabs[w] = (shift == 0 ? 0 : marks.tabs[w]) | tabs << shift;
}

// kPopcnt: compiled into a caller that may use the processor's bit-count instruction.
template <bool kPopcnt>
__attribute__((always_inline)) inline int mark_stretch_sse2(const std::uint8_t* bytes, int n,
                                                            StretchMarks& marks) {
  const __m128i high_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i lf = _mm_set1_epi8(control::kLineFeed);
  const __m128i cr = _mm_set1_epi8(control::kCarriageReturn);
  const __m128i tab = _mm_set1_epi8(control::kTab);
  // Sixteen bytes from `from`, of which the first `skip` were seen already; the position of an
  // acting code that stops the stretch, or -1.
  auto tile = [&](int from, int skip) __attribute__((always_inline)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    auto bits = [](__m128i m) __attribute__((always_inline)) {
      return static_cast<std::uint64_t>(_mm_movemask_epi8(m)) & 0xFFFF;
    };
    const std::uint64_t low =
        bits(_mm_cmpeq_epi8(_mm_and_si128(v, high_bits), _mm_setzero_si128()));
    std::uint64_t line_ends = bits(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    std::uint64_t tabs = bits(_mm_cmpeq_epi8(v, tab));
    const std::uint64_t others = (low & ~(line_ends | tabs)) >> skip;
    line_ends >>= skip;
    tabs >>= skip;
    const int at = from + skip;  // a multiple of 16
    const int stop = first_other_acting(bytes + at, others, line_ends, tabs);
    add_marks(marks, at, line_ends, tabs, set_bits<kPopcnt>(line_ends));
    return stop < 0 ? -1 : at + stop;
  };
  if (n < 16) return mark_stretch_bytes(bytes, n, marks);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    if (const int stop = tile(i, 0); stop >= 0) return stop;
  }
  if (i < n) {
    if (const int stop = tile(n - 16, 16 - (n - i)); stop >= 0) return stop;
  }
  return n;
}

#if defined(SCRIBO_SCAN_DISPATCH)

int mark_stretch_narrow(const std::uint8_t* bytes, int n, StretchMarks& marks) {
  return mark_stretch_sse2<false>(bytes, n, marks);
}

__attribute__((target("popcnt"))) int mark_stretch_narrow_counted(const std::uint8_t* bytes, int n,
                                                                  StretchMarks& marks) {
  return mark_stretch_sse2<true>(bytes, n, marks);
}

__attribute__((target("avx2,popcnt"))) int mark_stretch_avx2(const std::uint8_t* bytes, int n,
                                                             StretchMarks& marks) {
  const __m256i high_bits = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i lf = _mm256_set1_epi8(control::kLineFeed);
  const __m256i cr = _mm256_set1_epi8(control::kCarriageReturn);
  const __m256i tab = _mm256_set1_epi8(control::kTab);
  auto load = [bytes](int at) __attribute__((target("avx2"))) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
  };
  auto below_32 = [&](__m256i v) __attribute__((target("avx2"))) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, high_bits), _mm256_setzero_si256());
  };
  auto is_line_end = [&](__m256i v) __attribute__((target("avx2"))) {
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr));
  };
  auto bits_of = [](__m256i v) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
  };
  if (n < 32) return mark_stretch_sse2<true>(bytes, n, marks);
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = load(i), b = load(i + 32);
    const __m256i a_ends = is_line_end(a), b_ends = is_line_end(b);
    const __m256i a_tabs = _mm256_cmpeq_epi8(a, tab), b_tabs = _mm256_cmpeq_epi8(b, tab);
    const __m256i a_low = below_32(a), b_low = below_32(b);
    std::uint64_t line_ends = bits_of(a_ends) | bits_of(b_ends) << 32;
    std::uint64_t tabs = bits_of(a_tabs) | bits_of(b_tabs) << 32;
    const __m256i others =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(a_ends, a_tabs), a_low),
                        _mm256_andnot_si256(_mm256_or_si256(b_ends, b_tabs), b_low));
    if (!_mm256_testz_si256(others, others)) {
      const std::uint64_t low = bits_of(a_low) | bits_of(b_low) << 32;
      const int stop = first_other_acting(bytes + i, low & ~(line_ends | tabs), line_ends, tabs);
      marks.ends[i / 64] = line_ends;
      marks.tabs[i / 64] = tabs;
      marks.end_count += __builtin_popcountll(line_ends);
      marks.tabs_seen |= tabs;
      if (stop >= 0) return i + stop;
      continue;
    }
    marks.ends[i / 64] = line_ends;
    marks.tabs[i / 64] = tabs;
    marks.end_count += __builtin_popcountll(line_ends);
    marks.tabs_seen |= tabs;
  }
  // The rest in 32-byte tiles, the last one ending at n; `skip` of its bytes were seen already.
  auto tile = [&](int from, int skip) __attribute__((target("avx2,popcnt"))) {
    const __m256i v = load(from);
    std::uint64_t line_ends = bits_of(is_line_end(v));
    std::uint64_t tabs = bits_of(_mm256_cmpeq_epi8(v, tab));
    const std::uint64_t others = (bits_of(below_32(v)) & ~(line_ends | tabs)) >> skip;
    line_ends >>= skip;
    tabs >>= skip;
    const int at = from + skip;  // a multiple of 32
    const int stop = first_other_acting(bytes + at, others, line_ends, tabs);
    add_marks(marks, at, line_ends, tabs, __builtin_popcountll(line_ends));
    return stop < 0 ? -1 : at + stop;
  };
  if (i + 32 <= n) {
    if (const int stop = tile(i, 0); stop >= 0) return stop;
    i += 32;
  }
  if (i < n) {
    if (const int stop = tile(n - 32, 32 - (n - i)); stop >= 0) return stop;
  }
  return n;
}

int mark_stretch(const std::uint8_t* bytes, int n, StretchMarks& marks) {
  switch (byte_scan()) {
    case ByteScan::kWide:
      return mark_stretch_avx2(bytes, n, marks);
    case ByteScan::kNarrowCounted:
      return mark_stretch_narrow_counted(bytes, n, marks);
    case ByteScan::kNarrow:
      break;
  }
  return mark_stretch_narrow(bytes, n, marks);
}

#else

int mark_stretch(const std::uint8_t* bytes, int n, StretchMarks& marks) {
  return mark_stretch_sse2<true>(bytes, n, marks);
}

#endif

#else

int mark_stretch(const std::uint8_t* bytes, int n, StretchMarks& marks) {
  return mark_stretch_bytes(bytes, n, marks);
}

#endif

// On row 24 every line end scrolls. A stretch of glyphs, tabs and line ends (10 and 13, each
// fitted) up to the next other acting code is then a list of lines, the first starting at the
// cursor's column and the others in column 1, and perhaps a last part without a line end. In a
// line, position p is on the line's row p / 80, column p % 80 + 1; a tab at position q writes
// blanks up to the next multiple of 8 (80, the wrap position, is one). A line that reaches
// position q takes 1 + q / 80 line ends; the last part, (q - 1) / 80.
constexpr int kColumns = ScreenModel::kColumns;
constexpr int kRows = ScreenModel::kWindowRows;

// The lines of a stretch, read from its marks: where they end and the positions they reach.
class StretchLines {
 public:
  StretchLines(const StretchMarks& marks, int stop, int start_column)
      : stop(stop),
        start_column(start_column),
        tabs(marks.tabs_seen != 0),
        words(marks_words(marks, stop)),
        last(words == 0 ? -1 : 64 * words - 1 - std::countl_zero(marks.ends[words - 1])),
        marks_(marks) {}

  const int stop;          // the stretch's bytes
  const int start_column;  // the first line's start: the cursor's column less one, 0-80
  const bool tabs;         // whether any tab is marked
  const int words;         // the words of marks up to the last line end
  const int last;          // the last line end, or -1

  const std::uint64_t* ends() const { return marks_.ends; }
  int end_count() const { return marks_.end_count; }
  // The position a line after the line end at `end` (-1: none) starts at.
  int start_after(int end) const { return end < 0 ? start_column : 0; }
  bool has_tail() const { return stop > last + 1; }

  // The first tab in bytes[from, to), or `to`.
  __attribute__((always_inline)) int next_tab(int from, int to) const {
    if (!tabs || from >= to) return to;
    int w = from / 64;
    std::uint64_t bits = marks_.tabs[w] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (64 * ++w >= to) return to;
      bits = marks_.tabs[w];
    }
    return std::min(to, 64 * w + std::countr_zero(bits));
  }

  // The position after bytes[from, to), started at position q.
  __attribute__((always_inline)) int reach(int from, int to, int q) const {
    for (;;) {
      const int at = next_tab(from, to);
      q += at - from;
      if (at == to) return q;
      q = (q / 8 + 1) * 8;
      from = at + 1;
    }
  }

  // The last line end before `at`, or -1.
  int end_before(int at) const {
    int w = at / 64;
    std::uint64_t bits = marks_.ends[w] & ((std::uint64_t{1} << (at % 64)) - 1);
    while (bits == 0) {
      if (w == 0) return -1;
      bits = marks_.ends[--w];
    }
    return 64 * w + 63 - std::countl_zero(bits);
  }

 private:
  // The words of marks up to the last that holds a line end.
  static int marks_words(const StretchMarks& marks, int stop) {
    int words = (stop + 63) / 64;
    while (words > 0 && marks.ends[words - 1] == 0) --words;
    return words;
  }

  const StretchMarks& marks_;
};

// What a stretch's lines scroll the window by.
struct LineCount {
  int line_ends;   // all of them, the rows that long lines add included
  int tail_rows;   // those that the last part, after the last line end, adds
  int tail_reach;  // the position after the last part
};

LineCount count_line_ends(const StretchLines& lines) {
  const std::uint64_t* ends = lines.ends();
  int line_ends = 0;
  if (lines.tabs) {
    for (int w = 0, previous = -1; w < lines.words; ++w) {
      for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1) {
        const int at = 64 * w + std::countr_zero(bits);
        line_ends += 1 + lines.reach(previous + 1, at, lines.start_after(previous)) / kColumns;
        previous = at;
      }
    }
  } else {
    // Without tabs a line of 80 glyphs or more spans two words of `ends` at least: only the
    // gaps between words need measuring, and the first line's.
    // `carry` is the glyphs since the last line end, up to the word's start; the first line
    // starts at the cursor's column. Prose has a line end in most words but not all: the
    // words without one take the same steps, so the loop has no branch to mispredict.
    line_ends = lines.end_count();
    for (int w = 0, carry = lines.start_column; w < lines.words; ++w) {
      const std::uint64_t bits = ends[w];
      const int length = carry + std::countr_zero(bits);  // 64 more in a word without an end
      if ((bits != 0) & (length >= kColumns)) [[unlikely]]
        line_ends += length / kColumns;
      carry = bits != 0 ? std::countl_zero(bits) : carry + 64;
    }
  }
  const int tail_reach = lines.reach(lines.last + 1, lines.stop, lines.start_after(lines.last));
  const int tail_rows = lines.has_tail() ? (tail_reach - 1) / kColumns : 0;
  return {line_ends + tail_rows, tail_rows, tail_reach};
}

// Writes the rows of a stretch's lines that are still in the text window once it has scrolled
// by the stretch's line ends; the others would scroll out unseen.
class RowWriter {
 public:
  RowWriter(ScreenModel& model, const std::uint8_t* bytes, const StretchLines& lines,
            const LineCount& count)
      : model_(model), bytes_(bytes), lines_(lines), count_(count) {}

  // Back from the last line while its rows can still be in the window: a line ending `v_end`
  // line ends in, counting its own, has its rows up to v_end - 1, shown from line_ends - 23 on.
  void put_lines() {
    const int line_ends = count_.line_ends;
    int v_end = line_ends - count_.tail_rows;
    for (int end = lines_.last; end >= 0 && v_end > line_ends - (kRows - 1);) {
      const int previous = lines_.end_before(end);
      const int column = lines_.start_after(previous);
      v_end -= 1 + lines_.reach(previous + 1, end, column) / kColumns;
      put_line(previous + 1, end, column, v_end);
      end = previous;
    }
    if (lines_.has_tail()) {
      put_line(lines_.last + 1, lines_.stop, lines_.start_after(lines_.last),
               line_ends - count_.tail_rows);
    }
  }

 private:
  // Position p of a line that starts `v` line ends in lands `line_ends - v - p / 80` line ends
  // before the end: on row 24 minus that. Rows above row 1 are gone.
  int row_of(int v, int p) const { return kRows - (count_.line_ends - v - p / kColumns); }

  __attribute__((always_inline)) void put_glyphs(int from, int length, int p, int v) {
    for (int k = 0; k < length;) {
      const int chunk = std::min(length - k, kColumns - p % kColumns);
      if (const int row = row_of(v, p); row >= 1) {
        put_cells(model_.cells_to_write(row, p % kColumns + 1, chunk), bytes_ + from + k, chunk,
                  model_.attr);
      }
      p += chunk;
      k += chunk;
    }
  }

  // The line bytes[from, to), started at position p, `v` line ends in.
  __attribute__((always_inline)) void put_line(int from, int to, int p, int v) {
    if (!lines_.tabs) return put_glyphs(from, to - from, p, v);
    for (;;) {
      const int at = lines_.next_tab(from, to);
      put_glyphs(from, at - from, p, v);
      p += at - from;
      if (at == to) return;
      // A tab's blanks stay on one row: they end on a multiple of 8.
      const int blanks = 8 - p % 8;
      if (const int row = row_of(v, p); row >= 1) {
        Cell* cells = model_.cells_to_write(row, p % kColumns + 1, blanks);
        for (int k = 0; k < blanks; ++k) cells[k] = Cell{' ', model_.attr};
      }
      p += blanks;
      from = at + 1;
    }
  }

  ScreenModel& model_;
  const std::uint8_t* bytes_;
  const StretchLines& lines_;
  const LineCount& count_;
};

}  // namespace

// The stretch's line ends are counted, the window scrolled by them in one step, and only then
// are the rows still in it written.
int Console::scroll_through(const std::uint8_t* bytes, int n) {
  static_assert(StretchMarks::kWords * 64 >= kScrollPiece, "a stretch's marks fit");
  StretchMarks marks;
  const int stop = mark_stretch(bytes, n, marks);
  if (stop == 0) return 0;
  const StretchLines lines(marks, stop, model_.cursor_column - 1);
  const LineCount count = count_line_ends(lines);
  model_.scroll_window_by(count.line_ends, model_.attr);
  RowWriter(model_, bytes, lines, count).put_lines();
  model_.cursor_column = lines.has_tail() ? (count.tail_reach - 1) % kColumns + 2 : 1;
  note_changes(stop + kColumns * std::min(count.line_ends, kRows));
  return stop;
}

}  // namespace scribo
