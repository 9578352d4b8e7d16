// Queries on contours objects: whether their cuts are planes, and the
// coordinate of a level when the planes are normal to a coordinate axis.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"

#include <cmath>

namespace {

// Sorts contours by object type and turns level k into a coordinate on one axis. Both queries get
// the cutting object through this helper, which returns null when the lookup fails.
kx_OBJ cutter(kx_OBJ o) {
    kx_OBJ c = nullptr;
    if (kx_GetObjectUnrealSup(o, 0, &c) != 0) return nullptr;
    return c;
}

} // namespace

extern "C" {

int kx_IsContourPlanarCut(kx_OBJ o) {
    if (!o) return 0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_CONTOURS: {
        kx_OBJ c = cutter(o);
        return c && kx_IsPlane(c) ? 1 : 0;
    }
    case KX_TYPE_XCONTOURS:
    case KX_TYPE_YCONTOURS:
    case KX_TYPE_ZCONTOURS:
    case KX_TYPE_CVCONTOURS:
        return 1;
    default:
        return 0;
    }
}

// Returns the axis as 1, 2 or 3, or 0 with *coordinate left untouched; k is not range-checked.
int kx_GetContourXYZ(kx_OBJ o, int k, double *coordinate) {
    if (!o || kx_GetObjectClass(o) != KX_CLASS_CONTOURS) return 0;
    const int axis = kx_IsContourXYZ(o);
    if (axis < 1 || axis > 3) return 0;
    double a = 0.0, d = 0.0;
    kx_GetObjectReal(o, 0, &a);
    kx_GetObjectReal(o, 1, &d);
    // With a = 2 and d = 0.5, k = 3 gives 3.5.
    const double level = k * d + a;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_XCONTOURS:
    case KX_TYPE_YCONTOURS:
    case KX_TYPE_ZCONTOURS:
        *coordinate = level;
        return axis;
    case KX_TYPE_CONTOURS: {
        ImplicitSurface s{};
        if (kx_MakeImplicitSurface(cutter(o), &s) != 0) return 0;
        if (s.kind >= 1 && s.kind <= 3) {
            *coordinate = s.origin[axis - 1] + level;
            return axis;
        }
        // For kind 0 the level runs along the normal, so its sign counts: origin 1, normal -1,
        // level 3.5 give -2.5.
        if (s.kind != 0) return 0;
        *coordinate = s.origin[axis - 1] + level * s.normal[axis - 1];
        return axis;
    }
    case KX_TYPE_CVCONTOURS: {
        double r[6];
        // Here the level is a curve parameter; r receives the point, then the tangent.
        if (!kx_EvalCurve(cutter(o), &level, 1, 0, 1, r)) return 0;
        const double len = std::sqrt(r[3] * r[3] + r[4] * r[4] + r[5] * r[5]);
        // The tangent must be parallel to the axis, in either direction; the negated test also
        // rejects a NaN length.
        if (!(len > 0) || 1.0 - std::fabs(r[3 + axis - 1]) / len >= 1e-12) return 0;
        *coordinate = r[axis - 1];
        return axis;
    }
    default:
        return 0;
    }
}

} // extern "C"
