// The title's frame, its lines revealed step by step, and the wait for the space bar.

#include "flow/title_screen.h"

#include <string_view>

#include "numbers/numbers.h"
#include "screen/console.h"
#include "screen/framed_prompts.h"
#include "trap/error_trap.h"
#include "trap/step_labels.h"

namespace scribo {
namespace {

struct TitleLine {
  int row;
  std::string_view text;
};

// The author and publisher notices are 38 and 40 characters with their blanks.
constexpr TitleLine kTitleLines[] = {
    {11, " SCRIBOMETRIX "},
    {13, "   Version 2.1  "},
    {16, " Written by the Scribometrix authors  "},
    {18, " Published by the Scribometrix project  "},
    {22, "  Press SpaceBar to continue    "},
};
static_assert(kTitleLines[2].text.size() == 38 && kTitleLines[3].text.size() == 40);

// The idle count between reveal steps, and the pause the host makes of it.
constexpr int kIdleCount = 40;
constexpr int kRevealPauseMs = 12;

// A counted loop over single-precision values: the limit test comes before every pass.
template <class Body>
void counted_loop(Extended start, Extended limit, Body&& body) {
  for (Number counter = store(start); compare_numbers(counter, limit) != Comparison::kGreater;
       counter = store(Extended(counter) + Extended(1.0f))) {
    body(counter);
  }
}

void draw_frame(Console& console) {
  console.locate(5, 12);
  draw_edge(console, box::kTopLeft, 54, box::kTopRight);
  console.line_end();
  const char side = box::kVertical;
  counted_loop(1.0f, 13.0f, [&](Number) {
    console.tab_to(12);
    console.put_text(std::string_view(&side, 1));
    console.tab_to(67);
    console.put_text(std::string_view(&side, 1));
    console.line_end();
  });
  console.locate(19, 12);
  draw_edge(console, box::kBottomLeft, 54, box::kBottomRight);
  console.line_end();
}

void reveal(Console& console, ErrorTrap& trap, const TitleLine& line) {
  Number half = 0;
  trap.run(step::kStartUp, [&] {
    const Number length = to_number(static_cast<int>(line.text.size()));
    half = store(Extended(length) / Extended(2.0f));
  });
  counted_loop(1.0f, half, [&](Number j) {
    trap.run(step::kTitleReveal, [&] {
      console.locate(line.row, round_to_integer(Extended(40.0f) - Extended(j)));
      const auto count = static_cast<std::size_t>(round_to_integer(j));
      console.put_text(line.text.substr(0, count));
      console.put_line(line.text.substr(line.text.size() - count));
      counted_loop(1.0f, static_cast<Number>(kIdleCount), [](Number) {});
      console.pause_ms(kRevealPauseMs);
    });
  });
}

}  // namespace

void show_title(Console& console, ErrorTrap& trap) {
  trap.run(step::kStartUp, [&] { draw_frame(console); });
  for (const TitleLine& line : kTitleLines) reveal(console, trap, line);
  trap.run(step::kTitleReveal, [&] {
    while (console.poll_key() != " ") {
    }
  });
}

}  // namespace scribo
