// Chord-height tuning: division counts of curves and surfaces moved by
// factors of two (up to 32, down to no fewer than 8) until the drawn
// polyline or grid deviates from the shape by about 1/800 of its size. Where
// 32 divisions still leave a curve's polyline coarser than that, its
// sub-divisions are doubled until they meet it. A surface's sub-divisions
// are then set so that its triangles (two a table cell) and its outline keep
// within 1/800 of its size of it with the fewest cells: the deviation of any
// count is predicted from the curvature across the surface read off the
// table, and the table reached checks the prediction.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/vecmath.h"

namespace {

double rowPoint(const s_Array *t, int i, int c) { return kx::A3(t, i, 0, c); }

// The largest deviation of a middle point from its neighbours' chord,
// over every triple; a quarter of it estimates one interval's chord height.
int curveChordHeight(kx_OBJ o, double *h) {
    int n = 0;
    const s_Array *t = kx_GetCurveTable(o, &n);
    if (!t) return 0;
    double worst = 0;
    for (int i = 2; i <= n; ++i) {
        double d2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double mid = 0.5 * (rowPoint(t, i - 2, c) + rowPoint(t, i, c));
            d2 += (rowPoint(t, i - 1, c) - mid) * (rowPoint(t, i - 1, c) - mid);
        }
        worst = std::max(worst, d2);
    }
    *h = std::sqrt(worst) / 4;
    return 1;
}

int surfaceChordHeight(kx_OBJ o, int alongV, double *h) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
    if (!t) return 0;
    double worst = 0;
    const int n1 = alongV ? nu : nv, n2 = alongV ? nv : nu;
    for (int j = 0; j <= n1; ++j)
        for (int i = 2; i <= n2; ++i) {
            double p[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p[r][c] = alongV ? kx::A3(t, j, i - 2 + r, c + 1) : kx::A3(t, i - 2 + r, j, c + 1);
            worst = std::max(worst, kx_DistPt2LineSqr1(p[1], p[0], p[2]));
        }
    *h = std::sqrt(worst) / 4;
    return 1;
}

int estimate(kx_OBJ o, int axis, double *h) {
    return axis == 0 ? curveChordHeight(o, h) : surfaceChordHeight(o, axis == 2, h);
}

// Largest table a refinement of the sub-divisions may reach, in intervals
// along one direction.
constexpr int kMaxIntervals = 1024;

void setCount(kx_OBJ o, int index, int k) {
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    kx_GetObjectDivisions(o, d, &n);
    d[index] = k;
    kx_SetObjectDivisions(o, d, n);
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
}

} // namespace

KXAPI void kx_TuneDivisions(int axis, kx_OBJ o) {
    const double size = kx_GetObjectSize(o);
    if (!(size > 0)) return;
    double h = 0;
    if (!estimate(o, axis, &h)) return;
    const double tol = 0.00125 * size;
    const int index = axis == 2 ? 2 : 0;
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    if (!kx_GetObjectDivisions(o, d, &n) || n <= index) return;
    int k = d[index];
    if (h > tol) {
        while (2 * k <= 32) {
            const int prev = k;
            k *= 2;
            setCount(o, index, k);
            if (!estimate(o, axis, &h)) {
                setCount(o, index, prev);
                return;
            }
            if (h <= tol) return;
        }
    } else if (h < tol) {
        while ((int)std::floor(k / 2.0 + 0.5) >= 8) {
            const int next = (int)std::floor(k / 2.0 + 0.5);
            setCount(o, index, next);
            if (!estimate(o, axis, &h) || h > tol) {
                setCount(o, index, k);
                return;
            }
            k = next;
        }
    }
}

namespace {

// Doubles the sub-divisions of the pair at `index` once, when the table stays
// within kMaxIntervals; false when it may not.
bool refineSubdivisions(kx_OBJ o, int index) {
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    if (!kx_GetObjectDivisions(o, d, &n) || n <= index + 1) return false;
    const int k = std::max(1, int(d[index])), s = std::max(1, int(d[index + 1]));
    if (2 * s * k > kMaxIntervals) return false;
    d[index + 1] = 2 * s;
    kx_SetObjectDivisions(o, d, n);
    kx_InvalidateObjectAndDependencies(o);
    return kx_ForceValidTable(o) != 0;
}

// Refines one axis by its sub-divisions while its estimate stays above tol.
void refineAxisSubdivisions(kx_OBJ o, int axis, double tol) {
    const int index = axis == 2 ? 2 : 0;
    double h = 0;
    while (estimate(o, axis, &h) && h > tol)
        if (!refineSubdivisions(o, index)) return;
}

// The triangles of a surface's table: two a cell, split along either
// diagonal (a viewer's quad strips may take either). Over one cell the
// surface is nearly the quadratic A s^2 + 2B s t + C t^2 across its normal
// (s, t in cell widths; A, B, C from the table's second and mixed
// differences projected on the cell's normal), and a triangle's mid-edges
// and centre stand off it by Q(edge)/8 and (A +- B + C)/9. Only the normal
// part counts: a parameter line bending within the surface (the diagonals
// of a hull's fine ends, the parallels of a sphere) moves no triangle off it.
// With the counts scaled from n to n', A scales by (n/n')^2 along u, C along
// v and B by the product, so one table predicts the deviation of any other.
struct CellTerms {
    double a0, a1, c0, c1; // along u on the cell's two u edges, along v on its two v edges
    double a, b, c;        // the cell's quadratic
    double eu, ev;         // whole bends of the outline's edges along u and v (0 inside)
};

void diff(const s_Array *t, int i0, int j0, int i1, int j1, int i2, int j2, double *d) {
    for (int k = 0; k < 3; ++k)
        d[k] = kx::A3(t, i0, j0, k + 1) - 2 * kx::A3(t, i1, j1, k + 1) + kx::A3(t, i2, j2, k + 1);
}

double dot3(const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// The second difference at the middle of three table points, less its part
// along their chord (a change of pace along a straight edge is no bend).
double bend(const s_Array *t, int i0, int j0, int i1, int j1, int i2, int j2) {
    double d[3], ch[3];
    diff(t, i0, j0, i1, j1, i2, j2, d);
    for (int k = 0; k < 3; ++k)
        ch[k] = kx::A3(t, i2, j2, k + 1) - kx::A3(t, i0, j0, k + 1);
    const double cc = dot3(ch, ch), along = cc > 0 ? dot3(d, ch) / cc : 0;
    for (int k = 0; k < 3; ++k)
        d[k] -= along * ch[k];
    return std::sqrt(dot3(d, d));
}

// Terms of every cell of the surface's table; false without a table or with
// fewer than two intervals in a direction (no second difference to read).
bool cellTerms(kx_OBJ o, std::vector<CellTerms> &out, int *nuOut, int *nvOut) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
    if (!t || nu < 2 || nv < 2) return false;
    *nuOut = nu;
    *nvOut = nv;
    out.clear();
    out.reserve(size_t(nu) * size_t(nv));
    auto P = [t](int i, int j, int k) { return kx::A3(t, i, j, k + 1); };
    // Second differences centred at each node; on the border also the one
    // centred at the node inside, for the margin rows of evaluators that do
    // not carry the surface on beyond its edge; the larger one counts.
    auto uu = [&](int i, int j, double *d, double *inner) {
        diff(t, i - 1, j, i, j, i + 1, j, d);
        const int m = std::clamp(i, 1, nu - 1);
        diff(t, m - 1, j, m, j, m + 1, j, inner);
    };
    auto vv = [&](int i, int j, double *d, double *inner) {
        diff(t, i, j - 1, i, j, i, j + 1, d);
        const int m = std::clamp(j, 1, nv - 1);
        diff(t, i, m - 1, i, m, i, m + 1, inner);
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double d1[3], d2[3], n[3], mixed[3];
            for (int k = 0; k < 3; ++k) {
                d1[k] = P(i + 1, j + 1, k) - P(i, j, k);
                d2[k] = P(i, j + 1, k) - P(i + 1, j, k);
                mixed[k] = (P(i + 1, j + 1, k) - P(i + 1, j, k) - P(i, j + 1, k) + P(i, j, k)) / 2;
            }
            n[0] = d1[1] * d2[2] - d1[2] * d2[1];
            n[1] = d1[2] * d2[0] - d1[0] * d2[2];
            n[2] = d1[0] * d2[1] - d1[1] * d2[0];
            const double len = std::sqrt(dot3(n, n));
            // Across the normal; a cell with no normal counts whole lengths.
            auto across = [&](const double *x) {
                return len > 0 ? dot3(x, n) / len : std::sqrt(dot3(x, x));
            };
            auto larger = [&](const double *x, const double *y) {
                const double p = across(x), q = across(y);
                return std::fabs(p) >= std::fabs(q) ? p : q;
            };
            double A[4], C[4];
            for (int q = 0; q < 4; ++q) {
                double x[3], y[3];
                uu(i + (q & 1), j + q / 2, x, y);
                A[q] = larger(x, y);
                vv(i + (q & 1), j + q / 2, x, y);
                C[q] = larger(x, y);
            }
            // An edge takes the stronger bend of its two ends: where the
            // curvature changes fast (a bilge leaving a flat) the mean of the
            // ends falls short of the bend within the edge.
            auto stronger = [](double x, double y) { return std::fabs(x) >= std::fabs(y) ? x : y; };
            CellTerms c;
            c.a0 = stronger(A[0], A[1]);
            c.a1 = stronger(A[2], A[3]);
            c.c0 = stronger(C[0], C[2]);
            c.c1 = stronger(C[1], C[3]);
            c.a = stronger(c.a0, c.a1);
            c.c = stronger(c.c0, c.c1);
            c.b = across(mixed);
            // The outline is drawn as it is tabulated: its polylines keep
            // within tol of the edges whichever way the edges bend.
            c.eu = c.ev = 0;
            for (int q = 0; q < 4; ++q) {
                const int ni = i + (q & 1), nj = j + q / 2;
                if (nj == 0 || nj == nv) {
                    const int m = std::clamp(ni, 1, nu - 1);
                    c.eu = std::max({c.eu, bend(t, ni - 1, nj, ni, nj, ni + 1, nj),
                                     bend(t, m - 1, nj, m, nj, m + 1, nj)});
                }
                if (ni == 0 || ni == nu) {
                    const int m = std::clamp(nj, 1, nv - 1);
                    c.ev = std::max({c.ev, bend(t, ni, nj - 1, ni, nj, ni, nj + 1),
                                     bend(t, ni, m - 1, ni, m, ni, m + 1)});
                }
            }
            if (!(len > 0)) {
                // Magnitudes only: every combination taken at its largest.
                c.a = std::fabs(c.a);
                c.c = std::fabs(c.c);
                c.b = std::fabs(c.b);
            }
            out.push_back(c);
        }
    return true;
}

// The largest deviation of the triangles with the cells scaled by su along
// u and sv along v (the ratios of the table's counts to the new ones).
double predictedDeviation(const std::vector<CellTerms> &cells, double su, double sv) {
    const double uu = su * su, vv = sv * sv, uv = su * sv;
    double worst = 0;
    for (const CellTerms &c : cells) {
        const double edges = std::max({std::max(std::fabs(c.a0), std::fabs(c.a1)) * uu,
                                       std::max(std::fabs(c.c0), std::fabs(c.c1)) * vv, c.eu * uu, c.ev * vv});
        const double sum = std::fabs(c.a * uu + c.c * vv), twist = std::fabs(c.b) * uv;
        worst = std::max({worst, edges / 8, (sum + 2 * twist) / 8, (sum + twist) / 9});
    }
    return worst;
}

// Sub-division counts (never below lowU, lowV) whose triangles are
// predicted within tol with the fewest cells; false when none fits within
// kMaxIntervals.
// The table holds mu x mv intervals for every division and sub-division (the
// model's division multiplier).
bool chooseSubdivisions(const std::vector<CellTerms> &cells, int nu, int nv, int du, int dv, int mu, int mv,
                        int lowU, int lowV, double tol, int *su, int *sv) {
    long best = -1;
    for (int k = lowU; du * k <= kMaxIntervals; ++k) {
        // No l can give fewer cells than the least one.
        if (best > 0 && long(du) * k * long(dv) * lowV >= best) break;
        const double ru = double(nu) / (double(du) * k * mu);
        auto fits = [&](int l) { return predictedDeviation(cells, ru, double(nv) / (double(dv) * l * mv)) <= tol; };
        int hi = kMaxIntervals / dv;
        if (hi < lowV || !fits(hi)) continue;
        int lo = lowV;
        if (!fits(lo)) {
            // fits(hi) holds and fits(lo) does not: the least l that fits.
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                (fits(mid) ? hi : lo) = mid;
            }
            lo = hi;
        }
        const long cellsWanted = long(du) * k * long(dv) * lo;
        if (best < 0 || cellsWanted < best) {
            best = cellsWanted;
            *su = k;
            *sv = lo;
        }
        if (lo == lowV) break; // more along u cannot lower the count
    }
    return best > 0;
}

// Sets the sub-divisions of a surface so that its triangles keep within tol
// of it with the fewest cells the division counts allow. The sub-divisions
// only grow from those the surface had. A few rounds: each table predicts
// the next, and the last one checks itself.
void tuneSurfaceTriangles(kx_OBJ o, double tol) {
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    if (!kx_GetObjectDivisions(o, d, &n) || n < 4 || d[0] < 1 || d[1] < 1 || d[2] < 1 || d[3] < 1) return;
    const int lowU = d[1], lowV = d[3];
    // Predictions aim a little inside tol: the quadratic model read from a
    // coarser table misses its higher terms.
    const double aim = 0.95 * tol;
    std::vector<CellTerms> cells;
    for (int round = 0; round < 6; ++round) {
        int nu = 0, nv = 0, su = 0, sv = 0;
        if (!cellTerms(o, cells, &nu, &nv)) return;
        const int mu = std::max(1, nu / (d[0] * d[1])), mv = std::max(1, nv / (d[2] * d[3]));
        if (!chooseSubdivisions(cells, nu, nv, d[0], d[2], mu, mv, round < 2 ? lowU : d[1], round < 2 ? lowV : d[3],
                                aim, &su, &sv)) {
            su = std::max(int(d[1]), kMaxIntervals / d[0]);
            sv = std::max(int(d[3]), kMaxIntervals / d[2]);
        }
        if (su == d[1] && sv == d[3]) return;
        int32_t next[4] = {d[0], su, d[2], sv};
        kx_SetObjectDivisions(o, next, n);
        kx_InvalidateObjectAndDependencies(o);
        if (!kx_ForceValidTable(o)) {
            // A table that cannot be made: back to the last one made.
            kx_SetObjectDivisions(o, d, n);
            kx_InvalidateObjectAndDependencies(o);
            kx_ForceValidTable(o);
            return;
        }
        d[1] = su;
        d[3] = sv;
    }
}

} // namespace

KXAPI void kx_TuneTrimSurfTriangles(kx_OBJ o) {
    if (!o || kx_GetObjectType(o) != KX_TYPE_TRIMSURF) return;
    const TrimBoundary *b = kx_GetTrimSurfBoundary(o);
    const s_Array *uv = nullptr;
    const SDAI *starts = nullptr;
    if (!b || kx_GetTrimBoundaryTables(b, &uv, nullptr, &starts, nullptr) < 0 || !uv || !starts) return;
    // The boundary snakes' division counts (magnets and rings have none).
    long D = 0;
    const int nsup = kx_NSupports(o);
    for (int k = 1; k < nsup; ++k) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectSup(o, k, &s) || !s) continue;
        int32_t div[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        if (kx_GetObjectDivisions(s, div, &count)) D += div[0];
    }
    if (D <= 0) return;
    // Each loop's rows run from its start to the row before the next start,
    // the last row repeating the first.
    const int rows = uv->upper[0];
    double L = 0, A = 0;
    for (int l = 0; l < starts->count; ++l) {
        const int first = starts->data[l], last = l + 1 < starts->count ? starts->data[l + 1] - 1 : rows;
        for (int r = first; r < last; ++r) {
            const double u0 = kx::A2(uv, r, 1), v0 = kx::A2(uv, r, 2);
            const double u1 = kx::A2(uv, r + 1, 1), v1 = kx::A2(uv, r + 1, 2);
            L += std::hypot(u1 - u0, v1 - v0);
            A += 0.5 * (u0 * v1 - u1 * v0);
        }
    }
    const double e = L / double(D);
    if (!(A > 0) || !(e > 0)) return;
    const double want = std::floor(A / (0.433 * e * e) + 0.5);
    const double n = std::min(1000.0, std::max({want, 10.0, double(D)}));
    kx_SetObjectInt(o, 6, int32_t(n));
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
}

KXAPI int kx_FineTuneChordHeight(kx_OBJ o) {
    if (!o) return -1;
    const int cls = kx_GetObjectClass(o);
    if (cls == 2 || cls == 3) kx_ForceValidTable(o);
    if (cls == 2) {
        if (kx_GetObjectSubClass(o) == 'l' || !(kx_GetObjectSize(o) > 0)) {
            const int32_t one[2] = {1, 1};
            kx_SetObjectDivisions(o, one, 2);
            kx_InvalidateObjectAndDependencies(o);
            return kx_ForceValidTable(o);
        }
        kx_TuneDivisions(0, o);
        refineAxisSubdivisions(o, 0, 0.00125 * kx_GetObjectSize(o));
        return 0;
    }
    if (cls == 3) {
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
            kx_TuneTrimSurfTriangles(o);
            return 0;
        }
        kx_TuneDivisions(1, o);
        kx_TuneDivisions(2, o);
        const double tol = 0.00125 * kx_GetObjectSize(o);
        if (tol > 0) tuneSurfaceTriangles(o, tol);
        return 0;
    }
    return cls - 3;
}
