#!/usr/bin/env python3
"""The single-step tracer (bench/single_step.c) and qemu's log give one
trace: the same instructions in the same order between the marks, for each
level that both this processor and qemu's `max` model run, on a small input
of short and long numbers mixed. The estimate (bench/estimate.py) reads both alike and mixes
them in one table, so a step missed or taken twice, a mark taken wrongly or
a load bias left on shows here as a difference."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import estimate  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kernel-trace", required=True, help="bench/kernel_trace, linked statically")
    parser.add_argument("--single-step", required=True, help="the single-step tracer")
    parser.add_argument("--qemu", required=True, help="qemu-x86_64")
    parser.add_argument("--nm", required=True, help="nm, for the marks' addresses")
    parser.add_argument("--bytes", type=int, default=1024, help="input bytes a trace")
    options = parser.parse_args()

    program = options.kernel_trace
    emulator = [options.qemu, "-cpu", "max"]
    marks = estimate.marks(program, options.nm)
    both = estimate.runnable_levels(program, []) & estimate.runnable_levels(program, emulator)
    passed = failed = 0
    for level in [level.name for level in estimate.family_levels("x86_64") if level.name in both]:
        arguments = [level, "mixed", str(options.bytes)]
        native = estimate.trace_native(options.single_step, program, marks, arguments)
        emulated = estimate.trace_qemu(emulator, program, marks, arguments)
        if native and native == emulated:
            passed += 1
            continue
        failed += 1
        differ = next((i for i, (a, b) in enumerate(zip(native, emulated)) if a != b),
                      min(len(native), len(emulated)))
        print(f"{level}: the tracer stepped {len(native)} instructions and qemu logged {len(emulated)}; "
              f"they first differ at instruction {differ + 1}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
