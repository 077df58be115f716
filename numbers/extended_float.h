// The 80-bit extended format done in integers, which stands in where the compiler has no x87 long
// double.
#pragma once

#include <cfloat>
#include <cstdint>

// Whether long double is the x87 unit's 80-bit extended format, stored little-endian as eight
// bytes of significand and two of sign and exponent. A 64-bit significand and a 15-bit exponent
// are not enough to say so: m68k has the same format in another layout.
#if (defined(__i386__) || defined(__x86_64__)) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define SCRIBO_X87_LONG_DOUBLE 1
#else
#define SCRIBO_X87_LONG_DOUBLE 0
#endif

namespace scribo {

// The 80-bit extended format done in integers: sign, 64-bit significand with explicit integer
// bit, and the 15-bit exponent range with its gradual underflow. Every operation rounds to
// nearest, ties to even, exactly as the x87 unit with all exceptions masked, except that a
// result too large for the format, a division by zero and an invalid operation raise their
// error codes instead of giving an infinity or a NaN. It serves where the compiler has no such
// type, and it is built and tested everywhere so that both ways give the same numbers.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  explicit SoftExtended(float value);  // exact

  // The 80-bit encoding: biased exponent 0 is the denormal range, 0x7FFF (infinity, NaN) is
  // refused with error 6.
  static SoftExtended from_bits(bool negative, std::uint16_t biased_exponent,
                                std::uint64_t significand);
  bool negative() const { return negative_; }
  std::uint16_t biased_exponent() const;
  std::uint64_t significand() const { return significand_; }

  // Exact where long double is the x87 format.
  static SoftExtended from_long_double(long double value);
  long double to_long_double() const;

  bool is_zero() const { return significand_ == 0; }

  // Rounds to single precision, nearest-even; a value too large for it raises 6.
  float to_single() const;
  // Greatest whole number not above the value.
  SoftExtended floor() const;
  // Nearest whole number, ties to even; outside -32768..32767 raises 6.
  int round_to_integer() const;
  // Exact: -1, 0 or 1. Negative zero equals zero.
  int compare(const SoftExtended& other) const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);

  // value = significand * 2^exponent. A non-zero value has its top significand bit set, except
  // in the denormal range, where the exponent is kMinExponent.
  static constexpr int kMinExponent = -16445;
  static constexpr int kMaxExponent = 16320;

 private:
  // Rounds (high:low + sticky) * 2^exponent to the format; sticky stands for set bits below low.
  static SoftExtended round_pack(bool negative, std::uint64_t high, std::uint64_t low, int exponent,
                                 bool sticky);
  static SoftExtended zero(bool negative) {
    SoftExtended z;
    z.negative_ = negative;
    return z;
  }

  bool negative_ = false;
  int exponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace scribo
