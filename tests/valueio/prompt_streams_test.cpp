// SPDX-License-Identifier: MIT
// valueio_read and valueio_prompt: what they store, the status of every
// outcome, the size refusal, failing streams, and the echo.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace {

using valueio_test::file_contents;

// Fill byte for memory that a call must leave alone. GuardedVariable and the table in
// TextsAsTypedLines both set it beforehand and look for it afterwards, so a stray write shows up
// as a changed byte.
constexpr unsigned char kGuard = 0xA5;

// Compares stored values bit for bit. The template argument sets the width:
// bytes_of<std::int8_t>(7) is one byte, while a plain 7 would give the four bytes of an int. The
// explicit length keeps zero bytes in the string.
template <class T> std::string bytes_of(T value) {
  return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// The added zero byte counts in the string's size, so comparisons also check that the terminator
// was stored.
std::string text_bytes(const std::string &text) { return text + '\0'; }

// A file holding text, positioned at its start.
std::FILE *input_of(const std::string &text) {
  std::FILE *file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  // C requires repositioning between writing and reading the same stream. It also makes ftell
  // start at 0, which the tests use to measure how much input a call took. The caller closes the
  // file.
  std::rewind(file);
  return file;
}

// A variable at the very end of a readable page, so that any access past
// it faults, with guard bytes ahead of it.
class GuardedVariable {
public:
  // Must be no less than the largest size passed to at, here one more than the text buffer, or the
  // address would fall ahead of the guarded bytes.
  static constexpr std::size_t kRoom = 64;

  GuardedVariable() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *map =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<unsigned char *>(map);
    // Closes the second page, so a variable placed by at has its end exactly on the boundary. With
    // size 0 the address itself is already inaccessible.
    mprotect(base_ + page_, page_, PROT_NONE);
    room_ = base_ + page_ - kRoom;
    std::memset(room_, kGuard, kRoom);
  }
  ~GuardedVariable() { munmap(base_, 2 * page_); }
  // A copy would unmap the same two pages a second time.
  GuardedVariable(const GuardedVariable &) = delete;
  GuardedVariable &operator=(const GuardedVariable &) = delete;

  // The address of a variable of size bytes ending at the page's end.
  void *at(std::size_t size) { return room_ + kRoom - size; }
  // The variable's bytes, and whether every byte ahead of it is intact.
  std::string bytes(std::size_t size) {
    return std::string(reinterpret_cast<char *>(at(size)), size);
  }
  bool untouched_before(std::size_t size) const {
    // For an 8-byte variable this checks the 56 bytes ahead of it. Bytes past the variable need no
    // check, since touching them faults.
    for (std::size_t i = 0; i < kRoom - size; ++i)
      if (room_[i] != kGuard)
        return false;
    return true;
  }
  // With size 0 the check covers the whole room, the variable's own bytes included; this suits
  // calls that must store nothing.
  bool untouched() const { return untouched_before(0); }

private:
  std::size_t page_ = 0;
  unsigned char *base_ = nullptr;
  unsigned char *room_ = nullptr;
};

struct KindWidth {
  const char *conv;
  std::size_t width;
  std::string seven; // what "7" stores
};

// The size each conversion demands; width_of reads it too. For "c" the typed 7 is stored as the
// character '7', not as the number 7.
const KindWidth kWidths[] = {
    {"c", 1, "7"},
    {"s", VALUEIO_TEXT_BUFFER_SIZE, text_bytes("7")},
    {"hd", 1, bytes_of<std::int8_t>(7)},
    {"hu", 1, bytes_of<std::uint8_t>(7)},
    {"d", 2, bytes_of<std::int16_t>(7)},
    {"u", 2, bytes_of<std::uint16_t>(7)},
    {"ld", 4, bytes_of<std::int32_t>(7)},
    {"lu", 4, bytes_of<std::uint32_t>(7)},
    {"f", 4, bytes_of(7.0f)},
    {"lf", 8, bytes_of(7.0)},
};

TEST(SizeCheck, EveryKindRefusesAnyOtherSize) {
  for (const KindWidth &k : kWidths) {
    // One byte less and one more catch near misses, while 8 and the text buffer size are the right
    // sizes of other kinds. For one-byte kinds width - 1 is 0 again, which merely repeats a case.
    for (const std::size_t size : {std::size_t{0}, k.width - 1, k.width + 1, std::size_t{8},
                                   std::size_t{VALUEIO_TEXT_BUFFER_SIZE}}) {
      // 8 is the proper width for "lf" and the buffer size the proper one for "s", so those must
      // not be expected to fail.
      if (size == k.width)
        continue;
      GuardedVariable var;
      EXPECT_EQ(valueio_read("7", var.at(size), size, k.conv), VALUEIO_REFUSED)
          << k.conv << " size " << size;
      std::FILE *in = input_of("7\n");
      std::FILE *out = std::tmpfile();
      // Stream, label, default and unit are all acceptable here, which leaves the size as the sole
      // reason to refuse.
      EXPECT_EQ(valueio_prompt(in, out, "x", var.at(size), size, k.conv, 7, "in"), VALUEIO_REFUSED)
          << k.conv << " size " << size;
      // A refusal has to come before the prompt is written and before input is taken, so the line
      // is still there for the next call.
      EXPECT_EQ(std::ftell(in), 0) << k.conv << " size " << size;
      EXPECT_EQ(file_contents(out), "") << k.conv << " size " << size;
      EXPECT_TRUE(var.untouched()) << k.conv << " size " << size;
      std::fclose(in);
      std::fclose(out);
    }
  }
}

TEST(SizeCheck, TheKindsWidthStoresExactlyIt) {
  for (const KindWidth &k : kWidths) {
    // Separate variables, so that a correct store by one call cannot hide a missing store by the
    // other.
    GuardedVariable read_var, prompt_var;
    EXPECT_EQ(valueio_read("7", read_var.at(k.width), k.width, k.conv), 1) << k.conv;
    std::FILE *in = input_of("7\n");
    std::FILE *out = std::tmpfile();
    EXPECT_EQ(valueio_prompt(in, out, "x", prompt_var.at(k.width), k.width, k.conv, 0, ""),
              VALUEIO_TYPED)
        << k.conv;
    std::fclose(in);
    std::fclose(out);
    for (GuardedVariable *var : {&read_var, &prompt_var}) {
      EXPECT_TRUE(var->untouched_before(k.width)) << k.conv;
      // A text stores its characters and zero byte; the rest of the buffer stays.
      EXPECT_EQ(var->bytes(k.width).substr(0, k.seven.size()), k.seven) << k.conv;
    }
  }
}

TEST(SizeCheck, MacrosTakeTheVariablesOwnSize) {
  double t = 5;
  // The "lf s" conversion is not the kind of "lf": the double that "lf" accepts below is refused
  // here, before a text could run over its eight bytes.
  EXPECT_EQ(VALUEIO_READ("twenty-six letters of text", t, "lf s"), VALUEIO_REFUSED);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(VALUEIO_READ("1 3/16", t, "lf"), 1);
  EXPECT_EQ(t, 1.1875);
  std::int16_t n = 0;
  // "ld" needs four bytes and the variable has two; "d" matches it.
  EXPECT_EQ(VALUEIO_READ("12", n, "ld"), VALUEIO_REFUSED);
  EXPECT_EQ(VALUEIO_READ("12", n, "d"), 1);
  EXPECT_EQ(n, 12);
  char name[VALUEIO_TEXT_BUFFER_SIZE] = "";
  EXPECT_EQ(VALUEIO_READ("Ann", name, "s"), 1);
  EXPECT_STREQ(name, "Ann");
  char small[8] = "";
  // "Ann" and its zero byte would fit in eight bytes, but the size is checked against the full
  // text buffer, not against the text typed.
  EXPECT_EQ(VALUEIO_READ("Ann", small, "s"), VALUEIO_REFUSED);

  int status = 0;
  const std::string typed = valueio_test::capture_with_input(
      "3/16\n", [&] { status = VALUEIO_PROMPT("Time", t, "lf", 1.0, "s"); });
  EXPECT_EQ(status, VALUEIO_TYPED);
  EXPECT_EQ(typed, "Time [1 s] ? 3/16\n");
  EXPECT_EQ(t, 0.1875);
  // The refused prompt shows nothing, so neither label nor echo is captured, and t keeps the
  // 0.1875 stored by the call before.
  const std::string refused = valueio_test::capture_with_input(
      "twenty-six letters of text\n", [&] { status = VALUEIO_PROMPT("Time", t, "lf s", 1.0, ""); });
  EXPECT_EQ(status, VALUEIO_REFUSED);
  EXPECT_EQ(refused, "");
  EXPECT_EQ(t, 0.1875);
}

std::size_t width_of(const char *conv) {
  for (const KindWidth &k : kWidths)
    if (std::strcmp(k.conv, conv) == 0)
      return k.width;
  // A conversion missing from the table gets size 0, which valueio_read refuses for the kinds
  // tested above, so the row fails instead of writing with a guessed size.
  return 0;
}

struct ReadCase {
  const char *conv;
  std::string text;
  int result;
  std::string stored; // the variable's first bytes when result is 1
};

TEST(Read, TextsAsTypedLines) {
  // 61 digits, well over the 39 that count; the expected value is what strtod makes of the first
  // 39.
  const std::string long_digits = "1" + std::string(60, '2');
  // Integers keep the low bits of the number typed: 70000 - 65536 is 4464, 200 - 256 is -56, and
  // -1 as unsigned is 4294967295. Fractions are understood by the floating-point kinds, so "d"
  // reads 3/16 as 3. In -1-3/16 the sign covers both parts, giving -1.1875. A character is taken
  // as it stands, even a space. A carriage return at the end of the line is dropped, but one
  // inside a text is kept.
  const ReadCase cases[] = {
      {"lf", "3/16", 1, bytes_of(0.1875)},
      {"lf", "  1 3/16 in", 1, bytes_of(1.1875)},
      {"lf", "-1-3/16", 1, bytes_of(-1.1875)},
      {"f", "1/3", 1, bytes_of(0.3333333432674408f)},
      {"lf", "3/0", 0, ""},
      {"lf", "abc", 0, ""},
      {"lf", "", 0, ""},
      {"lf", "2.5\n9", 1, bytes_of(2.5)},
      {"lf", "\n9", 0, ""},
      {"lf", "5\r", 1, bytes_of(5.0)},
      // Only the first 39 characters count.
      {"lf", long_digits, 1, bytes_of(std::strtod(long_digits.substr(0, 39).c_str(), nullptr))},
      {"d", "12abc", 1, bytes_of<std::int16_t>(12)},
      {"d", "3/16", 1, bytes_of<std::int16_t>(3)},
      {"u", "70000", 1, bytes_of<std::uint16_t>(4464)},
      {"hd", "200", 1, bytes_of<std::int8_t>(-56)},
      {"lu", "-1", 1, bytes_of<std::uint32_t>(4294967295)},
      {"d", "x", 0, ""},
      {"c", " x", 1, " "},
      {"c", "", 0, ""},
      {"c", "\r", 0, ""},
      {"s", " two words ", 1, text_bytes(" two words ")},
      {"s", "a\rb\r\n", 1, text_bytes("a\rb")},
      {"s", std::string(50, 'q'), 1, text_bytes(std::string(VALUEIO_LINE_MAX, 'q'))},
      {"s", "", 0, ""},
      {"s", "\nname", 0, ""},
  };
  for (const ReadCase &c : cases) {
    unsigned char var[VALUEIO_TEXT_BUFFER_SIZE];
    // Filled anew for each row, so a result of 0 can be checked against the whole buffer: a text
    // without a value must leave every byte as it was.
    std::memset(var, kGuard, sizeof var);
    EXPECT_EQ(valueio_read(c.text.c_str(), var, width_of(c.conv), c.conv), c.result)
        << c.conv << " \"" << c.text << '"';
    const std::string untouched(sizeof var, static_cast<char>(kGuard));
    const std::string got(reinterpret_cast<char *>(var), sizeof var);
    if (c.result == 1)
      EXPECT_EQ(got.substr(0, c.stored.size()), c.stored) << c.conv << " \"" << c.text << '"';
    else
      EXPECT_EQ(got, untouched) << c.conv << " \"" << c.text << '"';
  }
}

// A text whose last readable byte ends a page, the page after it without
// access: reading any character past the text faults.
class TextBeforeAGuard {
public:
  explicit TextBeforeAGuard(const std::string &text) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *map =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<char *>(map);
    mprotect(base_ + page_, page_, PROT_NONE);
    text_ = base_ + page_ - text.size();
    std::memcpy(text_, text.data(), text.size());
  }
  ~TextBeforeAGuard() { munmap(base_, 2 * page_); }
  TextBeforeAGuard(const TextBeforeAGuard &) = delete;
  TextBeforeAGuard &operator=(const TextBeforeAGuard &) = delete;
  const char *text() const { return text_; }

private:
  std::size_t page_ = 0;
  char *base_ = nullptr;
  char *text_ = nullptr;
};

// Of a line longer than VALUEIO_LINE_MAX characters only those count, and
// valueio_read looks at no other: each text below holds just them, with
// neither a newline nor a zero byte, before memory that faults when read.
// What it reads is what it reads from those characters alone, ended by a
// zero byte. Only a carriage return as the last of them needs the next
// character, which tells whether it ends the line.
TEST(Read, LooksAtNoCharacterBeyondTheLine) {
  const std::size_t n = VALUEIO_LINE_MAX;
  std::vector<std::string> texts = {
      "1" + std::string(n - 1, '5'),        // digits to the cut
      "1" + std::string(n - 1, ' '),        // one digit, blanks to the cut
      std::string(n, ' '),                  // blanks alone
      std::string(n - 1, ' ') + "7",        // a digit at the cut
      std::string(n - 2, ' ') + "1e",       // an exponent cut off
      std::string(n - 4, ' ') + "1e+5",     // an exponent at the cut
      std::string(n - 4, ' ') + "-0.5",     // a fraction of a decimal at the cut
      "2.5e-3" + std::string(n - 6, 'x'),   // what follows the number runs on
      "1 3/16" + std::string(n - 6, ' '),   // a fraction, then blanks
      std::string(n - 5, ' ') + "1 3/1",    // a fraction cut
      "1,234,567" + std::string(n - 9, '0') // a grouped number running on
  };
  // A number starting anywhere in the line and running to the cut: its
  // digits, its point and its exponent each reach the last character
  // somewhere.
  for (std::size_t blanks = 0; blanks < n; ++blanks)
    for (const std::string number :
         {"-1234567.890123456789012345678901234567", "0.00000000000000000000000000000000000001",
          "3.5e-0000000000000000000000000000000000017"})
      texts.push_back((std::string(blanks, ' ') + number).substr(0, n));
  for (const std::string &text : texts) {
    ASSERT_EQ(text.size(), n);
    const TextBeforeAGuard guarded(text);
    for (const KindWidth &k : kWidths) {
      unsigned char var[VALUEIO_TEXT_BUFFER_SIZE];
      unsigned char expected[VALUEIO_TEXT_BUFFER_SIZE];
      std::memset(var, kGuard, sizeof var);
      std::memset(expected, kGuard, sizeof expected);
      const int status = valueio_read(guarded.text(), var, k.width, k.conv);
      EXPECT_EQ(status, valueio_read(text.c_str(), expected, k.width, k.conv))
          << k.conv << " \"" << text << '"';
      EXPECT_EQ(std::memcmp(var, expected, sizeof var), 0) << k.conv << " \"" << text << '"';
    }
  }
  // A carriage return as the last character that counts: the next one,
  // and no other, tells whether the line ends there.
  for (const char next : {'x', '\n'}) {
    const TextBeforeAGuard guarded(std::string(n - 1, 'a') + "\r" + next);
    char var[VALUEIO_TEXT_BUFFER_SIZE];
    ASSERT_EQ(valueio_read(guarded.text(), var, sizeof var, "s"), 1);
    EXPECT_EQ(std::string(var), std::string(n - 1, 'a') + (next == 'x' ? "\r" : ""));
  }
}

TEST(Read, RefusesWhatItCannotRead) {
  // The same variable serves all the calls, so the final comparison with 5 shows that none of them
  // stored anything.
  double v = 5;
  EXPECT_EQ(valueio_read(nullptr, &v, sizeof v, "lf"), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_read("1", nullptr, sizeof v, "lf"), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_read("1", &v, sizeof v, nullptr), VALUEIO_REFUSED);
  // Refused without cf's error line: the new calls print nothing.
  const std::string out = valueio_test::capture_output(
      [&] { EXPECT_EQ(valueio_read("1", &v, sizeof v, "x"), VALUEIO_REFUSED); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(v, 5);
}

struct StatusCase {
  const char *name;
  std::string input;
  int status;
  // The variable's value after the call; for an outcome other than typed, that is the default.
  double stored;
  std::string screen;
};

TEST(PromptStreams, StatusOfEveryOutcome) {
  // One character is enough to make a line: a lone space without a newline is DEFAULT, while no
  // input at all is END. Both store the default. The echo ends with a newline even if the input
  // had none, and leaves out the carriage return.
  const StatusCase cases[] = {
      {"typed", "2.5\n", VALUEIO_TYPED, 2.5, "x [1 in] ? 2.5\n"},
      {"fraction", "1-3/16 in\n", VALUEIO_TYPED, 1.1875, "x [1 in] ? 1-3/16 in\n"},
      {"enter", "\n", VALUEIO_DEFAULT, 1, "x [1 in] ? \n"},
      {"no number", "abc\n", VALUEIO_DEFAULT, 1, "x [1 in] ? abc\n"},
      {"zero denominator", "3/0\n", VALUEIO_DEFAULT, 1, "x [1 in] ? 3/0\n"},
      {"carriage return", "5\r\n", VALUEIO_TYPED, 5, "x [1 in] ? 5\n"},
      {"end of input", "", VALUEIO_END, 1, "x [1 in] ? \n"},
      {"last line unended", "4", VALUEIO_TYPED, 4, "x [1 in] ? 4\n"},
      {"blank last line unended", " ", VALUEIO_DEFAULT, 1, "x [1 in] ?  \n"},
  };
  for (const StatusCase &c : cases) {
    std::FILE *in = input_of(c.input);
    std::FILE *out = std::tmpfile();
    // Differs from both the default and the typed values, so a call that stored nothing would be
    // noticed.
    double v = -99;
    EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "lf", 1.0, "in"), c.status) << c.name;
    EXPECT_EQ(v, c.stored) << c.name;
    EXPECT_EQ(file_contents(out), c.screen) << c.name;
    std::fclose(in);
    std::fclose(out);
  }
}

TEST(PromptStreams, EndOfInputStaysTheEnd) {
  std::FILE *in = input_of("4");
  std::FILE *out = std::tmpfile();
  double v = 0;
  // The end of the file is met while this line is read, yet the 4 counts as typed; END is reported
  // by the next call, which finds nothing and stores its own default.
  EXPECT_EQ(valueio_prompt(in, out, "a", &v, sizeof v, "lf", 1.0, ""), VALUEIO_TYPED);
  EXPECT_EQ(valueio_prompt(in, out, "b", &v, sizeof v, "lf", 2.0, ""), VALUEIO_END);
  EXPECT_EQ(v, 2.0);
  EXPECT_EQ(file_contents(out), "a [1] ? 4\nb [2] ? \n");
  std::fclose(in);
  std::fclose(out);
}

TEST(PromptStreams, TextStatuses) {
  const struct {
    const char *input;
    int status;
    const char *text;
  } cases[] = {
      {"name\n", VALUEIO_TYPED, "name"},
      {"\n", VALUEIO_DEFAULT, "abc"},
      {"", VALUEIO_END, "abc"},
  };
  for (const auto &c : cases) {
    std::FILE *in = input_of(c.input);
    std::FILE *out = std::tmpfile();
    // For a text the default is what the buffer already holds, so "abc" stands in the brackets and
    // survives Enter and end of input. The numeric default and the unit do not appear on screen.
    char buffer[VALUEIO_TEXT_BUFFER_SIZE] = "abc";
    EXPECT_EQ(valueio_prompt(in, out, "n", buffer, sizeof buffer, "s", 0, "ignored"), c.status)
        << c.input;
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(file_contents(out), std::string("n [abc] ? ") + c.input + (*c.input ? "" : "\n"));
    std::fclose(in);
    std::fclose(out);
  }
}

TEST(PromptStreams, RefusalWritesAndReadsNothing) {
  const std::string unit35(VALUEIO_UNIT_MAX + 1, 'u');
  // All the refused calls share these streams, so the one check of position and output further
  // down covers them together.
  std::FILE *in = input_of("5\n");
  std::FILE *out = std::tmpfile();
  double v = 8;
  char c = 'k';
  float f = 3;
  EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "x", 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, nullptr, 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(in, out, "x", nullptr, sizeof v, "lf", 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(nullptr, out, "x", &v, sizeof v, "lf", 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(in, nullptr, "x", &v, sizeof v, "lf", 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "lf", 1, unit35.c_str()), VALUEIO_REFUSED);
  // Defaults that vpr refuses to print with the conversion.
  EXPECT_EQ(valueio_prompt(in, out, "x", &c, sizeof c, "lf cm", 65, ""), VALUEIO_REFUSED);
  EXPECT_EQ(valueio_prompt(in, out, "x", &f, sizeof f, "%d deg", 1, ""), VALUEIO_REFUSED);
  EXPECT_EQ(std::ftell(in), 0);
  EXPECT_EQ(file_contents(out), "");
  EXPECT_EQ(v, 8);
  EXPECT_EQ(c, 'k');
  EXPECT_EQ(f, 3);
  // The longest unit and a text kind's unit of any length are no reason.
  const std::string unit(VALUEIO_UNIT_MAX, 'u');
  // Reads the 5 that the refused calls left in place. A null label prints as an empty one, which
  // is why the output begins with a space.
  EXPECT_EQ(valueio_prompt(in, out, nullptr, &v, sizeof v, "lf", 1, unit.c_str()), VALUEIO_TYPED);
  EXPECT_EQ(file_contents(out), " [1 " + unit + "] ? 5\n");
  std::fclose(in);
  std::fclose(out);
}

TEST(PromptStreams, VinKeepsItsErrorLines) {
  char c = 'k';
  // The first vin gives up without reading, so the line "y" is left for the second, which stores
  // it as a character despite the "lf" in its conversion.
  const std::string out = valueio_test::capture_with_input("y\n", [&] {
    vin("a", &c, "x", 1.0, "");
    vin("b", &c, "lf cm", 65, "");
  });
  // vin shows the printer's error line where the default would stand, and
  // still reads the line.
  EXPECT_EQ(out, "a [cf ERROR\nVIN ERROR\nb [vpr ERROR\n] ? y\n");
  EXPECT_EQ(c, 'y');
}

// A stream whose writes succeed for its first allowed bytes and then fail;
// unbuffered, or with a buffer larger than the echo's cap.
struct Limited {
  std::size_t allowed;
  bool buffered;
  std::string written;
  // Used by the stream until it is closed, so this object must outlive the fclose. Its size keeps
  // the stream from flushing by itself before the echo reaches its cap.
  char buffer[4 * VALUEIO_ECHO_MAX];
};

std::FILE *limited_stream(Limited &limit) {
  cookie_io_functions_t io{};
  io.write = [](void *cookie, const char *data, std::size_t size) -> ssize_t {
    auto &l = *static_cast<Limited *>(cookie);
    if (l.written.size() + size > l.allowed)
      return -1;
    l.written.append(data, size);
    return static_cast<ssize_t>(size);
  };
  // The stream holds a pointer to limit and may still write through it on closing. The buffering
  // mode has to be set before the first output, which is why it follows at once.
  std::FILE *stream = fopencookie(&limit, "w", io);
  if (limit.buffered)
    std::setvbuf(stream, limit.buffer, _IOFBF, sizeof limit.buffer);
  else
    std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

TEST(PromptStreams, FailedWriteStopsAtOnce) {
  const std::string prompt = "x [1 in] ? ";
  const std::string long_line = std::string(20000, 'a') + "\n5\n";
  struct Case {
    const char *name;
    std::size_t allowed;
    bool buffered;
    long read; // characters of the input taken
  };
  // The prompt is 11 characters long. With 111 allowed and no buffer, 100 echoed characters get
  // through and the 101st fails after it has been read, hence 101. With a buffer and 11 allowed,
  // the prompt's flush succeeds and the echo collects unseen until the flush at the cap.
  const Case cases[] = {
      {"the prompt fails", 3, false, 0},
      {"the prompt's flush fails", 3, true, 0},
      {"the echo fails", prompt.size() + 100, false, 101},
      // Buffered, the failure shows when the echo stops at its cap.
      {"the flush at the cap fails", prompt.size(), true, VALUEIO_ECHO_MAX},
  };
  for (const Case &c : cases) {
    auto limit = std::make_unique<Limited>();
    limit->allowed = c.allowed;
    limit->buffered = c.buffered;
    std::FILE *out = limited_stream(*limit);
    std::FILE *in = input_of(long_line);
    double v = -99;
    EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "lf", 1, "in"), VALUEIO_IO_ERROR)
        << c.name;
    // An output failure still leaves the default in the variable, not the -99 it held before.
    EXPECT_EQ(v, 1) << c.name;
    // Shows that reading stops at the failure and does not run on to the end of the long line.
    EXPECT_EQ(std::ftell(in), c.read) << c.name;
    EXPECT_NE(std::ferror(out), 0) << c.name;
    std::fclose(in);
    std::fclose(out);
  }
  // Buffered output to a full device fails at the prompt's flush.
  std::FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE *in = input_of("7\n");
  double v = -99;
  EXPECT_EQ(valueio_prompt(in, full, "x", &v, sizeof v, "lf", 1, ""), VALUEIO_IO_ERROR);
  EXPECT_EQ(v, 1);
  // The prompt could not be shown, so no answer may be taken: the 7 stays unread.
  EXPECT_EQ(std::ftell(in), 0);
  std::fclose(in);
  std::fclose(full);
}

TEST(PromptStreams, ReadErrorIsNotTheEnd) {
  std::FILE *in = std::fopen(".", "r"); // a directory: reading it fails with EISDIR
  ASSERT_NE(in, nullptr);
  std::FILE *out = std::tmpfile();
  double v = -99;
  EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "lf", 1, ""), VALUEIO_IO_ERROR);
  EXPECT_EQ(v, 1);
  EXPECT_NE(std::ferror(in), 0);
  // The newline is still written after the failed read, as it is at the end of input, so later
  // output starts on a line of its own.
  EXPECT_EQ(file_contents(out), "x [1] ? \n");
  std::fclose(in);
  std::fclose(out);
}

// Does nothing, but has to exist: SIGUSR1 would end the process by default, and an ignored signal
// would not interrupt the read.
void on_signal(int) {}

TEST(PromptStreams, InterruptedReadGoesOn) {
  struct sigaction action {};
  action.sa_handler = on_signal; // no SA_RESTART: a blocked read fails with EINTR
  struct sigaction saved {};
  sigaction(SIGUSR1, &action, &saved);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE *in = fdopen(fds[0], "r");
  std::FILE *out = std::tmpfile();
  double v = -99;
  int status = 0;
  std::atomic<bool> done{false};
  std::thread asking([&] {
    status = valueio_prompt(in, out, "x", &v, sizeof v, "lf", 1, "");
    done = true;
  });
  // Signals while the read waits, first for the line's first character,
  // then for the rest of a line too long to count; none may end the
  // prompt.
  auto interrupt = [&] {
    for (int i = 0; i < 20; ++i) {
      pthread_kill(asking.native_handle(), SIGUSR1);
      usleep(5000);
    }
  };
  interrupt();
  EXPECT_FALSE(done);
  const std::string start = "4" + std::string(2 * VALUEIO_ECHO_MAX, ' ');
  ASSERT_EQ(write(fds[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  interrupt();
  EXPECT_FALSE(done);
  ASSERT_EQ(write(fds[1], "  \n", 3), 3);
  asking.join();
  EXPECT_EQ(status, VALUEIO_TYPED);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(std::ferror(in), 0);
  sigaction(SIGUSR1, &saved, nullptr);
  close(fds[1]);
  std::fclose(in);
  std::fclose(out);
}

// The rest of a long line is read and dropped in bulk: wherever its
// newline falls (around the buffers it is read in), however many zero
// bytes and carriage returns it holds, the next line is the one after
// that newline, and the input stands right after it.
TEST(PromptStreams, TheRestOfALongLineIsDropped) {
  std::string noisy;
  for (int i = 0; noisy.size() < 3 * VALUEIO_ECHO_MAX; ++i)
    noisy += std::string(1, '\0') + "\r" + std::string(static_cast<std::size_t>(i % 7), 'z');
  const std::string rests[] = {std::string(4094, 'r'),    std::string(4095, 'r'),
                               std::string(4096, 'r'),    std::string(4097, 'r'),
                               std::string(1 << 20, 'r'), noisy};
  for (const std::string &rest : rests) {
    const std::string line = "25" + std::string(VALUEIO_ECHO_MAX, ' ') + rest;
    std::FILE *in = input_of(line + "\n3\n");
    std::FILE *out = std::tmpfile();
    double first = 0, second = 0;
    EXPECT_EQ(valueio_prompt(in, out, "a", &first, sizeof first, "lf", 1, ""), VALUEIO_TYPED);
    EXPECT_EQ(std::ftell(in), static_cast<long>(line.size() + 1)) << rest.size();
    EXPECT_EQ(valueio_prompt(in, out, "b", &second, sizeof second, "lf", 1, ""), VALUEIO_TYPED);
    EXPECT_EQ(first, 25);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(file_contents(out), "a [1] ? " + line.substr(0, VALUEIO_ECHO_MAX) + "\nb [1] ? 3\n");
    std::fclose(in);
    std::fclose(out);
  }
  // A long last line without a newline: the input's end ends it.
  std::FILE *in = input_of("4" + std::string(3 * VALUEIO_ECHO_MAX, 'r'));
  std::FILE *out = std::tmpfile();
  double v = 0;
  EXPECT_EQ(valueio_prompt(in, out, "a", &v, sizeof v, "lf", 1, ""), VALUEIO_TYPED);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(valueio_prompt(in, out, "b", &v, sizeof v, "lf", 1, ""), VALUEIO_END);
  std::fclose(in);
  std::fclose(out);
}

TEST(PromptStreams, EchoIsCappedAndTheRestDiscarded) {
  // Three times the cap, so most of the line is read without being shown. If that rest were left
  // in the stream, the second prompt would take it instead of the 2.
  const std::string line(3 * VALUEIO_ECHO_MAX, '7');
  std::FILE *in = input_of(line + "\n2\n");
  std::FILE *out = std::tmpfile();
  double first = 0, second = 0;
  EXPECT_EQ(valueio_prompt(in, out, "a", &first, sizeof first, "lf", 1, ""), VALUEIO_TYPED);
  EXPECT_EQ(valueio_prompt(in, out, "b", &second, sizeof second, "lf", 1, ""), VALUEIO_TYPED);
  EXPECT_EQ(file_contents(out), "a [1] ? " + line.substr(0, VALUEIO_ECHO_MAX) + "\nb [1] ? 2\n");
  // The echo and the value have different limits: the screen shows VALUEIO_ECHO_MAX digits, while
  // the number comes from the first VALUEIO_LINE_MAX.
  EXPECT_EQ(first, std::strtod(line.substr(0, VALUEIO_LINE_MAX).c_str(), nullptr));
  EXPECT_EQ(second, 2);
  std::fclose(in);
  std::fclose(out);
}

} // namespace
