// SPDX-License-Identifier: MIT
#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9f;
constexpr unsigned char kC1Lead = 0xc2; // U+0080 to U+009F are C2 80 to C2 9F
constexpr unsigned char kContinuationMask = 0xc0, kContinuationBits = 0x80;
constexpr unsigned char kLead3First = 0xe0, kLead4First = 0xf0, kLead4Last = 0xf4;
constexpr char kShownInstead = '?';

bool is_continuation(unsigned char byte) { return (byte & kContinuationMask) == kContinuationBits; }

bool is_c1(unsigned char byte) { return byte >= kC1First && byte <= kC1Last; }

} // namespace

// An int, so that the key reader can pass EOF: it lies below kC1Lead and gives 0, as do 0xC0, 0xC1
// and bytes above 0xF4.
int detail::utf8_continuations(int lead) noexcept {
  if (lead >= kC1Lead && lead < kLead3First)
    return 1;
  if (lead >= kLead3First && lead < kLead4First)
    return 2;
  return lead >= kLead4First && lead <= kLead4Last ? 3 : 0;
}

std::size_t make_printable(char *text, std::size_t length) noexcept {
  // Each pass writes one byte and reads one or two, so kept never passes i and no unread byte is
  // overwritten.
  std::size_t kept = 0;
  int continuations = 0; // still due in the character being kept
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Tested before the C1 range, which overlaps continuation bytes: in E2 82 AC the 82 would
    // otherwise become '?'.
    if (continuations > 0 && is_continuation(byte)) {
      --continuations;
      text[kept++] = text[i];
      continue;
    }
    // C2 85 becomes one '?', while C2 A9 is kept whole.
    const bool encoded_c1 =
        byte == kC1Lead && i + 1 < length && is_c1(static_cast<unsigned char>(text[i + 1]));
    if (encoded_c1 || byte < kFirstPrintable || byte == kDelete || is_c1(byte)) {
      text[kept++] = kShownInstead;
      i += encoded_c1 ? 1 : 0;
      continuations = 0;
      continue;
    }
    // This also drops a count left by a character cut short: 'A' after E2 sets it to 0.
    continuations = detail::utf8_continuations(byte);
    text[kept++] = text[i];
  }
  return kept;
}

} // namespace platform
