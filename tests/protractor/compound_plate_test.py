#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""--compound-plate end to end: the table, the CSV (its header as given,
its rows against the plates' formulas worked out here: tan C = tan B cos A,
H1 = L1 sin A, H2 = L2 sin C, tan γ = √(tan²A + tan²B), φ = atan2(tan B,
tan A)), --tilt and --rotation, the pairs' order, both stacks against the
fewest blocks of every subset of a small set, the true angle's uncertainty
against slopes of γ(H1, L1, H2, L2) taken here, JSON against the schema and
the CSV, and the dialogue's D, A and wrong key.

usage: compound_plate_test.py PROGRAM SOURCE_FOLDER
"""
import csv
import io
import itertools
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal

try:
    import jsonschema
except ImportError:  # a test that cannot check must not pass
    sys.exit("compound_plate_test.py: needs python3-jsonschema (apt-get install python3-jsonschema)")

PROGRAM = None
SCHEMA = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
RAD = math.pi / 180
ARCSEC = 180 * 3600 / math.pi
HEADER = ("front_deg,side_deg,lower_deg,upper_deg,lower_height_in,upper_height_in,true_deg,"
          "direction_deg")
BLOCK_COLUMNS = "lower_stack_in,lower_blocks,upper_stack_in,upper_blocks,blocks_total"
# A small set of blocks, every subset of which the tests can go through.
SMALL_SET = ["0.1001", "0.1002", "0.1005", "0.101", "0.102", "0.105", "0.11", "0.12", "0.15",
             "0.2", "0.25", "0.5", "1", "2"]


def run(*args, given=None, cwd=None, locale="C.UTF-8"):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL=locale)
    result = subprocess.run([PROGRAM, *args], input=given if given is not None else b"",
                            capture_output=True, cwd=cwd, env=env, start_new_session=True,
                            timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def plate(front, side, l1=5.0, l2=5.0):
    """What the plates set for a face: the tilts, the heights, the true
    angle and its direction."""
    a, b = math.tan(front * RAD), math.tan(side * RAD)
    lower = abs(front)
    upper = math.atan(abs(b) * math.cos(front * RAD)) / RAD
    return {"lower": lower, "upper": upper, "h1": l1 * math.sin(lower * RAD),
            "h2": l2 * math.sin(upper * RAD), "true": math.atan(math.hypot(a, b)) / RAD,
            "direction": math.atan2(b, a) / RAD}


def four(value):
    return "%.4f" % value


def csv_table(*args, cwd=None):
    status, out, err = run("--csv", *args, cwd=cwd)
    assert (status, err) == (0, ""), (args, err)
    rows = list(csv.reader(io.StringIO(out)))
    return rows[0], [dict(zip(rows[0], row)) for row in rows[1:]]


def fewest_stacks():
    """For each length the small set makes, in ten-thousandths, the fewest
    blocks that make it."""
    sizes = [int(Decimal(s) * 10000) for s in SMALL_SET]
    fewest = {}
    for count in range(1, len(sizes) + 1):
        for subset in itertools.combinations(sizes, count):
            fewest.setdefault(sum(subset), count)
    return fewest


class Table(unittest.TestCase):
    def test_the_worked_example(self):
        # Two 5 in plates, A = 30 deg, B = 20 deg: C = 17.4952 deg, stacks
        # 2.5000 and 1.5031 in, γ = 34.31 deg.
        p = plate(30, 20)
        self.assertEqual(four(p["upper"]), "17.4952")
        self.assertEqual((four(p["h1"]), four(p["h2"])), ("2.5000", "1.5031"))
        self.assertEqual("%.2f" % p["true"], "34.31")
        status, out, err = run("--compound-plate=5", "--front=30", "--side=20")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "Front angle  30.0000 deg",
            "Side angle   20.0000 deg",
            f"  Lower plate  30.0000 deg, stack height {four(p['h1'])} in",
            f"  Upper plate  {four(p['upper'])} deg, stack height {four(p['h2'])} in",
            f"  True angle   {four(p['true'])} deg, direction {four(p['direction'])} deg",
        ])

    def test_stacks_and_the_roll_at_rest(self):
        status, out, _ = run("--compound-plate=5", "-b", "81", "--front=30", "--side=0")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        at = lines.index("  Upper plate  0.0000 deg, stack height 0.0000 in")
        self.assertEqual(lines[at + 1], "  Gauge blocks none: the roll rests on the plate")
        self.assertIn("  Gauge blocks 2.000 + 0.500 = 2.5000 in (2 blocks)", lines)
        self.assertEqual(lines[-1], "  Both stacks  2 blocks")

    def test_degrees_minutes_seconds(self):
        p = plate(30.5, 12.25)
        status, out, _ = run("--compound-plate=5", "--dms", "--front=30d30m", "--side=12°15'")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[:2], ["Front angle  30°30'00.0\"", "Side angle   12°15'00.0\""])
        seconds = round(p["upper"] * 3600, 1)
        self.assertTrue(lines[3].startswith("  Upper plate  %d°%02d'%04.1f\", stack height"
                                            % (seconds // 3600, seconds % 3600 // 60,
                                               seconds % 60)), lines[3])


class Csv(unittest.TestCase):
    def test_headers(self):
        cases = [
            ([], HEADER),
            (["--mm"], HEADER.replace("_in", "_mm")),
            (["-b", "81"], HEADER + "," + BLOCK_COLUMNS),
            (["--mm", "-b", "M112"], (HEADER + "," + BLOCK_COLUMNS).replace("_in", "_mm")),
            (["--dms"], HEADER + ",front_dms,side_dms,lower_dms,upper_dms,true_dms,direction_dms"),
            (["--uncertainty"], HEADER + ",lower_sensitivity_arcsec,lower_uncertainty_arcsec,"
             "lower_worst_arcsec,upper_sensitivity_arcsec,upper_uncertainty_arcsec,"
             "upper_worst_arcsec,true_uncertainty_arcsec,true_worst_arcsec"),
        ]
        for extra, header in cases:
            with self.subTest(extra=extra):
                length = "125" if "--mm" in extra else "5"
                columns, rows = csv_table(f"--compound-plate={length}", *extra, "--front=10",
                                          "--side=5")
                self.assertEqual(",".join(columns), header)
                self.assertEqual(len(rows), 1)

    def test_rows_against_the_formulas(self):
        angles = [0, 1e-4, 5, 17.5, 30, 45, -30, 60, 89.99, -89.99]
        args, expected = [], []
        for front in angles:
            for side in angles[::3]:
                args += [f"--front={front!r}", f"--side={side!r}"]
                expected.append((front, side, plate(front, side, 5, 3)))
        _, rows = csv_table("--compound-plate=5,3", *args)
        self.assertEqual(len(rows), len(expected))
        for (front, side, p), row in zip(expected, rows):
            with self.subTest(front=front, side=side):
                self.assertEqual([row[k] for k in ("front_deg", "side_deg")],
                                 [four(front), four(side)])
                for column, key in (("lower_deg", "lower"), ("upper_deg", "upper"),
                                    ("lower_height_in", "h1"), ("upper_height_in", "h2"),
                                    ("true_deg", "true"), ("direction_deg", "direction")):
                    self.assertAlmostEqual(float(row[column]), p[key], delta=0.000051,
                                           msg=column)

    def test_true_angle_and_direction_in(self):
        # --tilt and --rotation: tan A = tan γ cos φ, tan B = tan γ sin φ.
        cases = [(34.3136, 32.2279), (10, -120), (45, 180), (45, -180), (0, 77), (89.5, 90)]
        args = []
        for tilt, rotation in cases:
            args += [f"--tilt={tilt}", f"--rotation={rotation}"]
        _, rows = csv_table("--compound-plate=5", *args)
        for (tilt, rotation), row in zip(cases, rows):
            with self.subTest(tilt=tilt, rotation=rotation):
                t = math.tan(tilt * RAD)
                front = math.atan(t * math.cos(rotation * RAD)) / RAD
                side = math.atan(t * math.sin(rotation * RAD)) / RAD
                self.assertAlmostEqual(float(row["front_deg"]), front, delta=0.000051)
                self.assertAlmostEqual(float(row["side_deg"]), side, delta=0.000051)
                self.assertEqual((row["true_deg"], row["direction_deg"]),
                                 (four(tilt), four(rotation)))
                p = plate(front, side)
                self.assertAlmostEqual(float(row["upper_height_in"]), p["h2"], delta=0.000051)
        # The worked example's face, by its true slope.
        self.assertEqual(rows[0]["front_deg"], "30.0000")
        self.assertEqual(rows[0]["side_deg"], "20.0000")

    def test_pairs_in_the_order_their_first_option_came(self):
        _, rows = csv_table("--compound-plate=5", "--side=20", "--tilt=10", "--front=30",
                            "--rotation=45", "--front=5", "--side=6")
        self.assertEqual([(r["front_deg"], r["side_deg"]) for r in rows[::2]],
                         [("30.0000", "20.0000"), ("5.0000", "6.0000")])
        self.assertEqual((rows[1]["true_deg"], rows[1]["direction_deg"]), ("10.0000", "45.0000"))

    def test_both_stacks_from_a_small_set(self):
        fewest = fewest_stacks()
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "small.set"), "w") as f:
                f.write("\n".join(SMALL_SET) + "\n")
            args = []
            # Faces whose two fewest stacks need no block twice: each is
            # then the fewest for its own plate, however the two are sought.
            for front, side in ((30, 20), (10, 0), (1.2, 3.4), (40, 2)):
                args += [f"--front={front}", f"--side={side}"]
            _, rows = csv_table("--compound-plate=5", "-b", "small.set", *args, cwd=folder)
        for row in rows:
            with self.subTest(front=row["front_deg"], side=row["side_deg"]):
                total = 0
                for axis in ("lower", "upper"):
                    height = int(Decimal(row[f"{axis}_height_in"]) * 10000)
                    blocks = row[f"{axis}_blocks"].split("+") if row[f"{axis}_blocks"] else []
                    stack = int(Decimal(row[f"{axis}_stack_in"]) * 10000)
                    self.assertEqual(sum(int(Decimal(b) * 10000) for b in blocks), stack)
                    for block in blocks:
                        self.assertIn(block, SMALL_SET)
                    self.assertEqual(len(blocks), len(set(blocks)))
                    if height == 0:
                        self.assertEqual(blocks, [])  # the roll rests on the plate
                    elif height in fewest:
                        self.assertEqual((stack, len(blocks)), (height, fewest[height]))
                    else:
                        # The nearer of the nearest two that the set makes,
                        # the one below when equally near, each the fewest.
                        below = max((s for s in fewest if s < height), default=None)
                        above = min((s for s in fewest if s > height), default=None)
                        nearer = below if above is None or (
                            below is not None and height - below <= above - height) else above
                        self.assertEqual((stack, len(blocks)), (nearer, fewest[nearer]))
                    total += len(blocks)
                both = (row["lower_blocks"] + "+" + row["upper_blocks"]).strip("+").split("+")
                self.assertEqual(len(both), len(set(both)))
                self.assertEqual(row["blocks_total"], str(total))

    def test_two_stacks_that_compete_for_a_block(self):
        # Both plates at heights whose fewest stacks, sought apart, would take
        # the same block: together, every pair of disjoint subsets of the set
        # says how few the two can be.
        texts = ["0.1", "0.2", "0.3", "0.4", "0.5"]
        sizes = [int(Decimal(t) * 10000) for t in texts]
        sums = {mask: sum(z for i, z in enumerate(sizes) if mask >> i & 1)
                for mask in range(1 << len(sizes))}
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "five.set"), "w") as f:
                f.write("\n".join(texts) + "\n")
            for lower, upper in ((5000, 5000), (9000, 5000), (5000, 9000)):
                with self.subTest(lower=lower, upper=upper):
                    a = math.asin(lower / 10000 / 5)
                    c = math.asin(upper / 10000 / 5)
                    side = math.degrees(math.atan(math.tan(c) / math.cos(a)))
                    _, rows = csv_table("--compound-plate=5", "-b", "five.set",
                                        f"--front={math.degrees(a):.12f}", f"--side={side:.12f}",
                                        cwd=folder)
                    row = rows[0]
                    best = min(bin(m1).count("1") + bin(m2).count("1")
                               for m1 in sums if sums[m1] == lower
                               for m2 in sums if sums[m2] == upper and not m1 & m2)
                    stacks = [row[f"{axis}_blocks"].split("+") for axis in ("lower", "upper")]
                    for blocks, height in zip(stacks, (lower, upper)):
                        self.assertEqual(sum(int(Decimal(b) * 10000) for b in blocks), height)
                    # Each block of the set at most once between the two.
                    both = stacks[0] + stacks[1]
                    self.assertEqual(len(both), len(set(both)))
                    self.assertEqual(int(row["blocks_total"]), best)

    def test_the_true_angles_uncertainty(self):
        # One ± for every block and one for both plates' lengths: γ's slopes
        # by each input, from the formulas by central differences.
        def gamma(h1, l1, h2, l2):
            a, c = math.asin(h1 / l1), math.asin(h2 / l2)
            return math.acos(math.cos(a) * math.cos(c)) * ARCSEC

        each, length = 0.00002, 0.0001
        _, rows = csv_table("--compound-plate=5", "-b", "81", "--block-tolerance", repr(each),
                            "--length-tolerance", repr(length), "--front=30", "--side=20",
                            "--front=12", "--side=50")
        for row in rows:
            with self.subTest(front=row["front_deg"]):
                x = [float(row["lower_stack_in"]), 5.0, float(row["upper_stack_in"]), 5.0]
                counts = [len(row["lower_blocks"].split("+")), len(row["upper_blocks"].split("+"))]
                t = [counts[0] * each, length, counts[1] * each, length]
                u = [math.sqrt(counts[0]) * each / math.sqrt(3), length / math.sqrt(3),
                     math.sqrt(counts[1]) * each / math.sqrt(3), length / math.sqrt(3)]
                slopes = []
                for i in range(4):
                    up, down = list(x), list(x)
                    up[i] += 1e-6
                    down[i] -= 1e-6
                    slopes.append((gamma(*up) - gamma(*down)) / 2e-6)
                expanded = 2 * math.sqrt(sum((c * v) ** 2 for c, v in zip(slopes, u)))
                worst = sum(abs(c) * v for c, v in zip(slopes, t))
                self.assertEqual(row["true_uncertainty_arcsec"], "%.1f" % expanded)
                self.assertEqual(row["true_worst_arcsec"], "%.1f" % worst)
                # Each plate's as a sine plate's: dθ/dH = 1 / (L cos θ).
                for axis, h in (("lower", x[0]), ("upper", x[2])):
                    per_step = 1e-4 * ARCSEC / math.sqrt(25 - h * h)
                    self.assertEqual(row[f"{axis}_sensitivity_arcsec"], "%.1f" % per_step)


class Json(unittest.TestCase):
    def test_against_the_schema_and_the_csv(self):
        validator = jsonschema.Draft202012Validator(SCHEMA)
        for extra in ([], ["-b", "81"], ["--dms", "-b", "81", "--grade=0"],
                      ["--mm", "-b", "M112", "--uncertainty", "--budget"]):
            with self.subTest(extra=extra):
                length = "125" if "--mm" in extra else "5"
                pairs = ["--front=30", "--side=20"]
                if "--budget" not in extra:
                    pairs += ["--tilt=20", "--rotation=-135", "--front=45", "--side=0"]
                args = [f"--compound-plate={length}", *extra, *pairs]
                status, out, err = run("--json", *args)
                self.assertEqual((status, err), (0, ""))
                answers = [json.loads(line) for line in out.splitlines()]
                for answer in answers:
                    self.assertEqual(sorted(map(str, validator.iter_errors(answer))), [])
                _, rows = csv_table(*[a for a in args if a != "--budget"])
                for answer, row in zip(answers, rows):
                    unit = answer["unit"]
                    self.assertEqual(answer["tool"], {"kind": "compound-plate",
                                                      "length_name": "height",
                                                      "parameters": {"L1": float(length),
                                                                     "L2": float(length)}})
                    for key in ("front", "side", "true", "direction"):
                        self.assertEqual(four(answer[f"{key}_deg"]), row[f"{key}_deg"])
                    for axis in ("lower", "upper"):
                        self.assertEqual(four(answer[axis]["angle_deg"]), row[f"{axis}_deg"])
                        self.assertEqual(four(answer[axis]["length"]),
                                         row[f"{axis}_height_{unit}"])
                        if "-b" in extra:
                            stack = answer[axis]["stack"]
                            self.assertEqual("+".join(stack["blocks"]), row[f"{axis}_blocks"])
                    if "-b" in extra:
                        self.assertEqual(str(answer["blocks_total"]), row["blocks_total"])
                    if "--uncertainty" in extra or "--grade=0" in extra:
                        # None where no tolerance is given: the CSV's column is then empty.
                        expanded = answer["true_uncertainty"]["expanded_arcsec"]
                        self.assertEqual("" if expanded is None else "%.1f" % expanded,
                                         row["true_uncertainty_arcsec"])
                        self.assertEqual(expanded is None, "--grade=0" not in extra)
                    if "--budget" in extra:
                        names = [c["name"] for c in answer["true_uncertainty"]["budget"]]
                        self.assertEqual(names, ["Lower stack", "L1", "Upper stack", "L2"])
                self.assertEqual(answers[0]["given"], "face")
                if len(answers) > 1:
                    self.assertEqual(answers[1]["given"], "slope")
                    self.assertEqual(answers[1]["direction_deg"], -135)


class Dialogue(unittest.TestCase):
    def dialogue(self, given, *args):
        status, out, err = run(*args, given=given)
        self.assertEqual((status, err), (0, ""))
        return out.splitlines()

    def test_d_a_and_a_wrong_key(self):
        p = plate(30, 20)
        lines = self.dialogue(b"\n4\nd30\n20\na2.5\n1.5031\nxq", "--compound-plate=5", "-b", "81")
        self.assertEqual(lines[:4], ["COMPOUND SINE PLATE", "", "Lower plate length [5 in] ? ",
                                     "Upper plate length [5 in] ? 4"])
        menu = ["A  find angles given stack heights", "D  find stack heights given angles",
                "Q  quit", "(A,D,Q) ? "]
        self.assertEqual(lines[5:9], menu)
        q = plate(30, 20, 5, 4)
        d_pass = lines[lines.index("Front angle [15 deg] ? 30"):]
        self.assertEqual(d_pass[1], "Side angle [15 deg] ? 20")
        self.assertEqual(d_pass[2], "Lower plate = 30.0000 deg, stack height 2.5000 in")
        self.assertEqual(d_pass[3], "Gauge blocks = 2.000 + 0.500 = 2.5000 in (2 blocks)")
        self.assertEqual(d_pass[4], f"Upper plate = {four(q['upper'])} deg, "
                                    f"stack height {four(q['h2'])} in")
        self.assertEqual(d_pass[6:9], ["Front angle = 30.0000 deg", "Side angle = 20.0000 deg",
                                       f"True angle = {four(p['true'])} deg, "
                                       f"direction {four(p['direction'])} deg"])
        # A: the heights of the 5 in example on plates of 5 and 4 in.
        a_pass = lines[lines.index("Lower stack height [1 in] ? 2.5"):]
        upper = math.asin(1.5031 / 4) / RAD
        side = math.atan(math.tan(upper * RAD) / math.cos(30 * RAD)) / RAD
        self.assertIn(f"Upper plate = {four(upper)} deg, stack height 1.5031 in", a_pass)
        self.assertIn(f"Side angle = {four(side)} deg", a_pass)
        # A wrong key shows the last pass again.
        wrong = lines[lines.index("NOT A VALID OPTION") + 1:]
        last = a_pass[2:a_pass.index("A  find angles given stack heights") - 1]
        self.assertEqual(wrong[:len(last)], last)

    def test_flat_before_the_first_pass(self):
        lines = self.dialogue(b"\n\nxq", "--compound-plate=5", "-b", "81")
        self.assertIn("Lower plate = 0.0000 deg, stack height 0.0000 in", lines)
        self.assertIn("Gauge blocks = none: the roll rests on the plate", lines)
        self.assertIn("True angle = 0.0000 deg, direction 0.0000 deg", lines)


if __name__ == "__main__":
    PROGRAM, source = os.path.abspath(sys.argv.pop(1)), sys.argv.pop(1)
    with open(os.path.join(source, "docs", "answer.schema.json"), encoding="utf-8") as f:
        SCHEMA = json.load(f)
    unittest.main()
