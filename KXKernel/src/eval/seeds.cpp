// Seeds: points of a solid given by the solid's parameters (u, v, w). A seed
// caches its host solid and parameters; its point is the solid's point there.
#include <cstring>
#include <initializer_list>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "eval/point_evaluators.h"
#include "eval/seed_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace kxi {

namespace {

// The host solid and parameters of a seed under evaluation; 0 or the error.
int seedParameters(kx_OBJ s, kx_OBJ *host, double uvw[3]) {
    // The solve set is handled before the reals are read, since solving may change them.
    if (s->type == KX_TYPE_ABSSEED) {
        kx_SolveFreeObjectSolveSet(s);
        kx_OBJ solid = nullptr;
        kx_GetObjectUnrealSup(s, 0, &solid);
        if (!solid || kx_IsSystemObject(solid) || !kx_ForceValidTable(solid))
            return kx_ReportSupportError(s, solid);
        for (int i = 0; i < 3; ++i)
            if (const int rc = readDimensionlessReal(s, i, &uvw[i])) return rc;
        *host = solid;
        return 0;
    }
    if (s->type == KX_TYPE_RELSEED) {
        kx_OBJ base = nullptr;
        kx_GetObjectUnrealSup(s, 0, &base);
        double b[3] = {0, 0, 0};
        // The base seed supplies both the host solid and the parameters to start from.
        if (!base || !kx_EvalSeed(base, host, b)) return kx_ReportSupportError(s, base);
        for (int i = 0; i < 3; ++i) {
            double d = 0;
            if (const int rc = readDimensionlessReal(s, i, &d)) return rc;
            // The reals are offsets: a base u of 0.4 and a real of 0.25 give 0.65. The sum is not
            // limited to the unit range.
            uvw[i] = b[i] + d;
        }
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// The point of a seed: the host solid at the seed's (u, v, w).
int seedPoint(kx_OBJ s, PointExt *out) {
    kx_OBJ host = nullptr;
    double uvw[3];
    // While s is flagged as evaluating, this call computes the parameters instead of reading the
    // record that is being filled here. It records its own error when they cannot be computed.
    if (!kx_EvalSeed(s, &host, uvw)) return 0;
    s_Array u, v, w, p;
    // All four arrays are initialised before any is sized, so the shared release below works on
    // whichever step failed.
    for (s_Array *a : {&u, &v, &w, &p})
        kx_InitializeArray(a, 1);
    kx_Redim(&u, 1, 0, 0);
    kx_Redim(&v, 1, 0, 0);
    kx_Redim(&w, 1, 0, 0);
    kx::A1(&u, 0) = uvw[0];
    kx::A1(&v, 0) = uvw[1];
    kx::A1(&w, 0) = uvw[2];
    // The solid is evaluated on a grid of 1 x 1 x 1 points with three coordinates. kx_Redim
    // reports success as 0, kx_Solid as nonzero.
    int ok = kx_Redim(&p, 4, 0, 0, 0, 0, 0, 0, 1, 3) == 0 && kx_Solid(host, &u, &v, &w, &p);
    if (ok) std::memcpy(out->pos, p.data, 3 * sizeof(double));
    for (s_Array *a : {&u, &v, &w, &p})
        kx_Redim(a, 0);
    if (!ok) {
        kx_SetObjectError(s, KX_ERR_HOST_SOLID_EVALUATION);
        return 0;
    }
    // The host and parameters are kept beside the position; kx_EvalSeed later answers from them.
    out->host2 = host;
    std::memcpy(out->uvw, uvw, sizeof uvw);
    return 1;
}

} // namespace

void installSeedEvaluators() {
    evaluatorsOf(KX_TYPE_ABSSEED).point = seedPoint;
    evaluatorsOf(KX_TYPE_RELSEED).point = seedPoint;
}

} // namespace kxi

extern "C" {

// Both outputs are optional. host is cleared first, while uvw is written on success alone.
int kx_EvalSeed(kx_OBJ seed, kx_OBJ *host, double *uvw) {
    if (host) *host = nullptr;
    if (!seed) return 0;
    kx_OBJ s = nullptr;
    if (kxi::resolveOrReport(seed, 'S', &s)) return 0;
    if (kx_IsSystemObject(s)) return 0;
    // Outside evaluation the cached record answers once it is up to date; during evaluation the
    // parameters are computed afresh.
    if (!(s->flags & KXOF_EVALUATING)) {
        if (!kx_ForceValidTable(s) || kx_GetObjectSubClass(s) != 'S') return 0;
        const kxi::PointExt *p = kxi::pointExt(s);
        if (host) *host = p->host2;
        if (uvw) std::memcpy(uvw, p->uvw, 3 * sizeof(double));
        return 1;
    }
    kx_OBJ h = nullptr;
    double t[3] = {0, 0, 0};
    const int rc = kxi::seedParameters(s, &h, t);
    if (rc) {
        kx_SetObjectError(s, rc);
        return 0;
    }
    if (host) *host = h;
    if (uvw) std::memcpy(uvw, t, sizeof t);
    return 1;
}

} // extern "C"
