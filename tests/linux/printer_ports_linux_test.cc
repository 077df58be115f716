// The Linux printer ports: printer files, devices and the stalled printer's deadline.
#include "host/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#if SCRIBO_SPOOLER_CLIENT
#include <cups/cups.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "devices/channels.h"
#include "errors/error_code.h"
#include "linux/printer_ports_linux.h"
#include "posix/descriptor_io.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"
#include "tests/support/pty_pair.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

// Reads up to `want` bytes, waiting up to two seconds for them: a terminal
// hands written bytes to its master side in its own time, not all at once.
std::string read_waiting(int fd, std::size_t want) {
  std::string got;
  char buffer[64];
  while (got.size() < want) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrinterPortTest : public ::testing::Test {
 protected:
  PrinterPortTest() {
    // As the program's start-up has it: a printer that goes away fails the write.
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/scribo-lpt-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~PrinterPortTest() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  test_support::FakeConsole fake;
  test_support::FakeFileSystem files;
  std::unique_ptr<PrinterPorts> printers = make_host_printers(fake.keys);
  test_support::FakeStandardOutput standard_output;
  Channels channels{fake.console, files, *printers, standard_output};
};

TEST_F(PrinterPortTest, FileIsAppendedTo) {
  const std::string path = dir_ + "/printout";
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", path);
  channels.open_channel(1, "LPT1:", ChannelMode::kOutput);
  channels.put_line(1, "first");
  channels.close_channel(1);
  EXPECT_EQ(slurp(path), "first\r\n");
  channels.open_channel(1, "LPT1:", ChannelMode::kOutput);
  channels.close_channel(1);
  EXPECT_EQ(slurp(path), "first\r\n");  // nothing at open or close
  channels.open_channel(1, "LPT1:BIN", ChannelMode::kOutput);
  channels.put_text(1, std::string("\x0c\xff\r", 3));
  channels.close_channel(1);
  EXPECT_EQ(slurp(path), std::string("first\r\n\x0c\xff\r", 10));
}

TEST_F(PrinterPortTest, FullDeviceIsOutOfPaper) {
  ScopedEnv lpt("SCRIBOMETRIX_LPT2", "/dev/full");
  channels.open_channel(1, "LPT2:", ChannelMode::kOutput);
  EXPECT_EQ(code_of([&] { channels.put_text(1, "x"); }), 27);
  EXPECT_EQ(channels.printer_state(2).column, 0);
  channels.close_channel(1);
}

TEST_F(PrinterPortTest, FifoNeedsAReaderAndLosingItFailsTheWrite) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", fifo);
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "LPT1:", ChannelMode::kOutput); }), 68);
  EXPECT_EQ(channels.record(1), nullptr);

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  channels.open_channel(1, "LPT1:", ChannelMode::kOutput);
  channels.put_text(1, "ab");
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "ab");
  ::close(reader);
  EXPECT_EQ(code_of([&] { channels.put_text(1, "c"); }), 68);  // EPIPE, and no SIGPIPE death
  channels.close_channel(1);
}

// A printer that takes no byte gives up after the deadline it was made with, not before: not
// ready, and nothing of the line counted as sent.
TEST_F(PrinterPortTest, FullFifoIsNotReadyAfterTheDeadline) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", fifo);
  constexpr int kDeadlineMs = 100;
  std::unique_ptr<PrinterPorts> stalled = make_host_printers(fake.keys, kDeadlineMs);
  Channels on_stalled{fake.console, files, *stalled, standard_output};
  on_stalled.open_channel(1, "LPT1:", ChannelMode::kOutput);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(code_of([&] { on_stalled.put_text(1, "a"); }), 24);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait is the printer's own, timed by poll: a timer may end it a clock tick early.
  EXPECT_GE(waited, std::chrono::milliseconds(kDeadlineMs - 10));
  EXPECT_LT(waited, std::chrono::milliseconds(kByteDeadlineMs / 2));
  EXPECT_EQ(on_stalled.printer_state(1).column, 0);
  on_stalled.close_channel(1);
  ::close(reader);
}

// Outside a wait for room a Ctrl+Break is an ordinary key: the printer goes on, and the key
// stays for whatever reads the keys next.
TEST_F(PrinterPortTest, BreakWaitingStopsNoPrinterThatTakesBytes) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", fifo);
  fake.keys.press(Key::ctrl_break());
  channels.open_channel(1, "LPT1:", ChannelMode::kOutput);
  channels.put_text(1, "ab");
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "ab");
  EXPECT_EQ(fake.keys.keys.size(), 1u);
  channels.close_channel(1);
  ::close(reader);
}

TEST_F(PrinterPortTest, TerminalIsRawWhilePrinting) {
  test_support::PtyPair pty;
  ASSERT_TRUE(pty.ready()) << pty.why();
  termios before{};
  tcgetattr(pty.watch(), &before);
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", pty.name());
  channels.open_channel(1, "LPT1:", ChannelMode::kOutput);
  termios during{};
  tcgetattr(pty.watch(), &during);
  EXPECT_FALSE(during.c_oflag & OPOST);
  channels.put_text(1, "a\n");  // no translation of the 10 into 13 10 by the terminal
  EXPECT_EQ(read_waiting(pty.master(), 2), "a\n");
  channels.close_channel(1);
  termios after{};
  tcgetattr(pty.watch(), &after);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The spooler's client reads its server setting again.
void reread_spooler_server() {
#if SCRIBO_SPOOLER_CLIENT
  cupsSetServer(nullptr);
#endif
}

// Without a spooler to ask, no queue exists and there is no default destination: the open is
// refused before anything is sent. The spooler itself is tried in the whole-program test.
TEST_F(PrinterPortTest, SpoolerThatCannotBeReachedIsNotThere) {
  ScopedEnv server("CUPS_SERVER", dir_ + "/no-scheduler.sock");
  reread_spooler_server();
  ScopedEnv unset2("SCRIBOMETRIX_LPT2", "");
  for (const char* setting : {"lp:office", "lp", ""}) {
    ScopedEnv lpt("SCRIBOMETRIX_LPT1", setting);
    if (*setting == 0 &&
        (std::filesystem::exists("/dev/lp0") || std::filesystem::exists("/dev/usb/lp0"))) {
      continue;  // this machine has a printer port
    }
    EXPECT_EQ(code_of([&] { channels.open_channel(1, "LPT1:", ChannelMode::kOutput); }), 68)
        << setting;
    EXPECT_EQ(channels.record(1), nullptr);
  }
  if (!std::filesystem::exists("/dev/lp1") && !std::filesystem::exists("/dev/usb/lp1")) {
    EXPECT_EQ(code_of([&] { channels.open_channel(1, "LPT2:", ChannelMode::kOutput); }), 68);
  }
  reread_spooler_server();
}

#if SCRIBO_SPOOLER_CLIENT
// A spooler that takes the connection and never answers is not ready: the open gives up at the
// printer's deadline, or at once for a Ctrl+Break waiting, which stays for the prompt to take.
// The client library's own first wait for an answer is a second: nothing ends sooner.
TEST_F(PrinterPortTest, SpoolerThatDoesNotAnswerIsNotReady) {
  const std::string socket_path = dir_ + "/silent.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 16), 0);  // connections wait in the backlog, never taken
  ScopedEnv server("CUPS_SERVER", socket_path);
  reread_spooler_server();
  ScopedEnv lpt("SCRIBOMETRIX_LPT1", "lp:office");
  struct Case {
    bool ctrl_break;
    int deadline_ms;
  };
  for (const Case& c : {Case{false, 100}, Case{true, kByteDeadlineMs}}) {
    test_support::FakeConsole console;
    if (c.ctrl_break) console.keys.press(Key::ctrl_break());
    std::unique_ptr<PrinterPorts> silent = make_host_printers(console.keys, c.deadline_ms);
    Channels on_silent{console.console, files, *silent, standard_output};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(code_of([&] { on_silent.open_channel(1, "LPT1:", ChannelMode::kOutput); }), 24)
        << c.ctrl_break;
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(c.ctrl_break ? 0 : c.deadline_ms));
    EXPECT_LT(waited, std::chrono::milliseconds(kByteDeadlineMs / 2)) << c.ctrl_break;
    EXPECT_EQ(console.keys.keys.size(), c.ctrl_break ? 1u : 0u);
  }
  ::close(listener);
  reread_spooler_server();
}
#endif

}  // namespace
}  // namespace scribo
