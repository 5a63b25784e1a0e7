// SPDX-License-Identifier: MIT
// A conversion text is read once and what is found is kept for the next
// call with the same text. What is kept must never show: every text prints
// as printf prints it, however often and in whatever order the texts come,
// when a text is changed in place at the same address, and when threads
// print different texts at once. The texts here are those whose output
// printf gives too: 'f' of values below 1000 and integers below 1000 in
// magnitude, where no digit grouping or engineering notation applies.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

// A value in the type that a text's letters ask for.
struct Sample {
  enum class Type { Single, Double, I8, U8, I16, U16, I32, U32 } type;
  double real = 0;
  long integer = 0;
};

// What valueio_format gives for the text at conv, without a label.
std::string formatted(const char *conv, const Sample &s) {
  char text[VALUEIO_VALUE_TEXT_MAX + 2];
  auto format = [&](const auto &x) { return valueio_format(text, sizeof text, "", &x, conv); };
  int result = -1;
  switch (s.type) {
  case Sample::Type::Single: result = format(static_cast<float>(s.real)); break;
  case Sample::Type::Double: result = format(s.real); break;
  case Sample::Type::I8: result = format(static_cast<std::int8_t>(s.integer)); break;
  case Sample::Type::U8: result = format(static_cast<std::uint8_t>(s.integer)); break;
  case Sample::Type::I16: result = format(static_cast<std::int16_t>(s.integer)); break;
  case Sample::Type::U16: result = format(static_cast<std::uint16_t>(s.integer)); break;
  case Sample::Type::I32: result = format(static_cast<std::int32_t>(s.integer)); break;
  case Sample::Type::U32: result = format(static_cast<std::uint32_t>(s.integer)); break;
  }
  // The count too, which shows a NUL that the text would hide.
  if (result < 0 || static_cast<std::size_t>(result) >= sizeof text)
    return "refused";
  return std::string(text, static_cast<std::size_t>(result));
}

// printf's text of the same value by the same format.
std::string printed_by_printf(const char *format, const Sample &s) {
  char text[200];
  switch (s.type) {
  case Sample::Type::Single: // widened, as printf takes a float
    std::snprintf(text, sizeof text, format, static_cast<double>(static_cast<float>(s.real)));
    break;
  case Sample::Type::Double: std::snprintf(text, sizeof text, format, s.real); break;
  case Sample::Type::I32:
  case Sample::Type::U32: std::snprintf(text, sizeof text, format, s.integer); break;
  default: std::snprintf(text, sizeof text, format, static_cast<int>(s.integer)); break;
  }
  return text;
}

// A '%' text of one conversion, of at most VALUEIO_FORMAT_MAX characters,
// and the type of value it takes.
struct Text {
  std::string conv;
  Sample::Type type;
};

Text random_text(std::mt19937_64 &random) {
  auto pick = [&random](std::initializer_list<const char *> choices) {
    return std::string(choices.begin()[random() % choices.size()]);
  };
  const std::string around = pick({"", "x=", "[", "ab "});
  const std::string after = pick({"", "\n", "]", " mm\n"});
  const std::string flags = pick({"", "-"});
  const std::string width = pick({"", "1", "6", "11"});
  if (random() % 2 == 0) {
    const std::string size = pick({"", "l"});
    const std::string conv = around + "%" + flags + width + pick({"", ".0", ".2", ".5"}) + size +
                             pick({"f", "F"}) + after;
    return {conv, size == "l" ? Sample::Type::Double : Sample::Type::Single};
  }
  const std::string size = pick({"", "h", "l"});
  const std::string letter = pick({"d", "i", "u"});
  const bool is_unsigned = letter == "u";
  const Sample::Type type = size == "h"   ? (is_unsigned ? Sample::Type::U8 : Sample::Type::I8)
                            : size == "l" ? (is_unsigned ? Sample::Type::U32 : Sample::Type::I32)
                                          : (is_unsigned ? Sample::Type::U16 : Sample::Type::I16);
  return {around + "%" + flags + width + size + letter + after, type};
}

// A value of the type, within the range where printf's text is the
// library's: below 1000 in magnitude, and in range for the type.
Sample random_sample(std::mt19937_64 &random, Sample::Type type) {
  Sample s{type};
  switch (type) {
  case Sample::Type::Single:
  case Sample::Type::Double: {
    // Below 999, so that no rounding reaches 1000 and its comma.
    do {
      const int digits = 1 + static_cast<int>(random() % 9);
      char text[40];
      std::snprintf(text, sizeof text, "%.*g", digits,
                    std::uniform_real_distribution<double>(0, 999)(random));
      s.real = std::strtod(text, nullptr);
    } while (s.real >= 999);
    break;
  }
  case Sample::Type::I8: s.integer = static_cast<long>(random() % 256) - 128; break;
  case Sample::Type::U8: s.integer = static_cast<long>(random() % 256); break;
  case Sample::Type::U16:
  case Sample::Type::U32: s.integer = static_cast<long>(random() % 1000); break;
  default: s.integer = static_cast<long>(random() % 1999) - 999; break;
  }
  return s;
}

// Room for one text, at an address of its own.
using Room = std::array<char, VALUEIO_FORMAT_MAX + 1>;

void put(Room &room, const std::string &text) {
  ASSERT_LT(text.size(), room.size());
  std::memcpy(room.data(), text.c_str(), text.size() + 1);
}

// Many texts, each at its own address, printed again and again in a fresh
// order each round: far more texts than any small table holds, so that
// they keep replacing one another.
TEST(ConversionReuse, EveryTextPrintsAsPrintfInAnyOrder) {
  std::mt19937_64 random(20270104);
  constexpr std::size_t kTexts = 400;
  std::vector<Text> texts;
  std::vector<Room> rooms(kTexts);
  for (std::size_t i = 0; i < kTexts; ++i) {
    texts.push_back(random_text(random));
    put(rooms[i], texts[i].conv);
  }
  std::vector<std::size_t> order(kTexts * 3);
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i % kTexts;
  int mismatches = 0;
  for (int round = 0; round < 4; ++round) {
    std::shuffle(order.begin(), order.end(), random);
    for (const std::size_t i : order) {
      const Sample s = random_sample(random, texts[i].type);
      const std::string expected = printed_by_printf(texts[i].conv.c_str(), s);
      const std::string got = formatted(rooms[i].data(), s);
      if (got != expected && ++mismatches <= 5)
        ADD_FAILURE() << '"' << texts[i].conv << "\" of " << s.real << ' ' << s.integer
                      << ": got \"" << got << "\", printf gives \"" << expected << '"';
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// One text changed in place at every length a printed text can have: the
// conversion moved to every place within it, then a digit of its width or
// precision changed at each place, then the text cut short. Whether a
// change falls at the start, the middle or the end of the text, it prints
// as the new text does.
TEST(ConversionReuse, ATextChangedInPlaceIsReadAgain) {
  const Sample value{Sample::Type::Double, 12.375};
  Room room{};
  const std::string conversion = "%5.1lf";
  const std::size_t digits_at[] = {1, 3}; // the width's and the precision's
  for (std::size_t length = conversion.size(); length <= VALUEIO_FORMAT_MAX; ++length) {
    const std::size_t around = length - conversion.size();
    for (std::size_t before = 0; before <= around; ++before) {
      const std::string base =
          std::string(before, 'a') + conversion + std::string(around - before, 'a');
      put(room, base);
      EXPECT_EQ(formatted(room.data(), value), printed_by_printf(base.c_str(), value)) << base;
      for (const std::size_t digit_at : digits_at) {
        for (const char digit : {'7', '0'}) {
          std::string changed = base;
          const std::size_t at = before + digit_at;
          changed[at] = digit;
          room[at] = digit;
          EXPECT_EQ(formatted(room.data(), value), printed_by_printf(changed.c_str(), value))
              << changed;
          room[at] = base[at];
          EXPECT_EQ(formatted(room.data(), value), printed_by_printf(base.c_str(), value))
              << base << ", changed back";
        }
      }
      for (std::size_t end = length; end-- > before + conversion.size();) {
        put(room, base);
        room[end] = '\0';
        const std::string cut = base.substr(0, end);
        EXPECT_EQ(formatted(room.data(), value), printed_by_printf(cut.c_str(), value))
            << base << " cut to " << end;
      }
    }
  }
}

// Changes that keep the letters but not the shape, or that change the
// kind, the length or the way the text is printed, each at the same
// address as the text before it.
TEST(ConversionReuse, EachChangeOfShapeOrKindShows) {
  const struct {
    const char *conv;
    Sample value;
  } steps[] = {
      {"%8.2lf\n", {Sample::Type::Double, 3.14159}},
      {"%8.3lf\n", {Sample::Type::Double, 3.14159}},  // precision
      {"%9.3lf\n", {Sample::Type::Double, 3.14159}},  // width
      {"%-9.3lf\n", {Sample::Type::Double, 3.14159}}, // a flag, one longer
      {"%-9.3lf|", {Sample::Type::Double, 3.14159}},  // the last byte
      {"%-9.3f|", {Sample::Type::Single, 3.14159}},   // the kind, one shorter
      {"%-9d|", {Sample::Type::I16, -42}},            // an integer, as long
      {"%9hu|", {Sample::Type::U8, 200}},             // another integer kind
      {"%9lu|", {Sample::Type::U32, 999}},
      {"lf\n", {Sample::Type::Double, 2.5}}, // a text read without the table
      {"%.1lf", {Sample::Type::Double, 2.25}},
      {"%8.2lf\n", {Sample::Type::Double, 0.5}}, // the first text again
  };
  Room room{};
  for (const auto &step : steps) {
    put(room, step.conv);
    // printf takes "lf" for no conversion; the library prints the value
    // with its own decimal count.
    const std::string expected =
        std::strcmp(step.conv, "lf\n") == 0 ? "2.5\n" : printed_by_printf(step.conv, step.value);
    EXPECT_EQ(formatted(room.data(), step.value), expected) << step.conv;
    EXPECT_EQ(formatted(room.data(), step.value), expected) << step.conv << ", again";
  }
}

// Threads print at once, each its own texts and some texts that all of
// them share, while each also keeps changing one text of its own in place
// between two shapes. There are more texts than any small table holds, so
// reads of one text meet writes of others.
TEST(ConversionReuse, ThreadsPrintingDifferentTextsEachGetTheirOwn) {
  constexpr int kThreads = 6;
  constexpr std::size_t kOwnTexts = 40;
  constexpr std::size_t kSharedTexts = 16;
  constexpr int kCalls = 3000;
  std::mt19937_64 random(7);
  std::vector<Text> shared_texts;
  std::vector<Room> shared(kSharedTexts);
  for (std::size_t i = 0; i < kSharedTexts; ++i) {
    shared_texts.push_back(random_text(random));
    put(shared[i], shared_texts[i].conv);
  }
  struct Work {
    std::vector<Text> texts;
    std::vector<Room> rooms;
    Room changing{};
    std::uint64_t seed = 0;
    int mismatches = 0;
  };
  std::vector<Work> work(kThreads);
  for (Work &w : work) {
    w.seed = random();
    for (std::size_t i = 0; i < kOwnTexts; ++i)
      w.texts.push_back(random_text(random));
    w.rooms.resize(kOwnTexts);
    for (std::size_t i = 0; i < kOwnTexts; ++i)
      put(w.rooms[i], w.texts[i].conv);
  }
  const char *const changing[] = {"%7.2lf;", "%-7.4lf"};
  auto run = [&](Work &w) {
    std::mt19937_64 own(w.seed);
    for (int n = 0; n < kCalls; ++n) {
      const char *conv;
      const char *format;
      Sample s;
      const auto pick = own() % 8;
      if (pick == 0) {
        // Rewritten in place: the bytes change while the address stays.
        format = changing[n % 2];
        std::memcpy(w.changing.data(), format, std::strlen(format) + 1);
        conv = w.changing.data();
        s = random_sample(own, Sample::Type::Double);
      } else if (pick < 3) {
        const std::size_t i = own() % kSharedTexts;
        conv = shared[i].data();
        format = shared_texts[i].conv.c_str();
        s = random_sample(own, shared_texts[i].type);
      } else {
        const std::size_t i = own() % kOwnTexts;
        conv = w.rooms[i].data();
        format = w.texts[i].conv.c_str();
        s = random_sample(own, w.texts[i].type);
      }
      if (formatted(conv, s) != printed_by_printf(format, s))
        ++w.mismatches;
    }
  };
  std::vector<std::thread> threads;
  for (Work &w : work)
    threads.emplace_back(run, std::ref(w));
  for (std::thread &t : threads)
    t.join();
  for (const Work &w : work)
    EXPECT_EQ(w.mismatches, 0);
}

} // namespace
