// EmbedSurf: a base surface carried from the box of a BlockSolid into
// another solid. Each base point is written in the box's own normalised
// coordinates (through the inverses of the box's relabels) and evaluated as
// the target solid's point at those parameters, so deforming the target
// deforms the surface with it.
#include <cmath>

#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fitted.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

// The spline forms of a box's relabels, released with their scope.
struct RelabelSplines {
    PPSpline pp[3];
    bool used[3] = {false, false, false};
    RelabelSplines() {
        for (PPSpline &p : pp)
            kx_InitializePPSpline(&p);
    }
    ~RelabelSplines() {
        for (PPSpline &p : pp)
            kx_DeallocatePPSpline(&p);
    }
    RelabelSplines(const RelabelSplines &) = delete;
    RelabelSplines &operator=(const RelabelSplines &) = delete;
};

bool isDefault(kx_OBJ o) { return !o || o == kx_DEFAULTOBJECT; }

using kxi::blend::unrealSupport;

int embed(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ base = unrealSupport(o, 0), block = unrealSupport(o, 1), target = unrealSupport(o, 2);
    if (!kx_Surface(base, U, V, 0, out)) return kx_ReportSupportError(o, base);
    if (!block || kx_IsSystemObject(block) || kx_GetObjectType(block) != KX_TYPE_BLOCKSOLID)
        return KX_ERR_EMBEDSURF_NOT_BLOCKSOLID;
    double probe[3];
    if (!kx_SolidPt(block, 0.5, 0.5, 0.5, probe)) return kx_ReportSupportError(o, block);
    kx_OBJ relabel[3] = {unrealSupport(block, 0), unrealSupport(block, 1), unrealSupport(block, 2)};
    RelabelSplines splines;
    for (int k = 0; k < 3; ++k)
        if (!isDefault(relabel[k]) && kx_GetObjectType(relabel[k]) == KX_TYPE_RELABEL) {
            if (!kx_RelabelToPPSpline(relabel[k], &splines.pp[k])) return kx_ReportSupportError(o, block);
            splines.used[k] = true;
        }
    kx_OBJ frame = unrealSupport(block, 3), a = unrealSupport(block, 4), b = unrealSupport(block, 5);
    double origin[3], axes[9], p1[3], p2[3];
    if (!kx_EvalFrame(frame, origin, axes)) return kx_ReportSupportError(o, frame);
    if (!kx_EvalPoint(a, p1)) return kx_ReportSupportError(o, a);
    if (!kx_EvalPoint(b, p2)) return kx_ReportSupportError(o, b);
    const double diff[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double D[3];
    kx_WorldToFrame(diff, axes, nullptr, D);
    // The size of the numbers the box is made of: a box without depth in a
    // frame turned obliquely has a depth of rounding, about 1e-16 of its
    // points' coordinates, and its surface points heights over the face of
    // the same kind (1e-12 at 30 m in millimetres).
    double boxSize = 0.0;
    for (int k = 0; k < 3; ++k)
        boxSize = std::fmax(boxSize, std::fmax(std::fabs(p1[k]), std::fabs(p2[k])));
    for (int i = U->lower[0]; i <= U->upper[0]; ++i)
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            const double p[3] = {kx::A3(out, i, j, 1), kx::A3(out, i, j, 2), kx::A3(out, i, j, 3)};
            double c[3], w[3];
            kx_WorldToFrame(p, axes, p1, c);
            double size = boxSize;
            for (int k = 0; k < 3; ++k)
                size = std::fmax(size, std::fabs(p[k]));
            for (int k = 0; k < 3; ++k) {
                // A point on the box's low face takes 0, where the box has
                // no depth as well. Against a box of depth the face is
                // measured in the box's own size: a fixed 1e-12 would snap
                // the points of a small model's surface near the face to
                // it, a kink that its difference table turns into a wrong
                // twist (and a model's answers would change with its scale).
                // A box without depth, and a point on its face, are judged
                // against the size of their coordinates (1e-12 of it), so
                // that the same box in millimetres is as flat as in metres.
                const bool flat = !(std::fabs(D[k]) > 1e-12 * boxSize);
                if (std::fabs(c[k]) <= 1e-12 * (flat ? size : std::fabs(D[k]))) {
                    w[k] = 0.0;
                } else {
                    if (flat) return KX_ERR_EMBEDSURF_ZERO_DIMENSION;
                    w[k] = c[k] / D[k];
                }
                if (!isDefault(relabel[k])) {
                    double t = 0;
                    if (!kx_InverseRelabel(relabel[k], splines.used[k] ? &splines.pp[k] : nullptr, w[k], &t,
                                           nullptr))
                        return KX_ERR_EMBEDSURF_RELABEL_NOT_INVERTIBLE;
                    w[k] = t;
                }
            }
            double q[3];
            if (!kx_SolidPt(target, w[0], w[1], w[2], q)) return kx_ReportSupportError(o, target);
            for (int k = 0; k < 3; ++k)
                kx::A3(out, i, j, k + 1) = q[k];
        }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalEmbedSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    const int rc = embed(o, U, V, out);
    if (rc) errorIfEvaluating(o, rc);
    return rc == 0;
}

} // extern "C"

namespace kxi::dv {

void installEmbeddedSurfaces() { registerSurfaceEvaluator(KX_TYPE_EMBEDSURF, kx_EvalEmbedSurf); }

} // namespace kxi::dv
