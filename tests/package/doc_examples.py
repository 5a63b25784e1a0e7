#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The library's examples in the README and in valueio(3), built against an
installed valueio and run: each must compile (and the README's line marked
"does not compile" must not) and print what the text around it says.

Usage: doc_examples.py PREFIX LIBDIR SOURCE_DIR VERSION
CC, CXX, CFLAGS, CXXFLAGS, LDFLAGS are honoured."""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

PREFIX = LIBDIR = SOURCE = VERSION = None


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def flags(name):
    return shlex.split(os.environ.get(name, ""))


def build(source, suffix, work):
    """Compiles one program against the installed static library; returns
    the executable, or raises with the compiler's messages."""
    path = os.path.join(work, "example" + suffix)
    with open(path, "w", encoding="utf-8") as f:
        f.write(source)
    if suffix == ".c":
        command = [os.environ.get("CC", "gcc")] + flags("CFLAGS")
    else:
        command = [os.environ.get("CXX", "g++"), "-std=c++20"] + flags("CXXFLAGS")
    program = path + ".out"
    command += ["-I" + os.path.join(PREFIX, "include"), path,
                os.path.join(LIBDIR, "libvalueio.a"), "-lstdc++", "-lm"] + flags("LDFLAGS")
    run = subprocess.run(command + ["-o", program], capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(f"{' '.join(command)}:\n{run.stderr}")
    return program


def output(program, typed):
    return subprocess.run([program], input=typed, capture_output=True, text=True,
                          check=True).stdout


def roff_example(block):
    """The text of an .EX block as the manual shows it."""
    return block.replace("\\e", "\\").replace("\\-", "-")


class Examples(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def test_readme_c_example(self):
        source = re.search(r"```c\n(.*?)```", read("README.md"), re.S).group(1)
        program = build(source, ".c", self.work.name)
        # Enter keeps the default 3 (echoed as an empty line through a pipe);
        # 3/16 is 0.1875.
        self.assertEqual(output(program, "\n"),
                         f"Radius [3 in] ? \nPin = 0.1875 in\nRadius = 3 in\nvalueio {VERSION}\n")

    def test_readme_cpp_example(self):
        block = re.search(r"```cpp\n(.*?)```", read("README.md"), re.S).group(1)
        includes = [line for line in block.splitlines() if line.startswith("#")]
        body = [line for line in block.splitlines() if line and not line.startswith("#")]
        rejected = [line for line in body if "does not compile" in line]
        self.assertEqual(len(rejected), 1)
        accepted = [line for line in body if line not in rejected]

        def program(lines):
            return "\n".join(includes + ["int main() {"] + lines + ["}"]) + "\n"

        built = build(program(accepted), ".cpp", self.work.name)
        self.assertEqual(output(built, "2.5\n"), "Radius [3 in] ? 2.5\nr = 2.5\n")
        with self.assertRaises(AssertionError):
            build(program(accepted + rejected), ".cpp", self.work.name)

    def test_manual_example(self):
        page = read("docs/valueio.3")
        examples = re.search(r"^\.SH EXAMPLES\n(.*?)^\.SH ", page, re.S | re.M).group(1)
        source, shown = (roff_example(b) for b in re.findall(r"^\.EX\n(.*?)^\.EE\n", examples,
                                                               re.S | re.M))
        # 3/16 in is 4.7625 mm, typed; 1-3/16 is 1.1875.
        self.assertEqual(shown, "Length [1 in] ? 3/16\nLength = 4.7625 mm, as typed\n"
                         f"Pin = 1.1875 in\nvalueio {VERSION}\n")
        self.assertEqual(output(build(source, ".c", self.work.name), "3/16\n"), shown)


if __name__ == "__main__":
    PREFIX, LIBDIR, SOURCE, VERSION = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
