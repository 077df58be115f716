// The charset a terminal is written and typed in: the locale's, or the terminal's own answer in
// a C locale, with the glyphs and typed bytes of an 8-bit codeset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/cp437.h"

namespace scribo {

// The charset the terminal is written in and typed in, as the locale says.
struct TerminalCharset {
  enum class Kind : std::uint8_t {
    kUtf8,
    kOther,  // another codeset, through iconv
    kAsk,    // a C or POSIX locale: ask the terminal whether it is UTF-8
  };
  Kind kind = Kind::kUtf8;
  std::string codeset;  // the locale's name for it
};

// The charset of the locale the environment names (LC_ALL, LC_CTYPE, LANG); a locale that is
// not installed counts as the C locale, as it does for every program.
TerminalCharset locale_charset();

// The glyphs in a codeset other than UTF-8: each code whose glyph is one byte there that is no
// control (never one of 0x80-0x9F, which an 8-bit terminal takes as controls), else its ASCII
// stand-in. An empty codeset, or one iconv does not know: the stand-ins alone.
GlyphTable eight_bit_glyphs(const std::string& codeset);

// The code page 437 code of each typed byte 0x80-0xFF in `codeset` (0: a character the code
// page lacks, or an unknown codeset).
std::array<std::uint8_t, 128> eight_bit_input(const std::string& codeset);

// Asks the terminal (read on `in_fd`, in raw mode, written on `out_fd`) whether it is UTF-8: a
// glyph written at the cursor and the cursor's position asked (`CSI 6n`) move it one column in
// a UTF-8 terminal. The answer, or none when the terminal gave none within `timeout_ms`. Every
// other byte read meanwhile is appended to `other`, in order; its first `typed_ahead` bytes
// were typed before the question and are never taken for the answer.
std::optional<bool> ask_terminal_utf8(int in_fd, int out_fd, std::size_t typed_ahead,
                                      std::string& other, int timeout_ms = 200);

}  // namespace scribo
