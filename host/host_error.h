// A refusal or failure of the host as its errno value, with what a printer says about itself.
#pragma once

#include <cerrno>
#include <exception>

namespace scribo {

// What a printer reports about itself after a failed write.
enum class PrinterCondition { kUnknown, kPaperOut, kOffLine, kFault };

// A refusal or failure of the host, as its errno value. The channel layer turns it into the
// error code of the operation that met it.
class HostError : public std::exception {
 public:
  explicit HostError(int error, PrinterCondition condition = PrinterCondition::kUnknown) noexcept
      : error_(error), condition_(condition) {}
  // A lookup that met a missing directory on the way to the file: ENOENT to the host, but a
  // missing path rather than a missing file to the user.
  static HostError missing_directory() noexcept {
    HostError e(ENOENT);
    e.directory_missing_ = true;
    return e;
  }

  int error() const noexcept { return error_; }
  PrinterCondition condition() const noexcept { return condition_; }
  bool directory_missing() const noexcept { return directory_missing_; }
  const char* what() const noexcept override { return "host error"; }

 private:
  int error_;
  PrinterCondition condition_;
  bool directory_missing_ = false;
};

}  // namespace scribo
