// The PC's numbers: their one text form and single and extended precision arithmetic.
#include "numbers/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_code.h"
#include "numbers/extended_float.h"
#include "tests/support/number_reference.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

// Builds a float from its raw IEEE 754 bits, for values that are awkward to write as literals:
// from_bits(1) is the smallest denormal, 2^-149.
float from_bits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// --- Number text -----------------------------------------------------------------------------

TEST(NumberText, KnownValues) {
  // The first place holds the sign, a blank or a minus, and a blank follows the number; no zero
  // stands before the point. A value that fits in seven decimals stays in plain form, so 0.0012345
  // is " .0012345 ", while 0.00012345 would need eight and turns to exponent form.
  const std::pair<float, const char*> cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1.0f, " 1 "},
      {12.0f, " 12 "},
      {-3.0f, "-3 "},
      {0.5f, " .5 "},
      {0.05f, " .05 "},
      {-0.25f, "-.25 "},
      {0.47f, " .47 "},
      {4.5f, " 4.5 "},
      {6.24f, " 6.24 "},
      {12.34f, " 12.34 "},
      {33.333333f, " 33.33333 "},
      {1200.0f, " 1200 "},
      {1234567.0f, " 1234567 "},
      {1234567.5f, " 1234568 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {16777216.0f, " 1.677722E+07 "},
      {0.0000001f, " .0000001 "},
      {0.0012345f, " .0012345 "},
      {0.00012345f, " 1.2345E-04 "},
      {0.00000012f, " 1.2E-07 "},
      {0.099999995f, " 9.999999E-02 "},
      {1E-30f, " 1E-30 "},
      {3.4E38f, " 3.4E+38 "},
      // Beyond the listed rows: the extremes of the format and a carry through all seven digits.
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {from_bits(1), " 1.401298E-45 "},
      {FLT_MIN, " 1.175494E-38 "},
      {9999999.5f, " 1E+07 "},
      {0.00000001f, " 1E-08 "},
      {-1234.5f, "-1234.5 "},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(number_text(value), text) << "value " << static_cast<double>(value);
  }
  // The held values the table names.
  EXPECT_EQ(static_cast<double>(6.24f), 6.2399997711181640625);
  EXPECT_EQ(static_cast<double>(0.0012345f), 0.00123449997045099735260009765625);
  // The eighth significant digit is 4, so rounding to seven leaves 9.999999E-02 and does not carry
  // up to .1.
  EXPECT_EQ(static_cast<double>(0.099999995f), 0.0999999940395355224609375);
}

using test_support::exact_decimal;
using test_support::reference_text;

// Compares number_text with a reference built from the exact decimal expansion. The fixed seed
// gives the same values on each run, and a failure prints the bits that from_bits takes to repeat
// it.
TEST(NumberText, MatchesTheExactExpansionForAnyValue) {
  std::mt19937 rng(20240611);
  std::vector<float> values;
  for (int i = 0; i < 4000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    // An exponent field of all ones means an infinity or a NaN, which has no decimal expansion to
    // compare.
    if (((bits >> 23) & 0xFF) != 0xFF) values.push_back(from_bits(bits));
  }
  // Exact ties at the eighth digit and the carries around the layout limits.
  for (float v = 9999990.0f; v <= 10000010.0f; v += 1.0f) values.push_back(v);
  // Eight-digit whole numbers that end in 5, such as 16777005, are exact ties. The bound must stay
  // below 2^24: there v + 1.0f rounds back to v, and a loop that let 16777216 in would not end.
  for (float v = 16777000.0f; v < 16777216.0f; v += 1.0f) values.push_back(v);
  for (float v = 1000000.0f; v <= 1000100.0f; v += 0.5f) values.push_back(v);
  // Singles hold halves only below 2^23 = 8388608. From there on adding 0.5f no longer moves v, so
  // this bound too has to be strict.
  for (float v = 8388500.0f; v < 8388608.0f; v += 0.5f) values.push_back(v);
  // Steps through each single around .1, where a value just below needs more than seven decimals
  // unless its seven digits end in zeros.
  for (float v = 0.0999999f; v <= 0.1000001f; v = std::nextafter(v, 1.0f)) values.push_back(v);
  for (int p = -45; p <= 38; ++p) {
    const float v = std::pow(10.0f, static_cast<float>(p));
    // Each power of ten goes in with both its neighbours, since the digit count and the exponent
    // change right there.
    values.insert(values.end(), {v, std::nextafter(v, 0.0f), std::nextafter(v, FLT_MAX)});
  }
  for (const float v : values) {
    const std::string expected = reference_text(v);
    ASSERT_EQ(number_text(v), expected) << "bits " << std::bit_cast<std::uint32_t>(v);
    ASSERT_GE(expected.size(), 3u);
    // The longest text is that of a negative number with seven digits and an exponent:
    // "-3.402823E+38 " has 14 characters. The shortest, such as " 0 ", has 3.
    ASSERT_LE(expected.size(), 14u);
  }
}

// Checks the reference itself against snprintf, so that the test above does not rest on an
// unproven helper. Only the significant digits are compared, not the layout or the exponent.
TEST(NumberText, ReferenceAgreesWithTheLibraryAwayFromTies) {
  // The library rounds ties to even; away from exact ties both give the same seven digits.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // The mask clears the sign and the lowest exponent bit, so the exponent field can't be all
    // ones and the value is finite and not negative.
    const float v = from_bits(static_cast<std::uint32_t>(rng()) & 0x7F7FFFFF);
    std::string sig = exact_decimal(v).digits;
    sig.erase(sig.find_last_not_of('0') + 1);
    // With the trailing zeros gone, exactly eight digits ending in 5 means that nothing follows
    // the 5: an exact tie, where the two roundings may differ.
    if (sig.size() == 8 && sig[7] == '5') continue;
    char lib[32];
    std::snprintf(lib, sizeof lib, "%.6e", static_cast<double>(v));
    // "%.6e" prints one digit, the point and six digits, so the digits are lib[0] and the six
    // characters from lib + 2.
    std::string lib_digits = std::string(1, lib[0]) + std::string(lib + 2, 6);
    lib_digits.erase(lib_digits.find_last_not_of('0') + 1);
    std::string ours = reference_text(v).substr(1);
    std::string ours_digits;
    // Without an E, find gives npos and substr takes the whole text.
    for (char c : ours.substr(0, ours.find('E'))) {
      if (c >= '0' && c <= '9') ours_digits += c;
    }
    // Plain form carries zeros that only mark the place: " .0012345 " gives 0012345 and then
    // 12345, and 1200 gives 12, just as the library's 1.200000 does.
    ours_digits.erase(0, ours_digits.find_first_not_of('0'));
    ours_digits.erase(ours_digits.find_last_not_of('0') + 1);
    ASSERT_EQ(ours_digits, lib_digits) << lib;
  }
}

// --- Arithmetic ----------------------------------------------------------------------------

Number reader_index(Number words, Number sentences, Number long_words) {
  // For 9 words, 2 sentences and 1 long word, a is 4.5 and b is 11.11; their sum times 0.4 is
  // 6.2444. Times 100 plus 0.5 that is 624.94, whose floor 624 gives 6.24. Dividing by sentences
  // first also settles which fault is raised when a count is zero.
  const Extended a = Extended(words) / Extended(sentences);
  const Extended b = Extended(long_words) * Extended(100.0f) / Extended(words);
  // The index is rounded to single here, before the rounding to two decimals, so the second step
  // starts from the stored value and not from the extended one.
  const Number unrounded = store((a + b) * Extended(0.4f));
  return store(floor_of(Extended(unrounded) * Extended(100.0f) + Extended(0.5f)) /
               Extended(100.0f));
}

TEST(NumberArithmetic, ReaderIndexRoundsToTwoDecimals) {
  EXPECT_EQ(number_text(reader_index(9, 2, 1)), " 6.24 ");
  EXPECT_EQ(reader_index(9, 2, 1), 6.24f);
  EXPECT_EQ(number_text(reader_index(10, 1, 0)), " 4 ");
  EXPECT_EQ(number_text(store(floor_of(Extended(9.0f) / Extended(2.0f)))), " 4 ");
}

TEST(NumberArithmetic, IntermediatesStayExtendedUntilStored) {
  // 7.345 is held as 7.344999790191650390625; x * 100 + 0.5 must not become 735.
  const Number x = 7.345f;
  ASSERT_EQ(static_cast<double>(x), 7.344999790191650390625);
  const Number rounded =
      store(floor_of(Extended(x) * Extended(100.0f) + Extended(0.5f)) / Extended(100.0f));
  // 734.499979 + 0.5 has the floor 734. In single precision the product would already round to
  // 734.5, and the sum would reach 735.
  EXPECT_EQ(rounded, 7.34f);
  EXPECT_EQ(number_text(rounded), " 7.34 ");
}

TEST(NumberArithmetic, EachOperationRoundsOnceAtSixtyFourBits) {
  // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64 is a tie at 64 bits and rounds to even; a fused multiply
  // and subtract would keep the 2^-64.
  const Extended a = Extended::from_long_double(1.0L + std::ldexp(1.0L, -32));
  const Extended c = Extended::from_long_double(1.0L + std::ldexp(1.0L, -31));
  EXPECT_EQ((a * a - c).to_long_double(), 0.0L);
  // All 64 bits take part: 1 + 2^-63 - 1 is not lost as it would be at double precision.
  const Extended last_bit = Extended::from_long_double(std::ldexp(1.0L, -63));
  EXPECT_EQ((Extended(1.0f) + last_bit - Extended(1.0f)).to_long_double(), std::ldexp(1.0L, -63));
  // Storing rounds once to single: 1 + 2^-24 + 2^-60 is above the halfway point, though a stop
  // at double precision on the way would make it an exact tie and round down to 1.
  const Extended above_half = Extended::from_long_double(1.0L + std::ldexp(1.0L, -24)) +
                              Extended::from_long_double(std::ldexp(1.0L, -60));
  // The operand is summed by Extended itself, so the 2^-60 has to survive that addition too. The
  // expected value is the next single above 1.
  EXPECT_EQ(store(above_half), 1.0f + std::ldexp(1.0f, -23));
  // Comparing sees the full precision, not the stored value.
  const Extended one_and_a_bit = Extended(1.0f) + Extended::from_long_double(std::ldexp(1.0L, -40));
  EXPECT_EQ(compare_numbers(one_and_a_bit, Extended(1.0f)), Comparison::kGreater);
  EXPECT_EQ(store(one_and_a_bit), 1.0f);
}

// Singles from 2^24 on are 2 apart. 16777217 lies halfway between 16777216 and 16777218 and goes
// to the even one, so the counter stands still; counting down works, as the spacing below is 1.
TEST(NumberArithmetic, CounterStopsGrowingAt16777216) {
  Number counter = 16777215.0f;
  counter = store(Extended(counter) + Extended(1.0f));
  EXPECT_EQ(counter, 16777216.0f);
  counter = store(Extended(counter) + Extended(1.0f));
  EXPECT_EQ(counter, 16777216.0f);
  EXPECT_EQ(number_text(counter), " 1.677722E+07 ");
  counter = store(Extended(counter) + Extended(-1.0f));
  EXPECT_EQ(counter, 16777215.0f);
}

// A nonzero number over zero of either sign is a division by zero, but 0 / 0 is an overflow. The
// index rows reach both through reader_index: no words and one long word gives 100 / 0, no words
// and no long word gives 0 / 0.
TEST(NumberArithmetic, FaultsRaiseTheirCodes) {
  const struct {
    const char* what;
    int code;
    std::function<void()> run;
  } cases[] = {
      {"5 / 0", code::kDivisionByZero, [] { (void)(Extended(5.0f) / Extended(0.0f)); }},
      {"-5 / -0", code::kDivisionByZero, [] { (void)(Extended(-5.0f) / Extended(-0.0f)); }},
      {"0 / 0", code::kOverflow, [] { (void)(Extended(0.0f) / Extended(0.0f)); }},
      {"store beyond single", code::kOverflow,
       [] { (void)store(Extended(FLT_MAX) * Extended(2.0f)); }},
      {"beyond extended", code::kOverflow,
       [] {
         Extended x(FLT_MAX);
         // FLT_MAX is just under 2^128, so seven squarings stay just under 2^16384, the end of the
         // extended range, and the eighth leaves it. Twenty passes are more than enough.
         for (int i = 0; i < 20; ++i) x = x * x;
       }},
      {"index without terminator", code::kDivisionByZero, [] { (void)reader_index(5, 0, 0); }},
      {"index of nothing", code::kOverflow, [] { (void)reader_index(0, 0, 0); }},
      {"index without blank, long word", code::kDivisionByZero,
       [] { (void)reader_index(0, 3, 1); }},
      {"index without blank", code::kOverflow, [] { (void)reader_index(0, 3, 0); }},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(c.run), c.code) << c.what;
}

TEST(NumberArithmetic, QuietResults) {
  EXPECT_EQ(store(Extended(0.0f) / Extended(5.0f)), 0.0f);
  EXPECT_EQ(number_text(store(Extended(0.0f) / Extended(-5.0f))), " 0 ");
  // Underflow gives the tiny value or zero without a fault.
  EXPECT_EQ(store(Extended(1E-30f) * Extended(1E-30f)), 0.0f);
  // 1E-45 is nearer to the smallest denormal, about 1.4E-45, than to zero, so it is kept; the
  // 1E-60 above is far below half of it and becomes zero.
  EXPECT_EQ(store(Extended(1E-30f) * Extended(1E-15f)), 1E-45f);
  // The largest single and the last value that still rounds to it; the halfway point overflows.
  const long double half_ulp = std::ldexp(1.0L, 103);
  EXPECT_EQ(store(Extended(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(store(Extended::from_long_double(FLT_MAX + half_ulp - 1e20L)), FLT_MAX);
  // Halfway between FLT_MAX and 2^128 the tie goes to the even neighbour, 2^128, which single
  // precision can't hold.
  EXPECT_EQ(code_of([&] { store(Extended::from_long_double(FLT_MAX + half_ulp)); }),
            code::kOverflow);
}

TEST(NumberArithmetic, RoundToInteger) {
  // Ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4. The range applies to the rounded
  // result: -32768.5 becomes -32768 and is accepted, while 32767.5 becomes 32768 and overflows.
  const std::pair<float, int> fine[] = {
      {2.5f, 2},  {3.5f, 4}, {-2.5f, -2},         {32767.4f, 32767}, {-32768.5f, -32768}, {0.5f, 0},
      {-0.5f, 0}, {1.5f, 2}, {-32768.0f, -32768}, {2.4999998f, 2},   {39.0f, 39}};
  for (const auto& [x, n] : fine) EXPECT_EQ(round_to_integer(x), n) << x;
  for (const float x : {32767.5f, -32769.0f, -32768.6f, 1e10f, -1e30f}) {
    EXPECT_EQ(code_of([&] { round_to_integer(x); }), code::kOverflow) << x;
  }
  EXPECT_EQ(round_to_integer(Extended(40.0f) - Extended(7.0f)), 33);
  EXPECT_EQ(to_number(-32768), -32768.0f);
  EXPECT_EQ(to_number(38), 38.0f);
}

TEST(NumberArithmetic, FloorOf) {
  // Floor goes down and not towards zero: -2.5 gives -3 and -0.5 gives -1.
  const std::pair<float, float> cases[] = {{2.7f, 2.0f},   {-2.5f, -3.0f},      {7.0f, 7.0f},
                                           {-0.5f, -1.0f}, {0.999999f, 0.0f},   {-7.0f, -7.0f},
                                           {1e20f, 1e20f}, {from_bits(1), 0.0f}};
  for (const auto& [x, f] : cases) EXPECT_EQ(store(floor_of(x)), f) << x;
  // The result keeps extended precision: floor of 2^40 + 0.75 is 2^40, but of (2^40 + 1) + 0.75
  // is 2^40 + 1, which single precision could not hold.
  const Extended big = Extended(1099511627776.0f) + Extended(1.0f);
  EXPECT_EQ(floor_of(big + Extended(0.75f)).to_long_double(), 1099511627777.0L);
}

TEST(NumberArithmetic, CountedLoops) {
  // The limit is tested before each pass, so a limit below the start gives none, and 7.5 lets 1 to
  // 7 through. The counter is stored as a single each time; with a limit of 16777216 or more it
  // would stop growing and the loop would not end.
  const auto passes = [](Number start, Number limit) {
    int n = 0;
    for (Number c = start; compare_numbers(c, limit) != Comparison::kGreater;
         c = store(Extended(c) + Extended(1.0f))) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(passes(1, 7.5f), 7);
  EXPECT_EQ(passes(1, 0), 0);
  EXPECT_EQ(passes(1, 1), 1);
  EXPECT_EQ(passes(1, store(Extended(to_number(15)) / Extended(2.0f))), 7);
  EXPECT_EQ(compare_numbers(-0.0f, 0.0f), Comparison::kEqual);
  EXPECT_EQ(compare_numbers(11.0f, 11.0f), Comparison::kEqual);
  EXPECT_EQ(compare_numbers(10.0f, 11.0f), Comparison::kLess);
  EXPECT_EQ(compare_numbers(-1.0f, -2.0f), Comparison::kGreater);
}

// --- The integer extended format against the x87 unit ---------------------------------------

std::pair<std::uint16_t, std::uint64_t> bits80(long double v) {
  // In the x87 layout the first 8 bytes are the significand with its explicit leading bit, and the
  // next 2 the sign and the 15-bit exponent. Padding beyond them is left out, as its content is
  // arbitrary. Comparing these parts also tells -0 from 0, which == does not.
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t sig;
  std::uint16_t top;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  return {top, sig};
}

// The inverse of bits80. The exponent bias is 16383, so biased 16383 with only bit 63 set is 1.0.
// For biased 1 to 32766 the caller must set bit 63; for biased 0 it must be clear, as in a
// denormal.
long double make80(bool negative, int biased, std::uint64_t sig) {
  long double v = 0;
  unsigned char bytes[sizeof(long double)] = {};
  const auto top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased);
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &top, 2);
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Operands that reach the corners: sparse and dense significands that make exact ties, values
// near each other, denormals, the ends of the exponent range, and plain singles.
struct OperandMaker {
  std::mt19937_64 rng{12345};
  // Bit 63 is set in every result, as a normal number needs. The cases give two bits at most, a
  // run of ones from the top, few bits, a significand with its low end often cleared, and plain
  // random bits.
  std::uint64_t significand() {
    const std::uint64_t top = std::uint64_t{1} << 63;
    switch (rng() % 6) {
      case 0:
        return top | (std::uint64_t{1} << (rng() % 63));
      case 1:
        return ~std::uint64_t{0} << (rng() % 64) | top;
      case 2:
        return top | (rng() & rng() & rng());
      case 3:
        return (top | rng()) >> (rng() % 40) << (rng() % 40) | top;
      default:
        return top | rng();
    }
  }
  long double any() {
    const bool negative = rng() & 1;
    switch (rng() % 8) {
      case 0: {  // a single
        std::uint32_t bits;
        do {
          bits = static_cast<std::uint32_t>(rng());
        } while (((bits >> 23) & 0xFF) == 0xFF);
        return from_bits(bits);
      }
      case 1:  // denormal
        // A shift of 1 to 63 clears the leading bit, as biased exponent 0 demands, yet leaves at
        // least that bit further down, so the value is not zero.
        return make80(negative, 0, significand() >> (1 + rng() % 63));
      case 2:  // near the bottom of the range
        return make80(negative, 1 + static_cast<int>(rng() % 80), significand());
      case 3:  // near the top
        return make80(negative, 32766 - static_cast<int>(rng() % 80), significand());
      case 4:
        return 0.0L * (negative ? -1 : 1);
      default:
        return make80(negative, 16383 - 100 + static_cast<int>(rng() % 200), significand());
    }
  }
  // b near a in size, or anywhere.
  long double near(long double a) {
    if (rng() % 3 == 0) return any();
    auto [sign_exponent, sig] = bits80(a);
    // The exponents differ by up to 70 either way, more than the 64 bits of the significand, so
    // some operands only decide the rounding of a sum.
    int biased = (sign_exponent & 0x7FFF) + static_cast<int>(rng() % 141) - 70;
    biased = std::clamp(biased, 1, 32766);
    const std::uint64_t top = std::uint64_t{1} << 63;
    // One time in four b takes the significand of a, which with equal exponents and opposite signs
    // cancels to zero. A denormal or zero a has no leading bit, so it is put in.
    return make80(rng() & 1, biased, rng() % 4 == 0 ? sig | top : significand());
  }
};

// The x87 result of one operation, or the code it must raise.
struct Outcome {
  // Zero means that no fault was raised and bits holds the result. With a fault bits stays empty,
  // so that the defaulted == compares equal faults as equal.
  int code = 0;
  std::pair<std::uint16_t, std::uint64_t> bits;
  bool operator==(const Outcome&) const = default;
};

Outcome hardware(long double r) {
  // The operands are finite, so an infinity or a NaN here came from the operation itself.
  if (!std::isfinite(r)) return {code::kOverflow, {}};
  return {0, bits80(r)};
}

Outcome soft(auto&& f) {
  Outcome o;
  // The operation runs inside code_of, so a fault it raises becomes a code and does not end the
  // test.
  o.code = code_of([&] { o.bits = bits80(f().to_long_double()); });
  if (o.code) o.bits = {};
  return o;
}

TEST(NumberSoftExtended, AgreesWithTheX87Unit) {
  if (!SCRIBO_X87_LONG_DOUBLE) GTEST_SKIP() << "no x87 long double here";
  OperandMaker make;
  for (int i = 0; i < 300000; ++i) {
    const long double a = make.any();
    const long double b = make.near(a);
    const SoftExtended sa = SoftExtended::from_long_double(a);
    const SoftExtended sb = SoftExtended::from_long_double(b);
    ASSERT_EQ(bits80(sa.to_long_double()), bits80(a));
    ASSERT_EQ(soft([&] { return sa + sb; }), hardware(a + b)) << i << ": " << a << " + " << b;
    ASSERT_EQ(soft([&] { return sa - sb; }), hardware(a - b)) << i << ": " << a << " - " << b;
    ASSERT_EQ(soft([&] { return sa * sb; }), hardware(a * b)) << i << ": " << a << " * " << b;
    Outcome quotient = hardware(a / b);
    // The hardware gives an infinity or a NaN for a zero divisor, which hardware() would report as
    // overflow in both cases; the division by zero has to be told apart here.
    if (b == 0) quotient = {a == 0 ? code::kOverflow : code::kDivisionByZero, {}};
    ASSERT_EQ(soft([&] { return sa / sb; }), quotient) << i << ": " << a << " / " << b;
    ASSERT_EQ(sa.compare(sb), a < b ? -1 : a > b ? 1 : 0) << a << " <> " << b;
    ASSERT_EQ(bits80(sa.floor().to_long_double()), bits80(std::floor(a))) << a;
    const float single = static_cast<float>(a);
    const int store_code = code_of([&] {
      // An assertion inside the lambda leaves only the lambda. If to_single raises, the comparison
      // is not reached and the code is checked below.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(sa.to_single()), std::bit_cast<std::uint32_t>(single))
          << a;
    });
    ASSERT_EQ(store_code, std::isinf(single) ? code::kOverflow : 0) << a;
  }
}

TEST(NumberSoftExtended, StoringAndRoundingNearTheBoundaries) {
  if (!SCRIBO_X87_LONG_DOUBLE) GTEST_SKIP() << "no x87 long double here";
  std::mt19937_64 rng(99);
  for (int i = 0; i < 200000; ++i) {
    long double x;
    switch (i % 4) {
      case 0:  // whole and half numbers around the 16-bit range
        // Steps of a half from -35000 to 34999.5 cross both ends of the 16-bit range, with the
        // ties -32768.5 and 32767.5.
        x = static_cast<long double>(static_cast<int>(rng() % 140000) - 70000) / 2;
        break;
      case 1:  // fractions close to a half
        // The offset is -2 to 2 times 2^-60. It survives only beside a small whole part; beside a
        // large one it is rounded away and an exact tie is left.
        x = static_cast<long double>(static_cast<int>(rng() % 80000) - 40000) + 0.5L +
            std::ldexp(static_cast<long double>(static_cast<int>(rng() % 5) - 2), -60);
        break;
      case 2:  // near the single-precision range and its subnormals
        // Exponents from -160 to 139 reach below the smallest single denormal, 2^-149, and beyond
        // the overflow at 2^128.
        x = std::ldexp(1.0L + std::ldexp(static_cast<long double>(rng() >> 11), -53),
                       static_cast<int>(rng() % 300) - 160);
        break;
      default:  // singles and the halfway points between them
        // The factor is 1 + 2^-25, 2^-24 or 2^-23. For a power of two the middle one lands exactly
        // halfway to the next single.
        x = static_cast<long double>(from_bits(static_cast<std::uint32_t>(rng()) & 0x7F7FFFFF)) *
            (1.0L + std::ldexp(1.0L, -24 + static_cast<int>(rng() % 3) - 1));
        break;
    }
    const SoftExtended s = SoftExtended::from_long_double(x);
    // nearbyint follows the current rounding mode, by default to nearest with ties to even, the
    // rule round_to_integer has to match.
    const long double r = std::nearbyint(x);
    const int expected_code = (r < -32768 || r > 32767) ? code::kOverflow : 0;
    int got = 0;
    // This local does not hide the namespace in code::kOverflow below, since a name before :: is
    // looked up only among namespaces and types.
    const int code = code_of([&] { got = s.round_to_integer(); });
    ASSERT_EQ(code, expected_code) << x;
    if (!code) {
      ASSERT_EQ(got, static_cast<int>(r)) << x;
    }
    const float single = static_cast<float>(x);
    float stored = 0;
    const int store_code = code_of([&] { stored = s.to_single(); });
    ASSERT_EQ(store_code, std::isinf(single) ? code::kOverflow : 0) << x;
    if (!store_code) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(stored), std::bit_cast<std::uint32_t>(single)) << x;
    }
  }
}

}  // namespace
}  // namespace scribo
