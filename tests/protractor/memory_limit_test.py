#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Out of memory at any point ends the run the same way: with the address
space limited (ulimit -v) in small steps across the whole range where the
program starts but may not finish, every run either answers in full or
prints "protractor: out of memory" and ends with status 1; none aborts
(std::terminate, status 134) or dies by a signal.

usage: memory_limit_test.py PROGRAM [--sanitized]
(sanitizers reserve more address space than any such limit: skipped)
"""
import os
import resource
import subprocess
import sys
import unittest

PROGRAM = None
SANITIZED = False
STEP = 4096         # bytes of address space between two runs
KIB = 1024
LOADER_FAILURES = (b"error while loading shared libraries", b"cannot allocate TLS",
                   b"failed to map segment")


def run(limit, args, given=b""):
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return subprocess.run([PROGRAM] + args, input=given, capture_output=True, preexec_fn=limited,
                          env=dict(os.environ, LC_ALL="C"), timeout=60)


def started(result):
    """Whether the loader got as far as the program's own code."""
    return not (result.returncode == 127 and any(m in result.stderr for m in LOADER_FAILURES))


class OutOfMemory(unittest.TestCase):
    CASES = [
        (["-a", "30"], b""),
        (["--csv", "-b", "81", "--grade", "0", "-t", "0:90:1"], b""),
        (["--mm", "-b", "M112", "--budget", "-a", "30"], b""),
        (["-b", "81"], b"\n\n\nd30\na2\nq"),
    ]

    def lowest_start(self, args, given):
        """The smallest limit (to a step) at which the program starts."""
        low, high = 1 * KIB * KIB, 256 * KIB * KIB
        self.assertTrue(started(run(high, args, given)), "does not start even with 256 MiB")
        while high - low > STEP:
            middle = (low + high) // 2 // STEP * STEP
            if started(run(middle, args, given)):
                high = middle
            else:
                low = middle
        return high

    def test_every_limit_answers_or_says_out_of_memory(self):
        for args, given in self.CASES:
            with self.subTest(args=args):
                whole = run(256 * KIB * KIB, args, given)
                self.assertEqual(whole.returncode, 0, whole.stderr)
                limit = self.lowest_start(args, given)
                seen = {"answered": 0, "out of memory": 0}
                # Up until the run has answered in full 32 times in a row.
                in_a_row = 0
                while in_a_row < 32:
                    result = run(limit, args, given)
                    if not started(result):
                        in_a_row = 0
                    elif result.returncode == 0:
                        self.assertEqual(result.stdout, whole.stdout, f"at {limit} bytes")
                        seen["answered"] += 1
                        in_a_row += 1
                    else:
                        self.assertEqual((result.returncode, result.stderr),
                                         (1, b"protractor: out of memory\n"), f"at {limit} bytes")
                        seen["out of memory"] += 1
                        in_a_row = 0
                    limit += STEP
                    self.assertLess(limit, 256 * KIB * KIB)
                # The scan crossed the range where memory runs out.
                self.assertGreater(seen["out of memory"], 0, seen)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if "--sanitized" in sys.argv:
        sys.argv.remove("--sanitized")
        SANITIZED = True
    if SANITIZED:
        print("skipped: sanitizers reserve more address space than the limits here")
        sys.exit(0)
    unittest.main()
