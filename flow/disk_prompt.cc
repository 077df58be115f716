// The insert-disk box and its wait for Enter.

#include "flow/disk_prompt.h"

#include "screen/console.h"
#include "screen/framed_prompts.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {

// Draws a framed message one row at a time, then waits for Enter. Each row and the wait run as a
// separate step of the error trap under their own label.
void insert_disk_prompt(Console& console, ErrorTrap& trap) {
  constexpr int kLeft = 23;
  constexpr int kWidth = 33;
  trap.run(step::kDiskBoxGap, [&] { console.put_line(""); });
  trap.run(step::kDiskBoxTop, [&] {
    console.tab_to(kLeft);
    draw_edge(console, box::kTopLeft, kWidth, box::kTopRight);
    console.line_end();
  });
  trap.run(step::kDiskBoxText, [&] {
    console.tab_to(kLeft);
    put_char(console, box::kVertical);
    // The 30 characters fill columns 25 to 54 and the two blanks 55 and 56, so the side lands in
    // column 57, under the corner at 23 + 33 + 1.
    console.tab_to(25);
    console.put_text("Insert data disk - press enter");
    console.put_spaces(2);
    put_char(console, box::kVertical);
    console.line_end();
  });
  trap.run(step::kDiskBoxBottom, [&] {
    console.tab_to(kLeft);
    draw_edge(console, box::kBottomLeft, kWidth, box::kBottomRight);
    console.line_end();
  });
  trap.run(step::kDiskBoxWait, [&] { wait_for_enter(console); });
}

}  // namespace scribo
