// The choice of the bulk byte scans' vector width, shared by the echo and the tally.
#pragma once

#include <cstdint>

// Where the vector forms are chosen at start: on x86, whose processors may lack 256-bit vectors
// or the bit-count instruction. Other builds (WebAssembly with its 128-bit vectors) have one form,
// the bit count an instruction of their own.
#if defined(__x86_64__) || defined(__i386__)
#define SCRIBO_SCAN_DISPATCH 1
#endif

namespace scribo {

// How the bulk byte scans of the echo and the tally run: with the processor's 256-bit vectors;
// with 128-bit ones and its bit-count instruction; or with 128-bit ones alone, bits counted in
// software. Decided once from the processor, so that the program runs on any x86-64; tests
// choose the lesser forms to check them as well. Without SCRIBO_SCAN_DISPATCH it is always
// kNarrow and names the build's one form.
enum class ByteScan { kNarrow, kNarrowCounted, kWide };

ByteScan byte_scan();
// At most what the processor has.
void set_byte_scan(ByteScan scan);
inline bool wide_byte_scan() {
  return byte_scan() == ByteScan::kWide;
}

// The set bits of x, without the library call that a processor-neutral build makes of it.
inline int bit_count(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The set bits of x: by the processor's instruction in code compiled for it (kInstruction),
// otherwise in software.
template <bool kInstruction>
inline int set_bits(std::uint64_t x) {
  if constexpr (kInstruction) {
    return __builtin_popcountll(x);
  } else {
    return bit_count(x);
  }
}

}  // namespace scribo
