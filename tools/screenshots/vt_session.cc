/*
 * Runs a program behind a pseudo-terminal and keeps libvterm's model of the screen it draws.
 * start() forks the child, so it must come before send() and the waits. wait_for(), settle() and
 * wait_exit() take output in through pump(), which feeds whole characters to libvterm and so
 * triggers the callbacks that answer queries and record the cursor. row_text() and shot() read
 * that model without waiting, so they show what the last pump() delivered. Text rows count from 1,
 * picture rows from 0.
 */
#include "tools/screenshots/vt_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace scribo::shots {

struct VtCallbacks {
  // The terminal's answers to the program's queries go back to the program.
  static void output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<VtSession*>(user);
    // A write may take just part of the answer, hence the loop. Before start() master_ is -1 and
    // the answer is dropped.
    while (length > 0 && self->master_ >= 0) {
      const ssize_t n = ::write(self->master_, bytes, length);
      if (n < 0 && errno == EINTR) continue;
      // Gives up quietly, since an exception would have to unwind through libvterm's C code.
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  }

  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtSession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) {
      self->cursor_shape_ =
          value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
          : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBar
                                                             : CursorShape::kBlock;
    }
    // Nonzero accepts the property; on zero libvterm would leave its own state unchanged.
    return 1;
  }
};

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at 0, because poll() takes a negative timeout as waiting for ever.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Takes the colour by value because the conversion rewrites it in place, turning palette and
// default colours into RGB.
std::uint32_t rgb_of(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
         colour.rgb.blue;
}

// Encodes one code point; U+2550, for example, becomes the bytes E2 95 90.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the part of `bytes` that does not end inside a UTF-8 character. libvterm shows a
// character split over two writes as two broken ones, and the program's frames are split wherever
// the pseudo-terminal's buffer ends.
size_t whole_characters(const std::string& bytes) {
  const size_t size = bytes.size();
  for (size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto c = static_cast<unsigned char>(bytes[size - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells the full length. For "A" E2 95 the lead is found at back = 2 but needs 3
    // bytes, so the result is 1 and the last two bytes wait.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return back < length ? size - back : size;
  }
  // Reached for empty input or a tail of stray continuation bytes, which is passed on rather than
  // held back.
  return size;
}

// The entries are positional, with settermprop fourth. libvterm keeps the pointer, so the table
// must outlive every session.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &VtCallbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

VtSession::VtSession(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // The terminal's own colours, for whatever the program leaves at the default.
  VTermColor fg, bg;
  vterm_color_rgb(&fg, 0xAA, 0xAA, 0xAA);
  vterm_color_rgb(&bg, 0x00, 0x00, 0x00);
  vterm_state_set_default_colors(vterm_obtain_state(vt_), &fg, &bg);
  // The hard reset comes after the callbacks are set, so they receive the initial cursor
  // properties.
  vterm_screen_reset(screen_, 1);
}

VtSession::~VtSession() {
  // A child already reaped is not signalled, as its process id may belong to another process by
  // now.
  if (child_ > 0 && exit_status_ < 0) {
    ::kill(child_, SIGTERM);
    // Allows two seconds for a normal end, still draining output; after that the child is killed
    // and reaped. This needs master_ and vt_, so they are released afterwards.
    if (wait_exit(2000) < 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

void VtSession::start(const std::string& program, const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& env) {
  // The size is given at the fork, so the program finds it in place at its first query.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    // The directory changes before execl(), so a relative program path is resolved from there.
    // Statuses 126 and 127 tell a failed chdir from a failed exec, and _exit() keeps the child
    // from running the parent's exit handlers.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  child_ = pid;
}

void VtSession::send(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the program no longer reads its terminal");
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

// True means the session is still open, even if nothing arrived or a signal interrupted the wait.
bool VtSession::pump(int timeout_ms) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  // On Linux a read from the master fails with EIO once the slave is closed, so an error counts as
  // the end just like 0 bytes.
  if (n <= 0) {
    // The slave side has gone: the program ended.
    closed_ = true;
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(n));
  const size_t whole = whole_characters(pending_);
  vterm_input_write(vt_, pending_.data(), whole);
  pending_.erase(0, whole);
  return true;
}

bool VtSession::wait_for(const std::function<bool()>& ready, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!ready()) {
    const int left = remaining_ms(deadline);
    // Waits in slices of at most 50 ms, so `ready` is tested again even while the program is
    // silent.
    if (left == 0 || !pump(left < 50 ? left : 50)) return ready();
  }
  return true;
}

void VtSession::settle(int quiet_ms, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!closed_ && remaining_ms(deadline) > 0) {
    pollfd p{master_, POLLIN, 0};
    // Each burst of output starts a new quiet period; the deadline stops this for a program that
    // keeps drawing.
    const int ready = ::poll(&p, 1, quiet_ms);
    if (ready == 0) return;
    if (!pump(0)) return;
  }
}

int VtSession::wait_exit(int timeout_ms) {
  // waitpid() can reap a child just once, so later calls get the stored status.
  if (exit_status_ >= 0) return exit_status_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Keep reading, so that a program writing its last screen is never held up.
    pump(10);
    int status = 0;
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      // Death by a signal follows the shell's convention: SIGTERM, 15, gives 143.
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_status_;
    }
    if (remaining_ms(deadline) == 0) return -1;
  }
}

std::string VtSession::row_text(int row) const {
  std::string text;
  // Counts bytes, not columns, up to the end of the last non-blank character, since a box
  // character takes three bytes.
  size_t kept = 0;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    const std::uint32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    append_utf8(text, ch);
    if (ch != U' ') kept = text.size();
  }
  text.resize(kept);
  return text;
}

bool VtSession::row_holds(int row, std::string_view text) const {
  return row_text(row).find(text) != std::string::npos;
}

bool VtSession::screen_holds(std::string_view text) const {
  // Rows are searched one at a time, so text that wraps onto the next row is not found.
  for (int r = 1; r <= rows_; ++r) {
    if (row_holds(r, text)) return true;
  }
  return false;
}

std::string VtSession::screen_text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += row_text(r) + "\n";
  return text;
}

ScreenShot VtSession::shot() const {
  ScreenShot shot;
  shot.rows = rows_;
  shot.columns = columns_;
  shot.cells.resize(static_cast<size_t>(rows_ * columns_));
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      ShotCell& out = shot.cells[static_cast<size_t>(r * columns_ + c)];
      out.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      out.fg = rgb_of(screen_, cell.fg);
      out.bg = rgb_of(screen_, cell.bg);
      // libvterm reports reverse video as an attribute beside unswapped colours, so the swap is
      // made here.
      if (cell.attrs.reverse) std::swap(out.fg, out.bg);
      out.bold = cell.attrs.bold != 0;
      out.underline = cell.attrs.underline != 0;
    }
  }
  VTermPos cursor;
  // The position is asked of libvterm, while visibility and shape come from what settermprop()
  // recorded.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  shot.cursor_row = cursor.row;
  shot.cursor_column = cursor.col;
  shot.cursor_visible = cursor_visible_;
  shot.cursor_shape = cursor_shape_;
  return shot;
}

}  // namespace scribo::shots
