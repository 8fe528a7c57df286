#!/usr/bin/env python3
"""Two builds of the kernel benchmark side by side: runs them in turn,
alternating, and prints the fastest run of each benchmark for each build
with the ratio of the two, as a markdown table. GiB/s is 2^30 bytes a
second. To compare a change with an earlier commit:

    git worktree add ../intstats-before <commit>
    (cd ../intstats-before && cmake --preset default && cmake --build --preset default --target kernel_benchmark)
    bench/kernel_compare.py --old ../intstats-before/build/default/bench/kernel_benchmark \\
        --new build/default/bench/kernel_benchmark --filter '128KiB' --rounds 5
"""
import argparse
import os
import sys

import figures
from kernel_table import fastest_runs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--old", required=True, help="the kernel benchmark built from the earlier commit")
    parser.add_argument("--new", required=True, help="the kernel benchmark built from this one")
    parser.add_argument("--filter", default="128KiB", help="which benchmarks, as --benchmark_filter takes it")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each build, alternating")
    parser.add_argument("--min-time", default="0.2", help="seconds each benchmark runs at least, each run")
    figures.add_arguments(parser)
    arguments = parser.parse_args()
    # The new build's folder: bench/kernel_benchmark in it.
    figures.name_compiler(arguments, os.path.dirname(os.path.dirname(os.path.abspath(arguments.new))))

    best = {"old": {}, "new": {}}
    for _ in range(arguments.rounds):
        for build in ("old", "new"):
            fastest_runs(getattr(arguments, build),
                         [f"--benchmark_filter={arguments.filter}", f"--benchmark_min_time={arguments.min_time}"],
                         best[build])

    rows = []
    for name in best["new"]:
        shown = name.split("/min_time")[0]
        new_rate, new_per_number = best["new"][name]
        old_rate, old_per_number = best["old"].get(name, (None, None))
        old_cells = ["", ""] if old_rate is None else [f"{old_rate / 2**30:.2f}", f"{old_per_number:.3f}"]
        ratio = "" if old_rate is None else f"{new_rate / old_rate:.2f}x"
        rows.append([shown] + old_cells + [f"{new_rate / 2**30:.2f}", f"{new_per_number:.3f}", ratio])
    lines = [f"The fastest of {arguments.rounds} alternating runs of each build.", ""]
    lines += figures.table(["benchmark", "old GiB/s", "old ns/number", "new GiB/s", "new ns/number", "new/old"],
                           rows)
    figures.publish(arguments, "kernel-compare", lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
