"""Reference volume and centre of buoyancy of a heeled and trimmed Wigley
hull, by direct integration over the hull's (x, z) plane.

Hull: y = (B/2)(1 - xi^2)(1 - zeta^2), xi = 2x/L, zeta = (z - T)/T, keel at
z = 0, deck at z = T. A point (x, y, z) is immersed when
  cos(t) (cos(h) z + sin(h) y) + sin(t) x - S < 0
(heel h about x, then trim t about y, then the sink S). For each (x, z)
the immersed part of the chord -w..w is an interval in y; its length and
first moment are exact, and the (x, z) plane is integrated by the midpoint
rule on a fine grid.

Run with python3 (numpy), optionally with the grid size N (default 4000);
prints the values the section integration test compares with. The test
runs it with N = 1000, whose midpoint-rule error is far below the test's
tolerances.
"""
import sys

import numpy as np

L, B, T = 100.0, 10.0, 6.25
S, trim_deg, heel_deg = 5.0, 1.0, 10.0
t, h = np.radians(trim_deg), np.radians(heel_deg)
N = int(sys.argv[1]) if len(sys.argv) > 1 else 4000
x = (np.arange(N) + 0.5) / N * L - L / 2
z = (np.arange(N) + 0.5) / N * T
X, Z = np.meshgrid(x, z, indexing="ij")
w = B / 2 * (1 - (2 * X / L) ** 2) * (1 - ((Z - T) / T) ** 2)
# immersed: y * a < c  with a = cos(t) sin(h), c = S - sin(t) x - cos(t) cos(h) z
a = np.cos(t) * np.sin(h)
c = S - np.sin(t) * X - np.cos(t) * np.cos(h) * Z
ylim = c / a  # a > 0: immersed for y < ylim
lo = -w
hi = np.clip(ylim, -w, w)
length = np.maximum(hi - lo, 0)
ymom = (hi**2 - lo**2) / 2 * (length > 0)
dA = (L / N) * (T / N)
V = length.sum() * dA
xb = (X * length).sum() * dA / V
yb = ymom.sum() * dA / V
zb = (Z * length).sum() * dA / V
print(f"V={V:.9g} xb={xb:.9g} yb={yb:.9g} zb={zb:.9g}")
