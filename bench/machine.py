"""What the benchmarks say about the machine they ran on."""

import os
import platform

import levels


def cpu_name():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def cpu_levels():
    """The processor's flags that choose intstats' kernel level."""
    flags = levels.cpu_flags()
    if flags is None:
        return "unknown"
    wanted = sorted({feature for level in levels.levels() for feature in level.features})
    return " ".join(flag for flag in wanted if flag in flags) or "none of AVX2 and AVX-512"


def describe():
    return (f"{cpu_name()} ({cpu_levels()}), {os.cpu_count()} cores, "
            f"{platform.system()} {platform.release()}")
