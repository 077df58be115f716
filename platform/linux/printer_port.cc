// The printer ports of Linux: a path, a device, or the print spooler for each of LPT1 to LPT3.

#include "platform/printer_port.h"
#include "platform/host_descriptor.h"
#include "platform/linux/spooler_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (printer == 1) return open_spooler(std::nullopt);
    throw HostError(ENXIO);
  }
};

}  // namespace

std::unique_ptr<PrinterPorts> make_host_printers() {
  return std::make_unique<HostPrinters>();
}

}  // namespace scribo
