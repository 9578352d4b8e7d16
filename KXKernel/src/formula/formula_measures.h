// The measures the formula functions AREA, VOLUME, CENTROID and CLEAR take
// from the analysis tools (a surface's clearance is core/clearances.h, which
// the SolveSet shares): the analysis family fills the table when the
// kernel installs its evaluators, so the formula family never names it. An
// empty slot means the object cannot be measured.
#ifndef KXKERNEL_FORMULA_MEASURES_H
#define KXKERNEL_FORMULA_MEASURES_H

#include "kxkernel/kxkernel_core.h"

namespace kxi {

struct FormulaMeasures {
    // (surface, area out): 1 or 0
    int (*surfaceArea)(kx_OBJ surface, double *area) = nullptr;
    // (object, 13 integral properties out): 1 or 0
    int (*integralProps)(kx_OBJ object, double *props) = nullptr;
    // (point object, its position, target, clearance out): 1 or 0
    int (*clearancePointCurve)(kx_OBJ point, const double *p, kx_OBJ curve, double *d) = nullptr;
    // 0 found, 1 no mesh data
    int (*clearancePointTriMesh)(kx_OBJ point, const double *p, kx_OBJ mesh, double *d) = nullptr;
};

FormulaMeasures &formulaMeasures();

} // namespace kxi

#endif
