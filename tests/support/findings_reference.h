// An independent reference for the findings: the scanner's rules applied one byte at a time as
// written, each sentence and long word with its place and figures, and their lines as a writer
// is shown them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/number_reference.h"

namespace scribo::test_support {

struct ReferenceFinding {
  bool sentence = true;  // else a long word
  std::uint64_t line = 0, column = 0;
  std::uint64_t words = 0, long_words = 0;  // a sentence's
  std::uint64_t length = 0;                 // a long word's
  std::string bytes;
};

struct ReferenceFindings {
  std::vector<ReferenceFinding> found;  // in the order written: a sentence, then its long words
  std::uint64_t tail_words = 0, tail_long_words = 0;
  std::uint64_t words = 0, long_words = 0, sentences = 0;  // the whole text's
};

inline bool reference_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline ReferenceFindings reference_findings(std::string_view text) {
  ReferenceFindings out;
  // Every byte's line and column.
  std::vector<std::uint64_t> lines(text.size()), columns(text.size());
  std::uint64_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    lines[i] = line;
    columns[i] = i - line_start + 1;
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++line;
    if (text[i] == '\r' || text[i] == '\n') line_start = i + 1;
  }
  auto place_of = [&](ReferenceFinding& f, std::size_t start, std::size_t end, bool blank_too) {
    std::size_t at = start;
    while (at < end && (blank_too ? reference_space(text[at])
                                  : text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
      ++at;
    }
    if (at == end) at = start;
    f.line = lines[at];
    f.column = columns[at];
  };
  std::uint64_t word_length = 0;
  std::size_t sentence_start = 0, word_start = 0;
  ReferenceFinding sentence;
  std::vector<ReferenceFinding> words_in_sentence;
  bool after_terminator = false;
  auto close = [&](std::size_t end) {
    sentence.bytes = std::string(text.substr(sentence_start, end - sentence_start));
    place_of(sentence, sentence_start, end, true);
    for (const ReferenceFinding& w : words_in_sentence) {
      if (w.line < sentence.line || (w.line == sentence.line && w.column < sentence.column)) {
        out.found.push_back(w);
      }
    }
    out.found.push_back(sentence);
    for (const ReferenceFinding& w : words_in_sentence) {
      if (!(w.line < sentence.line || (w.line == sentence.line && w.column < sentence.column))) {
        out.found.push_back(w);
      }
    }
    words_in_sentence.clear();
    sentence = ReferenceFinding{};
    sentence_start = end;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (after_terminator && c != ' ') {
      close(i);
      after_terminator = false;
    }
    // The scanner's steps.
    word_length += 1;
    const bool blank = c == ' ';
    const bool terminator = c == '.' || c == '!' || c == '?' || c == ':' || c == ';';
    if (blank) {
      ++sentence.words;
      ++out.words;
      word_length -= 1;
    }
    if (terminator) {
      ++out.sentences;
      word_length -= 1;
      after_terminator = true;
    }
    if (blank || terminator) {
      if (word_length >= 11) {
        ++sentence.long_words;
        ++out.long_words;
        ReferenceFinding word;
        word.sentence = false;
        word.length = word_length;
        word.bytes = std::string(text.substr(word_start, i - word_start));
        place_of(word, word_start, i, false);
        words_in_sentence.push_back(word);
      }
      word_length = 0;
      word_start = i + 1;
    }
  }
  if (after_terminator) {
    close(text.size());
  } else {
    out.tail_words = sentence.words;
    out.tail_long_words = sentence.long_words;
  }
  for (const ReferenceFinding& w : words_in_sentence) out.found.push_back(w);
  return out;
}

// The text folded: each run of blanks, tabs, CRs and LFs one blank, none at either end.
inline std::string reference_folded(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (reference_space(bytes[i])) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += bytes[i];
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The folded text as a terminal is shown it: UTF-8 decoded by its table of well-formed
// sequences, control characters and each byte of anything else as \xhh.
inline std::string reference_shown(std::string_view bytes) {
  const std::string text = reference_folded(bytes);
  std::string out;
  auto hex = [&](std::size_t from, std::size_t n) {
    for (std::size_t k = from; k < from + n; ++k) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(text[k]));
      out += buffer;
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = [&](std::size_t k) {
      return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const unsigned lead = b(i);
    std::size_t n = 0;  // the well-formed sequence's length, or 0
    std::uint32_t code = 0;
    if (lead < 0x80) {
      n = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF && b(i + 1) >= 0x80 && b(i + 1) <= 0xBF) {
      n = 2;
      code = (lead & 0x1F) << 6 | (b(i + 1) & 0x3F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
      if (b(i + 1) >= low && b(i + 1) <= high && b(i + 2) >= 0x80 && b(i + 2) <= 0xBF) n = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
      if (b(i + 1) >= low && b(i + 1) <= high && b(i + 2) >= 0x80 && b(i + 2) <= 0xBF &&
          b(i + 3) >= 0x80 && b(i + 3) <= 0xBF) {
        n = 4;
      }
    }
    if (n == 0) {
      // The maximal ill-formed subsequence: the lead and the continuations that could follow.
      std::size_t bad = 1;
      if (lead >= 0xC2 && lead <= 0xF4) {
        const std::size_t want = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
        for (std::size_t k = 1; k < want; ++k) {
          const unsigned low = k == 1 && lead == 0xE0 ? 0xA0 : k == 1 && lead == 0xF0 ? 0x90 : 0x80;
          const unsigned high = k == 1 && lead == 0xED   ? 0x9F
                                : k == 1 && lead == 0xF4 ? 0x8F
                                                         : 0xBF;
          if (b(i + k) < low || b(i + k) > high || i + k >= text.size()) break;
          bad = k + 1;
        }
      }
      hex(i, bad);
      i += bad;
    } else if (code < 0x20 || code == 0x7F || (n == 2 && code >= 0x80 && code <= 0x9F)) {
      hex(i, n);
      i += n;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// A sentence's reader index as the report computes it, on the x87 unit's extended format:
// (words + long words x 100 / words) x 0.4 stored, then x 100 + .5 floored / 100 stored.
inline float reference_index(std::uint64_t words, std::uint64_t long_words) {
  const long double w = static_cast<float>(words), l = static_cast<float>(long_words);
  const float unrounded = static_cast<float>((w / 1.0L + l * 100.0L / w) * 0.4f);
  return static_cast<float>(std::floor(static_cast<long double>(unrounded) * 100.0L + 0.5L) /
                            100.0L);
}

// The number's text without its sign position and trailing blank: ".6", "6.24".
inline std::string reference_figure(float x) {
  std::string text = reference_text(x);
  text.pop_back();
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// The line a finding is written as, without --json.
inline std::string reference_line(const std::string& path, const ReferenceFinding& f) {
  std::string line = path + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": ";
  if (f.sentence) {
    line += "sentence of " + std::to_string(f.words) + " words, " + std::to_string(f.long_words) +
            " long, reader index " + reference_figure(reference_index(f.words, f.long_words)) +
            ": ";
  } else {
    line += "long word of " + std::to_string(f.length) + " characters: ";
  }
  return line + reference_shown(f.bytes) + "\n";
}

}  // namespace scribo::test_support
