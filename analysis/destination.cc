// The output choice's keys and boxes, and the printer-ready prompt before LPT1 is opened.

#include "analysis/destination.h"

#include "devices/channels.h"
#include "screen/console.h"
#include "screen/framed_prompts.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {

// Draws the choice once, then reads keys until S or P in either case picks a device. The screen
// opens channel 1 at once, while the printer first needs the ready prompt, Enter and a waiting
// message. Each step goes through the trap under its own label, and the key is returned with its
// case kept.
std::string choose_destination(Console& console, Channels& channels, ErrorTrap& trap) {
  trap.run(step::kChoiceClear, [&] { console.clear_screen(); });
  trap.run(step::kChoiceDraw, [&] { draw_output_choice(console); });
  // A key other than these four fails both tests and is simply read again, without redrawing the
  // prompt.
  for (;;) {
    std::string key = trap.run(step::kChoiceKey, [&] { return wait_for_key(console); });
    if (key == "S" || key == "s") {
      trap.run(step::kOpenScreen, [&] { channels.open_channel(1, "SCRN:", ChannelMode::kOutput); });
      return key;
    }
    if (key == "P" || key == "p") {
      trap.run(step::kPrinterReadyClear, [&] { console.clear_screen(); });
      trap.run(step::kPrinterReadyDraw, [&] { draw_printer_ready(console); });
      trap.run(step::kPrinterReadyWait, [&] { wait_for_enter(console); });
      trap.run(step::kPleaseWaitClear, [&] { console.clear_screen(); });
      trap.run(step::kPleaseWait, [&] {
        console.locate(12, 28);
        console.put_line("Please wait......Printing");
      });
      trap.run(step::kOpenPrinter,
               [&] { channels.open_channel(1, "LPT1:", ChannelMode::kOutput); });
      return key;
    }
  }
}

}  // namespace scribo
