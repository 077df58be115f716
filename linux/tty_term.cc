// A terminal's profile as its terminfo entry describes it: colours, scroll region, keypad mode,
// cursor colour and keys, with its family's quirks added.

#include "linux/tty_term.h"

#include <algorithm>
#include <cstdlib>

#include "terminal/named_keys.h"

// term.h defines a macro for every capability name; it stays confined to this file.
#include <curses.h>
#include <term.h>

namespace scribo {
namespace {

// A string capability of the entry set up last; empty when it has none.
std::string capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// The key capabilities, standard and extended, and the keys they name.
struct KeyCapability {
  const char* name;
  KeyName key;
  int modifiers;
};

constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", KeyName::kUp, 0},          {"kcud1", KeyName::kDown, 0},
    {"kcub1", KeyName::kLeft, 0},        {"kcuf1", KeyName::kRight, 0},
    {"khome", KeyName::kHome, 0},        {"kend", KeyName::kEnd, 0},
    {"kpp", KeyName::kPgUp, 0},          {"knp", KeyName::kPgDn, 0},
    {"kich1", KeyName::kIns, 0},         {"kdch1", KeyName::kDel, 0},
    {"kcbt", KeyName::kBackTab, 0},      {"kent", KeyName::kEnter, 0},
    {"kLFT", KeyName::kLeft, kModShift}, {"kRIT", KeyName::kRight, kModShift},
    {"kHOM", KeyName::kHome, kModShift}, {"kEND", KeyName::kEnd, kModShift},
    {"kPRV", KeyName::kPgUp, kModShift}, {"kNXT", KeyName::kPgDn, kModShift},
    {"kIC", KeyName::kIns, kModShift},   {"kDC", KeyName::kDel, kModShift},
    {"kUP", KeyName::kUp, kModShift},    {"kDN", KeyName::kDown, kModShift},
};

// The extended names of the cursor block with a modifier: the name, then the modifier
// parameter 3 to 7 (Alt, Shift+Alt, Ctrl, Ctrl+Shift, Ctrl+Alt).
constexpr std::pair<const char*, KeyName> kModifiedKeys[] = {
    {"kUP", KeyName::kUp},     {"kDN", KeyName::kDown},  {"kLFT", KeyName::kLeft},
    {"kRIT", KeyName::kRight}, {"kHOM", KeyName::kHome}, {"kEND", KeyName::kEnd},
    {"kPRV", KeyName::kPgUp},  {"kNXT", KeyName::kPgDn}, {"kIC", KeyName::kIns},
    {"kDC", KeyName::kDel},
};

// Only sequences that start with Esc and say more than Esc alone: a terminal that names a
// control byte or a character as a key would change what typing means.
void add_key(std::vector<std::pair<std::string, Key>>& keys, const std::string& sequence, Key key) {
  if (sequence.size() >= 2 && sequence[0] == '\x1b') keys.emplace_back(sequence, key);
}

std::vector<std::pair<std::string, Key>> entry_keys() {
  std::vector<std::pair<std::string, Key>> keys;
  for (const KeyCapability& k : kKeyCapabilities) {
    add_key(keys, capability(k.name), pc_key(k.key, k.modifiers));
  }
  // F13 and beyond mean Shift+F1 in one terminal and Shift+F3 in another: left to the
  // built-in decoding.
  for (int n = 1; n <= 12; ++n) {
    add_key(keys, capability(("kf" + std::to_string(n)).c_str()), pc_key(function_key(n), 0));
  }
  for (const auto& [name, key] : kModifiedKeys) {
    for (int parameter = 3; parameter <= 7; ++parameter) {
      const std::string cap = std::string(name) + std::to_string(parameter);
      add_key(keys, capability(cap.c_str()), pc_key(key, parameter - 1));
    }
  }
  return keys;
}

// What an entry without colours offers. It describes a plainer terminal than the xterm-like
// ones whose entries leave out what they all do (autowrap modes, cursor styles): it is sent
// only what its entry names.
void only_what_the_entry_offers(TerminalProfile& profile) {
  const auto has = [](const char* name) { return !capability(name).empty(); };
  profile.hides_cursor = has("civis") && has("cnorm");
  profile.autowrap_modes = has("rmam") && has("smam");
  if (!has("Ss")) profile.cursor_shapes = CursorShapes::kTerminalsOwn;
  profile.renditions = (has("bold") ? kBold : 0) | (has("smul") ? kUnderline : 0) |
                       (has("blink") ? kBlink : 0) | (has("rev") ? kReverse : 0);
}

}  // namespace

TerminalProfile describe_terminal(const char* term, const char* colorterm, int fd) {
  TerminalProfile profile;
  int error = 0;
  const bool described = term != nullptr && *term != '\0' && setupterm(term, fd, &error) == OK;
  // An entry without the capability has no colours; a terminal without an entry is an xterm.
  profile.colours =
      colour_mode(colorterm, described ? std::max(tigetnum(const_cast<char*>("colors")), 0) : -1);
  if (described) {
    if (profile.colours == ColourMode::kMonochrome) only_what_the_entry_offers(profile);
    profile.scroll_region = !capability("csr").empty();
    profile.addressable = !capability("cup").empty();
    profile.keypad_on = capability("smkx");
    profile.keypad_off = capability("rmkx");
    // Set only where it can be reset: rxvt-unicode takes OSC 12 but neither resets it (OSC
    // 112) nor says what it was, so its user's own cursor colour would be lost.
    profile.cursor_colour = !capability("Cs").empty() && !capability("Cr").empty();
    profile.keys = entry_keys();
    del_curterm(cur_term);
  }
  add_family_quirks(term, described, profile);
  return profile;
}

TerminalProfile describe_terminal(int fd) {
  return describe_terminal(std::getenv("TERM"), std::getenv("COLORTERM"), fd);
}

}  // namespace scribo
