#!/usr/bin/env python3
"""The release's one list of Debian packages: the apt-get command of
docs/building.md's "Release artifacts" installs exactly the packages that
packaging/release-packages lists, which make-artifacts and check-artifacts
check for."""

import argparse
import pathlib
import re
import sys

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--source", required=True, help="the source tree")
source = pathlib.Path(parser.parse_args().source)


def listed() -> list[str]:
    packages = []
    for line in (source / "packaging/release-packages").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            packages.append(line.split()[0])
    return packages


def documented() -> list[str]:
    text = (source / "docs/building.md").read_text()
    section = text.split("\n## Release artifacts\n", 1)
    if len(section) != 2:
        sys.exit("docs/building.md: no section \"Release artifacts\"")
    block = re.search(r"```sh\n(.*?)```", section[1], re.S)
    if not block:
        sys.exit("docs/building.md: \"Release artifacts\" has no sh block")
    commands = block.group(1).replace("\\\n", " ")
    install = re.search(r"apt-get install -y ([^\n&;|]*)", commands)
    if not install:
        sys.exit("docs/building.md: \"Release artifacts\" has no apt-get install -y")
    return install.group(1).split()


scripts, docs = listed(), documented()
problems = []
for name, packages in (("packaging/release-packages", scripts), ("docs/building.md", docs)):
    repeated = sorted({package for package in packages if packages.count(package) > 1})
    if repeated:
        problems.append(f"{name} names twice: {' '.join(repeated)}")
only_scripts = [package for package in scripts if package not in docs]
only_docs = [package for package in docs if package not in scripts]
if only_scripts:
    problems.append(f"docs/building.md leaves out: {' '.join(only_scripts)}")
if only_docs:
    problems.append(f"packaging/release-packages leaves out: {' '.join(only_docs)}")
if not scripts:
    problems.append("packaging/release-packages lists no package")
if problems:
    sys.exit("\n".join(problems))
print(f"{len(scripts)} packages, the same in both: {' '.join(scripts)}")
