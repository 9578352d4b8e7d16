// How far a NURB form of a curve or surface lies from the object itself,
// judged where a user looks: four steps in every interval of the object's
// table (between the nodes as well as on them), both sides of every break,
// the middle of every knot span of the form, and the edges (poles
// included). The object is evaluated by its own evaluator, not by the
// interpolation of its table. The exporters judge every form they write
// with these before they write it.
#pragma once

#include "kxkernel/nurb_forms.h"

namespace kxi {

// {largest distance, u, v}; rms (may be null) the RMS distance over the same
// parameters. False when the surface or the form cannot be evaluated.
bool SurfaceFormDeviation(kx_OBJ surface, const NURBSurface &form, double largest[3], double *rms = nullptr);

// {largest distance, parameter} of a curve, or of a snake in its surface's
// (u, v) when uv is set. False when either cannot be evaluated.
bool CurveFormDeviation(kx_OBJ curve, bool uv, const NURBCurve &form, double largest[2],
                        double *rms = nullptr);

} // namespace kxi
