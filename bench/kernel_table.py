#!/usr/bin/env python3
"""The kernel alone at each level: runs the kernel benchmark
(bench/kernel_benchmark.cpp) with its repetitions interleaved, so that the
machine's load falls on every level alike, and prints the fastest
repetition of each as a markdown table: GiB/s (2^30 bytes a second) and
nanoseconds a number, random 32-bit numbers, small ones (0 to 999) and the
two mixed number by number, in a buffer of one read (in the cache), in
one of 110 MiB (from memory) and in a short list of 1 KiB.
Levels this processor lacks are left out."""

import argparse
import json
import subprocess
import sys

import figures
import levels

COLUMNS = [("int32/128KiB", "random int32, 128 KiB"), ("int32/110MB", "random int32, 110 MiB"),
           ("0-999/128KiB", "0-999, 128 KiB"), ("0-999/110MB", "0-999, 110 MiB"),
           ("mixed/128KiB", "mixed, 128 KiB"), ("mixed/110MB", "mixed, 110 MiB"),
           ("int32/1KiB", "random int32, 1 KiB"), ("0-999/1KiB", "0-999, 1 KiB")]


def fastest_runs(benchmark, options, best=None):
    """Runs the kernel benchmark with `options` and keeps in `best`, {name:
    (bytes a second, ns a number)}, the fastest run of each benchmark over
    this run and those before it; returns `best`. Skipped benchmarks (a
    level this processor lacks) and the repetitions' aggregates are left out."""
    best = {} if best is None else best
    report = subprocess.run([benchmark, "--benchmark_format=json", *options], check=True, capture_output=True,
                            text=True).stdout
    for entry in json.loads(report)["benchmarks"]:
        if entry.get("error_occurred") or entry.get("run_type", "iteration") != "iteration":
            continue
        name = entry["name"]
        if name not in best or entry["bytes_per_second"] > best[name][0]:
            best[name] = (entry["bytes_per_second"], entry["ns/number"])
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--benchmark", required=True, help="the kernel benchmark's executable")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default=".", help="which benchmarks, as --benchmark_filter takes it")
    figures.add_arguments(parser)
    options = parser.parse_args()

    runs = fastest_runs(options.benchmark, [f"--benchmark_repetitions={options.repetitions}",
                                            "--benchmark_enable_random_interleaving=true",
                                            f"--benchmark_filter={options.filter}"])
    # A benchmark's name is level/shape/size.
    best = {(name.split("/")[0], "/".join(name.split("/")[1:3])): run for name, run in runs.items()}
    if not best:
        sys.exit("the kernel benchmark measured nothing")
    # The byte loop, then the levels slowest first, as levels.def lists them.
    order = ["byte_loop"] + [level.name for level in levels.levels()]
    measured = {level for level, _ in best}
    shown = [level for level in order if level in measured] + sorted(measured - set(order))
    rows = []
    for level in shown:
        cells = []
        for key, _ in COLUMNS:
            rate, per_number = best.get((level, key), (None, None))
            cells.append("-" if rate is None else f"{rate / 2**30:.2f} ({per_number:.1f})")
        rows.append([level] + cells)
    lines = [f"The fastest of {options.repetitions} interleaved repetitions of each, "
             f"in GiB/s (2^30 bytes a second) and, in brackets, nanoseconds a number. `byte_loop` is the "
             f"token loop the vector levels fall back on.", ""]
    lines += figures.table(["level"] + [title for _, title in COLUMNS], rows)
    figures.publish(options, "kernel", lines)


if __name__ == "__main__":
    main()
