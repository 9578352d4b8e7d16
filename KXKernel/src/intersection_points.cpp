// Common points of planes and surfaces.
#include "point_evaluators.h"

namespace kxi {

int intPoint(kx_OBJ, double *) { return 109; }

} // namespace kxi
