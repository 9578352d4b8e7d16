// Per-type evaluators: the geometry of each entity type, called by the class
// operations while an object is being evaluated. A type whose evaluator is
// not installed fails with error 109 (the operation does not serve that
// type); it never yields a made-up result.
#ifndef KXKERNEL_EVALUATORS_H
#define KXKERNEL_EVALUATORS_H

#include "core/class_records.h"

namespace kxi {

struct TypeEvaluators {
    // Point-like objects: fill the PointExt (position and host fields).
    int (*point)(kx_OBJ o, PointExt *out) = nullptr;
    // Curves: points and derivatives up to d at every parameter,
    // table [lo..hi][0..d][1..3]; the evaluator records the curve's breaks.
    int (*curve)(kx_OBJ o, const s_Array *params, int d, s_Array *table) = nullptr;
    // Snakes: (u, v) and derivatives, table [lo..hi][0..d][1..2], and the
    // host surface.
    int (*snake)(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable) = nullptr;
    // Surfaces: points on the grid of the two parameter lists,
    // table [u range][v range][1..3].
    int (*surface)(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table) = nullptr;
    // Solids: points on the grid of three parameter lists.
    int (*solid)(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *table) = nullptr;
    // Frames: origin and unit axes (rows).
    int (*frame)(kx_OBJ o, double origin[3], double axes[3][3]) = nullptr;
    // Graphs: values and derivatives up to d, table [lo..hi][0..d].
    int (*graph)(kx_OBJ o, const s_Array *params, int d, s_Array *table) = nullptr;
    // Graph break parameters and orders.
    int (*graphBreaks)(kx_OBJ o, SDAF *params, SDAI *orders) = nullptr;
    // A record's own step before the curve or snake evaluation (arc data,
    // piecewise-polynomial form, poly chain, procedure drivers).
    int (*prepare)(kx_OBJ o) = nullptr;
    // Surfaces: breaklines from the supports.
    int (*collectBreaks)(kx_OBJ o) = nullptr;
    // Objects drawn as table chains only (wireframes, contours, planes,
    // meshes): build the object's state and chain.
    int (*chain)(kx_OBJ o) = nullptr;
    // Surfaces with state of their own (trimmed surfaces): built after the
    // surface's tables (0 fails the evaluation), released on clear and free.
    int (*finishSurface)(kx_OBJ o) = nullptr;
    void (*releaseSurface)(kx_OBJ o) = nullptr;
};

TypeEvaluators &evaluatorsOf(int type);

// Dispatchers used by the class operations and by other components.
int evalPoint(kx_OBJ o, double pos[3]);
int evalCurve(kx_OBJ o, const s_Array *params, int d, s_Array *table);
int evalSnake(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable);
int evalSurface(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table);
int evalSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *table);
int evalFrame(kx_OBJ o, double origin[3], double axes[3][3]);
int evalGraph(kx_OBJ o, const s_Array *params, int d, s_Array *table);

// Fills a parameter list [lo..hi] evenly; with `margin` the first and last
// values fall on the second and second-to-last entries.
void fillParamList(int margin, double first, double last, s_Array *list);

// Installs the class operations of records 3 to 28, then the per-type
// evaluators (evaluator_registry.cpp).
void installClassOps();
void installTypeEvaluators();

} // namespace kxi

#endif
