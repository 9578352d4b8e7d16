// The least-squares B-spline fit of a curve object's table through a
// singular value decomposition: the adapter between a curve and the
// fitting routine that the command language's fit command calls.
#include "eval/eval_toolkit.h"
#include "kxkernel/derived.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"

using namespace kxi;

extern "C" {

int kx_SVDFitCurve(kx_OBJ curve, int type, int count, int reverse, double tol, double *error,
                   s_Array *points) {
    int n = 0;
    const s_Array *T = curve && kx_ForceValidTable(curve) ? kx_GetCurveTable(curve, &n) : nullptr;
    if (!T || n < 1) return KX_ERR_SUPPORT_IN_ERROR;
    KArray data, C;
    if (kx_Redim(&data, 2, 0, n, 1, 3) != 0 || count < 1 || kx_Redim(&C, 2, 1, count, 1, 3) != 0)
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    for (int i = 0; i <= n; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&data, i, c) = kx::A3(T, i, 0, c);
    const double rms = kx_BCurveFitSVD(&data, type, count, reverse, 3, tol, &C);
    // No fit at all (too few points for the count, a degree below 1) is a
    // failure, never a result.
    if (rms < 0) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    if (!points || kx::CopyReals(points, &C) != 1) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    if (error) *error = rms;
    return 0;
}

} // extern "C"
