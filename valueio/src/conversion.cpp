// SPDX-License-Identifier: MIT
#include "conversion.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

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
// length and bytes, and what the scan found, in the one slot its address
// picks (a text that meets another there replaces it). The result's
// pointers all point into the text, so they hold for the text at that
// address as long as its bytes are the same. A slot is written under a
// sequence number that is odd while it is written (a seqlock): a writer
// takes the slot by raising the number to odd, or leaves it be when
// another writer has it, and a reader takes what it read only when the
// number was even and the same before and after. Every field is an atomic,
// read and written relaxed, the order coming from the fences around them,
// so nothing waits and no read races a write. A text of kKeyBytes
// characters or more, which printing refuses anyway, is not kept.
constexpr std::size_t kKeyBytes = 24;
static_assert(kKeyBytes > VALUEIO_FORMAT_MAX);
constexpr std::size_t kKeyWords = kKeyBytes / 8;
static_assert(std::is_trivially_copyable_v<Parsed>);
// A whole number of words on 64-bit targets; on 32-bit ones (WebAssembly)
// the last word is partly padding.
constexpr std::size_t kParsedWords = (sizeof(Parsed) + 7) / 8;
constexpr bool kParsedIsWords = sizeof(Parsed) == 8 * kParsedWords;
constexpr int kSlotBits = 5;

struct alignas(64) Slot {
  std::atomic<std::uint64_t> sequence;
  std::atomic<std::uintptr_t> address;
  std::atomic<std::uint64_t> length;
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

template <class Word> bool same_word(const char *a, const char *b) noexcept {
  Word x;
  Word y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}

// Whether the first size bytes of text and key agree, size below
// kKeyBytes; text holds at least size bytes. Two overlapping words cover
// up to 16 bytes, three the rest.
bool same_bytes(const char *text, const char *key, std::size_t size) noexcept {
  if (size >= 8)
    return same_word<std::uint64_t>(text, key) &&
           same_word<std::uint64_t>(text + size - 8, key + size - 8) &&
           (size <= 16 || same_word<std::uint64_t>(text + 8, key + 8));
  if (size >= 4)
    return same_word<std::uint32_t>(text, key) &&
           same_word<std::uint32_t>(text + size - 4, key + size - 4);
  for (std::size_t i = 0; i < size; ++i)
    if (text[i] != key[i])
      return false;
  return true;
}

void copy_word(const std::atomic<std::uint64_t> &word, unsigned char *bytes) noexcept {
  const std::uint64_t value = word.load(std::memory_order_relaxed);
  std::memcpy(bytes, &value, sizeof value);
}

// Copies the slot's words into bytes, one load and one store each, with no
// loop around them.
template <std::size_t... I>
void copy_words(const std::atomic<std::uint64_t> *words, unsigned char *bytes,
                std::index_sequence<I...>) noexcept {
  (copy_word(words[I], bytes + 8 * I), ...);
}

// What an earlier call found for conv, length characters long, into the
// bytes of a Parsed (written even where the answer is false).
bool recall(const char *conv, std::size_t length, unsigned char *parsed) noexcept {
  Slot &slot = slot_of(conv);
  const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
  if ((before & 1) != 0 ||
      slot.address.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(conv) ||
      slot.length.load(std::memory_order_relaxed) != length)
    return false;
  unsigned char key[kKeyBytes];
  copy_words(slot.key, key, std::make_index_sequence<kKeyWords>());
  copy_words(slot.parsed, parsed, std::make_index_sequence<kParsedWords>());
  std::atomic_thread_fence(std::memory_order_acquire);
  return slot.sequence.load(std::memory_order_relaxed) == before &&
         same_bytes(conv, reinterpret_cast<const char *>(key), length);
}

void remember(const char *conv, std::size_t length, const Parsed &p) noexcept {
  Slot &slot = slot_of(conv);
  std::uint64_t sequence = slot.sequence.load(std::memory_order_relaxed);
  if ((sequence & 1) != 0 ||
      !slot.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_relaxed))
    return; // another thread is writing it
  std::atomic_thread_fence(std::memory_order_release);
  std::uint64_t key[kKeyWords] = {};
  std::memcpy(key, conv, length);
  std::uint64_t parsed[kParsedWords] = {};
  std::memcpy(parsed, &p, sizeof p);
  slot.address.store(reinterpret_cast<std::uintptr_t>(conv), std::memory_order_relaxed);
  slot.length.store(length, std::memory_order_relaxed);
  for (std::size_t i = 0; i < kKeyWords; ++i)
    slot.key[i].store(key[i], std::memory_order_relaxed);
  for (std::size_t i = 0; i < kParsedWords; ++i)
    slot.parsed[i].store(parsed[i], std::memory_order_relaxed);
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

void parse_remembered(const char *conv, Parsed &p) noexcept {
  // strlen reads no further than the text's end, which the comparison of
  // its bytes then may not pass.
  const std::size_t length = std::strlen(conv);
  if (length >= kKeyBytes) {
    p = parse_uncached(conv);
    return;
  }
  // The kept words go straight into p, whose type lets them, where they
  // fill it exactly.
  if constexpr (kParsedIsWords) {
    if (recall(conv, length, reinterpret_cast<unsigned char *>(&p)))
      return;
  } else {
    unsigned char words[8 * kParsedWords];
    if (recall(conv, length, words)) {
      std::memcpy(&p, words, sizeof p);
      return;
    }
  }
  p = parse_uncached(conv);
  remember(conv, length, p);
}

} // namespace valueio::detail
