#!/usr/bin/env python3
"""Checks that a program's folders (its rooms) keep their order.

Each program is a stack read top-down; a file includes only headers of its
own room and of the rooms below it. The rooms, lowest first (rooms on one
line are siblings and may include each other):

  Corview:  help; document; commands; views, dialogs; language; automation;
            app; thumbnailer
            (help holds the pages the program shows and includes nothing;
            thumbnailer holds the desktop's entry of a program start, the
            top like app)
  Flotan:   engine; window

On top of the order, two arrows are named by themselves, since the rooms
below reach the app only through the hosts it implements:
  - no file of Corview/views, dialogs, language or automation includes a
    header of app/;
  - no file of Corview/document or commands includes a header of views/ or
    dialogs/.

And no program has a circle of units: a header and its source
("x.h" + "x.cpp") are one unit; unit A including B's header while B, or a
unit B reaches, includes A's is a circle. The one exception is a circle
wholly inside Corview's app/: the application object, the main frame and
the frame's command binders there know each other by design (the room
that wires every other together), and nothing below reaches them.

An include "a/b.h" names the file a/b.h under the program's folder, or the
file beside the includer, or one under the program's include folders
(Flotan: engine/include). Includes of other libraries are left alone.

Usage: check_rooms.py PROGRAM_DIR     (the program is the folder's name;
exit status 1 and a list of findings when the tree breaks a rule)
"""
import collections
import os
import re
import sys

PROGRAMS = {
    "Corview": {
        "levels": [["help"], ["document"], ["commands"], ["views", "dialogs"], ["language"], ["automation"],
                   ["app"], ["thumbnailer"]],
        "include_dirs": [],
        # A circle whose units all stand in one of these rooms is allowed.
        "circles_allowed_in": ["app"],
        # (rooms, rooms of targets they never include, the rule's words)
        "named": [
            (["views", "dialogs", "language", "automation"], ["app"],
             "no view, dialog, language or automation file includes app/"),
            (["document", "commands"], ["views", "dialogs"],
             "no document or commands file includes views/ or dialogs/"),
        ],
    },
    "Flotan": {
        "levels": [["engine"], ["window"]],
        "include_dirs": ["engine/include"],
        "named": [],
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".cpp", ".h", ".inc")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def source_files(root):
    """Paths (relative to root, with "/") of every source and header."""
    found = []
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def resolve(rel, target, files, include_dirs):
    """The file of the tree an include names, or None."""
    candidates = [target, os.path.normpath(os.path.join(os.path.dirname(rel), target))]
    candidates += [os.path.normpath(os.path.join(d, target)) for d in include_dirs]
    for c in candidates:
        c = c.replace(os.sep, "/")
        if c in files:
            return c
    return None


def room_of(rel):
    return rel.split("/", 1)[0] if "/" in rel else ""


def unit_of(rel):
    return os.path.splitext(rel)[0]


def circles(graph):
    """The strongly connected sets of more than one node (Tarjan), each sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]
    for start in sorted(graph):
        if start in index:
            continue
        # An iterative walk: (node, iterator over its successors).
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    m = stack.pop()
                    on_stack.discard(m)
                    members.append(m)
                    if m == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return sorted(found)


def one_round(graph, members):
    """A shortest way from the first member back to itself inside the set."""
    inside = set(members)
    first = members[0]
    previous = {}
    queue = collections.deque([first])
    while queue:
        node = queue.popleft()
        for nxt in sorted(graph.get(node, ())):
            if nxt not in inside:
                continue
            if nxt == first:
                path = [node]
                while path[-1] != first:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [first]
            if nxt not in previous:
                previous[nxt] = node
                queue.append(nxt)
    return members + [first]


def check(root, program):
    levels = program["levels"]
    level = {room: i for i, rooms in enumerate(levels) for room in rooms}
    files = source_files(root)
    file_set = set(files)
    findings = []
    arrows = collections.Counter()
    graph = collections.defaultdict(set)

    for rel in files:
        room = room_of(rel)
        if room not in level:
            findings.append(f"{rel}: room '{room or '.'}' has no place in the order")
            continue
        for no, line in enumerate(read(os.path.join(root, rel)).split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            written = m.group(1)
            target = resolve(rel, written, file_set, program["include_dirs"])
            if target and unit_of(target) != unit_of(rel):
                graph[unit_of(rel)].add(unit_of(target))
            # The named arrows, by the path the include writes.
            head = os.path.normpath(os.path.join(room, written) if written.startswith("..") else written)
            head_room = room_of(head.replace(os.sep, "/"))
            named = None
            for rooms, forbidden, words in program["named"]:
                if room in rooms and (head_room in forbidden or (target and room_of(target) in forbidden)):
                    named = words
            target_room = room_of(target) if target else None
            if target_room and target_room != room:
                arrow_up = target_room in level and level[target_room] > level[room]
            else:
                arrow_up = False
            if named:
                findings.append(f"{rel}:{no}: {room} includes \"{written}\": {named}")
            elif arrow_up:
                findings.append(f"{rel}:{no}: {room} includes \"{written}\" of {target_room}, a room above it")
            if named or arrow_up:
                arrows[(room, target_room or head_room)] += 1

    rounds = circles(graph)
    allowed = program.get("circles_allowed_in", [])
    rounds = [m for m in rounds if not all(room_of(u) in allowed for u in m)]
    for members in rounds:
        way = " -> ".join(one_round(graph, members))
        findings.append(f"circle of {len(members)} units: {', '.join(members)} (one way round: {way})")

    for f in findings:
        print(f)
    if findings:
        for (a, b), n in sorted(arrows.items()):
            print(f"  {a} -> {b}: {n} include(s) against the order")
        print(f"{len(findings)} finding(s)")
        return 1
    print(f"{len(files)} files: rooms keep their order; no circle of units")
    return 0


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    name = os.path.basename(root.rstrip("/"))
    if name not in PROGRAMS:
        sys.exit(f"check_rooms.py: no order is known for a program named '{name}' ({', '.join(PROGRAMS)})")
    return check(root, PROGRAMS[name])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
