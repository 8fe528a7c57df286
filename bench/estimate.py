#!/usr/bin/env python3
"""An estimate of a kernel level's speed on a processor that is not at hand,
from the instructions it executes: the kernel runs once under qemu-user
(bench/kernel_trace.cpp), which logs every instruction it executes
(`-singlestep -d exec,nochain`); the instructions between the trace's two
marks, in the order they ran, go to llvm-mca, which models a core's
pipelines and counts the cycles they take. Branches cost what a predicted
branch does, and every load hits the first-level cache: the input is in
the cache, as in the kernel benchmark's 128 KiB rows.

  bench/estimate.py                # 64-bit ARM: portable and neon on Neoverse N1 and V1
  bench/estimate.py --check-x86    # the method checked on this x86-64 processor

Like the other benchmarks it prints markdown and, given --figures FOLDER,
writes the table there for bench/update_docs.py (arm-estimate.md,
estimate-check-x86.md).

The check runs the x86-64 levels that qemu can run (up to AVX2) under
`qemu-x86_64 -cpu max`, models them as Sapphire Rapids, and sets the
estimate beside the kernel benchmark's measurement on this processor, in
cycles at the clock it measures. Needs qemu-user, llvm-19 (llvm-mca-19,
llvm-objdump-19, llvm-nm-19), and for ARM g++-aarch64-linux-gnu."""

import argparse
import json
import os
import platform
import re
import subprocess
import sys
import tempfile

import figures
from kernel_table import fastest_runs

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
INPUTS = ("int32", "0-999")


def build(folder, toolchain):
    configure = ["cmake", "-S", ROOT, "-B", folder, "-DBUILD_TESTING=OFF", "-DINTSTATS_BUILD_BENCHMARK=ON",
                 "-DCMAKE_BUILD_TYPE=Release"]
    if toolchain:
        configure.append(f"--toolchain={os.path.join(ROOT, 'cmake', toolchain)}")
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", "kernel_trace", "-j", str(os.cpu_count() or 1)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "bench", "kernel_trace")


def disassembly(program, triple):
    """Each instruction's text by its address, without comments and with
    branch targets made plain numbers, which llvm-mca takes."""
    listing = subprocess.run(["llvm-objdump-19", "-d", "--no-show-raw-insn", program], check=True,
                             capture_output=True, text=True).stdout
    comment = r"\s*//.*$" if triple == "aarch64" else r"\s*#.*$"
    instructions = {}
    for line in listing.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\s+(.*)$", line)
        if not match:
            continue
        text = re.sub(comment, "", match.group(2)).strip()
        # A branch's target, printed as an address and a symbol: any offset will do.
        text = re.sub(r"0x[0-9a-f]+ <[^>]*>$", "0", text)
        instructions[int(match.group(1), 16)] = text
    return instructions


def mark(program, name):
    symbols = subprocess.run(["llvm-nm-19", program], check=True, capture_output=True, text=True).stdout
    return int(next(line.split()[0] for line in symbols.splitlines() if line.endswith(" " + name)), 16)


def trace(program, marks, emulator, level, kind, size):
    """The instructions executed between the marks (begin, end), in order."""
    begin, end = marks
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "exec.log")
        subprocess.run(emulator + ["-singlestep", "-d", "exec,nochain", "-D", log, program, level, kind, str(size)],
                       check=True, stdout=subprocess.DEVNULL)
        executed, inside = [], False
        with open(log) as lines:
            for line in lines:
                match = re.match(r"Trace \d+: 0x[0-9a-f]+ \[[0-9a-f]+/([0-9a-f]+)/", line)
                if not match:
                    continue
                address = int(match.group(1), 16)
                if address == begin:
                    inside = True
                elif address == end:
                    break
                elif inside:
                    executed.append(address)
    return executed


def cycles(instructions, triple, cpu):
    with tempfile.NamedTemporaryFile("w", suffix=".s") as listing:
        listing.write("\n".join(instructions) + "\n")
        listing.flush()
        report = subprocess.run(["llvm-mca-19", f"-mtriple={triple}", f"-mcpu={cpu}", "-iterations=1",
                                 "-json", listing.name], check=True, capture_output=True, text=True).stdout
    summary = json.loads(report)["CodeRegions"][0]["SummaryView"]
    return summary["TotalCycles"]


def estimate(program, emulator, levels, cpus, triple, size):
    text = disassembly(program, triple)
    marks = mark(program, "kernel_trace_begin"), mark(program, "kernel_trace_end")
    rows = []
    for kind in INPUTS:
        for level in levels:
            executed = trace(program, marks, emulator, level, kind, size)
            instructions = [text[address] for address in executed]
            rows.append((level, kind, len(instructions), {cpu: cycles(instructions, triple, cpu) for cpu in cpus}))
    return rows


def arm_table(rows, cpus, size):
    portable = {(kind, cpu): c for level, kind, _, per_cpu in rows if level == "portable"
                for cpu, c in per_cpu.items()}
    lines = [f"Estimated, not measured: each level traced under qemu-aarch64 on {size // 1024} KiB of input "
             "in the cache and modelled by llvm-mca 19 (no ARM processor ran it).", ""]
    header = ["level", "input", "instructions a byte"]
    for cpu in cpus:
        header += [f"{cpu} cycles a byte", f"{cpu} × portable"]
    table_rows = []
    for level, kind, count, per_cpu in rows:
        cells = [level, kind, f"{count / size:.2f}"]
        for cpu in cpus:
            cells += [f"{per_cpu[cpu] / size:.2f}", f"{portable[(kind, cpu)] / per_cpu[cpu]:.2f}"]
        table_rows.append(cells)
    return lines + figures.table(header, table_rows)


def measured_cycles_a_byte(benchmark, program, levels):
    """The kernel benchmark's fastest of five runs, in cycles a byte at the
    clock the processor runs at (the fastest of five measures by a chain of
    additions, a cycle each: a virtual machine's /proc/cpuinfo gives its
    nominal clock)."""
    megahertz = 1000 * max(float(subprocess.run([program, "--clock"], check=True, capture_output=True,
                                                text=True).stdout) for _ in range(5))
    runs = {}
    for _ in range(5):
        fastest_runs(benchmark, ["--benchmark_filter=/128KiB", "--benchmark_min_time=0.2"], runs)
    # A benchmark's name is level/input/size.
    best = {tuple(name.split("/")[:2]): megahertz * 1e6 / rate for name, (rate, _) in runs.items()
            if name.split("/")[0] in levels}
    return best, megahertz


def x86_check(rows, measured, megahertz, size):
    portable_estimate = {kind: per_cpu["sapphirerapids"] for level, kind, _, per_cpu in rows
                         if level == "portable"}
    lines = [f"Each level traced under qemu-x86_64 -cpu max on {size // 1024} KiB of input and modelled by "
             "llvm-mca 19 as Sapphire Rapids, beside the kernel benchmark on the same processor (128 KiB, "
             f"fastest of 5) in cycles at the {megahertz:.0f} MHz it measures.", ""]
    table_rows = []
    for level, kind, _, per_cpu in rows:
        estimated = per_cpu["sapphirerapids"] / size
        actual = measured[(level, kind)]
        estimated_gain = portable_estimate[kind] / per_cpu["sapphirerapids"]
        measured_gain = measured[("portable", kind)] / actual
        table_rows.append([level, kind, f"{estimated:.2f}", f"{actual:.2f}", f"{estimated / actual:.2f}",
                           f"{estimated_gain:.2f}", f"{measured_gain:.2f}",
                           f"{(estimated_gain / measured_gain - 1) * 100:+.0f}%"])
    return lines + figures.table(["level", "input", "estimated cycles a byte", "measured cycles a byte",
                                  "estimate ÷ measured", "estimated × portable", "measured × portable",
                                  "gain overstated by"], table_rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check-x86", action="store_true", help="check the method on this x86-64 processor")
    parser.add_argument("--bytes", type=int, default=16384, help="input bytes a trace")
    parser.add_argument("--build", default=None, help="the build folder (default build/estimate-ARCH)")
    figures.add_arguments(parser)
    arguments = parser.parse_args()
    if arguments.check_x86:
        if platform.machine() != "x86_64":
            sys.exit("estimate.py: --check-x86 runs on an x86-64 processor")
        levels = ("portable", "baseline", "avx2")
        program = build(arguments.build or os.path.join(ROOT, "build", "estimate-x86_64"), None)
        rows = estimate(program, ["qemu-x86_64", "-cpu", "max"], levels, ("sapphirerapids",), "x86_64",
                        arguments.bytes)
        benchmark = os.path.join(ROOT, "build", "default", "bench", "kernel_benchmark")
        if not os.path.exists(benchmark):
            sys.exit(f"estimate.py: {benchmark} is missing: cmake --build --preset default --target kernel_benchmark")
        measured, megahertz = measured_cycles_a_byte(benchmark, program, levels)
        figures.name_compiler(arguments, os.path.dirname(os.path.dirname(program)))
        figures.publish(arguments, "estimate-check-x86", x86_check(rows, measured, megahertz, arguments.bytes))
    else:
        cpus = ("neoverse-n1", "neoverse-v1")
        program = build(arguments.build or os.path.join(ROOT, "build", "estimate-aarch64"), "aarch64-linux-gnu.cmake")
        rows = estimate(program, ["qemu-aarch64"], ("portable", "neon"), cpus, "aarch64", arguments.bytes)
        figures.name_compiler(arguments, os.path.dirname(os.path.dirname(program)))
        figures.publish(arguments, "arm-estimate", arm_table(rows, cpus, arguments.bytes),
                        done="Traced and modelled")
    return 0


if __name__ == "__main__":
    sys.exit(main())
