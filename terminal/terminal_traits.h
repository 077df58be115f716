// What a terminal can do, as far as drawing cares: its colours, scroll region and cursor shapes.
#pragma once

#include <string>

#include "pc/palette.h"

namespace scribo {

// How the cursor's shape is set: DECSCUSR (`CSI n SP q`), or the Linux console's own
// `CSI ? n c`.
enum class CursorShapes : unsigned char { kDecscusr, kLinuxConsole };

// How the terminal is asked to report the keys that legacy terminals send alike (Ctrl+Enter
// as Enter): not at all, by xterm's modifyOtherKeys, or by the kitty keyboard protocol's
// disambiguate flag.
enum class KeyReports : unsigned char { kLegacy, kModifyOtherKeys, kKittyKeyboard };

// What the terminal at hand can do, as far as drawing cares.
struct TerminalTraits {
  ColourMode colours = ColourMode::k8;
  bool scroll_region = true;  // DECSTBM: the text window scrolls in place
  CursorShapes cursor_shapes = CursorShapes::kDecscusr;
  // xterm's metaSendsEscape (`CSI ? 1036 h`), saved and restored around the run, so that Alt
  // arrives as Esc followed by the key.
  bool meta_sends_escape = false;
  KeyReports key_reports = KeyReports::kLegacy;
  // The terminal's keypad-transmit mode and its end (terminfo's smkx, rmkx): sent at every
  // take-over and hand-back, so that the keys send what the entry describes.
  std::string keypad_on, keypad_off;
  // The cursor is drawn in the text grey while the run shows it (OSC 12), reset at the end.
  bool cursor_colour = false;
  // The terminal is asked for its cursor style at start (DECRQSS), to restore exactly that.
  bool ask_cursor_style = false;
  int own_cursor_style = 0;  // restored when the terminal does not say its own style
};

// What `term` (null when unset) is asked for at the start of a run, by the first rule of one
// table whose prefix it starts with: Alt as Esc followed by the key for the terminals that
// send Alt as a set eighth bit unless asked and take the request, and the key reports that
// tell Ctrl+Enter from Enter where the terminal offers them; and how its keypad reads.
struct TerminalRequests {
  bool meta_sends_escape = false;
  KeyReports key_reports = KeyReports::kLegacy;
  // In keypad-transmit mode the keypad's keys with Num Lock off arrive as `SS3 p` to `SS3 y`
  // and `SS3 n` (Ins to PgUp, Del), while with Num Lock on they type their digits as they are.
  bool keypad_editing_keys = false;
  // The cursor style restored where the terminal does not answer for its own: DECSCUSR 0, but
  // in rxvt-unicode 0 is a blinking block and its own the steady block.
  int own_cursor_style = 0;
};
TerminalRequests terminal_requests(const char* term);

// The traits from what the environment and the terminfo entry say: `colorterm` and `term` are
// the variables (null when unset), `colours` terminfo's colour count (negative when unknown),
// `has_scroll_region` whether it knows a scroll region.
TerminalTraits choose_traits(const char* colorterm, const char* term, int colours,
                             bool has_scroll_region);

}  // namespace scribo
