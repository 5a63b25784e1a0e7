#include <charconv>
#include <cmath>

#include <valueio/valueio.h>

#include "kinds.hpp"
#include "numbers.hpp"

namespace {

// A value printed back within this counts as reproduced.
constexpr double kTolerance = 1e-9;
constexpr int kMostDecimals = 9;

// The longest text printed here: -1.8e308 in fixed notation with nine
// decimals (a sign, 309 digits, a point, nine decimals).
constexpr std::size_t kPrintedMax = 320;

} // namespace

extern "C" int ndp(const void *value, const char *conv) noexcept {
  using namespace valueio::detail;
  const signed char kind = cf(conv);
  const char *letter = find_real_letter(conv);
  if (letter == nullptr || value == nullptr)
    return 0;
  const bool single = kind == kKindSingle;
  const double v = single ? load<float>(value) : load<double>(value);
  for (int n = 0; n <= kMostDecimals; ++n) {
    char printed[kPrintedMax + 1];
    TextWriter out(printed, sizeof printed);
    write_real(out, v, *letter, n);
    double back = 0.0;
    std::from_chars(printed, printed + out.length(), back);
    if (single)
      back = to_single(back);
    if (std::fabs(v - back) < kTolerance)
      return n;
  }
  return kMostDecimals + 1;
}
