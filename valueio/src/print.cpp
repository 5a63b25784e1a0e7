// SPDX-License-Identifier: MIT
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "conversion.hpp"
#include "decimals.hpp"
#include "engineering.hpp"
#include "entry.hpp"
#include "format.hpp"
#include "grouping.hpp"
#include "kinds.hpp"
#include "numbers.hpp"
#include "render.hpp"
#include "shapes.hpp"
#include "stream.hpp"

namespace {

using namespace valueio::detail;

constexpr std::size_t kFormatSize = VALUEIO_FORMAT_MAX + 1;
constexpr std::size_t kValueTextSize = VALUEIO_VALUE_TEXT_MAX + 1;
constexpr int kFirstGroupedKind = 4;
// A format's field at its widest and the format's own text around it.
constexpr std::size_t kWideTextSize = kFieldMax + VALUEIO_FORMAT_MAX + 1;

// Room for a label on the same line as the value, written in one go.
constexpr std::size_t kLabelRoom = 256;
constexpr Span kEquals{" = ", 3};

constexpr std::size_t kTextRoom = kPrintedValueSize;
constexpr std::size_t kLineSize = kLabelRoom + kEquals.size + kTextRoom;

// The longest label taken, as the header says: its count, with " = " and
// the longest value text and its newline, fits an int.
constexpr std::size_t kLabelMax = VALUEIO_LABEL_MAX;
static_assert(kLabelMax + kEquals.size + kPrintedValueSize - 1 <= INT_MAX);

// What the direct way needs: the kind, which way, the trailing text and
// whether a newline must be added.
struct Direct {
  int kind = kKindDouble;
  bool fixed = false;
  bool integer = false; // an integer kind, 2 to 7
  int width = 0;        // of an integer's field
  Span suffix;
  bool add_newline = false;
};

Direct direct_of(const Parsed &p) noexcept {
  return {p.kind, p.fixed, false, 0, p.suffix, p.add_newline};
}

// [%[width]][h|l], then 'd', 'i' or 'u', then an optional newline: the
// integer kinds' commonest texts, whose kind their letters give.
bool quick_integer(const char *conv, Direct &d) noexcept {
  constexpr int kWidestQuick = 32; // the field stays within kTextSpan
  if (*conv == '%') {
    ++conv;
    if (*conv == '0')
      return false; // a flag
    for (; is_digit(*conv) && d.width <= kWidestQuick; ++conv)
      d.width = d.width * 10 + (*conv - '0');
    if (d.width > kWidestQuick)
      return false;
  }
  const char size = conv[0] == 'h' || conv[0] == 'l' ? conv[0] : '\0';
  const char *letter = conv + (size != '\0' ? 1 : 0);
  if (*letter != 'd' && *letter != 'i' && *letter != 'u')
    return false;
  const bool newline = letter[1] == '\n';
  if (letter[newline ? 2 : 1] != '\0')
    return false;
  const int kind = *letter == 'u' ? 5 : 4;
  d.kind = size == 'h' ? kind - 2 : (size == 'l' ? kind + 2 : kind);
  d.integer = true;
  d.suffix = Span{letter + 1, newline ? 1u : 0u};
  return true;
}

// [l], then 'f' or 'e', then an optional newline, for the direct way
// without any other reading of the text. These come first, being the
// commonest; no integer text starts so.
[[gnu::always_inline]] inline bool quick(const char *conv, Direct &d) noexcept {
  const char *letter = nullptr;
  const int kind = common_real_kind(conv, letter);
  if (kind < 0)
    return quick_integer(conv, d);
  d.kind = kind;
  d.fixed = *letter == 'f';
  d.suffix = Span{letter + 1, letter[1] == '\n' ? 1u : 0u};
  return true;
}

// What follows the conversion letter of a text without '%'.
Span suffix_of(const char *conv, const Parsed &p) noexcept {
  const char *after = p.summary.first_real + 1;
  return Span{after, static_cast<std::size_t>(conv + p.summary.length - after)};
}

// The format text: conv itself when it holds a '%', else "%" and conv. The
// caller has checked that it fits.
void build_format(char (&format)[kFormatSize], const char *conv, const Parsed &p) noexcept {
  TextWriter out(format, sizeof format);
  if (!p.summary.percent)
    out.put('%');
  out.append(Span{conv, p.summary.length});
}

// A floating-point conversion without '%' keeps only its first
// floating-point letter and what follows it, and prints with the value's
// decimal count.
Conversion decimal_conversion(double value, bool single, const char *conv, const Parsed &p,
                              bool fast) noexcept {
  Conversion c;
  c.letter = *p.summary.first_real;
  c.precision =
      fast ? decimal_count(value, single, c.letter) : plain_decimal_count(value, single, c.letter);
  c.suffix = suffix_of(conv, p);
  return c;
}

// The fast way for 'f' and 'F' without '%' whose trailing text holds no
// 'e' (which would call for engineering notation), in integers only; false
// where it does not apply.
bool render_fixed(TextWriter &out, const void *value, char letter, Span suffix, int kind) noexcept {
  if ((letter != 'f' && letter != 'F') || holds_exponent_letter(suffix))
    return false;
  const double v = load_real(value, kind);
  FixedDecimals fixed{};
  if (fixed_decimals(v, kind == kKindSingle, fixed))
    write_grouped_fixed(out, std::signbit(v), fixed);
  else if (!write_grouped_integer(out, v))
    return false;
  out.append(suffix);
  return true;
}

// The fast way for 'e' and 'E' without '%': a finite value printed with
// them always carries an exponent, so it goes straight to engineering
// notation and the text it would have been printed as first is not needed.
bool render_exponent(TextWriter &out, const void *value, char letter, Span suffix,
                     int kind) noexcept {
  if ((letter != 'e' && letter != 'E') || !std::isfinite(load_real(value, kind)))
    return false;
  write_engineering(out, value, kind, letter);
  out.append(suffix);
  return true;
}

// Every other conversion: through the format and the formatter.
bool render_general(TextWriter &out, const void *value, const char *conv, const Parsed &p,
                    bool fast) noexcept {
  const NearestRounding nearest;
  const Argument argument = load_argument(value, p.kind);
  const bool decimal = is_real_kind(p.kind) && !p.summary.percent;
  char format[kFormatSize];
  Conversion c;
  if (decimal) {
    c = decimal_conversion(argument.real, p.kind == kKindSingle, conv, p, fast);
  } else {
    build_format(format, conv, p);
    if (is_literal(format)) {
      // Only text and "%%": printed as printf prints it, with no value.
      write_literal(out, Span{format, p.summary.length});
      return out.ok();
    }
    if (!parse_format(format, c) || !fits(c, argument.type))
      return false;
  }

  // The field goes into a text of its own, wide enough for the widest
  // field: a text that engineering notation replaces is never printed, so
  // only what is printed must fit the value text.
  char wide_text[kWideTextSize];
  TextWriter wide(wide_text, sizeof wide_text);
  write_literal(wide, c.prefix);
  const std::size_t begin = wide.length();
  write_field(wide, c, argument);
  std::size_t end = wide.length();
  write_literal(wide, c.suffix);
  if (is_real_kind(p.kind) && std::strpbrk(wide.data(), "eE") != nullptr) {
    wide.truncate(begin);
    write_engineering(wide, value, p.kind, c.letter); // grouped already
    end = begin;
    write_literal(wide, c.suffix);
  }
  if (p.kind >= kFirstGroupedKind)
    group_digits(wide, begin, end);
  if (!wide.ok())
    return false;
  out.append(Span{wide.data(), wide.length()});
  return out.ok();
}

bool render_parsed(TextWriter &out, const void *value, const char *conv, const Parsed &p,
                   bool fast) noexcept {
  const std::size_t format_length = p.summary.length + (p.summary.percent ? 0 : 1);
  if (!is_valid_kind(p.kind) || format_length > VALUEIO_FORMAT_MAX || value == nullptr)
    return false;
  if (fast && p.shape.way != Way::None &&
      static_cast<std::size_t>(out.limit() - out.end()) >= kShapeMax) {
    if (char *end = write_shape(out.end(), value, p.shape); end != nullptr) {
      out.commit(end);
      return true;
    }
  }
  if (fast && is_real_kind(p.kind) && !p.summary.percent) {
    const char letter = *p.summary.first_real;
    const Span suffix = suffix_of(conv, p);
    if (render_fixed(out, value, letter, suffix, p.kind) ||
        render_exponent(out, value, letter, suffix, p.kind))
      return out.ok();
  }
  return render_general(out, value, conv, p, fast);
}

// Writes the value text as vpr prints it at text (kTextRoom bytes) and
// returns its length, the newline that the conversion asks for included;
// -1 when refused.
long value_text(char *text, const void *value, const char *conv, const Parsed &p) noexcept {
  TextWriter out(text, kValueTextSize);
  if (!render_parsed(out, value, conv, p, true))
    return -1;
  std::size_t length = out.length();
  // Only a character can put a NUL into the text; the text ends there, as
  // a C text does.
  if (p.kind == kKindChar)
    length = strnlen(text, length);
  // A newline that the conversion asks for is printed even where the
  // rebuilt format dropped it. Without '%' the text holds one exactly when
  // the trailing text does.
  if (p.summary.newline) {
    const bool has_newline = is_real_kind(p.kind) && !p.summary.percent
                                 ? p.newline_after_letter
                                 : std::memchr(text, '\n', length) != nullptr;
    if (!has_newline)
      text[length++] = '\n';
  }
  return static_cast<long>(length);
}

// The writers may write a few bytes past the text's end as scratch. In
// the stream's buffer those bytes must stay as they were (a memory
// stream's text ends with the zeros past it), so the bytes where the
// value goes are kept, and those past the finished line put back, each a
// copy of a fixed size: the value text and what follows it take at most
// kTextSpan bytes, the scratch less than kScratchSpan past the end.
constexpr std::size_t kTextSpan = 64;
constexpr std::size_t kScratchSpan = 32;

class KeptBytes {
public:
  explicit KeptBytes(const char *start) noexcept : start_(start) {
    std::memcpy(bytes_, start, sizeof bytes_);
  }
  void restore_after(char *end) const noexcept {
    std::memcpy(end, bytes_ + (end - start_), kScratchSpan);
  }

private:
  const char *start_;
  char bytes_[kTextSpan + kScratchSpan];
};

const char *or_empty(const char *text) noexcept { return text == nullptr ? "" : text; }

constexpr long kNotDirect = -100;

// The label and " = " at line, where there is a label; returns the end.
char *write_label(char *line, const char *label, std::size_t label_length) noexcept {
  if (label_length == 0)
    return line;
  std::memcpy(line, label, label_length);
  std::memcpy(line + label_length, kEquals.data, kEquals.size);
  return line + label_length + kEquals.size;
}

// What follows the value on the direct way: its trailing text, mostly
// nothing or a newline (no library call for those), and a newline to add.
char *write_suffix(char *end, const Direct &p) noexcept {
  if (p.suffix.size == 1)
    *end++ = p.suffix.data[0];
  else if (p.suffix.size > 1)
    end = static_cast<char *>(std::memcpy(end, p.suffix.data, p.suffix.size)) + p.suffix.size;
  if (p.add_newline)
    *end++ = '\n';
  return end;
}

// The label, the value's text as write_value writes it, and the suffix,
// straight into the stream's buffer where they fit; kNotDirect where the
// label is too long for the line. value_room is the room the value's text
// and the suffix take, with the scratch written past the end where
// with_scratch.
template <class WriteValue>
[[gnu::always_inline]] inline long print_line(std::FILE *stream, const char *label, const Direct &p,
                                              std::size_t value_room, bool with_scratch,
                                              WriteValue write_value) noexcept {
  const std::size_t label_length = label[0] == '\0' ? 0 : std::strlen(label);
  if (label_length > kLabelRoom)
    return kNotDirect;
  const std::size_t prefix = label_length > 0 ? label_length + kEquals.size : 0;
  if (char *room = stream_room(stream, prefix + value_room)) {
    char *start = write_label(room, label, label_length);
    char *end;
    if (!with_scratch || stream_scratch_is_free(stream)) {
      end = write_suffix(write_value(start), p);
    } else {
      const KeptBytes kept(start);
      end = write_suffix(write_value(start), p);
      kept.restore_after(end);
    }
    stream_commit(stream, end);
    return static_cast<long>(end - room);
  }
  char line[kLineSize];
  char *end = write_suffix(write_value(write_label(line, label, label_length)), p);
  const auto total = static_cast<std::size_t>(end - line);
  if (stream_write(line, total, stream) != total)
    return VALUEIO_IO_ERROR;
  return static_cast<long>(total);
}

// The room of a value's text on the direct way: kTextSpan with the suffix,
// and the scratch past it.
constexpr std::size_t kValueRoom = kTextSpan + kScratchSpan;

// A finite value of 2^63 or more with 'f': written exactly, with no
// scratch past the end.
[[gnu::noinline]] long print_huge_integer(std::FILE *stream, const char *label, double v,
                                          const Direct &p) noexcept {
  return print_line(stream, label, p, kGroupedHugeMax + p.suffix.size + 1, false,
                    [v](char *end) { return write_grouped_integer(end, v); });
}

// The common cases, written straight into the line; kNotDirect where the
// value or the label needs the general way. Each value is read, and its
// text worked out, before anything is written: the caller's variable may
// lie in the very buffer the line goes to. Inlined into the entry points,
// which saves a call and a second copy of the arguments.
[[gnu::always_inline]] inline long print_direct(std::FILE *stream, const char *label,
                                                const void *value, const Direct &p) noexcept {
  if (p.integer) {
    const std::int64_t n = load_integer(value, p.kind);
    return print_line(stream, label, p, kValueRoom, true,
                      [&](char *end) { return write_integer(end, n, p.width); });
  }
  if (p.fixed) {
    const double v = load_real(value, p.kind);
    FixedDecimals fixed;
    if (fixed_decimals(v, p.kind == kKindSingle, fixed)) [[likely]]
      return print_line(stream, label, p, kValueRoom, true, [&](char *end) {
        return write_grouped_fixed(end, std::signbit(v), fixed);
      });
    // From 2^63 on every value is an integer, printed with no decimals.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::fabs(v) >= kTwoTo63 && std::isfinite(v))
      return print_huge_integer(stream, label, v, p);
    return kNotDirect;
  }
  EngineeringParts engineering;
  const bool quick =
      p.kind == kKindDouble && quick_engineering_parts(load<std::uint64_t>(value), engineering);
  if (!quick &&
      (!std::isfinite(load_real(value, p.kind)) || !engineering_parts(value, p.kind, engineering)))
    return kNotDirect;
  return print_line(stream, label, p, kValueRoom, true,
                    [&](char *end) { return write_engineering_parts(end, engineering); });
}

// The other common shapes, written straight into the line; kNotDirect
// where the value needs the general way.
long print_shaped(std::FILE *stream, const char *label, std::size_t label_length, const void *value,
                  const Parsed &p) noexcept {
  char line[kLineSize];
  char *end = write_shape(write_label(line, label, label_length), value, p.shape);
  if (end == nullptr)
    return kNotDirect;
  if (p.add_newline)
    *end++ = '\n';
  const auto total = static_cast<std::size_t>(end - line);
  if (stream_write(line, total, stream) != total)
    return VALUEIO_IO_ERROR;
  return static_cast<long>(total);
}

// print_parsed for every case that print_direct leaves.
[[gnu::noinline]] long print_general(std::FILE *stream, const char *label, std::size_t label_length,
                                     const void *value, const char *conv,
                                     const Parsed &p) noexcept {
  char line[kLineSize];
  const bool inline_label = label_length <= kLabelRoom;
  const std::size_t start = label_length > 0 && inline_label ? label_length + kEquals.size : 0;
  const long length = value_text(line + start, value, conv, p);
  if (length < 0)
    return VALUEIO_REFUSED;
  const std::size_t total = start + static_cast<std::size_t>(length);
  if (label_length > 0 && !inline_label) {
    // A label too long for the line goes out first, under the stream's
    // lock, so that another thread's line cannot land between the pieces.
    const StreamLock lock(stream);
    if (stream_write(label, label_length, stream) != label_length ||
        stream_write(kEquals.data, kEquals.size, stream) != kEquals.size ||
        stream_write(line, total, stream) != total)
      return VALUEIO_IO_ERROR;
    return static_cast<long>(label_length + kEquals.size) + length;
  }
  write_label(line, label, label_length);
  if (stream_write(line, total, stream) != total)
    return VALUEIO_IO_ERROR;
  return static_cast<long>(total);
}

// valueio_print for a text already parsed, without the limit of an int.
// The label's length is label_length; a label that does not fit the line
// takes the general way at once.
long print_parsed(std::FILE *stream, const char *label, std::size_t label_length, const void *value,
                  const char *conv, const Parsed &p) noexcept {
  const bool direct = label_length <= kLabelRoom && value != nullptr;
  if (direct && (p.fixed || p.engineering)) {
    const long written = print_direct(stream, label, value, direct_of(p));
    if (written != kNotDirect)
      return written;
  } else if (direct && p.shape.way != Way::None) {
    const long written = print_shaped(stream, label, label_length, value, p);
    if (written != kNotDirect)
      return written;
  }
  return print_general(stream, label, label_length, value, conv, p);
}

// Copies text to the part of buffer from offset on that lies below size - 1.
void copy_within(char *buffer, std::size_t size, std::size_t offset, Span text) noexcept {
  if (offset + 1 >= size)
    return;
  const std::size_t room = size - 1 - offset;
  std::memcpy(buffer + offset, text.data, text.size < room ? text.size : room);
}

} // namespace

namespace {

// The direct way for the commonest texts, before anything else is read;
// kNotDirect where it does not apply. Inlined, so that these texts take
// no call between the entry point and the formatting.
[[gnu::always_inline]] inline long print_quick(std::FILE *stream, const char *label,
                                               const void *value, const char *conv) noexcept {
  Direct d;
  if (label == nullptr || value == nullptr || conv == nullptr || !quick(conv, d))
    return kNotDirect;
  return print_direct(stream, label, value, d);
}

// What the sized calls hand on: the variable itself when value_size is
// its kind's width, for a text a copy of at most value_size bytes of it;
// nullptr, which the calls refuse, for any other size. An unrecognised
// conv is refused by the calls themselves.
const void *sized(const void *value, std::size_t value_size, const char *conv,
                  char (&text)[VALUEIO_TEXT_BUFFER_SIZE]) noexcept {
  const int kind = valueio::kind_of_text(conv);
  if (value == nullptr || !is_valid_kind(kind))
    return value;
  if (kind != kKindText)
    return value_size == width_of(kind) ? value : nullptr;
  if (value_size == 0)
    return nullptr;
  const std::size_t n = value_size < sizeof text ? value_size : sizeof text;
  std::memcpy(text, value, n);
  std::memset(text + n, 0, sizeof text - n);
  return text;
}

} // namespace

namespace valueio::detail {
namespace {

// parse for a text that print_quick has looked at already: most such texts
// are none of the commonest, which the table then gives at once, and a
// common one that print_quick left (for its value or its label) is found
// there the same. Not reading the text again also spares the quick texts
// what the compiler would keep of it across their calls.
[[gnu::noinline]] Parsed parse_after_quick(const char *conv) noexcept {
  Parsed p;
  parse_remembered(conv, p);
  return p;
}

} // namespace

bool render_value(TextWriter &out, const void *value, const char *conv, bool fast) noexcept {
  conv = or_empty(conv);
  return render_parsed(out, value, conv, parse(conv), fast);
}

long printed_value(char (&text)[kPrintedValueSize], const void *value, const char *conv) noexcept {
  conv = or_empty(conv);
  return value_text(text, value, conv, parse(conv));
}

int format(char *buffer, std::size_t size, const char *label, const void *value,
           const char *conv) noexcept {
  if (buffer == nullptr && size > 0)
    return VALUEIO_REFUSED;
  if (size > 0)
    buffer[0] = '\0';
  conv = or_empty(conv);
  label = or_empty(label);
  const std::size_t label_length = std::strlen(label);
  char text[kTextRoom];
  const long length = label_length > kLabelMax ? -1 : value_text(text, value, conv, parse(conv));
  if (length < 0)
    return VALUEIO_REFUSED;
  std::size_t offset = 0;
  if (label_length > 0) {
    copy_within(buffer, size, 0, Span{label, label_length});
    copy_within(buffer, size, label_length, kEquals);
    offset = label_length + kEquals.size;
  }
  copy_within(buffer, size, offset, Span{text, static_cast<std::size_t>(length)});
  const std::size_t total = offset + static_cast<std::size_t>(length);
  if (size > 0)
    buffer[total < size ? total : size - 1] = '\0';
  return static_cast<int>(total);
}

int print(std::FILE *stream, const char *label, const void *value, const char *conv) noexcept {
  if (stream == nullptr)
    return VALUEIO_REFUSED;
  const long quick_written = print_quick(stream, label, value, conv);
  if (quick_written != kNotDirect)
    return static_cast<int>(quick_written);
  label = or_empty(label);
  const std::size_t label_length = label[0] == '\0' ? 0 : std::strlen(label);
  if (label_length > kLabelMax)
    return VALUEIO_REFUSED;
  conv = or_empty(conv);
  return static_cast<int>(
      print_parsed(stream, label, label_length, value, conv, parse_after_quick(conv)));
}

void print_to_stdout(const char *label, const void *value, const char *conv) noexcept {
  if (print_quick(stdout, label, value, conv) != kNotDirect)
    return;
  conv = or_empty(conv);
  const Parsed p = parse_after_quick(conv);
  if (p.kind < 0)
    std::fputs("cf ERROR\n", stdout); // as cf prints it
  label = or_empty(label);
  if (print_parsed(stdout, label, label[0] == '\0' ? 0 : std::strlen(label), value, conv, p) ==
      VALUEIO_REFUSED)
    std::fputs("vpr ERROR\n", stdout);
}

int print_sized(std::FILE *stream, const char *label, const void *value, std::size_t value_size,
                const char *conv) noexcept {
  char text[VALUEIO_TEXT_BUFFER_SIZE];
  return print(stream, label, sized(value, value_size, conv, text), conv);
}

int format_sized(char *buffer, std::size_t size, const char *label, const void *value,
                 std::size_t value_size, const char *conv) noexcept {
  char text[VALUEIO_TEXT_BUFFER_SIZE];
  return format(buffer, size, label, sized(value, value_size, conv, text), conv);
}

} // namespace valueio::detail
