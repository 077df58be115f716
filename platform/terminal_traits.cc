// The traits chosen from the environment and a colour count.

#include "platform/terminal_traits.h"

#include <cstring>

namespace scribo {

TerminalTraits choose_traits(const char* colorterm, const char* term, int colours,
                             bool has_scroll_region) {
  TerminalTraits traits;
  const bool direct = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                               std::strcmp(colorterm, "24bit") == 0);
  if (direct) {
    traits.colours = ColourMode::kTrueColour;
  } else if (colours >= 256) {
    traits.colours = ColourMode::k256;
  } else if (colours >= 16) {
    traits.colours = ColourMode::k16;
  } else {
    traits.colours = ColourMode::k8;
  }
  traits.scroll_region = has_scroll_region;
  // The Linux console reads DECSCUSR as garbage; it has its own sequence.
  const bool linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  traits.cursor_shapes = linux_console ? CursorShapes::kLinuxConsole : CursorShapes::kDecscusr;
  // A stock xterm sends Alt+a as the byte 0xE1 unless asked otherwise; the terminals that call
  // themselves xterm take the request or ignore it.
  traits.meta_sends_escape = term != nullptr && std::strncmp(term, "xterm", 5) == 0;
  return traits;
}

}  // namespace scribo
