"""What the benchmarks say about the machine they ran on."""

import os
import platform

import levels


def cpu_name():
    return levels.cpuinfo_field("model name") or platform.processor() or "unknown processor"


def cpu_levels():
    """The processor's flags that choose intstats' kernel level."""
    flags = levels.cpu_flags()
    if flags is None:
        return "unknown"
    wanted = sorted({feature for level in levels.levels() for feature in level.features})
    return " ".join(flag for flag in wanted if flag in flags) or "none of AVX2 and AVX-512"


def system_name():
    """The distribution's name where os-release gives it, and the kernel's."""
    try:
        with open("/etc/os-release") as release:
            fields = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
        distribution = fields.get("PRETTY_NAME", "").strip('"')
    except OSError:
        distribution = ""
    # The kernel's version without its build's local suffix.
    kernel = f"{platform.system()} {'.'.join(platform.release().split('.')[:2])}"
    return f"{distribution}, {kernel}" if distribution else kernel


def describe():
    """The processor as /proc/cpuinfo names it (a virtual machine's model
    name may say little, so its family and model numbers too), the features
    that choose a kernel level, the cores and the system."""
    family, model = levels.cpuinfo_field("cpu family"), levels.cpuinfo_field("model")
    numbers = f"family {family} model {model}; " if family and model else ""
    return f"{cpu_name()} ({numbers}{cpu_levels()}), {os.cpu_count()} cores, {system_name()}"
