// The traits chosen from the environment and a colour count.

#include "terminal/terminal_traits.h"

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
  const TerminalRequests requests = terminal_requests(term);
  traits.meta_sends_escape = requests.meta_sends_escape;
  traits.key_reports = requests.key_reports;
  traits.own_cursor_style = requests.own_cursor_style;
  return traits;
}

TerminalRequests terminal_requests(const char* term) {
  // A stock xterm and mlterm send Alt+a as the byte 0xE1 unless asked otherwise; kitty calls
  // itself xterm but sends Esc already, complains of the request, and has a keyboard protocol
  // of its own, which foot shares. Every other terminal is left as it is. rxvt-unicode and
  // mlterm send the keypad's editing keys in keypad-transmit mode as the keypad's digits in
  // application mode, where xterm and st keep those for the digits.
  struct Rule {
    const char* prefix;
    TerminalRequests requests;
  };
  constexpr Rule kRules[] = {
      {"xterm-kitty", {false, KeyReports::kKittyKeyboard}},
      {"xterm", {true, KeyReports::kModifyOtherKeys}},
      {"mlterm", {true, KeyReports::kLegacy, true}},
      {"rxvt", {false, KeyReports::kLegacy, true, 2}},
      {"foot", {false, KeyReports::kKittyKeyboard}},
  };
  if (term == nullptr) return {};
  for (const Rule& rule : kRules) {
    if (std::strncmp(term, rule.prefix, std::strlen(rule.prefix)) == 0) return rule.requests;
  }
  return {};
}

}  // namespace scribo
