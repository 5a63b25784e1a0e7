#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times a piped all-defaults session with the keys a, d and q against cat
printing the same transcript, best of many runs each; the 100,000-row
table with the 81 set's stacks, with the uncertainty of grade 0 blocks
against without, in processor time (which a busy machine barely changes),
best of runs taken in turn; then what gauge-block stacks add to a run:
`--mm -b M112 -a 30` against `--mm -a 30`, and a 100,000-row table with
`-b M112 --mm --csv` against the same table without -b. Each pair runs in
turn, so that both meet the same load, and the ratio is of the medians."""
import os
import subprocess
import sys
import tempfile
import time

RUNS = 300
TABLE_RUNS = 15
PAIR_RUNS = {"answer": 100, "table": 15}
TABLE = ["-t", "0:99.999:0.001"]  # 100,000 rows
GRADED_TABLE = [*TABLE, "-b", "81"]


def best_of(command, given):
    best = float("inf")
    for _ in range(RUNS):
        with open(given, "rb") as source:
            start = time.perf_counter()
            subprocess.run(command, stdin=source, stdout=subprocess.DEVNULL, check=True)
            best = min(best, time.perf_counter() - start)
    return best


def processor_time(command):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    assert status == 0, command
    return usage.ru_utime + usage.ru_stime


def table_ratio(program):
    """The best processor times of the table without and with --grade 0."""
    plain = graded = float("inf")
    for _ in range(TABLE_RUNS):
        plain = min(plain, processor_time([program, *GRADED_TABLE]))
        graded = min(graded, processor_time([program, *GRADED_TABLE, "--grade", "0"]))
    return plain, graded


def one_run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def median_ratio(plain, stacked, runs):
    """The medians of both commands, run in turn, and their ratio."""
    times = ([], [])
    for _ in range(runs):
        for command, kept in zip((plain, stacked), times):
            kept.append(one_run(command))
    medians = [sorted(kept)[runs // 2] for kept in times]
    return medians[0], medians[1], medians[1] / medians[0]


def stack_ratios(program):
    """The two ratios of the stacks, each to be at most 2."""
    pairs = {
        "answer": (["--mm", "-a", "30"], ["--mm", "-b", "M112", "-a", "30"]),
        "table": (["--mm", "--csv", *TABLE], ["-b", "M112", "--mm", "--csv", *TABLE]),
    }
    worst = 0
    for name, (plain, stacked) in pairs.items():
        without, with_blocks, ratio = median_ratio([program, *plain], [program, *stacked],
                                                   PAIR_RUNS[name])
        print(f"{' '.join(stacked)}: {with_blocks * 1e3:.2f} ms, without -b"
              f" {without * 1e3:.2f} ms: {ratio:.2f}x")
        worst = max(worst, ratio)
    return worst


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        given = os.path.join(folder, "session.in")
        transcript = os.path.join(folder, "session.out")
        with open(given, "wb") as f:
            f.write(b"\n\n\na\nd\nq")
        with open(given, "rb") as source, open(transcript, "wb") as sink:
            subprocess.run([program], stdin=source, stdout=sink, check=True)
        session = best_of([program], given)
        cat = best_of(["cat", transcript], given)
    print(f"session {session * 1e3:.3f} ms, cat {cat * 1e3:.3f} ms: {session / cat:.2f}x")
    plain, graded = table_ratio(program)
    print(f"100,000 rows with -b 81 {plain * 1e3:.0f} ms, with --grade 0 too "
          f"{graded * 1e3:.0f} ms: {graded / plain:.2f}x (at most 1.5x)")
    worst = stack_ratios(program)
    return 0 if session <= 2 * cat and graded <= 1.5 * plain and worst <= 2 else 1


if __name__ == "__main__":
    sys.exit(main())
