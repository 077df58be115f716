// The PC's arithmetic: expressions worked in extended precision and stored as single precision, and
// the one text form of a number.
#pragma once

#include <string>

#include "numbers/extended_float.h"
#include "numbers/number.h"

// The x87 unit computes the intermediates where long double is its format; elsewhere the
// integer implementation stands in. Define SCRIBO_SOFT_EXTENDED to use the integer one
// everywhere.
#if SCRIBO_X87_LONG_DOUBLE && !defined(SCRIBO_SOFT_EXTENDED)
#define SCRIBO_HARDWARE_EXTENDED 1
#else
#define SCRIBO_HARDWARE_EXTENDED 0
#endif

namespace scribo {

enum class Comparison { kLess, kEqual, kGreater };

// An expression intermediate: 64-bit significand, 15-bit exponent. Operands widen exactly;
// each operation rounds its result to 64 significand bits, to nearest with ties to even.
class Extended {
 public:
  Extended() = default;    // zero
  Extended(Number value);  // implicit: exact widening

  static Extended from_long_double(long double value);
  long double to_long_double() const;

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  friend Number store(Extended value);
  friend int round_to_integer(Extended x);
  friend Extended floor_of(Extended x);
  friend Comparison compare_numbers(Extended a, Extended b);

 private:
#if SCRIBO_HARDWARE_EXTENDED
  long double value_ = 0;
#else
  SoftExtended value_;
#endif
};

// Invalid operation -> error 6, x / 0 with x != 0 -> 11, 0 / 0 -> 6, a result beyond the
// extended range -> 6. No infinity or NaN is ever made.
Extended operator+(Extended a, Extended b);
Extended operator-(Extended a, Extended b);
Extended operator*(Extended a, Extended b);
Extended operator/(Extended a, Extended b);

// Rounds to single precision, nearest-even; a value too large for it raises 6.
Number store(Extended value);

// A 16-bit signed integer, widened exactly.
Number to_number(int n);

// Nearest whole number, ties to even; outside -32768..32767 raises 6.
int round_to_integer(Extended x);

// The greatest whole number not above x, still at extended precision.
Extended floor_of(Extended x);

// Exact; negative zero equals zero.
Comparison compare_numbers(Extended a, Extended b);

// The one text form of a number: sign position, at most 7 significant digits, no zero before
// the point, exponent form outside the plain range, one trailing blank. 3 to 14 characters.
std::string number_text(Number x);

}  // namespace scribo
