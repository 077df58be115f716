// The output choice after a scan: the screen or the printer, and channel 1 opened on it.
#pragma once

#include <string>

namespace scribo {

class Console;
class Channels;
class ErrorTrap;

// Asks for the screen or the printer and opens channel 1 for output on "SCRN:" or "LPT1:".
// Returns the key that chose: "S", "s", "P" or "p".
std::string choose_destination(Console& console, Channels& channels, ErrorTrap& trap);

}  // namespace scribo
