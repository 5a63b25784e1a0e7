#!/usr/bin/env python3
"""Runs the program on a real pseudo-terminal, as a user at a bench would:
checks the screen set-up, that the menu key is not echoed, the alert's bell
and delay, and that the terminal's settings are as before after q and
after Ctrl-C."""
import os
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = None
HERE = os.path.dirname(os.path.abspath(__file__))
QUIET_ALSA = os.path.join(HERE, "quiet_alsa.conf")
LAUNCHER = os.path.join(HERE, "job_launcher.py")
ENDING = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
SCREEN_SET_UP = b"\x1b[42m\x1b[93m\x1b[2J\x1b[H"


class Session:
    """The program as the foreground job on a fresh pseudo-terminal."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.initial = termios.tcgetattr(self.slave)
        self.output = b""
        report_read, report_write = os.pipe()
        env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, TERM="xterm")
        self.launcher = subprocess.Popen(
            [sys.executable, LAUNCHER, str(report_write), PROGRAM], stdin=self.slave,
            stdout=self.slave, stderr=self.slave, pass_fds=(report_write,), env=env)
        os.close(report_write)
        self.reports = os.fdopen(report_read)
        self.pid = int(self.reports.readline())

    def read_until(self, text, timeout=10.0):
        """Reads until text has appeared; returns the time it arrived."""
        deadline = time.monotonic() + timeout
        while text not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{text!r} not seen; got {self.output[-300:]!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                self.output += os.read(self.master, 4096)
        return time.monotonic()

    def send(self, keys):
        os.write(self.master, keys)
        return time.monotonic()

    def signal(self, number):
        os.kill(self.pid, number)

    def wait_for_key_mode(self, timeout=5.0):
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.slave)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never left canonical mode")
            time.sleep(0.01)

    def to_first_menu(self):
        self.read_until(b"[3 in] ? ")
        self.send(b"\r")
        self.read_until(b"[0.25 in] ? ")
        self.send(b"\r")
        self.read_until(b"[0.22 in] ? ")
        self.send(b"\r")
        self.read_until(b"(A,D,Q) ? ")
        self.wait_for_key_mode()

    def separation_pass(self):
        """Runs an A pass with the separation 2; returns what followed the
        key up to the value prompt."""
        mark = len(self.output)
        self.send(b"a")
        self.read_until(b"Pin separation [1 in] ? ")
        after_key = self.output[mark:]
        self.send(b"2\r")
        self.read_until(b"Angle = 35.0631 deg\r\n")
        self.read_until(b"(A,D,Q) ? ")
        self.wait_for_key_mode()
        return after_key

    def finish(self):
        """Waits for the end; returns the exit code (-N for death by signal N)
        and the terminal's settings afterwards."""
        report = self.reports.readline()
        self.launcher.wait(timeout=10)
        settings = termios.tcgetattr(self.slave)
        self.reports.close()
        os.close(self.master)
        os.close(self.slave)
        return os.waitstatus_to_exitcode(int(report)), settings


class Terminal(unittest.TestCase):
    def test_screen_keys_alert_and_quit(self):
        s = Session()
        s.to_first_menu()
        self.assertTrue(s.output.startswith(SCREEN_SET_UP + b"SINEBAR-LIKE PROTRACTOR\r\n\r\n"),
                        s.output[:80])
        self.assertIn(b"Angle between pins when closed = 8.9855 deg\r\n", s.output)

        # The menu key is not echoed: only the prompt's line end follows it.
        self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")

        # A wrong key rings the bell, then answers after the tone's 100 ms.
        # Those are 100 ms of the millisecond clock, whose start reading can
        # fall up to 1 ms into its tick.
        mark = len(s.output)
        sent = s.send(b"x")
        answered = s.read_until(b"NOT A VALID OPTION")
        self.assertGreaterEqual(answered - sent, 0.099)
        after_key = s.output[mark:]
        self.assertEqual(after_key.count(b"\x07"), 1, after_key)
        self.assertLess(after_key.index(b"\x07"), after_key.index(b"NOT A VALID OPTION"))
        self.assertNotIn(b"x", after_key.replace(b"\x07", b""))

        s.read_until(b"(A,D,Q) ? ")
        s.wait_for_key_mode()
        s.send(b"q")
        status, settings = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(settings, s.initial)

    def test_interrupt_key_at_the_key_prompt_restores_the_terminal(self):
        s = Session()
        s.to_first_menu()
        self.assertNotEqual(termios.tcgetattr(s.slave), s.initial)
        s.send(b"\x03")
        status, settings = s.finish()
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(settings, s.initial)

    def test_ending_signals_at_the_key_prompt(self):
        for number in ENDING:
            with self.subTest(signal=number.name):
                s = Session()
                s.to_first_menu()
                s.signal(number)
                status, settings = s.finish()
                self.assertEqual(status, -number)
                self.assertEqual(settings, s.initial)

    def test_ending_signals_during_the_tone(self):
        for number in ENDING:
            with self.subTest(signal=number.name):
                s = Session()
                s.to_first_menu()
                s.send(b"x")
                s.read_until(b"\x07")  # the bell rings as the tone starts
                s.signal(number)
                status, settings = s.finish()
                self.assertEqual(status, -number)
                self.assertNotIn(b"NOT A VALID OPTION", s.output)
                self.assertEqual(settings, s.initial)

    def test_stop_and_continue_at_the_key_prompt(self):
        s = Session()
        s.to_first_menu()
        s.signal(signal.SIGTSTP)
        self.assertEqual(s.reports.readline(), "stopped\n")
        self.assertEqual(termios.tcgetattr(s.slave), s.initial)
        s.signal(signal.SIGCONT)
        s.wait_for_key_mode()
        self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")
        s.send(b"q")
        status, settings = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(settings, s.initial)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
