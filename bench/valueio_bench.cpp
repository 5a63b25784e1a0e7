// The value library against printf: vpr with several conversions on a
// realistic mix of values, ndp alone, the scan of a typed number, and the
// baselines snprintf("%.17g") and printf("%.17g") to the same standard
// output (which the run sends to /dev/null). The report, on standard
// error, ends with each routine's time as a ratio to its baseline.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <valueio/valueio.h>

#include "scan.hpp"

namespace {

// The mix, by class: the dialogue's own defaults, a grouped value, one
// third, random values in [0, 1000) with 2 to 17 significant digits, and
// values of 2^22 and more.
struct Mix {
  std::map<std::string, std::vector<double>> classes;
  std::vector<double> all;
};

double with_digits(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return std::strtod(text, nullptr);
}

const Mix &mix() {
  static const Mix m = [] {
    Mix result;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> below_1000(0, 1000);
    std::uniform_int_distribution<int> digits(2, 17);
    std::uniform_real_distribution<double> factor(1, 4096);
    result.classes["defaults"] = {3.0, 0.25, 0.22, 1.0, 15.0};
    result.classes["grouped"] = {1234567.5};
    result.classes["third"] = {1.0 / 3};
    for (int i = 0; i < 1024; ++i) {
      result.classes["random"].push_back(with_digits(below_1000(random), digits(random)));
      result.classes["large"].push_back(with_digits(4194304.0 * factor(random), digits(random)));
    }
    for (const auto &[name, values] : result.classes)
      result.all.insert(result.all.end(), values.begin(), values.end());
    std::shuffle(result.all.begin(), result.all.end(), random);
    return result;
  }();
  return m;
}

const std::vector<double> &values_of(const std::string &name) {
  return name == "mix" ? mix().all : mix().classes.at(name);
}

template <class T> std::vector<T> converted(const std::vector<double> &values) {
  return std::vector<T>(values.begin(), values.end());
}

// vpr with a conversion text on the values of a class, stored as T.
template <class T> void vpr_on(benchmark::State &state, const char *conv, std::string name) {
  const std::vector<T> values = converted<T>(values_of(name));
  std::size_t i = 0;
  for (auto _ : state) {
    vpr("x", &values[i], conv);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

void printf_on(benchmark::State &state, std::string name) {
  const std::vector<double> &values = values_of(name);
  std::size_t i = 0;
  for (auto _ : state) {
    std::printf("%.17g", values[i]);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

void snprintf_on(benchmark::State &state, std::string name) {
  const std::vector<double> &values = values_of(name);
  std::size_t i = 0;
  char text[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.17g", values[i]));
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

void ndp_on(benchmark::State &state, std::string name) {
  const std::vector<double> &values = values_of(name);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ndp(&values[i], "lf"));
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

void scan_on(benchmark::State &state, std::string name) {
  std::vector<std::string> lines;
  for (const double v : values_of(name)) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    lines.emplace_back(text);
  }
  std::size_t i = 0;
  double value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(valueio::detail::scan_real(lines[i].c_str(), value));
    i = i + 1 == lines.size() ? 0 : i + 1;
  }
}

// Collects each run's time per iteration, and ends the report with the
// ratios to the baselines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration)
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    out << "\nratio to the baseline (same class of values)\n";
    for (const auto &[name, time] : seconds_) {
      const std::string routine = name.substr(0, name.find('/'));
      const std::string values = name.substr(name.find('/') + 1);
      const char *baseline = routine == "ndp" ? "snprintf%.17g" : "printf%.17g";
      if (routine == "printf%.17g" || routine == "snprintf%.17g")
        continue;
      const auto base = seconds_.find(std::string(baseline) + "/" + values);
      if (base == seconds_.end())
        continue;
      char line[160];
      std::snprintf(line, sizeof line, "  %-28s %6.3fx %s\n", name.c_str(), time / base->second,
                    baseline);
      out << line;
    }
  }

private:
  std::map<std::string, double> seconds_;
};

void register_all() {
  const std::vector<std::string> classes = {"mix",   "defaults", "grouped",
                                            "third", "random",   "large"};
  for (const std::string &c : classes) {
    benchmark::RegisterBenchmark(("printf%.17g/" + c).c_str(), printf_on, c);
    benchmark::RegisterBenchmark(("snprintf%.17g/" + c).c_str(), snprintf_on, c);
    benchmark::RegisterBenchmark(("vpr\"lf\"/" + c).c_str(), vpr_on<double>, "lf", c);
    benchmark::RegisterBenchmark(("vpr\"f\"/" + c).c_str(), vpr_on<float>, "f", c);
    benchmark::RegisterBenchmark(("ndp/" + c).c_str(), ndp_on, c);
  }
  benchmark::RegisterBenchmark("vpr\"le\"/mix", vpr_on<double>, "le", std::string("mix"));
  benchmark::RegisterBenchmark("vpr\"%8.2f\"/mix", vpr_on<float>, "%8.2f", std::string("mix"));
  benchmark::RegisterBenchmark("vpr\"d\"/mix", vpr_on<std::int16_t>, "d", std::string("mix"));
  benchmark::RegisterBenchmark("vin-scan/mix", scan_on, std::string("mix"));
}

} // namespace

int main(int argc, char **argv) {
  // What the routines print goes to /dev/null; the report to standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr)
    return 1;
  benchmark::Initialize(&argc, argv);
  register_all();
  RatioReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
