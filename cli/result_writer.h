// The command line's output of each file's result, in order: its report or JSON line, its
// messages, the gate of the reader index limit, and the total after the last file.
#pragma once

#include <cstdint>

#include "analysis/text_tally.h"
#include "cli/command_line.h"
#include "cli/file_result.h"
#include "cli/line_output.h"

namespace scribo {

class ResultWriter {
 public:
  ResultWriter(const CommandLine& line, LineOutput& out) : line_(line), out_(out) {}

  // Makes ready what is written of `result`: it depends on the options alone, so a job can do
  // it while other results are written.
  void prepare(FileResult& result) const;
  const CommandLine& line() const { return line_; }
  // Where the findings of the next file go when it is read in its turn: on standard output,
  // after the empty line between two files.
  FindingOutput direct_findings();
  // One file's result, after those of the files before it.
  void write(FileResult& result);
  // After the last file: the total, when asked for and any file was scored.
  void finish();
  // Whether every file was read and scored, and none (nor the total) is above the limit.
  bool all_passed() const { return all_passed_; }

 private:
  // Whether `figures` are above the limit, when there is one.
  std::optional<bool> above_limit(const FileFigures& figures) const;
  void report(const std::string& text);
  void separate();

  const CommandLine& line_;
  LineOutput& out_;
  bool all_passed_ = true;
  bool first_report_ = true;
  bool findings_written_ = false;  // the file read in its turn has written findings already
  TextTally total_;
  std::uint64_t scored_ = 0;
};

}  // namespace scribo
