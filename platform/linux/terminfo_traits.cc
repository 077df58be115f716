// The traits of a terminal as its terminfo entry describes it.

#include <cstdlib>

#include "platform/terminal_traits.h"

// term.h defines a macro for every capability name; it stays confined to this file.
#include <curses.h>
#include <term.h>

namespace scribo {

TerminalTraits detect_terminal_traits(int fd) {
  int colours = -1;
  bool scroll_region = true;  // every terminal worth drawing on has one
  int error = 0;
  if (setupterm(nullptr, fd, &error) == OK) {
    colours = tigetnum(const_cast<char*>("colors"));
    char* csr = tigetstr(const_cast<char*>("csr"));
    scroll_region = csr != nullptr && csr != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
  }
  return choose_traits(std::getenv("COLORTERM"), std::getenv("TERM"), colours, scroll_region);
}

}  // namespace scribo
