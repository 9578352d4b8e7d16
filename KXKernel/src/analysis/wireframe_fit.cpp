// Fitting a B-spline curve to every wire of a WireFrame object: the wire's
// distinct points are fitted with irregular parameters and the control
// points and the BCurve through them are added to the model, one wire at a
// time so that each wire's names are made against the grown model.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/fit.h"
#include "kxkernel/object.h"
#include "kxkernel/shaping.h"

KX_EXTERN_C KXAPI int kx_CurveFitWireframe(kx_OBJ wireframe, int order, int maxCtrl, int pointColor,
                                           int curveColor, int curveVis, int layer, const char *divisions) {
    if (!wireframe) return 1;
    if (kx_GetObjectType(wireframe) != KX_TYPE_WIREFRAME) kx_Assert("cas == WIREFRAME", "wireframe_fit", __LINE__);
    int wires = 0;
    if (!kx_GetWireFrameNumWires(wireframe, &wires) || wires < 1) return 1;
    kx_MODEL model = kx_GetObjectModel(wireframe);
    for (int w = 1; w <= wires; ++w) {
        kx::ScopedArray raw(kx_ARRAY_DOUBLE), kept(kx_ARRAY_REAL), ctrl(kx_ARRAY_REAL), rowsOut(kx_ARRAY_DOUBLE);
        int pen = 0, count = 0;
        if (!kx_GetWireFrameWire(wireframe, w, &pen, &count, raw.get()) || count < 1) continue;
        // Each point is compared with the wire's previous point, kept or not.
        std::vector<int> rows{1};
        for (int k = 2; k <= count; ++k) {
            double d2 = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double d = kx::A2(raw.get(), k, c) - kx::A2(raw.get(), k - 1, c);
                d2 += d * d;
            }
            if (std::sqrt(d2) > 0.0001) rows.push_back(k);
        }
        if (rows.size() < 2) continue;
        const int m = int(rows.size()) - 1;
        int c = int(std::ceil(0.8 * m));
        c = std::max(2, std::min(c, maxCtrl));
        if (kx_Redim(kept.get(), 2, 0, m, 1, 3)) continue;
        for (int i = 0; i <= m; ++i)
            for (int j = 0; j < 3; ++j) kx::A2(kept.get(), i, j + 1) = kx::A2(raw.get(), rows[size_t(i)], j);
        double dev[2];
        if (kx_IrregularBSFit(kept.get(), std::max(1, std::min(c, order)), c, ctrl.get(), dev) < 0.0) continue;
        // The record writer takes its rows as doubles.
        if (kx_Redim(rowsOut.get(), 2, 1, c, 1, 3)) continue;
        for (int i = 1; i <= c; ++i)
            for (int j = 1; j <= 3; ++j) {
                double v = 0.0;
                kx_GetArray(ctrl.get(), i, j, &v);
                kx::A2(rowsOut.get(), i, j) = v;
            }
        SDAS records{0, nullptr};
        char used[64] = {0};
        if (kx_MakeCurveFromPointArray(model, rowsOut.get(), KX_TYPE_BCURVE, order - 1, "", "", "", "", "", 0,
                                       pointColor, curveColor, curveVis, divisions ? divisions : "8x4", layer,
                                       &records, used) == 0)
            kx_AddObjectsToModel(model, &records, nullptr);
        kx_RedimSDAS(&records, 0);
    }
    return 0;
}
