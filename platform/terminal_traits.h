// What a terminal can do, as far as drawing cares: its colours, scroll region and cursor shapes.
#pragma once

#include "platform/palette.h"

namespace scribo {

// How the cursor's shape is set: DECSCUSR (`CSI n SP q`), or the Linux console's own
// `CSI ? n c`.
enum class CursorShapes : unsigned char { kDecscusr, kLinuxConsole };

// What the terminal at hand can do, as far as drawing cares.
struct TerminalTraits {
  ColourMode colours = ColourMode::k8;
  bool scroll_region = true;  // DECSTBM: the text window scrolls in place
  CursorShapes cursor_shapes = CursorShapes::kDecscusr;
  // xterm's metaSendsEscape (`CSI ? 1036 h`), saved and restored around the run, so that Alt
  // arrives as Esc followed by the key.
  bool meta_sends_escape = false;
};

// The traits from what the environment and the terminfo entry say: `colorterm` and `term` are
// the variables (null when unset), `colours` terminfo's colour count (negative when unknown),
// `has_scroll_region` whether it knows a scroll region.
TerminalTraits choose_traits(const char* colorterm, const char* term, int colours,
                             bool has_scroll_region);

// The traits of the terminal on `fd`, looked up in terminfo under $TERM.
TerminalTraits detect_terminal_traits(int fd);

}  // namespace scribo
