// The scan of one file: opened on channel 1, echoed to the screen byte for byte, counted, closed.
#pragma once

#include <string>

#include "analysis/text_tally.h"

namespace scribo {

class Console;
class Channels;
class ErrorTrap;

// Opens the prefix followed by the file name on channel 1, reads it to its end while echoing
// every byte to the screen and counting it into `tally`, and closes it. The name is taken afresh
// at every attempt to open, since the error trap may replace the file name.
void scan(Console& console, Channels& channels, ErrorTrap& trap, const std::string& prefix,
          const std::string& file_name, TextTally& tally);

}  // namespace scribo
