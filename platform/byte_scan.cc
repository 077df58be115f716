// The processor's vector width, asked once.

#include "platform/byte_scan.h"

namespace scribo {
namespace {

bool processor_has_wide_vectors() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // Both features are required: AVX2 without popcnt still counts as not wide.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

bool g_wide = processor_has_wide_vectors();

}  // namespace

bool wide_byte_scan() {
  return g_wide;
}

void set_wide_byte_scan(bool on) {
  // Asking for wide scans on a processor without them leaves the choice off.
  g_wide = on && processor_has_wide_vectors();
}

}  // namespace scribo
