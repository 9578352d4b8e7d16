// The surface dispatcher: evaluation of any surface on a grid of (u, v).
// Inside the surface's own evaluation it runs the type's evaluator; for
// every other caller it answers from the caches (table copy, exact NURBS
// form, Hermite interpolation in the tabulated square) and evaluates
// directly only outside them. Also the single-point queries, bilinear
// interpolation in the point table and the 3-D image of a snake's (u, v).
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/report_writer.h"
#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "core/work_counts.h"
#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"

namespace kxi {

namespace {

constexpr int kTablesForSurfaces = 4; // bit of the use-evaluation-table mask
constexpr double kBandLow = -1e-6, kBandHigh = 1.000002;
constexpr double kStep = 1e-6; // forward-difference step of the direct path

std::array<SurfaceFn, kx_MAXTYPES> &registry() {
    static std::array<SurfaceFn, kx_MAXTYPES> fns{};
    return fns;
}

// The evaluator entry of the class operation: seeks the exact form once,
// then evaluates through the dispatcher, which computes from the form or the
// type's evaluator while the surface is being evaluated.
int surfaceEntry(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table) {
    SurfaceExt *s = surfExt(o);
    if (s && !s->rep.valid) {
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        if (kx_IsSurfNURBExact(o, -1.0, &form)) {
            kx_DeallocateNURBSurface(&s->rep.nurb);
            s->rep.nurb = form; // takes the arrays over
            s->rep.valid = 1;
            s->rep.exact = 1;
        } else {
            kx_DeallocateNURBSurface(&form);
        }
    }
    return kx_Surface(o, u, v, 0, table);
}

// Break lines of tangent and curvature jumps, gathered after the table.
int collectBreaks(kx_OBJ o) { return kx_CollectSurfBreaks(o, 2); }

bool dimensioned(const s_Array *a) { return a && a->nDim > 0; }

// Whether a grid result holds every node of the lists and the rows of nd.
bool fits(const s_Array *out, const s_Array *u, const s_Array *v, int nd) {
    if (out->nDim != (nd == 0 ? 3 : 4)) return false;
    if (out->lower[0] > u->lower[0] || out->upper[0] < u->upper[0] || out->lower[1] > v->lower[0] ||
        out->upper[1] < v->upper[0])
        return false;
    if (nd == 1 && (out->lower[2] > 0 || out->upper[2] < 2)) return false;
    const int c = nd == 0 ? 2 : 3;
    return out->lower[c] <= 1 && out->upper[c] >= 3;
}

// Copies row (i, j) of a grid result into row (oi, oj) of another.
void copyNode(const s_Array *from, int i, int j, s_Array *to, int oi, int oj, int nd) {
    for (int c = 1; c <= 3; ++c) {
        if (nd == 0) {
            kx::A3(to, oi, oj, c) = kx::A3(from, i, j, c);
        } else {
            for (int k = 0; k <= 2; ++k)
                at4(to, oi, oj, k, c) = at4(from, i, j, k, c);
        }
    }
}

int sizeGrid(s_Array *out, int ulo, int uhi, int vlo, int vhi, int nd) {
    return nd == 0 ? kx_Redim(out, 3, ulo, uhi, vlo, vhi, 1, 3)
                   : kx_Redim(out, 4, ulo, uhi, vlo, vhi, 0, 2, 1, 3);
}

// The three bands of one parameter list: below the square, within it, above.
struct Bands {
    std::array<std::vector<int>, 3> members; // positions in the list, by band
    int bandOf(double t) const { return t < kBandLow ? 0 : (t > kBandHigh ? 2 : 1); }
};

Bands splitList(const s_Array *list) {
    Bands b;
    for (int i = list->lower[0]; i <= list->upper[0]; ++i)
        b.members[size_t(b.bandOf(kx::A1(list, i)))].push_back(i);
    return b;
}

bool onlyMiddle(const Bands &b) { return b.members[0].empty() && b.members[2].empty(); }

// Table path: Hermite interpolation inside the square, the type's evaluator
// on the blocks outside it, merged back into the caller's order.
int tablePath(kx_OBJ o, const s_Array *u, const s_Array *v, int nd, s_Array *out) {
    const Bands bu = splitList(u), bv = splitList(v);
    if (onlyMiddle(bu) && onlyMiddle(bv)) {
        const int ok = kx_SurfaceFromHermiteTable(o, u, v, nd, out);
        if (!ok) kx_Assert("success", "surface", __LINE__);
        return ok;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const std::vector<int> &iu = bu.members[size_t(a)], &iv = bv.members[size_t(b)];
            if (iu.empty() || iv.empty()) continue;
            KArray U, V, R;
            kx_Redim(&U, 1, 0, int(iu.size()) - 1);
            kx_Redim(&V, 1, 0, int(iv.size()) - 1);
            for (size_t k = 0; k < iu.size(); ++k)
                kx::A1(&U, int(k)) = kx::A1(u, iu[k]);
            for (size_t k = 0; k < iv.size(); ++k)
                kx::A1(&V, int(k)) = kx::A1(v, iv[k]);
            if (sizeGrid(&R, 0, int(iu.size()) - 1, 0, int(iv.size()) - 1, nd) != 0) return 0;
            const int ok = (a == 1 && b == 1) ? kx_SurfaceFromHermiteTable(o, &U, &V, nd, &R)
                                              : kx_EvalSurfaceByType(o, &U, &V, nd, &R);
            if (!ok) return 0;
            for (size_t i = 0; i < iu.size(); ++i)
                for (size_t j = 0; j < iv.size(); ++j)
                    copyNode(&R, int(i), int(j), out, iu[i], iv[j], nd);
        }
    return 1;
}

bool tablesAllowed(kx_OBJ o) {
    return kx_GetUseEvalTable(kx_GetObjectModel(o), kTablesForSurfaces) && !kx_NeedsAccurateEval(o);
}

// Records error 132 with the grid point where a weight sum vanished.
void zeroWeightError(kx_OBJ o, double u, double v) {
    if (!evaluating(o)) return;
    // "%d %10.3e %10.3e" in the C locale, whatever the process's.
    kxi::ReportWriter w;
    w.integer(17).text(" ").scientific(u, 3, 10).text(" ").scientific(v, 3, 10);
    std::string text = w.str();
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    kx_SetObjectErrorDetails(o, text.c_str());
    kx_SetObjectError(o, KX_ERR_NURBSURF_ZERO_WEIGHTS);
}

int exactPath(kx_OBJ o, const NURBSurface *form, const s_Array *u, const s_Array *v, int nd, s_Array *out) {
    double fu = 0, fv = 0;
    if (kx_NURBSurfEval(form, u, v, nd, out, &fu, &fv) == 0) return 1;
    zeroWeightError(o, fu, fv);
    return 0;
}

} // namespace

void registerSurfaceEvaluator(int type, SurfaceFn fn) {
    if (type < 0 || type >= kx_MAXTYPES) return;
    registry()[size_t(type)] = fn;
    evaluatorsOf(type).surface = fn ? surfaceEntry : nullptr;
    evaluatorsOf(type).collectBreaks = fn ? collectBreaks : nullptr;
}

SurfaceFn surfaceEvaluatorOf(int type) {
    return (type >= 0 && type < kx_MAXTYPES) ? registry()[size_t(type)] : nullptr;
}

const NURBSurface *exactSurfaceForm(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_SURFACE) return nullptr;
    const SurfaceExt *s = surfExt(o);
    return (s && s->rep.valid && s->rep.exact) ? &s->rep.nurb : nullptr;
}

} // namespace kxi

using namespace kxi;

namespace {

// The exact form of a plain surface (no pick) that is valid and not being
// evaluated: its points by the list through the form's point kernel, the
// one that answers each point's own kx_Surface, so the same bits. Null for
// any other surface.
const NURBSurface *listableForm(kx_OBJ surface) {
    if (!surface || surface == kx_INVALIDOBJECT || kx_IsSystemObject(surface) ||
        surface->type == KX_TYPE_LSOBJECT || kx_GetObjectClass(surface) != KX_CLASS_SURFACE ||
        !kx_GetObjectValid(surface) || evaluating(surface))
        return nullptr;
    return exactSurfaceForm(surface);
}

// The rows of kx_XYZFromUVList in one list through listableForm's kernel.
// False, with nothing written, for any other surface or when a point
// fails; the caller then goes point by point.
bool xyzByExactList(kx_OBJ surface, const s_Array *uv, int nd, s_Array *out) {
    const NURBSurface *form = listableForm(surface);
    const int lo = uv->lower[0], n = uv->upper[0] - lo + 1;
    if (!form || n <= 0) return false;
    KArray U, V, R;
    if (kx_Redim(&U, 1, 0, n - 1) != 0 || kx_Redim(&V, 1, 0, n - 1) != 0 ||
        (nd == 0 ? kx_Redim(&R, 2, 0, n - 1, 1, 3) : kx_Redim(&R, 3, 0, n - 1, 0, 2, 1, 3)) != 0)
        return false;
    for (int i = 0; i < n; ++i) {
        kx::A1(&U, i) = kx::A3(uv, lo + i, 0, 1);
        kx::A1(&V, i) = kx::A3(uv, lo + i, 0, 2);
    }
    if (kx_NURBSurfEvalPoints(form, U.get(), V.get(), nd, R.get(), nullptr, nullptr) != 0) return false;
    const double *r = static_cast<const double *>(R.get()->data);
    const int per = nd == 0 ? 3 : 9;
    for (int i = 0; i < n; ++i, r += per) {
        const double *su = r + 3, *sv = r + 6;
        for (int c = 0; c < 3; ++c) {
            kx::A3(out, lo + i, 0, c + 1) = r[c];
            if (nd == 1)
                kx::A3(out, lo + i, 1, c + 1) = su[c] * kx::A3(uv, lo + i, 1, 1) + sv[c] * kx::A3(uv, lo + i, 1, 2);
        }
    }
    return true;
}

// Points (u, v pairs in uv) through listableForm's kernel into out (3
// doubles each). False when the surface does not qualify or a point fails
// (the caller then goes point by point, writing every point again).
bool pointsByExactList(kx_OBJ surface, const double *uv, int n, double *out) {
    const NURBSurface *form = listableForm(surface);
    if (!form || n <= 0) return false;
    std::vector<double> pu(static_cast<size_t>(n)), pv(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        pu[size_t(i)] = uv[2 * i];
        pv[size_t(i)] = uv[2 * i + 1];
    }
    int32_t lo1[1] = {0}, hi1[1] = {n - 1}, lo2[2] = {0, 1}, hi2[2] = {n - 1, 3};
    const s_Array U{kx_ARRAY_REAL, 1, lo1, hi1, pu.data()};
    const s_Array V{kx_ARRAY_REAL, 1, lo1, hi1, pv.data()};
    s_Array R{kx_ARRAY_REAL, 2, lo2, hi2, out};
    return kx_NURBSurfEvalPoints(form, &U, &V, 0, &R, nullptr, nullptr) == 0;
}

// The level set an IntSnake's points are moved onto: its cutter as an
// implicit surface (a cutting surface flat within 1e-6 of its size taken
// as its plane) at the level of the snake's point. Only analytic kinds
// (planes, spheres about a point, cylinders about a line) project; any
// failure leaves projection off.
struct SnakeCut {
    bool on = false;
    ImplicitSurface imp{};
    double level = 0;
};

SnakeCut snakeCut(kx_OBJ snake) {
    SnakeCut c;
    if (!snake || kx_IsSystemObject(snake) || kx_GetObjectType(snake) != KX_TYPE_INTSNAKE) return c;
    kx_OBJ cutter = kxi::supportOf(snake, 2), pt = kxi::supportOf(snake, 3);
    if (!cutter || !pt || kx_MakeImplicitSurface(cutter, &c.imp) != 0) return c;
    if (c.imp.kind == -3) {
        double q[3], n[3];
        if (!kx_IsSurfPlanar(c.imp.surface, 1e-6 * kx_GetObjectSize(c.imp.surface), q, n)) return c;
        c.imp.kind = 0;
        std::memcpy(c.imp.origin, q, sizeof q);
        std::memcpy(c.imp.normal, n, sizeof n);
    }
    double P[3];
    if (!kx_EvalPoint(pt, P) || kx_EvalImplicitSurface(&c.imp, P, &c.level) != 0) return c;
    c.on = true;
    return c;
}

// The part of p - origin square to the line's unit direction.
void offAxis(const ImplicitSurface &s, const double p[3], double w[3]) {
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = p[k] - s.origin[k];
    const double a = d[0] * s.normal[0] + d[1] * s.normal[1] + d[2] * s.normal[2];
    for (int k = 0; k < 3; ++k)
        w[k] = d[k] - a * s.normal[k];
}

// p moved onto the level set; n (when given) the level set's unit normal
// there, or zero where it has none (on the centre point or axis).
void projectOntoCut(const SnakeCut &c, double p[3], double n[3]) {
    const ImplicitSurface &s = c.imp;
    double dir[3] = {0, 0, 0};
    switch (s.kind) {
    case 0: {
        const double f = (p[0] - s.origin[0]) * s.normal[0] + (p[1] - s.origin[1]) * s.normal[1] +
                         (p[2] - s.origin[2]) * s.normal[2];
        for (int k = 0; k < 3; ++k) {
            p[k] += (c.level - f) * s.normal[k];
            dir[k] = s.normal[k];
        }
        break;
    }
    case 1:
    case 2:
    case 3:
        p[s.kind - 1] = s.origin[s.kind - 1] + c.level;
        dir[s.kind - 1] = 1;
        break;
    case -1:
    case -2: {
        double w[3];
        if (s.kind == -1)
            for (int k = 0; k < 3; ++k)
                w[k] = p[k] - s.origin[k];
        else
            offAxis(s, p, w);
        const double L = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (!(L > 0)) break;
        for (int k = 0; k < 3; ++k) {
            dir[k] = w[k] / L;
            p[k] += (c.level - L) * dir[k];
        }
        break;
    }
    default:
        break;
    }
    if (n) std::memcpy(n, dir, sizeof dir);
}

} // namespace

extern "C" {

int kx_EvalSurfaceByType(kx_OBJ o, const s_Array *u, const s_Array *v, int nd, s_Array *out) {
    if (!o || kx_IsSystemObject(o)) return 0;
    if (!u || !v || !out || u->nDim != 1 || v->nDim != 1 || (nd != 0 && nd != 1) || !fits(out, u, v, nd))
        return 0;
    kxi::DirectEvaluationGuard guard(o);
    if (guard.cycle()) {
        errorIfEvaluating(o, KX_ERR_CYCLIC_DEPENDENCY);
        return 0;
    }
    const SurfaceFn fn = surfaceEvaluatorOf(o->type);
    if (!fn) {
        // A caller outside the surface's own evaluation learns of the gap
        // by the result; the surface itself stays as it was.
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    if (nd == 0) {
        countWork(KXW_EVALUATED_POINTS,
                  uint64_t(u->upper[0] - u->lower[0] + 1) * uint64_t(v->upper[0] - v->lower[0] + 1));
        return fn(o, u, v, out) != 0;
    }
    // Each node and its two forward neighbours on the doubled grid.
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    const int nu = uhi - ulo + 1, nv = vhi - vlo + 1;
    KArray U2, V2, R;
    kx_Redim(&U2, 1, 1, 2 * nu);
    kx_Redim(&V2, 1, 1, 2 * nv);
    for (int i = 0; i < nu; ++i) {
        kx::A1(&U2, 2 * i + 1) = kx::A1(u, ulo + i);
        kx::A1(&U2, 2 * i + 2) = kx::A1(u, ulo + i) + kStep;
    }
    for (int j = 0; j < nv; ++j) {
        kx::A1(&V2, 2 * j + 1) = kx::A1(v, vlo + j);
        kx::A1(&V2, 2 * j + 2) = kx::A1(v, vlo + j) + kStep;
    }
    if (kx_Redim(&R, 3, 1, 2 * nu, 1, 2 * nv, 1, 3) != 0) return 0;
    countWork(KXW_EVALUATED_POINTS, 4 * uint64_t(nu) * uint64_t(nv));
    if (!fn(o, &U2, &V2, &R)) return 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (int c = 1; c <= 3; ++c) {
                const double p = kx::A3(&R, 2 * i + 1, 2 * j + 1, c);
                at4(out, ulo + i, vlo + j, 0, c) = p;
                at4(out, ulo + i, vlo + j, 1, c) = (kx::A3(&R, 2 * i + 2, 2 * j + 1, c) - p) / kStep;
                at4(out, ulo + i, vlo + j, 2, c) = (kx::A3(&R, 2 * i + 1, 2 * j + 2, c) - p) / kStep;
            }
    return 1;
}

int kx_Surface(kx_OBJ surface, const s_Array *u, const s_Array *v, int nd, s_Array *out) {
    if (!surface || surface == kx_INVALIDOBJECT || !u || !v || !out) return 0;
    kx_OBJ o = surface;
    if (resolveSelection(surface, 's', Report::WhileEvaluating, &o)) return 0;
    if (!o || kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_SURFACE) return 0;
    if (u->nDim != 1 || v->nDim != 1) return 0;
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    if (nd != 0 && nd != 1) return 0;
    if (!dimensioned(out) && sizeGrid(out, ulo, uhi, vlo, vhi, nd) != 0) return 0;
    if (!fits(out, u, v, nd)) return 0;
    const bool ev = evaluating(o);
    if (!ev && !kx_ForceValidTable(o)) return 0;
    SurfaceExt *s = surfExt(o);
    // The whole table: one copy (of the table made first, when it is owed).
    if (!ev && nd == 0 && ulo == -1 && vlo == -1 && makeOwedSurfaceTables(o, kOwedPoints)) {
        int ud = 0, us = 0, vd = 0, vs = 0;
        if (kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, nullptr)) {
            const int N = ud * us, M = vd * vs;
            if (uhi == N + 1 && vhi == M + 1 && kx_IsParamListUniform(u, 1) == N &&
                kx_IsParamListUniform(v, 1) == M && s->table.nDim == 3 && s->table.upper[0] == N + 1 &&
                s->table.upper[1] == M + 1 && out->nDim == 3 && out->lower[0] == -1 && out->lower[1] == -1 &&
                out->upper[0] == N + 1 && out->upper[1] == M + 1 && out->lower[2] == 1 &&
                out->upper[2] == 3) {
                std::memcpy(out->data, s->table.data, sizeof(double) * size_t(N + 3) * size_t(M + 3) * 3);
                return 1;
            }
        }
    }
    if (const NURBSurface *form = exactSurfaceForm(o)) return exactPath(o, form, u, v, nd, out);
    if (!ev && tablesAllowed(o)) return tablePath(o, u, v, nd, out);
    return kx_EvalSurfaceByType(o, u, v, nd, out);
}

int kx_EvalSurface(kx_OBJ o, const double *uv, int n, double *out) {
    if (n <= 0) return 1;
    if (n > 1 && pointsByExactList(o, uv, n, out)) return 1;
    // One point at a time through the one-point arrays, made once: made
    // again only when an evaluation has left them in another shape, and the
    // result cleared before each point as a new array is.
    KArray U, V, R;
    auto shaped = [](const s_Array *a, int dims, int lastLo, int lastHi) {
        if (a->nDim != dims || !a->data) return false;
        for (int d = 0; d + 1 < dims; ++d)
            if (a->lower[d] != 0 || a->upper[d] != 0) return false;
        return a->lower[dims - 1] == lastLo && a->upper[dims - 1] == lastHi;
    };
    for (int i = 0; i < n; ++i) {
        if (!shaped(U.get(), 1, 0, 0)) kx_Redim(&U, 1, 0, 0);
        if (!shaped(V.get(), 1, 0, 0)) kx_Redim(&V, 1, 0, 0);
        kx::A1(&U, 0) = uv[2 * i];
        kx::A1(&V, 0) = uv[2 * i + 1];
        if (shaped(R.get(), 3, 1, 3)) {
            double *r = static_cast<double *>(R.get()->data);
            r[0] = r[1] = r[2] = 0.0;
        } else {
            kx_Redim(&R, 3, 0, 0, 0, 0, 1, 3);
        }
        if (!kx_Surface(o, &U, &V, 0, &R)) return 0;
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = kx::A3(&R, 0, 0, c + 1);
    }
    return 1;
}

int kx_SurfacePt(kx_OBJ o, const double uv[2], double point[3]) { return kx_EvalSurface(o, uv, 1, point); }

int kx_SurfacePtLevel1(kx_OBJ o, const double uv[2], double point[3], double du[3], double dv[3]) {
    // A point inside the tabulated square of a surface that answers from
    // its tables: straight from the table cell, without the grid's arrays
    // (the same checks and the same numbers as kx_Surface's table path).
    if (!o || o == kx_INVALIDOBJECT) return 0;
    kx_OBJ s = nullptr;
    if (resolveSelection(o, 's', Report::WhileEvaluating, &s)) return 0;
    if (!s || kx_IsSystemObject(s) || kx_GetObjectClass(s) != KX_CLASS_SURFACE) return 0;
    if (!evaluating(s)) {
        if (!kx_ForceValidTable(s)) return 0;
        const Bands b;
        if (!exactSurfaceForm(s) && tablesAllowed(s) && b.bandOf(uv[0]) == 1 && b.bandOf(uv[1]) == 1 &&
            surfaceTablePointLevel1(s, uv, point, du, dv))
            return 1;
    }
    KArray U, V, R;
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx::A1(&U, 0) = uv[0];
    kx::A1(&V, 0) = uv[1];
    kx_Redim(&R, 4, 0, 0, 0, 0, 0, 2, 1, 3);
    if (!kx_Surface(o, &U, &V, 1, &R)) return 0;
    for (int c = 0; c < 3; ++c) {
        point[c] = at4(&R, 0, 0, 0, c + 1);
        du[c] = at4(&R, 0, 0, 1, c + 1);
        dv[c] = at4(&R, 0, 0, 2, c + 1);
    }
    return 1;
}

int kx_SurfPoint(kx_OBJ o, const double uv[2], double point[3]) {
    if (!o || kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_SURFACE) return 0;
    const bool inside = uv[0] >= 0.0 && uv[0] <= 1.0 && uv[1] >= 0.0 && uv[1] <= 1.0;
    if (!kx_ForceValidTable(o)) return 0;
    KArray U, V, R;
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx::A1(&U, 0) = uv[0];
    kx::A1(&V, 0) = uv[1];
    kx_Redim(&R, 3, 0, 0, 0, 0, 1, 3);
    int ok;
    if (const NURBSurface *form = exactSurfaceForm(o)) {
        ok = exactPath(o, form, &U, &V, 0, &R);
    } else if (tablesAllowed(o) && inside) {
        const int side[2] = {0, 0};
        double p[3];
        int brk[2];
        if (!kx_SurfaceHermitePoint(o, uv, side, 1, 0, p, nullptr, nullptr, nullptr, brk)) return 0;
        std::memcpy(point, p, sizeof p);
        return 1;
    } else {
        ok = kx_EvalSurfaceByType(o, &U, &V, 0, &R);
    }
    if (!ok) return 0;
    for (int c = 0; c < 3; ++c)
        point[c] = kx::A3(&R, 0, 0, c + 1);
    return 1;
}

int kx_SurfPointLevel1(kx_OBJ o, const double uv[2], const int side[2], double point[3], double du[3],
                       double dv[3], int onBreak[2]) {
    if (!o || kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_SURFACE) return 0;
    const bool inside = uv[0] >= 0.0 && uv[0] <= 1.0 && uv[1] >= 0.0 && uv[1] <= 1.0;
    const NURBSurface *form = exactSurfaceForm(o);
    // A parameter within 1e-6 of a break line (of level 1 or 2) lies on it
    // on either road: it is snapped onto the line, reported, and answered
    // from the side asked.
    double t[2] = {uv[0], uv[1]};
    int brk[2] = {0, 0};
    for (int d = 0; d < 2; ++d)
        if (kx_IsOnSurfaceBreakline(o, &t[d], d + 1, 2, 1e-6)) brk[d] = 1;
    if (!form && tablesAllowed(o) && inside && kx_GetObjectValid(o)) {
        double p[3], a[3], b[3];
        int cell[2] = {0, 0};
        if (!kx_SurfaceHermitePoint(o, t, side, 1, 1, p, a, b, nullptr, cell)) return 0;
        std::memcpy(point, p, sizeof p);
        std::memcpy(du, a, sizeof a);
        std::memcpy(dv, b, sizeof b);
        if (onBreak) {
            onBreak[0] = brk[0];
            onBreak[1] = brk[1];
        }
        return 1;
    }
    for (int d = 0; d < 2; ++d)
        if (brk[d]) t[d] += (side && side[d]) ? 1e-12 : -1e-12;
    KArray U, V, R;
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx::A1(&U, 0) = t[0];
    kx::A1(&V, 0) = t[1];
    kx_Redim(&R, 4, 0, 0, 0, 0, 0, 2, 1, 3);
    // Looking up the break lines may have made the surface valid, and with
    // it its exact form.
    if (!form) form = exactSurfaceForm(o);
    const int ok = form ? exactPath(o, form, &U, &V, 1, &R) : kx_EvalSurfaceByType(o, &U, &V, 1, &R);
    if (!ok) return 0;
    for (int c = 0; c < 3; ++c) {
        point[c] = at4(&R, 0, 0, 0, c + 1);
        du[c] = at4(&R, 0, 0, 1, c + 1);
        dv[c] = at4(&R, 0, 0, 2, c + 1);
    }
    // The forward difference of the direct path would reach across a break
    // line into the other side: the side before the line takes the
    // backward difference instead.
    if (!form)
        for (int d = 0; d < 2; ++d) {
            if (!brk[d] || (side && side[d])) continue;
            KArray U0, V0, B;
            kx_Redim(&U0, 1, 0, 0);
            kx_Redim(&V0, 1, 0, 0);
            kx::A1(&U0, 0) = t[0] - (d == 0 ? kStep : 0.0);
            kx::A1(&V0, 0) = t[1] - (d == 1 ? kStep : 0.0);
            kx_Redim(&B, 3, 0, 0, 0, 0, 1, 3);
            if (!kx_EvalSurfaceByType(o, &U0, &V0, 0, &B)) return 0;
            double *D = d == 0 ? du : dv;
            for (int c = 0; c < 3; ++c)
                D[c] = (point[c] - kx::A3(&B, 0, 0, c + 1)) / kStep;
        }
    if (onBreak) {
        onBreak[0] = brk[0];
        onBreak[1] = brk[1];
    }
    return 1;
}

int kx_InterpSurfaceTable(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out) {
    if (surface == kx_DEFAULTOBJECT) kx_Assert("hSurf != kx_DEFAULTOBJECT", "surface", __LINE__);
    if (surface == kx_INVALIDOBJECT) kx_Assert("hSurf != kx_INVALIDOBJECT", "surface", __LINE__);
    kx_OBJ o = surface;
    if (!surface || resolveSelection(surface, 's', Report::WhileEvaluating, &o)) return 0;
    if (!out || !fits(out, u, v, 0)) return 0;
    int N = 0, M = 0;
    const s_Array *T = kx_GetSurfaceTable(o, &N, &M);
    if (!T || T->nDim != 3 || N <= 0 || M <= 0) return 0;
    auto cell = [](double x, int n, int *i, double *f) {
        int k = int(n * x); // truncation towards zero
        if (k < -1) k = -1;
        if (k > n) k = n;
        *i = k;
        *f = n * x - k;
    };
    for (int a = u->lower[0]; a <= u->upper[0]; ++a) {
        int i;
        double f;
        cell(kx::A1(u, a), N, &i, &f);
        const int i1 = i + 1 <= N + 1 ? i + 1 : N + 1;
        for (int b = v->lower[0]; b <= v->upper[0]; ++b) {
            int j;
            double g;
            cell(kx::A1(v, b), M, &j, &g);
            const int j1 = j + 1 <= M + 1 ? j + 1 : M + 1;
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, a, b, c) = (1 - f) * (1 - g) * kx::A3(T, i, j, c) +
                                       f * (1 - g) * kx::A3(T, i1, j, c) + (1 - f) * g * kx::A3(T, i, j1, c) +
                                       f * g * kx::A3(T, i1, j1, c);
        }
    }
    return 1;
}

int kx_XYZFromUVList(kx_OBJ snake, kx_OBJ surface, const s_Array *uv, int nd, s_Array *out) {
    if (nd != 0 && nd != 1) return 0;
    if (uv->nDim != 3 || out->nDim != 3 || out->lower[0] > uv->lower[0] || out->upper[0] < uv->upper[0] ||
        out->upper[1] < nd || out->upper[2] < 3)
        return 0;
    if (!xyzByExactList(surface, uv, nd, out)) {
        for (int i = uv->lower[0]; i <= uv->upper[0]; ++i) {
            const double p[2] = {kx::A3(uv, i, 0, 1), kx::A3(uv, i, 0, 2)};
            double x[3], su[3], sv[3];
            if (nd == 0) {
                if (!kx_SurfacePt(surface, p, x)) return 0;
            } else {
                if (!kx_SurfacePtLevel1(surface, p, x, su, sv)) return 0;
            }
            for (int c = 0; c < 3; ++c) {
                kx::A3(out, i, 0, c + 1) = x[c];
                if (nd == 1)
                    kx::A3(out, i, 1, c + 1) = su[c] * kx::A3(uv, i, 1, 1) + sv[c] * kx::A3(uv, i, 1, 2);
            }
        }
    }
    // An intersection snake's points between its solved nodes come from the
    // host's (u, v) and so leave the cut by the interpolation error: they are
    // moved back onto it, and the tangent kept in it.
    const SnakeCut cut = snakeCut(snake);
    if (!cut.on) return 1;
    for (int i = uv->lower[0]; i <= uv->upper[0]; ++i) {
        double x[3], n[3];
        for (int c = 0; c < 3; ++c)
            x[c] = kx::A3(out, i, 0, c + 1);
        projectOntoCut(cut, x, n);
        double along = 0;
        for (int c = 0; c < 3; ++c) {
            kx::A3(out, i, 0, c + 1) = x[c];
            if (nd == 1) along += kx::A3(out, i, 1, c + 1) * n[c];
        }
        if (nd == 1)
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, 1, c + 1) -= along * n[c];
    }
    return 1;
}

} // extern "C"
