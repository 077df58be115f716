// The profile of the terminal at hand, read from its terminfo entry.
#pragma once

#include "terminal/terminal_profile.h"

namespace scribo {

// The terminal `term` (null: unset), with `colorterm` the COLORTERM variable; terminfo is read
// for the terminal on `fd` (-1: none).
TerminalProfile describe_terminal(const char* term, const char* colorterm, int fd);

// The terminal on `fd` under $TERM and $COLORTERM.
TerminalProfile describe_terminal(int fd);

}  // namespace scribo
