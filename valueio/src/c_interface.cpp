// SPDX-License-Identifier: MIT
// The calls of valueio.h under their C names, each handing on to the C++
// internals of entry.hpp, and the short names. This is the only file with
// C linkage; the version script exports what it defines and nothing else.
#include <valueio/valueio.h>

#include "entry.hpp"
#include "scan.hpp"

using namespace valueio::detail;

extern "C" signed char valueio_cf(const char *conv) noexcept { return classify_and_report(conv); }

extern "C" int valueio_ndp(const void *value, const char *conv) noexcept {
  return decimal_places(value, conv);
}

extern "C" void valueio_vpr(const char *label, const void *value, const char *conv) noexcept {
  print_to_stdout(label, value, conv);
}

extern "C" int valueio_print(FILE *stream, const char *label, const void *value,
                             const char *conv) noexcept {
  return print(stream, label, value, conv);
}

extern "C" int valueio_format(char *buffer, size_t size, const char *label, const void *value,
                              const char *conv) noexcept {
  return format(buffer, size, label, value, conv);
}

extern "C" int valueio_print_sized(FILE *stream, const char *label, const void *value,
                                   size_t value_size, const char *conv) noexcept {
  return print_sized(stream, label, value, value_size, conv);
}

extern "C" int valueio_format_sized(char *buffer, size_t size, const char *label, const void *value,
                                    size_t value_size, const char *conv) noexcept {
  return format_sized(buffer, size, label, value, value_size, conv);
}

extern "C" size_t valueio_scan_number(const char *text, double *value) noexcept {
  if (text == nullptr || value == nullptr)
    return 0;
  return scan_real(text, *value);
}

extern "C" int valueio_read(const char *text, void *var, size_t var_size,
                            const char *conv) noexcept {
  return read_text(text, var, var_size, conv);
}

extern "C" int valueio_prompt(FILE *in, FILE *out, const char *label, void *var, size_t var_size,
                              const char *conv, double def, const char *unit) noexcept {
  return prompt_for_value(in, out, label, var, var_size, conv, def, unit);
}

extern "C" void valueio_vin(const char *label, void *var, const char *conv, double def,
                            const char *unit) noexcept {
  prompt_on_standard_streams(label, var, conv, def, unit);
}

#define VALUEIO_TEXT(x) #x
#define VALUEIO_VERSION_TEXT(major, minor, patch)                                                  \
  VALUEIO_TEXT(major) "." VALUEIO_TEXT(minor) "." VALUEIO_TEXT(patch)

// The library's own version, for a program to compare with the
// VALUEIO_VERSION_* macros it was compiled against.
extern "C" const char *valueio_version(void) noexcept {
  return VALUEIO_VERSION_TEXT(VALUEIO_VERSION_MAJOR, VALUEIO_VERSION_MINOR, VALUEIO_VERSION_PATCH);
}

// The short names of the four calls are weak aliases: a program that
// defines a cf, ndp, vpr or vin of its own keeps it, and the library still
// calls its own under the valueio_ names. They cost nothing: the short and
// the long name are one address.
extern "C" signed char cf(const char *conv) noexcept __attribute__((weak, alias("valueio_cf")));
extern "C" int ndp(const void *value, const char *conv) noexcept
    __attribute__((weak, alias("valueio_ndp")));
extern "C" void vpr(const char *label, const void *value, const char *conv) noexcept
    __attribute__((weak, alias("valueio_vpr")));
extern "C" void vin(const char *label, void *var, const char *conv, double def,
                    const char *unit) noexcept __attribute__((weak, alias("valueio_vin")));
