#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The command line end to end: each usage error as its exact line with
status 2 and nothing on standard output; answers checked against the
formulas worked out here, for the protractor and the sine bar; the CSV form;
tables; millimetres; fractions; degrees, minutes and seconds in and out;
values printed at the ends of the spans typed back; and gauge-block stacks
checked block by block against the sets written out here.
"""
import csv
import io
import itertools
import json
import math
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal
from fractions import Fraction

PROGRAM = None
VERSION = None
QUIET_ALSA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_alsa.conf")

# The program's constants: degrees of full angle per radian of half angle,
# and radians per degree.
K = 114.59155902616439
F = 0.017453292519943334
INCH = (3.0, 0.25, 0.22)
MM = (76.2, 6.35, 5.588)


def clamp(q):
    if abs(q) < 1:
        return q
    return 1.0 if q > 0 else -1.0


def closed(r, d, s0):
    return math.asin(clamp(((d + s0) * 0.5) / r)) * K


def angle_for(separation, r, d, s0):
    return math.asin(clamp(((d + separation) * 0.5) / r)) * K - closed(r, d, s0)


def separation_for(angle, r, d, s0):
    return (r * 2.0) * math.sin(((angle + closed(r, d, s0)) * 0.5) * F) - d


def height_for(angle, length):
    """The sine bar: the stack under one roll, the rolls length apart."""
    return length * math.sin(angle * math.pi / 180)


def sine_angle_for(height, length):
    return math.asin(height / length) * 180 / math.pi


def four(value):
    return "%.4f" % value


def dms_degrees(text):
    """Decimal degrees of a printed 30°15'20.0" (or 30d15'20.0"), checking
    its form: two-digit minutes and seconds below 60, one decimal."""
    match = re.fullmatch(r"(-?)(\d+)(?:°|d)(\d\d)'(\d\d\.\d)\"", text)
    assert match, text
    minutes, seconds = int(match.group(3)), float(match.group(4))
    assert minutes < 60 and seconds < 60, text
    value = int(match.group(2)) + minutes / 60 + seconds / 3600
    return -value if match.group(1) else value


def run(*args, cwd=None, stdout=subprocess.PIPE, locale="C.UTF-8"):
    env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL=locale)
    return subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, cwd=cwd, env=env, start_new_session=True,
                          timeout=60)


def csv_lines(*args, locale="C.UTF-8"):
    result = run("--csv", *args, locale=locale)
    assert result.returncode == 0 and result.stderr == b"", result
    return result.stdout.decode().splitlines()


def csv_rows(*args, locale="C.UTF-8"):
    """The header and the rows, read as a spreadsheet reads them."""
    rows = list(csv.reader(io.StringIO("\n".join(csv_lines(*args, locale=locale)))))
    return rows[0], rows[1:]


def series(first, last, step, decimals):
    """Block texts from first to last by step, written with the decimals."""
    count = int((Decimal(last) - Decimal(first)) / Decimal(step)) + 1
    return [f"{Decimal(first) + i * Decimal(step):.{decimals}f}" for i in range(count)]


SETS = {
    "81": ("in", series("0.1001", "0.1009", "0.0001", 4) + series("0.101", "0.149", "0.001", 3)
           + series("0.050", "0.950", "0.050", 3) + series("1", "4", "1", 3)),
    "M87": ("mm", series("1.001", "1.009", "0.001", 3) + series("1.01", "1.49", "0.01", 2)
            + series("0.5", "9.5", "0.5", 1) + series("10", "100", "10", 0)),
    "M103": ("mm", ["1.005"] + series("1.01", "1.49", "0.01", 2) + series("0.5", "24.5", "0.5", 1)
             + series("25", "100", "25", 0)),
    "M112": ("mm", ["1.0005"] + series("1.001", "1.009", "0.001", 3)
             + series("1.01", "1.49", "0.01", 2) + series("0.5", "24.5", "0.5", 1)
             + series("25", "100", "25", 0)),
}
STEPS = {"81": Decimal("0.0001"), "M112": Decimal("0.0005")}


# The angle-block sets in seconds.
ANGLE_SETS = {
    "16": [3600 * d for d in (1, 3, 5, 15, 30, 45)] + [60 * m for m in (1, 3, 5, 20, 30)]
          + [1, 3, 5, 20, 30],
}
ANGLE_SETS["11"] = ANGLE_SETS["16"][:11]
ANGLE_SETS["6"] = ANGLE_SETS["16"][:6]


def angle_block_seconds(text):
    """Seconds of a block or stack angle as written: 30°, 20′, 3″ or 1°00′30″,
    with d, ' and " outside UTF-8."""
    match = re.fullmatch(r"(?:(\d+)(?:°|d))?(?:(\d+)(?:′|'))?(?:(\d+)(?:″|\"))?", text)
    assert match and text, text
    d, m, sec = (int(g) if g else 0 for g in match.groups())
    return 3600 * d + 60 * m + sec


def dms_argument(seconds):
    return f"{seconds // 3600}d{seconds // 60 % 60}m{seconds % 60}s"


def fewest_angle_blocks(blocks, aim):
    """By every sign pattern: the least count of blocks that build the aim
    exactly, or None."""
    best = None
    for signs in itertools.product((0, 1, -1), repeat=len(blocks)):
        if sum(s * b for s, b in zip(signs, blocks)) == aim:
            count = sum(1 for s in signs if s)
            best = count if best is None else min(best, count)
    return best


class UsageErrors(unittest.TestCase):
    CASES = [
        (["-r", "0"], "--radius '0': must be above 0"),
        (["--radius=-3"], "--radius '-3': must be above 0"),
        (["-r", "abc"], "--radius 'abc': not a number"),
        (["-r", "3 in"], "--radius '3 in': not a number"),
        (["-r", ""], "--radius '': not a number"),
        (["-r", "inf"], "--radius 'inf': not a finite number"),
        (["-r", "3/0"], "--radius '3/0': not a number"),
        (["-r", "1e999"], "--radius '1e999': not a finite number"),
        (["-d", "-0.1"], "--diameter '-0.1': must not be below 0"),
        (["-s", "-1/8"], "--closed-separation '-1/8': must not be below 0"),
        (["-s", "6"], "--closed-separation '6': above 5.7500 in, 2R - D"),
        (["-d", "6"], "--diameter '6': above 5.7800 in, 2R - S0"),
        (["-s", "0", "-d", "7"], "--diameter '7': above 6.0000 in, 2R - S0"),  # not S0's fault
        (["-s", "1/2", "-d", "6"], "--closed-separation '1/2': above 0.0000 in, 2R - D"),
        # No diameter or closed separation could make these fit, nor any finite radius.
        (["-d", "7", "-s", "7", "-a", "1"],
         "the pins do not fit: D + S0 = 14 in is more than 2R = 6 in"),
        (["--mm", "-d", "200", "-s", "160"],
         "the pins do not fit: D + S0 = 360 mm is more than 2R = 152.4 mm"),
        (["-r", "1", "-d", "1.7e308", "-s", "1.7e308", "-a", "1"],
         "the pins do not fit: D + S0 = 3.4e+308 in is more than 2R = 2 in"),
        (["-r", "0.15", "-s", "0.1"], "--radius '0.15': below 0.1750 in, (D + S0) / 2"),
        (["--mm", "-r", "5"], "--radius '5': below 5.9690 mm, (D + S0) / 2"),
        (["-a", "175"], "--angle '175': outside the openings -8.9855 to 171.0144 deg"),
        (["-a", "-9"], "--angle '-9': outside the openings -8.9855 to 171.0144 deg"),
        (["-a", "nan"], "--angle 'nan': not a number"),
        (["-a", "inf"], "--angle 'inf': not a finite number"),
        (["-a", "1e400"], "--angle '1e400': not a finite number"),
        (["-a", "-Infinity"], "--angle '-Infinity': not a finite number"),
        (["-a", "30°75'"], "--angle '30°75'': not degrees, minutes and seconds"),
        (["-a", "30°15'20\"x"], "--angle '30°15'20\"x': not degrees, minutes and seconds"),
        (["-a", "°15'"], "--angle '°15'': not degrees, minutes and seconds"),
        (["-a", "171°01'"], "--angle '171°01'': outside the openings -8.9855 to 171.0144 deg"),
        (["-p", "1°"], "--separation '1°': not a number"),  # a length has no minutes
        (["-t", "0:30°60':1"], "--table '0:30°60':1': '30°60'' is not degrees, minutes and seconds"),
        (["-t", "0:1:1'"], "--table '0:1:1'': '1'' is not degrees, minutes and seconds"),
        (["-t", "0:1:-0d30m"], "--table '0:1:-0d30m': STEP must be above 0"),
        (["--dms=1"], "option '--dms' doesn't allow an argument"),
        (["--sine-bar=0"], "--sine-bar '0': must be above 0"),
        (["--sine-plate", "-5"], "--sine-plate '-5': must be above 0"),
        (["--sine-bar", "x"], "--sine-bar 'x': not a number"),
        (["--sine-bar", "1e400"], "--sine-bar '1e400': not a finite number"),
        (["--sine-bar"], "option '--sine-bar' requires an argument"),
        (["--sine-bar=5", "-r", "3"], "option '--radius' cannot be used with '--sine-bar'"),
        (["-d", "1", "--sine-plate=5"], "option '--diameter' cannot be used with '--sine-plate'"),
        (["--sine-bar=5", "-s", "0"],
         "option '--closed-separation' cannot be used with '--sine-bar'"),
        (["--sine-bar=5", "-a", "90.01"], "--angle '90.01': outside the angles 0.0000 to 90.0000 deg"),
        (["--sine-bar=5", "-a", "-0.0001"],
         "--angle '-0.0001': outside the angles 0.0000 to 90.0000 deg"),
        (["--sine-bar=5", "-p", "5.0001"],
         "--separation '5.0001': outside the stack heights 0.0000 to 5.0000 in"),
        (["--mm", "--sine-bar=125", "-p", "-1"],
         "--separation '-1': outside the stack heights 0.0000 to 125.0000 mm"),
        (["--sine-bar=1/3", "-p", "1/2"],
         "--separation '1/2': outside the stack heights 0.0000 to 0.3333 in"),
        (["--sine-bar=5", "-t", "0:95:5"],
         "--table '0:95:5': 95 is outside the angles 0.0000 to 90.0000 deg"),
        (["-a", "30", "-a", "200"], "--angle '200': outside the openings -8.9855 to 171.0144 deg"),
        (["-p", "5.76"], "--separation '5.76': outside the separations -0.2500 to 5.7500 in"),
        (["-p", "-0.26"], "--separation '-0.26': outside the separations -0.2500 to 5.7500 in"),
        (["-d", "0", "-p", "-1"], "--separation '-1': outside the separations 0.0000 to 6.0000 in"),
        (["--mm", "-p", "150"],
         "--separation '150': outside the separations -6.3500 to 146.0500 mm"),
        (["-t", "0:90"], "--table '0:90': not FROM:TO:STEP"),
        (["-t", "0:90:1:2"], "--table '0:90:1:2': not FROM:TO:STEP"),
        (["-t", "0:x:1"], "--table '0:x:1': 'x' is not a finite number"),
        (["-t", "0::1"], "--table '0::1': '' is not a finite number"),
        (["-t", "0:90:0"], "--table '0:90:0': STEP must be above 0"),
        (["-t", "0:90:-1"], "--table '0:90:-1': STEP must be above 0"),
        (["-t", "90:0:1"], "--table '90:0:1': FROM is above TO"),
        (["-t", "0:200:1"],
         "--table '0:200:1': 200 is outside the openings -8.9855 to 171.0144 deg"),
        (["-t", "0:100:0.001"], "--table '0:100:0.001': more than 100000 rows"),
        # A decimal comma is never read silently: text after a number.
        (["-a", "12,7"], "--angle '12,7': not a number"),
        (["-p", "1,5"], "--separation '1,5': not a number"),
        (["-r", "3,5"], "--radius '3,5': not a number"),
        (["--sine-bar=5,5"], "--sine-bar '5,5': not a number"),
        (["-t", "0:1,5:1"], "--table '0:1,5:1': '1,5' is not a finite number"),
        (["-t", "0:12,7000:1"], "--table '0:12,7000:1': '12,7000' is not a finite number"),
        (["--uncertainty", "--radius-tolerance=0,001"],
         "--radius-tolerance '0,001': not a number"),
        (["-x"], "invalid option -- 'x'"),
        (["--mm", "-xa", "1"], "invalid option -- 'x'"),
        (["--help=1"], "option '--help' doesn't allow an argument"),
        (["-a", "1\n2"], "--angle '1?2': not a number"),
        # Control characters show as '?': C0, DEL, C1 raw and in UTF-8;
        # other characters stay, 0x82 inside the euro sign's UTF-8 too.
        (["-a", "1\t2\x7f3\u009b4"], "--angle '1?2?3?4': not a number"),
        (["-a", b"1\x9b2\x80"], "--angle '1?2?': not a number"),
        (["-r", "3\u20ac\u00e9"], "--radius '3\u20ac\u00e9': not a number"),
        (["-b", "c1.set"], "--blocks 'c1.set': line 1: '?1m??' is not a block size"),
        (["--foo"], "unrecognized option '--foo'"),
        (["--foo=1"], "unrecognized option '--foo=1'"),
        (["--c"], "option '--c' is ambiguous; possibilities: '--closed-separation' '--csv' "
                    "'--compound-plate' '--closed-tolerance' '--certificate' '--correlation'"),
        (["-r"], "option requires an argument -- 'r'"),
        (["--radius"], "option '--radius' requires an argument"),
        (["--mm=1"], "option '--mm' doesn't allow an argument"),
        (["--csv"], "option '--csv' needs an answer: --angle, --separation or --table"),
        (["--json"], "option '--json' needs an answer: --angle, --separation or --table"),
        (["--json", "--csv", "-a", "1"], "option '--json' cannot be used with '--csv'"),
        (["--csv", "--json"], "option '--json' cannot be used with '--csv'"),
        (["--json=1"], "option '--json' doesn't allow an argument"),
        (["extra"], "unexpected argument 'extra'"),
        (["-a", "30", "extra"], "unexpected argument 'extra'"),
        (["-b", "M87", "-a", "1"], "--blocks 'M87': a millimetre set, for lengths in mm (--mm)"),
        (["--mm", "-b", "81"], "--blocks '81': an inch set, for lengths in inches (without --mm)"),
        (["-b", "no-such.set"], "--blocks 'no-such.set': no built-in set (81, M87, M103, M112)"
                                " and cannot read: No such file or directory"),
        (["--mm", "-b", "m88"], "--blocks 'm88': no built-in set (81, M87, M103, M112)"
                                " and cannot read: No such file or directory"),
        (["--list-blocks=x"], "--list-blocks 'x': no built-in set (81, M87, M103, M112)"
                              " and cannot read: No such file or directory"),
        (["--list-blocks", "x"], "unexpected argument 'x'"),
        (["--list-blocks", "-a", "30"], "option '--list-blocks' cannot be used with '--angle'"),
        (["-t", "0:1:1", "--list-blocks=81", "-p", "1"],
         "option '--list-blocks' cannot be used with '--table'"),
        (["--wear=0.05", "-a", "1"], "option '--wear' needs a set of blocks: --blocks"),
        (["--wear=0", "-b", "81"], "--wear '0': must be above 0"),
        (["--wear=-0.05", "-b", "81"], "--wear '-0.05': must be above 0"),
        (["--wear=x", "-b", "81"], "--wear 'x': not a block size: digits with at most 6 decimals,"
                                   " as 0.050"),
        (["--wear=1/16", "-b", "81"], "--wear '1/16': not a block size: digits with at most 6"
                                      " decimals, as 0.050"),
        (["--wear=0.0000001", "-b", "81"], "--wear '0.0000001': not a block size: digits with at"
                                           " most 6 decimals, as 0.050"),
        (["--wear"], "option '--wear' requires an argument"),
        (["-b", "bad.set", "-a", "1"], "--blocks 'bad.set': line 4: '0.1x' is not a block size"),
        (["-b", "empty.set"], "--blocks 'empty.set': no block sizes"),
        (["-b", "binary.set"], "--blocks 'binary.set': line 2: '?1?2' is not a block size"),
        (["-b", "wide.set"], f"--blocks 'wide.set': line 1: '{'9' * 40}...' is not a block size"),
        (["-b", "long.set"], "--blocks 'long.set': line 2: longer than 1024 characters"),
        (["-b", "many.set"], "--blocks 'many.set': more than 1000 blocks"),
        (["-b", "fine.set"], "--blocks 'fine.set': too fine a step for so long a set, to search"),
        (["-b", "."], "--blocks '.': no built-in set (81, M87, M103, M112) and cannot read:"
                      " Is a directory"),
        (["-b", "81", "--grade", "3"], "--grade '3': not a grade: K, 00, 0, 1 or 2"),
        (["-b", "81", "--grade="], "--grade '': not a grade: K, 00, 0, 1 or 2"),
        (["--grade"], "option '--grade' requires an argument"),
        (["--grade=0", "-a", "30"], "option '--grade' needs gauge blocks: --blocks"),
        (["--block-tolerance", "1e-5"], "option '--block-tolerance' needs gauge blocks: --blocks"),
        (["--grade", "0", "--block-tolerance", "1e-5"],
         "option '--block-tolerance' needs gauge blocks: --blocks"),
        (["--mm", "-b", "big.set", "--grade", "K", "-a", "1"],
         "--grade 'K': block 1100 of the set is longer than 1000 mm"),
        (["-b", "big_inch.set", "--grade", "00"],
         "--grade '00': block 39.37 of the set is longer than 500 mm"),
        (["-b", "big_inch.set", "--grade", "0"],
         "--grade '0': block 39.3701 of the set is longer than 1000 mm"),
        (["-b", "81", "--block-tolerance", "-1e-6"],
         "--block-tolerance '-1e-6': must not be below 0"),
        (["-b", "81", "--block-tolerance", "x"], "--block-tolerance 'x': not a number"),
        (["--radius-tolerance", "-0.001"], "--radius-tolerance '-0.001': must not be below 0"),
        (["--diameter-tolerance", "nan"], "--diameter-tolerance 'nan': not a number"),
        (["--closed-tolerance", "inf"], "--closed-tolerance 'inf': not a finite number"),
        (["--sine-bar=5", "--length-tolerance", "-1/1000"],
         "--length-tolerance '-1/1000': must not be below 0"),
        (["--length-tolerance", "0.0001", "-a", "30"],
         "option '--length-tolerance' needs '--sine-bar', '--sine-plate', '--sine-centres' or"
         " '--compound-plate'"),
        (["--sine-plate=5", "--radius-tolerance=0.1"],
         "option '--radius-tolerance' cannot be used with '--sine-plate'"),
        (["--sine-bar=5", "--closed-tolerance=0"],
         "option '--closed-tolerance' cannot be used with '--sine-bar'"),
        (["--budget"], "option '--budget' needs exactly one answer: --angle or --separation"),
        (["--budget", "-a", "1", "-p", "1"],
         "option '--budget' needs exactly one answer: --angle or --separation"),
        (["--budget", "-t", "0:1:1"],
         "option '--budget' needs exactly one answer: --angle or --separation"),
        (["--budget", "--csv", "-a", "1"], "option '--budget' cannot be used with '--csv'"),
        (["--uncertainty=1"], "option '--uncertainty' doesn't allow an argument"),
        (["--budget=yes"], "option '--budget' doesn't allow an argument"),
        (["-b", "81", "--wear", "600", "--grade", "0", "-a", "1"],
         "--grade '0': the wear block 600w is longer than 1000 mm"),
        (["-b", "81", "--wear", "0.010", "--grade", "0", "-a", "1"],
         "--grade '0': the wear block 0.010w is shorter than 0.5 mm"),
        (["--mm", "-b", "small.set", "--grade", "1", "-a", "1"],
         "--grade '1': block 0.4 of the set is shorter than 0.5 mm"),
        # Two ways to give the blocks' tolerance: one is a usage error.
        (["-b", "81", "--grade", "0", "--block-tolerance", "1e-5", "-a", "1"],
         "option '--block-tolerance' cannot be used with '--grade'"),
        (["-b", "81", "--grade", "0", "--certificate", "81.cert", "-a", "1"],
         "option '--certificate' cannot be used with '--grade'"),
        (["-b", "81", "--asme-grade", "0", "--grade", "0", "-a", "1"],
         "option '--asme-grade' cannot be used with '--grade'"),
        (["--certificate", "81.cert", "-a", "1"],
         "option '--certificate' needs gauge blocks: --blocks"),
        # ASME B89.1.9's grades, for inch blocks, 0.010 to 40 in (00 to 20 in).
        (["-b", "81", "--asme-grade", "1", "-a", "1"],
         "--asme-grade '1': not a grade: 00, 0, AS-1 or AS-2"),
        (["--mm", "-b", "M112", "--asme-grade", "AS-1", "-a", "1"],
         "--asme-grade 'AS-1': a grade of inch blocks (without --mm)"),
        (["-b", "huge_inch.set", "--asme-grade", "as-2", "-a", "1"],
         "--asme-grade 'as-2': block 40.0001 of the set is longer than 40 in"),
        (["-b", "81", "--wear", "20.0001", "--asme-grade", "00", "-a", "1"],
         "--asme-grade '00': the wear block 20.0001w is longer than 20 in"),
        (["-b", "81", "--wear", "0.009", "--asme-grade", "0", "-a", "1"],
         "--asme-grade '0': the wear block 0.009w is shorter than 0.01 in"),
        # Certificates: each line a block, its deviation and U; every block once.
        (["-b", "81", "--certificate", "missing.cert", "-a", "1"],
         "--certificate 'missing.cert': cannot read: No such file or directory"),
        (["-b", "81", "--certificate", "bad.cert", "-a", "1"],
         "--certificate 'bad.cert': line 2: '0.1002 +1 uin' is not a block size, its deviation"
         " and U"),
        (["-b", "81", "--certificate", "negative.cert", "-a", "1"],
         "--certificate 'negative.cert': line 1: '0.1001 0 -1 uin' has a U below 0"),
        (["-b", "81", "--certificate", "empty.set", "-a", "1"],
         "--certificate 'empty.set': no blocks"),
        (["-b", "81", "--certificate", "short.cert", "-a", "1"],
         "--certificate 'short.cert': no line for block 0.1001 of the set"),
        (["-b", "81", "--certificate", "extra.cert", "-a", "1"],
         "--certificate 'extra.cert': line 82: block 0.333 is not in the set, or once too often"),
        (["-b", "81", "--wear", "0.050", "--certificate", "81.cert", "-a", "1"],
         "--certificate '81.cert': fewer than two lines for the wear blocks 0.050"),
        (["-b", "81", "--certificate", "long.cert", "-a", "1"],
         "--certificate 'long.cert': line 2: longer than 1024 characters"),
        (["-b", "81", "--correlation", "1.01", "-a", "1"], "--correlation '1.01': must be from 0 to 1"),
        (["-b", "81", "--correlation", "-0.1", "-a", "1"], "--correlation '-0.1': must be from 0 to 1"),
        (["--correlation", "0.5", "-a", "1"], "option '--correlation' needs gauge blocks: --blocks"),
        # Temperatures and expansions.
        (["--block-temperature", "warm", "-a", "1"], "--block-temperature 'warm': not a number"),
        (["--tool-temperature", "inf", "-a", "1"], "--tool-temperature 'inf': not a finite number"),
        (["--temperature-tolerance", "-0.5", "-a", "1"],
         "--temperature-tolerance '-0.5': must not be below 0"),
        (["--expansion-tolerance", "-1", "-a", "1"],
         "--expansion-tolerance '-1': must not be below 0"),
        (["--block-material", "glass", "-a", "1"],
         "--block-material 'glass': not a material: steel, ceramic or carbide"),
        (["--block-material", "carbide", "--block-expansion", "4.5", "-a", "1"],
         "option '--block-expansion' cannot be used with '--block-material'"),
        # The tools' own errors: each tool takes its own.
        (["--roll-difference", "0.0001", "-a", "1"],
         "option '--roll-difference' needs '--sine-bar' or '--sine-plate'"),
        (["--sine-bar=5", "--pin-roundness", "0.0001", "-a", "1"],
         "option '--pin-roundness' cannot be used with '--sine-bar'"),
        (["--sine-plate=5", "--flatness", "-1e-6", "-a", "1"],
         "--flatness '-1e-6': must not be below 0"),
        (["--plate-flatness", "x", "-a", "1"], "--plate-flatness 'x': not a number"),
        # The Monte Carlo evaluation.
        (["--monte-carlo=0", "-a", "1"], "--monte-carlo '0': not a whole number from 1 to 100000000"),
        (["--monte-carlo=1.5", "-a", "1"],
         "--monte-carlo '1.5': not a whole number from 1 to 100000000"),
        (["--monte-carlo=100000001", "-a", "1"],
         "--monte-carlo '100000001': not a whole number from 1 to 100000000"),
        (["--monte-carlo"], "option '--monte-carlo' needs an answer: --angle, --separation or --table"),
        # The compound sine plate: its values, its pairs, and what it does not take.
        (["--compound-plate=0"], "--compound-plate '0': must be above 0"),
        (["--compound-plate=5,0"], "--compound-plate '5,0': must be above 0"),
        (["--compound-plate=5,x"], "--compound-plate '5,x': not a number"),
        (["--compound-plate=5,"], "--compound-plate '5,': not a number"),
        (["--compound-plate=5,4,3"], "--compound-plate '5,4,3': not LEN or LEN,LEN"),
        (["--compound-plate=5", "--front=90", "--side=1"],
         "--front '90': must be above -90 and below 90 deg"),
        (["--compound-plate=5", "--front=1", "--side=-90"],
         "--side '-90': must be above -90 and below 90 deg"),
        (["--compound-plate=5", "--tilt=90", "--rotation=0"],
         "--tilt '90': must be from 0 to below 90 deg"),
        (["--compound-plate=5", "--tilt=-1", "--rotation=0"],
         "--tilt '-1': must be from 0 to below 90 deg"),
        (["--compound-plate=5", "--tilt=10", "--rotation=180.01"],
         "--rotation '180.01': must be from -180 to 180 deg"),
        (["--compound-plate=5", "--tilt=10", "--rotation=x"], "--rotation 'x': not a number"),
        (["--compound-plate=5", "--front=MT9", "--side=1"],
         "--front 'MT9': not a named taper (--list-tapers lists them)"),
        (["--compound-plate=5", "--front=10"], "option '--front' needs '--side'"),
        (["--compound-plate=5", "--front=1", "--side=2", "--side=3"],
         "option '--side' needs '--front'"),
        (["--compound-plate=5", "--rotation=3"], "option '--rotation' needs '--tilt'"),
        (["--front=10", "--side=2"], "option '--front' needs '--compound-plate'"),
        (["--sine-bar=5", "--tilt=10"], "option '--tilt' cannot be used with '--sine-bar'"),
        (["--compound-plate=5", "-a", "10"],
         "option '--angle' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "-t", "0:1:1"],
         "option '--table' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--taper-per-foot=1"],
         "option '--taper-per-foot' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--taper"], "option '--taper' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "-r", "3"], "option '--radius' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--indicator=0.001/4", "--front=1", "--side=1"],
         "option '--indicator' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--angle-blocks", "--front=1", "--side=1"],
         "option '--angle-blocks' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--svg=x.svg", "--front=1", "--side=1"],
         "option '--svg' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--monte-carlo", "--front=1", "--side=1"],
         "option '--monte-carlo' cannot be used with '--compound-plate'"),
        (["--compound-plate=5", "--csv"],
         "option '--csv' needs an answer: --front and --side, or --tilt and --rotation"),
        (["--compound-plate=5", "--budget", "--front=1", "--side=1", "--tilt=1", "--rotation=1"],
         "option '--budget' needs exactly one answer: --front and --side, or --tilt and --rotation"),
        # Tapers wherever an angle is read, and as their own options.
        (["-a", "MT9"], "--angle 'MT9': not a named taper (--list-tapers lists them)"),
        (["-a", "bs11"], "--angle 'bs11': not a named taper (--list-tapers lists them)"),
        (["-a", "1:0"], "--angle '1:0': not a taper a:b, with a not below 0 and b above 0"),
        (["-a", "-1:20"], "--angle '-1:20': not a taper a:b, with a not below 0 and b above 0"),
        (["-t", "0:MT9:1"], "--table '0:MT9:1': 'MT9' is not a named taper (--list-tapers lists"
                            " them)"),
        (["--sine-bar=5", "-a", "100:1"],
         "--angle '100:1': outside the angles 0.0000 to 90.0000 deg"),
        (["--taper-per-foot=-1"], "--taper-per-foot '-1': must not be below 0"),
        (["--taper-per-inch=x"], "--taper-per-inch 'x': not a number"),
        (["--sine-bar=5", "--taper-per-foot=30"], "--taper-per-foot '30': an included angle of"
         " 102.6804 deg, outside the angles 0.0000 to 90.0000 deg"),
        (["--taper=1"], "option '--taper' doesn't allow an argument"),
        (["--list-tapers", "-a", "1"], "option '--list-tapers' cannot be used with '--angle'"),
        (["--list-tapers", "--list-blocks"],
         "option '--list-tapers' cannot be used with '--list-blocks'"),
        # A measurement over rolls.
        (["--rolls=1,1.1,0"], "--rolls '1,1.1,0': DH must be above 0"),
        (["--rolls=1,1.1,-2"], "--rolls '1,1.1,-2': DH must be above 0"),
        (["--rolls=0,1.1,1"], "--rolls '0,1.1,1': M1 must be above 0"),
        (["--rolls=1,1.1"], "--rolls '1,1.1': not M1,M2,DH"),
        (["--rolls=1,1.1,1,1"], "--rolls '1,1.1,1,1': not M1,M2,DH"),
        (["--rolls=1,x,1"], "--rolls '1,x,1': 'x' is not a number"),
        (["--rolls=1,2,1", "-a", "3"], "option '--rolls' cannot be used with '--angle'"),
        (["--rolls=1,2,1", "--list-tapers"], "option '--rolls' cannot be used with '--list-tapers'"),
        (["--rolls=1,2,1", "--csv", "--json"], "option '--json' cannot be used with '--csv'"),
        (["--rolls"], "option '--rolls' requires an argument"),
        (["--indicator=0.001", "-a", "1"],
         "--indicator '0.001': not DS/LEN, a reading over a travel: 0.0005/4"),
        (["--indicator=x/4", "-a", "1"], "--indicator 'x/4': DS is not a number"),
        (["--indicator=0.001/inf", "-a", "1"], "--indicator '0.001/inf': LEN is not a finite number"),
        (["--indicator=0.001/0", "-a", "1"], "--indicator '0.001/0': LEN must be above 0"),
        (["--indicator=0.001/-4", "-a", "1"], "--indicator '0.001/-4': LEN must be above 0"),
        (["-b", "81", "--max-blocks=0", "-a", "1"], "--max-blocks '0': must be above 0"),
        (["-b", "81", "--max-blocks=2.5", "-a", "1"],
         "--max-blocks '2.5': not a whole number from 1 to 1000"),
        (["--max-blocks=3", "-a", "1"], "option '--max-blocks' needs a set of blocks: --blocks"),
        (["--angle-blocks"], "option '--angle-blocks' needs an answer: --angle, --separation or"
                             " --table"),
        (["--angle-grade=toolroom", "-a", "1"],
         "option '--angle-grade' needs angle blocks: --angle-blocks"),
        (["--angle-blocks", "--angle-grade=best", "-a", "1"],
         "--angle-grade 'best': not a grade: laboratory, inspection or toolroom"),
        (["--angle-blocks", "--angle-grade=toolroom", "--angle-block-tolerance=1", "-a", "1"],
         "option '--angle-grade' cannot be used with '--angle-block-tolerance'"),
        (["--angle-blocks", "--angle-block-tolerance=0", "-a", "1"],
         "--angle-block-tolerance '0': must be above 0"),
        (["--angle-blocks=zero.ab", "-a", "1"], "--angle-blocks 'zero.ab': line 2: '0' is not above 0"),
        (["--angle-blocks=wide.ab", "-a", "1"], "--angle-blocks 'wide.ab': line 1: '91' is above 90°"),
        (["--angle-blocks=fine.ab", "-a", "1"],
         "--angle-blocks 'fine.ab': line 1: '0.0001' is not a whole number of seconds"),
        (["--angle-blocks=none.ab", "-a", "1"], "--angle-blocks 'none.ab': no blocks"),
    ]

    def test_each_error_is_one_line_and_status_2(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "bad.set"), "w") as f:
                f.write("# blocks\n0.1001\n\n0.1x\n")
            with open(os.path.join(folder, "empty.set"), "w") as f:
                f.write("# nothing yet\n")
            with open(os.path.join(folder, "long.set"), "w") as f:
                f.write("0.1\n" + "0" * 100000)
            with open(os.path.join(folder, "binary.set"), "w") as f:
                f.write("0.1\n\0" "1\0" "2\n")
            with open(os.path.join(folder, "c1.set"), "wb") as f:
                f.write(b"\x9b1m\xc2\x85\x7f\n")
            with open(os.path.join(folder, "wide.set"), "w") as f:
                f.write("9" * 1000 + "\n")
            for name, text in (("zero.ab", "1d\n0\n"), ("wide.ab", "91\n"),
                               ("fine.ab", "0.0001\n"), ("none.ab", "# empty\n")):
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            with open(os.path.join(folder, "many.set"), "w") as f:
                f.write("0.5\n" * 1001)
            with open(os.path.join(folder, "fine.set"), "w") as f:
                f.write("999999\n0.000001\n")
            with open(os.path.join(folder, "big.set"), "w") as f:
                f.write("1000\n1100\n1\n")
            with open(os.path.join(folder, "small.set"), "w") as f:
                f.write("1\n0.4\n")
            sizes = [line.strip() for line in run("--list-blocks=81").stdout.decode().splitlines()[1:]]
            sizes = " ".join(sizes).split()
            with open(os.path.join(folder, "81.cert"), "w") as f:
                f.write("".join(f"{size} 0 2 uin\n" for size in sizes))
            with open(os.path.join(folder, "short.cert"), "w") as f:
                f.write("".join(f"{size} 0 2 uin\n" for size in sizes[1:]))
            with open(os.path.join(folder, "extra.cert"), "w") as f:
                f.write("".join(f"{size} 0 2 uin\n" for size in sizes) + "0.333 0 2 uin\n")
            with open(os.path.join(folder, "long.cert"), "w") as f:
                f.write("0.1001 0 2 uin\n" + "0" * 100000)
            with open(os.path.join(folder, "huge_inch.set"), "w") as f:
                f.write("40\n40.0001\n")
            with open(os.path.join(folder, "bad.cert"), "w") as f:
                f.write("0.1001 0 2 uin\n0.1002 +1 uin\n")
            with open(os.path.join(folder, "negative.cert"), "w") as f:
                f.write("0.1001 0 -1 uin\n")
            with open(os.path.join(folder, "big_inch.set"), "w") as f:
                f.write("39.37\n39.3701\n")  # 999.998 and 1000.0005 mm
            for args, line in self.CASES:
                with self.subTest(args=args):
                    result = run(*args, cwd=folder)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr.decode(),
                                     f"protractor: {line}\nTry 'protractor --help'.\n")


class ShownLimits(unittest.TestCase):
    """A limit in a usage error is rounded toward the values accepted: typed
    back it is accepted. Beyond it, an answer's span also takes the end as
    4 decimals print it (171.01446 as 171.0145); one digit further out is
    refused. The dimensions have no such margin."""
    CASES = [
        # (options, the option out of range, [(limit shown, accepted beyond it, refused)])
        (["-a", "175"], "-a", [("-8.9855", [], "-8.9856"),  # -8.98554...
                               ("171.0144", ["171.0145"], "171.0146")]),  # 180 - 8.98554...
        (["-d", "1/3", "-p", "6"], "-p", [("-0.3333", [], "-0.3334"),
                                          ("5.6666", ["5.6667"], "5.6668")]),  # 6 - 1/3
        (["--mm", "-d", "1/3", "-p", "200"], "-p", [("-0.3333", [], "-0.3334"),
                                                    ("152.0666", ["152.0667"], "152.0668")]),
        (["--sine-bar=2/3", "-p", "1"], "-p", [("0.0000", ["-0.0000"], "-0.0001"),
                                               ("0.6666", ["0.6667"], "0.6668")]),
        (["-r", "1/3", "-d", "0", "-s", "0.6667", "-a", "0"], "-r", [("0.3334", [], "0.3333")]),
        (["-d", "1/3", "-s", "6", "-a", "0"], "-s", [("5.6666", [], "5.6667")]),
        (["-s", "1/3", "-d", "7", "-a", "0"], "-d", [("5.6666", [], "5.6667")]),
        (["-s", "1/2", "-d", "6", "-a", "0"], "-s", [("0.0000", [], "0.0001")]),
    ]

    def test_limits_are_rounded_into_the_accepted_range(self):
        for args, option, limits in self.CASES:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                reason = result.stderr.decode().splitlines()[0].split("': ", 1)[1]
                self.assertEqual(re.findall(r"-?\d+\.\d{4}", reason), [l for l, _, _ in limits])
                at = args.index(option) + 1
                for limit, beyond, refused in limits:
                    for value, status in [(limit, 0), *((b, 0) for b in beyond), (refused, 2)]:
                        given = args[:at] + [value] + args[at + 1:]
                        self.assertEqual(run(*given).returncode, status, given)


class PrintedValuesReadBack(unittest.TestCase):
    """An answer at each end of a span, typed back exactly as printed (4
    decimals, or to 0.1" with --dms), is accepted and gives the same row."""
    TOOLS = [[], ["-d", "1/3"], ["--mm"], ["-r", "1", "-d", "0.1", "-s", "0.15"],
             ["--sine-bar=5"], ["--sine-plate=1/3"], ["--mm", "--sine-bar=125"]]

    def test_ends_of_the_spans(self):
        for tool in self.TOOLS:
            with self.subTest(tool=tool):
                failure = run(*tool, "-p", "1e9").stderr.decode()
                low, high = re.search(r"(-?\d+\.\d+) to (-?\d+\.\d+)", failure).groups()
                # The ends as given: the shown limits, one step beyond them
                # where the span is wider than the shown limit.
                ends = [e for e in (low, high, str(Decimal(low) - Decimal("0.0001")),
                                    str(Decimal(high) + Decimal("0.0001")))
                        if run(*tool, "-p", e).returncode == 0]
                header, rows = csv_rows(*tool, "--dms", *[a for e in ends for a in ("-p", e)])
                self.assertEqual(header[:3], ["angle_deg", "angle_dms", header[2]])
                for angle, angle_dms, length in rows:
                    again = [run(*tool, "--csv", "-a", angle),
                             run(*tool, "--csv", "--dms", "-a", angle_dms),
                             run(*tool, "--csv", "-t", f"{angle}:{angle}:1"),
                             run(*tool, "--csv", "-p", length)]
                    for result in again:
                        self.assertEqual((result.returncode, result.stderr), (0, b""),
                                         (angle, angle_dms, length))
                    self.assertEqual(again[0].stdout.decode().splitlines()[1].split(",")[0], angle)


class NoNegativeZero(unittest.TestCase):
    """A value that prints as zero prints without a sign, in every output:
    -0 itself, an angle just below 0 (0.219999999 in opens -1.9e-8 deg),
    and the sine bar's coefficient for L at 0 deg (-tan 0 / L)."""

    # -0.0000, -0.0, -0, and -0°00'00.0" (or with d), as a whole number
    # among the output's words.
    NEGATIVE_ZERO = re.compile(r"(?<![\w.])-0(\.0+)?(?![\w.])|-0(°|d)00'00\.0\"")

    def check(self, text, expected):
        self.assertIsNone(self.NEGATIVE_ZERO.search(text), text)
        for part in expected:
            self.assertIn(part, text)

    def test_answers(self):
        budget = ["--sine-bar=5", "--budget", "--length-tolerance=0.001", "-a", "0"]
        cases = [
            (["-a", "-0"], ["    0.0000               0.2200"]),
            (["-p", "0.219999999"], ["    0.0000               0.2200"]),
            (["--csv", "-p", "0.219999999", "-a", "-0.00004"], ["0.0000,0.2200\n0.0000,0.2200"]),
            (["--dms", "-p", "0.219999999", "-a", "-0"], ["0°00'00.0\"               0.2200"]),
            (["--csv", "--dms", "-b", "81", "-a", "-0.00001"],
             ["0.0000,\"0°00'00.0\"\"\",0.2200,0.2200,0.0000,\"0°00'00.0\"\"\",0.120+0.100,0.0000"]),
            (budget, ["    L                   0.00100000  0.00057735         0.0              0.00"]),
            (budget + ["--json"], ['"coefficient_arcsec_per_unit":0,']),
            (["--json", "-s", "-0", "-a", "-0"], ['"S0":0}', '"angle_deg":0,']),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.check(result.stdout.decode(), expected)

    def test_dialogue(self):
        result = subprocess.run([PROGRAM, "-s", "-0"], input=b"\n\n\nd-0\na0.0000001\nq",
                                capture_output=True, timeout=60, start_new_session=True,
                                env=dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines(True)
        self.assertIn("Pin separation when protractor is closed [0 in] ? \n", lines)
        # What the program writes, without the lines typed ("-0" among them).
        self.check("".join(line for line in lines if "] ? " not in line),
                   ["Pin separation = 0.0000 in\nAngle = 0.0000 deg"])


class HelpAndVersion(unittest.TestCase):
    def test_help(self):
        for args in (["--help"], ["-h"], ["-a", "30", "-h"]):
            result = run(*args)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            text = result.stdout.decode()
            self.assertTrue(text.startswith("Usage: protractor [OPTION]...\n"), text)
            for option in ["--radius", "--diameter", "--closed-separation", "--mm", "--angle",
                           "--separation", "--table", "--csv", "--blocks", "--sine-bar",
                           "--sine-plate", "--dms", "--help", "--version"]:
                self.assertIn(option, text)
            status = " ".join(text.split("Exit status:")[1].split())
            self.assertEqual(status, "0 when done, 1 when the output cannot be written, the input "
                             "cannot be read or the memory runs out, 2 for a wrong command line.")

    def test_version_is_the_projects(self):
        for args in (["--version"], ["-V"]):
            result = run(*args)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertEqual(result.stdout.decode(), f"protractor {VERSION}\n")


class Answers(unittest.TestCase):
    def test_grouped_digits(self):
        # A thousands group is read as the program prints it: a 25,400 mm
        # sine bar, and 12,700 mm under it, half its length: 30 deg.
        self.assertEqual(csv_lines("--mm", "--sine-bar=25,400", "-p", "12,700")[1:],
                         ["30.0000,12700.0000"])

    def test_csv_rows_in_the_order_given(self):
        lines = csv_lines("-a", "30", "-p", "1", "-t", "0:1:0.5", "-a", "-8.9855", "-p", "5.75")
        expected = ["angle_deg,separation_in",
                    f"30.0000,{four(separation_for(30, *INCH))}",
                    f"{four(angle_for(1, *INCH))},1.0000"]
        expected += [f"{four(a)},{four(separation_for(a, *INCH))}" for a in (0, 0.5, 1)]
        expected += [f"-8.9855,{four(separation_for(-8.9855, *INCH))}",
                     f"{four(angle_for(5.75, *INCH))},5.7500"]
        self.assertEqual(lines, expected)
        self.assertEqual(lines[1], "30.0000,1.7521")  # the README's table

    def test_plain_table_is_aligned_under_its_header(self):
        result = run("-a", "30", "-p", "1", "-a", "-1")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Angle (deg)  Pin separation (in)")
        rows = [(30, separation_for(30, *INCH)), (angle_for(1, *INCH), 1), (-1, separation_for(-1, *INCH))]
        self.assertEqual(lines[1:], [f"{four(a):>11}  {four(s):>19}" for a, s in rows])

    def test_protractor_options_and_fractions(self):
        r, d, s0 = 3.5, 3 / 16, float(Fraction(17, 16))
        lines = csv_lines("-r", "3 1/2", "--diameter=3/16", "-s", "1-1/16", "-p", "1-1/2",
                          "-a", "-1-1/2", "-p", "-3/32")
        self.assertEqual(lines[1:], [f"{four(angle_for(1.5, r, d, s0))},1.5000",
                                     f"-1.5000,{four(separation_for(-1.5, r, d, s0))}",
                                     f"{four(angle_for(-0.09375, r, d, s0))},-0.0938"])

    def test_the_last_of_a_repeated_dimension_counts(self):
        self.assertEqual(csv_lines("-r", "2", "-r", "4", "-a", "10")[1],
                         f"10.0000,{four(separation_for(10, 4.0, 0.25, 0.22))}")

    def test_millimetres(self):
        lines = csv_lines("--mm", "-a", "30", "-p", "25.4", "-a", "0")
        self.assertEqual(lines[0], "angle_deg,separation_mm")
        self.assertEqual(lines[1:], [f"30.0000,{four(separation_for(30, *MM))}",
                                     f"{four(angle_for(25.4, *MM))},25.4000",
                                     "0.0000,5.5880"])
        # The same protractor as the inch defaults: 25.4 times the inches.
        self.assertAlmostEqual(float(lines[1].split(",")[1]) / 25.4, 1.7521, places=4)
        self.assertEqual(lines[2].split(",")[0], "15.0639")
        plain = run("--mm", "-a", "30").stdout.decode().splitlines()
        self.assertEqual(plain[0], "Angle (deg)  Pin separation (mm)")


class Tables(unittest.TestCase):
    def rows(self, steps):
        return [line.split(",") for line in csv_lines("-t", steps)[1:]]

    def test_full_table_rows_and_values(self):
        rows = self.rows("0:90:0.01")
        self.assertEqual(len(rows), 9001)
        self.assertEqual(rows[-1], ["90.0000", "4.3119"])
        for i, (angle, separation) in enumerate(rows):
            a = 90.0 if i == 9000 else i * 0.01
            self.assertEqual((angle, separation), (four(a), four(separation_for(a, *INCH))))

    def test_last_row(self):
        cases = [
            ("0:1:0.3", ["0.0000", "0.3000", "0.6000", "0.9000"]),  # 1 is not reached
            ("0:0.3:0.1", ["0.0000", "0.1000", "0.2000", "0.3000"]),  # 3 x 0.1 lands on 0.3
            ("1:1:5", ["1.0000"]),
            ("-2:2:4", ["-2.0000", "2.0000"]),
            ("0:1/2:1/8", ["0.0000", "0.1250", "0.2500", "0.3750", "0.5000"]),
            # Steps finer than the landing: TO once, and no row beyond it.
            ("0:2e-9:1e-9", ["0.0000"] * 3),
            ("0:1e-9:1e-10", ["0.0000"] * 11),
            ("5:5:1e-10", ["5.0000"]),
        ]
        for steps, angles in cases:
            with self.subTest(steps=steps):
                self.assertEqual([row[0] for row in self.rows(steps)], angles)

    @staticmethod
    def exact(text):
        """A table part's value as written, exactly: a decimal (grouped or
        with an exponent), a fraction, or degrees, minutes and seconds."""
        fraction = re.fullmatch(r"(-?)(?:(\d+)[- ])?(\d+)/(\d+)", text)
        if fraction:
            value = int(fraction.group(2) or 0) + Fraction(int(fraction.group(3)),
                                                           int(fraction.group(4)))
            return -value if fraction.group(1) else value
        dms = re.fullmatch(r"(-?)(\d+)(?:d|°)(?:(\d+)(?:m|'))?(?:([\d.]+)(?:s|\"))?", text)
        if dms:
            value = (int(dms.group(2)) + Fraction(int(dms.group(3) or 0), 60)
                     + Fraction(dms.group(4) or 0) / 3600)
            return -value if dms.group(1) else value
        return Fraction(text.replace(",", ""))

    def test_rows_counted_from_the_numbers_as_written(self):
        # FROM + n STEP up to TO, in exact arithmetic on the texts: a row on
        # TO is the last row however the doubles round, and a TO within half
        # a printed digit of the span's end (171.0145 for 171.01446) is the
        # end, so that it is printed as the last row.
        high = four(180 - closed(*INCH))  # the openings' end, as printed
        cases = [
            f"0:{high}:{high}",
            f"-8.9855:{high}:1.5",
            f"-8.9855:{high}:0.9",
            "0:0.3:0.1",
            "0.1:0.7:0.2",
            "0:1:0.3",
            "0:90:0.01",
            "10:170:0.016",
            "0:1e-3:1e-4",
            "0:90:1,000",
            "0:1:1/3",
            "0:1-1/2:3/16",
            "0:1:0d0m1s",
            "-0°0'30\":0°1':0°0'0.1\"",
            "0d0m1s:0d0m3.5s:0d0m0.5s",
            "78.19039992682045:78.85636513581348:0.1331930417986072",
            # Beyond a double's digits: 3.000...01 steps, then 2.999...
            "0:0.3000000000000000000000001:0.1",
            "0:0.3:0.1000000000000000000000001",
        ]
        for steps in cases:
            with self.subTest(steps=steps):
                start, stop, step = (self.exact(part) for part in steps.split(":"))
                count = (stop - start) / step
                angles = [float(row[0]) for row in self.rows(steps)]
                self.assertEqual(len(angles), math.floor(count) + 1)
                # Each row FROM + n STEP as printed; the last, where the
                # steps land on TO, TO as the span takes it.
                for n, angle in enumerate(angles):
                    want = float(start + n * step)
                    if n == len(angles) - 1 and count.denominator == 1:
                        want = min(float(stop), float(high))
                    self.assertLessEqual(abs(angle - want), 0.50001e-4, n)

    def test_the_row_limit_itself_is_allowed(self):
        self.assertEqual(len(self.rows("0:99.999:0.001")), 100000)

    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            result = run("-t", "0:90:0.01", stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "protractor: cannot write to standard output: No space left on device\n")


class SetSums:
    """Every sum a set's blocks make, with the fewest blocks for it: one bit
    mask per count of blocks, each block used once, worked out here."""

    def __init__(self, texts, step, most=12):
        self.step = step
        self.masks = [1] + [0] * most  # masks[c]: the sums of exactly c blocks
        for text in texts:
            size = int(Decimal(text) / step)
            for c in range(most, 0, -1):
                self.masks[c] |= self.masks[c - 1] << size
        self.any = 0
        for mask in self.masks[1:]:
            self.any |= mask

    def fewest(self, total):
        steps = total / self.step
        if steps != steps.to_integral_value() or steps <= 0:
            return None
        return next((c for c, m in enumerate(self.masks) if c and m >> int(steps) & 1), None)

    def nearest(self, target):
        """The exact total, else the nearer of the nearest below and above
        (below on a tie), as Decimals; None on a side without one."""
        low = (target / self.step).to_integral_value(rounding="ROUND_FLOOR")
        high = (target / self.step).to_integral_value(rounding="ROUND_CEILING")
        below = next((s for s in range(int(low), 0, -1) if self.any >> s & 1), None)
        above = next((s for s in range(max(int(high), 1), self.any.bit_length())
                      if self.any >> s & 1), None)
        below = None if below is None else below * self.step
        above = None if above is None else above * self.step
        if below is not None and (above is None or target - below <= above - target):
            return below
        return above


class GaugeBlocks(unittest.TestCase):
    SUMS = {}

    def sums(self, set_name):
        if set_name not in self.SUMS:
            self.SUMS[set_name] = SetSums(SETS[set_name][1], STEPS[set_name])
        return self.SUMS[set_name]

    def check_stack_row(self, row, set_name, dimensions,
                        angle_of=lambda length, dimensions: angle_for(length, *dimensions)):
        """A CSV row's stack against the set and the formula angle_of: the
        exact stack for the separation as printed, else the nearer one, of
        the fewest blocks, and its deviation."""
        angle, separation, stack, stack_angle, blocks, deviation = row
        unit, texts = SETS[set_name]
        sums = self.sums(set_name)
        used = blocks.split("+")
        available = list(texts)
        for block in used:
            self.assertIn(block, available, row)  # from the set, each block once
            available.remove(block)
        self.assertEqual([Decimal(b) for b in used], sorted((Decimal(b) for b in used), reverse=True))
        total = sums.nearest(Decimal(separation))
        self.assertEqual(sum(Decimal(b) for b in used), total, row)
        self.assertEqual(len(used), sums.fewest(total), row)
        self.assertEqual(stack, f"{total:.4f}")
        self.assertEqual(Decimal(deviation), total - Decimal(separation), row)
        self.assertEqual(stack_angle, four(angle_of(float(total), dimensions)))
        return used

    def test_csv_columns(self):
        lines = csv_lines("-b", "81", "-p", "4.3301", "-a", "30", "-t", "10:20:0.37", "-p", "0.0501",
                          "-p", "0.04", "-p", "0.0499")
        self.assertEqual(lines[0],
                         "angle_deg,separation_in,stack_in,stack_angle_deg,blocks,deviation_in")
        rows = [line.split(",") for line in lines[1:]]
        self.assertEqual(self.check_stack_row(rows[0], "81", INCH), ["4.000", "0.130", "0.1001", "0.100"])
        for row in rows:
            self.check_stack_row(row, "81", INCH)
        # No combination makes 0.0501; shorter than the smallest block.
        self.assertEqual([row[2:] for row in rows[-3:]], [
            ["0.0500", four(angle_for(0.05, *INCH)), "0.050", "-0.0001"],
            ["0.0500", four(angle_for(0.05, *INCH)), "0.050", "0.0100"],
            ["0.0500", four(angle_for(0.05, *INCH)), "0.050", "0.0001"]])

    def test_millimetre_set(self):
        # M112's step is 0.0005 mm: most separations have no exact stack.
        rows = [line.split(",") for line in
                csv_lines("--mm", "-b", "M112", "-t", "0:90:0.37", "-p", "0.3", "-a", "30")[1:]]
        self.assertEqual(len(rows), 246)
        for row in rows:
            self.check_stack_row(row, "M112", MM)
        self.assertEqual(rows[-1][2:], ["44.5040", "30.0000", "25+18.5+1.004", "0.0000"])
        self.assertGreater(sum(row[5] != "0.0000" for row in rows), 100)
        # Names in any case.
        self.assertEqual(csv_lines("--mm", "-b", "m112", "-t", "0:90:0.37"),
                         csv_lines("--mm", "-b", "M112", "-t", "0:90:0.37"))

    def test_plain_lines(self):
        result = run("-b", "81", "-r", "20", "-p", "4.3301", "-p", "0.0501", "-p", "0.04",
                     "-p", "27")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines()
        r = (20.0, 0.25, 0.22)
        at = lambda length: four(angle_for(length, *r))  # noqa: E731
        self.assertEqual(lines[2:4], [
            "  Gauge blocks 4.000 + 0.130 + 0.1001 + 0.100 = 4.3301 in (4 blocks)",
            f"  Stack angle  {at(4.3301)} deg"])
        self.assertEqual(lines[5:8], [
            "  Gauge blocks no exact stack for 0.0501 in",
            f"  Below        0.050 = 0.0500 in (1 block), -0.0001 in, angle {at(0.05)} deg",
            f"  Above        0.100 = 0.1000 in (1 block), +0.0499 in, angle {at(0.1)} deg"])
        self.assertEqual(lines[9:11], [
            "  Gauge blocks no exact stack for 0.0400 in",
            f"  Above        0.050 = 0.0500 in (1 block), +0.0100 in, angle {at(0.05)} deg"])
        self.assertEqual(lines[12:], [
            "  Gauge blocks no exact stack for 27.0000 in",
            f"  Below        {' + '.join(sorted(SETS['81'][1], key=Decimal, reverse=True))}"
            " = 26.5295 in (81 blocks),"
            f" -0.4705 in, angle {at(26.5295)} deg"])

    def test_coarse_set_file(self):
        # The set of the issue: 0.0625 is its step, far coarser than 4 decimals.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "coarse.set"), "w") as f:
                f.write("1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n")
            result = run("-b", "coarse.set", "-p", "0.04", "-a", "30", cwd=folder)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            at = lambda length: four(angle_for(length, *INCH))  # noqa: E731
            self.assertEqual(result.stdout.decode().splitlines()[1:], [
                f"{at(0.04):>11}  {'0.0400':>19}",
                "  Gauge blocks no exact stack for 0.0400 in",
                f"  Above        0.0625 = 0.0625 in (1 block), +0.0225 in, angle {at(0.0625)} deg",
                f"{'30.0000':>11}  {'1.7521':>19}",
                "  Gauge blocks no exact stack for 1.7521 in",
                f"  Below        1.000 + 0.500 + 0.250 = 1.7500 in (3 blocks), -0.0021 in,"
                f" angle {at(1.75)} deg",
                f"  Above        1.000 + 0.500 + 0.250 + 0.0625 = 1.8125 in (4 blocks), +0.0604 in,"
                f" angle {at(1.8125)} deg"])
            self.assertEqual(at(0.0625), "-3.0145")  # the issue's figures
            self.assertEqual(at(0.04), "-3.4448")

    def test_wear_blocks(self):
        # The rest of each stack is the fewest for the length less 2W.
        header, rows = csv_rows("-b", "81", "--wear=0.050", "-t", "0:90:1.3", "-p", "0.07",
                                "-p", "0.1")
        self.assertEqual(header[-2:], ["blocks", "deviation_in"])
        sums = self.sums("81")
        for row in rows[:-2]:
            used = row[4].split("+")
            self.assertEqual((used[0], used[-1]), ("0.050w", "0.050w"), row)
            rest = Decimal(row[1]) - Decimal("0.1")
            self.assertEqual(sum(Decimal(b) for b in used[1:-1]), sums.nearest(rest), row)
            self.assertEqual(len(used) - 2, sums.fewest(sums.nearest(rest)), row)
            self.assertEqual(Decimal(row[5]), Decimal(row[2]) - Decimal(row[1]), row)
        # Below 2W the two wear blocks alone, above; at 2W exactly.
        self.assertEqual(rows[-2][2:], ["0.1000", four(angle_for(0.1, *INCH)), "0.050w+0.050w",
                                        "0.0300"])
        self.assertEqual(rows[-1][4:], ["0.050w+0.050w", "0.0000"])
        lines = run("--mm", "-b", "M112", "--wear=2", "-a", "30").stdout.decode().splitlines()
        self.assertEqual(lines[2], "  Gauge blocks 2w + 25 + 14.5 + 1.004 + 2w = 44.5040 mm (5 blocks)")

    def test_set_file_with_duplicates_and_comments(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "mine.set"), "w") as f:
                f.write("# my own blocks\n0.5\n\n0.5   # the second one\n0.25\r\n1.000\n")
            result = run("--csv", "-b", "mine.set", "-p", "1.25", "-p", "2.25", "-p", "0.75",
                         cwd=folder)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            rows = [line.split(",")[4] for line in result.stdout.decode().splitlines()[1:]]
            self.assertEqual(rows, ["1.000+0.25", "1.000+0.5+0.5+0.25", "0.5+0.25"])


class ListBlocks(unittest.TestCase):
    """--list-blocks against the sets written out here."""
    RESOLUTION = {"81": "0.0001 in", "M87": "0.001 mm", "M103": "0.005 mm", "M112": "0.0005 mm"}

    def parse(self, text):
        """Each set's first line and its sizes, in order."""
        sets = []
        for line in text.splitlines():
            if line.startswith("  "):
                self.assertLessEqual(len(line), 80)
                sets[-1][1].extend(line.split())
            else:
                sets.append((line, []))
        return sets

    def test_every_set_and_one(self):
        every = run("--list-blocks")
        self.assertEqual((every.returncode, every.stderr), (0, b""))
        listed = self.parse(every.stdout.decode())
        self.assertEqual([title.split(":")[0] for title, _ in listed],
                         ["81", "M87", "M103", "M112", "16", "11", "6"])
        angle_sets = listed[4:]
        listed = listed[:4]
        for (title, blocks), name in zip(angle_sets, ["16", "11", "6"]):
            self.assertEqual(title, f"{name}: angle set, {len(ANGLE_SETS[name])} blocks")
            self.assertEqual([angle_block_seconds(b) for b in blocks], ANGLE_SETS[name])
        for title, sizes in listed:
            name = title.split(":")[0]
            unit, texts = SETS[name]
            self.assertEqual(sizes, texts)
            word = "inch" if unit == "in" else "millimetre"
            self.assertEqual(title, f"{name}: {word} set, resolution {self.RESOLUTION[name]},"
                                    f" {len(texts)} blocks")
        for name in ("m103", "M103"):
            one = run(f"--list-blocks={name}")
            self.assertEqual(self.parse(one.stdout.decode()), [listed[2]])

    def test_a_set_file(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "mine.set"), "w") as f:
                f.write("1.000\n0.0625\n# a comment\n2\n")
            one = run("--mm", "--list-blocks=mine.set", cwd=folder)
            self.assertEqual(one.stdout.decode(), "mine.set: millimetre set, resolution 0.0625 mm,"
                                                  " 3 blocks\n  1.000 0.0625 2\n")


class SineBar(GaugeBlocks):
    """--sine-bar and --sine-plate against H = L sin θ and θ = asin(H / L)."""

    def test_csv_answers_and_tables(self):
        header, rows = csv_rows("--sine-bar=5", "-a", "30", "-p", "2.5", "-t", "0:90:15",
                                "-p", "0", "-p", "5", "-p", "1-1/4", "-a", "89.9999")
        self.assertEqual(header, ["angle_deg", "height_in"])
        expected = [["30.0000", "2.5000"], ["30.0000", "2.5000"]]
        expected += [[four(a), four(height_for(a, 5))] for a in range(0, 91, 15)]
        expected += [[four(sine_angle_for(h, 5)), four(h)] for h in (0, 5, 1.25)]
        expected += [["89.9999", four(height_for(89.9999, 5))]]
        self.assertEqual(rows, expected)

    def test_plain_table_millimetres_and_the_plate(self):
        result = run("--mm", "--sine-bar=100", "-a", "30", "-p", "12.5")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        rows = [(30, height_for(30, 100)), (sine_angle_for(12.5, 100), 12.5)]
        self.assertEqual(result.stdout.decode().splitlines(),
                         ["Angle (deg)  Stack height (mm)"] +
                         [f"{four(a):>11}  {four(h):>17}" for a, h in rows])
        self.assertEqual(csv_lines("--mm", "--sine-bar=100", "-a", "30")[0], "angle_deg,height_mm")
        self.assertEqual(run("--mm", "--sine-plate=100", "-a", "30", "-p", "12.5").stdout,
                         result.stdout)
        # The last of --sine-bar and --sine-plate counts.
        self.assertEqual(csv_lines("--sine-bar=3", "--sine-plate=10", "-a", "30")[1],
                         "30.0000,5.0000")

    def test_stacks_are_the_height_itself(self):
        sine = lambda height, length: sine_angle_for(height, length[0])  # noqa: E731
        lines = csv_lines("--sine-bar=5", "-b", "81", "-a", "30", "-t", "5:80:3.7", "-p", "0.04")
        self.assertEqual(lines[0], "angle_deg,height_in,stack_in,stack_angle_deg,blocks,deviation_in")
        rows = [line.split(",") for line in lines[1:]]
        self.assertEqual(self.check_stack_row(rows[0], "81", (5.0,), sine), ["2.000", "0.500"])
        for row in rows:
            self.check_stack_row(row, "81", (5.0,), sine)
        self.assertEqual(rows[-1][4:], ["0.050", "0.0100"])  # shorter than the smallest block
        for row in csv_lines("--mm", "--sine-plate=200", "-b", "M112", "-t", "0:90:4.5")[2:]:
            self.check_stack_row(row.split(","), "M112", (200.0,), sine)
        result = run("--sine-bar=5", "-b", "81", "-a", "30", "-a", "50")
        self.assertEqual(result.stdout.decode().splitlines()[2:],
                         ["  Gauge blocks 2.000 + 0.500 = 2.5000 in (2 blocks)",
                          "  Stack angle  30.0000 deg",
                          f"{'50.0000':>11}  {four(height_for(50, 5)):>17}",
                          "  Gauge blocks 3.000 + 0.600 + 0.130 + 0.1002 = 3.8302 in (4 blocks)",
                          f"  Stack angle  {four(sine_angle_for(3.8302, 5))} deg"])


class DegreesMinutesSeconds(unittest.TestCase):
    def test_angles_given_so(self):
        given = {"30°15'20\"": 30 + 15 / 60 + 20 / 3600, "30d15m": 30.25,
                 "-8°59'07\"": -(8 + 59 / 60 + 7 / 3600), "45d0'30.5\"": 45 + 30.5 / 3600,
                 "12°30′20″": 12 + 30 / 60 + 20 / 3600}
        args = [a for text in given for a in ("-a", text)]
        self.assertEqual(csv_lines(*args)[1:],
                         [f"{four(a)},{four(separation_for(a, *INCH))}" for a in given.values()])
        self.assertEqual([row.split(",")[0] for row in csv_lines("-t", "0°:1°30':0d30m")[1:]],
                         ["0.0000", "0.5000", "1.0000", "1.5000"])  # every part
        self.assertEqual(len(csv_lines("-t", "0:1:0d0m0.5s")), 7201 + 1)

    def test_csv_columns_and_the_angles_they_hold(self):
        header, rows = csv_rows("--dms", "-b", "81", "-a", "30", "-p", "1", "-t", "-8:170:7.77",
                                "-a", "29.99999999", "-p", "0.04", "-a", "-0.00001")
        self.assertEqual(header, ["angle_deg", "angle_dms", "separation_in", "stack_in",
                                  "stack_angle_deg", "stack_angle_dms", "blocks", "deviation_in"])
        for row in rows:
            with self.subTest(row=row):
                angle = float(row[0])
                exact = angle_for(1, *INCH) if row[2] == "1.0000" else angle
                self.assertLessEqual(abs(dms_degrees(row[1]) - exact) * 3600, 0.05 + 1e-9)
                if row[3]:
                    stack_angle = angle_for(float(row[3]), *INCH)
                    self.assertEqual(row[4], four(stack_angle))
                    self.assertLessEqual(abs(dms_degrees(row[5]) - stack_angle) * 3600, 0.05 + 1e-9)
                else:
                    self.assertEqual(row[3:], ["", "", "", "", ""])
        self.assertEqual(rows[0][1], "30°00'00.0\"")
        self.assertEqual(rows[-3][1], "30°00'00.0\"")  # 0.036" short: carried, never 60
        self.assertEqual(rows[-1][1], "0°00'00.0\"")   # rounds to 0: no sign
        self.assertIn(',"30°00\'00.0""",', csv_lines("--dms", "-a", "30")[1])  # quoted for CSV

    def test_plain_table_and_stack_angle(self):
        result = run("--dms", "-b", "81", "-a", "-8.9855", "-p", "4.3301")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0], "      Angle  Pin separation (in)")  # as wide as 11 columns
        self.assertEqual(lines[1], f"-8°59'07.8\"  {four(separation_for(-8.9855, *INCH)):>19}")
        self.assertEqual(lines[2], "  Gauge blocks no exact stack for -0.2500 in")
        above = lines[3].split(", angle ")
        self.assertEqual(above[0], "  Above        0.050 = 0.0500 in (1 block), +0.3000 in")
        self.assertLessEqual(abs(dms_degrees(above[1]) - angle_for(0.05, *INCH)) * 3600, 0.05)
        self.assertEqual(lines[4][11:], f"  {'4.3301':>19}")
        self.assertLessEqual(abs(dms_degrees(lines[4].split()[0]) - angle_for(4.3301, *INCH)) * 3600,
                             0.05)
        self.assertEqual(lines[6], "  Stack angle  " + lines[4].split()[0])

    def test_ascii_where_the_locale_is_not_utf8(self):
        for locale in ("C", "POSIX", "no_such_locale"):
            with self.subTest(locale=locale):
                result = run("--dms", "-a", "-8°59'08\"", "-p", "1", locale=locale)
                self.assertEqual(result.returncode, 0)
                lines = result.stdout.decode().splitlines()
                self.assertEqual([line.split()[0] for line in lines[1:]],
                                 ["-8d59'08.0\"", "15d03'49.9\""])
                self.assertEqual(lines[0], "      Angle  Pin separation (in)")
        self.assertAlmostEqual(dms_degrees("15d03'49.9\""), angle_for(1, *INCH), delta=0.05 / 3600)


# Seconds of arc per radian, and the limit deviations te (µm) of gauge
# blocks by nominal length (mm), for the grades 00, 0, 1 and K, 2.
ARCSEC = 180 * 3600 / math.pi
GRADE_COLUMN = {"00": 0, "0": 1, "1": 2, "K": 2, "2": 3}
GRADE_TABLE = [(10, (0.06, 0.12, 0.20, 0.45)), (25, (0.07, 0.14, 0.30, 0.60)),
               (50, (0.10, 0.20, 0.40, 0.80)), (75, (0.12, 0.25, 0.50, 1.00)),
               (100, (0.14, 0.30, 0.60, 1.20)), (150, (0.20, 0.40, 0.80, 1.60)),
               (200, (0.25, 0.50, 1.00, 2.00)), (250, (0.30, 0.60, 1.20, 2.40)),
               (300, (0.35, 0.70, 1.40, 2.80)), (400, (0.45, 0.90, 1.80, 3.60)),
               (500, (0.50, 1.10, 2.20, 4.40))]
BUDGETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "budgets")


def grade_te(grade, nominal, unit):
    """A block's limit deviation in the unit."""
    mm = nominal * 25.4 if unit == "in" else nominal
    micrometres = next(te[GRADE_COLUMN[grade]] for up_to, te in GRADE_TABLE if mm <= up_to)
    return micrometres / 25400 if unit == "in" else micrometres / 1000


def protractor_slopes(s, r, d, s0):
    """dθ/dS, dθ/dR, dθ/dD, dθ/dS0 in arcseconds per unit, from
    θ = 2 asin((D + S) / 2R) - 2 asin((D + S0) / 2R)."""
    q, q0 = (d + s) / (2 * r), (d + s0) / (2 * r)
    a, a0 = 1 / (r * math.sqrt(1 - q * q)), 1 / (r * math.sqrt(1 - q0 * q0))
    return [ARCSEC * x for x in (a, 2 * (q0 * a0 - q * a), a - a0, -a0)]


def sine_slopes(h, length):
    """dθ/dH and dθ/dL in arcseconds per unit, from θ = asin(H / L)."""
    a = 1 / (length * math.sqrt(1 - (h / length) ** 2))
    return [ARCSEC * a, -ARCSEC * a * h / length]


def protractor_arcseconds(s, r, d, s0):
    """θ in arcseconds, or None where the pins cannot stand so."""
    q, q0 = (d + s) / (2 * r), (d + s0) / (2 * r)
    if abs(q) > 1 or abs(q0) > 1:
        return None
    return 2 * ARCSEC * (math.asin(q) - math.asin(q0))


def sine_arcseconds(h, length):
    """θ in arcseconds, or None past 90 deg."""
    return None if abs(h / length) > 1 else ARCSEC * math.asin(h / length)


class Geometry:
    """A tool's angle and slopes in its length and parameters."""

    def __init__(self, angle, slopes, parameters):
        self.angle, self.slopes, self.parameters = angle, slopes, tuple(parameters)

    def linear(self, at, tolerances):
        """Whether each input at either end of its ± t moves the angle by
        c·t within 10 % (or 0.005", half the last digit a budget prints):
        the length's t the stack's sum, then each parameter's."""
        values = (at, *self.parameters)
        base, slopes = self.angle(*values), self.slopes(*values)
        for i, (t, c) in enumerate(zip(tolerances, slopes)):
            for sign in (-1, 1) if t else ():
                moved = list(values)
                moved[i] += sign * t
                angle = self.angle(*moved)
                if angle is None or not math.isfinite(c * t):
                    return False
                if abs(angle - base - sign * c * t) > max(0.1 * abs(c * t), 0.005):
                    return False
        return True


PROTRACTOR_INCH = Geometry(protractor_arcseconds, protractor_slopes, INCH)
PROTRACTOR_MM = Geometry(protractor_arcseconds, protractor_slopes, MM)


def sine_bar(length):
    return Geometry(sine_arcseconds, sine_slopes, [length])


def budget(slopes, block_tolerances, tool_tolerances):
    """u_c, U and W: the stack's blocks and the tool's parameters, each a
    rectangular ± t (u = t / √3); the stack's u is their root sum of
    squares, its worst case their sum."""
    squares = slopes[0] ** 2 * sum(t * t / 3 for t in block_tolerances)
    squares += sum((c * t) ** 2 / 3 for c, t in zip(slopes[1:], tool_tolerances))
    worst = abs(slopes[0]) * sum(block_tolerances)
    worst += sum(abs(c) * t for c, t in zip(slopes[1:], tool_tolerances))
    return math.sqrt(squares), 2 * math.sqrt(squares), worst


class Uncertainty(unittest.TestCase):
    def assertTenth(self, text, value, what=""):
        """A value printed to 0.1, as close as its last digit allows."""
        self.assertRegex(text, r"^\d+\.\d$", what)
        self.assertLessEqual(abs(float(text) - value), 0.05 + 1e-9, (text, value, what))

    def plain_lines(self, *args, locale="C.UTF-8"):
        result = run(*args, locale=locale)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout.decode().splitlines()

    def test_worked_example(self):
        """A 5 in sine bar at 30 deg on 2.000 + 0.500 in of grade 0 blocks."""
        slopes = sine_slopes(2.5, 5)
        blocks = [grade_te("0", 2.0, "in"), grade_te("0", 0.5, "in")]
        self.assertAlmostEqual(blocks[0] * 25400, 0.25)  # 50.8 mm
        self.assertAlmostEqual(blocks[1] * 25400, 0.14)  # 12.7 mm
        for extra, tool, shown in [([], [0], ("0.6", "0.7")),
                                   (["--length-tolerance", "0.0001"], [0.0001], ("2.8", "3.1"))]:
            with self.subTest(extra=extra):
                lines = self.plain_lines("-b", "81", "--grade", "0", "--sine-bar", "5", "-a", "30",
                                         *extra)
                self.assertEqual(lines[2:4], ["  Gauge blocks 2.000 + 0.500 = 2.5000 in (2 blocks)",
                                              "  Stack angle  30.0000 deg"])
                match = re.fullmatch(r'  Sensitivity  (\S+)" per 0\.0001 in', lines[4])
                self.assertTenth(match.group(1), slopes[0] * 1e-4)
                self.assertEqual(match.group(1), "4.8")
                match = re.fullmatch(r'  Uncertainty  ±(\S+)" \(k=2\), worst case ±(\S+)"', lines[5])
                _, expanded, worst = budget([slopes[0], slopes[1]], blocks, tool)
                self.assertTenth(match.group(1), expanded)
                self.assertTenth(match.group(2), worst)
                self.assertEqual(match.groups(), shown)
                self.assertEqual(len(lines), 6)

    def check_rows(self, rows, geometry, tolerances, unit):
        """Each CSV row's last three columns against the budget worked out
        here, at the stack where there is one, else at the length asked;
        U and W left empty where the budget is not linear."""
        grade, each, tool = tolerances
        for row in rows:
            with self.subTest(row=row):
                at = float(row[2]) if row[2] else float(row[1])
                blocks = []
                if row[2]:
                    nominals = [float(b) for b in row[4].split("+")]
                    blocks = [each if each is not None else grade_te(grade, b, unit)
                              for b in nominals]
                slopes = geometry.slopes(at, *geometry.parameters)
                _, expanded, worst = budget(slopes, blocks, tool)
                self.assertTenth(row[-3], abs(slopes[0]) * (1e-4 if unit == "in" else 1e-3))
                if geometry.linear(at, [sum(blocks), *tool]):
                    self.assertTenth(row[-2], expanded, "U")
                    self.assertTenth(row[-1], worst, "W")
                else:
                    self.assertEqual(row[-2:], ["", ""])

    def test_csv_columns_protractor(self):
        header, rows = csv_rows("-b", "81", "--grade", "1", "--radius-tolerance", "0.0005",
                                "--diameter-tolerance", "0.0001", "--closed-tolerance=1/5000",
                                "-a", "30", "-t", "-5:170:5.3", "-p", "4.3301", "-p", "0.0501",
                                "-a", "169.8997")
        self.assertEqual(header, ["angle_deg", "separation_in", "stack_in", "stack_angle_deg",
                                  "blocks", "deviation_in", "sensitivity_arcsec",
                                  "uncertainty_arcsec", "worst_arcsec"])
        # 0.0501: no exact stack; the nearer, 0.050, is set and its budget taken.
        self.assertEqual([rows[-2][2], rows[-2][4], rows[-2][5]], ["0.0500", "0.050", "-0.0001"])
        self.check_rows(rows, PROTRACTOR_INCH, ("1", None, [5e-4, 1e-4, 2e-4]), "in")
        # Near its end the radius's 0.0005 in leaves no room for D + S: not linear.
        self.assertEqual(rows[-1][-2:], ["", ""])
        # 6.9" at 5 deg, 7.3" at 30 deg, 10.6" at 90 deg; with no tolerance
        # given, no uncertainty is stated.
        _, rows = csv_rows("--uncertainty", "-a", "5", "-a", "30", "-a", "90")
        self.assertEqual([row[2:] for row in rows],
                         [["6.9", "", ""], ["7.3", "", ""], ["10.6", "", ""]])

    def test_csv_columns_millimetres_and_sine_bars(self):
        mm = ("--mm", "-b", "M112")
        cases = [
            ([*mm, "--grade", "2"], PROTRACTOR_MM, ("2", None, [0, 0, 0])),
            ([*mm, "--block-tolerance", "0.0002", "--radius-tolerance", "0.01"],
             PROTRACTOR_MM, (None, 0.0002, [0.01, 0, 0])),
            ([*mm, "--sine-plate=200", "--grade", "K", "--length-tolerance", "0.002"],
             sine_bar(200), ("K", None, [0.002])),
            (["-b", "81", "--sine-bar=10", "--grade=00"], sine_bar(10), ("00", None, [0])),
        ]
        for args, geometry, tolerances in cases:
            with self.subTest(args=args):
                header, rows = csv_rows(*args, "-t", "1:85:4.2")
                self.assertEqual(header[-3:], ["sensitivity_arcsec", "uncertainty_arcsec",
                                               "worst_arcsec"])
                unit = "mm" if "--mm" in args else "in"
                self.check_rows(rows, geometry, tolerances, unit)
        # --dms keeps the angles' columns where they are and adds these last.
        header, _ = csv_rows("--dms", "-b", "81", "--uncertainty", "-a", "30")
        self.assertEqual(header[-5:], ["blocks", "deviation_in", "sensitivity_arcsec",
                                       "uncertainty_arcsec", "worst_arcsec"])

    def test_plain_lines(self):
        lines = self.plain_lines("--mm", "--radius-tolerance", "0.01", "-a", "30", "-p", "20")
        self.assertEqual(lines[0], "Angle (deg)  Pin separation (mm)")
        self.assertEqual(len(lines), 7)
        for row, at in ((lines[1:4], float(lines[1].split()[1])), (lines[4:7], 20.0)):
            sensitivity = re.fullmatch(r'  Sensitivity  (\S+)" per 0\.001 mm', row[1]).group(1)
            u = re.fullmatch(r'  Uncertainty  ±(\S+)" \(k=2\), worst case ±(\S+)"', row[2])
            slopes = protractor_slopes(at, *MM)
            _, expanded, worst = budget(slopes, [], [0.01, 0, 0])
            self.assertTenth(sensitivity, slopes[0] * 1e-3)
            self.assertTenth(u.group(1), expanded)
            self.assertTenth(u.group(2), worst)
        # Without UTF-8, ± is written +/-, as d stands for °.
        for locale in ("C", "POSIX"):
            ascii_lines = self.plain_lines("--mm", "--radius-tolerance", "0.01", "-a", "30",
                                           "-p", "20", locale=locale)
            self.assertEqual(ascii_lines, [line.replace("±", "+/-") for line in lines])
        # --uncertainty alone: the sensitivity, and no uncertainty stated.
        self.assertEqual(self.plain_lines("--uncertainty", "--sine-bar=5", "-a", "30")[2:],
                         ['  Sensitivity  4.8" per 0.0001 in',
                          '  Uncertainty  not stated: no tolerance given'])
        # A grade and no stack that the tool takes: nothing carries the grade.
        self.assertEqual(self.plain_lines("-b", "81", "--sine-bar=0.04", "--grade", "0",
                                          "-a", "30")[2:],
                         ["  Gauge blocks none for 0.0200 in that the tool can take",
                          '  Sensitivity  595.4" per 0.0001 in',
                          "  Uncertainty  not stated: no stack set"])

    def test_a_stated_tolerance_takes_blocks_outside_the_grades(self):
        """Blocks under 0.5 mm or over 1000 mm have no grade, but may have a
        stated tolerance; a grade beside it is a usage error, not overruled."""
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "big.set"), "w") as f:
                f.write("1100\n0.4\n1\n")
            result = run("--mm", "--sine-bar=2000", "-b", "big.set", "--block-tolerance", "0.001",
                         "--csv", "-p", "1101.4", cwd=folder)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            row = result.stdout.decode().splitlines()[1].split(",")
            self.assertEqual(row[4], "1100+1+0.4")
            _, expanded, worst = budget(sine_slopes(1101.4, 2000), [0.001] * 3, [0])
            self.assertTenth(row[-2], expanded)
            self.assertTenth(row[-1], worst)
            for grade in (["--grade", "0"], ["--asme-grade", "0"]):
                result = run("--mm", "-b", "big.set", *grade, "--block-tolerance", "0.001",
                             "-a", "1", cwd=folder)
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"option '--block-tolerance' cannot be used with '{grade[0]}'",
                              result.stderr.decode())

    def test_budget_tables(self):
        """Each held budget as printed, and its figures against the budget
        worked out here."""
        names = sorted(n[:-5] for n in os.listdir(BUDGETS) if n.endswith(".args"))
        self.assertGreaterEqual(len(names), 2)
        for name in names:
            with self.subTest(name=name):
                with open(os.path.join(BUDGETS, name + ".args"), encoding="utf-8") as f:
                    args = shlex.split(f.read())
                with open(os.path.join(BUDGETS, name + ".out"), encoding="utf-8") as f:
                    expected = f.read()
                result = run(*args)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout.decode(), expected)
        # The sine bar's: 2.000 + 0.500 in of grade 0 and L to ±0.0001 in.
        with open(os.path.join(BUDGETS, "sine_bar.out"), encoding="utf-8") as f:
            table = f.read().splitlines()
        rows = {line.split()[0]: line.split() for line in table if re.match(r"    \S", line)}
        slopes = sine_slopes(2.5, 5)
        blocks = [grade_te("0", 2.0, "in"), grade_te("0", 0.5, "in")]
        u_blocks = math.sqrt(sum(t * t / 3 for t in blocks))
        for key, t, u, c in [("Gauge", sum(blocks), u_blocks, slopes[0]),
                             ("L", 1e-4, 1e-4 / math.sqrt(3), slopes[1])]:
            shown = [float(x) for x in rows[key][-4:]]
            self.assertAlmostEqual(shown[0], t, delta=0.5e-8)
            self.assertAlmostEqual(shown[1], u, delta=0.5e-8)
            self.assertAlmostEqual(shown[2], c, delta=0.05)
            self.assertAlmostEqual(shown[3], abs(c) * u, delta=0.005)
        combined, expanded, worst = budget(slopes, blocks, [1e-4])
        figures = [float(re.search(r"([\d.]+)\"", line).group(1)) for line in table[-3:]]
        for shown, value in zip(figures, (combined, expanded, worst)):
            self.assertAlmostEqual(shown, value, delta=0.005)

    def test_dialogue_line_after_each_pass(self):
        """On a protractor set up with R typed as 4, grade 0 blocks and R to
        ±0.001 in: each pass's uncertainty, at its stack where it has one,
        with answer mode's marks in a UTF-8 locale and in words elsewhere."""
        forms = (("C.UTF-8", r'Uncertainty = ±(\S+)" \(k=2\), worst case ±(\S+)"'),
                 ("C", r"Uncertainty = \+/-(\S+) arcsec \(k=2\), "
                       r"worst case \+/-(\S+) arcsec"))
        for locale, form in forms:
            with self.subTest(locale=locale):
                self.check_dialogue_passes(locale, form)

    def test_dialogue_thermal_and_unstated_lines(self):
        """A 5 in bar typed as such, a stack of 2.5 in at A: with the blocks
        1 K above the bar the angle set shifts by tan θ · α · 1 K, and the
        dialogue's angle is the angle at those temperatures; with no
        tolerance given, no uncertainty is stated."""
        env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA)
        for locale, seconds in (("C.UTF-8", '"'), ("C", " arcsec")):
            with self.subTest(locale=locale):
                result = subprocess.run([PROGRAM, "--sine-bar=5", "--block-temperature=21"],
                                        input=b"\na2.5\nq", capture_output=True, timeout=60,
                                        env=dict(env, LC_ALL=locale), start_new_session=True)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                lines = result.stdout.decode().splitlines()
                shifted = math.degrees(math.asin(2.5 * (1 + 11.5e-6) / 5))
                shift = (shifted - 30) * 3600
                self.assertIn(f"Angle = {shifted:.4f} deg", lines)
                thermal = [line for line in lines if line.startswith("Thermal = ")]
                self.assertEqual(thermal,
                                 [f"Thermal = +{shift:.1f}{seconds} (blocks 1.0 K above the tool)"])
                self.assertEqual(f"{shift:.1f}", "1.4")
                result = subprocess.run([PROGRAM, "--sine-bar=5", "--uncertainty"],
                                        input=b"\na2.5\nq", capture_output=True, timeout=60,
                                        env=dict(env, LC_ALL=locale), start_new_session=True)
                lines = result.stdout.decode().splitlines()
                self.assertIn("Uncertainty = not stated: no tolerance given", lines)
                self.assertIn("Angle = 30.0000 deg", lines)

    def check_dialogue_passes(self, locale, form):
        given = b"4\n\n\nd30\nxa0.0501\nq"
        result = subprocess.run([PROGRAM, "-b", "81", "--grade", "0", "--radius-tolerance=0.001"],
                                input=given, capture_output=True, timeout=60,
                                env=dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, LC_ALL=locale),
                                start_new_session=True)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines()
        found = [i for i, line in enumerate(lines) if line.startswith("Uncertainty = ")]
        self.assertEqual(len(found), 3)  # d, the wrong key, a
        dimensions = (4.0, 0.25, 0.22)
        stack_line = re.compile(r"Gauge blocks = (.+?) = [\d.]+ in \(\d+ blocks?\)"
                                r"(?:, ([\d.]+) in (?:under|over), angle \S+ deg)?")
        for i in found:
            with self.subTest(pass_lines=lines[i - 4:i + 1]):
                match = re.fullmatch(form, lines[i])
                self.assertIsNotNone(match, lines[i])
                # The stack set: the exact one, or the nearer of the two
                # (the one below, shown first, on a tie).
                stacks = []
                for line in reversed(lines[:i]):
                    shown = stack_line.fullmatch(line)
                    if shown is None:
                        break
                    stacks.insert(0, shown)
                self.assertIn(len(stacks), (1, 2))
                nearer = min(stacks, key=lambda m: float(m.group(2) or 0))
                nominals = [float(b) for b in nearer.group(1).split(" + ")]
                blocks = [grade_te("0", b, "in") for b in nominals]
                _, expanded, worst = budget(protractor_slopes(sum(nominals), *dimensions), blocks,
                                            [0.001, 0, 0])
                self.assertTenth(match.group(1), expanded)
                self.assertTenth(match.group(2), worst)


class IndicatorCheck(unittest.TestCase):
    """A reading of DS over LEN says the set-up is off by atan(DS/LEN); the
    corrected length sets the tool's angle at the length set less that."""

    def check(self, tool_args, angle_of, length_of, readings, blocks=()):
        for reading, rise, travel in readings:
            header, rows = csv_rows(*tool_args, *blocks, f"--indicator={reading}",
                                    "-a", "5", "-a", "30", "-a", "60")
            self.assertEqual(header[-3:], ["indicator_error_arcsec", "corrected_length_in",
                                           "correction_in"])
            for row in rows:
                with self.subTest(tool=tool_args, rise=rise, travel=travel, angle=row[0]):
                    error = math.atan2(rise, travel)
                    # With blocks, the reading is taken on the stack as set.
                    set_length = float(row[2]) if blocks else length_of(float(row[0]))
                    corrected = length_of(angle_of(set_length) - math.degrees(error))
                    self.assertEqual(row[-3], "%.1f" % (math.degrees(error) * 3600))
                    self.assertEqual(row[-2], four(corrected))
                    self.assertAlmostEqual(float(row[-1]), corrected - set_length, delta=0.6e-4)

    def test_csv_for_each_tool(self):
        readings = [("0.001/4", 0.001, 4), ("-0.0005/2", -0.0005, 2), ("0/1", 0, 1),
                    ("0.001/1-1/2", 0.001, 1.5)]
        self.check(["--sine-bar=5"], lambda h: sine_angle_for(h, 5), lambda a: height_for(a, 5),
                   readings)
        self.check(["--sine-bar=5"], lambda h: sine_angle_for(h, 5), lambda a: height_for(a, 5),
                   readings, ["-b", "81"])
        self.check([], lambda s: angle_for(s, *INCH), lambda a: separation_for(a, *INCH),
                   readings, ["-b", "81"])

    def test_first_order_correction_of_a_sine_bar(self):
        # ΔH = L·cos θ·Δθ for a small error.
        _, rows = csv_rows("--sine-bar=10", "--indicator=0.0002/5", "-a", "40")
        delta = math.atan(0.0002 / 5)
        self.assertAlmostEqual(float(rows[0][-1]), -10 * math.cos(math.radians(40)) * delta,
                               delta=1e-4)

    def test_json_stack_and_what_it_then_reads(self):
        result = run("--json", "--sine-bar=5", "-b", "81", "--indicator=0.001/4", "-a", "30",
                     "-a", "17.3")
        self.assertEqual(result.returncode, 0, result)
        for line in result.stdout.decode().splitlines():
            answer = json.loads(line)
            check = answer["indicator"]
            target = sine_angle_for(answer["stack"]["total"], 5) - math.degrees(math.atan(0.001 / 4))
            self.assertAlmostEqual(check["corrected_length"], height_for(target, 5), places=12)
            self.assertEqual(check["set_length"], answer["stack"]["total"])
            stack = check["stack"]
            self.assertAlmostEqual(stack["total"], sum(float(b) for b in stack["blocks"]), places=9)
            self.assertLessEqual(abs(stack["total"] - check["corrected_length"]), 0.5e-4)
            left = sine_angle_for(stack["total"], 5) - target
            self.assertAlmostEqual(check["rise_after"], 4 * math.tan(math.radians(left)), places=12)

    def test_plain_lines(self):
        result = run("--sine-bar=5", "-b", "81", "--indicator=-0.0005/2", "-a", "30")
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[4:7], ["  Indicator    -0.0005 in over 2.0000 in: 51.6\" too shallow",
                                      "  Corrected    2.5011 in, add 0.0011 in",
                                      "  Gauge blocks 2.000 + 0.300 + 0.101 + 0.1001 = 2.5011 in"
                                      " (4 blocks)"])
        self.assertEqual(lines[-1], "  Then reads   0.0000 in over 2.0000 in")


class AngleBlocks(unittest.TestCase):
    def stack_of(self, text):
        """The signed blocks and the sum of "30° + 1° − 3′ = 31°57′00″ (3 blocks)"."""
        left, right = text.split(" = ")
        total, count = re.fullmatch(r"(\S+) \((\d+) blocks?\)", right).groups()
        signed = []
        if left != "none":
            for i, part in enumerate(re.split(r" (?=[+−-] )", left)):
                sign = -1 if part.startswith(("− ", "- ")) else 1
                signed.append(sign * angle_block_seconds(part.lstrip("+−- ")))
        self.assertEqual(len(signed), int(count))
        return signed, angle_block_seconds(total)

    def test_fewest_against_every_sign_pattern(self):
        # A set of its own, in degrees and in DMS, and angles it builds or not.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "five.ab")
            with open(path, "w") as f:
                f.write("# five blocks\n10\n7d\n0.5\n0d05'00\"\n0d00'07\"\n")
            blocks = [36000, 25200, 1800, 300, 7]
            for seconds in (0, 7, 293, 10800, 12307, 36000 + 25200 + 1800 + 300 + 7, 23400, 4):
                with self.subTest(seconds=seconds):
                    result = run(f"--angle-blocks={path}", "-a", dms_argument(seconds))
                    self.assertEqual(result.returncode, 0, result)
                    lines = result.stdout.decode().splitlines()
                    fewest = fewest_angle_blocks(blocks, seconds)
                    if fewest is None:
                        self.assertEqual(lines[2], "  Angle blocks no exact stack for "
                                         f"{seconds // 3600}°{seconds // 60 % 60:02}′{seconds % 60:02}″")
                        for line in lines[3:]:
                            stack, deviation = line[15:].rsplit(", ", 1)
                            signed, total = self.stack_of(stack)
                            self.assertEqual(sum(signed), total)
                            self.assertEqual(angle_block_seconds(deviation.lstrip("+−")),
                                             abs(total - seconds))
                        continue
                    signed, total = self.stack_of(lines[2][15:])
                    self.assertEqual((total, sum(signed)), (seconds, seconds))
                    self.assertEqual(len(signed), fewest)
                    self.assertEqual(sorted(abs(b) for b in signed),
                                     sorted(b for b in blocks if b in map(abs, signed)))

    def test_the_sixteen_build_each_second(self):
        # A sample of whole seconds; each sum checked, and the count against a
        # search of every sign pattern of the blocks that can reach it.
        rng = random.Random(16)
        angles = [rng.randrange(0, 90 * 3600 + 1) for _ in range(12)] + [0, 1, 324000, 112624]
        args = [arg for a in angles for arg in ("-a", dms_argument(a))]
        header, rows = csv_rows("--angle-blocks", *args)
        self.assertEqual(header[-3:], ["angle_blocks", "angle_blocks_count",
                                       "angle_blocks_deviation_arcsec"])
        for seconds, row in zip(angles, rows):
            with self.subTest(seconds=seconds):
                signed = [(-1 if p.startswith("−") else 1) * angle_block_seconds(p.lstrip("+−"))
                          for p in re.findall(r"[+−]?[^+−]+", row[-3])] if row[-3] else []
                self.assertEqual(sum(signed), seconds)
                self.assertEqual((int(row[-2]), row[-1]), (len(signed), "0"))
                self.assertLessEqual(len(signed), 11)

    def test_nearest_and_the_grade(self):
        header, rows = csv_rows("--angle-blocks=11", "--angle-grade=inspection", "-a", "31d17m04s")
        self.assertEqual(header[-2:], ["angle_blocks_uncertainty_arcsec",
                                       "angle_blocks_worst_arcsec"])
        # To the minute: 31°17′ lies 4″ below, nearer than 31°18′.
        count = int(rows[0][-4])
        self.assertEqual(rows[0][-3], "-4")
        self.assertEqual(rows[0][-2], "%.1f" % (2 * math.sqrt(count) * 0.5 / math.sqrt(3)))
        self.assertEqual(rows[0][-1], "%.1f" % (count * 0.5))
        result = run("--angle-blocks=6", "--json", "-a", "95")
        answer = json.loads(result.stdout)["angle_blocks"]
        self.assertEqual(answer["aim_arcsec"], 95 * 3600)
        self.assertTrue(answer["exact"])
        self.assertEqual(sum((-1 if b["subtracted"] else 1) * b["arcsec"]
                             for b in answer["stack"]["blocks"]), 95 * 3600)

    def test_ascii_marks(self):
        result = run("--angle-blocks", "-a", "31d17m04s", locale="C")
        self.assertEqual(result.stdout.decode().splitlines()[2],
                         "  Angle blocks 30d + 1d + 20' - 3' + 3\" + 1\" = 31d17'04\" (6 blocks)")


class MaxBlocks(unittest.TestCase):
    def test_the_cap_against_every_subset(self):
        sizes = [Decimal(t) for t in SETS["81"][1]]
        for length, cap in (("1.7521", 4), ("1.7521", 3), ("3.9876", 3), ("0.3005", 2)):
            with self.subTest(length=length, cap=cap):
                _, rows = csv_rows("--sine-bar=10", "-b", "81", f"--max-blocks={cap}", "-p", length)
                blocks = [Decimal(b) for b in rows[0][4].split("+")]
                self.assertLessEqual(len(blocks), cap)
                self.assertEqual(Decimal(rows[0][2]), sum(blocks))
                # The best any cap-sized subset of distinct blocks does.
                best = min(abs(sum(c) - Decimal(length))
                           for k in range(1, cap + 1) for c in itertools.combinations(sizes, k)
                           if abs(sum(c) - Decimal(length)) <= abs(sum(blocks) - Decimal(length)))
                self.assertEqual(abs(sum(blocks) - Decimal(length)), best)


class StacksTheToolCannotTake(unittest.TestCase):
    """A stack is offered only where the tool can take it: within its
    lengths, for an angle within its span."""

    def dialogue(self, given, *args):
        result = subprocess.run([PROGRAM, *args], input=given, capture_output=True, timeout=60,
                                env=dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA),
                                start_new_session=True)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout.decode().splitlines()

    def test_wear_pair_wider_than_the_pins_open(self):
        # Two 3 in wear blocks make 6 in, beyond 2R - D = 5.75 in; no stack
        # of the 81 set is shorter than that pair.
        result = run("-b", "81", "--wear=3", "-a", "30")
        self.assertEqual(result.stdout.decode().splitlines()[2],
                         "  Gauge blocks none for 1.7521 in that the tool can take")
        result = run("-b", "81", "--wear=3", "--csv", "-a", "30")
        self.assertEqual(result.stdout.decode().splitlines()[1], "30.0000,1.7521,,,,")

    def test_dialogue_beyond_the_spans(self):
        no_stack = "Gauge blocks = none that the tool can take"
        # 200 deg is beyond the openings (180 - closed); 20 in beyond 2R - D.
        lines = self.dialogue(b"\n\n\nd200\na20\nq", "-b", "81")
        self.assertEqual([line for line in lines if line.startswith("Gauge")], [no_stack] * 2)
        # A 5 in sine bar keeps to its spans: 95 deg, beyond 90, is 90 deg,
        # said, and the stack for 5 in is set.
        lines = self.dialogue(b"5\nd95\nq", "--sine-bar=5", "-b", "81")
        at = lines.index("Angle [15 deg] ? 95")
        self.assertEqual(lines[at + 1:at + 5], [
            "OUTSIDE THE ANGLES 0.0000 TO 90.0000 DEG: 90.0000 DEG USED",
            "Stack height = 5.0000 in", "Angle = 90.0000 deg",
            "Gauge blocks = 4.000 + 1.000 = 5.0000 in (2 blocks)"])

    def test_sine_bar_dialogue_keeps_to_the_bar(self):
        """Each value beyond the bar's spans is said and replaced by the
        span's end (a height beyond L sets 90 deg); a value within half a
        printed digit of an end is that end, silently; inside the spans the
        answers are the formulas'."""
        length = 7.5
        cases = [  # typed, the value used, said
            (b"d-5", "angle", 0.0, True),
            (b"d90.5", "angle", 90.0, True),
            (b"d-0.00004", "angle", 0.0, False),
            (b"d30", "angle", 30.0, False),
            (b"a7.6", "height", length, True),
            (b"a-0.1", "height", 0.0, True),
            (b"a7.50004", "height", length, False),
            (b"a3", "height", 3.0, False),
        ]
        for typed, kind, used, said in cases:
            with self.subTest(typed=typed):
                lines = self.dialogue(b"\n" + typed + b"\nq", f"--sine-bar={length}")
                at = next(i for i, line in enumerate(lines) if "] ? " + typed[1:].decode() in line)
                results = lines[at + 1:at + 4]
                if said:
                    span = ("ANGLES 0.0000 TO 90.0000 DEG" if kind == "angle"
                            else f"STACK HEIGHTS 0.0000 TO {four(length)} IN")
                    unit = "DEG" if kind == "angle" else "IN"
                    self.assertEqual(results.pop(0), f"OUTSIDE THE {span}: {four(used)} {unit} USED")
                angle = used if kind == "angle" else sine_angle_for(used, length)
                height = used if kind == "height" else height_for(used, length)
                self.assertEqual(results[:2], [f"Stack height = {four(height)} in",
                                               f"Angle = {four(angle)} deg"])

    def test_sine_bar_set_up_keeps_to_a_length(self):
        for typed, fault in ((b"-5", "BE ABOVE 0"), (b"0", "BE ABOVE 0"), (b"1e999", "BE FINITE")):
            with self.subTest(typed=typed):
                lines = self.dialogue(typed + b"\na1\nq", "--sine-bar=2.5", "--mm")
                self.assertIn(f"SINE BAR LENGTH MUST {fault}: 2.5 MM USED", lines)
                self.assertIn(f"Angle = {four(sine_angle_for(1, 2.5))} deg", lines)

    def test_no_nan_for_a_tool_of_no_size(self):
        for given, args in ((b"0\n\n\na1\nq", []), (b"0\nd30\na1\nq", ["--sine-bar=5"])):
            with self.subTest(args=args):
                lines = self.dialogue(given, *args, "-b", "81", "--grade", "0")
                self.assertTrue(any(line.startswith("Uncertainty = ") for line in lines))
                self.assertFalse([line for line in lines if "nan" in line])


if __name__ == "__main__":
    PROGRAM, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
