// SPDX-License-Identifier: MIT
// The library's own version, for a program to compare with the
// VALUEIO_VERSION_* macros it was compiled against.
#include <valueio/valueio.h>

#define VALUEIO_TEXT(x) #x
#define VALUEIO_VERSION_TEXT(major, minor, patch)                                                  \
  VALUEIO_TEXT(major) "." VALUEIO_TEXT(minor) "." VALUEIO_TEXT(patch)

const char *valueio_version(void) noexcept {
  return VALUEIO_VERSION_TEXT(VALUEIO_VERSION_MAJOR, VALUEIO_VERSION_MINOR, VALUEIO_VERSION_PATCH);
}
