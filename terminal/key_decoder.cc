// The escape sequences and UTF-8 text of the terminals the program meets, each taken to its PC key.

#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "pc/cp437.h"
#include "pc/key_codes.h"
#include "terminal/named_keys.h"

namespace scribo {
namespace {

constexpr std::uint8_t kEsc = control::kEscape;

using enum KeyName;
constexpr int kShift = kModShift, kAlt = kModAlt, kCtrl = kModCtrl, kMeta = kModMeta;

// `CSI n ~` (and rxvt's `CSI n ^`, `CSI n $`, `CSI n @`): the VT220 numbers. rxvt and the Linux
// console send Shift+F3 to Shift+F10 as F13 to F20.
struct TildeKey {
  std::uint8_t number;
  KeyName key;
  std::uint8_t mods;
};

constexpr TildeKey kTildeKeys[] = {
    {1, kHome, 0},     {2, kIns, 0},      {3, kDel, 0},       {4, kEnd, 0},      {5, kPgUp, 0},
    {6, kPgDn, 0},     {7, kHome, 0},     {8, kEnd, 0},       {11, kF1, 0},      {12, kF2, 0},
    {13, kF3, 0},      {14, kF4, 0},      {15, kF5, 0},       {17, kF6, 0},      {18, kF7, 0},
    {19, kF8, 0},      {20, kF9, 0},      {21, kF10, 0},      {23, kF11, 0},     {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift},  {29, kF6, kShift}, {31, kF7, kShift},
    {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// Final bytes of `CSI` and `SS3` key sequences: the key, and the modifiers it is held with
// after each introducer, or kNotSent where that introducer never ends with the byte. rxvt sends
// the arrows with Shift as `CSI a` to `CSI d`, and with Ctrl as `SS3 a` to `SS3 d`.
constexpr std::uint8_t kNotSent = 0xFF;

struct FinalKey {
  std::uint8_t final;
  KeyName key;
  std::uint8_t csi_mods, ss3_mods;
};

constexpr FinalKey kFinalKeys[] = {
    {'A', kUp, 0, 0},
    {'B', kDown, 0, 0},
    {'C', kRight, 0, 0},
    {'D', kLeft, 0, 0},
    {'H', kHome, 0, 0},
    {'F', kEnd, 0, 0},
    {'E', kCentre, 0, 0},
    {'G', kCentre, 0, kNotSent},
    {'P', kF1, 0, 0},
    {'Q', kF2, 0, 0},
    {'R', kF3, 0, 0},
    {'S', kF4, 0, 0},
    {'Z', kBackTab, 0, kNotSent},
    {'a', kUp, kShift, kCtrl},
    {'b', kDown, kShift, kCtrl},
    {'c', kRight, kShift, kCtrl},
    {'d', kLeft, kShift, kCtrl},
};

// The key that `final` ends after `CSI` (or after `SS3`), held with `mods` besides what the
// byte itself says; none when the introducer never ends with it.
std::optional<Key> final_key(std::uint8_t final, bool ss3, int mods) {
  for (const FinalKey& f : kFinalKeys) {
    if (f.final != final) continue;
    const std::uint8_t own = ss3 ? f.ss3_mods : f.csi_mods;
    if (own == kNotSent) return std::nullopt;
    return pc_key(f.key, mods | own);
  }
  return std::nullopt;
}

// `SS3` from the numeric keypad in application mode: the character each key types.
struct KeypadKey {
  std::uint8_t final;
  char typed;
};

constexpr KeypadKey kKeypadKeys[] = {
    {'M', '\r'}, {'I', '\t'}, {' ', ' '}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','},
    {'m', '-'},  {'n', '.'},  {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},  {'u', '5'},  {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Alt with a letter, A to Z: the PC codes run along the keyboard's letter rows Q-P, A-L and Z-M.
constexpr std::array<std::uint8_t, 26> kAltLetters = [] {
  std::array<std::uint8_t, 26> codes{};
  const std::pair<std::string_view, std::uint8_t> rows[] = {{"QWERTYUIOP", extended::kAltQ},
                                                            {"ASDFGHJKL", extended::kAltA},
                                                            {"ZXCVBNM", extended::kAltZ}};
  for (const auto& [row, first] : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      codes[static_cast<std::size_t>(row[i] - 'A')] = static_cast<std::uint8_t>(first + i);
    }
  }
  return codes;
}();

constexpr DecodedKey need_more() {
  return {};
}
constexpr DecodedKey give(std::size_t consumed, Key key) {
  return {consumed, key};
}
constexpr DecodedKey swallow(std::size_t consumed) {
  return {consumed, std::nullopt};
}

Key named_key(KeyName key, int mods) {
  return pc_key(key, mods);
}

// Alt with the key that types `c`: the letters, digits, minus and equals have PC codes.
Key alt_key(char32_t c) {
  if (c >= 'a' && c <= 'z') return Key::extended(kAltLetters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Key::extended(kAltLetters[c - 'A']);
  if (c >= '1' && c <= '9') {
    return Key::extended(static_cast<std::uint8_t>(extended::kAlt1 + (c - '1')));
  }
  if (c == '0') return Key::extended(extended::kAlt0);
  if (c == '-') return Key::extended(extended::kAltMinus);
  if (c == '=') return Key::extended(extended::kAltEquals);
  if (c == ' ') return Key::character(' ');  // the PC types a blank for Alt+Space
  return Key::silent();
}

// A key named by its Unicode code point with modifiers (`CSI code;mods u`, `CSI 27;mods;code ~`).
Key character_key(std::uint32_t c, int mods) {
  // Print Screen, a key of the private range that only names keys with no text: with Ctrl alone
  // it is the PC's Ctrl+PrtSc.
  constexpr std::uint32_t kPrintScreen = 57361;
  if (c == kPrintScreen) {
    return (mods & kCtrl) && !(mods & (kAlt | kMeta)) ? Key::extended(extended::kCtrlPrtSc)
                                                      : Key::silent();
  }
  if (const std::optional<KeypadMeaning> keypad = kitty_keypad_key(c)) {
    if (keypad->typed == 0) return named_key(keypad->key, mods);
    c = static_cast<std::uint8_t>(keypad->typed);
  }
  if (mods & (kAlt | kMeta)) return alt_key(c);
  if (mods & kCtrl) {
    if (c >= 'a' && c <= 'z') return Key::character(static_cast<std::uint8_t>(c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return Key::character(static_cast<std::uint8_t>(c - 'A' + 1));
    switch (c) {
      case '2':
      case '@':
      case ' ':
        return Key::extended(extended::kCtrl2);
      case '\r':
        return Key::character(control::kLineFeed);
      case '[':
        return Key::character(ctrl('['));
      case '\\':
        return Key::character(ctrl('\\'));
      case ']':
        return Key::character(ctrl(']'));
      case '6':
      case '^':
        return Key::character(ctrl('^'));
      case '-':
      case '_':
        return Key::character(ctrl('_'));
      case 8:
      case 127:
        return Key::character(kCtrlBackspaceCode);
      default:
        return Key::silent();
    }
  }
  switch (c) {
    case '\r':
      return Key::character(control::kCarriageReturn);
    case kEsc:
      return Key::character(control::kEscape);
    case '\t':
      return (mods & kShift) ? Key::extended(extended::kShiftTab) : Key::character(control::kTab);
    case 8:
    case 127:
      return Key::character(control::kBackspace);
    default:
      break;
  }
  if (c == 0 || c > 0x10FFFF) return Key::silent();
  const std::optional<std::uint8_t> code = unicode_to_cp437(c);
  if (!code || *code == 0) return Key::silent();
  return Key::character(*code);
}

// A UTF-8 sequence; one byte that cannot start or continue one is swallowed.
DecodedKey utf8(std::span<const std::uint8_t> b, bool complete) {
  const std::uint8_t lead = b[0];
  std::size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return swallow(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= b.size()) return complete ? swallow(i) : need_more();
    if ((b[i] & 0xC0) != 0x80) return swallow(i);
    cp = (cp << 6) | (b[i] & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return swallow(length);
  const std::optional<std::uint8_t> code = unicode_to_cp437(cp);
  if (!code || *code == 0) return swallow(length);
  return give(length, Key::character(*code));
}

constexpr std::size_t kMaxParams = 4;

struct Params {
  std::uint32_t value[kMaxParams] = {};
  bool given[kMaxParams] = {};
  std::size_t count = 0;
  bool private_marker = false;
};

// Parameters `n;n:sub;...`: only the first number of each group counts.
Params parse_params(std::span<const std::uint8_t> p) {
  Params out;
  if (!p.empty() && p[0] >= '<' && p[0] <= '?') {
    out.private_marker = true;
    return out;
  }
  std::size_t group = 0;
  bool in_sub = false;
  for (std::uint8_t c : p) {
    if (c == ';') {
      ++group;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub && group < kMaxParams) {
      out.value[group] = std::min<std::uint32_t>(out.value[group] * 10 + (c - '0'), 0x200000);
      out.given[group] = true;
    }
  }
  out.count = p.empty() ? 0 : std::min(group + 1, kMaxParams);
  return out;
}

int modifiers(const Params& p, std::size_t index) {
  if (index >= p.count || !p.given[index] || p.value[index] < 1) return 0;
  return static_cast<int>((p.value[index] - 1) & 15);
}

// The key of a complete CSI sequence; none for a sequence that is no key.
std::optional<Key> csi_key(const Params& p, std::uint8_t final, int extra) {
  if (p.private_marker) return std::nullopt;  // mouse reports, replies
  const int mods = modifiers(p, 1) | extra;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const int implied = final == '^'   ? kCtrl
                          : final == '$' ? kShift
                          : final == '@' ? kCtrl | kShift
                                         : 0;
      if (final == '~' && p.value[0] == 27 && p.count >= 3) {
        return character_key(p.value[2], modifiers(p, 1) | extra);  // xterm modifyOtherKeys
      }
      for (const TildeKey& t : kTildeKeys) {
        if (t.number == p.value[0]) return named_key(t.key, mods | implied | t.mods);
      }
      return std::nullopt;
    }
    case 'u':
      return character_key(p.value[0], mods);
    default:
      return final_key(final, false, mods);
  }
}

bool is_final(std::uint8_t c) {
  return (c >= 0x40 && c <= 0x7E) || c == '$';  // rxvt ends Shift forms with '$'
}

// `ESC [` at `at`: parameters, intermediates, one final byte.
DecodedKey csi(std::span<const std::uint8_t> b, std::size_t at, bool complete, int extra) {
  // The Linux console's F1-F5: `CSI [ A` to `CSI [ E`.
  if (at < b.size() && b[at] == '[') {
    if (at + 1 >= b.size()) return complete ? swallow(b.size()) : need_more();
    const std::uint8_t f = b[at + 1];
    if (f >= 'A' && f <= 'E') return give(at + 2, named_key(function_key(1 + (f - 'A')), extra));
    return swallow(at + 2);
  }
  std::size_t i = at;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  const std::size_t params_end = i;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F && b[i] != '$') ++i;
  if (i >= b.size()) return complete ? swallow(b.size()) : need_more();
  if (!is_final(b[i])) return swallow(i);  // broken off by a control or another sequence
  const bool has_intermediates = i != params_end;
  const Params params = parse_params(b.subspan(at, params_end - at));
  if (has_intermediates) return swallow(i + 1);
  return {i + 1, csi_key(params, b[i], extra)};
}

// `ESC O` at `at`: an optional modifier digit (old xterm), then the final byte.
DecodedKey ss3(std::span<const std::uint8_t> b, std::size_t at, bool complete, int extra) {
  std::size_t i = at;
  std::uint32_t digits = 0;
  while (i < b.size() && b[i] >= '0' && b[i] <= '9' && i - at < 3)
    digits = digits * 10 + (b[i++] - '0');
  if (i >= b.size()) return complete ? swallow(b.size()) : need_more();
  const std::uint8_t f = b[i];
  if (f < 0x20 || f > 0x7E) return swallow(i);
  const int mods = (digits > 1 ? static_cast<int>((digits - 1) & 15) : 0) | extra;
  if (const std::optional<Key> key = final_key(f, true, mods)) return give(i + 1, *key);
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.final == f) return give(i + 1, character_key(static_cast<std::uint8_t>(k.typed), mods));
  }
  return swallow(i + 1);
}

// Alt with a control byte: Alt+Enter, Alt+Tab, Alt+Backspace and Alt+Esc have no PC code; with
// Ctrl and a letter, Alt wins.
Key alt_control(std::uint8_t c) {
  switch (c) {
    case 8:
    case 9:
    case 13:
    case 27:
    case 0:
    case 127:
      return Key::silent();
    default:
      if (c >= 1 && c <= 26) return alt_key(static_cast<char32_t>('a' + c - 1));
      return Key::silent();
  }
}

// `ESC P` followed by a parameter byte: a device control string, ended by ST (`ESC \`) or
// BEL. Only the terminal sends one, answering a request; it is no key.
DecodedKey device_control(std::span<const std::uint8_t> b, bool complete) {
  for (std::size_t i = 2; i < b.size(); ++i) {
    const bool bel = b[i] == 7;
    if (!bel && b[i] != kEsc) continue;
    if (!bel && i + 1 >= b.size()) return complete ? swallow(b.size()) : need_more();
    if (!bel && b[i + 1] != '\\') return swallow(i);  // broken off by another sequence
    DecodedKey d = swallow(bel ? i + 1 : i + 2);
    d.cursor_style = reported_cursor_style(b.subspan(2, i - 2));
    return d;
  }
  return complete ? swallow(b.size()) : need_more();
}

// The terminal's own key sequence at the front of `b`, the longest that matches; none when the
// bytes match no sequence, or may still become one.
DecodedKey own_key(std::span<const std::uint8_t> b, bool complete, const TerminalInput& input,
                   bool& may_grow) {
  std::size_t best = 0;
  Key key;
  may_grow = false;
  for (const auto& [sequence, k] : input.keys) {
    const std::size_t n = sequence.size();
    const std::size_t common = std::min(n, b.size());
    if (std::memcmp(sequence.data(), b.data(), common) != 0) continue;
    if (n > b.size()) {
      may_grow = true;
    } else if (n > best) {
      best = n;
      key = k;
    }
  }
  if (may_grow && !complete) return need_more();
  may_grow = false;
  return best > 0 ? give(best, key) : need_more();
}

DecodedKey escape(std::span<const std::uint8_t> b, bool complete, const TerminalInput* input) {
  if (b.size() == 1) return complete ? give(1, Key::character(control::kEscape)) : need_more();
  const std::uint8_t c = b[1];
  if (c == 'P') {
    // Alt+P, or the start of a device control string.
    if (b.size() == 2 && !complete) return need_more();
    if (b.size() > 2 && b[2] >= 0x20 && b[2] <= 0x3F) return device_control(b, complete);
  }
  if (c == '[') {
    if (b.size() == 2 && complete) return give(2, Key::silent());  // Alt+[
    return csi(b, 2, complete, 0);
  }
  if (c == 'O') {
    if (b.size() == 2 && complete) return give(2, alt_key('O'));
    return ss3(b, 2, complete, 0);
  }
  if (c == kEsc) {
    // Esc before a sequence is Alt held with that key (rxvt); otherwise two Esc keys.
    if (b.size() == 2) return complete ? give(1, Key::character(control::kEscape)) : need_more();
    if (b[2] == '[' || b[2] == 'O') {
      if (b.size() == 3) return complete ? give(1, Key::character(control::kEscape)) : need_more();
      return b[2] == '[' ? csi(b, 3, complete, kAlt) : ss3(b, 3, complete, kAlt);
    }
    return give(1, Key::character(control::kEscape));
  }
  if (c >= 0x80) {
    if (input != nullptr && input->eight_bit) return give(2, Key::silent());
    DecodedKey inner = utf8(b.subspan(1), complete);
    if (inner.consumed == 0) return need_more();
    return give(inner.consumed + 1, Key::silent());  // Alt with a non-ASCII character
  }
  if (c < 0x20 || c == 127) return give(2, alt_control(c));
  return give(2, alt_key(c));
}

}  // namespace

DecodedKey decode_key(std::span<const std::uint8_t> bytes, bool complete,
                      const TerminalInput* input) {
  const std::uint8_t b = bytes[0];
  if (b == kEsc) {
    if (input != nullptr && !input->keys.empty()) {
      bool may_grow = false;
      const DecodedKey own = own_key(bytes, complete, *input, may_grow);
      if (own.consumed > 0 || may_grow) return own;
    }
    return escape(bytes, complete, input);
  }
  if (b == 0) return give(1, Key::extended(extended::kCtrl2));  // Ctrl+2, Ctrl+Space
  if (b == 127 || b == 8) return give(1, Key::character(control::kBackspace));
  if (b < 0x80) return give(1, Key::character(b));
  if (input != nullptr && input->eight_bit) {
    const std::uint8_t code = input->high_bytes[b - 0x80];
    return code == 0 ? swallow(1) : give(1, Key::character(code));
  }
  return utf8(bytes, complete);
}

std::span<std::uint8_t> KeyDecoder::space() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // A sequence that never ends and fills the whole buffer is noise: dropped, and the rest of it
  // skipped as it comes.
  if (end_ == buffer_.size()) {
    end_ = 0;
    skipping_ = true;
  }
  return {buffer_.data() + end_, buffer_.size() - end_};
}

void KeyDecoder::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    std::span<std::uint8_t> room = space();
    if (room.empty()) return;
    const std::size_t n = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), n);
    commit(n);
    bytes.remove_prefix(n);
  }
}

std::optional<Key> KeyDecoder::next(bool resolve) {
  while (skipping_ && pos_ < end_) {
    const std::uint8_t b = buffer_[pos_];
    if (b < 0x20 || b > 0x7E) {
      skipping_ = false;
    } else {
      ++pos_;
      if (b >= 0x40) skipping_ = false;  // its final byte
    }
  }
  while (pos_ < end_) {
    const DecodedKey d = decode_key(
        std::span<const std::uint8_t>(buffer_.data() + pos_, end_ - pos_), resolve, &input_);
    if (d.consumed == 0) return std::nullopt;
    pos_ += d.consumed;
    if (d.cursor_style >= 0) cursor_style_ = d.cursor_style;
    if (d.key) return d.key;
  }
  return std::nullopt;
}

}  // namespace scribo
