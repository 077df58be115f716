// One analysed file's figures as the command line writes them: the report's lines, or one JSON
// line; and the same for the total of several files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/text_tally.h"
#include "numbers/number.h"

namespace scribo {

// The figures of one scored file, as the report shows them.
struct FileFigures {
  TextTally tally;
  Number average_words_per_sentence = 0;
  Number reader_index = 0;
};

// A number in the report's number text without its sign position when that is blank, and
// without its trailing blank: "5835", ".47", "1.677722E+07".
std::string figure_text(Number x);

// The same figure as a JSON number: a zero put before a leading point ("0.47").
std::string json_number(Number x);

// A counter's exact value, a whole number up to 16,777,216, as a JSON integer: "14889605".
std::string json_count(Number x);

// The report's six lines with LF line ends: "File title: NAME", "Total words: 5835", ...,
// "Reader index level: 12.76". `name` is written as it is: quote it first.
std::string report_lines(std::string_view name, const FileFigures& figures);

// The first line of the total's report, which also names it in messages: "Total of N files".
std::string total_title(std::uint64_t files);

// The report of several files taken as one text: its first line total_title().
std::string total_lines(std::uint64_t files, const FileFigures& figures);

// The same report as one JSON object on one line; `above_limit` adds whether the reader index is
// above the limit the command line set.
std::string report_json(std::string_view path, const FileFigures& figures,
                        std::optional<bool> above_limit);

// The total as one JSON object on one line: "total": true and "files": N, then the figures.
std::string total_json(std::uint64_t files, const FileFigures& figures,
                       std::optional<bool> above_limit);

// A file that could not be read or scored, as one JSON object on one line.
std::string failure_json(std::string_view path, std::string_view reason);

}  // namespace scribo
