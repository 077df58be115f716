#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pc/keys.h"
#include "terminal/terminal_traits.h"

namespace scribo {

// A terminal as its terminfo entry describes it.
struct TerminalDescription {
  TerminalTraits traits;
  // The entry can place the cursor anywhere; one that cannot (a dumb terminal) cannot show
  // the screen. A terminal without an entry is taken to be able to.
  bool addressable = true;
  // The key sequences the entry names and the PC keys they stand for.
  std::vector<std::pair<std::string, Key>> keys;
};

// The terminal `term` (null: unset), with `colorterm` the COLORTERM variable; terminfo is read
// for the terminal on `fd` (-1: none).
TerminalDescription describe_terminal(const char* term, const char* colorterm, int fd);

// The terminal on `fd` under $TERM and $COLORTERM.
TerminalDescription describe_terminal(int fd);

}  // namespace scribo
