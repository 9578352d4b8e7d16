// Curve cuts: the parameter where a curve crosses a level of an implicit
// surface (a plane, an axis plane, a sphere about a point, a cylinder about
// a line). A straight uniform line is cut by a plane in closed form; other
// curves by a damped secant iteration with a restart from the table.
#include <cmath>

#include "core/clearances.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

// A straight line with uniform parameterisation: a Line whose relabel is
// the identity. Its points at 0 and 1 out.
bool uniformLine(kx_OBJ c, double p0[3], double p1[3]) {
    if (!c || kx_IsSystemObject(c) || kx_GetObjectType(c) != KX_TYPE_LINE) return false;
    kx_OBJ r = nullptr;
    kx_GetObjectRelabel(c, &r);
    if (!kx_IsRelabelIdentity(r, 1e-12)) return false;
    const double ts[2] = {0.0, 1.0};
    double out[6];
    if (!kx_EvalCurve(c, ts, 2, 0, 0, out)) return false;
    for (int k = 0; k < 3; ++k) {
        p0[k] = out[k];
        p1[k] = out[3 + k];
    }
    return true;
}

// Trial parameters of a mesh snake that is not periodic stay in 0..1.
bool clamps(kx_OBJ c) {
    if (kx_GetObjectSubClass(c) != 'N') return false;
    const MeshExt *m = meshExt(c);
    return !(m && m->periodic);
}

double clampT(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

} // namespace

extern "C" {

int kx_EvalImplicitSurface(const ImplicitSurface *s, const double p[3], double *value) {
    const double *o = s->origin, *n = s->normal;
    *value = 0.0;
    switch (s->kind) {
    case 0:
        *value = (p[0] - o[0]) * n[0] + (p[1] - o[1]) * n[1] + (p[2] - o[2]) * n[2];
        return 0;
    case 1:
    case 2:
    case 3:
        *value = p[s->kind - 1] - o[s->kind - 1];
        return 0;
    case -1:
        *value = std::sqrt((p[0] - o[0]) * (p[0] - o[0]) + (p[1] - o[1]) * (p[1] - o[1]) +
                           (p[2] - o[2]) * (p[2] - o[2]));
        return 0;
    case -2: {
        const double d = kx_DistPt2LineSqr2(p, o, n);
        *value = d > 0 ? std::sqrt(d) : 0.0;
        return 0;
    }
    case -3:
        // The signed distance to the cutting surface, from the closest
        // point the projection search finds (1: no table or no start, 2: no
        // reliable closest point).
        return kxi::cuttingSurfaceDistance(s->surface, p, 0.0, nullptr, value);
    default:
        return 0;
    }
}

int kx_CurveXCutTableStart(kx_OBJ c, const ImplicitSurface *s, double level, double *t) {
    *t = 0.5;
    if (!kx_ForceValidTable(c)) return 0;
    int n = 0;
    const s_Array *T = kx_GetCurveTable(c, &n);
    if (!T || n <= 0) return 0;
    // Values within rounding of the smallest are a tie, and a tie keeps the
    // earlier node: the ends of a half circle on a plane through them
    // differ only by the rounding of the arc's end point.
    const double tie = 1e-12 * kx_GetModelSize(kx_GetObjectModel(c));
    int best = -1;
    double bestD = 0;
    for (int i = 0; i <= n; ++i) {
        const double p[3] = {kx::A3(T, i, 0, 1), kx::A3(T, i, 0, 2), kx::A3(T, i, 0, 3)};
        double f = 0;
        if (kx_EvalImplicitSurface(s, p, &f) != 0) continue;
        const double d = f - level;
        if (best < 0 || d < bestD - tie) {
            best = i;
            bestD = d;
        }
    }
    if (best < 0) return 0;
    *t = double(best) / n;
    return 1;
}

int kx_CurveXCut(kx_OBJ c, const ImplicitSurface *cut, double level, double *t, double point[3],
                 kx_OBJ *failed) {
    if (failed) *failed = nullptr;
    // The curve's size is its box once it is valid (a failure shows at the
    // first evaluation below).
    kx_ForceValidTable(c);
    const double tol = kx_NONDIM_TOL * kx_GetObjectSize(c);
    const double S = kx_GetModelSize(kx_GetObjectModel(c));
    const bool clamp = clamps(c);
    ImplicitSurface s = *cut;
    double p0[3], p1[3];
    if (s.kind >= 0 && uniformLine(c, p0, p1)) {
        double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (L < kx_TINY * S) {
            double f = 0;
            kx_EvalImplicitSurface(&s, p0, &f);
            if (std::fabs(f - level) < 2 * kx_TINY * S) {
                *t = 0;
                for (int k = 0; k < 3; ++k)
                    point[k] = p0[k];
                return 0;
            }
            return 2;
        }
        // Axis planes carry their axis as normal (see the record's kinds).
        double plane[6], line[6];
        for (int k = 0; k < 3; ++k) {
            plane[k] = s.origin[k] + level * s.normal[k];
            plane[3 + k] = s.normal[k];
            line[k] = p0[k];
            line[3 + k] = d[k] / L;
        }
        double x[3], dist = 0;
        if (!kx_LineXPlane(plane, line, x, &dist)) return 2;
        for (int k = 0; k < 3; ++k)
            point[k] = x[k];
        *t = dist / L;
        return 0;
    }
    int result = 0;
    double mid[3] = {0, 0, 0};
    for (int pass = 1; pass <= 2; ++pass) {
        for (int it = 1; it <= 30; ++it) {
            double ts[3] = {*t - 0.001, *t, *t + 0.001};
            if (clamp)
                for (double &x : ts)
                    x = clampT(x);
            double out[9];
            if (!kx_EvalCurve(c, ts, 3, 0, 0, out)) {
                if (failed) *failed = c;
                return 3;
            }
            double g[3];
            for (int j = 0; j < 3; ++j) {
                const int rc = kx_EvalImplicitSurface(&s, out + 3 * j, &g[j]);
                if (rc == 1) {
                    if (failed) *failed = s.surface;
                    return 3;
                }
                if (rc == 2) return 2;
                g[j] -= level;
            }
            for (int k = 0; k < 3; ++k)
                mid[k] = out[3 + k];
            if (it >= 2 && std::fabs(g[1]) < tol) break;
            const double m = (g[2] - g[0]) / (ts[2] - ts[0]);
            // Flat: a slope that moves the level by less than the cut's
            // tolerance over the whole parameter range (a root there is
            // anywhere in it). The slope is a length, as the tolerance is;
            // an absolute bound took the rounding of a level that does not
            // change for a slope in millimetres and off the origin.
            if (!(std::fabs(m) >= tol)) return 1;
            const double d = -g[1] / m, step = d / std::sqrt(1 + 16 * d * d);
            if (clamp && ((*t == 0.0 && step < 0) || (*t == 1.0 && step > 0))) return 2;
            *t += step;
            if (clamp) *t = clampT(*t);
            if (it == 30) {
                if (pass == 2)
                    result = 2;
                else if (!kx_CurveXCutTableStart(c, &s, level, t))
                    result = 2;
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        point[k] = mid[k];
    return result;
}

} // extern "C"
