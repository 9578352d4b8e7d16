// Shape tests over evaluated objects: ruled and bilinear surfaces, planar
// curves, linear graphs, identity rotations, and the local frames at a bead
// and at a magnet with the nearest node of a surface table.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/model.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"

#include <cmath>
#include <cstring>

#include "analysis/analysis_util.h"
#include "core/plane_bilinear.h"

extern "C" {

// Tests objects by reading their tables or sampling them through the kernel, comparing the numbers
// with a tolerance and returning small integer codes. Where a table or an evaluation cannot be
// had, the curve, bead, magnet and graph functions return 0, which for the tests is the same code
// as a negative answer. Points, normals and ranges go into arrays the caller owns, and after such
// a failure these may hold nothing new.
int kx_IsRuledSurface(kx_OBJ s, double tol) {
    if (!s || kx_GetObjectClass(s) != KX_CLASS_SURFACE) return -1;
    const int type = kx_GetObjectType(s);
    // These types return 2 on their type alone: their u direction is not examined, so 3 cannot
    // result for them.
    if (type == KX_TYPE_RULEDSURF || type == KX_TYPE_DEVSURF) return 2;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T) return 0;
    // One line of table nodes at a time, as a point table [0..n][0..0][1..3].
    auto straight = [&](bool alongU, int fixed) {
        const int n = alongU ? nu : nv;
        kx::ScopedArray line(kx_ARRAY_REAL);
        if (kx_Redim(&line, 3, 0, n, 0, 0, 1, 3) != 0) return false;
        for (int k = 0; k <= n; ++k)
            for (int c = 1; c <= 3; ++c)
                kx::A3(&line, k, 0, c) = alongU ? kx::A3(T, k, fixed, c) : kx::A3(T, fixed, k, c);
        return kx_IsLine(line.get(), tol) != 0;
    };
    // The result adds 1 when every table line along u is straight and 2 when every line along v
    // is: a flat table with straight grid lines gives 3, a cylinder ruled along v gives 2.
    int result = 0;
    bool all = true;
    for (int j = 0; j <= nv && all; ++j) all = straight(true, j);
    if (all) result += 1;
    all = true;
    for (int i = 0; i <= nu && all; ++i) all = straight(false, i);
    if (all) result += 2;
    return result;
}

int kx_IsCurveObjectPlanar(kx_OBJ curve, double tol, double point[3], double normal[3]) {
    int n = 0;
    const s_Array *T = kx_GetCurveTable(curve, &n);
    if (!T) return 0;
    double p[4] = {0, 0, 0, 0}, q[4] = {0, 0, 0, 0};
    const int rc = kx_IsCurvePlanar(T, tol, p, q);
    // The local arrays count from 1 and the caller's from 0. They are copied whatever rc says, so
    // a curve that is not planar still overwrites point and normal.
    std::memcpy(point, p + 1, 3 * sizeof(double));
    std::memcpy(normal, q + 1, 3 * sizeof(double));
    return rc;
}

int kx_IsRotMxIdentity(const double m[3][3], double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > tol) return 0;
    return 1;
}

int kx_GetTangentAtBead(kx_OBJ bead, double point[3], double tangent[3]) {
    kx_OBJ curve = nullptr;
    double t = 0.0, r[6];
    if (!kx_EvalBead(bead, &curve, &t) || !kx_EvalCurve(curve, &t, 1, 0, 1, r)) return 0;
    std::memcpy(point, r, 3 * sizeof(double));
    std::memcpy(tangent, r + 3, 3 * sizeof(double));
    return 1;
}

int kx_GetUnitNormalAtMagnet(kx_OBJ magnet, double point[3], double normal[3]) {
    kx_OBJ surface = nullptr;
    double uv[2];
    if (!kx_EvalMagnet(magnet, &surface, uv)) return 0;
    return kx_SurfaceNormal(surface, uv, point, normal) == 0 ? 1 : 0;
}

int kx_IsGraphLinear(kx_OBJ graph, double tol, double range[2]) {
    if (graph == kx_DEFAULTOBJECT) {
        range[0] = 0.0;
        range[1] = 1.0;
        return 1;
    }
    kx::ScopedArray ts(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    if (kx_Redim(&ts, 1, 0, 100) != 0 || kx_Redim(&out, 2, 0, 100, 0, 1) != 0) return 0;
    for (int i = 0; i <= 100; ++i) kx::A1(&ts, i) = i / 100.0;
    if (!kx_Graph(graph, ts.get(), 1, &out)) return 0;
    const double y0 = kx::A2(&out, 0, 0), y1 = kx::A2(&out, 100, 0), slope = y1 - y0;
    // The range is written before the test, so a graph that is not linear still reports its end
    // values. With ends 1 and 3 the slope is 2 and the value expected at t = 0.25 is 1.5.
    range[0] = y0;
    range[1] = y1;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        if (std::fabs(kx::A2(&out, i, 0) - ((1 - t) * y0 + t * y1)) > tol) return 0;
        if (std::fabs(kx::A2(&out, i, 1) - slope) > tol) return 0;
    }
    return 1;
}

int kx_IsSurfPlaneBilinear(kx_OBJ s, double tol, double c00[3], double cu[3], double cv[3], double cuv[3]) {
    return kxi::surfPlaneBilinear(s, tol, c00, cu, cv, cuv);
}

} // extern "C"
