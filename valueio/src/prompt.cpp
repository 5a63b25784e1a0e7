// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "entry.hpp"
#include "kinds.hpp"
#include "numbers.hpp"
#include "render.hpp"
#include "scan.hpp"
#include "text.hpp"

namespace {

using namespace valueio::detail;

constexpr std::size_t kClosingSize = 40;
constexpr std::size_t kLineSize = VALUEIO_LINE_MAX + 1;
constexpr const char *kOpening = " [";
constexpr const char *kTextClosing = "] ? ";
constexpr char kVprErrorLine[] = "vpr ERROR\n"; // as vpr prints it
constexpr Span kVprError{kVprErrorLine, sizeof kVprErrorLine - 1};
constexpr char kCaret = '^';
constexpr char kMeta[] = "M-";
constexpr unsigned char kDelete = 0x7F;
// A control byte shows as the caret and the byte with this bit flipped:
// ESC as ^[, BEL as ^G, DEL as ^?.
constexpr unsigned char kCaretFlip = 0x40;
// The C1 controls, 0x80 to 0x9F: raw, or as UTF-8 the lead byte 0xC2 and
// then that byte (U+0080 to U+009F).
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kHighBit = 0x80;
// UTF-8: continuation bytes, and the leads of two-, three- and four-byte
// characters.
constexpr unsigned char kContinuationLast = 0xBF;
constexpr unsigned char kLead2Last = 0xDF;
constexpr unsigned char kLead3First = 0xE0;
constexpr unsigned char kLead3Last = 0xEF;
constexpr unsigned char kLead4First = 0xF0;
constexpr unsigned char kLead4Last = 0xF4;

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

// Writes to the prompt's stream. After the first failed write nothing more
// is written, so that the caller can stop at once. Some streams report a
// failed unbuffered write only through their error mark, which is looked
// at too unless it was set before.
class Output {
public:
  explicit Output(std::FILE *stream) noexcept
      : stream_(stream), marked_before_(std::ferror(stream) != 0) {}

  bool write(const char *data, std::size_t size) noexcept {
    if (ok_ && size > 0)
      ok_ = std::fwrite(data, 1, size, stream_) == size && (marked_before_ || !marked());
    return ok_;
  }
  bool write(const char *text) noexcept { return write(text, std::strlen(text)); }
  bool put(char c) noexcept {
    if (ok_)
      ok_ = std::fputc(static_cast<unsigned char>(c), stream_) != EOF &&
            (marked_before_ || !marked());
    return ok_;
  }
  bool flush() noexcept {
    if (ok_)
      ok_ = std::fflush(stream_) == 0;
    return ok_;
  }
  bool ok() const noexcept { return ok_; }
  std::FILE *stream() const noexcept { return stream_; }

private:
  bool marked() const noexcept { return std::ferror(stream_) != 0; }

  std::FILE *stream_;
  bool marked_before_;
  bool ok_ = true;
};

bool is_terminal(std::FILE *stream) noexcept { return isatty(fileno(stream)) == 1; }

// The echo of a line read off a terminal, as the terminal would have shown
// it. To a terminal, control bytes show in caret notation (as with stty
// echoctl), so that a piped line cannot drive the screen; a tab moves the
// cursor only and shows as itself. Bytes from 0x80 up are the UTF-8 of the
// characters people type, and go as they are, but for the C1 controls
// (U+0080 to U+009F, or a lone byte 0x80 to 0x9F), which terminals obey
// as they obey ESC: they show as M- and the caret form of their low seven
// bits, as cat -v shows them (CSI as M-^[). Elsewhere every byte is
// written as read. Only the first VALUEIO_ECHO_MAX characters are echoed.
class Echo {
public:
  Echo(Output &out, bool on, bool caret) noexcept : out_(out), on_(on), caret_(caret) {}

  // False when the write failed.
  bool operator()(char c) noexcept {
    if (!on_ || count_ == VALUEIO_ECHO_MAX)
      return true;
    ++count_;
    const auto byte = static_cast<unsigned char>(c);
    if (caret_)
      show(byte);
    else
      out_.put(c);
    // At the cap the rest goes unechoed: flushing here shows a failed
    // write even while an endless line is still being read.
    return count_ < VALUEIO_ECHO_MAX ? out_.ok() : end() && out_.flush();
  }

  // Whether no later character of the line is echoed.
  bool done() const noexcept { return !on_ || count_ == VALUEIO_ECHO_MAX; }

  // Writes what is held back at the end of the echo; false when the write
  // failed.
  bool end() noexcept {
    if (held_lead_)
      out_.put(static_cast<char>(kC1Lead));
    held_lead_ = false;
    return out_.ok();
  }

private:
  void show(unsigned char byte) noexcept {
    const bool continuation = byte >= kHighBit && byte <= kContinuationLast;
    if (held_lead_) {
      held_lead_ = false;
      if (byte <= kC1Last && continuation) {
        continuations_ = 0;
        show_c1(byte);
        return;
      }
      out_.put(static_cast<char>(kC1Lead));
    }
    if (continuations_ > 0 && continuation) {
      --continuations_;
      out_.put(static_cast<char>(byte));
      return;
    }
    continuations_ = continuations_of(byte);
    if (byte == kC1Lead) {
      held_lead_ = true; // a C1 control or another character: the next byte says
    } else if ((byte < 0x20 && byte != '\t') || byte == kDelete) {
      show_caret(byte);
    } else if (byte >= kC1First && byte <= kC1Last) {
      show_c1(byte); // not within a character
    } else {
      out_.put(static_cast<char>(byte));
    }
  }

  static int continuations_of(unsigned char lead) noexcept {
    if (lead >= kC1Lead && lead <= kLead2Last)
      return 1;
    if (lead >= kLead3First && lead <= kLead3Last)
      return 2;
    if (lead >= kLead4First && lead <= kLead4Last)
      return 3;
    return 0;
  }

  void show_caret(unsigned char byte) noexcept {
    const char shown[] = {kCaret, static_cast<char>(byte ^ kCaretFlip)};
    out_.write(shown, sizeof shown);
  }

  void show_c1(unsigned char byte) noexcept {
    out_.write(kMeta);
    show_caret(static_cast<unsigned char>(byte & ~kHighBit));
  }

  Output &out_;
  bool on_;
  bool caret_;
  std::size_t count_ = 0;
  bool held_lead_ = false; // 0xC2, not yet written
  int continuations_ = 0;  // UTF-8 continuation bytes still due
};

// Collects a line as the prompt keeps it: a carriage return just before
// the end of the line is dropped, and only the first VALUEIO_LINE_MAX
// characters count. Every character of the line, beyond the cut too, is
// handed to the sink (the echo).
class LineBuilder {
public:
  template <class Sink> bool add(char c, Sink &sink) noexcept {
    if (carriage_return_ && !keep('\r', sink))
      return false;
    carriage_return_ = c == '\r';
    return carriage_return_ || keep(c, sink);
  }
  const char *text() noexcept {
    line_[length_] = '\0';
    return line_;
  }
  // Whether no later character changes the line.
  bool full() const noexcept { return length_ == VALUEIO_LINE_MAX; }

private:
  template <class Sink> bool keep(char c, Sink &sink) noexcept {
    if (length_ < VALUEIO_LINE_MAX)
      line_[length_++] = c;
    return sink(c);
  }

  char line_[kLineSize];
  std::size_t length_ = 0;
  bool carriage_return_ = false;
};

enum class LineEnd { Newline, EndOfInput, ReadError, WriteError };

// The next character of in. A read interrupted by a signal whose handler
// does not restart it is no failure: it is read again, unless in carried
// an error mark already (which must stay).
int next_char(std::FILE *in, bool marked_before) noexcept {
  for (;;) {
    errno = 0;
    const int c = std::getc(in);
    if (c != EOF || errno != EINTR || marked_before || std::ferror(in) == 0)
      return c;
    std::clearerr(in);
  }
}

// Reads and drops the rest of a line, a buffer at a time rather than a
// character at a time; returns '\n' when its newline was read, EOF at the
// end of input and on a read error (retried after a signal, as next_char
// does).
int discard_rest(std::FILE *in, bool marked_before) noexcept {
  char chunk[4096];
  for (;;) {
    // A mark in every byte: fgets ends what it stores with a zero byte,
    // and the last zero byte then tells where, even in a line that holds
    // zero bytes of its own.
    constexpr char kMark = '\n';
    std::memset(chunk, kMark, sizeof chunk);
    errno = 0;
    if (std::fgets(chunk, sizeof chunk, in) == nullptr) {
      if (errno == EINTR && !marked_before && std::ferror(in) != 0) {
        std::clearerr(in);
        continue;
      }
      return EOF;
    }
    const auto *end = static_cast<const char *>(memrchr(chunk, '\0', sizeof chunk));
    if (end > chunk && end[-1] == '\n')
      return '\n';
  }
}

// Reads one line from in into line, echoing it to out when in is not a
// terminal (a terminal echoes it itself). On a terminal an end of input
// (Ctrl-D) ends the line as Enter would: its newline, which the terminal
// does not echo, is written, and the end-of-file mark is cleared so that
// the next read waits for the keyboard again.
LineEnd read_line(std::FILE *in, Output &out, LineBuilder &line) noexcept {
  const bool keyboard = is_terminal(in);
  Echo echo(out, !keyboard, !keyboard && is_terminal(out.stream()));
  const bool marked_before = std::ferror(in) != 0;
  bool any = false;
  int c;
  while ((c = next_char(in, marked_before)) != EOF && c != '\n') {
    any = true;
    if (!line.add(static_cast<char>(c), echo))
      return LineEnd::WriteError;
    // The rest of a long line is read in bulk once nothing of it counts.
    if (line.full() && echo.done()) {
      c = discard_rest(in, marked_before);
      break;
    }
  }
  if (!echo.end())
    return LineEnd::WriteError;
  const bool read_error = c == EOF && std::ferror(in) != 0;
  const bool end = c == EOF && !read_error;
  if (end && keyboard)
    std::clearerr(in);
  if ((!keyboard || end) && !out.put('\n'))
    return LineEnd::WriteError;
  if (read_error)
    return LineEnd::ReadError;
  return end && !any && !keyboard ? LineEnd::EndOfInput : LineEnd::Newline;
}

// A scalar of any kind but 1, as raw bytes of the kind's width.
struct Scalar {
  alignas(double) unsigned char bytes[sizeof(double)] = {};
};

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

// Stores what the line gives into var (of the kind's width): the value
// typed, else the default (kind 1: the buffer's text stays). True when a
// typed value was stored.
bool store_line(const char *line, void *var, int kind, const Scalar &fallback) noexcept {
  if (kind == kKindText) {
    if (line[0] == '\0')
      return false;
    std::memcpy(var, line, std::strlen(line) + 1);
    return true;
  }
  Scalar typed;
  const bool stored = scan(line, kind, typed);
  std::memcpy(var, (stored ? typed : fallback).bytes, width_of(kind));
  return stored;
}

// What a prompt does with a default that the printer refuses: valueio_prompt
// refuses the call, vin shows vpr's error line in its place.
enum class Refused { Call, ShowError };

struct Request {
  const char *label;
  void *var;
  int kind;
  const char *conv;
  double def;
  const char *unit;
};

// The prompt once its arguments are known to be sound (kind, var, unit).
int prompt(std::FILE *in, std::FILE *out, const Request &r, Refused unprintable) noexcept {
  char closing[kClosingSize];
  build_closing(closing, r.unit);
  const Scalar fallback = convert_default(r.def, r.kind);
  // The text between the brackets: a text kind's own, else the default as
  // vpr prints it with an empty label.
  char shown_text[kPrintedValueSize];
  Span shown{shown_text, 0};
  if (r.kind == kKindText) {
    const auto *text = static_cast<const char *>(r.var);
    shown = Span{text, strnlen(text, VALUEIO_TEXT_BUFFER_SIZE)};
  } else if (const long length = printed_value(shown_text, fallback.bytes, r.conv); length >= 0) {
    shown.size = static_cast<std::size_t>(length);
  } else if (unprintable == Refused::Call) {
    return VALUEIO_REFUSED;
  } else {
    shown = kVprError;
  }
  Output output(out);
  output.write(r.label);
  output.write(kOpening);
  output.write(shown.data, shown.size);
  output.write(r.kind == kKindText ? kTextClosing : closing);
  LineBuilder line;
  const LineEnd end = output.flush() ? read_line(in, output, line) : LineEnd::WriteError;
  if (end == LineEnd::Newline && store_line(line.text(), r.var, r.kind, fallback))
    return VALUEIO_TYPED;
  if (r.kind != kKindText && end != LineEnd::Newline)
    std::memcpy(r.var, fallback.bytes, width_of(r.kind));
  switch (end) {
  case LineEnd::Newline: return VALUEIO_DEFAULT;
  case LineEnd::EndOfInput: return VALUEIO_END;
  default: return VALUEIO_IO_ERROR;
  }
}

// Whether a prompt with these arguments is refused before anything happens.
bool is_refused(int kind, const void *var, const char *unit) noexcept {
  char closing[kClosingSize];
  return !is_valid_kind(kind) || var == nullptr ||
         (kind != kKindText && !build_closing(closing, unit));
}

} // namespace

namespace {

// Copies the line at text's start as valueio_read takes it: up to its
// first newline or its end, at most VALUEIO_LINE_MAX characters, a
// carriage return ending it dropped. Nothing beyond the characters that
// count is looked at, but for the one after a carriage return among them
// at the cut, which tells whether that return ends the line.
void copy_line(const char *text, LineBuilder &line) noexcept {
  auto ignore = [](char) { return true; };
  auto is_line_end = [](char c) { return c == '\0' || c == '\n'; };
  std::size_t n = 0;
  for (; n < VALUEIO_LINE_MAX && !is_line_end(text[n]); ++n)
    line.add(text[n], ignore);
  if (n == VALUEIO_LINE_MAX && text[n - 1] == '\r' && !is_line_end(text[n]))
    line.add(text[n], ignore);
}

} // namespace

int valueio::detail::read_typed_line(const char *text, void *var, std::size_t var_size,
                                     const char *conv, bool in_place_tried) noexcept {
  const int kind = valueio::kind_of_text(conv);
  if (text == nullptr || var == nullptr || !is_valid_kind(kind) || var_size != width_of(kind))
    return VALUEIO_REFUSED;
  // A real number read in place needs no guard of its own: the scanner
  // guards what it must.
  if (is_real_kind(kind) && !in_place_tried) {
    double value = 0.0;
    if (read_line_real(text, value) == 1) {
      if (kind == kKindSingle) {
        // The rounding to single is the SSE unit's work.
        const NearestArithmetic nearest;
        const float single = to_single(value);
        std::memcpy(var, &single, sizeof single);
      } else {
        std::memcpy(var, &value, sizeof value);
      }
      return 1;
    }
  }
  // The rest does floating-point work only in reading real numbers, all of
  // it the SSE unit's, such as the rounding to single.
  const NearestArithmetic nearest;
  LineBuilder line;
  copy_line(text, line);
  const char *typed = line.text();
  if (kind == kKindText)
    return store_line(typed, var, kind, Scalar{}) ? 1 : 0;
  Scalar value;
  if (!scan(typed, kind, value))
    return 0;
  std::memcpy(var, value.bytes, width_of(kind));
  return 1;
}

int valueio::detail::prompt_for_value(FILE *in, FILE *out, const char *label, void *var,
                                      size_t var_size, const char *conv, double def,
                                      const char *unit) noexcept {
  const int kind = valueio::kind_of_text(conv);
  if (unit == nullptr)
    unit = "";
  if (in == nullptr || out == nullptr || is_refused(kind, var, unit) || var_size != width_of(kind))
    return VALUEIO_REFUSED;
  const NearestRounding nearest;
  return prompt(in, out, {label == nullptr ? "" : label, var, kind, conv, def, unit},
                Refused::Call);
}

void valueio::detail::prompt_on_standard_streams(const char *label, void *var, const char *conv,
                                                 double def, const char *unit) noexcept {
  const NearestRounding nearest;
  if (label == nullptr)
    label = "";
  if (unit == nullptr)
    unit = "";
  const int kind = valueio::kind_of_text(conv);
  if (is_refused(kind, var, unit)) {
    std::fputs(label, stdout);
    std::fputs(kOpening, stdout);
    valueio_cf(conv); // for its error line, when conv is not recognised
    std::fputs("VIN ERROR\n", stdout);
    return;
  }
  prompt(stdin, stdout, {label, var, kind, conv, def, unit}, Refused::ShowError);
}
