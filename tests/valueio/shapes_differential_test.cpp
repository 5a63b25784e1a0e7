// SPDX-License-Identifier: MIT
// The integer kinds, '%' formats of the common shapes and "g" against an
// independent rendering: the C library's snprintf of the same conversion,
// the digit grouping, the decimal count and engineering notation worked
// out here from their definitions. Over a million values, exhaustive for
// the 8- and 16-bit kinds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A comma three places left of the integer part's end, and every three
// further, wherever a digit stands before the place.
std::string grouped(std::string t) {
  std::size_t anchor = t.rfind('.');
  if (anchor == std::string::npos) {
    std::size_t last = t.find_last_of("0123456789");
    if (last == std::string::npos)
      return t;
    anchor = last + 1;
  }
  for (std::size_t q = anchor; q > 3;) {
    q -= 3;
    if (is_digit(t[q - 1]))
      t.insert(q, 1, ',');
  }
  return t;
}

template <class... A> std::string printf_text(const char *format, A... args) {
  char text[600];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The fewest decimals from 0 to 9 whose text reads back within 1e-9.
int decimal_count(double v, bool single, char letter) {
  for (int n = 0; n <= 9; ++n) {
    char format[8];
    std::snprintf(format, sizeof format, "%%.%d%c", n, letter);
    double back = std::strtod(printf_text(format, v).c_str(), nullptr);
    if (single)
      back = static_cast<float>(back);
    if (std::fabs(v - back) < 1e-9)
      return n;
  }
  return 10;
}

// Engineering notation by its steps: the exponent from log10, one product
// by pow(10, -e) rounded to the value's type, times 10 until the exponent
// is a multiple of three and the mantissa at least 1, then the mantissa's
// own decimal count.
template <class T> std::string engineering(T v) {
  if (v == 0)
    return "0 E0";
  const T a = v < 0 ? -v : v;
  int e = static_cast<int>(std::floor(std::log10(static_cast<double>(a))));
  T m = static_cast<T>(static_cast<double>(a) * std::pow(10.0, -e));
  while (e % 3 != 0 || m < 1) {
    m = static_cast<T>(m * 10);
    --e;
  }
  m = v < 0 ? -m : m;
  const int n = decimal_count(m, sizeof(T) == sizeof(float), 'f');
  return grouped(printf_text("%.*f", n, static_cast<double>(m))) + " E" + std::to_string(e);
}

// A '%' format split around its one conversion.
struct Split {
  std::string prefix, conversion, suffix;
};

Split split(const std::string &format) {
  const std::size_t percent = format.find('%');
  const std::size_t letter = format.find_first_of("diufFeEgG", percent);
  return {format.substr(0, percent), format.substr(percent, letter + 1 - percent),
          format.substr(letter + 1)};
}

std::string with_newline(std::string text, const std::string &conv) {
  if (conv.find('\n') != std::string::npos && text.find('\n') == std::string::npos)
    text += '\n';
  return text;
}

// The text around a real field, or engineering notation where an 'e'
// stands anywhere in the whole.
template <class T> std::string real_text(const Split &s, const std::string &field, T v) {
  const std::string whole = s.prefix + field + s.suffix;
  if (whole.find_first_of("eE") != std::string::npos && std::isfinite(v))
    return s.prefix + engineering(v) + s.suffix;
  return s.prefix + grouped(field) + s.suffix;
}

template <class T> std::string expected_percent_real(const std::string &conv, T v) {
  const Split s = split(conv);
  return with_newline(real_text(s, printf_text(s.conversion.c_str(), static_cast<double>(v)), v),
                      conv);
}

// "g" without '%': the decimal count for 'g' as the precision.
template <class T> std::string expected_count(const std::string &conv, T v) {
  const bool single = sizeof(T) == sizeof(float);
  const std::size_t letter = conv.find_first_of("gG");
  const int n = decimal_count(v, single, 'g');
  const Split s{"", "", conv.substr(letter + 1)};
  const char format[] = {'%', '.', '*', conv[letter], '\0'};
  return with_newline(real_text(s, printf_text(format, n, static_cast<double>(v)), v), conv);
}

std::string expected_integer(const std::string &conv, int kind, long long v) {
  const bool percent = conv.find('%') != std::string::npos;
  Split s;
  if (percent) {
    s = split(conv);
  } else {
    const std::size_t letter = conv.find_first_of("diu");
    s = {"", "%" + conv.substr(0, letter + 1), conv.substr(letter + 1)};
  }
  std::string field;
  switch (kind) {
  case 5: field = printf_text(s.conversion.c_str(), static_cast<unsigned>(v)); break;
  case 6: field = printf_text(s.conversion.c_str(), static_cast<long>(v)); break;
  case 7: field = printf_text(s.conversion.c_str(), static_cast<unsigned long>(v)); break;
  default: field = printf_text(s.conversion.c_str(), static_cast<int>(v)); break;
  }
  return with_newline(s.prefix + (kind >= 4 ? grouped(field) : field) + s.suffix, conv);
}

std::string formatted(const void *value, const char *conv) {
  char text[VALUEIO_VALUE_TEXT_MAX + 2];
  valueio_format(text, sizeof text, "", value, conv);
  return text;
}

// Compares one conversion over the values and counts the comparisons;
// the first few differences are reported with their value.
struct Tally {
  long compared = 0;
  int failures = 0;
  template <class T>
  void check(const std::string &got, const std::string &want, const char *conv, T v) {
    ++compared;
    if (got == want || ++failures > 10)
      return;
    ADD_FAILURE() << "conv \"" << conv << "\" value " << printf_text("%.17g", double(v))
                  << ": got \"" << got << "\", expected \"" << want << "\"";
  }
};

template <class T> T from_bits(std::uint64_t bits) {
  if constexpr (sizeof(T) == sizeof(float)) {
    const auto b = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  } else {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
}

// Values where the shapes' writers could part from the definitions:
// short decimals, ties at every number of places and a few ulps around
// them, every power of ten and its neighbours, integers, log-uniform
// magnitudes and random bits.
template <class T> std::vector<T> real_values(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<T> values;
  for (int k = -12; k <= 20; ++k)
    for (int j = -4; j <= 4; ++j) {
      T p = static_cast<T>(std::pow(10.0, k));
      for (int i = 0; i < std::abs(j); ++i)
        p = std::nextafter(p, j < 0 ? T(0) : std::numeric_limits<T>::infinity());
      values.push_back(p);
    }
  const T edges[] = {0, -0.0f, 0.5, 1.5, 2.5, 0.125, 0.0625, 999.9995, 9.9999995, 99999.95};
  values.insert(values.end(), std::begin(edges), std::end(edges));
  std::uniform_int_distribution<int> places(0, 9);
  std::uniform_real_distribution<double> exponent(-6, 19);
  while (values.size() < count) {
    const double sign = (random() & 1) != 0 ? -1 : 1;
    const int p = places(random);
    T v = 0;
    switch (random() % 6) {
    case 0:
      v = static_cast<T>(sign * static_cast<double>(random() % 10000000) / std::pow(10, p));
      break;
    case 1: {
      v = static_cast<T>(sign * (static_cast<double>(random() % 1000000) + 0.5) / std::pow(10, p));
      const int ulps = static_cast<int>(random() % 5) - 2;
      for (int i = 0; i < std::abs(ulps); ++i)
        v = std::nextafter(v, ulps < 0 ? T(0) : std::numeric_limits<T>::infinity());
      break;
    }
    case 2: v = static_cast<T>(sign * std::pow(10.0, exponent(random))); break;
    case 3: v = static_cast<T>(sign * static_cast<double>(random() >> (random() % 64))); break;
    default: v = from_bits<T>(random()); break;
    }
    if (std::isfinite(v) && (v == 0 || std::fabs(static_cast<double>(v)) >= 1e-300))
      values.push_back(v);
  }
  return values;
}

const char *const kPercentReal[] = {
    "%f",   "%8.2f\n",  "%.3f",   "%-10.1f|", "%012.4f",  "%.0f",     "%.9f",     "%10F",
    "%e",   "%12.3e\n", "%-8E",   "%g",       "%10.3g\n", "%-12.8g|", "%08.4g",   "%.1G",
    "%.0g", "%.17g",    "%f deg", "at %8.2f", "%6g\n",    "%.9g",     "%-6.2f\n", "%0.1f"};

const char *const kCount[] = {"g", "g\n", "g in", "8.3g", "\ng", "G"};

// The same texts for a double: an 'l' before each real letter.
std::string long_real(const char *conv) {
  std::string t = conv;
  const std::size_t letter = t.find_first_of("fFeEgG");
  return t.insert(letter, 1, 'l');
}

template <class T> void compare_reals(Tally &tally, std::size_t count, std::uint64_t seed) {
  const std::vector<T> values = real_values<T>(count, seed);
  const bool single = sizeof(T) == sizeof(float);
  for (const char *base : kPercentReal) {
    const std::string conv = single ? base : long_real(base);
    for (const T v : values)
      tally.check(formatted(&v, conv.c_str()), expected_percent_real(conv, v), conv.c_str(), v);
  }
  // The decimal count by its definition takes ten prints a value.
  for (const char *base : kCount) {
    const std::string conv = single ? base : long_real(base);
    for (std::size_t i = 0; i < values.size(); i += 2)
      tally.check(formatted(&values[i], conv.c_str()), expected_count(conv, values[i]),
                  conv.c_str(), values[i]);
  }
}

struct IntegerConv {
  int kind;
  const char *conv;
};

const IntegerConv kIntegerConvs[] = {
    {2, "hd"},   {2, "hi\n"},  {2, "%4hd"},    {3, "hu"},    {3, "%hu|"},  {4, "d"},
    {4, "i"},    {4, "d\n"},   {4, "d in"},    {4, "%d"},    {4, "%7d\n"}, {4, "n=%8i;"},
    {5, "u"},    {5, "u\n"},   {5, "%u"},      {5, "%9u"},   {6, "ld"},    {6, "li\n"},
    {6, "ld m"}, {6, "%ld"},   {6, "%14ld\n"}, {6, "%1ld"},  {7, "lu"},    {7, "lu\n"},
    {7, "%lu"},  {7, "%13lu"}, {3, "hu rpm"},  {2, "%hd\n"},
};

// Every value of the 8- and 16-bit kinds; edges and random values of the
// 32-bit ones.
std::vector<long long> integer_values(int kind, std::mt19937_64 &random) {
  std::vector<long long> values;
  if (kind <= 5) {
    const long long low = kind == 2 ? -128 : kind == 4 ? -32768 : 0;
    const long long high = kind == 2 ? 127 : kind == 3 ? 255 : kind == 4 ? 32767 : 65535;
    for (long long v = low; v <= high; ++v)
      values.push_back(v);
    return values;
  }
  for (long long p = 1; p <= 4000000000LL; p *= 10)
    for (long long d = -1; d <= 1; ++d)
      values.insert(values.end(), {p + d, -(p + d)});
  values.insert(values.end(), {0, 2147483647, -2147483648LL, 4294967295LL});
  while (values.size() < 40000) {
    const auto bits = static_cast<std::uint32_t>(random() >> (random() % 32));
    values.push_back(bits);
  }
  // Each as the kind holds it.
  for (long long &v : values)
    v = kind == 6 ? static_cast<std::int32_t>(v)
                  : static_cast<long long>(static_cast<std::uint32_t>(v));
  return values;
}

template <class T> void store_as(long long v, unsigned char *bytes) {
  const auto x = static_cast<T>(v);
  std::memcpy(bytes, &x, sizeof x);
}

void store_integer(int kind, long long v, unsigned char *bytes) {
  switch (kind) {
  case 2: store_as<std::int8_t>(v, bytes); break;
  case 3: store_as<std::uint8_t>(v, bytes); break;
  case 4: store_as<std::int16_t>(v, bytes); break;
  case 5: store_as<std::uint16_t>(v, bytes); break;
  case 6: store_as<std::int32_t>(v, bytes); break;
  default: store_as<std::uint32_t>(v, bytes); break;
  }
}

TEST(ShapesDifferential, IntegerKindsMatchPrintfAndTheGrouping) {
  std::mt19937_64 random(22);
  Tally tally;
  for (const IntegerConv &c : kIntegerConvs) {
    ASSERT_EQ(cf(c.conv), c.kind) << c.conv;
    for (const long long v : integer_values(c.kind, random)) {
      unsigned char bytes[8] = {};
      store_integer(c.kind, v, bytes);
      tally.check(formatted(bytes, c.conv), expected_integer(c.conv, c.kind, v), c.conv, v);
    }
  }
  EXPECT_GE(tally.compared, 1000000);
}

TEST(ShapesDifferential, RealFormatsAndGMatchPrintfAndTheDefinitions) {
  Tally tally;
  compare_reals<double>(tally, 24000, 1);
  compare_reals<float>(tally, 24000, 2);
  EXPECT_GE(tally.compared, 1000000);
}

// valueio_print takes the same way as valueio_format, with the label.
TEST(ShapesDifferential, PrintingWritesWhatFormattingGives) {
  const std::vector<double> values = real_values<double>(2000, 3);
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *stream = open_memstream(&buffer, &size);
  ASSERT_NE(stream, nullptr);
  std::string want;
  for (const char *base : kPercentReal) {
    const std::string conv = long_real(base);
    for (const double v : values) {
      char text[VALUEIO_VALUE_TEXT_MAX + 300];
      valueio_format(text, sizeof text, "x", &v, conv.c_str());
      want += text;
      valueio_print(stream, "x", &v, conv.c_str());
    }
  }
  // The plain notations' direct way, also at both edges of every binade,
  // where the scaling's table moves to its next entry.
  std::vector<double> edged = values;
  for (int b = -1074; b <= 1023; ++b) {
    const double p = std::ldexp(1.0, b);
    edged.insert(edged.end(), {p, -std::nextafter(p, 0.0), std::nextafter(p, INFINITY)});
  }
  for (const char *conv : {"lf\n", "le\n", "le"})
    for (const double v : edged) {
      char text[VALUEIO_VALUE_TEXT_MAX + 300];
      valueio_format(text, sizeof text, "x", &v, conv);
      want += text;
      valueio_print(stream, "x", &v, conv);
    }
  for (const IntegerConv &c : kIntegerConvs) {
    const std::int32_t v = -1234567;
    want +=
        "x = " + expected_integer(c.conv, c.kind, c.kind == 6 ? v : (c.kind == 7 ? 7654321 : 123));
    unsigned char bytes[8] = {};
    store_integer(c.kind, c.kind == 6 ? v : (c.kind == 7 ? 7654321 : 123), bytes);
    valueio_print(stream, "x", bytes, c.conv);
  }
  std::fclose(stream);
  EXPECT_EQ(std::string(buffer, size), want);
  std::free(buffer);
}

} // namespace
