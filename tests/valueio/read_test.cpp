// SPDX-License-Identifier: MIT
// Reading typed texts without a stream: the number scanner that the
// prompt and the protractor's options share, and valueio_read.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

constexpr double kUntouched = -777.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  const char *text;
  std::size_t taken; // 0: no number
  double value;
};

const NumberCase kNumbers[] = {
    // Fractions and whole numbers with fractions.
    {"3/16", 4, 0.1875},
    {"1-3/16", 6, 1.1875},
    {"1 3/16", 6, 1.1875},
    {"-1-3/16", 7, -1.1875},
    {"-1 3/16", 7, -1.1875},
    {"-3/16", 5, -0.1875},
    {"+1 3/16", 7, 1.1875},
    {"1\t3/16", 6, 1.1875},
    {"1  \t 3/16", 9, 1.1875},
    {"  3/16 in", 6, 0.1875},
    {"3/16in", 4, 0.1875},
    {"12 3/4 in", 6, 12.75},
    {"003/016", 7, 0.1875},
    {"5/4", 3, 1.25},
    {"1-5/4", 5, 2.25},
    {"0/5", 3, 0.0},
    {"1/3", 3, 1.0 / 3.0},
    {"3/16,", 4, 0.1875},
    // The decimal form, unchanged.
    {"1e3", 3, 1000},
    {".5", 2, 0.5},
    {"5.", 2, 5},
    {"1e", 1, 1},
    {"2e+", 1, 2},
    {"-.5e-1", 6, -0.05},
    {" \t+3.25x", 7, 3.25},
    {"1.e5", 4, 100000},
    {"00.250", 6, 0.25},
    {".5e", 2, 0.5},
    {"5.e+2x", 5, 500},
    {"7E-1", 4, 0.7},
    {"123456789012345678901234567890", 30, 1.2345678901234568e29},
    {"0.000000000000000000000000000001e-300", 37, 0},
    // Integer digits grouped as the printer groups them: one to three
    // digits, the first not 0, then groups of exactly three after single
    // commas. Any other comma ends the number.
    {"1,234", 5, 1234},
    {"1,234,567.5", 11, 1234567.5},
    {"-12,345", 7, -12345},
    {"999,999,999,999", 15, 999999999999},
    {"1,234e3", 7, 1234000},
    {"1,234 3/16", 5, 1234},
    {"1,5", 1, 1},
    {"1,23", 1, 1},
    {"1,2345", 1, 1},
    {"1,,234", 1, 1},
    {"1, 234", 1, 1},
    {"1234,567", 4, 1234},
    {"0,125", 1, 0},
    {"1,234,56", 5, 1234},
    {"1,234.5,678", 7, 1234.5},
    {",123", 0, 0},
    {"1,234/2", 0, 0},
    {"1.2.3", 3, 1.2},
    {"0x10", 1, 0},
    {"1e400", 5, kInf},
    {"-1e400", 6, -kInf},
    {"1e-400", 6, 0},
    {"4.9e-324", 8, 4.9e-324},
    // A whole number whose separator leads to no fraction stands alone.
    {"1-", 1, 1},
    {"1 /2", 1, 1},
    {"1-3", 1, 1},
    {"1 3", 1, 1},
    {"1 3 in", 1, 1},
    {"1 - 3/16", 1, 1},
    {"1- 3/16", 1, 1},
    {"1 -3/16", 1, 1},
    {"1--3/16", 1, 1},
    {"1 3.5/16", 1, 1},
    {"1\n3/16", 1, 1},
    {"1.5-1/2", 3, 1.5},
    {"1.5 1/2", 3, 1.5},
    // No number.
    {"", 0, 0},
    {"   ", 0, 0},
    {"-", 0, 0},
    {"+-1", 0, 0},
    {"- 1", 0, 0},
    {".", 0, 0},
    {"e5", 0, 0},
    {"inf", 0, 0},
    {"nan", 0, 0},
    {"/2", 0, 0},
    {"1/", 0, 0},
    {"1/x", 0, 0},
    {"1/ 2", 0, 0},
    {"1/-2", 0, 0},
    {"1-3/", 0, 0},
    {"1 3/", 0, 0},
    {"3/0", 0, 0},
    {"3/0 in", 0, 0},
    {"1 3/00", 0, 0},
    {"-1-3/0", 0, 0},
    {"0/0", 0, 0},
    {"3/16/2", 0, 0},
    {"3/16.5", 0, 0},
    {"1.5/2", 0, 0},
    {".5/2", 0, 0},
    {"5./2", 0, 0},
    {"1e3/2", 0, 0},
};

TEST(ScanNumber, FormsAndWhatTheyTake) {
  for (const NumberCase &c : kNumbers) {
    double value = kUntouched;
    EXPECT_EQ(valueio_scan_number(c.text, &value), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(value, c.taken == 0 ? kUntouched : c.value) << '"' << c.text << '"';
  }
}

TEST(ScanNumber, SignOfZeroFollowsTheText) {
  for (const char *text : {"-0/5", "-0 0/5", "-0-0/1", "-0", "-1e-400"}) {
    double value = 1;
    EXPECT_NE(valueio_scan_number(text, &value), 0u) << text;
    EXPECT_TRUE(value == 0 && std::signbit(value)) << text;
  }
}

TEST(ScanNumber, LongGroupedNumbers) {
  std::string grouped = "1";
  for (int i = 0; i < 100; ++i)
    grouped += ",000";
  double value = kUntouched;
  EXPECT_EQ(valueio_scan_number(grouped.c_str(), &value), grouped.size());
  EXPECT_EQ(value, 1e300);
  grouped += ",000.5e-8"; // 410 characters: still read
  EXPECT_EQ(valueio_scan_number(grouped.c_str(), &value), grouped.size());
  EXPECT_EQ(value, 1e295);
  // Beyond 512 characters a grouped number holds none, rather than a
  // value that stops at some comma.
  for (int i = 0; i < 30; ++i)
    grouped.insert(1, ",000");
  value = kUntouched;
  EXPECT_EQ(valueio_scan_number(grouped.c_str(), &value), 0u);
  EXPECT_EQ(value, kUntouched);
}

// valueio_read reads the text's first line, of at most VALUEIO_LINE_MAX
// characters, with a carriage return before its end dropped: a number
// beyond the line, or cut by its end, reads as the line holds it.
TEST(ReadNumber, OnlyTheFirstLineCounts) {
  struct Case {
    std::string text;
    int status;
    double value;
  };
  const Case cases[] = {
      {"  \n5", 0, kUntouched},
      {"5\n7", 1, 5},
      {"2.5\r\n", 1, 2.5},
      {"\r7", 1, 7},
      {" \t\r7", 1, 7},
      {"1." + std::string(45, '0') + "5", 1, 1},
      {std::string(45, ' ') + "\n5", 0, kUntouched},
      {"2.5\r", 1, 2.5},
      {std::string(37, ' ') + "1.25", 1, 1},
      {std::string(36, ' ') + "1,234", 1, 1},
      {std::string(30, ' ') + "1 3/16", 1, 1.1875},
      {std::string(35, ' ') + "1 3/16", 0, kUntouched},
      {std::string(38, ' ') + "9", 1, 9},
      {std::string(39, ' ') + "9", 0, kUntouched},
      {"3/16\n", 1, 0.1875},
  };
  for (const Case &c : cases) {
    double value = kUntouched;
    EXPECT_EQ(valueio_read(c.text.c_str(), &value, sizeof value, "lf"), c.status) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ScanNumber, NullArgumentsTakeNothing) {
  double value = kUntouched;
  EXPECT_EQ(valueio_scan_number(nullptr, &value), 0u);
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(valueio_scan_number("3/16", nullptr), 0u);
}

// W + N/D written out in decimal by long division, far enough that the
// nearest double of the text is the nearest double of the fraction (no
// fraction with a denominator this small lies that close to a point
// halfway between doubles), then read by the C library.
double nearest_by_long_division(std::uint64_t w, std::uint64_t n, std::uint64_t d) {
  std::string text = std::to_string(w + n / d) + ".";
  std::uint64_t remainder = n % d;
  for (int i = 0; i < 60; ++i) {
    remainder *= 10;
    text += static_cast<char>('0' + remainder / d);
    remainder %= d;
  }
  return std::strtod(text.c_str(), nullptr);
}

void expect_nearest(std::uint64_t w, std::uint64_t n, std::uint64_t d, bool whole) {
  const double expected = nearest_by_long_division(whole ? w : 0, n, d);
  const std::string fraction = std::to_string(n) + "/" + std::to_string(d);
  const std::string wn = std::to_string(w);
  const std::string texts[] = {whole ? wn + "-" + fraction : fraction,
                               whole ? "-" + wn + " " + fraction : "-" + fraction};
  for (std::size_t i = 0; i < 2; ++i) {
    double value = 0;
    ASSERT_EQ(valueio_scan_number(texts[i].c_str(), &value), texts[i].size()) << texts[i];
    ASSERT_EQ(value, i == 0 ? expected : -expected) << texts[i];
  }
}

TEST(ScanNumber, FractionsAreTheNearestDouble) {
  for (std::uint64_t d = 1; d <= 64; ++d)
    for (std::uint64_t n = 0; n <= 70; ++n) {
      expect_nearest(0, n, d, false);
      for (std::uint64_t w = 0; w <= 12; ++w)
        expect_nearest(w, n, d, true);
    }
  std::mt19937_64 random(12);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t d = 1 + random() % 1000000;
    const std::uint64_t n = random() % (3 * d);
    const std::uint64_t w = random() % 1000000000;
    expect_nearest(w, n, d, true);
    expect_nearest(0, n, d, false);
  }
}

__extension__ typedef unsigned __int128 uint128;

// A whole number in base 10^9, the least significant limb first: the
// test's own exact arithmetic, apart from the library's.
class Decimal {
public:
  explicit Decimal(const std::string &digits) {
    for (std::size_t end = digits.size(); end > 0; end = end < 9 ? 0 : end - 9) {
      const std::size_t begin = end < 9 ? 0 : end - 9;
      limbs_.push_back(static_cast<std::uint32_t>(std::stoul(digits.substr(begin, end - begin))));
    }
    trim();
  }
  explicit Decimal(std::uint64_t n) : Decimal(std::to_string(n)) {}

  // Times m, which is below 2^64.
  Decimal &operator*=(std::uint64_t m) {
    uint128 carry = 0;
    for (std::uint32_t &limb : limbs_) {
      const auto product = static_cast<uint128>(limb) * m + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase)
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
    return *this;
  }
  Decimal &times_power_of_two(int k) {
    for (; k >= 32; k -= 32)
      *this *= std::uint64_t{1} << 32;
    return *this *= std::uint64_t{1} << k;
  }

  std::string text() const {
    std::string digits = limbs_.empty() ? "0" : std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string limb = std::to_string(limbs_[i]);
      digits += std::string(9 - limb.size(), '0') + limb;
    }
    return digits;
  }

  friend int compare(const Decimal &a, const Decimal &b) {
    if (a.limbs_.size() != b.limbs_.size())
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i])
        return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

private:
  static constexpr std::uint64_t kBase = 1000000000;
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0)
      limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// Whether x, positive and finite, is the double nearest n / d (d written
// in decimal), ties to even: n / d lies between the points halfway to
// x's neighbours. With x = m * 2^-s, such a point is (2m +- 1) * 2^-(s+1)
// (4m - 1) * 2^-(s+2) below a power of two), and n / d is compared with
// a / 2^k as n * 2^k with a * d.
bool is_nearest(double x, std::uint64_t n, const std::string &d) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int s = biased == 0 ? 1074 : 1075 - biased;
  // n / d against a / 2^k: below 0, equal, above.
  auto against = [&](std::uint64_t a, int k) {
    Decimal scaled_n(n);
    scaled_n.times_power_of_two(k);
    Decimal scaled_d(d);
    scaled_d *= a;
    return compare(scaled_n, scaled_d);
  };
  const bool power_of_two = fraction == 0 && biased > 1;
  const int below = power_of_two ? against(4 * m - 1, s + 2) : against(2 * m - 1, s + 1);
  const int above = against(2 * m + 1, s + 1);
  const bool even = (m & 1) == 0;
  return (below > 0 || (below == 0 && even)) && (above < 0 || (above == 0 && even));
}

// Fractions whose denominator is too large for an exact double, while
// W * D + N stays below 2^53 (so W is 0): N / D rounded once, in every
// form that writes one, against exact rational arithmetic. The quotients
// reach below the normal range.
TEST(ScanNumber, FractionsWithHugeDenominatorsAreTheNearestDouble) {
  const std::string two53_plus_1 = "9007199254740993";
  struct Fraction {
    std::uint64_t n;
    std::string d;
  };
  std::vector<Fraction> fractions = {
      {1, two53_plus_1},
      {9007199254740991, two53_plus_1},
      {3, "9007199254740992"},
      {1, "1" + std::string(30, '0')},
      {1, "1" + std::string(308, '0')},
      {7, "17976931348623157" + std::string(292, '0')},
      {9007199254740991, "17976931348623157" + std::string(292, '0')},
      {1, "0000" + two53_plus_1},
  };
  // Denominators next to powers of two and ten, where the quotient's
  // binade changes; and random ones of every length.
  for (int k = 53; k < 1024; k += 5) {
    // 2^k ends in 2, 4, 6 or 8: one less or more changes its last digit only.
    const std::string power = Decimal(1).times_power_of_two(k).text();
    for (const char change : {-1, 0, 1}) {
      std::string d = power;
      d.back() = static_cast<char>(d.back() + change);
      fractions.push_back({1, d});
      fractions.push_back({9007199254740991, d});
    }
  }
  for (int k = 16; k <= 308; k += 4) {
    fractions.push_back({3, std::string(static_cast<std::size_t>(k), '9')});
    fractions.push_back({1, "1" + std::string(static_cast<std::size_t>(k - 1), '0') + "1"});
  }
  std::mt19937_64 random(53);
  for (int i = 0; i < 3000; ++i) {
    const int length = 16 + static_cast<int>(random() % 293);
    std::string d(1, static_cast<char>('1' + random() % 9));
    for (int j = 1; j < length; ++j)
      d += static_cast<char>('0' + random() % 10);
    if (length == 16 && d < two53_plus_1)
      continue;
    const std::uint64_t n = 1 + (random() >> (11 + random() % 53));
    fractions.push_back({n, d});
  }
  int failures = 0;
  for (const Fraction &f : fractions) {
    const std::string n = std::to_string(f.n);
    for (const std::string &text : {n + "/" + f.d, "-0-" + n + "/" + f.d, "0 " + n + "/" + f.d}) {
      double value = 0;
      const std::size_t taken = valueio_scan_number(text.c_str(), &value);
      const double magnitude = std::fabs(value);
      if ((taken != text.size() || std::signbit(value) != (text[0] == '-') ||
           !is_nearest(magnitude, f.n, f.d)) &&
          ++failures <= 10)
        ADD_FAILURE() << text << " read " << std::hexfloat << value;
      // The same through a line, where it fits one.
      double read = 0;
      if (text.size() <= VALUEIO_LINE_MAX &&
          (valueio_read(text.c_str(), &read, sizeof read, "lf") != 1 ||
           std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(value)) &&
          ++failures <= 10)
        ADD_FAILURE() << text << " through valueio_read: " << std::hexfloat << read;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ScanNumber, PartsBeyondTheDoubleRange) {
  const std::string digits308 = "1" + std::string(307, '0'); // 1e307
  const std::string digits309 = "1" + std::string(308, '0'); // 1e308, still a double
  const std::string digits310 = "9" + std::string(309, '0'); // 9e309: beyond
  double value = kUntouched;
  const std::string fits = digits309 + "/" + digits308;
  EXPECT_EQ(valueio_scan_number(fits.c_str(), &value), fits.size());
  EXPECT_DOUBLE_EQ(value, 10.0);
  for (const std::string &text : {digits310 + "/3", "3/" + digits310, digits310 + " 1/3"}) {
    value = kUntouched;
    EXPECT_EQ(valueio_scan_number(text.c_str(), &value), 0u) << text.size();
    EXPECT_EQ(value, kUntouched);
  }
  // Beyond 2^53 a whole number with a fraction is still close.
  value = 0;
  EXPECT_EQ(valueio_scan_number("123456789012345678901234567890 1/4", &value), 34u);
  EXPECT_DOUBLE_EQ(value, 1.2345678901234568e29);
}

} // namespace
