// Conic curve: an ellipse, either branch of a hyperbola, or a catenary in
// the plane of a centre and two axis points, traced over an angle-like
// parameter from s0 to s1 (degrees). Every derivative order asked for is
// written.
#include <cmath>

#include "eval/curve_evaluators.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"

using namespace kxi;

extern "C" {

int kx_EvalConic(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    double C[3], P2[3], P3[3];
    kx_OBJ s[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k)
        kx_GetObjectUnrealSup(o, k + 1, &s[k]);
    int code = pointOfSupport(o, s[0], C);
    if (!code) code = pointOfSupport(o, s[1], P2);
    if (!code) code = pointOfSupport(o, s[2], P3);
    double a[3], b[3];
    double aa = 0, bb = 0, ab = 0;
    if (!code) {
        double size = 0;
        for (int c = 0; c < 3; ++c) {
            a[c] = P2[c] - C[c];
            b[c] = P3[c] - C[c];
            aa += a[c] * a[c];
            bb += b[c] * b[c];
            ab += a[c] * b[c];
            size = std::fmax(size, std::fmax(std::fabs(C[c]), std::fmax(std::fabs(P2[c]), std::fabs(P3[c]))));
        }
        // An axis within the rounding of the points (1e-12 of their
        // coordinates) has no length, the same in every unit.
        const double tol2 = (1e-12 * size) * (1e-12 * size);
        if (!(aa > tol2) && bb > tol2) code = KX_ERR_CONIC_AXIS_ZERO;
    }
    const int type = intOf(o, 2);
    double s0 = 0, s1 = 0;
    if (!code) code = readReal(o, 0, Unit::None, &s0);
    if (!code) code = readReal(o, 1, Unit::None, &s1);
    if (!code && (type < 1 || type > 4)) code = KX_ERR_PROGRAM_MATH;
    if (code) {
        errorIfEvaluating(o, code);
        return 0;
    }
    if (aa != 0.0)
        for (int c = 0; c < 3; ++c)
            b[c] -= ab / aa * a[c];
    if (type == 3)
        for (double &x : a)
            x = -x;
    s0 *= 0.017453292519943295;
    s1 *= 0.017453292519943295;
    const double D = s1 - s0;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i), ang = t * s1 + (1 - t) * s0;
        // Coefficients of a and b' in the point and in each derivative with
        // respect to the angle; the chain factor D per order.
        double ca = 0, cb = 0;
        const double ch = std::cosh(ang), sh = std::sinh(ang);
        switch (type) {
        case 1:
            ca = std::cos(ang), cb = std::sin(ang);
            break;
        case 2:
        case 3:
            ca = ch, cb = sh;
            break;
        case 4:
            ca = ch, cb = ang;
            break;
        }
        for (int c = 0; c < 3; ++c)
            kx::A3(out, i, 0, c + 1) = C[c] + ca * a[c] + cb * b[c];
        double Dn = 1;
        for (int d = 1; d <= nd; ++d) {
            Dn *= D;
            double da = 0, db = 0;
            switch (type) {
            case 1: {
                // cos and sin advance by a quarter turn per order.
                const double q = ang + d * M_PI / 2;
                da = std::cos(q);
                db = std::sin(q);
                break;
            }
            case 2:
            case 3:
                da = (d % 2) ? sh : ch;
                db = (d % 2) ? ch : sh;
                break;
            case 4:
                da = (d % 2) ? sh : ch;
                db = d == 1 ? 1.0 : 0.0;
                break;
            }
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, d, c + 1) = Dn * (da * a[c] + db * b[c]);
        }
    }
    return 1;
}

} // extern "C"
