// The table of every code's message and, where the user can put it right, its trap prompt.

#include "errors/error_code.h"

namespace scribo {
namespace {

// One row per code: its message and, for a code the user can put right, the trap's prompt.
struct ErrorCodeRow {
  int code;
  std::string_view message;
  // Null for a code without a trap prompt.
  const TrapPrompt* prompt = nullptr;
};

constexpr TrapPrompt kDeviceNotReadyPrompt{"DEVICE NOT READY. FIX AND PRESS ENTER."};
constexpr TrapPrompt kBadDiskPrompt{"BAD DISK. REPLACE AND PRESS ENTER."};
// The two prompts that ask for a new file name set both extra fields; the others leave them at
// their defaults.
constexpr TrapPrompt kFileNotFoundPrompt{"FILE NOT FOUND. NEW FILE NAME", true, true};
constexpr TrapPrompt kBadFileNamePrompt{"BAD FILE NAME. NEW FILE NAME", true, true};
constexpr TrapPrompt kWriteProtectedPrompt{"DISK WRITE PROTECTED. CHANGE AND PRESS ENTER."};
constexpr TrapPrompt kDiskNotReadyPrompt{"DISK NOT READY. FIX AND PRESS ENTER."};

// Rows are found by code, so their order is free. Several codes may share a prompt, as timeout,
// fault and out of paper do.
constexpr ErrorCodeRow kErrorCodes[] = {
    {code::kIllegalFunctionCall, "Illegal function call"},
    {code::kOverflow, "Overflow"},
    {code::kOutOfMemory, "Out of memory"},
    {code::kDivisionByZero, "Division by zero"},
    {code::kOutOfStringSpace, "Out of string space"},
    {code::kDeviceTimeout, "Device timeout", &kDeviceNotReadyPrompt},
    {code::kDeviceFault, "Device fault", &kDeviceNotReadyPrompt},
    {code::kOutOfPaper, "Out of paper", &kDeviceNotReadyPrompt},
    {code::kBadFileNameOrNumber, "Bad file name or number"},
    {code::kFileNotFound, "File not found", &kFileNotFoundPrompt},
    {code::kBadFileMode, "Bad file mode"},
    {code::kFileAlreadyOpen, "File already open"},
    {code::kDeviceIoError, "Device I/O error", &kBadDiskPrompt},
    {code::kInputPastEnd, "Input past end of file"},
    {code::kBadFileName, "Bad file name", &kBadFileNamePrompt},
    {code::kDeviceUnavailable, "Device unavailable"},
    {code::kPermissionDenied, "Permission denied", &kWriteProtectedPrompt},
    {code::kDiskNotReady, "Disk not ready", &kDiskNotReadyPrompt},
    {code::kDiskMediaError, "Disk-media error", &kBadDiskPrompt},
    {code::kPathFileAccessError, "Path/File access error"},
    {code::kPathNotFound, "Path not found"},
};

// Each row meets itself once in the inner loop, so a count of 2 or more means a repeated code.
constexpr bool each_code_once() {
  for (const ErrorCodeRow& a : kErrorCodes) {
    int seen = 0;
    for (const ErrorCodeRow& b : kErrorCodes) seen += a.code == b.code;
    if (seen != 1) return false;
  }
  return true;
}
// A duplicate row stops the build; otherwise row_of would silently return the first one. A code
// that has no row is not caught here.
static_assert(each_code_once(), "one row per error code");

// Returns a pointer into the constant table, valid for the whole run, or null for a code not
// listed.
const ErrorCodeRow* row_of(int code) {
  for (const ErrorCodeRow& row : kErrorCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

// Any number may be passed: one without a row gets the fallback text.
std::string error_message(int code) {
  const ErrorCodeRow* row = row_of(code);
  return std::string(row != nullptr ? row->message : "Unprintable error");
}

// Null has two sources, an unknown code and a known one without a prompt, and the caller can't
// tell them apart.
const TrapPrompt* trap_prompt(int code) {
  const ErrorCodeRow* row = row_of(code);
  return row != nullptr ? row->prompt : nullptr;
}

}  // namespace scribo
