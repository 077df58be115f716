// Whole-line writes to the standard streams, in pieces a pipe takes whole.

#include "cli/line_output.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "pc/program_name.h"
#include "posix/descriptor_io.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

constexpr std::size_t kPipeWhole = PIPE_BUF;
// Gathered standard output is written from this size on.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

int write_whole_lines(int fd, std::string_view lines) {
  while (!lines.empty()) {
    std::size_t piece;
    if (lines.size() <= kPipeWhole) {
      piece = lines.size();
    } else {
      // The last line end within what a pipe takes whole.
      const std::size_t end = lines.rfind('\n', kPipeWhole - 1);
      piece = end == std::string_view::npos ? 0 : end + 1;
    }
    int error;
    if (piece != 0) {
      error = write_fully(fd, lines.data(), piece);
    } else {
      // One line longer than a pipe takes whole: a signal waits until it is all written.
      const std::size_t end = lines.find('\n');
      piece = end == std::string_view::npos ? lines.size() : end + 1;
      const TerminatingSignalsHeld held;
      error = write_fully(fd, lines.data(), piece);
    }
    if (error != 0) return error;
    lines.remove_prefix(piece);
  }
  return 0;
}

LineOutput::LineOutput() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void LineOutput::write(std::string_view lines) {
  held_ += lines;
  if (terminal_ || held_.size() >= kFlushBytes) flush();
}

void LineOutput::flush() {
  if (held_.empty()) return;
  // Descriptor 1 holds /dev/null in place of the standard output that was closed.
  if (closed_at_start(STDOUT_FILENO)) stop_on_standard_output_failure(EBADF);
  if (const int error = write_whole_lines(STDOUT_FILENO, held_); error != 0) {
    stop_on_standard_output_failure(error);
  }
  held_.clear();
}

void LineOutput::message(std::string_view text) {
  flush();
  std::string line(kProgramName);
  line += ": ";
  line += text;
  line += '\n';
  write_whole_lines(STDERR_FILENO, line);
}

}  // namespace scribo
