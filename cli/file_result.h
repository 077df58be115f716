// What the command line knows of one file once it has been read: its figures, or why it has
// none; and what it is to read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/file_report.h"
#include "posix/tree_walk.h"

namespace scribo {

// One file to analyse, in the order its report is written.
struct FileTask {
  enum class Kind {
    kPath,           // `path` opened as it is written
    kStandardInput,  // standard input, named `path` (its label, or "-")
    kWalked,         // `name` in `directory` (or from here without one), found by a walk
    kFailed,         // known to fail before it is opened: `result` says why
  };
  Kind kind = Kind::kPath;
  std::string path;
  std::shared_ptr<const OpenDirectory> directory;
  std::string name;
  // kFailed: why, as for a result.
  int error = 0;
  std::string reason;
  std::string message;
};

// What is written of one file's result.
struct WrittenResult {
  std::string report;   // on standard output: a report or JSON line, or a failure's JSON
  std::string message;  // on standard error: why it failed, without the program's name
  bool passed = true;   // read, scored and not above the limit
};

// One file read, and scored or not.
struct FileResult {
  std::string path;  // the name's bytes, unquoted
  // Lines that come before the file's report (or before its failure), each ending in '\n'.
  std::string before;
  std::optional<FileFigures> figures;
  std::uint32_t leading = 0;  // the text's leading run, for the total
  int error = 0;              // why it could not be read: an errno
  std::string reason;         // or why it has no figures, in words
  std::string message;        // when set, the message instead of "NAME: reason"
  bool passed_over = false;   // not a file to analyse after all: nothing is written

  // What is written of it, made ready by ResultWriter::prepare(), where a job can do it.
  std::optional<WrittenResult> written;
};

// Where a file's findings are written as they are found; empty: into the result's `before`.
using FindingOutput = std::function<void(std::string_view)>;

// Reads and scores one file as `line` asks. Safe to call from several threads at once (with no
// `direct` output).
FileResult analyse(const FileTask& task, const CommandLine& line, const FindingOutput& direct = {});

}  // namespace scribo
