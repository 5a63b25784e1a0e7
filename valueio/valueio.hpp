// SPDX-License-Identifier: MIT
// valueio for C++: print and prompt with the conversion text checked
// against the variable's type at compile time.
//
//   double r = 0;
//   valueio::prompt("Radius", r, "lf", 3.0, "in");   // compiles
//   valueio::prompt("Radius", r, "d", 3.0, "in");    // does not: "d" is a 16-bit kind
//
// The calls are valueio_vpr and valueio_vin of <valueio/valueio.h>, which stays the
// library's interface; see there for what they print and read.
#ifndef VALUEIO_VALUEIO_HPP
#define VALUEIO_VALUEIO_HPP

#include <valueio/valueio.h>

// One clear line instead of a page of errors from the code below.
#if __cplusplus < 202002L
#error "valueio.hpp needs C++20 (-std=c++20); C and older C++ include <valueio/valueio.h>"
#else

#include <cstdint>
#include <type_traits>

namespace valueio {

namespace detail {

// What classification and printing need to know of a conversion text,
// found in one pass over it.
struct conversion_summary {
  bool c = false, s = false, d_or_i = false, u = false, real = false, h = false, l = false;
  bool percent = false, newline = false;
  const char *first_real = nullptr; // the first of "eEfFgG"
  unsigned long length = 0;
};

constexpr conversion_summary summarize(const char *conv) noexcept {
  conversion_summary t;
  const char *p = conv;
  for (; *p != '\0'; ++p) {
    switch (*p) {
    case 'c': t.c = true; break;
    case 's': t.s = true; break;
    case 'd':
    case 'i': t.d_or_i = true; break;
    case 'u': t.u = true; break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      if (!t.real)
        t.first_real = p;
      t.real = true;
      break;
    case 'h': t.h = true; break;
    case 'l':
    case 'L': t.l = true; break;
    case '%': t.percent = true; break;
    case '\n': t.newline = true; break;
    default: break;
    }
  }
  t.length = static_cast<unsigned long>(p - conv);
  return t;
}

// The kind by the letters of a text: 'c' gives 0, else 's' 1; else 'd' or
// 'i' give 4, 'u' 5 and a floating-point letter 8, each outranking the one
// before; 'h' subtracts 2; 'l' or 'L' add 1 to exactly 8, and 2 to the rest.
constexpr int kind_of(const conversion_summary &t) noexcept {
  if (t.c)
    return 0;
  if (t.s)
    return 1;
  int kind = -1;
  if (t.d_or_i)
    kind = 4;
  if (t.u)
    kind = 5;
  if (t.real)
    kind = 8;
  if (t.h)
    kind -= 2;
  if (t.l)
    kind += kind == 8 ? 1 : 2;
  return kind;
}

} // namespace detail

// The conversion kind that cf gives a text, without cf's error line.
constexpr int kind_of_text(const char *conv) noexcept {
  return detail::kind_of(detail::summarize(conv == nullptr ? "" : conv));
}

// The kind whose width and representation a type has; -1 for none.
template <class T> constexpr int kind_of_type() noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, char>)
    return 0;
  else if constexpr (std::is_same_v<U, std::int8_t>)
    return 2;
  else if constexpr (std::is_same_v<U, std::uint8_t>)
    return 3;
  else if constexpr (std::is_same_v<U, std::int16_t>)
    return 4;
  else if constexpr (std::is_same_v<U, std::uint16_t>)
    return 5;
  else if constexpr (std::is_same_v<U, std::int32_t>)
    return 6;
  else if constexpr (std::is_same_v<U, std::uint32_t>)
    return 7;
  else if constexpr (std::is_same_v<U, float>)
    return 8;
  else if constexpr (std::is_same_v<U, double>)
    return 9;
  else
    return -1;
}

namespace detail {

// Never defined as constexpr: a call in a constant evaluation stops the
// compilation, and its name is what the compiler reports.
inline void conversion_text_does_not_fit_the_variable_type() {}

} // namespace detail

// The types valueio reads and writes: char, 8-, 16- and 32-bit integers,
// float and double.
template <class T>
concept scalar = kind_of_type<T>()
>= 0;

// A conversion text for a T. Only a text whose kind is T's converts, and
// the check runs while compiling.
template <scalar T> class conversion {
public:
  consteval conversion(const char *text) : text_(text) { // NOLINT: converts on purpose
    if (kind_of_text(text) != kind_of_type<T>())
      detail::conversion_text_does_not_fit_the_variable_type();
  }

  constexpr const char *text() const noexcept { return text_; }

private:
  const char *text_;
};

// A conversion text for a text (kind 1).
class text_conversion {
public:
  consteval text_conversion(const char *text) : text_(text) { // NOLINT: converts on purpose
    if (kind_of_text(text) != 1)
      detail::conversion_text_does_not_fit_the_variable_type();
  }

  constexpr const char *text() const noexcept { return text_; }

private:
  const char *text_;
};

// vpr: prints "label = " and the value.
template <scalar T>
void print(const char *label, const T &value, std::type_identity_t<conversion<T>> conv) noexcept {
  valueio_vpr(label, &value, conv.text());
}

inline void print(const char *label, const char *text, text_conversion conv) noexcept {
  valueio_vpr(label, text, conv.text());
}

// vin: prompts for the variable, with def converted to its type.
template <scalar T>
void prompt(const char *label, T &variable, std::type_identity_t<conversion<T>> conv, double def,
            const char *unit = "") noexcept {
  valueio_vin(label, &variable, conv.text(), def, unit);
}

// vin for a text buffer: its text is the default.
inline void prompt(const char *label, char (&buffer)[VALUEIO_TEXT_BUFFER_SIZE],
                   text_conversion conv) noexcept {
  valueio_vin(label, buffer, conv.text(), 0.0, "");
}

} // namespace valueio

#endif // C++20
#endif // VALUEIO_VALUEIO_HPP
