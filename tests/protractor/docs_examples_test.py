#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The examples of the README, the manual page and --help against the
program: each `$ protractor ...` (or `$ printf '...' | protractor ...`)
is run, and what it prints must be the text shown below it, line for line
(trailing blanks aside, which the documents do not keep). An example with
a "..." line is a shortened one and is not run."""
import os
import re
import shlex
import subprocess
import sys
import unittest

PROGRAM = None
SOURCE = None


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def examples(blocks):
    """(command, shown lines) for each '$ ' line of the blocks of text."""
    found = []
    for block in blocks:
        lines = block.splitlines()
        starts = [i for i, line in enumerate(lines) if line.startswith("$ ")]
        for n, start in enumerate(starts):
            end = starts[n + 1] if n + 1 < len(starts) else len(lines)
            shown = lines[start + 1:end]
            if "..." not in shown:
                found.append((lines[start][2:], shown))
    return found


def readme_examples():
    return examples(re.findall(r"```text\n(.*?)```", read("README.md"), re.S))


def unescape_roff(text):
    for escape, plain in ((r"\-", "-"), (r"\(aq", "'"), (r"\(de", "°"), (r"\(+-", "±"),
                          (r"\&", ""), (r"\*[second-blank]", ""),
                          (r"\e", "\\")):
        text = text.replace(escape, plain)
    return text


def manual_examples():
    blocks = re.findall(r"^\.EX\n(.*?)^\.EE$", read("docs/protractor.1"), re.S | re.M)
    return examples(unescape_roff(b) for b in blocks)


def run(command):
    """Runs `protractor ARGS` or `printf 'TEXT' | protractor ARGS`; returns
    the status and what it printed, standard output first."""
    given = b""
    if " | " in command:
        feeder, command = command.split(" | ", 1)
        printf, text = shlex.split(feeder)
        assert printf == "printf", feeder
        given = text.replace("\\n", "\n").encode()
    words = shlex.split(command)
    assert words[0] == "protractor", command
    # The documents show the marks of a UTF-8 locale: °, ±.
    env = dict(os.environ, ALSA_CONFIG_PATH=os.path.join(SOURCE, "tests/protractor/quiet_alsa.conf"),
               LC_ALL="C.UTF-8")
    result = subprocess.run([PROGRAM, *words[1:]], input=given, capture_output=True, env=env,
                            start_new_session=True, timeout=60)
    return result.returncode, (result.stdout + result.stderr).decode()


class Examples(unittest.TestCase):
    def check(self, found, at_least):
        self.assertGreaterEqual(len(found), at_least)
        for command, shown in found:
            with self.subTest(command=command):
                _, printed = run(command)
                self.assertEqual([line.rstrip() for line in printed.splitlines()],
                                 [line.rstrip() for line in shown])

    def test_readme(self):
        self.check(readme_examples(), 5)

    def test_manual_page(self):
        self.check(manual_examples(), 5)

    def test_help_examples_run(self):
        status, text = run("protractor --help")
        self.assertEqual(status, 0)
        commands = re.findall(r"^  (protractor .*?)(?:  |$)", text.split("Examples:\n")[1], re.M)
        self.assertGreaterEqual(len(commands), 4)
        for command in commands:
            with self.subTest(command=command):
                status, printed = run(command)
                self.assertEqual(status, 0, printed)
                self.assertNotIn("protractor:", printed)
                self.assertTrue(printed)


if __name__ == "__main__":
    PROGRAM, SOURCE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
