// SPDX-License-Identifier: MIT
// Conversion kinds: classification without the error line, and reading or
// storing a caller's variable with exactly its kind's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <valueio/valueio.h>

#include "format.hpp"

namespace valueio::detail {

constexpr int kKindChar = 0;
constexpr int kKindText = 1;
constexpr int kKindSingle = 8;
constexpr int kKindDouble = 9;

constexpr bool is_valid_kind(int kind) noexcept { return kind >= 0 && kind <= 9; }
constexpr bool is_real_kind(int kind) noexcept {
  return kind == kKindSingle || kind == kKindDouble;
}

// The commonest conversion texts of the real kinds: [l], then 'f' or 'e',
// then an optional newline. Their kind (8 or 9), letter at letter; -1 for
// any other text.
inline int common_real_kind(const char *conv, const char *&letter) noexcept {
  const bool l = conv[0] == 'l';
  letter = conv + (l ? 1 : 0);
  if (*letter != 'f' && *letter != 'e')
    return -1;
  const bool newline = letter[1] == '\n';
  if (letter[newline ? 2 : 1] != '\0')
    return -1;
  return l ? kKindDouble : kKindSingle;
}

template <class T> T load(const void *address) noexcept {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

// The value of an integer kind (2 to 7) at address.
inline std::int64_t load_integer(const void *address, int kind) noexcept {
  switch (kind) {
  case 2: return load<std::int8_t>(address);
  case 3: return load<std::uint8_t>(address);
  case 4: return load<std::int16_t>(address);
  case 5: return load<std::uint16_t>(address);
  case 6: return load<std::int32_t>(address);
  default: return load<std::uint32_t>(address);
  }
}

// The value of a real kind (8 or 9) at address, widened to double.
inline double load_real(const void *address, int kind) noexcept {
  return kind == kKindSingle ? load<float>(address) : load<double>(address);
}

template <class T> void store(void *address, T value) noexcept {
  std::memcpy(address, &value, sizeof value);
}

// The size of a variable of the kind; for kind 1, the text buffer's.
constexpr std::size_t width_of(int kind) noexcept {
  switch (kind) {
  case kKindText: return VALUEIO_TEXT_BUFFER_SIZE;
  case 4:
  case 5: return 2;
  case 6:
  case 7:
  case kKindSingle: return 4;
  case kKindDouble: return 8;
  default: return 1;
  }
}

// The value at address as its kind passes it to the formatter.
Argument load_argument(const void *address, int kind) noexcept;

} // namespace valueio::detail
