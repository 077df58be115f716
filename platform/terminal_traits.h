#pragma once

#include <string>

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
  // The terminal's keypad-transmit mode and its end (terminfo's smkx, rmkx): sent at every
  // take-over and hand-back, so that the keys send what the entry describes.
  std::string keypad_on, keypad_off;
  // The cursor is drawn in the text grey while the run shows it (OSC 12), reset at the end.
  bool cursor_colour = false;
  // The terminal is asked for its cursor style at start (DECRQSS), to restore exactly that.
  bool ask_cursor_style = false;
};

// Whether `term` (null when unset) is asked to send Alt as Esc followed by the key: the
// terminals that send Alt as a set eighth bit unless asked, and take the request.
bool asks_meta_sends_escape(const char* term);

// The traits from what the environment and the terminfo entry say: `colorterm` and `term` are
// the variables (null when unset), `colours` terminfo's colour count (negative when unknown),
// `has_scroll_region` whether it knows a scroll region.
TerminalTraits choose_traits(const char* colorterm, const char* term, int colours,
                             bool has_scroll_region);

}  // namespace scribo
