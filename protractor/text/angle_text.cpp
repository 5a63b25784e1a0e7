// SPDX-License-Identifier: MIT
#include "angle_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>

#include <valueio/valueio.h>

#include "model/decimals.hpp"
#include "model/tapers.hpp"
#include "number_text.hpp"

namespace protractor {
namespace {

constexpr long long kTenthsPerDegree = 36000;
constexpr long long kTenthsPerMinute = 600;
constexpr double kMinutesPerDegree = 60;
constexpr double kSecondsPerDegree = 3600;
// Beyond this many degrees a double no longer holds tenths of a second.
constexpr double kLargestDms = 1e11;

enum Field { kDegrees, kMinutes, kSeconds, kFields };

// The marks of each field, UTF-8 where not ASCII.
constexpr std::array<std::array<std::string_view, 3>, kFields> kMarks = {{
    {"\xC2\xB0", "d", ""},       // °
    {"'", "\xE2\x80\xB2", "m"},  // ′
    {"\"", "\xE2\x80\xB3", "s"}, // ″
}};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the mark of a field at the text's start; 0 for none. A
// letter mark counts only where no other letter runs on from it.
std::size_t mark_length(std::string_view text, Field field) {
  for (const std::string_view mark : kMarks[field]) {
    if (mark.empty() || text.substr(0, mark.size()) != mark)
      continue;
    if (mark.size() == 1 && is_letter(mark[0]) && text.size() > 1 && is_letter(text[1]))
      return 0;
    return mark.size();
  }
  return 0;
}

std::size_t any_mark_length(std::string_view text) {
  for (int field = kDegrees; field < kFields; ++field)
    if (const std::size_t length = mark_length(text, static_cast<Field>(field)))
      return length;
  return 0;
}

// Digits, then a point and digits when decimals are allowed: the count of
// characters, 0 where no number stands.
std::size_t number_length(std::string_view text, bool decimals) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  if (n == 0 || !decimals || n == text.size() || text[n] != '.')
    return n;
  std::size_t fraction = n + 1;
  while (fraction < text.size() && is_digit(text[fraction]))
    ++fraction;
  return fraction > n + 1 ? fraction : n;
}

double number_value(std::string_view digits) {
  char copy[AngleText::kRoom];
  if (digits.size() >= sizeof copy)
    return HUGE_VAL; // far beyond any span
  digits.copy(copy, digits.size());
  copy[digits.size()] = '\0';
  double value = 0;
  valueio_scan_number(copy, &value);
  return value;
}

// One field and its mark: its number as written, and the text after it.
bool read_field(std::string_view &text, Field field, std::string_view &number, bool &last) {
  const std::size_t whole = number_length(text, false);
  const std::size_t length = number_length(text, true);
  const std::size_t mark = length > 0 ? mark_length(text.substr(length), field) : 0;
  if (mark == 0)
    return false;
  number = text.substr(0, length);
  text.remove_prefix(length + mark);
  last = length > whole || text.empty(); // decimals only in the last field
  return field == kDegrees || number_value(number) < kMinutesPerDegree;
}

std::string_view after_sign(std::string_view text, bool &negative) {
  negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  return text;
}

constexpr double kPerDegree[kFields] = {1, kMinutesPerDegree, kSecondsPerDegree};

// The fields of degrees, minutes and seconds as written, the degrees'
// first: the count of fields, 0 where the text is not one.
struct DmsFields {
  bool negative = false;
  std::array<std::string_view, kFields> numbers;
  int count = 0;
};

DmsFields dms_fields(std::string_view text) {
  DmsFields fields;
  text = after_sign(skip_blanks(text), fields.negative);
  for (int field = kDegrees; field < kFields; ++field) {
    bool last = false;
    if (!read_field(text, static_cast<Field>(field), fields.numbers[field], last))
      return {};
    if (last) {
      if (!text.empty())
        return {};
      fields.count = field + 1;
      return fields;
    }
  }
  return {}; // something after the seconds
}

AngleText written(int columns, const char *format, ...) __attribute__((format(printf, 2, 3)));
AngleText written(int columns, const char *format, ...) {
  AngleText t; // vsnprintf ends the text; the rest of the room stays unwritten
  va_list args;
  va_start(args, format);
  const int size = std::vsnprintf(t.text, sizeof t.text, format, args);
  va_end(args);
  t.columns = size + columns;
  return t;
}

const char *degree_mark(bool utf8) { return utf8 ? "\xC2\xB0" : "d"; }
// The UTF-8 degree mark is two bytes in one column.
int mark_columns(bool utf8) { return utf8 ? -1 : 0; }

AngleText dms_text(double degrees, bool utf8) {
  const char *mark = degree_mark(utf8);
  if (!(std::fabs(degrees) < kLargestDms))
    return written(mark_columns(utf8), "%s%s", fixed_text(degrees).c_str(), mark);
  const long long tenths = std::llround(std::fabs(degrees) * kTenthsPerDegree);
  const char *sign = degrees < 0 && tenths > 0 ? "-" : "";
  const long long in_minute = tenths % kTenthsPerMinute;
  return written(mark_columns(utf8), "%s%lld%s%02lld'%02lld.%lld\"", sign,
                 tenths / kTenthsPerDegree, mark, tenths % kTenthsPerDegree / kTenthsPerMinute,
                 in_minute / 10, in_minute % 10);
}

} // namespace

bool locale_is_utf8() {
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (environment == static_cast<locale_t>(nullptr))
    return false; // a locale that is not installed: the C locale holds, ASCII
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
  freelocale(environment);
  return utf8;
}

// Decimal degrees as answers print them, and the unit after them: the
// quick writer of every table row, not printf.
AngleText decimal_text(double degrees, std::string_view unit) {
  std::string text; // a table's angles fit in the string itself
  append_printed(text, degrees);
  text += unit;
  AngleText t;
  const std::size_t size = std::min(text.size(), sizeof t.text - 1);
  text.copy(t.text, size);
  t.text[size] = '\0';
  t.columns = static_cast<int>(size);
  return t;
}

AngleText angle_text(double degrees, AngleStyle style) {
  if (style.notation == AngleNotation::dms)
    return dms_text(degrees, style.utf8);
  return decimal_text(degrees, "");
}

AngleText angle_with_unit(double degrees, AngleStyle style) {
  if (style.notation == AngleNotation::dms)
    return dms_text(degrees, style.utf8);
  return decimal_text(degrees, " deg");
}

bool read_dms(std::string_view text, double &degrees) {
  const DmsFields fields = dms_fields(text);
  double sum = 0;
  for (int field = kDegrees; field < fields.count; ++field)
    sum += number_value(fields.numbers[field]) / kPerDegree[field];
  if (fields.count > 0)
    degrees = fields.negative ? -sum : sum;
  return fields.count > 0;
}

bool read_exact_angle(std::string_view text, ExactNumber &degrees) {
  if (read_exact_number(text, degrees))
    return true;
  const DmsFields fields = dms_fields(text);
  ExactNumber sum;
  for (int field = kDegrees; field < fields.count; ++field) {
    const std::optional<ExactNumber> number = ExactNumber::decimal(fields.numbers[field]);
    if (!number)
      return false;
    sum = sum + *number / ExactNumber::whole(static_cast<std::uint32_t>(kPerDegree[field]));
  }
  if (fields.count > 0)
    degrees = fields.negative ? ExactNumber() - sum : sum;
  return fields.count > 0;
}

bool looks_like_dms(std::string_view text) {
  bool negative = false;
  text = after_sign(skip_blanks(text), negative);
  const std::size_t length = number_length(text, true);
  return any_mark_length(text.substr(length)) > 0;
}

bool read_taper(std::string_view text, double &degrees) {
  text = trim(text);
  if (const NamedTaper *taper = find_taper(text)) {
    degrees = taper_per_foot_angle(taper->per_foot);
    return true;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    return false;
  // Each side one whole number, as the option reads one.
  const auto whole_number = [](std::string_view part, double &value) {
    char digits[64];
    if (part.empty() || part.size() >= sizeof digits)
      return false;
    part.copy(digits, part.size());
    digits[part.size()] = '\0';
    return valueio_scan_number(digits, &value) == part.size() && std::isfinite(value);
  };
  double a = 0, b = 0;
  if (!whole_number(trim(text.substr(0, colon)), a) ||
      !whole_number(trim(text.substr(colon + 1)), b) || a < 0 || !(b > 0))
    return false;
  degrees = taper_ratio_angle(a, b);
  return true;
}

bool looks_like_taper(std::string_view text) {
  text = trim(text);
  const auto starts = [&](std::string_view series) {
    if (text.size() <= series.size())
      return false;
    for (std::size_t i = 0; i < series.size(); ++i)
      if ((text[i] | 0x20) != series[i])
        return false;
    return text.find_first_not_of("0123456789", series.size()) == std::string_view::npos;
  };
  return starts("mt") || starts("bs");
}

bool read_typed_angle(const char *line, double &degrees) {
  const std::string_view text(line, std::strcspn(line, "\n"));
  if (read_dms(trim(text), degrees) || read_taper(text, degrees))
    return true;
  if (looks_like_dms(text))
    return false;
  return VALUEIO_READ(line, degrees, "lf") == 1;
}

namespace {

const char *minute_mark(bool utf8) { return utf8 ? "\xE2\x80\xB2" : "'"; }
const char *second_mark(bool utf8) { return utf8 ? "\xE2\x80\xB3" : "\""; }
const char *minus_sign(bool utf8) { return utf8 ? "\xE2\x88\x92" : "-"; }

void append_two_digits(std::string &text, std::int64_t value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

} // namespace

std::string whole_dms_text(std::int64_t arcseconds, bool utf8) {
  std::string text = arcseconds < 0 ? minus_sign(utf8) : "";
  const std::int64_t size = arcseconds < 0 ? -arcseconds : arcseconds;
  text += std::to_string(size / kDegree);
  text += degree_mark(utf8);
  append_two_digits(text, size % kDegree / kArcminute);
  text += minute_mark(utf8);
  append_two_digits(text, size % kArcminute);
  text += second_mark(utf8);
  return text;
}

std::string angle_block_text(std::int64_t arcseconds, bool utf8) {
  if (arcseconds % kDegree == 0)
    return std::to_string(arcseconds / kDegree) + degree_mark(utf8);
  if (arcseconds < kDegree && arcseconds % kArcminute == 0)
    return std::to_string(arcseconds / kArcminute) + minute_mark(utf8);
  if (arcseconds < kArcminute)
    return std::to_string(arcseconds) + second_mark(utf8);
  return whole_dms_text(arcseconds, utf8);
}

void append_angle_stack(std::string &text, const AngleBlocks &blocks, const AngleStack &stack,
                        bool utf8, bool spaced) {
  const std::string plus = spaced ? " + " : "+";
  const std::string minus = spaced ? std::string(" ") + minus_sign(utf8) + " " : minus_sign(utf8);
  bool first = true;
  for (const SignedBlock &b : stack.blocks) {
    if (!first)
      text += b.subtracted ? minus : plus;
    else if (b.subtracted)
      text += minus_sign(utf8);
    first = false;
    text += angle_block_text(blocks.blocks()[b.block], utf8);
  }
  if (!spaced)
    return;
  if (first)
    text += "none";
  const std::size_t count = stack.blocks.size();
  text += " = " + whole_dms_text(stack.angle, utf8) + " (" + std::to_string(count) +
          (count == 1 ? " block)" : " blocks)");
}

std::string signed_seconds_text(std::int64_t arcseconds, bool utf8) {
  std::string text = arcseconds > 0 ? "+" : arcseconds < 0 ? minus_sign(utf8) : "";
  text += std::to_string(arcseconds < 0 ? -arcseconds : arcseconds);
  return text + second_mark(utf8);
}

} // namespace protractor
