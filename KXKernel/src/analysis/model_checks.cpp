// Checks on a model: point-like objects at a location, the interpolation
// error of tabulated curves and surfaces, closure of point tables, scaling
// of subdivisions and monotone relabels.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/dependency.h"
#include "kxkernel/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_util.h"

namespace {

// The points of a curve at the parameters, [0..m][1..3].
bool curvePoints(kx_OBJ c, const std::vector<double> &ts, std::vector<double> &out) {
    out.assign(3 * ts.size(), 0.0);
    return kx_EvalCurve(c, ts.data(), int(ts.size()), 0, 0, out.data()) != 0;
}

bool surfacePoints(kx_OBJ s, int mu, int mv, s_Array *out) {
    kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, mu);
    kx_Redim(&v, 1, 0, mv);
    for (int i = 0; i <= mu; ++i) kx::A1(&u, i) = double(i) / mu;
    for (int j = 0; j <= mv; ++j) kx::A1(&v, j) = double(j) / mv;
    if (kx_Redim(out, 3, 0, mu, 0, mv, 1, 3) != 0) return false;
    return kx_Surface(s, u.get(), v.get(), 0, out) != 0;
}

// Tabulates the object accurately (registered in the model's list of
// objects evaluated by their own evaluators while it runs).
template <class Fn> bool accurately(kx_OBJ o, Fn fn) {
    kx_OBJ one[1] = {o};
    SDAH list{1, one};
    kx_MODEL m = kx_GetObjectModel(o);
    kx_AddModelAccObjs(m, &list);
    const bool ok = fn();
    kx_RemoveModelAccObjs(m, &list);
    return ok;
}

} // namespace

extern "C" {

int kx_GetPointsAtLocation(kx_MODEL model, const double location[3], const SDAI *layers, const char *order,
                           double tol, kx_OBJ host, SDAH *objects, SDAI *letters) {
    kx_RedimSDAH(objects, 0);
    kx_RedimSDAI(letters, 0);
    int level = 0;
    if (host && !kx_CanServeAsHost(host, &level)) return 0;
    std::string pref = order && *order ? std::string(order).substr(0, 19) : std::string("pmer");
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectClass(o) != KX_CLASS_POINT) continue;
        const size_t at = pref.find(kx_GetObjectSubClass(o));
        if (at == std::string::npos) continue;
        if (layers && layers->count > 0) {
            bool listed = false;
            for (int i = 0; i < layers->count && !listed; ++i) listed = layers->data[i] == kx_GetObjectLayer(o);
            if (!listed) continue;
        }
        if (host && kx_GetObjectHost(o, level) != host) continue;
        double p[3];
        if (!kx_EvalPoint(o, p)) continue;
        if (std::fabs(p[0] - location[0]) > tol || std::fabs(p[1] - location[1]) > tol ||
            std::fabs(p[2] - location[2]) > tol)
            continue;
        kx_AppendToSDAH(objects, o);
        kx_AppendToSDAI(letters, int32_t(at + 1));
    }
    const int n = objects->count;
    if (n > 1 && pref.size() > 1) {
        for (int pass = 0; pass < n - 1; ++pass)
            for (int i = 0; i + 1 < n; ++i)
                if (letters->data[i] > letters->data[i + 1]) {
                    std::swap(letters->data[i], letters->data[i + 1]);
                    std::swap(objects->data[i], objects->data[i + 1]);
                }
    }
    for (int i = 0; i < n; ++i) letters->data[i] = pref[size_t(letters->data[i] - 1)];
    return n;
}

int kx_InterpError(kx_OBJ o, int kind, double *rms, double record[3]) {
    *rms = 0.0;
    record[0] = record[1] = record[2] = 0.0;
    // Kind 1 measures against chords, kind 2 against the model's own
    // interpolation; there is nothing else to compare with.
    if (!o || (kind != 1 && kind != 2)) return 0;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_CURVE) {
        int n = 0;
        if (!kx_CurvDivn(o, 1, &n) || n < 1) return 0;
        std::vector<double> ts(size_t(2 * n + 1)), normal, exact;
        for (int k = 0; k <= 2 * n; ++k) ts[k] = double(k) / (2 * n);
        if (kind == 2 && !curvePoints(o, ts, normal)) return 0;
        if (!accurately(o, [&] { return curvePoints(o, ts, exact); })) return 0;
        double sum = 0.0, worst = -1.0;
        int at = 1;
        for (int w = 1; w < 2 * n; w += 2) {
            double p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = kind == 1 ? 0.5 * (exact[3 * (w - 1) + c] + exact[3 * (w + 1) + c]) : normal[3 * w + c];
            const double d = kxa::dist2(p, &exact[3 * size_t(w)]);
            sum += d;
            if (d > worst) {
                worst = d;
                at = w;
            }
        }
        *rms = std::sqrt(sum / n) * std::sqrt(8.0 / 15.0);
        record[0] = std::sqrt(worst);
        record[1] = double(at) / (2 * n);
        return 1;
    }
    if (cls == KX_CLASS_SURFACE) {
        int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
        if (!kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth)) return 0;
        const int nu = ud * us, nv = vd * vs;
        if (nu < 1 || nv < 1) return 0;
        kx::ScopedArray normal(kx_ARRAY_REAL), exact(kx_ARRAY_REAL);
        if (kind == 2 && !surfacePoints(o, 2 * nu, 2 * nv, &normal)) return 0;
        if (!accurately(o, [&] { return surfacePoints(o, 2 * nu, 2 * nv, &exact); })) return 0;
        double sum = 0.0, worst = -1.0;
        int ai = 1, aj = 1;
        for (int i = 1; i < 2 * nu; i += 2)
            for (int j = 1; j < 2 * nv; j += 2) {
                double p[3], q[3];
                for (int c = 1; c <= 3; ++c) {
                    p[c - 1] = kind == 1 ? 0.25 * (kx::A3(&exact, i - 1, j - 1, c) + kx::A3(&exact, i + 1, j - 1, c) +
                                                   kx::A3(&exact, i - 1, j + 1, c) + kx::A3(&exact, i + 1, j + 1, c))
                                         : kx::A3(&normal, i, j, c);
                    q[c - 1] = kx::A3(&exact, i, j, c);
                }
                const double d = kxa::dist2(p, q);
                sum += d;
                if (d > worst) {
                    worst = d;
                    ai = i;
                    aj = j;
                }
            }
        *rms = std::sqrt(sum / (double(nu) * nv)) * std::sqrt(22.0 / 45.0);
        record[0] = std::sqrt(worst);
        record[1] = double(ai) / (2 * nu);
        record[2] = double(aj) / (2 * nv);
        return 1;
    }
    return 0;
}

int kx_TableClosure(const s_Array *T, double tol) {
    if (!T || T->nDim != 3) return 0;
    const int nu = T->upper[0] - 1, nv = T->upper[1] - 1;
    int bits = 0;
    bool rows = true, cols = true;
    for (int j = 0; j <= nv && rows; ++j)
        for (int c = 1; c <= 3; ++c)
            if (std::fabs(kx::A3(T, 0, j, c) - kx::A3(T, nu, j, c)) > tol) rows = false;
    for (int i = 0; i <= nu && cols; ++i)
        for (int c = 1; c <= 3; ++c)
            if (std::fabs(kx::A3(T, i, 0, c) - kx::A3(T, i, nv, c)) > tol) cols = false;
    if (rows) bits |= 1;
    if (cols) bits |= 2;
    return bits;
}

int kx_ScaleSubdivs(kx_MODEL model, double factor) {
    int changed = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetObjectClass(o), type = kx_GetObjectType(o);
        if (cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE && cls != KX_CLASS_SOLID) continue;
        if (type == KX_TYPE_TABCURVE || type == KX_TYPE_TABSNAKE || type == KX_TYPE_TABSURF) continue;
        int32_t v[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        if (!kx_GetObjectDivisions(o, v, &count)) continue;
        bool any = false, fits = true;
        for (int k = 1; k < count; k += 2) {
            // A count the object cannot hold (negative, or beyond an int)
            // leaves the object as it is; one that truncates to 0 becomes 1.
            const double scaled = factor * v[k];
            if (!(scaled > -1.0 && scaled < 2147483648.0)) {
                fits = false;
                break;
            }
            int32_t s = int32_t(scaled);
            if (s == 0) s = 1;
            if (s != v[k]) {
                v[k] = s;
                any = true;
            }
        }
        if (!any || !fits) continue;
        // A set the object refuses (a product of its divisions past what a
        // model file reads back) leaves it unchanged, and it is not counted.
        if (kx_SetObjectDivisions(o, v, count) <= 0) continue;
        kx_InvalidateObjectAndDependencies(o);
        ++changed;
    }
    return changed;
}

int kx_IsRelabelMonotone(kx_OBJ relabel, int *monotone, double *failing) {
    *monotone = 1;
    *failing = 0.0;
    kx::ScopedArray ts(kx_ARRAY_REAL), d(kx_ARRAY_REAL);
    kx_Redim(&ts, 1, 0, 100);
    kx_Redim(&d, 1, 0, 100);
    for (int i = 0; i <= 100; ++i) kx::A1(&ts, i) = i / 100.0;
    const int rc = kx_EvalRelabel(relabel, 1, &ts, &d);
    if (!rc) return rc;
    // A flat stretch (equal values) evaluates to samples and slopes that
    // differ from each other by rounding alone, in either direction: a
    // change within that rounding is no decrease. Values lie in 0..1, so the
    // rounding of a value is a few units of the last place of 1; that of a
    // slope grows with the largest slope of the relabel.
    constexpr double kValueRounding = 1e-12;
    double steepest = 1.0;
    for (int i = 0; i <= 100; ++i)
        steepest = std::max(steepest, std::fabs(kx::A1(&d, i)));
    const double slopeRounding = kValueRounding * steepest;
    for (int i = 0; i <= 100; ++i)
        if ((i > 0 && kx::A1(&ts, i) < kx::A1(&ts, i - 1) - kValueRounding) ||
            kx::A1(&d, i) < -slopeRounding) {
            *monotone = 0;
            *failing = i / 100.0;
            break;
        }
    return rc;
}

} // extern "C"
