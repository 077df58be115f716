// The host side of the console: its display, its keys and its standard output.
#pragma once

#include "host/display.h"
#include "host/key_source.h"
#include "host/standard_output.h"

namespace scribo {

// The host side of the console: where the screen is shown and where the keys come from.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  virtual Display& display() = 0;
  // Keys for the line input: standard input when it is redirected, else the keyboard.
  virtual KeySource& line_keys() = 0;
  // Keys for every other key wait.
  virtual KeySource& poll_keys() = 0;
  // Where the console device writes.
  virtual StandardOutput& standard_output() = 0;
  // Standard input and standard output are both the terminal: the stop sequences wait for a key.
  virtual bool interactive() const = 0;
};

}  // namespace scribo
