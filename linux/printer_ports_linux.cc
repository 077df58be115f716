// The printer ports of Linux: a path, a device, or the print spooler for each of LPT1 to LPT3.

#include "linux/printer_ports_linux.h"
#include "host/key_source.h"
#include "host/printer_port.h"
#include "linux/spooler_printer.h"
#include "posix/host_descriptor.h"
#include "posix/printer_file.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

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

// How often a device that says it is ready but takes nothing is tried again.
constexpr int kRetryIntervalMs = 20;

long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Writes one byte to a non-blocking descriptor, waiting in poll() for room until the deadline.
// A Ctrl+Break that comes meanwhile, or came before, ends the wait at once as not ready, and
// the prompt that follows takes it; it wins over room that comes at the same moment.
void write_one(int fd, std::uint8_t byte, KeySource& keys, int deadline_ms) {
  const long long deadline = now_ms() + deadline_ms;
  bool said_ready = false;
  for (;;) {
    const ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) throw HostError(EIO);
    const int error = errno;
    if (error != EAGAIN && error != EWOULDBLOCK) {
      throw HostError(error, error == EIO ? condition_of(fd) : PrinterCondition::kUnknown);
    }
    if (keys.break_waiting()) throw HostError(EAGAIN);
    // Counted from the first try, however often a signal cuts the wait short.
    const long long left = deadline - now_ms();
    if (left <= 0) throw HostError(EAGAIN);  // not ready
    pollfd watched[2] = {{keys.break_descriptor(), POLLIN, 0}, {fd, POLLOUT, 0}};
    int polled;
    if (said_ready) {
      // A device whose driver cannot tell when it has room (the parallel port's) says it
      // always has: try again a little later, the keyboard watched meanwhile.
      polled = ::poll(watched, 1, static_cast<int>(std::min<long long>(left, kRetryIntervalMs)));
      said_ready = false;
    } else {
      polled = ::poll(watched, 2, static_cast<int>(left));
      said_ready = polled > 0 && watched[1].revents != 0;
    }
    if (polled < 0 && errno != EINTR) throw HostError(errno);
    if (keys.break_waiting()) throw HostError(EAGAIN);
  }
}

// A printer device, a FIFO or a terminal.
class DescriptorPrinter : public PrinterPort {
 public:
  DescriptorPrinter(int fd, KeySource& keys, int deadline_ms)
      : descriptor_(fd), keys_(keys), deadline_ms_(deadline_ms) {}

  // A terminal passes every byte through untouched until the port is closed.
  void switch_to_raw() { descriptor_.switch_to_raw(); }
  void write_byte(std::uint8_t byte) override {
    write_one(descriptor_.fd(), byte, keys_, deadline_ms_);
  }
  // What was sent reaches a terminal before its modes are put back.
  void close() override { descriptor_.close(/*drain=*/true); }

 private:
  HostDescriptor descriptor_;
  KeySource& keys_;
  int deadline_ms_;
};

// A regular file opened for appending.
class AppendedFile : public FileSink {
 public:
  AppendedFile(int fd, KeySource& keys, int deadline_ms)
      : descriptor_(fd), keys_(keys), deadline_ms_(deadline_ms) {}

  std::uint64_t size() override {
    struct stat st;
    if (::fstat(descriptor_.fd(), &st) != 0) throw HostError(errno);
    return static_cast<std::uint64_t>(st.st_size);
  }
  std::uint64_t append(std::uint8_t byte) override {
    write_one(descriptor_.fd(), byte, keys_, deadline_ms_);
    // Appending leaves the descriptor's offset just past the byte, wherever it landed.
    const off_t end = ::lseek(descriptor_.fd(), 0, SEEK_CUR);
    if (end < 0) throw HostError(errno);
    return static_cast<std::uint64_t>(end);
  }
  void sync() override {
    while (::fsync(descriptor_.fd()) != 0) {
      if (errno == EINTR) continue;
      // A file that cannot be synced (a file system without it) is taken as written.
      if (errno == EINVAL || errno == EROFS) return;
      // Over quota is a full disk for this user.
      throw HostError(errno == EDQUOT ? ENOSPC : errno);
    }
  }
  void cut_back(std::uint64_t size) override {
    while (::ftruncate(descriptor_.fd(), static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) throw HostError(errno);
    }
  }
  void close() override { descriptor_.close(/*drain=*/false); }

 private:
  HostDescriptor descriptor_;
  KeySource& keys_;
  int deadline_ms_;
};

// A path given by the user: written to as it is, a regular file appended to (created if need
// be). A FIFO without a reader is a printer that is not there. Left non-blocking, so that a
// write waits for room no longer than the deadline.
std::unique_ptr<PrinterPort> open_path(const std::string& path, KeySource& keys, int deadline_ms) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw HostError(errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return std::make_unique<PrinterFile>(std::make_unique<AppendedFile>(fd, keys, deadline_ms));
  }
  auto port = std::make_unique<DescriptorPrinter>(fd, keys, deadline_ms);
  port->switch_to_raw();
  return port;
}

class HostPrinters : public PrinterPorts {
 public:
  HostPrinters(KeySource& keys, int deadline_ms) : keys_(keys), deadline_ms_(deadline_ms) {}

  std::unique_ptr<PrinterPort> open(int printer) override {
    if (printer < 1 || printer > 3) throw HostError(ENXIO);
    const std::string variable = "SCRIBOMETRIX_LPT" + std::to_string(printer);
    if (const char* setting = std::getenv(variable.c_str()); setting && *setting) {
      const std::string value = setting;
      if (value == "lp") return open_spooler(std::nullopt, keys_, deadline_ms_);
      if (value.rfind("lp:", 0) == 0) return open_spooler(value.substr(3), keys_, deadline_ms_);
      return open_path(value, keys_, deadline_ms_);
    }
    const std::string unit = std::to_string(printer - 1);
    for (const std::string& node : {"/dev/usb/lp" + unit, "/dev/lp" + unit}) {
      struct stat st;
      if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
      int fd;
      do {
        fd = ::open(node.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        auto port = std::make_unique<DescriptorPrinter>(fd, keys_, deadline_ms_);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) throw HostError(errno);
        return port;
      }
      // A node without its port behind it is no printer; try the next way.
      if (errno != ENXIO && errno != ENODEV && errno != ENOENT) throw HostError(errno);
    }
    if (printer == 1) return open_spooler(std::nullopt, keys_, deadline_ms_);
    throw HostError(ENXIO);
  }

 private:
  KeySource& keys_;
  int deadline_ms_;
};

}  // namespace

std::unique_ptr<PrinterPorts> make_host_printers(KeySource& keys, int byte_deadline_ms) {
  return std::make_unique<HostPrinters>(keys, byte_deadline_ms);
}

}  // namespace scribo
