// Each result written as the options ask, and the files taken as one text for the total.

#include "cli/result_writer.h"

#include <cstring>

#include "analysis/joined_tally.h"
#include "analysis/report.h"
#include "cli/quoted_name.h"
#include "errors/error_code.h"
#include "numbers/numbers.h"

namespace scribo {

std::optional<bool> ResultWriter::above_limit(const FileFigures& figures) const {
  if (!line_.has_limit) return std::nullopt;
  return compare_numbers(figures.reader_index, line_.limit) == Comparison::kGreater;
}

void ResultWriter::report(const std::string& text) {
  if (line_.quiet) return;
  if (!line_.json && !first_report_) out_.write("\n");
  first_report_ = false;
  out_.write(text);
}

void ResultWriter::write_failure(const FileResult& result) {
  all_passed_ = false;
  const std::string reason = result.error != 0 ? std::strerror(result.error) : result.reason;
  if (!line_.quiet) {
    out_.write(result.before);
    if (line_.json) out_.write(failure_json(result.path, reason));
  }
  out_.message(!result.message.empty() ? result.message : quoted_name(result.path) + ": " + reason);
}

void ResultWriter::write(const FileResult& result) {
  if (result.passed_over) return;
  if (!result.figures) {
    write_failure(result);
    return;
  }
  const FileFigures& figures = *result.figures;
  const std::optional<bool> above = above_limit(figures);
  const std::string name = quoted_name(result.path);
  if (!line_.quiet) out_.write(result.before);
  report(line_.json ? report_json(result.path, figures, above) : report_lines(name, figures));
  if (above.value_or(false)) {
    all_passed_ = false;
    out_.message(name + ": reader index " + figure_text(figures.reader_index) + " above " +
                 line_.limit_text);
  }
  if (line_.total) {
    join_tally(total_, figures.tally, result.leading);
    ++scored_;
  }
}

void ResultWriter::finish() {
  if (line_.total && scored_ > 0) {
    FileFigures figures;
    figures.tally = total_;
    try {
      figures.reader_index = compute_reader_index(figures.tally);
      figures.average_words_per_sentence = average_words_per_sentence(figures.tally);
    } catch (const ErrorRaised&) {
      // Every file taken has words and sentences, and so has their sum.
      return;
    }
    const std::optional<bool> above = above_limit(figures);
    report(line_.json ? total_json(scored_, figures, above) : total_lines(scored_, figures));
    if (above.value_or(false)) {
      all_passed_ = false;
      out_.message(total_title(scored_) + ": reader index " + figure_text(figures.reader_index) +
                   " above " + line_.limit_text);
    }
  }
  out_.flush();
}

}  // namespace scribo
