// SPDX-License-Identifier: MIT
// A conversion text read once: its letters, the kind they give, and which
// way of printing it takes. The commonest texts are read inline; what the
// general scan finds for any other is kept for the next call with the same
// text, so that a '%' format is parsed once and then costs its digits.
#pragma once

#include <cstddef>

#include "kinds.hpp"
#include "shapes.hpp"
#include "text.hpp"

namespace valueio::detail {

struct Parsed {
  // What the printer needs of the letters, once the kind is known.
  struct Letters {
    bool percent = false;
    bool newline = false;
    const char *first_real = nullptr; // the first of "eEfFgG"
    unsigned long length = 0;
  } summary;
  int kind = -1;
  bool newline_after_letter = false;
  // The common case, which the printer's direct way takes: kind 8 or 9
  // without '%', with 'f' or 'F' and a trailing text without 'e' or 'E',
  // that fits.
  bool fixed = false;
  // The same with 'e' or 'E', straight to engineering notation.
  bool engineering = false;
  Span suffix;              // what follows the conversion letter
  bool add_newline = false; // a newline that the direct way must add
  Shape shape;              // the other common shapes, each its writer
};

inline bool holds_exponent_letter(Span text) noexcept {
  for (std::size_t i = 0; i < text.size; ++i)
    if (text.data[i] == 'e' || text.data[i] == 'E')
      return true;
  return false;
}

// [l], then 'f' or 'e', then an optional newline: what nearly every caller
// passes, read without the general scan. False for any other text.
inline bool parse_common(const char *conv, Parsed &p) noexcept {
  const char *letter = nullptr;
  const int kind = common_real_kind(conv, letter);
  if (kind < 0)
    return false;
  const bool newline = letter[1] == '\n';
  p.summary.newline = newline;
  p.summary.first_real = letter;
  p.summary.length = static_cast<unsigned long>(letter + 1 + (newline ? 1 : 0) - conv);
  p.kind = kind;
  p.newline_after_letter = newline;
  p.fixed = *letter == 'f';
  p.engineering = !p.fixed;
  p.suffix = Span{letter + 1, newline ? 1u : 0u};
  return true;
}

// Any text, through the general scan.
Parsed parse_uncached(const char *conv) noexcept;

// The same into p, taken from what an earlier call found where conv is a
// text seen before: at the same address, with the same bytes (so a text
// changed in place is read again). Safe across threads, and without a
// lock: a reader that meets a text being stored reads the text itself.
void parse_remembered(const char *conv, Parsed &p) noexcept;

inline Parsed parse(const char *conv) noexcept {
  Parsed p;
  if (!parse_common(conv, p))
    parse_remembered(conv, p);
  return p;
}

} // namespace valueio::detail
