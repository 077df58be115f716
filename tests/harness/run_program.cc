// Starting the program with its streams redirected, feeding it and collecting what it wrote.

#include "tests/harness/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scribo::e2e {

// Starts a program with its standard streams redirected and drives it from one thread with poll.
// The constructor forks the child and makes the parent's pipe ends non-blocking; pump does one
// round of moving keys in and output back, and wait_exit repeats it until the child is reaped and
// both outputs have ended. A descriptor of -1 marks a finished stream, and a status_ of -1 a child
// not yet reaped. run_headless packs the result into a ProgramRun, which splits its output into
// screens at lines holding only a form feed.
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
  // Rows after the last form feed still count as a screen: the lines a, form feed, b give two
  // screens, while output that ends with a form feed adds no empty one.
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

namespace {

// Resetting the caller's variable makes a second close harmless and lets poll skip the stream.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::vector<std::string> program_command() {
  std::vector<std::string> command;
  const char* emulator = std::getenv("SCRIBO_E2E_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') command.emplace_back(emulator);
  const char* binary = std::getenv("SCRIBO_E2E_BINARY");
  command.emplace_back(binary != nullptr && *binary != '\0' ? binary : SCRIBO_BINARY);
  return command;
}

HeadlessProgram::HeadlessProgram(const std::string& keys, const Streams& streams,
                                 const std::string& cwd, const Environment& env)
    : streams_(streams), keys_(keys) {
  // A program that leaves before its keys are all written fails the write, not the test.
  ::signal(SIGPIPE, SIG_IGN);
  // Close-on-exec keeps the parent's ends out of the program. If it held a copy of in_pipe[1], its
  // standard input would never reach end of file. The copies dup2 makes lack the flag, so they
  // survive exec.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // The flag belongs to the open pipe end, not to the descriptor number, so the program still sees
  // it after fork and dup2.
  if (streams.nonblocking_stdin) fcntl(in_pipe[0], F_SETFL, O_NONBLOCK);
  if (streams.nonblocking_stdout) fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
  int out_file = -1;
  if (!streams.stdout_path.empty()) {
    out_file = ::open(streams.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_file < 0) throw std::runtime_error("open " + streams.stdout_path);
  }

  // Everything the child needs is made before fork(): it only calls async-signal-safe functions.
  std::vector<std::string> env_strings = environment_with(env);
  const std::vector<char*> envp = exec_vector(env_strings);
  std::vector<std::string> command = streams.command.empty() ? program_command() : streams.command;
  const std::vector<char*> argv = exec_vector(command);

  start_ms_ = now_ms();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_file >= 0 ? out_file : out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (streams.close_stdin) ::close(0);
    if (streams.close_stdout) ::close(1);
    if (streams.close_stderr) ::close(2);
    prepare_child(cwd.c_str());
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (out_file >= 0) ::close(out_file);
  in_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  // A full or empty pipe must give EAGAIN here: a blocking write of many keys could wait on a
  // program that is itself waiting for its output to be read.
  fcntl(in_, F_SETFL, O_NONBLOCK);
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  // Without keys the write branch of pump never runs, so end of file has to be given here.
  if (keys_.empty() && !streams_.keep_stdin_open) close_fd(in_);
}

HeadlessProgram::~HeadlessProgram() {
  // This call also reaps a child that has already ended, so only a live one is killed and waited
  // for.
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  close_fd(in_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

void HeadlessProgram::read_into(int& fd, std::string& into) {
  for (;;) {
    char buffer[65536];
    std::size_t room = sizeof buffer;
    if (&into == &out_ && streams_.read_limit != std::string::npos) {
      // With a limit of 10 and 8 bytes held, room is 2. At 10 it is 0, which is treated as the end
      // and closes the pipe, so the program's next write finds no reader.
      room = std::min(room, streams_.read_limit - out_.size());
    }
    const ssize_t n = room == 0 ? 0 : ::read(fd, buffer, room);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) return;
    close_fd(fd);  // the end, or the reader has had enough
    return;
  }
}

void HeadlessProgram::pump(int timeout_ms) {
  const long long elapsed = now_ms() - start_ms_;
  const bool keys_due = in_ >= 0 && written_ < keys_.size() && elapsed >= streams_.keys_after_ms;
  const bool read_due = out_fd_ >= 0 && elapsed >= streams_.read_after_ms;
  long long wait = timeout_ms;
  // Poll has to wake when a delayed stream falls due: with a timeout of 50, keys due at 200 and
  // 180 elapsed, the wait is 20.
  if (in_ >= 0 && written_ < keys_.size() && !keys_due) {
    wait = std::min(wait, streams_.keys_after_ms - elapsed);
  }
  if (out_fd_ >= 0 && !read_due) wait = std::min(wait, streams_.read_after_ms - elapsed);
  // Poll ignores negative descriptors, so a closed or not yet due stream keeps its slot and the
  // indexes below stay fixed.
  pollfd fds[3] = {{err_fd_, POLLIN, 0},
                   {read_due ? out_fd_ : -1, POLLIN, 0},
                   {keys_due ? in_ : -1, POLLOUT, 0}};
  if (::poll(fds, 3, static_cast<int>(std::max(0LL, wait))) <= 0) return;
  // Any event counts, not just POLLIN: a hang-up has to reach the read too, which then finds the
  // end and closes the descriptor.
  if (fds[0].revents != 0) read_into(err_fd_, err_);
  if (fds[1].revents != 0) read_into(out_fd_, out_);
  if (fds[2].revents != 0) {
    const ssize_t n = ::write(in_, keys_.data() + written_, keys_.size() - written_);
    // The pipe may take only part of the keys; the rest goes out in a later round.
    if (n > 0) written_ += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) close_fd(in_);
    if (written_ == keys_.size() && !streams_.keep_stdin_open) close_fd(in_);
  }
}

// Whichever call first finds the child ended reaps it and keeps the raw wait status. From then on
// status_ prevents waiting for or signalling a pid that the system may have given to another
// process.
bool HeadlessProgram::running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

void HeadlessProgram::signal(int sig) {
  if (running()) ::kill(pid_, sig);
}

int HeadlessProgram::wait_exit(int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  // Output is read to its end, so a program that is still writing is never stuck on a full pipe.
  while ((running() || out_fd_ >= 0 || err_fd_ >= 0) && now_ms() < deadline) {
    // Rounds last at most 50 ms because the child's exit itself does not wake poll, for instance
    // when its outputs are already closed.
    pump(static_cast<int>(std::min(50LL, std::max(1LL, deadline - now_ms()))));
    // The program may end before a late reader starts; its output then stays in the pipe until the
    // delay has passed.
    if (!running() && out_fd_ >= 0 && now_ms() - start_ms_ < streams_.read_after_ms) continue;
    if (!running()) {
      if (out_fd_ >= 0) read_into(out_fd_, out_);
      if (err_fd_ >= 0) read_into(err_fd_, err_);
      // The program has gone: its pipes hold all they ever will.
      close_fd(out_fd_);
      close_fd(err_fd_);
    }
  }
  return status_;
}

ProgramRun run_headless(const std::string& keys, const std::string& cwd, const Environment& env) {
  return run_headless(keys, Streams{}, cwd, env);
}

ProgramRun run_headless(const std::string& keys, const Streams& streams, const std::string& cwd,
                        const Environment& env) {
  HeadlessProgram program(keys, streams, cwd, env);
  int status = program.wait_exit();
  if (status == -1) {  // a hung program fails the test
    program.signal(SIGKILL);
    // Waiting again reaps the killed child, so that the status can be decoded below.
    status = program.wait_exit();
  }
  ProgramRun run;
  run.out = program.out();
  run.err = program.err();
  // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scribo-e2e-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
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

}  // namespace scribo::e2e
