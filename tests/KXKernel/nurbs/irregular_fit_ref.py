"""Reference for the irregular B-spline curve fit, written with numpy and scipy.

Reads from stdin: a line "k n d", then one data point a line (d numbers).
Prints the control points (n rows of d numbers), then a line with the RMS
distance of the working points from the fitted curve, the largest distance
and the curve parameter of its foot point.

The working points and their curvature-weighted parameters follow the fit's
rules; the control points come from numpy's least squares with the ends
fixed on the first and last data points; the distances come from scipy's
bounded scalar minimiser, not from Newton steps.
"""
import sys

import numpy as np
from scipy.interpolate import BSpline
from scipy.optimize import minimize_scalar


def clamped_uniform_knots(k, n):
    inner = [i / (n - k + 1) for i in range(1, n - k + 1)]
    return np.array([0.0] * k + inner + [1.0] * k)


def main():
    lines = [l.split() for l in sys.stdin.read().strip().splitlines()]
    k, n, d = (int(v) for v in lines[0])
    P = np.array([[float(v) for v in l] for l in lines[1:]])
    P3 = np.zeros((len(P), 3))
    P3[:, :d] = P
    chords = np.linalg.norm(np.diff(P3, axis=0), axis=1)
    L = chords.sum()
    h = 0.25 * L / (n - k + 1)
    Q, arc = [P3[0]], [0.0]
    for i, c in enumerate(chords, start=1):
        m = max(1, int(np.ceil(c / h)))
        for s in range(1, m + 1):
            Q.append(P3[i - 1] * (1 - s / m) + P3[i] * (s / m))
            arc.append(c / m)
    Q = np.array(Q)
    M = len(Q) - 1
    kappa = np.zeros(M + 1)
    for j in range(1, M):
        e1, e2, e3 = Q[j] - Q[j - 1], Q[j + 1] - Q[j], Q[j + 1] - Q[j - 1]
        den = np.linalg.norm(e1) * np.linalg.norm(e2) * np.linalg.norm(e3)
        kappa[j] = 2 * np.linalg.norm(np.cross(e1, e2)) / den if den > 0 else 0.0
    tau = np.zeros(M + 1)
    for j in range(1, M + 1):
        ka, kb = kappa[max(j - 1, 1)], kappa[min(j, M - 1)]
        tau[j] = tau[j - 1] + arc[j] * np.sqrt(1 + L * (ka + kb) / 4)
    tau /= tau[M]

    knots = clamped_uniform_knots(k, n)
    B = np.array([BSpline(knots, np.eye(n)[i], k - 1)(tau) for i in range(n)]).T
    rows = slice(1, M)
    C = np.zeros((n, 3))
    C[0], C[-1] = Q[0], Q[M]
    R = Q[rows] - np.outer(B[rows, 0], Q[0]) - np.outer(B[rows, n - 1], Q[M])
    C[1:n - 1] = np.linalg.lstsq(B[rows, 1:n - 1], R, rcond=None)[0]
    curve = BSpline(knots, C, k - 1)

    total, big, bigt = 0.0, -1.0, 0.0
    for j in range(1, M):
        lo, hi = max(0.0, tau[j] - 0.1), min(1.0, tau[j] + 0.1)
        res = minimize_scalar(lambda t: float(np.sum((Q[j] - curve(t)) ** 2)), bounds=(lo, hi),
                              method="bounded", options={"xatol": 1e-13})
        total += res.fun
        if res.fun > big:
            big, bigt = res.fun, res.x
    for row in C:
        print(" ".join(repr(float(v)) for v in row[:d]))
    print(repr(float(np.sqrt(total / (M + 1)))), repr(float(np.sqrt(big))), repr(float(bigt)))


main()
