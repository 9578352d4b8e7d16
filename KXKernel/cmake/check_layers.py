#!/usr/bin/env python3
"""Checks the kernel's family order and its error returns.

The families under KXKernel/src, lowest first (families on one line may use
each other):

    base; math; nurbs; core, formula; modelfile; eval, services; derived;
    mesh; topology; analysis; exchange

A family may include the headers of, and call the kx_ functions of, its own
level and the levels below it only; nor may it declare for itself a function
that only a family above it defines. Families above core reach core's
callers through the tables they fill (core/evaluators.h). A private header ("family/name.h")
belongs to its folder. A public header (kxkernel/name.h) belongs to the
lowest family that defines one of the kx_ functions it declares; headers
that declare no function (vocabulary, records) belong to base. A call is a
kx_ name followed by "(" in a family's source; it belongs to the family
whose source defines it.

No two units may reach each other by their includes: a private header and
its source ("family/x.h" + "family/x.cpp") are one unit, and a unit
including a header of another that includes, directly or through others,
one of the first unit's is a circle (in one family or across families).

The third check fails on a bare number where an error code belongs: a
return of a three-digit literal, or a literal error code handed to
kx_SetObjectError (a bound returned by a clamp on the same line, as in
"if (c >= 100) return 100;", is not one). Error codes are named in
kxkernel/error_codes.h.

Usage: check_layers.py KXKERNEL_DIR     (exit status 1 and a list of
findings when the tree breaks a rule)
"""
import os
import re
import sys

LEVELS = [["base"], ["math"], ["nurbs"], ["core", "formula"], ["modelfile"], ["eval", "services"],
          ["derived"], ["mesh"], ["topology"], ["analysis"], ["exchange"]]
LEVEL = {fam: i for i, fams in enumerate(LEVELS) for fam in fams}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A function definition starts at the left margin: a return type, the name and "(".
DEFINITION = re.compile(r'^(?!return\b|if\b|else\b|for\b|while\b|switch\b|case\b|#)[A-Za-z_][\w\s\*&:<>,]*?\b(kx_\w+)\s*\(')
# Any function defined at the left margin, and a declaration of one.
ANY_DEFINITION = re.compile(r'^(?!return\b|if\b|else\b|for\b|while\b|switch\b|case\b|#|using\b|typedef\b)'
                            r'[A-Za-z_][\w\s\*&:<>,]*?\b([A-Za-z_]\w*)\s*\((.*)$')
FORWARD_DECLARATION = re.compile(r'^(?!return\b|using\b|typedef\b|#)[A-Za-z_][\w\s\*&:<>,]*?\b([A-Za-z_]\w*)\s*'
                                 r'\([^{}]*\)\s*;\s*$')
DECLARATION = re.compile(r'\b(kx_\w+)\s*\(')
CALL = re.compile(r'\b(kx_\w+)\s*\(')
BARE_RETURN = re.compile(r'\breturn\s+\(?\s*([1-9][0-9]{2})\s*\)?\s*;')
CLAMP = re.compile(r'[<>]=?\s*([0-9]+)(?:\.0*)?\s*\)\s*$')
BARE_SET_ERROR = re.compile(r'\bkx_SetObjectError\s*\([^;]*?,\s*(?:\w+\s*\?\s*\w+\s*:\s*)?([1-9][0-9]*)\s*\)')


def strip_comments(text):
    """The text with comments and string literals blanked (line count kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def sources(src):
    """(family, path) of every source and private header under src."""
    for fam in sorted(os.listdir(src)):
        folder = os.path.join(src, fam)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith((".cpp", ".h", ".inc")):
                yield fam, os.path.join(folder, name)


def unit_circles(src, files, texts):
    """Findings of the units (path under src without its ending) that reach
    each other by includes, one line per circle."""
    rel = {path: os.path.relpath(path, src).replace(os.sep, "/") for _, path in files}
    known = set(rel.values())
    graph = {}
    for path, r in rel.items():
        unit = os.path.splitext(r)[0]
        for line in texts[path].split("\n"):
            m = INCLUDE.match(line)
            if m and m.group(1) in known and os.path.splitext(m.group(1))[0] != unit:
                graph.setdefault(unit, set()).add(os.path.splitext(m.group(1))[0])
    # Tarjan's strongly connected sets, walked without recursion.
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(graph):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        work = [(start, iter(sorted(graph.get(start, ()))))]
        while work:
            node, successors = work[-1]
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    members = []
                    while not members or members[-1] != node:
                        members.append(stack.pop())
                        on_stack.discard(members[-1])
                    if len(members) > 1:
                        found.append(sorted(members))
    return [f"src: circle of {len(m)} units: {', '.join(m)}" for m in sorted(found)]


def main(kx_dir):
    src = os.path.join(kx_dir, "src")
    inc = os.path.join(kx_dir, "include", "kxkernel")
    findings = []
    files = list(sources(src))
    for fam, path in files:
        if fam not in LEVEL:
            findings.append(f"{os.path.relpath(path, kx_dir)}: family '{fam}' has no place in the order")

    texts = {path: read(path) for _, path in files}
    code = {path: strip_comments(t) for path, t in texts.items()}

    # Where each kx_ function is defined.
    defined_in = {}
    for fam, path in files:
        if not path.endswith(".cpp") or fam not in LEVEL:
            continue
        for line in code[path].split("\n"):
            m = DEFINITION.match(line)
            if m and not line.rstrip().endswith(";"):
                name = m.group(1)
                prev = defined_in.get(name)
                if prev is None or LEVEL[fam] < LEVEL[prev]:
                    defined_in[name] = fam

    # Where every function (of any name) is defined, for declarations that
    # reach a family above without its header.
    any_defined = {}
    for fam, path in files:
        if not path.endswith(".cpp") or fam not in LEVEL:
            continue
        for line in code[path].split("\n"):
            m = ANY_DEFINITION.match(line)
            if m and not line.rstrip().endswith(";"):
                any_defined.setdefault(m.group(1), set()).add(fam)

    # The family of each public header.
    header_family = {}
    for name in sorted(os.listdir(inc)):
        if not name.endswith(".h"):
            continue
        text = strip_comments(read(os.path.join(inc, name)))
        fams = {defined_in[f] for f in DECLARATION.findall(text) if f in defined_in}
        header_family["kxkernel/" + name] = min(fams, key=LEVEL.get) if fams else "base"
    header_family["kxkernel/kxkernel.h"] = "exchange"  # the umbrella reaches everything

    for fam, path in files:
        if fam not in LEVEL:
            continue
        rel = os.path.relpath(path, kx_dir)
        lines = texts[path].split("\n")
        for no, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target in header_family:
                owner = header_family[target]
            elif "/" in target:
                owner = target.split("/", 1)[0]
                if owner not in LEVEL:
                    continue
            else:
                continue
            if LEVEL[owner] > LEVEL[fam]:
                findings.append(f"{rel}:{no}: {fam} includes \"{target}\" of {owner}, a family above it")
        for no, line in enumerate(code[path].split("\n"), 1):
            for name in CALL.findall(line):
                owner = defined_in.get(name)
                if owner and LEVEL[owner] > LEVEL[fam]:
                    findings.append(f"{rel}:{no}: {fam} calls {name} of {owner}, a family above it")
            m = FORWARD_DECLARATION.match(line)
            if m and not m.group(1).startswith("kx_"):
                owners = any_defined.get(m.group(1), set())
                if owners and fam not in owners and min(LEVEL[o] for o in owners) > LEVEL[fam]:
                    owner = min(owners, key=LEVEL.get)
                    findings.append(f"{rel}:{no}: {fam} declares {m.group(1)} of {owner}, a family above it")
            for pattern, what in ((BARE_RETURN, "returns"), (BARE_SET_ERROR, "sets the object error")):
                for m in pattern.finditer(line):
                    if pattern is BARE_RETURN and CLAMP.search(line[:m.start()]) and \
                            CLAMP.search(line[:m.start()]).group(1) == m.group(1):
                        continue  # a bound returned by a clamp, not an error code
                    findings.append(f"{rel}:{no}: {what} the bare number {m.group(1)}; name it from kxkernel/error_codes.h")

    findings += unit_circles(src, files, texts)

    for f in findings:
        print(f)
    if findings:
        print(f"{len(findings)} finding(s)")
        return 1
    print(f"{len(files)} files, {len(defined_in)} kx_ functions: families keep their order; no circle of units; no bare error numbers")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
