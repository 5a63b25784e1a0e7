// SPDX-License-Identifier: MIT
#include <cstdio>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "entry.hpp"
#include "kinds.hpp"

namespace valueio::detail {

Argument load_argument(const void *address, int kind) noexcept {
  Argument a;
  switch (kind) {
  case kKindText:
    a.type = ArgType::Text;
    a.text = static_cast<const char *>(address);
    break;
  case kKindChar: a.integer = load<signed char>(address); break;
  case 2:
  case 3:
  case 4: a.integer = load_integer(address, kind); break;
  case 5:
    a.type = ArgType::UnsignedInt;
    a.integer = load_integer(address, kind);
    break;
  case 6:
    a.type = ArgType::Long;
    a.integer = load_integer(address, kind);
    break;
  case 7:
    a.type = ArgType::UnsignedLong;
    a.integer = load_integer(address, kind);
    break;
  default:
    a.type = ArgType::Double;
    a.real = load_real(address, kind);
    break;
  }
  return a;
}

signed char classify_and_report(const char *conv) noexcept {
  const auto kind = static_cast<signed char>(valueio::kind_of_text(conv));
  if (kind < 0)
    std::fputs("cf ERROR\n", stdout);
  return kind;
}

} // namespace valueio::detail
