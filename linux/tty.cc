// Terminal mode: the screen model drawn on the controlling terminal, the keys read from it, and
// the terminal handed back as it was at every end, signals included.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/console_host.h"
#include "linux/console_host_linux.h"
#include "linux/headless.h"
#include "linux/tty_charset.h"
#include "linux/tty_keys.h"
#include "linux/tty_term.h"
#include "pc/ascii_text.h"
#include "pc/program_name.h"
#include "pc/screen_model.h"
#include "posix/descriptor_io.h"
#include "posix/process_ends.h"
#include "posix/standard_output_posix.h"
#include "terminal/framed_display.h"
#include "terminal/terminal_renderer.h"

namespace scribo {
namespace {

// Everything a signal handler needs to hand the terminal back, prepared beforehand so that the
// handler only calls write() and tcsetattr().
struct HandBack {
  std::atomic<bool> active{false};
  int fd = -1;
  bool have_modes = false;
  termios saved{};  // the terminal's modes before the run
  termios raw{};    // the modes of the run
  // The hand-back text for the latest frame, double-buffered: the handler reads the current
  // one while the next is being written. Room for a whole screen cut to a small window, each
  // cell in colours of its own.
  static constexpr std::size_t kTextBytes = 128 * 1024;
  char text[2][kTextBytes] = {};
  std::atomic<int> length[2] = {0, 0};
  std::atomic<int> current{0};
  int event_pipe[2] = {-1, -1};
};

HandBack g_hand_back;
volatile std::sig_atomic_t g_resized = 0;
// The terminal was handed back for a stop and is ours again: its modes are taken again.
volatile std::sig_atomic_t g_taken_again = 0;

void post_event(char event) {
  const int saved = errno;
  if (g_hand_back.event_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = ::write(g_hand_back.event_pipe[1], &event, 1);
  }
  errno = saved;
}

// Writes the hand-back text and puts the modes back; does nothing the second time.
void hand_back_terminal() {
  if (!g_hand_back.active.exchange(false)) return;
  const int saved = errno;
  const int i = g_hand_back.current.load();
  // A non-blocking terminal that is full is waited on, as for every frame.
  write_fully(g_hand_back.fd, g_hand_back.text[i],
              static_cast<std::size_t>(g_hand_back.length[i].load()));
  if (g_hand_back.have_modes) ::tcsetattr(g_hand_back.fd, TCSANOW, &g_hand_back.saved);
  errno = saved;
}

void set_signal(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

void on_break(int) {
  post_event('I');
}

void on_resize(int) {
  g_resized = 1;
  post_event('W');
}

// Back in the foreground after a stop: the shell may have changed the modes meanwhile.
void resume_run() {
  if (g_hand_back.have_modes) ::tcsetattr(g_hand_back.fd, TCSANOW, &g_hand_back.raw);
  g_hand_back.active.store(true);
  g_resized = 1;
  post_event('W');
}

void on_continue(int) {
  if (g_hand_back.active.load()) resume_run();
}

void on_stop(int) {
  const int saved = errno;
  const bool running = g_hand_back.active.load();
  hand_back_terminal();
  set_signal(SIGTSTP, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  set_signal(SIGTSTP, on_stop, SA_RESTART);
  if (running) {
    g_taken_again = 1;
    resume_run();
  }
  errno = saved;
}

// The signals the terminal takes over for the run; every terminating one hands the terminal back
// through the process's own hand-back.
constexpr int kHandledSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};

// A terminal that has gone fails the write; the run goes on without it.
void write_all(int fd, const char* p, std::size_t n) {
  write_fully(fd, p, n);
}

// The screen model on the terminal, a frame at a time; every frame also makes the hand-back
// text ready for the screen it shows.
class TerminalDisplay : public FramedDisplay {
 public:
  TerminalDisplay(int fd, const TerminalProfile& profile, EchoPace pace)
      : FramedDisplay(profile, pace), fd_(fd), profile_(profile) {}

  // A terminal that is not UTF-8: what it is sent for each code, from the first frame on.
  void use_glyphs(const GlyphTable& glyphs) { renderer().set_glyphs(glyphs); }

  // The cursor style the terminal reported at start: the one it is handed back with.
  void set_cursor_style(int style) {
    cursor_style_ = style;
    hand_back_stale_ = true;
    set_hand_back(hand_back_row_, hand_back_column_);
    redraw();
  }

  // Pushes what the terminal shows into its scrollback and takes the terminal over.
  void start() {
    set_hand_back(1, 1);
    const auto [columns, rows] = size();
    renderer().set_size(columns, rows);
    std::string text = "\x1b[0m\r";
    // From the cursor's row down, as many line feeds as the window is high: the rows in use
    // scroll up into the scrollback and the window is left blank.
    text.append(static_cast<std::size_t>(rows), '\n');
    text += "\x1b[H";
    if (profile_.hides_cursor) text += "\x1b[?25l";
    text += TerminalRenderer::take_over_modes(profile_);
    write_all(fd_, text.data(), text.size());
  }

  void finish(const ScreenModel& screen) override {
    FramedDisplay::finish(screen);  // the last frame makes the hand-back text ready for it
    hand_back_terminal();
  }

  // A window change reported while waiting for a key: draw at once.
  void redraw_after_resize() { redraw(); }

 private:
  std::pair<int, int> size() const {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      return {ws.ws_col, ws.ws_row};
    }
    return {ScreenModel::kColumns, ScreenModel::kRows};
  }

  // A window change meanwhile is drawn at once.
  void sleep_until(double deadline) override {
    timespec until{};
    until.tv_sec = static_cast<std::time_t>(deadline);
    until.tv_nsec = static_cast<long>((deadline - static_cast<double>(until.tv_sec)) * 1e9);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      if (g_resized) redraw();
    }
  }

  void begin_frame(std::string& frame) override {
    if (g_taken_again) {
      g_taken_again = 0;
      frame += TerminalRenderer::take_over_modes(profile_, false);
    }
    if (g_resized) {
      g_resized = 0;
      const auto [columns, rows] = size();
      renderer().set_size(columns, rows);
    }
  }

  void write_frame(const ScreenModel& screen, const std::string& frame) override {
    // The hand-back text is ready before the frame goes out: a signal that comes once the frame
    // is visible puts the cursor where the frame shows it. In a window too small for the
    // screen, the notice gives way to as much of the screen as the window holds.
    if (renderer().fits()) {
      set_hand_back(screen.cursor_row, TerminalRenderer::restore_column(screen));
    } else {
      cut_.clear();
      const auto [row, column] = renderer().render_cut_to_window(screen, cut_);
      set_hand_back(row, column, cut_);
    }
    if (!frame.empty()) write_all(fd_, frame.data(), frame.size());
  }

  // Prepares the hand-back text: `shown` first (nothing, or the screen cut to the window), then
  // the modes and the cursor at (row, column).
  void set_hand_back(int row, int column, const std::string& shown = {}) {
    if (shown.empty() && !hand_back_shows_ && !hand_back_stale_ && row == hand_back_row_ &&
        column == hand_back_column_) {
      return;
    }
    hand_back_stale_ = false;
    hand_back_row_ = row;
    hand_back_column_ = column;
    // Only what the terminal has: a scroll region, autowrap modes, a cursor that hides.
    std::string text = profile_.scroll_region ? "\x1b[r\x1b[0m" : "\x1b[0m";
    if (profile_.autowrap_modes) text += "\x1b[?7h";
    text += TerminalRenderer::hand_back_modes(profile_, cursor_style_);
    text += "\x1b[";
    append_number(text, row);
    text += ';';
    append_number(text, column);
    text += 'H';
    if (profile_.hides_cursor) text += "\x1b[?25h";
    // Never cut: without the screen, the modes and the cursor are still handed back.
    hand_back_shows_ = shown.size() + text.size() <= HandBack::kTextBytes;
    if (hand_back_shows_) text.insert(0, shown);
    const int next = 1 - g_hand_back.current.load();
    const std::size_t n = std::min(text.size(), HandBack::kTextBytes);
    std::memcpy(g_hand_back.text[next], text.data(), n);
    g_hand_back.length[next].store(static_cast<int>(n));
    g_hand_back.current.store(next);
  }

  int fd_;
  TerminalProfile profile_;
  std::string cut_;  // the screen cut to a small window
  int hand_back_row_ = 0, hand_back_column_ = 0;
  bool hand_back_shows_ = false;  // the hand-back text holds a screen
  bool hand_back_stale_ = false;  // the hand-back text is to be made again
  int cursor_style_ = -1;         // the terminal's own, as it reported it; -1 unknown
};

// A descriptor on the terminal that allows `access` (O_RDONLY or O_WRONLY): `fd` itself when it
// does, else the terminal opened again by name; `owned` says whether it must be closed.
int terminal_for(int fd, int access, bool& owned) {
  owned = false;
  const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  if (mode == O_RDWR || mode == access) return fd;
  const char* name = ::ttyname(fd);
  const int other = name != nullptr ? ::open(name, access | O_NOCTTY | O_CLOEXEC) : -1;
  if (other < 0) return fd;
  owned = true;
  return other;
}

class TerminalHost : public ConsoleHost {
 public:
  TerminalHost(int tty_fd, bool stdin_redirected, bool stdout_redirected, TerminalProfile profile,
               EchoPace pace)
      : out_fd_(terminal_for(tty_fd, O_WRONLY, owns_out_)),
        in_fd_(terminal_for(tty_fd, O_RDONLY, owns_in_)),
        interactive_(!stdin_redirected && !stdout_redirected),
        display_(out_fd_, profile, pace),
        terminal_keys_(in_fd_, open_event_pipe(), [this] { display_.redraw_after_resize(); }) {
    if (stdin_redirected) standard_input_ = std::make_unique<ByteStreamKeys>(STDIN_FILENO);
    terminal_keys_.on_cursor_style([this](int style) { display_.set_cursor_style(style); });
    take_over(std::move(profile.keys));
  }

  ~TerminalHost() override {
    hand_back_terminal();
    set_console_hand_back(nullptr);
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
      ::sigaction(kHandledSignals[i], &old_actions_[i], nullptr);
    }
    for (int& fd : g_hand_back.event_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (owns_in_) ::close(in_fd_);
    if (owns_out_) ::close(out_fd_);
  }

  Display& display() override { return display_; }
  KeySource& line_keys() override {
    if (standard_input_) return *standard_input_;
    return terminal_keys_;
  }
  KeySource& poll_keys() override { return terminal_keys_; }
  StandardOutput& standard_output() override { return standard_output_; }
  bool interactive() const override { return interactive_; }

 private:
  static int open_event_pipe() {
    if (g_hand_back.event_pipe[0] < 0 &&
        ::pipe2(g_hand_back.event_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
      g_hand_back.event_pipe[0] = g_hand_back.event_pipe[1] = -1;
    }
    return g_hand_back.event_pipe[0];
  }

  void take_over(std::vector<std::pair<std::string, Key>> keys) {
    g_hand_back.fd = out_fd_;
    g_hand_back.have_modes = ::tcgetattr(in_fd_, &g_hand_back.saved) == 0;
    if (g_hand_back.have_modes) {
      termios raw = g_hand_back.saved;
      // No break, parity or CR translation on input, no flow control keys.
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF | IXANY);
      // Output exactly as written: no LF to CR LF.
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      // No echo, no line editing, no signal keys: Ctrl+C, Ctrl+Z and Ctrl+\ arrive as codes.
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      g_hand_back.raw = raw;
    }
    set_console_hand_back(hand_back_terminal);
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
      ::sigaction(kHandledSignals[i], nullptr, &old_actions_[i]);
    }
    set_signal(SIGINT, on_break, SA_RESTART);
    set_signal(SIGWINCH, on_resize, SA_RESTART);
    set_signal(SIGTSTP, on_stop, SA_RESTART);
    set_signal(SIGCONT, on_continue, SA_RESTART);

    // Taken before it is switched, so that a signal in between still puts it back.
    g_hand_back.active.store(true);
    if (g_hand_back.have_modes) ::tcsetattr(in_fd_, TCSANOW, &g_hand_back.raw);
    const std::size_t typed_ahead = take_typed_ahead_enter();
    display_.start();
    choose_charset(std::move(keys), typed_ahead);
  }

  // Output and typed bytes in the locale's charset; in a C or POSIX locale the terminal is
  // asked whether it is UTF-8 after all, as it is when reached without a locale.
  void choose_charset(std::vector<std::pair<std::string, Key>> keys, std::size_t typed_ahead) {
    TerminalInput input;
    input.keys = std::move(keys);
    const TerminalCharset charset = locale_charset();
    bool utf8 = charset.kind == TerminalCharset::Kind::kUtf8;
    if (charset.kind == TerminalCharset::Kind::kAsk && g_hand_back.have_modes) {
      std::string read_meanwhile;
      utf8 = ask_terminal_utf8(in_fd_, out_fd_, typed_ahead, read_meanwhile).value_or(false);
      terminal_keys_.already_read(read_meanwhile);
    }
    if (!utf8) {
      // The stand-ins alone where the terminal's 8-bit charset is not known.
      const std::string codeset =
          charset.kind == TerminalCharset::Kind::kOther ? charset.codeset : std::string();
      glyphs_ = eight_bit_glyphs(codeset);
      display_.use_glyphs(glyphs_);
      input.eight_bit = true;
      input.high_bytes = eight_bit_input(codeset);
    }
    terminal_keys_.set_input(std::move(input));
  }

  // Keys typed before the run, while the terminal turned Enter into a line feed: the line feeds
  // waiting now are Enter. The count of bytes waiting.
  std::size_t take_typed_ahead_enter() {
    const tcflag_t input = g_hand_back.saved.c_iflag;
    int waiting = 0;
    if (!g_hand_back.have_modes || ::ioctl(in_fd_, FIONREAD, &waiting) != 0 || waiting < 0) {
      return 0;
    }
    if ((input & ICRNL) != 0 && (input & IGNCR) == 0 && waiting > 0) {
      terminal_keys_.typed_ahead_with_crnl(static_cast<std::size_t>(waiting));
    }
    return static_cast<std::size_t>(waiting);
  }

  bool owns_out_ = false;
  bool owns_in_ = false;
  int out_fd_;
  int in_fd_;
  bool interactive_;
  TerminalDisplay display_;
  TerminalKeys terminal_keys_;
  GlyphTable glyphs_;  // for a terminal that is not UTF-8
  std::unique_ptr<ByteStreamKeys> standard_input_;
  HostStandardOutput standard_output_;
  struct sigaction old_actions_[std::size(kHandledSignals)]{};
};

}  // namespace

std::unique_ptr<ConsoleHost> make_terminal_host(int tty_fd, bool stdin_redirected,
                                                bool stdout_redirected, EchoPace pace) {
  TerminalProfile profile = describe_terminal(tty_fd);
  if (!profile.addressable) {
    // Stopped before anything is sent: the screen would show as escape codes.
    const char* term = std::getenv("TERM");
    std::string line(kProgramName);
    line += ": the terminal \"";
    line += term != nullptr ? term : "";
    line += "\" cannot place the cursor, so it cannot show the screen: run ";
    line += kProgramName;
    line +=
        " in a full-screen terminal, or headless with keys and screens on pipes "
        "(printf ' essay.txt\\r\\r\\rsn' | ";
    line += kProgramName;
    line += " | cat)\n";
    write_fully(STDERR_FILENO, line.data(), line.size());
    std::exit(1);
  }
  return std::make_unique<TerminalHost>(tty_fd, stdin_redirected, stdout_redirected,
                                        std::move(profile), pace);
}

}  // namespace scribo
