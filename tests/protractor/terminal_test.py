#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the program on a real pseudo-terminal, as a user at a bench would:
checks the screen set-up and its colours, that the menu key is not echoed,
the alert's bell and delay, and that the terminal is left as it was found
after q, after every signal that ends the program, and across stops and
continues of every kind, floods of them included."""
import fcntl
import math
import os
import random
import re
import select
import signal
import subprocess
import sys
import termios
import threading
import time
import unittest

PROGRAM = None
HERE = os.path.dirname(os.path.abspath(__file__))
QUIET_ALSA = os.path.join(HERE, "quiet_alsa.conf")
LAUNCHER = os.path.join(HERE, "job_launcher.py")

# Every catchable signal whose default action ends the process.
ENDING = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
FATAL = ENDING + [
    signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU,
    signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGPWR, signal.SIGIO,
    signal.SIGSTKFLT, signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE,
    signal.SIGILL, signal.SIGSYS, signal.SIGTRAP, signal.SIGRTMIN, signal.SIGRTMAX]

SET_COLOURS = b"\x1b[42m\x1b[93m"  # green background, yellow text
RESET_COLOURS = b"\x1b[0m"
CLEAR = b"\x1b[2J\x1b[H"
TITLE = b"SINEBAR-LIKE PROTRACTOR\r\n\r\n"
KEY_PROMPT = b"(A,D,Q) ? "
SHOWN_AGAIN = b"\r" + KEY_PROMPT  # at the start of its line, after a continue
SGR = re.compile(rb"\x1b\[[0-9;]*m")
K = 114.59155902616439  # degrees of full angle per radian of half angle

# Bounds of the floods; each ends after a few seconds at most.
STORM_PAIRS = 200000
STORM_SECONDS = 3.0
TYPED_AHEAD_ROUNDS = 50
PASSES_PER_ROUND = 30
TYPED_AHEAD_SPREAD = 0.002  # seconds, about the time the passes of a round take
# Stops and continues in step: delays around the time the stop's terminal
# work takes, in microseconds, and trials of each.
IN_STEP_DELAYS = [0, 25, 50, 75, 100, 150, 200, 300]
IN_STEP_TRIALS = 150


# Stops and continues around a bg (the shell takes the terminal and
# continues the job), each sent once the one before has stopped the job
# while it is in the foreground, and all at once in the background.
BACKGROUND_SEQUENCES = [
    ("STOP", "bg"),
    ("TSTP", "bg"),
    ("TTIN", "bg"),
    ("TTOU", "bg"),
    ("STOP", "bg", "TTOU", "CONT"),
    ("STOP", "bg", "TTIN", "TTOU", "CONT"),
    ("TSTP", "bg", "TTOU", "TTIN", "CONT"),
    ("TTOU", "TTIN", "bg", "STOP", "CONT", "TSTP", "CONT"),
]
STEP_SIGNALS = {"STOP": signal.SIGSTOP, "TSTP": signal.SIGTSTP, "TTIN": signal.SIGTTIN,
                "TTOU": signal.SIGTTOU, "CONT": signal.SIGCONT}
STOPPED_FOR = 0.15  # seconds stopped, and the program's stops are done
PIN_SEPARATION_PROMPT = b"Pin separation [1 in] ? "


# Keys of more than one byte, each sent as one key press sends it.
KEYS_OF_MANY_BYTES = [
    ("e acute", "\u00e9".encode()), ("euro", "\u20ac".encode()),
    ("grinning face", "\U0001f600".encode()), ("a bidi control", "\u202e".encode()),
    ("Latin-1 e acute", b"\xe9"), ("a byte that begins nothing", b"\xff"),
    ("a lone continuation byte", b"\x9b"), ("a lead byte alone", b"\xc3"),
    ("a character cut short", b"\xe2\x82"), ("an overlong slash", b"\xc0\xaf"),
    ("a surrogate", b"\xed\xa0\x80"), ("beyond U+10FFFF", b"\xf4\x90\x80\x80"),
]


def opening_for(separation, r=3.0, d=0.25, s0=0.22):
    """The opening beyond the closed angle, from the protractor's geometry."""
    return (math.asin((d + separation) / (2 * r)) - math.asin((d + s0) / (2 * r))) * K


def without_canonical_mode(settings):  # stty -icanon min 0
    settings[3] &= ~termios.ICANON
    settings[6][termios.VMIN] = 0
    return settings


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, check=True).stdout


def line_editor_mode(settings):
    """The settings a shell's line editor keeps while it reads a command:
    no canonical mode, no echo, carriage returns as they are."""
    mode = [list(field) if isinstance(field, list) else field for field in settings]
    mode[0] &= ~termios.ICRNL
    mode[3] &= ~(termios.ICANON | termios.ECHO)
    mode[6][termios.VMIN] = 1
    mode[6][termios.VTIME] = 0
    return mode


def read_to_the_end(master):
    """What a pseudo-terminal's master still holds once every slave is closed."""
    output = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: nothing more, and no writer left
            return output
        if not chunk:
            return output
        output += chunk


def process_state(pid):
    """"T" while stopped; None once the process has ended."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None
    return None if state in ("Z", "X") else state


def status_fields(pid):
    with open(f"/proc/{pid}/status") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


# What the key wait holds blocked, to see it pending beside the keys.
KEY_WAIT_BLOCKED = sum(1 << (number - 1) for number in (
    signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGCONT))
SETTLE_LIMIT = 10.0  # seconds; only a program that hangs comes near this


def at_rest(fields):
    """Asleep outside every signal handler (which runs with every signal
    blocked), with no signal pending: the program is back at its read."""
    return (fields["State"].startswith("S")
            and int(fields["SigBlk"], 16) & ~KEY_WAIT_BLOCKED == 0
            and int(fields["SigPnd"], 16) == 0 and int(fields["ShdPnd"], 16) == 0)


def wait_busy(seconds):
    """Sleeping is too coarse for delays of microseconds."""
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


def stop_continue_twice(pid, delay):
    """TSTP, CONT, TSTP, CONT, delay seconds apart."""
    for number in (signal.SIGTSTP, signal.SIGCONT, signal.SIGTSTP):
        os.kill(pid, number)
        wait_busy(delay)
    os.kill(pid, signal.SIGCONT)


def settle_after_continue(pid, pause):
    """Once a continue has been sent, waits until the program is back at its
    read, calling pause between looks; True when it was seen stopped on the
    way, and is continued again. No stop is pending once the continue is
    sent, so a stop seen after it is one that the program sent itself, with
    no continue left to end it: a lost continue."""
    deadline = time.monotonic() + SETTLE_LIMIT
    lost = False
    while not at_rest(fields := status_fields(pid)):
        if time.monotonic() > deadline:
            raise AssertionError(f"the program did not come back to its read: {fields}")
        if fields["State"].startswith("T"):
            lost = True
            os.kill(pid, signal.SIGCONT)
        pause()
    return lost


class Session:
    """The program as the foreground job on a fresh pseudo-terminal, under
    a stand-in shell."""

    def __init__(self, env=None, ignored=(), blocked=(), background=False, settings=None):
        self.master, self.slave = os.openpty()
        if settings is not None:  # as another program left the terminal
            termios.tcsetattr(self.slave, termios.TCSANOW, settings(termios.tcgetattr(self.slave)))
        self.initial = termios.tcgetattr(self.slave)
        self.initial_stty = stty(self.slave)
        self.output = b""
        report_read, report_write = os.pipe()
        command_read, self.commands = os.pipe()
        environment = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, TERM="xterm")
        environment.pop("NO_COLOR", None)
        environment.update(env or {})
        ignore, block = (",".join(str(int(n)) for n in numbers) or "-"
                         for numbers in (ignored, blocked))
        self.launcher = subprocess.Popen(
            [sys.executable, LAUNCHER, str(report_write), str(command_read), ignore, block,
             "bg" if background else "fg", PROGRAM],
            stdin=self.slave, stdout=self.slave, stderr=self.slave,
            pass_fds=(report_write, command_read), env=environment)
        os.close(report_write)
        os.close(command_read)
        self.reports, self.report_text = report_read, b""
        self.pid = int(self.report())

    def report(self, timeout=10.0):
        """The launcher's next line: the pid, "stopped" or the wait status."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.report_text:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.reports], [], [], max(left, 0))
            if not ready:
                raise AssertionError("the launcher reported nothing")
            self.report_text += os.read(self.reports, 4096)
        line, self.report_text = self.report_text.split(b"\n", 1)
        return line.decode()

    def pump(self, timeout):
        """Reads what the program has written, waiting at most timeout."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            self.output += os.read(self.master, 65536)
        return bool(ready)

    def read_until(self, text, since=0, count=1, timeout=10.0):
        """Reads until text has appeared count times after since; returns
        the time it arrived."""
        deadline = time.monotonic() + timeout
        while self.output.count(text, since) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{text!r} not seen; got {self.output[-300:]!r}")
            self.pump(left)
        return time.monotonic()

    def send(self, keys):
        os.write(self.master, keys)

    def signal(self, number):
        os.kill(self.pid, number)

    def shell(self, command):
        os.write(self.commands, command.encode() + b"\n")

    def in_key_mode(self):
        return not termios.tcgetattr(self.slave)[3] & termios.ICANON

    def wait_for_key_mode(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.in_key_mode():
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never left canonical mode")
            self.pump(0.01)

    def settle(self, timeout=10.0):
        """After a flood: waits until the program runs in key mode again.
        The kernel discards a pending SIGCONT when a stop is raised, so a
        continue that lands while the program is on its way to a stop can
        be lost; a job left stopped is continued again, as a user would
        type fg."""
        deadline = time.monotonic() + timeout
        while (state := process_state(self.pid)) == "T" or not self.in_key_mode():
            if state is None:
                status, _ = self.finish()
                raise AssertionError(f"the program ended with {status}")
            if time.monotonic() > deadline:
                raise AssertionError("the program did not come back to key mode")
            if state == "T":
                self.signal(signal.SIGCONT)
            self.pump(0.01)

    def wait_until_stopped(self, timeout=10.0):
        """Until the program has stopped and stays stopped a moment."""
        deadline = time.monotonic() + timeout
        since = None
        while True:
            state = process_state(self.pid)
            if state is None:
                raise AssertionError("the program ended")
            if state != "T":
                since = None
            elif since is None:
                since = time.monotonic()
            elif time.monotonic() - since > STOPPED_FOR:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not stop: {state}")
            self.pump(0.005)

    def to_background(self, shell_mode):
        """As a shell's bg: takes the terminal, puts its line editor's mode
        on it and continues the job."""
        self.shell("take")
        deadline = time.monotonic() + 10
        while os.tcgetpgrp(self.master) == self.pid:
            if time.monotonic() > deadline:
                raise AssertionError("the shell kept no terminal")
            time.sleep(0.005)
        termios.tcsetattr(self.slave, termios.TCSANOW, shell_mode)
        self.pump(0.02)
        self.signal(signal.SIGCONT)

    def wait_for_line_mode(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not termios.tcgetattr(self.slave)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never came to canonical mode")
            self.pump(0.01)

    def to_first_menu(self):
        self.read_until(b"[3 in] ? ")
        self.send(b"\r")
        self.read_until(b"[0.25 in] ? ")
        self.send(b"\r")
        self.read_until(b"[0.22 in] ? ")
        self.send(b"\r")
        self.read_until(KEY_PROMPT)
        self.wait_for_key_mode()

    def separation_pass(self):
        """Runs an A pass with the separation 2; returns what followed the
        key up to the value prompt."""
        mark = len(self.output)
        self.send(b"a")
        self.read_until(b"Pin separation [1 in] ? ", since=mark)
        after_key = self.output[mark:]
        self.send(b"2\r")
        self.read_until(b"Angle = 35.0631 deg\r\n", since=mark)
        self.read_until(KEY_PROMPT, since=mark)
        self.wait_for_key_mode()
        return after_key

    def exit_code(self):
        """Waits for the end; -N for death by signal N."""
        report = self.report()
        while report == "stopped":
            report = self.report()
        self.launcher.wait(timeout=10)
        return os.waitstatus_to_exitcode(int(report))

    def finish(self):
        """Waits for the end; returns the exit code (-N for death by signal N)
        and the terminal's settings afterwards."""
        status = self.exit_code()
        settings = termios.tcgetattr(self.slave)
        self.final_stty = stty(self.slave)
        # With the last slave closed, the master gives all that is left,
        # then an error.
        os.close(self.slave)
        self.output += read_to_the_end(self.master)
        for fd in (self.reports, self.commands, self.master):
            os.close(fd)
        return status, settings


def take_the_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class DetachedSession(Session):
    """The program in a session of its own, with no shell: the kernel drops
    the stops of its process group, which no shell controls. The terminal
    is its controlling terminal, as for a program that a terminal window
    runs directly, or not, as for one that setsid starts: then no job
    control guards it at all."""

    def __init__(self, controlling):
        self.master, self.slave = os.openpty()
        self.initial = termios.tcgetattr(self.slave)
        self.initial_stty = stty(self.slave)
        self.output = b""
        environment = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, TERM="xterm")
        environment.pop("NO_COLOR", None)
        self.launcher = subprocess.Popen([PROGRAM], stdin=self.slave, stdout=self.slave,
                                         stderr=self.slave, env=environment,
                                         start_new_session=True,
                                         preexec_fn=take_the_terminal if controlling else None)
        self.pid = self.launcher.pid
        self.reports, self.commands = os.pipe()  # unused; finish() closes them

    def exit_code(self):
        return self.launcher.wait(timeout=10)


class Terminal(unittest.TestCase):
    def check_back_at_the_menu(self, s, since):
        """After a continue: the colours and the key prompt come back, and
        key mode with them, so that a acts at once, without Enter."""
        s.read_until(SET_COLOURS + SHOWN_AGAIN, since=since)
        self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")

    def quit_and_check(self, s, colours=True):
        s.send(b"q")
        status, settings = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(settings, s.initial)
        self.assertEqual(s.final_stty, s.initial_stty)
        ending = b"\r\n" + (RESET_COLOURS if colours else b"")
        self.assertTrue(s.output.endswith(ending), s.output[-40:])
        if not colours:
            self.assertNotIn(b"\x1b", s.output)

    def test_screen_keys_alert_and_quit(self):
        s = Session()
        s.to_first_menu()
        self.assertTrue(s.output.startswith(SET_COLOURS + CLEAR + TITLE), s.output[:80])
        self.assertIn(b"Angle between pins when closed = 8.9855 deg\r\n", s.output)

        # The menu key is not echoed: only the prompt's line end follows it.
        self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")

        # A wrong key rings the bell, then answers after the tone's 100 ms.
        # Those are 100 ms of the millisecond clock, whose start reading can
        # fall up to 1 ms into its tick. The time is taken before the key
        # goes, so a slow machine can only make the wait look longer.
        mark = len(s.output)
        sent = time.monotonic()
        s.send(b"x")
        answered = s.read_until(b"NOT A VALID OPTION", since=mark)
        self.assertGreaterEqual(answered - sent, 0.099)
        after_key = s.output[mark:]
        self.assertEqual(after_key.count(b"\x07"), 1, after_key)
        self.assertLess(after_key.index(b"\x07"), after_key.index(b"NOT A VALID OPTION"))
        self.assertNotIn(b"x", after_key.replace(b"\x07", b""))

        s.read_until(KEY_PROMPT, since=mark)
        s.wait_for_key_mode()
        self.quit_and_check(s)

    def test_interrupt_key_at_the_key_prompt_restores_the_terminal(self):
        s = Session()
        s.to_first_menu()
        self.assertNotEqual(termios.tcgetattr(s.slave), s.initial)
        s.send(b"\x03")
        status, settings = s.finish()
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(settings, s.initial)

    def test_fatal_signals_at_the_key_prompt(self):
        for number in FATAL:
            with self.subTest(signal=number.name):
                s = Session()
                s.to_first_menu()
                s.signal(number)
                status, settings = s.finish()
                self.assertEqual(status, -number)
                self.assertEqual(settings, s.initial)
                self.assertTrue(s.output.endswith(KEY_PROMPT + RESET_COLOURS), s.output[-40:])

    def test_ending_signals_during_the_tone(self):
        for number in ENDING + [signal.SIGALRM, signal.SIGSEGV]:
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

    def test_signals_the_parent_ignored_stay_ignored(self):
        ignored = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGTSTP]
        s = Session(ignored=ignored)
        s.to_first_menu()
        for number in ignored:
            s.signal(number)
        # A signal that were not ignored would have ended or stopped the
        # program before it read this key.
        self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")
        self.quit_and_check(s)

    def test_continue_that_the_parent_ignored(self):
        # The continue still brings key mode back, after either stop.
        s = Session(ignored=[signal.SIGCONT])
        s.to_first_menu()
        for number in [signal.SIGTSTP, signal.SIGSTOP]:
            s.signal(number)
            self.assertEqual(s.report(), "stopped")
            termios.tcsetattr(s.slave, termios.TCSANOW, s.initial)  # as a shell does
            mark = len(s.output)
            s.signal(signal.SIGCONT)
            self.check_back_at_the_menu(s, mark)
        self.quit_and_check(s)

    def test_stop_and_continue_at_the_key_prompt(self):
        s = Session()
        s.to_first_menu()
        s.signal(signal.SIGTSTP)
        self.assertEqual(s.report(), "stopped")
        self.assertEqual(termios.tcgetattr(s.slave), s.initial)
        s.read_until(KEY_PROMPT + RESET_COLOURS)  # the colours go before the stop
        mark = len(s.output)
        s.signal(signal.SIGCONT)
        s.wait_for_key_mode()
        # The colours come back, and the screen says again what is awaited.
        self.check_back_at_the_menu(s, mark)
        self.quit_and_check(s)

    def test_stop_signal_then_continue_in_the_foreground(self):
        s = Session()
        s.to_first_menu()
        s.signal(signal.SIGSTOP)
        self.assertEqual(s.report(), "stopped")
        # No handler sees SIGSTOP; the shell puts its own settings back.
        termios.tcsetattr(s.slave, termios.TCSANOW, s.initial)
        mark = len(s.output)
        s.signal(signal.SIGCONT)
        s.wait_for_key_mode()
        # Key mode is back: a acts at once, without Enter.
        self.check_back_at_the_menu(s, mark)
        self.quit_and_check(s)

    def test_suspend_key_then_background_then_foreground(self):
        s = Session()
        s.to_first_menu()
        s.send(b"\x1a")  # Ctrl-Z
        self.assertEqual(s.report(), "stopped")
        mark = len(s.output)
        s.shell("bg")
        # In the background the program's key read stops it (SIGTTIN); by
        # then its continue handler has run, and must have left the shell's
        # terminal alone.
        self.assertEqual(s.report(), "stopped")
        self.assertEqual(termios.tcgetattr(s.slave), s.initial)
        self.assertEqual(stty(s.slave), s.initial_stty)
        s.shell("fg")
        s.wait_for_key_mode()
        self.check_back_at_the_menu(s, mark)
        self.assertEqual(s.output.count(SHOWN_AGAIN, mark), 1)  # not for the background
        self.quit_and_check(s)

    def test_the_background_is_the_shells(self):
        # Stops and continues in any order around a bg, at the menu and at
        # both kinds of value prompt: from the moment the shell has the
        # terminal (and a line editor's mode on it) the job writes nothing
        # and changes no setting, however often it is continued there; once
        # it is brought back, its screen and keys come back with it.
        places = ["menu", "edited prompt", "library prompt"]
        for place in places:
            for steps in BACKGROUND_SEQUENCES:
                with self.subTest(place=place, steps=" ".join(steps)):
                    s, resumed = self.at(place)
                    for step in steps[:steps.index("bg")]:
                        s.signal(STEP_SIGNALS[step])
                        s.wait_until_stopped()
                    shell_mode = line_editor_mode(s.initial)
                    s.to_background(shell_mode)
                    mark = len(s.output)
                    for step in steps[steps.index("bg") + 1:]:
                        s.signal(STEP_SIGNALS[step])
                    s.wait_until_stopped()  # at its read, by SIGTTIN
                    s.pump(0.05)
                    self.assertEqual(s.output[mark:], b"")
                    self.assertEqual(termios.tcgetattr(s.slave), shell_mode)
                    termios.tcsetattr(s.slave, termios.TCSANOW, s.initial)  # as a shell does
                    mark = len(s.output)
                    s.shell("fg")
                    resumed(mark)
                    self.quit_and_check(s, colours=place != "library prompt")

    def at(self, place):
        """A session waiting at the menu, at a value prompt edited by the
        program with 1.5 typed, or at a prompt that the value library reads
        (TERM=dumb, on a terminal found without canonical mode); and what
        checks that it is back there after fg."""
        if place == "library prompt":
            s = Session(env={"TERM": "dumb"}, settings=without_canonical_mode)
        else:
            s = Session()
        s.to_first_menu()
        if place == "menu":
            return s, lambda mark: self.check_back_at_the_menu(s, mark)
        s.send(b"a")
        s.read_until(PIN_SEPARATION_PROMPT)
        if place == "edited prompt":
            s.send(b"1.5")
            s.read_until(PIN_SEPARATION_PROMPT + b"1.5")

            def resumed(mark):
                s.read_until(SET_COLOURS + b"\r" + PIN_SEPARATION_PROMPT + b"1.5", since=mark)
                s.send(b"\r")
                s.read_until(b"Angle = %.4f deg\r\n" % opening_for(1.5), since=mark)
                s.read_until(KEY_PROMPT, since=mark)
                s.wait_for_key_mode()
            return s, resumed

        def resumed(mark):
            s.wait_for_line_mode()
            s.send(b"1.5\r")
            s.read_until(b"Angle = %.4f deg\r\n" % opening_for(1.5), since=mark)
            s.read_until(KEY_PROMPT, since=mark)
            s.wait_for_key_mode()
        return s, resumed

    def test_stop_during_the_tone_then_background_then_foreground(self):
        # In the background the program comes to its key read while the
        # shell has the terminal in a mode of its own, as readline's raw
        # mode: the settings to put back must not be taken from that.
        s = Session()
        s.to_first_menu()
        shell_mode = termios.tcgetattr(s.slave)
        shell_mode[0] &= ~termios.ICRNL
        shell_mode[3] &= ~(termios.ICANON | termios.ECHO)
        s.send(b"x")
        s.read_until(b"\x07")  # the tone has started
        s.signal(signal.SIGTSTP)
        self.assertEqual(s.report(), "stopped")
        termios.tcsetattr(s.slave, termios.TCSANOW, shell_mode)
        s.shell("bg")
        self.assertEqual(s.report(), "stopped")  # at the key read
        termios.tcsetattr(s.slave, termios.TCSANOW, s.initial)
        mark = len(s.output)
        s.shell("fg")
        s.wait_for_key_mode()
        self.check_back_at_the_menu(s, mark)
        self.quit_and_check(s)

    def test_storm_of_stops_and_continues_at_the_key_prompt(self):
        s = Session()
        s.to_first_menu()

        def storm():
            deadline = time.monotonic() + STORM_SECONDS
            try:
                for pair in range(STORM_PAIRS):
                    if pair % 1000 == 0 and time.monotonic() > deadline:
                        break
                    s.signal(signal.SIGTSTP)
                    s.signal(signal.SIGCONT)
            except ProcessLookupError:
                pass  # the program has died: settle() says how

        sender = threading.Thread(target=storm)
        sender.start()
        while sender.is_alive():
            s.pump(0.01)  # each continue shows the prompt again
        sender.join()
        s.settle()
        mark = len(s.output)
        s.send(b"a2\r")
        s.read_until(b"Angle = 35.0631 deg\r\n", since=mark)
        s.read_until(KEY_PROMPT, since=mark)
        s.wait_for_key_mode()
        self.quit_and_check(s)

    def test_the_other_stop_signals_at_the_key_prompt(self):
        # As SIGTSTP: each stops the job with the terminal as it was found,
        # and the continue brings the run's terminal back.
        s = Session()
        s.to_first_menu()
        for number in [signal.SIGTTIN, signal.SIGTTOU]:
            with self.subTest(signal=number.name):
                mark = len(s.output)
                s.signal(number)
                self.assertEqual(s.report(), "stopped")
                self.assertEqual(termios.tcgetattr(s.slave), s.initial)
                s.read_until(RESET_COLOURS, since=mark)
                mark = len(s.output)
                s.signal(signal.SIGCONT)
                self.check_back_at_the_menu(s, mark)
        self.quit_and_check(s)

    def test_stops_and_continues_in_step_lose_no_continue(self):
        # TSTP, CONT, TSTP, CONT: after the last continue no stop may be
        # pending or come, however the signals fell against the program's
        # own work, so the program is never seen stopped on its way back
        # to the key read.
        s = Session()
        s.to_first_menu()
        for delay in IN_STEP_DELAYS:
            with self.subTest(delay_us=delay):
                lost = 0
                for _ in range(IN_STEP_TRIALS):
                    stop_continue_twice(s.pid, delay / 1e6)
                    lost += settle_after_continue(s.pid, lambda: s.pump(0.0002))
                self.assertEqual(lost, 0)
        s.wait_for_key_mode()
        self.quit_and_check(s)  # q acts without Enter: key mode is back

    def test_stops_during_typed_ahead_passes(self):
        s = Session()
        s.to_first_menu()
        delays = random.Random(9)
        for round in range(1, TYPED_AHEAD_ROUNDS + 1):
            s.send(b"a2\r" * PASSES_PER_ROUND)
            time.sleep(delays.uniform(0, TYPED_AHEAD_SPREAD))  # somewhere in the passes
            s.signal(signal.SIGTSTP)
            self.assertEqual(s.report(), "stopped")
            s.signal(signal.SIGCONT)
            s.read_until(b"Angle = 35.0631 deg\r\n", count=round * PASSES_PER_ROUND)
        self.assertNotIn(b"NOT A VALID OPTION", s.output)
        s.settle()
        self.quit_and_check(s)

    def test_a_session_without_a_shell(self):
        # Every fatal signal must put the terminal back, and a stop, which
        # the kernel drops, must leave key mode on.
        for controlling in (True, False):
            for number in [signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV]:
                with self.subTest(controlling=controlling, signal=number.name):
                    s = DetachedSession(controlling)
                    s.to_first_menu()
                    s.signal(number)
                    status, settings = s.finish()
                    self.assertEqual(status, -number)
                    self.assertEqual(settings, s.initial)
                    self.assertTrue(s.output.endswith(KEY_PROMPT + RESET_COLOURS),
                                    s.output[-40:])
            with self.subTest(controlling=controlling, signal="stops"):
                s = DetachedSession(controlling)
                s.to_first_menu()
                for number in [signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU]:
                    mark = len(s.output)
                    s.signal(number)
                    self.check_back_at_the_menu(s, mark)
                self.quit_and_check(s)

    def test_colours_and_clear_follow_the_environment(self):
        rows = [  # environment, colours set, screen cleared
            ({}, True, True),
            ({"NO_COLOR": ""}, True, True),
            ({"NO_COLOR": "1"}, False, True),
            ({"TERM": "dumb"}, False, False),
        ]
        for env, colours, clear in rows:
            with self.subTest(env=env):
                s = Session(env)
                s.to_first_menu()
                s.signal(signal.SIGTSTP)
                self.assertEqual(s.report(), "stopped")
                mark = len(s.output)
                s.signal(signal.SIGCONT)
                s.read_until(SHOWN_AGAIN, since=mark)
                s.wait_for_key_mode()
                s.send(b"q")
                status, _ = s.finish()
                self.assertEqual(status, 0)
                start = (SET_COLOURS if colours else b"") + (CLEAR if clear else b"") + TITLE
                self.assertTrue(s.output.startswith(start), s.output[:60])
                # Set at the start, reset before the stop, set on continue,
                # reset at the end.
                expected = [b"\x1b[42m", b"\x1b[93m", RESET_COLOURS, b"\x1b[42m", b"\x1b[93m",
                            RESET_COLOURS] if colours else []
                self.assertEqual(SGR.findall(s.output), expected)
                if not clear:
                    self.assertNotIn(b"\x1b", s.output)

    def test_keys_that_send_escape_sequences_are_one_wrong_key(self):
        # Each key goes in one write, as a terminal sends it; a lone Esc is
        # told from a sequence by the pause after it. Bytes of a sequence
        # read as keys would give more wrong keys, or an A or D pass.
        keys = [
            ("Up", b"\x1b[A"), ("Left", b"\x1b[D"), ("Home", b"\x1b[H"), ("Home vt", b"\x1b[1~"),
            ("F1", b"\x1bOP"), ("F5", b"\x1b[15~"), ("Ctrl+Right", b"\x1b[1;5C"),
            ("Linux console F1", b"\x1b[[A"), ("Alt+a", b"\x1ba"), ("Alt+d", b"\x1bd"),
            ("Alt+Up", b"\x1b\x1b[A"), ("Alt+e acute", b"\x1b\xc3\xa9"), ("Esc", b"\x1b"),
        ]
        s = Session()
        s.to_first_menu()
        for name, key in keys:
            with self.subTest(key=name):
                mark = len(s.output)
                s.send(key)
                s.read_until(b"NOT A VALID OPTION", since=mark)
                s.read_until(KEY_PROMPT, since=mark)
                s.wait_for_key_mode()
                # The next key starts a pass of its own.
                self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")
                answered = s.output[mark:]
                self.assertEqual(answered.count(b"NOT A VALID OPTION"), 1, answered)
                self.assertEqual(answered.count(b"\x07"), 1, answered)
                self.assertEqual(answered.count(b"Pin separation ["), 1, answered)
        self.quit_and_check(s)

    def test_a_character_is_one_key(self):
        # A character of any length, and what one key press sends that is
        # no character, is one wrong key: one tone, one pass. The next key
        # starts a pass of its own.
        s = Session()
        s.to_first_menu()
        for name, key in KEYS_OF_MANY_BYTES:
            with self.subTest(key=name):
                mark = len(s.output)
                s.send(key)
                s.read_until(b"NOT A VALID OPTION", since=mark)
                s.read_until(KEY_PROMPT, since=mark)
                s.wait_for_key_mode()
                self.assertEqual(s.separation_pass(), b"\r\nPin separation [1 in] ? ")
                answered = s.output[mark:]
                self.assertEqual(answered.count(b"NOT A VALID OPTION"), 1, answered)
                self.assertEqual(answered.count(b"\x07"), 1, answered)
        self.quit_and_check(s)

    def test_end_of_file_key_quits(self):
        s = Session()
        s.to_first_menu()
        mark = len(s.output)
        s.send(b"\x04")  # Ctrl-D
        status, settings = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(settings, s.initial)
        self.assertEqual(s.output[mark:], b"\r\n" + RESET_COLOURS)

    def test_started_in_the_background(self):
        # The job stops before it writes anything; its set-up comes when it
        # is brought to the foreground, or never, when it is killed first
        # (as kill %1 does it: the signal, then a continue).
        for way_out in ["fg", signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(way_out=str(way_out)):
                s = Session(background=True)
                self.assertEqual(s.report(), "stopped")
                s.pump(0)
                self.assertEqual(s.output, b"")
                if way_out == "fg":
                    s.shell("fg")
                    s.to_first_menu()
                    self.assertTrue(s.output.startswith(SET_COLOURS + CLEAR + TITLE), s.output[:80])
                    self.quit_and_check(s)
                    continue
                s.signal(way_out)
                s.signal(signal.SIGCONT)
                status, settings = s.finish()
                self.assertEqual(status, -way_out)
                self.assertEqual(settings, s.initial)
                self.assertNotIn(b"\x1b", s.output)

    def test_killed_while_the_shell_has_the_terminal(self):
        # The shell takes the terminal while the job waits for a key and puts
        # a mode of its own on it, as a line editor does; killed then, the
        # job leaves the shell's terminal alone: no settings, no colours.
        for number in [signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=number.name):
                s = Session()
                s.to_first_menu()
                s.shell("take")
                deadline = time.monotonic() + 10
                while os.tcgetpgrp(s.master) == s.pid:
                    self.assertLess(time.monotonic(), deadline, "the shell kept no terminal")
                    time.sleep(0.01)
                shell_mode = line_editor_mode(s.initial)
                termios.tcsetattr(s.slave, termios.TCSANOW, shell_mode)
                s.pump(0.05)
                mark = len(s.output)
                s.signal(number)
                status, settings = s.finish()
                self.assertEqual(status, -number)
                self.assertEqual(settings, shell_mode)
                self.assertEqual(s.output[mark:], b"")

    def test_a_terminal_left_without_line_editing_or_echo(self):
        # As a crashed full-screen program leaves it. The values typed must
        # be read (R = 2, the separation 1/2), not the defaults taken at once.
        def no_line_editing(settings):  # stty -icanon min 0
            settings[3] &= ~termios.ICANON
            settings[6][termios.VMIN] = 0
            return settings

        def raw_without_echo(settings):  # stty raw -echo
            settings[0] &= ~(termios.ICRNL | termios.IXON | termios.BRKINT)
            settings[1] &= ~termios.OPOST
            settings[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
            settings[6][termios.VMIN] = 1
            return settings

        r, d, s0 = 2.0, 0.25, 0.22
        closed = math.asin(((d + s0) * 0.5) / r) * K
        opening = math.asin(((d + 0.5) * 0.5) / r) * K - closed
        for found in [no_line_editing, raw_without_echo]:
            with self.subTest(found=found.__name__):
                s = Session(settings=found)
                s.read_until(b"[3 in] ? ")
                s.send(b"2\r")
                s.read_until(b"[3 in] ? 2\r\n")  # echoed by the terminal
                s.read_until(b"[0.25 in] ? ")
                s.send(b"\r")
                s.read_until(b"[0.22 in] ? ")
                s.send(b"\r")
                s.read_until(b"closed = %.4f deg\r\n" % closed)
                s.read_until(KEY_PROMPT)
                s.wait_for_key_mode()
                # Stopped, the terminal has its own settings; continued, the
                # run's again.
                s.signal(signal.SIGTSTP)
                self.assertEqual(s.report(), "stopped")
                self.assertEqual(termios.tcgetattr(s.slave), s.initial)
                s.signal(signal.SIGCONT)
                s.wait_for_key_mode()
                mark = len(s.output)
                s.send(b"a")
                s.read_until(b"Pin separation [1 in] ? ", since=mark)
                s.send(b"1/2\r")
                s.read_until(b"Angle = %.4f deg\r\n" % opening, since=mark)
                s.read_until(KEY_PROMPT, since=mark)
                s.wait_for_key_mode()
                self.quit_and_check(s)

    def test_signals_the_parent_left_blocked(self):
        # Handled signals work all the same: the stop puts the terminal
        # back, the continue brings key mode back, and SIGTERM ends the run.
        s = Session(blocked=[signal.SIGCONT, signal.SIGTSTP, signal.SIGTERM])
        s.to_first_menu()
        s.send(b"\x1a")  # Ctrl-Z
        self.assertEqual(s.report(), "stopped")
        self.assertEqual(termios.tcgetattr(s.slave), s.initial)
        mark = len(s.output)
        s.shell("fg")
        self.check_back_at_the_menu(s, mark)
        s.signal(signal.SIGTERM)
        status, settings = s.finish()
        self.assertEqual(status, -signal.SIGTERM)
        self.assertEqual(settings, s.initial)

    def test_colours_reset_at_the_end_of_piped_input(self):
        master, slave = os.openpty()
        env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, TERM="xterm")
        env.pop("NO_COLOR", None)
        process = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=slave,
                                   stderr=subprocess.PIPE, env=env, start_new_session=True)
        os.close(slave)
        process.stdin.write(b"\n\n\na2\n")
        process.stdin.close()
        output = read_to_the_end(master)
        os.close(master)
        self.assertEqual(process.wait(timeout=10), 0)
        self.assertEqual(process.stderr.read(), b"")
        process.stderr.close()
        self.assertTrue(output.startswith(SET_COLOURS + CLEAR + TITLE), output[:60])
        self.assertIn(b"Angle = 35.0631 deg", output)
        self.assertTrue(output.endswith(KEY_PROMPT + b"\r\n" + RESET_COLOURS), output[-40:])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
