#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures how often a continue is lost: the program waits at the key
prompt as the foreground job of a pseudo-terminal, and gets SIGTSTP, SIGCONT,
SIGTSTP, SIGCONT with the same delay between each. A trial is lost when the
program is stopped once the last continue has been sent: a stop that comes
after a continue can only be one that the program raised itself, and no
continue is left to end it. A lost trial is counted, continued again and the
next trial starts once the program is back at its key read.

    continue_harness.py PROGRAM [--trials N] [--delays 50,100,...]

prints one line per delay (in microseconds) with the trials lost. At the end
the program must still answer a key and quit with status 0, leaving the
terminal as it was found; the exit status says whether it did. The figures
of a program that can lose a continue depend on the machine and its load;
terminal_test.py asserts none lost in a shorter run of the same sequence,
and the suite's short run of this harness checks only that the program
comes through."""
import argparse
import os
import select
import sys
import threading
import time

import terminal_test
from terminal_test import Session, settle_after_continue, stop_continue_twice

DEFAULT_DELAYS = [50, 100, 150, 200, 250, 300]


class Drain:
    """Reads what the program writes and what the launcher reports, so that
    neither of them ever blocks on a full pipe."""

    def __init__(self, session):
        self.session, self.running = session, True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        s = self.session
        while self.running:
            ready, _, _ = select.select([s.master, s.reports], [], [], 0.05)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return
                if fd == s.reports:
                    s.report_text += data
            # Only the stops' reports pile up; the last line is the end's.
            lines = s.report_text.split(b"\n")
            s.report_text = b"\n".join(line for line in lines if line != b"stopped")

    def stop(self):
        self.running = False
        self.thread.join()


def pause():
    """Between looks at the program; the drain reads its output meanwhile."""
    time.sleep(0.0002)


def trial(pid, delay):
    stop_continue_twice(pid, delay)
    return settle_after_continue(pid, pause)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--trials", type=int, default=10000)
    parser.add_argument("--delays", default=",".join(map(str, DEFAULT_DELAYS)),
                        help="microseconds, comma-separated")
    args = parser.parse_args()
    terminal_test.PROGRAM = args.program
    delays = [int(d) for d in args.delays.split(",")]

    s = Session()
    s.to_first_menu()
    drain = Drain(s)
    settle_after_continue(s.pid, pause)
    for delay in delays:
        started = time.monotonic()
        lost = sum(trial(s.pid, delay / 1e6) for _ in range(args.trials))
        print(f"{delay:4d} us: {lost} of {args.trials} trials left stopped"
              f" ({time.monotonic() - started:.1f} s)", flush=True)
    drain.stop()

    # The program must come through: back in key mode, a wrong key
    # answered, q quits with the terminal as it was.
    s.wait_for_key_mode()
    mark = len(s.output)
    s.send(b"x")
    s.read_until(b"NOT A VALID OPTION", since=mark)
    s.read_until(terminal_test.KEY_PROMPT, since=mark)
    s.wait_for_key_mode()
    s.send(b"q")
    status, settings = s.finish()
    came_through = status == 0 and settings == s.initial
    print("the program " + ("came through" if came_through else
                            f"did not come through: status {status}, terminal "
                            + ("restored" if settings == s.initial else "changed")))
    return 0 if came_through else 1


if __name__ == "__main__":
    sys.exit(main())
