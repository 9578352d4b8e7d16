// Powell's direction-set method with Brent line minimisation, and the
// Nelder-Mead downhill simplex.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/minimise.h"
#include "kxkernel/sda.h"
#include "math/linear_solvers_util.h"
#include "math/small_vectors.h"

using kx::A1;
using kx::A2;

namespace {

using kxm::withSign;

// ---- Direction set ----

enum { kLineOk = 0, kLineEvalFailed = 30, kLineNoBracket = 31 };

// The current line: objective, origin, direction and the evaluation count.
struct LineState {
    kx_ObjectiveFn f = nullptr;
    int n = 0;
    const s_Array *p = nullptr;
    std::vector<double> xit; // 1-based
    kx::ScopedArray trial;
    long count = 0;
};

// Evaluates f at p + x xit into v; false when the objective fails (v then
// untouched).
bool lineEval(LineState &L, double x, double &v) {
    for (int j = 1; j <= L.n; ++j) A1(L.trial.get(), j) = A1(L.p, j) + x * L.xit[size_t(j)];
    double value = v;
    ++L.count;
    if (!L.f(L.trial.get(), &value)) return false;
    v = value;
    return true;
}

double evalAt(LineState &L, const s_Array *x, bool &ok) {
    double v = HUGE_VAL;
    ++L.count;
    ok = L.f(const_cast<s_Array *>(x), &v) != 0;
    return v;
}

// Evaluates the line at u; where the objective fails there (a fence: a
// region it cannot be evaluated in), the step from the evaluated point
// `from` is halved until it can be, so that the search keeps to the side it
// came from. False when the step has shrunk to nothing: the fence lies at
// `from` along this line.
bool probe(LineState &L, double from, double &u, double &fu) {
    double scale = 0.0, size = 1.0;
    for (int j = 1; j <= L.n; ++j) {
        scale = std::max(scale, std::fabs(L.xit[size_t(j)]));
        size = std::max(size, std::fabs(A1(L.p, j) + from * L.xit[size_t(j)]));
    }
    for (int halving = 0; halving <= 64; ++halving) {
        if (halving > 0 && std::fabs(u - from) * scale <= 1e-10 * size) return false;
        if (lineEval(L, u, fu)) return true;
        u = from + 0.5 * (u - from);
    }
    return false;
}

// Brackets a minimum of the line from a = 0 and b = 0.5. A trial point that
// cannot be evaluated is drawn back towards the last point that could; when
// nothing can be evaluated beyond the lowest point c found so far, the
// fence is the line's minimum and kLineAtFence comes back with c.
enum { kLineAtFence = -1 };
int bracket(LineState &L, double start, double &ax, double &bx, double &cx, double &fa, double &fb, double &fc) {
    const double gold = 1.618034, glimit = 100.0, tiny = 1e-20;
    ax = 0.0;
    bx = 0.5;
    fa = start;
    lineEval(L, ax, fa); // status ignored
    if (!probe(L, ax, bx, fb)) {
        // Fenced just past the start: the other way along the line.
        bx = -0.5;
        if (!probe(L, ax, bx, fb)) return kLineEvalFailed;
    }
    if (fb > fa) {
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + gold * (bx - ax);
    auto atFence = [&] {
        cx = bx;
        fc = fb;
        return kLineAtFence;
    };
    if (!probe(L, bx, cx, fc)) return atFence();
    int steps = 0;
    while (fb > fc) {
        if (++steps > 100) return kLineNoBracket;
        const double r = (bx - ax) * (fb - fc);
        const double q = (bx - cx) * (fb - fa);
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * withSign(std::max(std::fabs(q - r), tiny), q - r));
        const double ulim = bx + glimit * (cx - bx);
        double fu = fc;
        // c is the lowest point so far: a fence right beyond it ends the
        // search there.
        auto fenced = [&] {
            bx = cx;
            fb = fc;
            return kLineAtFence;
        };
        if ((bx - u) * (u - cx) > 0.0) {
            if (!probe(L, cx, u, fu)) return fenced();
            if (fu < fc) {
                ax = bx;
                bx = u;
                fa = fb;
                fb = fu;
                return kLineOk;
            }
            if (fu > fb) {
                cx = u;
                fc = fu;
                return kLineOk;
            }
            u = cx + gold * (cx - bx);
            if (!probe(L, cx, u, fu)) return fenced();
        } else if ((cx - u) * (u - ulim) > 0.0) {
            if (!probe(L, cx, u, fu)) return fenced();
            if (fu < fc) {
                bx = cx;
                cx = u;
                u = cx + gold * (cx - bx);
                fb = fc;
                fc = fu;
                if (!probe(L, cx, u, fu)) return fenced();
            }
        } else if ((u - ulim) * (ulim - cx) >= 0.0) {
            u = ulim;
            if (!probe(L, cx, u, fu)) return fenced();
        } else {
            u = cx + gold * (cx - bx);
            if (!probe(L, cx, u, fu)) return fenced();
        }
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    return kLineOk;
}

// Brent's minimisation in the bracket. A trial point that cannot be
// evaluated bounds the interval on its side (the minimum lies between it
// and the points that could be) and the next step is a golden one.
int brent(LineState &L, double ax, double bx, double cx, double tol, double &xmin, double &fmin) {
    const double cgold = 0.3819660, zeps = 1e-10;
    double a = std::min(ax, cx), b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = HUGE_VAL;
    bool found = lineEval(L, x, fx);
    double fw = fx, fv = fx, fu = fx;
    double d = 0.0, e = 0.0;
    for (int iter = 1; iter <= 100; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + zeps, tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
                e = x >= xm ? a - x : b - x;
                d = cgold * e;
            } else {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = withSign(tol1, xm - x);
            }
        } else {
            e = x >= xm ? a - x : b - x;
            d = cgold * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + withSign(tol1, d);
        if (!lineEval(L, u, fu)) {
            if (u < x) a = u;
            else b = u;
            d = e = 0.0;
            continue;
        }
        if (fu <= fx) {
            found = true;
            if (u >= x) a = x;
            else b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x) a = u;
            else b = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    xmin = x;
    fmin = fx;
    return found ? kLineOk : kLineEvalFailed;
}

// Minimises along xit from p; on success p moves to the minimum, xit is
// scaled by the step and fret lowered. On failure p and fret stay.
int lineMinimise(LineState &L, s_Array *p, std::vector<double> &xit, double &fret) {
    L.p = p;
    L.xit = xit;
    double ax, bx, cx, fa, fb, fc;
    int status = bracket(L, fret, ax, bx, cx, fa, fb, fc);
    if (status == kLineNoBracket || status == kLineEvalFailed) return status;
    double xmin = bx, fmin = fb;
    if (status != kLineAtFence) {
        status = brent(L, ax, bx, cx, 2e-4, xmin, fmin);
        if (status != kLineOk) return status;
    }
    for (int j = 1; j <= L.n; ++j) {
        xit[size_t(j)] *= xmin;
        A1(p, j) += xit[size_t(j)];
    }
    fret = fmin;
    return kLineOk;
}

bool cancelled(s_SolveControl *c, double before, double now, int mayCancel) {
    if (!c || !c->progress) return false;
    return c->progress(before, now, c->user, mayCancel, c) != 0 && mayCancel == 1;
}

// ---- Downhill simplex ----

struct SimplexRun {
    kx_ObjectiveFn f;
    int n;
    double failValue;
    long count = 0;
    kx::ScopedArray trial;
    std::vector<double> best; // best point ever evaluated (1-based)
    double bestValue;
    bool haveBest = false; // a point was evaluated
};

// A point that cannot be evaluated takes the failure value in the simplex,
// but is never taken for the best point: the failure value may lie below
// every value the objective gives.
void noteBest(SimplexRun &S, const std::vector<double> &pt, double v) {
    if (!S.haveBest || v < S.bestValue) {
        S.bestValue = v;
        S.best = pt;
        S.haveBest = true;
    }
}

double simplexEval(SimplexRun &S, const std::vector<double> &pt, bool *ok = nullptr) {
    for (int j = 1; j <= S.n; ++j) A1(S.trial.get(), j) = pt[size_t(j)];
    double v = S.failValue;
    ++S.count;
    const bool good = S.f(S.trial.get(), &v) != 0;
    if (!good)
        v = S.failValue;
    else
        noteBest(S, pt, v);
    if (ok) *ok = good;
    return v;
}

// Whether a step of length `step` from pt is lost in pt's rounding.
bool negligibleStep(const std::vector<double> &pt, double step) {
    double size = 1.0;
    for (size_t j = 1; j < pt.size(); ++j) size = std::max(size, std::fabs(pt[j]));
    return std::fabs(step) <= 1e-10 * size;
}

} // namespace

extern "C" {

int kx_DirectionSet(kx_ObjectiveFn f, s_Array *p, s_Array *xi, double ftol, int *evaluations, double *value,
                    void *, s_SolveControl *control) {
    const int n = kx_UBound(p, 1);
    LineState L;
    L.f = f;
    L.n = n;
    if (!kxm::ensure1(L.trial.get(), n)) return kx_DIRSET_ITERATIONS;
    kx::ScopedArray pt, ptt, snapP, snapXi;
    if (!kxm::ensure1(pt.get(), n) || !kxm::ensure1(ptt.get(), n) || !kxm::ensure1(snapP.get(), n) ||
        !kxm::ensure2(snapXi.get(), n, n))
        return kx_DIRSET_ITERATIONS;
    for (int j = 1; j <= n; ++j) {
        A1(snapP.get(), j) = A1(p, j);
        for (int i = 1; i <= n; ++i) A2(snapXi.get(), j, i) = A2(xi, j, i);
    }
    bool ok;
    double fret = evalAt(L, p, ok);
    for (int j = 1; j <= n; ++j) A1(pt.get(), j) = A1(p, j);
    std::vector<double> xit(size_t(n) + 1);
    const long limit = 100L * n;
    int result = kx_DIRSET_CONVERGED;
    for (long pass = 1;; ++pass) {
        const double fp = fret;
        double del = 0.0;
        int ibig = 0;
        bool lastOk = false;
        double lastBefore = fret;
        bool stop = false;
        for (int i = 1; i <= n && !stop; ++i) {
            for (int j = 1; j <= n; ++j) xit[size_t(j)] = A2(xi, j, i);
            const double fbefore = fret;
            lastOk = lineMinimise(L, p, xit, fret) == kLineOk;
            lastBefore = fbefore;
            if (!lastOk) continue;
            if (std::fabs(fbefore - fret) > del) {
                del = std::fabs(fbefore - fret);
                ibig = i;
                for (int j = 1; j <= n; ++j) {
                    A1(snapP.get(), j) = A1(p, j);
                    A2(snapXi.get(), j, i) = xit[size_t(j)];
                }
            }
            if (cancelled(control, fbefore, fret, 1)) stop = true;
        }
        if (!stop && lastOk && cancelled(control, lastBefore, fret, 1)) stop = true;
        if (stop) {
            for (int j = 1; j <= n; ++j) {
                A1(p, j) = A1(snapP.get(), j);
                for (int i = 1; i <= n; ++i) A2(xi, j, i) = A2(snapXi.get(), j, i);
            }
            fret = evalAt(L, p, ok);
            result = kx_DIRSET_CANCELLED;
            break;
        }
        if (std::fabs(fp - fret) <= ftol) {
            result = kx_DIRSET_CONVERGED;
            break;
        }
        if (pass >= limit) {
            result = kx_DIRSET_ITERATIONS;
            break;
        }
        for (int j = 1; j <= n; ++j) {
            A1(ptt.get(), j) = 2.0 * A1(p, j) - A1(pt.get(), j);
            xit[size_t(j)] = A1(p, j) - A1(pt.get(), j);
            A1(pt.get(), j) = A1(p, j);
        }
        const double fptt = evalAt(L, ptt.get(), ok);
        if (ok && fptt < fp) {
            const double a = fp - fret - del, b = fp - fptt;
            const double t = 2.0 * (fp - 2.0 * fret + fptt) * a * a - del * b * b;
            if (t < 0.0 && lineMinimise(L, p, xit, fret) == kLineOk && ibig >= 1)
                for (int j = 1; j <= n; ++j) A2(xi, j, ibig) = xit[size_t(j)];
        }
    }
    if (evaluations) *evaluations = int(std::min<long>(L.count, 2147483647L));
    if (value) *value = fret;
    return result;
}

int kx_Simplex(kx_ObjectiveFn f, const s_Array *scales, double ftol, double failValue, s_Array *x,
               int *evaluations, double *value, s_SolveControl *control) {
    const int n = kx_UBound(x, 1);
    const int npts = n + 1;
    SimplexRun S{f, n, failValue, 0, kx::ScopedArray(), {}, failValue};
    if (n < 1 || !kxm::ensure1(S.trial.get(), n)) return kx_SIMPLEX_NO_POINT;
    std::vector<double> start(size_t(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) start[size_t(j)] = A1(x, j);
    S.best = start;
    if (value) *value = failValue;
    auto scale = [&](int i) { return scales ? A1(scales, i) : 1.0; };

    // Vertices 1..n+1 (1-based), each a 1-based point.
    std::vector<std::vector<double>> P(size_t(npts) + 1, start);
    std::vector<double> y(size_t(npts) + 1, failValue);
    double lvol0 = 0.0;
    for (int i = 1; i <= n; ++i) {
        P[size_t(i)][size_t(i)] += scale(i);
        lvol0 += std::log10(std::fabs(scale(i)) / i);
    }
    double lvol = lvol0;
    bool anyOk = false;
    double out = failValue;
    // bad[i]: vertex i holds the failure value, not a value of the objective.
    std::vector<char> bad(size_t(npts) + 1, 0);
    auto noteVertex = [&](int i, bool ok) {
        const double v = y[size_t(i)];
        bad[size_t(i)] = !ok;
        if (!ok) return;
        if (!anyOk || v < out) {
            if (control && control->progress) control->progress(out, v, control->user, 0, control);
            out = v;
        }
        anyOk = true;
    };
    for (int i = 1; i <= npts; ++i) {
        bool ok;
        y[size_t(i)] = simplexEval(S, P[size_t(i)], &ok);
        noteVertex(i, ok);
    }
    // A vertex beyond a fence (a region the objective cannot be evaluated
    // in) is drawn back along its axis towards the start until it can be
    // evaluated, else tried on the other side: a simplex with vertices that
    // cannot be evaluated only shrinks onto its start, which is no minimum.
    if (!bad[size_t(npts)])
        for (int i = 1; i <= n; ++i) {
            if (!bad[size_t(i)]) continue;
            for (double side : {1.0, -1.0}) {
                double step = side * scale(i);
                if (side > 0) step *= 0.5; // the full step failed already
                bool ok = false;
                while (!negligibleStep(start, step)) {
                    P[size_t(i)][size_t(i)] = start[size_t(i)] + step;
                    y[size_t(i)] = simplexEval(S, P[size_t(i)], &ok);
                    if (ok) break;
                    step *= 0.5;
                }
                if (ok) {
                    noteVertex(i, true);
                    lvol += std::log10(std::fabs(step / scale(i)));
                    break;
                }
                P[size_t(i)][size_t(i)] = start[size_t(i)] + scale(i);
                y[size_t(i)] = failValue;
            }
        }
    if (value) *value = out;
    int result;
    if (!anyOk) {
        result = kx_SIMPLEX_NO_POINT;
    } else {
        std::vector<double> psum(size_t(n) + 1, 0.0);
        auto getPsum = [&] {
            for (int j = 1; j <= n; ++j) {
                double s = 0.0;
                for (int i = 1; i <= npts; ++i) s += P[size_t(i)][size_t(j)];
                psum[size_t(j)] = s;
            }
        };
        getPsum();
        std::vector<std::vector<double>> savedP;
        std::vector<double> savedY;
        SDAF vals{0, nullptr};
        SDAI idx{0, nullptr};
        // Moves the highest vertex through the face opposite by factor k. A
        // reflection that lands where the objective cannot be evaluated is
        // shortened towards the face until it can be.
        auto tryMove = [&](int ihi, double k) {
            std::vector<double> ptry(size_t(n) + 1, 0.0);
            bool ok = false;
            double ytry = failValue;
            for (;;) {
                const double fac1 = (1.0 - k) / n, fac2 = fac1 - k;
                double reach = 0.0;
                for (int j = 1; j <= n; ++j) {
                    ptry[size_t(j)] = psum[size_t(j)] * fac1 - P[size_t(ihi)][size_t(j)] * fac2;
                    reach = std::max(reach, std::fabs(ptry[size_t(j)] - psum[size_t(j)] * (1.0 / n) +
                                                      P[size_t(ihi)][size_t(j)] * (1.0 / n)));
                }
                ytry = simplexEval(S, ptry, &ok);
                if (ok || k >= 0.0) break;
                k *= 0.5;
                if (negligibleStep(ptry, reach * 0.5)) break;
            }
            if (ytry < y[size_t(ihi)]) {
                y[size_t(ihi)] = ytry;
                bad[size_t(ihi)] = !ok;
                for (int j = 1; j <= n; ++j) psum[size_t(j)] += ptry[size_t(j)] - P[size_t(ihi)][size_t(j)];
                P[size_t(ihi)] = ptry;
                lvol += std::log10(std::fabs(k));
            }
            return ytry;
        };
        for (;;) {
            kx_RedimSDAF(&vals, npts);
            for (int i = 1; i <= npts; ++i) vals.data[i - 1] = y[size_t(i)];
            kx_HeapSortSDAFIndex(&vals, &idx);
            const int ilo = idx.data[0];
            const int ihi = idx.data[npts - 1];
            const int inhi = npts >= 2 ? idx.data[npts - 2] : ihi;
            const bool allEvaluated = std::none_of(bad.begin() + 1, bad.end(), [](char b) { return b != 0; });
            if (allEvaluated && std::fabs(y[size_t(ihi)] - y[size_t(ilo)]) < ftol && lvol < lvol0 - n) {
                result = kx_SIMPLEX_CONVERGED;
                break;
            }
            if (S.count > 100L * npts) {
                result = kx_SIMPLEX_EVALUATIONS;
                break;
            }
            const double ylo = y[size_t(ilo)];
            double ytry = tryMove(ihi, -1.0);
            if (cancelled(control, ylo, ytry, 1)) {
                // After a trial above the lowest value, the lowest vertex of
                // the simplex saved before the last expansion is evaluated
                // once more.
                if (ytry > ylo && !savedY.empty()) {
                    int k = 1;
                    for (int i = 2; i <= npts; ++i)
                        if (savedY[size_t(i)] < savedY[size_t(k)]) k = i;
                    simplexEval(S, savedP[size_t(k)]);
                }
                result = kx_SIMPLEX_CANCELLED;
                break;
            }
            if (ytry < ylo) {
                savedP = P;
                savedY = y;
                tryMove(ihi, 2.0);
            } else if (ytry >= y[size_t(inhi)]) {
                const double ysave = y[size_t(ihi)];
                ytry = tryMove(ihi, 0.5);
                if (ytry >= ysave) {
                    // A simplex that no longer shrinks (its vertices on the
                    // lowest one to the last digit) cannot go on.
                    bool moves = false;
                    for (int i = 1; i <= npts && !moves; ++i)
                        for (int j = 1; j <= n && !moves; ++j)
                            moves = i != ilo && 0.5 * (P[size_t(i)][size_t(j)] + P[size_t(ilo)][size_t(j)]) !=
                                                    P[size_t(ilo)][size_t(j)];
                    if (!moves) {
                        result = kx_SIMPLEX_EVALUATIONS;
                        break;
                    }
                    for (int i = 1; i <= npts; ++i) {
                        if (i == ilo) continue;
                        for (int j = 1; j <= n; ++j)
                            P[size_t(i)][size_t(j)] = 0.5 * (P[size_t(i)][size_t(j)] + P[size_t(ilo)][size_t(j)]);
                        bool ok;
                        y[size_t(i)] = simplexEval(S, P[size_t(i)], &ok);
                        bad[size_t(i)] = !ok;
                        if (control && control->progress)
                            control->progress(y[size_t(ilo)], y[size_t(i)], control->user, 0, control);
                    }
                    lvol += n * std::log10(0.5);
                    getPsum();
                }
            }
        }
        kx_RedimSDAF(&vals, 0);
        kx_RedimSDAI(&idx, 0);
    }
    for (int j = 1; j <= n; ++j) A1(x, j) = S.best[size_t(j)];
    if (value) *value = S.haveBest ? S.bestValue : failValue;
    if (evaluations) *evaluations = int(std::min<long>(S.count, 2147483647L));
    return result;
}

} // extern "C"
