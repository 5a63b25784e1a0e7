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
 * Values round to nearest whatever floating-point rounding mode the caller
 * has set, and the caller's mode is left as it was. Nothing is allocated,
 * nothing is kept between calls, and no call throws. Everything is written
 * to standard output, so the calls are meant for one thread at a time.
 */
#ifndef VALUEIO_VALUEIO_H
#define VALUEIO_VALUEIO_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
/* No call throws; C++ callers may rely on it. */
#define VALUEIO_NOEXCEPT noexcept
extern "C" {
#else
#define VALUEIO_NOEXCEPT
#endif

/*
 * Results
 */
#define VALUEIO_DEFAULT 0     /* prompt: no value typed, the default was stored */
#define VALUEIO_TYPED 1       /* prompt: a typed value was stored */
#define VALUEIO_END 2         /* prompt: end of input before a line; the default was stored */
#define VALUEIO_REFUSED (-1)  /* the call was refused: nothing read, nothing written */
#define VALUEIO_IO_ERROR (-2) /* a read or write failed; ferror() on the stream tells which */

/*
 * Limits, in characters (a terminating zero byte comes on top).
 */

/* The format built from a conversion text: the text itself when it holds
 * a '%', otherwise "%" followed by the text. A conversion text that makes a
 * longer format is refused with "vpr ERROR". */
#define VALUEIO_FORMAT_MAX 19

/* A printed value, commas and trailing text included. Every double and
 * single printed without '%' fits (-1.8e308 with "lf" takes 412). A '%'
 * format whose output would be longer (a huge width or precision) is
 * refused with "vpr ERROR". */
#define VALUEIO_VALUE_TEXT_MAX 511

/* Characters of a typed line that count; the rest of the line is read and
 * discarded. */
#define VALUEIO_LINE_MAX 39

/* The longest unit that vin shows after its default. */
#define VALUEIO_UNIT_MAX 34

/* The size in bytes of a caller's text buffer for conversion kind 1. vpr
 * reads no more of a text than this, and vin reads and writes no more. */
#define VALUEIO_TEXT_BUFFER_SIZE 40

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
 * cf: classify a conversion text by the letters it holds, wherever they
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
signed char cf(const char *conv) VALUEIO_NOEXCEPT;

/*
 * ndp: the decimal count of a floating-point value: the fewest decimals n
 * from 0 to 9 for which the value, printed with "%.n" plus the first
 * letter of "eEfFgG" in conv, reads back closer than 1e-9; 10 when none
 * does. For 'g' and 'G' the count is significant digits.
 *
 * The value is read as a float when cf(conv) is 8 and as a double for
 * every other kind. Infinities and NaN give 10. A conv without any of
 * "eEfFgG", and a NULL value, give 0 without reading the value.
 */
int ndp(const void *value, const char *conv) VALUEIO_NOEXCEPT;

/*
 * vpr: print "label = " (nothing for an empty or NULL label) and the value
 * to standard output; it is valueio_print(stdout, label, value, conv),
 * after cf's "cf ERROR" line when cf(conv) is negative, and with the line
 * "vpr ERROR" in place of the value where valueio_print refuses (a label
 * of any length is printed, though). Write errors are left for the caller
 * to find with ferror(stdout).
 */
void vpr(const char *label, const void *value, const char *conv) VALUEIO_NOEXCEPT;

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
 * 42 "lf deg" -> 42 E0 deg. Zero (of either sign) prints 0 E0. For a '%'
 * format the text around its conversion is kept around the rewritten
 * value.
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
 * Refused when:
 *   - cf(conv) is negative;
 *   - the format would exceed VALUEIO_FORMAT_MAX, or the printed text
 *     VALUEIO_VALUE_TEXT_MAX;
 *   - value or stream is NULL, or the label is so long that the count
 *     would not fit an int;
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
 * vin: prompt for a value and store it in *var.
 *
 * Prints the label, " [", the default as vpr prints it with an empty label,
 * then " unit] ? " (or "] ? " for an empty or NULL unit), flushes standard
 * output, and reads one line from standard input. When the line holds a
 * value of the kind's form it is stored, otherwise the default is:
 *   - kind 0: the first character of the line;
 *   - kinds 2 to 7: blanks, an optional sign and decimal digits, reduced
 *     modulo 2^width ("0x1F" reads 0, "70000" stores 4464 for kind 5);
 *   - kinds 8 and 9: blanks, an optional sign, digits with at most one
 *     point, an optional exponent ("1e" reads 1). Only this decimal form
 *     counts: "inf", "nan" and hexadecimal keep the default. A number
 *     beyond the type's range gives an infinity of its sign; kind 8 rounds
 *     through a double.
 * The default is converted to the kind's type first: truncated toward zero
 * with its low bits kept for kinds 0 and 2 to 7 (NaN and infinities give
 * 0; 1e19 for kind 7 gives 2313682944), rounded for kind 8 (beyond the
 * single range: an infinity).
 *
 * Kind 1: var is a buffer of VALUEIO_TEXT_BUFFER_SIZE bytes holding the
 * default text; prints label, " [", that text and "] ? ", and a non-empty
 * line replaces the text. def and unit are not used. At most
 * VALUEIO_TEXT_BUFFER_SIZE bytes of the buffer are ever read or written.
 *
 * Only the first VALUEIO_LINE_MAX characters of a line count; the rest is
 * read and discarded. A carriage return ending the line is dropped. End of
 * input counts as an empty line.
 *
 * When standard input is not a terminal, the line read (all of it, without
 * a final carriage return) and a newline are written to standard output,
 * as a console would have echoed them.
 *
 * Prints "VIN ERROR" on a line, reads nothing and leaves *var untouched
 * when cf(conv) is negative, when the unit is longer than
 * VALUEIO_UNIT_MAX, or when var is NULL.
 */
void vin(const char *label, void *var, const char *conv, double def,
         const char *unit) VALUEIO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VALUEIO_VALUEIO_H */
