// The findings' selection and their lines: "PATH:LINE:COLUMN: ..." as the GNU Coding Standards
// format messages, or one JSON object each.

#include "cli/findings.h"

#include <cmath>
#include <cstdint>

#include "analysis/report.h"
#include "analysis/text_tally.h"
#include "cli/file_report.h"
#include "cli/json_lines.h"
#include "cli/quoted_name.h"
#include "errors/error_code.h"
#include "numbers/numbers.h"

namespace scribo {
namespace {

// Decides which sentences and long words are reported and writes each as a text line or a JSON
// object. selected() is the one test for sentences: it serves both wants_sentence() and
// sentence(), and the index it returns is the one printed. Text for a line is folded by
// folded_text() and then escaped by shown_text(), while JSON takes the folded bytes alone. Nothing
// is gathered up: each finding goes to write_ in a single call.
void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char b : bytes) {
    // Unsigned first: where char is signed, a byte from 0x80 up would be negative and the shift
    // would index before the table. Byte 0x9B gives 9 and 11, so "\x9b".
    const auto c = static_cast<std::uint8_t>(b);
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
}

// A sentence's own reader index: the report's arithmetic with one sentence; none for a sentence
// without a blank, whose division faults.
std::optional<Number> own_reader_index(std::uint32_t words, std::uint32_t long_words) {
  TextTally tally;
  tally.words = static_cast<Number>(words);
  tally.long_words = static_cast<Number>(long_words);
  tally.sentences = 1;
  try {
    return compute_reader_index(tally);
  } catch (const ErrorRaised&) {
    // Without an index selected() returns none, so such a sentence is not reported.
    return std::nullopt;
  }
}

bool above(Number value, Number limit) {
  // Equal is not above: an index of 12 under a limit of 12 is not a hard sentence.
  return compare_numbers(value, limit) == Comparison::kGreater;
}

std::string place_prefix(std::string_view path, TextPlace place) {
  std::string line = shown_path(path);
  line += ':';
  line += std::to_string(place.line);
  line += ':';
  line += std::to_string(place.column);
  line += ": ";
  return line;
}

void add_place(JsonLine& json, std::string_view path, TextPlace place) {
  json.add_string("path", path);
  json.add_number("line", std::to_string(place.line));
  json.add_number("column", std::to_string(place.column));
}

}  // namespace

std::string shown_path(std::string_view path) {
  return quoted_name(path);
}

std::string folded_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool blank = false;
  for (const char c : bytes) {
    if (is_finding_space(static_cast<std::uint8_t>(c))) {
      // The blank is only noted here and written before the next other byte, so a run gives one
      // and a trailing run none; while out is empty nothing is noted, which drops a leading run. "
      // a \t b\n" becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string shown_text(std::string_view bytes) {
  const std::string folded = folded_text(bytes);
  const std::string_view text = folded;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        append_hex(out, text.substr(i, 1));
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t taken;
    // A length of 0 means the bytes here are not well-formed, and taken then says how many to
    // escape and step over; it must be at least 1 or the loop would not move on.
    const std::size_t length = utf8_sequence(text.substr(i), taken);
    if (length == 0) {
      append_hex(out, text.substr(i, taken));
      i += taken;
    } else {
      const std::string_view sequence = text.substr(i, length);
      // A C1 control is well-formed UTF-8, so it needs this test of its own: U+0085 is written
      // "\xc2\x85".
      if (is_c1_control(sequence)) {
        append_hex(out, sequence);
      } else {
        out += sequence;
      }
      i += length;
    }
  }
  return out;
}

// The path is kept as a view and the options as a reference, so the caller must keep both alive as
// long as the writer; the write function is owned.
FindingWriter::FindingWriter(std::string_view path, const FindingOptions& options, bool json,
                             std::function<void(std::string_view)> write)
    : path_(path), options_(options), json_(json), write_(std::move(write)) {}

// Length is tested first, and either test is enough: with limits of 20 words and index 12, a
// sentence of 25 words is selected even when its index is 9, and one of 15 words only when its
// index is above 12.
std::optional<Number> FindingWriter::selected(std::uint32_t words, std::uint32_t long_words) const {
  // A whole number of words and the limit are both exact as doubles.
  if (options_.long_sentences &&
      static_cast<double>(words) > static_cast<double>(*options_.long_sentences)) {
    return own_reader_index(words, long_words);  // never missing: the sentence has a blank
  }
  if (options_.hard_sentences) {
    const std::optional<Number> index = own_reader_index(words, long_words);
    if (index && above(*index, *options_.hard_sentences)) return index;
  }
  return std::nullopt;
}

bool FindingWriter::wants_sentence(std::uint32_t words, std::uint32_t long_words) const {
  return selected(words, long_words).has_value();
}

std::uint32_t FindingWriter::fewest_words_wanted() const {
  // Any sentence with a blank may be hard; only the long ones are long.
  if (options_.hard_sentences || !options_.long_sentences) return 1;
  // The smallest whole count above the limit, to agree with the strict test in selected(): 20
  // gives 21, and so does 20.5.
  const double fewest = std::floor(static_cast<double>(*options_.long_sentences)) + 1;
  // Converting a double too large for 32 bits is undefined, so a huge limit is held at the largest
  // count.
  return fewest < 4294967295.0 ? static_cast<std::uint32_t>(fewest) : 4294967295u;
}

void FindingWriter::sentence(const FoundSentence& found) {
  const std::optional<Number> index = selected(found.words, found.long_words);
  // Tested again here, so a sentence passed in without asking wants_sentence() first is still
  // filtered.
  if (!index) return;
  if (json_) {
    JsonLine json;
    add_place(json, path_, found.place);
    json.add_string("kind", "sentence");
    json.add_number("words", std::to_string(found.words));
    json.add_number("long_words", std::to_string(found.long_words));
    json.add_number("reader_index", json_number(*index));
    json.add_string("text", folded_text(found.bytes));
    write_(json.finish());
    return;
  }
  std::string line = place_prefix(path_, found.place);
  line += "sentence of ";
  line += std::to_string(found.words);
  line += " words, ";
  line += std::to_string(found.long_words);
  line += " long, reader index ";
  line += figure_text(*index);
  line += ": ";
  line += shown_text(found.bytes);
  line += '\n';
  write_(line);
}

void FindingWriter::long_word(const FoundWord& found) {
  if (!options_.long_words) return;
  if (json_) {
    JsonLine json;
    add_place(json, path_, found.place);
    json.add_string("kind", "long_word");
    json.add_number("length", std::to_string(found.length));
    json.add_string("text", folded_text(found.bytes));
    write_(json.finish());
    return;
  }
  std::string line = place_prefix(path_, found.place);
  line += "long word of ";
  line += std::to_string(found.length);
  line += " characters: ";
  line += shown_text(found.bytes);
  line += '\n';
  write_(line);
}

}  // namespace scribo
