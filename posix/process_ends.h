// The process's start and every end of it, signals included, with the terminal handed back.
#pragma once

#include <signal.h>
#include <termios.h>

namespace scribo {

// The program's start-up and its every end. Run first in main(), before anything opens a
// descriptor:
// - a standard descriptor (0, 1, 2) that is closed is opened on /dev/null, so no file, printer
//   or pipe the program opens can take its number;
// - SIGPIPE is ignored: a printer, spooler or reader that goes away fails the write (EPIPE);
// - every signal whose default action ends the process (unless ignored at start) hands every
//   terminal back and then ends the program by that same signal; so does exit().
void start_process();

// Whether standard descriptor `fd` (0, 1 or 2) was closed when the program started, before
// start_process() put /dev/null in its place.
bool closed_at_start(int fd);

// The console's own hand-back (its text and modes), run at every end after the other terminals;
// it must be async-signal-safe and do nothing when the console is not taken. nullptr: none.
void set_console_hand_back(void (*hand_back)());

// A terminal switched to raw transfer, put back to `saved` at every end until it is let go.
// The newest is put back first, the console last. Returns a handle for let_go_terminal(), or -1
// when too many are kept.
int keep_terminal_modes(int fd, const termios& saved);
// Forgets a kept terminal: call once its modes are back and before its descriptor is closed.
void let_go_terminal(int handle);

// Hands every terminal back: the kept ones, newest first, then the console. Async-signal-safe.
void hand_back_terminals();

// While one lives, a terminating signal sent to the program waits, and ends it as soon as the
// last one is gone: for a step that must not be cut in half, such as handing a job to the print
// spooler. Faults of the program itself (SIGSEGV, SIGBUS ...) are never held.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld();
  ~TerminatingSignalsHeld();
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;
  // A signal held is waiting: the program ends when the hold does.
  bool pending() const;

 private:
  sigset_t held_;
  sigset_t before_;
};

// Work the program must do in its main flow when a terminating signal ends it, which the signal
// handler itself may not (offering a page the spooler refused once more).
class EndWork {
 public:
  virtual void at_end() noexcept = 0;

 protected:
  ~EndWork() = default;
};

// While `work` is set, a terminating signal (a fault aside) does not end the program at once:
// it waits, and the next wait that looks (end_if_signalled) does `work`, hands every terminal
// back and ends the program by that signal. A second signal ends it at once. `work` must stay
// alive until it is cleared.
void set_end_work(EndWork* work);
// Forgets `work` when it is the one set.
void clear_end_work(EndWork* work);
// For waits that may last: a descriptor that becomes readable once a terminating signal waits
// to end the program; -1 while end work was never set.
int deferred_end_descriptor();
// When a terminating signal waits to end the program: does the end work, hands every terminal
// back and ends the program by that signal. Otherwise nothing.
void end_if_signalled();
// Before a read of `fd` that waits for a key: waits until `fd` is readable, and ends the program
// as end_if_signalled() does when a terminating signal comes first. Returns at once while end
// work was never set.
void wait_readable_or_end(int fd);

// Standard output can no longer be written (headless mode, the command line). The terminals are
// handed back; then, when its reader has gone (EPIPE), the program ends quietly by SIGPIPE, as
// cat does; after any other failure it says so on standard error ("scribometrix: standard
// output: <reason>") and ends with status 1.
[[noreturn]] void stop_on_standard_output_failure(int error);

}  // namespace scribo
