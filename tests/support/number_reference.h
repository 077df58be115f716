// An independent reference for the text of a number, against which the real one is tested.
#pragma once

// An independent reference for the text of a number: the exact decimal expansion of the
// single-precision value in base 10^9 limbs, then seven digits kept with the eighth rounding
// half up, trailing zeros dropped, and the plain or exponent layout.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace scribo::test_support {

// The exact value as digits * 10^power; digits has no leading zeros ("0" for zero).
struct ExactDecimal {
  std::string digits;
  int power = 0;
};

inline ExactDecimal exact_decimal(float x) {
  // A whole number in base 10^9 limbs, least significant first.
  struct Limbs {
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

  const auto bits = std::bit_cast<std::uint32_t>(x);
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int e2 = -149;
  if (field != 0) {
    m |= 0x800000;
    e2 = field - 150;
  }
  if (m == 0) return {"0", 0};

  Limbs n;
  n.limbs[0] = m % 1000000000;
  n.limbs[1] = m / 1000000000;
  n.count = n.limbs[1] != 0 ? 2 : 1;
  int power = 0;
  if (e2 >= 0) {
    n.multiply_power(2, e2, 29);
  } else {
    n.multiply_power(5, -e2, 13);
    power = e2;
  }
  return {n.text(), power};
}

// The text the number must have, sign or blank in front and a blank after.
inline std::string reference_text(float x) {
  const ExactDecimal exact = exact_decimal(x);
  if (exact.digits == "0") return " 0 ";
  const std::string& all = exact.digits;  // most significant first

  std::string kept = all.substr(0, 7);
  int last = exact.power + static_cast<int>(all.size()) - static_cast<int>(kept.size());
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

  std::string text = (std::bit_cast<std::uint32_t>(x) >> 31) ? "-" : " ";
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
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", p < 0 ? '-' : '+', p < 0 ? -p : p);
    text += exponent;
  }
  return text + " ";
}

}  // namespace scribo::test_support
