// Blister: a strip raised over a host surface, from a base snake (v = 0)
// across to an apex curve (v = 1), following the surface between two
// snakes and lifted by a profile function of v.
#include <cmath>

#include "eval/blend_common.h"
#include "kxkernel/access.h"
#include "kxkernel/blends.h"
#include "kxkernel/curves.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi::blend;

namespace {

// Host surface and (u, v) of a snake at the list's parameters, uv [lo..hi]
// [0..0][1..2] (kx_Snake).
bool snakeRows(kx_OBJ snake, const s_Array *list, kx_OBJ *host, s_Array *uv) {
    kx_Redim(uv, 3, list->lower[0], list->upper[0], 0, 0, 1, 2);
    return kx_Snake(snake, list, 0, 0, host, uv) && *host;
}

// Lift of the profile e (the variant when set) at v.
double profile(int e, bool variant, double v) {
    const double s = variant ? v : 1 - (1 - v) * (1 - v);
    if (e == 0) return 1.0;
    if (s <= 0) return 0.0;
    if (e == 1) {
        const double r = variant ? v * v : 1 - (1 - v * v) * (1 - v * v);
        return r > 0 ? std::sqrt(r) : 0.0;
    }
    return std::pow(s, e / 2.0);
}

} // namespace

extern "C" {

int kx_EvalBlister(kx_OBJ o, const s_Array *U, const s_Array *Vin, s_Array *out) {
    kx_OBJ relabel = unrealSupport(o, 0), snake1 = unrealSupport(o, 1), snake2 = unrealSupport(o, 2),
           apex = unrealSupport(o, 3);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = Vin->lower[0], vhi = Vin->upper[0];
    Buf V, P1, P2, A;
    kx::CopyReals(&V, Vin);
    if (relabel && relabel != kx_DEFAULTOBJECT && !kx_EvalRelabel(relabel, 0, &V, nullptr))
        return supportFailure(o, relabel), 0;
    const int type = intParam(o, 5), e = type & 7;
    const bool variant = (type & 8) != 0;
    kx_OBJ host1 = nullptr, host2 = nullptr;
    if (!snakeRows(snake1, U, &host1, &P1)) return supportFailure(o, snake1), 0;
    if (!snakeRows(snake2, U, &host2, &P2)) return supportFailure(o, snake2), 0;
    if (host1 != host2) return failWith(o, KX_ERR_BLISTER_SNAKES_DIFFERENT_SURFACES), 0;
    kx_Redim(&A, 3, ulo, uhi, 0, 0, 1, 3);
    if (!kx_Curve(apex, U, 0, 0, &A)) return supportFailure(o, apex), 0;
    for (int i = ulo; i <= uhi; ++i) {
        const double p1[2] = {kx::A3(&P1, i, 0, 1), kx::A3(&P1, i, 0, 2)};
        const double p2[2] = {kx::A3(&P2, i, 0, 1), kx::A3(&P2, i, 0, 2)};
        double B[3];
        if (!kx_SurfacePt(host1, p2, B)) return supportFailure(o, host1), 0;
        for (int j = vlo; j <= vhi; ++j) {
            const double v = kx::A1(&V, j);
            const double w = e == 1 ? 1 - v * v : 1 - v;
            const double at[2] = {(1 - w) * p2[0] + w * p1[0], (1 - w) * p2[1] + w * p1[1]};
            const double f = profile(e, variant, v);
            double Q[3];
            if (!kx_SurfacePt(host1, at, Q)) return supportFailure(o, host1), 0;
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) = Q[c - 1] + f * (kx::A3(&A, i, 0, c) - B[c - 1]);
        }
    }
    return 1;
}

} // extern "C"
