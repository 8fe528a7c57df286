"""Runs programs through bench/spawn_timer, the small C launcher every
benchmark times with, and reads what it prints. A command is a list of
words as spawn_timer takes them: assignments VARIABLE=VALUE first, which
go into the program's environment, then the program and its arguments."""

import os
import subprocess
from typing import NamedTuple


class Timing(NamedTuple):
    fastest: float  # seconds
    median: float  # seconds
    user: float  # median seconds
    system: float  # median seconds
    peak_mib: float  # the largest peak resident memory of the runs


def spawn_times(timer, programs, runs, warmup, through_pipe=False):
    """Runs `programs`, (name, input path, command) each, alternately: `runs`
    timed rounds after `warmup` others, from the file or through `cat`.
    Returns {name: Timing} and the launcher's own peak in MiB, the floor
    under every peak it reports."""
    command = [timer] + (["--pipe"] if through_pipe else []) + [str(runs), str(warmup)]
    for name, path, words in programs:
        command += ["--", name, path, *words]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    times = {}
    launcher_peak = None
    for line in output.splitlines():
        if line.startswith("launcher "):
            launcher_peak = int(line.split()[1]) / 1024
            continue
        name, fastest, median, user, system, peak = line.rsplit(" ", 5)
        times[name] = Timing(float(fastest) / 1e6, float(median) / 1e6, float(user) / 1e6,
                             float(system) / 1e6, int(peak) / 1024)
    return times, launcher_peak


def output_of(words, input_path):
    """The standard output of one untimed run of `words` on the file."""
    split = next((i for i, word in enumerate(words) if "=" not in word), len(words))
    assignments, command = words[:split], words[split:]
    environment = os.environ | dict(word.split("=", 1) for word in assignments)
    with open(input_path, "rb") as stdin:
        return subprocess.run(command, stdin=stdin, capture_output=True, check=True, env=environment).stdout
