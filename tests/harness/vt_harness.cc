// The built program in a pseudo-terminal, with the emulator on its master side.
#include "tests/harness/vt_harness.h"
#include "tests/harness/child_process.h"
#include "tests/harness/host_needs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace scribo::e2e {
namespace {

// Code points of a UTF-8 text.
std::vector<std::uint32_t> code_points(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte alone gives the length, so `s` must be valid UTF-8. "é" is C3 A9: C3 gives n =
    // 2 and cp = 0x03, then A9 adds its low six bits, (0x03 << 6) | 0x29 = 0xE9. The `i + k` test
    // keeps a character cut short at the end from being read past the string.
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace

VtSession::VtSession(const VtOptions& options)
    : VtEmulator(options.rows, options.columns, options.utf8), answers_(options.answers) {
  keep_scrollback(options.keep_scrollback);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  // The size is set as the pair is made, so the program finds the emulator's rows and columns the
  // first time it asks.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    throw std::runtime_error(host_needs::no_pseudo_terminal(errno));
  }
  ::tcgetattr(slave_, &initial_modes_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Goes straight to the emulator, not through the pseudo-terminal, so `received()` does not hold
  // it.
  if (!options.before.empty()) write(options.before);
  if (!options.typed_ahead.empty() &&
      ::write(master_, options.typed_ahead.data(), options.typed_ahead.size()) < 0) {
    throw std::runtime_error("typing ahead failed");
  }

  // Everything the child needs is made before fork(): it only calls async-signal-safe functions.
  Environment set;
  std::vector<std::string> unset;
  if (options.term.empty()) {
    unset.emplace_back("TERM");
  } else {
    set.emplace_back("TERM", options.term);
  }
  // LC_ALL overrides the other two, so setting it is enough; without it all three must go, or the
  // test runner's own locale would show through.
  if (options.locale.empty()) {
    unset.insert(unset.end(), {"LC_ALL", "LC_CTYPE", "LANG"});
  } else {
    set.emplace_back("LC_ALL", options.locale);
  }
  if (options.colorterm.empty()) {
    unset.emplace_back("COLORTERM");
  } else {
    set.emplace_back("COLORTERM", options.colorterm);
  }
  set.insert(set.end(), options.env.begin(), options.env.end());
#ifdef SCRIBO_INSTANT_PAUSES
  if (options.instant_pauses) set.emplace_back("LD_PRELOAD", SCRIBO_INSTANT_PAUSES);
#else
  if (options.instant_pauses) throw std::runtime_error("no instant-pauses library in this build");
#endif
  // The strings stay in named vectors up to the exec: the char* entries handed to it own no text.
  std::vector<std::string> env_strings = environment_with(set, unset);
  const std::vector<char*> envp = exec_vector(env_strings);
  std::vector<std::string> command{options.program};
  command.insert(command.end(), options.args.begin(), options.args.end());
  const std::vector<char*> argv = exec_vector(command);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // TIOCSCTTY needs a session leader that has no controlling terminal yet, hence setsid() before
  // it.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    int in = slave_;
    if (!options.stdin_file.empty()) in = ::open(options.stdin_file.c_str(), O_RDONLY);
    int out = options.stdout_to_null ? ::open("/dev/null", O_WRONLY) : slave_;
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(slave_, 2);
    // A spare descriptor would hold the slave side open after the program closed its standard
    // ones. At 2 or below it is itself a standard descriptor and must stay.
    if (slave_ > 2) ::close(slave_);
    if (options.close_stdin) ::close(0);
    prepare_child(options.cwd.c_str());
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (!options.keep_slave) {
    ::close(slave_);
    slave_ = -1;
  }
}

VtSession::~VtSession() {
  // `running()` reaps a program that has already ended; one still alive is killed and waited for,
  // so no zombie is left.
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// Waits once for the first bytes, then reads until the non-blocking master has no more. Bytes that
// come together with the close are still counted: 300 bytes and then EIO give 300, and the next
// call gives -1.
long VtSession::pump(int timeout_ms) {
  if (closed_) return -1;
  pollfd p{master_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return 0;
  long total = 0;
  for (;;) {
    const ssize_t n = ::read(master_, buffer_.data(), buffer_.size());
    if (n > 0) {
      const std::string_view bytes(buffer_.data(), static_cast<std::size_t>(n));
      received_ += bytes;
      write(bytes);
      total += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every descriptor of the slave side is closed and everything is read.
    if (n < 0 && errno != EAGAIN) closed_ = true;
    break;
  }
  // Fetched even when `answers_` is off, and then dropped. They go out after the read loop, once
  // the emulator has taken in the whole batch.
  const std::string replies = pending_output();  // answers the emulator owes the program
  if (!replies.empty() && !closed_ && answers_) send_bytes(replies);
  return total == 0 && closed_ ? -1 : total;
}

bool VtSession::wait_until(const std::function<bool()>& done, int timeout_ms) {
  const long long end = now_ms() + timeout_ms;
  pump(0);
  while (!done()) {
    // Short slices let `done` watch things that bring no output, such as the program's end: with
    // 50 ms left and a silent program the waits are 20, 20 and 10.
    const long long left = end - now_ms();
    if (left <= 0) return false;
    pump(static_cast<int>(left < 20 ? left : 20));
  }
  return true;
}

bool VtSession::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_until([&] { return screen_text().find(text) != std::string::npos; }, timeout_ms);
}

bool VtSession::wait_for_text_at(int row, int column, const std::string& text, int timeout_ms) {
  // Counted in code points, not bytes: "é" is two bytes but one character on the screen.
  const int count = static_cast<int>(code_points(text).size());
  return wait_until([&] { return text_at(row, column, count) == text; }, timeout_ms);
}

bool VtSession::wait_closed(int timeout_ms) {
  const long long end = now_ms() + timeout_ms;
  for (;;) {
    const long long left = end - now_ms();
    if (left <= 0) return false;
    if (pump(static_cast<int>(left)) < 0) return true;
  }
}

void VtSession::settle(int quiet_ms) {
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return;
    pump(0);
  }
}

void VtSession::type(const std::string& utf8, VTermModifier mod) {
  for (std::uint32_t cp : code_points(utf8)) send_bytes(encode_char(cp, mod));
}

void VtSession::send_bytes(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    // A full input queue may mean the program is itself blocked writing; taking in its output lets
    // it go on and read. Any other error drops the rest without a word.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(5);
      continue;
    }
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void VtSession::resize(int rows, int columns) {
  // Output already waiting was laid out for the old size, so it is taken in first. The emulator
  // changes before the kernel is told, so that the redraw meets the new size.
  pump(0);
  set_size(rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void VtSession::signal(int sig) {
  // kill() with 0 or a negative pid would reach whole groups of processes.
  if (pid_ > 0) ::kill(pid_, sig);
}

bool VtSession::running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // waitpid() hands out the status only once, so it is kept here for `wait_exit`.
    status_ = status;
    return false;
  }
  return r == 0;
}

int VtSession::wait_exit(int timeout_ms) {
  wait_until([&] { return !running(); }, timeout_ms);
  // Takes in what the program wrote just before it ended. The result is the raw wait status: exit
  // code 3 reads as 768, to be taken apart with WEXITSTATUS.
  pump(0);
  return status_;
}

termios VtSession::modes() const {
  // Needs `keep_slave`: without it `slave_` is -1, the call fails and the modes come back all
  // zero.
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  // Compared field by field, as a memcmp of the whole struct could also see padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace scribo::e2e
