#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documentation against the program: the manual pages render without
a warning, the table of common angles in the README and the manual page is
what the program prints today, and valueio(3) names every call of the
library's header."""
import os
import re
import shutil
import subprocess
import sys
import unittest

PROGRAM = None
SOURCE = None
BUILT_PAGE = None  # protractor(1) as the build makes it, the tools' entries in
ANGLES = [1, 5, 10, 15, 20, 30, 45, 60, 90]


def separations():
    """The pin separation for each angle, from the program through a pipe."""
    given = b"\n\n\n" + b"".join(b"d%d\n" % a for a in ANGLES) + b"q"
    env = dict(os.environ, ALSA_CONFIG_PATH=os.path.join(SOURCE, "tests/protractor/quiet_alsa.conf"))
    out = subprocess.run([PROGRAM], input=given, capture_output=True, env=env, check=True,
                         start_new_session=True).stdout.decode()
    return re.findall(r"Pin separation = (\S+) in", out)


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


class Docs(unittest.TestCase):
    def test_angle_table_matches_the_program(self):
        values = separations()
        self.assertEqual(len(values), len(ANGLES))
        readme = "| Angle | Pin separation |\n|---:|---:|\n" + "".join(
            f"| {a}° | {s} in |\n" for a, s in zip(ANGLES, values))
        manual = "Angle    Pin separation\n" + "".join(
            f"{a:>2} deg   {s} in\n" for a, s in zip(ANGLES, values))
        self.assertIn(readme, read("README.md"), "README table; the program gives:\n" + readme)
        self.assertIn(manual, read("docs/protractor.1"), "manual table; the program gives:\n" + manual)

    @unittest.skipIf(shutil.which("groff") is None, "groff is not installed (groff-base)")
    def test_manual_page_has_no_warnings(self):
        run = subprocess.run(["groff", "-man", "-ww", "-z", BUILT_PAGE],
                             capture_output=True)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")

    @unittest.skipIf(shutil.which("man") is None, "man is not installed (man-db)")
    def test_manual_page_renders(self):
        run = subprocess.run(["man", "-l", BUILT_PAGE],
                             capture_output=True, env=dict(os.environ, MANWIDTH="80", MANPAGER="cat"))
        self.assertEqual(run.returncode, 0, run.stderr)
        text = run.stdout.decode()
        for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "MENU", "FORMULAS", "SOUND",
                        "EXIT STATUS", "EXAMPLES"]:
            self.assertRegex(text, rf"(?m)^{heading}$")
        # Every option the program takes has its entry, the tools' own
        # (made from their descriptions) among them.
        options = text.split("\nOPTIONS\n", 1)[1].split("\nMENU\n", 1)[0]
        help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True).stdout
        for name in sorted(set(re.findall(r"(?m)^\s+(?:-\w, )?(--[a-z-]+)", help_text))):
            with self.subTest(option=name):
                self.assertRegex(options, rf"(?m)^\s*(\S.*)?{re.escape(name)}\b")


def declared_calls(header):
    """The functions and function-like macros that a C header declares."""
    text = re.sub(r"/\*.*?\*/", "", header, flags=re.S)
    macros = re.findall(r"^#\s*define\s+(\w+)\(", text, flags=re.M)
    text = re.sub(r"^\s*#(?:.*\\\n)*.*$", "", text, flags=re.M)
    functions = re.findall(r"\b(\w+)\s*\([^()]*\)\s*(?:VALUEIO_NOEXCEPT\s*)?;", text)
    return functions + macros


def section(page, name):
    """The roff source of one .SH section of a manual page."""
    match = re.search(rf"^\.SH {name}\n(.*?)(?=^\.SH )", page, flags=re.S | re.M)
    return match.group(1) if match else ""


class LibraryManual(unittest.TestCase):
    PAGE = "docs/valueio.3"

    def test_names_and_synopsis_hold_every_call(self):
        calls = declared_calls(read("valueio/valueio.h"))
        self.assertIn("vpr", calls)
        page = read(self.PAGE)
        names = re.split(r",\s*", section(page, "NAME").split("\\-")[0].strip())
        for call in calls:
            with self.subTest(call=call):
                self.assertIn(call, names, "missing from NAME")
                self.assertRegex(section(page, "SYNOPSIS"), rf"\b{call}\(", "missing from SYNOPSIS")
                self.assertRegex(section(page, "DESCRIPTION"), rf"\b{call}\b",
                                 "not described")

    @unittest.skipIf(shutil.which("groff") is None, "groff is not installed (groff-base)")
    def test_renders_without_warnings(self):
        run = subprocess.run(["groff", "-man", "-ww", "-z", os.path.join(SOURCE, self.PAGE)],
                             capture_output=True)
        self.assertEqual((run.returncode, run.stderr), (0, b""))


if __name__ == "__main__":
    PROGRAM, SOURCE, BUILT_PAGE = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
