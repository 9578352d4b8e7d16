// Seeds: installs the point evaluators of AbsSeed and RelSeed.
#ifndef KXKERNEL_SEED_EVALUATORS_H
#define KXKERNEL_SEED_EVALUATORS_H

namespace kxi {
void installSeedEvaluators();
} // namespace kxi

#endif
