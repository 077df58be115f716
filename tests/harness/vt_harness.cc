#include "tests/harness/vt_harness.h"
#include "platform/cp437.h"
#include "tests/harness/child_process.h"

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

std::string cell_glyph(const VTermScreenCell& c) {
  std::string s;
  if (c.chars[0] == 0) return " ";
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) append_utf8(s, c.chars[i]);
  return s;
}

// Code points of a UTF-8 text.
std::vector<std::uint32_t> code_points(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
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

VtEmulator::VtEmulator(int rows, int columns, bool utf8) : utf8_(utf8) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  keep_scrollback(true);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtEmulator::~VtEmulator() {
  vterm_free(vt_);
}

void VtEmulator::write(std::string_view bytes) {
  // libvterm 0.1.4 turns a UTF-8 character split between two writes into U+FFFD: a character
  // cut off at the end waits for the rest.
  held_ += bytes;
  std::size_t cut = held_.size();
  for (std::size_t back = 1; utf8_ && back <= 3 && back <= held_.size(); ++back) {
    const auto b = static_cast<unsigned char>(held_[held_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (need > back) cut = held_.size() - back;
    break;
  }
  vterm_input_write(vt_, held_.data(), cut);
  held_.erase(0, cut);
  vterm_screen_flush_damage(screen_);
}

void VtEmulator::keep_scrollback(bool keep) {
  // Without a scrollback callback libvterm does not read back each line that scrolls away.
  static const VTermScreenCallbacks with_scrollback = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &VtEmulator::on_settermprop;
    c.bell = &VtEmulator::on_bell;
    c.sb_pushline = &VtEmulator::on_pushline;
    return c;
  }();
  static const VTermScreenCallbacks without_scrollback = [] {
    VTermScreenCallbacks c = with_scrollback;
    c.sb_pushline = nullptr;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, keep ? &with_scrollback : &without_scrollback, this);
}

void VtEmulator::set_size(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
}

std::string VtEmulator::pending_output() {
  std::string out;
  char buffer[256];
  for (;;) {
    const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
    if (n == 0) break;
    out.append(buffer, n);
  }
  return out;
}

std::string VtEmulator::ask(std::string_view query) {
  pending_output();
  write(query);
  return pending_output();
}

VtSession::VtSession(const VtOptions& options)
    : VtEmulator(options.rows, options.columns, options.utf8), answers_(options.answers) {
  keep_scrollback(options.keep_scrollback);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::tcgetattr(slave_, &initial_modes_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (!options.before.empty()) write(options.before);
  if (!options.typed_ahead.empty() &&
      ::write(master_, options.typed_ahead.data(), options.typed_ahead.size()) < 0) {
    throw std::runtime_error("typing ahead failed");
  }

  // Everything the child needs is made before fork(): it only calls async-signal-safe functions.
  Environment set{{"TERM", options.term}};
  std::vector<std::string> unset;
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
  std::vector<std::string> env_strings = environment_with(set, unset);
  const std::vector<char*> envp = exec_vector(env_strings);
  std::vector<std::string> command{options.program};
  command.insert(command.end(), options.args.begin(), options.args.end());
  const std::vector<char*> argv = exec_vector(command);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    int in = slave_;
    if (!options.stdin_file.empty()) in = ::open(options.stdin_file.c_str(), O_RDONLY);
    int out = options.stdout_to_null ? ::open("/dev/null", O_WRONLY) : slave_;
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(slave_, 2);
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

bool shown_on_the_way(const std::string& bytes, int rows, int columns,
                      const std::function<bool(const VtEmulator&)>& shown) {
  VtEmulator vt(rows, columns);
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t to = bytes.find('\x1b', from + 1);
    if (to == std::string::npos) to = bytes.size();
    vt.write(bytes.substr(from, to - from));
    from = to;
    if (shown(vt)) return true;
  }
  return false;
}

VtSession::~VtSession() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

int VtEmulator::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtEmulator*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      if (value->boolean) self->used_altscreen_ = true;
      break;
    case VTERM_PROP_TITLE:
      self->title_ = value->string != nullptr ? value->string : "";
      break;
    default:
      break;
  }
  return 1;
}

int VtEmulator::on_bell(void* user) {
  ++static_cast<VtEmulator*>(user)->bells_;
  return 1;
}

int VtEmulator::on_pushline(int cols, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<VtEmulator*>(user);
  std::string line;
  for (int c = 0; c < cols; ++c) line += cell_glyph(cells[c]);
  line.erase(line.find_last_not_of(' ') + 1);
  self->scrollback_.push_back(line);
  return 1;
}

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
  const std::string replies = pending_output();  // answers the emulator owes the program
  if (!replies.empty() && !closed_ && answers_) send_bytes(replies);
  return total == 0 && closed_ ? -1 : total;
}

bool VtSession::wait_until(const std::function<bool()>& done, int timeout_ms) {
  const long long end = now_ms() + timeout_ms;
  pump(0);
  while (!done()) {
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

std::string VtEmulator::text_at(int row, int column, int count) const {
  std::string s;
  for (int c = column; c < column + count; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    s += cell_glyph(cell);
  }
  return s;
}

std::string VtEmulator::row_text(int row) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string s = text_at(row, 1, cols);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string VtEmulator::screen_text() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string s;
  for (int r = 1; r <= rows; ++r) s += row_text(r) + "\n";
  return s;
}

VtCell VtEmulator::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  VtCell out;
  out.glyph = cell_glyph(c);
  out.bold = c.attrs.bold != 0;
  out.blink = c.attrs.blink != 0;
  auto colour = [&](VTermColor col, bool background) {
    VtColour v;
    v.is_default = background ? VTERM_COLOR_IS_DEFAULT_BG(&col) : VTERM_COLOR_IS_DEFAULT_FG(&col);
    if (VTERM_COLOR_IS_INDEXED(&col)) v.index = col.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &col);
    v.r = col.rgb.red;
    v.g = col.rgb.green;
    v.b = col.rgb.blue;
    return v;
  };
  out.fg = colour(c.fg, false);
  out.bg = colour(c.bg, true);
  return out;
}

int VtEmulator::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtEmulator::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string VtEmulator::encode_key(VTermKey key, VTermModifier mod) {
  pending_output();
  vterm_keyboard_key(vt_, key, mod);
  char buffer[64];
  const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
  return std::string(buffer, n);
}

std::string VtEmulator::encode_char(std::uint32_t c, VTermModifier mod) {
  pending_output();
  vterm_keyboard_unichar(vt_, c, mod);
  char buffer[64];
  const std::size_t n = vterm_output_read(vt_, buffer, sizeof buffer);
  return std::string(buffer, n);
}

void VtSession::type(const std::string& utf8, VTermModifier mod) {
  for (std::uint32_t cp : code_points(utf8)) send_bytes(encode_char(cp, mod));
}

void VtSession::send_bytes(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(5);
      continue;
    }
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void VtSession::resize(int rows, int columns) {
  pump(0);
  set_size(rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void VtSession::signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

bool VtSession::running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    return false;
  }
  return r == 0;
}

int VtSession::wait_exit(int timeout_ms) {
  wait_until([&] { return !running(); }, timeout_ms);
  pump(0);
  return status_;
}

termios VtSession::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace scribo::e2e
