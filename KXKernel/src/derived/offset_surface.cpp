// Offset surfaces: a base surface moved along its unit normals by a
// constant distance or by the bilinear blend of four corner distances. The
// normal at a point is the base's own, from its first derivatives there, so
// that the offset lies at its distance from the base; at collapsed edges
// and poles, where the base has none, it is the normal a small step inside,
// and only where there is none either the base's tabulated normals are
// interpolated bilinearly (their edge rows are extrapolated from inward).
#include <algorithm>
#include <cmath>
#include <vector>

#include "derived/surface_derived.h"
#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// Below this length of Su x Sv, relative to the square of the base's size
// (or of its derivatives when they are larger), the base has no normal of
// its own at the point.
constexpr double kDegenerate = 1e-10;
// Parameter step off a collapsed edge to the normal just inside it, for a
// base with an exact form and for one whose derivatives are differenced.
constexpr double kNudgeExact = 1e-7;
constexpr double kNudge = 1e-5;

// Whether the object's supports-and-reals are laid out as its type's
// pattern lays them out: the base surface first, then only the offsets.
// They are then read off the list by position, since mapping each through
// the pattern costs more than the point itself.
bool plainLayout(kx_OBJ o) {
    const SDARS &l = o->sups;
    const int n = l.reals + l.supports;
    if (n < 1 || l.items[0].kind != KXRS_SUPPORT) return false;
    for (int k = 1; k < n; ++k)
        if (l.items[k].kind != KXRS_LITERAL && l.items[k].kind != KXRS_REAL_SUPPORT) return false;
    return true;
}

// A base picked from an object list is the surface it picks: its type,
// orientation and exact form are that surface's.
kx_OBJ baseOf(kx_OBJ o, bool plain) {
    kx_OBJ b = plain ? o->sups.items[0].value.obj : nullptr;
    return b && !kx_IsSystemObject(b) && b->type != KX_TYPE_LSOBJECT ? b : sup(o, 0);
}

// The four corner offsets d1..d4 at (0,0), (1,0), (1,1), (0,1): 0 or an error.
int cornerOffsets(kx_OBJ o, bool plain, double d[4]) {
    const int n = kx_NRealsAndRealSups(o);
    if (n != 1 && n != 4) return KX_ERR_OFFSETSURF_OFFSET_COUNT;
    for (int k = 0; k < n; ++k)
        if (int rc = plain ? readRealItem(o, 1 + k, Unit::Length, &d[k]) : readLengthReal(o, k, &d[k]))
            return rc;
    if (n == 1) d[1] = d[2] = d[3] = d[0];
    return 0;
}

// The base's points and first derivatives on the grid U x V into D
// [u][v][0..2][1..3], as the dispatcher gives them: from the exact form
// where the base has one, else from its Hermite table (the derivatives of
// the very points it returns) or, outside the table, from its evaluator.
bool baseDerivs(kx_OBJ base, const s_Array *U, const s_Array *V, s_Array *D) {
    return kx_Surface(base, U, V, 1, D) != 0;
}

// Parameters beyond the tabulated square (as the dispatcher's bands: a
// little outside 0..1), where a base without an exact form is evaluated by
// its own evaluator.
bool outside(double t) { return t < -1e-6 || t > 1.000002; }

// The base's points and first derivatives on the grid U x V into D, as
// baseDerivs, except that a base without an exact form takes them beyond
// the square from its Hermite table's edge cells carried on. Evaluated
// there by the base's own evaluator, and differenced, each level of a chain
// of offsets would evaluate the level below at four times the points (each
// node and its forward neighbours), and a chain of k levels the first at
// 4^k times; evaluated without differences, at the same points, each level
// would still reach down the whole chain. The points and derivatives inside
// the square are baseDerivs' own.
bool baseGrid(kx_OBJ base, const s_Array *U, const s_Array *V, s_Array *D) {
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    std::vector<int> in[2], out[2];
    for (int i = ulo; i <= uhi; ++i)
        (outside(kx::A1(U, i)) ? out[0] : in[0]).push_back(i);
    for (int j = vlo; j <= vhi; ++j)
        (outside(kx::A1(V, j)) ? out[1] : in[1]).push_back(j);
    if ((out[0].empty() && out[1].empty()) || exactSurfaceForm(base)) return baseDerivs(base, U, V, D);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const std::vector<int> &iu = a ? out[0] : in[0], &iv = b ? out[1] : in[1];
            if (iu.empty() || iv.empty()) continue;
            const int nu = int(iu.size()), nv = int(iv.size());
            KArray Us, Vs, R;
            if (kx_Redim(&Us, 1, 0, nu - 1) != 0 || kx_Redim(&Vs, 1, 0, nv - 1) != 0 ||
                kx_Redim(&R, 4, 0, nu - 1, 0, nv - 1, 0, 2, 1, 3) != 0)
                return false;
            for (int k = 0; k < nu; ++k)
                kx::A1(&Us, k) = kx::A1(U, iu[size_t(k)]);
            for (int k = 0; k < nv; ++k)
                kx::A1(&Vs, k) = kx::A1(V, iv[size_t(k)]);
            if (a == 0 && b == 0) {
                if (!baseDerivs(base, &Us, &Vs, &R)) return false;
            } else if (!kx_SurfaceFromHermiteTable(base, &Us, &Vs, 1, &R) && !baseDerivs(base, &Us, &Vs, &R)) {
                // Without a Hermite table the base is evaluated there after all.
                return false;
            }
            for (int i = 0; i < nu; ++i)
                for (int j = 0; j < nv; ++j)
                    for (int k = 0; k <= 2; ++k)
                        for (int c = 1; c <= 3; ++c)
                            kx::A4(D, iu[size_t(i)], iv[size_t(j)], k, c) = kx::A4(&R, i, j, k, c);
        }
    return true;
}

// The base's point and first derivatives at one (u, v) into D[9].
bool pointDerivs(kx_OBJ base, double u, double v, double D[9]) {
    int32_t lo1[1] = {0}, hi1[1] = {0}, lo4[4] = {0, 0, 0, 1}, hi4[4] = {0, 0, 2, 3};
    s_Array U{kx_ARRAY_REAL, 1, lo1, hi1, &u}, V{kx_ARRAY_REAL, 1, lo1, hi1, &v};
    s_Array R{kx_ARRAY_REAL, 4, lo4, hi4, D};
    return baseDerivs(base, &U, &V, &R);
}

// The unit vector along Su x Sv, or false where the base has no normal of
// its own.
bool unitNormal(const double Su[3], const double Sv[3], double size, double N[3]) {
    N[0] = Su[1] * Sv[2] - Su[2] * Sv[1];
    N[1] = Su[2] * Sv[0] - Su[0] * Sv[2];
    N[2] = Su[0] * Sv[1] - Su[1] * Sv[0];
    const double len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    const double scale = std::max(size * size, Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2] + Sv[0] * Sv[0] +
                                                   Sv[1] * Sv[1] + Sv[2] * Sv[2]);
    if (!(len > kDegenerate * scale)) return false;
    for (int c = 0; c < 3; ++c)
        N[c] /= len;
    return true;
}

// The base's tabulated unit normals, built the first time a point needs
// them (a degenerate place of the base).
struct NormalTable {
    KArray pts, normals;
    int nu = 0, nv = 0;
    int state = 0; // 0 not built, 1 built, -1 failed
    bool get(kx_OBJ base, int32_t orient) {
        if (state == 0) state = kx_TabulateNormals(base, orient ? 1 : 0, &nu, &nv, &pts, &normals) ? 1 : -1;
        return state > 0;
    }
};

// Stack room for the derivative grid of a few points; larger grids take a
// kernel array.
constexpr int kStackNodes = 16;

int offsetBody(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    const bool plain = plainLayout(o);
    kx_OBJ base = baseOf(o, plain);
    if (base && base != kx_DEFAULTOBJECT && !kx_IsSystemObject(base) &&
        kx_GetObjectType(base) == KX_TYPE_TRIMSURF)
        return KX_ERR_TRIMSURF_AS_SUPPORT;
    if (!base || !kx_ForceValidTable(base)) return supportFailure(o, base);
    double d[4];
    if (int rc = cornerOffsets(o, plain, d)) return rc;
    int32_t orient = 0;
    kx_GetObjectOrient(base, &orient);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    if (out->nDim == 0 && kx_Redim(out, 3, ulo, uhi, vlo, vhi, 1, 3) != 0) return supportFailure(o, base);
    // The base's points and first derivatives on the requested grid.
    const long nodes = long(uhi - ulo + 1) * long(vhi - vlo + 1);
    double stackNodes[kStackNodes * 9];
    int32_t lo[4] = {ulo, vlo, 0, 1}, hi[4] = {uhi, vhi, 2, 3};
    s_Array stackGrid{kx_ARRAY_REAL, 4, lo, hi, stackNodes};
    KArray heapGrid;
    s_Array *D = &stackGrid;
    if (nodes > kStackNodes) {
        if (kx_Redim(&heapGrid, 4, ulo, uhi, vlo, vhi, 0, 2, 1, 3) != 0) return supportFailure(o, base);
        D = &heapGrid;
    }
    if (!baseGrid(base, U, V, D)) return supportFailure(o, base);
    const double size = kx_GetObjectSize(base);
    const bool exact = exactSurfaceForm(base) != nullptr;
    NormalTable table;
    const double *g = static_cast<const double *>(D->data);
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(U, i);
        for (int j = vlo; j <= vhi; ++j) {
            const double v = kx::A1(V, j);
            const double *S = g + (long(i - ulo) * (vhi - vlo + 1) + (j - vlo)) * 9, *Su = S + 3, *Sv = S + 6;
            const double dist = (1 - v) * ((1 - u) * d[0] + u * d[1]) + v * ((1 - u) * d[3] + u * d[2]);
            double N[3];
            bool have = unitNormal(Su, Sv, size, N);
            if (!have) {
                // A collapsed edge or pole: the normal just inside, a step
                // off the edge across the direction that collapsed.
                const bool shortU = Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2] <=
                                    Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2];
                const double step = exact ? kNudgeExact : kNudge;
                const double nu = shortU ? u : u + (u < 0.5 ? step : -step);
                const double nv = shortU ? v + (v < 0.5 ? step : -step) : v;
                double E[9];
                have = pointDerivs(base, nu, nv, E) && unitNormal(E + 3, E + 6, size, N);
            }
            if (have) {
                if (orient)
                    for (double &x : N)
                        x = -x;
            } else {
                // No normal near the point either: the tabulated normals,
                // whose edge rows are extrapolated from the rows inward.
                if (!table.get(base, orient)) return supportFailure(o, base);
                const double uv[2] = {u, v};
                const int none = kx_InterpNormalTable(table.nu, table.nv, &table.normals, uv, N);
                // Where no neighbouring node has a normal the point cannot
                // be moved: a non-zero offset there is refused rather than
                // silently left on the base.
                if (none && dist != 0.0) return KX_ERR_OFFSETSURF_SINGULAR_NORMAL;
                if (none) N[0] = N[1] = N[2] = 0.0;
            }
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) = S[c - 1] + dist * N[c - 1];
        }
    }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalOffsetSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    return finish(o, offsetBody(o, U, V, out));
}

int kx_OffsetSurfIsUniform(kx_OBJ o) {
    int n = kx_NRealsAndRealSups(o);
    if (n > 4) n = 4;
    double first = 0;
    for (int k = 0; k < n; ++k) {
        double x = 0;
        if (readLengthReal(o, k, &x)) return 0;
        if (k == 0)
            first = x;
        else if (x != first)
            return 0;
    }
    return 1;
}

} // extern "C"

namespace kxi::sd {

void installOffsetSurface() { registerSurfaceEvaluator(KX_TYPE_OFFSETSURF, kx_EvalOffsetSurf); }

} // namespace kxi::sd
