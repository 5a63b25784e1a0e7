#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The value prompts' line editing on a real pseudo-terminal: each edit of
a table of keys, checked on the screen the program draws (a small model of
a terminal replays what it writes: the line the cursor is on and where the
cursor stands) and by the value read, against the protractor's formulas;
the lines typed at a prompt, recalled with Up and Down; a line longer than
the screen is wide; and every way out of an edited prompt leaving the
terminal as it was found."""
import errno
import fcntl
import math
import os
import re
import signal
import struct
import subprocess
import sys
import termios
import time
import unicodedata
import unittest

import terminal_test
from terminal_test import (K, KEY_PROMPT, PIN_SEPARATION_PROMPT, QUIET_ALSA, RESET_COLOURS,
                           Session, opening_for)

ANGLE_PROMPT = "Angle [15 deg] ? "
SEPARATION = PIN_SEPARATION_PROMPT.decode()
LEFT, RIGHT, UP, DOWN = "\x1b[D", "\x1b[C", "\x1b[A", "\x1b[B"
SCREEN_WAIT = 10.0  # seconds; only a program that hangs comes near this

# name, keys typed, the line then shown, the cursor's place in it (in
# characters), the separation read when Enter ends the line.
EDITS = [
    ("Up with nothing typed before does nothing", "1.5" + UP + DOWN, "1.5", 3, 1.5),
    ("Left, then a character put in", "15" + LEFT + ".", "1.5", 2, 1.5),
    ("Right", "25" + LEFT + LEFT + RIGHT + ".", "2.5", 2, 2.5),
    ("Ctrl-Left moves as Left", "15\x1b[1;5D.", "1.5", 2, 1.5),
    ("Home and End as xterm sends them", ".5\x1b[H1\x1b[F7", "1.57", 4, 1.57),
    ("Home and End in application mode", ".5\x1bOH1\x1bOF7", "1.57", 4, 1.57),
    ("Home and End of the editing keypad", ".5\x1b[1~1\x1b[4~7", "1.57", 4, 1.57),
    ("Home and End as rxvt sends them", ".5\x1b[7~1\x1b[8~7", "1.57", 4, 1.57),
    ("Ctrl-A and Ctrl-E", ".5\x011\x057", "1.57", 4, 1.57),
    ("Ctrl-B and Ctrl-F", "25\x02\x02\x06.", "2.5", 2, 2.5),
    ("Backspace sending DEL", "1.55\x7f", "1.5", 3, 1.5),
    ("Backspace sending Ctrl-H", "1.55\x08", "1.5", 3, 1.5),
    ("Backspace within the line", "1.85" + LEFT + "\x7f", "1.5", 2, 1.5),
    ("Backspace at the start does nothing", "1.5\x01\x7f", "1.5", 0, 1.5),
    ("Delete", "1.85" + LEFT + LEFT + "\x1b[3~", "1.5", 2, 1.5),
    ("Delete at the end does nothing", "1.5\x1b[3~", "1.5", 3, 1.5),
    ("Ctrl-D within the line deletes", "1.85" + LEFT + LEFT + "\x04", "1.5", 2, 1.5),
    ("Ctrl-K", "1.5999" + LEFT * 3 + "\x0b", "1.5", 3, 1.5),
    ("Ctrl-U", "991.5" + LEFT * 3 + "\x15", "1.5", 0, 1.5),
    ("Ctrl-W", "1.5 99\x17", "1.5 ", 4, 1.5),
    ("Ctrl-W over blanks too", "2 1.5  \x17", "2 ", 2, 2.0),
    ("Ctrl-W within a word", "2 1.599" + LEFT + LEFT + "\x17", "2 99", 2, 2.0),
    ("Left over a character of two bytes", "1.\u00e9" + LEFT + "5", "1.5\u00e9", 3, 1.5),
    ("Backspace over a character of four bytes", "1.5\U0001f600\x7f", "1.5", 3, 1.5),
    ("Left over a wide character", "1.\U0001f600" + LEFT + "5", "1.5\U0001f600", 3, 1.5),
    ("a bidi control shows as ?", "1.5\u202e", "1.5?", 4, 1.5),
    ("a zero-width space shows as ?", "1.\u200b5", "1.?5", 4, 1.0),
    ("a C1 control shows as ?", "1.5\u009b", "1.5?", 4, 1.5),
    ("a function key edits nothing", "1.5\x1b[15~\x1bOP", "1.5", 3, 1.5),
    ("Alt and a key edit nothing", "1.5\x1bx", "1.5", 3, 1.5),
]


def columns(text):
    """Columns a terminal gives text: two for wide characters, none for
    combining ones."""
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class ScreenLine:
    """The line the cursor is on, as a terminal shows what is written to
    it: characters, carriage return, newline (a new line), and the few
    control sequences a line editor needs: erase to the end of the line,
    the cursor forward, colours (no change to the text)."""
    SEQUENCE = re.compile(r"\x1b\[([0-9;]*)([@-~])")

    def __init__(self):
        self.cells, self.column = [], 0

    def feed(self, text):
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                match = self.SEQUENCE.match(text, i)
                if match is None:
                    raise AssertionError(f"not a control sequence: {text[i:i + 10]!r}")
                number = int(match.group(1) or "1") if match.group(2) == "C" else 0
                if match.group(2) == "K":
                    del self.cells[self.column:]
                elif match.group(2) == "C":
                    self.column += number
                elif match.group(2) != "m":
                    raise AssertionError(f"unexpected control sequence {match.group(0)!r}")
                i = match.end()
                continue
            if c == "\r":
                self.column = 0
            elif c == "\n":
                self.cells, self.column = [], 0
            elif c >= " ":
                width = columns(c)
                while len(self.cells) < self.column + width:
                    self.cells.append(" ")
                self.cells[self.column] = c
                if width == 2:
                    self.cells[self.column + 1] = ""
                self.column += width
            i += 1

    def text(self):
        return "".join(self.cells)


def screen_after(output, since):
    line = ScreenLine()
    line.feed(output[since:].decode("utf-8", "replace"))
    return line


class LineEditing(unittest.TestCase):
    def expect_screen(self, s, since, shown, cursor, prompt=SEPARATION):
        """Waits until the line shows prompt and shown, with the cursor at
        character cursor of shown."""
        want = (prompt + shown, columns(prompt + shown[:cursor]))
        deadline = time.monotonic() + SCREEN_WAIT
        while True:
            line = screen_after(s.output, since)
            if (line.text(), line.column) == want:
                return
            if time.monotonic() > deadline:
                self.fail(f"screen {(line.text(), line.column)!r}, expected {want!r}")
            s.pump(0.01)

    def separation_prompt(self, s):
        """Starts an A pass; returns where its prompt begins."""
        mark = len(s.output)
        s.send(b"a")
        s.read_until(PIN_SEPARATION_PROMPT, since=mark)
        return s.output.index(PIN_SEPARATION_PROMPT, mark)

    def finish_pass(self, s, since, separation):
        s.send(b"\r")
        s.read_until(b"Angle = %.4f deg\r\n" % opening_for(separation), since=since)
        s.read_until(KEY_PROMPT, since=since)
        s.wait_for_key_mode()

    def test_edits(self):
        s = Session()
        s.to_first_menu()
        for name, keys, shown, cursor, separation in EDITS:
            with self.subTest(edit=name):
                since = self.separation_prompt(s)
                s.send(keys.encode())
                self.expect_screen(s, since, shown, cursor)
                self.finish_pass(s, since, separation)
        self.quit_and_check(s)

    def test_ctrl_d_on_an_empty_line_is_enter(self):
        s = Session()
        s.to_first_menu()
        since = self.separation_prompt(s)
        s.send(b"\x04")
        s.read_until(b"Angle = %.4f deg\r\n" % opening_for(1.0), since=since)  # the default
        s.read_until(KEY_PROMPT, since=since)
        s.wait_for_key_mode()
        self.quit_and_check(s)

    def test_up_and_down_through_the_lines_typed_at_the_prompt(self):
        s = Session()
        s.to_first_menu()
        for typed in ["1.5", "2", "2"]:  # a line typed again just after itself is kept once
            since = self.separation_prompt(s)
            s.send(typed.encode())
            self.finish_pass(s, since, float(typed))
        since = self.separation_prompt(s)
        steps = [  # keys, the line then shown
            (UP, "2"), (UP, "1.5"), (UP, "1.5"), (DOWN, "2"), (DOWN, ""), (DOWN, ""),
            ("0.", "0."), ("\x10", "2"), ("\x0e", "0."), ("5", "0.5"),
        ]
        for keys, shown in steps:
            s.send(keys.encode())
            self.expect_screen(s, since, shown, len(shown))
        self.finish_pass(s, since, 0.5)
        # A line recalled and changed is typed anew; the lines kept stay.
        since = self.separation_prompt(s)
        s.send((UP + UP).encode())
        self.expect_screen(s, since, "2", 1)
        s.send(b"\x7f1.4")
        self.expect_screen(s, since, "1.4", 3)
        self.finish_pass(s, since, 1.4)
        since = self.separation_prompt(s)
        for keys, shown in [(UP, "1.4"), (UP, "0.5"), (UP, "2"), (UP, "1.5")]:
            s.send(keys.encode())
            self.expect_screen(s, since, shown, len(shown))
        self.finish_pass(s, since, 1.5)

        # The angle prompt keeps lines of its own.
        mark = len(s.output)
        s.send(b"d")
        s.read_until(ANGLE_PROMPT.encode(), since=mark)
        since = s.output.index(ANGLE_PROMPT.encode(), mark)
        s.send(UP.encode())
        time.sleep(0.1)
        self.expect_screen(s, since, "", 0, prompt=ANGLE_PROMPT)
        s.send(b"45\r")
        r, d, s0 = 3.0, 0.25, 0.22
        closed = math.asin((d + s0) / (2 * r)) * K
        separation = 2 * r * math.sin((45 + closed) / K) - d
        s.read_until(b"Pin separation = %.4f in\r\n" % separation, since=since)
        s.read_until(KEY_PROMPT, since=since)
        s.wait_for_key_mode()
        self.quit_and_check(s)

    def test_a_line_longer_than_the_screen_is_wide(self):
        # 40 columns leave 15 for the line after the prompt's 24, and the
        # last column free: the line scrolls sideways about the cursor.
        s = Session()
        fcntl.ioctl(s.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))
        # The size is the test's, not the program's: the settings found before
        # the start, with this size (the program may be in key mode by now).
        s.initial_stty = re.sub(rb"rows \d+; columns \d+", b"rows 24; columns 40", s.initial_stty)
        s.to_first_menu()
        room = 40 - 1 - len(SEPARATION)
        line = "1.5" + "0" * 40
        since = self.separation_prompt(s)
        s.send(line.encode())
        self.expect_screen(s, since, line[-room:], room)
        s.send(b"\x01")
        self.expect_screen(s, since, line[:room], 0)
        s.send(b"\x05" + LEFT.encode() * 20)  # past the start of what was shown
        start = len(line) - 20
        self.expect_screen(s, since, line[start:start + room], 0)
        s.send(b"\x01" + b"\x1b[3~")  # the first character deleted
        self.expect_screen(s, since, line[1:room + 1], 0)
        self.finish_pass(s, since, 0.5)
        self.quit_and_check(s)

    def test_ways_out_of_an_edited_prompt(self):
        # The interrupt key and the signals that end the run put the
        # terminal back as it was found, as at the menu.
        for way_out, status in [(b"\x03", -signal.SIGINT), (signal.SIGTERM, -signal.SIGTERM),
                                (signal.SIGHUP, -signal.SIGHUP),
                                (signal.SIGQUIT, -signal.SIGQUIT)]:
            with self.subTest(way_out=str(way_out)):
                s = Session()
                s.to_first_menu()
                since = self.separation_prompt(s)
                s.send(b"1.5" + LEFT.encode())
                self.expect_screen(s, since, "1.5", 2)
                if isinstance(way_out, bytes):
                    s.send(way_out)
                else:
                    s.signal(way_out)
                ended, settings = s.finish()
                self.assertEqual(ended, status)
                self.assertEqual(settings, s.initial)
                self.assertEqual(s.final_stty, s.initial_stty)
                self.assertTrue(s.output.endswith(RESET_COLOURS), s.output[-40:])

    def test_a_stop_at_an_edited_prompt(self):
        # The terminal as it was found while stopped; after the continue,
        # the prompt and the line with the cursor where it was.
        s = Session()
        s.to_first_menu()
        since = self.separation_prompt(s)
        s.send(b"1.5" + LEFT.encode())
        self.expect_screen(s, since, "1.5", 2)
        for stop in [b"\x1a", signal.SIGTSTP, signal.SIGSTOP]:
            with self.subTest(stop=str(stop)):
                if isinstance(stop, bytes):
                    s.send(stop)
                else:
                    s.signal(stop)
                self.assertEqual(s.report(), "stopped")
                if stop != signal.SIGSTOP:
                    self.assertEqual(termios.tcgetattr(s.slave), s.initial)
                termios.tcsetattr(s.slave, termios.TCSANOW, s.initial)  # as a shell does
                mark = len(s.output)
                s.signal(signal.SIGCONT)
                s.read_until(PIN_SEPARATION_PROMPT, since=mark)
                self.expect_screen(s, mark, "1.5", 2)
        s.send(b"2")
        self.expect_screen(s, since, "1.25", 3)
        self.finish_pass(s, since, 1.25)
        self.quit_and_check(s)

    def test_a_terminal_that_hangs_up_at_an_edited_prompt(self):
        # With SIGHUP ignored the program lives on to see the terminal gone:
        # one line on standard error, status 1.
        master, slave = os.openpty()

        def controlling_terminal_and_no_hang_up_signal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        env = dict(os.environ, ALSA_CONFIG_PATH=QUIET_ALSA, TERM="xterm")
        process = subprocess.Popen([terminal_test.PROGRAM], stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, env=env,
                                   preexec_fn=controlling_terminal_and_no_hang_up_signal)
        os.close(slave)
        shown = b""
        while not shown.endswith(KEY_PROMPT):
            if shown.endswith(b"] ? "):
                os.write(master, b"\r")
            shown += os.read(master, 4096)
        time.sleep(0.1)
        os.write(master, b"a1.5")
        while not shown.endswith(PIN_SEPARATION_PROMPT + b"1.5"):
            shown += os.read(master, 4096)
        os.close(master)
        _, error = process.communicate(timeout=10)
        self.assertEqual((process.returncode, error.decode()),
                         (1, "protractor: cannot read standard input: "
                          + os.strerror(errno.EIO) + "\n"))

    def test_a_decimal_comma_is_said_and_asked_again(self):
        s = Session()
        s.to_first_menu()
        since = self.separation_prompt(s)
        s.send(b"1,5\r")
        said = b"1,5 read as 1; write 1.5\r\n" + PIN_SEPARATION_PROMPT
        s.read_until(said, since=since)
        again = s.output.index(said, since) + len(said) - len(PIN_SEPARATION_PROMPT)
        # The line comes back with Up, to be put right.
        s.send(UP.encode())
        self.expect_screen(s, again, "1,5", 3)
        s.send(b"\x7f\x7f.5")
        self.expect_screen(s, again, "1.5", 3)
        self.finish_pass(s, again, 1.5)
        self.quit_and_check(s)

    def quit_and_check(self, s):
        s.send(b"q")
        status, settings = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(settings, s.initial)
        self.assertEqual(s.final_stty, s.initial_stty)
        self.assertTrue(s.output.endswith(b"\r\n" + RESET_COLOURS), s.output[-40:])


if __name__ == "__main__":
    terminal_test.PROGRAM = sys.argv.pop(1)
    unittest.main()
