#pragma once

#include "platform/palette.h"

namespace scribo {

// What the terminal at hand can do, as far as drawing cares.
struct TerminalTraits {
  ColourMode colours = ColourMode::k8;
  bool scroll_region = true;  // DECSTBM: the text window scrolls in place
  bool cursor_shapes = true;  // DECSCUSR
};

// The traits from what the environment and the terminfo entry say: `colorterm` and `term` are
// the variables (null when unset), `colours` terminfo's colour count (negative when unknown),
// `has_scroll_region` whether it knows a scroll region.
TerminalTraits choose_traits(const char* colorterm, const char* term, int colours,
                             bool has_scroll_region);

// The traits of the terminal on `fd`, looked up in terminfo under $TERM.
TerminalTraits detect_terminal_traits(int fd);

}  // namespace scribo
