#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Long sessions: every pass of 20,000 answers correctly, in constant memory
and a few processor seconds; under valgrind no error, no leak and no allocation per
pass. Answer mode: many long tables in a few megabytes, and an allocation
that fails ends the run with one line and status 1."""
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
SANITIZED = False
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
ENV = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA)

# The program's formulas, with its constants, for the default protractor.
K = 114.59155902616439
F = 0.017453292519943334
R, D, S0 = 3.0, 0.25, 0.22


def clamp(q):
    return q if abs(q) < 1 else (1.0 if q > 0 else -1.0)


CLOSED = math.asin(clamp(((D + S0) * 0.5) / R)) * K


def session(passes):
    """The input for passes A and D passes, and the result lines they must give."""
    given, expected = [b"\n\n\n"], []
    for i in range(passes):
        if i % 2 == 0:
            s = (i % 1200) / 100.0 - 6.0
            given.append(b"a%r\n" % s)
            theta = math.asin(clamp(((D + s) * 0.5) / R)) * K - CLOSED
        else:
            theta = (i % 7200) / 10.0 - 360.0
            given.append(b"d%r\n" % theta)
            s = ((R * 2.0) * math.sin(((theta + CLOSED) * 0.5) * F)) - D
        expected.append("Pin separation = %.4f in\nAngle = %.4f deg\n" % (s, theta))
    given.append(b"q")
    return b"".join(given), expected


def run_measured(given):
    """Runs a session; returns its output, peak memory in KiB and the
    processor seconds it used, which a busy machine barely changes where
    wall-clock time can grow without bound."""
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as sink:
        source.write(given)
        source.seek(0)
        process = subprocess.Popen([PROGRAM], stdin=source, stdout=sink, env=ENV,
                                   start_new_session=True)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        sink.seek(0)
        return (process.returncode, sink.read().decode(), usage.ru_maxrss,
                usage.ru_utime + usage.ru_stime)


class Load(unittest.TestCase):
    def test_twenty_thousand_passes(self):
        given, expected = session(20000)
        status, output, peak, seconds = run_measured(given)
        self.assertEqual(status, 0)
        results = re.findall(r"Pin separation = \S+ in\nAngle = \S+ deg\n", output)
        self.assertEqual(len(results), len(expected))
        for i, (got, want) in enumerate(zip(results, expected)):
            self.assertEqual(got, want, f"pass {i + 1}")
        self.assertLess(seconds, 5.0)
        _, _, small_peak, _ = run_measured(session(20)[0])
        self.assertLessEqual(peak, small_peak * 1.05, f"{peak} KiB against {small_peak} KiB")

    @unittest.skipIf(shutil.which("valgrind") is None, "valgrind is not installed")
    def test_memcheck(self):
        if SANITIZED:
            self.skipTest("valgrind cannot run a sanitizer build")

        def memcheck(given):
            run = subprocess.run(
                ["valgrind", "--error-exitcode=99", "--leak-check=full",
                 "--errors-for-leak-kinds=definite,indirect,possible", PROGRAM],
                input=given, capture_output=True, env=ENV, start_new_session=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
            return int(re.search(rb"total heap usage: ([\d,]+) allocs", run.stderr)
                       .group(1).replace(b",", b""))

        few = memcheck(session(20)[0].replace(b"q", b"xq"))
        many = memcheck(session(2000)[0].replace(b"q", b"xq"))
        self.assertEqual(few, many)


def peak_kib(pid):
    """The process's own peak resident memory (VmHWM), 0 once it has ended.
    The rusage of a child would also count the memory of the Python process
    it was forked from."""
    try:
        with open(f"/proc/{pid}/status") as f:
            return max([int(line.split()[1]) for line in f if line.startswith("VmHWM:")] + [0])
    except OSError:
        return 0


def answers_measured(*args):
    """Runs answer mode, reading its output as it comes; returns the status,
    the count of lines written and the highest peak memory in KiB seen while
    it ran, sampled at every 64 KiB read."""
    process = subprocess.Popen([PROGRAM, *args], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, env=ENV, start_new_session=True)
    lines, peak = 0, 0
    while chunk := process.stdout.read(1 << 16):
        lines += chunk.count(b"\n")
        peak = max(peak, peak_kib(process.pid))
    process.stdout.close()
    return process.wait(), lines, peak


class AnswerMemory(unittest.TestCase):
    TABLE = ["-t", "0:99.999:0.001"]  # 100,000 rows

    def setUp(self):
        if SANITIZED:
            self.skipTest("a sanitizer's own memory hides the program's")

    def test_many_tables_in_flat_memory(self):
        # 20 tables of 100,000 rows: about 200 MB if the answers were kept.
        # With -b 81 most rows have a stack, shown on two more lines. JSON's
        # lines are long, so 4 tables (40 MB kept) make the point.
        for extra, lines_per_row, tables in (([], 1, 20), (["--csv", "-b", "81"], 1, 20),
                                             (["-b", "81"], 2, 20), (["--json", "-b", "81"], 1, 4)):
            with self.subTest(options=extra):
                status, lines, peak = answers_measured(*extra, *self.TABLE * tables)
                self.assertEqual(status, 0)
                header = 0 if "--json" in extra else 1
                self.assertGreaterEqual(lines, header + tables * 100000 * lines_per_row)
                _, _, one_table = answers_measured(*extra, *self.TABLE)
                self.assertGreater(one_table, 0)
                self.assertLess(peak, 16 * 1024, f"{peak} KiB")
                self.assertLess(peak - one_table, 1024, f"{peak} KiB against {one_table} KiB")

    def test_an_allocation_that_fails(self):
        # A set whose search table takes about 48 MB for the stack above 1.7521
        # (16 in), under a 32 MB address space (the program alone runs in 16).
        with tempfile.NamedTemporaryFile("w", suffix=".set") as fine:
            fine.write("0.000001\n16\n")
            fine.flush()

            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (32 << 20, 32 << 20))

            # The table is built when the first stack needs it, so what
            # came before (the header) may have been written.
            limited = subprocess.run([PROGRAM, "-b", fine.name, "-a", "30"], capture_output=True,
                                     env=ENV, start_new_session=True, preexec_fn=limit, timeout=60)
            run = subprocess.run([PROGRAM, "-b", fine.name, "-a", "30"], capture_output=True,
                                 env=ENV, start_new_session=True, timeout=60)
            self.assertEqual(run.returncode, 0)  # the set itself is good
            self.assertEqual((limited.returncode, limited.stderr), (1, b"protractor: out of memory\n"))
            self.assertLess(len(limited.stdout), len(run.stdout))
            self.assertTrue(run.stdout.startswith(limited.stdout))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1] == "--sanitized":
        SANITIZED = True
        sys.argv.pop(1)
    unittest.main()
