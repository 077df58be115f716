// Standard output and standard error as the command line writes them: whole lines, so that
// nothing that ends the program can leave a line cut in two.
#pragma once

#include <string>
#include <string_view>

namespace scribo {

// Writes whole lines to `fd`: in writes that each end at a line end and are no longer than a
// pipe takes whole (PIPE_BUF), so a terminating signal that comes while one waits leaves no
// part of it; a longer line is written with the terminating signals held until it is out.
// 0, or the errno of the failure.
int write_whole_lines(int fd, std::string_view lines);

// The command line's two output streams. Standard output is gathered and written when a good
// deal has gathered, at once on a terminal, before a message (so the two keep their order where
// they meet) and at the end; a standard output that cannot be written, or that was closed when
// the program started, ends the run there (status 1 and a message, or quietly when its reader
// has gone).
class LineOutput {
 public:
  LineOutput();
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  // `lines`: whole lines, each ending in '\n'.
  void write(std::string_view lines);
  void flush();
  // "scribometrix: TEXT" and a line end on standard error.
  void message(std::string_view text);

 private:
  std::string held_;
  bool terminal_;
};

}  // namespace scribo
