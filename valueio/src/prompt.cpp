#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <valueio/valueio.h>

#include "kinds.hpp"
#include "numbers.hpp"
#include "scan.hpp"
#include "text.hpp"

namespace {

using namespace valueio::detail;

constexpr std::size_t kClosingSize = 40;
constexpr std::size_t kLineSize = VALUEIO_LINE_MAX + 1;

// What follows the default: " unit] ? ", or "] ? " without a unit.
bool build_closing(char (&closing)[kClosingSize], const char *unit) noexcept {
  TextWriter out(closing, sizeof closing);
  if (*unit != '\0') {
    out.put(' ');
    out.append(unit);
  }
  out.append("] ? ");
  return out.ok() && std::strlen(unit) <= VALUEIO_UNIT_MAX;
}

// Reads one line into line, keeping its first characters and discarding
// the rest, so that nothing of it reaches the next read. A carriage return
// just before the end of the line is dropped. Off a terminal the line is
// echoed as a console would have shown it.
void read_line(char (&line)[kLineSize]) noexcept {
  std::fflush(stdout);
  const bool echo = isatty(fileno(stdin)) == 0;
  std::size_t length = 0;
  bool carriage_return = false;
  auto keep = [&](char c) {
    if (length < VALUEIO_LINE_MAX)
      line[length++] = c;
    if (echo)
      std::fputc(c, stdout);
  };
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (carriage_return)
      keep('\r');
    carriage_return = c == '\r';
    if (!carriage_return)
      keep(static_cast<char>(c));
  }
  line[length] = '\0';
  if (echo)
    std::fputc('\n', stdout);
}

// A scalar of any kind but 1, as raw bytes of the kind's width.
struct Scalar {
  alignas(double) unsigned char bytes[sizeof(double)] = {};
};

std::size_t width_of(int kind) noexcept {
  switch (kind) {
  case 4:
  case 5: return 2;
  case 6:
  case 7:
  case kKindSingle: return 4;
  case kKindDouble: return 8;
  default: return 1;
  }
}

// The low bits of an integer, as many as the kind holds.
Scalar integer_scalar(std::uint32_t bits, int kind) noexcept {
  Scalar s;
  switch (width_of(kind)) {
  case 4: store(s.bytes, bits); break;
  case 2: store(s.bytes, static_cast<std::uint16_t>(bits)); break;
  default: store(s.bytes, static_cast<std::uint8_t>(bits)); break;
  }
  return s;
}

Scalar real_scalar(double value, int kind) noexcept {
  Scalar s;
  if (kind == kKindSingle)
    store(s.bytes, to_single(value));
  else
    store(s.bytes, value);
  return s;
}

Scalar convert_default(double def, int kind) noexcept {
  if (is_real_kind(kind))
    return real_scalar(def, kind);
  return integer_scalar(low_integer_bits(def), kind);
}

// Scans the line into a scalar of the kind; false when it holds no value.
bool scan(const char *line, int kind, Scalar &s) noexcept {
  if (kind == kKindChar) {
    if (line[0] == '\0')
      return false;
    store(s.bytes, line[0]);
    return true;
  }
  if (is_real_kind(kind)) {
    double value = 0.0;
    if (scan_real(line, value) == 0)
      return false;
    s = real_scalar(value, kind);
    return true;
  }
  std::uint64_t bits = 0;
  if (!scan_integer(line, bits))
    return false;
  s = integer_scalar(static_cast<std::uint32_t>(bits), kind);
  return true;
}

void prompt_text(char *buffer) noexcept {
  const std::size_t shown = strnlen(buffer, VALUEIO_TEXT_BUFFER_SIZE);
  std::fwrite(buffer, 1, shown, stdout);
  std::fputs("] ? ", stdout);
  char line[kLineSize];
  read_line(line);
  if (line[0] != '\0')
    std::memcpy(buffer, line, std::strlen(line) + 1);
}

} // namespace

extern "C" void vin(const char *label, void *var, const char *conv, double def,
                    const char *unit) noexcept {
  const NearestRounding nearest;
  if (label == nullptr)
    label = "";
  if (unit == nullptr)
    unit = "";
  std::fputs(label, stdout);
  std::fputs(" [", stdout);
  char closing[kClosingSize];
  const bool closing_fits = build_closing(closing, unit);
  const signed char kind = cf(conv);
  if (!is_valid_kind(kind) || var == nullptr || (kind != kKindText && !closing_fits)) {
    std::fputs("VIN ERROR\n", stdout);
    return;
  }
  if (kind == kKindText) {
    prompt_text(static_cast<char *>(var));
    return;
  }
  const Scalar fallback = convert_default(def, kind);
  vpr("", fallback.bytes, conv);
  std::fputs(closing, stdout);
  char line[kLineSize];
  read_line(line);
  Scalar typed;
  const Scalar &chosen = scan(line, kind, typed) ? typed : fallback;
  std::memcpy(var, chosen.bytes, width_of(kind));
}
