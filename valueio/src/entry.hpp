// SPDX-License-Identifier: MIT
// What each call of valueio.h does, as C++ internals: c_interface.cpp
// defines the C names, each a call of one of these, and every other file
// stays free of C linkage. Each does what valueio.h says of its call.
#pragma once

#include <cstddef>
#include <cstdio>

namespace valueio::detail {

// valueio_cf: the kind, after the line "cf ERROR" where it is negative.
signed char classify_and_report(const char *conv) noexcept;

// valueio_ndp.
int decimal_places(const void *value, const char *conv) noexcept;

// valueio_print, valueio_vpr and valueio_format.
int print(std::FILE *stream, const char *label, const void *value, const char *conv) noexcept;
void print_to_stdout(const char *label, const void *value, const char *conv) noexcept;
int format(char *buffer, std::size_t size, const char *label, const void *value,
           const char *conv) noexcept;

// valueio_print_sized and valueio_format_sized.
int print_sized(std::FILE *stream, const char *label, const void *value, std::size_t value_size,
                const char *conv) noexcept;
int format_sized(char *buffer, std::size_t size, const char *label, const void *value,
                 std::size_t value_size, const char *conv) noexcept;

// valueio_read, valueio_prompt and valueio_vin.
int read_text(const char *text, void *var, std::size_t var_size, const char *conv) noexcept;
int prompt_for_value(std::FILE *in, std::FILE *out, const char *label, void *var,
                     std::size_t var_size, const char *conv, double def, const char *unit) noexcept;
void prompt_on_standard_streams(const char *label, void *var, const char *conv, double def,
                                const char *unit) noexcept;

} // namespace valueio::detail
