// The processor's vector width, asked once.

#include "cpu/byte_scan.h"

namespace scribo {
namespace {

ByteScan processor_scan() {
#if defined(__x86_64__) || defined(__i386__)
  // Fills in the processor data before __builtin_cpu_supports reads it, needed because g_scan is
  // initialized before main.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("popcnt")) return ByteScan::kNarrow;
  return __builtin_cpu_supports("avx2") ? ByteScan::kWide : ByteScan::kNarrowCounted;
#else
  return ByteScan::kNarrow;
#endif
}

ByteScan g_scan = processor_scan();

}  // namespace

ByteScan byte_scan() {
  return g_scan;
}

void set_byte_scan(ByteScan scan) {
  // Measured afresh, so a test that lowered g_scan can raise it again; without AVX2, kWide becomes
  // a lesser form.
  const ByteScan most = processor_scan();
  g_scan = scan < most ? scan : most;
}

}  // namespace scribo
