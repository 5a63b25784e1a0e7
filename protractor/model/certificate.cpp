// SPDX-License-Identifier: MIT
#include "certificate.hpp"

#include <algorithm>
#include <optional>

namespace protractor {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kMaxNumberDigits = 15; // exact in a 64-bit count and in a double
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }

// A set file's blanks, with the CR of a line written on Windows.
constexpr std::string_view kLineBlanks = " \t\r";

// The line's fields: runs of anything but blanks and commas.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_separator(line[at]))
      ++at;
    const std::size_t start = at;
    while (at < line.size() && !is_separator(line[at]))
      ++at;
    if (at > start)
      fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

// One length of the run's unit in the unit a field names.
std::optional<double> unit_length(std::string_view name, Unit unit) {
  const bool inch = unit == Unit::inch;
  constexpr std::string_view kMicro[] = {"u", "\xC2\xB5", "\xCE\xBC"}; // u, micro sign, mu
  for (const std::string_view micro : kMicro) {
    if (name.size() == micro.size() + 1 && name.substr(0, micro.size()) == micro &&
        name.substr(micro.size()) == "m")
      return inch ? 1e-3 / kMillimetresPerInch : 1e-3;
    if (name.size() == micro.size() + 2 && name.substr(0, micro.size()) == micro &&
        name.substr(micro.size()) == "in")
      return inch ? 1e-6 : 1e-6 * kMillimetresPerInch;
  }
  if (name == "mm")
    return inch ? 1 / kMillimetresPerInch : 1;
  if (name == "in")
    return inch ? 1 : kMillimetresPerInch;
  return std::nullopt;
}

// A signed decimal, then perhaps its unit joined to it: "-0.08", "+3um".
// rest gets whatever follows the number.
std::optional<double> read_number(std::string_view text, std::string_view &rest) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  std::int64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      if (++count > kMaxNumberDigits)
        return std::nullopt;
      digits = digits * 10 + (c - '0');
      decimals += point ? 1 : 0;
    } else {
      break;
    }
  }
  if (count == 0)
    return std::nullopt;
  rest = text.substr(at);
  double scale = 1;
  for (int i = 0; i < decimals; ++i)
    scale *= 10;
  const double value = static_cast<double>(digits) / scale;
  return negative ? -value : value;
}

// A number with its unit, joined to it or in the next field, from
// fields[at] on; at is moved past what was taken.
std::optional<double> read_length(const std::vector<std::string_view> &fields, std::size_t &at,
                                  Unit unit) {
  if (at >= fields.size())
    return std::nullopt;
  std::string_view rest;
  const std::optional<double> number = read_number(fields[at++], rest);
  if (!number)
    return std::nullopt;
  std::string_view ignored;
  if (rest.empty() && at < fields.size() && !read_number(fields[at], ignored))
    rest = fields[at++]; // a unit of its own
  if (rest.empty())
    return *number;
  const std::optional<double> per = unit_length(rest, unit);
  if (!per)
    return std::nullopt;
  return *number * *per;
}

// Whether a line's size is a set's block of digits at decimals.
bool same_size(const CertificateLine &line, std::int64_t digits, int decimals) {
  const int finest = std::max(line.decimals, decimals);
  return line.digits * power_of_ten(finest - line.decimals) ==
         digits * power_of_ten(finest - decimals);
}

} // namespace

CertificateReading read_certificate_text(std::string_view text, Unit unit,
                                         Certificate &certificate) {
  Certificate read;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view whole = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (whole.size() > kMaxSetLine)
      return {CertificateProblem::long_line, number, std::string(whole.substr(0, kMaxSetLine))};
    const std::string_view line = trim(whole.substr(0, whole.find('#')), kLineBlanks);
    if (line.empty())
      continue;
    const std::vector<std::string_view> fields = fields_of(line);
    CertificateLine entry;
    entry.line = number;
    std::size_t at = 1;
    std::optional<double> deviation, expanded;
    const bool good = !fields.empty() && read_block_size(fields[0], entry.digits, entry.decimals) &&
                      (deviation = read_length(fields, at, unit)) &&
                      (expanded = read_length(fields, at, unit)) && at == fields.size();
    if (!good)
      return {CertificateProblem::bad_line, number, std::string(line)};
    if (*expanded < 0)
      return {CertificateProblem::negative, number, std::string(line)};
    entry.size = std::string(fields[0]);
    entry.deviation = *deviation;
    entry.expanded = *expanded;
    read.lines.push_back(std::move(entry));
  }
  if (read.lines.empty())
    return {CertificateProblem::no_blocks, number, {}};
  certificate = std::move(read);
  return {};
}

CertificateMatch match_certificate(const Certificate &certificate, const GaugeBlocks &blocks,
                                   BlockCertificate &matched) {
  const GaugeSet &set = blocks.set();
  std::vector<bool> used(certificate.lines.size(), false);
  // The next unused line for a size, in the certificate's order.
  const auto take = [&](std::int64_t digits, int decimals) -> const CertificateLine * {
    for (std::size_t i = 0; i < certificate.lines.size(); ++i)
      if (!used[i] && same_size(certificate.lines[i], digits, decimals)) {
        used[i] = true;
        return &certificate.lines[i];
      }
    return nullptr;
  };
  const auto certified = [](const CertificateLine &line) {
    return CertifiedBlock{line.deviation, line.expanded / 2};
  };
  BlockCertificate made;
  for (std::size_t i = 0; i < set.sizes.size(); ++i) {
    const CertificateLine *line = take(set.sizes[i], set.decimals);
    if (line == nullptr)
      return {MatchProblem::uncertified_block, set.texts[i], 0};
    made.set.push_back(certified(*line));
  }
  if (blocks.has_wear()) {
    const std::string wear = blocks.wear_text().substr(0, blocks.wear_text().size() - 1);
    std::int64_t digits = 0;
    int decimals = 0;
    read_block_size(wear, digits, decimals);
    for (CertifiedBlock &block : made.wear) {
      const CertificateLine *line = take(digits, decimals);
      if (line == nullptr)
        return {MatchProblem::uncertified_wear, wear, 0};
      block = certified(*line);
    }
  }
  for (std::size_t i = 0; i < used.size(); ++i)
    if (!used[i])
      return {MatchProblem::unknown_block, certificate.lines[i].size, certificate.lines[i].line};
  matched = std::move(made);
  return {};
}

} // namespace protractor
