"""The figures the benchmarks publish: each table is printed as markdown
under one line that names the machine, the compiler and the date, and,
given --figures, written to FOLDER/NAME.md, from where bench/update_docs.py
puts it into the docs between `<!-- table: NAME -->` and `<!-- end -->`."""

import datetime
import os
import re

import machine


UNNAMED = "an unnamed compiler"


def add_arguments(parser):
    parser.add_argument("--compiler", default=UNNAMED,
                        help="the compiler that built the programs, as the caption names it")
    parser.add_argument("--figures", help="the folder each table is also written to, as NAME.md")


def compiler_name(compiler):
    """CMake's compiler id and version ("GNU 12.2.0") as people say it."""
    identifier, _, version = compiler.partition(" ")
    names = {"GNU": "GCC", "Clang": "Clang", "AppleClang": "Apple Clang"}
    return f"{names[identifier]} {version}" if identifier in names else compiler


def compiler_of(folder):
    """The compiler CMake found for a build folder, as "GNU 12.2.0"."""
    found = {}
    for root, _, files in os.walk(os.path.join(folder, "CMakeFiles")):
        if "CMakeCXXCompiler.cmake" in files:
            with open(os.path.join(root, "CMakeCXXCompiler.cmake")) as record:
                for line in record:
                    match = re.match(r'set\(CMAKE_CXX_COMPILER_(ID|VERSION) "([^"]*)"\)', line)
                    if match:
                        found[match.group(1)] = match.group(2)
            break
    return f"{found['ID']} {found.get('VERSION', '')}".strip() if "ID" in found else UNNAMED


def name_compiler(options, folder):
    """Where --compiler named none, the compiler of the build folder."""
    if options.compiler == UNNAMED:
        options.compiler = compiler_of(folder)


def caption(options, done="Measured"):
    return (f"{done} {datetime.date.today().isoformat()} on {machine.describe()}; "
            f"built by {compiler_name(options.compiler)}.")


def table(header, rows):
    """Markdown lines of a table; cells are strings."""
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


def publish(options, name, lines, done="Measured"):
    """Prints the caption and `lines`, and writes both to the figures folder
    when there is one."""
    text = "\n".join([caption(options, done), ""] + lines) + "\n"
    print(f"\n<!-- table: {name} -->\n{text}<!-- end -->", flush=True)
    if options.figures:
        os.makedirs(options.figures, exist_ok=True)
        with open(os.path.join(options.figures, f"{name}.md"), "w") as out:
            out.write(text)
