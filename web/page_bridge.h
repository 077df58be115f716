// The calls by which the program in its worker reaches the page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The program runs in a worker of the page; these reach the page through the worker's glue
// (worker_glue.js). The waits suspend the program (Asyncify) and leave the worker idle.
namespace scribo::page {

// Bytes for the page's terminal, as an xterm-compatible terminal gets them.
void write_terminal(std::string_view bytes);
// Everything printed on LPT1 since it opened, and the same as text to show (UTF-8); the channel
// has closed.
void printed(std::string_view bytes, std::string_view preview);
// The run is over; the page offers to run again.
void run_ended();
// The echo of a file has been drawn to its end: the page's screen readers are not to hear it.
void echo_ended();
// LPT1 has opened: the page says that it is printing until printed() comes.
void printer_opened();

// Suspends the program for about `ms` milliseconds.
void sleep_ms(int ms);

// What next_input() gives besides a count of key bytes.
inline constexpr int kNothingWaiting = -1;
inline constexpr int kBreak = -2;
// The oldest input the page has sent: key bytes (as many as fit in `into`; the rest stays
// waiting), Ctrl+Break, or nothing.
int next_input(std::span<std::uint8_t> into);
// Suspends the program until the page sends input; the page hears that the program waits.
void wait_for_input();

}  // namespace scribo::page
