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
  std::vector<std::int16_t> shorts;
  std::vector<std::string> lines;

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
      shorts.push_back(static_cast<std::int16_t>(v * 30));
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v);
      lines.emplace_back(text);
    }
    add_vpr("\"d\\n\"", c, shorts, "d\n");
    add_vpr("\"%8.2f\\n\"", c, classes[c].floats, "%8.2f\n");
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

  Bench() {
    for (std::size_t c = 0; c < classes.size(); ++c) {
      const ValueClass &vc = classes[c];
      add_baselines(c);
      add_vpr("\"lf\\n\"", c, vc.doubles, "lf\n");
      add_vpr("\"le\\n\"", c, vc.doubles, "le\n");
      if (!vc.floats.empty())
        add_vpr("\"f\\n\"", c, vc.floats, "f\n");
    }
    add_others(1);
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

void report(const Bench &b) {
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    std::fprintf(stderr, "\n%s\n", b.classes[c].name.c_str());
    std::fprintf(stderr, "  %-18s %8s %8s %8s %8s %8s\n", "routine", "ns", "/printf", "/fmt",
                 "/to_chars", "/fwrite");
    for (const char *base : {"printf", "fmt", "to_chars"})
      std::fprintf(stderr, "  %-18s %8.1f\n", base, b.median(base, c));
    for (const Case &k : b.cases) {
      if (k.value_class != c || k.routine.rfind("vpr ", 0) != 0)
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
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
    const std::string &name = b.classes[c].name;
    const bool bits = name.find("bits") != std::string::npos;
    for (const char *p : {"\"lf\\n\"", "\"f\\n\""}) {
      const double floor = b.median(std::string("fwrite ") + p, c);
      if (floor == 0)
        continue;
      const double ratio = b.median(std::string("vpr ") + p, c) / floor;
      std::snprintf(line, sizeof line, "vpr %s on %s: %.2fx its fwrite (at most %s)", p,
                    name.c_str(), ratio, bits ? "10x" : "3x");
      judge(ratio <= (bits ? 10 : 3), line);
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
  return missed;
}

// The README's table: ratios only, since nanoseconds are the machine's.
void markdown(std::FILE *out, const Bench &b) {
  std::fprintf(out, "| Values | `vpr` | / own `fwrite` | / `printf(\"%%.17g\\n\")` | / {fmt} | "
                    "/ `to_chars` | / \"lf\\n\" |\n|---|---|---:|---:|---:|---:|---:|\n");
  for (std::size_t c = 0; c < b.classes.size(); ++c) {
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
