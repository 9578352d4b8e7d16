// The contour follower on a tabulated surface as the derived family reaches
// it: the analysis family fills the table while the library loads (its
// installer), so that the evaluators here never name a family above them.
// The functions behave as kx_TabulateImplicitValues and kx_Contour.
#ifndef KXKERNEL_DERIVED_CONTOUR_FOLLOWER_H
#define KXKERNEL_DERIVED_CONTOUR_FOLLOWER_H

#include "kxkernel/array.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"

namespace kxi::dv {

struct ContourFollower {
    int (*tabulate)(kx_OBJ surface, const ImplicitSurface *cut, int uniform, s_Array *points, s_Array *du,
                    s_Array *dv, s_Array *values, s_Array *mask) = nullptr;
    int (*contour)(kx_OBJ surface, double level, const ImplicitSurface *cut, int uniform,
                   const s_Array *points, const s_Array *du, const s_Array *dv, const s_Array *values,
                   int refine, const s_Array *mask, ContourPoint **list, int *count,
                   SDAI *lineFlags) = nullptr;
};

ContourFollower &contourFollower();

} // namespace kxi::dv

#endif
