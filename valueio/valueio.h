/* SPDX-License-Identifier: MIT */
/*
 * valueio: print and prompt for scalar values through printf-style
 * conversion texts.
 *
 * A value travels as an untyped address plus a conversion text that names
 * its type. The text is either a complete format holding a '%' ("%8.2f",
 * "%ld\n") or a conversion without its '%' ("lf", "d", "lf in"), which may
 * carry trailing text after its conversion letter (the first of "eEfFgG").
 *
 * Output always uses '.' as the decimal point and ',' as the group
 * separator, and input is read the same way, whatever the C locale is.
 * The library's arithmetic works in the default floating-point
 * environment whatever the caller has set: any rounding mode, and on x86
 * also SSE's flush-to-zero and denormals-are-zero (which -ffast-math sets)
 * and any x87 precision. The caller's settings are back when a call
 * returns, and every call prints and reads the same. Nothing is allocated,
 * nothing is kept between calls, and no call throws. valueio_vpr and
 * valueio_vin use standard input and output, the other valueio_ calls the
 * streams they are given; the calls are meant for one thread at a time.
 *
 * Every call has a name with the prefix valueio_. valueio_cf, valueio_ndp,
 * valueio_vpr and valueio_vin are also declared under their short names
 * cf, ndp, vpr and vin, the same calls, unless VALUEIO_NO_SHORT_NAMES is
 * defined before this header is included.
 */
#ifndef VALUEIO_VALUEIO_H
#define VALUEIO_VALUEIO_H

#include <limits.h>
#include <stddef.h>
#include <stdio.h>

#include <valueio/version.h> /* VALUEIO_VERSION_MAJOR, _MINOR and _PATCH */

#ifdef __cplusplus
/* No call throws; C++ callers may rely on it (C++98 spells it throw()). */
#if __cplusplus >= 201103L
#define VALUEIO_NOEXCEPT noexcept
#else
#define VALUEIO_NOEXCEPT throw()
#endif
extern "C" {
#else
#define VALUEIO_NOEXCEPT
#endif

/* The shared library hides all but these declarations. */
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/*
 * Limits, in characters (a terminating zero byte comes on top).
 */

/* The format built from a conversion text: the text itself when it holds
 * a '%', otherwise "%" followed by the text. A conversion text that makes a
 * longer format is refused with "vpr ERROR". */
#define VALUEIO_FORMAT_MAX 19

/* A printed value, commas and trailing text included. Every double and
 * single printed without '%' fits (-1.8e308 with "lf" takes 412). A '%'
 * format is refused with "vpr ERROR" only when what it prints would be
 * longer: a width or precision counts as far as it shapes the printed
 * text. So "%600d" is refused, while "%600le" and "%.600le" of 1500 print
 * 1.5 E3 (engineering notation takes no width or precision) and
 * "%.600lg" of 1500 prints 1,500 (%g drops the zeros that end its
 * decimals). */
#define VALUEIO_VALUE_TEXT_MAX 511

/* The longest label that valueio_print and valueio_format take: with
 * " = ", the longest value text and a newline it still leaves a count
 * that fits an int. A longer label is refused (vpr prints it all the
 * same). */
#define VALUEIO_LABEL_MAX (INT_MAX - 3 - VALUEIO_VALUE_TEXT_MAX - 1)

/* Characters of a typed line that count; the rest of the line is read and
 * discarded. */
#define VALUEIO_LINE_MAX 39

/* Characters of one line that the prompt echoes when its input is not a
 * terminal: twice the longest line a terminal takes (4,095 characters on
 * Linux), so a typed line is echoed whole, while an endless line cannot
 * flood the output. The rest of the line is still read (and discarded)
 * without echo. */
#define VALUEIO_ECHO_MAX 8192

/* The longest unit that vin shows after its default. */
#define VALUEIO_UNIT_MAX 34

/* The size in bytes of a caller's text buffer for conversion kind 1. vpr
 * reads no more of a text than this, and vin reads and writes no more. */
#define VALUEIO_TEXT_BUFFER_SIZE 40

/*
 * Results
 */
#define VALUEIO_DEFAULT 0     /* prompt: no value typed, the default was stored */
#define VALUEIO_TYPED 1       /* prompt: a typed value was stored */
#define VALUEIO_END 2         /* prompt: end of input before a line; the default was stored */
#define VALUEIO_REFUSED (-1)  /* the call was refused: nothing read, nothing written */
#define VALUEIO_IO_ERROR (-2) /* a read or write failed; ferror() on the stream tells which */

/*
 * Conversion kinds, as cf returns them:
 *   0 char (8 bits)          1 text (char buffer)
 *   2 signed 8-bit           3 unsigned 8-bit
 *   4 signed 16-bit          5 unsigned 16-bit
 *   6 signed 32-bit          7 unsigned 32-bit
 *   8 IEEE single            9 IEEE double
 * A negative kind means the text was not recognised.
 *
 * Every read and every store of a caller's variable uses exactly the
 * width of its kind.
 */

/*
 * valueio_cf (cf): classify a conversion text by the letters it holds, wherever they
 * stand (trailing text included):
 *   - a 'c' gives 0; otherwise an 's' gives 1;
 *   - otherwise start at -1; 'd' or 'i' gives 4, then 'u' gives 5, then one
 *     of "eEfFgG" gives 8;
 *   - an 'h' subtracts 2;
 *   - an 'l' or 'L' adds 1 to exactly 8, and 2 to anything else.
 * So "d" is 4, "hd" 2, "hu" 3, "ld" 6, "lu" 7, "f" 8, "lf" 9, "lf cm" 0,
 * "d deg" 8, "hf" 6, "x" -1, "h" -3, "lx" 1.
 * When the result is negative, prints the line "cf ERROR" first.
 * A NULL text is treated as the empty text (kind -1).
 */
signed char valueio_cf(const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_ndp (ndp): the decimal count of a floating-point value: the fewest decimals n
 * from 0 to 9 for which the value, printed with "%.n" plus the first
 * letter of "eEfFgG" in conv, reads back closer than 1e-9; 10 when none
 * does. For 'g' and 'G' the count is significant digits.
 *
 * The value is read as a float when cf(conv) is 8 and as a double for
 * every other kind. Infinities and NaN give 10. A conv without any of
 * "eEfFgG", and a NULL value, give 0 without reading the value.
 *
 * ndp classifies conv with cf, so an unrecognised conv (a negative kind,
 * which never holds one of "eEfFgG") prints cf's line "cf ERROR" and
 * gives 0.
 */
int valueio_ndp(const void *value, const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_vpr (vpr): print "label = " (nothing for an empty or NULL label) and the value
 * to standard output; it is valueio_print(stdout, label, value, conv),
 * except where valueio_print refuses: then vpr prints the line "vpr ERROR"
 * and nothing else, neither label nor value (after cf's line "cf ERROR"
 * when cf(conv) is negative). A label longer than VALUEIO_LABEL_MAX is
 * printed all the same. Write errors are left for the caller to find
 * with ferror(stdout).
 */
void valueio_vpr(const char *label, const void *value, const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_print: print "label = " (nothing for an empty or NULL label) and
 * the value to stream; returns the count of characters written, or
 * VALUEIO_REFUSED (nothing written) or VALUEIO_IO_ERROR (a write failed;
 * part of the line may have been written, and what the stream buffers
 * fails only when it is flushed).
 *
 * Kinds 8 and 9 without '%' print with the decimal count of ndp and the
 * first letter of "eEfFgG", followed by everything after that letter;
 * what stands before it (flags, width, precision) is dropped:
 *   3.0 "lf" -> 3; 1234567.5 "lf" -> 1,234,567.5; 2.5 "lf in" -> 2.5 in.
 * Every other text is used as a printf format: as it is when it holds a
 * '%', else with a '%' put in front. A format that holds only text and
 * "%%" prints that text as printf does, and reads no value:
 * "100%% sure" -> 100% sure, "%%lf" -> %lf.
 *
 * A value text holding an 'e' or 'E' (kinds 8 and 9) is rewritten in
 * engineering notation: a mantissa from 1 to below 1000 with the fewest
 * exact decimals, a blank, 'E' and an exponent that is a multiple of three,
 * then the trailing text: 12345.678 "le" -> 12.345678 E3;
 * 42 "lf deg" -> 42 E0 deg. The mantissa of a value a is the one product
 * a * pow(10, -e), e = floor(log10(a)), rounded to the value's type, then
 * times 10 (each product rounded) until e is a multiple of three and the
 * mantissa at least 1. Below 1e-308 in magnitude, where 10^-e exceeds the
 * double range, the factor is the double nearest 10^-e as if the range
 * went on, and the product is rounded once all the same:
 * 5e-324 "le" -> 4.940656458 E-324. Zero (of either sign) prints 0 E0.
 * For a '%' format the text around its conversion is kept around the
 * rewritten value.
 *
 * Infinities print as inf and -inf, NaN as nan (never -nan), in upper
 * case for the letters E, F and G, followed by the trailing text.
 *
 * Kinds 4 to 9 get a comma before each group of three integer digits of
 * the printed number; text around the number never receives a comma and
 * never moves one. A newline is added when conv holds one and the printed
 * text does not.
 *
 * Kind 1: value is a text buffer, of which at most VALUEIO_TEXT_BUFFER_SIZE
 * bytes are read; the bytes before its first zero byte within them are
 * printed (all of them when there is none).
 *
 * The value text ends at its first zero byte, as a C text does: a zero
 * character printed with 'c' ends it. The label is printed as it is ('%'
 * has no meaning in it).
 *
 * Refused (VALUEIO_REFUSED, and no error line such as cf's "cf ERROR" is
 * printed anywhere) when:
 *   - cf(conv) is negative;
 *   - the format would exceed VALUEIO_FORMAT_MAX, or the printed text
 *     VALUEIO_VALUE_TEXT_MAX;
 *   - value or stream is NULL, or the label is longer than
 *     VALUEIO_LABEL_MAX;
 *   - the format's conversion does not fit the argument that the kind
 *     passes: kinds 0, 2, 3 and 4 pass an int, 5 an unsigned int (each fit
 *     d, i, u with no length, 'h' or "hh", and 'c' with no length); 6 a
 *     long and 7 an unsigned long (d, i, u with 'l'); 8 and 9 a double
 *     (f, F, e, E, g, G with no length or 'l'); 1 a text (s). So "lx",
 *     "hf", "lf cm", "%Lf" and "%d deg" are refused;
 *   - the format has more than one conversion ("%%" is a literal '%'), a
 *     lone '%' at its end, a '*' width or precision, %n, or a flag that
 *     the conversion does not define ('#' with an integer, '0' or '#' with
 *     c or s, a precision with c).
 */
int valueio_print(FILE *stream, const char *label, const void *value,
                  const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_format: what valueio_print prints, into buffer, as snprintf
 * does: at most size - 1 characters and a terminating zero byte (nothing
 * at all when size is 0; buffer may be NULL then). Returns the length of
 * the whole text, which may be more than was written; size must be
 * greater than the result for all of it. Refused where valueio_print
 * refuses, and when buffer is NULL with a size: returns VALUEIO_REFUSED
 * and leaves an empty text (when size > 0).
 */
int valueio_format(char *buffer, size_t size, const char *label, const void *value,
                   const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_print_sized, valueio_format_sized: valueio_print and
 * valueio_format for a variable of value_size bytes, refused as they
 * refuse, and also when value_size is not the width of the kind that conv
 * gives: 1 for kinds 0, 2 and 3, 2 for 4 and 5, 4 for 6, 7 and 8, 8 for
 * 9. Kind 1 takes a text buffer of any size from 1 byte up, of which at
 * most value_size bytes (and at most VALUEIO_TEXT_BUFFER_SIZE) are read.
 * When refused nothing is written (valueio_format_sized leaves an empty
 * text, as valueio_format does) and no byte of the variable is read.
 */
int valueio_print_sized(FILE *stream, const char *label, const void *value, size_t value_size,
                        const char *conv) VALUEIO_NOEXCEPT;
int valueio_format_sized(char *buffer, size_t size, const char *label, const void *value,
                         size_t value_size, const char *conv) VALUEIO_NOEXCEPT;

/*
 * The same with the variable's address and size taken from the variable
 * itself, so that a conversion text of another width is refused instead
 * of printing a wrong number. Each of these is refused:
 *   double d;  VALUEIO_PRINT(stdout, "d", d, "%8.2f");  ("f" is a float)
 *   int i;     VALUEIO_PRINT(stdout, "i", i, "d");      ("d" is 16-bit)
 *   long n;    VALUEIO_PRINT(stdout, "n", n, "ld");     ("ld" is 32-bit)
 * Only the width is checked, as for VALUEIO_READ; valueio.hpp checks the
 * type itself.
 */
#define VALUEIO_PRINT(stream, label, var, conv)                                                    \
  valueio_print_sized((stream), (label), &(var), sizeof(var), (conv))
#define VALUEIO_FORMAT(buffer, size, label, var, conv)                                             \
  valueio_format_sized((buffer), (size), (label), &(var), sizeof(var), (conv))

/*
 * valueio_scan_number: read the real number at the start of text, as the
 * prompt reads one for kinds 8 and 9, into *value. Returns how many
 * characters it took, leading white space included; 0, with *value
 * untouched, when text begins with no number (also for a NULL text or
 * value). The number is, after white space (blanks, tabs, newlines, '\v',
 * '\f', '\r') and an optional sign:
 *   - decimal: digits with at most one point, one digit at least, then
 *     optionally 'e' or 'E', an optional sign and digits ("1e" takes the
 *     1 alone). Only this form counts: "inf", "nan" and "0x10" are not
 *     numbers, though "0x10" begins with one, the 0;
 *   - a fraction "N/D", or a whole number with a fraction "W-N/D" or
 *     "W N/D" (one or more spaces or tabs between W and N), where W, N and
 *     D are runs of decimal digits: "3/16" is 0.1875, "1-3/16" and
 *     "1 3/16" 1.1875, "-1-3/16" -1.1875 (the sign covers the whole).
 * The integer digits of a decimal may be grouped exactly as the printer
 * groups them: one to three digits, the first not 0, then groups of
 * exactly three digits, each after one comma ("1,234,567.5", "-12,345").
 * Any other comma ends the number ("1,5" reads 1, "0,125" 0, "1234,567"
 * 1234), so that nothing written with a decimal comma changes meaning. A
 * grouped number of more than 512 characters holds no number.
 * Whatever follows the number is not taken: "3/16 in" takes 4 characters,
 * and "1-", "1 /2", "1-3" and "1 3" read 1. But a '/' is never dropped
 * silently, since the numerator alone would be a wrong value; these hold
 * no number at all:
 *   - a missing or zero denominator: "1/", "1-3/", "3/0", "1 3/00";
 *   - a denominator running on into '/' or '.': "3/16/2", "3/16.5";
 *   - a decimal followed at once by '/': "1.5/2", ".5/2", "1e3/2";
 *   - a W, N or D beyond the double range (from about 1.8e308 up; "1"
 *     and 308 zeros is 1e308, which reads: "1" 308 zeros "/1" is 1e308).
 * A fraction is correctly rounded when W * D + N is below 2^53 (always,
 * for what fits a typed line); beyond, it is W + N / D in doubles. A
 * decimal beyond the double range gives an infinity or a zero of its
 * sign. No rounding mode or locale affects the result.
 */
size_t valueio_scan_number(const char *text, double *value) VALUEIO_NOEXCEPT;

/*
 * valueio_read: read text as the prompt reads a typed line, into *var, a
 * variable of var_size bytes.
 *
 * The line is the text up to its first newline (or its end), without a
 * carriage return ending it, and only its first VALUEIO_LINE_MAX
 * characters count. No character after them is read, but for the one
 * after a carriage return as the last of them, which tells whether the
 * return ends the line: the text need not end within them. It is scanned
 * as valueio_prompt scans a line.
 * Returns 1 when a value was stored, and 0 when the line holds none (for
 * kind 1: when it is empty); *var is then untouched, there being no
 * default. Prints nothing.
 *
 * Returns VALUEIO_REFUSED and touches nothing when text, var or conv is
 * NULL, when cf(conv) would be negative, or when var_size is not the width
 * of the kind: 1 for kinds 0, 2 and 3, 2 for 4 and 5, 4 for 6, 7 and 8,
 * 8 for 9, and VALUEIO_TEXT_BUFFER_SIZE for kind 1. So a double read with
 * "lf s" (a text, kind 1) is refused instead of overrunning it. A kind of
 * the same width is not caught: "d deg" (kind 8, a float) on an int32_t
 * stores a float's bits there, and "hd" on a char stores a number.
 */
int valueio_read(const char *text, void *var, size_t var_size, const char *conv) VALUEIO_NOEXCEPT;

/*
 * valueio_prompt: prompt on out for a value read from in, and store it in
 * *var, a variable of var_size bytes.
 *
 * Writes the label, " [", the default as valueio_vpr prints it with an empty label,
 * then " unit] ? " (or "] ? " for an empty unit), flushes out, and reads
 * one line from in. When the line begins with a value of the kind's form
 * it is stored, otherwise the default is. The value of each form is:
 *   - kind 0: the first character of the line;
 *   - kinds 2 to 7: blanks, an optional sign and decimal digits, grouped
 *     or not as for valueio_scan_number ("70,000" is 70000), reduced
 *     modulo 2^width ("0x1F" reads 0, "70000" stores 4464 for kind 5);
 *   - kinds 8 and 9: a number as valueio_scan_number reads it, decimal
 *     or fraction ("3/16 in" stores 0.1875, "3/0" keeps the default);
 *     kind 8 rounds it through a double.
 * The default is converted to the kind's type first: truncated toward zero
 * with its low bits kept for kinds 0 and 2 to 7 (NaN and infinities give
 * 0; 1e19 for kind 7 gives 2313682944), rounded for kind 8 (beyond the
 * single range: an infinity).
 *
 * Kind 1: var is a buffer of VALUEIO_TEXT_BUFFER_SIZE bytes holding the
 * default text; writes label, " [", that text and "] ? ", and a non-empty
 * line replaces the text. def and unit are not used. At most
 * VALUEIO_TEXT_BUFFER_SIZE bytes of the buffer are ever read or written.
 *
 * Only the first VALUEIO_LINE_MAX characters of a line count; the rest is
 * read and discarded. A carriage return ending the line is dropped.
 *
 * When in is not a terminal, the line read (without a final carriage
 * return) and a newline are written to out, as a terminal would have
 * echoed them; only the line's first VALUEIO_ECHO_MAX characters are, and
 * out is flushed there. When out is a terminal, control bytes show in
 * caret notation, as a terminal with echoctl shows them: 0x00 to 0x1F as
 * ^@ to ^_ (ESC as ^[, BEL as ^G, an inner carriage return as ^M) and DEL
 * as ^?, so that a line cannot drive the screen. A tab, which only moves
 * the cursor, is written as it is, and so are bytes from 0x80 up: they
 * carry the UTF-8 of the characters people type. The C1 controls, which
 * terminals obey as they obey ESC, are the exception: U+0080 to U+009F in
 * UTF-8 (0xC2 and a byte 0x80 to 0x9F) and a byte 0x80 to 0x9F that is no
 * part of a character show as cat -v shows the byte, M- and the caret
 * form of its low seven bits (CSI as M-^[). To a pipe or a file every byte
 * is written as read.
 *
 * End of input ends the line; the characters before it count. When in is
 * a terminal, an end of input (Ctrl-D) counts as Enter: a newline, which
 * the terminal does not echo, is written to out, and in's end-of-file mark
 * is cleared, so that the next prompt reads the keyboard again. Anywhere
 * else, an end of input before any character of the line gives
 * VALUEIO_END.
 *
 * Returns:
 *   VALUEIO_TYPED     a typed value was stored;
 *   VALUEIO_DEFAULT   the line held no value: the default was stored
 *                     (kind 1: the text stays);
 *   VALUEIO_END       end of input before a line, not on a terminal: the
 *                     default was stored;
 *   VALUEIO_IO_ERROR  a write to out failed, and the prompt stopped at once
 *                     (the rest of the line stays unread), or a read of in
 *                     failed other than at its end (in's error mark stays
 *                     set; a read interrupted by a signal is retried): the
 *                     default was stored;
 *   VALUEIO_REFUSED   nothing was read or written and *var is untouched:
 *                     in, out, var or conv is NULL, cf(conv) would be
 *                     negative, var_size is not the kind's width (as for
 *                     valueio_read), the unit is longer than
 *                     VALUEIO_UNIT_MAX (kinds other than 1), or vpr would
 *                     refuse to print the default with conv.
 * For kind 1, "the default was stored" means the text stays. A NULL label
 * or unit counts as empty.
 */
int valueio_prompt(FILE *in, FILE *out, const char *label, void *var, size_t var_size,
                   const char *conv, double def, const char *unit) VALUEIO_NOEXCEPT;

/*
 * The prompt and the read with the variable's address and size taken from
 * the variable itself, so that a conversion text whose kind has another
 * width is refused instead of overrunning it:
 *   double t;
 *   VALUEIO_PROMPT("Time", t, "lf s", 1.0, "");  refused: "lf s" is a text
 * Only the width is checked; a kind of the same width (a float for an
 * int32_t) is stored as that kind. valueio.hpp checks the type itself.
 * VALUEIO_PROMPT prompts on standard output for a line of standard input.
 */
#define VALUEIO_PROMPT(label, var, conv, def, unit)                                                \
  valueio_prompt(stdin, stdout, (label), &(var), sizeof(var), (conv), (def), (unit))
#define VALUEIO_READ(text, var, conv) valueio_read((text), &(var), sizeof(var), (conv))

/*
 * valueio_vin (vin): valueio_prompt on standard input and output, for a variable of the
 * kind's width (for kind 1, a buffer of VALUEIO_TEXT_BUFFER_SIZE bytes).
 * It returns nothing: after it, ferror(stdin) and ferror(stdout) tell of
 * a failed read or write.
 *
 * Where valueio_prompt would refuse, vin prints error lines instead:
 *   - when cf(conv) is negative, when the unit is longer than
 *     VALUEIO_UNIT_MAX, or when var is NULL: the label, " [", cf's line
 *     "cf ERROR" when cf(conv) is negative, then the line "VIN ERROR".
 *     Nothing is read and *var is untouched;
 *   - when vpr refuses the default: vpr's line "vpr ERROR" stands where
 *     the default would, and the prompt goes on.
 */
void valueio_vin(const char *label, void *var, const char *conv, double def,
                 const char *unit) VALUEIO_NOEXCEPT;

/* The short names of valueio_cf, valueio_ndp, valueio_vpr and
 * valueio_vin, kept for compatibility. */
#ifndef VALUEIO_NO_SHORT_NAMES
signed char cf(const char *conv) VALUEIO_NOEXCEPT;
int ndp(const void *value, const char *conv) VALUEIO_NOEXCEPT;
void vpr(const char *label, const void *value, const char *conv) VALUEIO_NOEXCEPT;
void vin(const char *label, void *var, const char *conv, double def,
         const char *unit) VALUEIO_NOEXCEPT;
#endif

/*
 * Version
 */

/* valueio_version: the version of the library the program runs with, as
 * "MAJOR.MINOR.PATCH" ("1.1.0"), to compare with the VALUEIO_VERSION_*
 * macros of the header it was compiled with. A static text, never NULL. */
const char *valueio_version(void) VALUEIO_NOEXCEPT;

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* VALUEIO_VALUEIO_H */
