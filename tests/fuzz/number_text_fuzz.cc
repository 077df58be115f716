// number_text against an exact decimal expansion of the single-precision value, for any bit
// pattern but the infinities and NaNs, which arithmetic never lets through.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/numbers.h"
#include "tests/support/number_reference.h"

namespace {

using scribo::test_support::reference_text;

void check(std::uint32_t bits) {
  if (((bits >> 23) & 0xFF) == 0xFF) return;
  const auto x = std::bit_cast<float>(bits);
  const std::string got = scribo::number_text(x);
  const std::string want = reference_text(x);
  if (got != want || got.size() < 3 || got.size() > 14) {
    std::fprintf(stderr, "number_text(bits %08x = %.9g): got '%s', want '%s'\n",
                 static_cast<unsigned>(bits), static_cast<double>(x), got.c_str(), want.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each four bytes are one value; the values next to it are checked too, since rounding faults
  // sit at the edges between digit strings.
  for (std::size_t at = 0; at < size; at += 4) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, data + at, size - at < 4 ? size - at : 4);
    check(bits);
    check(bits + 1);
    check(bits - 1);
  }
  return 0;
}
