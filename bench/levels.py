"""The kernel's levels and the processor's features, as src/scan/levels.def
and src/processor_features.def list them, and which of them this processor
has. Run as a script, it prints a line a level: its name, its features and
whether /proc/cpuinfo lists them all."""

import os
import platform
import re
import sys
from typing import NamedTuple

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")


class Level(NamedTuple):
    name: str
    architecture: str  # "any" or the one processor the unit is built for
    unit: str
    flags: str
    features: tuple  # as /proc/cpuinfo names them


class Feature(NamedTuple):
    name: str  # as /proc/cpuinfo names it
    architecture: str  # the processor family that has it
    query: str  # how it is asked: CPU_FEATURE_ACTIVE's name on x86_64, the auxiliary vector's entry on aarch64
    check: str  # __builtin_cpu_supports' name on x86_64, the entry's bit on aarch64
    macro: str  # what the compiler defines where its flags let it use the feature


def _lines(path, macro):
    with open(os.path.join(SOURCE, path)) as listing:
        for line in listing:
            if line.startswith(macro + "("):
                yield line.strip()[len(macro) + 1:-1]


def _rows(path, macro, pattern):
    """The arguments of each line of a list, matched against `pattern`,
    whose last group is the features joined by `|` (or `none`), given as a
    tuple."""
    for arguments in _lines(path, macro):
        match = re.fullmatch(pattern, arguments)
        if not match:
            raise ValueError(f"{os.path.basename(path)}: a line not of the form its header gives: {arguments}")
        *columns, needs = match.groups()
        yield *columns, tuple(word.strip() for word in needs.split("|") if word.strip() != "none")


def levels():
    return [Level(*row) for row in
            _rows(os.path.join("scan", "levels.def"), "INTSTATS_LEVEL", r'(\w+), (\w+), ([^,]+), "([^"]*)", ([\w |]+)')]


def features():
    found = []
    for arguments in _lines("processor_features.def", "INTSTATS_FEATURE"):
        name, architecture, query, check, macro = (word.strip() for word in arguments.split(","))
        found.append(Feature(name, architecture, query, check.strip('"'), macro))
    return found


class Microcoded(NamedTuple):
    name: str
    architecture: str
    instructions: re.Pattern  # over a line of objdump's listing, AT&T syntax
    processors: str  # those that run the instructions in microcode
    features: tuple  # the features of the most capable of those processors


def microcoded():
    """The instructions that src/scan/microcoded.def lists as run in
    microcode by some processor."""
    return [Microcoded(name, architecture, re.compile(instructions), processors, features)
            for name, architecture, instructions, processors, features in
            _rows(os.path.join("scan", "microcoded.def"), "INTSTATS_MICROCODED",
                  r'(\w+), (\w+), "([^"]+)", "([^"]+)", ([\w |]+)')]


def cpuinfo_field(name):
    """The first value of a field of /proc/cpuinfo, or None."""
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.split(":", 1)[0].strip() == name:
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return None


def cpu_flags():
    """The processor's flags in /proc/cpuinfo (x86-64's flags, 64-bit ARM's
    Features), or None where there are none."""
    flags = cpuinfo_field("flags")
    if flags is None:
        flags = cpuinfo_field("Features")
    return None if flags is None else set(flags.split())


def main():
    flags = cpu_flags()
    known = {feature.name for feature in features()}
    for level in levels():
        unknown = set(level.features) - known
        if unknown:
            raise ValueError(f"level {level.name} needs features processor_features.def lacks: {unknown}")
        if level.architecture not in ("any", platform.machine()):
            has = "no"
        elif flags is None:
            has = "unknown"
        else:
            has = "yes" if all(feature in flags for feature in level.features) else "no"
        print(f"{level.name:10} {level.architecture:7} has: {has:4} needs: {' '.join(level.features) or '-'}")


if __name__ == "__main__":
    sys.exit(main())
