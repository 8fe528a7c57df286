#!/usr/bin/env python3
"""Puts the benchmarks' latest figures into the docs, on purpose: each
block of README.md and docs/*.md between `<!-- table: NAME -->` and
`<!-- end -->` is replaced by FIGURES/NAME.md, and each FIGURES/*.svg is
copied into docs/. The benchmarks' targets write FIGURES in the build
folder (build/default/bench/figures) and never touch the source tree.

A block with no new table keeps what it had, and the script names it, so
that a rerun of one benchmark updates its own tables alone. The prose
around the tables is not touched: read it again against the new figures.

usage: bench/update_docs.py FIGURES"""

import glob
import os
import re
import shutil
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
BLOCK = re.compile(r"(<!-- table: ([a-z0-9-]+) -->\n)(.*?)(<!-- end -->)", re.DOTALL)


def main(figures):
    tables = {os.path.basename(path)[:-3]: path for path in glob.glob(os.path.join(figures, "*.md"))}
    used = set()
    for page in [os.path.join(SOURCE, "README.md")] + sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md"))):
        with open(page) as text:
            before = text.read()

        def replace(match):
            name = match.group(2)
            if name not in tables:
                print(f"{os.path.relpath(page, SOURCE)}: {name}: no new figures, kept")
                return match.group(0)
            used.add(name)
            with open(tables[name]) as table:
                return match.group(1) + table.read() + match.group(4)

        after = BLOCK.sub(replace, before)
        if after != before:
            with open(page, "w") as text:
                text.write(after)
            print(f"{os.path.relpath(page, SOURCE)}: updated")
    for name in sorted(set(tables) - used):
        print(f"{name}.md: no block in the docs names it")
    for picture in glob.glob(os.path.join(figures, "*.svg")):
        shutil.copyfile(picture, os.path.join(SOURCE, "docs", os.path.basename(picture)))
        print(f"docs/{os.path.basename(picture)}: copied")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
