// SPDX-License-Identifier: MIT
// Characters as the terminal shows them: UTF-8 read strictly, and the
// characters that a terminal obeys or hides instead of showing.
#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace detail {
namespace {

// UTF-8's well-formed byte sequences (the Unicode Standard, table 3-7): a
// lead byte, then continuation bytes 0x80 to 0xBF, but for the second byte
// after E0, ED, F0 and F4, whose range is narrower (no overlong forms, no
// surrogates, nothing above U+10FFFF).
constexpr unsigned char kContinuationFirst = 0x80, kContinuationLast = 0xbf;
constexpr unsigned char kLead2First = 0xc2, kLead3First = 0xe0, kLead4First = 0xf0;
constexpr unsigned char kLead4Last = 0xf4;
// The forms of lead bytes, well formed or not: 0xC0 to 0xF7.
constexpr unsigned char kLead2Form = 0xc0, kLead4FormLast = 0xf7;
constexpr unsigned char kAscii = 0x80;

struct SecondByte {
  unsigned char lead, first, last;
};
constexpr SecondByte kNarrowSecond[] = {
    {0xe0, 0xa0, 0xbf}, {0xed, 0x80, 0x9f}, {0xf0, 0x90, 0xbf}, {0xf4, 0x80, 0x8f}};

// General_Category=Cf, from Unicode 15.0.0's DerivedGeneralCategory.txt
// (extracted/DerivedGeneralCategory-15.0.0.txt, every "; Cf" line): the
// bidi controls and marks, zero-width characters, the byte order mark, the
// soft hyphen and the like, which a terminal does not show as what they
// are: they reorder, join or hide the text around them.
struct Range {
  char32_t first, last;
};
constexpr Range kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7f;
constexpr char32_t kC1First = 0x80, kC1Last = 0x9f;
constexpr char kShownInstead = '?';

} // namespace

int utf8_length(int lead) noexcept {
  if (lead < 0)
    return 0;
  if (lead < kAscii)
    return 1;
  if (lead >= kLead2First && lead < kLead3First)
    return 2;
  if (lead >= kLead3First && lead < kLead4First)
    return 3;
  return lead >= kLead4First && lead <= kLead4Last ? 4 : 0;
}

bool utf8_continues(int lead, int index, int byte) noexcept {
  if (index == 1)
    for (const SecondByte &narrow : kNarrowSecond)
      if (narrow.lead == lead)
        return byte >= narrow.first && byte <= narrow.last;
  return byte >= kContinuationFirst && byte <= kContinuationLast;
}

int key_length(int lead) noexcept {
  if (lead < kLead2Form || lead > kLead4FormLast)
    return 1;
  return lead < kLead3First ? 2 : lead < kLead4First ? 3 : 4;
}

bool is_continuation(int byte) noexcept {
  return byte >= kContinuationFirst && byte <= kContinuationLast;
}

Character next_character(const char *text, std::size_t length) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  const int expected = utf8_length(lead);
  if (expected <= 1)
    return {1, lead, expected == 1};
  // The bits of the lead that the character keeps: 5, 4 or 3.
  char32_t code = lead & (0x7fu >> expected);
  for (int i = 1; i < expected; ++i) {
    if (static_cast<std::size_t>(i) >= length ||
        !utf8_continues(lead, i, static_cast<unsigned char>(text[i])))
      return {static_cast<std::size_t>(i), lead, false};
    code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3fu);
  }
  return {static_cast<std::size_t>(expected), code, true};
}

bool is_format_character(char32_t code) noexcept {
  if (code < kFormatCharacters[0].first)
    return false;
  for (const Range &range : kFormatCharacters)
    if (code >= range.first && code <= range.last)
      return true;
  return false;
}

bool shows_as_itself(const Character &c) noexcept {
  if (!c.valid) // a byte 0x80 to 0x9F outside a character is a C1 control
    return c.code < kC1First || c.code > kC1Last;
  return c.code >= kFirstPrintable && c.code != kDelete &&
         (c.code < kC1First || c.code > kC1Last) && !is_format_character(c.code);
}

} // namespace detail

std::size_t make_printable(char *text, std::size_t length) noexcept {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length;) {
    const detail::Character c = detail::next_character(text + i, length - i);
    if (detail::shows_as_itself(c)) {
      for (std::size_t k = 0; k < c.length; ++k)
        text[kept++] = text[i + k];
    } else {
      text[kept++] = detail::kShownInstead;
    }
    i += c.length;
  }
  return kept;
}

} // namespace platform
