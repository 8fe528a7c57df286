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

The check runs the x86-64 levels that qemu can run (up to AVX2) under
`qemu-x86_64 -cpu max`, models them as Sapphire Rapids, and sets the
estimate beside the kernel benchmark's measurement on this processor, in
cycles at the clock it measures. Needs qemu-user, llvm-19 (llvm-mca-19,
llvm-objdump-19, llvm-nm-19), and for ARM g++-aarch64-linux-gnu."""

import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import sys
import tempfile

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
    instructions = {}
    for line in listing.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\s+(.*)$", line)
        if not match:
            continue
        comment = r"\s*//.*$" if triple == "aarch64" else r"\s*#.*$"
        text = re.sub(comment, "", match.group(2)).strip()
        # A branch's target, printed as an address and a symbol: any offset will do.
        text = re.sub(r"0x[0-9a-f]+ <[^>]*>$", "0", text)
        instructions[int(match.group(1), 16)] = text
    return instructions


def mark(program, name):
    symbols = subprocess.run(["llvm-nm-19", program], check=True, capture_output=True, text=True).stdout
    return int(next(line.split()[0] for line in symbols.splitlines() if line.endswith(" " + name)), 16)


def trace(program, emulator, level, kind, size):
    """The instructions executed between the marks, in order."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "exec.log")
        subprocess.run(emulator + ["-singlestep", "-d", "exec,nochain", "-D", log, program, level, kind, str(size)],
                       check=True, stdout=subprocess.DEVNULL)
        begin, end = mark(program, "kernel_trace_begin"), mark(program, "kernel_trace_end")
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
    rows = []
    for kind in INPUTS:
        for level in levels:
            executed = trace(program, emulator, level, kind, size)
            instructions = [text[address] for address in executed]
            rows.append((level, kind, len(instructions), {cpu: cycles(instructions, triple, cpu) for cpu in cpus}))
    return rows


def cpu_line():
    name = "unknown processor"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            name = next(line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return f"{name}; {compiler}; llvm-mca 19; {datetime.date.today().isoformat()}"


def arm_table(rows, cpus, size):
    portable = {(kind, cpu): c for level, kind, _, per_cpu in rows if level == "portable" for cpu, c in per_cpu.items()}
    print(f"Estimated, not measured: traced under qemu-aarch64, modelled by llvm-mca ({size} bytes of input; "
          f"built and traced on {cpu_line()}).\n")
    header = "| level | input | instructions a byte |" + "".join(
        f" {cpu} cycles a byte | {cpu} × portable |" for cpu in cpus)
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    for level, kind, count, per_cpu in rows:
        cells = "".join(f" {per_cpu[cpu] / size:.2f} | {portable[(kind, cpu)] / per_cpu[cpu]:.2f} |" for cpu in cpus)
        print(f"| {level} | {kind} | {count / size:.2f} |{cells}")


def measured_cycles_a_byte(benchmark, program, levels):
    """The kernel benchmark's fastest of five runs, in cycles a byte at the
    clock the processor runs at (the fastest of five measures by a chain of
    additions, a cycle each: a virtual machine's /proc/cpuinfo gives its
    nominal clock)."""
    megahertz = 1000 * max(float(subprocess.run([program, "--clock"], check=True, capture_output=True,
                                                text=True).stdout) for _ in range(5))
    best = {}
    for _ in range(5):
        report = subprocess.run([benchmark, "--benchmark_filter=/128KiB", "--benchmark_format=json",
                                 "--benchmark_min_time=0.2"], check=True, capture_output=True, text=True).stdout
        for entry in json.loads(report)["benchmarks"]:
            level, kind = entry["name"].split("/")[:2]
            if level in levels and not entry.get("error_occurred"):
                rate = megahertz * 1e6 / entry["bytes_per_second"]
                best[(level, kind)] = min(best.get((level, kind), rate), rate)
    return best, megahertz


def x86_check(rows, measured, megahertz, size):
    portable_estimate = {kind: per_cpu["sapphirerapids"] for level, kind, _, per_cpu in rows if level == "portable"}
    print(f"The method on this processor: traced under qemu-x86_64 -cpu max, modelled by llvm-mca as Sapphire "
          f"Rapids, beside the kernel benchmark (128 KiB, fastest of 5) at {megahertz:.0f} MHz "
          f"({cpu_line()}).\n")
    print("| level | input | estimated cycles a byte | measured cycles a byte | estimate ÷ measured "
          "| estimated × portable | measured × portable | gain overstated by |")
    print("|---|---|---|---|---|---|---|---|")
    for level, kind, _, per_cpu in rows:
        estimated = per_cpu["sapphirerapids"] / size
        actual = measured[(level, kind)]
        estimated_gain = portable_estimate[kind] / per_cpu["sapphirerapids"]
        measured_gain = measured[("portable", kind)] / actual
        print(f"| {level} | {kind} | {estimated:.2f} | {actual:.2f} | {estimated / actual:.2f} | "
              f"{estimated_gain:.2f} | {measured_gain:.2f} | {(estimated_gain / measured_gain - 1) * 100:+.0f}% |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check-x86", action="store_true", help="check the method on this x86-64 processor")
    parser.add_argument("--bytes", type=int, default=16384, help="input bytes a trace")
    parser.add_argument("--build", default=None, help="the build folder (default build/estimate-ARCH)")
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
        x86_check(rows, measured, megahertz, arguments.bytes)
    else:
        cpus = ("neoverse-n1", "neoverse-v1")
        program = build(arguments.build or os.path.join(ROOT, "build", "estimate-aarch64"), "aarch64-linux-gnu.cmake")
        rows = estimate(program, ["qemu-aarch64"], ("portable", "neon"), cpus, "aarch64", arguments.bytes)
        arm_table(rows, cpus, arguments.bytes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
