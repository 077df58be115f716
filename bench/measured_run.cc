// Benchmark processes started from a fresh process of their own, timed and their peak memory
// read from wait4.

#include "bench/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace scribo::bench {
namespace {

// Measures a command through two processes: run_process forks and executes this same binary again
// with the start flag, and run_starter, in that new process, forks once more, executes the command
// and collects it with wait4. Seconds, peak memory and status travel back as one line of text on a
// pipe whose descriptor number is passed among the arguments. The argument layout and the format
// of that line are therefore shared by both functions and must change together.
constexpr const char* kStartFlag = "--start";

double now_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

ProcessRun run_process(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::string& input, const char* out_path) {
  int in[2], figures[2];
  if (::pipe(in) != 0 || ::pipe(figures) != 0) throw std::runtime_error("pipe failed");
  // The input is written whole before any process reads the pipe, so it must fit the pipe's
  // buffer; a longer one could block here for ever.
  if (input.size() > 4096) throw std::runtime_error("keys too long for the pipe");
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("pipe write failed");
  }
  ::close(in[1]);
  // A named string, because args keeps a pointer into it until the exec.
  const std::string figures_fd = std::to_string(figures[1]);
  std::vector<char*> args;
  args.push_back(const_cast<char*>("scribo_bench"));
  args.push_back(const_cast<char*>(kStartFlag));
  args.push_back(const_cast<char*>(figures_fd.c_str()));
  args.push_back(const_cast<char*>("--"));
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before the chdir, so a relative out_path is resolved in the caller's directory and
    // not in cwd.
    const int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::close(figures[0]);
    ::dup2(in[0], 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("LC_ALL", "C", 1);
    ::execv("/proc/self/exe", args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(figures[1]);
  char text[128] = {};
  std::size_t got = 0;
  // The loop ends at end of file, which comes only when no write end is left open: hence the close
  // just above, and the starter's child closing its copy before the exec.
  for (;;) {
    const ssize_t n = ::read(figures[0], text + got, sizeof text - 1 - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(figures[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessRun run;
  // Without a full line of figures the starter's own end gives the status, as a shell counts it:
  // killed by signal 9 is 137.
  if (std::sscanf(text, "%lf %ld %d", &run.seconds, &run.max_rss_kib, &run.status) != 3) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return run;
}

int run_starter(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], kStartFlag) != 0 || std::strcmp(argv[3], "--") != 0) {
    return -1;
  }
  const int figures = std::atoi(argv[2]);
  // Taken before the fork, so the time includes the fork and the exec.
  const double start = now_seconds();
  const pid_t pid = ::fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    ::close(figures);
    ::execvp(argv[4], argv + 4);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double seconds = now_seconds() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char text[128];
  const int n = std::snprintf(text, sizeof text, "%.9f %ld %d\n", seconds, usage.ru_maxrss, code);
  if (::write(figures, text, static_cast<std::size_t>(n)) != n) return 126;
  return code;
}

}  // namespace scribo::bench
