// Whether a surface's evaluated point table is flat and spanned bilinearly
// by its four corners.
#pragma once

#include "kxkernel/object.h"

namespace kxi {

// 1 when the surface's point table (margins included) lies within tol of
// the bilinear patch of its four corner nodes, which are returned; 0 when
// it does not or the surface has no table.
int surfPlaneBilinear(kx_OBJ s, double tol, double c00[3], double cu[3], double cv[3], double cuv[3]);

} // namespace kxi
