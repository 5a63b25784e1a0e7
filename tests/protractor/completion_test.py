#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Shell completion as a person meets it: an interactive bash on a pseudo
terminal sources the generated script, and Tab is pressed after
`protractor --si`, `protractor --sine-b`, `protractor -b `, `--blocks=M1`
and `--grade `. What bash offers is read off the screen.

usage: completion_test.py BASH_COMPLETION_SCRIPT
"""
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time
import unittest

SCRIPT = None
MARK = "READY>"


class Bash:
    def __init__(self, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb",
                   "PS1": MARK, "HOME": cwd, "INPUTRC": "/dev/null"}
            os.execve(shutil.which("bash"), ["bash", "--norc", "--noprofile", "-i"], env)
        self.expect(MARK)
        # One Tab lists every possibility, with nothing asked first.
        self.run("bind 'set show-all-if-ambiguous on'; bind 'set completion-query-items 0'; "
                 "bind 'set page-completions off'")
        self.run(f"source '{SCRIPT}'")

    def read_until(self, predicate, timeout=10.0):
        seen = ""
        deadline = time.monotonic() + timeout
        while not predicate(seen):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"bash did not answer; the screen shows {seen!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    seen += os.read(self.fd, 4096).decode("utf-8", "replace")
                except OSError:
                    break
        return seen

    def expect(self, text):
        return self.read_until(lambda seen: text in seen)

    def run(self, line):
        os.write(self.fd, line.encode() + b"\n")
        self.expect(MARK)

    def complete(self, typed, wanted):
        """Types the text and a Tab; returns the screen once every wanted
        text has shown, then clears the line."""
        os.write(self.fd, typed.encode() + b"\t")
        screen = self.read_until(lambda seen: all(w in seen for w in wanted))
        os.write(self.fd, b"\x15")  # Ctrl-U: the line is dropped
        time.sleep(0.05)
        return screen

    def close(self):
        os.write(self.fd, b"\x15exit\n")
        deadline = time.monotonic() + 5
        while os.waitpid(self.pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                break
            time.sleep(0.02)
        os.close(self.fd)


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        with open(os.path.join(cls.folder, "my-set.txt"), "w") as f:
            f.write("1.000\n")
        cls.bash = Bash(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.bash.close()
        shutil.rmtree(cls.folder)

    def test_long_options_that_share_a_start_are_all_offered(self):
        screen = self.bash.complete("protractor --si", ["--sine-bar=", "--sine-plate="])
        self.assertNotIn("--separation", screen.split("--si", 1)[1])

    def test_a_single_long_option_is_completed_up_to_its_value(self):
        # "--sine-b" has one completion: bash writes the rest of it and
        # leaves no blank after the '=', so the value can follow.
        screen = self.bash.complete("protractor --sine-b", ["--sine-bar="])
        self.assertNotIn("--sine-bar= ", screen)

    def test_the_blocks_are_the_built_in_sets_or_a_file(self):
        screen = self.bash.complete("protractor -b ", ["81", "M87", "M103", "M112", "my-set.txt"])
        self.assertNotIn("--", screen.split("-b ", 1)[1])

    def test_a_value_after_an_equals_sign(self):
        self.bash.complete("protractor --blocks=M1", ["M103", "M112"])

    def test_the_grades(self):
        screen = self.bash.complete("protractor --grade ", ["00", " K"])
        self.assertNotIn("M112", screen.split("--grade ", 1)[1])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
