// The transforms that core and the model-file family need (a model scaled
// for a change of units, component objects placed in a frame): the analysis
// family fills the table while the library loads, so that the families below
// it never name it.
#ifndef KXKERNEL_CORE_TRANSFORM_SERVICES_H
#define KXKERNEL_CORE_TRANSFORM_SERVICES_H

#include <vector>

#include "kxkernel/kxkernel_core.h"

namespace kxi {

struct TransformServices {
    // Scales the whole model by the factors (kx_TransformModel of a scaling);
    // 1 when an object changed.
    int (*scaleModel)(kx_MODEL model, const double factors[3]) = nullptr;
    // Places objects given in the frame's coordinates, scaled by the factors
    // (kx_FrameXformObjects); 1 when an object changed.
    int (*placeObjects)(const std::vector<kx_OBJ> &objects, const double factors[3], kx_OBJ frame) = nullptr;
    // The power of the size scale that real n of the object takes under a
    // uniform scaling (1 for a length, 0 for a ratio or an angle); -1 when
    // it is not a literal or cannot be told.
    int (*realSizePower)(kx_OBJ o, int n) = nullptr;
};

TransformServices &transformServices();

} // namespace kxi

#endif
