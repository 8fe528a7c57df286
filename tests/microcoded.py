#!/usr/bin/env python3
"""Fails when a kernel level's object code uses an instruction that
src/scan/microcoded.def lists as run in microcode by processors that could
be given the level: those that have every feature the level needs
(src/scan/levels.def). Reads each object's listing by objdump.

usage: microcoded.py --objdump PROGRAM --architecture FAMILY LEVEL=OBJECT...
"""
import argparse
import os
import re
import subprocess
import sys

# The lists as the benchmarks read them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import levels  # noqa: E402


def instructions(objdump, path):
    """Each instruction of the object as objdump prints it, mnemonic first."""
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True, capture_output=True,
                             text=True).stdout
    for line in listing.splitlines():
        match = re.match(r"\s*[0-9a-f]+:\s+(.*)$", line)
        if match:
            yield re.sub(r"\s*#.*$", "", match.group(1)).strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--architecture", required=True)
    parser.add_argument("objects", nargs="+", help="LEVEL=OBJECT")
    arguments = parser.parse_args()

    needs = {level.name: set(level.features) for level in levels.levels()}
    entries = [(entry.name, entry.instructions, entry.processors, set(entry.features))
               for entry in levels.microcoded() if entry.architecture == arguments.architecture]
    failures, checked = [], 0
    for pair in arguments.objects:
        level, _, path = pair.partition("=")
        if level not in needs:
            sys.exit(f"microcoded.py: no level {level} in levels.def")
        # The entries whose processors could be given this level.
        applicable = [entry for entry in entries if needs[level] <= entry[3]]
        checked += len(applicable)
        for instruction in instructions(arguments.objdump, path):
            for name, expression, processors, _ in applicable:
                if expression.search(instruction):
                    failures.append(f"{level}: {instruction}  ({name}: slow on {processors})")
    if failures:
        print("instructions that a processor given the level runs many times slower than their like:", *failures, sep="\n  ")
        return 1
    print(f"{len(arguments.objects)} levels' object code checked against {len(entries)} entries "
          f"({checked} level and entry pairs apply): none uses an instruction slow where it may run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
