// The main flow: each step of it under the error trap, file after file, and the run on a host.

#include "flow/main_flow.h"

#include <string>

#include "analysis/destination.h"
#include "analysis/report.h"
#include "analysis/scanner.h"
#include "analysis/text_tally.h"
#include "devices/channels.h"
#include "flow/disk_prompt.h"
#include "flow/title_screen.h"
#include "host/console_host.h"
#include "host/host_files.h"
#include "host/printer_port.h"
#include "numbers/numbers.h"
#include "screen/console.h"
#include "screen/framed_prompts.h"
#include "screen/line_input.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {
namespace {

// The program's variables: all zero or empty at the start and after every reset.
struct ProgramState {
  std::string file_name;
  std::string prefix;  // the drive-and-directory answer
  TextTally tally;
  std::string destination_key;
  std::string another_file_key;
  Number reader_index = 0;
};

// One file, from the file prompts to the another-file question; true when another follows.
bool analyse_one_file(Console& console, Channels& channels, ErrorTrap& trap, ProgramState& state) {
  trap.run(step::kFileNamePrompt, [&] {
    console.clear_screen();
    console.locate(12, 30);
    state.file_name = read_answer(console, "File name:", true);
  });
  trap.run(step::kPrefixPrompt, [&] {
    console.locate(14, 30);
    state.prefix = read_answer(console, "Drive\\path:", true);
  });
  insert_disk_prompt(console, trap);
  trap.run(step::kScanStart, [&] { console.clear_screen(); });
  scan(console, channels, trap, state.prefix, state.file_name, state.tally);
  state.destination_key = choose_destination(console, channels, trap);
  report(console, channels, trap, state.tally, state.file_name, state.destination_key,
         state.reader_index);
  trap.run(step::kAnotherFileDraw, [&] { draw_another_file(console); });
  state.another_file_key = trap.run(step::kAnotherFileKey, [&] { return wait_for_key(console); });
  return state.another_file_key == "Y" || state.another_file_key == "y";
}

}  // namespace

int run_program(Console& console, Channels& channels, bool interactive) {
  ProgramState state;
  ErrorTrap trap(console, channels, state.file_name, interactive);
  try {
    trap.install();
    trap.run(step::kStartUp, [&] {
      console.set_text_mode(0);
      console.set_colours(7, 1);
      console.clear_screen();
    });
    show_title(console, trap);
    state.tally = TextTally{};
    while (analyse_one_file(console, channels, trap, state)) {
      trap.run(step::kReset, [&] { channels.close_all(); });
      state = ProgramState{};
      // The trap stays in force for every later file, so its prompts meet their failures too.
      trap.install();
    }
    trap.run(step::kEnd, [&] {
      console.clear_screen();
      channels.close_all();
    });
  } catch (const BreakRequested&) {
    try {
      trap.break_stop();
    } catch (const ProgramEnded&) {
    }
  } catch (const ProgramEnded&) {
  }
  console.finish();
  return 0;
}

int run_on_host(ConsoleHost& host, HostFileSystem& files, PrinterPorts& printers) {
  Console console(host.display(), host.line_keys(), host.poll_keys());
  Channels channels(console, files, printers, host.standard_output());
  return run_program(console, channels, host.interactive());
}

}  // namespace scribo
