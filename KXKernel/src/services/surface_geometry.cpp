// Local differential geometry of surfaces: derivatives and unit normals with
// their rules at degenerate edges, the fundamental forms, normal, principal,
// Gaussian and mean curvature, derivatives of the unit normal and points
// with second partial derivatives from the point grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/kx_internal.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/surface_geometry.h"

namespace kxi {

namespace {

// A first form (E, F, G) with determinant det is singular when the
// determinant is below 1e-12 of the square of its trace: the tangents
// parallel, or one shorter than 1e-6 of the other, alike in every unit
// (the determinant is a length to the fourth).
bool singularFirstForm(double E, double G, double det) { return !(det > 1e-12 * (E + G) * (E + G)); }

void cross3(const double *a, const double *b, double *c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}
double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len3(const double *a) { return std::sqrt(dot3(a, a)); }

bool reversed(kx_OBJ s) {
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    return orient != 0;
}

bool atZero(double p) { return std::fabs(p) < kx_TINY; }
bool atOne(double p) { return std::fabs(1.0 - p) < kx_TINY; }
double nudged(double p) { return atZero(p) ? 0.001 : (atOne(p) ? 0.999 : p); }

// Normal from the Hermite table at one pair, 0 on success.
int tableNormal(kx_OBJ s, double u, double v, double n[3]) {
    const double uv[2] = {u, v};
    return surfaceNormalFromHermiteTable(s, uv, nullptr, n);
}

// 2 a - b normalised into n: 0, or 1 for a zero vector.
int extrapolate(const double a[3], const double b[3], double n[3]) {
    for (int k = 0; k < 3; ++k)
        n[k] = 2 * a[k] - b[k];
    double len = 0;
    return kx_Normalize3(n, &len);
}

} // namespace

void nudgeOffDegenerateEdge(double e, const double ru[3], const double rv[3], double uv[2]) {
    const bool shortU = dot3(ru, ru) < e * e, shortV = dot3(rv, rv) < e * e;
    if (shortU) uv[0] = nudged(uv[0]);
    if (shortV) uv[1] = nudged(uv[1]);
    if (!shortU && !shortV) {
        uv[1] = nudged(uv[1]);
        uv[0] = nudged(uv[0]);
    }
}

int surfaceNormalFromHermiteTable(kx_OBJ s, const double uv[2], double point[3], double normal[3]) {
    double p[3], ru[3], rv[3], ruv[3];
    const int side[2] = {0, 0};
    int brk[2];
    if (!kx_SurfaceHermitePoint(s, uv, side, 1, 1, p, ru, rv, ruv, brk)) return 1;
    const int rc = kx_UnitNormal(uv, ru, rv, ruv, 0, normal);
    if (reversed(s))
        for (int k = 0; k < 3; ++k)
            normal[k] = -normal[k];
    if (point) std::memcpy(point, p, sizeof p);
    return rc;
}

void fundamentalFormsFromDerivs(const double ru[4], const double rv[4], const double n[4],
                                const double ruu[4], const double ruv[4], const double rvv[4],
                                double first[4], double second[4]) {
    auto dot = [](const double *a, const double *b) { return a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; };
    first[1] = dot(ru, ru);
    first[2] = dot(ru, rv);
    first[3] = dot(rv, rv);
    second[1] = dot(ruu, n);
    second[2] = dot(ruv, n);
    second[3] = dot(rvv, n);
}

void gridPtLevel2(const s_Array *P, const double uv[3], double p[4], double ru[4], double rv[4],
                  double ruu[4], double ruv[4], double rvv[4]) {
    const int nu = P->upper[0] - 1, nv = P->upper[1] - 1;
    int i = int(std::floor(nu * uv[1])), j = int(std::floor(nv * uv[2]));
    i = i < 0 ? 0 : (i > nu - 1 ? nu - 1 : i);
    j = j < 0 ? 0 : (j > nv - 1 ? nv - 1 : j);
    const double s = nu * uv[1] - i, t = nv * uv[2] - j;
    for (double *a : {p, ru, rv, ruu, ruv, rvv})
        a[1] = a[2] = a[3] = 0.0;
    for (int a = 0; a <= 1; ++a)
        for (int b = 0; b <= 1; ++b) {
            const double w = (a ? s : 1 - s) * (b ? t : 1 - t);
            const int x = i + a, y = j + b;
            for (int c = 1; c <= 3; ++c) {
                auto at = [&](int dx, int dy) { return kx::A3(P, x + dx, y + dy, c); };
                const double P0 = at(0, 0);
                p[c] += w * P0;
                ru[c] += w * (at(1, 0) - at(-1, 0));
                rv[c] += w * (at(0, 1) - at(0, -1));
                ruu[c] += w * (at(1, 0) + at(-1, 0) - 2 * P0);
                rvv[c] += w * (at(0, 1) + at(0, -1) - 2 * P0);
                ruv[c] += w * (at(-1, -1) - at(1, -1) - at(-1, 1) + at(1, 1));
            }
        }
    for (int c = 1; c <= 3; ++c) {
        ru[c] *= nu / 2.0;
        rv[c] *= nv / 2.0;
        ruu[c] *= double(nu) * nu;
        ruv[c] *= double(nu) * nv / 4.0;
        rvv[c] *= double(nv) * nv;
    }
}

int surfacePtLevel2FromTable(kx_OBJ surface, const s_Array *grid, const double uv[3], double p[4],
                             double ru[4], double rv[4], double ruu[4], double ruv[4], double rvv[4]) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s) || !grid || grid->nDim != 3) return 0;
    const double u = uv[1], v = uv[2];
    if (u >= -0.01 && u <= 1.01 && v >= -0.01 && v <= 1.01) {
        gridPtLevel2(grid, uv, p, ru, rv, ruu, ruv, rvv);
        return 1;
    }
    // Accurate evaluation of the surface and its curve and surface supports.
    // The supports are read off the surface's list of items in one pass (its
    // plain support items are its object supports, in order): looking each
    // up by number maps the number through the type's pattern again, a
    // cost in the square of the supports on every step.
    SDAH acc{0, nullptr};
    kx_AppendToSDAH(&acc, s);
    const int nItems = s->sups.reals + s->sups.supports;
    for (int k = 0; k < nItems; ++k) {
        const s_RealSupItem &it = s->sups.items[k];
        if (it.kind != KXRS_SUPPORT) continue;
        kx_OBJ sup = it.value.obj;
        if (sup && !kx_IsSystemObject(sup) &&
            (kx_GetObjectClass(sup) == KX_CLASS_CURVE || kx_GetObjectClass(sup) == KX_CLASS_SURFACE))
            kx_AppendToSDAH(&acc, sup);
    }
    kx_MODEL m = kx_GetObjectModel(s);
    if (m) kx_AddModelAccObjs(m, &acc);
    const double h = 0.01;
    KArray U, V, R;
    kx_Redim(&U, 1, 0, 2);
    kx_Redim(&V, 1, 0, 2);
    for (int k = 0; k < 3; ++k) {
        kx::A1(&U, k) = u + (k - 1) * h;
        kx::A1(&V, k) = v + (k - 1) * h;
    }
    kx_Redim(&R, 3, 0, 2, 0, 2, 1, 3);
    const int ok = kx_Surface(s, &U, &V, 0, &R);
    if (m) kx_RemoveModelAccObjs(m, &acc);
    kx_RedimSDAH(&acc, 0);
    if (!ok) return 0;
    for (int c = 1; c <= 3; ++c) {
        auto P = [&](int a, int b) { return kx::A3(&R, a, b, c); };
        p[c] = P(1, 1);
        ru[c] = (P(2, 1) - P(0, 1)) / (2 * h);
        rv[c] = (P(1, 2) - P(1, 0)) / (2 * h);
        ruu[c] = (P(0, 1) - 2 * P(1, 1) + P(2, 1)) / (h * h);
        ruv[c] = (P(2, 2) - P(2, 0) - P(0, 2) + P(0, 0)) / (4 * h * h);
        rvv[c] = (P(1, 0) - 2 * P(1, 1) + P(1, 2)) / (h * h);
    }
    return 1;
}

int normalCurvatureInDirection(const s_Array *grid, const double uv[3], const double d[4],
                               const double ref[4], double *curvature) {
    double p[4], ru[4], rv[4], ruu[4], ruv[4], rvv[4], n[4] = {0, 0, 0, 0};
    gridPtLevel2(grid, uv, p, ru, rv, ruu, ruv, rvv);
    cross3(ru + 1, rv + 1, n + 1);
    double len = 0;
    if (kx_Normalize3(n + 1, &len) != 0) return 0;
    double I[4], II[4];
    fundamentalFormsFromDerivs(ru, rv, n, ruu, ruv, rvv, I, II);
    // At a pole or a collapsed edge the table's normal is a direction of
    // rounding, and every curvature from it as large as that is small.
    if (singularFirstForm(I[1], I[3], I[1] * I[3] - I[2] * I[2])) return 0;
    KArray A;
    kx_Redim(&A, 2, 1, 2, 1, 3);
    kx::A2(&A, 1, 1) = I[1];
    kx::A2(&A, 1, 2) = I[2];
    kx::A2(&A, 2, 1) = I[2];
    kx::A2(&A, 2, 2) = I[3];
    kx::A2(&A, 1, 3) = dot3(d + 1, ru + 1);
    kx::A2(&A, 2, 3) = dot3(d + 1, rv + 1);
    if (kx_GAUSS1(2, 1, &A) != 0) return 0;
    const double du = kx::A2(&A, 1, 3), dv = kx::A2(&A, 2, 3);
    const double den = I[1] * du * du + 2 * I[2] * du * dv + I[3] * dv * dv;
    // den is the squared length of the direction's part in the tangent
    // plane: judged against the direction's own length, which may be a
    // chord in metres or millimetres.
    if (!(std::fabs(den) > kx_TINY * dot3(d + 1, d + 1))) return 0;
    double k = (II[1] * du * du + 2 * II[2] * du * dv + II[3] * dv * dv) / den;
    if (dot3(n + 1, ref + 1) < 0) k = -k;
    *curvature = k;
    return 1;
}

} // namespace kxi

using namespace kxi;

extern "C" {

void kx_NudgeOffDegenerateEdge(double threshold, const double ru[3], const double rv[3], double uv[2]) {
    kxi::nudgeOffDegenerateEdge(threshold, ru, rv, uv);
}

int kx_SurfaceNormalFromHermiteTable(kx_OBJ surface, const double uv[2], double point[3], double normal[3]) {
    return kxi::surfaceNormalFromHermiteTable(surface, uv, point, normal);
}

void kx_FundamentalFormsFromDerivs(const double ru[4], const double rv[4], const double n[4], const double ruu[4],
                                   const double ruv[4], const double rvv[4], double first[4], double second[4]) {
    kxi::fundamentalFormsFromDerivs(ru, rv, n, ruu, ruv, rvv, first, second);
}

int kx_NormalCurvatureInDirection(const s_Array *grid, const double uv[3], const double direction[4],
                                  const double reference[4], double *curvature) {
    return kxi::normalCurvatureInDirection(grid, uv, direction, reference, curvature);
}

void kx_GridPtLevel2(const s_Array *grid, const double uv[3], double point[4], double ru[4], double rv[4],
                     double ruu[4], double ruv[4], double rvv[4]) {
    kxi::gridPtLevel2(grid, uv, point, ru, rv, ruu, ruv, rvv);
}

int kx_SurfacePtLevel2FromTable(kx_OBJ surface, const s_Array *grid, const double uv[3], double point[4],
                                double ru[4], double rv[4], double ruu[4], double ruv[4], double rvv[4]) {
    return kxi::surfacePtLevel2FromTable(surface, grid, uv, point, ru, rv, ruu, ruv, rvv);
}

int kx_UnitNormal(const double uv[2], const double ru[3], const double rv[3], const double ruv[3],
                  int reverse, double normal[3]) {
    const double m = (len3(ru) + len3(rv)) / 2;
    double n[3];
    cross3(ru, rv, n);
    int rc;
    if (len3(n) > kx_NONDIM_TOL * m * m) {
        double len = 0;
        rc = kx_Normalize3(n, &len);
    } else if (!ruv || len3(ruv) == 0.0) {
        n[0] = n[1] = n[2] = 0.0;
        std::memcpy(normal, n, sizeof n);
        return 1;
    } else {
        // Degenerate edge: the normal from the twist and the tangent that
        // does not vanish, pointing away from a far edge.
        double c1[3], c2[3];
        cross3(ruv, rv, c1);
        cross3(ru, ruv, c2);
        // A twist that is rounding noise (a surface that collapses onto a
        // curve has tangents that vanish everywhere, not at an edge) gives
        // no direction either.
        if (std::max(len3(c1), len3(c2)) <= kx_NONDIM_TOL * m * m) {
            std::memset(normal, 0, 3 * sizeof(double));
            return 1;
        }
        double d;
        if (len3(c1) <= len3(c2)) {
            std::memcpy(n, c2, sizeof n);
            d = std::fabs(1 - uv[0]);
        } else {
            std::memcpy(n, c1, sizeof n);
            d = std::fabs(1 - uv[1]);
        }
        double len = 0;
        rc = kx_Normalize3(n, &len);
        if (d < kx_TINY)
            for (double &x : n)
                x = -x;
    }
    if (reverse)
        for (double &x : n)
            x = -x;
    std::memcpy(normal, n, sizeof n);
    return rc;
}

int kx_SfDeriv(kx_OBJ s, int reverse, const double uv[2], double point[3], double ru[3], double rv[3],
               double normal[3]) {
    double p[2] = {uv[0], uv[1]};
    const double t = kx_GetObjectSize(s) * kx_NONDIM_TOL, e = 10 * t;
    for (int pass = 1; pass <= 2; ++pass) {
        if (!kx_SurfacePtLevel1(s, p, point, ru, rv)) return 1;
        cross3(ru, rv, normal);
        double len = 0;
        kx_Normalize3(normal, &len);
        if (len > t) {
            if (reverse)
                for (int k = 0; k < 3; ++k)
                    normal[k] = -normal[k];
            return 0;
        }
        if (pass == 1) nudgeOffDegenerateEdge(e, ru, rv, p);
    }
    return 2;
}

int kx_SurfaceNormal(kx_OBJ surface, const double uv[2], double point[3], double normal[3]) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s) || !kx_ForceValidTable(s)) return 1;
    const double u = uv[0], v = uv[1];
    const bool inU = u >= 0 && u <= 1, inV = v >= 0 && v <= 1;
    if (inU && inV && surfaceNormalFromHermiteTable(s, uv, point, normal) == 0) return 0;
    double ru[3], rv[3];
    if (kx_SfDeriv(s, reversed(s) ? 1 : 0, uv, point, ru, rv, normal) == 0) return 0;
    // Repair at an edge: linear extrapolation of the normals just inside.
    auto inner = [](double p, double *a, double *b) {
        if (p == 0.0) {
            *a = 1e-6;
            *b = 2e-6;
            return true;
        }
        if (p == 1.0) {
            *a = 0.999999;
            *b = 0.999998;
            return true;
        }
        return false;
    };
    auto combine = [&](double ua, double va, double ub, double vb, int *result) {
        double nA[3], nB[3];
        const bool a = tableNormal(s, ua, va, nA) == 0, b = tableNormal(s, ub, vb, nB) == 0;
        if (a && b) {
            *result = extrapolate(nA, nB, normal);
            return true;
        }
        if (a || b) {
            std::memcpy(normal, a ? nA : nB, sizeof nA);
            *result = 0;
            return true;
        }
        return false;
    };
    double uA = u, uB = u, vA = v, vB = v;
    int result = 0;
    const bool edgeU = inner(u, &uA, &uB), edgeV = inner(v, &vA, &vB);
    if (edgeU) {
        if (!inV) {
            const double q[2] = {uA, v};
            if (kx_SfDeriv(s, reversed(s) ? 1 : 0, q, point, ru, rv, normal) == 0) return 0;
        } else if (combine(uA, v, uB, v, &result)) {
            return result;
        }
    }
    if (edgeV) {
        if (!inU) {
            const double q[2] = {u, vA};
            if (kx_SfDeriv(s, reversed(s) ? 1 : 0, q, point, ru, rv, normal) == 0) return 0;
        } else if (combine(u, vA, u, vB, &result)) {
            return result;
        }
    }
    if (!edgeU || !edgeV) return 2;
    if (combine(uA, vA, uB, vB, &result)) return result;
    return 2;
}

void kx_FundForms(int nu, int nv, const s_Array *P, int level, int reverse, int i, int j, double normal[4],
                  double first[4], double second[4]) {
    const double hu = 1.0 / nu, hv = 1.0 / nv;
    double ru[4], rv[4], ruu[4], ruv[4], rvv[4];
    for (int c = 1; c <= 3; ++c) {
        ru[c] = (kx::A3(P, i + 1, j, c) - kx::A3(P, i - 1, j, c)) / (2 * hu);
        rv[c] = (kx::A3(P, i, j + 1, c) - kx::A3(P, i, j - 1, c)) / (2 * hv);
    }
    cross3(ru + 1, rv + 1, normal + 1);
    double len = 0;
    kx_Normalize3(normal + 1, &len);
    if (reverse)
        for (int c = 1; c <= 3; ++c)
            normal[c] = -normal[c];
    if (level >= 1) {
        first[1] = dot3(ru + 1, ru + 1);
        first[2] = dot3(ru + 1, rv + 1);
        first[3] = dot3(rv + 1, rv + 1);
    }
    if (level >= 2) {
        for (int c = 1; c <= 3; ++c) {
            ruu[c] = (kx::A3(P, i + 1, j, c) - 2 * kx::A3(P, i, j, c) + kx::A3(P, i - 1, j, c)) / (hu * hu);
            ruv[c] = (kx::A3(P, i + 1, j + 1, c) - kx::A3(P, i + 1, j - 1, c) - kx::A3(P, i - 1, j + 1, c) +
                      kx::A3(P, i - 1, j - 1, c)) /
                     (4 * hu * hv);
            rvv[c] = (kx::A3(P, i, j + 1, c) - 2 * kx::A3(P, i, j, c) + kx::A3(P, i, j - 1, c)) / (hv * hv);
        }
        second[1] = dot3(ruu + 1, normal + 1);
        second[2] = dot3(ruv + 1, normal + 1);
        second[3] = dot3(rvv + 1, normal + 1);
    }
}

void kx_FundamentalForms(const double ru[3], const double rv[3], const double n[3], const double ruu[3],
                         const double ruv[3], const double rvv[3], double first[4], double second[4]) {
    auto one = [](const double *a, double *b) {
        b[0] = 0;
        std::memcpy(b + 1, a, 3 * sizeof(double));
    };
    double a[4], b[4], c[4], d[4], e[4], f[4];
    one(ru, a);
    one(rv, b);
    one(n, c);
    one(ruu, d);
    one(ruv, e);
    one(rvv, f);
    fundamentalFormsFromDerivs(a, b, c, d, e, f, first, second);
}

int kx_PrincipalCurvatures(const double first[4], const double second[4], double k[2], double angle[2],
                           int *twoDirections) {
    const double E = first[1], F = first[2], G = first[3], L = second[1], M = second[2], N = second[3];
    const double det = E * G - F * F;
    const double K = det == 0.0 ? 0.0 : (L * N - M * M) / det;
    const double H = det == 0.0 ? 0.0 : (L * G + E * N - 2 * F * M) / (2 * det);
    k[0] = k[1] = angle[0] = angle[1] = 0.0;
    *twoDirections = 0;
    if (singularFirstForm(E, G, det)) return 0;
    // At an umbilic H^2 - K is zero up to the rounding of its terms, which
    // either splits the double root by its square root or makes the roots
    // complex: within that rounding it is the double root H.
    const double disc = H * H - K;
    const double scale = H * H + std::fabs(K);
    if (std::fabs(disc) <= 1e-12 * scale) {
        k[0] = k[1] = H;
        angle[1] = kx_PI / 2;
        return 1;
    }
    const double c[3] = {K, -2 * H, 1.0};
    double r[2] = {0, 0};
    const int nr = kx_SolveQuadratic(c, r);
    if (nr == 1) {
        k[0] = k[1] = r[0];
        angle[0] = 0.0;
        angle[1] = kx_PI / 2;
    } else if (nr == 2) {
        *twoDirections = 1;
        // The direction (du, dv) of each root solves (S - k) d = 0 with S
        // the shape matrix; its angle is taken from the v direction towards
        // u. The first row of S - k gives it, with its own sign; that row
        // vanishes where the direction is a parameter direction (F = M = 0,
        // as on a surface of revolution), and only there the second row,
        // which then holds it, is used.
        for (int i = 0; i < 2; ++i) {
            k[i] = r[i];
            const double du1 = -(M * G - F * N), dv1 = (L * G - F * M) - r[i] * det;
            const double du2 = (E * N - F * M) - r[i] * det, dv2 = -(E * M - F * L);
            const double row1 = std::hypot(du1, dv1), row2 = std::hypot(du2, dv2);
            angle[i] = row1 > 1e-9 * row2 ? std::atan2(du1, dv1) : std::atan2(du2, dv2);
        }
    }
    return 1;
}

int kx_DerivsOfUnitNormal(const double ru[3], const double rv[3], const double first[4],
                          const double second[4], double nu[3], double nv[3]) {
    const double E = first[1], F = first[2], G = first[3], L = second[1], M = second[2], N = second[3];
    const double det = E * G - F * F;
    if (singularFirstForm(E, G, det)) return 0;
    const double s11 = (G * L - F * M) / det, s12 = (G * M - F * N) / det, s21 = (E * M - F * L) / det,
                 s22 = (E * N - F * M) / det;
    for (int c = 0; c < 3; ++c) {
        nu[c] = -(s11 * ru[c] + s21 * rv[c]);
        nv[c] = -(s12 * ru[c] + s22 * rv[c]);
    }
    return 1;
}

int kx_DerivsOfUnitNormal1(kx_OBJ s, const double uv[2], double normal[3], double nu[3], double nv[3]) {
    double p[3], nC[3];
    if (kx_SurfaceNormal(s, uv, p, nC) != 0) return 3;
    if (normal) std::memcpy(normal, nC, sizeof nC);
    int result = 0;
    for (int d = 0; d < 2; ++d) {
        double t = uv[d];
        const double h = kx_IsOnSurfaceBreakline(s, &t, d + 1, 99, kx_TINY) ? -1e-6 : 1e-6;
        double q[2] = {uv[0], uv[1]}, nS[3] = {0, 0, 0};
        q[d] += h;
        if (kx_SurfaceNormal(s, q, p, nS) != 0) result |= 1 << d;
        double *out = d == 0 ? nu : nv;
        for (int c = 0; c < 3; ++c)
            out[c] = (nS[c] - nC[c]) / h;
    }
    return result;
}

int kx_SurfacePtLevel2(kx_OBJ s, const double uv[2], double point[3], double ru[3], double rv[3],
                       double ruu[3], double ruv[3], double rvv[3]) {
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(s, &nu, &nv);
    if (!grid) return 0;
    const double q[3] = {0, uv[0], uv[1]};
    double a[6][4];
    if (!surfacePtLevel2FromTable(s, grid, q, a[0], a[1], a[2], a[3], a[4], a[5])) return 0;
    double *outs[6] = {point, ru, rv, ruu, ruv, rvv};
    for (int k = 0; k < 6; ++k)
        std::memcpy(outs[k], a[k] + 1, 3 * sizeof(double));
    return 1;
}

} // extern "C"
