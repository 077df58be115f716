// The colour mode of a terminal, and the table of what each terminal family does beyond or
// against its terminfo entry.

#include "terminal/terminal_profile.h"

#include <cstring>
#include <optional>

#include "terminal/named_keys.h"

namespace scribo {
namespace {

// What a family of terminals, known by the prefix of TERM, does that its entry does not say.
// A stock xterm and mlterm send Alt+a as the byte 0xE1 unless asked otherwise; kitty calls
// itself xterm but sends Esc already, complains of the request, takes a cursor colour and its
// reset that its entry does not mention, and has a keyboard protocol of its own, which foot
// shares. rxvt-unicode and mlterm send the keypad's editing keys in keypad-transmit mode as the
// keypad's digits in application mode, where xterm and st keep those for the digits; in
// rxvt-unicode DECSCUSR 0 is a blinking block and its own cursor the steady block. The Linux
// console reads DECSCUSR as garbage and has a cursor sequence of its own. Every other terminal
// is taken as its entry describes it; one that terminfo does not know is drawn as an xterm,
// and asked for Alt as Esc as an xterm is.
struct FamilyQuirks {
  const char* prefix;
  bool meta_sends_escape = false;
  KeyReports key_reports = KeyReports::kLegacy;
  bool keypad_editing_keys = false;
  int own_cursor_style = 0;
  bool cursor_colour = false;
  std::optional<CursorShapes> cursor_shapes = std::nullopt;  // none: as the entry has it
};

constexpr FamilyQuirks kFamilies[] = {
    {.prefix = "xterm-kitty", .key_reports = KeyReports::kKittyKeyboard, .cursor_colour = true},
    {.prefix = "xterm", .meta_sends_escape = true, .key_reports = KeyReports::kModifyOtherKeys},
    {.prefix = "mlterm", .meta_sends_escape = true, .keypad_editing_keys = true},
    {.prefix = "rxvt", .keypad_editing_keys = true, .own_cursor_style = 2},
    {.prefix = "foot", .key_reports = KeyReports::kKittyKeyboard},
    {.prefix = "linux", .cursor_shapes = CursorShapes::kLinuxConsole},
};

constexpr FamilyQuirks kUnknown = {.prefix = "", .meta_sends_escape = true};

// The family of `term` by the first prefix it starts with; a terminal of no family has no
// quirks, unless terminfo does not know it (`described` false).
FamilyQuirks family_of(const char* term, bool described) {
  if (term != nullptr) {
    for (const FamilyQuirks& family : kFamilies) {
      if (std::strncmp(term, family.prefix, std::strlen(family.prefix)) == 0) return family;
    }
  }
  return described ? FamilyQuirks{.prefix = ""} : kUnknown;
}

// The keypad's editing keys in keypad-transmit mode where they come as its application-mode
// sequences: the final byte of each `SS3` and the key.
constexpr std::pair<char, KeyName> kKeypadEditingKeys[] = {
    {'p', KeyName::kIns},  {'n', KeyName::kDel},  {'q', KeyName::kEnd},    {'r', KeyName::kDown},
    {'s', KeyName::kPgDn}, {'t', KeyName::kLeft}, {'u', KeyName::kCentre}, {'v', KeyName::kRight},
    {'w', KeyName::kHome}, {'x', KeyName::kUp},   {'y', KeyName::kPgUp},
};

}  // namespace

ColourMode colour_mode(const char* colorterm, int colours) {
  const bool direct = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                               std::strcmp(colorterm, "24bit") == 0);
  if (colours >= 0 && colours < 8) return ColourMode::kMonochrome;
  if (direct) return ColourMode::kTrueColour;
  if (colours >= 256) return ColourMode::k256;
  if (colours >= 16) return ColourMode::k16;
  return ColourMode::k8;
}

void add_family_quirks(const char* term, bool described, TerminalProfile& profile) {
  const FamilyQuirks family = family_of(term, described);
  profile.meta_sends_escape = family.meta_sends_escape;
  profile.key_reports = family.key_reports;
  profile.own_cursor_style = family.own_cursor_style;
  profile.cursor_colour = profile.cursor_colour || family.cursor_colour;
  if (family.cursor_shapes) profile.cursor_shapes = *family.cursor_shapes;
  profile.ask_cursor_style = profile.cursor_shapes == CursorShapes::kDecscusr;
  if (family.keypad_editing_keys) {
    for (const auto& [final, key] : kKeypadEditingKeys) {
      profile.keys.emplace_back(std::string("\x1bO") + final, pc_key(key, 0));
    }
  }
}

}  // namespace scribo
