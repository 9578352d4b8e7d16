// Point-to-object clearance: the distance from a point to a curve (samples,
// breaks, then a damped Newton refinement), a surface (start from the
// table, then projection steps), a triangle mesh (closest location), a
// plane, a point or the origin. Also fills the formula functions' measuring
// services (clearances, areas, integral properties) and the surface
// clearance of the evaluation services (the SolveSet and CLEAR use it).
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "analysis/real_array.h"
#include "core/evaluators.h"
#include "formula/formula_measures.h"
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/clearance.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

namespace {

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double dist2(const double *a, const double *b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return dot(d, d);
}

// The point, first derivative and (with three samples) second derivative
// of a curve at t.
bool curveAt(kx_OBJ curve, double t, double x[3], double d1[3]) {
    kxi::RealArray ts, out;
    if (kx_Redim(ts.get(), 1, 0, 0) || kx_Redim(out.get(), 3, 0, 0, 0, 1, 1, 3)) return false;
    kx::A1(ts.get(), 0) = t;
    if (!kx_Curve(curve, ts.get(), 0, 1, out.get())) return false;
    for (int c = 0; c < 3; ++c) {
        x[c] = kx::A3(out.get(), 0, 0, c + 1);
        d1[c] = kx::A3(out.get(), 0, 1, c + 1);
    }
    return true;
}

int clearanceCurve(kx_OBJ pointObject, const double q[3], kx_OBJ curve, double *clearance, double *tOut) {
    double s = kx_GetObjectSize(curve);
    if (s == 0) s = 0.001 * kx_GetModelSize(kx_GetObjectModel(curve));
    const double tol2 = (1e-6 * s) * (1e-6 * s);
    if (pointObject) {
        const char sub = kx_GetObjectSubClass(pointObject);
        kx_OBJ host = nullptr;
        double tb = 0;
        if ((sub == 'W' || sub == 'e' || sub == 'r') && kx_GetObjectHost1(pointObject, 1) == curve &&
            kx_EvalBead(pointObject, &host, &tb)) {
            *clearance = 0;
            *tOut = tb;
            return 1;
        }
    }
    const int cls = kx_GetObjectClass(curve);
    if (cls == KX_CLASS_POINT) {
        double p[3];
        if (!kx_EvalPoint(curve, p)) return 0;
        *clearance = std::sqrt(dist2(q, p));
        *tOut = 0;
        return 1;
    }
    if (cls != KX_CLASS_CURVE) return 0;
    int n = 0;
    if (!kx_CurvDivn(curve, 1, &n) || n < 1) return 0;
    kxi::RealArray ts, pts, poly;
    if (kx_Redim(ts.get(), 1, 0, n) || kx_Redim(pts.get(), 3, 0, n, 0, 0, 1, 3) ||
        kx_Redim(poly.get(), 2, 0, n, 1, 3))
        return 0;
    kx_FillParamList(0, 0.0, 1.0, ts.get());
    if (!kx_Curve(curve, ts.get(), 0, 0, pts.get())) return 0;
    auto P = [&](int i, double *out) {
        for (int c = 0; c < 3; ++c)
            out[c] = kx::A3(pts.get(), i, 0, c + 1);
    };
    for (int i = 0; i <= n; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(poly.get(), i, c) = kx::A3(pts.get(), i, 0, c);

    // A uniform straight line: the foot on the (extended) line.
    double a4[4], b4[4];
    if (kx_IsCurveUniformLine(pts.get(), 1e-6 * s, a4, b4)) {
        const double A[3] = {a4[1], a4[2], a4[3]}, B[3] = {b4[1], b4[2], b4[3]};
        const double ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]},
                     aq[3] = {q[0] - A[0], q[1] - A[1], q[2] - A[2]};
        const double len2 = dot(ab, ab);
        const double t = len2 > 0 ? dot(aq, ab) / len2 : 0.0;
        const double foot[3] = {A[0] + t * ab[0], A[1] + t * ab[1], A[2] + t * ab[2]};
        *clearance = std::sqrt(dist2(q, foot));
        *tOut = t;
        return 1;
    }

    double p0[3], pn[3];
    P(0, p0);
    P(n, pn);
    double best2 = dist2(q, p0), t = 0;
    if (const double d = dist2(q, pn); d < best2) {
        best2 = d;
        t = 1;
    }
    bool exact = false;
    if (best2 >= tol2) {
        const int nb = kx_NumCurveBreaks(curve, 1);
        for (int k = 1; k <= nb; ++k) {
            const s_Break *b = kx_GetCurveBreak(curve, 1, k);
            if (!b) continue;
            const double v[3] = {q[0] - b->value[0], q[1] - b->value[1], q[2] - b->value[2]};
            const double d2 = dot(v, v);
            if (d2 < tol2) {
                best2 = d2;
                t = b->t;
                exact = true;
                break;
            }
            if (dot(v, b->left) >= 0 && dot(v, b->right) <= 0 && d2 < best2) {
                best2 = d2;
                t = b->t;
            }
        }
    }
    if (!exact && best2 >= tol2) {
        for (int i = 0; i <= n; ++i) {
            double p[3];
            P(i, p);
            if (const double d = dist2(q, p); d < best2) {
                best2 = d;
                t = double(i) / n;
            }
        }
    }
    if (!exact && best2 >= tol2) {
        // The search starts at the nearest place of the sampled polyline,
        // brought onto the curve (the polyline's first span is extended
        // backwards, so that place may lie before t = 0), and then at the
        // nearest place of every other span that is nearer than both its
        // neighbours, so that a nearer branch of a bending curve is not
        // missed; the nearest place found stands.
        double t0 = 0;
        kx_PolyLineProxPoint(n, 0, 3, poly.get(), q, &t0);
        std::vector<double> starts{std::clamp(t0, 0.0, 1.0)};
        std::vector<double> spanD(static_cast<size_t>(n), 0.0), spanT(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            double a[3], b[3];
            P(i, a);
            P(i + 1, b);
            const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                         w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
            const double len2 = dot(e, e);
            const double f = len2 > 0 ? std::clamp(dot(w, e) / len2, 0.0, 1.0) : 0.0;
            const double x[3] = {a[0] + f * e[0], a[1] + f * e[1], a[2] + f * e[2]};
            spanD[size_t(i)] = dist2(q, x);
            spanT[size_t(i)] = (i + f) / n;
        }
        for (int i = 0; i < n; ++i)
            if ((i == 0 || spanD[size_t(i)] < spanD[size_t(i - 1)]) &&
                (i == n - 1 || spanD[size_t(i)] <= spanD[size_t(i + 1)]) &&
                std::fabs(spanT[size_t(i)] - starts[0]) > 0.5 / n)
                starts.push_back(spanT[size_t(i)]);
        for (size_t k = 0; k < starts.size(); ++k) {
            double tc = starts[k];
            bool converged = false, stopped = false;
            for (int it = 0; it < 30 && !converged && !stopped; ++it) {
                double xm[3], dm[3], x[3], d1[3], xp[3], dp[3];
                if (!curveAt(curve, tc - 0.001, xm, dm) || !curveAt(curve, tc, x, d1) ||
                    !curveAt(curve, tc + 0.001, xp, dp))
                    return 0;
                const double d[3] = {q[0] - x[0], q[1] - x[1], q[2] - x[2]};
                double x2[3];
                for (int c = 0; c < 3; ++c)
                    x2[c] = (xp[c] - 2 * x[c] + xm[c]) / 1e-6;
                const double num = dot(d, d1), den = dot(d1, d1) - dot(d, x2);
                if (std::fabs(den) < 1e-12) {
                    stopped = true;
                    break;
                }
                double step = num / den;
                step = step / std::sqrt(1 + (n * step) * (n * step));
                // The search stays on the curve: a step beyond an end stops
                // there, and a step that cannot move off the end ends it.
                const double next = std::clamp(tc + step, 0.0, 1.0);
                step = next - tc;
                tc = next;
                if (std::fabs(step) < 1e-6 || dot(d, d) < tol2) {
                    // The distance to the curve's own point at the parameter
                    // reached, and only when it is nearer than what was
                    // found so far: the tangent line would measure to a point
                    // that is not on the curve.
                    double xf[3], df[3];
                    if (!curveAt(curve, tc, xf, df)) return 0;
                    if (const double d2 = dist2(q, xf); d2 < best2) {
                        best2 = d2;
                        t = tc;
                    }
                    converged = true;
                }
            }
            if (!converged && !stopped) {
                ImplicitSurface target{};
                target.kind = -1;
                for (int c = 0; c < 3; ++c)
                    target.origin[c] = q[c];
                double tf = tc, value = 0;
                if (kx_ProxPointOnCurve(curve, &target, 1, 0, 1, &tf, &value) != 0) {
                    if (k == 0) return 0;
                    continue;
                }
                double x[3], d1[3];
                if (!curveAt(curve, tf, x, d1)) return 0;
                if (const double d = dist2(q, x); d < best2) {
                    best2 = d;
                    t = tf;
                }
            }
        }
    }
    *clearance = best2 > 0 ? std::sqrt(best2) : 0.0;
    *tOut = t;
    return 1;
}

// How far past its square a foot may lie and still be on the surface (the
// steps end within their tolerance, so a foot on a side may stand a little
// outside).
constexpr double kOnSquare = 1e-9;

int clearanceSurface(kx_OBJ pointObject, const double q[3], kx_OBJ surface, double *clearance, double uv[2],
                     double *foot) {
    *clearance = 0;
    if (pointObject) {
        const char sub = kx_GetObjectSubClass(pointObject);
        kx_OBJ host = nullptr;
        double m[2];
        if ((sub == 'm' || sub == 'r') && kx_EvalMagnet(pointObject, &host, m) && host == surface) {
            uv[0] = m[0];
            uv[1] = m[1];
            if (foot)
                for (int c = 0; c < 3; ++c)
                    foot[c] = q[c];
            return 0;
        }
    }
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(surface, &nu, &nv);
    if (!grid) return 1;
    double w[2];
    if (!kx_SurfClearStart(surface, q, w)) return 1;
    const double tol = 1e-6 * kx_GetObjectSize(surface);
    double S[3] = {0, 0, 0}, dn = 0, rt = 0, step = 0;
    for (int it = 0; it < 30; ++it) {
        const int r = kx_ProjectPtOnSurfStep(surface, grid, q, tol, w, S, &dn, &rt, &step);
        *clearance = dn;
        uv[0] = w[0];
        uv[1] = w[1];
        if (foot)
            for (int c = 0; c < 3; ++c)
                foot[c] = S[c];
        // A foot outside the parameter square lies on the surface's
        // extension, not on the surface: the nearest point is then on a side.
        if (r == -1) {
            if (w[0] >= -kOnSquare && w[0] <= 1 + kOnSquare && w[1] >= -kOnSquare && w[1] <= 1 + kOnSquare)
                return 0;
            break;
        }
        if (r != 0) return 2;
    }
    // No foot where the normal passes through q, or one beyond a side: the
    // nearest point is on a crease or a side, where the steps swing across
    // it and their last normal distance (to the tangent plane of one side)
    // is too short, or where they leave the square. The clearance is then
    // the distance to the nearest point of the parameter square, on the side
    // of the surface's normal there.
    // The side is that of the steps' own normal there; where the tangents
    // are parallel (a surface collapsed to a curve or a point has no side)
    // the clearance is the plain distance.
    double cuv[2], cfoot[3], d2 = 0;
    if (kx_ClosestPtOnSurf(surface, grid, q, 1e-9, cuv, cfoot, &d2) != 0) return 0;
    double side = 1, X[3], Su[3], Sv[3];
    if (kx_SurfacePtLevel1(surface, cuv, X, Su, Sv)) {
        const double n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                             Su[0] * Sv[1] - Su[1] * Sv[0]};
        const double m = 0.5 * (std::sqrt(dot(Su, Su)) + std::sqrt(dot(Sv, Sv)));
        if (std::sqrt(dot(n, n)) > 1e-9 * m * m) {
            double at[2] = {cuv[0], cuv[1]};
            if (kx_ProjectPtOnSurfStep(surface, grid, q, tol, at, S, &side, &rt, &step) == 1) side = 1;
        }
    }
    *clearance = side < 0 ? -std::sqrt(d2) : std::sqrt(d2);
    uv[0] = cuv[0];
    uv[1] = cuv[1];
    if (foot)
        for (int c = 0; c < 3; ++c)
            foot[c] = cfoot[c];
    return 0;
}

int clearanceMesh(kx_OBJ pointObject, const double q[3], kx_OBJ mesh, double *clearance, TMLocn *loc,
                  double *foot) {
    TriMeshData *m = kx_GetTriMeshData(mesh);
    if (!m || m->ntris < 1) return 1;
    if (pointObject) {
        const char sub = kx_GetObjectSubClass(pointObject);
        kx_OBJ host = nullptr;
        TMLocn l{};
        if ((sub == 'G' || sub == 'W') && kx_GetObjectHost1(pointObject, 2) == mesh &&
            kx_EvalTMMagnet(pointObject, 1, &host, &l)) {
            *clearance = 0;
            if (loc) *loc = l;
            if (foot)
                for (int c = 0; c < 3; ++c)
                    foot[c] = q[c];
            return 0;
        }
    }
    TMLocn l{};
    int kind = 0;
    double d = 0;
    if (!kx_TriMeshClosestPoint(m, q, nullptr, &kind, &l, &d)) return 1;
    // The search gives the side of the facet as a sign; a clearance to a
    // mesh is a distance.
    *clearance = std::fabs(d);
    if (loc) *loc = l;
    if (foot) kx_TriMeshDataPoint(m, &l, foot);
    return 0;
}

// The services of the formula functions.
int measureArea(kx_OBJ o, double *area) { return kx_SurfaceArea(o, area); }
int measureProps(kx_OBJ o, double *props) {
    s_IntegralProps p;
    const int rc = kx_ObjectIntegralProps(o, &p);
    for (int i = 0; i < 13; ++i)
        props[i] = p.v[i];
    return rc;
}
int measureCurve(kx_OBJ point, const double *q, kx_OBJ curve, double *d) {
    double t = 0;
    return kx_ClearancePointCurve(point, q, curve, d, &t);
}
int measureSurface(kx_OBJ point, const double *q, kx_OBJ surface, double *d) {
    double uv[2];
    return kx_ClearancePointSurface(point, q, surface, d, uv, nullptr);
}
int measureMesh(kx_OBJ point, const double *q, kx_OBJ mesh, double *d) {
    TMLocn l;
    return kx_ClearancePointTriMesh(point, q, mesh, d, &l, nullptr);
}

void installMeasures() {
    kxi::FormulaMeasures &m = kxi::formulaMeasures();
    m.surfaceArea = measureArea;
    m.integralProps = measureProps;
    m.clearancePointCurve = measureCurve;
    kxi::evalServices().clearancePointSurface = measureSurface;
    kxi::evalServices().cuttingSurfaceDistance = kx_CuttingSurfaceDistance;
    kxi::evalServices().closestPtOnSurf = kx_ClosestPtOnSurf;
    // The length rules of beads and rings reach the exact lengths here.
    kxi::evalServices().exactArcLength = kx_ExactArcLength;
    m.clearancePointTriMesh = measureMesh;
}

const kxi::EvaluatorInstaller installer(kxi::kInstallDerived, installMeasures);

} // namespace

int kx_ClearancePointCurve(kx_OBJ pointObject, const double q[3], kx_OBJ curve, double *clearance,
                           double *t) {
    if (!q || !curve || !clearance || !t) return 0;
    try {
        return clearanceCurve(pointObject, q, curve, clearance, t);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

int kx_ClearancePointSurface(kx_OBJ pointObject, const double q[3], kx_OBJ surface, double *clearance,
                             double uv[2], double *foot) {
    if (clearance) *clearance = 0;
    if (!q || !surface || !clearance || !uv) return 1;
    try {
        return clearanceSurface(pointObject, q, surface, clearance, uv, foot);
    } catch (const std::bad_alloc &) {
        return 1;
    }
}

int kx_ClearancePointTriMesh(kx_OBJ pointObject, const double q[3], kx_OBJ mesh, double *clearance,
                             TMLocn *location, double *foot) {
    if (!q || !mesh || !clearance) return 1;
    return clearanceMesh(pointObject, q, mesh, clearance, location, foot);
}

int kx_ClearancePointPlane(const double q[3], kx_OBJ plane, double *d) {
    if (d) *d = 0;
    if (!q || !plane || !d || !kx_IsPlane(plane)) return 0;
    double o[3], n[3];
    if (!kx_EvalPlane(plane, o, n)) return 0;
    const double v[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
    *d = dot(v, n);
    return 1;
}

int kx_QualifiesForClearance(kx_OBJ object) {
    if (!object) return 0;
    if (object == kx_DEFAULTOBJECT || kx_WhichSystemPlane(object)) return 1;
    switch (kx_GetObjectClass(object)) {
    case KX_CLASS_POINT:
    case KX_CLASS_CURVE:
    case KX_CLASS_SURFACE:
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
    case KX_CLASS_TRIMESH:
        return 1;
    default:
        return 0;
    }
}

int kx_ClearancePointObject(kx_OBJ pointObject, const double q[3], kx_OBJ target, double *clearance) {
    if (!q || !target || !clearance) return 0;
    if (kx_WhichSystemPlane(target)) return kx_ClearancePointPlane(q, target, clearance);
    if (target == kx_DEFAULTOBJECT) {
        *clearance = std::sqrt(dot(q, q));
        return 1;
    }
    switch (kx_GetObjectClass(target)) {
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        return kx_ClearancePointPlane(q, target, clearance);
    case KX_CLASS_POINT: {
        double p[3];
        const int rc = kx_EvalPoint(target, p);
        if (rc) *clearance = std::sqrt(dist2(q, p));
        return rc;
    }
    case KX_CLASS_CURVE: {
        double t;
        return kx_ClearancePointCurve(pointObject, q, target, clearance, &t);
    }
    case KX_CLASS_SURFACE: {
        double uv[2];
        return kx_ClearancePointSurface(pointObject, q, target, clearance, uv, nullptr) == 0 ? 1 : 0;
    }
    case KX_CLASS_TRIMESH: {
        TMLocn l;
        return kx_ClearancePointTriMesh(pointObject, q, target, clearance, &l, nullptr) == 0 ? 1 : 0;
    }
    default:
        return 1;
    }
}
