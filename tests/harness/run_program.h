#pragma once

#include <string>
#include <utility>
#include <vector>

namespace scribo::e2e {

struct ProgramRun {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal
  // The screen snapshots, each as its rows.
  std::vector<std::vector<std::string>> screens() const;
  // The snapshot that holds `text`, searching from the last; empty when none does.
  std::vector<std::string> screen_with(const std::string& text) const;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The command that starts the program under test: the built binary, or the one the environment
// variable SCRIBO_E2E_BINARY names, after the emulator SCRIBO_E2E_EMULATOR names if set (a
// cross-built binary runs under qemu-user).
std::vector<std::string> program_command();

// Runs `command` headless: `keys` as standard input, standard output captured, in the
// directory `cwd` with the extra environment `env`. A program silent for 20 s is killed.
ProgramRun run_command_headless(const std::vector<std::string>& command, const std::string& keys,
                                const std::string& cwd, const Environment& env);

// Runs the program under test headless.
ProgramRun run_headless(const std::string& keys, const std::string& cwd = ".",
                        const Environment& env = {});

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

// The 1-based column where `text` starts in `row`, counting UTF-8 characters; 0 when absent.
int column_of(const std::string& row, const std::string& text);

}  // namespace scribo::e2e
