// The PC's error codes, the exception that carries one to the error trap, and each code's message
// and trap prompt.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace scribo {

// Every failing operation raises its numbered code instead of returning a failure. Only the error
// trap catches it.
class ErrorRaised : public std::exception {
 public:
  explicit ErrorRaised(int code) noexcept : code_(code) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return "error code raised"; }

 private:
  int code_;
};

[[noreturn]] inline void raise_error(int code) {
  throw ErrorRaised(code);
}

// Ctrl+C or Ctrl+Break while an answer is typed: the line input has already written "*Break*";
// the program stops without entering the error trap.
class BreakRequested : public std::exception {
 public:
  const char* what() const noexcept override { return "break"; }
};

// Error codes raised by the console, files, devices and arithmetic. Each one's message and trap
// prompt are its row of the table in error_code.cc.
namespace code {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace code

// What the error trap asks when it meets a code the user can put right: the prompt, whether
// "? " follows it, and whether the answer replaces the file name.
struct TrapPrompt {
  std::string_view text;
  bool question_mark = false;
  bool new_file_name = false;
};

// The message the fatal stop shows for a code; "Unprintable error" for a code without one.
std::string error_message(int code);

// The trap's prompt for a code, or null when the code always ends the program.
const TrapPrompt* trap_prompt(int code);

}  // namespace scribo
