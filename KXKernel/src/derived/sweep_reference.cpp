// Reference points of a sweep path: a point riding along the path at a fixed
// distance, carried from station to station in the path's normal planes so
// that the swept frame turns as little as possible about the tangent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "derived/derived_evaluators.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;

extern "C" {

int kx_SweepPathReference(kx_OBJ o, kx_OBJ path, const s_Array *params, int n, double t0, double ref0[3],
                          s_Array *out, double *progress) {
    if (n < 1) n = 1;
    const int lo = params->lower[0], hi = params->upper[0];
    double tmin = t0, tmax = t0;
    for (int i = lo; i <= hi; ++i) {
        tmin = std::min(tmin, kx::A1(params, i));
        tmax = std::max(tmax, kx::A1(params, i));
    }
    KArray tau, rows;
    kx_Redim(&tau, 1, 0, n);
    for (int k = 0; k <= n; ++k)
        kx::A1(&tau, k) = tmin + k * (tmax - tmin) / n;
    kx_Redim(&rows, 3, 0, n, 0, 1, 1, 3);
    if (!kx_Curve(path, &tau, 0, 1, &rows)) return kx_ReportSupportError(o, path);
    const double r = kx_GetObjectSize(path);
    std::vector<double> W(size_t(n + 1) * 3);
    auto P = [&](int k, double p[4]) {
        p[0] = 0;
        for (int c = 1; c <= 3; ++c)
            p[c] = kx::A3(&rows, k, 0, c);
    };
    auto tangent = [&](int k, double t[3]) {
        for (int c = 0; c < 3; ++c)
            t[c] = kx::A3(&rows, k, 1, c + 1);
        double len = 0;
        return kx_Normalize3(t, &len) == 0 && len > 0;
    };
    // Frame through P_k, P_k + C'_k and a third point q (1-based points):
    // W_k = P_k + r * second axis.
    auto place = [&](int k, const double q[4]) {
        double p[4], px[4], frame[16];
        P(k, p);
        for (int c = 1; c <= 3; ++c)
            px[c] = p[c] + kx::A3(&rows, k, 1, c);
        px[0] = 0;
        if (kx_Frame3Pts(p, px, q, frame) != kx_FrameBy3Pts_Success) return false;
        for (int c = 0; c < 3; ++c)
            W[size_t(k) * 3 + size_t(c)] = p[c + 1] + r * frame[9 + c];
        return true;
    };
    double T0[3];
    if (!tangent(0, T0)) return KX_ERR_SWEEPSURF_ZERO_VELOCITY;
    int j = 0;
    for (int c = 1; c < 3; ++c)
        if (std::fabs(T0[c]) < std::fabs(T0[j])) j = c;
    double p0[4], R[4] = {0, 0, 0, 0};
    P(0, p0);
    for (int c = 1; c <= 3; ++c)
        R[c] = p0[c];
    R[j + 1] += r;
    if (!place(0, R)) return KX_ERR_SWEEPSURF_ZERO_VELOCITY;
    double Tprev[3] = {T0[0], T0[1], T0[2]};
    for (int k = 1; k <= n; ++k) {
        double Tk[3];
        if (!tangent(k, Tk)) return KX_ERR_SWEEPSURF_ZERO_VELOCITY;
        double M[3] = {Tprev[0] + Tk[0], Tprev[1] + Tk[1], Tprev[2] + Tk[2]};
        // |T_(k-1) + T_k| is twice the cosine of half the turn. A half turn
        // leaves the two unit tangents cancelling only to their rounding
        // (exactly only along an axis), and the bisector of that rounding is
        // a direction of noise, along which the reference would be carried
        // anywhere: a sum that vanishes to the kernel's dimensionless
        // tolerance is the half turn.
        double mlen = 0;
        if (kx_Normalize3(M, &mlen) != 0 || !(mlen > 2 * kx_NONDIM_TOL))
            return KX_ERR_SWEEPSURF_PATH_TOO_CURVED;
        const double q = kxm::dot3(M, Tk);
        if (q == 0.0) return KX_ERR_SWEEPSURF_PATH_TOO_CURVED;
        double pk[4], d[3], Wc[4] = {0, 0, 0, 0};
        P(k, pk);
        for (int c = 0; c < 3; ++c)
            d[c] = pk[c + 1] - W[size_t(k - 1) * 3 + size_t(c)];
        const double s = kxm::dot3(d, Tk) / q;
        for (int c = 0; c < 3; ++c)
            Wc[c + 1] = W[size_t(k - 1) * 3 + size_t(c)] + s * M[c];
        if (!place(k, Wc)) return KX_ERR_SWEEPSURF_ZERO_VELOCITY;
        for (int c = 0; c < 3; ++c)
            Tprev[c] = Tk[c];
        if (progress) *progress = double(k) / n;
    }
    // The polyline of reference points at the fraction of the range.
    auto at = [&](double t, double *p) {
        const double f = tmax > tmin ? n * (t - tmin) / (tmax - tmin) : 0.0;
        const int i = std::clamp(int(std::floor(f)), 0, n - 1);
        const double a = n == 0 ? 0.0 : f - i;
        for (int c = 0; c < 3; ++c)
            p[c] = (1 - a) * W[size_t(i) * 3 + size_t(c)] + a * W[size_t(std::min(i + 1, n)) * 3 + size_t(c)];
    };
    at(t0, ref0);
    for (int i = lo; i <= hi; ++i) {
        double p[3];
        at(kx::A1(params, i), p);
        for (int c = 0; c < 3; ++c)
            kx::A3(out, i, 0, c + 1) = p[c];
    }
    return 0;
}

} // extern "C"
