// The integer implementation of the 80-bit extended format against the x87 unit, for operands of
// any bit pattern of the format (normal, denormal, zero, either sign): every operation must give
// the unit's bits, and raise 6 or 11 exactly where the unit would give an infinity or a NaN.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "errors/error_code.h"
#include "numbers/extended_float.h"

namespace {

using scribo::SoftExtended;

static_assert(SCRIBO_X87_LONG_DOUBLE, "needs the x87 long double");

struct Bits {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;  // sign and biased exponent
  friend bool operator==(const Bits&, const Bits&) = default;
};

Bits bits_of(long double x) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &x, 10);
  Bits b;
  std::memcpy(&b.significand, raw, 8);
  std::memcpy(&b.top, raw + 8, 2);
  return b;
}

// A finite operand from ten bytes: the integer bit follows the exponent, as the format demands.
long double operand(const std::uint8_t* p) {
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, p, 8);
  std::memcpy(&top, p + 8, 2);
  if ((top & 0x7FFF) == 0x7FFF) top &= 0xFFFE;  // no infinities, no NaNs
  if ((top & 0x7FFF) == 0) {
    significand &= ~(std::uint64_t{1} << 63);
  } else {
    significand |= std::uint64_t{1} << 63;
  }
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &significand, 8);
  std::memcpy(raw + 8, &top, 2);
  long double x;
  std::memcpy(&x, raw, sizeof x);
  return x;
}

// The bits of a result, or the code it raised (0 for none).
struct Outcome {
  int code = 0;
  Bits bits;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename F>
Outcome soft(F f) {
  Outcome o;
  try {
    o.bits = bits_of(f().to_long_double());
  } catch (const scribo::ErrorRaised& e) {
    o.code = e.code();
  }
  return o;
}

Outcome unit(long double r, int fault = 0) {
  if (fault != 0) return {fault, {}};
  if (!std::isfinite(r)) return {scribo::code::kOverflow, {}};
  return {0, bits_of(r)};
}

[[noreturn]] void fail(const char* what, long double a, long double b) {
  std::fprintf(stderr, "%s differs for %La and %La\n", what, a, b);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 20) return 0;
  const long double a = operand(data);
  const long double b = operand(data + 10);
  const SoftExtended sa = SoftExtended::from_long_double(a);
  const SoftExtended sb = SoftExtended::from_long_double(b);
  if (!(bits_of(sa.to_long_double()) == bits_of(a))) fail("widening", a, b);

  if (!(soft([&] { return sa + sb; }) == unit(a + b))) fail("sum", a, b);
  if (!(soft([&] { return sa - sb; }) == unit(a - b))) fail("difference", a, b);
  if (!(soft([&] { return sa * sb; }) == unit(a * b))) fail("product", a, b);
  const int division_fault =
      b == 0 ? (a == 0 ? scribo::code::kOverflow : scribo::code::kDivisionByZero) : 0;
  if (!(soft([&] { return sa / sb; }) == unit(a / b, division_fault))) fail("quotient", a, b);
  if (sa.compare(sb) != (a < b ? -1 : a > b ? 1 : 0)) fail("comparison", a, b);
  if (!(soft([&] { return sa.floor(); }) == unit(std::floor(a)))) fail("floor", a, b);

  const float single = static_cast<float>(a);
  int code = 0;
  float stored = 0;
  try {
    stored = sa.to_single();
  } catch (const scribo::ErrorRaised& e) {
    code = e.code();
  }
  if (code != (std::isinf(single) ? scribo::code::kOverflow : 0)) fail("store fault", a, b);
  if (code == 0 && std::bit_cast<std::uint32_t>(stored) != std::bit_cast<std::uint32_t>(single)) {
    fail("store", a, b);
  }

  const long double nearest = std::nearbyint(a);
  std::optional<int> want;
  if (nearest >= -32768 && nearest <= 32767) want = static_cast<int>(nearest);
  std::optional<int> got;
  try {
    got = sa.round_to_integer();
  } catch (const scribo::ErrorRaised& e) {
    if (e.code() != scribo::code::kOverflow) fail("round_to_integer code", a, b);
  }
  if (got != want) fail("round_to_integer", a, b);
  return 0;
}
