// number_text against an exact decimal expansion of the single-precision value, for any bit
// pattern but the infinities and NaNs, which arithmetic never lets through.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/numbers.h"

namespace {

// A whole number in base 10^9 limbs, least significant first.
struct Decimal {
  std::uint32_t limbs[16] = {};
  int count = 1;

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t v = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(v % 1000000000);
      carry = v / 1000000000;
    }
    while (carry != 0) {
      limbs[count++] = static_cast<std::uint32_t>(carry % 1000000000);
      carry /= 1000000000;
    }
  }
  // factor^times, in as few steps as fit in 32 bits.
  void multiply_power(std::uint32_t factor, int times, int per_step) {
    std::uint32_t step = 1;
    for (int i = 0; i < per_step; ++i) step *= factor;
    for (; times >= per_step; times -= per_step) multiply(step);
    for (; times > 0; --times) multiply(factor);
  }
  std::string text() const {
    std::string s = std::to_string(limbs[count - 1]);
    char part[16];
    for (int i = count - 2; i >= 0; --i) {
      std::snprintf(part, sizeof part, "%09u", static_cast<unsigned>(limbs[i]));
      s += part;
    }
    return s;
  }
};

// The text the number must have: exact digits of m * 2^e2, seven kept, the eighth rounding half
// up, trailing zeros dropped, then the plain or exponent layout.
std::string reference_text(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int e2 = -149;
  if (field != 0) {
    m |= 0x800000;
    e2 = field - 150;
  }
  if (m == 0) return " 0 ";

  Decimal n;
  n.limbs[0] = m % 1000000000;
  n.limbs[1] = m / 1000000000;
  n.count = n.limbs[1] != 0 ? 2 : 1;
  int power = 0;  // the value is n * 10^power
  if (e2 >= 0) {
    n.multiply_power(2, e2, 29);
  } else {
    n.multiply_power(5, -e2, 13);
    power = e2;
  }
  const std::string all = n.text();  // most significant first

  std::string kept = all.substr(0, 7);
  int last = power + static_cast<int>(all.size()) - static_cast<int>(kept.size());
  if (all.size() > 7 && all[7] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0) {
      kept = "1" + kept;  // 9999999 + 1: one digit more, the zeros go below
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') {
    kept.pop_back();
    ++last;
  }
  const int digits = static_cast<int>(kept.size());
  const int before_point = digits + last;

  std::string text = (bits >> 31) ? "-" : " ";
  if (last >= -7 && before_point <= 7) {
    if (last >= 0) {
      text += kept + std::string(last, '0');
    } else if (before_point > 0) {
      text += kept.substr(0, before_point) + "." + kept.substr(before_point);
    } else {
      text += "." + std::string(-before_point, '0') + kept;
    }
  } else {
    text += kept.substr(0, 1);
    if (digits > 1) text += "." + kept.substr(1);
    const int p = before_point - 1;
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", p < 0 ? '-' : '+', p < 0 ? -p : p);
    text += exponent;
  }
  return text + " ";
}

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
