// The extended intermediates on the x87 unit or in integers, the rounding to single precision, and
// a number's text.

#include "numbers/numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "errors/error_code.h"

namespace scribo {

// --- Extended intermediates ----------------------------------------------------------------

#if SCRIBO_HARDWARE_EXTENDED

// long double here is the x87 format itself; its unit runs with every exception masked and
// rounding to nearest, so a fault shows as an infinity or a NaN in the result, which is
// refused before anyone can keep it. Nothing wider exists, so the compiler has no excess
// precision to add, and the x87 unit has no fused operations to contract into.

Extended::Extended(Number value) : value_(value) {}

Extended Extended::from_long_double(long double value) {
  if (!std::isfinite(value)) raise_error(code::kOverflow);
  Extended e;
  e.value_ = value;
  return e;
}

long double Extended::to_long_double() const {
  return value_;
}

Extended operator+(Extended a, Extended b) {
  return Extended::from_long_double(a.value_ + b.value_);
}

Extended operator-(Extended a, Extended b) {
  return Extended::from_long_double(a.value_ - b.value_);
}

Extended operator*(Extended a, Extended b) {
  return Extended::from_long_double(a.value_ * b.value_);
}

Extended operator/(Extended a, Extended b) {
  if (b.value_ == 0) raise_error(a.value_ == 0 ? code::kOverflow : code::kDivisionByZero);
  return Extended::from_long_double(a.value_ / b.value_);
}

Number store(Extended value) {
  const auto single = static_cast<float>(value.value_);
  if (std::isinf(single)) raise_error(code::kOverflow);
  return single;
}

int round_to_integer(Extended x) {
  return SoftExtended::from_long_double(x.value_).round_to_integer();
}

Extended floor_of(Extended x) {
  return Extended::from_long_double(std::floor(x.value_));
}

Comparison compare_numbers(Extended a, Extended b) {
  if (a.value_ < b.value_) return Comparison::kLess;
  if (a.value_ > b.value_) return Comparison::kGreater;
  return Comparison::kEqual;
}

#else

Extended::Extended(Number value) : value_(value) {}

Extended Extended::from_long_double(long double value) {
  Extended e;
  e.value_ = SoftExtended::from_long_double(value);
  return e;
}

long double Extended::to_long_double() const {
  return value_.to_long_double();
}

Extended operator+(Extended a, Extended b) {
  Extended r;
  r.value_ = a.value_ + b.value_;
  return r;
}

Extended operator-(Extended a, Extended b) {
  Extended r;
  r.value_ = a.value_ - b.value_;
  return r;
}

Extended operator*(Extended a, Extended b) {
  Extended r;
  r.value_ = a.value_ * b.value_;
  return r;
}

Extended operator/(Extended a, Extended b) {
  Extended r;
  r.value_ = a.value_ / b.value_;
  return r;
}

Number store(Extended value) {
  return value.value_.to_single();
}

int round_to_integer(Extended x) {
  return x.value_.round_to_integer();
}

Extended floor_of(Extended x) {
  Extended r;
  r.value_ = x.value_.floor();
  return r;
}

Comparison compare_numbers(Extended a, Extended b) {
  const int c = a.value_.compare(b.value_);
  return c < 0 ? Comparison::kLess : c > 0 ? Comparison::kGreater : Comparison::kEqual;
}

#endif

Number to_number(int n) {
  return static_cast<Number>(n);
}

// --- Number text ---------------------------------------------------------------------------

namespace {

// A non-negative whole number of up to 416 bits, enough for the exact decimal expansion of any
// single-precision value (at most 2^24 * 5^149).
class BigWhole {
 public:
  explicit BigWhole(std::uint32_t value) {
    limbs_[0] = value;
    size_ = 1;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t p = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // Divides by `divisor` in place and gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t cur = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(cur / divisor);
      remainder = cur % divisor;
    }
    while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(remainder);
  }

  bool is_zero() const { return size_ == 1 && limbs_[0] == 0; }

 private:
  std::uint32_t limbs_[13] = {};
  int size_ = 0;
};

// The decimal digits of the exact magnitude m * 2^e2, most significant first, and the power of
// ten of the last one. Returns the number of digits.
int exact_digits(std::uint32_t m, int e2, char* digits, int& last_power) {
  BigWhole value(m);
  last_power = 0;
  if (e2 >= 0) {
    for (; e2 >= 31; e2 -= 31) value.multiply(std::uint32_t{1} << 31);
    value.multiply(std::uint32_t{1} << e2);
  } else {
    // m / 2^k = m * 5^k / 10^k
    int k = -e2;
    last_power = e2;
    for (; k >= 13; k -= 13) value.multiply(1220703125);  // 5^13
    for (; k > 0; --k) value.multiply(5);
  }
  // Nine digits at a time, least significant group first, then reversed.
  char reversed[128];
  int n = 0;
  while (!value.is_zero()) {
    std::uint32_t group = value.divide(1000000000);
    const bool last_group = value.is_zero();
    for (int i = 0; i < 9 && (!last_group || group != 0); ++i) {
      reversed[n++] = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  }
  for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

std::string number_text(Number x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int e2 = -149;
  if (field != 0) {
    m |= 0x800000;
    e2 = field - 150;
  }
  std::string text;
  if (m == 0) {
    text = " 0 ";
    return text;
  }
  text += negative ? '-' : ' ';

  // Seven significant digits, the eighth deciding: 5 or more rounds up.
  char digits[128];
  int last_power = 0;
  const int count = exact_digits(m, e2, digits, last_power);
  std::uint32_t kept = 0;
  for (int i = 0; i < 7; ++i) kept = kept * 10 + (i < count ? digits[i] - '0' : 0);
  int e = last_power + count - 7;  // power of ten of the seventh digit
  if (count > 7 && digits[7] >= '5') {
    if (++kept == 10000000) {
      kept = 1000000;
      ++e;
    }
  }
  while (kept % 10 == 0) {
    kept /= 10;
    ++e;
  }
  char d[8];
  int n = 0;
  for (std::uint32_t v = kept; v != 0; v /= 10) d[n++] = static_cast<char>('0' + v % 10);
  for (int i = 0; i < n / 2; ++i) std::swap(d[i], d[n - 1 - i]);

  const int point = n + e;  // digits before the decimal point
  if (e >= -7 && point <= 7) {
    if (point >= n) {
      text.append(d, n);
      text.append(e, '0');
    } else if (point >= 1) {
      text.append(d, point);
      text += '.';
      text.append(d + point, n - point);
    } else {
      text += '.';
      text.append(-point, '0');
      text.append(d, n);
    }
  } else {
    text += d[0];
    if (n > 1) {
      text += '.';
      text.append(d + 1, n - 1);
    }
    const int p = point - 1;
    const int magnitude = p < 0 ? -p : p;
    text += 'E';
    text += p < 0 ? '-' : '+';
    text += static_cast<char>('0' + magnitude / 10);
    text += static_cast<char>('0' + magnitude % 10);
  }
  text += ' ';
  return text;
}

}  // namespace scribo
