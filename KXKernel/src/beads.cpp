// Beads: points on curves, by host curve and parameter.
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "point_evaluators.h"

namespace kxi {

int computeBead(kx_OBJ bead, kx_OBJ *, double *) {
    kx_SetObjectError(bead, 109);
    return 0;
}

} // namespace kxi

extern "C" {

int kx_EvalBead(kx_OBJ bead, kx_OBJ *host, double *t) {
    *host = nullptr;
    if (bead == kx_BEAD0OBJECT) {
        *t = 0.0;
        return 1;
    }
    if (bead == kx_BEAD1OBJECT) {
        *t = 1.0;
        return 1;
    }
    return 0;
}

} // extern "C"
