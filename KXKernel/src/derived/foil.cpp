// Foil sections: a thickness form (optionally cambered) placed in space by
// three, four or five control points, from a built-in section table or a
// foil file "TYPEnnn.FOI" beside the model, interpolated by a B-spline. The
// FCurve evaluator and the breaks at the section's interior knots.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "derived/derived_evaluators.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;

namespace {

struct Section {
    int n = 0, k = 0;
    std::vector<double> x, y, z; // 1-based: index 0 unused
};

const double kFoilX[8] = {0, 0, 0.027, 0.147, 0.347, 0.623, 0.867, 1.0};

struct FoilRow {
    int type;
    double y[8], z[8];
};

const FoilRow kFoilRows[] = {
#define FOIL(t, y1, y2, y3, y4, y5, y6, y7, y8, z1, z2, z3, z4, z5, z6, z7, z8)                              \
    {t, {y1, y2, y3, y4, y5, y6, y7, y8}, {z1, z2, z3, z4, z5, z6, z7, z8}},
#include "derived/foil_tables.inc"
#undef FOIL
};

void builtInSection(int type, Section &s) {
    const FoilRow *row = &kFoilRows[0];
    for (const FoilRow &r : kFoilRows)
        if (r.type == type) row = &r;
    s.n = 8;
    s.k = 4;
    s.x.assign(9, 0.0);
    s.y.assign(9, 0.0);
    s.z.assign(9, 0.0);
    for (int i = 1; i <= 8; ++i) {
        s.x[size_t(i)] = kFoilX[i - 1];
        s.y[size_t(i)] = row->y[i - 1];
        s.z[size_t(i)] = row->z[i - 1];
    }
}

// A reader of numbers in the C locale over the text of a foil file.
struct Scanner {
    const char *p, *end;
    void skipSpace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
            ++p;
    }
    bool readInt(long long *v) {
        skipSpace();
        if (p < end && *p == '+') ++p;
        auto r = std::from_chars(p, end, *v);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    }
    bool readReal(double *v) {
        skipSpace();
        if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-') ++p;
        auto r = std::from_chars(p, end, *v);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    }
};

// Reads the section table of a foil file: 0, 195 or 196.
int readFoilFile(const std::string &path, Section &s) {
    // A foil table is small; a huge file is not one. Regular files only: a
    // FIFO or a device named by the model is refused unread.
    std::string text;
    switch (kxb::readRegularFile(path.c_str(), uint64_t(64) << 20, text)) {
    case kxb::FileRead::ok:
        break;
    case kxb::FileRead::cannotOpen:
        return KX_ERR_FOIL_FILE_OPEN;
    default:
        return KX_ERR_FOIL_FILE_FORMAT;
    }
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) return KX_ERR_FOIL_FILE_FORMAT;
    Scanner sc{text.data() + lf + 1, text.data() + text.size()};
    long long n = 0, k = 0;
    if (!sc.readInt(&n) || !sc.readInt(&k)) return KX_ERR_FOIL_FILE_FORMAT;
    // Counts the file cannot hold, or that make no B-spline, are refused
    // before anything is allocated: every point takes at least six bytes.
    const long long remaining = sc.end - sc.p;
    if (k < 2 || n < k || n > remaining / 6 + 1) return KX_ERR_FOIL_FILE_FORMAT;
    s.n = int(n);
    s.k = int(k);
    try {
        s.x.assign(size_t(n) + 1, 0.0);
        s.y.assign(size_t(n) + 1, 0.0);
        s.z.assign(size_t(n) + 1, 0.0);
    } catch (const std::bad_alloc &) {
        return KX_ERR_FOIL_FILE_FORMAT;
    }
    for (long long i = 1; i <= n; ++i) {
        double v[3];
        for (double &c : v) {
            if (!sc.readReal(&c) || !std::isfinite(c)) return KX_ERR_FOIL_FILE_FORMAT;
            c = double(float(c)); // single-precision values, widened
        }
        s.x[size_t(i)] = v[0];
        s.y[size_t(i)] = v[1];
        s.z[size_t(i)] = v[2];
    }
    return 0;
}

// The folder of the model file, from the host, with its separator: empty
// when the host gives no path with a folder in it, or gives none at all
// (callbacks disabled), and the file is then looked for in the working
// folder under its bare name.
std::string modelFolder(kx_MODEL model) {
    KXFileNameRequest req{};
    req.model = model;
    std::memset(req.fileName, 0, sizeof req.fileName);
    if (!kx_InvokeCallback(KXCB_TEMP_FILE_NAME, &req)) return std::string();
    req.fileName[sizeof req.fileName - 1] = '\0';
    const std::string path(req.fileName);
    size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) cut = path.find_last_of('/');
    if (cut == std::string::npos) return std::string();
    return path.substr(0, cut + 1);
}

int sectionTable(kx_MODEL model, int type, Section &s) {
    if (type <= 100) {
        builtInSection(type, s);
    } else {
        // Beside the model; without a folder from the host, the bare name
        // (the working folder).
        const std::string folder = modelFolder(model);
        char name[32];
        std::snprintf(name, sizeof name, "TYPE%03d.FOI", type);
        const int rc = readFoilFile(folder + name, s);
        if (rc) return rc;
    }
    s.z[2] = 0.0;
    return 0;
}

void axpy(double *r, double a, const double *v) {
    for (int c = 0; c < 3; ++c)
        r[c] += a * v[c];
}

double unitOf(const double *v, double *u) {
    const double len = std::sqrt(kxm::dot3(v, v));
    for (int c = 0; c < 3; ++c)
        u[c] = len > 0 ? v[c] / len : 0.0;
    return len;
}

// Control points of an FCurve and its foil section at the parameters:
// 0 or an error code (control points, count, file).
int foilPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int count = 0;
    KArray P;
    int rc = kx_GetControlPoints(o, &count, &P, nullptr);
    if (rc) return rc;
    int k = 0, n = 0, te = 0;
    return kx_FoilSection(kx_GetObjectModel(o), intOf(o, 2), count, 3, &P, params, nd, out, &k, &n, &te);
}

// Control-point count, order and section point count of an FCurve: 0 or
// an error code.
int foilShape(kx_OBJ o, int *count, int *k, int *n) {
    KArray P, t, r;
    int rc = kx_GetControlPoints(o, count, &P, nullptr);
    if (rc) return rc;
    kx_Redim(&t, 1, 0, 0);
    kx::A1(&t, 0) = 0.0; // one section point, at the start
    kx_Redim(&r, 3, 0, 0, 0, 0, 1, 3);
    int te = 0;
    return kx_FoilSection(kx_GetObjectModel(o), intOf(o, 2), *count, 3, &P, &t, 0, &r, k, n, &te);
}

// The foil section of an FSnake in the (u, v) of its control magnets, rows
// 0 and 1 of [lo..hi][0..nd][1..2], with the host surface (the first
// magnet's) and the section's order and point count: 0 or an error code.
int fSnakeSection(kx_OBJ o, const s_Array *params, int nd, s_Array *out, kx_OBJ *host, int *k, int *n) {
    int count = 0;
    KArray P;
    if (const int rc = kx_GetControlPoints(o, &count, &P, nullptr)) return rc;
    kx_OBJ first = supportOf(o, 1);
    double uv[2];
    if (!first || kx_IsSystemObject(first) || !kx_EvalMagnet(first, host, uv) || !*host)
        return kx_ReportSupportError(o, first);
    int te = 0;
    return kx_FoilSection(kx_GetObjectModel(o), intOf(o, 2), count, 2, &P, params, nd, out, k, n, &te);
}

// The FSnake evaluator, the twin of the FCurve's in (u, v): rows beyond
// the first derivative as FCurve gives them (the second from central
// differences of the first, step 1e-6; higher ones 0), and while the snake
// is evaluated, breaks at the section's interior knots (on both sides of
// the leading edge when the section has two sides).
int fSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    int k = 0, n = 0, rc = 0;
    if (nd <= 1) {
        rc = fSnakeSection(o, params, nd, out, host, &k, &n);
    } else {
        KArray own, near, rows;
        const double h = 1e-6;
        kx_Redim(&own, 3, lo, hi, 0, 1, 1, 2);
        kx_Redim(&near, 1, 0, 2 * (hi - lo) + 1);
        for (int i = lo; i <= hi; ++i) {
            kx::A1(&near, 2 * (i - lo)) = kx::A1(params, i) - h;
            kx::A1(&near, 2 * (i - lo) + 1) = kx::A1(params, i) + h;
        }
        kx_Redim(&rows, 3, 0, 2 * (hi - lo) + 1, 0, 1, 1, 2);
        rc = fSnakeSection(o, params, 1, &own, host, &k, &n);
        if (!rc) rc = fSnakeSection(o, &near, 1, &rows, host, &k, &n);
        if (!rc)
            for (int i = lo; i <= hi; ++i)
                for (int c = 1; c <= 2; ++c) {
                    kx::A3(out, i, 0, c) = kx::A3(&own, i, 0, c);
                    kx::A3(out, i, 1, c) = kx::A3(&own, i, 1, c);
                    kx::A3(out, i, 2, c) =
                        (kx::A3(&rows, 2 * (i - lo) + 1, 1, c) - kx::A3(&rows, 2 * (i - lo), 1, c)) / (2 * h);
                    for (int r = 3; r <= nd; ++r)
                        kx::A3(out, i, r, c) = 0.0;
                }
    }
    if (rc || !evaluating(o)) return rc;
    int count = 0;
    {
        KArray P;
        if (const int code = kx_GetControlPoints(o, &count, &P, nullptr)) return code;
    }
    int m = n - k;
    if (count > 3) m = 2 * m + 1;
    for (int j = 1; j <= m; ++j) {
        kx_OBJ h = nullptr;
        int kk = 0, nn = 0;
        const int code = appendSampledSnakeBreak(o, double(j) / (m + 1), k - 1, 1e-6,
                                                 [&](const s_Array *p, s_Array *r) {
                                                     return fSnakeSection(o, p, 1, r, &h, &kk, &nn);
                                                 });
        if (code) return code;
    }
    return 0;
}

} // namespace

namespace kxi::dv {

void installFoilSnake() { registerSnakeEvaluator(KX_TYPE_FSNAKE, fSnake); }

} // namespace kxi::dv

extern "C" {

int kx_FoilSection(kx_MODEL model, int type, int count, int d, const s_Array *ctrl, const s_Array *params,
                   int nd, s_Array *out, int *kOut, int *nOut, int *teOut) {
    if (count < 3 || count > 5) return KX_ERR_FOIL_CONTROL_POINTS;
    Section s;
    const int rc = sectionTable(model, type, s);
    if (rc) return rc;
    const int n = s.n, k = s.k, dim = count == 5 ? 3 : 2;
    if (kOut) *kOut = k;
    if (nOut) *nOut = n;
    if (teOut) *teOut = 0;
    KArray knots, coefs, val;
    kx_Redim(&knots, 1, 1, k + n);
    kx_KNOTS(k, n, &knots);
    kx_Redim(&coefs, 3, 1, n, 0, 3, 1, 3);
    for (int i = 1; i <= n; ++i) {
        kx::A3(&coefs, i, 0, 1) = s.x[size_t(i)];
        kx::A3(&coefs, i, 0, 2) = s.y[size_t(i)];
        kx::A3(&coefs, i, 0, 3) = dim == 3 ? s.z[size_t(i)] : 0.0;
    }
    kx_BSplineCurveDerivCoefs(k, n, 1, 3, 3, &knots, &coefs);
    const int lo = params->lower[0], hi = params->upper[0];
    // Section parameters s(t), sides and the section values with two
    // derivatives.
    KArray sp;
    kx_Redim(&sp, 1, lo, hi);
    std::vector<double> side(size_t(hi - lo + 1), 1.0);
    for (int i = lo; i <= hi; ++i) {
        const double t = kx::A1(params, i);
        if (count == 3) {
            kx::A1(&sp, i) = 1.0 - t;
        } else {
            kx::A1(&sp, i) = std::fabs(1.0 - 2.0 * t);
            side[size_t(i - lo)] = t < 0.5 ? 1.0 : -1.0;
        }
    }
    kx_Redim(&val, 3, lo, hi, 0, 2, 1, 3);
    kx_BSplineCurveEval(k, n, 1, 3, &knots, &coefs, &sp, 2, &val);
    // Control points in three coordinates, missing ones 0.
    double Pt[6][3] = {};
    const int r0 = ctrl->lower[0], c0 = ctrl->lower[1];
    for (int j = 1; j <= count; ++j)
        for (int c = 0; c < d && c < 3; ++c)
            Pt[j][c] = kx::A2(ctrl, r0 + j - 1, c0 + c);
    auto put = [&](int i, int r, const double *v) {
        for (int c = 0; c < d; ++c)
            kx::A3(out, i, r, out->lower[2] + c) = v[c];
    };
    if (count == 3) {
        double X[3], Y[3];
        for (int c = 0; c < 3; ++c) {
            X[c] = Pt[1][c] - Pt[3][c];
            Y[c] = Pt[2][c] - Pt[1][c];
        }
        const double xx = kxm::dot3(X, X);
        if (xx > 0) axpy(Y, -kxm::dot3(Y, X) / xx, X);
        for (int i = lo; i <= hi; ++i) {
            const double x = kx::A3(&val, i, 0, 1), y = kx::A3(&val, i, 0, 2);
            double p[3] = {Pt[3][0], Pt[3][1], Pt[3][2]};
            axpy(p, x, X);
            axpy(p, y, Y);
            put(i, 0, p);
            if (nd >= 1) {
                double dp[3] = {0, 0, 0};
                axpy(dp, -kx::A3(&val, i, 1, 1), X);
                axpy(dp, -kx::A3(&val, i, 1, 2), Y);
                put(i, 1, dp);
            }
        }
        return 0;
    }
    const double *P1 = Pt[1], *P2 = Pt[2], *P3 = Pt[3], *P4 = Pt[4], *Pe = count == 4 ? Pt[4] : Pt[5];
    double R[3], G[3], X[3], xh[3], Tv[3], M[3], yh[3], zh[3];
    for (int c = 0; c < 3; ++c) {
        R[c] = 0.5 * (P1[c] + Pe[c]);
        G[c] = P1[c] - Pe[c];
        X[c] = R[c] - P3[c];
        Tv[c] = count == 4 ? 2.0 * (P2[c] - P3[c]) : P2[c] - P4[c];
        M[c] = count == 4 ? P3[c] : 0.5 * (P2[c] + P4[c]);
    }
    const double L = unitOf(X, xh);
    axpy(Tv, -kxm::dot3(Tv, xh), xh);
    const double T = unitOf(Tv, yh);
    double MP[3] = {M[0] - P3[0], M[1] - P3[1], M[2] - P3[2]};
    // The camber off the chord. With no thickness the thickness direction
    // is the camber's own.
    double MPp[3] = {MP[0], MP[1], MP[2]};
    axpy(MPp, -kxm::dot3(MPp, xh), xh);
    if (count == 5 && !(T > 0)) unitOf(MPp, yh);
    // The camber is split between the thickness direction (shaped by the
    // section's camber form) and the direction across it (the 40/9 bulge),
    // so the thickness direction moves the camber line. A thickness of
    // rounding has a direction of rounding: below the thickness at which a
    // trailing edge counts as closed (1e-6 of the model's size) the split
    // is blended towards the camber's own direction, which it reaches with
    // no thickness, so the section moves continuously as the thickness
    // grows from nothing (lam 1 is the split as it stands).
    const double thin = 1e-6 * std::max(kx_GetModelSize(model), L);
    const double lam = count == 5 && T < thin ? T / thin : 1.0;
    kxm::cross3(xh, yh, zh);
    const double cam = kxm::dot3(MP, yh), e = d >= 3 ? kxm::dot3(MP, zh) : 0.0;
    // The camber term of the camber form's value zz and the bulge's bb.
    auto camber = [&](double *r, double zz, double bb) {
        if (lam == 1.0) {
            axpy(r, zz * cam, yh);
            axpy(r, bb * e, zh);
            return;
        }
        const double b3 = d >= 3 ? bb : 0.0;
        axpy(r, b3 + (zz - b3) * (1 - lam), MPp);
        axpy(r, (zz - b3) * lam * cam, yh);
    };
    if (teOut) *teOut = std::sqrt(kxm::dot3(G, G)) > 1e-6 * kx_GetModelSize(model) ? 1 : 0;
    const double cl = L > 0 ? cam / L : 0.0;
    for (int i = lo; i <= hi; ++i) {
        const double t = kx::A1(params, i), sg = side[size_t(i - lo)];
        const double x = kx::A3(&val, i, 0, 1), y = kx::A3(&val, i, 0, 2), z = kx::A3(&val, i, 0, 3);
        const double x1 = kx::A3(&val, i, 1, 1), y1 = kx::A3(&val, i, 1, 2), z1 = kx::A3(&val, i, 1, 3);
        const double x2 = kx::A3(&val, i, 2, 1), z2 = kx::A3(&val, i, 2, 3);
        double th = 0, th1 = 0;
        if (count == 5) {
            // The thickness turned perpendicular to the camber line; at the
            // leading edge, where the first derivatives vanish, the second
            // ones give the direction.
            const bool nose = t >= 0.5 && t <= 0.500001;
            th = nose ? std::atan2(-z2 * cam, x2 * L) : std::atan2(-z1 * cam, x1 * L);
            const double den = (z1 * cl) * (z1 * cl) + x1 * x1;
            if (den > 1e-12) th1 = -cl * (z2 * x1 - x2 * z1) / den;
        }
        const double ct = std::cos(th), st = std::sin(th);
        double thick[3], thickD[3];
        for (int c = 0; c < 3; ++c) {
            thick[c] = ct * yh[c] + st * xh[c];
            thickD[c] = -st * yh[c] + ct * xh[c];
        }
        const double bulge = 40.0 / 9.0;
        double p[3] = {P3[0], P3[1], P3[2]};
        axpy(p, x * L, xh);
        axpy(p, sg * x / 2, G);
        camber(p, z, bulge * x * (1 - x));
        axpy(p, sg * y * T / 2, thick);
        put(i, 0, p);
        if (nd >= 1) {
            double dp[3] = {0, 0, 0};
            axpy(dp, x1 * L, xh);
            axpy(dp, sg * x1 / 2, G);
            camber(dp, z1, bulge * (1 - 2 * x) * x1);
            axpy(dp, sg * y1 * T / 2, thick);
            axpy(dp, sg * y * T / 2 * th1, thickD);
            for (double &c : dp)
                c *= -2.0 * sg;
            put(i, 1, dp);
        }
    }
    return 0;
}

int kx_EvalFCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = dv::withDifferenceRows(o, params, nd, out, foilPoints);
    if (!rc && evaluating(o)) {
        // Breaks at the section's interior knots, on both sides of the
        // leading edge when the section has two sides.
        int count = 0, k = 0, n = 0;
        rc = foilShape(o, &count, &k, &n);
        int m = n - k;
        if (count > 3) m = 2 * m + 1;
        dv::BreakList b;
        for (int j = 1; !rc && j <= m; ++j) {
            kx_AppendToSDAF(&b.t, double(j) / (m + 1));
            kx_AppendToSDAI(&b.level, k - 1);
        }
        if (!rc) rc = dv::storeSampledBreaks(o, b, foilPoints);
    }
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    return 1;
}

} // extern "C"
