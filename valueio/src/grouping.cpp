// SPDX-License-Identifier: MIT
#include "grouping.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace valueio::detail {
namespace {

// Finds the position just after the integer part; false when the range
// holds neither a point nor a digit.
bool find_anchor(const char *text, std::size_t begin, std::size_t end,
                 std::size_t &anchor) noexcept {
  for (std::size_t i = end; i > begin; --i) {
    if (text[i - 1] == '.') {
      anchor = i - 1;
      return true;
    }
  }
  for (std::size_t i = end; i > begin; --i) {
    if (is_digit(text[i - 1])) {
      anchor = i;
      return true;
    }
  }
  return false;
}

} // namespace

void group_digits(TextWriter &out, std::size_t begin, std::size_t end) noexcept {
  std::size_t anchor = 0;
  if (!find_anchor(out.data(), begin, end, anchor))
    return;
  // Commas go in from the right, so positions further left stay valid.
  for (std::size_t p = anchor; p > begin + kGroup;) {
    p -= kGroup;
    if (!is_digit(out.data()[p - 1]))
      continue;
    const std::size_t length = out.length();
    out.put(' ');
    if (!out.ok())
      return;
    char *data = out.data();
    std::memmove(data + p + 1, data + p, length - p);
    data[p] = ',';
  }
}

namespace {

// ",ddd,ddd,ddd" for the nine digits of a value below 10^9.
char *write_nine_grouped(char *p, std::uint32_t value) noexcept {
  const ThreeGroups three = three_groups(value);
  for (const std::uint32_t g : {three.high, three.middle, three.low}) {
    std::memcpy(p, &kCommaTriples[kCommaGroup * g], kCommaGroup);
    p += kCommaGroup;
  }
  return p;
}

// The same for a value below 10^9 without its leading zeros and commas:
// the twelve characters ",ddd,ddd,ddd" held in a 128-bit integer, the
// first character lowest, shifted past those that are not wanted and
// written as sixteen bytes, those past the end zeros. No branch depends
// on the value's length, which is as good as random.
char *write_below_billion(char *text, std::uint32_t value) noexcept {
  const std::size_t digits = decimal_digits(value);
  const std::size_t length = digits + (digits - 1) / kGroup;
  const ThreeGroups three = three_groups(value);
  std::uint32_t groups[3];
  std::memcpy(&groups[0], &kCommaTriples[kCommaGroup * three.high], kCommaGroup);
  std::memcpy(&groups[1], &kCommaTriples[kCommaGroup * three.middle], kCommaGroup);
  std::memcpy(&groups[2], &kCommaTriples[kCommaGroup * three.low], kCommaGroup);
  const uint128 all = groups[0] | (uint128{groups[1]} << 32) | (uint128{groups[2]} << 64);
  constexpr std::size_t kAll = 3 * kCommaGroup;
  const uint128 wanted = all >> (CHAR_BIT * (kAll - length));
  std::memcpy(text, &wanted, sizeof wanted);
  return text + length;
}

} // namespace

char *write_grouped(char *text, std::uint64_t value) noexcept {
  constexpr std::uint64_t kBillion = 1000000000;
  if (value >= kBillion) {
    // The last nine digits apart from the rest, which halves the chain of
    // divisions.
    char *p = write_grouped(text, value / kBillion);
    return write_nine_grouped(p, static_cast<std::uint32_t>(value % kBillion));
  }
  if constexpr (std::endian::native == std::endian::little)
    return write_below_billion(text, static_cast<std::uint32_t>(value));
  const int digits = static_cast<int>(decimal_digits(value));
  char *const end = text + digits + (digits - 1) / static_cast<int>(kGroup);
  char *p = end;
  while (value >= 1000) {
    const auto group = static_cast<std::size_t>(value % 1000);
    value /= 1000;
    p -= kCommaGroup;
    std::memcpy(p, &kCommaTriples[kCommaGroup * group], kCommaGroup);
  }
  // The leading group: one to three digits, each length its own copy (a
  // copy of unknown length would be a library call).
  const char *lead = &kTriples[kGroup * static_cast<std::size_t>(value)];
  switch (p - text) {
  case 3: std::memcpy(text, lead, 3); break;
  case 2: std::memcpy(text, lead + 1, 2); break;
  default: text[0] = lead[2]; break;
  }
  return end;
}

void write_grouped_fixed(TextWriter &out, bool negative, const FixedDecimals &fixed) noexcept {
  if (static_cast<std::size_t>(out.limit() - out.end()) < kGroupedFixedMax) {
    out.fail();
    return;
  }
  out.commit(write_grouped_fixed(out.end(), negative, fixed));
}

namespace {

// A large integer as base-10^9 limbs, least significant first. Each limb
// is nine decimal digits, three groups, so the limbs print with their
// commas in one pass.
constexpr std::uint64_t kLimbBase = 1000000000;
// DBL_MAX has 309 digits: 35 limbs.
constexpr std::size_t kMostLimbs = 35;

struct Limbs {
  std::uint32_t limb[kMostLimbs];
  std::size_t count;
};

// A value of 2^63 or more is mantissa * 2^shift with shift from 11 to
// 971; it is found as (mantissa * 2^(shift % kStep)) * 2^(kStep * k), the
// second factor from a table.
constexpr int kStep = 32;
constexpr int kMostShift = 971;
constexpr std::size_t kPowersOfTwo = kMostShift / kStep + 1;

// A column with the carry from below as a limb, the carry passed on.
constexpr std::uint32_t carried_limb(std::uint64_t column, std::uint64_t &carry) noexcept {
  const std::uint64_t t = column + carry;
  carry = t / kLimbBase;
  return static_cast<std::uint32_t>(t - carry * kLimbBase);
}

// Limbs for a carry left above the top column.
constexpr void push_carry(Limbs &n, std::uint64_t carry) noexcept {
  for (; carry != 0; carry /= kLimbBase)
    n.limb[n.count++] = static_cast<std::uint32_t>(carry % kLimbBase);
}

// Carries columns, each below 2^63, into limbs below 10^9.
constexpr void carry_columns(Limbs &n, const std::uint64_t *column, std::size_t count) noexcept {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < count; ++i)
    n.limb[i] = carried_limb(column[i], carry);
  n.count = count;
  push_carry(n, carry);
}

// 2^(kStep * k) in limbs, for every k a shift can ask for; each entry is
// the one before times 2^kStep, whose columns stay below 10^9 * 2^32.
constexpr auto kPowerTable = [] {
  std::array<Limbs, kPowersOfTwo> t{};
  t[0].limb[0] = 1;
  t[0].count = 1;
  for (std::size_t k = 1; k < kPowersOfTwo; ++k) {
    std::uint64_t column[kMostLimbs] = {};
    for (std::size_t i = 0; i < t[k - 1].count; ++i)
      column[i] = std::uint64_t{t[k - 1].limb[i]} << kStep;
    carry_columns(t[k], column, t[k - 1].count);
  }
  return t;
}();

// The table's powers with two zero limbs below their least, so that the
// columns of a product need no test of where a factor's limbs run out.
struct PaddedLimbs {
  std::uint32_t limb[kMostLimbs + 2];
  std::size_t count;
};

constexpr auto kPaddedPowers = [] {
  std::array<PaddedLimbs, kPowersOfTwo> t{};
  for (std::size_t k = 0; k < kPowersOfTwo; ++k) {
    for (std::size_t i = 0; i < kPowerTable[k].count; ++i)
      t[k].limb[i + 2] = kPowerTable[k].limb[i];
    t[k].count = kPowerTable[k].count;
  }
  return t;
}();

// The factor's limbs (the third possibly 0) and the power, column by
// column: each column, of three products below 10^18 and a carry, stays
// below 2^63.
class Product {
public:
  Product(const Limbs &factor, const PaddedLimbs &power) noexcept
      : low_(factor.limb[0]), middle_(factor.limb[1]), high_(factor.count > 2 ? factor.limb[2] : 0),
        power_(power.limb) {}

  std::uint64_t column(std::size_t j) const noexcept {
    return low_ * power_[j + 2] + middle_ * power_[j + 1] + high_ * power_[j];
  }

private:
  std::uint64_t low_;
  std::uint64_t middle_;
  std::uint64_t high_;
  const std::uint32_t *power_;
};

// mantissa * 2^shift in limbs, for a mantissa of 53 bits. The mantissa
// times 2^(shift % kStep) is below 2^85: two limbs or three. Its product
// with the table's power is carried in two halves side by side, since
// each carry waits on a division of the one before, each half taking its
// columns as it goes; the low half's carry then goes into the high half's
// limbs, where it stops after a limb or two.
Limbs to_limbs(std::uint64_t mantissa, int shift) noexcept {
  const auto low = static_cast<unsigned>(shift % kStep);
  const PaddedLimbs &power = kPaddedPowers[static_cast<std::size_t>(shift / kStep)];
  const std::uint64_t head[] = {(mantissa % kLimbBase) << low, (mantissa / kLimbBase) << low};
  Limbs factor;
  carry_columns(factor, head, std::size(head));
  const Product product(factor, power);
  const std::size_t count = factor.count + power.count - 1;
  const std::size_t half = count / 2;
  Limbs n;
  std::uint64_t low_carry = 0;
  std::uint64_t high_carry = 0;
  for (std::size_t i = 0; i < half; ++i) {
    n.limb[i] = carried_limb(product.column(i), low_carry);
    n.limb[half + i] = carried_limb(product.column(half + i), high_carry);
  }
  if (count % 2 != 0)
    n.limb[count - 1] = carried_limb(product.column(count - 1), high_carry);
  n.count = count;
  push_carry(n, high_carry);
  for (std::size_t i = half; low_carry != 0; ++i) {
    if (i == n.count)
      n.limb[n.count++] = 0;
    n.limb[i] = carried_limb(n.limb[i], low_carry);
  }
  return n;
}

// The grouped digits of the limbs: the top limb as it comes, every other
// one as three full groups.
char *write_limbs(char *text, const Limbs &n) noexcept {
  char *p = write_grouped(text, n.limb[n.count - 1]);
  for (std::size_t i = n.count - 1; i > 0; --i)
    p = write_nine_grouped(p, n.limb[i - 1]);
  return p;
}

} // namespace

char *write_grouped_integer(char *text, double value) noexcept {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  constexpr int kMantissaBits = 52;
  constexpr int kExponentBias = 1075; // of the mantissa's last bit
  const double magnitude = std::fabs(value);
  if (!(magnitude >= kTwoTo63) || !std::isfinite(magnitude))
    return nullptr;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int shift = static_cast<int>(bits >> kMantissaBits) - kExponentBias;
  const std::uint64_t mantissa =
      (bits & ((std::uint64_t{1} << kMantissaBits) - 1)) | (std::uint64_t{1} << kMantissaBits);
  char *p = text;
  if (value < 0)
    *p++ = '-';
  return write_limbs(p, to_limbs(mantissa, shift));
}

bool write_grouped_integer(TextWriter &out, double value) noexcept {
  char text[kGroupedHugeMax];
  const char *end = write_grouped_integer(text, value);
  if (end == nullptr)
    return false;
  out.append(Span{text, static_cast<std::size_t>(end - text)});
  return true;
}

} // namespace valueio::detail
