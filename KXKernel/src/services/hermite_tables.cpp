// Reading the cached Hermite tables of curves, snakes and surfaces: cubic
// Hermite segments, cell search with the choice of side at a break,
// evaluation from the tables, normals over the surface table, segment
// lengths, reversal and power-basis coefficients.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/class_records.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"

using namespace kxi;

namespace {

// Does two jobs: an absolute tolerance on parameters, for knots or breaks that coincide, and a
// relative factor that is scaled by the size squared where normals are tested for vanishing.
constexpr double kTiny = 1e-12;

// Row k of a Hermite spline table: value and derivative of d coordinates.
void tableRow(const s_Array *table, int k, int d, double *p, double *m) {
    // The coordinate index starts at the table's own lower bound, so tables counted from 0 or from
    // 1 both work. The row k is not shifted: callers pass it in the table's own row numbering.
    const int c0 = table->lower[2];
    for (int c = 0; c < d; ++c) {
        p[c] = kx::A3(table, k, 0, c0 + c);
        m[c] = kx::A3(table, k, 1, c0 + c);
    }
}

double norm(const double *v, int d) {
    double s = 0;
    for (int c = 0; c < d; ++c)
        s += v[c] * v[c];
    return std::sqrt(s);
}

// The surface's knot lists and Hermite table, made valid first: false when
// it has none usable.
bool surfaceTables(kx_OBJ s, const s_Array *&U, const s_Array *&V, const s_Array *&T) {
    // Validation comes before the pointers are fetched, so that they describe the validated table.
    // The tests on upper[0] reject a list with a single knot at 0, which has no cell to
    // interpolate in.
    if (!s || !kx_ForceValidTable(s)) return false;
    U = kx_GetSurfaceUList(s);
    V = kx_GetSurfaceVList(s);
    T = kx_GetSurfaceHermiteTable(s);
    return U && V && T && U->nDim == 1 && V->nDim == 1 && T->nDim == 4 && U->upper[0] != 0 &&
           V->upper[0] != 0;
}

// The table cell of a parameter (clamped to the knot list, no side at a
// break) and the Hermite basis there.
struct TableCell {
    // The index of the cell's lower knot; the cell runs from knot c to c + 1.
    int c;
    // Weights in the order value at the lower node, derivative at the lower node, value at the
    // upper node, derivative at the upper node. Hd stays 0 when no derivative was asked for.
    double H[4], Hd[4];
};

TableCell tableCell(const s_Array *knots, double x, int deriv) {
    const int N = knots->upper[0];
    int at = 0, brk = 0;
    kx_FindParamCell(knots, x, &at, &brk);
    TableCell c{};
    // The search gives the upper knot, hence the - 1. A parameter before the list gives 0 and one
    // past it N + 1, so the clamp picks the first or last cell, whose cubic is then extrapolated.
    // With N = 4, a parameter past the end gives 5 and lands in cell 3. At an interior break the
    // cell before it is taken.
    c.c = std::clamp(at - 1, 0, N - 1);
    const double h = kx::A1(knots, c.c + 1) - kx::A1(knots, c.c);
    kx_HermiteBasis((x - kx::A1(knots, c.c)) / h, h, deriv ? 1 : 0, c.H, c.Hd);
    return c;
}

// The point (and with deriv its u and v derivatives) of the cells a in u
// and b in v. Geometry matrix: rows (u node, u kind), columns (v node, v
// kind); kinds 0 point, 1 u derivative, 2 v derivative, 3 twist. The sums
// run in locals, the table read through its strides.
void cellPoint(const s_Array *T, const TableCell &a, const TableCell &b, int deriv, double P[3], double Du[3],
               double Dv[3]) {
    // Strides in doubles, last index fastest: e3 steps the kind, e2 the v node, e1 the u node. The
    // lower bounds are taken off so that base points at node (a.c, b.c), kind 0, coordinate 1.
    const long e3 = long(T->upper[3]) - T->lower[3] + 1;
    const long e2 = (long(T->upper[2]) - T->lower[2] + 1) * e3;
    const long e1 = (long(T->upper[1]) - T->lower[1] + 1) * e2;
    const long at = (long(a.c) - T->lower[0]) * e1 + (long(b.c) - T->lower[1]) * e2 - long(T->lower[2]) * e3 +
                    (1 - long(T->lower[3]));
    const double *base = static_cast<const double *>(T->data) + at;
    double p[3] = {0, 0, 0}, du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
    for (int r = 0; r < 4; ++r) {
        const int ku = r % 2;
        for (int q = 0; q < 4; ++q) {
            // The basis order is value, derivative, value, derivative, so the parity picks the
            // kind and the half picks the node. For r = 3, q = 0 this is kind 1 (u derivative) at
            // u node a.c + 1 and v node b.c; for r = q = 1 it is the twist at the lower corner.
            const int kind = ku + 2 * (q % 2);
            const double *g = base + (r / 2) * e1 + (q / 2) * e2 + kind * e3;
            const double w = a.H[r] * b.H[q];
            const double wu = deriv ? a.Hd[r] * b.H[q] : 0.0, wv = deriv ? a.H[r] * b.Hd[q] : 0.0;
            for (int x = 0; x < 3; ++x) {
                p[x] += w * g[x];
                du[x] += wu * g[x];
                dv[x] += wv * g[x];
            }
        }
    }
    for (int x = 0; x < 3; ++x) {
        P[x] = p[x];
        Du[x] = du[x];
        Dv[x] = dv[x];
    }
}

} // namespace

extern "C" {

// The four cubic Hermite weights at the fraction s of a cell of width h, and their derivatives by
// the parameter itself, not by s. Hd is left unwritten unless deriv is set, and h must not be 0
// when it is. For s = 0.5, h = 2 the weights are 0.5, 0.25, 0.5, -0.25 and Hd is -0.75, -0.25,
// 0.75, -0.25.
void kx_HermiteBasis(double s, double h, int deriv, double H[4], double Hd[4]) {
    const double s2 = s * s, s3 = s2 * s;
    H[0] = 2 * s3 - 3 * s2 + 1;
    H[1] = s3 - 2 * s2 + s;
    H[2] = 3 * s2 - 2 * s3;
    H[3] = s3 - s2;
    if (deriv && Hd) {
        Hd[0] = 6 * s2 - 6 * s;
        Hd[1] = 3 * s2 - 4 * s + 1;
        Hd[2] = -Hd[0];
        Hd[3] = 3 * s2 - 2 * s;
    }
    // Stored derivatives are per unit of parameter, so their weights gain a factor h.
    // Differentiating by the parameter divides by h again, which cancels for Hd[1] and Hd[3]; only
    // Hd[0] and Hd[2] need the division.
    if (h != 1.0) {
        H[1] *= h;
        H[3] *= h;
        if (deriv && Hd) {
            Hd[0] /= h;
            Hd[2] /= h;
        }
    }
}

// A null deriv skips the derivative. The outputs must not overlap the inputs, since point[c] is
// written before deriv[c] reads the same coordinate of the end data.
void kx_HermiteSegmentPoint(double s, double h, int d, const double *p0, const double *m0, const double *p1,
                            const double *m1, double *point, double *deriv) {
    double H[4], Hd[4];
    kx_HermiteBasis(s, h, deriv != nullptr, H, Hd);
    for (int c = 0; c < d; ++c) {
        point[c] = H[0] * p0[c] + H[1] * m0[c] + H[2] * p1[c] + H[3] * m1[c];
        if (deriv) deriv[c] = Hd[0] * p0[c] + Hd[1] * m0[c] + Hd[2] * p1[c] + Hd[3] * m1[c];
    }
}

// Bisects an ascending knot list. The index is counted from the list's lower bound and names the
// upper knot of the cell: 1..n inside, 0 before the list and n + 1 past it, where the return is 0
// as well. A parameter on a single interior knot belongs to the cell before it.
int kx_FindParamCell(const s_Array *list, double x, int *index, int *brk) {
    const int lo0 = list->lower[0];
    const int n = list->upper[0] - lo0;
    auto t = [&](int i) { return kx::A1(list, lo0 + i); };
    if (brk) *brk = 0;
    if (x < t(0)) {
        *index = 0;
        return 0;
    }
    if (x > t(n)) {
        *index = n + 1;
        return 0;
    }
    int lo = 0, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t(mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    // A break is a doubled knot. The bisection may stop in the cell just before or just after the
    // pair when x equals it or misses it by rounding, so the cell is moved onto the pair itself.
    if (n > 1) {
        if (lo > 0 && std::fabs(t(lo - 1) - x) <= kTiny && std::fabs(t(lo) - x) <= kTiny) {
            --lo;
            --hi;
        } else if (hi < n && std::fabs(t(hi + 1) - x) <= kTiny && std::fabs(t(hi) - x) <= kTiny) {
            ++lo;
            ++hi;
        }
    }
    // At a break the index steps back to the first knot of the pair, which makes it the cell
    // before the break; the cell after is index + 2. With knots 0, 0.5, 0.5, 1 and x = 0.5 the
    // index is 1 (0..0.5), and 3 is the cell 0.5..1.
    const int flag = t(lo) == t(hi) ? 1 : 0;
    if (brk) *brk = flag;
    *index = hi - flag;
    return 1;
}

// The knot nearest to x, counted from the list's lower bound. Parameters outside give the end
// knots, a tie goes to the lower knot, and at an interior break the first knot of the pair is
// returned.
int kx_FindParameter(const s_Array *list, double x, int *brk) {
    const int lo0 = list->lower[0], n = list->upper[0] - lo0;
    int i = 0;
    kx_FindParamCell(list, x, &i, brk);
    if (i > n) return n;
    if (i <= 0) return 0;
    return std::fabs(kx::A1(list, lo0 + i - 1) - x) <= std::fabs(kx::A1(list, lo0 + i) - x) ? i - 1 : i;
}

void kx_HermiteTablePoint(const s_Array *list, const s_Array *table, int side, double x, double *point,
                          double *deriv, int *brk) {
    const int lo0 = list->lower[0], m = list->upper[0] - lo0;
    const int d = table->upper[2] - table->lower[2] + 1;
    int k = 0, flag = 0;
    kx_FindParamCell(list, x, &k, &flag);
    // The search settles on the cell before a break; two further on, past the cell of zero width,
    // is the one after it. The clamps that follow make parameters outside the list extrapolate the
    // end cells.
    if (flag && side) k += 2;
    if (k < 1) k = 1;
    if (k > m) k = m;
    const double t0 = kx::A1(list, lo0 + k - 1), h = kx::A1(list, lo0 + k) - t0;
    const double s = h > 0 ? (x - t0) / h : 0.0;
    double p0[3], m0[3], p1[3], m1[3];
    tableRow(table, table->lower[0] + k - 1, d, p0, m0);
    tableRow(table, table->lower[0] + k, d, p1, m1);
    kx_HermiteSegmentPoint(s, h, d, p0, m0, p1, m1, point, deriv);
    if (brk) *brk = flag;
}

// Evaluates a table with evenly spaced rows, where row i stands at i/n, and cuts the cell at any
// first-order break inside it so that the cubic does not run across a corner. The breaks must be
// in ascending order of t. On a break the right side is returned.
int kx_CurveTablePoint(const s_Array *table, const SDAP *breaks, double t, int clamp, double *point,
                       double *deriv) {
    // The table carries one extra row beyond either end: rows run -1..n + 1, three more than the n
    // - 1 that two bounds of 1..n - 1 would give, and row numbers are used directly as indices.
    // With n = 20, t = 0.33 falls in row 6, the cell 0.3..0.35.
    const int n = table->upper[0] - table->lower[0] - 2;
    if (n <= 0) {
        kx_Assert("nt > 0", "hermite", __LINE__);
        return 0;
    }
    const int d = table->upper[2] - table->lower[2] + 1;
    // The row is judged as a double first: a parameter far past the ends
    // (or not a number) has no int row.
    double row = std::floor(n * t);
    // A NaN would pass the range tests below, since comparisons with it are false, and its
    // conversion to int is undefined.
    if (std::isnan(row)) return 0;
    // Only the row is clamped, not t, so a parameter further out extrapolates the outermost cell.
    // Without clamp such a parameter is refused by the next line.
    if (clamp) row = row < -1 ? -1 : (row > n ? n : row);
    if (row < -1 || row > n) return 0;
    const int i = int(row);
    double t0 = double(i) / n, t1 = double(i + 1) / n;
    double p0[3], m0[3], p1[3], m1[3];
    tableRow(table, i, d, p0, m0);
    tableRow(table, i + 1, d, p1, m1);
    const s_Break *before = nullptr, *after = nullptr;
    if (breaks)
        for (int k = 0; k < breaks->count; ++k) {
            const s_Break *b = static_cast<const s_Break *>(breaks->data[k]);
            // Breaks of other orders leave the cell whole.
            if (b->order != 1) continue;
            if (b->t <= t)
                before = b;
            else {
                after = b;
                break;
            }
        }
    // The last break at or before t counts only if it lies in this cell or on its start. It then
    // replaces the lower row with its own value and right derivative. With n = 10, t = 0.37 and a
    // break at 0.34, the cell shrinks from 0.3..0.4 to 0.34..0.4.
    if (before && t0 - kTiny < before->t) {
        t0 = before->t;
        for (int c = 0; c < d; ++c) {
            p0[c] = before->value[c];
            m0[c] = before->right[c];
        }
    }
    // The same at the upper end, with the left derivative, so the segment arrives at the corner
    // with the tangent of its own side.
    if (after && after->t <= t1 + kTiny) {
        t1 = after->t;
        for (int c = 0; c < d; ++c) {
            p1[c] = after->value[c];
            m1[c] = after->left[c];
        }
    }
    const double h = t1 - t0;
    // A break can leave a cell with almost no width. The average of both ends avoids dividing by
    // it.
    if (h <= kTiny) {
        for (int c = 0; c < d; ++c) {
            point[c] = 0.5 * (p0[c] + p1[c]);
            if (deriv) deriv[c] = 0.5 * (m0[c] + m1[c]);
        }
        return 1;
    }
    kx_HermiteSegmentPoint((t - t0) / h, h, d, p0, m0, p1, m1, point, deriv);
    return 1;
}

int kx_CurveFromHermiteTable(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    if (!o || kx_IsSystemObject(o) || !isCurveRecord(opsIndexOf(o)) || !kx_ForceValidTable(o)) return 0;
    CurveExt *c = curveExt(o);
    // The width of out chooses the table: two coordinates ask for the (u, v) curve of a snake,
    // otherwise the space curve is read.
    const bool snake = out->upper[2] - out->lower[2] + 1 == 2;
    const s_Array *table = snake ? &snakeOf(c)->uvTable : &c->table;
    const SDAP *breaks = snake ? &snakeOf(c)->snakeBreaks : &c->breaks;
    if (table->nDim != 3) return 0;
    const int d = snake ? 2 : 3, c0 = out->lower[2];
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        double p[3], m[3];
        // Parameters are clamped to the table's rows, and out shares the index range of params. A
        // failure part way returns 0 with the earlier rows already filled. No derivative above the
        // first is written, whatever nd is.
        if (!kx_CurveTablePoint(table, breaks, kx::A1(params, i), 1, p, nd >= 1 ? m : nullptr)) return 0;
        for (int k = 0; k < d; ++k) {
            kx::A3(out, i, 0, c0 + k) = p[k];
            if (nd >= 1) kx::A3(out, i, 1, c0 + k) = m[k];
        }
    }
    return 1;
}

int kx_SurfaceHermitePoint(kx_OBJ s, const double uv[2], const int side[2], int clamp, int level,
                           double point[3], double ru[3], double rv[3], double ruv[3], int brk[2]) {
    // The tables are read as they stand, without the validation that surfaceTables does, so the
    // caller must have made them valid.
    const s_Array *U = kx_GetSurfaceUList(s), *V = kx_GetSurfaceVList(s), *T = kx_GetSurfaceHermiteTable(s);
    if (!U || !V || !T || U->nDim != 1 || V->nDim != 1 || T->nDim != 4 || U->upper[0] == 0 ||
        V->upper[0] == 0)
        return 0;
    const int NU = U->upper[0], NV = V->upper[0];
    int iu = 0, iv = 0, fu = 0, fv = 0;
    kx_FindParamCell(U, uv[0], &iu, &fu);
    kx_FindParamCell(V, uv[1], &iv, &fv);
    if (brk) {
        brk[0] = fu;
        brk[1] = fv;
    }
    // iu is the upper knot of the cell, so iu - 1 is its lower node. At a break iu is the first
    // knot of the pair, and iu + 1 is the lower node of the cell after it. With knots 0, 0.5, 0.5,
    // 1 and u = 0.5, iu is 1 and the choice is between cells 0 and 2.
    int cu = (side && side[0] && fu) ? iu + 1 : iu - 1;
    int cv = (side && side[1] && fv) ? iv + 1 : iv - 1;
    if (clamp) {
        cu = cu < 0 ? 0 : (cu > NU - 1 ? NU - 1 : cu);
        cv = cv < 0 ? 0 : (cv > NV - 1 ? NV - 1 : cv);
    }
    // Outside the table without clamp the return is still 1, with brk set but the point and
    // derivatives left as the caller had them.
    if (cu < 0 || cu > NU - 1 || cv < 0 || cv > NV - 1) return 1;
    const double hu = kx::A1(U, cu + 1) - kx::A1(U, cu), hv = kx::A1(V, cv + 1) - kx::A1(V, cv);
    const double su = (uv[0] - kx::A1(U, cu)) / hu, sv = (uv[1] - kx::A1(V, cv)) / hv;
    double Hu[4], Hud[4], Hv[4], Hvd[4];
    kx_HermiteBasis(su, hu, level > 0, Hu, Hud);
    kx_HermiteBasis(sv, hv, level > 0, Hv, Hvd);
    // Geometry matrix entries: (row, column) -> (u node, v node, kind).
    struct E {
        int i, j, k;
    };
    // Rows follow the order of Hu and columns that of Hv, so an entry's weight is simply Hu[r] *
    // Hv[c]. The kinds are numbered as in cellPoint; a change to the table layout has to be made
    // in both.
    const E G[4][4] = {{{cu, cv, 0}, {cu, cv, 2}, {cu, cv + 1, 0}, {cu, cv + 1, 2}},
                       {{cu, cv, 1}, {cu, cv, 3}, {cu, cv + 1, 1}, {cu, cv + 1, 3}},
                       {{cu + 1, cv, 0}, {cu + 1, cv, 2}, {cu + 1, cv + 1, 0}, {cu + 1, cv + 1, 2}},
                       {{cu + 1, cv, 1}, {cu + 1, cv, 3}, {cu + 1, cv + 1, 1}, {cu + 1, cv + 1, 3}}};
    double P[3] = {0, 0, 0}, Du[3] = {0, 0, 0}, Dv[3] = {0, 0, 0}, Duv[3] = {0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int x = 0; x < 3; ++x) {
                const double g = at4(T, G[r][c].i, G[r][c].j, G[r][c].k, x + 1);
                P[x] += Hu[r] * Hv[c] * g;
                if (level > 0) {
                    Du[x] += Hud[r] * Hv[c] * g;
                    Dv[x] += Hu[r] * Hvd[c] * g;
                    Duv[x] += Hud[r] * Hvd[c] * g;
                }
            }
    if (point) std::memcpy(point, P, sizeof P);
    if (level > 0) {
        if (ru) std::memcpy(ru, Du, sizeof Du);
        if (rv) std::memcpy(rv, Dv, sizeof Dv);
        if (ruv) std::memcpy(ruv, Duv, sizeof Duv);
    }
    return 1;
}

int kx_SurfaceFromHermiteTable(kx_OBJ s, const s_Array *u, const s_Array *v, int deriv, s_Array *out) {
    const s_Array *U = nullptr, *V = nullptr, *T = nullptr;
    if (!surfaceTables(s, U, V, T)) return 0;
    // On a grid every u (and every v) has one cell and one basis: found
    // once per list entry, not once per point (as kx_SurfaceHermitePoint
    // with no side and clamping).
    auto cells = [&](const s_Array *list, const s_Array *knots) {
        // Local to the lambda; it hides the output array of the same name.
        std::vector<TableCell> out;
        out.reserve(size_t(list->upper[0] - list->lower[0] + 1));
        for (int i = list->lower[0]; i <= list->upper[0]; ++i)
            out.push_back(tableCell(knots, kx::A1(list, i), deriv));
        return out;
    };
    const std::vector<TableCell> cu = cells(u, U), cv = cells(v, V);
    for (int i = u->lower[0]; i <= u->upper[0]; ++i) {
        const TableCell &a = cu[size_t(i - u->lower[0])];
        for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
            const TableCell &b = cv[size_t(j - v->lower[0])];
            double P[3], Du[3], Dv[3];
            cellPoint(T, a, b, deriv, P, Du, Dv);
            // The shape of out depends on deriv: (i, j, coordinate) for points alone, (i, j, row,
            // coordinate) with derivatives, coordinates counted from 1. Its first two index ranges
            // must cover those of u and v.
            if (!deriv) {
                double *o = &kx::A3(out, i, j, 1);
                std::memcpy(o, P, sizeof P);
            } else {
                // Rows 0, 1, 2 of the node lie a stride apart.
                double *o = &at4(out, i, j, 0, 1);
                const long row = long(out->upper[3]) - out->lower[3] + 1;
                std::memcpy(o, P, sizeof P);
                std::memcpy(o + row, Du, sizeof Du);
                std::memcpy(o + 2 * row, Dv, sizeof Dv);
            }
        }
    }
    return 1;
}

int kx_TabulateHermiteNormals(kx_OBJ s, s_Array *out) {
    const s_Array *U = kx_GetSurfaceUList(s), *V = kx_GetSurfaceVList(s), *T = kx_GetSurfaceHermiteTable(s);
    if (!U || !V || !T || T->nDim != 4) return 0;
    const int NU = U->upper[0], NV = V->upper[0];
    // Resized here to one normal a node. Coordinates run 0..2 in out, but 1..3 in the surface
    // table.
    if (kx_Redim(out, 3, 0, NU, 0, NV, 0, 2) != 0) return 0;
    const double size = kx_GetObjectSize(s);
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    auto cross = [](const double *a, const double *b, double *c) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    for (int i = 0; i <= NU; ++i)
        for (int j = 0; j <= NV; ++j) {
            double du[3], dv[3], tw[3], n[3];
            for (int c = 0; c < 3; ++c) {
                du[c] = at4(T, i, j, 1, c + 1);
                dv[c] = at4(T, i, j, 2, c + 1);
                tw[c] = at4(T, i, j, 3, c + 1);
            }
            cross(du, dv, n);
            // At a pole du or dv vanishes and the cross product gives no direction. The bound
            // scales with the size squared because the product of two derivatives does; a size of
            // 10 gives 1e-10.
            if (norm(n, 3) <= kTiny * size * size) {
                double c1[3], c2[3];
                cross(tw, dv, c1);
                cross(du, tw, c2);
                // Near a vanished du, du grows as the twist times the step in v, so tw x dv gives
                // the limit direction; likewise du x tw where dv vanishes. The longer product is
                // the usable one. At the last node the step into the surface is negative, hence
                // the change of sign.
                if (norm(c1, 3) <= norm(c2, 3)) {
                    std::memcpy(n, c2, sizeof n);
                    if (i == NU)
                        for (double &x : n)
                            x = -x;
                } else {
                    std::memcpy(n, c1, sizeof n);
                    if (j == NV)
                        for (double &x : n)
                            x = -x;
                }
            }
            const double len = norm(n, 3);
            for (int c = 0; c < 3; ++c) {
                // If the twist gives no direction either, the normal stays 0, so callers must
                // allow for a null vector.
                double x = len > 0 ? n[c] / len : 0.0;
                if (orient) x = -x;
                kx::A3(out, i, j, c) = x;
            }
        }
    return 1;
}

double kx_HermiteSegmentLength(double h, int d, const double *p0, const double *m0, const double *p1,
                               const double *m1, int level) {
    // A cell of zero width, as at a break, adds no length.
    if (h == 0.0) return 0.0;
    // The chords are summed over 2^level steps and again over every second point. level must be at
    // least 1, or the coarse sum stays empty.
    const int m = 1 << level;
    double prev[3], first[3], cur[3], L1 = 0, L2 = 0;
    kx_HermiteSegmentPoint(0.0, h, d, p0, m0, p1, m1, prev, nullptr);
    std::memcpy(first, prev, sizeof prev);
    for (int i = 1; i <= m; ++i) {
        kx_HermiteSegmentPoint(double(i) / m, h, d, p0, m0, p1, m1, cur, nullptr);
        double diff[3];
        for (int c = 0; c < d; ++c)
            diff[c] = cur[c] - prev[c];
        L1 += norm(diff, d);
        if (i % 2 == 0) {
            for (int c = 0; c < d; ++c)
                diff[c] = cur[c] - first[c];
            L2 += norm(diff, d);
            std::memcpy(first, cur, sizeof cur);
        }
        std::memcpy(prev, cur, sizeof cur);
    }
    // Richardson extrapolation: halving the step quarters the leading error of a chord sum, so
    // this combination cancels it. On a straight, evenly run segment of length 3 both sums are 3
    // and so is the result.
    return (4 * L1 - L2) / 3;
}

// Adds the segment lengths with 16 chords each. The list and the table may have different lower
// bounds, so each is offset by its own.
double kx_HermiteSplineLength(const s_Array *list, const s_Array *table) {
    const int lo = list->lower[0], m = list->upper[0] - lo;
    const int d = table->upper[2] - table->lower[2] + 1;
    double L = 0;
    for (int k = 1; k <= m; ++k) {
        double p0[3], m0[3], p1[3], m1[3];
        tableRow(table, table->lower[0] + k - 1, d, p0, m0);
        tableRow(table, table->lower[0] + k, d, p1, m1);
        L += kx_HermiteSegmentLength(kx::A1(list, lo + k) - kx::A1(list, lo + k - 1), d, p0, m0, p1, m1, 4);
    }
    return L;
}

// Reverses the direction in place by t -> 1 - t, which keeps a list over 0..1 within 0..1.
// Reflection leaves the knots descending, and swapping the rows end for end restores the order: 0,
// 0.2, 1 becomes 1, 0.8, 0 and then 0, 0.8, 1.
void kx_ReverseHermiteTable(s_Array *list, s_Array *table) {
    const int lo = list->lower[0], m = list->upper[0] - lo;
    const int tlo = table->lower[0], c0 = table->lower[2], c1 = table->upper[2];
    for (int i = 0; i <= m; ++i)
        kx::A1(list, lo + i) = 1.0 - kx::A1(list, lo + i);
    for (int i = 0; i <= m / 2; ++i) {
        const int j = m - i;
        if (i == j) continue;
        std::swap(kx::A1(list, lo + i), kx::A1(list, lo + j));
        for (int r = 0; r <= 1; ++r)
            for (int c = c0; c <= c1; ++c)
                std::swap(kx::A3(table, tlo + i, r, c), kx::A3(table, tlo + j, r, c));
    }
    // Derivatives change sign with the direction. This is a separate pass because the swap skips
    // the middle row of an odd count, which must be negated too.
    for (int i = 0; i <= m; ++i)
        for (int c = c0; c <= c1; ++c)
            kx::A3(table, tlo + i, 1, c) = -kx::A3(table, tlo + i, 1, c);
}

// Coefficients of 1, s, s^2, s^3 on the unit interval, from value and derivative at 0, then at 1.
// For a cell of width h the derivatives must already be multiplied by h. The input 0, 0, 1, 0
// gives 0, 0, 3, -2.
void kx_HermiteToPowerCoeffs(const double in[4], double out[4]) {
    const double p0 = in[0], m0 = in[1], p1 = in[2], m1 = in[3];
    out[0] = p0;
    out[1] = m0;
    out[2] = 3 * p1 - 3 * p0 - 2 * m0 - m1;
    out[3] = 2 * p0 + m0 - 2 * p1 + m1;
}

// The same power basis from four Bezier control values. The input 0, 0, 1, 1 gives 0, 0, 3, -2,
// the same cubic as the Hermite example above.
void kx_BezierToPowerCoeffs(const double in[4], double out[4]) {
    const double b0 = in[0], b1 = in[1], b2 = in[2], b3 = in[3];
    out[0] = b0;
    out[1] = 3 * b1 - 3 * b0;
    out[2] = 3 * b0 - 6 * b1 + 3 * b2;
    out[3] = -b0 + 3 * b1 - 3 * b2 + b3;
}

} // extern "C"

namespace kxi {

// One surface point with both first derivatives, validating the table first. At an interior break
// it takes the cell before, outside the knots it extrapolates, and on a return of 0 the outputs
// are untouched.
int surfaceTablePointLevel1(kx_OBJ s, const double uv[2], double point[3], double du[3], double dv[3]) {
    const s_Array *U = nullptr, *V = nullptr, *T = nullptr;
    if (!surfaceTables(s, U, V, T)) return 0;
    cellPoint(T, tableCell(U, uv[0], 1), tableCell(V, uv[1], 1), 1, point, du, dv);
    return 1;
}

} // namespace kxi
