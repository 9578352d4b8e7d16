// Curve evaluators: shared helpers of the curve, relabel and graph sources
// and the install function that registers their types.
#ifndef KXKERNEL_CURVE_EVALUATORS_H
#define KXKERNEL_CURVE_EVALUATORS_H

#include "core/class_records.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/curves.h"

namespace kxi {

// Fills the evaluator entries of lines, arcs, conics, spline curves,
// CopyCurve, TabCurve and the graphs.
void installCurveEvaluators();

struct StreamIO;

namespace cv {

// Raw per-type curve evaluators (no relabel, no caches), by type.
using CurveFn = int (*)(kx_OBJ, const s_Array *, int, s_Array *);
CurveFn rawCurveEvaluator(int type);
// Installs the raw evaluator of a curve type of a later family; the
// dispatcher then serves the type with relabel, caches and breaks.
void registerCurveEvaluator(int type, CurveFn f);

// The graph entries of the evaluator table (graphs.cpp).
int graphEntry(kx_OBJ o, const s_Array *params, int d, s_Array *table);
int graphBreaksEntry(kx_OBJ o, SDAF *params, SDAI *orders);

// Break-free cached forms set by the class operations' own step.
int prepareArc(kx_OBJ o);
// The arc data in an object stream (the arc types' stream operation).
bool streamArc(StreamIO &io, kx_OBJ o);
int prepareSpline(kx_OBJ o);

// The points (order 0) at params of a valid curve from the form its
// evaluation kept, as kx_Curve(o, params, 0, 0, out) gives them, without
// its dispatch: 1 done, 0 failed, -1 when no kept form serves the call (a
// selection, a snake, a relabel, an arc, a curve not valid or in error),
// which kx_Curve then answers.
int keptFormPoints(kx_OBJ o, const s_Array *params, s_Array *out);

} // namespace cv
} // namespace kxi

#endif
