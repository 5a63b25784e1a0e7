#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every code point, through the platform's message filter, against
Python's own Unicode database: C0, DEL, C1 and each format character
(General_Category Cf) shows as one '?', every other character as itself.
A code point that Python's database does not know yet (a later Unicode
version may have made it a format character) may go either way."""
import subprocess
import sys
import unicodedata
import unittest

FILTER = None


def code_points():
    return [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]


def shown_as_question_mark(code):
    return code < 0x20 or 0x7F <= code <= 0x9F or unicodedata.category(chr(code)) == "Cf"


class FormatCharacters(unittest.TestCase):
    def test_every_code_point(self):
        codes = code_points()
        given = "".join(chr(c) for c in codes).encode()
        result = subprocess.run([FILTER], input=given, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0)
        shown, at, wrong = result.stdout, 0, []
        for code in codes:
            itself = chr(code).encode()
            if shown.startswith(itself, at):
                as_question_mark = False  # '?' itself included: it stands for itself
                at += len(itself)
            elif shown.startswith(b"?", at):
                as_question_mark = True
                at += 1
            else:
                self.fail(f"U+{code:04X} shown as {shown[at:at + 4]!r}")
            if unicodedata.category(chr(code)) == "Cn":
                continue  # unknown to this database
            if as_question_mark != shown_as_question_mark(code):
                wrong.append(f"U+{code:04X}")
        self.assertEqual(at, len(shown))
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    FILTER = sys.argv.pop(1)
    unittest.main()
