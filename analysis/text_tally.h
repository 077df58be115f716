// The counts the scan keeps for one file, from which the report computes the reader index.
#pragma once

#include "numbers/number.h"

namespace scribo {

// The running counts of one file, each a single-precision value.
struct TextTally {
  Number word_length = 0;
  Number long_words = 0;
  Number sentences = 0;
  Number words = 0;
};

}  // namespace scribo
