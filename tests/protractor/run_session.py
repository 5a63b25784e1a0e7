#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Feeds a session's input to the program through a pipe and compares the
whole transcript, byte for byte, with the expected one beside it. A .args
file beside them, when there is one, holds the command line's arguments
(split as a shell would). The session runs in the C.UTF-8 locale, whose
marks (°, ±) the transcripts show, or in the locale that a .locale file
beside them names."""
import os
import shlex
import subprocess
import sys


def main():
    program, session = sys.argv[1], sys.argv[2]
    with open(session + ".in", "rb") as f:
        given = f.read()
    with open(session + ".out", "rb") as f:
        expected = f.read()
    arguments = []
    if os.path.exists(session + ".args"):
        with open(session + ".args", encoding="utf-8") as f:
            arguments = shlex.split(f.read())
    locale = "C.UTF-8"
    if os.path.exists(session + ".locale"):
        with open(session + ".locale", encoding="utf-8") as f:
            locale = f.read().strip()
    env = dict(os.environ, LC_ALL=locale,
               ALSA_CONFIG_PATH=os.path.join(os.path.dirname(__file__), "quiet_alsa.conf"))
    # A session of its own has no controlling terminal, so no bell rings.
    run = subprocess.run([program, *arguments], input=given, capture_output=True, env=env,
                         start_new_session=True, timeout=60)
    failures = []
    if run.returncode != 0:
        failures.append(f"exit status {run.returncode}, expected 0")
    if run.stderr:
        failures.append(f"standard error: {run.stderr!r}")
    if run.stdout != expected:
        got, want = run.stdout.splitlines(True), expected.splitlines(True)
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                failures.append(f"line {i + 1}: got {g!r}, expected {w!r}")
                break
        else:
            failures.append(f"got {len(got)} lines, expected {len(want)}")
    for failure in failures:
        print(f"{os.path.basename(session)}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
