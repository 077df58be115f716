// The integer extended format's arithmetic, rounding and conversions.

#include "numbers/extended_float.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "errors/error_code.h"

namespace scribo {

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
// The encoding counts its exponent from the top significand bit, while exponent_ counts from the
// lowest, so conversions also shift by 63: 1.0 is 2^63 * 2^-63, encoded as -63 + 16383 + 63 =
// 16383.
constexpr int kExponentBias = 16383;

// 128-bit unsigned, without relying on a compiler extension.
struct Wide {
  std::uint64_t hi = 0, lo = 0;
};

bool wide_zero(Wide a) {
  return (a.hi | a.lo) == 0;
}

int bit_length(Wide a) {
  if (a.hi != 0) return 128 - std::countl_zero(a.hi);
  return 64 - std::countl_zero(a.lo);
}

bool less(Wide a, Wide b) {
  return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}

Wide add(Wide a, Wide b) {
  Wide r{a.hi + b.hi, a.lo + b.lo};
  // Unsigned addition wraps exactly when the sum is less than an operand, which is the carry into
  // the high word.
  if (r.lo < a.lo) ++r.hi;
  return r;
}

Wide subtract(Wide a, Wide b) {
  Wide r{a.hi - b.hi, a.lo - b.lo};
  if (a.lo < b.lo) --r.hi;
  return r;
}

Wide shift_left(Wide a, int n) {
  // Zero must leave early: the last line would otherwise shift a 64-bit word by 64, which is
  // undefined.
  if (n == 0) return a;
  if (n >= 128) return {};
  if (n >= 64) return {a.lo << (n - 64), 0};
  return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

Wide shift_right(Wide a, int n) {
  if (n == 0) return a;
  if (n >= 128) return {};
  if (n >= 64) return {0, a.hi >> (n - 64)};
  return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

// Whether any of the n lowest bits is set.
bool low_bits_set(Wide a, int n) {
  if (n <= 0) return false;
  if (n >= 128) return !wide_zero(a);
  if (n >= 64) return a.lo != 0 || (n > 64 && (a.hi & ((std::uint64_t{1} << (n - 64)) - 1)) != 0);
  return (a.lo & ((std::uint64_t{1} << n) - 1)) != 0;
}

bool bit_set(Wide a, int n) {
  if (n < 0 || n >= 128) return false;
  return n >= 64 ? (a.hi >> (n - 64)) & 1 : (a.lo >> n) & 1;
}

// Schoolbook product of 32-bit halves. The middle column adds three values below 2^32, so it
// cannot overflow, and its upper half is the carry into the high word.
Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

}  // namespace

// The arithmetic operators end here, which gives their results one rounding and one canonical
// form. The value is scaled to 64 bits, or fewer in the denormal range, and rounded once.
SoftExtended SoftExtended::round_pack(bool negative, std::uint64_t high, std::uint64_t low,
                                      int exponent, bool sticky) {
  const Wide m{high, low};
  // The caller keeps at least two bits below the 64 kept ones whenever it has cut bits off, so
  // the sticky bit always lies below the rounding bit.
  if (wide_zero(m)) return zero(negative);
  // A positive shift drops bits and a negative one normalises: the integer 1 at exponent 0 has
  // shift -63 and becomes 2^63 * 2^-63.
  int shift = bit_length(m) - 64;
  int e = exponent + shift;
  // Denormals are aligned before rounding, so they are not rounded twice. A significand of 1 at
  // kMinExponent first gets shift -63, then 63 is added back and it stays 1.
  if (e < kMinExponent) {
    shift += kMinExponent - e;
    e = kMinExponent;
  }
  std::uint64_t sig;
  bool round = false;
  bool rest = sticky;
  if (shift <= 0) {
    sig = shift_left(m, -shift).lo;
  } else {
    sig = shift_right(m, shift).lo;
    round = bit_set(m, shift - 1);
    rest = rest || low_bits_set(m, shift - 1);
  }
  // Exactly half goes to the even neighbour, so it rounds up only from an odd significand;
  // anything beyond half always rounds up.
  if (round && (rest || (sig & 1))) {
    ++sig;
    // Rounding up 64 one bits wraps to 0. The true result 2^64 is written as 2^63 with the
    // exponent one higher.
    if (sig == 0) {
      sig = kTopBit;
      ++e;
    }
  }
  // This test follows the rounding because the carry above can itself push the exponent past the
  // limit.
  if (e > kMaxExponent) raise_error(code::kOverflow);
  if (sig == 0) return zero(negative);
  SoftExtended r;
  r.negative_ = negative;
  r.exponent_ = e;
  r.significand_ = sig;
  return r;
}

SoftExtended::SoftExtended(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  negative_ = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t fraction = bits & 0x7FFFFF;
  if (field == 0xFF) raise_error(code::kOverflow);  // never made by this system
  int e = field - 150;
  if (field == 0) {
    // The sign was stored above, so negative zero keeps it.
    if (fraction == 0) return;
    e = -149;
  } else {
    fraction |= 0x800000;
  }
  // Even single-precision subnormals become normalised here, as the exponent range is far wider.
  // For 1.0f, fraction 2^23 at e = -23 has lead 40, giving 2^63 at exponent -63.
  const int lead = std::countl_zero(fraction);
  significand_ = fraction << lead;
  exponent_ = e - lead;
}

SoftExtended SoftExtended::from_bits(bool negative, std::uint16_t biased_exponent,
                                     std::uint64_t significand) {
  if (biased_exponent >= 0x7FFF) raise_error(code::kOverflow);
  // Encoded exponent 0 has the same scale as 1: 1 - 16383 - 63 is -16445, which is kMinExponent.
  if (biased_exponent == 0) return round_pack(negative, 0, significand, kMinExponent, false);
  // Unnormals (integer bit clear above the denormal range) are not made by the x87 unit; they
  // are taken at their value.
  return round_pack(negative, 0, significand, biased_exponent - kExponentBias - 63, false);
}

std::uint16_t SoftExtended::biased_exponent() const {
  // A clear top bit means zero or a denormal, and both are encoded with exponent 0 whatever
  // exponent_ holds.
  if ((significand_ & kTopBit) == 0) return 0;
  return static_cast<std::uint16_t>(exponent_ + kExponentBias + 63);
}

SoftExtended SoftExtended::from_long_double(long double value) {
#if SCRIBO_X87_LONG_DOUBLE
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t sig;
  std::uint16_t top;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  return from_bits((top & 0x8000) != 0, top & 0x7FFF, sig);
#else
  if (!std::isfinite(value)) raise_error(code::kOverflow);
  const bool negative = std::signbit(value);
  if (value == 0) return zero(negative);
  int e = 0;
  const long double fraction = std::frexp(std::fabs(value), &e);  // in [0.5, 1)
  // The fraction is at least one half and below 1, so the product lies in 2^63 up to but not
  // including 2^64 and fits the integer.
  const auto sig = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return round_pack(negative, 0, sig, e - 64, false);
#endif
}

long double SoftExtended::to_long_double() const {
#if SCRIBO_X87_LONG_DOUBLE
  long double value = 0;
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint16_t top =
      static_cast<std::uint16_t>((negative_ ? 0x8000 : 0) | biased_exponent());
  std::memcpy(bytes, &significand_, 8);
  std::memcpy(bytes + 8, &top, 2);
  std::memcpy(&value, bytes, sizeof value);
  return value;
#else
  const long double magnitude = std::ldexp(static_cast<long double>(significand_), exponent_);
  return negative_ ? -magnitude : magnitude;
#endif
}

float SoftExtended::to_single() const {
  if (is_zero()) return negative_ ? -0.0f : 0.0f;
  // Single precision: value = f * 2^fe, f of 24 bits from fe = -149 up to fe = 104, below
  // that the subnormal range at fe = -149.
  const int lead = std::countl_zero(significand_);
  const std::uint64_t sig = significand_ << lead;
  int shift = 40;
  int fe = exponent_ - lead + 40;
  // Subnormal results lose more bits so that fe stays at -149. For 2^-150, fe starts at -173 and
  // shift becomes 64, leaving f = 0 with the rounding bit set; the tie goes to even, giving zero.
  if (fe < -149) {
    shift += -149 - fe;
    fe = -149;
  }
  const Wide m{0, sig};
  std::uint64_t f = shift_right(m, shift).lo;
  const bool round = bit_set(m, shift - 1);
  const bool rest = low_bits_set(m, shift - 1);
  if (round && (rest || (f & 1))) {
    ++f;
    if (f == (std::uint64_t{1} << 24)) {
      f >>= 1;
      ++fe;
    }
  }
  if (fe > 104) raise_error(code::kOverflow);
  std::uint32_t bits = negative_ ? 0x80000000u : 0;
  // A subnormal that rounds up to 2^23 also takes this branch, and fe = -149 then gives field 1,
  // the smallest normal number.
  if (f >= (std::uint64_t{1} << 23)) {
    bits |= static_cast<std::uint32_t>(fe + 150) << 23 | static_cast<std::uint32_t>(f & 0x7FFFFF);
  } else {
    bits |= static_cast<std::uint32_t>(f);
  }
  return std::bit_cast<float>(bits);
}

SoftExtended SoftExtended::floor() const {
  if (is_zero() || exponent_ >= 0) return *this;
  // This case also keeps the shifts below under 64 bits. A negative fraction such as -0.25 gives
  // -1.
  if (exponent_ <= -64) {  // magnitude below 1
    if (!negative_) return zero(false);
    return round_pack(true, 0, 1, 0, false);
  }
  const int fraction_bits = -exponent_;
  std::uint64_t whole = significand_ >> fraction_bits;
  const bool has_fraction = (significand_ & ((std::uint64_t{1} << fraction_bits) - 1)) != 0;
  if (!has_fraction) return *this;
  // The shift cut towards zero, so a negative value with a fraction needs one more: -2.5 has whole
  // 2 and becomes -3.
  if (negative_) ++whole;
  return round_pack(negative_, 0, whole, 0, false);
}

int SoftExtended::round_to_integer() const {
  if (is_zero()) return 0;
  // A non-zero value with this exponent has its top bit set, so it is at least 2^63 and far out of
  // range.
  if (exponent_ >= 0) raise_error(code::kOverflow);
  std::uint64_t whole = 0;
  // At exponent -64 the value lies between one half and 1 and may still round up; below that it is
  // under one half, and whole stays 0.
  if (exponent_ >= -64) {
    const int fraction_bits = -exponent_;
    const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
    const std::uint64_t fraction =
        fraction_bits == 64 ? significand_ : significand_ & ((half << 1) - 1);
    whole = fraction_bits == 64 ? 0 : significand_ >> fraction_bits;
    // Ties go to even: 2.5 gives 2 and 3.5 gives 4.
    if (fraction > half || (fraction == half && (whole & 1))) ++whole;
  }
  // The limit applies after rounding: 32767.5 rounds to 32768 and is refused, while -32768.5
  // rounds to -32768 and is accepted.
  if (whole > (negative_ ? 32768u : 32767u)) raise_error(code::kOverflow);
  const int magnitude = static_cast<int>(whole);
  return negative_ ? -magnitude : magnitude;
}

int SoftExtended::compare(const SoftExtended& other) const {
  // Zeros are settled first because their exponent_ is 0, which would rank them above most small
  // values in the exponent comparison.
  if (is_zero() && other.is_zero()) return 0;
  if (is_zero()) return other.negative_ ? 1 : -1;
  if (other.is_zero()) return negative_ ? -1 : 1;
  if (negative_ != other.negative_) return negative_ ? -1 : 1;
  int magnitude = 0;
  if (exponent_ != other.exponent_) {
    magnitude = exponent_ < other.exponent_ ? -1 : 1;
  } else if (significand_ != other.significand_) {
    magnitude = significand_ < other.significand_ ? -1 : 1;
  }
  return negative_ ? -magnitude : magnitude;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  // A sum of zeros is negative only when both are.
  if (a.is_zero() && b.is_zero()) return SoftExtended::zero(a.negative_ && b.negative_);
  if (a.is_zero()) return b;
  if (b.is_zero()) return a;
  // a takes the larger magnitude; canonical values order by exponent, then significand.
  if (a.exponent_ < b.exponent_ ||
      (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
    std::swap(a, b);
  }
  // 62 bits of room below a's significand: an exact sum, or, when b reaches further down, a
  // sticky bit well below the rounding bit.
  const int distance = a.exponent_ - b.exponent_;
  // The larger significand stays below 2^126, so even a sum of two equal magnitudes fits in 128
  // bits.
  const Wide ma = shift_left({0, a.significand_}, 62);
  Wide mb{0, b.significand_};
  bool sticky = false;
  if (distance <= 62) {
    mb = shift_left(mb, 62 - distance);
  } else {
    sticky = low_bits_set(mb, distance - 62);
    mb = shift_right(mb, distance - 62);
  }
  Wide m;
  if (a.negative_ == b.negative_) {
    m = add(ma, mb);
  } else {
    m = subtract(ma, mb);
    // The cut-off part of b makes the exact difference a little smaller than m.
    if (sticky) m = subtract(m, {0, 1});
    // Equal magnitudes with opposite signs cancel to positive zero, whichever operand was
    // negative.
    if (wide_zero(m)) return SoftExtended::zero(false);
  }
  return SoftExtended::round_pack(a.negative_, m.hi, m.lo, a.exponent_ - 62, sticky);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) {
  // The operands are copies, so flipping the sign here leaves the caller's value alone.
  b.negative_ = !b.negative_;
  return a + b;
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.is_zero() || b.is_zero()) return SoftExtended::zero(negative);
  // The full 128-bit product is exact, so there is no sticky bit to pass on.
  const Wide m = multiply(a.significand_, b.significand_);
  return SoftExtended::round_pack(negative, m.hi, m.lo, a.exponent_ + b.exponent_, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (b.is_zero()) raise_error(a.is_zero() ? code::kOverflow : code::kDivisionByZero);
  const bool negative = a.negative_ != b.negative_;
  if (a.is_zero()) return SoftExtended::zero(negative);
  // Denormal operands are normalised first; otherwise the quotient could have too few bits for
  // correct rounding.
  const int lead_a = std::countl_zero(a.significand_);
  const int lead_b = std::countl_zero(b.significand_);
  const std::uint64_t divisor = b.significand_ << lead_b;
  // Long division to 67 quotient bits (the dividend and divisor both have their top bit set,
  // so the quotient has 66 or 67), the remainder giving the sticky bit.
  Wide r{0, a.significand_ << lead_a};
  const Wide d{0, divisor};
  Wide q;
  // Before each step r is below twice the divisor, so one quotient bit per step is enough, and r
  // can need 65 bits. The first bit weighs 2^66, hence the -66 below: equal operands give q = 2^66
  // and a result of 1.
  for (int i = 0; i < 67; ++i) {
    q = shift_left(q, 1);
    if (!less(r, d)) {
      r = subtract(r, d);
      q.lo |= 1;
    }
    r = shift_left(r, 1);
  }
  const int exponent = (a.exponent_ - lead_a) - (b.exponent_ - lead_b) - 66;
  return SoftExtended::round_pack(negative, q.hi, q.lo, exponent, !wide_zero(r));
}

}  // namespace scribo
