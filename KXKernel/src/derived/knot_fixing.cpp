// Knot fixing of the objects that hold knots as reals: knot lists (the knot
// supports of NURB curves, snakes and surfaces) and the light NURB surface,
// which stores its knots itself. Each spreads knots that lie too close
// together and rounds the moved ones, through kx_FixKnotValues.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/fit.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/nurbs.h"

namespace {

int intAt(kx_OBJ o, int index) {
    int32_t v = 0;
    kx_GetObjectInt(o, index, &v);
    return v;
}

// Fixes the knot list support `list` for order k (knot lists) and adds to
// *total; other supports (the default object among them) add nothing.
void fixSupport(kx_OBJ list, int k, int places, double *maxChange, int *total) {
    if (!list || list == kx_DEFAULTOBJECT || kx_IsSystemObject(list)) return;
    const int type = kx_GetObjectType(list);
    if (type == KX_TYPE_KNOTLIST)
        *total += kx_KnotListFixKnots(list, k, places, maxChange);
    else if (type == KX_TYPE_KNOTLIST2)
        *total += kx_KnotList2FixKnots(list, places, maxChange);
}

} // namespace

extern "C" {

int kx_KnotListFixKnots(kx_OBJ list, int k, int places, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!list || kx_IsSystemObject(list) || kx_GetObjectType(list) != KX_TYPE_KNOTLIST) return 0;
    const int n = kx_NRealsAndRealSups(list);
    if (n < 2 || k < 1) return 0;
    std::vector<double> values(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        kx_GetObjectReal(list, i, &values[size_t(i)]);
    // The list is the domain K(k)..K(n+k-1) of a vector clamped by zeros
    // below and ones above.
    const int changed = kx_FixKnotValues(k, n + k - 2, places, values.data(), maxChange);
    if (changed)
        for (int i = 1; i <= n - 2; ++i)
            kx_SetObjectReal(list, i, values[size_t(i)]);
    return changed;
}

int kx_KnotList2FixKnots(kx_OBJ list, int places, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!list || kx_IsSystemObject(list) || kx_GetObjectType(list) != KX_TYPE_KNOTLIST2) return 0;
    const int n = kx_NRealsAndRealSups(list);
    std::vector<double> values(size_t(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i)
        kx_GetObjectReal(list, i, &values[size_t(i)]);
    // b: the number of equal leading (and trailing) knots of the clamped
    // vector, the run of values equal to the first. The vector is used as it
    // stands, so it may start anywhere: a start at 0.0 is not assumed, and a
    // knot at 0 further on (a vector from -1) is no end. A first value that
    // is not repeated is no clamped end and tells no order: left alone.
    // The run is judged to a rounding of the vector's span (a relative
    // 1e-12): a first knot of -6e-17 is the 0 of the run after it, which a
    // run of exact values only took for a single start and left unfixed.
    double span = 0;
    for (int i = 1; i < n; ++i)
        span = std::max(span, std::fabs(values[size_t(i)] - values[0]));
    int b = 0;
    while (b < n && std::fabs(values[size_t(b)] - values[0]) <= 1e-12 * span)
        ++b;
    if (b < 2 || n - b < b) return 0;
    const int changed = kx_FixKnotValues(b, n - b, places, values.data() + (b - 1), maxChange);
    if (changed)
        for (int i = b; i <= n - b - 1; ++i)
            kx_SetObjectReal(list, i, values[size_t(i)]);
    return changed;
}

int kx_NURBCurveFixKnots(kx_OBJ curve, int places, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!curve || kx_IsSystemObject(curve)) return 0;
    const int type = kx_GetObjectType(curve);
    if (type != KX_TYPE_NURBCURVE && type != KX_TYPE_NURBSNAKE) return 0;
    const int k = std::min(intAt(curve, 2) + 1, kx_NUnrealSupports(curve) - 2);
    kx_OBJ list = nullptr;
    if (kx_GetObjectUnrealSup(curve, 1, &list) != 0) return 0;
    int total = 0;
    fixSupport(list, k, places, maxChange, &total);
    return total;
}

int kx_NURBSurfFixKnots(kx_OBJ surface, int places, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!surface || kx_IsSystemObject(surface) || kx_GetObjectType(surface) != KX_TYPE_NURBSURF) return 0;
    int nvu = 0, nvv = 0;
    if (kx_GetSurfaceControlNet(surface, &nvu, &nvv, nullptr, nullptr) != 0) return 0;
    int total = 0;
    const int counts[2] = {nvu, nvv};
    for (int d = 0; d < 2; ++d) {
        kx_OBJ list = nullptr;
        if (kx_GetObjectUnrealSup(surface, d, &list) != 0) continue;
        fixSupport(list, std::min(intAt(surface, 5 + d) + 1, counts[d]), places, maxChange, &total);
    }
    return total;
}

int kx_LtNURBSurfFixKnots(kx_OBJ surface, int places, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!surface || kx_IsSystemObject(surface) || kx_GetObjectType(surface) != KX_TYPE_LTNURBSURF) return 0;
    int nvu = 0, nvv = 0;
    if (kx_GetSurfaceControlNet(surface, &nvu, &nvv, nullptr, nullptr) != 0) return 0;
    const int counts[2] = {nvu, nvv};
    const int orders[2] = {std::min(intAt(surface, 5) + 1, nvu), std::min(intAt(surface, 6) + 1, nvv)};
    int total = 0;
    for (int d = 0; d < 2; ++d) {
        const int k = orders[d], count = counts[d];
        if (k < 1) continue;
        s_Array knots;
        kx_InitializeArray(&knots, kx_ARRAY_DOUBLE);
        int uniform = 1;
        // The knots are wanted even when they are too close to evaluate.
        kx_GetLtNURBSurfKnots(surface, d, &knots, &uniform);
        if (knots.nDim != 1 || knots.upper[0] != count + k || uniform) {
            kx_Redim(&knots, 0);
            continue;
        }
        // knots.data holds K(1)..K(count+k); the values from K(k) on.
        const double *all = static_cast<const double *>(knots.data);
        std::vector<double> values(all + (k - 1), all + (count + k));
        kx_Redim(&knots, 0);
        double change = 0.0;
        const int changed = kx_FixKnotValues(k, count, places, values.data(), &change);
        if (maxChange) *maxChange = change;
        if (changed) {
            // Reals: three scale factors, the u knots, then the v knots.
            const int first = d == 0 ? 3 : 3 + orders[0] + nvu;
            for (int m = k + 1; m <= count; ++m)
                kx_SetObjectReal(surface, first + (m - 1), values[size_t(m - k)]);
        }
        total += changed;
    }
    return total;
}

} // extern "C"
