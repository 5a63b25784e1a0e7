// SPDX-License-Identifier: MIT
#include "tapers.hpp"

#include <cmath>

#include "tool_math.hpp"

namespace protractor {
namespace {

// Tapers per foot as the machinery handbooks tabulate them: the Morse
// series as ANSI/ASME B5.10 gives each size (no two are the same); Jarno
// 0.05 in per inch of length on the diameter (0.600 per foot) for every
// size; Brown & Sharpe 0.500 per foot but No. 10, 0.5161; the metric
// series (ISO 296, DIN 228) 1:20, that is 0.600 per foot.
constexpr NamedTaper kTapers[] = {
    {"MT0", "Morse 0", 0.62460, ""},
    {"MT1", "Morse 1", 0.59858, ""},
    {"MT2", "Morse 2", 0.59941, ""},
    {"MT3", "Morse 3", 0.60235, ""},
    {"MT4", "Morse 4", 0.62326, ""},
    {"MT5", "Morse 5", 0.63151, ""},
    {"MT6", "Morse 6", 0.62565, ""},
    {"MT7", "Morse 7", 0.62400, ""},
    {"Jarno", "Jarno", 0.600, ""},
    {"BS", "Brown & Sharpe", 0.500, "every size but No. 10"},
    {"BS10", "Brown & Sharpe 10", 0.5161, "the one size that differs"},
    {"metric", "metric 1:20", 0.600, ""},
};

constexpr double kInchesPerFoot = 12;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

} // namespace

std::span<const NamedTaper> named_tapers() { return kTapers; }

const NamedTaper *find_taper(std::string_view name) {
  for (const NamedTaper &taper : kTapers)
    if (same_name(taper.name, name))
      return &taper;
  return nullptr;
}

double taper_ratio_angle(double a, double b) {
  return 2 * std::atan(a / (2 * b)) * kDegreesPerRadian;
}
double taper_per_foot_angle(double per_foot) { return taper_ratio_angle(per_foot, kInchesPerFoot); }
double taper_per_inch_angle(double per_inch) { return taper_ratio_angle(per_inch, 1); }

double angle_taper_per_foot(double included) {
  return 2 * kInchesPerFoot * std::tan(included / 2 / kDegreesPerRadian);
}
double angle_taper_ratio(double included) {
  return 1 / (2 * std::tan(included / 2 / kDegreesPerRadian));
}

double rolls_angle(double m1, double m2, double dh) {
  return 2 * std::atan((m2 - m1) / (2 * dh)) * kDegreesPerRadian;
}

NearestTaper nearest_taper(double included) {
  NearestTaper nearest{nullptr, nullptr, 0};
  for (const NamedTaper &taper : kTapers) {
    const double deviation = included - taper_per_foot_angle(taper.per_foot);
    if (nearest.taper == nullptr || std::fabs(deviation) < std::fabs(nearest.deviation))
      nearest = {&taper, nullptr, deviation};
    else if (nearest.also == nullptr && taper.per_foot == nearest.taper->per_foot)
      nearest.also = &taper;
  }
  return nearest;
}

MeasuredTaper measure_taper(const RollsMeasurement &r) {
  const double included = rolls_angle(0, std::fabs(r.m2 - r.m1), r.dh);
  return {included, angle_taper_per_foot(included), angle_taper_ratio(included),
          nearest_taper(included)};
}

} // namespace protractor
