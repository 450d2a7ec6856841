#!/usr/bin/env python3
"""Fresh processes against each other: runs two commands in alternating turns
and prints the median wall time and CPU time (user + system, the children's
rusage) of each, and the median of the turns' ratios, with the load average
before and after.

Usage: startup.py [--turns N] NAME 'COMMAND A' 'COMMAND B' [NAME 'A' 'B' ...]

Each command is split as the shell would split it and run without a shell
(so no shell's start-up is counted), its output thrown away; a command that
fails makes its row say so.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.monotonic()
    process = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = (time.monotonic() - start) * 1e3
    process.returncode = os.waitstatus_to_exitcode(status)
    return wall, (usage.ru_utime + usage.ru_stime) * 1e3, process.returncode == 0


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main(argv):
    turns = 15
    if len(argv) > 2 and argv[1] == "--turns":
        turns = max(5, int(argv[2]))
        argv = argv[2:]
    rows = argv[1:]
    if not rows or len(rows) % 3:
        print(__doc__, file=sys.stderr)
        return 2
    print(f"Load average before: {load_average()} ({os.cpu_count()} cores); {turns} alternated turns, medians")
    print(f"| {'what':<40} | {'A wall':>9} | {'A CPU':>9} | {'B wall':>9} | {'B CPU':>9} | {'A/B wall':>8} | {'A/B CPU':>8} |")
    print(f"|{'-' * 42}|{'-' * 11}|{'-' * 11}|{'-' * 11}|{'-' * 11}|{'-' * 10}|{'-' * 10}|")
    for i in range(0, len(rows), 3):
        name, a, b = rows[i:i + 3]
        run(a), run(b)  # warm the page cache
        times = {a: [], b: []}
        failed = False
        for turn in range(turns):
            for command in ((a, b) if turn % 2 == 0 else (b, a)):
                wall, cpu, ok = run(command)
                failed = failed or not ok
                times[command].append((wall, cpu))
        med = lambda command, k: statistics.median(t[k] for t in times[command])
        ratio = lambda k: statistics.median(x[k] / y[k] for x, y in zip(times[a], times[b]))
        print(f"| {name:<40} | {med(a, 0):7.1f}ms | {med(a, 1):7.1f}ms | {med(b, 0):7.1f}ms | {med(b, 1):7.1f}ms | "
              f"{ratio(0):7.2f}x | {ratio(1):7.2f}x |" + (" (a command failed)" if failed else ""))
    print(f"Load average after: {load_average()}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
