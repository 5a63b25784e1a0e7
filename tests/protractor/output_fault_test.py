#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Standard streams that fail: standard output that cannot be written, and
standard input that cannot be read. The program must end promptly with
status 1 and say so in one line on standard error."""
import errno
import os
import subprocess
import sys
import unittest

PROGRAM = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
ENV = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA)
# Only a program that hangs comes near this; a prompt end takes milliseconds.
HANG = 10
READ_FAILURE = "protractor: cannot read standard input: "


def run(stdout, stdin=None, given=b"\n\n\naq", preexec_fn=None):
    return subprocess.run([PROGRAM], input=None if stdin else given, stdin=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, preexec_fn=preexec_fn, env=ENV,
                          start_new_session=True, timeout=HANG)


class StreamFaults(unittest.TestCase):
    def check_failure(self, result, message):
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith(message), lines[0])

    def check_write_failure(self, result):
        self.check_failure(result, "protractor: cannot write to standard output")

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            self.check_write_failure(run(full))

    def test_closed_standard_output(self):
        self.check_write_failure(run(None, preexec_fn=lambda: os.close(1)))

    def test_endless_line_to_a_full_disk(self):
        # The echo of a line without end fails at once; the run must end
        # then rather than read on for ever.
        with open("/dev/zero", "rb") as zero, open("/dev/full", "wb") as full:
            self.check_write_failure(run(full, stdin=zero))

    def test_directory_as_standard_input(self):
        directory = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
        try:
            result = run(subprocess.DEVNULL, stdin=directory)
        finally:
            os.close(directory)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), READ_FAILURE + os.strerror(errno.EISDIR) + "\n")

    def test_terminal_hung_up_at_the_key_prompt(self):
        master, slave = os.openpty()
        process = subprocess.Popen([PROGRAM], stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=ENV, start_new_session=True)
        os.close(slave)
        os.write(master, b"\r\r\r")
        shown = b""
        while not shown.endswith(b"(A,D,Q) ? "):
            chunk = os.read(process.stdout.fileno(), 4096)
            self.assertNotEqual(chunk, b"", shown)
            shown += chunk
        # The key read now fails with EIO, or, once the kernel has hung the
        # terminal up, sees the end of input: which comes first is a race.
        os.close(master)
        _, error = process.communicate(timeout=HANG)
        outcome = (process.returncode, error.decode())
        self.assertIn(outcome, [(1, READ_FAILURE + os.strerror(errno.EIO) + "\n"), (0, "")])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
