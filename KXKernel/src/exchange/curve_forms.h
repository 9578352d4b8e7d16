// Curve forms shared by the writers of the exchange formats.
#ifndef KXKERNEL_EXCHANGE_CURVE_FORMS_H
#define KXKERNEL_EXCHANGE_CURVE_FORMS_H

#include <vector>

#include "kxkernel/kxkernel_core.h"
#include "kxkernel/nurbs.h"

namespace kxi {

// Fills c (initialised here) with order k, the knots (n + k values), the
// points (3 a control point) and the weights (n values).
void setNURB(NURBCurve *c, int k, const std::vector<double> &knots, const std::vector<double> &pts,
             const std::vector<double> &wts);

// The exact NURB form of the B-spline-type curves and NURB curves; false for
// other types or when the curve cannot be evaluated.
bool exactNURB(kx_OBJ o, NURBCurve *c);

// The curve's tabulated Hermite segments as one cubic NURB curve (Bezier
// pieces joined with triple knots): the approximation of curves without an
// exact form. False when the curve has no table.
bool hermiteNURB(kx_OBJ o, NURBCurve *c);

// The exact NURB form of a surface whose type has one (s initialised by the
// caller); false for other types.
bool exactSurfaceNURB(kx_OBJ o, NURBSurface *s);

// An EdgeSnake as a NURB curve along its host surface's edge (integer 2:
// 1 v = 0, 2 u = 1, 3 v = 1, 4 u = 0; negative reversed): the iso-curve of
// the surface's exact form, or the edge's Hermite spline as cubic Bezier
// pieces. False for other types or when the edge cannot be evaluated.
bool edgeSnakeNURB(kx_OBJ o, NURBCurve *c);

} // namespace kxi

#endif
