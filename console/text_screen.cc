#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "console/byte_scan.h"
#include "console/error_code.h"

namespace scribo {
namespace {

static_assert(sizeof(Cell) == 2, "a row is stored as character, attribute pairs");

// The codes that act instead of being shown.
constexpr std::array<bool, 256> kActingCodes = [] {
  std::array<bool, 256> acting{};
  for (int c : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) acting[c] = true;
  return acting;
}();

// Extended key codes that the keyboard hands out as two-character key texts; every other
// extended key gives the empty text.
constexpr std::array<bool, 256> kExtendedWithText = [] {
  std::array<bool, 256> with_text{};
  auto range = [&](int from, int to) {
    for (int c = from; c <= to; ++c) with_text[c] = true;
  };
  range(59, 68);    // F1-F10
  range(84, 113);   // Shift, Ctrl and Alt with F1-F10
  range(133, 140);  // F11, F12 alone and with Shift, Ctrl, Alt
  for (int c : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) with_text[c] = true;  // cursor block
  for (int c : {114, 115, 116, 117, 118, 119, 132}) with_text[c] = true;       // Ctrl forms
  with_text[15] = true;                                                        // Shift+Tab
  with_text[3] = true;                                                         // Ctrl+2
  range(16, 25);                                                               // Alt+Q..P
  range(30, 38);                                                               // Alt+A..L
  range(44, 50);                                                               // Alt+Z..M
  range(120, 131);  // Alt+1..0, Alt+-, Alt+=
  return with_text;
}();

// The position of the first acting code in bytes[from, n), or n. Acting codes are all below 32,
// so sixteen bytes at a time are tested for that first.
int find_acting(const std::uint8_t* bytes, int from, int n) {
  int i = from;
#if defined(__SSE2__)
  const __m128i high_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    unsigned low =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, high_bits), zero)));
    for (; low != 0; low &= low - 1) {
      const int k = i + __builtin_ctz(low);
      if (kActingCodes[bytes[k]]) return k;
    }
  }
#endif
  for (; i < n; ++i) {
    if (kActingCodes[bytes[i]]) return i;
  }
  return n;
}

// n cells of `bytes` in `attr`.
void put_cells(Cell* cells, const std::uint8_t* bytes, int n, std::uint8_t attr) {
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

// Marks in `ends` (bit k of word w for byte 64w + k) the line ends 10 and 13 of bytes[0, n), up to
// the first other acting code, and returns its position (n when there is none). Codes below 32
// other than the line ends are mostly glyphs, so the bytes are tested for that first.
int mark_line_ends_bytes(const std::uint8_t* bytes, int from, int n, std::uint64_t* ends) {
  for (int i = from; i < n; ++i) {
    const std::uint8_t c = bytes[i];
    if (c == 10 || c == 13) {
      ends[i / 64] |= std::uint64_t{1} << (i % 64);
    } else if (kActingCodes[c]) {
      return i;
    }
  }
  return n;
}

#if defined(__SSE2__)

// For a tile whose `low` bits are its bytes below 32: the first acting code among those that
// are not line ends, or -1; the line ends from there on are taken out of `line_ends`.
inline int first_other_acting(const std::uint8_t* tile, std::uint64_t low,
                              std::uint64_t& line_ends) {
  for (std::uint64_t other = low & ~line_ends; other != 0; other &= other - 1) {
    const int k = std::countr_zero(other);
    if (kActingCodes[tile[k]]) {
      line_ends &= (std::uint64_t{1} << k) - 1;
      return k;
    }
  }
  return -1;
}

int mark_line_ends_sse2(const std::uint8_t* bytes, int n, std::uint64_t* ends) {
  const __m128i high_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i lf = _mm_set1_epi8(10);
  const __m128i cr = _mm_set1_epi8(13);
  // Sixteen bytes from `from`, of which the first `skip` were seen already; the position of an
  // acting code that stops the marking, or -1.
  auto tile = [&](int from, int skip) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    const std::uint64_t low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, high_bits), _mm_setzero_si128())));
    std::uint64_t line_ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    line_ends >>= skip;
    const int at = from + skip;  // a multiple of 16: the bits stay within one word
    const int stop = first_other_acting(bytes + at, low >> skip, line_ends);
    ends[at / 64] |= line_ends << (at % 64);
    return stop < 0 ? -1 : at + stop;
  };
  if (n < 16) return mark_line_ends_bytes(bytes, 0, n, ends);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    if (const int stop = tile(i, 0); stop >= 0) return stop;
  }
  if (i < n) {
    if (const int stop = tile(n - 16, 16 - (n - i)); stop >= 0) return stop;
  }
  return n;
}

__attribute__((target("avx2,popcnt"))) int mark_line_ends_avx2(const std::uint8_t* bytes, int n,
                                                               std::uint64_t* ends) {
  const __m256i high_bits = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i lf = _mm256_set1_epi8(10);
  const __m256i cr = _mm256_set1_epi8(13);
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
  if (n < 32) return mark_line_ends_sse2(bytes, n, ends);
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = load(i), b = load(i + 32);
    const __m256i a_low = below_32(a), b_low = below_32(b);
    const __m256i a_ends = is_line_end(a), b_ends = is_line_end(b);
    std::uint64_t line_ends = bits_of(a_ends) | bits_of(b_ends) << 32;
    const __m256i others =
        _mm256_or_si256(_mm256_andnot_si256(a_ends, a_low), _mm256_andnot_si256(b_ends, b_low));
    if (!_mm256_testz_si256(others, others)) {
      const std::uint64_t low = bits_of(a_low) | bits_of(b_low) << 32;
      if (const int stop = first_other_acting(bytes + i, low, line_ends); stop >= 0) {
        ends[i / 64] = line_ends;
        return i + stop;
      }
    }
    ends[i / 64] = line_ends;
  }
  // The rest in 32-byte tiles, the last one ending at n; `skip` of its bytes were seen already.
  auto tile = [&](int from, int skip) __attribute__((target("avx2,popcnt"))) {
    const __m256i v = load(from);
    std::uint64_t line_ends = bits_of(is_line_end(v)) >> skip;
    const int at = from + skip;  // a multiple of 32
    const int stop = first_other_acting(bytes + at, bits_of(below_32(v)) >> skip, line_ends);
    ends[at / 64] |= line_ends << (at % 64);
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

__attribute__((target("popcnt"))) void count_line_ends_popcnt(const std::uint64_t* ends, int words,
                                                              std::uint8_t* counts) {
  for (int w = 0; w < words; ++w) {
    counts[w] = static_cast<std::uint8_t>(__builtin_popcountll(ends[w]));
  }
}

// Also the number of line ends in each word of `ends` up to the stop.
int mark_line_ends(const std::uint8_t* bytes, int n, std::uint64_t* ends, std::uint8_t* counts) {
  if (wide_byte_scan()) {
    const int stop = mark_line_ends_avx2(bytes, n, ends);
    count_line_ends_popcnt(ends, (stop + 63) / 64, counts);
    return stop;
  }
  const int stop = mark_line_ends_sse2(bytes, n, ends);
  for (int w = 0; w < (stop + 63) / 64; ++w) {
    counts[w] = static_cast<std::uint8_t>(bit_count(ends[w]));
  }
  return stop;
}

#else

int mark_line_ends(const std::uint8_t* bytes, int n, std::uint64_t* ends, std::uint8_t* counts) {
  const int stop = mark_line_ends_bytes(bytes, 0, n, ends);
  for (int w = 0; w < (stop + 63) / 64; ++w) {
    counts[w] = static_cast<std::uint8_t>(bit_count(ends[w]));
  }
  return stop;
}

#endif

}  // namespace

void Console::set_text_mode(int /*mode*/) {
  if (in_text_mode_) return;
  in_text_mode_ = true;
  model_.attr = 7;
  blank_screen();
}

void Console::set_colours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise_error(code::kIllegalFunctionCall);
  }
  model_.attr = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + (background % 8) * 16 +
                                          (foreground % 16));
}

void Console::clear_screen() {
  blank_screen();
}

void Console::blank_screen() {
  display_.before_clear(model_);
  model_.blank_all(model_.attr);
  model_.cursor_row = 1;
  model_.cursor_column = 1;
  note_changes(kChangesPerTick);
}

void Console::locate(int row, int column) {
  if (row < 1 || row > ScreenModel::kRows || column < 1 || column > ScreenModel::kColumns) {
    raise_error(code::kIllegalFunctionCall);
  }
  model_.cursor_row = row;
  model_.cursor_column = column;
}

void Console::set_cursor(int row, int column) {
  model_.cursor_row = std::clamp(row, 1, ScreenModel::kRows);
  model_.cursor_column = std::clamp(column, 1, ScreenModel::kWrapColumn);
}

void Console::put_text(std::string_view text) {
  const int n = static_cast<int>(text.size());
  const int room = ScreenModel::kWrapColumn - model_.cursor_column;
  if (n > room && model_.cursor_column != 1) line_end();
  write_text(text);
}

void Console::put_line(std::string_view text) {
  put_text(text);
  line_end();
}

void Console::write_text(std::string_view text) {
  write_bytes(text, false);
}

void Console::echo(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    // On the bottom row a whole stretch of lines can be laid out at once.
    if (model_.cursor_row == ScreenModel::kWindowRows) {
      const int taken = scroll_through(bytes + i, std::min(n - i, kScrollPiece));
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    i = write_step(bytes, i, n, true);
  }
}

void Console::write_bytes(std::string_view text, bool each_byte_fitted) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n;) i = write_step(bytes, i, n, each_byte_fitted);
}

int Console::write_step(const std::uint8_t* bytes, int i, int n, bool each_byte_fitted) {
  if (kActingCodes[bytes[i]]) {
    // A one-byte text at the wrap position breaks the line before it acts.
    if (each_byte_fitted && model_.cursor_column == ScreenModel::kWrapColumn) line_end();
    control(bytes[i]);
    return i + 1;
  }
  // Glyphs break the line at the wrap position by themselves, fitted or not.
  const int j = find_acting(bytes, i + 1, n);
  glyph_run(bytes + i, j - i);
  return j;
}

// On row 24 every line end scrolls. A stretch of glyphs and line ends (10 and 13, each fitted)
// up to the next other acting code is then a list of lines, the first starting at the cursor's
// column and the others in column 1, and perhaps a last part without a line end. A line whose
// glyphs reach position q (its start column - 1 + its length) takes 1 + q / 80 line ends; the
// last part, (q - 1) / 80. Only the rows still in the text window afterwards are written; the
// others would scroll out unseen.
int Console::scroll_through(const std::uint8_t* bytes, int n) {
  constexpr int kWords = kScrollPiece / 64;
  constexpr int kColumns = ScreenModel::kColumns;
  constexpr int kRows = ScreenModel::kWindowRows;
  std::uint64_t ends[kWords];   // bit k of word w: bytes[64w + k] is 10 or 13
  std::uint8_t counts[kWords];  // the line ends of each word
  std::fill(ends, ends + (n + 63) / 64, 0);
  const int stop = mark_line_ends(bytes, n, ends, counts);
  if (stop == 0) return 0;
  const int start_column = model_.cursor_column - 1;  // 0-80
  int words = (stop + 63) / 64;
  while (words > 0 && ends[words - 1] == 0) --words;
  const int last = words == 0 ? -1 : 64 * words - 1 - std::countl_zero(ends[words - 1]);

  // A line of 80 glyphs or more spans two words of `ends` at least: only the gaps between
  // words need measuring, and the first line's.
  int line_ends = 0;
  for (int w = 0, end = -1; w < words; ++w) {
    if (ends[w] == 0) continue;
    const int first = 64 * w + std::countr_zero(ends[w]);
    const int reach = (end < 0 ? start_column : 0) + first - end - 1;
    line_ends += counts[w];
    if (reach >= kColumns) line_ends += reach / kColumns;
    end = 64 * w + 63 - std::countl_zero(ends[w]);
  }
  const int tail = stop - (last + 1);
  const int tail_column = last < 0 ? start_column : 0;
  const int tail_rows = tail > 0 ? (tail_column + tail - 1) / kColumns : 0;
  line_ends += tail_rows;
  model_.scroll_window_by(line_ends, model_.attr);

  // Glyph position p of a part that starts `v` line ends in lands `line_ends - v - p / 80` line
  // ends before the end: on row 24 minus that, column p % 80 + 1. Rows above row 1 are gone.
  auto put = [&](int from, int length, int column, int v) {
    for (int k = 0, p = column; k < length;) {
      const int chunk = std::min(length - k, kColumns - p % kColumns);
      const int row = kRows - (line_ends - v - p / kColumns);
      if (row >= 1) {
        put_cells(model_.cells_to_write(row, p % kColumns + 1, chunk), bytes + from + k, chunk,
                  model_.attr);
      }
      p += chunk;
      k += chunk;
    }
  };

  // Back from the last line while its rows can still be in the window: a line ending `v_end`
  // line ends in, counting its own, has its rows up to v_end - 1, shown from line_ends - 23 on.
  auto end_before = [&ends](int at) {
    int w = at / 64;
    std::uint64_t bits = ends[w] & ((std::uint64_t{1} << (at % 64)) - 1);
    while (bits == 0) {
      if (w == 0) return -1;
      bits = ends[--w];
    }
    return 64 * w + 63 - std::countl_zero(bits);
  };
  int v_end = line_ends - tail_rows;
  for (int end = last; end >= 0 && v_end > line_ends - (kRows - 1);) {
    const int previous = end_before(end);
    const int column = previous < 0 ? start_column : 0;
    const int length = end - previous - 1;
    v_end -= 1 + (column + length) / kColumns;
    put(previous + 1, length, column, v_end);
    end = previous;
  }
  if (tail > 0) {
    put(last + 1, tail, tail_column, line_ends - tail_rows);
    model_.cursor_column = (tail_column + tail - 1) % kColumns + 2;
  } else {
    model_.cursor_column = 1;
  }
  note_changes(stop + kColumns * std::min(line_ends, kRows));
  return stop;
}

void Console::write_char(std::uint8_t c) {
  if (kActingCodes[c]) {
    control(c);
  } else {
    glyph(c);
  }
}

void Console::glyph(std::uint8_t c) {
  if (model_.cursor_column == ScreenModel::kWrapColumn) line_end();
  *model_.cells_to_write(model_.cursor_row, model_.cursor_column, 1) = Cell{c, model_.attr};
  ++model_.cursor_column;
  note_changes(1);
}

void Console::glyph_run(const std::uint8_t* bytes, int n) {
  while (n > 0) {
    if (model_.cursor_column == ScreenModel::kWrapColumn) line_end();
    const int fit = std::min(n, ScreenModel::kWrapColumn - model_.cursor_column);
    put_cells(model_.cells_to_write(model_.cursor_row, model_.cursor_column, fit), bytes, fit,
              model_.attr);
    model_.cursor_column += fit;
    bytes += fit;
    n -= fit;
    note_changes(fit);
  }
}

void Console::control(std::uint8_t c) {
  int& row = model_.cursor_row;
  int& column = model_.cursor_column;
  switch (c) {
    case 7:
      display_.bell();
      break;
    case 9:
      do {
        glyph(32);
      } while ((column - 1) % 8 != 0 && column != ScreenModel::kWrapColumn);
      break;
    case 10:
    case 13:
      line_end();
      break;
    case 11:
      row = 1;
      column = 1;
      break;
    case 12:
      blank_screen();
      break;
    case 28:
      if (column >= ScreenModel::kColumns) {
        if (row < ScreenModel::kWindowRows) {
          ++row;
          column = 1;
        }
      } else {
        ++column;
      }
      break;
    case 29:
      if (column > 1) {
        --column;
      } else if (row != 1 && row != ScreenModel::kRows) {
        --row;
        column = ScreenModel::kColumns;
      }
      break;
    case 30:
      if (row != 1 && row != ScreenModel::kRows) --row;
      break;
    case 31:
      if (row < ScreenModel::kWindowRows) ++row;
      break;
    default:
      break;
  }
}

void Console::line_end() {
  model_.cursor_column = 1;
  if (model_.cursor_row < ScreenModel::kWindowRows) {
    ++model_.cursor_row;
  } else {
    model_.scroll_window(model_.attr);
    model_.cursor_row = ScreenModel::kWindowRows;
    note_changes(ScreenModel::kColumns);
  }
}

void Console::tab_to(int column) {
  const int target = std::max(column - 1, 0) % ScreenModel::kColumns;
  int position = model_.cursor_column - 1;
  if (position > target) {
    line_end();
    position = 0;
  }
  for (; position < target; ++position) glyph(32);
}

void Console::put_spaces(int count) {
  for (int k = std::max(count, 0) % ScreenModel::kColumns; k > 0; --k) glyph(32);
}

std::string Console::key_text(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      if (key.code == 0 || key.code == 224 || key.code == 240 || key.code == 253) return {};
      return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kExtended:
      if (!kExtendedWithText[key.code]) return {};
      return std::string{'\0', static_cast<char>(key.code)};
    case Key::Kind::kSilent:
    case Key::Kind::kBreak:
      break;
  }
  return {};
}

std::string Console::poll_key() {
  display_.flush(model_);
  if (!poll_keys_.key_waiting() && !poll_keys_.waits_when_polled()) return {};
  const std::optional<Key> key = poll_keys_.read_key();
  if (!key) raise_error(code::kInputPastEnd);
  return key_text(*key);
}

std::optional<Key> Console::read_line_key() {
  display_.flush(model_);
  return line_keys_.read_key();
}

std::optional<Key> Console::wait_any_key() {
  display_.flush(model_);
  return poll_keys_.read_key();
}

void Console::show_cursor(CursorShape shape) {
  model_.cursor_shown = true;
  model_.cursor_shape = shape;
}

void Console::hide_cursor() {
  model_.cursor_shown = false;
}

void Console::finish() {
  ScreenModel::fill_row(model_.row(ScreenModel::kRows), 7);
  model_.cursor_shown = true;
  display_.finish(model_);
}

}  // namespace scribo
