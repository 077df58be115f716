// The decoding of a terminal's input bytes into PC keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/keys.h"

namespace scribo {

// What the bytes at the front of the terminal's input stand for.
struct DecodedKey {
  // Bytes taken; 0 when they are the start of a sequence that is not complete yet.
  std::size_t consumed = 0;
  // The key; none when the bytes are swallowed (an unknown sequence, a character that code page
  // 437 lacks).
  std::optional<Key> key;
  // The bytes were the terminal's answer to a request for its cursor style (DECRQSS): the
  // style it reported, a DECSCUSR number; -1 for anything else.
  int cursor_style = -1;
};

// What the terminal at hand sends besides the sequences that every terminal family shares.
struct TerminalInput {
  // Its own key sequences, each starting with Esc, and the keys they stand for, as its terminfo
  // entry describes them: these win over the built-in decoding.
  std::vector<std::pair<std::string, Key>> keys;
  // A terminal that is not UTF-8 sends one byte per character: the code page 437 code of each
  // byte 128-255 (0: a character the code page lacks).
  bool eight_bit = false;
  std::array<std::uint8_t, 128> high_bytes{};
};

// Decodes the next key from `bytes` (not empty) as xterm, VT220, rxvt, the Linux console, tmux
// and screen send them, and as `input` describes the terminal at hand (null: a UTF-8 terminal
// with no keys of its own). With `complete` set no further byte is coming soon, so a sequence
// cut short is taken as it stands: Esc alone is the Esc key, Esc and a letter Alt with the
// letter.
DecodedKey decode_key(std::span<const std::uint8_t> bytes, bool complete,
                      const TerminalInput* input = nullptr);

// The terminal's input bytes not yet taken as keys.
class KeyDecoder {
 public:
  // The terminal's own keys and charset, for every key from now on.
  void set_input(TerminalInput input) { input_ = std::move(input); }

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
  // The cursor style the terminal reported since the last call, once; -1 when none came.
  int take_cursor_style() {
    const int style = cursor_style_;
    cursor_style_ = -1;
    return style;
  }

 private:
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool skipping_ = false;
  int cursor_style_ = -1;
  TerminalInput input_;
};

}  // namespace scribo
