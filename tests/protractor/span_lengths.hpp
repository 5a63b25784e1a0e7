// SPDX-License-Identifier: MIT
// Where derivatives are checked: lengths spread over a tool's span and
// close to both of its ends.
#pragma once

#include <vector>

#include "model/tool.hpp"

inline std::vector<double> lengths_across(const protractor::Span &span) {
  const double width = span.high - span.low;
  std::vector<double> lengths;
  for (int i = 1; i < 20; ++i)
    lengths.push_back(span.low + width * i / 20);
  for (const double room : {1e-3, 1e-5})
    lengths.insert(lengths.end(), {span.low + width * room, span.high - width * room});
  return lengths;
}
