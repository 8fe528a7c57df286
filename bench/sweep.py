#!/usr/bin/env python3
"""How the cost grows: intstats, the same program reading with `std::cin >>`
and, when installed, GNU datamash, on seeded random 32-bit numbers from
1,000 to 100,000,000 (a factor of 10 a step), side by side at each size,
the median of several alternating runs each. Writes a table to standard
output and plots seconds against count on log-log axes to an SVG with
gnuplot."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import machine


def seconds_of(command, path):
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        status = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--intstats", required=True)
    parser.add_argument("--iostream", required=True, help="the std::cin build")
    parser.add_argument("--make-input", required=True, help="the input generator")
    parser.add_argument("--svg", required=True, help="where the plot goes")
    parser.add_argument("--largest", type=int, default=100_000_000)
    parser.add_argument("--rounds", type=int, default=5, help="runs a size, fewer for the two largest")
    parser.add_argument("--seed", type=int, default=20261212)
    options = parser.parse_args()
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        sys.exit("gnuplot is needed for the plot (Debian: apt-get install gnuplot-nox)")
    datamash = shutil.which("datamash")

    names = ["intstats", "std::cin >>"] + (["datamash"] if datamash else [])
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        count = 1000
        while count <= options.largest:
            numbers = os.path.join(folder, "numbers.txt")
            column = os.path.join(folder, "column.txt")
            subprocess.run([options.make_input, str(count), "10", str(options.seed), numbers], check=True)
            programs = {"intstats": ([options.intstats], numbers), "std::cin >>": ([options.iostream], numbers)}
            if datamash:
                subprocess.run([options.make_input, str(count), "1", str(options.seed), column], check=True)
                programs["datamash"] = ([datamash, "min", "1", "max", "1", "sum", "1", "mean", "1"], column)
            rounds = options.rounds if count < options.largest // 10 else 3
            times = {name: [] for name in names}
            for command, path in programs.values():  # warm the page cache
                seconds_of(command, path)
            for _ in range(rounds):
                for name, (command, path) in programs.items():
                    times[name].append(seconds_of(command, path))
            rows.append((count, [statistics.median(times[name]) for name in names]))
            print(f"{count}: " + ", ".join(f"{name} {statistics.median(times[name]):.4f} s" for name in names),
                  file=sys.stderr)
            count *= 10

        print(f"machine: {machine.describe()}; median seconds")
        print()
        print("| count | " + " | ".join(names) + " | " + " | ".join(f"{n} / intstats" for n in names[1:]) + " |")
        print("|---" * (2 * len(names)) + "|")
        for count, medians in rows:
            ratios = [m / medians[0] for m in medians[1:]]
            print(f"| {count:,} | " + " | ".join(f"{m:.4f}" for m in medians) + " | "
                  + " | ".join(f"{r:.1f}x" for r in ratios) + " |")

        data = os.path.join(folder, "sweep.dat")
        sys.stdout.flush()
        with open(data, "w") as out:
            for count, medians in rows:
                out.write(f"{count} " + " ".join(f"{m:.6f}" for m in medians) + "\n")
        plots = ", ".join(f"'{data}' using 1:{i + 2} with linespoints lw 2 pt 7 title '{name}'"
                          for i, name in enumerate(names))
        script = f"""
set terminal svg size 720,480 dynamic noenhanced font 'sans,13' background '#ffffff'
set output '{options.svg}'
set title 'seconds against count: random 32-bit numbers, median of runs'
set logscale xy
set autoscale xfix
set format x '%.0s%c'
set format y '%g'
set xlabel 'numbers'
set ylabel 'seconds'
set key top left
set grid
plot {plots}
"""
        subprocess.run([gnuplot], input=script.encode(), check=True)
        print(f"\nplot written to {options.svg}")


if __name__ == "__main__":
    main()
