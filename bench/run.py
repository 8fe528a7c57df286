#!/usr/bin/env python3
"""Measures intstats against the floor of the job, the same program reading
with `std::cin >>` (unsynchronised) and, when installed, GNU datamash, on the
same seeded input, from a file and through a pipe (`cat file |`).

bench/spawn_timer starts every run and takes its time, its user and system
time and its peak resident memory. The programs run alternately, round
after round; for each the fastest and the median run are reported, with
the median user and system time, the peak memory and the ratio of the
fastest to intstats', since noise on a shared machine only ever adds time.
The script stops if intstats and the `std::cin >>` build disagree, or if
intstats' peak exceeds 4 bytes a number plus 8 MiB. A last run times a count
of 2147483647 with no numbers behind it.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import figures
from launcher import output_of, spawn_times


def table(times, megabytes):
    ours = times["intstats"].fastest
    rows = [[name, f"{t.fastest:.3f}", f"{t.median:.3f}", f"{megabytes / t.fastest:.0f}", f"{t.user:.3f}",
             f"{t.system:.3f}", f"{t.peak_mib:.1f}", f"{t.fastest / ours:.2f}x"] for name, t in times.items()]
    return figures.table(["program", "fastest s", "median s", "MB/s, fastest", "user s", "system s",
                          "peak MiB", "to intstats"], rows)


def add_common_arguments(parser, rounds):
    """The arguments of every whole-program benchmark: the programs it times
    beside the floor, the launcher, the input it makes and the figures."""
    parser.add_argument("--intstats", required=True)
    parser.add_argument("--floor", required=True, help="the floor of the job")
    parser.add_argument("--spawn-timer", required=True, help="the launcher that times each run")
    parser.add_argument("--make-input", required=True, help="the input generator")
    parser.add_argument("--count", type=int, default=10_000_000)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--seed", type=int, default=20261211)
    figures.add_arguments(parser)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    add_common_arguments(parser, rounds=11)
    parser.add_argument("--iostream", required=True, help="the std::cin build")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        numbers = os.path.join(folder, "numbers.txt")
        column = os.path.join(folder, "column.txt")
        huge_count = os.path.join(folder, "huge_count.txt")
        subprocess.run([options.make_input, str(options.count), "10", str(options.seed), numbers], check=True)
        with open(huge_count, "w") as out:
            out.write("2147483647\n")

        programs = [("floor", numbers, [options.floor]),
                    ("intstats", numbers, [options.intstats]),
                    ("std::cin >>", numbers, [options.iostream])]
        datamash = shutil.which("datamash")
        if datamash:
            subprocess.run([options.make_input, str(options.count), "1", str(options.seed), column], check=True)
            programs.append(("datamash", column, [datamash, "min", "1", "max", "1", "sum", "1", "mean", "1"]))
        os.sync()

        ours = output_of([options.intstats], numbers)
        theirs = output_of([options.iostream], numbers)
        if ours != theirs:
            sys.exit(f"intstats and the std::cin build disagree:\n{ours!r}\n{theirs!r}")

        megabytes = os.path.getsize(numbers) / 1e6
        lines = [f"{options.count:,} random 32-bit numbers, ten to a line with the count first "
                 f"({megabytes:.1f} MB), one to a line for datamash; each program once to warm the "
                 f"page cache, then {options.rounds} alternating rounds."]
        launcher_peaks = []
        by_source = {}
        for through_pipe in (False, True):
            times, launcher_peak = spawn_times(options.spawn_timer, programs, options.rounds, 1, through_pipe)
            launcher_peaks.append(launcher_peak)
            by_source[through_pipe] = times
            lines += ["", "Through a pipe (`cat file |`):" if through_pipe else "From a file:", ""]
            lines += table(times, megabytes)

        huge, launcher_peak = spawn_times(options.spawn_timer, [("intstats", huge_count, [options.intstats])], 5, 1)
        launcher_peaks.append(launcher_peak)
        zeros = b"Minimum value: 0\nMaximum value: 0\nSum: 0\nAverage: 0\n"
        if not output_of([options.intstats], huge_count).endswith(zeros):
            sys.exit("a count of 2147483647 with no numbers: not the four zero lines")

    numbers_mib = 4 * options.count / 2**20
    file_peak, pipe_peak = (by_source[through_pipe]["intstats"].peak_mib for through_pipe in (False, True))
    peak = max(file_peak, pipe_peak)
    allowed = numbers_mib + 8
    lines += ["", f"intstats' peak memory is its {options.count:,} numbers' {numbers_mib:.1f} MiB plus "
                  f"{file_peak - numbers_mib:.1f} MiB from a file and plus {pipe_peak - numbers_mib:.1f} MiB "
                  f"through a pipe, whose reads are as large as the enlarged pipe. A count of 2147483647 with no "
                  f"numbers behind it: {huge['intstats'].fastest:.4f} s at best of 5 runs, peak "
                  f"{huge['intstats'].peak_mib:.1f} MiB, four zero lines. The launcher's own peak was "
                  f"{max(launcher_peaks):.1f} MiB: a figure no higher may be the launcher's rather than the "
                  f"program's."]
    figures.publish(options, "whole-program", lines)
    if peak > allowed:
        sys.exit(f"intstats' peak {peak:.1f} MiB exceeds 4 bytes a number plus 8 MiB, {allowed:.1f} MiB")


if __name__ == "__main__":
    main()
