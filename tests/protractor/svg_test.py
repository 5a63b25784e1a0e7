#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""--svg: the picture of one answer's set-up. Each picture is read with an
XML parser; its blocks are the stack's, each drawn as long as its size says;
the tool stands where the geometry puts it, worked out here: on a sine bar
the second roll sits on the stack (or at L sin(angle) without one) and on
the protractor the pins lie R from the hinge, D across, with the stack
filling the gap between them. The dimension texts are the formulas' values
to 4 decimals. The answers on standard output stay as they are without
--svg; the errors are usage errors, and a file that cannot be written ends
the run with status 1.

usage: svg_test.py PROGRAM
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import Decimal

PROGRAM = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
SVG = "{http://www.w3.org/2000/svg}"
EPSILON = 2e-6  # the picture's coordinates have 6 decimals


def run(*args):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL="C.UTF-8")
    result = subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL, capture_output=True,
                            env=env, start_new_session=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def picture(*args):
    """The answers printed and the picture's root, for a command line."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "setup.svg")
        status, out, err = run(*args, "--svg=" + path)
        if status != 0:
            raise AssertionError(f"{args}: status {status}: {err}")
        return out, ET.parse(path).getroot()


def shapes(root, cls):
    return [e for e in root.iter() if cls in e.get("class", "").split()]


def texts(root, cls):
    return ["".join(e.itertext()) for e in shapes(root, cls) if e.tag == SVG + "text"]


def block_size(text):
    return Decimal(text[:-1] if text.endswith("w") else text)


def centre(circle):
    return float(circle.get("cx")), -float(circle.get("cy"))  # the picture's y runs down


class Pictures(unittest.TestCase):
    def check_document(self, root, unit):
        self.assertEqual(root.tag, SVG + "svg")
        for size in ("width", "height"):
            self.assertTrue(root.get(size).endswith(unit), root.get(size))
        left, top, width, height = map(float, root.get("viewBox").split())
        self.assertAlmostEqual(width, float(root.get("width")[: -len(unit)]), delta=EPSILON)
        self.assertAlmostEqual(height, float(root.get("height")[: -len(unit)]), delta=EPSILON)
        for c in root.iter(SVG + "circle"):
            x, y, r = float(c.get("cx")), float(c.get("cy")), float(c.get("r"))
            self.assertTrue(left <= x - r and x + r <= left + width and top <= y - r
                            and y + r <= top + height, "a circle outside the picture")
        self.assertTrue(root.find(SVG + "title").text, "no words for those who cannot see it")

    def check_blocks(self, root, along, wear):
        """The blocks from the start of the stack, their sizes and lengths."""
        blocks = shapes(root, "block")
        sizes = [block_size(b.get("data-block")) for b in blocks]
        for b, size in zip(blocks, sizes):
            self.assertAlmostEqual(float(b.get(along)), float(size), delta=EPSILON)
        marked = [b for b in blocks if "wear" in b.get("class").split()]
        self.assertEqual(len(marked), 2 if wear else 0)
        if wear:
            self.assertEqual([blocks[0], blocks[-1]], marked)
            self.assertEqual(texts(root, "label")[0], blocks[0].get("data-block"))
        self.assertEqual(texts(root, "label"), [b.get("data-block") for b in blocks])
        return sum(sizes)

    def test_sine_bars(self):
        # (arguments, the bar's length, the unit, the angle asked, wear blocks)
        for args, length, unit, angle, wear in [
            (["--sine-bar=5", "-a", "30", "-b", "81"], 5, "in", 30, False),
            (["--sine-bar=5", "-a", "7.25"], 5, "in", 7.25, False),
            (["--sine-plate=10", "-a", "41.3", "-b", "81", "--wear=0.050"], 10, "in", 41.3, True),
            (["--mm", "--sine-bar=200", "-a", "12.5", "-b", "M112", "--wear=2"], 200, "mm", 12.5, True),
            (["--mm", "--sine-bar=100", "-p", "35.12", "-b", "M87", "--dms"], 100, "mm", None, False),
        ]:
            with self.subTest(args=args):
                out, root = picture(*args)
                self.check_document(root, unit)
                first, second = (centre(c) for c in shapes(root, "roll"))
                radius = float(shapes(root, "roll")[0].get("r"))
                self.assertAlmostEqual(first[1], radius, delta=EPSILON)  # on the plate
                if "-b" in args:
                    total = float(self.check_blocks(root, "height", wear))
                    rise = total  # the second roll sits on the stack
                    set_angle = math.degrees(math.asin(total / length))
                else:
                    self.assertEqual(shapes(root, "block"), [])
                    rise = length * math.sin(math.radians(angle))
                    set_angle = angle
                self.assertAlmostEqual(second[1] - first[1], rise, delta=EPSILON)
                self.assertAlmostEqual(math.dist(first, second), length, delta=EPSILON)
                self.assertEqual(texts(root, "height"), ["%.4f %s" % (rise, unit)])
                angle_text = texts(root, "angle")[0]
                if "--dms" in args:
                    self.assertRegex(angle_text, "^[0-9]+°[0-9]{2}'[0-9]{2}\\.[0-9]\"$")
                else:
                    self.assertEqual(angle_text, "%.4f deg" % set_angle)
                # The answers themselves are as they are without the picture.
                self.assertEqual(out, run(*args)[1])

    def test_protractors(self):
        # (arguments, R, D, S0, the unit)
        for args, r, d, s0, unit in [
            (["-a", "30", "-b", "81"], 3, 0.25, 0.22, "in"),
            (["-a", "15"], 3, 0.25, 0.22, "in"),
            (["-r", "4", "-d", "0.375", "-p", "2.5", "-b", "81", "--wear=0.050"], 4, 0.375, 0.22, "in"),
            (["--mm", "-a", "60", "-b", "M112"], 76.2, 6.35, 5.588, "mm"),
        ]:
            with self.subTest(args=args):
                out, root = picture(*args)
                self.check_document(root, unit)
                hinge = centre(shapes(root, "hinge")[0])
                pins = [centre(p) for p in shapes(root, "pin")]
                for p, circle in zip(pins, shapes(root, "pin")):
                    self.assertAlmostEqual(math.dist(hinge, p), r, delta=EPSILON)
                    self.assertAlmostEqual(float(circle.get("r")), d / 2, delta=EPSILON)
                self.assertAlmostEqual(pins[0][1], pins[1][1], delta=EPSILON)  # level
                gap = math.dist(*pins) - d
                closed = 2 * math.asin((d + s0) / (2 * r))
                opening = 2 * math.asin((d + gap) / (2 * r)) - closed
                if "-b" in args:
                    total = float(self.check_blocks(root, "width", "--wear=0.050" in args))
                    self.assertAlmostEqual(gap, total, delta=EPSILON)
                    # The stack starts at the left pin.
                    first = min(float(b.get("x")) for b in shapes(root, "block"))
                    self.assertAlmostEqual(first, pins[0][0] + d / 2, delta=EPSILON)
                else:
                    asked = float(args[args.index("-a") + 1])
                    self.assertAlmostEqual(math.degrees(opening), asked, delta=1e-5)
                self.assertEqual(texts(root, "gap"), ["%.4f %s" % (gap, unit)])
                self.assertEqual(texts(root, "angle"), ["%.4f deg" % math.degrees(opening)])
                self.assertEqual(out, run(*args)[1])

    def test_text_is_escaped(self):
        # A set file's sizes are digits only, so the one text that could
        # hold a mark is the DMS angle; the document must parse with it.
        out, root = picture("--dms", "-a", "30d15m20s")
        self.assertIn("30°15'20.0\"", "".join(root.itertext()))


class Errors(unittest.TestCase):
    def test_usage_errors(self):
        for args in (["-a", "1", "-a", "2"], ["-a", "1", "-p", "1"], ["-t", "0:10:5"], []):
            with self.subTest(args=args):
                status, out, err = run(*args, "--svg=unused.svg")
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertEqual(err, "protractor: option '--svg' needs exactly one answer: "
                                      "--angle or --separation\nTry 'protractor --help'.\n")
                self.assertFalse(os.path.exists("unused.svg"))

    def test_a_file_that_cannot_be_written(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "no such folder", "setup.svg")
            status, out, err = run("-a", "30", "--svg=" + path)
            self.assertEqual(status, 1)
            self.assertEqual(out, run("-a", "30")[1])
            self.assertEqual(err, f"protractor: cannot write {path}: No such file or directory\n")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
