// Each result written as the options ask, and the files taken as one text for the total.

#include "cli/result_writer.h"

#include <cstring>

#include "analysis/joined_tally.h"
#include "analysis/report.h"
#include "cli/quoted_name.h"
#include "errors/error_code.h"
#include "numbers/numbers.h"

namespace scribo {

// No value means no limit was set, which the JSON report is given as distinct from false. An index
// equal to the limit is not above it.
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

// Fills result.written without writing anything or touching the writer's state; write() calls it
// only for a result that has not been prepared yet.
void ResultWriter::prepare(FileResult& result) const {
  WrittenResult& written = result.written.emplace();
  if (!line_.quiet) written.report = result.before;
  if (!result.figures) {
    written.passed = false;
    // An errno takes precedence over the reason text.
    const std::string reason = result.error != 0 ? std::strerror(result.error) : result.reason;
    if (!line_.quiet && line_.json) written.report += failure_json(result.path, reason);
    written.message =
        !result.message.empty() ? result.message : quoted_name(result.path) + ": " + reason;
    return;
  }
  const FileFigures& figures = *result.figures;
  const std::optional<bool> above = above_limit(figures);
  const std::string name = quoted_name(result.path);
  if (!line_.quiet) {
    written.report +=
        line_.json ? report_json(result.path, figures, above) : report_lines(name, figures);
  }
  // Outside the quiet test on purpose: quiet drops the report, while the message and the failed
  // state remain.
  if (above.value_or(false)) {
    written.passed = false;
    written.message =
        name + ": reader index " + figure_text(figures.reader_index) + " above " + line_.limit_text;
  }
}

// The returned function captures this, so the writer must outlive it. Call this before each file
// whose findings are written directly, and write() after them: the flag set here tells write()
// whether the separator is already out.
FindingOutput ResultWriter::direct_findings() {
  findings_written_ = false;
  if (line_.quiet) return [](std::string_view) {};
  return [this](std::string_view text) {
    // Separated at the first text only, so a file without findings leaves the empty line to
    // write().
    if (!findings_written_) separate();
    findings_written_ = true;
    out_.write(text);
  };
}

void ResultWriter::separate() {
  // An empty line between two files' reports, before the second's findings.
  if (!line_.quiet && !line_.json && !first_report_) out_.write("\n");
  first_report_ = false;
}

void ResultWriter::write(FileResult& result) {
  if (result.passed_over) return;
  if (!result.written) prepare(result);
  const WrittenResult& written = *result.written;
  // A second separator here would split the findings from their own report.
  if (findings_written_) {
    findings_written_ = false;
  } else if (result.figures || !result.before.empty()) {
    separate();
  }
  out_.write(written.report);
  if (!written.message.empty()) out_.message(written.message);
  if (!written.passed) all_passed_ = false;
  if (line_.total && result.figures) {
    // Tallies are joined in the order write() is called. Failed files add nothing and are not
    // counted in scored_.
    join_tally(total_, result.figures->tally, result.leading);
    ++scored_;
  }
}

void ResultWriter::finish() {
  if (line_.total && scored_ > 0) {
    FileFigures figures;
    figures.tally = total_;
    try {
      // The index is computed afresh from the joined tally, not averaged over the files' indexes.
      figures.reader_index = compute_reader_index(figures.tally);
      figures.average_words_per_sentence = average_words_per_sentence(figures.tally);
    } catch (const ErrorRaised&) {
      // Every file taken has words and sentences, and so has their sum.
      return;
    }
    const std::optional<bool> above = above_limit(figures);
    report(line_.json ? total_json(scored_, figures, above) : total_lines(scored_, figures));
    // The total is held to the same limit as each file and can by itself make the run fail.
    if (above.value_or(false)) {
      all_passed_ = false;
      out_.message(total_title(scored_) + ": reader index " + figure_text(figures.reader_index) +
                   " above " + line_.limit_text);
    }
  }
  // Output is gathered before it is written, so what is still held must go out here.
  out_.flush();
}

}  // namespace scribo
