#include "platform/printer_port.h"
#include "platform/host_descriptor.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace scribo {
namespace {

// What the port says about itself after EIO; a port that cannot tell reports a fault.
PrinterCondition condition_of(int fd) {
  int status = 0;
  if (::ioctl(fd, LPGETSTATUS, &status) != 0) return PrinterCondition::kUnknown;
  if (status & LP_POUTPA) return PrinterCondition::kPaperOut;
  if (!(status & LP_PSELECD)) return PrinterCondition::kOffLine;
  return PrinterCondition::kFault;
}

void write_one(int fd, std::uint8_t byte) {
  for (;;) {
    const ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) throw HostError(EIO);
    const int error = errno;
    throw HostError(error, error == EIO ? condition_of(fd) : PrinterCondition::kUnknown);
  }
}

// A printer device, a FIFO, a terminal or a file appended to.
class DescriptorPrinter : public PrinterPort {
 public:
  explicit DescriptorPrinter(int fd) : descriptor_(fd) {}

  // A terminal passes every byte through untouched until the port is closed.
  void switch_to_raw() { descriptor_.switch_to_raw(); }
  void write_byte(std::uint8_t byte) override { write_one(descriptor_.fd(), byte); }
  // What was sent reaches a terminal before its modes are put back.
  void close() override { descriptor_.close(/*drain=*/true); }

 private:
  HostDescriptor descriptor_;
};

// Starts `argv` directly (no shell) with the given standard input and output; standard error
// goes nowhere. The child gets default signal handling and its own process group, so keys and
// signals meant for the program leave it alone.
pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd, char** env) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH}) {
    sigaddset(&defaults, s);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return -1;
  return pid;
}

// The exit status of `pid`, or nullopt when it did not exit normally.
std::optional<int> wait_for(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) break;
    if (errno == EINTR) continue;
    return 0;  // reaped elsewhere (SIGCHLD ignored): nothing more can be known
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// A job for the print spooler: `lp` reads the bytes from a pipe and submits them when the pipe
// closes.
class SpoolerPrinter : public PrinterPort {
 public:
  SpoolerPrinter(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~SpoolerPrinter() override {
    if (fd_ < 0) return;
    ::close(fd_);
    wait_for(pid_);
  }

  void write_byte(std::uint8_t byte) override {
    write_one(fd_, byte);
    sent_ = true;
  }

  void close() override {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return;
    ::close(fd);
    const std::optional<int> status = wait_for(pid_);
    // A spooler that refuses an empty job has lost nothing.
    if (sent_ && status != 0) throw HostError(EIO);
  }

 private:
  pid_t pid_;
  int fd_;
  bool sent_ = false;
};

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + '/' + program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// True when `lpstat -d` names a system default destination.
bool default_queue_set() {
  if (!on_path("lpstat")) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Its answer is read in the C locale.
  std::vector<char*> env;
  static char c_locale[] = "LC_ALL=C";
  env.push_back(c_locale);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  const pid_t pid = spawn({"lpstat", "-d"}, null_in, fds[1], env.data());
  ::close(fds[1]);
  if (null_in >= 0) ::close(null_in);
  std::string answer;
  if (pid > 0) {
    char chunk[256];
    for (;;) {
      const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
      if (n > 0) {
        if (answer.size() < 4096) answer.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  ::close(fds[0]);
  if (pid <= 0 || wait_for(pid) != 0) return false;
  return answer.rfind("system default destination:", 0) == 0 ||
         answer.find("\nsystem default destination:") != std::string::npos;
}

std::unique_ptr<PrinterPort> open_spooler(const std::optional<std::string>& queue) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw HostError(errno);
  std::vector<std::string> argv{"lp", "-s"};
  if (queue && !queue->empty()) {
    argv.push_back("-d");
    argv.push_back(*queue);
  }
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = spawn(argv, fds[0], null_out >= 0 ? null_out : fds[0], environ);
  if (null_out >= 0) ::close(null_out);
  ::close(fds[0]);
  if (pid <= 0) {
    ::close(fds[1]);
    throw HostError(ENXIO);
  }
  return std::make_unique<SpoolerPrinter>(pid, fds[1]);
}

// A path given by the user: written to as it is, a regular file appended to (created if need
// be). A FIFO without a reader is a printer that is not there.
std::unique_ptr<PrinterPort> open_path(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw HostError(errno);
  auto port = std::make_unique<DescriptorPrinter>(fd);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw HostError(errno);
  port->switch_to_raw();
  return port;
}

class HostPrinters : public PrinterPorts {
 public:
  std::unique_ptr<PrinterPort> open(int printer) override {
    if (printer < 1 || printer > 3) throw HostError(ENXIO);
    const std::string variable = "SCRIBOMETRIX_LPT" + std::to_string(printer);
    if (const char* setting = std::getenv(variable.c_str()); setting && *setting) {
      const std::string value = setting;
      if (value == "lp") return open_spooler(std::nullopt);
      if (value.rfind("lp:", 0) == 0) return open_spooler(value.substr(3));
      return open_path(value);
    }
    const std::string unit = std::to_string(printer - 1);
    for (const std::string& node : {"/dev/usb/lp" + unit, "/dev/lp" + unit}) {
      struct stat st;
      if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
      int fd;
      do {
        fd = ::open(node.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) return std::make_unique<DescriptorPrinter>(fd);
      // A node without its port behind it is no printer; try the next way.
      if (errno != ENXIO && errno != ENODEV && errno != ENOENT) throw HostError(errno);
    }
    if (printer == 1 && on_path("lp") && default_queue_set()) return open_spooler(std::nullopt);
    throw HostError(ENXIO);
  }
};

}  // namespace

std::unique_ptr<PrinterPorts> make_host_printers() {
  return std::make_unique<HostPrinters>();
}

}  // namespace scribo
