#pragma once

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
  // True when polling an empty queue should wait for the next key rather than return at once:
  // every real keyboard, since the program only polls in loops that wait for a key, and
  // waiting there must not use the CPU.
  virtual bool waits_when_polled() const { return true; }
};

}  // namespace scribo
