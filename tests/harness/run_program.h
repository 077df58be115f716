#pragma once

#include <string>
#include <utility>
#include <vector>

namespace scribo::e2e {

struct ProgramRun {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal
};

// Runs the built program headless: `keys` as standard input, standard output captured, in the
// directory `cwd` with the extra environment `env`.
ProgramRun run_headless(const std::string& keys, const std::string& cwd = ".",
                        const std::vector<std::pair<std::string, std::string>>& env = {});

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
