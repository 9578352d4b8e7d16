// Readers of evaluated state: curve, snake, surface and solid tables, the
// surface Hermite table, curve and snake Hermite tables between two
// parameters, boxes, sizes and the table-size estimate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

using namespace kxi;

namespace {

bool validSurface(kx_OBJ o) {
    return o && !kx_IsSystemObject(o) && isSurfaceRecord(opsIndexOf(o)) && kx_GetObjectValid(o);
}

int nearestIndex(const s_Array *list, double x) {
    int best = list->lower[0];
    for (int i = list->lower[0]; i <= list->upper[0]; ++i)
        if (std::fabs(kx::A1(list, i) - x) < std::fabs(kx::A1(list, best) - x)) best = i;
    return best;
}

double bboxSize(const BBox &b) {
    if (!b.valid) return 0.0;
    return ((b.max[0] - b.min[0]) + (b.max[1] - b.min[1]) + (b.max[2] - b.min[2])) / 3.0;
}

} // namespace

extern "C" {

s_Array *kx_GetCurveTable(kx_OBJ o, int *n) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (n) *n = 0;
    if (!o || kx_IsSystemObject(o) || !kx_ForceValidTable(o)) return nullptr;
    const int rec = opsIndexOf(o);
    if (rec == KX_OPS_MESH_SNAKE) {
        s_Array *t = &meshExt(o)->table;
        if (n) *n = t->nDim ? t->upper[0] : 0;
        return t;
    }
    if (!isCurveRecord(rec)) return nullptr;
    s_Array *t = &curveExt(o)->table;
    if (n) *n = t->nDim ? t->upper[0] - 1 : 0;
    return t;
}

s_Array *kx_GetSnakeTable(kx_OBJ o, int *n) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (n) *n = 0;
    if (!o || kx_IsSystemObject(o) || !isSnakeRecord(opsIndexOf(o)) || !kx_ForceValidTable(o)) return nullptr;
    s_Array *t = &snakeOf(curveExt(o))->uvTable;
    if (n) *n = t->nDim ? t->upper[0] - 1 : 0;
    return t;
}

s_Array *kx_GetSurfaceTable(kx_OBJ o, int *nu, int *nv) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (nu) *nu = 0;
    if (nv) *nv = 0;
    if (!o || kx_IsSystemObject(o) || !isSurfaceRecord(opsIndexOf(o)) || !kx_ForceValidTable(o) ||
        !makeOwedSurfaceTables(o, kOwedPoints))
        return nullptr;
    s_Array *t = &surfExt(o)->table;
    if (t->nDim != 3) return nullptr; // valid, yet nothing stands: never read through
    if (nu) *nu = t->upper[0] - 1;
    if (nv) *nv = t->upper[1] - 1;
    return t;
}

static s_Array *derivTable(kx_OBJ o, int which) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (!o || kx_IsSystemObject(o) || !isSurfaceRecord(opsIndexOf(o)) || !kx_ForceValidTable(o) ||
        !makeOwedSurfaceTables(o, kOwedDerivatives))
        return nullptr;
    SurfaceExt *s = surfExt(o);
    return which == 0 ? &s->uDer : which == 1 ? &s->vDer : &s->uvDer;
}

s_Array *kx_GetSurfaceUDerivs(kx_OBJ o) { return derivTable(o, 0); }
s_Array *kx_GetSurfaceVDerivs(kx_OBJ o) { return derivTable(o, 1); }
s_Array *kx_GetSurfaceUVDerivs(kx_OBJ o) { return derivTable(o, 2); }

s_Array *kx_GetSolidTable(kx_OBJ o, int *a, int *b, int *c) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    for (int *p : {a, b, c})
        if (p) *p = 0;
    if (!o || kx_IsSystemObject(o) || opsIndexOf(o) != KX_OPS_SOLID || !kx_ForceValidTable(o)) return nullptr;
    s_Array *t = &solidExt(o)->table;
    if (a) *a = t->upper[0] - 1;
    if (b) *b = t->upper[1] - 1;
    if (c) *c = t->upper[2] - 1;
    return t;
}

TableChain *kx_GetObjectTableChain(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || !kx_IsVisibleType(o->type) || !kx_ForceValidTable(o)) return nullptr;
    return o->chain;
}

int kx_GetSurfaceHermiteTableDims(kx_OBJ o, int *mu, int *mv) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (mu) *mu = 0;
    if (mv) *mv = 0;
    if (!validSurface(o) || !makeOwedSurfaceTables(o, kOwedLists)) return 0;
    SurfaceExt *s = surfExt(o);
    if (mu) *mu = s->uList.upper[0];
    if (mv) *mv = s->vList.upper[0];
    return 1;
}

s_Array *kx_GetSurfaceHermiteTable(kx_OBJ o) {
    o = pickedObject(o);
    return validSurface(o) && makeOwedSurfaceTables(o, kOwedDerivatives) ? &surfExt(o)->hermite : nullptr;
}
s_Array *kx_GetSurfaceUList(kx_OBJ o) {
    o = pickedObject(o);
    return validSurface(o) && makeOwedSurfaceTables(o, kOwedLists) ? &surfExt(o)->uList : nullptr;
}
s_Array *kx_GetSurfaceVList(kx_OBJ o) {
    o = pickedObject(o);
    return validSurface(o) && makeOwedSurfaceTables(o, kOwedLists) ? &surfExt(o)->vList : nullptr;
}

int kx_GetHermiteTableUConst(kx_OBJ o, double u, s_Array *out) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (!validSurface(o) || !makeOwedSurfaceTables(o, kOwedDerivatives)) return 0;
    SurfaceExt *s = surfExt(o);
    const int i = nearestIndex(&s->uList, u);
    if (std::fabs(kx::A1(&s->uList, i) - u) >= 1e-12) return 0;
    const int mv = s->vList.upper[0];
    if (kx_Redim(out, 3, 0, mv, 0, 1, 1, 3) != 0) return 0;
    for (int j = 0; j <= mv; ++j)
        for (int c = 1; c <= 3; ++c) {
            kx::A3(out, j, 0, c) = kx::A4(&s->hermite, i, j, 0, c);
            kx::A3(out, j, 1, c) = kx::A4(&s->hermite, i, j, 2, c);
        }
    return 1;
}

int kx_GetHermiteTableVConst(kx_OBJ o, double v, s_Array *out) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (!validSurface(o) || !makeOwedSurfaceTables(o, kOwedDerivatives)) return 0;
    SurfaceExt *s = surfExt(o);
    const int j = nearestIndex(&s->vList, v);
    if (std::fabs(kx::A1(&s->vList, j) - v) >= 1e-12) return 0;
    const int mu = s->uList.upper[0];
    if (kx_Redim(out, 3, 0, mu, 0, 1, 1, 3) != 0) return 0;
    for (int i = 0; i <= mu; ++i)
        for (int c = 1; c <= 3; ++c) {
            kx::A3(out, i, 0, c) = kx::A4(&s->hermite, i, j, 0, c);
            kx::A3(out, i, 1, c) = kx::A4(&s->hermite, i, j, 1, c);
        }
    return 1;
}

int kx_GetCurveSnakeHermiteTable(kx_OBJ o, double t0, double t1, int snake, int d, s_Array *params,
                                 s_Array *values) {
    o = pickedObject(o); // a pick answers with the tables of what it selects
    const bool reversed = t0 > t1;
    if (reversed) std::swap(t0, t1);
    int n = 0;
    if (!kx_GetCurveTable(o, &n) || n <= 0) return 0;
    const int dim = snake ? 2 : 3;
    // A parameter that is no number gives no stretch to measure.
    if (!std::isfinite(t0) || !std::isfinite(t1)) return 0;
    // Evaluation parameters: t0, the grid values strictly between, t1.
    // n * t lands a hair off a grid node (100 * 0.57 is 56.99999999999999):
    // a node equal to t0 or t1 is not repeated as a grid row.
    std::vector<double> ps{t0};
    auto add = [&](double g) {
        if (g > ps.back() && g < t1) ps.push_back(g);
    };
    // Beyond the ends of the table the curve continues as its evaluator
    // extends it: a stretch of there is tabulated at the grid's spacing
    // while that takes at most kOutsideRows rows, and beyond that at
    // kOutsideRows even steps, so a parameter far out (1e9, 1e308) costs no
    // more than that.
    constexpr double kOutsideRows = 1024;
    auto outside = [&](double a, double b) {
        const double m = n * (b - a);
        if (std::fabs(n * a) < 1e9 && std::fabs(n * b) < 1e9 && m <= kOutsideRows) {
            for (double k = std::floor(n * a); k <= std::ceil(n * b); ++k)
                add(k / n);
            return;
        }
        const double steps = m < kOutsideRows ? std::ceil(m) : kOutsideRows;
        for (double j = 1; j < steps; ++j) {
            const double f = j / steps;
            add(a * (1 - f) + b * f);
        }
        add(b);
    };
    if (t0 < 0) outside(t0, std::min(t1, 0.0));
    for (int k = 0; k <= n; ++k)
        add(double(k) / n);
    if (t1 > 1) outside(std::max(t0, 1.0), t1);
    ps.push_back(t1);
    kx::ScopedArray P(kx_ARRAY_REAL), T(kx_ARRAY_REAL);
    kx_Redim(&P, 1, 0, int(ps.size()) - 1);
    for (size_t k = 0; k < ps.size(); ++k) kx::A1(&P, int(k)) = ps[k];
    kx_Redim(&T, 3, 0, int(ps.size()) - 1, 0, d, 1, dim);
    // The 3-D points through the curve dispatcher (kx_Curve), which serves
    // every curve and snake type from its valid tables; a curve type's own
    // evaluator knows no snake and would mark a snake in error. The (u, v)
    // of a snake come from its snake evaluator.
    kx_OBJ surf = nullptr;
    const int ok = snake ? evalSnake(o, &P, d, &surf, &T) : evalServices().curve(o, &P, 0, d, &T);
    if (!ok) return 0;
    // Breaks: inner ones, and those at the ends.
    const int nb = snake ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
    const s_Break *startB = nullptr, *endB = nullptr;
    std::vector<const s_Break *> inner;
    for (int k = 1; k <= nb; ++k) {
        const s_Break *b = snake ? kx_GetSnakeBreak(o, -1, k) : kx_GetCurveBreak(o, -1, k);
        if (b->t == t0) startB = b;
        else if (b->t == t1) endB = b;
        else if (b->t > t0 && b->t < t1) inner.push_back(b);
    }
    struct Row {
        double t;
        int src;            // evaluated row, or -1 for a break row
        const s_Break *b;   // break record
        bool right;         // which derivative of the break
    };
    std::vector<Row> rows;
    size_t bi = 0;
    auto gridRow = [&](int k) { return Row{ps[size_t(k)], k, nullptr, false}; };
    rows.push_back(startB ? Row{t0, -1, startB, true} : gridRow(0));
    for (int k = 1; k < int(ps.size()) - 1; ++k) {
        while (bi < inner.size() && inner[bi]->t < ps[size_t(k)]) {
            rows.push_back({inner[bi]->t, -1, inner[bi], false});
            rows.push_back({inner[bi]->t, -1, inner[bi], true});
            ++bi;
        }
        if (bi < inner.size() && inner[bi]->t == ps[size_t(k)]) {
            // A break on a grid parameter closes one interval and opens the
            // next: its left row ends one, its right row starts the other.
            rows.push_back({inner[bi]->t, -1, inner[bi], false});
            rows.back().right = false;
            rows.push_back({inner[bi]->t, -1, inner[bi], true});
            ++bi;
            continue;
        }
        rows.push_back(gridRow(k));
    }
    while (bi < inner.size()) {
        rows.push_back({inner[bi]->t, -1, inner[bi], false});
        rows.push_back({inner[bi]->t, -1, inner[bi], true});
        ++bi;
    }
    rows.push_back(endB ? Row{t1, -1, endB, false} : gridRow(int(ps.size()) - 1));
    const int m = int(rows.size()) - 1;
    if (kx_Redim(params, 1, 0, m) != 0 || kx_Redim(values, 3, 0, m, 0, d, 1, dim) != 0) return 0;
    kx_ZeroArray(values);
    for (int r = 0; r <= m; ++r) {
        const Row &row = rows[size_t(reversed ? m - r : r)];
        kx::A1(params, r) = row.t;
        for (int c = 1; c <= dim; ++c) {
            if (row.src >= 0) {
                for (int q = 0; q <= d; ++q) kx::A3(values, r, q, c) = kx::A3(&T, row.src, q, c);
            } else {
                kx::A3(values, r, 0, c) = row.b->value[c - 1];
                if (d >= 1) kx::A3(values, r, 1, c) = row.right ? row.b->right[c - 1] : row.b->left[c - 1];
            }
            if (reversed && d >= 1) kx::A3(values, r, 1, c) = -kx::A3(values, r, 1, c);
        }
    }
    return 1;
}

// The length of the Hermite spline through the curve's points and first
// derivatives at t0, the table parameters between and t1 (breaks on both
// sides), negative when t1 < t0; the exact length where the curve's
// construction gives it.
int kx_CurveArcDistance(kx_OBJ curve, double t0, double t1, double *length) {
    if (length) *length = 0.0;
    if (!curve || !length) return 0;
    if (t0 == t1) return 1;
    kx::ScopedArray params(kx_ARRAY_REAL), table(kx_ARRAY_REAL);
    const bool back = t1 < t0;
    // A curve whose construction gives its length (uniform lines, circular
    // arcs, helices) is measured by that length, as every arc-length tool
    // measures it.
    double S = 0.0;
    if (kx_ForceValidTable(curve) && kxi::evalServices().exactArcLength &&
        kxi::evalServices().exactArcLength(curve, &S) && std::isfinite(t0) && std::isfinite(t1)) {
        const double L = (t1 - t0) * S;
        if (!std::isfinite(L)) return 0;
        *length = L;
        return 1;
    }
    if (!kx_GetCurveSnakeHermiteTable(curve, back ? t1 : t0, back ? t0 : t1, 0, 1, &params, &table)) return 0;
    const double L = kxi::evalServices().hermiteArcLengths(&params, &table, nullptr);
    // A curve that runs off to no number where it is measured has no length.
    if (!std::isfinite(L)) return 0;
    *length = back ? -L : L;
    return 1;
}

int kx_GetObjectBBox(kx_OBJ o, BBox *box) {
    box->valid = 0;
    if (o && !kx_IsSystemObject(o) && kx_GetObjectValid(o) && kx_IsVisibleType(o->type)) *box = o->box;
    return box->valid;
}

double kx_GetObjectSize(kx_OBJ o) {
    if (!o) {
        kx_Assert("hObj", "kxobject", __LINE__);
        return 0.0;
    }
    if (kx_IsSystemObject(o) || !kx_IsVisibleType(o->type)) return 0.0;
    if (kx_GetObjectValid(o) && o->box.valid) return bboxSize(o->box);
    return o->model ? kx_GetModelSize(o->model) : 0.0;
}

void kx_UpdateObjectBBoxFromPoint(kx_OBJ o, const double *p) {
    if (!o || kx_IsSystemObject(o) || !kx_IsVisibleType(o->type)) return;
    for (int i = 0; i < 3; ++i) {
        if (!o->box.valid || p[i] < o->box.min[i]) o->box.min[i] = p[i];
        if (!o->box.valid || p[i] > o->box.max[i]) o->box.max[i] = p[i];
    }
    o->box.valid = 1;
}

double kx_GetObjectTableSizeMb(kx_OBJ o) {
    const int cls = kx_GetObjectClass(o);
    int k = 0, c = 0;
    if (cls == KX_CLASS_CURVE) {
        k = 2;
        c = kx_GetObjectSubClass(o) == 'n' ? 5 : 3;
    } else if (cls == KX_CLASS_SURFACE) {
        k = 8;
        c = 3;
    } else if (cls == KX_CLASS_SOLID) {
        k = 1;
        c = 3;
    } else {
        return 0.0;
    }
    int32_t d[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    kx_GetObjectDivisions(o, d, &n);
    const double m = o->model ? o->model->divMult : 1;
    double prod = 1.0;
    for (int i = 0; i + 1 < n; i += 2) prod *= m * (double(d[i]) * d[i + 1] + 3);
    return prod * k * c * 8.0 / 1048576.0;
}

} // extern "C"
