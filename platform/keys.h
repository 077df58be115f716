// The PC's keys, as the keyboard delivers them, and the interface of every source of keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace scribo {

// One key as the PC keyboard delivers it.
struct Key {
  enum class Kind : std::uint8_t {
    kCharacter,  // code is the character code 1-255 (0 never: byte 0 is the extended key 0 3)
    kExtended,   // code is the PC extended key code (F1 = 59, Up = 72, Alt+A = 30, ...)
    kSilent,     // a key the PC gives no key text for (Ctrl+Up, Alt+Enter, ...)
    kBreak,      // Ctrl+Break
  };
  Kind kind = Kind::kSilent;
  std::uint8_t code = 0;

  static constexpr Key character(std::uint8_t c) { return {Kind::kCharacter, c}; }
  static constexpr Key extended(std::uint8_t c) { return {Kind::kExtended, c}; }
  static constexpr Key silent() { return {Kind::kSilent, 0}; }
  static constexpr Key ctrl_break() { return {Kind::kBreak, 0}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The extended codes of F1 and F10; those between are F2-F9.
inline constexpr std::uint8_t kF1Code = 59, kF10Code = 68;

// The PC's extended key codes that the keyboard hands out as two-character key texts (0 and the
// code); every other extended key gives the empty text.
inline constexpr std::array<bool, 256> kExtendedKeysWithText = [] {
  std::array<bool, 256> with_text{};
  auto range = [&](int from, int to) {
    for (int c = from; c <= to; ++c) with_text[c] = true;
  };
  range(kF1Code, kF10Code);
  range(84, 113);   // Shift, Ctrl and Alt with F1-F10
  range(133, 140);  // F11, F12 alone and with Shift, Ctrl, Alt
  for (int c : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) with_text[c] = true;  // cursor block
  for (int c : {114, 115, 116, 117, 118, 119, 132}) with_text[c] = true;       // Ctrl forms
  with_text[15] = true;                                                        // Shift+Tab
  with_text[3] = true;                                                         // Ctrl+2
  range(16, 25);                                                               // Alt+Q..P
  range(30, 38);                                                               // Alt+A..L
  range(44, 50);                                                               // Alt+Z..M
  range(120, 131);  // Alt+1..0, Alt+-, Alt+=
  return with_text;
}();

// F1-F10 alone.
constexpr bool is_plain_function_key(std::uint8_t code) {
  return code >= kF1Code && code <= kF10Code;
}

// The keyboard's type-ahead queue.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key can be taken without waiting.
  virtual bool key_waiting() = 0;
  // Takes the next key, waiting for it without using the CPU; nullopt once the keys have ended
  // (redirected input at its end).
  virtual std::optional<Key> read_key() = 0;
  // Drops every key typed so far.
  virtual void discard_waiting() = 0;
};

}  // namespace scribo
