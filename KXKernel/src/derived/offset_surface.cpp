// Offset surfaces: a base surface moved along its unit normals by a
// constant distance or by the bilinear blend of four corner distances. The
// normals come from the base's tabulated normals, interpolated bilinearly,
// so collapsed edges and poles are handled once when that table is built.
#include <cmath>

#include "derived/surface_derived.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// The four corner offsets d1..d4 at (0,0), (1,0), (1,1), (0,1): 0 or an error.
int cornerOffsets(kx_OBJ o, double d[4]) {
    const int n = kx_NRealsAndRealSups(o);
    if (n != 1 && n != 4) return KX_ERR_OFFSETSURF_OFFSET_COUNT;
    for (int k = 0; k < n; ++k)
        if (int rc = readLengthReal(o, k, &d[k])) return rc;
    if (n == 1) d[1] = d[2] = d[3] = d[0];
    return 0;
}

int offsetBody(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ base = sup(o, 0);
    if (base && base != kx_DEFAULTOBJECT && !kx_IsSystemObject(base) &&
        kx_GetObjectType(base) == KX_TYPE_TRIMSURF)
        return KX_ERR_TRIMSURF_AS_SUPPORT;
    if (!base || !kx_ForceValidTable(base)) return supportFailure(o, base);
    double d[4];
    if (int rc = cornerOffsets(o, d)) return rc;
    int32_t orient = 0;
    kx_GetObjectOrient(base, &orient);
    KArray pts, normals;
    int nu = 0, nv = 0;
    if (!kx_TabulateNormals(base, orient ? 1 : 0, &nu, &nv, &pts, &normals)) return supportFailure(o, base);
    if (!kx_Surface(base, U, V, 0, out)) return supportFailure(o, base);
    for (int i = U->lower[0]; i <= U->upper[0]; ++i) {
        const double u = kx::A1(U, i);
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            const double v = kx::A1(V, j), uv[2] = {u, v};
            double N[3] = {0, 0, 0};
            const int none = kx_InterpNormalTable(nu, nv, &normals, uv, N);
            const double dist = (1 - v) * ((1 - u) * d[0] + u * d[1]) + v * ((1 - u) * d[3] + u * d[2]);
            // Where no neighbouring node has a normal the point cannot be
            // moved: a non-zero offset there is refused rather than
            // silently left on the base.
            if (none && dist != 0.0) return KX_ERR_OFFSETSURF_SINGULAR_NORMAL;
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) += dist * N[c - 1];
        }
    }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalOffsetSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    return finish(o, offsetBody(o, U, V, out));
}

int kx_OffsetSurfIsUniform(kx_OBJ o) {
    int n = kx_NRealsAndRealSups(o);
    if (n > 4) n = 4;
    double first = 0;
    for (int k = 0; k < n; ++k) {
        double x = 0;
        if (readLengthReal(o, k, &x)) return 0;
        if (k == 0)
            first = x;
        else if (x != first)
            return 0;
    }
    return 1;
}

} // extern "C"

namespace kxi::sd {

void installOffsetSurface() { registerSurfaceEvaluator(KX_TYPE_OFFSETSURF, kx_EvalOffsetSurf); }

} // namespace kxi::sd
