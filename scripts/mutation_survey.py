#!/usr/bin/env python3
# Usage: scripts/mutation_survey.py TABLE [TABLE ...] [--build DIR] [--limit N]
#            [--only TEXT] [--log FILE] [--list]
#
# A mutation survey over the routines named in survey tables
# (scripts/survey/*.txt). Each table covers one area of the code:
#
#   # area: Geometry mathematics and NURBS
#   # build: cmake --build {build} -j2 --target kxkernel
#   # test: {build}/tests/KXKernel/kxkernel_tests --gtest_filter={filter}
#   KXKernel/src/math/solve.cpp | gaussSolve luSolve | LinearSolvers.*
#
# A row names a source file, the routines to change in it and the gtest
# filter of the tests that cover them. For every row scripts/mutate.py makes
# at most --limit mutants a routine (spread over its body), rebuilds with the
# table's build command and runs its test command; a mutant the tests do not
# notice survived. The survey prints every survivor and a count per area:
# routines, mutants, killed, survived, not building. --only keeps the rows
# whose file or routines contain TEXT; --list shows the mutants and runs
# nothing.
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def read_table(path):
    head = {"area": os.path.basename(path), "build": None, "test": None}
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            m = re.match(r"#\s*(area|build|test):\s*(.*)", line)
            if m:
                head[m.group(1)] = m.group(2).strip()
                continue
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cells = [c.strip() for c in line.split("|")]
            if len(cells) != 3 or not all(cells):
                sys.exit("%s:%d: a row is FILE | ROUTINES | TEST FILTER" % (path, number))
            rows.append((cells[0], cells[1].split(), cells[2]))
    for key in ("build", "test"):
        if not head[key]:
            sys.exit("%s: no '# %s:' line" % (path, key))
    return head, rows


def survey_row(head, row, args):
    source, routines, flt = row
    build = head["build"].format(build=args.build)
    test = head["test"].format(build=args.build, filter=flt)
    cmd = [sys.executable, os.path.join(HERE, "mutate.py"), source, *routines,
           "--build", build, "--test", test, "--timeout", str(args.timeout)]
    if args.limit:
        cmd += ["--limit", str(args.limit)]
    if args.list:
        cmd.append("--list")
    out = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True).stdout
    return out


def main():
    ap = argparse.ArgumentParser(description="mutation survey over survey tables")
    ap.add_argument("tables", nargs="+")
    ap.add_argument("--build", default="build", help="build folder (default build)")
    ap.add_argument("--limit", type=int, default=12, help="mutants a routine (0: all)")
    ap.add_argument("--only", default="", help="rows whose file or routines contain this")
    ap.add_argument("--timeout", type=float, default=300, help="seconds a build or test run")
    ap.add_argument("--log", default="", help="append every mutant's line here too")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()

    log = open(args.log, "a") if args.log else None

    def say(text):
        print(text, flush=True)
        if log:
            log.write(text + "\n")
            log.flush()

    totals = {}
    survivors = []
    for table in args.tables:
        head, rows = read_table(table)
        area = head["area"]
        count = totals.setdefault(area, [0, 0, 0, 0, 0])
        for row in rows:
            if args.only and args.only not in row[0] and not any(args.only in r for r in row[1]):
                continue
            say("== %s: %s %s" % (area, row[0], " ".join(row[1])))
            out = survey_row(head, row, args)
            for line in out.splitlines():
                if args.list or not (re.match(r"[\w:~]+: \d+, \d+, \d+, \d+$", line)
                                     or line.startswith("function: mutants")):
                    say(line)
            if args.list:
                continue
            if "the tests fail before any mutation" in out or "the unmutated tree does not build" in out:
                say("   row not surveyed: %s" % out.strip().splitlines()[-1])
                continue
            lines = out.splitlines()
            for i, line in enumerate(lines):
                if line.startswith("SURVIVED"):
                    survivors.append((area, line.split(None, 1)[1],
                                      lines[i + 1].strip() if i + 1 < len(lines) else ""))
            # A routine may be named with its class ("CFile::Open").
            for m in re.finditer(r"^([\w:~]+): (\d+), (\d+), (\d+), (\d+)$", out, re.M):
                count[0] += 1
                for k in range(4):
                    count[k + 1] += int(m.group(k + 2))
    if args.list:
        return
    say("\nsurvivors:")
    for area, where, text in survivors:
        say("  [%s] %s\n      %s" % (area, where, text))
    say("\narea: routines, mutants, killed, survived, not building")
    for area, c in totals.items():
        say("%s: %d, %d, %d, %d, %d" % (area, *c))


if __name__ == "__main__":
    main()
