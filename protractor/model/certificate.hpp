// SPDX-License-Identifier: MIT
// A calibration certificate for a gauge-block set: for each block its
// nominal size, its measured deviation from it and the expanded
// uncertainty U of that deviation (k = 2). A stack built of certified
// blocks is as long as its nominal lengths plus their deviations, each
// known to u = U / 2 from a normal distribution.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gauge_set.hpp"
#include "units.hpp"

namespace protractor {

struct CertificateLine {
  std::int64_t digits = 0; // the size, as read_block_size reads it
  int decimals = 0;
  std::string size;     // as written
  double deviation = 0; // in the run's unit
  double expanded = 0;  // U (k = 2), in the run's unit
  std::size_t line = 0; // in the text, from 1
};

struct Certificate {
  std::vector<CertificateLine> lines;
};

enum class CertificateProblem {
  none,
  bad_line,  // not a size, a deviation and an uncertainty
  long_line, // longer than kMaxSetLine
  negative,  // an uncertainty below 0
  no_blocks, // nothing but blank lines and comments
};

struct CertificateReading {
  CertificateProblem problem = CertificateProblem::none;
  std::size_t line = 0; // of the problem, from 1
  std::string text;     // the line, without blanks around it or its comment
};

// A certificate's text: one block a line, "SIZE DEVIATION U", the fields
// apart by blanks or a comma; blank lines and '#' comments as in a set file,
// a CR before a line's end and a UTF-8 byte-order mark skipped. The size is
// written as a set file writes it; the deviation (signed) and U are in the
// run's unit, or in the unit written after them: "um" or "µm"
// (micrometres), "uin" or "µin" (microinches), "mm", "in". Numbers have
// '.' as their point whatever the locale.
CertificateReading read_certificate_text(std::string_view text, Unit unit,
                                         Certificate &certificate);

// One block's certified values in the run's unit.
struct CertifiedBlock {
  double deviation = 0;
  double standard = 0; // u = U / 2
};

// The certificate's values for every block of a set, in the set's order,
// and for the two wear blocks (first and last of a stack) where there are.
struct BlockCertificate {
  std::vector<CertifiedBlock> set;
  std::array<CertifiedBlock, 2> wear{};
};

enum class MatchProblem {
  none,
  uncertified_block, // a block of the set that no line gives
  uncertified_wear,  // fewer than two lines for the wear blocks
  unknown_block,     // a line for no block of the set (a size it has not, or once too often)
};

struct CertificateMatch {
  MatchProblem problem = MatchProblem::none;
  std::string size;     // the block's size as written
  std::size_t line = 0; // of an unknown block's line
};

// The lines of each size go to the set's blocks of that size in their
// order, then two of them to the wear blocks. Every block must have its
// line and every line its block.
CertificateMatch match_certificate(const Certificate &certificate, const GaugeBlocks &blocks,
                                   BlockCertificate &matched);

} // namespace protractor
