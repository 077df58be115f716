#pragma once

#include <exception>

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

// Error codes raised by the console, files, devices and arithmetic.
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

}  // namespace scribo
