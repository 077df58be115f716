// The terminal's charset from the locale, and the tables that translate code page 437 into it
// and typed bytes out of it, made with iconv.

#include "linux/tty_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "posix/descriptor_io.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

// `in` converted by `cd`, or nothing when a character has no counterpart.
std::optional<std::string> convert(iconv_t cd, const std::string& in) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Both callers convert one character at a time, so 16 bytes are ample; output that did not fit
  // would make iconv fail and count as no counterpart.
  char buffer[16];
  char* from = const_cast<char*>(in.data());
  std::size_t from_left = in.size();
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  if (::iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // A null input makes iconv write whatever returns a stateful codeset to its initial state. Those
  // bytes count in the result's size, so such a character fails the one-byte test in
  // eight_bit_glyphs().
  if (::iconv(cd, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(buffer, static_cast<std::size_t>(to - buffer));
}

// The code point of a UTF-8 text of one character, or 0.
char32_t single_code_point(const std::string& s) {
  if (s.empty()) return 0;
  const auto b = static_cast<unsigned char>(s[0]);
  const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A text of more than one character, such as a letter with a combining mark, is longer than its
  // first byte announces and gives 0.
  if (s.size() != n) return 0;
  char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  // For é, C3 A9: the lead byte leaves 3, then (3 << 6) | 0x29 is 0xE9.
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

double monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool is_utf8(const char* codeset) {
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

}  // namespace

TerminalCharset locale_charset() {
  TerminalCharset charset;
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  const char* codeset = locale != static_cast<locale_t>(nullptr) ? ::nl_langinfo_l(CODESET, locale)
                                                                 : "ANSI_X3.4-1968";
  charset.codeset = codeset != nullptr ? codeset : "";
  // The codeset name belongs to the locale object, so it is copied into the charset before this
  // frees it.
  if (locale != static_cast<locale_t>(nullptr)) ::freelocale(locale);
  if (is_utf8(charset.codeset.c_str())) {
    charset.kind = TerminalCharset::Kind::kUtf8;
  } else if (charset.codeset == "ANSI_X3.4-1968" || charset.codeset.empty()) {
    charset.kind = TerminalCharset::Kind::kAsk;
  } else {
    charset.kind = TerminalCharset::Kind::kOther;
  }
  return charset;
}

GlyphTable eight_bit_glyphs(const std::string& codeset) {
  GlyphTable glyphs;
  for (int c = 0; c < 256; ++c) glyphs[c] = cp437_ascii_stand_in(static_cast<std::uint8_t>(c));
  if (codeset.empty()) return glyphs;
  const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return glyphs;
  for (int c = 1; c < 255; ++c) {
    if (c >= 32 && c < 127) continue;  // ASCII is itself
    const std::optional<std::string> out =
        convert(cd, std::string(cp437_utf8(static_cast<std::uint8_t>(c))));
    if (!out || out->size() != 1) continue;
    const auto b = static_cast<unsigned char>((*out)[0]);
    if (b >= 0xA0) glyphs[c] = *out;  // neither a control nor ASCII standing for something else
  }
  ::iconv_close(cd);
  return glyphs;
}

std::array<std::uint8_t, 128> eight_bit_input(const std::string& codeset) {
  std::array<std::uint8_t, 128> codes{};
  if (codeset.empty()) return codes;
  const iconv_t cd = ::iconv_open("UTF-8", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return codes;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::optional<std::string> out = convert(cd, std::string(1, static_cast<char>(b)));
    if (!out) continue;
    const std::optional<std::uint8_t> code = unicode_to_cp437(single_code_point(*out));
    // In ISO-8859-1, typed 0xE9 is U+00E9, so codes[0x69] becomes 0x82. A result below 0x80 is
    // dropped, which leaves 0 free to mean no code.
    if (code && *code >= 0x80) codes[b - 0x80] = *code;
  }
  ::iconv_close(cd);
  return codes;
}

std::optional<bool> ask_terminal_utf8(int in_fd, int out_fd, std::size_t typed_ahead,
                                      std::string& other, int timeout_ms) {
  // é is two bytes in UTF-8, neither of them a control in an 8-bit terminal, where they show
  // as two characters.
  constexpr std::string_view kAsk = "\xc3\xa9\x1b[6n";
  if (write_fully(out_fd, kAsk.data(), kAsk.size()) != 0) return std::nullopt;
  // The deadline is fixed once, so keys that keep arriving cannot prolong the wait.
  const double deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    // The answer `CSI row ; column R`, after the keys typed before it was asked for.
    for (std::size_t at = other.find("\x1b[", typed_ahead); at != std::string::npos;
         at = other.find("\x1b[", at + 1)) {
      std::size_t i = at + 2;
      int numbers = 0, column = 0;
      bool digits = false;
      for (; i < other.size(); ++i) {
        const char c = other[i];
        if (c >= '0' && c <= '9') {
          digits = true;
          // Only the column is kept, the row just has to have digits; the cap keeps a long run of
          // digits from overflowing the int.
          if (numbers == 1) column = std::min(column * 10 + (c - '0'), 9999);
        } else if (c == ';' && digits && numbers == 0) {
          numbers = 1;
          digits = false;
        } else {
          break;
        }
      }
      // An arrow key's `ESC [ A` stops at the A and the search moves on. An answer cut short stays
      // in `other` and is scanned again once more bytes are appended.
      if (i < other.size() && other[i] == 'R' && numbers == 1 && digits) {
        other.erase(at, i + 1 - at);
        const std::string_view tidy = "\x1b[H\x1b[K";
        write_fully(out_fd, tidy.data(), tidy.size());
        // This counts on the cursor having started in column 1: one glyph leaves it in column 2,
        // two characters in column 3.
        return column == 2;
      }
    }
    const double left = deadline - monotonic_ms();
    if (left <= 0) return std::nullopt;
    pollfd p{in_fd, POLLIN, 0};
    // The cast drops the fraction, so 0.4 ms left would poll with 0 and spin; adding 1 rounds the
    // wait up.
    const int ready = ::poll(&p, 1, static_cast<int>(left) + 1);
    // An interrupted wait goes round again with the time left worked out afresh.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of input or a read error ends the question unanswered; the bytes read so far remain in
    // `other` for the caller.
    if (n <= 0) return std::nullopt;
    other.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace scribo
