// Magnets: the install function of the nine magnet types.
#ifndef KXKERNEL_MAGNET_EVALUATORS_H
#define KXKERNEL_MAGNET_EVALUATORS_H

namespace kxi {
void installMagnetEvaluators();
} // namespace kxi

#endif
