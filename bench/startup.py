#!/usr/bin/env python3
"""Start-up: how long each program takes from start to exit on few numbers,
where starting the process is most of the work. Each program is started
with posix_spawn (standard input from a file, output to /dev/null) by
bench/spawn_timer, alternately, a few hundred times after warm-up runs;
the fastest at each count is reported and, at the middle count, the
median, the ratio of the fastest to an empty C program's and the peak
resident memory.

The programs: an empty C program (`int main(void){return 0;}`), intstats,
where built intstats linked statically (as the Linux tarballs hold it), the
same dialogue reading with `std::cin >>`, and, where installed, GNU
datamash (min, max, sum, mean) and mawk (`{s+=$1} END{print s}`), the last
two on the same numbers one to a line.
"""

import argparse
import os
import shutil
import subprocess
import tempfile

import figures
from launcher import spawn_times


def programs_for(count, folder, options, seed):
    """(name, input path, command) for each program on `count` numbers."""
    numbers = os.path.join(folder, f"numbers-{count}.txt")
    column = os.path.join(folder, f"column-{count}.txt")
    subprocess.run([options.make_input, str(count), "10", str(seed), numbers], check=True)
    subprocess.run([options.make_input, str(count), "1", str(seed), column], check=True)
    programs = [("empty C program", numbers, [options.empty]),
                ("intstats", numbers, [options.intstats])]
    if getattr(options, "static_intstats", None):
        programs.append(("intstats, static", numbers, [options.static_intstats]))
    programs.append(("std::cin >>", numbers, [options.iostream]))
    datamash = shutil.which("datamash")
    if datamash:
        programs.append(("datamash", column, [datamash, "min", "1", "max", "1", "sum", "1", "mean", "1"]))
    mawk = shutil.which("mawk")
    if mawk:
        programs.append(("mawk", column, [mawk, "{s+=$1} END{print s}"]))
    return programs


def add_program_arguments(parser):
    """The programs and tools that programs_for and spawn_times need."""
    parser.add_argument("--intstats", required=True)
    parser.add_argument("--iostream", required=True, help="the std::cin build")
    parser.add_argument("--empty", required=True, help="the empty C program")
    parser.add_argument("--spawn-timer", required=True)
    parser.add_argument("--make-input", required=True, help="the input generator")
    figures.add_arguments(parser)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    add_program_arguments(parser)
    parser.add_argument("--static-intstats", help="intstats linked statically")
    parser.add_argument("--counts", default="1,1000,10000")
    parser.add_argument("--runs", type=int, default=400)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--seed", type=int, default=20261212)
    options = parser.parse_args()

    counts = [int(c) for c in options.counts.split(",")]
    middle = counts[len(counts) // 2]
    fastest = {}
    launcher_peak = 0
    with tempfile.TemporaryDirectory() as folder:
        for count in counts:
            programs = programs_for(count, folder, options, options.seed)
            fastest[count], peak = spawn_times(options.spawn_timer, programs, options.runs, options.warmup)
            launcher_peak = max(launcher_peak, peak)
            names = [name for name, _, _ in programs]
    empty = fastest[middle]["empty C program"].fastest
    rows = [[name] + [f"{fastest[count][name].fastest * 1e3:.3f}" for count in counts]
            + [f"{fastest[middle][name].median * 1e3:.3f}", f"{fastest[middle][name].fastest / empty:.2f}x",
               f"{fastest[middle][name].peak_mib:.1f}"] for name in names]
    header = (["program"] + [f"fastest ms, {count:,} {'number' if count == 1 else 'numbers'}" for count in counts]
              + [f"median ms, {middle:,}", f"to the empty C program, {middle:,}", f"peak MiB, {middle:,}"])
    lines = [f"Start to exit, `posix_spawn`, standard input a file, output to `/dev/null`; {options.runs} "
             f"alternating runs after {options.warmup} warm-up runs at each count.", ""]
    lines += figures.table(header, rows)
    lines += ["", f"The launcher's own peak was {launcher_peak:.1f} MiB: a figure no higher may be the "
                  f"launcher's rather than the program's."]
    figures.publish(options, "startup", lines)


if __name__ == "__main__":
    main()
