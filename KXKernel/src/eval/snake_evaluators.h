// Snakes: the install function of the snake types evaluated here.
#ifndef KXKERNEL_SNAKE_EVALUATORS_H
#define KXKERNEL_SNAKE_EVALUATORS_H

namespace kxi {
void installSnakeEvaluators();
} // namespace kxi

#endif
