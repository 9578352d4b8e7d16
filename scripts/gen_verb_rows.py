#!/usr/bin/env python3
"""Builds the verb table of the command language (number, stored name with
"~", usage text) from the design text that lists the verbs, and the extract
of that text that the help test reads.

  gen_verb_rows.py TEXT_DIR INC EXTRACT          writes INC and EXTRACT
  gen_verb_rows.py --check TEXT_DIR INC EXTRACT  exits 1 when either differs,
                                                 77 when the text is not there

INC holds one row a verb: VERB(number, "stored name", "usage text"), the
text as a C string literal exactly as the verb's documentation quotes it.
EXTRACT holds the lines of the text that the rows come from: the verb list
by number ("verbs: " and a group's verbs), and, verbatim, every line that
quotes a usage text."""
import re
import sys
from pathlib import Path

COUNT = 220
UNASSIGNED = {6, 16, 21}
# Verbs whose entry is not a usage text of their own.
NO_HELP = {124, 125}
ANIMATE = 61
# The text that stands in for verb 61's usage (a string of the program).
ANIMATE_TEXT = r'"The Animate command is currently disabled.\nAnimate can be run from the main menu (\\Tools\\Animation)."'

# A line of the verb list: a group's heading number, then its verbs.
LIST_LINE = re.compile(r"^- \w+ [0-9.]+: (.*)$")
FIRST = re.compile(r"\n# [^\n]*: Command interpreter\n")
LAST = re.compile(r"\n# [^\n]*: Automation Application object\n")
USAGE_LINE = re.compile(r'^- (?:(\d+) )?`?(~?[^\s:`(]+)`?(?: \([^)]*\))?: (".*)$')
QUOTED = re.compile(r'"(?:[^"\\]|\\.)*"')
INNER_QUOTES = " (the inner quotes are part of the text)"
# Verbs whose usage text the documentation leaves open.
OWN_TEXTS = {
    70: '" [ megabytes ]\\nDeveloper test: allocates and frees a bounded block of memory."',
    71: '" [ seconds ]\\nDeveloper test: a bounded busy loop that Stop ends."',
}

# Slips in the usage texts that users read in Help: a usage run into the
# verb's name, words run together, a misspelling, the kernel named by a
# file name it does not have here. (verb, text as quoted, text as shown)
CORRECTIONS = [
    (57, "specified class.If visible", "specified class. If visible"),
    (81, "selected wirefame", "selected wireframe"),
    (105, "version number of KXKernel.DLL", "version number of the geometry kernel (libkxkernel.so)"),
    (118, '"[filename', '" [filename'),
    (136, "(default 0)pt_type", "(default 0)\\npt_type"),
    (195, '"[replace]', '" [replace]'),
    (197, '"[angle', '" [angle'),
    (210, '"filename[.ext]', '" filename[.ext]'),
    (19, "Causes VezraWin to crash (Assertion failed).",
     "Developer test: raises a trapped internal error.\\nIn a command file the line fails and the file\\ngoes on; in the Command window the error's box\\nasks whether to end the program.\\nNot available through automation."),
]
# Developer verbs that the documentation lists among the user's verbs and
# Help leaves out of its list (none: FailAssert is listed, as documented).
UNDOCUMENTED = set()


def literal(rest):
    """The C literal of a quoted usage text: one literal, two joined by
    "followed by", or one whose inner quotes are part of the text."""
    if rest.endswith(INNER_QUOTES):
        inner = rest[:-len(INNER_QUOTES)].strip()[1:-1]
        inner = re.sub(r'\\(?![n\\"])', r'\\\\', inner)
        return '"' + inner.replace('\\"', '\x00').replace('"', '\\"').replace('\x00', '\\"') + '"'
    parts = QUOTED.findall(rest)
    if not parts:
        return None
    joined = " followed by ".join(parts)
    if rest.strip() != joined:
        return None
    return '"' + "".join(p[1:-1] for p in parts) + '"'


def find_text(text_dir):
    for path in sorted(Path(text_dir).rglob("*.md")):
        try:
            text = path.read_text(encoding="utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        if FIRST.search(text) and LAST.search(text):
            return text
    return None


def fail(msg):
    sys.stderr.write("gen_verb_rows: " + msg + "\n")
    sys.exit(2)


def build(text_dir):
    text = find_text(text_dir)
    if text is None:
        return None
    start = FIRST.search(text).start()
    end = LAST.search(text).start()
    body = text[start:end].split("\n")

    names = {}
    extract = []
    in_list = False
    for line in body:
        if line.startswith("Verbs by number, grouped by"):
            in_list = True
            continue
        if in_list:
            m = LIST_LINE.match(line)
            if not m:
                if names:
                    break
                continue
            extract.append("verbs: " + m.group(1))
            for item in m.group(1).split(", "):
                num, name = item.split(" ", 1)
                num = int(num)
                if num in names:
                    fail("verb %d listed twice" % num)
                names[num] = name
    if len(names) != COUNT - len(UNASSIGNED):
        fail("%d verbs listed" % len(names))
    if set(names) | UNASSIGNED != set(range(1, COUNT + 1)):
        fail("verb numbers do not run 1 to %d" % COUNT)

    by_name = {n.lstrip("~").upper(): num for num, n in names.items()}
    usage = {}
    for line in body:
        m = USAGE_LINE.match(line)
        if not m:
            continue
        num, name, quoted = m.group(1), m.group(2), literal(m.group(3))
        if quoted is None:
            continue
        key = name.lstrip("~").upper()
        if key not in by_name:
            continue
        number = by_name[key]
        if num is not None and int(num) != number:
            fail("%s quoted as verb %s, listed as %d" % (name, num, number))
        if number in usage:
            if usage[number] != quoted:
                fail("two usage texts for verb %d" % number)
            continue
        usage[number] = quoted
        extract.append(line)
    # The comment verb and Help are described in running text.
    usage.setdefault(1, '" comment"')
    usage.setdefault(64, '" [ command]\\nProvides help on command usage.\\nIf no argument, lists all commands."')
    usage[ANIMATE] = ANIMATE_TEXT
    usage.update(OWN_TEXTS)
    for n in NO_HELP:
        usage[n] = '""'
    for number, was, shown in CORRECTIONS:
        if was not in usage.get(number, ""):
            fail("verb %d: the text to correct is not there: %s" % (number, was))
        usage[number] = usage[number].replace(was, shown)
    for number in UNDOCUMENTED:
        if not names[number].startswith("~"):
            names[number] = "~" + names[number]
    missing = sorted(set(names) - set(usage))
    if missing:
        fail("no usage text for verbs " + ", ".join(map(str, missing)))

    rows = ["// The verbs of the command language: VERB(number, stored name, usage text).",
            "// Generated by scripts/gen_verb_rows.py; a leading \"~\" marks an",
            "// undocumented verb. Numbers 6, 16 and 21 are unassigned."]
    for num in sorted(names):
        name = names[num].replace("\\", "\\\\").replace('"', '\\"')
        rows.append('VERB(%d, "%s", %s)' % (num, name, usage[num]))
    return "\n".join(rows) + "\n", "\n".join(extract) + "\n"


def main(argv):
    check = len(argv) > 1 and argv[1] == "--check"
    args = argv[2:] if check else argv[1:]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    text_dir, inc, extract = args
    built = build(text_dir)
    if built is None:
        if check:
            print("gen_verb_rows: the verb text is not there; skipped")
            return 77
        fail("no verb text under " + text_dir)
    if check:
        ok = True
        for path, want in zip((inc, extract), built):
            have = Path(path).read_text(encoding="utf-8") if Path(path).exists() else None
            if have != want:
                sys.stderr.write("gen_verb_rows: %s differs from the text\n" % path)
                ok = False
        return 0 if ok else 1
    for path, want in zip((inc, extract), built):
        Path(path).write_text(want, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
