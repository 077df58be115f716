// Reading and scoring one file for the command line: its host file opened as its task says,
// counted without the screen, scored by the report's own arithmetic.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "analysis/host_file_count.h"
#include "analysis/report.h"
#include "analysis/sentence_finder.h"
#include "cli/file_result.h"
#include "cli/findings.h"
#include "cli/markdown_prose.h"
#include "errors/error_code.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "posix/host_files_posix.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

std::unique_ptr<HostFile> open_task(const FileTask& task) {
  switch (task.kind) {
    case FileTask::Kind::kStandardInput:
      // Descriptor 0 holds /dev/null in place of the standard input that was closed.
      if (closed_at_start(STDIN_FILENO)) throw HostError(EBADF);
      return standard_input_file();
    case FileTask::Kind::kWalked:
      return open_walked_file(task.directory ? task.directory->fd() : AT_FDCWD, task.name);
    default:
      return open_host_path(task.path);
  }
}

}  // namespace

FileResult analyse(const FileTask& task, const CommandLine& line, const FindingOutput& direct) {
  FileResult result;
  result.path = task.path;
  if (task.kind == FileTask::Kind::kFailed) {
    result.error = task.error;
    result.reason = task.reason;
    result.message = task.message;
    return result;
  }
  FileFigures figures;
  std::uint64_t counted = 0;
  try {
    std::unique_ptr<HostFile> file = open_task(task);
    if (file == nullptr) {
      result.passed_over = true;
      return result;
    }
    // The findings go straight out when the file is read in its turn, else before its report.
    std::optional<FindingWriter> findings;
    std::optional<SentenceFinder> finder;
    if (line.findings.any()) {
      FindingOutput write = direct;
      if (!write) write = [&result](std::string_view text) { result.before += text; };
      findings.emplace(result.path, line.findings, line.json, std::move(write));
      finder.emplace(*findings, line.findings.sentences(), line.findings.long_words);
    }
    SentenceFinder* const finding = finder ? &*finder : nullptr;
    // Prose read from Markdown ends each block with a blank, so no word runs on into the next
    // file's text and the leading run never joins one.
    counted = line.markdown ? count_markdown_file(*file, figures.tally, finding)
                            : count_host_file(*file, figures.tally, result.leading, finding);
    file->close();
  } catch (const HostError& e) {
    result.error = e.error();
    return result;
  }
  if (counted == 0) {
    result.reason = "it holds no text, so it has no reader index";
    return result;
  }
  // The report's own arithmetic; its division faults are the files that cannot be scored.
  try {
    figures.reader_index = compute_reader_index(figures.tally);
    figures.average_words_per_sentence = average_words_per_sentence(figures.tally);
  } catch (const ErrorRaised&) {
    result.reason = figures.tally.sentences == 0
                        ? "no sentence ends in it, so it has no reader index"
                        : "no blank in it, so it has no words and no reader index";
    return result;
  }
  result.figures = figures;
  return result;
}

}  // namespace scribo
