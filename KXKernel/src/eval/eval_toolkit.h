// The helpers every evaluator and geometric service shares: the scoped
// kernel array, the model size behind tolerances, the unit-checked readers
// of an object's reals, support evaluation with its error report, and the
// one list-selection step of the entry points. Only kernel sources include
// this header.
#ifndef KXKERNEL_EVAL_TOOLKIT_H
#define KXKERNEL_EVAL_TOOLKIT_H

#include <climits>
#include "core/class_records.h"

namespace kxi {

// The kernel's scoped array owner holding reals (the kind the evaluators
// and the NURBS library index as doubles): `&arr` and `arr.a` both give the
// array.
struct KArray : kx::ScopedArray {
    KArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// Element (i, j, k, c) of a four-dimensional kernel array of doubles.
inline double &at4(s_Array *t, int i, int j, int k, int c) { return kx::A4(t, i, j, k, c); }
inline double at4(const s_Array *t, int i, int j, int k, int c) { return kx::A4(t, i, j, k, c); }

// Model size used to scale tolerances: the model's size, or 1 when the
// object has no model or the model's size is not a positive finite number.
double modelSizeOf(kx_OBJ o);

// True while the object carries the being-evaluated flag.
bool evaluating(kx_OBJ o);
// Sets the error on the object only while it is being evaluated.
void errorIfEvaluating(kx_OBJ o, int code);

// Support n among the object supports of o (pattern order); null when there
// is none.
kx_OBJ supportOf(kx_OBJ o, int n);

// Units expected of a real of an object definition.
enum class Unit { None, Length, InverseLength };

// Real n of o: 0, the reading error, or 324 when a real-valued support
// carries other dimensions than `unit` (a literal always passes).
int readReal(kx_OBJ o, int n, Unit unit, double *value);
// As readReal for the item at raw position `index` of the object's
// supports-and-reals list (no pattern mapping: for long repeated groups).
int readRealItem(kx_OBJ o, int index, Unit unit, double *value);
int readLengthReal(kx_OBJ o, int n, double *value);
int readDimensionlessReal(kx_OBJ o, int n, double *value);
int readInverseLengthReal(kx_OBJ o, int n, double *value);
// Real n of o whatever its dimensions.
int readPlainReal(kx_OBJ o, int n, double *value);
// Integer n of o (0 when it has none).
int intOf(kx_OBJ o, int n);
// Integer n taken as a degree, plus one: the order it asks for, INT_MAX for
// a degree that large (callers reduce the order to their control count).
inline int orderOf(kx_OBJ o, int n) {
    const int d = intOf(o, n);
    return d == INT_MAX ? INT_MAX : d + 1;
}

// Location, frame or plane of a support of o: 0, or the support error
// (192 or 347 through kx_ReportSupportError, the support named in o's error
// details). A null support is a support error too.
int pointOfSupport(kx_OBJ o, kx_OBJ sup, double p[3]);
int frameOfSupport(kx_OBJ o, kx_OBJ sup, double origin[3], double axes[3][3]);
int planeOfSupport(kx_OBJ o, kx_OBJ sup, double point[3], double normal[3]);

// Who learns of a failed list selection.
enum class Report {
    Object,          // the error is set on the original object
    WhileEvaluating, // only while the original object is being evaluated
    Silent           // nobody: the caller only sees the failure
};

// Resolves a list selection standing for an object of the letter's kind
// (letter 0: any kind) into *out; 0, or the error, reported as asked. A
// null or system object is never given an error.
int resolveSelection(kx_OBJ original, char letter, Report report, kx_OBJ *out);
// resolveSelection with Report::Object.
int resolveOrReport(kx_OBJ original, char letter, kx_OBJ *out);

} // namespace kxi

#endif
