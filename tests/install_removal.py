#!/usr/bin/env python3
"""A source install and its removal: `cmake --install` into a staging root
(DESTDIR), then cmake/uninstall.cmake, which the uninstall target runs.
The removal takes away every file the install put in place and every
folder it made, and leaves what was there before, and what someone else
put there since, as it was.

The install is of the component Unspecified (all this project installs),
so that its manifest and its note of folders get names of their own and a
real install's stay untouched."""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import unittest

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--cmake", required=True, help="the cmake executable")
parser.add_argument("--build", required=True, help="the build folder to install from")
parser.add_argument("--source", required=True, help="the source tree")
parser.add_argument("--work", required=True, help="a folder for the staging roots")
OPTIONS, UNITTEST_ARGUMENTS = parser.parse_known_args()
COMPONENT = "Unspecified"
PREFIX = "/usr/local"

# name; folders and files there before the install (files end in a name
# with a dot); how many installs; files someone else adds after them.
CASES = [
    ("nothing_there", [], 1, []),
    ("debian_like_prefix", ["usr/local/bin/", "usr/local/share/man/man1/other.1.gz", "usr/local/share/doc/"],
     1, []),
    ("installed_twice", ["usr/local/share/man/"], 2, []),
    ("file_added_to_its_folder", [], 1, ["usr/local/share/doc/intstats/notes.txt"]),
]


def tree(root: pathlib.Path) -> set[str]:
    """Every folder (with a final /) and file below root."""
    return {str(path.relative_to(root)) + ("/" if path.is_dir() else "") for path in root.rglob("*")}


def lay(root: pathlib.Path, paths) -> None:
    for path in paths:
        if path.endswith("/"):
            (root / path).mkdir(parents=True, exist_ok=True)
        else:
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text("someone else's\n")


def with_parents(paths) -> set[str]:
    folders_and_files = set()
    for path in paths:
        parts = path.rstrip("/").split("/")
        folders_and_files.update("/".join(parts[:depth]) + "/" for depth in range(1, len(parts)))
        folders_and_files.add(path)
    return folders_and_files


class InstallRemoval(unittest.TestCase):
    def run_cmake(self, root: pathlib.Path, *arguments: str) -> str:
        result = subprocess.run([OPTIONS.cmake, *arguments], env=dict(os.environ, DESTDIR=str(root)),
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def test_removal_leaves_what_was_there(self):
        build = pathlib.Path(OPTIONS.build)
        manifest = build / f"install_manifest_{COMPONENT}.txt"
        note = build / f"install_folders_{COMPONENT}.txt"
        for name, before, installs, added in CASES:
            with self.subTest(name):
                root = pathlib.Path(OPTIONS.work) / name
                shutil.rmtree(root, ignore_errors=True)
                root.mkdir(parents=True)
                lay(root, before)
                found_before = tree(root)
                for _ in range(installs):
                    self.run_cmake(root, "--install", str(build), "--prefix", PREFIX, "--component", COMPONENT)

                installed = manifest.read_text().split()
                self.assertIn(f"{PREFIX}/bin/intstats", installed)
                self.assertTrue(any(path.startswith(f"{PREFIX}/share/man/man1/intstats.1") for path in installed))
                self.assertTrue(any(path.startswith(f"{PREFIX}/share/doc/intstats/") for path in installed))
                for path in installed:
                    self.assertTrue((root / path.lstrip("/")).is_file(), path)

                lay(root, added)
                self.run_cmake(root, "-D", f"BUILD_FOLDER={build}", "-D", f"COMPONENT={COMPONENT}",
                               "-P", str(pathlib.Path(OPTIONS.source) / "cmake/uninstall.cmake"))
                self.assertEqual(tree(root), found_before | with_parents(added))
                self.assertFalse(manifest.exists())
                self.assertFalse(note.exists())
                shutil.rmtree(root)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *UNITTEST_ARGUMENTS], verbosity=2)
