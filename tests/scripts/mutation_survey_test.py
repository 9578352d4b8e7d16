#!/usr/bin/env python3
# The mutation survey on a small source of its own: a build that always
# passes and a "test" that checks the source's text, so which mutants are
# killed is known beforehand; a mutant whose test hangs is stopped and
# counted as killed; the file comes back unchanged.
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SURVEY = os.path.join(ROOT, "scripts", "mutation_survey.py")

SOURCE = """int clampit(int x)
{
    if (x < 0)
        return 0;
    return x + 0;
}
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "f.c")
        with open(src, "w") as f:
            f.write(SOURCE)
        # The test passes while the comparison is intact; a changed constant
        # in the return makes it hang (the survey must stop it).
        check = os.path.join(tmp, "check.sh")
        with open(check, "w") as f:
            f.write('#!/bin/sh\ngrep -q "x + 1" "$1" && sleep 60\ngrep -q "x < 0" "$1"\n')
        os.chmod(check, 0o755)
        table = os.path.join(tmp, "trial.txt")
        with open(table, "w") as f:
            f.write("# area: Trial\n# build: true\n# test: %s {filter}\n%s | clampit | %s\n"
                    % (check, src, src))
        out = subprocess.run([sys.executable, SURVEY, table, "--limit", "0", "--timeout", "3"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        fails = []
        if "Trial: 1, 5, 3, 2, 0" not in out:
            fails.append("counts: expected 5 mutants, 3 killed (one by its timeout), 2 survived")
        if out.count("SURVIVED") != 2 or "return 1;" not in out or "return x - 0;" not in out:
            fails.append("the survivors are the changed return value and the changed sign")
        with open(src) as f:
            if f.read() != SOURCE:
                fails.append("the source was not restored")
        if fails:
            print(out)
            for text in fails:
                print("FAIL:", text)
            sys.exit(1)
        print("mutation survey: ok")


if __name__ == "__main__":
    main()
