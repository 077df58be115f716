// One process of a benchmark run and measured: its wall time and its own peak memory.
#pragma once

#include <string>
#include <vector>

namespace scribo::bench {

struct ProcessRun {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;
};

// Runs `argv` in `cwd` with `input` as standard input and standard output and error to
// `out_path`, in the C locale: the wall time from its fork to its end, and its peak resident
// size. It is started by a small process of its own (this driver exec'd afresh), so that the
// peak counts none of the driver's memory, which a child forked from it would start with.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::string& input, const char* out_path = "/dev/null");

// When the arguments are those of the starter (`--start FD -- ARGV...`), runs ARGV as its child,
// writes the child's figures on FD and gives its exit status; -1 otherwise.
int run_starter(int argc, char** argv);

}  // namespace scribo::bench
