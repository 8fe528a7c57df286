#!/usr/bin/env python3
"""Start-up: how long each program takes from start to exit on few numbers,
where starting the process is most of the work. Each program is started
with posix_spawn (standard input from a file, output to /dev/null) by
bench/spawn_timer, alternately, a few hundred times after warm-up runs;
the fastest and the median are reported, with the ratio of the fastest to
an empty C program's.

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
import sys
import tempfile

import machine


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


def spawn_times(timer, programs, runs, warmup):
    """{name: (fastest µs, median µs)} from one alternating run of spawn_timer."""
    command = [timer, str(runs), str(warmup)]
    for name, path, program in programs:
        command += ["--", name, path, *program]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    times = {}
    for line in output.splitlines():
        name, fastest, median = line.rsplit(" ", 2)
        times[name] = (float(fastest), float(median))
    return times


def add_program_arguments(parser):
    """The programs and tools that programs_for and spawn_times need."""
    parser.add_argument("--intstats", required=True)
    parser.add_argument("--iostream", required=True, help="the std::cin build")
    parser.add_argument("--empty", required=True, help="the empty C program")
    parser.add_argument("--spawn-timer", required=True)
    parser.add_argument("--make-input", required=True, help="the input generator")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    add_program_arguments(parser)
    parser.add_argument("--static-intstats", help="intstats linked statically")
    parser.add_argument("--counts", default="1,1000,10000")
    parser.add_argument("--runs", type=int, default=400)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--seed", type=int, default=20261212)
    options = parser.parse_args()

    print(f"machine: {machine.describe()}")
    print(f"start to exit, posix_spawn, standard input a file, output to /dev/null; "
          f"{options.runs} alternating runs after {options.warmup} warm-up runs; microseconds\n")
    with tempfile.TemporaryDirectory() as folder:
        for count in (int(c) for c in options.counts.split(",")):
            programs = programs_for(count, folder, options, options.seed)
            times = spawn_times(options.spawn_timer, programs, options.runs, options.warmup)
            empty = times["empty C program"][0]
            ours = times["intstats"][0]
            print(f"{count:,} numbers\n")
            print("| program | fastest µs | median µs | to the empty C program | to intstats |")
            print("|---|---|---|---|---|")
            for name, _, _ in programs:
                fastest, median = times[name]
                print(f"| {name} | {fastest:.0f} | {median:.0f} | {fastest / empty:.2f}x | {fastest / ours:.2f}x |")
            print()
            sys.stdout.flush()


if __name__ == "__main__":
    main()
