// SPDX-License-Identifier: MIT
// The protractor's answer mode and gauge-block search: the 0 to 90 deg
// table by 0.01 deg (9,001 rows) computed and printed, plain and as CSV;
// the same table with a stack from the 81 set on every row, the set's
// tables built in each run; the 100,000-row table with those stacks, with
// and without the uncertainty of grade 0 blocks on every row; the M112
// set's first stack (its table built as far as 44.504 mm, what
// `--mm -b M112 -a 30` pays), and single targets; the worst of many
// lengths for large and awkward sets; two stacks from the 81 set; and the
// 16-piece angle-block set's every second to 90 deg. Output goes to
// /dev/null.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/angle_blocks.hpp"
#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/uncertainty.hpp"
#include "output/answer_output.hpp"

namespace {

using namespace protractor;

const std::vector<Question> kWholeTable = {
    {Question::table, 0.0, {0.0, 90.0, 0.01}},
};
const std::vector<Question> kLongestTable = {
    {Question::table, 0.0, {0.0, 99.999, 0.001}},
};

struct NullOutput {
  std::FILE *file = std::fopen("/dev/null", "w");
  ~NullOutput() { std::fclose(file); }
};

GaugeSet builtin(const char *name) {
  GaugeSet set;
  builtin_gauge_set(name, set);
  return set;
}

void table(benchmark::State &state, AnswerFormat format) {
  const NullOutput out;
  const auto tool = make_protractor(default_dimensions(Unit::inch));
  AnswerLayout layout;
  layout.format = format;
  for (auto _ : state) {
    print_answers(out.file, *tool, kWholeTable, layout, nullptr);
    std::fflush(out.file);
  }
  state.SetItemsProcessed(state.iterations() * 9001);
}

void BM_Table9001Rows(benchmark::State &state) { table(state, AnswerFormat::table); }
void BM_Table9001RowsCsv(benchmark::State &state) { table(state, AnswerFormat::csv); }

// What `protractor -t ... -b 81` does after reading its options.
void with_81_set(benchmark::State &state, const std::vector<Question> &table, std::int64_t rows,
                 const AnswerLayout &layout) {
  const NullOutput out;
  const auto tool = make_protractor(default_dimensions(Unit::inch));
  for (auto _ : state) {
    const GaugeBlocks blocks(builtin("81"));
    print_answers(out.file, *tool, table, layout, &blocks);
    std::fflush(out.file);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Table9001RowsWith81Set(benchmark::State &state) {
  with_81_set(state, kWholeTable, 9001, AnswerLayout{});
}

// `-t 0:99.999:0.001 -b 81`, and the same with `--grade 0`, which should
// take at most 1.5 times as long (bench/session_bench.py times both runs
// of the program).
void BM_Table100000RowsWith81Set(benchmark::State &state) {
  with_81_set(state, kLongestTable, 100000, AnswerLayout{});
}

void BM_Table100000RowsWith81SetGrade0(benchmark::State &state) {
  AnswerLayout layout;
  Tolerances grade0;
  grade0.blocks = Tolerances::Blocks::grade;
  grade0.grade = BlockGrade::g0;
  layout.uncertainty = grade0;
  with_81_set(state, kLongestTable, 100000, layout);
}

void BM_FirstStackM112(benchmark::State &state) {
  for (auto _ : state) {
    const GaugeBlocks blocks(builtin("M112"));
    const GaugeStack stack = blocks.stack_for(44.504);
    benchmark::DoNotOptimize(stack.blocks.data());
  }
}

// One stack per iteration, the targets spread over the whole set and
// beyond (0 to 950 mm by a step that is no multiple of the set's).
void BM_M112SingleTarget(benchmark::State &state) {
  const GaugeBlocks blocks(builtin("M112"));
  double length = 0;
  for (auto _ : state) {
    const GaugeStack stack = blocks.stack_for(length);
    benchmark::DoNotOptimize(stack.blocks.data());
    length = length < 950 ? length + 0.3717 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// A set of blocks given in ten-thousandths of an inch.
GaugeSet inch_set(const std::vector<std::int64_t> &sizes) {
  std::string text;
  for (const std::int64_t size : sizes) {
    char line[32];
    std::snprintf(line, sizeof line, "%lld.%04lld\n", static_cast<long long>(size / 10000),
                  static_cast<long long>(size % 10000));
    text += line;
  }
  GaugeSet set;
  read_gauge_set_text(text, Unit::inch, set);
  return set;
}

// 80 blocks from 0.1000 to 0.3370 in by 0.0003: a close run, on which a
// search down from the largest block had not finished in minutes.
std::vector<std::int64_t> close_run() {
  std::vector<std::int64_t> sizes;
  for (std::int64_t i = 0; i < 80; ++i)
    sizes.push_back(1000 + 3 * i);
  return sizes;
}

// count blocks of random sizes from 0.1000 in to longest, by 0.0001.
std::vector<std::int64_t> random_sizes(std::size_t count, std::int64_t longest,
                                       std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> sizes;
  for (std::size_t i = 0; i < count; ++i)
    sizes.push_back(1000 + static_cast<std::int64_t>(random() % (longest - 999)));
  return sizes;
}

// Each iteration asks for the stacks of one length, from a new search:
// what one answer with -b pays, tables included.
void BM_CloseRunOneLength(benchmark::State &state) {
  const GaugeSet set = inch_set(close_run());
  std::size_t peak = 0;
  for (auto _ : state) {
    const GaugeBlocks blocks(set);
    GaugeStack stack, other;
    blocks.stacks_for(6.6429, stack, &other);
    benchmark::DoNotOptimize(stack.blocks.data());
    peak = std::max(peak, blocks.search().cost().peak_bytes);
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

// The worst of 48 lengths spread over the whole set, each from a new
// search: for each length the fastest of the iterations, then the
// slowest length. peak_MB is the most table memory any length held.
void worst_length(benchmark::State &state, const std::vector<std::int64_t> &sizes) {
  const GaugeSet set = inch_set(sizes);
  std::int64_t total = 0;
  for (const std::int64_t size : sizes)
    total += size;
  std::vector<double> lengths;
  std::mt19937 random(11);
  for (int i = 0; i < 48; ++i)
    lengths.push_back(static_cast<double>(random() % static_cast<std::uint32_t>(total)) / 10000);
  std::vector<double> fastest(lengths.size(), 1e30);
  std::size_t peak = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const GaugeBlocks blocks(set);
      GaugeStack stack, other;
      blocks.stacks_for(lengths[i], stack, &other);
      benchmark::DoNotOptimize(stack.blocks.data());
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      fastest[i] = std::min(fastest[i], took.count());
      peak = std::max(peak, blocks.search().cost().peak_bytes);
    }
  }
  const auto worst = std::max_element(fastest.begin(), fastest.end());
  state.counters["worst_ms"] = *worst;
  state.counters["worst_length_in"] = lengths[static_cast<std::size_t>(worst - fastest.begin())];
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_CloseRunWorstLength(benchmark::State &state) { worst_length(state, close_run()); }
void BM_Random300WorstLength(benchmark::State &state) {
  worst_length(state, random_sizes(300, 100000, 1));
}
void BM_Random1000WorstLength(benchmark::State &state) {
  worst_length(state, random_sizes(1000, 30000, 2));
}

// Every whole second from 0 to 90° from the 16-piece angle-block set:
// the time for all 324,001 and the most and mean blocks a stack takes.
void BM_AngleBlocksEverySecondTo90(benchmark::State &state) {
  std::vector<std::int64_t> sizes;
  builtin_angle_block_set("16", sizes);
  const AngleBlocks blocks(sizes);
  std::size_t most = 0, all = 0, unmade = 0;
  constexpr std::int64_t kTop = 90 * kDegree;
  for (auto _ : state) {
    most = all = unmade = 0;
    for (std::int64_t angle = 0; angle <= kTop; ++angle) {
      const AngleStack stack = blocks.stack_of(angle);
      unmade += stack.found ? 0 : 1;
      most = std::max(most, stack.blocks.size());
      all += stack.blocks.size();
    }
  }
  state.counters["most_blocks"] = static_cast<double>(most);
  state.counters["mean_blocks"] = static_cast<double>(all) / static_cast<double>(kTop + 1);
  state.counters["unmade"] = static_cast<double>(unmade);
  state.counters["us_per_angle"] = benchmark::Counter(
      static_cast<double>(kTop + 1),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Two stacks from the 81 set that contend for its blocks (both want the
// 2 in and 0.5 in blocks), and a compound plate's pair that does not.
void BM_StackPair81(benchmark::State &state) {
  const GaugeBlocks blocks(builtin("81"));
  const double first = state.range(0) / 10000.0, second = state.range(1) / 10000.0;
  for (auto _ : state) {
    StackPair pair;
    blocks.stack_pair_for(first, second, pair);
    benchmark::DoNotOptimize(pair.first.blocks.data());
  }
}

BENCHMARK(BM_Table9001Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table9001RowsCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table9001RowsWith81Set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table100000RowsWith81Set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table100000RowsWith81SetGrade0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStackM112)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_M112SingleTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloseRunOneLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseRunWorstLength)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Random300WorstLength)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Random1000WorstLength)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AngleBlocksEverySecondTo90)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StackPair81)
    ->Args({25000, 15031})
    ->Args({25000, 25000})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
