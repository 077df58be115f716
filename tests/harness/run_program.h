// The built program run headless through its standard streams, as the whole-program tests see it.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/harness/child_process.h"

namespace scribo::e2e {

struct ProgramRun {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status, or 128 + signal
  // The screen snapshots, each as its rows.
  std::vector<std::vector<std::string>> screens() const;
  // The snapshot that holds `text`, searching from the last; empty when none does.
  std::vector<std::string> screen_with(const std::string& text) const;
};

// The program under test as a command: the built binary, or the one the environment variable
// SCRIBO_E2E_BINARY names, after the emulator SCRIBO_E2E_EMULATOR names if set (a cross-built
// binary runs under qemu-user). Paths, not names looked up.
std::vector<std::string> program_command();

// How a headless run's standard streams are set up. By default standard input is a pipe that
// gets the keys and is then closed, standard output and standard error are pipes read at once.
struct Streams {
  bool close_stdin = false;      // standard input closed at start
  bool keep_stdin_open = false;  // after the keys more might come: the program waits for them
  bool nonblocking_stdin = false;
  int keys_after_ms = 0;  // the keys are written only this long after the start
  bool close_stdout = false;
  std::string stdout_path = {};  // standard output opened on this path instead of a pipe
  bool nonblocking_stdout = false;
  int read_after_ms = 0;  // the reader of standard output starts this late
  // The reader leaves after this many bytes, as `head -c` does.
  std::size_t read_limit = std::string::npos;
  bool close_stderr = false;
  // The command run instead of program_command(), for comparing two builds.
  std::vector<std::string> command = {};
};

// The built program running headless, in the directory `cwd` with the extra environment `env`,
// with no signal ignored or blocked and no core file. Killed by the destructor if still running.
class HeadlessProgram {
 public:
  HeadlessProgram(const std::string& keys, const Streams& streams = {},
                  const std::string& cwd = ".", const Environment& env = {});
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  // Writes keys and reads output for up to `timeout_ms`, returning sooner when something moved.
  void pump(int timeout_ms);
  bool running();
  void signal(int sig);
  // Pumps until the program has ended and its output is read; its wait status, -1 on timeout.
  int wait_exit(int timeout_ms = 20000);
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  void read_into(int& fd, std::string& into);

  Streams streams_;
  std::string keys_;
  std::size_t written_ = 0;
  pid_t pid_ = -1;
  int status_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  long long start_ms_ = 0;
};

// Runs the built program headless to its end: `keys` as standard input, standard output and
// standard error captured.
ProgramRun run_headless(const std::string& keys, const std::string& cwd = ".",
                        const Environment& env = {});
ProgramRun run_headless(const std::string& keys, const Streams& streams,
                        const std::string& cwd = ".", const Environment& env = {});

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file below the directory, creating the directories on the way.
  void write(const std::string& relative, const std::string& content) const;
  std::string read(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace scribo::e2e
