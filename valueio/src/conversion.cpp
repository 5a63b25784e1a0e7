// SPDX-License-Identifier: MIT
#include "conversion.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

namespace valueio::detail {
namespace {

// Settles fixed and what it needs, once the rest is known.
void find_fixed(const char *conv, Parsed &p) noexcept {
  const char *letter = p.summary.first_real;
  if (!is_real_kind(p.kind) || p.summary.percent || p.summary.length + 1 > VALUEIO_FORMAT_MAX)
    return;
  p.suffix = Span{letter + 1, static_cast<std::size_t>(conv + p.summary.length - letter - 1)};
  p.fixed = (*letter == 'f' || *letter == 'F') && !holds_exponent_letter(p.suffix);
  p.engineering = *letter == 'e' || *letter == 'E';
  p.add_newline = p.summary.newline && !p.newline_after_letter;
}

// What parse_remembered keeps: for each of a few texts, its address, its
// bytes with their terminating zero, and what the scan found, in a slot
// chosen by the address. A slot is written under a sequence number that is
// odd while it is written (a seqlock): a writer takes the slot by raising
// the number to odd, or leaves it be when another writer has it, and a
// reader takes what it read only when the number was even and the same
// before and after. Every field is an atomic, read and written relaxed,
// the order coming from the fences around them, so nothing waits and no
// read races a write. The texts that printing takes are at most
// VALUEIO_FORMAT_MAX characters; a longer one is refused and not kept.
constexpr std::size_t kKeyBytes = 24;
static_assert(kKeyBytes >= VALUEIO_FORMAT_MAX + 1);
constexpr std::size_t kKeyWords = kKeyBytes / 8;
static_assert(std::is_trivially_copyable_v<Parsed> && sizeof(Parsed) % 8 == 0);
constexpr std::size_t kParsedWords = sizeof(Parsed) / 8;
constexpr int kSlotBits = 5;

struct alignas(64) Slot {
  std::atomic<std::uint64_t> sequence;
  std::atomic<std::uintptr_t> address;
  std::atomic<std::uint64_t> key[kKeyWords];
  std::atomic<std::uint64_t> parsed[kParsedWords];
};

// The one state the library keeps between calls, and only to save work:
// what a call prints never depends on it.
Slot slots[std::size_t{1} << kSlotBits];

Slot &slot_of(const char *conv) noexcept {
  // Fibonacci hashing: texts a few bytes apart land in different slots.
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(conv));
  return slots[(address * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
}

using Words = std::array<std::uint64_t, kParsedWords>;

// Whether conv holds exactly the key's text, its zero included. Reading
// stops at the first difference, which comes at conv's own zero at the
// latest, so nothing past conv's end is read.
bool holds_key(const char *conv, const std::uint64_t (&key)[kKeyWords]) noexcept {
  for (std::size_t i = 0; i < kKeyBytes; ++i) {
    const auto byte = static_cast<char>(key[i / 8] >> (i % 8 * 8));
    if (conv[i] != byte)
      return false;
    if (byte == '\0')
      return true;
  }
  return false;
}

// What an earlier call found for conv, into words; false where none did.
bool recall(const char *conv, Words &words) noexcept {
  Slot &slot = slot_of(conv);
  const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
  if ((before & 1) != 0 ||
      slot.address.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(conv))
    return false;
  std::uint64_t key[kKeyWords];
  for (std::size_t i = 0; i < kKeyWords; ++i)
    key[i] = slot.key[i].load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < kParsedWords; ++i)
    words[i] = slot.parsed[i].load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return slot.sequence.load(std::memory_order_relaxed) == before && holds_key(conv, key);
}

void remember(const char *conv, const Parsed &p) noexcept {
  if (p.summary.length >= kKeyBytes)
    return;
  Slot &slot = slot_of(conv);
  std::uint64_t sequence = slot.sequence.load(std::memory_order_relaxed);
  if ((sequence & 1) != 0 ||
      !slot.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_relaxed))
    return; // another thread is writing it
  std::atomic_thread_fence(std::memory_order_release);
  std::uint64_t key_words[kKeyWords] = {};
  for (std::size_t i = 0; i <= p.summary.length; ++i)
    key_words[i / 8] |= std::uint64_t{static_cast<unsigned char>(conv[i])} << (i % 8 * 8);
  std::uint64_t parsed_words[kParsedWords];
  std::memcpy(parsed_words, &p, sizeof p);
  slot.address.store(reinterpret_cast<std::uintptr_t>(conv), std::memory_order_relaxed);
  for (std::size_t i = 0; i < kKeyWords; ++i)
    slot.key[i].store(key_words[i], std::memory_order_relaxed);
  for (std::size_t i = 0; i < kParsedWords; ++i)
    slot.parsed[i].store(parsed_words[i], std::memory_order_relaxed);
  slot.sequence.store(sequence + 2, std::memory_order_release);
}

} // namespace

Parsed parse_uncached(const char *conv) noexcept {
  Parsed p;
  if (parse_common(conv, p))
    return p;
  const conversion_summary summary = summarize(conv);
  p.kind = kind_of(summary);
  p.summary = {summary.percent, summary.newline, summary.first_real, summary.length};
  const char *letter = p.summary.first_real;
  if (p.summary.newline && letter != nullptr && !p.summary.percent)
    p.newline_after_letter =
        std::memchr(letter, '\n', static_cast<std::size_t>(conv + p.summary.length - letter)) !=
        nullptr;
  find_fixed(conv, p);
  const std::size_t format_length = p.summary.length + (p.summary.percent ? 0 : 1);
  if (!p.fixed && !p.engineering && is_valid_kind(p.kind) && format_length <= VALUEIO_FORMAT_MAX)
    p.shape = find_shape(conv, p.summary.length, p.kind, p.summary.percent, letter);
  return p;
}

Parsed parse_remembered(const char *conv) noexcept {
  // Made from the words as they are, without first setting every field.
  if (Words words; recall(conv, words))
    return std::bit_cast<Parsed>(words);
  const Parsed p = parse_uncached(conv);
  remember(conv, p);
  return p;
}

} // namespace valueio::detail
