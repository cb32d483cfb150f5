#!/usr/bin/env python3
"""Times a command for bench/peers: runs it RUNS times and prints the median of the wall-clock
seconds, the median CPU seconds and the largest peak memory (KiB) of any run: the largest
process of the command's tree, as GNU time reads it (a child forked from this script would
count the script's own memory too).

    measure.py RUNS COMMAND [ARG...]

The command's own output goes to /dev/null; a run that fails stops the measurement with its
status and the end of its error output."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    walls, cpus, peak = [], [], 0
    for _ in range(runs):
        with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as memory:
            timed = ["/usr/bin/time", "-f", "%M", "-o", memory.name] + command
            start = time.perf_counter()
            child = subprocess.Popen(timed, stdout=subprocess.DEVNULL, stderr=errors)
            _, status, usage = os.wait4(child.pid, 0)
            walls.append(time.perf_counter() - start)
            code = os.waitstatus_to_exitcode(status)
            if code not in (0, 3):
                errors.seek(0)
                sys.stderr.write(errors.read().decode(errors="replace")[-800:])
                sys.exit(code or 1)
            cpus.append(usage.ru_utime + usage.ru_stime)
            peak = max(peak, int(memory.read().split()[-1]))
    print(f"{statistics.median(walls):.4f} {statistics.median(cpus):.4f} {peak}")


main()
