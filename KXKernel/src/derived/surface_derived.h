// Shared pieces of the surfaces and curves built from other objects (lofts,
// transformed, relative, sub-, offset, revolved and swept objects): scoped
// parameter lists, support lookup, error reporting while evaluating, and
// the install function of the group.
#ifndef KXKERNEL_SURFACE_DERIVED_H
#define KXKERNEL_SURFACE_DERIVED_H

#include <vector>

#include "core/class_records.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"

namespace kxi::sd {

// Registers the evaluators of the group's curve, snake and surface types.
void installSurfaceDerived();
void installLofts();
void installTransformed();
void installRelative();
void installSubObjects();
void installOffsetSurface();
void installRevolvedSwept();

using blend::supportFailure; // 192 or 347, recorded while evaluating

// Unreal support n (support 0 is the relabel for types that have one).
kx_OBJ sup(kx_OBJ o, int n);
// A support that names an object: not null, not the default object.
bool given(kx_OBJ s);

// Records code while o is being evaluated; returns 1 for code 0, else 0:
// the end of every evaluator of the group.
int finish(kx_OBJ o, int code);

// A one-dimensional list [lo..hi] filled from values.
void listOf(s_Array *a, int lo, const double *values, int n);
// A copy of a list with every value mapped to 1 - t when flip.
void flippedCopy(const s_Array *in, bool flip, s_Array *out);

// Maps a copy of the v list through the relabel (when given) into *mapped:
// 0, or the relabel's support error.
int relabelList(kx_OBJ o, kx_OBJ relabel, const s_Array *v, s_Array *mapped);

// Writes the error details "%d %8.3f" with tag and value while o is being
// evaluated.
void detailAt(kx_OBJ o, int tag, double value);

// Which way each of the curves (snakes with snakeFlag) runs against the
// earlier ones, by kx_OrientCurveList, with every pick from an object list
// taken as the curve it picks: 0 with one flag per curve, or the support
// error of the curve that could not be resolved or measured.
int orientSupports(kx_OBJ o, const std::vector<kx_OBJ> &curves, int snakeFlag, std::vector<int> *flags);

} // namespace kxi::sd

#endif
