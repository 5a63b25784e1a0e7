#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times a piped all-defaults session with the keys a, d and q against cat
printing the same transcript, best of many runs each."""
import os
import subprocess
import sys
import tempfile
import time

RUNS = 300


def best_of(command, given):
    best = float("inf")
    for _ in range(RUNS):
        with open(given, "rb") as source:
            start = time.perf_counter()
            subprocess.run(command, stdin=source, stdout=subprocess.DEVNULL, check=True)
            best = min(best, time.perf_counter() - start)
    return best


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
    return 0 if session <= 2 * cat else 1


if __name__ == "__main__":
    sys.exit(main())
