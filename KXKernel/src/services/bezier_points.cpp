// Cubic Bezier control points from Hermite data: for whole curves and
// snakes (cached beside their tables), for any Hermite spline given as a
// parameter list and a point/tangent table, and for the constant-parameter
// lines of a surface's Hermite table.
#include <cmath>
#include <new>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/table_budget.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

// One joint of a Bezier chain: its parameter, point and the tangents before
// and after it (equal away from breaks).
struct Joint {
    double t;
    double p[3];
    double before[3];
    double after[3];
};

// Rows 3k-2 .. 3k of the segment from a to b; row 0 is written by the caller.
void appendSegment(s_Array *out, int k, int d, const Joint &a, const Joint &b) {
    const double h = (b.t - a.t) / 3.0;
    const int r = 3 * k;
    kx::A2(out, r - 2, 0) = (2 * a.t + b.t) / 3.0;
    kx::A2(out, r - 1, 0) = (a.t + 2 * b.t) / 3.0;
    kx::A2(out, r, 0) = b.t;
    for (int c = 1; c <= d; ++c) {
        kx::A2(out, r - 2, c) = a.p[c - 1] + h * a.after[c - 1];
        kx::A2(out, r - 1, c) = b.p[c - 1] - h * b.before[c - 1];
        kx::A2(out, r, c) = b.p[c - 1];
    }
}

// kept: out is a curve's own cache, counted among the evaluation tables.
int chainToBezier(const std::vector<Joint> &j, int d, s_Array *out, bool kept = false) {
    const int m = int(j.size()) - 1;
    if (m < 1) return 0;
    if ((kept ? kxi::redimKeptTable(out, {0, 3 * m, 0, d}) : kx_Redim(out, 2, 0, 3 * m, 0, d)) != 0) return 0;
    kx::A2(out, 0, 0) = j[0].t;
    for (int c = 1; c <= d; ++c)
        kx::A2(out, 0, c) = j[0].p[c - 1];
    for (int k = 1; k <= m; ++k)
        appendSegment(out, k, d, j[size_t(k - 1)], j[size_t(k)]);
    return 1;
}

// The lines of a surface's Hermite table at one parameter of direction dir
// (1 u-constant, 2 v-constant).
void surfaceLine(kx_OBJ s, int dir, double x, s_Array *out) {
    const s_Array *U = kx_GetSurfaceUList(s), *V = kx_GetSurfaceVList(s), *T = kx_GetSurfaceHermiteTable(s);
    if (!U || !V || !T || T->nDim != 4) return;
    const s_Array *fixedList = dir == 1 ? U : V, *runList = dir == 1 ? V : U;
    int at = -1;
    for (int i = fixedList->lower[0]; i <= fixedList->upper[0]; ++i)
        if (std::fabs(kx::A1(fixedList, i) - x) < kx_TINY) {
            at = i;
            break;
        }
    if (at < 0) return;
    const int kind = dir == 1 ? 2 : 1; // tangents along the running direction
    std::vector<Joint> j;
    for (int r = runList->lower[0]; r <= runList->upper[0]; ++r) {
        const int i = dir == 1 ? at : r, q = dir == 1 ? r : at;
        Joint n{};
        n.t = kx::A1(runList, r);
        for (int c = 0; c < 3; ++c) {
            n.p[c] = at4(T, i, q, 0, c + 1);
            n.before[c] = n.after[c] = at4(T, i, q, kind, c + 1);
        }
        // A doubled parameter is a break: the segment of zero width is left
        // out and the joint keeps both tangents.
        if (!j.empty() && n.t == j.back().t) {
            for (int c = 0; c < 3; ++c)
                j.back().after[c] = n.after[c];
            continue;
        }
        j.push_back(n);
    }
    chainToBezier(j, 3, out);
}

} // namespace

extern "C" {

void kx_CurvePtsToBezierPts(const s_Array *list, const s_Array *table, s_Array *out) {
    const int lo = list->lower[0], hi = list->upper[0], d = table->upper[2];
    if (hi == lo) {
        if (kx_Redim(out, 2, 0, 3, 0, d) != 0) return;
        for (int r = 0; r <= 3; ++r) {
            kx::A2(out, r, 0) = r / 3.0;
            for (int c = 1; c <= d; ++c)
                kx::A2(out, r, c) = kx::A3(table, table->lower[0], 0, c);
        }
        return;
    }
    // Any number of coordinates: the segment rule is applied column by column
    // straight from the table rows; intervals of zero width give no segment.
    const int t0 = table->lower[0];
    auto P = [&](int i, int kind, int c) { return kx::A3(table, t0 + (i - lo), kind, c); };
    int m = 0;
    for (int i = lo + 1; i <= hi; ++i)
        if (kx::A1(list, i) != kx::A1(list, i - 1)) ++m;
    if (kx_Redim(out, 2, 0, 3 * m, 0, d) != 0) return;
    kx::A2(out, 0, 0) = kx::A1(list, lo);
    for (int c = 1; c <= d; ++c)
        kx::A2(out, 0, c) = P(lo, 0, c);
    int r = 0;
    for (int i = lo + 1; i <= hi; ++i) {
        const double a = kx::A1(list, i - 1), b = kx::A1(list, i);
        if (b == a) continue;
        const double h = (b - a) / 3.0;
        kx::A2(out, r + 1, 0) = (2 * a + b) / 3.0;
        kx::A2(out, r + 2, 0) = (a + 2 * b) / 3.0;
        kx::A2(out, r + 3, 0) = b;
        for (int c = 1; c <= d; ++c) {
            kx::A2(out, r + 1, c) = P(i - 1, 0, c) + h * P(i - 1, 1, c);
            kx::A2(out, r + 2, c) = P(i, 0, c) - h * P(i, 1, c);
            kx::A2(out, r + 3, c) = P(i, 0, c);
        }
        r += 3;
    }
}

s_Array *kx_GetCvSnBezierPoints(kx_OBJ o, int snake) {
    // The points are kept with a curve's or a snake's tables, and made from
    // their rows 0..N with the tangent beside each point: an object of
    // another kind (a mesh snake's table holds points only) has none. A
    // pick answers for what it selects.
    o = pickedObject(o);
    if (!o || kx_IsSystemObject(o) || !(snake ? isSnakeRecord(opsIndexOf(o)) : isCurveRecord(opsIndexOf(o))))
        return nullptr;
    int n = 0;
    const s_Array *T = snake ? kx_GetSnakeTable(o, &n) : kx_GetCurveTable(o, &n);
    if (!T || n <= 0) return nullptr;
    if (T->nDim != 3 || T->lower[0] > 0 || T->upper[0] < n || T->lower[1] > 0 || T->upper[1] < 1) {
        kx_Assert("kx_UBound( pTable, 2) >= 1", "bezier", __LINE__);
        return nullptr;
    }
    CurveExt *cx = curveExt(o);
    s_Array *cache = snake ? &snakeOf(cx)->uvBezier : &cx->bezier;
    if (cache->nDim > 0) return cache;
    const int d = snake ? 2 : 3;
    const int nb = snake ? kx_NumSnakeBreaks(o, 2) : kx_NumCurveBreaks(o, 2);
    auto grid = [&](int i) {
        Joint g{};
        g.t = double(i) / n;
        for (int c = 0; c < d; ++c) {
            g.p[c] = kx::A3(T, i, 0, c + 1);
            g.before[c] = g.after[c] = kx::A3(T, i, 1, c + 1);
        }
        return g;
    };
    // The joints of a long table may not find the memory: no points then.
    std::vector<Joint> j;
    try {
        j.reserve(size_t(n) + 1 + size_t(nb > 0 ? nb : 0));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    j.push_back(grid(0));
    int b = 1;
    // A break on a node takes the node's place. A break's parameter is often
    // a ratio of lengths, which lands on the node or a rounding beside it
    // as the units fall: within kx_TINY it is on the node (as the table
    // evaluation reads breaks), not the end of a segment of no width.
    for (int k = 0; k < n; ++k) {
        const double hiT = double(k + 1) / n;
        bool onNode = false;
        for (; b <= nb; ++b) {
            const s_Break *br = snake ? kx_GetSnakeBreak(o, 2, b) : kx_GetCurveBreak(o, 2, b);
            if (!br || br->t > hiT + kx_TINY) break;
            if (br->t <= double(k) / n) continue;
            Joint g{};
            g.t = br->t;
            for (int c = 0; c < d; ++c) {
                g.p[c] = br->value[c];
                g.before[c] = br->left[c];
                g.after[c] = br->right[c];
            }
            j.push_back(g);
            if (std::fabs(br->t - hiT) <= kx_TINY) onNode = true;
        }
        if (!onNode) j.push_back(grid(k + 1));
    }
    return chainToBezier(j, d, cache, true) ? cache : nullptr;
}

int kx_GetBezierPtsForUConst(kx_OBJ s, double u, s_Array *out) {
    surfaceLine(s, 1, u, out);
    return 0;
}

int kx_GetBezierPtsForVConst(kx_OBJ s, double v, s_Array *out) {
    surfaceLine(s, 2, v, out);
    return 0;
}

} // extern "C"
