// SPDX-License-Identifier: MIT
// The longest label that valueio_format and valueio_print take is
// VALUEIO_LABEL_MAX, exactly: a label of that many characters is printed
// and counted, one more is refused. Such a label takes 2 GiB; it is the
// same 16 MiB of memory mapped again and again, so that it costs neither
// that memory nor the time to fill it.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

// Large enough that reading the label goes at the speed of memory: with
// chunks of 2 MiB or less it runs twenty times slower.
constexpr std::size_t kChunk = std::size_t{16} << 20;

// A text of 'a' that holds at least VALUEIO_LABEL_MAX + 1 characters before
// its last page, whose end can be put at any length from there on.
class HugeLabel {
public:
  HugeLabel() {
    const std::size_t wanted = static_cast<std::size_t>(VALUEIO_LABEL_MAX) + 2;
    size_ = (wanted + kChunk - 1) / kChunk * kChunk;
    const int file = memfd_create("label", 0);
    if (file < 0 || ftruncate(file, static_cast<off_t>(kChunk)) != 0)
      return;
    void *chunk = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (chunk == MAP_FAILED)
      return;
    std::memset(chunk, 'a', kChunk);
    munmap(chunk, kChunk);
    void *area = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
      return;
    text_ = static_cast<char *>(area);
    // Every chunk shares the file's pages; the last is a private copy, so
    // that the end can be written there.
    for (std::size_t at = 0; at < size_; at += kChunk) {
      const int sharing = at + kChunk < size_ ? MAP_SHARED : MAP_PRIVATE;
      if (mmap(text_ + at, kChunk, PROT_READ | (sharing == MAP_PRIVATE ? PROT_WRITE : 0),
               sharing | MAP_FIXED, file, 0) == MAP_FAILED) {
        close(file);
        return;
      }
    }
    close(file);
    ok_ = true;
  }
  ~HugeLabel() {
    if (text_ != nullptr)
      munmap(text_, size_);
  }
  HugeLabel(const HugeLabel &) = delete;
  HugeLabel &operator=(const HugeLabel &) = delete;

  bool ok() const { return ok_; }
  // The label, length characters long (from VALUEIO_LABEL_MAX - 1 up).
  const char *of_length(std::size_t length) {
    if (end_ != 0)
      text_[end_] = 'a';
    text_[length] = '\0';
    end_ = length;
    return text_;
  }

private:
  char *text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t end_ = 0;
  bool ok_ = false;
};

// A stream that counts the bytes written to it, and keeps the first 8 and
// the last 518.
struct Received {
  static constexpr std::size_t kLast = 518;
  std::size_t count = 0;
  std::string first;
  std::string last;

  std::FILE *open() {
    cookie_io_functions_t calls{};
    calls.write = [](void *cookie, const char *data, std::size_t size) -> ssize_t {
      auto &self = *static_cast<Received *>(cookie);
      if (self.first.size() < 8)
        self.first.append(data, std::min(size, 8 - self.first.size()));
      const std::size_t tail = std::min(size, kLast);
      self.last.append(data + size - tail, tail);
      if (self.last.size() > kLast)
        self.last.erase(0, self.last.size() - kLast);
      self.count += size;
      return static_cast<ssize_t>(size);
    };
    return fopencookie(this, "w", calls);
  }
};

TEST(LabelLimit, TakenUpToTheLimitAndRefusedBeyond) {
  static_assert(VALUEIO_LABEL_MAX == INT_MAX - 3 - 512);
  HugeLabel label;
  ASSERT_TRUE(label.ok());
  const auto limit = static_cast<std::size_t>(VALUEIO_LABEL_MAX);
  const std::int16_t value = 7;
  // The longest value text: with the label and " = " the count is then
  // INT_MAX less the newline that a text may still add.
  const char *conv = "%511d";
  const int longest = INT_MAX - 1;
  EXPECT_EQ(valueio_format(nullptr, 0, label.of_length(limit), &value, conv), longest);
  EXPECT_EQ(valueio_format(nullptr, 0, label.of_length(limit + 1), &value, "d"), VALUEIO_REFUSED);

  // The same for a stream, which counts what reaches it and keeps its
  // first and last bytes, without reading the rest.
  Received received;
  std::FILE *stream = received.open();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(valueio_print(stream, label.of_length(limit), &value, conv), longest);
  EXPECT_EQ(valueio_print(stream, label.of_length(limit + 1), &value, "d"), VALUEIO_REFUSED);
  std::fclose(stream);
  EXPECT_EQ(received.count, static_cast<std::size_t>(longest));
  EXPECT_EQ(received.first, "aaaaaaaa");
  EXPECT_EQ(received.last, "aaaa = " + std::string(510, ' ') + "7");
}

} // namespace
