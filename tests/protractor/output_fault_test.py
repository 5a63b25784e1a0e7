#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Standard streams that fail: standard output that cannot be written, and
standard input that cannot be read. The program must end promptly with
status 1 and say so in one line on standard error."""
import errno
import fcntl
import os
import signal
import subprocess
import sys
import termios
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

    def check_write_failure(self, result, reason):
        self.check_failure(result, "protractor: cannot write to standard output: "
                           + os.strerror(reason))

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            self.check_write_failure(run(full), errno.ENOSPC)

    def test_closed_standard_output(self):
        # It is kept open on /dev/null for reading only.
        self.check_write_failure(run(None, preexec_fn=lambda: os.close(1)), errno.EBADF)

    def test_endless_line_to_a_full_disk(self):
        # The echo of a line without end fails at once; the run must end
        # then rather than read on for ever.
        with open("/dev/zero", "rb") as zero, open("/dev/full", "wb") as full:
            self.check_write_failure(run(full, stdin=zero), errno.ENOSPC)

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
        # terminal up, sees the end of input: either way the terminal is gone.
        os.close(master)
        _, error = process.communicate(timeout=HANG)
        self.assertEqual((process.returncode, error.decode()),
                         (1, READ_FAILURE + os.strerror(errno.EIO) + "\n"))

    def test_hang_up_with_the_signal_ignored(self):
        # The terminal is both standard input and output, so that after the
        # failed read the last write fails too; one line tells of both.
        master, slave = os.openpty()

        def controlling_terminal_and_no_hang_up_signal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        process = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                   env=ENV, preexec_fn=controlling_terminal_and_no_hang_up_signal)
        os.close(slave)
        shown = b""
        while not shown.endswith(b"(A,D,Q) ? "):
            if shown.endswith(b"] ? "):
                os.write(master, b"\r")
            shown += os.read(master, 4096)
        os.close(master)
        _, error = process.communicate(timeout=HANG)
        self.assertEqual((process.returncode, error.decode()),
                         (1, READ_FAILURE + os.strerror(errno.EIO) + "\n"))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
