// SPDX-License-Identifier: MIT
// The protractor's answer mode and gauge-block search: the 0 to 90 deg
// table by 0.01 deg (9,001 rows) computed and printed, plain and as CSV;
// the same table with a stack from the 81 set on every row, the set's
// tables built in each run; the 100,000-row table with those stacks, with
// and without the uncertainty of grade 0 blocks on every row; the M112
// set's first stack (its table built as far as 44.504 mm, what
// `--mm -b M112 -a 30` pays), and single targets. Output goes to /dev/null.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/answer_output.hpp"
#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/uncertainty.hpp"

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

BENCHMARK(BM_Table9001Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table9001RowsCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table9001RowsWith81Set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table100000RowsWith81Set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table100000RowsWith81SetGrade0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStackM112)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_M112SingleTarget)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
