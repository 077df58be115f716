// The choice of the bulk byte scans' vector width, shared by the echo and the tally.
#pragma once

#include <cstdint>

namespace scribo {

// Whether the bulk byte scans of the echo and the tally use the processor's 256-bit vectors.
// Decided once from the processor; tests switch it off to check the 128-bit forms as well.
bool wide_byte_scan();
void set_wide_byte_scan(bool on);

// The set bits of x, without the library call that a processor-neutral build makes of it.
inline int bit_count(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace scribo
