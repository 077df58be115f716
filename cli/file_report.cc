// The command line's report lines and JSON lines of one file, in the report's own number text.

#include "cli/file_report.h"

#include "analysis/report_labels.h"
#include "cli/json_lines.h"
#include "numbers/numbers.h"

namespace scribo {
namespace {

// Turns the figures of a file or of a total into report lines or one JSON object. Both forms take
// number text from figure_text(), which trims what number_text() gives; json_number() builds on
// that, while json_count() goes by way of an integer. figure_lines() and add_figures() write the
// part that files and totals share, and their callers first put what says whose figures they are.
std::string figure_lines(std::string first_line, const FileFigures& figures) {
  std::string out = std::move(first_line);
  out += '\n';
  auto line = [&](std::string_view label, Number value) {
    out += label;
    out += ' ';
    out += figure_text(value);
    out += '\n';
  };
  line(report_label::kWords, figures.tally.words);
  line(report_label::kSentences, figures.tally.sentences);
  line(report_label::kAverage, figures.average_words_per_sentence);
  line(report_label::kLongWords, figures.tally.long_words);
  line(report_label::kReaderIndex, figures.reader_index);
  return out;
}

// The figures after the fields that say whose they are: the counters exact, the two figures
// the report computes as numbers, and each with the report's own text beside it.
void add_figures(JsonLine& json, const FileFigures& figures, std::optional<bool> above_limit) {
  json.add_number("words", json_count(figures.tally.words));
  json.add_number("sentences", json_count(figures.tally.sentences));
  json.add_number("long_words", json_count(figures.tally.long_words));
  json.add_number("average_words_per_sentence", json_count(figures.average_words_per_sentence));
  json.add_number("reader_index", json_number(figures.reader_index));
  json.add_string("words_text", figure_text(figures.tally.words));
  json.add_string("sentences_text", figure_text(figures.tally.sentences));
  json.add_string("long_words_text", figure_text(figures.tally.long_words));
  json.add_string("average_words_per_sentence_text",
                  figure_text(figures.average_words_per_sentence));
  json.add_string("reader_index_text", figure_text(figures.reader_index));
  // Tests whether a limit was given, not its outcome: an optional holding false still writes the
  // key, with false, and without a limit the key is left out.
  if (above_limit) json.add_bool("above_max_index", *above_limit);
}

}  // namespace

std::string figure_text(Number x) {
  std::string text = number_text(x);
  // This and front() below need text that is not empty, so number_text() must give at least one
  // character besides the trailing blank.
  text.pop_back();  // the trailing blank
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string json_number(Number x) {
  std::string text = figure_text(x);
  // A minus sign is stepped over because the zero belongs after it: "-.47" has its point at 1 and
  // becomes "-0.47", while ".47" gets its zero at 0.
  const std::size_t digits = text.front() == '-' ? 1 : 0;
  if (text[digits] == '.') text.insert(digits, 1, '0');
  return text;
}

// The report's text shortens a large counter, 16777216 to "1.677722E+07"; going through an integer
// keeps every digit.
std::string json_count(Number x) {
  return std::to_string(static_cast<std::uint64_t>(x));
}

std::string report_lines(std::string_view name, const FileFigures& figures) {
  std::string first(report_label::kFileTitle);
  first += name;
  return figure_lines(std::move(first), figures);
}

std::string total_title(std::uint64_t files) {
  return "Total of " + std::to_string(files) + " files";
}

std::string total_lines(std::uint64_t files, const FileFigures& figures) {
  return figure_lines(total_title(files), figures);
}

std::string report_json(std::string_view path, const FileFigures& figures,
                        std::optional<bool> above_limit) {
  JsonLine json;
  json.add_string("path", path);
  add_figures(json, figures, above_limit);
  return json.finish();
}

std::string total_json(std::uint64_t files, const FileFigures& figures,
                       std::optional<bool> above_limit) {
  JsonLine json;
  // Stands where a file's line has its "path", so a reader can tell the total by this key.
  json.add_bool("total", true);
  json.add_number("files", std::to_string(files));
  add_figures(json, figures, above_limit);
  return json.finish();
}

std::string failure_json(std::string_view path, std::string_view reason) {
  JsonLine json;
  json.add_string("path", path);
  json.add_string("error", reason);
  return json.finish();
}

}  // namespace scribo
