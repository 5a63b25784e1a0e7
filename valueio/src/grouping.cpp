#include "grouping.hpp"

#include <cstring>

namespace valueio::detail {
namespace {

constexpr std::size_t kGroup = 3;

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

} // namespace valueio::detail
