#include "flow/disk_prompt.h"

#include "console/framed_prompts.h"
#include "console/text_screen.h"
#include "output/error_recovery.h"

namespace scribo {

void insert_disk_prompt(Console& console, ErrorTrap& trap) {
  constexpr int kLeft = 23;
  constexpr int kWidth = 33;
  trap.run(580, [&] { console.put_line(""); });
  trap.run(590, [&] {
    console.tab_to(kLeft);
    draw_edge(console, box::kTopLeft, kWidth, box::kTopRight);
    console.line_end();
  });
  trap.run(600, [&] {
    console.tab_to(kLeft);
    put_char(console, box::kVertical);
    console.tab_to(25);
    console.put_text("Insert data disk - press enter");
    console.put_spaces(2);
    put_char(console, box::kVertical);
    console.line_end();
  });
  trap.run(610, [&] {
    console.tab_to(kLeft);
    draw_edge(console, box::kBottomLeft, kWidth, box::kBottomRight);
    console.line_end();
  });
  trap.run(620, [&] { wait_for_enter(console); });
}

}  // namespace scribo
