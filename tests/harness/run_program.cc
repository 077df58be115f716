#include "tests/harness/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace scribo::e2e {

std::vector<std::vector<std::string>> ProgramRun::screens() const {
  std::vector<std::vector<std::string>> result;
  std::vector<std::string> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "\f") {
      result.push_back(rows);
      rows.clear();
    } else {
      rows.push_back(line);
    }
  }
  if (!rows.empty()) result.push_back(rows);
  return result;
}

std::vector<std::string> ProgramRun::screen_with(const std::string& text) const {
  auto all = screens();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    for (const std::string& row : *it) {
      if (row.find(text) != std::string::npos) return *it;
    }
  }
  return {};
}

std::vector<std::string> program_command() {
  std::vector<std::string> command;
  const char* emulator = std::getenv("SCRIBO_E2E_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') command.emplace_back(emulator);
  const char* binary = std::getenv("SCRIBO_E2E_BINARY");
  command.emplace_back(binary != nullptr && *binary != '\0' ? binary : SCRIBO_BINARY);
  return command;
}

ProgramRun run_headless(const std::string& keys, const std::string& cwd, const Environment& env) {
  return run_command_headless(program_command(), keys, cwd, env);
}

ProgramRun run_command_headless(const std::vector<std::string>& command, const std::string& keys,
                                const std::string& cwd, const Environment& env) {
  int in_pipe[2], out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("spawn");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);

  ProgramRun run;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (keys.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  for (;;) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, in_fd >= 0 ? 2 : 1, 20000) <= 0) break;  // a hung program fails the test
    if (fds[0].revents != 0) {
      char buffer[65536];
      ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n));
    }
    if (in_fd >= 0 && fds[1].revents != 0) {
      ssize_t n = write(in_fd, keys.data() + written, keys.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == keys.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scribo-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int column_of(const std::string& row, const std::string& text) {
  std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

}  // namespace scribo::e2e
