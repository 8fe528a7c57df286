#!/usr/bin/env python3
"""Fails when a kernel level's object code uses an instruction that
src/scan/microcoded.def lists as run in microcode by processors that could
be given the level: those that have every feature the level needs
(src/scan/levels.def). Reads each object's listing by objdump.

usage: microcoded.py --source DIR --objdump PROGRAM --architecture FAMILY LEVEL=OBJECT...
"""
import argparse
import re
import subprocess
import sys

LEVEL_LINE = re.compile(r'^INTSTATS_LEVEL\(([a-z0-9_]+), ([a-z0-9_]+), [^,]+, "[^"]*", ([a-z0-9_ |]+)\)$')
MICROCODED_LINE = re.compile(
    r'^INTSTATS_MICROCODED\(([a-z0-9_]+), ([a-z0-9_]+), "([^"]+)", "([^"]+)", ([a-z0-9_ |]+)\)$')


def feature_set(column):
    return {name.strip() for name in column.split("|")} - {"none"}


def read_list(path, pattern):
    rows = []
    with open(path) as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("//") or not line:
                continue
            match = pattern.match(line)
            if not match:
                sys.exit(f"microcoded.py: {path}: a line not of the form its header gives:\n{line}")
            rows.append(match.groups())
    return rows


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
    parser.add_argument("--source", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--architecture", required=True)
    parser.add_argument("objects", nargs="+", help="LEVEL=OBJECT")
    arguments = parser.parse_args()

    needs = {name: feature_set(features)
             for name, family, features in read_list(f"{arguments.source}/src/scan/levels.def", LEVEL_LINE)}
    entries = [(name, re.compile(expression), processors, feature_set(features))
               for name, family, expression, processors, features
               in read_list(f"{arguments.source}/src/scan/microcoded.def", MICROCODED_LINE)
               if family == arguments.architecture]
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
