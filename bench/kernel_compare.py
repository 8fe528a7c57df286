#!/usr/bin/env python3
"""Two builds of the kernel benchmark side by side: runs them in turn,
alternating, and prints the fastest run of each benchmark for each build
with the ratio of the two. GiB/s is 2^30 bytes a second. To compare a change with an earlier commit:

    git worktree add /tmp/before <commit>
    (cd /tmp/before && cmake --preset default && cmake --build --preset default --target kernel_benchmark)
    bench/kernel_compare.py --old /tmp/before/build/default/bench/kernel_benchmark \\
        --new build/default/bench/kernel_benchmark --filter '128KiB' --rounds 5
"""
import argparse
import json
import subprocess
import sys


def run(binary, filter_regex, min_time):
    completed = subprocess.run(
        [binary, f"--benchmark_filter={filter_regex}", "--benchmark_format=json",
         f"--benchmark_min_time={min_time}"],
        check=True, capture_output=True, text=True)
    found = {}
    for entry in json.loads(completed.stdout)["benchmarks"]:
        if entry.get("error_occurred"):
            continue
        found[entry["name"]] = (entry["bytes_per_second"], entry["ns/number"])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--old", required=True, help="the kernel benchmark built from the earlier commit")
    parser.add_argument("--new", required=True, help="the kernel benchmark built from this one")
    parser.add_argument("--filter", default="128KiB", help="which benchmarks, as --benchmark_filter takes it")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each build, alternating")
    parser.add_argument("--min-time", default="0.2", help="seconds each benchmark runs at least, each run")
    arguments = parser.parse_args()

    best = {"old": {}, "new": {}}
    for _ in range(arguments.rounds):
        for build in ("old", "new"):
            for name, (rate, per_number) in run(getattr(arguments, build), arguments.filter,
                                                arguments.min_time).items():
                if name not in best[build] or rate > best[build][name][0]:
                    best[build][name] = (rate, per_number)

    print(f"fastest of {arguments.rounds} alternating runs each")
    print(f"{'benchmark':<28} {'old GiB/s':>9} {'ns/number':>9} {'new GiB/s':>9} {'ns/number':>9} {'new/old':>8}")
    for name in best["new"]:
        shown = name.split("/min_time")[0]
        new_rate, new_per_number = best["new"][name]
        if name in best["old"]:
            old_rate, old_per_number = best["old"][name]
            print(f"{shown:<28} {old_rate / 2**30:9.2f} {old_per_number:9.3f} "
                  f"{new_rate / 2**30:9.2f} {new_per_number:9.3f} {new_rate / old_rate:7.2f}x")
        else:
            print(f"{shown:<28} {'':>9} {'':>9} {new_rate / 2**30:9.2f} {new_per_number:9.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
