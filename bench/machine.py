"""What the benchmarks say about the machine they ran on."""

import os
import re
import platform


def cpu_name():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def level_features():
    """The processor features the kernel's levels need, as /proc/cpuinfo
    names them, from the table of levels."""
    table = os.path.join(os.path.dirname(__file__), "..", "src", "scan", "dispatch.cpp")
    with open(table) as source:
        return sorted(set(re.findall(r"Feature::(\w+)", source.read())))


def cpu_levels():
    """The processor's flags that choose intstats' kernel level."""
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            flags = next(line for line in cpuinfo if line.startswith("flags")).split()
    except (OSError, StopIteration):
        return "unknown"
    wanted = level_features()
    return " ".join(flag for flag in wanted if flag in flags) or "none of AVX2 and AVX-512"


def describe():
    return (f"{cpu_name()} ({cpu_levels()}), {os.cpu_count()} cores, "
            f"{platform.system()} {platform.release()}")
