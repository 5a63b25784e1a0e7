// SPDX-License-Identifier: MIT
// Angles as text, in one place for the options, the prompts and the
// output: decimal degrees with 4 decimals, or degrees, minutes and seconds.
//
// Degrees, minutes and seconds are read in these forms: 30°15'20",
// 30°15'20.5", 30°15', 30°, 30d15m20s, 30d15m, 30d15'20", -8°59'08", with
// ′ and ″ standing for ' and " too. Degrees and minutes are whole, only the
// last field may have decimals, and minutes and seconds lie in 0 to below 60.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/angle_blocks.hpp"
#include "model/exact_number.hpp"

namespace protractor {

enum class AngleNotation { decimal, dms };

struct AngleStyle {
  AngleNotation notation = AngleNotation::decimal;
  bool utf8 = true; // '°' marks the degrees; without UTF-8, 'd'
};

// Whether the character set of the environment's locale (LC_ALL, LC_CTYPE,
// LANG) is UTF-8. The program's own locale is not changed.
bool locale_is_utf8();

// One angle's text, in fixed room: enough for any double with 4 decimals.
struct AngleText {
  static constexpr std::size_t kRoom = 336;
  char text[kRoom];
  int columns; // on the screen: UTF-8's two-byte '°' takes one

  const char *c_str() const { return text; }
};

// "30.0000" (as fixed_text writes it: never "-0.0000"), or to 0.1":
// "30°15'20.0"", "-8°59'08.0"",
// minutes and seconds with two digits and no carry shown as 60. An angle
// too large for seconds to mean anything (or not finite) is written as
// decimal degrees with the degree mark: "inf°".
AngleText angle_text(double degrees, AngleStyle style);

// As angle_text, with " deg" after a decimal angle: "30.0000 deg".
AngleText angle_with_unit(double degrees, AngleStyle style);

// The whole text in degrees, minutes and seconds, after optional blanks.
bool read_dms(std::string_view text, double &degrees);

// The exact value of a text that the options read as an angle: a number
// as read_exact_number reads one, else degrees, minutes and seconds as
// read_dms does. False where it is neither, or too long to hold exactly.
bool read_exact_angle(std::string_view text, ExactNumber &degrees);

// Whether the text, after optional blanks and a sign, begins with a number
// directly followed by a degree, minute or second mark (a letter d, m or s
// only where no other letter follows), or with a mark: the text means
// degrees, minutes and seconds, well formed or not. "30°75'" and "30d" do,
// "30 deg" and "30deg" do not.
bool looks_like_dms(std::string_view text);

// A taper given for its included angle: a named taper (MT0 to MT7, Jarno,
// BS, BS10, metric, in any case) or a ratio of diameter change to length,
// "1:20" or "7:24" (both numbers as the prompts read them, the length
// above 0), with blanks around it allowed.
bool read_taper(std::string_view text, double &degrees);

// Whether the text is a word that names no taper but looks as one would
// ("MT9", "bs12"): the start of a named taper's series and a number.
bool looks_like_taper(std::string_view text);

// A line typed at the angle prompt: degrees, minutes and seconds when the
// line holds them (blanks around them allowed), a taper, else a number
// read as the value prompt reads one. False, with degrees untouched, when it holds
// neither, or malformed degrees, minutes and seconds: the prompt's
// default counts then.
bool read_typed_angle(const char *line, double &degrees);

// Whole arcseconds as angle blocks are written: a block in its largest
// whole unit, "30°", "20′", "3″", or else all three ("1°00′30″"); and an
// angle in all three with two-digit minutes and seconds, "31°17′04″".
// Without UTF-8: 'd', ' and '"'.
std::string angle_block_text(std::int64_t arcseconds, bool utf8);
std::string whole_dms_text(std::int64_t arcseconds, bool utf8);

// "30° + 1° + 20′ − 3′ + 3″ + 1″ = 31°17′04″ (6 blocks)", appended: the
// stack's blocks largest first, a subtracted one after a minus ("-"
// without UTF-8), then the angle they make; "none = 0°00′00″ (0 blocks)"
// for the empty stack. spaced false: the blocks alone, with no blanks and
// no sum, for CSV: "30°+1°+20′−3′+3″+1″".
void append_angle_stack(std::string &text, const AngleBlocks &blocks, const AngleStack &stack,
                        bool utf8, bool spaced = true);

// Arcseconds with a sign: "+56″", "−4″", "0″".
std::string signed_seconds_text(std::int64_t arcseconds, bool utf8);

} // namespace protractor
