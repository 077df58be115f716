// The command line's run over its files: each found, read and scored, and its result written
// in order.
#pragma once

#include "cli/command_line.h"
#include "cli/line_output.h"

namespace scribo {

// Analyses every file `line` names and writes their results to `out`. Returns the exit status:
// 0 when every file passed, else 1.
int analyse_files(const CommandLine& line, LineOutput& out);

}  // namespace scribo
