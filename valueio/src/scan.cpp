// SPDX-License-Identifier: MIT
#include "scan.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include <valueio/valueio.h>

#include "decimal_text.hpp"
#include "decimals.hpp" // uint128
#include "entry.hpp"
#include "numbers.hpp"

#include "text.hpp"

namespace valueio::detail {
namespace {

const char *skip_space(const char *p) noexcept {
  while (is_space(*p))
    ++p;
  return p;
}

const char *skip_digits(const char *p) noexcept {
  while (is_digit(*p))
    ++p;
  return p;
}

// Reads an optional sign; true when it is a minus.
bool take_sign(const char *&p) noexcept {
  if (*p != '+' && *p != '-')
    return false;
  return *p++ == '-';
}

// Whether an out-of-range decimal number is too large (rather than too
// small): its decimal magnitude, the digits ahead of the point plus the
// exponent, is positive.
bool is_too_large(const char *number, const char *end) noexcept {
  const char *p = number;
  while (*p == '0')
    ++p;
  long magnitude = 0;
  const char *integer_end = skip_digits(p);
  magnitude = integer_end - p;
  p = integer_end;
  if (magnitude == 0 && *p == '.') {
    const char *fraction = p + 1;
    const char *q = fraction;
    while (*q == '0')
      ++q;
    magnitude = -(q - fraction);
  }
  while (p < end && *p != 'e' && *p != 'E')
    ++p;
  if (p < end) {
    ++p;
    const bool negative = take_sign(p);
    long exponent = 0;
    constexpr long kSaturate = 100000;
    for (; p < end; ++p)
      exponent = exponent < kSaturate ? exponent * 10 + (*p - '0') : kSaturate;
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) noexcept {
  while (is_blank(*p))
    ++p;
  return p;
}

// The end of the decimal form at p, whose leading digits end at
// digits_end: digits with at most one point, one digit at least, then an
// exponent when digits follow its letter and sign. p itself when there is
// no such form.
const char *decimal_end(const char *p, const char *digits_end) noexcept {
  const char *end = digits_end;
  bool has_digit = end != p;
  if (*end == '.') {
    const char *fraction_end = skip_digits(end + 1);
    has_digit = has_digit || fraction_end != end + 1;
    end = fraction_end;
  }
  if (!has_digit)
    return p;
  if (*end == 'e' || *end == 'E') {
    const char *exponent = end + 1;
    take_sign(exponent);
    if (is_digit(*exponent))
      end = skip_digits(exponent);
  }
  return end;
}

// The end of the integer digits at p grouped as the printer groups them:
// one to three digits, the first not 0, then groups of exactly three
// digits, each after one comma. digits_end, where the digits at p end,
// when no such group follows; any other comma ends the number there.
const char *grouped_end(const char *p, const char *digits_end) noexcept {
  const auto first = digits_end - p;
  if (first < 1 || first > 3 || *p == '0')
    return digits_end;
  const char *end = digits_end;
  while (end[0] == ',' && is_digit(end[1]) && is_digit(end[2]) && is_digit(end[3]) &&
         !is_digit(end[4]))
    end += 4;
  return end;
}

// The longest grouped number that is read, commas included; a longer one
// holds no number.
constexpr std::size_t kGroupedMax = 512;

// Copies [begin, end) without its commas to text (kGroupedMax bytes);
// returns the end of the copy, nullptr when it does not fit.
char *without_commas(const char *begin, const char *end, char *text) noexcept {
  if (static_cast<std::size_t>(end - begin) > kGroupedMax)
    return nullptr;
  char *out = text;
  for (const char *p = begin; p < end; ++p)
    if (*p != ',')
      *out++ = *p;
  return out;
}

// from_chars rounded to nearest in any environment. The standard
// library's rounds as the SSE unit does where the digits and the power of
// ten are exact doubles, their product or quotient then one operation on
// normal doubles with a normal result, and computes everything else in
// integers; so only the rounding mode matters, and where it is the
// default no guard is needed.
std::from_chars_result nearest_from_chars(const char *first, const char *last,
                                          double &value) noexcept {
  if (arithmetic_rounds_to_nearest()) [[likely]]
    return std::from_chars(first, last, value);
  const NearestArithmetic nearest;
  return std::from_chars(first, last, value);
}

} // namespace

double decimal_magnitude(const char *number, const char *end) noexcept {
  double magnitude = 0.0;
  const auto r = nearest_from_chars(number, end, magnitude);
  if (r.ec == std::errc::result_out_of_range)
    magnitude = is_too_large(number, end) ? std::numeric_limits<double>::infinity() : 0.0;
  return magnitude;
}

namespace {

// Whole numbers below this are exact in a double, and so are sums and
// products that stay below it.
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;

// A whole number of a fraction: exact while below kExactLimit, and always
// rounded to the nearest double.
struct Whole {
  std::uint64_t exact = 0;
  bool is_exact = true;
  double rounded = 0.0;
};

// The digits in [begin, end) (none: zero); false beyond the double range.
bool read_whole(const char *begin, const char *end, Whole &whole) noexcept {
  std::uint64_t n = 0;
  for (const char *p = begin; p < end && n < kExactLimit; ++p)
    n = n * 10 + static_cast<unsigned>(*p - '0');
  whole.exact = n;
  whole.is_exact = n < kExactLimit;
  if (begin == end)
    return true;
  return std::from_chars(begin, end, whole.rounded).ec == std::errc{};
}

// An unsigned integer of up to 17 64-bit limbs, the least significant
// first: room for any whole number within the double range (below 2^1024)
// doubled.
class WideInteger {
public:
  static constexpr int kLimbs = 17;

  // The decimal digits in [begin, end), whose value lies below 2^1024.
  static WideInteger from_digits(const char *begin, const char *end) noexcept {
    WideInteger n;
    while (begin < end && *begin == '0')
      ++begin;
    while (begin < end) {
      // Up to 19 digits at a time, as one multiplication and addition.
      std::uint64_t chunk = 0;
      std::uint64_t scale = 1;
      for (int i = 0; i < 19 && begin < end; ++i, ++begin) {
        chunk = chunk * 10 + static_cast<unsigned>(*begin - '0');
        scale *= 10;
      }
      n.multiply_add(scale, chunk);
    }
    return n;
  }

  // value * 2^shift, which must stay below 2^1088.
  static WideInteger shifted(std::uint64_t value, int shift) noexcept {
    WideInteger n;
    const int limb = shift / 64;
    const int bit = shift % 64;
    n.limbs_[limb] = value << bit;
    if (bit != 0 && limb + 1 < kLimbs)
      n.limbs_[limb + 1] = value >> (64 - bit);
    return n;
  }

  int bit_length() const noexcept {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (limbs_[i] != 0)
        return 64 * i + 64 - std::countl_zero(limbs_[i]);
    return 0;
  }

  // -1, 0 or 1 as this is below, equal to or above other.
  int compare(const WideInteger &other) const noexcept {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (limbs_[i] != other.limbs_[i])
        return limbs_[i] < other.limbs_[i] ? -1 : 1;
    return 0;
  }

  void double_it() noexcept {
    for (int i = kLimbs - 1; i > 0; --i)
      limbs_[i] = (limbs_[i] << 1) | (limbs_[i - 1] >> 63);
    limbs_[0] <<= 1;
  }

  // Less other, which is not above this.
  void subtract(const WideInteger &other) noexcept {
    std::uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::uint64_t a = limbs_[i];
      const std::uint64_t b = other.limbs_[i];
      limbs_[i] = a - b - borrow;
      borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
    }
  }

private:
  void multiply_add(std::uint64_t factor, std::uint64_t addend) noexcept {
    std::uint64_t carry = addend;
    for (auto &limb : limbs_) {
      const uint128 product = static_cast<uint128>(limb) * factor + carry;
      limb = static_cast<std::uint64_t>(product);
      carry = static_cast<std::uint64_t>(product >> 64);
    }
  }

  std::uint64_t limbs_[kLimbs] = {};
};

// numerator / denominator rounded to the nearest double, ties to even,
// in integers only, for a numerator from 1 to below 2^53 and a
// denominator written in [begin, end) from 2^53 up to below 2^1024: the
// quotient lies below 1, and may be subnormal.
double exact_quotient(std::uint64_t numerator, const char *begin, const char *end) noexcept {
  const WideInteger d = WideInteger::from_digits(begin, end);
  // The quotient's binary exponent E: 2^E <= n / d < 2^(E + 1).
  const int n_bits = std::bit_width(numerator);
  const int d_bits = d.bit_length();
  int exponent = n_bits - d_bits;
  if (WideInteger::shifted(numerator, d_bits - n_bits).compare(d) < 0)
    --exponent;
  // The mantissa m = floor(n * 2^scale / d): 53 bits for a normal
  // quotient, fewer below the normal range, where the scale stays 1074.
  constexpr int kLeastScale = 1074;
  const int scale = std::min(52 - exponent, kLeastScale);
  // n * 2^(scale - 53) is below d; 53 steps of long division give m.
  WideInteger remainder = WideInteger::shifted(numerator, scale - 53);
  std::uint64_t mantissa = 0;
  for (int step = 0; step < 53; ++step) {
    remainder.double_it();
    mantissa <<= 1;
    if (remainder.compare(d) >= 0) {
      remainder.subtract(d);
      mantissa |= 1;
    }
  }
  remainder.double_it();
  const int half = remainder.compare(d);
  if (half > 0 || (half == 0 && (mantissa & 1) != 0))
    ++mantissa;
  // m * 2^-scale: the biased exponent 1075 - scale over the mantissa's
  // bits, whose top (hidden) bit it overlaps; a mantissa that rounded up
  // to 2^53, or a subnormal one to 2^52, carries into the exponent as it
  // should.
  constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(1075 - scale) << 52) + mantissa - kHiddenBit;
  return std::bit_cast<double>(bits);
}

// whole + numerator / denominator, rounded once when whole * denominator +
// numerator is below 2^53: by one division where the denominator is an
// exact double too, in integers where it is not (the whole number is then
// 0, and the numerator below 2^53). digits: the denominator's.
double fraction_value(const Whole &whole, const Whole &numerator, const Whole &denominator,
                      const char *digits, const char *digits_end) noexcept {
  const std::uint64_t d = denominator.exact;
  if (whole.is_exact && numerator.is_exact && denominator.is_exact &&
      whole.exact <= (kExactLimit - 1 - numerator.exact) / d)
    return static_cast<double>(whole.exact * d + numerator.exact) / static_cast<double>(d);
  if (whole.is_exact && whole.exact == 0 && numerator.is_exact && !denominator.is_exact)
    return numerator.exact == 0 ? 0.0 : exact_quotient(numerator.exact, digits, digits_end);
  return whole.rounded + numerator.rounded / denominator.rounded;
}

// A fraction at p, after the sign: "N/D", "W-N/D" or "W N/D" (blanks being
// spaces or tabs), each part a run of decimal digits. begun tells whether
// p starts one (digits, then '/' or a whole number's separator, digits and
// '/'); read whether it gives a value: not when the denominator is missing
// or zero, runs on into '/' or '.', or a part is beyond the double range.
struct Fraction {
  bool begun = false;
  bool read = false;
  const char *end = nullptr;
  double magnitude = 0.0;
};

// first_end: the end of the digits at p.
Fraction scan_fraction(const char *p, const char *first_end) noexcept {
  Fraction f;
  if (first_end == p)
    return f;
  const char *whole_end = p; // "N/D" has no whole number
  const char *numerator = p;
  const char *numerator_end = first_end;
  if (*first_end != '/') {
    numerator = *first_end == '-' ? first_end + 1 : skip_blanks(first_end);
    numerator_end = skip_digits(numerator);
    if (numerator == first_end || numerator_end == numerator || *numerator_end != '/')
      return f;
    whole_end = first_end;
  }
  f.begun = true;
  const char *denominator = numerator_end + 1;
  f.end = skip_digits(denominator);
  if (f.end == denominator || *f.end == '/' || *f.end == '.')
    return f;
  // Its quotient may be subnormal, which a flush to zero would change.
  const NearestArithmetic nearest;
  Whole w, n, d;
  if (!read_whole(p, whole_end, w) || !read_whole(numerator, numerator_end, n) ||
      !read_whole(denominator, f.end, d) || d.rounded == 0.0)
    return f;
  f.read = true;
  f.magnitude = fraction_value(w, n, d, denominator, f.end);
  return f;
}
} // namespace

bool scan_integer(const char *line, std::uint64_t &bits) noexcept {
  const char *p = skip_space(line);
  const bool negative = take_sign(p);
  if (!is_digit(*p))
    return false;
  const char *end = grouped_end(p, skip_digits(p));
  std::uint64_t magnitude = 0; // wraps modulo 2^64 on purpose
  for (; p < end; ++p)
    if (*p != ',')
      magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  bits = negative ? 0 - magnitude : magnitude;
  return true;
}

// The decimal form, which from_chars would take with exactly the same
// characters: digits with at most one point, one digit at least, then an
// exponent when digits follow its letter and sign. p starts with a digit,
// or a point and a digit, so that the infinities and NaN never come here.
// Read in integers where they decide; the rest, rare, by from_chars.
DecimalValue plain_decimal(const char *p) noexcept {
  DecimalValue decimal = read_decimal(p);
  if (!decimal.decided)
    decimal.magnitude = decimal_magnitude(p, decimal.end);
  return decimal;
}

namespace {

// The doubles 10^0 to 10^22, all exact.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long kLargestExactPower = 22;

long digit_value(char c) noexcept { return static_cast<unsigned char>(c) - long{'0'}; }

// The characters that may go on from a number's integer digits into a
// fraction ("1-3/16", "1 3/16", "3/16") or a grouped number ("1,234").
constexpr std::uint64_t kGoesOn = (std::uint64_t{1} << '/') | (std::uint64_t{1} << '-') |
                                  (std::uint64_t{1} << ',') | (std::uint64_t{1} << ' ') |
                                  (std::uint64_t{1} << '\t');

bool may_go_on(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 64 && ((kGoesOn >> byte) & 1) != 0;
}

// A decimal number in the commonest forms, read in one pass: blanks, a
// sign, up to 19 digits with at most one point, an exponent. What the
// quick way leaves to the general one.
constexpr std::size_t kUndecided = ~std::size_t{0};

std::size_t scan_any_real(const char *text, double &value) noexcept;

// Where the quick way cannot read the number: with Bounded, kUndecided,
// and the caller copies the line; else the general way reads the text.
// value: where the quick way stores the value, a double's bytes (a
// caller's variable, which need not be aligned, or a double itself
// without Bounded).
template <bool Bounded> std::size_t undecided(const char *text, void *value) noexcept {
  if constexpr (Bounded)
    return kUndecided;
  else
    return scan_any_real(text, *static_cast<double *>(value));
}

void store(void *value, double magnitude, bool negative) noexcept {
  const double signed_value = negative ? -magnitude : magnitude;
  std::memcpy(value, &signed_value, sizeof signed_value);
}

// The quick way's number w * 10^q where no one product or quotient gives
// it: in integers, which no floating-point environment reaches, else
// (rarely) the general way. Apart from the quick way, so that the quick
// way keeps its frame small; taken: the characters that the number took.
template <bool Bounded>
[[gnu::noinline]] std::size_t exact_quick(const char *text, std::size_t taken, std::uint64_t w,
                                          long q, bool negative, void *value) noexcept {
  double magnitude = 0.0;
  if (w != 0 && !nearest_double(w, q, magnitude))
    return undecided<Bounded>(text, value);
  store(value, magnitude, negative);
  return taken;
}

// The rest of the quick way (quick_real, below), once the digits are
// read: w * 10^q, the number's magnitude, may go on in an exponent at p,
// whose characters are then taken too; then the value. Returns the
// characters taken; what the quick way cannot read goes the general way
// (see undecided).
constexpr std::size_t kLineLimit = VALUEIO_LINE_MAX;

template <bool Bounded>
[[gnu::always_inline]] inline std::size_t finish_real(const char *text, const char *p,
                                                      std::uint64_t w, long q, bool negative,
                                                      void *value) noexcept {
  const char *const limit = text + kLineLimit;
  auto stopped = [limit](const char *r) { return Bounded && r == limit; };
  auto within = [limit](const char *r) { return !Bounded || r < limit; };
  if (*p == 'e' || *p == 'E') {
    const char *e = p + 1;
    if (stopped(e))
      return undecided<Bounded>(text, value);
    // Without a branch on the sign, which random exponents would mispredict.
    const char sign = *e;
    const bool below = sign == '-';
    e += static_cast<int>(below) | static_cast<int>(sign == '+');
    // Room for three digits of the exponent and what ends them; the rare
    // line with less goes the general way.
    constexpr long kExponentRoom = 4;
    if (Bounded && limit - e < kExponentRoom)
      return undecided<Bounded>(text, value);
    if (is_digit(*e)) {
      // The first three digits, which hold every exponent that a double
      // reaches, without a branch on how many there are: where a digit
      // is missing, the pointer stays on the character that ends them,
      // which is read again instead of the one after it.
      long written = digit_value(*e);
      const char *next = e + 1;
      for (int i = 1; i < 3; ++i) {
        const long digit = digit_value(*next);
        const long more = static_cast<long>(digit >= 0 && digit < 10);
        written = written * (1 + 9 * more) + (digit & -more);
        next += more;
      }
      // Far beyond any power that a double reaches, whatever the digits.
      constexpr long kSaturated = 100000000;
      for (; within(next) && is_digit(*next); ++next)
        written = written < kSaturated ? written * 10 + digit_value(*next) : kSaturated;
      q += below ? -written : written;
      p = e = next;
    }
    if (stopped(e))
      return undecided<Bounded>(text, value);
  }
  // "1.5/2" or "1e3/2" would read as 1.5 or 1000, the numerator alone.
  if (*p == '/') [[unlikely]]
    return undecided<Bounded>(text, value);
  const auto taken = static_cast<std::size_t>(p - text);
  // Where w and 10^|q| are exact doubles, and SSE rounds to nearest, one
  // product or quotient of them is the nearest double to w * 10^q (their
  // operands and result being normal, no flush of subnormals changes it).
  if (q >= -kLargestExactPower && q <= kLargestExactPower && w <= kExactLimit &&
      arithmetic_rounds_to_nearest()) [[likely]] {
    const double whole = static_cast<double>(w);
    const double magnitude = q < 0 ? whole / kExactPowersOfTen[-q] : whole * kExactPowersOfTen[q];
    store(value, magnitude, negative);
    return taken;
  }
  return exact_quick<Bounded>(text, taken, w, q, negative, value);
}

// Reads the number at text's start in its commonest form; returns the
// characters taken. Another form, a fraction or grouped number that may
// follow, more than 19 digits or a value the integers leave undecided go
// the general way (see undecided). With Bounded, no character from
// text + kLineLimit on is looked at, and a number that reaches it is
// undecided too; a newline then ends the text, as a line end does, even
// among the blanks ahead of the number.
template <bool Bounded>
[[gnu::always_inline]] inline std::size_t quick_real(const char *text, void *value) noexcept {
  const char *const limit = text + kLineLimit;
  // Where a run stops at the limit, the number may go on beyond it.
  auto stopped = [limit](const char *p) { return Bounded && p == limit; };
  auto within = [limit](const char *p) { return !Bounded || p < limit; };
  const char *p = text;
  bool negative = false;
  // Most numbers start with their first digit.
  if (!is_digit(*p)) [[unlikely]] {
    while (within(p) && is_space(*p) && !(Bounded && *p == '\n'))
      ++p;
    if (stopped(p))
      return undecided<Bounded>(text, value);
    negative = *p == '-';
    p += *p == '-' || *p == '+';
  }
  const char *const digits = p;
  std::uint64_t w = 0;
  p = append_digits<Bounded, true>(p, limit, w);
  const char *const integer_end = p;
  long q = 0;
  if (within(p) && *p == '.') {
    const char *const fraction = p + 1;
    p = append_digits<Bounded>(fraction, limit, w);
    q = -(p - fraction);
  }
  const long digit_count = (p - digits) - (p != integer_end);
  if (digit_count <= 0 || digit_count > 19 || stopped(p) || may_go_on(*integer_end)) [[unlikely]]
    return undecided<Bounded>(text, value);
  return finish_real<Bounded>(text, p, w, q, negative, value);
}

} // namespace

int read_line_real(const char *text, double &value) noexcept {
  return quick_real<true>(text, &value) == kUndecided ? -1 : 1;
}

namespace {

// scan_real for every form, apart from the quick way so that the quick
// way's call keeps its frame small.
[[gnu::noinline]] std::size_t scan_any_real(const char *text, double &value) noexcept {
  const char *p = skip_space(text);
  const bool negative = take_sign(p);
  if (is_digit(*p) || (*p == '.' && is_digit(p[1]))) {
    const DecimalValue decimal = plain_decimal(p);
    // Unless a fraction or a grouped number may begin after its leading
    // digits, it is the plain decimal form, the commonest.
    const char after = *decimal.integer_end;
    if (after != '/' && after != '-' && after != ',' && !is_blank(after)) {
      // "1.5/2" or "1e3/2" would read as 1.5 or 1000, the numerator alone.
      if (*decimal.end == '/')
        return 0;
      value = negative ? -decimal.magnitude : decimal.magnitude;
      return static_cast<std::size_t>(decimal.end - text);
    }
  }
  const char *digits_end = skip_digits(p);
  const Fraction fraction = scan_fraction(p, digits_end);
  double magnitude = fraction.magnitude;
  const char *end = fraction.end;
  if (fraction.begun) {
    if (!fraction.read)
      return 0;
  } else {
    const char *integer_end = grouped_end(p, digits_end);
    end = decimal_end(p, integer_end);
    // "1.5/2" or "1e3/2" would read as 1.5 or 1000, the numerator alone.
    if (end == p || *end == '/')
      return 0;
    if (integer_end == digits_end) {
      magnitude = decimal_magnitude(p, end);
    } else {
      char ungrouped[kGroupedMax];
      const char *ungrouped_end = without_commas(p, end, ungrouped);
      if (ungrouped_end == nullptr)
        return 0;
      magnitude = decimal_magnitude(ungrouped, ungrouped_end);
    }
  }
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(end - text);
}

} // namespace

// The two ways in of the quick reader are marked hot: the compiler keeps
// them with the program's hot code, which measured some 5% faster on
// distinct short texts than where they fell among the rest.
[[gnu::hot]] std::size_t scan_real(const char *text, double &value) noexcept {
  return quick_real<false>(text, &value);
}

[[gnu::hot]] int read_text(const char *text, void *var, std::size_t var_size,
                           const char *conv) noexcept {
  // The commonest call, a double with "lf", read in place where the line
  // allows; everything else, and a line that must be copied, apart.
  const bool double_lf = text != nullptr && var != nullptr && var_size == sizeof(double) &&
                         conv != nullptr && conv[0] == 'l' && conv[1] == 'f' && conv[2] == '\0';
  if (!double_lf) [[unlikely]]
    return read_typed_line(text, var, var_size, conv, false);
  if (quick_real<true>(text, var) != kUndecided) [[likely]]
    return 1;
  // The same arguments, as constants: only text and var stay to be kept.
  return read_typed_line(text, var, sizeof(double), "lf", true);
}

} // namespace valueio::detail
