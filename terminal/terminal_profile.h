// One terminal as the program draws on it and reads its keys: what its terminfo entry says, and
// what its family does beyond or against its entry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pc/keys.h"
#include "pc/palette.h"

namespace scribo {

// How the cursor's shape is set: DECSCUSR (`CSI n SP q`), the Linux console's own
// `CSI ? n c`, or not at all (the terminal keeps its own shape).
enum class CursorShapes : unsigned char { kDecscusr, kLinuxConsole, kTerminalsOwn };

// How the terminal is asked to report the keys that legacy terminals send alike (Ctrl+Enter
// as Enter): not at all, by xterm's modifyOtherKeys, or by the kitty keyboard protocol's
// disambiguate flag.
enum class KeyReports : unsigned char { kLegacy, kModifyOtherKeys, kKittyKeyboard };

// The terminal at hand. The defaults are a terminal that nothing is known of.
struct TerminalProfile {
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
  // The cursor can be hidden and shown again (`CSI ? 25 l`, `CSI ? 25 h`); where it cannot, it
  // rests at the console cursor.
  bool hides_cursor = true;
  // Autowrap can be switched off for the run and on again (`CSI ? 7 l`, `CSI ? 7 h`).
  bool autowrap_modes = true;
  // The renditions used in monochrome (kBold, kUnderline, kBlink, kReverse).
  unsigned renditions = kAllRenditions;
  // The terminal can place the cursor anywhere; one that cannot (a dumb terminal) cannot show
  // the screen. A terminal without an entry is taken to be able to.
  bool addressable = true;
  // The key sequences the terminal sends besides the built-in table, and the PC keys they
  // stand for.
  std::vector<std::pair<std::string, Key>> keys;
};

// How colours are sent, from `colorterm` (the COLORTERM variable, null when unset) and the
// entry's colour count `colours` (negative when there is no entry). An entry with fewer than
// 8 colours has none, whatever COLORTERM says.
ColourMode colour_mode(const char* colorterm, int colours);

// Adds to `profile`, which holds what the entry of `term` (null when unset) says, what the
// terminal's family does beyond or against its entry: the requests made of it at the start of
// a run, the keys it sends that its entry does not name, and how its cursor is shaped.
// `described`: terminfo has an entry for `term`.
void add_family_quirks(const char* term, bool described, TerminalProfile& profile);

}  // namespace scribo
