#!/usr/bin/env python3
"""Standard output that cannot be written: the program must end with a
non-zero status and say so in one line on standard error."""
import os
import subprocess
import sys
import unittest

PROGRAM = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")


def run(stdout, preexec_fn=None):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA)
    return subprocess.run([PROGRAM], input=b"\n\n\naq", stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=preexec_fn, env=env, start_new_session=True, timeout=60)


class OutputFaults(unittest.TestCase):
    def check_failure(self, result):
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("protractor: cannot write to standard output"),
                        lines[0])

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            self.check_failure(run(full))

    def test_closed_standard_output(self):
        self.check_failure(run(None, preexec_fn=lambda: os.close(1)))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
