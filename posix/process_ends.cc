// The start-up of the descriptors and signals, and the hand-back that runs at every end.

#include "posix/process_ends.h"

#include "posix/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/program_name.h"

namespace scribo {
namespace {

// Every signal whose default action ends the process, bar SIGKILL and SIGSTOP, which cannot be
// caught, and SIGPIPE, which is ignored; the real-time signals follow them.
constexpr int kTerminatingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Signals the program itself raises by a fault: they cannot wait.
bool is_fault(int sig) {
  return sig == SIGILL || sig == SIGTRAP || sig == SIGABRT || sig == SIGBUS || sig == SIGFPE ||
         sig == SIGSEGV || sig == SIGSYS;
}

// A terminal switched to raw transfer and its modes before. `fd` is published last, so the
// handler only ever reads complete entries.
struct KeptTerminal {
  std::atomic<int> fd{-1};
  unsigned order = 0;
  termios saved{};
};

constexpr int kMaxKept = 8;
KeptTerminal g_kept[kMaxKept];
unsigned g_next_order = 0;
std::atomic<void (*)()> g_console_hand_back{nullptr};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void restore_kept_terminals() {
  // Newest first: a terminal switched twice ends with the modes it had before the first switch.
  unsigned below = ~0u;
  for (;;) {
    const KeptTerminal* next = nullptr;
    for (const KeptTerminal& k : g_kept) {
      if (k.fd.load() >= 0 && k.order < below && (next == nullptr || k.order > next->order)) {
        next = &k;
      }
    }
    if (next == nullptr) return;
    below = next->order;
    const int fd = next->fd.load();
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &next->saved);
  }
}

// End work, the signal that waits for it to be done, and the pipe that wakes a wait for it.
std::atomic<EndWork*> g_end_work{nullptr};
std::atomic<int> g_waiting_signal{0};
int g_end_pipe[2] = {-1, -1};
std::atomic<int> g_end_pipe_in{-1};  // published once the pipe is made

static_assert(std::atomic<EndWork*>::is_always_lock_free);

void install_terminating_handler(int sig);

// Ends the program by `sig`, with its default action, once the terminals are handed back.
[[noreturn]] void end_by(int sig) {
  hand_back_terminals();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void on_terminating_signal(int sig) {
  int expected = 0;
  if (!is_fault(sig) && g_end_work.load() != nullptr &&
      g_waiting_signal.compare_exchange_strong(expected, sig)) {
    // The main flow ends the program once it has done the end work; a second signal ends it
    // at once.
    const int saved = errno;
    install_terminating_handler(sig);
    const int in = g_end_pipe_in.load();
    if (in >= 0) {
      const char wake = 'E';
      [[maybe_unused]] const ssize_t n = ::write(in, &wake, 1);
    }
    errno = saved;
    return;
  }
  end_by(sig);
}

void hand_back_at_exit() {
  hand_back_terminals();
}

void install_terminating_handler(int sig) {
  struct sigaction action {};
  action.sa_handler = on_terminating_signal;
  // Nothing else comes between the hand-back and the end.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(sig, &action, nullptr);
}

void end_by_signal_after_hand_back(int sig) {
  struct sigaction current {};
  if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  install_terminating_handler(sig);
}

bool g_closed_at_start[3] = {false, false, false};

void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    g_closed_at_start[fd] = true;
    // The lowest free number: this one, as the ones below are open.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

void start_process() {
  open_closed_standard_descriptors();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  std::atexit(hand_back_at_exit);
  for (int sig : kTerminatingSignals) end_by_signal_after_hand_back(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) end_by_signal_after_hand_back(sig);
}

bool closed_at_start(int fd) {
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && g_closed_at_start[fd];
}

void set_console_hand_back(void (*hand_back)()) {
  g_console_hand_back.store(hand_back);
}

int keep_terminal_modes(int fd, const termios& saved) {
  for (int i = 0; i < kMaxKept; ++i) {
    KeptTerminal& k = g_kept[i];
    if (k.fd.load() >= 0) continue;
    k.order = ++g_next_order;
    k.saved = saved;
    k.fd.store(fd);
    return i;
  }
  return -1;
}

void let_go_terminal(int handle) {
  if (handle >= 0 && handle < kMaxKept) g_kept[handle].fd.store(-1);
}

void hand_back_terminals() {
  const int saved = errno;
  restore_kept_terminals();
  if (void (*console)() = g_console_hand_back.load()) console();
  errno = saved;
}

void set_end_work(EndWork* work) {
  if (work != nullptr && g_end_pipe_in.load() < 0 &&
      ::pipe2(g_end_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_end_pipe_in.store(g_end_pipe[1]);
  }
  g_end_work.store(work);
}

void clear_end_work(EndWork* work) {
  EndWork* expected = work;
  g_end_work.compare_exchange_strong(expected, nullptr);
}

int deferred_end_descriptor() {
  return g_end_pipe_in.load() >= 0 ? g_end_pipe[0] : -1;
}

void end_if_signalled() {
  const int sig = g_waiting_signal.load();
  if (sig == 0) return;
  if (EndWork* work = g_end_work.exchange(nullptr)) work->at_end();
  end_by(sig);
}

void wait_readable_or_end(int fd) {
  const int end_fd = deferred_end_descriptor();
  if (end_fd < 0) return;
  for (;;) {
    end_if_signalled();
    pollfd watched[2] = {{fd, POLLIN, 0}, {end_fd, POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno != EINTR) return;  // the read finds out what is wrong
    if (ready > 0 && watched[0].revents != 0) break;
  }
  end_if_signalled();
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  sigemptyset(&held_);
  for (int sig : kTerminatingSignals) {
    if (!is_fault(sig)) sigaddset(&held_, sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&held_, sig);
  ::sigprocmask(SIG_BLOCK, &held_, &before_);
}

bool TerminatingSignalsHeld::pending() const {
  sigset_t waiting;
  if (::sigpending(&waiting) != 0) return false;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    // Only those this hold keeps back: one held before it ends nothing when it ends.
    if (sigismember(&waiting, sig) == 1 && sigismember(&held_, sig) == 1 &&
        sigismember(&before_, sig) != 1) {
      return true;
    }
  }
  return false;
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
  // A signal that came meanwhile is delivered here and ends the program.
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void stop_on_standard_output_failure(int error) {
  // SIGPIPE is ignored for the printers' sake; its default action now ends the program.
  if (error == EPIPE) end_by(SIGPIPE);
  const std::string line =
      std::string(kProgramName) + ": standard output: " + std::strerror(error) + "\n";
  write_fully(STDERR_FILENO, line.data(), line.size());
  hand_back_terminals();
  ::_exit(1);
}

}  // namespace scribo
