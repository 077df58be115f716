/*
 * Turns a runtime error code into either a prompt the user can answer or a final report that ends
 * the program. The handler looks the code up in a table of recoverable errors; a match asks for an
 * answer and returns, while the rest go to the fatal stop. Both the fatal stop and the break stop
 * close the channels, wait for a key when interactive, and leave by throwing ProgramEnded, so
 * callers must not expect them to return.
 */
#include "output/error_recovery.h"

#include <cstdio>
#include <string_view>

#include "console/channels.h"
#include "console/line_input.h"
#include "console/text_screen.h"

namespace scribo {
namespace {

constexpr std::string_view kModuleName = "SCRIBOMX";
// Reported as the line number when reading the answer to a trap prompt itself fails.
constexpr int kTrapPromptLabel = 65000;
constexpr int kStopPauseMs = 500;

struct TrapRow {
  int code;
  std::string_view prompt;
  bool question_mark;
  bool new_file_name;
};

// A code without a row here is fatal. Rows with new_file_name set store the answer in file_name_;
// for the others the answer is dropped.
constexpr TrapRow kTrapRows[] = {
    {24, "DEVICE NOT READY. FIX AND PRESS ENTER.", false, false},
    {25, "DEVICE NOT READY. FIX AND PRESS ENTER.", false, false},
    {27, "DEVICE NOT READY. FIX AND PRESS ENTER.", false, false},
    {53, "FILE NOT FOUND. NEW FILE NAME", true, true},
    {57, "BAD DISK. REPLACE AND PRESS ENTER.", false, false},
    {72, "BAD DISK. REPLACE AND PRESS ENTER.", false, false},
    {64, "BAD FILE NAME. NEW FILE NAME", true, true},
    {70, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.", false, false},
    {71, "DISK NOT READY. FIX AND PRESS ENTER.", false, false},
};

}  // namespace

std::string error_message(int code) {
  switch (code) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 11:
      return "Division by zero";
    case 14:
      return "Out of string space";
    case 24:
      return "Device timeout";
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

// Only the low 16 bits of the label are shown: 65000 gives 1A2F:FDE8.
std::string ErrorTrap::location_of(int label) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", 0x1A2Fu, static_cast<unsigned>(label) & 0xFFFFu);
  return text;
}

void ErrorTrap::handle(int code, int label) {
  // An error that arrives while a prompt is still being answered is fatal, which prevents nested
  // prompts.
  if (!installed_ || active_) fatal_stop(code, label);
  const TrapRow* row = nullptr;
  for (const TrapRow& r : kTrapRows) {
    if (r.code == code) row = &r;
  }
  // fatal_stop leaves by an exception, so row is not null beyond this point.
  if (row == nullptr) fatal_stop(code, label);
  active_ = true;
  std::string answer;
  try {
    answer = read_answer(console_, row->prompt, row->question_mark);
  } catch (const ErrorRaised& e) {
    fatal_stop(e.code(), kTrapPromptLabel);
  }
  if (row->new_file_name) file_name_ = answer;
  active_ = false;
}

void ErrorTrap::fatal_stop(int code, int label) {
  std::string report = error_message(code);
  report += " in line " + std::to_string(label) + " of module ";
  std::string name(kModuleName);
  name.resize(8, ' ');
  report += name + " at address " + location_of(label);
  console_.line_end();
  console_.put_text(report);
  console_.line_end();
  try {
    channels_.close_all();
  } catch (const ErrorRaised&) {
    // Closing is best effort here: the program is stopping for the first code already.
  }
  wait_before_return();
  throw ProgramEnded();
}

void ErrorTrap::break_stop() {
  try {
    channels_.close_all();
  } catch (const ErrorRaised&) {
  }
  wait_before_return();
  throw ProgramEnded();
}

void ErrorTrap::wait_before_return() {
  if (!interactive_) return;
  console_.line_end();
  console_.put_text("Hit any key to return to system");
  console_.pause_ms(kStopPauseMs);
  // Keys are discarded after the pause and just before the wait, so that one pressed earlier does
  // not end it.
  console_.discard_keys();
  console_.wait_any_key();
  console_.line_end();
}

}  // namespace scribo
