// The error trap, under which every step of the flow runs, and the ends of the program.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "errors/error_code.h"

namespace scribo {

class Console;
class Channels;

// The program has stopped (fatal stop or break); the entry hands the console back and exits 0.
class ProgramEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "program ended"; }
};

// The single error trap. Every step of the flow runs under it with its step label: a code the
// user can put right is met by a prompt, and then the failed operation runs again from its start;
// every other code ends the program with the fatal stop.
class ErrorTrap {
 public:
  // `file_name` is the main flow's file-name answer, which the new-file-name prompts replace.
  ErrorTrap(Console& console, Channels& channels, std::string& file_name, bool interactive)
      : console_(console), channels_(channels), file_name_(file_name), interactive_(interactive) {}

  void install() { installed_ = true; }

  template <class Operation>
  decltype(auto) run(int label, Operation&& operation) {
    for (;;) {
      try {
        return operation();
      } catch (const ErrorRaised& e) {
        handle(e.code(), label);
      } catch (const std::bad_alloc&) {
        handle(code::kOutOfMemory, label);
      }
    }
  }

  // Ends the program: the code's message with the step label and location, every channel
  // closed, then the key wait when the program runs at the terminal. Throws ProgramEnded.
  [[noreturn]] void fatal_stop(int code, int label);
  // The stop after "*Break*": every channel closed, the key wait. Throws ProgramEnded.
  [[noreturn]] void break_stop();

  // The location the fatal stop shows for a step label.
  static std::string location_of(int label);

 private:
  // Returns when the failed operation is to run again.
  void handle(int code, int label);
  void wait_before_return();

  Console& console_;
  Channels& channels_;
  std::string& file_name_;
  bool interactive_;
  bool installed_ = false;
  bool active_ = false;
};

}  // namespace scribo
