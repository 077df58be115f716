// The signals the whole-program tests send, one case each.
#pragma once

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

namespace scribo::e2e {

struct NamedSignal {
  const char* name;
  int number;
};

// Every signal whose default action ends a process and that a program can catch, bar SIGPIPE
// (which the program ignores) and SIGINT (Ctrl+Break in a terminal).
inline std::vector<NamedSignal> terminating_signals() {
  return {{"SIGHUP", SIGHUP},       {"SIGQUIT", SIGQUIT}, {"SIGILL", SIGILL},
          {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT}, {"SIGBUS", SIGBUS},
          {"SIGFPE", SIGFPE},       {"SIGUSR1", SIGUSR1}, {"SIGSEGV", SIGSEGV},
          {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},
          {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},
          {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},
          {"SIGPWR", SIGPWR},       {"SIGSYS", SIGSYS},   {"SIGRTMIN", SIGRTMIN},
          {"SIGRTMAX", SIGRTMAX}};
}

inline void PrintTo(const NamedSignal& s, std::ostream* os) {
  *os << s.name;
}

// A test name for a signal parameter.
template <typename Info>
std::string signal_test_name(const Info& info) {
  return info.param.name;
}

}  // namespace scribo::e2e
