#pragma once

namespace scribo {

class Console;
class Channels;

// The whole run, from the title to the end; returns the exit status (always 0). `interactive`:
// standard input and output are both the terminal, so the stops wait for a key.
int run_program(Console& console, Channels& channels, bool interactive);

}  // namespace scribo
