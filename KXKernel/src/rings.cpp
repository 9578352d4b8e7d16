// Rings: points on snakes.
#include "kxkernel/object.h"
#include "point_evaluators.h"

namespace kxi {

int computeRing(kx_OBJ ring, kx_OBJ *, double *, kx_OBJ *, double *) {
    kx_SetObjectError(ring, 109);
    return 0;
}

} // namespace kxi
