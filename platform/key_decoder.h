// The decoding of a terminal's input bytes into PC keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/keys.h"

namespace scribo {

// What the bytes at the front of the terminal's input stand for.
struct DecodedKey {
  // Bytes taken; 0 when they are the start of a sequence that is not complete yet.
  std::size_t consumed = 0;
  // The key; none when the bytes are swallowed (an unknown sequence, a character that code page
  // 437 lacks).
  std::optional<Key> key;
};

// Decodes the next key from `bytes` (not empty) as xterm, VT220, rxvt, the Linux console, tmux
// and screen send them. With `complete` set no further byte is coming soon, so a sequence cut
// short is taken as it stands: Esc alone is the Esc key, Esc and a letter Alt with the letter.
DecodedKey decode_key(std::span<const std::uint8_t> bytes, bool complete);

// The terminal's input bytes not yet taken as keys.
class KeyDecoder {
 public:
  // Room for the next read from the terminal; commit() says how much of it was filled.
  std::span<std::uint8_t> space();
  void commit(std::size_t n) { end_ += n; }
  void feed(std::string_view bytes);

  // The next key of the bytes so far, swallowed sequences skipped; none when the bytes are used
  // up or end in an incomplete sequence. `resolve` takes such a sequence as it stands.
  std::optional<Key> next(bool resolve);
  // Bytes remain that begin a sequence still waiting for the rest of it.
  bool partial() const { return pos_ < end_; }
  void clear() {
    pos_ = end_ = 0;
    skipping_ = false;
  }

 private:
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool skipping_ = false;
};

}  // namespace scribo
