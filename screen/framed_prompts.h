// The framed boxes the program draws and the key waits that go with them.
#pragma once

#include <string>

namespace scribo {

class Console;

// Box characters of code page 437.
namespace box {
inline constexpr char kTopLeft = static_cast<char>(201);
inline constexpr char kTopRight = static_cast<char>(187);
inline constexpr char kBottomLeft = static_cast<char>(200);
inline constexpr char kBottomRight = static_cast<char>(188);
inline constexpr char kHorizontal = static_cast<char>(205);
inline constexpr char kVertical = static_cast<char>(186);
}  // namespace box

// Writes one code page 437 character.
void put_char(Console& console, char c);
// Writes the corner, `width` horizontals and the other corner as single characters.
void draw_edge(Console& console, char left, int width, char right);

// " Send output to [S]creen or [P]rinter " at rows 11-13.
void draw_output_choice(Console& console);
// The printer-ready box at rows 11-13 with "Turn on printer and press ENTER" on row 12.
void draw_printer_ready(Console& console);
// " Proof read another file Y/N: " at rows 20-22, over what the screen shows.
void draw_another_file(Console& console);

// Waits for Enter, key after key; every other key text is discarded.
void wait_for_enter(Console& console);
// Waits key after key for a non-empty key text and returns it.
std::string wait_for_key(Console& console);

}  // namespace scribo
