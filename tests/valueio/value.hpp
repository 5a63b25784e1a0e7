// SPDX-License-Identifier: MIT
// A scalar of any conversion kind, so that tables of cases can mix types.
#pragma once

#include <cstdint>
#include <string>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace valueio_test {

struct Value {
  enum class Type { Double, Single, I8, U8, I16, U16, I32, U32, Char, Text };
  Type type;
  double real = 0;
  long long integer = 0;
  const char *text = nullptr;
};

inline Value dbl(double v) { return {Value::Type::Double, v}; }
inline Value flt(float v) { return {Value::Type::Single, v}; }
inline Value i8(std::int8_t v) { return {Value::Type::I8, 0, v}; }
inline Value u8(std::uint8_t v) { return {Value::Type::U8, 0, v}; }
inline Value i16(std::int16_t v) { return {Value::Type::I16, 0, v}; }
inline Value u16(std::uint16_t v) { return {Value::Type::U16, 0, v}; }
inline Value i32(std::int32_t v) { return {Value::Type::I32, 0, v}; }
inline Value u32(std::uint32_t v) { return {Value::Type::U32, 0, v}; }
inline Value chr(char v) { return {Value::Type::Char, 0, v}; }
inline Value txt(const char *v) { return {Value::Type::Text, 0, 0, v}; }

// Calls f with the address of the value stored in its own type.
template <class F> void with_address(const Value &v, F f) {
  switch (v.type) {
  case Value::Type::Double: {
    double x = v.real;
    f(&x);
    break;
  }
  case Value::Type::Single: {
    float x = static_cast<float>(v.real);
    f(&x);
    break;
  }
  case Value::Type::I8: {
    auto x = static_cast<std::int8_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::U8: {
    auto x = static_cast<std::uint8_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::I16: {
    auto x = static_cast<std::int16_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::U16: {
    auto x = static_cast<std::uint16_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::I32: {
    auto x = static_cast<std::int32_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::U32: {
    auto x = static_cast<std::uint32_t>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::Char: {
    auto x = static_cast<char>(v.integer);
    f(&x);
    break;
  }
  case Value::Type::Text: f(v.text); break;
  }
}

// What vpr prints for the value.
inline std::string printed(const Value &v, const char *conv, const char *label = "x") {
  return capture_output(
      [&] { with_address(v, [&](const void *address) { vpr(label, address, conv); }); });
}

// A value, its conversion text, and what vpr prints for it with the label x.
struct PrintCase {
  Value value;
  const char *conv;
  const char *expected;
};

// The printer's worked examples, which every way of printing must match.
inline const PrintCase kWorkedExamples[] = {
    {dbl(3.0), "lf", "x = 3"},
    {dbl(0.25), "lf", "x = 0.25"},
    {dbl(0.22), "lf", "x = 0.22"},
    {dbl(1234567.5), "lf", "x = 1,234,567.5"},
    {dbl(1.0 / 3), "lf", "x = 0.333333333"},
    {flt(1.0f / 3), "f", "x = 0.33333334"},
    {dbl(123456.0), "lg", "x = 123,456"},
    {dbl(2.5), "lf in", "x = 2.5 in"},
    {flt(1234.5f), "8.2f", "x = 1,234.5"},
    {flt(1234.5f), "%8.2f", "x =  1,234.50"},
    {i16(-1234), "d", "x = -1,234"},
    {u16(65535), "u", "x = 65,535"},
    {i32(1234567890), "ld", "x = 1,234,567,890"},
    {dbl(1000000.0), "le", "x = 1 E6"},
};

} // namespace valueio_test
