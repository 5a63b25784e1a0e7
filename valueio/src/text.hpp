// SPDX-License-Identifier: MIT
// Small text helpers shared by the library: C-locale character classes and
// a bounded writer that records overflow instead of writing past its end.
#pragma once

#include <cstddef>
#include <cstring>

namespace valueio::detail {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The white space that a C-locale scanf skips.
constexpr bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char to_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A text that is not necessarily NUL-terminated.
struct Span {
  const char *data = nullptr;
  std::size_t size = 0;
};

// Writes into a fixed array and keeps it NUL-terminated. Once anything does
// not fit, ok() turns false and the contents are no longer meaningful.
class TextWriter {
public:
  TextWriter(char *data, std::size_t capacity) noexcept : data_(data), capacity_(capacity) {
    data_[0] = '\0';
  }

  void put(char c) noexcept {
    if (length_ + 1 >= capacity_) {
      overflow_ = true;
      return;
    }
    data_[length_++] = c;
    data_[length_] = '\0';
  }
  void put(char c, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count && !overflow_; ++i)
      put(c);
  }
  void append(Span text) noexcept {
    if (overflow_ || text.size >= capacity_ - length_) {
      overflow_ = true;
      return;
    }
    std::memcpy(data_ + length_, text.data, text.size);
    length_ += text.size;
    data_[length_] = '\0';
  }
  void append(const char *text) noexcept { append(Span{text, std::strlen(text)}); }

  // Room left for direct writes (such as std::to_chars), excluding the NUL.
  char *end() noexcept { return data_ + length_; }
  char *limit() noexcept { return data_ + capacity_ - 1; }
  void commit(char *new_end) noexcept {
    length_ = static_cast<std::size_t>(new_end - data_);
    data_[length_] = '\0';
  }
  void fail() noexcept { overflow_ = true; }
  void truncate(std::size_t length) noexcept {
    length_ = length;
    data_[length_] = '\0';
  }

  bool ok() const noexcept { return !overflow_; }
  std::size_t length() const noexcept { return length_; }
  char *data() noexcept { return data_; }

private:
  char *data_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool overflow_ = false;
};

} // namespace valueio::detail
