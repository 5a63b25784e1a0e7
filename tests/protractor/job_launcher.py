#!/usr/bin/env python3
"""Stands in for a job-control shell: takes the terminal on standard input
as its controlling terminal, runs the program as the foreground job in a
process group of its own, and reports on the file descriptor given first
the program's pid, "stopped" at each stop, and finally its wait status."""
import fcntl
import os
import signal
import sys
import termios


def main():
    report, program = int(sys.argv[1]), sys.argv[2:]
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execv(program[0], program)
    try:
        os.setpgid(pid, pid)
    except PermissionError:
        pass  # the child got there first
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
