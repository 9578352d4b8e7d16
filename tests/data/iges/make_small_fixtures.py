#!/usr/bin/env python3
"""Writes the small IGES fixture of trimmed surfaces (trimmed.igs) beside
this script, cut into the fixed columns of the format. Run it again only
to change it."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# Global section: model units metres (6).
GLOBAL = ("1H,,1H;,4Htest,4Htest,4Htest,4Htest,32,38,6,308,15,4Htest,1.,6,1HM,1,0.01,"
          "13H261216.120000,1E-06,10.,4Htest,4Htest,11,0,13H261216.120000;")


def num(x):
    return repr(float(x)) if not float(x).is_integer() else "%d." % int(x)


def iges(entities):
    """entities: (type, params list, status, form); pointers given as
    ('@', index of the entity in the list) turn into its DE number."""
    de_of = [2 * i + 1 for i in range(len(entities))]
    d_lines, p_lines = [], []
    for i, (etype, params, status, form) in enumerate(entities):
        words = [str(etype)]
        for p in params:
            if isinstance(p, tuple):
                words.append(str(de_of[p[1]]))
            elif isinstance(p, int):
                words.append(str(p))
            else:
                words.append(num(p))
        text = ",".join(words) + ";"
        first = len(p_lines) + 1
        chunk = ""
        for w in words:
            piece = w + ","
            if len(chunk) + len(piece) > 64:
                p_lines.append((chunk, de_of[i]))
                chunk = ""
            chunk += piece
        chunk = chunk[:-1] + ";"
        p_lines.append((chunk, de_of[i]))
        count = len(p_lines) - first + 1
        d_lines.append("%8d%8d%8d%8d%8d%8d%8d%8d%8s" % (etype, first, 0, 0, 0, 0, 0, 0, status))
        d_lines.append("%8d%8d%8d%8d%8d%8s%8s%8s%8d" % (etype, 0, 0, count, form, "", "", "", 0))
    out = ["%-72sS%07d" % ("Small IGES fixture of the program tests", 1)]
    g = [GLOBAL[i:i + 72] for i in range(0, len(GLOBAL), 72)]
    out += ["%-72sG%07d" % (t, n + 1) for n, t in enumerate(g)]
    out += ["%-72sD%07d" % (t, n + 1) for n, t in enumerate(d_lines)]
    out += ["%-64s%8dP%07d" % (t, de, n + 1) for n, (t, de) in enumerate(p_lines)]
    out.append("%-72sT%07d" % ("S%07dG%07dD%07dP%07d" % (1, len(g), len(d_lines), len(p_lines)), 1))
    return "\n".join(out) + "\n"


def bicubic(dx, dy, z):
    """A bicubic Bezier patch (entity 128 form 0) over dx by dy, bulged by z."""
    pts = []
    for j in range(4):
        for i in range(4):
            bulge = z * (1 if i in (1, 2) else 0) * (1 if j in (1, 2) else 0.5)
            pts += [dx[0] + (dx[1] - dx[0]) * i / 3, dy[0] + (dy[1] - dy[0]) * j / 3, bulge]
    knots = [0, 0, 0, 0, 1, 1, 1, 1]
    return [3, 3, 3, 3, 0, 0, 1, 0, 0] + knots + knots + [1] * 16 + pts + [0, 1, 0, 1]


def polyline_uv(corners):
    """A closed degree-1 entity 126 through the corners in parameter space."""
    pts = corners + [corners[0]]
    k = len(pts) - 1
    knots = [0] + list(range(k + 1)) + [k]
    flat = []
    for u, v in pts:
        flat += [u, v, 0]
    return [k, 1, 1, 1, 1, 0] + knots + [1] * (k + 1) + flat + [0, k, 0, 0, 1]


def trimmed():
    ents = []
    # 0: the base of the first face; 1: its outer loop in (u, v); 2: the 142.
    ents.append((128, bicubic((0, 4), (0, 3), 1.0), "00010000", 0))
    ents.append((126, polyline_uv([(0.2, 0.2), (0.8, 0.2), (0.8, 0.8), (0.2, 0.8)]), "00010500", 2))
    ents.append((142, [1, ('@', 0), ('@', 1), 0, 1], "00010000", 0))
    ents.append((144, [('@', 0), 1, 0, ('@', 2)], "00000000", 0))
    # A second face: the whole base with a square hole.
    ents.append((128, bicubic((5, 9), (0, 3), -0.8), "00010000", 0))
    ents.append((126, polyline_uv([(0.4, 0.4), (0.4, 0.6), (0.6, 0.6), (0.6, 0.4)]), "00010500", 2))
    ents.append((142, [1, ('@', 4), ('@', 5), 0, 1], "00010000", 0))
    ents.append((144, [('@', 4), 0, 1, 0, ('@', 6)], "00000000", 0))
    return iges(ents)


with open(os.path.join(HERE, "trimmed.igs"), "w") as f:
    f.write(trimmed())
