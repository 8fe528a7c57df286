#!/usr/bin/env python3
"""Measures intstats against the floor of the job, the same program reading
with `std::cin >>` (unsynchronised) and, when installed, GNU datamash, on the
same seeded input, from a file and through a pipe (`cat file |`).

The programs run alternately, round after round. For each the fastest and
the median run are reported, with user and system time, peak resident
memory and the ratios to intstats; the ratios are judged on the fastest
runs, since noise on a shared machine only ever adds time. A last run times
a count of 2147483647 with no numbers behind it.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import machine


def run(command, input_path, through_pipe, env=None):
    """Runs command on input_path, from the file itself or through `cat`, and
    returns (seconds, peak resident KiB, standard output, user s, system s).
    The command gets `env` for its environment, or this one's."""
    with open(input_path, "rb") as stdin, tempfile.TemporaryFile() as stdout:
        start = time.perf_counter()
        cat = None
        if through_pipe:
            cat = subprocess.Popen(["cat"], stdin=stdin, stdout=subprocess.PIPE)
            process = subprocess.Popen(command, stdin=cat.stdout, stdout=stdout, env=env)
            cat.stdout.close()
        else:
            process = subprocess.Popen(command, stdin=stdin, stdout=stdout, env=env)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        if cat:
            cat.wait()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{command[0]} failed with status {os.waitstatus_to_exitcode(status)}")
        stdout.seek(0)
        return seconds, usage.ru_maxrss, stdout.read(), usage.ru_utime, usage.ru_stime


def measure(programs, rounds, through_pipe):
    runs = {name: [] for name in programs}
    for command, path in programs.values():  # warm the page cache
        run(command, path, through_pipe)
    for _ in range(rounds):
        for name, (command, path) in programs.items():
            runs[name].append(run(command, path, through_pipe))
    return runs


def table(runs, megabytes, title):
    print(f"\n{title}\n")
    print("| program | fastest s | median s | MB/s (fastest) | user s | system s | peak RSS MiB "
          "| to intstats (fastest) |")
    print("|---|---|---|---|---|---|---|---|")
    ours = min(r[0] for r in runs["intstats"])
    for name, results in runs.items():
        fastest = min(r[0] for r in results)
        median = statistics.median(r[0] for r in results)
        user = statistics.median(r[3] for r in results)
        system = statistics.median(r[4] for r in results)
        peak = max(r[1] for r in results) / 1024
        print(f"| {name} | {fastest:.3f} | {median:.3f} | {megabytes / fastest:.0f} | {user:.3f} "
              f"| {system:.3f} | {peak:.1f} | {fastest / ours:.2f}x |")


def add_common_arguments(parser, rounds):
    """The arguments of every whole-program benchmark: the programs it times
    beside the floor, and the input it makes."""
    parser.add_argument("--intstats", required=True)
    parser.add_argument("--floor", required=True, help="the floor of the job")
    parser.add_argument("--make-input", required=True, help="the input generator")
    parser.add_argument("--count", type=int, default=10_000_000)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--seed", type=int, default=20261211)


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

        programs = {"floor": ([options.floor], numbers),
                    "intstats": ([options.intstats], numbers),
                    "std::cin >>": ([options.iostream], numbers)}
        datamash = shutil.which("datamash")
        if datamash:
            subprocess.run([options.make_input, str(options.count), "1", str(options.seed), column], check=True)
            programs["datamash"] = ([datamash, "min", "1", "max", "1", "sum", "1", "mean", "1"], column)
        os.sync()

        megabytes = os.path.getsize(numbers) / 1e6
        print(f"{options.count} random 32-bit numbers, ten to a line: {megabytes:.1f} MB; "
              f"{options.rounds} alternating rounds")
        print(f"machine: {machine.describe()}")
        for through_pipe in (False, True):
            runs = measure(programs, options.rounds, through_pipe)
            ours = runs["intstats"][-1][2]
            theirs = runs["std::cin >>"][-1][2]
            if ours != theirs:
                sys.exit(f"intstats and the std::cin build disagree:\n{ours!r}\n{theirs!r}")
            table(runs, megabytes, "through a pipe (cat file |)" if through_pipe else "from a file")
            if not through_pipe:
                peak = max(r[1] for r in runs["intstats"]) / 1024
                allowed = 4 * options.count / 2**20 + 8
                print(f"\nintstats peak RSS {peak:.1f} MiB; 4 bytes a number plus 8 MiB is {allowed:.1f} MiB")

        seconds, peak, output, _, _ = run([options.intstats], huge_count, False)
        zeros = b"Minimum value: 0\nMaximum value: 0\nSum: 0\nAverage: 0\n"
        verdict = "four zero lines" if output.endswith(zeros) else f"unexpected output {output!r}"
        print(f"\ncount 2147483647 with no numbers: {seconds:.3f} s, peak RSS {peak / 1024:.1f} MiB, {verdict}")


if __name__ == "__main__":
    main()
