// IGES reader, parametric spline surfaces (114): a grid of bicubic
// polynomial patches, converted exactly to one B-spline surface whose
// knots are the patches' breakpoints.
#include <cstdlib>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/ppspline.h"

namespace kxi {

int Reader::splineSurface(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_SPLINE_SURFACE_114_FORM, e.sequence, e.type);
    long M = 0, N = 0;
    if (!integer(e, 2, &M) || !integer(e, 3, &N)) return KX_ERR_IGES_BAD_INTEGER;
    if (M < 1 || N < 1) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    // The counts are checked against the parameters the entity holds
    // before anything is sized by them: the breakpoints, then 48
    // coefficients for each patch (i, j), i < M, j < N, in rows of N + 1.
    const size_t have = e.params.size();
    if (size_t(M) > have || size_t(N) > have) return KX_ERR_IGES_UNEXPECTED_END;
    const size_t m1 = size_t(M), n1 = size_t(N);
    const size_t at = 4 + m1 + 1 + n1 + 1;
    if (at > have) return KX_ERR_IGES_UNEXPECTED_END;
    std::vector<double> tu(m1 + 1), tv(n1 + 1);
    for (size_t i = 0; i <= m1; ++i)
        if (!real(e, 4 + i, &tu[i])) return KX_ERR_IGES_BAD_REAL;
    for (size_t j = 0; j <= n1; ++j)
        if (!real(e, 5 + m1 + j, &tv[j])) return KX_ERR_IGES_BAD_REAL;
    for (size_t i = 1; i <= m1; ++i)
        if (!(tu[i] > tu[i - 1])) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    for (size_t j = 1; j <= n1; ++j)
        if (!(tv[j] > tv[j - 1])) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    if (at + 48 * ((m1 - 1) * (n1 + 1) + n1) > have) return KX_ERR_IGES_UNEXPECTED_END;
    // Letter L (A = 0 .. P = 15) of coordinate c multiplies s^(L % 4)
    // t^(L / 4); the converter wants the term s^a t^b at a * 4 + b.
    std::vector<double> coefs(16 * 3 * m1 * n1);
    for (size_t i = 0; i < m1; ++i)
        for (size_t j = 0; j < n1; ++j) {
            const size_t first = at + 48 * (i * (n1 + 1) + j);
            for (size_t c = 0; c < 3; ++c)
                for (size_t l = 0; l < 16; ++l) {
                    double v = 0;
                    if (!real(e, first + 16 * c + l, &v)) return KX_ERR_IGES_BAD_REAL;
                    const size_t term = (l % 4) * 4 + l / 4;
                    coefs[term * 3 * m1 * n1 + (i * n1 + j) * 3 + c] = v;
                }
        }
    KXPolySplineSurface in{};
    in.uDegree = in.vDegree = 3;
    in.M = int32_t(M);
    in.N = int32_t(N);
    in.uBreaks = tu.data();
    in.vBreaks = tv.data();
    for (size_t t = 0; t < 16; ++t)
        in.coefs[t] = coefs.data() + t * 3 * m1 * n1;
    KXBSplineSurfaceData out{};
    const double tol = g_.minResolution / (g_.unitFactor > 0 ? g_.unitFactor : 1);
    const int r = kx_CubicSplineSfToBSpline(&in, tol, &out);
    struct Free {
        KXBSplineSurfaceData *d;
        ~Free() {
            std::free(d->uKnots);
            std::free(d->vKnots);
            std::free(d->ctrlPts);
        }
    } guard{&out};
    if (r) return r;
    const std::vector<double> ku(out.uKnots, out.uKnots + out.KU), kv(out.vKnots, out.vKnots + out.KV);
    const size_t nu = size_t(out.KU - out.uDegree - 1), nv = size_t(out.KV - out.vDegree - 1);
    // Control point (i, j) is at (j * nu + i) * 3: u varies fastest.
    const std::vector<double> pts(out.ctrlPts, out.ctrlPts + 3 * nu * nv), w(nu * nv, 1.0);
    return addNurbSurface(e, m, out.uDegree, out.vDegree, ku, kv, pts, w);
}

} // namespace kxi
