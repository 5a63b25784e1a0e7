// SPDX-License-Identifier: MIT
// Feeds cf, ndp, vpr, valueio_print, valueio_format, vin, valueio_read
// and valueio_scan_number arbitrary conversion texts,
// labels, units, typed lines and value bytes. Each value sits in a heap
// block of exactly the width its kind allows (a text both terminated and
// filling its whole buffer without a zero byte), and each formatted text
// in a block of exactly the size given, so that AddressSanitizer catches
// any read or write beyond them.
//
// Input: 8 bytes of value, then the conversion text, label, unit and typed
// line, separated by NUL bytes (missing fields are empty).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <valueio/valueio.h>

namespace {

constexpr std::size_t kValueBytes = 8;
constexpr std::size_t kConvMax = 40;
constexpr std::size_t kUnitMax = 34;
constexpr std::size_t kLineMax = 100;
constexpr std::size_t kLabelMax = 100;

struct Fields {
  unsigned char value[kValueBytes] = {};
  std::string conv, label, unit, line;
};

Fields split(const std::uint8_t *data, std::size_t size) {
  Fields f;
  const std::size_t n = size < kValueBytes ? size : kValueBytes;
  std::memcpy(f.value, data, n);
  std::string *fields[] = {&f.conv, &f.label, &f.unit, &f.line};
  const std::size_t caps[] = {kConvMax, kLabelMax, kUnitMax, kLineMax};
  std::size_t field = 0;
  for (std::size_t i = n; i < size && field < 4; ++i) {
    if (data[i] == 0)
      ++field;
    else if (fields[field]->size() < caps[field])
      fields[field]->push_back(static_cast<char>(data[i]));
  }
  return f;
}

// The width that vpr and vin read and write for a kind (kind 1 aside).
std::size_t width_of(int kind) {
  switch (kind) {
  case 4:
  case 5: return 2;
  case 6:
  case 7:
  case 8: return 4;
  case 9: return 8;
  default: return 1;
  }
}

// A heap copy of exactly size bytes of the value.
unsigned char *block(const unsigned char *value, std::size_t size) {
  auto *p = static_cast<unsigned char *>(std::malloc(size));
  std::memcpy(p, value, size < kValueBytes ? size : kValueBytes);
  return p;
}

// The value bytes up to their first NUL, as a text in a block of exactly
// its own length (or of size bytes when size is given).
char *text_block(const unsigned char *value, std::size_t size = 0) {
  const std::size_t length = strnlen(reinterpret_cast<const char *>(value), kValueBytes);
  auto *p = static_cast<char *>(std::malloc(size != 0 ? size : length + 1));
  std::memcpy(p, value, length);
  p[length] = '\0';
  return p;
}

// A text buffer of exactly VALUEIO_TEXT_BUFFER_SIZE bytes without a zero
// byte: the value bytes over and over, zeros made non-zero.
char *unterminated_block(const unsigned char *value) {
  auto *p = static_cast<char *>(std::malloc(VALUEIO_TEXT_BUFFER_SIZE));
  for (std::size_t i = 0; i < VALUEIO_TEXT_BUFFER_SIZE; ++i) {
    const unsigned char c = value[i % kValueBytes];
    p[i] = static_cast<char>(c == 0 ? '?' : c);
  }
  return p;
}

// valueio_format into a heap block of exactly the size it is told, which
// the first value byte chooses.
void format_into_block(const std::string &label, const void *value, const char *conv,
                       std::size_t size) {
  char *text = size == 0 ? nullptr : static_cast<char *>(std::malloc(size));
  const int n = valueio_format(text, size, label.c_str(), value, conv);
  if (n < VALUEIO_REFUSED || (size > 0 && std::strlen(text) >= size))
    std::abort();
  std::free(text);
}

// What valueio_print puts into a stream is what valueio_format gives, on
// both kinds of buffer that the direct way tells apart: open_memstream's,
// where the bytes past the text are put back, and a cookie stream's
// (fmemopen's), where they are scratch. The direct way is taken only while
// the process has one thread: run without -timeout and -rss_limit_mb,
// whose watch threads would keep it off.
void print_matches_format(const std::string &label, const void *value, const char *conv) {
  char expected[kLabelMax + VALUEIO_VALUE_TEXT_MAX + 8];
  const int n = valueio_format(expected, sizeof expected, label.c_str(), value, conv);
  const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *memory = open_memstream(&text, &size);
  const int printed = valueio_print(memory, label.c_str(), value, conv);
  // Flushed, not closed: closing would write the text's ending zero anew.
  std::fflush(memory);
  if (printed != n || size != length || std::memcmp(text, expected, length) != 0 ||
      text[size] != '\0')
    std::abort();
  std::fclose(memory);
  std::free(text);
  static char buffer[sizeof expected];
  std::FILE *cookie = fmemopen(buffer, sizeof buffer, "w");
  if (valueio_print(cookie, label.c_str(), value, conv) != n ||
      std::ftell(cookie) != static_cast<long>(length) || std::fflush(cookie) != 0 ||
      std::memcmp(buffer, expected, length) != 0)
    std::abort();
  std::fclose(cookie);
}

// Gives vin the typed line on a fresh pipe, with nothing left over from the
// previous input.
void feed_standard_input(const std::string &line) {
  int ends[2];
  if (pipe(ends) != 0)
    std::abort();
  const std::string text = line + "\n";
  if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  close(ends[1]);
  __fpurge(stdin);
  std::clearerr(stdin);
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
}

// Whether the characters taken hold only white space, signs, digits,
// points and exponent letters: a number in the plain decimal form, which
// strtod must read to the same double.
bool is_plain_decimal(const char *text, std::size_t taken) {
  for (std::size_t i = 0; i < taken; ++i)
    if (text[i] == '\0' || std::strchr("0123456789.eE+- \t\n\v\f\r", text[i]) == nullptr)
      return false;
  return taken > 0;
}

// The typed line as a heap text of exactly its own length, read by
// valueio_scan_number and by valueio_read into a variable of exactly the
// kind's width; a size one short must be refused untouched.
void read_line_text(const std::string &line, const char *conv, int kind,
                    const unsigned char *value) {
  char *text = static_cast<char *>(std::malloc(line.size() + 1));
  std::memcpy(text, line.c_str(), line.size() + 1);
  double number = 0;
  const std::size_t taken = valueio_scan_number(text, &number);
  if (taken > line.size())
    std::abort();
  if (is_plain_decimal(text, taken)) {
    const std::string number_text(text, taken);
    const double exact = std::strtod(number_text.c_str(), nullptr);
    if (std::memcmp(&exact, &number, sizeof exact) != 0)
      std::abort();
  }
  const std::size_t width = kind == 1 ? VALUEIO_TEXT_BUFFER_SIZE : width_of(kind);
  unsigned char *var = block(value, width);
  const int stored = valueio_read(text, var, width, conv);
  if (stored > 1 || stored < VALUEIO_REFUSED || (kind < 0 && stored != VALUEIO_REFUSED))
    std::abort();
  if (valueio_read(text, var, width - 1, conv) != VALUEIO_REFUSED)
    std::abort();
  std::free(var);
  std::free(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The calls print a great deal; none of it is looked at.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const Fields f = split(data, size);
  const char *conv = f.conv.c_str();
  const int kind = cf(conv);

  // ndp reads a single for kind 8 and a double for every other kind.
  unsigned char *real = block(f.value, kind == 8 ? 4 : 8);
  const int decimals = ndp(real, conv);
  if (decimals < 0 || decimals > 10)
    std::abort();
  std::free(real);

  void *value = kind == 1 ? static_cast<void *>(text_block(f.value))
                          : static_cast<void *>(block(f.value, width_of(kind)));
  vpr(f.label.c_str(), value, conv);
  format_into_block(f.label, value, conv, f.value[0] % 64);
  print_matches_format(f.label, value, conv);
  std::free(value);
  if (kind == 1) {
    char *full = unterminated_block(f.value);
    vpr(f.label.c_str(), full, conv);
    format_into_block(f.label, full, conv, f.value[1] % 64);
    std::free(full);
  }

  double def;
  std::memcpy(&def, f.value, sizeof def);
  void *var = kind == 1 ? static_cast<void *>(text_block(f.value, VALUEIO_TEXT_BUFFER_SIZE))
                        : static_cast<void *>(block(f.value, width_of(kind)));
  read_line_text(f.line, conv, kind, f.value);
  feed_standard_input(f.line);
  vin(f.label.c_str(), var, conv, def, f.unit.c_str());
  std::free(var);
  std::fflush(stdout);
  return 0;
}
