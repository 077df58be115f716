/*
 * Runs a command on a pseudo-terminal and plays its output into a libvterm screen, so that a
 * caller can send keys and see what a user would see. After start(), output reaches that screen
 * through pump(), which the two waits call in a loop; pump() hands what it reads to feed(). The
 * text and cursor queries show the state the last pump left, with rows and columns counted from 1.
 */
#include "bench/pty_terminal.h"
#include "platform/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace scribo::bench {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

}  // namespace

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

PtyTerminal::PtyTerminal() : buffer_(1 << 16) {
  vt_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// The kill comes before the wait, which would otherwise last as long as the command does. A
// command already reaped has pid_ at -1 and is not signalled.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_exit();
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

void PtyTerminal::start(const std::vector<std::string>& argv, const std::string& cwd) {
  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kColumns;
  // The size goes in with the fork, so the command finds 25 by 80 from its first look.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("COLORTERM");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyTerminal::feed(const char* data, std::size_t n) {
  // libvterm 0.1.4 turns a UTF-8 character split between two writes into U+FFFD: a character
  // cut off at the end waits for the rest.
  held_.append(data, n);
  std::size_t cut = held_.size();
  // Steps back over continuation bytes to the last lead byte. With E2 94 at the end, back reaches
  // 2 at E2, which needs 3 bytes, so both stay in held_; once the third arrives, need equals back
  // and all is written.
  for (std::size_t back = 1; back <= 3 && back <= held_.size(); ++back) {
    const auto b = static_cast<unsigned char>(held_[held_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (need > back) cut = held_.size() - back;
    break;
  }
  vterm_input_write(vt_, held_.data(), cut);
  held_.erase(0, cut);
  // Replies the emulator owes the command.
  char reply[256];
  std::size_t r;
  while ((r = vterm_output_read(vt_, reply, sizeof reply)) > 0) {
    [[maybe_unused]] ssize_t w = ::write(master_, reply, r);
  }
}

// Reads until the non-blocking master has no more. Returns the bytes read, 0 if none came in time,
// or -1 at the close; a close right after data shows only on the next call.
long PtyTerminal::pump(int timeout_ms) {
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
      received_ += static_cast<std::uint64_t>(n);
      total += n;
      feed(buffer_.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return total;
    return total > 0 ? total : -1;  // EIO: the slave side is closed
  }
}

bool PtyTerminal::wait_for(std::string_view text, double timeout_s) {
  const double deadline = now_seconds() + timeout_s;
  while (!screen_contains(text)) {
    const double left = deadline - now_seconds();
    if (left <= 0) return false;
    // The added millisecond rounds up: with 0.4 ms left, poll waits 1 ms instead of spinning on 0.
    if (pump(static_cast<int>(left * 1000) + 1) < 0) return screen_contains(text);
  }
  return true;
}

bool PtyTerminal::wait_closed(double timeout_s) {
  const double deadline = now_seconds() + timeout_s;
  for (;;) {
    const double left = deadline - now_seconds();
    if (left <= 0) return false;
    if (pump(static_cast<int>(left * 1000) + 1) < 0) return true;
  }
}

std::string PtyTerminal::row_text(int row) const {
  std::string out;
  // The length up to the last non-blank cell, in bytes of UTF-8; the resize drops the blanks after
  // it.
  std::size_t kept = 0;
  for (int c = 0; c < kColumns; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    if (cell.chars[0] == 0 || cell.chars[0] == ' ') {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(out, cell.chars[i]);
    }
    kept = out.size();
  }
  out.resize(kept);
  return out;
}

int PtyTerminal::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerminal::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool PtyTerminal::screen_contains(std::string_view text) const {
  for (int r = 1; r <= kRows; ++r) {
    if (row_text(r).find(text) != std::string::npos) return true;
  }
  return false;
}

void PtyTerminal::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      throw std::runtime_error("write to the terminal failed");
    }
  }
}

// Blocks until the command ends. Returns its exit code, 128 plus the signal number if a signal
// ended it (SIGKILL gives 137), or -1 with no command to wait for.
int PtyTerminal::wait_exit() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace scribo::bench
