// DevSurf: the developable surface spanned between two curves by straight
// rulings along which the tangent plane does not turn. Ruling i joins
// curve 1 at t1_i to curve 2 at t2_i with the mean (t1 + t2)/2 = i/n; v runs
// along the ruling from curve 1 to curve 2. The rulings are marched from a
// starting ruling while the surface's own table is built; where one
// curve's parameter stands still the surface is a cone, and the ends of
// those runs are located and kept with the ruling offsets.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/trace_files.h"
#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "math/small_vectors.h"
#include "math/work_progress.h"

using namespace kxi;
using kxi::blend::beingEvaluated;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

constexpr double kMarchTol = 1e-5;
constexpr double kConeTol = 1e-6;
constexpr int kBisections = 10;

// The Hermite tables of both curves over 0..1.
struct Pair {
    KArray list[2], table[2];
    double residual(double t1, double t2) const {
        return kx_DevSurfResidual(list[0].get(), table[0].get(), list[1].get(), table[1].get(), t1, t2);
    }
    void point(int c, double t, double p[3]) const {
        double d[3];
        kx_HermiteTablePoint(list[c].get(), table[c].get(), 0, t, p, d, nullptr);
    }
};

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Keeps the mean at i/n when a parameter leaves 0..1.
void keepInside(double mean2, double *t1, double *t2) {
    if (*t1 < 0 || *t1 > 1) {
        *t1 = clamp01(*t1);
        *t2 = mean2 - *t1;
    } else if (*t2 < 0 || *t2 > 1) {
        *t2 = clamp01(*t2);
        *t1 = mean2 - *t2;
    }
    *t1 = clamp01(*t1);
    *t2 = clamp01(*t2);
}

// The first ruling: the pair of the same mean on which the residual
// changes sign nearest the given one.
void startRuling(const Pair &c, double *t1, double *t2) {
    const double a = 0.5 * (*t1 + *t2);
    if (a <= 0) {
        *t1 = *t2 = 0;
        return;
    }
    if (a >= 1) {
        *t1 = *t2 = 1;
        return;
    }
    const double lo = a < 0.5 ? 0 : 2 * a - 1, hi = a < 0.5 ? 2 * a : 1, b = a < 0.5 ? 2 * a : 2 * (1 - a);
    auto R = [&](double lam) { return c.residual(lo + lam * b, hi - lam * b); };
    if (std::fabs(c.residual(*t1, *t2)) < kMarchTol) return;
    const double lam0 = b > 0 ? (*t1 - lo) / b : 0;
    double samples[17];
    for (int k = 0; k <= 16; ++k)
        samples[k] = R(k / 16.0);
    int pick = -1;
    double near = 0;
    for (int k = 1; k <= 16; ++k) {
        const bool same = (samples[k - 1] > 0 && samples[k] > 0) || (samples[k - 1] < 0 && samples[k] < 0);
        if (same) continue;
        const double d = std::fabs(k / 16.0 - lam0);
        if (pick < 0 || d < near) {
            pick = k;
            near = d;
        }
    }
    double lam;
    if (pick < 0) {
        lam = std::fabs(samples[16]) < std::fabs(samples[0]) ? 1.0 : 0.0;
    } else {
        double l0 = (pick - 1) / 16.0, l1 = pick / 16.0, r0 = samples[pick - 1];
        lam = l0;
        if (std::fabs(r0) >= kMarchTol) {
            lam = l1;
            for (int it = 0; it < kBisections; ++it) {
                const double mid = 0.5 * (l0 + l1), rm = R(mid);
                lam = mid;
                if (std::fabs(rm) < kMarchTol) break;
                if ((r0 > 0) == (rm > 0)) {
                    l0 = mid;
                    r0 = rm;
                } else {
                    l1 = mid;
                }
            }
        }
    }
    *t1 = lo + lam * b;
    *t2 = hi - lam * b;
}

// The ruling of mean (previous mean + e/2) next to (t1p, t2p).
void nextRuling(const Pair &c, double t1p, double t2p, double e, double *t1, double *t2,
                int bisections = kBisections) {
    auto split = [&](double lam, double *a, double *b) {
        *a = t1p + lam * e;
        *b = t2p + (1 - lam) * e;
    };
    split(0.5, t1, t2);
    const double rm = c.residual(*t1, *t2);
    if (std::fabs(rm) > kMarchTol) {
        const double rA = c.residual(t1p, t2p + e), rB = c.residual(t1p + e, t2p);
        if (rA * rm >= 0 && rB * rm >= 0) {
            split(std::fabs(rB) < std::fabs(rA) ? 1.0 : 0.0, t1, t2);
        } else {
            // Bisect towards the end whose residual has the other sign.
            double l0 = 0.5, l1 = rB * rm <= rA * rm ? 1.0 : 0.0;
            double r0 = rm;
            for (int it = 0; it < bisections; ++it) {
                const double mid = 0.5 * (l0 + l1);
                split(mid, t1, t2);
                const double r = c.residual(*t1, *t2);
                if (std::fabs(r) < kMarchTol) break;
                if ((r > 0) == (r0 > 0)) {
                    l0 = mid;
                    r0 = r;
                } else {
                    l1 = mid;
                }
            }
        }
    }
    keepInside(t1p + t2p + e, t1, t2);
}

// Varies t1 (kind 1) or t2 (kind 2) with the other fixed until the
// residual vanishes; false when no sign change is found.
bool refineConeEnd(const Pair &c, int kind, double *t1, double *t2) {
    if ((*t1 == 0 && *t2 == 1) || (*t1 == 1 && *t2 == 0)) return true;
    double *var = kind == 1 ? t1 : t2;
    auto R = [&](double x) {
        const double keep = *var;
        *var = x;
        const double r = c.residual(*t1, *t2);
        *var = keep;
        return r;
    };
    const double x0 = *var, r0 = R(x0);
    if (std::fabs(r0) < kConeTol) return true;
    double step = 0.01;
    for (int k = 1; k <= 10; ++k) {
        step *= -1.5;
        const double x = clamp01(x0 + step), r = R(x);
        if ((r > 0) != (r0 > 0) || r == 0) {
            double a = x0, b = x, ra = r0;
            double mid = x;
            for (int it = 0; it < 16; ++it) {
                mid = 0.5 * (a + b);
                const double rmid = R(mid);
                if (std::fabs(rmid) < kConeTol) break;
                if ((rmid > 0) == (ra > 0)) {
                    a = mid;
                    ra = rmid;
                } else {
                    b = mid;
                }
            }
            *var = mid;
            return true;
        }
    }
    return false;
}

// Cone ends sorted by u; refuses a u just below 1 or too near a neighbour.
struct ConeEnds {
    std::vector<std::pair<double, double>> uw;
    bool add(double t1, double t2, double spacing = 0.001) {
        const double u = 0.5 * (t1 + t2), w = 0.5 * (t1 - t2);
        if (u > 1 - spacing && u < 1) return false;
        size_t at = 0;
        while (at < uw.size() && uw[at].first < u)
            ++at;
        if (at > 0 && u - uw[at - 1].first < spacing) return false;
        if (at < uw.size() && uw[at].first - u < spacing) return false;
        uw.insert(uw.begin() + long(at), {u, w});
        return true;
    }
};

// The diagnostic trace, open only when channel 3 is listed.
struct Trace {
    kxi::WholeTrace file;
    FILE *f = nullptr;
    explicit Trace(kx_OBJ o)
        : file(kx_IsDiagnosticObject(3) ? kxi::diagnosticFilePath("%devsurf.txt") : std::string()) {
        f = file.file();
        if (!f) return;
        char name[128] = {0}, when[64] = {0};
        kx_GetObjectFullName(o, name);
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::snprintf(when, sizeof when, "%s %s %02d %02d:%02d:%02d %d", days[tm.tm_wday % 7],
                      months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                      tm.tm_year + 1900);
        std::fprintf(f, "%s   %s\n", name, when);
    }
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;
    __attribute__((format(printf, 2, 3))) void line(const char *fmt, ...) {
        if (!f) return;
        va_list args;
        va_start(args, fmt);
        std::vfprintf(f, fmt, args);
        va_end(args);
    }
};

// A curve and its starting parameter from a bead or curve support: 0 or
// the support error.
int supportCurve(kx_OBJ o, kx_OBJ sup, kx_OBJ *curve, double *t) {
    // A pick from an object list stands for the curve or bead it picks.
    kx_OBJ item = sup;
    if (sup && kx_ResolveLSObject(&item, 0) != 0) return supportFailure(o, sup);
    if (item && item != kx_DEFAULTOBJECT && kx_GetObjectClass(item) == KX_CLASS_CURVE) {
        *curve = item;
        *t = 0.5;
        return 0;
    }
    return kx_EvalBead(sup, curve, t) ? 0 : supportFailure(o, sup);
}

// Whether the u list is the table grid -1/n .. 1 + 1/n of at least 16
// intervals.
bool tableGrid(const s_Array *u, int *n) {
    const int lo = u->lower[0], hi = u->upper[0];
    *n = hi - lo - 2;
    if (*n < 16) return false;
    for (int i = lo; i <= hi; ++i)
        if (std::fabs(kx::A1(u, i) - double(i - lo - 1) / *n) > 1e-6) return false;
    return true;
}

void storeRow(const s_Array *v, const double p1[3], const double p2[3], s_Array *out, int row) {
    for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
        const double s = kx::A1(v, j);
        for (int c = 0; c < 3; ++c)
            kx::A3(out, row, j, c + 1) = (1 - s) * p1[c] + s * p2[c];
    }
}

// Both curves with their starting parameters and Hermite tables: 0 or the
// support error.
int curvesOf(kx_OBJ o, kx_OBJ curve[2], double bead[2], Pair *c) {
    for (int k = 0; k < 2; ++k)
        if (const int rc = supportCurve(o, unrealSupport(o, k), &curve[k], &bead[k])) return rc;
    for (int k = 0; k < 2; ++k)
        if (!kx_GetCurveSnakeHermiteTable(curve[k], 0.0, 1.0, 0, 1, c->list[k].get(), c->table[k].get()))
            return supportFailure(o, curve[k]);
    return 0;
}

// Points of both curves at t1 and t2: from the Hermite tables inside 0..1
// (unless `exact`), from the curves themselves otherwise. 0 or the support
// error.
int curvePoints(kx_OBJ o, const kx_OBJ curve[2], const Pair &c, const double t[2], double p[2][3],
                bool exact = false) {
    for (int k = 0; k < 2; ++k) {
        if (!exact && t[k] >= 0 && t[k] <= 1) {
            c.point(k, t[k], p[k]);
            continue;
        }
        KArray T, C;
        kx_Redim(&T, 1, 0, 0);
        kx::A1(&T, 0) = t[k];
        kx_Redim(&C, 3, 0, 0, 0, 1, 1, 3);
        if (!kx_Curve(curve[k], &T, 0, 1, &C)) return supportFailure(o, curve[k]);
        for (int d = 0; d < 3; ++d)
            p[k][d] = kx::A3(&C, 0, 0, d + 1);
    }
    return 0;
}

int construct(kx_OBJ o, const s_Array *u, const s_Array *v, int n, s_Array *out) {
    Trace trace(o);
    SurfaceExt *s = surfExt(o);
    // Rulings of an earlier evaluation are not this one's.
    if (s) kx_Redim(&s->offsets, 0);
    kx_OBJ curve[2] = {nullptr, nullptr};
    double bead[2] = {0.5, 0.5};
    Pair c;
    if (const int rc = curvesOf(o, curve, bead, &c)) return rc;

    // t1 and t2 of rulings -1 .. n + 1, stored at [i + 1].
    std::vector<double> t1(size_t(n) + 3), t2(size_t(n) + 3);
    const int base = u->lower[0] + 1; // output row of ruling 0
    auto store = [&](int i, double a, double b) {
        t1[size_t(i + 1)] = a;
        t2[size_t(i + 1)] = b;
        trace.line("%3d %8.5f %8.5f\n", i, a, b);
        double p1[3], p2[3];
        c.point(0, a, p1);
        c.point(1, b, p2);
        storeRow(v, p1, p2, out, base + i);
    };

    int i0 = int(n * (bead[0] + bead[1]) / 2 + 0.5);
    const double L = clamp01(double(i0) / n);
    double a = L - (bead[1] - bead[0]) / 2, b = L + (bead[1] - bead[0]) / 2;
    startRuling(c, &a, &b);
    trace.line("  i      t1       t2\n");
    i0 = int(std::floor((a + b) * n / 2 + 0.5));
    i0 = i0 < 0 ? 0 : (i0 > n ? n : i0);
    store(i0, a, b);
    // The rulings marched are the work counted for the host's progress
    // record; a stop leaves the surface without rulings.
    ProgressMeter meter(size_t(1) << 10);
    auto stopped = [&]() {
        if (!meter.add()) return false;
        if (s) kx_Redim(&s->breakOffsets, 0);
        return true;
    };
    for (int i = i0 - 1; i >= 1; --i) {
        if (stopped()) return KX_ERR_EVALUATION_STOPPED;
        nextRuling(c, t1[size_t(i + 2)], t2[size_t(i + 2)], -2.0 / n, &a, &b);
        store(i, a, b);
    }
    for (int i = i0 + 1; i <= n - 1; ++i) {
        if (stopped()) return KX_ERR_EVALUATION_STOPPED;
        nextRuling(c, t1[size_t(i)], t2[size_t(i)], 2.0 / n, &a, &b);
        store(i, a, b);
    }
    store(0, 0.0, 0.0);
    store(n, 1.0, 1.0);

    // The margin rulings, extrapolated and evaluated on the curves.
    for (int side = 0; side < 2; ++side) {
        const int i = side == 0 ? -1 : n + 1, e = side == 0 ? 0 : n, f = side == 0 ? 1 : n - 1;
        const double x1 = 2 * t1[size_t(e + 1)] - t1[size_t(f + 1)],
                     x2 = 2 * t2[size_t(e + 1)] - t2[size_t(f + 1)];
        double p[2][3];
        const double x[2] = {x1, x2};
        if (const int rc = curvePoints(o, curve, c, x, p, true)) return rc;
        t1[size_t(i + 1)] = x1;
        t2[size_t(i + 1)] = x2;
        trace.line("%3d %8.5f %8.5f\n", i, x1, x2);
        storeRow(v, p[0], p[1], out, base + i);
    }

    trace.line("  i     w        t1       t2\n");
    if (s) kx_Redim(&s->offsets, 1, 0, n);
    for (int i = 0; i <= n; ++i) {
        const double w = t1[size_t(i + 1)] - double(i) / n;
        if (s) kx::A1(&s->offsets, i) = w;
        trace.line("%3d %8.5f %8.5f %8.5f\n", i, w, double(i) / n + w, double(i) / n - w);
    }

    // Runs where one parameter stands still: (start index, t1, t2, kind).
    struct Run {
        int index;
        double t1, t2;
        int kind;
    };
    std::vector<Run> runs;
    int kind = 0;
    for (int i = 0; i < n; ++i) {
        const double d1 = std::fabs(t1[size_t(i + 2)] - t1[size_t(i + 1)]);
        const double d2 = std::fabs(t2[size_t(i + 2)] - t2[size_t(i + 1)]);
        const int k = d1 < 1e-6 ? 1 : (d2 < 1e-6 ? 2 : 0);
        if (k != kind) runs.push_back({i, t1[size_t(i + 1)], t2[size_t(i + 1)], k});
        kind = k;
    }
    if (kind != 0) runs.push_back({n, 1.0, 1.0, kind});
    trace.line("  j    iends    ivtx    t1     t2\n");
    for (size_t j = 0; j < runs.size(); ++j)
        trace.line("%3d     %3d    %3d   %7.4f %7.4f\n", int(j), runs[j].index, runs[j].kind, runs[j].t1,
                   runs[j].t2);

    // The kind whose cone an entry bounds: its own, or for the entry that
    // ends a run, the kind of that run.
    auto coneKind = [&](size_t j) {
        return runs[j].kind != 0 ? runs[j].kind : (j > 0 ? runs[j - 1].kind : 0);
    };
    ConeEnds ends;
    std::vector<bool> done(runs.size(), false);
    auto refineAdd = [&](int k, double x1, double x2, bool (*accept)(int, double, double, int), int nn) {
        if (k != 1 && k != 2) return false;
        if (!refineConeEnd(c, k, &x1, &x2)) return false;
        if (accept && !accept(k, x1, x2, nn)) return false;
        ends.add(x1, x2);
        return true;
    };
    ends.add(0, 0);
    if (runs.empty() || runs[0].index != 0) {
        auto nearStart = [](int k, double x1, double x2, int nn) { return (k == 1 ? x1 : x2) < 2.0 / nn; };
        if (!refineAdd(1, 0, 0, nearStart, n)) refineAdd(2, 0, 0, nearStart, n);
    } else if (runs.size() > 1) {
        refineAdd(3 - runs[0].kind, runs[1].t1, runs[1].t2, nullptr, n);
        done[0] = done[1] = true;
    }
    if (!runs.empty() && runs.back().index == n && runs.size() >= 2) {
        const size_t j = runs.size() - 2;
        refineAdd(3 - runs.back().kind, runs[j].t1, runs[j].t2, nullptr, n);
        done[j] = done.back() = true;
    } else {
        auto nearEnd = [](int k, double x1, double x2, int nn) { return (k == 1 ? x1 : x2) > 1 - 2.0 / nn; };
        if (!refineAdd(1, 1, 1, nearEnd, n)) refineAdd(2, 1, 1, nearEnd, n);
    }
    for (size_t j = 0; j < runs.size(); ++j)
        if (!done[j]) refineAdd(3 - coneKind(j), runs[j].t1, runs[j].t2, nullptr, n);
    ends.add(1, 1);

    trace.line("cone_ends:  u         w        t1        t2\n");
    const int k = int(ends.uw.size());
    if (s) kx_Redim(&s->breakOffsets, 2, 0, k - 1, 1, 2);
    for (int j = 0; j < k; ++j) {
        const double cu = ends.uw[size_t(j)].first, cw = ends.uw[size_t(j)].second;
        if (s) {
            kx::A2(&s->breakOffsets, j, 1) = cu;
            kx::A2(&s->breakOffsets, j, 2) = cw;
        }
        trace.line("    %3d  %9.6f %9.6f %9.6f %9.6f\n", j, cu, cw, cu + cw, cu - cw);
    }
    return 0;
}

// The surface at any (u, v) while its table is built, from the rulings
// of this evaluation: each u is reached from the ruling below it by one
// marching step, and beyond 0..1 the end rulings are extended linearly.
// 0, 154 when no rulings of the current divisions are kept, or a support
// error.
int fromRulings(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    SurfaceExt *s = surfExt(o);
    int ud = 0, us = 0, vd = 0, vs = 0;
    if (!s || s->offsets.nDim != 1 || !kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, nullptr) ||
        s->offsets.upper[0] != ud * us || ud * us < 16)
        return KX_ERR_DEVSURF_TOO_FEW_U_DIVISIONS;
    const int n = s->offsets.upper[0];
    kx_OBJ curve[2] = {nullptr, nullptr};
    double bead[2] = {0.5, 0.5};
    Pair c;
    if (const int rc = curvesOf(o, curve, bead, &c)) return rc;
    auto ruling = [&](int i, double *a, double *b) {
        const double w = kx::A1(&s->offsets, i);
        *a = double(i) / n + w;
        *b = double(i) / n - w;
    };
    for (int i = u->lower[0]; i <= u->upper[0]; ++i) {
        const double x = kx::A1(u, i);
        double t[2];
        if (x < 0 || x > 1) {
            // Linear in u through the two end rulings.
            const int e = x < 0 ? 0 : n, f = x < 0 ? 1 : n - 1;
            double ea, eb, fa, fb;
            ruling(e, &ea, &eb);
            ruling(f, &fa, &fb);
            const double k = (x - double(e) / n) * n * (e == 0 ? -1 : 1);
            t[0] = ea + k * (ea - fa);
            t[1] = eb + k * (eb - fb);
        } else {
            const int b = std::min(n - 1, int(std::floor(x * n)));
            double a0, b0;
            ruling(b, &a0, &b0);
            const double e = 2 * (x - double(b) / n);
            if (e == 0) {
                t[0] = a0;
                t[1] = b0;
            } else {
                nextRuling(c, a0, b0, e, &t[0], &t[1]);
            }
        }
        double p[2][3];
        if (const int rc = curvePoints(o, curve, c, t, p)) return rc;
        storeRow(v, p[0], p[1], out, i);
    }
    return 0;
}

} // namespace

extern "C" {

double kx_DevSurfResidual(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                          const s_Array *table2, double t1, double t2) {
    double p1[3], d1[3], p2[3], d2[3];
    kx_HermiteTablePoint(list1, table1, 0, t1, p1, d1, nullptr);
    kx_HermiteTablePoint(list2, table2, 0, t2, p2, d2, nullptr);
    const double r[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double x[3];
    kxm::cross3(d1, d2, x);
    const double den =
        std::sqrt(kxm::dot3(r, r)) * std::sqrt(kxm::dot3(d1, d1)) * std::sqrt(kxm::dot3(d2, d2));
    if (den == 0) return 0;
    return kxm::dot3(r, x) / den;
}

namespace {

// The public curve tables as the working pair; false when one is missing.
bool pairOf(const s_Array *list1, const s_Array *table1, const s_Array *list2, const s_Array *table2,
            Pair *c) {
    if (!list1 || !table1 || !list2 || !table2 || list1->nDim != 1 || list2->nDim != 1) return false;
    kx::CopyReals(c->list[0].get(), list1);
    kx::CopyReals(c->table[0].get(), table1);
    kx::CopyReals(c->list[1].get(), list2);
    kx::CopyReals(c->table[1].get(), table2);
    return true;
}

} // namespace

void kx_DevSurfEvalPair(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                        const s_Array *table2, double t1, double t2, int derivs, double p1[3], double d1[3],
                        double p2[3], double d2[3]) {
    double e1[3], e2[3];
    kx_HermiteTablePoint(list1, table1, 0, t1, p1, derivs && d1 ? d1 : e1, nullptr);
    kx_HermiteTablePoint(list2, table2, 0, t2, p2, derivs && d2 ? d2 : e2, nullptr);
}

void kx_DevSurfStartRuling(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                           const s_Array *table2, double *t1, double *t2) {
    Pair c;
    if (!t1 || !t2 || !pairOf(list1, table1, list2, table2, &c)) return;
    startRuling(c, t1, t2);
}

void kx_DevSurfNextRuling(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                          const s_Array *table2, int n, int bisections, double t1p, double t2p, double e,
                          int index, double *t1, double *t2) {
    (void)n;
    (void)index;
    Pair c;
    if (!t1 || !t2 || !pairOf(list1, table1, list2, table2, &c)) return;
    nextRuling(c, t1p, t2p, e, t1, t2, std::max(bisections, 0));
}

void kx_DevSurfStoreRuling(FILE *trace, int i, double t1, double t2, const s_Array *v, const double p1[3],
                           const double p2[3], s_Array *out, s_Array *t1s, s_Array *t2s) {
    if (t1s && t1s->nDim == 1 && i >= t1s->lower[0] && i <= t1s->upper[0]) kx::A1(t1s, i) = t1;
    if (t2s && t2s->nDim == 1 && i >= t2s->lower[0] && i <= t2s->upper[0]) kx::A1(t2s, i) = t2;
    if (trace) std::fprintf(trace, "%3d %8.5f %8.5f\n", i, t1, t2);
    if (v && out && p1 && p2 && out->nDim == 3 && i >= out->lower[0] && i <= out->upper[0] &&
        out->lower[1] <= v->lower[0] && out->upper[1] >= v->upper[0] && out->lower[2] <= 1 &&
        out->upper[2] >= 3)
        storeRow(v, p1, p2, out, i);
}

int kx_DevSurfRefineConeEnd(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                            const s_Array *table2, int kind, double *t1, double *t2) {
    Pair c;
    if (!t1 || !t2 || (kind != 1 && kind != 2) || !pairOf(list1, table1, list2, table2, &c)) return 0;
    return refineConeEnd(c, kind, t1, t2) ? 1 : 0;
}

int kx_DevSurfAddConeEnd(s_Array *coneEnds, double t1, double t2, double spacing) {
    if (!coneEnds) return 0;
    ConeEnds ends;
    if (coneEnds->nDim == 2) {
        if (coneEnds->lower[0] != 0 || coneEnds->lower[1] > 1 || coneEnds->upper[1] < 2) return 0;
        for (int k = 0; k <= coneEnds->upper[0]; ++k)
            ends.uw.emplace_back(kx::A2(coneEnds, k, 1), kx::A2(coneEnds, k, 2));
    } else if (coneEnds->nDim != 0) {
        return 0;
    }
    if (!ends.add(t1, t2, spacing)) return 0;
    if (kx_Redim(coneEnds, 2, 0, int(ends.uw.size()) - 1, 1, 2) != 0) return 0;
    for (size_t k = 0; k < ends.uw.size(); ++k) {
        kx::A2(coneEnds, int(k), 1) = ends.uw[k].first;
        kx::A2(coneEnds, int(k), 2) = ends.uw[k].second;
    }
    return 1;
}

int kx_EvalDevSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    int n = 0;
    if (tableGrid(u, &n)) {
        const int rc = construct(o, u, v, n, out);
        if (rc && beingEvaluated(o) && kx_GetObjectError(o) != rc) kx_SetObjectError(o, rc);
        return rc == 0;
    }
    if (beingEvaluated(o)) {
        // The table builder's own samples between the rulings.
        const int rc = fromRulings(o, u, v, out);
        if (rc && kx_GetObjectError(o) != rc) kx_SetObjectError(o, rc);
        return rc == 0;
    }
    return kx_SurfaceFromHermiteTable(o, u, v, 0, out);
}

} // extern "C"
