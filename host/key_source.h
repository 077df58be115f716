// The interface of every source of keys: the keyboard's type-ahead queue as a host fills it.
#pragma once

#include <optional>

#include "pc/keys.h"

namespace scribo {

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
  // For a wait on something else that a Ctrl+Break ends (a printer that takes no byte): a
  // descriptor that becomes readable when a Ctrl+Break may have come, -1 where none can.
  virtual int break_descriptor() const { return -1; }
  // Takes in what has come, without waiting: true when a Ctrl+Break is among the keys waiting.
  virtual bool break_waiting() { return false; }
};

}  // namespace scribo
