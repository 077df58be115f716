// A printer that takes no byte: a FIFO whose reader holds it open and never reads, already
// full. The program gives up on the byte after its deadline (shortened by a preloaded library
// where a test waits it out) and asks the user to fix the printer; Enter, once the reader reads
// again, sends the line again. A Ctrl+Break while the program waits on the printer ends the wait at
// once: the prompt takes the break, and the run stops, even when the printer takes bytes again
// right after the break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/harness/host_needs.h"
#include "tests/harness/run_program.h"
#include "tests/harness/vt_harness.h"
#include "tests/harness/vt_steps.h"

namespace scribo::e2e {
namespace {

constexpr const char* kEssay = "The cat sat. The dog ran far away.";
// Longer than the printer's deadline, so that a program that never gives up fails the test.
constexpr int kPromptWithinMs = 20000;

// A FIFO printer whose one reader is this test: full, but for `room` bytes, until drain() is
// called.
class StalledPrinter {
 public:
  explicit StalledPrinter(const TempDir& dir, int room = 0) : path_(dir.path() + "/lpt") {
    ::mkfifo(path_.c_str(), 0600);
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    const int filler = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    const int capacity = ::fcntl(filler, F_GETPIPE_SZ);
    // One byte at a time, as the program writes: each goes into the page of the one before.
    const char byte = 'x';
    while (static_cast<int>(filled_) < capacity - room && ::write(filler, &byte, 1) == 1) {
      ++filled_;
    }
    ::close(filler);
  }
  ~StalledPrinter() { ::close(reader_); }
  StalledPrinter(const StalledPrinter&) = delete;
  StalledPrinter& operator=(const StalledPrinter&) = delete;

  const std::string& path() const { return path_; }
  bool ready() const { return reader_ >= 0 && filled_ > 0; }
  // The bytes the printer holds, the filling and what the program has sent not yet drained.
  std::size_t held() const {
    int n = 0;
    return ::ioctl(reader_, FIONREAD, &n) == 0 ? static_cast<std::size_t>(n) : 0;
  }
  std::size_t filled() const { return filled_; }
  // Everything the printer got after it was filled.
  const std::string& drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(reader_, buffer, sizeof buffer)) > 0) {
      const auto take = static_cast<std::size_t>(n);
      const std::size_t skip = std::min(take, filled_ - skipped_);
      skipped_ += skip;
      received_.append(buffer + skip, take - skip);
    }
    return received_;
  }

 private:
  std::string path_;
  int reader_ = -1;
  std::size_t filled_ = 0;
  std::size_t skipped_ = 0;
  std::string received_;
};

// The process is asleep in a system call (state S in /proc/PID/stat).
bool asleep(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in && !host_needs::proc_missing().empty()) {
    throw std::runtime_error(host_needs::proc_missing());
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'S';
}

// What the program sends to a printer that takes every byte.
std::string report_bytes() {
  TempDir dir;
  dir.write("essay.txt", kEssay);
  const ProgramRun run = run_headless(" essay.txt\r\r\rp\rn", dir.path(),
                                      {{"SCRIBOMETRIX_LPT1", dir.path() + "/printout"}});
  EXPECT_EQ(run.status, 0) << run.err;
  return dir.read("printout");
}

// The program in a terminal, from the title to the report on the printer.
void print_to(VtSession& vt) {
  to_output_choice(vt, "essay.txt");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  vt.type("p");
  ASSERT_TRUE(vt.wait_for_text("Turn on printer and press ENTER")) << vt.screen_text();
  vt.type("\r");
}

// The program's options, its pauses taking no time; `short_deadline`: a preloaded library has the
// printers give up after a fifth of a second, a few times the signals' interval below.
VtOptions options_for(const TempDir& dir, const StalledPrinter& printer, bool short_deadline) {
  VtOptions options;
  options.cwd = dir.path();
  std::string preload = SCRIBO_INSTANT_PAUSES;
  if (short_deadline) preload += std::string(":") + SCRIBO_SHORT_PRINTER_DEADLINE;
  options.env = {{"SCRIBOMETRIX_LPT1", printer.path()}, {"LD_PRELOAD", preload}};
  return options;
}

TEST(StalledPrinter, NotReadyAfterTheDeadlineAndTheLineIsSentAgain) {
  const std::string expected = report_bytes();
  ASSERT_NE(expected.find("** ANALYSIS **"), std::string::npos);
  TempDir dir;
  dir.write("essay.txt", kEssay);
  StalledPrinter printer(dir);
  ASSERT_TRUE(printer.ready());
  VtSession vt(options_for(dir, printer, /*short_deadline=*/true));
  print_to(vt);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(vt.wait_for_text("DEVICE NOT READY. FIX AND PRESS ENTER.", kPromptWithinMs))
      << vt.screen_text();
  // The heading's first blank was refused: nothing of the report has gone.
  EXPECT_EQ(printer.drain(), "");
  vt.type("\r");
  ASSERT_TRUE(vt.wait_until(
      [&] {
        printer.drain();
        return vt.screen_text().find("Proof read another file Y/N:") != std::string::npos;
      },
      kPromptWithinMs))
      << vt.screen_text();
  EXPECT_EQ(printer.drain(), expected);
  vt.type("n");
  const int status = vt.wait_exit(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Signals that the program takes in its stride (here SIGCONT, as after every stop) cut each wait
// short but never put its deadline off: the prompt comes while they keep coming.
TEST(StalledPrinter, SignalsMeanwhileDoNotPutTheDeadlineOff) {
  TempDir dir;
  dir.write("essay.txt", kEssay);
  StalledPrinter printer(dir);
  ASSERT_TRUE(printer.ready());
  VtSession vt(options_for(dir, printer, /*short_deadline=*/true));
  print_to(vt);
  ASSERT_FALSE(HasFatalFailure());
  auto last = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt.wait_until(
      [&] {
        if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(50)) {
          vt.signal(SIGCONT);
          last = std::chrono::steady_clock::now();
        }
        return vt.screen_text().find("DEVICE NOT READY. FIX AND PRESS ENTER.") != std::string::npos;
      },
      kPromptWithinMs))
      << vt.screen_text();
  EXPECT_EQ(printer.drain(), "");
  vt.type("\x03");  // Ctrl+C at the prompt breaks off
  ASSERT_TRUE(vt.wait_for_text("Hit any key to return to system")) << vt.screen_text();
  const int status = press_until_exit(vt, " ");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StalledPrinter, CtrlBreakWhileItWaitsIsTakenAtOnce) {
  const std::string expected = report_bytes();
  TempDir dir;
  dir.write("essay.txt", kEssay);
  // Room for the report's first byte: the printer holds it once the program waits on the next.
  StalledPrinter printer(dir, 1);
  ASSERT_TRUE(printer.ready());
  // The real deadline: the break must come long before it.
  VtSession vt(options_for(dir, printer, /*short_deadline=*/false));
  print_to(vt);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(vt.wait_until(
      [&] { return printer.held() == printer.filled() + 1 && asleep(vt.pid()); }, kPromptWithinMs))
      << vt.screen_text();
  vt.signal(SIGINT);  // Ctrl+Break
  // The printer takes bytes again at once, long before its deadline: the break comes first.
  ASSERT_TRUE(vt.wait_until(
      [&] {
        printer.drain();
        return vt.screen_text().find("*Break*") != std::string::npos;
      },
      kPromptWithinMs))
      << vt.screen_text();
  EXPECT_NE(vt.screen_text().find("DEVICE NOT READY. FIX AND PRESS ENTER.*Break*"),
            std::string::npos)
      << vt.screen_text();
  ASSERT_TRUE(vt.wait_for_text("Hit any key to return to system")) << vt.screen_text();
  const int status = press_until_exit(vt, " ");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(printer.drain(), expected.substr(0, 1));
}

}  // namespace
}  // namespace scribo::e2e
