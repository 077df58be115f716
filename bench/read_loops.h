// The reference read loops the headless scan is measured against: plain reads of a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace scribo::bench {

// A loop that reads a file to its end in `bytes`-byte reads, summing the bytes when `sum`: the
// least any counter of the file must do. The headless scan is measured against these, each run
// as a process of its own, as the program is.
struct ReadLoop {
  std::size_t bytes;
  bool sum;
  std::string label;  // "read 512 B"
};

// The command line that runs `loop` on `file` as the driver `self`.
std::vector<std::string> read_loop_command(const std::string& self, const ReadLoop& loop,
                                           const std::string& file);

// When the arguments are those of a read loop (`--read-loop BYTES [--sum] FILE`), runs it and
// gives its exit status; -1 otherwise.
int run_read_loop(int argc, char** argv);

}  // namespace scribo::bench
