// A kernel array of reals owned by a scope: the kind the evaluators and
// services index as doubles, so arrays handed to them are accepted.
#ifndef KXKERNEL_ANALYSIS_REAL_ARRAY_H
#define KXKERNEL_ANALYSIS_REAL_ARRAY_H

#include "kxkernel/array.h"

namespace kxi {

struct RealArray : kx::ScopedArray {
    RealArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

} // namespace kxi

#endif
