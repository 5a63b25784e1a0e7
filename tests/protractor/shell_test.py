#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the program under a real interactive bash on a pseudo-terminal, as
a person would: stopped with kill -STOP and sent on with bg, at the menu
and at a value prompt, the job must leave the terminal to bash's line
editor (its settings, and no colours written); Ctrl-Z and fg at a value
prompt draw the prompt and the line typed so far again; the prompt's line
is edited with the arrows."""
import math
import os
import re
import select
import signal
import subprocess
import sys
import termios
import fcntl
import time
import unittest

PROGRAM = None
HERE = os.path.dirname(os.path.abspath(__file__))
QUIET_ALSA = os.path.join(HERE, "quiet_alsa.conf")

SHELL_PROMPT = b"shell> "
KEY_PROMPT = b"(A,D,Q) ? "
SEPARATION_PROMPT = b"Pin separation [1 in] ? "
SET_COLOURS = b"\x1b[42m\x1b[93m"
SGR = re.compile(rb"\x1b\[[0-9;]*m")
K = 114.59155902616439  # degrees of full angle per radian of half angle
SETTLE = 0.5  # seconds for the job to come to its read in the background


def opening_for(separation, r=3.0, d=0.25, s0=0.22):
    """The opening beyond the closed angle, from the protractor's geometry."""
    return (math.asin((d + separation) / (2 * r)) - math.asin((d + s0) / (2 * r))) * K


def take_the_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


class Bash:
    """An interactive bash, without start-up files, on a fresh terminal."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        env = dict(os.environ, PS1=SHELL_PROMPT.decode(), TERM="xterm", INPUTRC="/dev/null",
                   HISTFILE="/dev/null", ALSA_CONFIG_PATH=QUIET_ALSA)
        for name in ("PROMPT_COMMAND", "NO_COLOR", "BASH_ENV", "ENV"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            ["bash", "--norc", "--noprofile", "-i"], stdin=self.slave, stdout=self.slave,
            stderr=self.slave, env=env, start_new_session=True, preexec_fn=take_the_terminal)
        self.output = b""
        self.read_until(SHELL_PROMPT)
        self.idle = self.settings_at_the_prompt()

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                return False
        return bool(ready)

    def read_until(self, text, since=0, count=1, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.output.count(text, since) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{text!r} not seen; got {self.output[-300:]!r}")
            self.pump(left)

    def send(self, text):
        os.write(self.master, text)

    def settings_at_the_prompt(self):
        """The terminal's settings once bash's line editor waits for a
        command (it sets them after it has drawn its prompt)."""
        time.sleep(0.1)
        self.pump(0)
        return termios.tcgetattr(self.slave)

    def run_program(self):
        """Starts the program as the foreground job; to its first menu."""
        self.send(PROGRAM.encode() + b"\r")
        self.read_until(b"[3 in] ? ")
        deadline = time.monotonic() + 10
        while not (pids := children(self.process.pid)):
            if time.monotonic() > deadline:
                raise AssertionError("bash started no program")
            time.sleep(0.01)
        self.pid = pids[0]
        for default in (b"[3 in] ? ", b"[0.25 in] ? ", b"[0.22 in] ? "):
            self.read_until(default)
            self.send(b"\r")
        self.read_until(KEY_PROMPT)

    def wait_for_raw_mode(self):
        deadline = time.monotonic() + 10
        while termios.tcgetattr(self.slave)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never left canonical mode")
            self.pump(0.01)

    def close(self):
        self.send(b"exit\r")
        try:
            self.process.wait(timeout=10)
        finally:
            os.close(self.slave)
            os.close(self.master)


class Shell(unittest.TestCase):
    def stop_and_background(self, bash, at_value_prompt):
        """kill -STOP, then bg: from then on the job writes no colours and
        bash's line editor keeps its own settings; fg brings the job back."""
        os.kill(bash.pid, signal.SIGSTOP)
        bash.read_until(b"Stopped")
        bash.read_until(SHELL_PROMPT, since=len(bash.output) - 200)
        self.assertEqual(bash.settings_at_the_prompt(), bash.idle)
        mark = len(bash.output)
        bash.send(b"bg\r")
        bash.read_until(SHELL_PROMPT, since=mark)
        deadline = time.monotonic() + 10
        while process_state(bash.pid) != "T":  # stopped at its read, by SIGTTIN
            self.assertLess(time.monotonic(), deadline, "the job never stopped")
            bash.pump(0.01)
        time.sleep(SETTLE)
        bash.pump(0.05)
        self.assertEqual(SGR.findall(bash.output[mark:]), [])
        self.assertNotIn(KEY_PROMPT if not at_value_prompt else SEPARATION_PROMPT,
                         bash.output[mark:])
        self.assertEqual(termios.tcgetattr(bash.slave), bash.idle)
        # bash's line editor still edits: what it is sent reads as a command.
        mark = len(bash.output)
        bash.send(b"fg\r")
        bash.read_until(SET_COLOURS, since=mark)
        return mark

    def quit(self, bash):
        bash.wait_for_raw_mode()
        mark = len(bash.output)
        bash.send(b"q")
        bash.read_until(SHELL_PROMPT, since=mark)
        self.assertEqual(bash.settings_at_the_prompt(), bash.idle)
        bash.close()

    def test_stopped_and_sent_on_at_the_menu(self):
        bash = Bash()
        bash.run_program()
        bash.wait_for_raw_mode()
        mark = self.stop_and_background(bash, at_value_prompt=False)
        bash.read_until(b"\r" + KEY_PROMPT, since=mark)
        bash.wait_for_raw_mode()
        bash.send(b"a")
        bash.read_until(SEPARATION_PROMPT, since=mark)
        bash.send(b"2\r")
        bash.read_until(b"Angle = %.4f deg" % opening_for(2), since=mark)
        bash.read_until(KEY_PROMPT, since=mark, count=2)
        self.quit(bash)

    def test_stopped_and_sent_on_at_a_value_prompt(self):
        bash = Bash()
        bash.run_program()
        bash.wait_for_raw_mode()
        bash.send(b"a")
        bash.read_until(SEPARATION_PROMPT)
        bash.send(b"1.5")
        bash.read_until(SEPARATION_PROMPT + b"1.5")
        mark = self.stop_and_background(bash, at_value_prompt=True)
        bash.read_until(b"\r" + SEPARATION_PROMPT + b"1.5", since=mark)
        bash.send(b"\r")
        bash.read_until(b"Angle = %.4f deg" % opening_for(1.5), since=mark)
        bash.read_until(KEY_PROMPT, since=mark)
        self.quit(bash)

    def test_suspended_at_a_value_prompt_and_brought_back(self):
        # The prompt and what was typed come back, and the line goes on
        # from there; the arrows move in it rather than being read.
        bash = Bash()
        bash.run_program()
        bash.wait_for_raw_mode()
        bash.send(b"a")
        bash.read_until(SEPARATION_PROMPT)
        bash.send(b"12")
        bash.read_until(SEPARATION_PROMPT + b"12")
        bash.send(b"\x1a")  # Ctrl-Z
        bash.read_until(b"Stopped")
        bash.read_until(SHELL_PROMPT, since=len(bash.output) - 200)
        mark = len(bash.output)
        bash.send(b"fg\r")
        bash.read_until(b"\r" + SEPARATION_PROMPT + b"12", since=mark)
        bash.send(b"\x1b[D.")  # Left, then a point before the 2: 1.2
        bash.read_until(b"1.2", since=mark)
        bash.send(b"\r")
        bash.read_until(b"Angle = %.4f deg" % opening_for(1.2), since=mark)
        self.assertNotIn(b"^[", bash.output[mark:])
        bash.read_until(KEY_PROMPT, since=mark)
        self.quit(bash)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
