#!/usr/bin/env python3
"""An estimate of each kernel level's speed on cores not at hand, from the
instructions it executes. Each level runs once over the kernel benchmark's
input (bench/kernel_trace.cpp), and the instructions it executes between
two marks around the kernel are logged in the order they ran: natively by
the single-step tracer (bench/single_step.c) where this processor runs the
level, else under qemu-user (`-singlestep -d exec,nochain`). llvm-mca then
models that sequence on a core's pipelines and counts the cycles it takes.
Branches cost what a predicted branch does, and every load hits the
first-level cache: the input is in the cache, as in the kernel benchmark's
128 KiB rows.

  bench/estimate.py               # every level on every core of CORES
  bench/estimate.py --check-x86   # the method checked on this x86-64 processor

Like the other benchmarks it prints markdown and, given --figures FOLDER,
writes its tables there for bench/update_docs.py: per-core-x86-64.md and
per-core-aarch64.md, or estimate-check-x86.md.

The check traces every level this processor runs, models it as Sapphire
Rapids, and sets the estimate beside the kernel benchmark's measurement on
this processor (build/default/bench/kernel_benchmark), in cycles at the
clock it measures; --lock FILE holds FILE's lock while it measures, so that
timing runs on a shared machine take turns. Needs qemu-user and llvm-19
(llvm-mca-19, llvm-objdump-19, llvm-nm-19), and for 64-bit ARM
g++-aarch64-linux-gnu."""

import argparse
import concurrent.futures
import contextlib
import fcntl
import json
import os
import platform
import re
import subprocess
import sys
import tempfile
import time

import figures
import levels
from kernel_table import fastest_runs

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
INPUTS = ("int32", "0-999", "mixed")

# The cores modelled, by llvm-mca's name for each (-mcpu), with their
# processor family and the features of src/processor_features.def they
# have. Which levels a core runs, and which of them the dispatcher picks,
# follow from src/scan/levels.def.
AVX2 = ("sse4_1", "avx2", "bmi1", "bmi2")  # Haswell and Zen on
AVX512BW = AVX2 + ("avx512f", "avx512bw", "avx512vl")  # Skylake-SP and Cascade Lake
AVX512_VBMI2 = AVX512BW + ("avx512vbmi", "avx512_vbmi2")  # Ice Lake server, Zen 4 on
DOTPROD = ("asimd", "asimddp")  # Cortex-A76 and the Neoverse cores
CORES = (
    ("x86_64", "sandybridge", ("sse4_1",)),
    ("x86_64", "haswell", AVX2),
    ("x86_64", "skylake", AVX2),
    ("x86_64", "skylake-avx512", AVX512BW),
    ("x86_64", "icelake-server", AVX512_VBMI2),
    ("x86_64", "alderlake", AVX2),
    ("x86_64", "sapphirerapids", AVX512_VBMI2),
    ("x86_64", "znver2", AVX2),
    ("x86_64", "znver3", AVX2),
    ("x86_64", "znver4", AVX512_VBMI2),
    ("x86_64", "znver5", AVX512_VBMI2),
    ("aarch64", "cortex-a72", ("asimd",)),  # Armv8.0: no dot product
    ("aarch64", "cortex-a76", DOTPROD),
    ("aarch64", "neoverse-n1", DOTPROD),
    ("aarch64", "neoverse-n2", DOTPROD),
    ("aarch64", "neoverse-v1", DOTPROD),
    ("aarch64", "neoverse-v2", DOTPROD),
)

# How each family's kernel is built and emulated from an x86-64 host.
CROSS_TOOLCHAINS = {"aarch64": "aarch64-linux-gnu.cmake"}
# binutils' objdump for each family: src/scan/microcoded.def's expressions
# are written over its listing (llvm-objdump adds size suffixes: pextq).
OBJDUMPS = {"x86_64": "objdump", "aarch64": "aarch64-linux-gnu-objdump"}
EMULATORS = {"x86_64": ["qemu-x86_64", "-cpu", "max"], "aarch64": ["qemu-aarch64"]}
CHECK_CPU = "sapphirerapids"  # what this processor is, as llvm-mca names it
STARTED = time.monotonic()


def family_levels(family):
    return [level for level in levels.levels() if level.architecture in ("any", family)]


def runs(features, level):
    return set(level.features) <= set(features)


def dispatcher_pick(family, features):
    """The level the dispatcher picks on a core: the last of its family, in
    the list's order, whose features the core has."""
    return [level.name for level in family_levels(family) if runs(features, level)][-1]


def check_cores():
    known = {feature.name for feature in levels.features()}
    for family, cpu, features in CORES:
        unknown = set(features) - known
        if unknown:
            sys.exit(f"estimate.py: {cpu}: features processor_features.def does not list: {sorted(unknown)}")
    for family in sorted({family for family, _, _ in CORES}):
        for level in family_levels(family):
            if not any(runs(features, level) for f, _, features in CORES if f == family):
                print(f"estimate.py: no core listed runs {level.name}: add its features to CORES",
                      file=sys.stderr)


def build(folder, toolchain, targets):
    configure = ["cmake", "-S", ROOT, "-B", folder, "-DBUILD_TESTING=OFF", "-DINTSTATS_BUILD_BENCHMARK=ON",
                 "-DCMAKE_BUILD_TYPE=Release"]
    if toolchain:
        configure.append(f"--toolchain={os.path.join(ROOT, 'cmake', toolchain)}")
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", *targets, "-j", str(os.cpu_count() or 1)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "bench")


def disassembly(program, triple, objdump="llvm-objdump-19"):
    """Each instruction's text by its address, without comments and with
    branch targets made plain numbers, which llvm-mca takes."""
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", program], check=True,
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


def marks(program, nm="llvm-nm-19"):
    """The addresses of the marks kernel_trace_begin and kernel_trace_end in the file."""
    symbols = subprocess.run([nm, program], check=True, capture_output=True, text=True).stdout
    found = {line.split()[-1]: int(line.split()[0], 16) for line in symbols.splitlines()
             if line.endswith((" kernel_trace_begin", " kernel_trace_end"))}
    return found["kernel_trace_begin"], found["kernel_trace_end"]


def runnable_levels(program, runner):
    """The levels kernel_trace runs under `runner` (an emulator, or [] for this processor)."""
    listed = subprocess.run(runner + [program, "--levels"], check=True, capture_output=True, text=True).stdout
    return set(listed.split())


def trace_qemu(emulator, program, begin_end, arguments):
    """The addresses of the instructions executed between the marks, in
    order, from qemu's log of every block it runs (a block an instruction)."""
    begin, end = begin_end
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "exec.log")
        subprocess.run(emulator + ["-singlestep", "-d", "exec,nochain", "-D", log, program, *arguments],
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


def trace_native(tracer, program, begin_end, arguments):
    """The same from the single-step tracer, on this processor."""
    begin, end = begin_end
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "steps.log")
        subprocess.run([tracer, log, f"{begin:x}", f"{end:x}", program, *arguments], check=True,
                       stdout=subprocess.DEVNULL)
        with open(log) as lines:
            return [int(line, 16) for line in lines]


def cycles(listing, triple, cpu):
    """The cycles llvm-mca counts for the instructions in `listing`, run once."""
    report = subprocess.run(["llvm-mca-19", f"-mtriple={triple}", f"-mcpu={cpu}", "-iterations=1",
                             "-instruction-info=false", "-resource-pressure=false", "-json", listing],
                            check=True, capture_output=True, text=True).stdout
    return json.loads(report)["CodeRegions"][0]["SummaryView"]["TotalCycles"]


class Tracer:
    """Traces a build's levels, each where it can run: natively where this
    processor runs it and the build has the single-step tracer, else under
    the family's emulator."""

    def __init__(self, family, folder):
        self.family = family
        self.program = os.path.join(folder, "kernel_trace")
        self.single_step = os.path.join(folder, "single_step")
        self.text = disassembly(self.program, family)
        self.marks = marks(self.program)
        self.emulator = EMULATORS[family]
        self.native = set()
        if family == platform.machine() and os.path.exists(self.single_step):
            self.native = runnable_levels(self.program, [])
        self.emulated = runnable_levels(self.program, self.emulator)

    def source(self, level):
        """Where the level is traced: "native", "qemu", or None where it cannot be."""
        if level in self.native:
            return "native"
        if level in self.emulated:
            return "qemu"
        return None

    def emulator_name(self):
        return " ".join(self.emulator)

    def addresses(self, level, kind, size):
        """The addresses of the instructions the level executes on the input, in order."""
        arguments = [level, kind, str(size)]
        if self.source(level) == "native":
            return trace_native(self.single_step, self.program, self.marks, arguments)
        return trace_qemu(self.emulator, self.program, self.marks, arguments)


def model(tracer, wanted, size, jobs):
    """Traces each (level, cpus) of `wanted` on each input and models it on
    those cores, llvm-mca running beside the next trace. Returns
    {(level, input): (instruction count, {cpu: cycles}, the names of the
    entries of src/scan/microcoded.def that its trace has)}."""
    results = {}
    listed = [entry for entry in levels.microcoded() if entry.architecture == tracer.family]
    binutils_text = disassembly(tracer.program, tracer.family, OBJDUMPS[tracer.family]) if listed else {}
    with tempfile.TemporaryDirectory() as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = {}
        for kind in INPUTS:
            for level, cpus in wanted:
                executed = tracer.addresses(level, kind, size)
                instructions = [tracer.text[address] for address in executed]
                listing = os.path.join(scratch, f"{level}-{kind}.s")
                with open(listing, "w") as out:
                    out.write("\n".join(instructions) + "\n")
                distinct = {binutils_text[address] for address in set(executed)} if listed else set()
                microcoded = {entry.name for entry in listed
                              if any(entry.instructions.match(text) for text in distinct)}
                pending[(level, kind)] = (len(instructions), microcoded, {
                    cpu: pool.submit(cycles, listing, tracer.family, cpu) for cpu in cpus})
                print(f"estimate.py: {time.monotonic() - STARTED:.0f} s: traced {level} on {kind} "
                      f"({tracer.source(level)}): {len(instructions)} instructions", file=sys.stderr, flush=True)
        for key, (count, microcoded, futures) in pending.items():
            results[key] = (count, {cpu: future.result() for cpu, future in futures.items()}, microcoded)
    print(f"estimate.py: {time.monotonic() - STARTED:.0f} s: modelled", file=sys.stderr, flush=True)
    return results


def per_core_table(tracer, results, size):
    family = tracer.family
    cores = [(cpu, features) for f, cpu, features in CORES if f == family]
    traced = [level for level in family_levels(family) if tracer.source(level.name)]
    skipped = [level.name for level in family_levels(family) if not tracer.source(level.name)]
    sources = {"native": "natively by bench/single_step.c on the processor named above",
               "qemu": f"under `{tracer.emulator_name()}`"}
    used = sorted({tracer.source(level.name) for level in traced})
    lines = [f"Estimated, not measured: each level traced on {size // 1024} KiB of input in the cache "
             f"({' or '.join(sources[source] for source in used)}, as the column traced says) and "
             "modelled by llvm-mca 19 as each core, which heads its column by its -mcpu name. A cell is "
             "cycles a byte (lower is faster) and, in brackets, the speed as a multiple of the portable "
             "level's on the same core and input. A core has cells only for the levels whose features it "
             "has; **bold** is the level the dispatcher picks on it.", ""]
    if skipped:
        lines += [f"Not traced, since neither this processor nor `{tracer.emulator_name()}` runs them: "
                  f"{', '.join(skipped)}.", ""]
    header = ["level", "input", "traced", "instructions a byte"] + [cpu for cpu, _ in cores]
    rows = []
    for kind in INPUTS:
        for level in traced:
            count, per_cpu, _ = results[(level.name, kind)]
            cells = [level.name, kind, tracer.source(level.name), f"{count / size:.2f}"]
            for cpu, features in cores:
                if cpu not in per_cpu:
                    cells.append("")
                    continue
                portable = results[("portable", kind)][1][cpu]
                cell = f"{per_cpu[cpu] / size:.2f} ({portable / per_cpu[cpu]:.2f}×)"
                cells.append(f"**{cell}**" if dispatcher_pick(family, features) == level.name else cell)
            rows.append(cells)
    return lines + figures.table(header, rows) + microcoded_lines(family, traced, results)


def microcoded_lines(family, traced, results):
    """Which traced levels have, on any input, the instructions that
    src/scan/microcoded.def lists for the family: their cost on the
    processors named there is one that no model sees."""
    found = []
    for entry in [entry for entry in levels.microcoded() if entry.architecture == family]:
        having = [level.name for level in traced
                  if any(entry.name in results[(level.name, kind)][2] for kind in INPUTS)]
        found.append(f"`{entry.name}` ({entry.processors}): {', '.join(having) or 'none'}")
    if not found:
        return []
    return ["", "Traced levels that execute instructions src/scan/microcoded.def lists as run in microcode "
            "by some processors, whose cost there no model here sees: " + "; ".join(found) + "."]


def per_core(arguments, family):
    """The per-core table of one processor family's levels, published as per-core-FAMILY."""
    host = platform.machine()
    toolchain = None
    if family != host:
        toolchain = CROSS_TOOLCHAINS.get(family) if host == "x86_64" else None
        if toolchain is None:
            print(f"estimate.py: {family}: no cross build from {host}; its table is left out", file=sys.stderr)
            return
    targets = ["kernel_trace"] + (["single_step"] if family == host == "x86_64" else [])
    folder = build(os.path.join(ROOT, "build", f"estimate-{family}"), toolchain, targets)
    tracer = Tracer(family, folder)
    wanted = []
    for level in family_levels(family):
        if not tracer.source(level.name):
            print(f"estimate.py: {level.name}: neither this processor nor {tracer.emulator_name()} runs it; "
                  "left out", file=sys.stderr)
            continue
        cpus = [cpu for f, cpu, features in CORES if f == family and runs(features, level)]
        wanted.append((level.name, cpus))
    results = model(tracer, wanted, arguments.bytes, arguments.jobs)
    options = argparse.Namespace(**vars(arguments))
    figures.name_compiler(options, os.path.dirname(folder))
    figures.publish(options, f"per-core-{family.replace('_', '-')}",
                    per_core_table(tracer, results, arguments.bytes),
                    done="Traced and modelled")


@contextlib.contextmanager
def lock_held(path):
    """The lock (flock) of the file at `path` held, or none without a path."""
    if not path:
        yield
        return
    with open(path, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def measured_cycles_a_byte(benchmark, program, levels_run):
    """The kernel benchmark's fastest of five runs, in cycles a byte at the
    clock the processor runs at (the fastest of five measures by a chain of
    additions, a cycle each: a virtual machine's /proc/cpuinfo gives its
    nominal clock)."""
    megahertz = 1000 * max(float(subprocess.run([program, "--clock"], check=True, capture_output=True,
                                                text=True).stdout) for _ in range(5))
    runs_so_far = {}
    for _ in range(5):
        fastest_runs(benchmark, ["--benchmark_filter=/128KiB", "--benchmark_min_time=0.2"], runs_so_far)
    # A benchmark's name is level/input/size.
    best = {tuple(name.split("/")[:2]): megahertz * 1e6 / rate for name, (rate, _) in runs_so_far.items()
            if name.split("/")[0] in levels_run}
    return best, megahertz


def x86_check(tracer, results, measured, megahertz, size):
    lines = [f"Each level traced on {size // 1024} KiB of input (natively by bench/single_step.c, or under "
             f"`{tracer.emulator_name()}`, as the column traced says) and modelled by llvm-mca 19 as Sapphire "
             "Rapids, beside the kernel benchmark on the same processor (128 KiB, fastest of 5) in cycles at "
             f"the {megahertz:.0f} MHz it measures.", ""]
    rows = []
    for (level, kind), (_, per_cpu, _) in results.items():
        estimated = per_cpu[CHECK_CPU] / size
        actual = measured[(level, kind)]
        estimated_gain = results[("portable", kind)][1][CHECK_CPU] / per_cpu[CHECK_CPU]
        measured_gain = measured[("portable", kind)] / actual
        rows.append([level, kind, tracer.source(level), f"{estimated:.2f}", f"{actual:.2f}",
                     f"{estimated / actual:.2f}", f"{estimated_gain:.2f}", f"{measured_gain:.2f}",
                     f"{(estimated_gain / measured_gain - 1) * 100:+.0f}%"])
    return lines + figures.table(["level", "input", "traced", "estimated cycles a byte", "measured cycles a byte",
                                  "estimate ÷ measured", "estimated × portable", "measured × portable",
                                  "gain overstated by"], rows)


def check_x86(arguments):
    if platform.machine() != "x86_64":
        sys.exit("estimate.py: --check-x86 runs on an x86-64 processor")
    benchmark = os.path.join(ROOT, "build", "default", "bench", "kernel_benchmark")
    if not os.path.exists(benchmark):
        sys.exit(f"estimate.py: {benchmark} is missing: cmake --build --preset default --target kernel_benchmark")
    folder = build(os.path.join(ROOT, "build", "estimate-x86_64"), None, ["kernel_trace", "single_step"])
    tracer = Tracer("x86_64", folder)
    levels_run = [level.name for level in family_levels("x86_64") if level.name in tracer.native]
    results = model(tracer, [(level, [CHECK_CPU]) for level in levels_run], arguments.bytes, arguments.jobs)
    with lock_held(arguments.lock):
        measured, megahertz = measured_cycles_a_byte(benchmark, tracer.program, levels_run)
    figures.name_compiler(arguments, os.path.dirname(folder))
    figures.publish(arguments, "estimate-check-x86",
                    x86_check(tracer, results, measured, megahertz, arguments.bytes))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check-x86", action="store_true", help="check the method on this x86-64 processor")
    parser.add_argument("--bytes", type=int, default=16384, help="input bytes a trace")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="llvm-mca runs at once, beside the tracing")
    parser.add_argument("--lock", help="a file whose lock (flock) the check holds while it measures")
    figures.add_arguments(parser)
    arguments = parser.parse_args()
    check_cores()
    if arguments.check_x86:
        check_x86(arguments)
    else:
        for family in ("x86_64", "aarch64"):
            per_core(arguments, family)
    return 0


if __name__ == "__main__":
    sys.exit(main())
