// The command line: `scribometrix [OPTION]... FILE...`, its options read GNU style, and the run
// that analyses each file named and sets the exit status.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/findings.h"
#include "cli/name_filters.h"
#include "numbers/number.h"

namespace scribo {

// What the arguments ask for.
struct CommandLine {
  enum class Action { kAnalyse, kHelp, kVersion, kUsageError };
  Action action = Action::kAnalyse;
  bool json = false;
  bool has_limit = false;  // --max-index N
  Number limit = 0;
  std::string limit_text;            // N as given
  FindingOptions findings;           // --long-sentences, --hard-sentences, --long-words
  bool markdown = false;             // --markdown: only the prose counts
  std::span<char* const> paths;      // the files, in argv itself: memory stays flat in their number
  bool recursive = false;            // -r: directories walked
  NameFilters filters;               // --include, --exclude, --exclude-dir
  std::string files0_from;           // the list of files instead of `paths`, "-" standard input
  std::optional<std::string> label;  // the name of standard input
  bool total = false;                // the files scored taken as one text, after them
  bool quiet = false;                // -q: no reports, only the messages
  unsigned jobs = 0;                 // files read at once; 0: as many as processors online
  std::string complaint;             // for a usage error: what is wrong
};

// The options GNU style: options and files in any order, long options abbreviated while they
// stay unambiguous, `--max-index N` or `--max-index=N`, `--` ends the options, `-` is a file
// (standard input), -r and -q as short options. --help and --version act at once. The files are
// moved to the end of argv, in their order.
CommandLine parse_command_line(int argc, char* argv[]);

// Who the program is, for --version.
struct ProgramIdentity {
  std::string_view version;    // "2.1"
  std::string_view copyright;  // "2026 The SCRIBOMETRIX project"
  std::string_view licence;    // "MIT License"
};

// The program run with arguments: each file analysed without the screen, its report's figures
// on standard output (six lines, or a JSON line with --json), every failure a line on standard
// error. Returns the exit status: 0 when every file was read and scored (and none, nor the
// total, is above the limit), 1 when any was not, 2 for a usage error.
int run_command_line(int argc, char* argv[], const ProgramIdentity& identity);

}  // namespace scribo
