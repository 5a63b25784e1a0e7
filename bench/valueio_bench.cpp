// SPDX-License-Identifier: MIT
// The value library against its baselines, interleaved in one process.
//
// Every routine and every baseline runs on the same classes of values,
// writing newline-terminated texts to the same standard output (which goes
// to /dev/null through a 1 MiB buffer). Each class holds a million
// distinct values, as users feed them; every routine also runs on the
// class's first 1024 values over and over ("cycled 1024"), where the
// caches and the branch predictor learn them. After a warm-up, each
// repetition runs one batch of every (routine, class, distinct or cycled)
// case in a fresh random order, so that no routine gets a cold start or a
// quiet moment the others miss; a case on distinct values goes on from
// where its last batch stopped. The floor of a printing routine is the
// writing of its finished texts alone, both with fwrite and with
// fwrite_unlocked (the printer writes into the stream's buffer itself, as
// the unlocked call does). Reading runs against strtod, std::from_chars
// and, where the build finds it, fast_float. The report gives per class
// the median nanoseconds per call and the ratios to each baseline, then
// checks the targets, all on distinct values.
//
//   valueio_bench [--repetitions=N] [--markdown]
//
// --markdown prints the design notes' tables instead of the full report.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#ifdef VALUEIO_BENCH_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

#include <unistd.h>

#include <valueio/valueio.h>

#include "scan.hpp"

namespace {

constexpr std::size_t kClassSize = 1000000;
constexpr std::size_t kCycled = 1024;
constexpr std::size_t kBatchCalls = 4096;
constexpr int kWarmUps = 2;
constexpr int kDefaultRepetitions = 101;
constexpr std::size_t kOutputBuffer = 1 << 20;

#ifdef VALUEIO_BENCH_FAST_FLOAT
constexpr bool kHaveFastFloat = true;
#else
constexpr bool kHaveFastFloat = false;
#endif

// A named set of inputs. Cases keep references to these vectors, so they must not change or move
// once cases are registered. Both vectors stay empty for the classes whose inputs live elsewhere
// in Bench (integers and texts to read).
struct ValueClass {
  std::string name;
  std::vector<double> doubles;
  std::vector<float> floats; // empty where "f" has no meaning of its own
};

// Texts, each followed by a zero byte, in one block: a million strings
// apart would cost the allocator's headers and scatter them.
class Texts {
public:
  void add(const char *text) { add(text, std::strlen(text)); }
  void add(const char *text, std::size_t size) {
    chars_.append(text, size);
    chars_.push_back('\0');
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
  }
  const char *data(std::size_t i) const noexcept { return chars_.data() + starts_[i]; }
  std::size_t size(std::size_t i) const noexcept { return starts_[i + 1] - starts_[i] - 1; }
  std::size_t count() const noexcept { return starts_.size() - 1; }

private:
  std::string chars_;
  std::vector<std::uint32_t> starts_{0};
};

// Rounds to the given count of significant digits by printing and reading back, which yields the
// double nearest to that short decimal: 123.456 with 2 digits becomes the text 1.2e+02 and then
// 120. At 17 digits the longest text is 24 characters, well within the buffer.
double with_digits(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return std::strtod(text, nullptr);
}

// Draws bit patterns rather than magnitudes, so exponents are spread evenly and subnormals and
// negative values turn up too. Infinities and NaNs are drawn again. Bits must be as wide as T,
// because the copy reads sizeof(T) bytes from it; for float the cast keeps the low 32 bits of the
// draw.
template <class T, class Bits> T finite_from_bits(std::mt19937_64 &random) {
  for (;;) {
    const auto bits = static_cast<Bits>(random());
    T value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value))
      return value;
  }
}

// A value as the dialogue shows one: a length or an angle with up to four
// decimals, from hundredths to millions, and now and then a ratio of small
// whole numbers such as 1/3, with all its digits.
double dialogue_value(std::mt19937_64 &random) {
  if (random() % 8 == 0)
    return static_cast<double>(1 + random() % 100) / static_cast<double>(1 + random() % 64);
  const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-2, 7)(random));
  const double scale = std::pow(10.0, static_cast<double>(random() % 5));
  return std::round(magnitude * scale) / scale;
}

std::vector<ValueClass> make_classes() {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> below_1000(0, 1000);
  std::uniform_int_distribution<int> digits(2, 17);
  auto log_uniform = [&](double low, double high) {
    return std::pow(10.0, std::uniform_real_distribution<double>(low, high)(random));
  };
  std::vector<ValueClass> classes(6);
  classes[0] = {"dialogue", {3.0, 0.25, 0.22, 1234567.5, 1.0 / 3}, {}};
  classes[1].name = "[0, 1000)";
  classes[2].name = "double bits";
  classes[3].name = "1e10-1e18 integers";
  classes[4].name = "1e-12-1e-6";
  classes[5].name = "float bits";
  while (classes[0].doubles.size() < kClassSize)
    classes[0].doubles.push_back(dialogue_value(random));
  for (std::size_t i = 0; i < kClassSize; ++i) {
    classes[1].doubles.push_back(with_digits(below_1000(random), digits(random)));
    classes[2].doubles.push_back(finite_from_bits<double, std::uint64_t>(random));
    classes[3].doubles.push_back(std::round(log_uniform(10, 18)));
    classes[4].doubles.push_back(log_uniform(-12, -6));
    const float f = finite_from_bits<float, std::uint32_t>(random);
    classes[5].floats.push_back(f);
    classes[5].doubles.push_back(f);
  }
  // "f" on the values of the decimal classes, rounded to single.
  for (const int c : {0, 1, 3, 4})
    for (const double d : classes[static_cast<std::size_t>(c)].doubles)
      classes[static_cast<std::size_t>(c)].floats.push_back(static_cast<float>(d));
  return classes;
}

// Where a case is in its values: each batch takes the next kBatchCalls
// of them, through all `size` and then from the first again.
struct Run {
  std::size_t size = 0;
  std::size_t next = 0;
};

// Calls call(i) for the batch's indices.
template <class F> void over(Run &run, F call) {
  std::size_t i = run.next;
  for (std::size_t n = 0; n < kBatchCalls; ++n) {
    call(i);
    i = i + 1 == run.size ? 0 : i + 1;
  }
  run.next = i;
}

// The finished texts of a routine, to time writing them alone.
template <class T> Texts finished_texts(const std::vector<T> &values, const char *conv) {
  Texts texts;
  for (const T &v : values) {
    char text[VALUEIO_VALUE_TEXT_MAX + 2];
    valueio_format(text, sizeof text, "", &v, conv);
    texts.add(text);
  }
  return texts;
}

// Results stored here count as observable, so the compiler cannot drop the calls whose results
// nobody reads.
volatile int sink;

// One routine on one class, over its distinct values or its first 1024
// cycled: a batch runner, with its names for the report.
struct Case {
  std::string routine;
  std::size_t value_class;
  bool cycled;
  Run run;
  std::function<void(Run &)> batch;
  std::vector<double> samples; // ns per call, one per repetition
};

struct Bench {
  std::vector<ValueClass> classes = make_classes();
  std::vector<Case> cases;
  // The finished texts each floor writes, kept alive for its batches.
  std::map<std::string, Texts> texts;
  // Inputs of the other calls.
  Texts lines;
  // The integer kinds, each over its whole range.
  std::vector<std::int8_t> bytes;
  std::vector<std::uint8_t> ubytes;
  std::vector<std::int16_t> halves;
  std::vector<std::uint16_t> uhalves;
  std::vector<std::int32_t> words;
  std::vector<std::uint32_t> uwords;
  // Texts to read: short decimals and 17-digit texts of random bits.
  Texts decimal_texts;
  Texts round_trip_texts;

  // The routine on the class's `count` values, and on its first 1024.
  void add(const std::string &routine, std::size_t c, std::size_t count,
           const std::function<void(Run &)> &batch) {
    cases.push_back({routine, c, false, {count, 0}, batch, {}});
    cases.push_back({routine, c, true, {std::min(count, kCycled), 0}, batch, {}});
  }

  template <class T>
  void add_vpr(const std::string &name, std::size_t c, const std::vector<T> &values,
               const char *conv) {
    const std::size_t n = values.size();
    add("vpr " + name, c, n, [&values, conv](Run &run) {
      over(run, [&values, conv](std::size_t i) { vpr("", &values[i], conv); });
    });
    const Texts &own = texts[name + "/" + classes[c].name] = finished_texts(values, conv);
    add("fwrite " + name, c, n, [&own](Run &run) {
      over(run, [&own](std::size_t i) { std::fwrite(own.data(i), 1, own.size(i), stdout); });
    });
    add("fwrite_unlocked " + name, c, n, [&own](Run &run) {
      over(run, [&own](std::size_t i) { fwrite_unlocked(own.data(i), 1, own.size(i), stdout); });
    });
  }

  void add_baselines(std::size_t c) {
    const std::vector<double> &values = classes[c].doubles;
    const std::size_t n = values.size();
    add("printf", c, n, [&values](Run &run) {
      over(run, [&values](std::size_t i) { std::printf("%.17g\n", values[i]); });
    });
    add("fmt", c, n, [&values](Run &run) {
      over(run, [&values](std::size_t i) {
        char text[40];
        char *end = fmt::format_to(text, FMT_COMPILE("{}\n"), values[i]);
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
      });
    });
    add("to_chars", c, n, [&values](Run &run) {
      over(run, [&values](std::size_t i) {
        char text[40];
        char *end = std::to_chars(text, text + sizeof text - 1, values[i]).ptr;
        *end++ = '\n';
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
      });
    });
  }

  // The other calls of the library, on the mixed values of [0, 1000).
  void add_others(std::size_t c) {
    const std::vector<double> &values = classes[c].doubles;
    for (const double v : values) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v);
      lines.add(text);
    }
    add("ndp \"lf\"", c, values.size(), [&values](Run &run) {
      over(run, [&values](std::size_t i) { sink = ndp(&values[i], "lf"); });
    });
    static const char *const convs[] = {"lf", "lf in", "d", "hu", "s", "%8.2f"};
    add("cf", c, std::size(convs),
        [](Run &run) { over(run, [](std::size_t i) { sink = cf(convs[i]); }); });
    add("vin's scan", c, lines.count(), [this](Run &run) {
      double value = 0;
      over(run, [this, &value](std::size_t i) {
        sink = static_cast<int>(valueio::detail::scan_real(lines.data(i), value));
      });
    });
  }

  // A conversion against printf of the same format, {fmt} of the same
  // shape, and its own floors: "vpr", "printf", "fmt", "fwrite" and
  // "fwrite_unlocked", each followed by the name.
  template <class T, class P, class F>
  void add_shape(const std::string &name, std::size_t c, const std::vector<T> &values,
                 const char *conv, P printf_call, F fmt_call) {
    add_vpr(name, c, values, conv);
    add("printf " + name, c, values.size(), [&values, printf_call](Run &run) {
      over(run, [&values, printf_call](std::size_t i) { printf_call(values[i]); });
    });
    add("fmt " + name, c, values.size(), [&values, fmt_call](Run &run) {
      over(run, [&values, fmt_call](std::size_t i) {
        char text[64];
        char *end = fmt_call(text, values[i]);
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
      });
    });
  }

  template <class T> static std::vector<T> random_values(std::mt19937_64 &random) {
    std::vector<T> values;
    for (std::size_t i = 0; i < kClassSize; ++i)
      values.push_back(static_cast<T>(random() >> (random() % (8 * sizeof(T)))));
    return values;
  }

  // The integer kinds, with and without '%', and '%' formats of reals.
  void add_integers_and_formats() {
    // A generator of its own, so these values do not depend on how many draws make_classes()
    // takes.
    std::mt19937_64 random(20260122);
    bytes = random_values<std::int8_t>(random);
    ubytes = random_values<std::uint8_t>(random);
    halves = random_values<std::int16_t>(random);
    uhalves = random_values<std::uint16_t>(random);
    words = random_values<std::int32_t>(random);
    uwords = random_values<std::uint32_t>(random);
    // Taken before the push_back, so it is the index of the class about to be added (6, after the
    // six classes of doubles).
    const std::size_t c = classes.size();
    classes.push_back({"integers", {}, {}});
    // Generic, so one lambda serves all six integer types. {fmt} prints the 8-bit types as
    // numbers, not as characters.
    auto int_fmt = [](char *t, auto v) { return fmt::format_to(t, FMT_COMPILE("{}\n"), v); };
    // The library's letters name narrower types than printf's do: here "hd" goes with 8 bits, "d"
    // with 16 and "ld" with 32. The printf side therefore uses %hhd, %d and %ld, and the last
    // needs its argument widened to long.
    add_shape(
        "\"hd\\n\"", c, bytes, "hd\n", [](std::int8_t v) { std::printf("%hhd\n", v); }, int_fmt);
    add_shape(
        "\"hu\\n\"", c, ubytes, "hu\n", [](std::uint8_t v) { std::printf("%hhu\n", v); }, int_fmt);
    add_shape(
        "\"d\\n\"", c, halves, "d\n", [](std::int16_t v) { std::printf("%d\n", v); }, int_fmt);
    add_shape(
        "\"u\\n\"", c, uhalves, "u\n", [](std::uint16_t v) { std::printf("%u\n", v); }, int_fmt);
    add_shape(
        "\"ld\\n\"", c, words, "ld\n", [](std::int32_t v) { std::printf("%ld\n", long{v}); },
        int_fmt);
    add_shape(
        "\"lu\\n\"", c, uwords, "lu\n",
        [](std::uint32_t v) { std::printf("%lu\n", static_cast<unsigned long>(v)); }, int_fmt);
    add_shape(
        "\"%6ld\\n\"", c, words, "%6ld\n", [](std::int32_t v) { std::printf("%6ld\n", long{v}); },
        [](char *t, std::int32_t v) { return fmt::format_to(t, FMT_COMPILE("{:6}\n"), v); });
    // '%' formats of reals on [0, 1000).
    const std::vector<double> &d = classes[1].doubles;
    const std::vector<float> &f = classes[1].floats;
    // The library gets the address of a float for "f" and of a double for "lf", so the two need
    // separate vectors. printf receives a double either way, hence %8.2f in both cases.
    add_shape(
        "\"%8.2f\\n\"", 1, f, "%8.2f\n", [](float v) { std::printf("%8.2f\n", double{v}); },
        [](char *t, float v) { return fmt::format_to(t, FMT_COMPILE("{:8.2f}\n"), double{v}); });
    add_shape(
        "\"%8.2lf\\n\"", 1, d, "%8.2lf\n", [](double v) { std::printf("%8.2f\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{:8.2f}\n"), v); });
    // {fmt} aligns numbers to the right unless told otherwise, so "<" is needed to match the "-"
    // flag.
    add_shape(
        "\"%-10.4lf|\"", 1, d, "%-10.4lf|", [](double v) { std::printf("%-10.4f|", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{:<10.4f}|"), v); });
    add_shape(
        "\"%.3le\\n\"", 1, d, "%.3le\n", [](double v) { std::printf("%.3e\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{:.3e}\n"), v); });
    add_shape(
        "\"%10.4lg\\n\"", 1, d, "%10.4lg\n", [](double v) { std::printf("%10.4g\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{:10.4g}\n"), v); });
    add_shape(
        "\"%g\\n\"", 1, f, "%g\n", [](float v) { std::printf("%g\n", double{v}); },
        [](char *t, float v) { return fmt::format_to(t, FMT_COMPILE("{:g}\n"), double{v}); });
    // Without '%' there is no printf format of the same shape, so this one is set against the
    // round-trip %.17g and the shortest {}.
    add_shape(
        "\"lg\\n\"", 1, d, "lg\n", [](double v) { std::printf("%.17g\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{}\n"), v); });
  }

  // Reading numbers: valueio_scan_number and valueio_read against strtod,
  // from_chars and fast_float, on texts of two kinds.
  void add_reading() {
    std::mt19937_64 random(20260123);
    for (const double v : classes[1].doubles) {
      char text[40];
      std::snprintf(text, sizeof text, "%.*g", 1 + static_cast<int>(random() % 8), v);
      decimal_texts.add(text);
    }
    for (const double v : classes[2].doubles) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v);
      round_trip_texts.add(text);
    }
    const std::size_t c = classes.size();
    classes.push_back({"short decimal texts", {}, {}});
    classes.push_back({"17-digit texts", {}, {}});
    for (const std::size_t k : {c, c + 1}) {
      const Texts &t = k == c ? decimal_texts : round_trip_texts;
      const std::size_t n = t.count();
      add("read scan_number", k, n, [&t](Run &run) {
        double v = 0;
        over(run, [&t, &v](std::size_t i) {
          sink = static_cast<int>(valueio_scan_number(t.data(i), &v));
        });
      });
      add("read valueio_read", k, n, [&t](Run &run) {
        double v = 0;
        over(run, [&t, &v](std::size_t i) { sink = valueio_read(t.data(i), &v, sizeof v, "lf"); });
      });
      add("read strtod", k, n, [&t](Run &run) {
        over(run, [&t](std::size_t i) {
          char *end = nullptr;
          sink = static_cast<int>(std::strtod(t.data(i), &end) != 0) + static_cast<int>(*end);
        });
      });
      add("read from_chars", k, n, [&t](Run &run) {
        double v = 0;
        over(run, [&t, &v](std::size_t i) {
          const char *p = t.data(i);
          sink = static_cast<int>(std::from_chars(p, p + t.size(i), v).ptr - p);
        });
      });
#ifdef VALUEIO_BENCH_FAST_FLOAT
      add("read fast_float", k, n, [&t](Run &run) {
        double v = 0;
        over(run, [&t, &v](std::size_t i) {
          const char *p = t.data(i);
          sink = static_cast<int>(fast_float::from_chars(p, p + t.size(i), v).ptr - p);
        });
      });
#endif
    }
  }

  // The classes are already filled by their member initializer here. The reserve makes room for
  // the three classes added later (integers and two kinds of text) before any reference into them
  // is taken; a further class needs a larger number, or the push_back could leave earlier closures
  // with dangling references.
  Bench() {
    // The cases hold references into the classes: no reallocation later.
    classes.reserve(classes.size() + 3);
    // Covers only the classes of doubles, because the integer and text classes are appended after
    // this loop.
    for (std::size_t c = 0; c < classes.size(); ++c) {
      const ValueClass &vc = classes[c];
      add_baselines(c);
      add_vpr("\"lf\\n\"", c, vc.doubles, "lf\n");
      add_vpr("\"le\\n\"", c, vc.doubles, "le\n");
      if (!vc.floats.empty())
        add_vpr("\"f\\n\"", c, vc.floats, "f\n");
    }
    add_others(1);
    add_integers_and_formats();
    add_reading();
  }

  void run(int repetitions) {
    std::mt19937_64 random(std::random_device{}());
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    for (int r = 0; r < kWarmUps + repetitions; ++r) {
      std::shuffle(order.begin(), order.end(), random);
      for (const std::size_t i : order) {
        Case &k = cases[i];
        const auto start = std::chrono::steady_clock::now();
        k.batch(k.run);
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        if (r >= kWarmUps)
          k.samples.push_back(took.count() / kBatchCalls);
      }
    }
  }

  // The median ns per call of a routine on a class; 0 when not run.
  double median(const std::string &routine, std::size_t c, bool cycled = false) const {
    for (const Case &k : cases) {
      if (k.routine != routine || k.value_class != c || k.cycled != cycled)
        continue;
      std::vector<double> s = k.samples;
      std::nth_element(s.begin(), s.begin() + static_cast<long>(s.size() / 2), s.end());
      return s[s.size() / 2];
    }
    return 0;
  }
};

// Spelled exactly as the names passed to add_vpr, quotes included.
const char *const kPrinted[] = {"\"lf\\n\"", "\"f\\n\"", "\"le\\n\""};

// The classes of doubles that "lf\n", "f\n" and "le\n" run on; the
// classes after them hold the integers and the texts read.
constexpr std::size_t kDoubleClasses = 6;

// Whether a case is a vpr case that has printf and {fmt} of its own
// format to compare.
bool is_shape(const Bench &b, const Case &k) {
  return !k.cycled && k.routine.rfind("vpr ", 0) == 0 &&
         b.median("printf " + k.routine.substr(4), k.value_class) != 0;
}

// A printing routine's figures: ns per call and its ratios to its two
// floors, on distinct values and cycled.
struct Printed {
  double ns, floor, unlocked_floor, cycled_ns, cycled_floor;
};

Printed printed(const Bench &b, const std::string &name, std::size_t c) {
  const double ns = b.median("vpr " + name, c);
  const double cycled = b.median("vpr " + name, c, true);
  return {ns, ns / b.median("fwrite " + name, c), ns / b.median("fwrite_unlocked " + name, c),
          cycled, cycled / b.median("fwrite " + name, c, true)};
}

struct ShapeRatios {
  Printed p;
  double printf_same, fmt_same;
};

ShapeRatios shape_ratios(const Bench &b, const Case &k) {
  const std::string name = k.routine.substr(4);
  const std::size_t c = k.value_class;
  const Printed p = printed(b, name, c);
  return {p, p.ns / b.median("printf " + name, c), p.ns / b.median("fmt " + name, c)};
}

struct ReadTimes {
  double scan, read, strtod, from_chars, fast_float; // fast_float 0 when not built
};

ReadTimes read_times(const Bench &b, std::size_t c, bool cycled) {
  return {b.median("read scan_number", c, cycled), b.median("read valueio_read", c, cycled),
          b.median("read strtod", c, cycled), b.median("read from_chars", c, cycled),
          b.median("read fast_float", c, cycled)};
}

bool is_read_class(const Bench &b, std::size_t c) { return b.median("read strtod", c) != 0; }

void report_shapes(const Bench &b) {
  std::fprintf(stderr,
               "\nintegers and '%%' formats\n  %-24s %-10s %7s %7s %7s %7s %7s  | cycled %7s %7s\n",
               "routine", "values", "ns", "/fwrite", "/unlock", "/printf", "/fmt", "ns", "/fwrite");
  for (const Case &k : b.cases) {
    if (!is_shape(b, k))
      continue;
    const ShapeRatios r = shape_ratios(b, k);
    std::fprintf(stderr, "  %-24s %-10s %7.1f %7.2f %7.2f %7.3f %7.3f  |        %7.1f %7.2f\n",
                 k.routine.c_str(), b.classes[k.value_class].name.c_str(), r.p.ns, r.p.floor,
                 r.p.unlocked_floor, r.printf_same, r.fmt_same, r.p.cycled_ns, r.p.cycled_floor);
  }
}

void report_reading(const Bench &b) {
  std::fprintf(stderr, "\nreading (ns per call; ratios to fast_float and to from_chars)\n");
  std::fprintf(stderr, "  %-34s %6s %6s %6s %6s %6s %7s %7s %7s %7s\n", "texts", "scan", "read",
               "strtod", "fr_ch", "fastfl", "scan/ff", "read/ff", "scan/fc", "read/fc");
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    for (const bool cycled : {false, true}) {
      const ReadTimes r = read_times(b, c, cycled);
      const std::string name = b.classes[c].name + (cycled ? " (cycled 1024)" : "");
      std::fprintf(stderr, "  %-34s %6.1f %6.1f %6.1f %6.1f", name.c_str(), r.scan, r.read,
                   r.strtod, r.from_chars);
      if (r.fast_float != 0)
        std::fprintf(stderr, " %6.1f %7.2f %7.2f", r.fast_float, r.scan / r.fast_float,
                     r.read / r.fast_float);
      else
        std::fprintf(stderr, " %6s %7s %7s", "-", "-", "-");
      std::fprintf(stderr, " %7.2f %7.2f\n", r.scan / r.from_chars, r.read / r.from_chars);
    }
  }
  if (!kHaveFastFloat)
    std::fprintf(stderr, "  (fast_float was not found when this was built)\n");
}

void report(const Bench &b) {
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    std::fprintf(stderr, "\n%s\n", b.classes[c].name.c_str());
    std::fprintf(stderr, "  %-16s %7s %7s %7s %7s %7s %7s  | cycled %7s %7s\n", "routine", "ns",
                 "/fwrite", "/unlock", "/printf", "/fmt", "/to_ch", "ns", "/fwrite");
    for (const char *base : {"printf", "fmt", "to_chars"})
      std::fprintf(stderr, "  %-16s %7.1f %55s %7.1f\n", base, b.median(base, c), "|",
                   b.median(base, c, true));
    for (const Case &k : b.cases) {
      if (k.value_class != c || k.cycled || k.routine.rfind("vpr ", 0) != 0 || is_shape(b, k))
        continue;
      const std::string name = k.routine.substr(4);
      const Printed p = printed(b, name, c);
      std::fprintf(stderr,
                   "  %-16s %7.1f %7.2f %7.2f %7.3f %7.3f %7.3f  |        %7.1f %7.2f"
                   "   (fwrite %.1f ns, unlocked %.1f)\n",
                   k.routine.c_str(), p.ns, p.floor, p.unlocked_floor, p.ns / b.median("printf", c),
                   p.ns / b.median("fmt", c), p.ns / b.median("to_chars", c), p.cycled_ns,
                   p.cycled_floor, b.median("fwrite " + name, c),
                   b.median("fwrite_unlocked " + name, c));
    }
    for (const Case &k : b.cases)
      if (k.value_class == c && !k.cycled &&
          (k.routine == "cf" || k.routine.rfind("ndp", 0) == 0 || k.routine.rfind("vin", 0) == 0))
        std::fprintf(stderr, "  %-16s %7.1f %7s %7s %7.3f %31s %7.1f\n", k.routine.c_str(),
                     b.median(k.routine, c), "", "", b.median(k.routine, c) / b.median("printf", c),
                     "|", b.median(k.routine, c, true));
  }
  report_shapes(b);
  report_reading(b);
}

// The targets, each judged on this run's ratios on distinct values.
int check_targets(const Bench &b) {
  int missed = 0;
  auto judge = [&](bool met, const std::string &what) {
    std::fprintf(stderr, "  %-4s %s\n", met ? "met" : "MISS", what.c_str());
    missed += met ? 0 : 1;
  };
  std::fprintf(stderr, "\ntargets (distinct values)\n");
  char line[200];
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    const std::string &name = b.classes[c].name;
    const bool bits = name.find("bits") != std::string::npos;
    const bool decimal = c == 0 || c == 1 || c == 3; // dialogue, [0, 1000), the large integers
    for (const char *p : {"\"lf\\n\"", "\"f\\n\""}) {
      if (b.median(std::string("fwrite ") + p, c) == 0)
        continue;
      const double ratio = printed(b, p, c).floor;
      const bool lf = std::string(p) == "\"lf\\n\"";
      const double limit = lf ? (decimal                 ? 1.3
                                 : name == "double bits" ? 2.2
                                 : bits                  ? 2.5
                                                         : 1.5)
                              : (bits ? 10 : 3);
      std::snprintf(line, sizeof line, "vpr %s on %s: %.2fx its fwrite (at most %.1fx)", p,
                    name.c_str(), ratio, limit);
      judge(ratio <= limit, line);
    }
    const double le = b.median("vpr \"le\\n\"", c) / b.median("vpr \"lf\\n\"", c);
    std::snprintf(line, sizeof line, "vpr \"le\\n\" on %s: %.2fx \"lf\\n\" (at most 1.15x)",
                  name.c_str(), le);
    judge(le <= 1.15, line);
    const double lf = b.median("vpr \"lf\\n\"", c);
    std::snprintf(line, sizeof line, "vpr \"lf\\n\" on %s: %.3fx printf (at most 0.15x)",
                  name.c_str(), lf / b.median("printf", c));
    judge(lf <= 0.15 * b.median("printf", c), line);
    if (c <= 1) {
      std::snprintf(line, sizeof line, "vpr \"lf\\n\" on %s: %.2fx fmt (below 1x)", name.c_str(),
                    lf / b.median("fmt", c));
      judge(lf < b.median("fmt", c), line);
    }
  }
  for (const Case &k : b.cases) {
    if (!is_shape(b, k))
      continue;
    const ShapeRatios r = shape_ratios(b, k);
    const bool integer = b.classes[k.value_class].name == "integers";
    // A '%' shape, read once and then only its digits: at most twice its
    // floor and 0.6 of {fmt} on the same text.
    const bool percent = k.routine.find('%') != std::string::npos;
    char versus_fmt[48] = "";
    if (percent)
      std::snprintf(versus_fmt, sizeof versus_fmt, ", %.2fx fmt (at most 0.6x)", r.fmt_same);
    std::snprintf(line, sizeof line, "%s: %.2fx its fwrite%s, %.2fx printf (at most 0.6x)%s",
                  k.routine.c_str(), r.p.floor, integer || percent ? " (at most 2x)" : "",
                  r.printf_same, versus_fmt);
    judge(r.printf_same <= 0.6 && (!(integer || percent) || r.p.floor <= 2) &&
              (!percent || r.fmt_same <= 0.6),
          line);
  }
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    const ReadTimes r = read_times(b, c, false);
    if (r.fast_float != 0) {
      std::snprintf(line, sizeof line,
                    "on %s: scan_number %.2fx fast_float (at most 1.0x), read %.2fx (at most 1.2x)",
                    b.classes[c].name.c_str(), r.scan / r.fast_float, r.read / r.fast_float);
      judge(r.scan <= r.fast_float && r.read <= 1.2 * r.fast_float, line);
    } else {
      std::snprintf(line, sizeof line,
                    "on %s: scan_number %.2fx from_chars (at most 1.3x), read %.2fx (at most "
                    "1.6x); fast_float not built",
                    b.classes[c].name.c_str(), r.scan / r.from_chars, r.read / r.from_chars);
      judge(r.scan <= 1.3 * r.from_chars && r.read <= 1.6 * r.from_chars, line);
    }
  }
  return missed;
}

// The design notes' tables, from distinct values but for the last column
// of the first two: ratios only, since nanoseconds are the machine's.
void markdown(std::FILE *out, const Bench &b) {
  std::fprintf(out,
               "| Values | `vpr` | / own `fwrite` | / own `fwrite_unlocked` | "
               "/ `printf(\"%%.17g\\n\")` | / {fmt} | / `to_chars` | / \"lf\\n\" | "
               "cycled 1024: / own `fwrite` |\n|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    const double lf = b.median("vpr \"lf\\n\"", c);
    for (const char *p : kPrinted) {
      const Printed r = printed(b, p, c);
      if (r.ns == 0)
        continue;
      std::string conv = p;
      conv = conv.substr(1, conv.size() - 2);
      char versus_lf[16] = "";
      if (r.ns != lf)
        std::snprintf(versus_lf, sizeof versus_lf, "%.2f", r.ns / lf);
      std::fprintf(out, "| %s | \"%s\" | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %.2f |\n",
                   b.classes[c].name.c_str(), conv.c_str(), r.floor, r.unlocked_floor,
                   r.ns / b.median("printf", c), r.ns / b.median("fmt", c),
                   r.ns / b.median("to_chars", c), versus_lf, r.cycled_floor);
    }
  }
  std::fprintf(out, "\n| `vpr` | Values | / own `fwrite` | / own `fwrite_unlocked` | / `printf` "
                    "of the same format | / {fmt} | cycled 1024: / own `fwrite` |\n"
                    "|---|---|---:|---:|---:|---:|---:|\n");
  for (const Case &k : b.cases) {
    if (!is_shape(b, k))
      continue;
    const ShapeRatios r = shape_ratios(b, k);
    std::string conv = k.routine.substr(5, k.routine.size() - 6);
    std::fprintf(out, "| \"%s\" | %s | %.2f | %.2f | %.2f | %.2f | %.2f |\n", conv.c_str(),
                 b.classes[k.value_class].name.c_str(), r.p.floor, r.p.unlocked_floor,
                 r.printf_same, r.fmt_same, r.p.cycled_floor);
  }
  std::fprintf(out, "\n| Texts | `valueio_scan_number` / fast_float | `valueio_read` / "
                    "fast_float | `valueio_scan_number` / `from_chars` | `valueio_read` / "
                    "`from_chars` | fast_float / `from_chars` | `from_chars` / `strtod` |\n"
                    "|---|---:|---:|---:|---:|---:|---:|\n");
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    for (const bool cycled : {false, true}) {
      const ReadTimes r = read_times(b, c, cycled);
      std::fprintf(out, "| %s%s |", b.classes[c].name.c_str(), cycled ? ", cycled 1024" : "");
      if (r.fast_float != 0)
        std::fprintf(out, " %.2f | %.2f |", r.scan / r.fast_float, r.read / r.fast_float);
      else
        std::fprintf(out, " - | - |");
      std::fprintf(out, " %.2f | %.2f |", r.scan / r.from_chars, r.read / r.from_chars);
      if (r.fast_float != 0)
        std::fprintf(out, " %.2f |", r.fast_float / r.from_chars);
      else
        std::fprintf(out, " - |");
      std::fprintf(out, " %.2f |\n", r.from_chars / r.strtod);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  int repetitions = kDefaultRepetitions;
  bool as_markdown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--repetitions=", 0) == 0) {
      // 14 is the length of "--repetitions=". A value that is not a number gives 0, which is
      // raised to 1 below.
      repetitions = std::atoi(arg.c_str() + 14);
    } else if (arg == "--markdown") {
      as_markdown = true;
    } else {
      std::fprintf(stderr, "usage: valueio_bench [--repetitions=N] [--markdown]\n");
      return 2;
    }
  }
  if (repetitions < 1)
    repetitions = 1;
  // The markdown table, when asked for, goes to the real standard output.
  std::FILE *table = as_markdown ? fdopen(dup(fileno(stdout)), "w") : nullptr;
  // What the routines print goes to /dev/null through one large buffer.
  static char buffer[kOutputBuffer];
  // The duplicate descriptor for the table has to be made before this, as freopen closes the
  // original output. setvbuf must follow the reopening and precede the first write. The buffer is
  // static because the stream goes on using it until the program exits.
  if (std::freopen("/dev/null", "w", stdout) == nullptr ||
      std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer) != 0)
    return 1;
  Bench bench;
  bench.run(repetitions);
  std::fflush(stdout);
  if (table != nullptr) {
    markdown(table, bench);
    std::fclose(table);
    return 0;
  }
  report(bench);
  // Misses appear in the printed list only; the returned count is not used, and the exit status
  // stays 0.
  check_targets(bench);
  return 0;
}
