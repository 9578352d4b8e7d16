// Profile sampling for the profile bar and the curvature porcupine: the
// curvature of a curve as seen on the screen, its parametric velocity, the
// values of a graph or relabel, the tangency angle between a snake's
// surface and another surface, and the clearance between a curve and
// another object.
#include "views/curve_samples.h"
#include "views/wire_view.h"

#include <kxkernel/array.h>
#include <kxkernel/brep.h>
#include <kxkernel/clearance.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/vecmath.h>

#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Guards a kind's kernel evaluation against a profile of the same kind
// asked for by a redraw inside it.
struct Busy {
    // The flag is held by reference, so the guard clears it on every return out of its scope,
    // failing ones included.
    int &flag;
    explicit Busy(int &f) : flag(f) { flag = 1; }
    ~Busy() { flag = 0; }
};

// The break lists: 0.0, the breaks of the curve of the given level, 1.0;
// codes 0 at both ends and (level of the break - base) between.
void CurveBreaks(kx_OBJ o, int level, s_Array *params, s_Array *codes) {
    // Both lists grow side by side, so entry i of one belongs to entry i of the other. Breaks are
    // numbered from 1 and a missing one is skipped, which is why the arrays are sized from t and
    // not from n. Three breaks give five entries, 0 to 4; a null object gives just the two ends.
    std::vector<double> t{0.0};
    std::vector<double> c{0.0};
    const int n = o ? kx_NumCurveBreaks(o, level) : 0;
    for (int i = 1; i <= n; ++i)
        if (const s_Break *b = kx_GetCurveBreak(o, level, i)) {
            t.push_back(b->t);
            // A break of order 3 found at level 2 gets code 1, one of order 2 gets code 0.
            c.push_back(b->order - level);
        }
    t.push_back(1.0);
    c.push_back(0.0);
    kx_Redim(params, 1, 0, int(t.size()) - 1);
    kx_Redim(codes, 1, 0, int(c.size()) - 1);
    for (size_t i = 0; i < t.size(); ++i) {
        kx::A1(params, int(i)) = t[i];
        kx::A1(codes, int(i)) = c[i];
    }
}

} // namespace

// Fills one table row per sample, -1 to n + 1: columns 0 and 1 hold the screen position, 2 the
// abscissa and 3 the value. Returns 1 on success and 0 on failure, when the table may already be
// partly overwritten. The minimum and maximum start at zero, so the range they span includes zero:
// values from 3 to 5 give 0 to 5.
int CWireView::ComputeProfile(kx_OBJ objects[2], int kind, int n, s_Array *table, double *minimum,
                              double *maximum, s_Array *breakParams, s_Array *breakCodes) {
    *minimum = 0;
    *maximum = 0;
    kx_OBJ o = objects[0], other = objects[1];
    // The table must already reach from row -1 to row n + 1; with n = 200 that is -1 to 201. It is
    // not resized here, so a smaller one is refused before anything is written to it.
    if (!o || n < 2 || kind < 0 || kind > 5 || !table || table->nDim != 2 || kx_LBound(table, 1) > -1 ||
        kx_UBound(table, 1) < n + 1)
        return 0;
    // Kinds 2, 3 and 4 raise their flag further down; a nested request for the same kind ends here
    // with no profile.
    if (m_profileBusy[kind]) return 0;
    auto value = [&](int j, double v) {
        kx::A2(table, j, 3) = v;
        if (v < *minimum) *minimum = v;
        if (v > *maximum) *maximum = v;
    };
    kx::ScopedArray params;
    if (kind == 2 || kind == 3) {
        Busy busy(m_profileBusy[kind]);
        kx_Redim(&params, 1, 0, n);
        kx_FillParamList(0, 0.0, 1.0, &params);
        // These kinds have no place on the screen, so the position columns and the two outer rows
        // are zeroed and hold nothing from an earlier profile.
        for (int j = -1; j <= n + 1; ++j)
            for (int c = 0; c < 4; ++c)
                kx::A2(table, j, c) = 0;
        if (kind == 2) {
            std::vector<double> t(size_t(n) + 1), out(size_t(n) + 1);
            for (int j = 0; j <= n; ++j)
                t[size_t(j)] = double(j) / n;
            if (!kx_EvalGraph(o, t.data(), n + 1, 0, out.data())) return 0;
            for (int j = 0; j <= n; ++j) {
                kx::A2(table, j, 2) = t[size_t(j)];
                value(j, out[size_t(j)]);
            }
            // The reals stored in the object may lie outside the sampled values, so they widen the
            // range too: samples up to 1.0 with a stored real of 1.4 give a maximum of 1.4.
            if (kx_GetObjectType(o) == KX_TYPE_BGRAPH)
                for (int i = 0; i < kx_NReals(o); ++i) {
                    double r = 0;
                    if (kx_GetObjectReal(o, i, &r) == 0) {
                        *minimum = std::min(*minimum, r);
                        *maximum = std::max(*maximum, r);
                    }
                }
        } else {
            // The evaluation works in place: params goes in as even parameters and comes back as
            // the relabelled values read below.
            if (!kx_EvalRelabel(o, 0, &params, nullptr)) return 0;
            for (int j = 0; j <= n; ++j) {
                kx::A2(table, j, 2) = double(j) / n;
                value(j, kx::A1(&params, j));
            }
        }
        CurveBreaks(nullptr, 0, breakParams, breakCodes);
        return 1;
    }

    // Kinds 0, 1, 4, 5: samples -1..n+1 of the first object on the screen.
    ComputeMatrices();
    // One extra sample at either end gives the curvature's central differences a neighbour on both
    // sides at samples 0 and n.
    kx_Redim(&params, 1, -1, n + 1);
    kx_FillParamList(1, 0.0, 1.0, &params);
    if (!kx_ForceValidTable(o)) return 0;
    kx::ScopedArray pts;
    // Indices are the sample, the derivative (0 the point, 1 the first derivative) and the
    // coordinate 1 to 3.
    kx_Redim(&pts, 3, -1, n + 1, 0, 1, 1, 3);
    NURBCurve form;
    kx_InitializeNURBCurve(&form);
    bool ok = false;
    // The NURBS form is used when it matches the curve within a thousandth of its size. If there
    // is none, or its evaluation fails, ok stays false and the curve is sampled directly; the form
    // is released in both cases.
    if (kx_IsCurveNURBExact(o, 0.001 * kx_GetObjectSize(o), &form))
        ok = kx_NURBCurveEval(&form, &params, 1, &pts, nullptr) == 0;
    kx_DeallocateNURBCurve(&form);
    if (!ok && !kxview::CurveSamples(o, &params, 1, &pts)) return 0;
    for (int j = -1; j <= n + 1; ++j) {
        const double p[3] = {kx::A3(&pts, j, 0, 1), kx::A3(&pts, j, 0, 2), kx::A3(&pts, j, 0, 3)};
        double w[3];
        // A single point that cannot be projected fails the whole profile.
        if (!Project(p, w)) return 0;
        kx::A2(table, j, 0) = w[0];
        kx::A2(table, j, 1) = w[1];
        kx::A2(table, j, 3) = 0;
    }
    // Screen arc length from sample 0 (row -1: minus the first step).
    kx::A2(table, -1, 2) =
        -std::hypot(kx::A2(table, 0, 0) - kx::A2(table, -1, 0), kx::A2(table, 0, 1) - kx::A2(table, -1, 1));
    kx::A2(table, 0, 2) = 0;
    for (int j = 1; j <= n + 1; ++j)
        kx::A2(table, j, 2) =
            kx::A2(table, j - 1, 2) + std::hypot(kx::A2(table, j, 0) - kx::A2(table, j - 1, 0),
                                                 kx::A2(table, j, 1) - kx::A2(table, j - 1, 1));
    switch (kind) {
    case 0:
        // Signed plane curvature (x'y'' - y'x'') / s'^3 from differences at parameter step 1/n. A
        // circle of radius 50 on the screen gives about 0.02, the sign depending on the direction
        // it is run through.
        for (int j = 0; j <= n; ++j) {
            const double x0 = kx::A2(table, j - 1, 0), x1 = kx::A2(table, j, 0), x2 = kx::A2(table, j + 1, 0);
            const double y0 = kx::A2(table, j - 1, 1), y1 = kx::A2(table, j, 1), y2 = kx::A2(table, j + 1, 1);
            const double xd = (x2 - x0) * n / 2, xdd = (x2 - 2 * x1 + x0) * double(n) * n;
            const double yd = (y2 - y0) * n / 2, ydd = (y2 - 2 * y1 + y0) * double(n) * n;
            const double sd = (kx::A2(table, j + 1, 2) - kx::A2(table, j - 1, 2)) * n / 2;
            double d = sd * sd * sd;
            // Keeps the division finite where neighbouring samples fall on the same screen point.
            if (std::fabs(d) < 0.0001) d = d < 0 ? -0.0001 : 0.0001;
            value(j, (xd * ydd - yd * xdd) / d);
        }
        CurveBreaks(o, 2, breakParams, breakCodes);
        return 1;
    case 1:
        // The speed is the length of the model-space derivative, so it does not change with the
        // camera. Column 2 is rewritten from screen length to the parameter, as in kinds 4 and 5.
        for (int j = 0; j <= n; ++j) {
            const double d[3] = {kx::A3(&pts, j, 1, 1), kx::A3(&pts, j, 1, 2), kx::A3(&pts, j, 1, 3)};
            kx::A2(table, j, 2) = double(j) / n;
            value(j, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        }
        CurveBreaks(o, 1, breakParams, breakCodes);
        return 1;
    case 4: {
        if (!other) return 0;
        Busy busy(m_profileBusy[4]);
        if (!kx_ForceValidTable(other)) return 0;
        const double tol = kx_GetObjectSize(other) * kx_NONDIM_TOL;
        kx::ScopedArray t, uv;
        kx_Redim(&t, 1, 0, n);
        kx_FillParamList(0, 0.0, 1.0, &t);
        kx_Redim(&uv, 3, 0, n, 0, 0, 1, 2);
        kx_OBJ host = nullptr;
        // Points only: the (u, v) is all the tangency needs.
        if (!kx_Snake(o, &t, 0, 0, &host, &uv) || !host) return 0;
        // Sample 0 seeds foot, and each later projection is handed the foot of the sample before
        // it, so the samples must be taken in order.
        double foot[2] = {0, 0}, hostFoot[2] = {0, 0};
        bool hostStarted = false;
        const double hostTol = kx_GetObjectSize(host) * 1e-6;
        int produced = 0;
        for (int j = 0; j <= n; ++j) {
            kx::A2(table, j, 2) = double(j) / n;
            // A surface meets itself at angle zero, so no projection is needed.
            if (host == other) {
                value(j, 0);
                ++produced;
                continue;
            }
            const double q[3] = {kx::A3(&pts, j, 0, 1), kx::A3(&pts, j, 0, 2), kx::A3(&pts, j, 0, 3)};
            if (j == 0 && !kx_SurfClearStart(other, q, foot)) return 0;
            kx_PrjPtOnSf(other, q, tol, foot);
            double hostUV[2] = {kx::A3(&uv, j, 0, 1), kx::A3(&uv, j, 0, 2)};
            // Rounding may push a border parameter just past 0 or 1, so 1e-9 of slack is allowed;
            // NaN and infinity are rejected.
            auto inSquare = [](double x) { return std::isfinite(x) && x >= -1e-9 && x <= 1 + 1e-9; };
            if (!inSquare(hostUV[0]) || !inSquare(hostUV[1])) {
                // The snake gave no usable (u, v) here: its point is put on
                // the host by projection.
                if (!hostStarted && !kx_SurfClearStart(host, q, hostFoot)) continue;
                hostStarted = true;
                kx_PrjPtOnSf(host, q, hostTol, hostFoot);
                hostUV[0] = hostFoot[0];
                hostUV[1] = hostFoot[1];
            }
            double p1[3], n1[3], p2[3], n2[3];
            const double tan[3] = {kx::A3(&pts, j, 1, 1), kx::A3(&pts, j, 1, 2), kx::A3(&pts, j, 1, 3)};
            const double len = std::sqrt(tan[0] * tan[0] + tan[1] * tan[1] + tan[2] * tan[2]);
            if (kx_SurfaceNormal(host, hostUV, p1, n1) == 0 && kx_SurfaceNormal(other, foot, p2, n2) == 0 &&
                len > 0) {
                const double u[3] = {tan[0] / len, tan[1] / len, tan[2] / len};
                // For unit normals at right angles to the tangent this is the sine of the signed
                // angle between them: 0.5 gives 30 degrees. The clamp stops rounding just past 1
                // from turning asin into NaN.
                const double s = std::clamp(kx_TripleProd(n1, n2, u), -1.0, 1.0);
                value(j, std::asin(s) * 180 / M_PI);
                ++produced;
            } else {
                value(j, 0);
            }
        }
        // Two of the n + 1 samples may go without an angle: with n = 200, 199 of the 201 are
        // enough.
        return produced >= n - 1 ? 1 : 0;
    }
    case 5: {
        if (!other) return 0;
        // A curve measured against itself, or a snake against its own host surface, is at distance
        // zero throughout.
        const bool self = other == o || (kx_GetTypeSubClass(kx_GetObjectType(o)) == 'n' &&
                                         kx_GetObjectHost1(o, 2) == other);
        int produced = 0;
        if (!self && !kx_ForceValidTable(other)) return 0;
        const int cls = kx_GetTypeClass(kx_GetObjectType(other));
        for (int j = 0; j <= n; ++j) {
            kx::A2(table, j, 2) = double(j) / n;
            if (self) {
                value(j, 0);
                ++produced;
                continue;
            }
            const double q[3] = {kx::A3(&pts, j, 0, 1), kx::A3(&pts, j, 0, 2), kx::A3(&pts, j, 0, 3)};
            double c = 0;
            bool got = false;
            // The kernel calls differ in their success code: 1 for curves, points, planes, frames
            // and composites, 0 for surfaces and triangle meshes.
            switch (cls) {
            case KX_CLASS_CURVE:
            case KX_CLASS_POINT: {
                double t = 0;
                got = kx_ClearancePointCurve(nullptr, q, other, &c, &t) == 1;
                break;
            }
            case KX_CLASS_SURFACE: {
                double uv2[2];
                got = kx_ClearancePointSurface(nullptr, q, other, &c, uv2, nullptr) == 0;
                break;
            }
            case KX_CLASS_PLANE:
            case KX_CLASS_FRAME:
                got = kx_ClearancePointPlane(q, other, &c) == 1;
                break;
            case KX_CLASS_COMPOSITE: {
                BRepClearance *records = nullptr;
                int count = 0;
                got = kx_ClearancePointCompSurf(nullptr, q, other, &records, &count) == 1 && count > 0;
                // The distance is copied out before the records, which are released here, go.
                if (got) c = records[0].distance;
                std::free(records);
                break;
            }
            case KX_CLASS_TRIMESH: {
                TMLocn where{};
                got = kx_ClearancePointTriMesh(nullptr, q, other, &c, &where, nullptr) == 0;
                break;
            }
            default:
                break;
            }
            // Unlike the tangency, one sample without a clearance ends the profile.
            if (!got) return 0;
            value(j, c);
            ++produced;
        }
        return produced >= n - 1 ? 1 : 0;
    }
    default:
        return 0;
    }
}
