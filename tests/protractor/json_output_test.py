#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""--json against the schema, the CSV and the formulas. For a few hundred
random answers (random protractors and sine bars, inches and millimetres,
angles, lengths and tables, every built-in set, wear blocks, grades and
tolerances, --dms) each line is valid by docs/answer.schema.json; each field
agrees with the CSV row of the same command line, the two read on their own
(json and csv modules); the numbers read back as the doubles that the
formulas worked out here give; the nearest stacks below and above are the
nearest sums of the set; and the uncertainty and the budget agree with a
budget worked out here.

usage: json_output_test.py PROGRAM SOURCE_FOLDER
"""
import csv
import io
import json
import math
import os
import random
import subprocess
import sys
import unittest
from decimal import Decimal
from fractions import Fraction

import options_test as formulas
from options_test import SETS, grade_te

try:
    import jsonschema
except ImportError:  # a test that cannot check must not pass
    sys.exit("json_output_test.py: needs python3-jsonschema (apt-get install python3-jsonschema)")

PROGRAM = None
SCHEMA = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
MM = 25.4
ARCSEC = 180 * 3600 / math.pi
TOLERANCE_OPTIONS = {"R": "--radius-tolerance", "D": "--diameter-tolerance",
                     "S0": "--closed-tolerance", "L": "--length-tolerance"}


def run(*args, locale="C.UTF-8"):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL=locale)
    result = subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL, capture_output=True,
                            env=env, start_new_session=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


# The sine bar's formulas in the program's order of evaluation, so that the
# doubles agree to the last bit.
def sine_height(angle, length):
    return length * math.sin(angle * (math.pi / 180))


def sine_angle(height, length):
    q = height / length
    q = q if abs(q) < 1 else math.copysign(1.0, q)
    return math.asin(q) * (180 / math.pi)


def inverse(x):
    """1/x, infinite at 0: the slope of the arc sine at its ends."""
    return math.inf if x == 0 else 1 / x


def protractor_slopes(s, r, d, s0):
    """dθ/dS, dθ/dR, dθ/dD, dθ/dS0 in arcseconds per unit, from
    θ = 2 asin((D + S) / 2R) - 2 asin((D + S0) / 2R)."""
    q, q0 = (d + s) / (2 * r), (d + s0) / (2 * r)
    a, a0 = inverse(r * math.sqrt(1 - q * q)), inverse(r * math.sqrt(1 - q0 * q0))
    return [ARCSEC * x for x in (a, 2 * (q0 * a0 - q * a), a - a0, -a0)]


def sine_slopes(h, length):
    """dθ/dH and dθ/dL in arcseconds per unit, from θ = asin(H / L)."""
    a = inverse(length * math.sqrt(1 - (h / length) ** 2))
    return [ARCSEC * a, -ARCSEC * a * h / length]


def budget(slopes, block_tolerances, tool_tolerances):
    """u_c, U and W: the stack's blocks and the tool's parameters, each a
    rectangular ± t (u = t / √3); the stack's u is their root sum of
    squares, its worst case their sum. A ± of 0 adds nothing, even at an
    infinite slope."""
    inputs = [(slopes[0], math.sqrt(sum(t * t / 3 for t in block_tolerances)),
               sum(block_tolerances))]
    inputs += [(c, t / math.sqrt(3), t) for c, t in zip(slopes[1:], tool_tolerances)]
    squares = sum((abs(c) * u) ** 2 for c, u, _ in inputs if u != 0)
    worst = sum(abs(c) * t for c, _, t in inputs if t != 0)
    return math.sqrt(squares), 2 * math.sqrt(squares), worst


class Tool:
    """A tool as the command line gives it, with the formulas, spans and
    slopes worked out here."""

    def __init__(self, kind, parameters, unit):
        self.kind, self.parameters, self.unit = kind, parameters, unit
        if kind == "protractor":
            self.dimensions = (parameters["R"], parameters["D"], parameters["S0"])
            r, d, _ = self.dimensions
            closed = formulas.closed(*self.dimensions)
            self.angles = (-closed, 180 - closed)
            self.lengths = (-d, 2 * r - d)
        else:
            self.angles = (0.0, 90.0)
            self.lengths = (0.0, parameters["L"])

    def args(self):
        if self.kind == "protractor":
            r, d, s0 = self.dimensions
            return ["-r", repr(r), "-d", repr(d), "-s", repr(s0)]
        return ["--sine-bar=" + repr(self.parameters["L"])]

    def length_for(self, angle):
        if self.kind == "protractor":
            return formulas.separation_for(angle, *self.dimensions)
        return sine_height(angle, self.parameters["L"])

    def angle_for(self, length):
        if self.kind == "protractor":
            return formulas.angle_for(length, *self.dimensions)
        return sine_angle(length, self.parameters["L"])

    def slopes(self, length):
        if self.kind == "protractor":
            return protractor_slopes(length, *self.dimensions)
        return sine_slopes(length, self.parameters["L"])

    def linear(self, length, tolerances):
        """Whether the budget is linear at the length, the length's ± the
        stack's, then each parameter's: as options_test.Geometry finds it."""
        if self.kind == "protractor":
            geometry = formulas.Geometry(formulas.protractor_arcseconds, protractor_slopes,
                                         self.dimensions)
        else:
            geometry = formulas.Geometry(formulas.sine_arcseconds, sine_slopes,
                                         [self.parameters["L"]])
        return geometry.linear(length, tolerances)

    def takes(self, length):
        """A length within the tool's, or half a printed digit beyond."""
        return self.lengths[0] - 0.5e-4 <= length <= self.lengths[1] + 0.5e-4


def table_angles(start, stop, step):
    """The rows of -t START:STOP:STEP, counted as the manual says: from the
    numbers as written (here each float's repr), exactly; each row START +
    n STEP in doubles but never beyond STOP, and STOP itself where the
    steps land on it."""
    steps = (Fraction(repr(stop)) - Fraction(repr(start))) / Fraction(repr(step))
    angles = [min(start + row * step, stop) for row in range(math.floor(steps) + 1)]
    if steps.denominator == 1:
        angles[-1] = stop
    return angles


class SetSums:
    """Every length that the set's blocks make, each block used once, in
    whole steps of the set's resolution: one bit mask."""

    def __init__(self, texts):
        sizes = [Fraction(Decimal(t)) for t in texts]
        denominator = math.lcm(*(s.denominator for s in sizes))
        step = Fraction(math.gcd(*(int(s * denominator) for s in sizes)), denominator)
        self.step = Decimal(step.numerator) / Decimal(step.denominator)
        self.reachable = 1
        for size in sizes:
            self.reachable |= self.reachable << int(size / step)

    def nearest(self, target, wear, empty_allowed):
        """The nearest lengths below and above target (Decimals) that the
        set makes with a wear block at each end, None for a side with none."""
        rest = (target - 2 * wear) / self.step
        low = int(rest.to_integral_value(rounding="ROUND_FLOOR"))
        high = int(rest.to_integral_value(rounding="ROUND_CEILING"))
        first = 0 if empty_allowed else 1
        below = next((s for s in range(low, first - 1, -1) if self.reachable >> s & 1), None)
        above = next((s for s in range(max(high, first), self.reachable.bit_length())
                      if self.reachable >> s & 1), None)
        side = lambda s: None if s is None else s * self.step + 2 * wear
        return side(below), side(above)


SUMS = {}


def set_sums(name):
    if name not in SUMS:
        SUMS[name] = SetSums(SETS[name][1])
    return SUMS[name]


def nominal(block):
    return Decimal(block.rstrip("w"))


class Case:
    """One random command line and what each of its answers was given."""

    def __init__(self, rnd):
        self.unit = rnd.choice(["in", "mm"])
        scale = MM if self.unit == "mm" else 1
        if rnd.random() < 0.4:
            self.tool = Tool("sine-bar", {"L": round(rnd.uniform(2, 10) * scale, 3)}, self.unit)
        else:
            parameters = {"R": round(rnd.uniform(2, 6) * scale, 4),
                          "D": round(rnd.uniform(0.1, 0.5) * scale, 4),
                          "S0": round(rnd.uniform(0, 0.5) * scale, 4)}
            self.tool = Tool("protractor", parameters, self.unit)
        self.args = self.tool.args() + (["--mm"] if self.unit == "mm" else [])
        self.dms = rnd.random() < 0.3
        if self.dms:
            self.args.append("--dms")
        self.set = None
        self.wear = Decimal(0)
        self.grade = None
        self.each = None
        if rnd.random() < 0.75:
            self.set = rnd.choice(["81"] if self.unit == "in" else ["M87", "M103", "M112"])
            self.args += ["-b", self.set]
            if rnd.random() < 0.3:
                wear = rnd.choice(["0.050", "0.100"] if self.unit == "in" else ["1", "2", "1.5"])
                self.wear = Decimal(wear)
                self.args.append("--wear=" + wear)
            if rnd.random() < 0.4:
                self.grade = rnd.choice(["K", "00", "0", "1", "2"])
                self.args.append("--grade=" + self.grade)
            elif rnd.random() < 0.2:
                self.each = 0.00002 * scale
                self.args.append("--block-tolerance=" + repr(self.each))
        symbols = list(self.tool.parameters)
        self.tool_tolerances = [0.0] * len(symbols)
        for i, symbol in enumerate(symbols):
            if rnd.random() < 0.25:
                self.tool_tolerances[i] = round(rnd.uniform(0, 0.001) * scale, 6)
                self.args.append(f"{TOLERANCE_OPTIONS[symbol]}={self.tool_tolerances[i]!r}")
        self.uncertain = (self.grade is not None or self.each is not None
                          or any(self.tool_tolerances) or rnd.random() < 0.2)
        if self.uncertain and "--uncertainty" not in self.args:
            self.args.append("--uncertainty")
        self.given = []  # ("angle" or "length", the value given)
        low, high = self.tool.angles
        for _ in range(rnd.randint(1, 4)):
            kind = rnd.random()
            if kind < 0.4:
                angle = rnd.uniform(low, high)
                self.args += ["-a", repr(angle)]
                self.given.append(("angle", angle))
            elif kind < 0.8:
                length = rnd.uniform(*self.tool.lengths)
                self.args += ["-p", repr(length)]
                self.given.append(("length", length))
            else:
                start = rnd.uniform(low, high - 1)
                step = rnd.uniform(0.05, 10)
                stop = min(high, start + step * rnd.randint(0, 25))
                self.args += ["-t", f"{start!r}:{stop!r}:{step!r}"]
                self.given += [("angle", a) for a in table_angles(start, stop, step)]


class JsonAnswers(unittest.TestCase):
    CASES = 60  # about 450 answers

    @classmethod
    def setUpClass(cls):
        cls.validator = jsonschema.Draft202012Validator(SCHEMA)

    def answers(self, args, locale="C.UTF-8"):
        status, out, err = run("--json", *args, locale=locale)
        self.assertEqual((status, err), (0, ""), args)
        self.assertTrue(out.endswith("\n"))
        lines = out.split("\n")[:-1]
        objects = [json.loads(line) for line in lines]
        for line, answer in zip(lines, objects):
            self.assertEqual(line, line.strip())
            errors = sorted(self.validator.iter_errors(answer), key=str)
            self.assertEqual(errors, [], line)
        return objects

    def test_random_answers_against_the_csv_and_the_formulas(self):
        rnd = random.Random(29)
        answers = 0
        for _ in range(self.CASES):
            case = Case(rnd)
            with self.subTest(args=" ".join(case.args)):
                objects = self.answers(case.args)
                status, out, err = run("--csv", *case.args)
                self.assertEqual((status, err), (0, ""))
                rows = list(csv.reader(io.StringIO(out)))
                self.assertEqual(len(objects), len(case.given))
                self.assertEqual(len(rows), 1 + len(objects))
                for given, answer, row in zip(case.given, objects, rows[1:]):
                    self.check(case, given, answer, dict(zip(rows[0], row)))
                answers += len(objects)
        self.assertGreater(answers, 300)

    def check(self, case, given, answer, row):
        tool, unit = case.tool, case.unit
        self.assertEqual(answer["tool"], {
            "kind": tool.kind, "length_name": "separation" if tool.kind == "protractor" else "height",
            "parameters": tool.parameters})
        self.assertEqual(answer["unit"], unit)
        # What was given comes back as given; the other, as the formula gives it.
        kind, value = given
        self.assertEqual(answer["given"], kind)
        if kind == "angle":
            self.assertEqual(answer["angle_deg"], value)
            self.assertEqual(answer["length"], tool.length_for(value))
        else:
            self.assertEqual(answer["length"], value)
            self.assertEqual(answer["angle_deg"], tool.angle_for(value))
        # The CSV's columns, each from the JSON's value.
        length_key = answer["tool"]["length_name"] + "_" + unit
        self.assertEqual(row["angle_deg"], "%.4f" % answer["angle_deg"])
        self.assertEqual(row[length_key], "%.4f" % answer["length"])
        self.assertEqual(row.get("angle_dms"), answer.get("angle_dms"))
        self.assertEqual("angle_dms" in answer, case.dms)
        if case.set is None:
            self.assertNotIn("stack", answer)
            self.assertNotIn("stack_" + unit, row)
        else:
            self.check_stacks(case, answer, row)
        if case.uncertain:
            self.check_uncertainty(case, answer, row)
        else:
            self.assertNotIn("uncertainty", answer)
            self.assertNotIn("uncertainty_arcsec", row)

    def check_stack(self, case, stack, target):
        """A stack's own fields: blocks of the set, each once, wear blocks at
        the ends; its total, deviation and angle."""
        blocks = stack["blocks"]
        if case.wear:
            wear = f"{case.wear}w"
            self.assertEqual((blocks[0], blocks[-1]), (wear, wear))
            blocks = blocks[1:-1]
        available = list(SETS[case.set][1])
        for block in blocks:
            self.assertIn(block, available)
            available.remove(block)
        self.assertEqual([nominal(b) for b in blocks], sorted(map(nominal, blocks), reverse=True))
        total = sum(map(nominal, stack["blocks"]), Decimal(0))
        self.assertEqual(stack["total"], float(total))
        self.assertEqual(stack["deviation"], float(total - target))
        self.assertEqual(stack["exact"], total == target)
        self.assertEqual(stack["angle_deg"], case.tool.angle_for(float(total)))
        return total

    def check_stacks(self, case, answer, row):
        unit = case.unit
        target = Decimal("%.4f" % answer["length"])
        below, above = set_sums(case.set).nearest(target, case.wear, case.wear > 0)
        takes = lambda total: total is not None and case.tool.takes(float(total))
        if not case.tool.takes(answer["length"]) and below == above == target:
            self.fail("a random length beyond the tool")
        exact = below is not None and below == target and takes(below)
        stack = answer["stack"]
        if exact:
            self.assertTrue(stack["exact"])
            self.assertEqual(self.check_stack(case, stack, target), target)
            self.assertNotIn("below", answer)
        else:
            # The nearest on each side that the tool can take, and the one
            # set: the nearer, the one below when equally near.
            sides = {"below": below if takes(below) else None,
                     "above": above if takes(above) else None}
            for side, total in sides.items():
                if total is None:
                    self.assertIsNone(answer[side], side)
                else:
                    self.assertEqual(self.check_stack(case, answer[side], target), total, side)
                    self.assertFalse(answer[side]["exact"])
            found = [s for s in sides if sides[s] is not None]
            if not found:
                self.assertIsNone(stack)
            else:
                nearer = min(found, key=lambda s: abs(sides[s] - target))
                self.assertEqual(stack, answer[nearer])
        columns = ["stack_" + unit, "stack_angle_deg", "blocks", "deviation_" + unit]
        if stack is None:
            self.assertEqual([row[c] for c in columns], [""] * 4)
            self.assertEqual(row.get("stack_angle_dms", ""), "")
            return
        self.assertEqual(float(row["stack_" + unit]), stack["total"])
        self.assertEqual(row["stack_angle_deg"], "%.4f" % stack["angle_deg"])
        self.assertEqual(row["blocks"], "+".join(stack["blocks"]))
        self.assertEqual(float(row["deviation_" + unit]), stack["deviation"])
        self.assertEqual(row.get("stack_angle_dms"), stack.get("angle_dms"))

    def expected_budget(self, case, answer):
        """The slopes, the blocks' tolerances and the length where the
        budget is evaluated: at the stack set, where there is one."""
        stack = answer.get("stack")
        length = stack["total"] if stack else answer["length"]
        blocks = []
        if stack:
            for block in stack["blocks"]:
                if case.grade is not None:
                    blocks.append(grade_te(case.grade, float(nominal(block)), case.unit))
                elif case.each is not None:
                    blocks.append(case.each)
                else:
                    blocks.append(0.0)
        return case.tool.slopes(length), blocks, length

    def check_uncertainty(self, case, answer, row):
        slopes, blocks, length = self.expected_budget(case, answer)
        _, expanded, worst = budget(slopes, blocks, case.tool_tolerances)
        step = 1e-4 if case.unit == "in" else 1e-3
        u = answer["uncertainty"]
        self.assertEqual((u["k"], u["sensitivity_step"]), (2, step))
        figures = [("sensitivity_arcsec", "sensitivity_arcsec", abs(slopes[0]) * step)]
        # U and W where some tolerance is given (the blocks' where a stack
        # is set) and the budget is linear; else null and empty, and why.
        stated = bool(blocks) and (case.grade is not None or case.each is not None) or \
            any(t > 0 for t in case.tool_tolerances)
        linear = case.tool.linear(length, [sum(blocks), *case.tool_tolerances])
        if not stated:
            self.assertIn(u["not_stated"], ("no tolerance given", "no stack set"))
        elif not linear:
            self.assertIs(u["linear"], False)
        else:
            self.assertNotIn("not_stated", u)
            self.assertNotIn("linear", u)
        if not (stated and linear):
            for key, column in (("expanded_arcsec", "uncertainty_arcsec"),
                                ("worst_arcsec", "worst_arcsec")):
                self.assertEqual((u[key], row[column]), (None, ""), key)
        else:
            figures += [("expanded_arcsec", "uncertainty_arcsec", expanded),
                        ("worst_arcsec", "worst_arcsec", worst)]
        for key, column, value in figures:
            if math.isinf(value):
                self.assertEqual((u[key], row[column]), (None, "inf"), key)
                continue
            self.assertTrue(math.isclose(u[key], value, rel_tol=1e-9, abs_tol=1e-9),
                            (key, u[key], value))
            self.assertEqual(row[column], "%.1f" % u[key])

    def test_budget_components(self):
        cases = [
            ["-b", "81", "--grade", "0", "--sine-bar", "5", "--length-tolerance", "0.0001",
             "-a", "30"],
            ["--mm", "-b", "M112", "--wear", "2", "--grade", "K", "--radius-tolerance", "0.002",
             "--closed-tolerance", "0.001", "-p", "12.3456"],
            ["--radius-tolerance", "0.0001", "--diameter-tolerance", "0.0002", "-a", "45"],
        ]
        for args in cases:
            with self.subTest(args=args):
                answer, = self.answers([*args, "--budget"])
                u = answer["uncertainty"]
                names = [c["name"] for c in u["budget"]]
                symbols = list(answer["tool"]["parameters"])
                has_stack = "-b" in args
                first = "Gauge blocks" if has_stack else (
                    "Pin separation" if answer["tool"]["kind"] == "protractor" else "Stack height")
                self.assertEqual(names, [first, *symbols])
                options = [TOLERANCE_OPTIONS[symbol] for symbol in symbols]
                tolerances = [float(args[args.index(o) + 1]) if o in args else 0.0
                              for o in options]
                grade = args[args.index("--grade") + 1] if "--grade" in args else None
                unit = answer["unit"]
                tool = Tool(answer["tool"]["kind"], answer["tool"]["parameters"], unit)
                stack = answer.get("stack")
                length = stack["total"] if stack else answer["length"]
                self.assertEqual(u["at_length"], length)
                self.assertEqual(u["at_angle_deg"], tool.angle_for(length))
                blocks = [grade_te(grade, float(nominal(b)), unit) for b in stack["blocks"]] \
                    if stack else []
                slopes = tool.slopes(length)
                t_stack = sum(blocks)
                u_stack = math.sqrt(sum(t * t / 3 for t in blocks))
                expected = [(t_stack, u_stack, slopes[0])]
                expected += [(t, t / math.sqrt(3), c) for t, c in zip(tolerances, slopes[1:])]
                close = lambda a, b: math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
                for component, (t, std, c) in zip(u["budget"], expected):
                    self.assertTrue(close(component["tolerance"], t), (component, t))
                    self.assertTrue(close(component["standard_uncertainty"], std), (component, std))
                    self.assertTrue(close(component["coefficient_arcsec_per_unit"], c),
                                    (component, c))
                    self.assertTrue(close(component["contribution_arcsec"], abs(c) * std))
                combined, expanded, worst = budget(slopes, blocks, tolerances)
                self.assertTrue(close(u["combined_arcsec"], combined))
                self.assertTrue(close(u["expanded_arcsec"], expanded))
                self.assertTrue(close(u["worst_arcsec"], worst))

    def test_the_budgets_further_fields(self):
        """Temperatures, own errors, a certificate, correlation and the
        Monte Carlo evaluation: valid by the schema, and as worked here."""
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            sizes = SETS["81"][1]
            deviations = {size: (i % 5 - 2) * 1e-6 for i, size in enumerate(sizes)}
            path = os.path.join(folder, "81.cert")
            with open(path, "w") as f:
                f.write("".join(f"{size} {deviations[size] * 1e6:+.0f} uin 2 uin\n" for size in sizes))
            answer, = self.answers(["--sine-bar=5", "-b", "81", "--certificate", path,
                                    "--correlation", "0.5", "--block-temperature", "21",
                                    "--temperature-tolerance", "0.5", "--roll-difference", "4e-5",
                                    "--monte-carlo=20000", "--budget", "-a", "30"])
        stack, u = answer["stack"], answer["uncertainty"]
        self.assertTrue(stack["certified"])
        nominal_total = sum(map(nominal, stack["blocks"]), Decimal(0))
        total = float(nominal_total) + sum(deviations[b] for b in stack["blocks"])
        self.assertTrue(math.isclose(stack["total"], total, rel_tol=0, abs_tol=1e-12))
        # The angle the certified stack sets, 1 K warmer than the bar.
        stretched = total * (1 + 11.5e-6)
        self.assertTrue(math.isclose(stack["angle_deg"], math.degrees(math.asin(stretched / 5)),
                                     abs_tol=1e-11))
        at_20 = math.degrees(math.asin(total / 5))
        self.assertTrue(math.isclose(u["thermal_arcsec"], (stack["angle_deg"] - at_20) * 3600,
                                     abs_tol=1e-6))
        self.assertEqual(u["correlation"], 0.5)
        names = [c["name"] for c in u["budget"]]
        self.assertEqual(names, ["Gauge blocks", "L", "Roll diameters", "Block temperature",
                                 "Tool temperature", "Block expansion", "Tool expansion"])
        self.assertEqual([c.get("quantity") for c in u["budget"]],
                         [None, None, None, "K", "K", "1/K", "1/K"])
        # u of the stack: u_i = U/2 = 1 µin each, r = 0.5 between any two.
        n = len(stack["blocks"])
        u_stack = 1e-6 * math.sqrt(n + 0.5 * n * (n - 1))
        self.assertTrue(math.isclose(u["budget"][0]["standard_uncertainty"], u_stack, rel_tol=1e-12))
        m = u["monte_carlo"]
        self.assertEqual((m["trials"], m["unsettable"]), (20000, 0))
        self.assertLess(m["low_arcsec"], 0)
        self.assertGreater(m["high_arcsec"], 0)
        self.assertTrue(math.isclose(m["high_arcsec"] - m["low_arcsec"], 2 * u["expanded_arcsec"],
                                     rel_tol=0.1))
        # Not linear: U and W null, and the formulas' limits instead.
        answer, = self.answers(["--sine-bar=5", "--length-tolerance=0.0001", "-a", "89.99"])
        u = answer["uncertainty"]
        self.assertEqual((u["expanded_arcsec"], u["worst_arcsec"], u["linear"]), (None, None, False))
        self.assertIsNone(u["limits"]["high_arcsec"])
        h = 5 * math.sin(math.radians(89.99))
        self.assertTrue(math.isclose(u["limits"]["low_arcsec"],
                                     (math.asin(h / 5.0001) - math.asin(h / 5)) * ARCSEC,
                                     rel_tol=1e-6))

    def test_no_figure_is_a_number_that_json_lacks(self):
        # At 90 deg on a sine bar the angle's slope is infinite: null, where
        # the CSV writes "inf".
        answer, = self.answers(["--sine-bar=5", "--uncertainty", "-a", "90"])
        self.assertIsNone(answer["uncertainty"]["sensitivity_arcsec"])
        _, out, _ = run("--csv", "--sine-bar=5", "--uncertainty", "-a", "90")
        self.assertEqual(out.splitlines()[1].split(",")[2], "inf")

    def test_marks_of_the_locale_and_their_escapes(self):
        for locale, mark in (("C.UTF-8", "°"), ("C", "d")):
            with self.subTest(locale=locale):
                status, out, _ = run("--json", "--dms", "-a", "30.5", locale=locale)
                self.assertEqual(status, 0)
                # The seconds' mark escaped; the degree mark as UTF-8 itself.
                self.assertIn(f'"angle_dms":"30{mark}30\'00.0\\""', out)
                self.assertEqual(json.loads(out)["angle_dms"], f"30{mark}30'00.0\"")

    def test_angle_blocks_and_the_indicator_fit_the_schema(self):
        # answers() validates each object; here the sums are checked too.
        for args in (["--angle-blocks", "-a", "31d17m04s", "-a", "0"],
                     ["--angle-blocks=11", "--angle-grade=toolroom", "-a", "31d17m04s"],
                     ["--sine-bar=5", "-b", "81", "--indicator=0.001/4", "-a", "30"]):
            for answer in self.answers(args):
                blocks = answer.get("angle_blocks")
                if blocks is None:
                    self.assertIn("indicator", answer)
                    continue
                stack = blocks["stack"]
                signed = sum(-b["arcsec"] if b["subtracted"] else b["arcsec"] for b in stack["blocks"])
                self.assertEqual(signed, stack["angle_arcsec"])
                self.assertEqual(stack["angle_arcsec"] - blocks["aim_arcsec"], stack["deviation_arcsec"])
                self.assertEqual(blocks["aim_arcsec"], round(answer["angle_deg"] * 3600))

    def test_stack_of_wear_blocks_alone(self):
        # 0.1 in is two 0.050 in wear blocks and no block of the set.
        answer, = self.answers(["-b", "81", "--wear=0.050", "-p", "0.1"])
        self.assertEqual(answer["stack"]["blocks"], ["0.050w", "0.050w"])
        self.assertTrue(answer["stack"]["exact"])


if __name__ == "__main__":
    PROGRAM, source = sys.argv.pop(1), sys.argv.pop(1)
    with open(os.path.join(source, "docs", "answer.schema.json"), encoding="utf-8") as f:
        SCHEMA = json.load(f)
    jsonschema.Draft202012Validator.check_schema(SCHEMA)
    unittest.main()
