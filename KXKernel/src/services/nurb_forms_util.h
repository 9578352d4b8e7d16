// Helpers the exact NURB forms of curves and of surfaces share: support
// and relabel lookups, and the maps of projected, mirrored and rotated
// objects, which the family that evaluates those types installs here.
#ifndef KXKERNEL_NURB_FORMS_UTIL_H
#define KXKERNEL_NURB_FORMS_UTIL_H

#include <climits>
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"

namespace kxi::nf {

// Object support n (pattern order), or null.
kx_OBJ support(kx_OBJ o, int n);
// A support that is a model object (not null, default or invalid).
bool realObject(kx_OBJ o);
// Whether the object's relabel keeps the parameter (none, the default
// object, or an identity within 1e-6).
bool relabelIsIdentity(kx_OBJ o);
// Integer n of the object, 0 when it has none.
int intOf(kx_OBJ o, int n);
// Integer n taken as a degree, plus one: the order it asks for, INT_MAX for
// a degree that large (callers reduce the order to their control count).
inline int orderOf(kx_OBJ o, int n) {
    const int d = intOf(o, n);
    return d == INT_MAX ? INT_MAX : d + 1;
}

// The affine map p -> origin + M (p - origin) of a ProjCurve, MirrCurve,
// RotatCurve, ProjSurf, MirrSurf or RotatSurf object (M row-major, as
// kx_TransformPt takes it): 0, or the error of its target.
using TransformMapFn = int (*)(kx_OBJ object, double origin[3], double M[9]);
void registerTransformMap(int type, TransformMapFn fn);
TransformMapFn transformMapOf(int type);

// Maps the control points [1..n][1..3] of a curve form, or [1..nu][1..nv]
// [1..3] of a surface form, by p -> origin + M (p - origin).
void transformCurvePoints(NURBCurve *f, const double origin[3], const double M[9]);
void transformNetPoints(NURBSurface *s, const double origin[3], const double M[9]);

} // namespace kxi::nf

#endif
