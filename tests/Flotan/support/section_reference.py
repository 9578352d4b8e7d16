"""Independent integration of a hull given by an offset file, at a position.

Usage: section_reference.py FILE SINK TRIM HEEL
(trim and heel in degrees as the engine holds them: positive trim raises
the points of larger x, positive heel the points of positive y).

Each station is taken as two closed figures: its points as read, closed by
the straight edge from the last back to the first, and the mirror image of
that figure (for a station that begins and ends on the centre plane, the
two halves of the whole section, meeting along the centre plane). At the
position a hull point (x, y, z) is at height
    z' = cos(trim) (cos(heel) z + sin(heel) y) + sin(trim) x - sink
and across y' = cos(heel) y - sin(heel) z. The immersed part (z' <= 0) of a
station is cut out of its polygon by clipping against that half-plane, and
measured by the shoelace formulas (area, first moments); the waterline is
found as the chords along which the line z' = 0 lies inside each figure
(crossings sorted along the line and paired); the wetted girth is the part
below the waterplane of each edge of the outlines, leaving out a closing
edge that lies in the centre plane (the join of the two halves; a plate in
the centre plane is counted once a side, along the points). Along x the station
values are integrated by the trapezoid rule; the x moments of the area,
the girth and the waterplane, for values varying linearly between stations,
by Simpson's rule (exact for them). The waterplane is measured along its own inclined plane: dx / cos
(trim) a station interval, x / cos(trim) along it; its centre (the centre
of flotation) is given in hull axes, and its second moments about the axes
through that centre (IL along the waterplane, IT across it in y'; I7 is
the transverse one about y' = 0).

Prints one line "name=value" per result (among them the waterline's ends
WLLowX and WLHighX, its largest breadth WLBeam, the lowest point ZMin),
then per station i the
immersed area SiA, its centroid SiY, SiZ (hull axes), the wetted girth SiG
and the waterline width SiW.
"""
import math
import sys



def read_offsets(path):
    with open(path) as f:
        f.readline()
        items = f.read().replace(",", " ").split()
    n = int(float(items[0]))
    at = 2
    stations = []
    for _ in range(n):
        x = float(items[at]) / 100
        c = int(float(items[at + 1]))
        at += 2
        pts = []
        for _ in range(c):
            z, y = float(items[at]) / 100, float(items[at + 1]) / 100
            pts.append((y, z))
            at += 2
        stations.append((x, pts))
    return stations


def main():
    path = sys.argv[1]
    sink, trim, heel = (float(v) for v in sys.argv[2:5])
    t, h = math.radians(trim), math.radians(heel)
    st, ct, sh, ch = math.sin(t), math.cos(t), math.sin(h), math.cos(h)

    def zp(x, y, z):
        return ct * (ch * z + sh * y) + st * x - sink

    def yp(y, z):
        return ch * y - sh * z

    rows = []
    station_chords = []
    beams = []  # the waterline's breadth across y' at each station
    keels = []  # the height of each station's lowest point at the position
    for x, pts in read_offsets(path):
        mirror = [(-y, z) for (y, z) in reversed(pts)]
        A = Sy = Sz = 0.0
        g = gy = gz = 0.0
        cuts_all = []
        b = by = bz = byy = bu = 0.0
        chords = []
        for fig in (pts, mirror):
            m = len(fig)
            # Clip (Sutherland-Hodgman) against z' <= 0.
            clipped = []
            for i in range(m):
                p, q = fig[i], fig[(i + 1) % m]
                dp, dq = zp(x, *p), zp(x, *q)
                if dp <= 0:
                    clipped.append(p)
                if (dp < 0 < dq) or (dq < 0 < dp):
                    a = dp / (dp - dq)
                    clipped.append((p[0] + a * (q[0] - p[0]), p[1] + a * (q[1] - p[1])))
            k = len(clipped)
            for i in range(k):
                (y0, z0), (y1, z1) = clipped[i], clipped[(i + 1) % k]
                cross = y0 * z1 - y1 * z0
                A += cross / 2
                Sy += (y0 + y1) * cross / 6
                Sz += (z0 + z1) * cross / 6
            # Girth: the immersed part of every edge of the outline but a
            # closing edge in the centre plane.
            for i in range(m):
                p, q = fig[i], fig[(i + 1) % m]
                if i == m - 1 and p[0] == 0 and q[0] == 0:
                    continue
                dp, dq = zp(x, *p), zp(x, *q)
                if dp > 0 and dq > 0:
                    continue
                a0, a1 = 0.0, 1.0
                if dp > 0:
                    a0 = dp / (dp - dq)
                if dq > 0:
                    a1 = dp / (dp - dq)
                s = (p[0] + a0 * (q[0] - p[0]), p[1] + a0 * (q[1] - p[1]))
                e = (p[0] + a1 * (q[0] - p[0]), p[1] + a1 * (q[1] - p[1]))
                length = math.hypot(e[0] - s[0], e[1] - s[1])
                g += length
                gy += length * (s[0] + e[0]) / 2
                gz += length * (s[1] + e[1]) / 2
            # Waterline chords: crossings of the line z' = 0, in order along y'.
            cuts = []
            for i in range(m):
                p, q = fig[i], fig[(i + 1) % m]
                dp, dq = zp(x, *p), zp(x, *q)
                if (dp < 0 < dq) or (dq < 0 < dp):
                    a = dp / (dp - dq)
                    c = (p[0] + a * (q[0] - p[0]), p[1] + a * (q[1] - p[1]))
                    cuts.append((yp(*c), c))
            cuts.sort()
            for i in range(0, len(cuts) - 1, 2):
                (u0, c0), (u1, c1) = cuts[i], cuts[i + 1]
                length = math.hypot(c1[0] - c0[0], c1[1] - c0[1])
                b += length
                by += length * (c0[0] + c1[0]) / 2
                bz += length * (c0[1] + c1[1]) / 2
                byy += (u1 ** 3 - u0 ** 3) / 3
                bu += length * (u0 + u1) / 2
                chords.append((u0, u1))
            cuts_all += cuts
        cuts_all.sort()
        cuts = cuts_all
        rows.append((x, A, Sy, Sz, b, by, bz, byy, g, gy, gz, bu))
        station_chords.append(chords)
        beams.append(cuts[-1][0] - cuts[0][0] if cuts else 0.0)
        keels.append(min(zp(x, *p) for p in pts))

    x = [row[0] for row in rows]
    dx = [x1 - x0 for x0, x1 in zip(x, x[1:])]

    def col(k):
        return [row[k] for row in rows]

    def trap(v):
        return sum((v0 + v1) / 2 * d for v0, v1, d in zip(v, v[1:], dx))

    def simpson(f):
        # Exact for a width varying linearly over each interval.
        b = col(4)
        return sum(d / 6 * (f(x0, b0) + 4 * f((x0 + x1) / 2, (b0 + b1) / 2) + f(x1, b1))
                   for x0, x1, b0, b1, d in zip(x, x[1:], b, b[1:], dx))

    def xtimes(v):
        return [xi * vi for xi, vi in zip(x, v)]

    def xmoment(k):
        # The x moment of a station value varying linearly over each
        # interval, by Simpson's rule (exact for it).
        v = col(k)
        return sum(d / 6 * (x0 * v0 + 4 * (x0 + x1) / 2 * (v0 + v1) / 2 + x1 * v1)
                   for x0, x1, v0, v1, d in zip(x, x[1:], v, v[1:], dx))

    I = [trap(col(1)), xmoment(1), trap(col(2)), trap(col(3)),
         trap(col(4)) / ct, trap(col(5)) / ct, trap(col(6)) / ct, trap(col(7)) / ct,
         trap(col(8)), xmoment(8), trap(col(9)), trap(col(10)),
         simpson(lambda xx, bb: xx * bb) / ct ** 2, simpson(lambda xx, bb: xx * xx * bb) / ct ** 3]
    for i, v in enumerate(I):
        print(f"I{i}={v:.12g}")
    V = I[0]
    cb = [I[1] / V, I[2] / V, I[3] / V]
    print(f"CBx={cb[0]:.12g}\nCBy={cb[1]:.12g}\nCBz={cb[2]:.12g}")
    # The centre of buoyancy at the position.
    y1, z1 = ch * cb[1] - sh * cb[2], sh * cb[1] + ch * cb[2]
    print(f"CBpx={ct * cb[0] - st * z1:.12g}\nCBpy={y1:.12g}\nCBpz={st * cb[0] + ct * z1 - sink:.12g}")
    print(f"CWSx={I[9] / I[8]:.12g}\nCWSy={I[10] / I[8]:.12g}\nCWSz={I[11] / I[8]:.12g}")
    # The centre of flotation in hull axes: the waterplane's area element
    # at station x is b dx / cos(trim) whatever x, so its hull x is the
    # b-weighted mean of x.
    cfx = simpson(lambda xx, bb: xx * bb) / trap(col(4))
    print(f"CFx={cfx:.12g}\nCFy={I[5] / I[4]:.12g}\nCFz={I[6] / I[4]:.12g}")
    # Second moments about the axes through the centre of flotation: along
    # the waterplane (x / cos(trim) from it) and across it (y' from its y').
    print(f"IL={I[13] - I[12] ** 2 / I[4]:.12g}")
    c = trap(col(11)) / trap(col(4))
    about = [sum(((u1 - c) ** 3 - (u0 - c) ** 3) / 3 for (u0, u1) in chs) for chs in station_chords]
    print(f"CFyp={c:.12g}")
    print(f"IT={trap(about) / ct:.12g}")
    print(f"MaxArea={max(col(1)):.12g}")
    # The waterline's ends: an end station reaching under the waterplane,
    # else where the line of the stations' lowest points crosses it.
    xs = [row[0] for row in rows]
    ends = []
    if keels[0] <= 0:
        ends.append(xs[0])
    for i in range(1, len(xs)):
        t0, t1 = keels[i - 1], keels[i]
        if t0 * t1 <= 0 and t0 != t1:
            ends.append(xs[i - 1] - t0 * (xs[i] - xs[i - 1]) / (t1 - t0))
    if keels[-1] <= 0:
        ends.append(xs[-1])
    if ends:
        print(f"WLLowX={min(ends):.12g}\nWLHighX={max(ends):.12g}")
    print(f"WLBeam={max(beams):.12g}\nZMin={min(min(keels), 0.0):.12g}")
    # Each station (numbered from 1): immersed area, its centroid in hull
    # y and z, wetted girth and waterline width.
    for i, row in enumerate(rows, start=1):
        A = row[1]
        yc = row[2] / A if abs(A) > 1e-8 else 0.0
        zc = row[3] / A if abs(A) > 1e-8 else 0.0
        print(f"S{i}A={A:.12g}\nS{i}Y={yc:.12g}\nS{i}Z={zc:.12g}\nS{i}G={row[8]:.12g}\nS{i}W={row[4]:.12g}")


main()
