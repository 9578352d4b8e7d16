// Snakes: the install function of the snake types evaluated here.
#ifndef KXKERNEL_SNAKE_EVALUATORS_H
#define KXKERNEL_SNAKE_EVALUATORS_H

#include <functional>

#include "core/class_records.h"

namespace kxi {
void installSnakeEvaluators();

// Installs the evaluator of a snake type of a later family (derived
// snakes): it returns 0 or an error code; the dispatcher then serves the
// type with relabel and caches.
using RegisteredSnakeFn = int (*)(kx_OBJ, const s_Array *, int, kx_OBJ *, s_Array *);
void registerSnakeEvaluator(int type, RegisteredSnakeFn f);

// Appends to snake o a break of the given order at t: the (u, v) there and
// the first derivatives h either side. eval fills rows [0..2][0..1][1..2]
// for the parameters (t - h, t, t + h) and returns 0 or an error code; on an
// error nothing is appended and its code is returned.
int appendSampledSnakeBreak(kx_OBJ o, double t, int order, double h,
                            const std::function<int(const s_Array *, s_Array *)> &eval);
// The (u, v) B-spline of a TabSnake: its file's rows placed on the surface
// as control points, order the degree + 1. Returns 0 or an error code.
int tabSnakeForm(kx_OBJ o, NURBCurve *f);
} // namespace kxi

#endif
