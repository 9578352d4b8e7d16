// Snakes: the install function of the snake types evaluated here.
#ifndef KXKERNEL_SNAKE_EVALUATORS_H
#define KXKERNEL_SNAKE_EVALUATORS_H

#include "core/class_records.h"

namespace kxi {
void installSnakeEvaluators();

// Installs the evaluator of a snake type of a later family (derived
// snakes): it returns 0 or an error code; the dispatcher then serves the
// type with relabel and caches.
using RegisteredSnakeFn = int (*)(kx_OBJ, const s_Array *, int, kx_OBJ *, s_Array *);
void registerSnakeEvaluator(int type, RegisteredSnakeFn f);
} // namespace kxi

#endif
