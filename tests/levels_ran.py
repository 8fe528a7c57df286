"""Which kernel levels a run of the unit tests ran and which it skipped, from
the JSON report GoogleTest writes (GTEST_OUTPUT=json:PATH). The level tests
are instantiated as Levels/<fixture>.<test>/<level>; a level ran when any of
its tests ran, and was skipped when all of them were.

usage: levels_ran.py LABEL REPORT.json"""

import json
import sys


def levels_ran(report):
    ran, skipped = [], []
    for suite in report["testsuites"]:
        for test in suite["testsuite"]:
            if not test["classname"].startswith("Levels/"):
                continue
            level = test["name"].rsplit("/", 1)[1]
            if test.get("result") == "SKIPPED":
                if level not in ran and level not in skipped:
                    skipped.append(level)
            else:
                if level in skipped:
                    skipped.remove(level)
                if level not in ran:
                    ran.append(level)
    return ran, skipped


def main(label, path):
    with open(path) as report_file:
        ran, skipped = levels_ran(json.load(report_file))
    if not ran:
        print(f"{path}: no level test ran", file=sys.stderr)
        return 1
    print(f"{label}: ran {' '.join(ran)}" + (f"; skipped {' '.join(skipped)}" if skipped else ""))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
