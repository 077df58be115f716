// The trap's prompts and reruns, the fatal stop and the stop after a break.

#include "trap/error_trap.h"

#include <cstdio>
#include <string_view>

#include "devices/channels.h"
#include "screen/console.h"
#include "screen/line_input.h"
#include "trap/step_labels.h"

namespace scribo {
namespace {

constexpr std::string_view kModuleName = "SCRIBOMX";
constexpr int kStopPauseMs = 500;

}  // namespace

std::string ErrorTrap::location_of(int label) {
  char text[16];
  // Label 100 gives "1A2F:0064"; the mask keeps the second half at four digits.
  std::snprintf(text, sizeof text, "%04X:%04X", 0x1A2Fu, static_cast<unsigned>(label) & 0xFFFFu);
  return text;
}

// Returning makes run() repeat the operation. An error raised while a prompt is active, before
// install(), or with no prompt of its own goes to fatal_stop(), which never returns.
void ErrorTrap::handle(int code, int label) {
  if (!installed_ || active_) fatal_stop(code, label);
  const TrapPrompt* prompt = trap_prompt(code);
  if (prompt == nullptr) fatal_stop(code, label);
  active_ = true;
  std::string answer;
  try {
    answer = read_answer(console_, prompt->text, prompt->question_mark);
  } catch (const ErrorRaised& e) {
    fatal_stop(e.code(), step::kTrapPrompt);
  }
  // file_name_ refers to the caller's string, so the new name is in place before the rerun.
  if (prompt->new_file_name) file_name_ = answer;
  active_ = false;
}

void ErrorTrap::fatal_stop(int code, int label) {
  std::string report = error_message(code);
  report += " in line " + std::to_string(label) + " of module ";
  std::string name(kModuleName);
  // Pads or cuts the name to exactly eight characters.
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

// Unlike fatal_stop(), prints no error report; a failed close does not prevent the stop here
// either.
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
  // Keys typed before or during the pause are dropped, so that an earlier keystroke cannot dismiss
  // the message unread.
  console_.discard_keys();
  console_.wait_any_key();
  console_.line_end();
}

}  // namespace scribo
