// SPDX-License-Identifier: MIT
// Conversion texts of the common shapes, each printed by a short writer
// straight into the line instead of through the format and the formatter:
// the integers of kinds 2 to 7 without '%', "g" without '%', and '%'
// formats of one conversion with the plainest flags. Every writer gives
// the text that the general way gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text.hpp"

namespace valueio::detail {

enum class Way : unsigned char {
  None,     // the general way
  Integer,  // [h|l](d|i|u) and text, or [prefix]%[width][h|l](d|i|u)[suffix]
  Fixed,    // [prefix]%[-0][width][.prec][l](f|F)[suffix]
  Exponent, // the same with e or E, or with an 'e' around the conversion
  General,  // the same with g or G
  Count,    // [...](g|G)[suffix] without '%': the decimal count's precision
};

// A conversion text's shape: its flags, width and precision, and the text
// around the conversion, written as it stands.
struct Shape {
  Way way = Way::None;
  int kind = -1;
  char letter = 0;
  bool left = false;
  bool zero = false;
  int width = 0;
  int precision = -1; // none given
  Span prefix;
  Span suffix;
};

// The shape of conv (length characters, kind its kind, percent whether it
// holds a '%', first_real its first of "eEfFgG" or nullptr); Way::None for
// every text the general way must print. conv fits the format text.
Shape find_shape(const char *conv, std::size_t length, int kind, bool percent,
                 const char *first_real) noexcept;

// The most write_shape writes, scratch included: the text around the
// conversion and a field of the widest width taken.
constexpr std::size_t kShapeMax = 160;

// Writes the value text of the value in its shape at text, which has room
// for kShapeMax bytes, and returns its end; bytes past it may be written
// as scratch. nullptr for a value the general way must print (not finite,
// or beyond what the shape's writer covers).
char *write_shape(char *text, const void *value, const Shape &shape) noexcept;

// The value of an integer kind (2 to 7), as "d", "u" and the like print it, padded with blanks to
// width (at most 64), at text, which has room for width +
// kGroupedIntegerMax + 1 bytes; returns the end. Bytes past it may be
// written as scratch.
char *write_integer(char *text, std::int64_t value, int width) noexcept;

} // namespace valueio::detail
