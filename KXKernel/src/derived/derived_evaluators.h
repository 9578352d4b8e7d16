// Shared helpers of the derived-curve evaluators: scoped break lists, the
// break sampling step, and the install function of the family.
#ifndef KXKERNEL_DERIVED_EVALUATORS_H
#define KXKERNEL_DERIVED_EVALUATORS_H

#include "core/class_records.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/sda.h"

namespace kxi {

// Registers the curve evaluators of the derived types.
void installDerivedEvaluators();

namespace dv {

// Registers ProjSnake and ProjSnake2.
void installProjSnakes();

// Registers IntSnake and IntSnake2.
void installIntSnakes();

// Registers FSnake (the foil section in the (u, v) of magnets).
void installFoilSnake();

// Registers PolyCurve and PolyCurve2 with their chain step.
void installPolyCurves();

// Registers the developable, poly, copied and expanded surfaces and the
// solids.
void installDevelopables();

// Break parameters and their levels, released with their scope.
struct BreakList {
    SDAF t{0, nullptr};
    SDAI level{0, nullptr};
    BreakList() = default;
    ~BreakList() {
        kx_RedimSDAF(&t, 0);
        kx_RedimSDAI(&level, 0);
    }
    BreakList(const BreakList &) = delete;
    BreakList &operator=(const BreakList &) = delete;
};

// Evaluates points and first derivatives of a curve without breaks: 0 or
// an error code.
using PointsFn = int (*)(kx_OBJ o, const s_Array *params, int nd, s_Array *out);

// Samples every break at t - 1e-6, t, t + 1e-6 with `points` and stores
// the break records on the curve (dimension 3). 0 or the code of the
// sampling call. Nothing is done for an empty list.
int storeSampledBreaks(kx_OBJ o, const BreakList &breaks, PointsFn points);

// Runs `points` for rows 0 and 1; asked for more, row 2 comes from
// central differences of row 1 (step 1e-6) and higher rows are 0. 0 or the
// code of `points`.
int withDifferenceRows(kx_OBJ o, const s_Array *params, int nd, s_Array *out, PointsFn points);

// Row (i, d) of an output [lo..hi][0..d][1..3] as three doubles.
inline void setRow(s_Array *out, int i, int d, const double v[3]) {
    for (int c = 0; c < 3; ++c)
        kx::A3(out, i, d, c + 1) = v[c];
}

} // namespace dv
} // namespace kxi

#endif
