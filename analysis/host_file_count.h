// Counting a host file without the screen, for the command line.
#pragma once

#include <cstdint>

#include "analysis/text_tally.h"

namespace scribo {

class HostFile;
class SentenceFinder;

// The scanner's counting without a screen, for files named on the command line: every byte of
// `file` up to its end, or for a disk file up to its first byte 26, counted into `tally` as the
// scanner counts it, with the text's leading run (analysis/joined_tally.h) in `leading`, for a
// total of several files taken as one text. Returns how many bytes were counted. Throws
// HostError. A `finder` is given the same bytes, block by block, and finished at the end.
std::uint64_t count_host_file(HostFile& file, TextTally& tally, std::uint32_t& leading,
                              SentenceFinder* finder = nullptr);

}  // namespace scribo
