#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times a piped all-defaults session with the keys a, d and q against cat
printing the same transcript, best of many runs each; and the 100,000-row
table with the 81 set's stacks, with the uncertainty of grade 0 blocks
against without, in processor time (which a busy machine barely changes),
best of runs taken in turn."""
import os
import subprocess
import sys
import tempfile
import time

RUNS = 300
TABLE_RUNS = 15
TABLE = ["-t", "0:99.999:0.001", "-b", "81"]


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
        plain = min(plain, processor_time([program, *TABLE]))
        graded = min(graded, processor_time([program, *TABLE, "--grade", "0"]))
    return plain, graded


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
    return 0 if session <= 2 * cat and graded <= 1.5 * plain else 1


if __name__ == "__main__":
    sys.exit(main())
