#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Stands in for a job-control shell: takes the terminal on standard input
as its controlling terminal, runs the program as the foreground job in a
process group of its own, and reports on the file descriptor given first
the program's pid, "stopped" at each stop, and finally its wait status.

Lines on the second file descriptor are shell commands: "bg" takes the
terminal back and continues the job in the background, "fg" gives the
terminal to the job and continues it, "take" only takes the terminal back. The third and fourth arguments list
signal numbers (comma-separated, or "-") that the program starts with
ignored, as a parent such as nohup leaves them, and blocked. The fifth is
"fg" for a job started in the foreground, "bg" for one started with &."""
import fcntl
import os
import resource
import signal
import sys
import termios
import threading

# Python ignores these itself; a shell's job starts with them at default.
PYTHON_IGNORED = [signal.SIGPIPE, signal.SIGXFSZ]


def run_child(program, ignored, blocked, foreground):
    os.setpgid(0, 0)
    if foreground:
        os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    for number in PYTHON_IGNORED:
        signal.signal(number, signal.SIG_DFL)
    for number in ignored:
        signal.signal(number, signal.SIG_IGN)
    # Signals that dump core leave no file behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    signal.pthread_sigmask(signal.SIG_BLOCK, blocked)  # kept across exec
    os.execv(program[0], program)


def obey(commands, pid):
    for line in commands:
        command = line.strip()
        if command == "fg":
            os.tcsetpgrp(0, pid)
        elif command == "bg":
            os.tcsetpgrp(0, os.getpgrp())
        elif command == "take":
            os.tcsetpgrp(0, os.getpgrp())
            continue  # the job runs on, without the terminal
        else:
            continue
        os.killpg(pid, signal.SIGCONT)


def main():
    report, commands = int(sys.argv[1]), int(sys.argv[2])
    ignored, blocked = ([] if text == "-" else [int(n) for n in text.split(",")]
                        for text in sys.argv[3:5])
    foreground = sys.argv[5] == "fg"
    program = sys.argv[6:]
    for fd in (report, commands):
        os.set_inheritable(fd, False)  # not the program's business
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    # Taking the terminal back from the job, as a shell does.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    pid = os.fork()
    if pid == 0:
        run_child(program, ignored, blocked, foreground)
    try:
        os.setpgid(pid, pid)
    except PermissionError:
        pass  # the child got there first
    threading.Thread(target=obey, args=(os.fdopen(commands), pid), daemon=True).start()
    os.write(report, f"{pid}\n".encode())
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.write(report, b"stopped\n")
            continue
        os.write(report, f"{status}\n".encode())
        return


if __name__ == "__main__":
    main()
