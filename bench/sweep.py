#!/usr/bin/env python3
"""How the cost grows: intstats, the same program reading with `std::cin >>`,
an empty C program and, when installed, GNU datamash and mawk, on seeded
random 32-bit numbers from 1 to 100,000,000 (a factor of 10 a step), side
by side at each size. Every size is timed the way the start-up benchmark
times (bench/startup.py): posix_spawn, standard input a file, output to
/dev/null, alternating runs after warm-up, so that the picture is true
where start-up is all the cost as much as where the numbers are. The
fastest run of each is reported, since noise only ever adds time. Prints
the table of every size, and the rows the README shows, and plots seconds
against count on log-log axes to an SVG with gnuplot."""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import figures
import machine
from launcher import spawn_times
from startup import add_program_arguments, programs_for


# The rows the README shows: start-up alone, where the numbers begin to
# count, and where they are all the cost.
README_COUNTS = (1, 1_000, 100_000, 10_000_000, 100_000_000)


def runs_at(count):
    """Many runs where a run is short, a few where it takes seconds."""
    return 200 if count <= 10_000 else 21 if count <= 1_000_000 else 5 if count <= 10_000_000 else 3


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    add_program_arguments(parser)
    parser.add_argument("--svg", required=True, help="where the plot goes (bench/update_docs.py copies it "
                                                     "into the docs)")
    parser.add_argument("--largest", type=int, default=100_000_000)
    parser.add_argument("--seed", type=int, default=20261212)
    options = parser.parse_args()
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        sys.exit("gnuplot is needed for the plot (Debian: apt-get install gnuplot-nox)")

    rows = []
    names = None
    with tempfile.TemporaryDirectory() as folder:
        count = 1
        while count <= options.largest:
            programs = programs_for(count, folder, options, options.seed)
            names = [name for name, _, _ in programs]
            runs = runs_at(count)
            times, _ = spawn_times(options.spawn_timer, programs, runs, min(20, max(1, runs // 10)))
            rows.append((count, [times[name].fastest for name in names]))
            print(f"{count}: " + ", ".join(f"{name} {times[name].fastest:.4f} s" for name in names),
                  file=sys.stderr)
            for path in {path for _, path, _ in programs}:
                os.remove(path)
            count *= 10

        ours = names.index("intstats")
        others = [i for i in range(len(names)) if i != ours and names[i] != "empty C program"]
        header = (["count"] + [f"{name}, s" for name in names]
                  + [f"{names[i]} / intstats" for i in others])
        table_rows = [[f"{count:,}"] + [f"{m:.4f}" for m in fastest]
                      + [f"{fastest[i] / fastest[ours]:.2f}x" for i in others] for count, fastest in rows]
        method = (f"Fastest seconds from start to exit, `posix_spawn`, standard input a file, output to "
                  f"`/dev/null`, the programs taking turns: {runs_at(1)} runs a size up to 10,000 numbers, "
                  f"{runs_at(1_000_000)} up to a million, {runs_at(10_000_000)} and {runs_at(100_000_000)} for "
                  f"ten and a hundred million.")
        figures.publish(options, "sweep", [method, ""] + figures.table(header, table_rows))
        summary = [row for (count, _), row in zip(rows, table_rows) if count in README_COUNTS]
        figures.publish(options, "sweep-summary", [method, ""] + figures.table(header, summary))

        os.makedirs(os.path.dirname(os.path.abspath(options.svg)), exist_ok=True)
        data = os.path.join(folder, "sweep.dat")
        sys.stdout.flush()
        with open(data, "w") as out:
            for count, fastest in rows:
                out.write(f"{count} " + " ".join(f"{m:.6f}" for m in fastest) + "\n")
        plots = ", ".join(f"'{data}' using 1:{i + 2} with linespoints lw 2 pt 7 title '{name}'"
                          for i, name in enumerate(names))
        # The picture names what it was measured on, as the tables do.
        subtitle = (f"{machine.cpu_name()}, {figures.compiler_name(options.compiler)}, "
                    f"{datetime.date.today().isoformat()}").replace('"', "'")
        script = f"""
set terminal svg size 720,480 dynamic noenhanced font 'sans,13' background '#ffffff'
set output '{options.svg}'
set title "seconds against count: random 32-bit numbers, fastest of runs\\n{subtitle}"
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
