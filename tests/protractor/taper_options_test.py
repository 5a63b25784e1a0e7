#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tapers, sine centres and the sine bar's warnings end to end, each
against the formulas worked out here: a taper's included angle
α = 2 atan(change of diameter / (2 · length)); sine centres H = L sin(α/2);
the worked examples (MT3 between 5 in centres 2°52'31.5" and 0.1255 in, on
a 5 in sine bar 0.2508 in); --taper's columns; --list-tapers; --rolls; the
complement above 60 deg with both sensitivities, 1 / (L cos θ); and no
blocks for a height of 0.

usage: taper_options_test.py PROGRAM SOURCE_FOLDER
"""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import unittest

try:
    import jsonschema
except ImportError:  # a test that cannot check must not pass
    sys.exit("taper_options_test.py: needs python3-jsonschema (apt-get install python3-jsonschema)")

PROGRAM = None
SCHEMA = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")
RAD = math.pi / 180
ARCSEC = 180 * 3600 / math.pi
# The tapers per foot as the handbooks give them.
NAMED = {"MT0": 0.62460, "MT1": 0.59858, "MT2": 0.59941, "MT3": 0.60235, "MT4": 0.62326,
         "MT5": 0.63151, "MT6": 0.62565, "MT7": 0.62400, "Jarno": 0.600, "BS": 0.500,
         "BS10": 0.5161, "metric": 0.600}


def run(*args, given=None, locale="C.UTF-8"):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL=locale)
    result = subprocess.run([PROGRAM, *args], input=given if given is not None else b"",
                            capture_output=True, env=env, start_new_session=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def included(change, length):
    return 2 * math.atan(change / (2 * length)) / RAD


def four(value):
    return "%.4f" % value


def dms(angle):
    """Degrees, minutes and seconds to 0.1", as the program writes them."""
    tenths = round(abs(angle) * 36000)
    text = "%d°%02d'%02d.%d\"" % (tenths // 36000, tenths // 600 % 60, tenths // 10 % 60,
                                   tenths % 10)
    return ("-" if angle < 0 else "") + text


def csv_table(*args):
    status, out, err = run("--csv", *args)
    assert (status, err) == (0, ""), (args, err)
    rows = list(csv.reader(io.StringIO(out)))
    return rows[0], [dict(zip(rows[0], row)) for row in rows[1:]]


class WorkedExamples(unittest.TestCase):
    def test_morse_3_between_centres_and_on_a_bar(self):
        alpha = included(0.60235, 12)
        self.assertEqual(dms(alpha), "2°52'31.5\"")
        status, out, _ = run("--sine-centres=5", "--dms", "-a", "MT3")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines()[1].split(), ["2°52'31.5\"", "0.1255"])
        self.assertEqual(four(5 * math.sin(alpha / 2 * RAD)), "0.1255")
        status, out, _ = run("--sine-bar=5", "-a", "MT3")
        self.assertEqual(out.splitlines()[1].split(), [four(alpha), "0.2508"])
        self.assertEqual(four(5 * math.sin(alpha * RAD)), "0.2508")


class TapersAsAngles(unittest.TestCase):
    def test_every_named_taper_in_any_case(self):
        args = []
        for name in NAMED:
            args += ["-a", name, "-a", name.lower()]
        _, rows = csv_table("--sine-bar=5", *args)
        for i, (name, per_foot) in enumerate(NAMED.items()):
            alpha = included(per_foot, 12)
            for row in rows[2 * i:2 * i + 2]:
                self.assertEqual((row["angle_deg"], row["height_in"]),
                                 (four(alpha), four(5 * math.sin(alpha * RAD))), name)

    def test_ratios_and_tapers_per_foot_and_inch(self):
        cases = [("-a", "1:20", included(1, 20)), ("-a", "7:24", included(7, 24)),
                 ("-a", " 1 : 50 ", included(1, 50)), ("--taper-per-foot", "0.6", included(0.6, 12)),
                 ("--taper-per-foot", "3/4", included(0.75, 12)),
                 ("--taper-per-inch", "0.05", included(0.05, 1)),
                 ("--taper-per-inch", "0", 0.0), ("-a", "7/24", 7 / 24)]
        args = [word for option, value, _ in cases for word in (option, value)]
        _, rows = csv_table("--sine-centres=5", *args)
        for (option, value, alpha), row in zip(cases, rows):
            with self.subTest(option=option, value=value):
                self.assertEqual(row["angle_deg"], four(alpha))
                self.assertEqual(row["height_in"], four(5 * math.sin(alpha / 2 * RAD)))
        # In a table's parts, a named taper (not a ratio, which ':' divides).
        _, rows = csv_table("--sine-bar=5", "-t", "MT1:MT0:0.1", "-t", "0:mt0:MT0")
        self.assertEqual([r["angle_deg"] for r in rows],
                         [four(included(0.59858, 12)), four(included(0.59858, 12) + 0.1), "0.0000",
                          four(included(0.62460, 12))])

    def test_the_taper_column(self):
        alpha = included(0.60235, 12)
        half = math.tan(alpha / 2 * RAD)
        header, rows = csv_table("--sine-bar=5", "--taper", "-a", "MT3", "-b", "81")
        self.assertEqual(header[:3], ["angle_deg", "height_in", "taper_per_foot"])
        self.assertEqual(rows[0]["taper_per_foot"], four(24 * half))
        header, rows = csv_table("--mm", "--sine-bar=100", "--taper", "-a", "1:20", "-a", "0")
        self.assertEqual(header, ["angle_deg", "height_mm", "taper_ratio"])
        self.assertEqual([r["taper_ratio"] for r in rows], ["20.0000", "inf"])
        status, out, _ = run("--sine-bar=5", "--taper", "-a", "MT3", "-a", "45")
        self.assertEqual(out.splitlines(), [
            "Angle (deg)  Stack height (in)  Taper per foot",
            f"{four(alpha):>11}  {'0.2508':>17}  {four(24 * half):>14}",
            f"{'45.0000':>11}  {four(5 * math.sin(45 * RAD)):>17}  "
            f"{four(24 * math.tan(22.5 * RAD)):>14}"])
        status, out, _ = run("--json", "--mm", "--sine-bar=100", "--taper", "-a", "0")
        self.assertIsNone(json.loads(out)["taper_ratio"])
        status, out, _ = run("--sine-bar=5", "--taper", given=b"\nd2.8754\nq")
        self.assertIn(f"Taper per foot = {four(24 * math.tan(2.8754 / 2 * RAD))}",
                      out.splitlines())


class Lists(unittest.TestCase):
    def test_list_tapers(self):
        for style in ([], ["--dms"]):
            with self.subTest(style=style):
                status, out, err = run("--list-tapers", *style)
                self.assertEqual((status, err), (0, ""))
                lines = out.splitlines()
                self.assertEqual(lines[0].split(), ["Name", "Taper", "Per", "foot", "1:x",
                                                    "Included", "angle", "Half", "angle"])
                self.assertEqual(len(lines), 1 + len(NAMED))
                for line, (name, per_foot) in zip(lines[1:], NAMED.items()):
                    alpha = included(per_foot, 12)
                    self.assertTrue(line.startswith(name + " "), line)
                    words = line.split("(")[0].split()
                    angles = words[-4:] if not style else words[-2:]
                    self.assertIn("%.5f" % per_foot, words)
                    self.assertIn(four(12 / per_foot), words)
                    if style:
                        self.assertEqual(angles, [dms(alpha), dms(alpha / 2)])
                    else:
                        self.assertEqual(angles, [four(alpha), "deg", four(alpha / 2), "deg"])
                remarks = [line for line in lines if line.endswith(")")]
                self.assertEqual([r.split()[0] for r in remarks], ["BS", "BS10"])

    def test_rolls(self):
        # MT3 over rolls: 0.0502 in over an inch; either end up.
        for m1, m2 in (("1.0000", "1.0502"), ("1.0502", "1.0000")):
            status, out, err = run(f"--rolls={m1},{m2},1")
            self.assertEqual((status, err), (0, ""))
            alpha = included(0.0502, 1)
            deviation = alpha - included(0.60235, 12)
            self.assertEqual(out.splitlines(), [
                f"Over rolls      {m1} to {m2} in, 1.0000 in apart",
                f"Included angle  {four(alpha)} deg",
                f"Half angle      {four(alpha / 2)} deg",
                f"Taper per foot  {four(12 * 0.0502)}",
                f"Nearest taper   MT3 (Morse 3), {'+' if deviation > 0 else ''}{four(deviation)} deg",
            ])
        # 1:20 is Jarno's and the metric taper; in millimetres, as 1:x.
        status, out, _ = run("--mm", "--rolls=20,21,20", "--rolls=10,12,5")
        blocks = out.split("\n\n")
        self.assertEqual(len(blocks), 2)
        self.assertIn("Taper           1:20.0000", blocks[0])
        self.assertIn("Nearest taper   Jarno (also metric 1:20)", blocks[0])
        self.assertIn(f"Included angle  {four(included(2, 5))} deg", blocks[1])
        header, rows = csv_table("--rolls=1,1.0502,1", "--dms")
        self.assertEqual(header, ["m1_in", "m2_in", "dh_in", "included_deg", "included_dms",
                                  "half_deg", "half_dms", "taper_per_foot", "nearest_taper",
                                  "deviation_deg", "deviation_dms"])
        self.assertEqual((rows[0]["included_dms"], rows[0]["nearest_taper"]),
                         (dms(included(0.0502, 1)), "MT3"))
        status, out, _ = run("--json", "--rolls=1,1.0502,1")
        answer = json.loads(out)
        self.assertEqual(sorted(map(str, jsonschema.Draft202012Validator(SCHEMA)
                                    .iter_errors(answer))), [])
        self.assertEqual(answer["nearest"]["name"], "MT3")
        self.assertAlmostEqual(answer["included_deg"], included(0.0502, 1), delta=1e-12)


class SineCentres(unittest.TestCase):
    def test_answers_stacks_and_uncertainty(self):
        header, rows = csv_table("--sine-centres=5", "-b", "81", "--grade=0", "-a", "30",
                                 "-p", "1.2941", "-a", "180")
        self.assertEqual(header[:2], ["angle_deg", "height_in"])
        self.assertEqual((rows[0]["angle_deg"], rows[0]["height_in"]),
                         ("30.0000", four(5 * math.sin(15 * RAD))))
        self.assertEqual(rows[1]["angle_deg"], four(2 * math.asin(1.2941 / 5) / RAD))
        # dα/dH = 2 / (L cos(α/2)): twice a sine bar's, at its half angle.
        height = float(rows[0]["stack_in"])
        per_step = 1e-4 * ARCSEC * 2 / math.sqrt(25 - height * height)
        self.assertEqual(rows[0]["sensitivity_arcsec"], "%.1f" % per_step)
        self.assertEqual(rows[2]["height_in"], "5.0000")
        status, out, _ = run("--json", "--sine-centres=5", "-a", "30")
        answer = json.loads(out)
        self.assertEqual(answer["tool"], {"kind": "sine-centres", "length_name": "height",
                                          "parameters": {"L": 5}})
        self.assertEqual(sorted(map(str, jsonschema.Draft202012Validator(SCHEMA)
                                    .iter_errors(answer))), [])

    def test_the_dialogue(self):
        status, out, err = run("--sine-centres=5", "-b", "81", given=b"\ndMT3\na0.2\nq")
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[:3], ["SINE CENTRES", "", "Sine centres length [5 in] ? "])
        self.assertIn("D  find stack height given angle", lines)
        self.assertIn("Stack height = 0.1255 in", lines)
        self.assertIn(f"Angle = {four(included(0.60235, 12))} deg", lines)
        self.assertIn(f"Angle = {four(2 * math.asin(0.2 / 5) / RAD)} deg", lines)
        self.assertIn("Gauge blocks = 0.200 = 0.2000 in (1 block)", lines)


class Warnings(unittest.TestCase):
    def per_step(self, angle, length=5.0):
        return 1e-4 * ARCSEC / (length * math.cos(angle * RAD))

    def test_the_complement_above_60_degrees(self):
        status, out, _ = run("--sine-bar=5", "--uncertainty", "-a", "75", "-a", "60", "-a", "30")
        lines = out.splitlines()
        complements = [line for line in lines if line.startswith("  Complement")]
        self.assertEqual(complements, [
            "  Complement   15.0000 deg sets it more accurately: %.1f\" per 0.0001 in against %.1f\""
            % (self.per_step(15), self.per_step(75))])
        self.assertEqual(lines[lines.index(complements[0]) - 1][:14], "  Uncertainty ")
        # Without uncertainty no sensitivity is shown, nor the line that
        # compares two; nor for a protractor or sine centres.
        for args in (["--sine-bar=5", "-a", "75"], ["--sine-centres=5", "--uncertainty", "-a", "150"],
                     ["--uncertainty", "-a", "150"], ["--csv", "--sine-bar=5", "--uncertainty",
                                                      "-a", "75"]):
            with self.subTest(args=args):
                self.assertNotIn("Complement", run(*args)[1])
        # In the dialogue, and in JSON.
        status, out, _ = run("--sine-bar=5", "--uncertainty", given=b"\nd80\nq", locale="C")
        self.assertIn("Complement = 10.0000 deg sets it more accurately: %.1f arcsec per 0.0001 in "
                      "against %.1f arcsec" % (self.per_step(10), self.per_step(80)),
                      out.splitlines())
        status, out, _ = run("--json", "--dms", "--sine-bar=5", "--uncertainty", "-a", "75")
        answer = json.loads(out)
        self.assertEqual(sorted(map(str, jsonschema.Draft202012Validator(SCHEMA)
                                    .iter_errors(answer))), [])
        self.assertEqual(answer["complement"]["angle_dms"], "15°00'00.0\"")
        self.assertAlmostEqual(answer["complement"]["sensitivity_arcsec"], self.per_step(15),
                               delta=1e-9)

    def test_no_blocks_for_a_height_of_0(self):
        lines = run("--sine-bar=5", "-b", "81", "-a", "0", "-p", "0.00004")[1].splitlines()
        self.assertEqual(lines.count("  Gauge blocks none: the roll rests on the plate"), 2)
        self.assertNotIn("no exact stack", "\n".join(lines))
        _, rows = csv_table("--sine-bar=5", "-b", "81", "--wear=0.050", "--dms", "-a", "0")
        self.assertEqual([rows[0][k] for k in ("stack_in", "stack_angle_deg", "blocks",
                                               "deviation_in")],
                         ["0.0000", "0.0000", "", "0.0000"])
        status, out, _ = run("--sine-bar=5", "-b", "81", given=b"\na0\nq")
        self.assertIn("Gauge blocks = none: the roll rests on the plate", out.splitlines())
        answer = json.loads(run("--json", "--sine-bar=5", "-b", "81", "-a", "0")[1])
        self.assertEqual(answer["stack"], {"blocks": [], "total": 0, "deviation": 0,
                                           "angle_deg": 0, "exact": True})
        # A protractor's separation of 0 is stacked as before.
        self.assertIn("no exact stack", run("-b", "81", "-p", "0")[1])


if __name__ == "__main__":
    PROGRAM, source = os.path.abspath(sys.argv.pop(1)), sys.argv.pop(1)
    with open(os.path.join(source, "docs", "answer.schema.json"), encoding="utf-8") as f:
        SCHEMA = json.load(f)
    unittest.main()
