#!/usr/bin/env python3
"""Times the whole program at each kernel level this processor has, beside
the floor of the job, on the same seeded input from a file.

The program reads no setting, so the level is lowered from outside: the
library level_shim.c, preloaded, hides from the program the processor
features that the faster levels of src/scan/levels.def need and the level
asked for does not. A level is timed only once the probe (level_probe.cpp),
under the same preload, reports that level; and the program's query of
glibc's table must be seen going to the library. Every level must write
the same output.

bench/spawn_timer starts every run with the preload in its environment.
The programs run alternately, round after round; for each the fastest and
the median run are reported, and the ratios are judged on the fastest runs,
since noise on a shared machine only ever adds time. The program as built,
without the library, runs beside them: its figures are the fastest level's.
"""

import argparse
import os
import platform
import subprocess
import sys
import tempfile

import figures
import levels
import run
from launcher import output_of, spawn_times


def reachable(flags):
    """The levels this processor has that hiding the faster levels' features
    makes the program choose, slowest first. A level is left out when one
    after it needs nothing it lacks (portable, where baseline is built)."""
    found = []
    candidates = [level for level in levels.levels() if level.architecture in ("any", platform.machine())]
    for index, level in enumerate(candidates):
        if not set(level.features) <= flags:
            continue
        chosen = [later for later in candidates[index:] if set(later.features) <= set(level.features)][-1]
        if chosen is level:
            found.append(level.name)
    return found


def environment(shim, level):
    return {"LD_PRELOAD": shim, "INTSTATS_BENCH_LEVEL": level}


def assignments(env):
    """The words that put `env` into a program's environment, for spawn_timer."""
    return [f"{name}={value}" for name, value in (env or {}).items()]


def chosen_under(probe, env):
    """The level and the reports' clone the probe reports under env."""
    level, clone = subprocess.run([probe], env=os.environ | (env or {}), capture_output=True, check=True,
                                  text=True).stdout.split()
    return level, clone


def queries_go_to(program, shim, env):
    """Whether the program's query of glibc's feature table binds to the
    preloaded library."""
    bindings = subprocess.run([program], input=b"1 1\n", env=os.environ | env | {"LD_DEBUG": "bindings"},
                              capture_output=True, check=True).stderr.decode()
    return any("__x86_get_cpuid_feature_leaf" in line and f"to {shim} " in line
               for line in bindings.splitlines())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    run.add_common_arguments(parser, rounds=21)
    parser.add_argument("--shim", required=True, help="the preloaded library that lowers the level")
    parser.add_argument("--probe", required=True, help="reports the level chosen")
    options = parser.parse_args()
    shim = os.path.abspath(options.shim)

    flags = levels.cpu_flags()
    if flags is None:
        sys.exit("no /proc/cpuinfo flags: cannot tell which levels this processor has")
    programs = {"floor": ([options.floor], None, "-")}
    for level in reachable(flags):
        env = environment(shim, level)
        chosen, clone = chosen_under(options.probe, env)
        if chosen != level:
            sys.exit(f"asked for the {level} level, the probe chose {chosen}")
        if not queries_go_to(options.intstats, shim, env):
            sys.exit(f"intstats' feature queries do not reach {shim}")
        programs[level] = ([options.intstats], env, clone)
    built_level, built_clone = chosen_under(options.probe, None)
    programs[f"as built ({built_level}, no preload)"] = ([options.intstats], None, built_clone)
    fastest_level = list(programs)[-2]

    with tempfile.TemporaryDirectory() as folder:
        numbers = os.path.join(folder, "numbers.txt")
        subprocess.run([options.make_input, str(options.count), "10", str(options.seed), numbers], check=True)
        os.sync()
        megabytes = os.path.getsize(numbers) / 1e6
        timed = [(name, numbers, assignments(env) + command) for name, (command, env, _) in programs.items()]
        outputs = {name: output_of(words, numbers) for name, _, words in timed if name != "floor"}
        if len(set(outputs.values())) != 1:
            sys.exit(f"the levels disagree: {outputs!r}")
        times, _ = spawn_times(options.spawn_timer, timed, options.rounds, 1)

    floor = times["floor"].fastest
    best = times[fastest_level].fastest
    rows = [[name, programs[name][2], f"{t.fastest:.3f}", f"{t.median:.3f}", f"{t.fastest / floor:.2f}x",
             f"{t.fastest / best:.2f}x"] for name, t in times.items()]
    lines = [f"{options.count:,} random 32-bit numbers, ten to a line, from a file ({megabytes:.1f} MB); "
             f"each program once to warm the page cache, then {options.rounds} alternating rounds.", ""]
    lines += figures.table(["level the program ran", "reports' clone", "fastest s", "median s", "to the floor",
                            f"to the {fastest_level} level"], rows)
    figures.publish(options, "levels", lines)


if __name__ == "__main__":
    main()
