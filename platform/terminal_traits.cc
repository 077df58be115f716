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
  traits.meta_sends_escape = asks_meta_sends_escape(term);
  return traits;
}

bool asks_meta_sends_escape(const char* term) {
  // A stock xterm and mlterm send Alt+a as the byte 0xE1 unless asked otherwise; kitty calls
  // itself xterm but sends Esc already and complains of the request. The first prefix that
  // matches decides.
  struct Rule {
    const char* prefix;
    bool ask;
  };
  constexpr Rule kRules[] = {
      {"xterm-kitty", false},
      {"xterm", true},
      {"mlterm", true},
  };
  if (term == nullptr) return false;
  for (const Rule& rule : kRules) {
    if (std::strncmp(term, rule.prefix, std::strlen(rule.prefix)) == 0) return rule.ask;
  }
  return false;
}

}  // namespace scribo
