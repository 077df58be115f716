// Terminals other than the console that the program switches to raw transfer, a printer and a
// file to analyse that are pseudo-terminals: every terminating signal puts them back as they
// were before the program ends by that signal, headless and in terminal mode alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include "tests/harness/host_needs.h"
#include "tests/harness/run_program.h"
#include "tests/harness/signals.h"
#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

// A pseudo-terminal that stands for a printer or a device to read, in its initial modes.
class Pty {
 public:
  Pty() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error(host_needs::no_pseudo_terminal(errno));
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::tcgetattr(slave_, &initial_);
    path_ = ::ttyname(slave_);
  }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  // The name of its node in /dev/pts.
  std::string number() const { return path_.substr(path_.rfind('/') + 1); }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  bool as_before() const { return same_modes(modes(), initial_); }
  // Everything written to it so far.
  const std::string& received() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

 private:
  int master_ = -1, slave_ = -1;
  termios initial_{};
  std::string path_;
  std::string received_;
};

// Calls `step` until `done` holds or 10 seconds have passed.
bool eventually(const std::function<bool()>& done, const std::function<void()>& step) {
  const long long deadline = now_ms() + 10000;
  while (!done()) {
    if (now_ms() > deadline) return false;
    step();
  }
  return true;
}

enum class RawTerminal { kPrinter, kInputFile };

void PrintTo(RawTerminal kind, std::ostream* os) {
  *os << (kind == RawTerminal::kPrinter ? "printer" : "input file");
}

// Headless: keys on a pipe kept open, so the program waits for more while the terminal is raw.
void signal_while_raw(RawTerminal kind, int sig) {
  TempDir dir;
  dir.write("essay.txt", "The cat sat. The dog ran far away.");
  Pty pty;
  Streams streams;
  streams.keep_stdin_open = true;
  const bool printer = kind == RawTerminal::kPrinter;
  // The printer holds the report and the program waits at the another-file question; the file
  // to analyse is read from the terminal, which has sent nothing yet.
  HeadlessProgram program(printer ? " essay.txt\r\r\rp\r" : " " + pty.number() + "\r\r\r", streams,
                          printer ? dir.path() : "/dev/pts", {{"SCRIBOMETRIX_LPT1", pty.path()}});
  const auto pump = [&] { program.pump(10); };
  if (printer) {
    ASSERT_TRUE(eventually([&] { return pty.received().find('\f') != std::string::npos; }, pump))
        << program.out();
    EXPECT_NE(pty.received().find("Total words: 7"), std::string::npos);
  }
  ASSERT_TRUE(eventually([&] { return !pty.as_before(); }, pump)) << program.out();
  program.signal(sig);
  const int status = program.wait_exit(10000);
  ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << program.out();
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_TRUE(pty.as_before());
}

class RawTerminalSignal : public ::testing::TestWithParam<std::tuple<RawTerminal, NamedSignal>> {};

TEST_P(RawTerminalSignal, PutsItBackThenEndsByThatSignal) {
  signal_while_raw(std::get<0>(GetParam()), std::get<1>(GetParam()).number);
}

std::vector<NamedSignal> headless_signals() {
  std::vector<NamedSignal> all = terminating_signals();
  all.push_back({"SIGINT", SIGINT});  // without a terminal, an interrupt ends the run
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Headless, RawTerminalSignal,
    ::testing::Combine(::testing::Values(RawTerminal::kPrinter, RawTerminal::kInputFile),
                       ::testing::ValuesIn(headless_signals())),
    [](const ::testing::TestParamInfo<std::tuple<RawTerminal, NamedSignal>>& info) {
      return std::string(std::get<0>(info.param) == RawTerminal::kPrinter ? "Printer_"
                                                                          : "InputFile_") +
             std::get<1>(info.param).name;
    });

// In terminal mode both the console and the printer are put back.
TEST(TerminalModeSignal, ConsoleAndPrinterArePutBack) {
  for (int sig : {SIGTERM, SIGUSR1}) {
    TempDir dir;
    dir.write("essay.txt", "The cat sat. The dog ran far away.");
    Pty printer;
    VtOptions options;
    options.cwd = dir.path();
    options.env = {{"SCRIBOMETRIX_LPT1", printer.path()}};
    VtSession vt(options);
    to_output_choice(vt, "essay.txt");
    ASSERT_FALSE(HasFatalFailure());
    vt.type("p");
    ASSERT_TRUE(vt.wait_for_text("Turn on printer and press ENTER")) << vt.screen_text();
    vt.type("\r");
    ASSERT_TRUE(vt.wait_for_text("Proof read another file Y/N:")) << vt.screen_text();
    ASSERT_TRUE(eventually([&] { return printer.received().find('\f') != std::string::npos; },
                           [&] { vt.pump(10); }));
    EXPECT_FALSE(printer.as_before());
    EXPECT_FALSE(same_modes(vt.modes(), vt.initial_modes()));
    vt.signal(sig);
    const int status = vt.wait_exit(10000);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << " " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(printer.as_before()) << sig;
    EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes())) << sig;
    EXPECT_TRUE(vt.cursor_visible()) << sig;
  }
}

// Whether the process has ended (a zombie not yet waited for), read without waiting for it.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat && !host_needs::proc_missing().empty()) {
    throw std::runtime_error(host_needs::proc_missing());
  }
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

// A non-blocking terminal whose output is full when the signal comes: the hand-back waits for
// room, so the cursor and the Alt mode are still given back.
TEST(TerminalModeSignal, NonBlockingFullTerminalStillGetsItsHandBack) {
  VtSession vt;
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
  vt.settle();
  ASSERT_FALSE(vt.cursor_visible());
  // The program shares this open terminal: it is non-blocking for the program too.
  const int fd = vt.slave_fd();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string junk(4096, 'x');
  for (std::size_t size = junk.size(); size > 0; size /= 2) {
    while (::write(fd, junk.data(), size) > 0) {
    }
  }
  const std::size_t start = vt.received().size();
  vt.signal(SIGTERM);
  // Not read for a while: the hand-back finds the terminal full.
  for (int i = 0; i < 30 && !ended(vt.pid()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int status = vt.wait_exit(10000);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  vt.wait_closed(300);
  EXPECT_NE(vt.received().find("\x1b[?1036r", start), std::string::npos);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(same_modes(vt.modes(), vt.initial_modes()));
}

}  // namespace
}  // namespace scribo::e2e
