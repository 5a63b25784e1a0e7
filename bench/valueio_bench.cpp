// SPDX-License-Identifier: MIT
// The value library against its baselines, interleaved in one process.
//
// Every routine and every baseline runs on the same classes of values,
// writing newline-terminated texts to the same standard output (which goes
// to /dev/null through a 1 MiB buffer). After a warm-up, each repetition
// runs one batch of every (routine, class) pair in a fresh random order, so
// that no routine gets a cold start or a quiet moment the others miss. The
// report gives per class the median nanoseconds per call and the ratios to
// each baseline, then checks the targets.
//
//   valueio_bench [--repetitions=N] [--markdown]
//
// --markdown prints the README's table instead of the full report.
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

#include <unistd.h>

#include <valueio/valueio.h>

#include "scan.hpp"

namespace {

constexpr std::size_t kClassSize = 1024;
constexpr std::size_t kBatchCalls = 4096;
constexpr int kWarmUps = 2;
constexpr int kDefaultRepetitions = 101;
constexpr std::size_t kOutputBuffer = 1 << 20;

struct ValueClass {
  std::string name;
  std::vector<double> doubles;
  std::vector<float> floats; // empty where "f" has no meaning of its own
};

double with_digits(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return std::strtod(text, nullptr);
}

template <class T, class Bits> T finite_from_bits(std::mt19937_64 &random) {
  for (;;) {
    const auto bits = static_cast<Bits>(random());
    T value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value))
      return value;
  }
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

// Runs over a class's values, cycling, for kBatchCalls calls.
template <class T, class F> void cycle(const std::vector<T> &values, F call) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < kBatchCalls; ++n) {
    call(values[i]);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

// The finished texts of a routine, to time writing them alone.
template <class T>
std::vector<std::string> finished_texts(const std::vector<T> &values, const char *conv) {
  std::vector<std::string> texts;
  for (const T &v : values) {
    char text[VALUEIO_VALUE_TEXT_MAX + 2];
    valueio_format(text, sizeof text, "", &v, conv);
    texts.emplace_back(text);
  }
  return texts;
}

volatile int sink;

// One routine on one class: a batch runner, with its routine and class
// names for the report.
struct Case {
  std::string routine;
  std::size_t value_class;
  std::function<void()> batch;
  std::vector<double> samples; // ns per call, one per repetition
};

struct Bench {
  std::vector<ValueClass> classes = make_classes();
  std::vector<Case> cases;
  // The finished texts each fwrite floor writes, kept alive for its batch.
  std::map<std::string, std::vector<std::string>> texts;
  // Inputs of the other calls.
  std::vector<std::string> lines;
  // The integer kinds, each over its whole range.
  std::vector<std::int8_t> bytes;
  std::vector<std::uint8_t> ubytes;
  std::vector<std::int16_t> halves;
  std::vector<std::uint16_t> uhalves;
  std::vector<std::int32_t> words;
  std::vector<std::uint32_t> uwords;
  // Texts to read: short decimals and round-trip texts of random bits.
  std::vector<std::string> decimal_texts;
  std::vector<std::string> round_trip_texts;

  void add(const std::string &routine, std::size_t c, std::function<void()> batch) {
    cases.push_back({routine, c, std::move(batch), {}});
  }

  template <class T>
  void add_vpr(const std::string &name, std::size_t c, const std::vector<T> &values,
               const char *conv) {
    add("vpr " + name, c,
        [&values, conv] { cycle(values, [conv](const T &v) { vpr("", &v, conv); }); });
    std::vector<std::string> &own = texts[name + "/" + classes[c].name];
    own = finished_texts(values, conv);
    add("fwrite " + name, c, [&own] {
      cycle(own, [](const std::string &t) { std::fwrite(t.data(), 1, t.size(), stdout); });
    });
  }

  void add_baselines(std::size_t c) {
    const std::vector<double> &values = classes[c].doubles;
    add("printf", c, [&values] { cycle(values, [](double v) { std::printf("%.17g\n", v); }); });
    add("fmt", c, [&values] {
      cycle(values, [](double v) {
        char text[40];
        char *end = fmt::format_to(text, FMT_COMPILE("{}\n"), v);
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
      });
    });
    add("to_chars", c, [&values] {
      cycle(values, [](double v) {
        char text[40];
        char *end = std::to_chars(text, text + sizeof text - 1, v).ptr;
        *end++ = '\n';
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
      });
    });
  }

  // The other calls of the library, on the mixed values of [0, 1000).
  void add_others(std::size_t c) {
    for (const double v : classes[c].doubles) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v);
      lines.emplace_back(text);
    }
    add("ndp \"lf\"", c,
        [this, c] { cycle(classes[c].doubles, [](const double &v) { sink = ndp(&v, "lf"); }); });
    add("cf", c, [] {
      static const char *const convs[] = {"lf", "lf in", "d", "hu", "s", "%8.2f"};
      for (std::size_t n = 0; n < kBatchCalls; ++n)
        sink = cf(convs[n % 6]);
    });
    add("vin's scan", c, [this] {
      double value = 0;
      cycle(lines, [&value](const std::string &l) {
        sink = static_cast<int>(valueio::detail::scan_real(l.c_str(), value));
      });
    });
  }

  // A conversion against printf of the same format, {fmt} of the same
  // shape, and its own fwrite: "vpr", "printf", "fmt" and "fwrite", each
  // followed by the name.
  template <class T, class P, class F>
  void add_shape(const std::string &name, std::size_t c, const std::vector<T> &values,
                 const char *conv, P printf_call, F fmt_call) {
    add_vpr(name, c, values, conv);
    add("printf " + name, c, [&values, printf_call] { cycle(values, printf_call); });
    add("fmt " + name, c, [&values, fmt_call] {
      cycle(values, [fmt_call](const T &v) {
        char text[64];
        char *end = fmt_call(text, v);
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
    std::mt19937_64 random(20260122);
    bytes = random_values<std::int8_t>(random);
    ubytes = random_values<std::uint8_t>(random);
    halves = random_values<std::int16_t>(random);
    uhalves = random_values<std::uint16_t>(random);
    words = random_values<std::int32_t>(random);
    uwords = random_values<std::uint32_t>(random);
    const std::size_t c = classes.size();
    classes.push_back({"integers", {}, {}});
    auto int_fmt = [](char *t, auto v) { return fmt::format_to(t, FMT_COMPILE("{}\n"), v); };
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
    add_shape(
        "\"%8.2f\\n\"", 1, f, "%8.2f\n", [](float v) { std::printf("%8.2f\n", double{v}); },
        [](char *t, float v) { return fmt::format_to(t, FMT_COMPILE("{:8.2f}\n"), double{v}); });
    add_shape(
        "\"%8.2lf\\n\"", 1, d, "%8.2lf\n", [](double v) { std::printf("%8.2f\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{:8.2f}\n"), v); });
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
    add_shape(
        "\"lg\\n\"", 1, d, "lg\n", [](double v) { std::printf("%.17g\n", v); },
        [](char *t, double v) { return fmt::format_to(t, FMT_COMPILE("{}\n"), v); });
  }

  // Reading numbers: valueio_scan_number and valueio_read against strtod
  // and from_chars, on texts of two kinds.
  void add_reading() {
    std::mt19937_64 random(20260123);
    for (const double v : classes[1].doubles) {
      char text[40];
      std::snprintf(text, sizeof text, "%.*g", 1 + static_cast<int>(random() % 8), v);
      decimal_texts.emplace_back(text);
    }
    for (const double v : classes[2].doubles) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v);
      round_trip_texts.emplace_back(text);
    }
    const std::size_t c = classes.size();
    classes.push_back({"[0, 1000) decimal texts", {}, {}});
    classes.push_back({"round-trip texts", {}, {}});
    for (const std::size_t k : {c, c + 1}) {
      const std::vector<std::string> &texts = k == c ? decimal_texts : round_trip_texts;
      add("read scan_number", k, [&texts] {
        double v = 0;
        cycle(texts, [&v](const std::string &t) {
          sink = static_cast<int>(valueio_scan_number(t.c_str(), &v));
        });
      });
      add("read valueio_read", k, [&texts] {
        double v = 0;
        cycle(texts,
              [&v](const std::string &t) { sink = valueio_read(t.c_str(), &v, sizeof v, "lf"); });
      });
      add("read strtod", k, [&texts] {
        cycle(texts, [](const std::string &t) {
          sink = static_cast<int>(std::strtod(t.c_str(), nullptr));
        });
      });
      add("read from_chars", k, [&texts] {
        double v = 0;
        cycle(texts, [&v](const std::string &t) {
          sink = static_cast<int>(std::from_chars(t.data(), t.data() + t.size(), v).ptr - t.data());
        });
      });
    }
  }

  Bench() {
    // The cases hold references into the classes: no reallocation later.
    classes.reserve(classes.size() + 3);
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
        const auto start = std::chrono::steady_clock::now();
        cases[i].batch();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        if (r >= kWarmUps)
          cases[i].samples.push_back(took.count() / kBatchCalls);
      }
    }
  }

  // The median ns per call of a routine on a class; 0 when not run.
  double median(const std::string &routine, std::size_t c) const {
    for (const Case &k : cases) {
      if (k.routine != routine || k.value_class != c)
        continue;
      std::vector<double> s = k.samples;
      std::nth_element(s.begin(), s.begin() + static_cast<long>(s.size() / 2), s.end());
      return s[s.size() / 2];
    }
    return 0;
  }
};

const char *const kPrinted[] = {"\"lf\\n\"", "\"f\\n\"", "\"le\\n\""};

// The classes of doubles that "lf\n", "f\n" and "le\n" run on; the
// classes after them hold the integers and the texts read.
constexpr std::size_t kDoubleClasses = 6;

// Whether a vpr case has printf and {fmt} of its own format to compare.
bool is_shape(const Bench &b, const Case &k) {
  return k.routine.rfind("vpr ", 0) == 0 &&
         b.median("printf " + k.routine.substr(4), k.value_class) != 0;
}

struct ShapeRatios {
  double ns, floor, printf_same, fmt_same;
};

ShapeRatios shape_ratios(const Bench &b, const Case &k) {
  const std::string name = k.routine.substr(4);
  const std::size_t c = k.value_class;
  const double ns = b.median(k.routine, c);
  return {ns, ns / b.median("fwrite " + name, c), ns / b.median("printf " + name, c),
          ns / b.median("fmt " + name, c)};
}

struct ReadRatios {
  double scan, read, strtod, from_chars;
};

ReadRatios read_ratios(const Bench &b, std::size_t c) {
  return {b.median("read scan_number", c), b.median("read valueio_read", c),
          b.median("read strtod", c), b.median("read from_chars", c)};
}

bool is_read_class(const Bench &b, std::size_t c) { return b.median("read strtod", c) != 0; }

void report_shapes_and_reading(const Bench &b) {
  std::fprintf(stderr, "\nintegers and '%%' formats\n  %-22s %-10s %8s %8s %8s %8s\n", "routine",
               "values", "ns", "/fwrite", "/printf", "/fmt");
  for (const Case &k : b.cases) {
    if (!is_shape(b, k))
      continue;
    const ShapeRatios r = shape_ratios(b, k);
    std::fprintf(stderr, "  %-22s %-10s %8.1f %8.2f %8.3f %8.3f\n", k.routine.c_str(),
                 b.classes[k.value_class].name.c_str(), r.ns, r.floor, r.printf_same, r.fmt_same);
  }
  std::fprintf(stderr, "\nreading\n  %-24s %8s %8s %8s %8s %8s %8s\n", "texts", "scan ns",
               "read ns", "strtod", "from_ch", "scan/fc", "read/fc");
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    const ReadRatios r = read_ratios(b, c);
    std::fprintf(stderr, "  %-24s %8.1f %8.1f %8.1f %8.1f %8.2f %8.2f\n", b.classes[c].name.c_str(),
                 r.scan, r.read, r.strtod, r.from_chars, r.scan / r.from_chars,
                 r.read / r.from_chars);
  }
}

void report(const Bench &b) {
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    std::fprintf(stderr, "\n%s\n", b.classes[c].name.c_str());
    std::fprintf(stderr, "  %-18s %8s %8s %8s %8s %8s\n", "routine", "ns", "/printf", "/fmt",
                 "/to_chars", "/fwrite");
    for (const char *base : {"printf", "fmt", "to_chars"})
      std::fprintf(stderr, "  %-18s %8.1f\n", base, b.median(base, c));
    for (const Case &k : b.cases) {
      if (k.value_class != c || k.routine.rfind("vpr ", 0) != 0 || is_shape(b, k))
        continue;
      const std::string name = k.routine.substr(4);
      const double ns = b.median(k.routine, c);
      const double floor = b.median("fwrite " + name, c);
      std::fprintf(stderr, "  %-18s %8.1f %8.3f %8.3f %8.3f %8.2f   (fwrite %.1f ns)\n",
                   k.routine.c_str(), ns, ns / b.median("printf", c), ns / b.median("fmt", c),
                   ns / b.median("to_chars", c), ns / floor, floor);
    }
    for (const Case &k : b.cases)
      if (k.value_class == c &&
          (k.routine == "cf" || k.routine.rfind("ndp", 0) == 0 || k.routine.rfind("vin", 0) == 0))
        std::fprintf(stderr, "  %-18s %8.1f %8.3f\n", k.routine.c_str(), b.median(k.routine, c),
                     b.median(k.routine, c) / b.median("printf", c));
  }
  report_shapes_and_reading(b);
}

// The targets, each judged on this run's ratios.
int check_targets(const Bench &b) {
  int missed = 0;
  auto judge = [&](bool met, const std::string &what) {
    std::fprintf(stderr, "  %-4s %s\n", met ? "met" : "MISS", what.c_str());
    missed += met ? 0 : 1;
  };
  std::fprintf(stderr, "\ntargets\n");
  char line[200];
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    const std::string &name = b.classes[c].name;
    const bool bits = name.find("bits") != std::string::npos;
    for (const char *p : {"\"lf\\n\"", "\"f\\n\""}) {
      const double floor = b.median(std::string("fwrite ") + p, c);
      if (floor == 0)
        continue;
      const double ratio = b.median(std::string("vpr ") + p, c) / floor;
      const double limit = std::string(p) == "\"lf\\n\"" ? (bits ? 2.5 : 1.5) : (bits ? 10 : 3);
      std::snprintf(line, sizeof line, "vpr %s on %s: %.2fx its fwrite (at most %.1fx)", p,
                    name.c_str(), ratio, limit);
      judge(ratio <= limit, line);
    }
    const double le = b.median("vpr \"le\\n\"", c) / b.median("vpr \"lf\\n\"", c);
    std::snprintf(line, sizeof line, "vpr \"le\\n\" on %s: %.2fx \"lf\\n\" (at most 1.3x)",
                  name.c_str(), le);
    judge(le <= 1.3, line);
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
    char versus_fmt[40] = "";
    if (percent)
      std::snprintf(versus_fmt, sizeof versus_fmt, ", %.2fx fmt (at most 0.6x)", r.fmt_same);
    std::snprintf(line, sizeof line, "%s: %.2fx its fwrite%s, %.2fx printf (at most 0.6x)%s",
                  k.routine.c_str(), r.floor, integer || percent ? " (at most 2x)" : "",
                  r.printf_same, versus_fmt);
    judge(r.printf_same <= 0.6 && (!(integer || percent) || r.floor <= 2) &&
              (!percent || r.fmt_same <= 0.6),
          line);
  }
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    const ReadRatios r = read_ratios(b, c);
    std::snprintf(line, sizeof line,
                  "on %s: scan_number %.2fx from_chars (at most 1.3x), read %.2fx (at most 1.6x)",
                  b.classes[c].name.c_str(), r.scan / r.from_chars, r.read / r.from_chars);
    judge(r.scan <= 1.3 * r.from_chars && r.read <= 1.6 * r.from_chars, line);
  }
  return missed;
}

// The README's table: ratios only, since nanoseconds are the machine's.
void markdown(std::FILE *out, const Bench &b) {
  std::fprintf(out, "| Values | `vpr` | / own `fwrite` | / `printf(\"%%.17g\\n\")` | / {fmt} | "
                    "/ `to_chars` | / \"lf\\n\" |\n|---|---|---:|---:|---:|---:|---:|\n");
  for (std::size_t c = 0; c < kDoubleClasses; ++c) {
    const double lf = b.median("vpr \"lf\\n\"", c);
    for (const char *p : kPrinted) {
      const double ns = b.median(std::string("vpr ") + p, c);
      if (ns == 0)
        continue;
      std::string conv = p;
      conv = conv.substr(1, conv.size() - 2);
      char versus_lf[16] = "";
      if (ns != lf)
        std::snprintf(versus_lf, sizeof versus_lf, "%.2f", ns / lf);
      std::fprintf(out, "| %s | \"%s\" | %.2f | %.2f | %.2f | %.2f | %s |\n",
                   b.classes[c].name.c_str(), conv.c_str(),
                   ns / b.median(std::string("fwrite ") + p, c), ns / b.median("printf", c),
                   ns / b.median("fmt", c), ns / b.median("to_chars", c), versus_lf);
    }
  }
  std::fprintf(out, "\n| `vpr` | Values | / own `fwrite` | / `printf` of the same format | / {fmt} "
                    "|\n|---|---|---:|---:|---:|\n");
  for (const Case &k : b.cases) {
    if (!is_shape(b, k))
      continue;
    const ShapeRatios r = shape_ratios(b, k);
    std::string conv = k.routine.substr(5, k.routine.size() - 6);
    std::fprintf(out, "| \"%s\" | %s | %.2f | %.2f | %.2f |\n", conv.c_str(),
                 b.classes[k.value_class].name.c_str(), r.floor, r.printf_same, r.fmt_same);
  }
  std::fprintf(out, "\n| Texts | `valueio_scan_number` / `from_chars` | `valueio_read` / "
                    "`from_chars` | `from_chars` / `strtod` |\n|---|---:|---:|---:|\n");
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    if (!is_read_class(b, c))
      continue;
    const ReadRatios r = read_ratios(b, c);
    std::fprintf(out, "| %s | %.2f | %.2f | %.2f |\n", b.classes[c].name.c_str(),
                 r.scan / r.from_chars, r.read / r.from_chars, r.from_chars / r.strtod);
  }
}

} // namespace

int main(int argc, char **argv) {
  int repetitions = kDefaultRepetitions;
  bool as_markdown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--repetitions=", 0) == 0) {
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
  check_targets(bench);
  return 0;
}
