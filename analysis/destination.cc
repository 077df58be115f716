// The output choice's keys and boxes, and the printer-ready prompt before LPT1 is opened.

#include "analysis/destination.h"

#include "devices/channels.h"
#include "screen/console.h"
#include "screen/framed_prompts.h"
#include "trap/error_trap.h"

namespace scribo {

std::string choose_destination(Console& console, Channels& channels, ErrorTrap& trap) {
  trap.run(410, [&] { console.clear_screen(); });
  trap.run(420, [&] { draw_output_choice(console); });
  for (;;) {
    std::string key = trap.run(440, [&] { return wait_for_key(console); });
    if (key == "S" || key == "s") {
      trap.run(450, [&] { channels.open_channel(1, "SCRN:", ChannelMode::kOutput); });
      return key;
    }
    if (key == "P" || key == "p") {
      trap.run(3000, [&] { console.clear_screen(); });
      trap.run(3010, [&] { draw_printer_ready(console); });
      trap.run(3030, [&] { wait_for_enter(console); });
      trap.run(3040, [&] { console.clear_screen(); });
      trap.run(3050, [&] {
        console.locate(12, 28);
        console.put_line("Please wait......Printing");
      });
      trap.run(460, [&] { channels.open_channel(1, "LPT1:", ChannelMode::kOutput); });
      return key;
    }
  }
}

}  // namespace scribo
