#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Hostile input through a pipe: every row must end with status 0, print no
nan, leave nothing of one line for the next read, and give the documented
answers."""
import os
import re
import subprocess
import sys
import unittest

PROGRAM = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
SETUP = b"\n\n\n"

# (name, input, texts that must appear in the transcript)
ROWS = [
    ("overlong radius line", b"3" + b"0" * 4999 + b"\n\n\nq",
     [b"[3 in] ? 3" + b"0" * 4999 + b"\nPin diameter [0.25 in] ? \n",
      b"Angle between pins when closed = 0.0000 deg"]),
    ("overlong separation line", SETUP + b"a" + b"1" * 3000 + b"\nd\nq",
     [b"Angle = 171.0145 deg", b"Angle [15 deg] ? \nPin separation = 0.9967 in"]),
    ("NUL and control bytes", b"\x003\n\x01\x02\n\x7f\n\x00\x07\x1b\x7f\x08q",
     [b"Angle between pins when closed = 8.9855 deg"]),
    ("CRLF line ends", b"3\r\n0.25\r\n0.22\r\na1\r\nd15\r\nq",
     [b"Pin separation [1 in] ? 1\n", b"Angle = 15.0639 deg", b"Pin separation = 0.9967 in"]),
    ("infinite radius", b"1e999\n\n\na\nd\nq",
     [b"closed = 0.0000 deg", b"Angle = 0.0000 deg", b"Pin separation = inf in"]),
    ("infinite diameter", b"\n-1e999\n\na\nq",
     [b"closed = -180.0000 deg", b"Angle = 0.0000 deg"]),
    ("infinite separation and angle", SETUP + b"a1e999\nd-1e999\nq",
     [b"Angle = 171.0145 deg", b"Pin separation = 0.0000 in\nAngle = -inf deg"]),
    ("nan, inf and hexadecimal", b"nan\ninf\n0x10\nanan\ndinf\nq",
     [b"closed = 4.7760 deg", b"Angle = 19.2734 deg", b"Pin separation = 0.7803 in"]),
    ("zero radius, diameter and separation", b"0\n0\n0\na\nd\nq",
     [b"closed = 0.0000 deg", b"Angle = 180.0000 deg", b"Pin separation = 0.0000 in"]),
]

ENDS = [b"", b"\n", b"\n\n", SETUP, SETUP + b"a", SETUP + b"d", SETUP + b"x", SETUP + b"a1"]


def run(given):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA)
    return subprocess.run([PROGRAM], input=given, capture_output=True, env=env,
                          start_new_session=True, timeout=60)


class HostileInput(unittest.TestCase):
    def check_clean(self, result):
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        # Typed text is echoed as it was; no result may be nan.
        self.assertIsNone(re.search(rb"= -?nan", result.stdout, re.IGNORECASE))
        self.assertTrue(result.stdout.endswith(b"(A,D,Q) ? \n"), result.stdout[-60:])

    def test_rows(self):
        for name, given, texts in ROWS:
            with self.subTest(name):
                result = run(given)
                self.check_clean(result)
                for text in texts:
                    self.assertIn(text, result.stdout)

    def test_control_keys_are_wrong_keys(self):
        result = run(b"\n\n\n\x00\x07\x1b\x7f\x08q")
        self.check_clean(result)
        self.assertEqual(result.stdout.count(b"NOT A VALID OPTION"), 5)

    def test_a_character_is_one_key(self):
        # Through a pipe too: a character of many bytes, or what is no
        # character but has the form of one, is one wrong key, and a byte
        # that cannot continue it (here the a) begins the next key.
        keys = [("e acute", "\u00e9".encode()), ("euro", "\u20ac".encode()),
                ("grinning face", "\U0001f600".encode()), ("a byte that begins nothing", b"\xff"),
                ("a lone continuation byte", b"\x80"), ("a surrogate", b"\xed\xa0\x80"),
                ("a character cut short by a key", b"\xe2\x82")]
        for name, key in keys:
            with self.subTest(key=name):
                result = run(SETUP + key + b"a2\nq")
                self.check_clean(result)
                self.assertEqual(result.stdout.count(b"NOT A VALID OPTION"), 1)
                self.assertIn(b"Pin separation [1 in] ? 2\n", result.stdout)

    def test_carriage_returns_never_reach_the_screen(self):
        self.assertNotIn(b"\r", run(b"3\r\n0.25\r\n0.22\r\na1\r\nq").stdout)

    def test_end_of_input_at_every_prompt(self):
        for given in ENDS:
            with self.subTest(given=given):
                self.check_clean(run(given))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
