// Surface evaluators: the registry of per-type surface evaluators behind the
// surface dispatcher, and the install function of the surface types.
#ifndef KXKERNEL_SURFACE_EVALUATORS_H
#define KXKERNEL_SURFACE_EVALUATORS_H

#include "core/class_records.h"
#include "eval/eval_toolkit.h"

namespace kxi {

// A per-type surface evaluator: points on the grid of u and v,
// out [u range][v range][1..3]; non-zero on success, the error set on the
// surface by the evaluator itself.
using SurfaceFn = int (*)(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

// Installs `fn` as the evaluator of surface type `type`: the dispatcher's
// direct path calls it, and the surface class's evaluation reaches it
// through the dispatcher. A type left without one fails with error 109.
void registerSurfaceEvaluator(int type, SurfaceFn fn);
SurfaceFn surfaceEvaluatorOf(int type);

// Fills the evaluator entries of the surface types built here.
void installSurfaceEvaluators();

// The surface's exact NURBS form cache, valid and exact, or null.
const NURBSurface *exactSurfaceForm(kx_OBJ surface);

// The point and first derivatives at (u, v) from the surface's Hermite
// table, the same numbers as the table's grid evaluation gives there: 0
// when the surface has no usable table.
int surfaceTablePointLevel1(kx_OBJ surface, const double uv[2], double point[3], double du[3], double dv[3]);

} // namespace kxi

#endif
