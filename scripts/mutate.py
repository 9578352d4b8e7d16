#!/usr/bin/env python3
# Usage: scripts/mutate.py FILE FUNCTION [FUNCTION ...] --build "CMD" --test "CMD"
#            [--limit N] [--only-lines A-B] [--timeout S] [--list]
#
# A small mutation pass over named functions of one C or C++ source file:
# each mutant changes one operator or constant on one line of a function's
# body (+ and -, < and <=, > and >=, == and !=, && and ||, a dropped
# negation, a numeric constant), the build command rebuilds, and the test
# command runs the tests that cover the function. A mutant whose tests still
# pass survived: no test tells that line's rule from the changed one. The
# file is restored after every mutant, and on any exit.
#
# Example:
#   scripts/mutate.py KXKernel/src/eval/beads.cpp arcLenBead \
#       --build "cmake --build build -j4 --target kxkernel_tests" \
#       --test "build/tests/KXKernel/kxkernel_tests --gtest_filter=BeadsTest.*"
import argparse
import atexit
import os
import re
import signal
import subprocess
import sys

# Binary operators are matched with the blanks that the formatted code puts
# round them, so that template brackets, unary signs and exponents are left
# alone.
OPERATOR_SWAPS = [
    (r" \+ ", " - "),
    (r" - ", " + "),
    (r" <= ", " < "),
    (r" < ", " <= "),
    (r" >= ", " > "),
    (r" > ", " >= "),
    (r" == ", " != "),
    (r" != ", " == "),
    (r" && ", " || "),
    (r" \|\| ", " && "),
    (r"!(?!=)", ""),
]
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*(?:e[+-]?\d+)?|\d+e[+-]?\d+|\d+)(?![\w.])")


def function_span(lines, name):
    """First and last line (0-based, inclusive) of the definition of name."""
    head = re.compile(r"\b" + re.escape(name) + r"\s*\(")
    for i, line in enumerate(lines):
        # A name in a comment ("// Split (89)") is not the definition.
        code = strip_comment(line)
        m = head.search(code)
        if not m or code.rstrip().endswith(";"):
            continue
        before = code[: m.start()]
        if "(" in before or "=" in before or re.search(r"\breturn\b", before):
            continue  # a call inside a statement
        depth, opened = 0, False
        for j in range(i, len(lines)):
            code = strip_comment(lines[j])
            if not opened and ";" in code and "{" not in code:
                break  # a declaration or a call, not the definition
            depth += code.count("{") - code.count("}")
            opened = opened or "{" in code
            if opened and depth <= 0:
                return i, j
    return None


def strip_comment(line):
    return line.split("//", 1)[0]


def mutants_of(line):
    code = strip_comment(line)
    rest = line[len(code):]
    if not code.strip() or code.lstrip().startswith("#"):
        return
    # Leave string literals alone.
    spans = [m.span() for m in re.finditer(r'"(?:\\.|[^"\\])*"', code)]
    inside = lambda k: any(a <= k < b for a, b in spans)
    for pattern, repl in OPERATOR_SWAPS:
        for m in re.finditer(pattern, code):
            if inside(m.start()):
                continue
            if repl == "" and m.group(0) == "!" and not re.match(r"\s*[\w(]", code[m.end():]):
                continue
            yield code[: m.start()] + repl + code[m.end():] + rest, "%r -> %r" % (m.group(0), repl)
    for m in NUMBER.finditer(code):
        if inside(m.start()):
            continue
        if code[: m.start()].rstrip().endswith("[") and code[m.end():].lstrip().startswith("]"):
            continue  # an array's size: a larger one changes nothing
        text = m.group(0)
        value = float(text) if any(c in text for c in ".e") else int(text)
        if isinstance(value, int):
            new = str(value + 1) if value != 1 else "0"
        else:
            new = repr(value * 1.5 if value != 0 else 1.0)
        yield code[: m.start()] + new + code[m.end():] + rest, "%s -> %s" % (text, new)


def run(cmd, timeout):
    # A mutant may loop for ever: past the timeout the whole process group
    # (the shell and what it started) is killed, and the run counts as failed.
    proc = subprocess.Popen(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return -1


def main():
    ap = argparse.ArgumentParser(description="one-operator mutants of named functions")
    ap.add_argument("file")
    ap.add_argument("functions", nargs="+")
    ap.add_argument("--build", required=True)
    ap.add_argument("--test", required=True)
    ap.add_argument("--limit", type=int, default=0, help="at most this many mutants a function")
    ap.add_argument("--only-lines", default="", help="A-B: 1-based file lines to mutate")
    ap.add_argument("--timeout", type=float, default=900)
    ap.add_argument("--list", action="store_true", help="list the mutants, run nothing")
    args = ap.parse_args()

    with open(args.file) as f:
        original = f.read()
    lines = original.split("\n")

    def restore(*_):
        with open(args.file, "w") as f:
            f.write(original)

    atexit.register(restore)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))

    if not args.list and run(args.build, args.timeout) != 0:
        sys.exit("the unmutated tree does not build")
    if not args.list and run(args.test, args.timeout) != 0:
        sys.exit("the tests fail before any mutation")

    lo_hi = [int(x) for x in args.only_lines.split("-")] if args.only_lines else None
    summary = []
    for name in args.functions:
        span = function_span(lines, name)
        if not span:
            print("%s: no definition found" % name)
            continue
        todo = []
        for i in range(span[0] + 1, span[1] + 1):
            if lo_hi and not (lo_hi[0] <= i + 1 <= lo_hi[1]):
                continue
            for text, what in mutants_of(lines[i]):
                todo.append((i, text, what))
        if args.limit and len(todo) > args.limit:
            step = len(todo) / args.limit  # spread the sample over the body
            todo = [todo[int(k * step)] for k in range(args.limit)]
        killed = survived = stillborn = 0
        for i, text, what in todo:
            where = "%s:%d %s" % (args.file, i + 1, what)
            if args.list:
                print(where + "\n    " + text.strip())
                continue
            mutated = lines[:i] + [text] + lines[i + 1:]
            with open(args.file, "w") as f:
                f.write("\n".join(mutated))
            if run(args.build, args.timeout) != 0:
                stillborn += 1
                status = "does not build"
            elif run(args.test, args.timeout) != 0:
                killed += 1
                status = "killed"
            else:
                survived += 1
                status = "SURVIVED"
            restore()
            print("%-14s %s\n    %s" % (status, where, text.strip()), flush=True)
        summary.append((name, len(todo), killed, survived, stillborn))
    restore()
    if not args.list:
        run(args.build, args.timeout)
        print("\nfunction: mutants, killed, survived, not building")
        for row in summary:
            print("%s: %d, %d, %d, %d" % row)


if __name__ == "__main__":
    main()
