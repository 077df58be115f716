// The boxes' frames and texts, and the waits for Enter or any key.

#include "screen/framed_prompts.h"

#include <string_view>

#include "screen/console.h"

namespace scribo {
namespace {

// A box whose top row is fixed: each row starts with `locate`.
template <class Middle>
void draw_box(Console& console, int top, int left, int width, Middle&& middle) {
  console.locate(top, left);
  draw_edge(console, box::kTopLeft, width, box::kTopRight);
  console.line_end();
  // The line end took the cursor away from the box's left column, so each row needs its own
  // locate.
  console.locate(top + 1, left);
  middle();
  console.line_end();
  console.locate(top + 2, left);
  draw_edge(console, box::kBottomLeft, width, box::kBottomRight);
  console.line_end();
}

}  // namespace

void put_char(Console& console, char c) {
  // An explicit length of 1 is needed because `c` has no terminating zero.
  console.put_text(std::string_view(&c, 1));
}

void draw_edge(Console& console, char left, int width, char right) {
  put_char(console, left);
  for (int i = 0; i < width; ++i) put_char(console, box::kHorizontal);
  put_char(console, right);
}

void draw_output_choice(Console& console) {
  // The width excludes the corners and must equal the text's 38 characters: the sides stand in
  // columns 20 and 59.
  draw_box(console, 11, 20, 38, [&] {
    put_char(console, box::kVertical);
    console.put_text(" Send output to [S]creen or [P]rinter ");
    put_char(console, box::kVertical);
  });
}

void draw_printer_ready(Console& console) {
  draw_box(console, 11, 23, 33, [&] {
    put_char(console, box::kVertical);
    // Left side in column 23 plus 33 inner columns puts the right side in column 57.
    console.tab_to(57);
    put_char(console, box::kVertical);
  });
  // Goes back into the finished box; the 31 characters fill columns 25 to 55, leaving a blank
  // inside each side.
  console.locate(12, 25);
  console.put_line("Turn on printer and press ENTER");
}

void draw_another_file(Console& console) {
  draw_box(console, 20, 26, 30, [&] {
    put_char(console, box::kVertical);
    console.put_text(" Proof read another file Y/N: ");
    put_char(console, box::kVertical);
  });
}

void wait_for_enter(Console& console) {
  // An empty key text also differs from "\r", so polling simply continues.
  while (console.poll_key() != "\r") {
  }
}

std::string wait_for_key(Console& console) {
  for (;;) {
    std::string key = console.poll_key();
    if (!key.empty()) return key;
  }
}

}  // namespace scribo
