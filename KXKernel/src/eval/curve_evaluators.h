// Curve evaluators: shared helpers of the curve, relabel and graph sources
// and the install function that registers their types.
#ifndef KXKERNEL_CURVE_EVALUATORS_H
#define KXKERNEL_CURVE_EVALUATORS_H

#include "core/class_records.h"
#include "kxkernel/curves.h"

namespace kxi {

// Fills the evaluator entries of lines, arcs, conics, spline curves,
// CopyCurve, TabCurve and the graphs.
void installCurveEvaluators();

namespace cv {

// A kernel array of doubles freed with its scope.
struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, 1); }
    ~Arr() { kx_Redim(&a, 0); }
    Arr(const Arr &) = delete;
    Arr &operator=(const Arr &) = delete;
    s_Array *operator&() { return &a; }
    const s_Array *operator&() const { return &a; }
};

// Units expected of a real of an object definition.
enum class Unit { None, Length, InverseLength };

// Real n of the object: 0, 324 for a real object of other units, or the
// reading error.
int readReal(kx_OBJ o, int n, Unit unit, double *value);
// Integer n of the object (0 when it has none).
int readInt(kx_OBJ o, int n);
// The model size of the object's model (1 without a model).
double modelSize(kx_OBJ o);
bool evaluating(kx_OBJ o);
// Sets the error on the object only while it is being evaluated.
void errorIfEvaluating(kx_OBJ o, int code);
// Location of a point-like support: 0, or the support error code.
int supportPoint(kx_OBJ o, kx_OBJ support, double p[3]);

// Raw per-type curve evaluators (no relabel, no caches), by type.
using CurveFn = int (*)(kx_OBJ, const s_Array *, int, s_Array *);
CurveFn rawCurveEvaluator(int type);

// Break-free cached forms set by the class operations' own step.
int prepareArc(kx_OBJ o);
int prepareSpline(kx_OBJ o);

} // namespace cv
} // namespace kxi

#endif
