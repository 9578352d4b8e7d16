// NURB approximations of curves and snakes: the lowest-order fit of a
// table within a tolerance, the breaks-respecting fit of a curve object,
// NURB curve records turned into model objects, and the breaks that the
// interior knots of a knot vector allow.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/name_sets.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "services/form_deviation.h"

namespace {

struct RArray : kx::ScopedArray {
    RArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

constexpr int kLargestCount = 256; // control points of the last trial

// The object's table rows as points [-e..N+e][1..dim]: the (u, v) table of
// a snake in (u, v) mode, else the 3-D table. e is 1 for a table extended
// by a row at each end (rows -1..N+1), 0 for one of rows 0..N only (a mesh
// snake's). 0 when none.
int tableRows(kx_OBJ o, bool uv, s_Array *pts, int *N, int *e) {
    int n = 0;
    const s_Array *T = uv ? kx_GetSnakeTable(o, &n) : kx_GetCurveTable(o, &n);
    if (!T || n < 1 || T->nDim < 1) return 0;
    const int ext = T->lower[0] <= -1 && T->upper[0] >= n + 1 ? 1 : 0;
    if (T->lower[0] > 0 || T->upper[0] < n) return 0;
    const int d = uv ? 2 : 3;
    if (kx_Redim(pts, 2, -ext, n + ext, 1, d) != 0) return 0;
    for (int i = -ext; i <= n + ext; ++i)
        for (int c = 1; c <= d; ++c)
            kx::A2(pts, i, c) = kx::A3(T, i, 0, c);
    *N = n;
    *e = ext;
    return 1;
}

// The evaluator that the piece fit resamples through.
struct CurveEval {
    kx_OBJ o;
    bool uv;
};

int evalPoints(void *user, const s_Array *params, s_Array *points) {
    const auto *ce = static_cast<const CurveEval *>(user);
    RArray out;
    int ok;
    if (ce->uv) {
        kx_OBJ host = nullptr;
        ok = kx_SnakeLevel0(ce->o, params, 0, &host, &out);
    } else {
        ok = kx_CurveLevel0(ce->o, params, 0, &out);
    }
    if (!ok) return 1;
    const int d = ce->uv ? 2 : 3;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        for (int c = 1; c <= d; ++c)
            kx::A2(points, i, c) = kx::A2(&out, i, c);
    return 0;
}

std::string real(double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 20);
    return std::string(buf, r.ptr);
}

// A letter prefix (A..Z, then AA, AB, ... up to ZZZ) such that neither it
// nor any of prefix1..prefix(last) names an object of the model; empty when
// none fits. Prefixes whose own name is taken are passed over through the
// model's memo of taken codes, so a run of curves made one after another
// does not look at every earlier prefix again.
std::string uniquePrefix(kx_MODEL m, int last) {
    constexpr unsigned long kPrefixes = 26ul + 676ul + 17576ul;
    for (unsigned long k = 0;; ++k) {
        k = kxi::firstFreeLetterCode(m, std::string(), k, kPrefixes);
        if (k >= kPrefixes) return {};
        char p[8];
        kx_NameString(unsigned(k), p);
        if (kx_IsNameSetUnique(m, p, 1, last, nullptr, 2)) return p;
    }
}

// The object's own evaluator for the length of a measure, not the
// interpolation of its table.
struct AccurateEval {
    kx_OBJ o;
    bool added = false;
    explicit AccurateEval(kx_OBJ obj) : o(obj) {
        if (kx_NeedsAccurateEval(o)) return;
        SDAH l{1, &o};
        kx_AddModelAccObjs(kx_GetObjectModel(o), &l);
        added = true;
    }
    ~AccurateEval() {
        if (!added) return;
        SDAH l{1, &o};
        kx_RemoveModelAccObjs(kx_GetObjectModel(o), &l);
    }
    AccurateEval(const AccurateEval &) = delete;
    AccurateEval &operator=(const AccurateEval &) = delete;
};

// Largest distance of a form from its curve (or snake in (u, v)) where a
// user looks: four steps in every interval of the table, both sides of
// every break and the middle of every knot span of the form. out:
// {distance, parameter}; rms (may be null) the RMS distance there. 1, or 0
// when either cannot be evaluated.
int measureCurveForm(kx_OBJ o, bool uv, const NURBCurve &f, double out[2], double *rms) {
    out[0] = out[1] = 0.0;
    if (rms) *rms = 0.0;
    int N = 0;
    const s_Array *T = uv ? kx_GetSnakeTable(o, &N) : kx_GetCurveTable(o, &N);
    if (!T || N < 1 || f.nv < 1 || f.order < 1) return 0;
    const int d = uv ? 2 : 3;
    if (f.dim < d) return 0;
    std::vector<double> t;
    for (int i = 0; i <= 4 * N; ++i)
        t.push_back(double(i) / (4 * N));
    const int nb = uv ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
    for (int i = 1; i <= nb; ++i)
        if (const s_Break *b = uv ? kx_GetSnakeBreak(o, -1, i) : kx_GetCurveBreak(o, -1, i))
            for (double s : {-1e-7, 1e-7})
                t.push_back(std::clamp(b->t + s, 0.0, 1.0));
    const int lo = f.knots.lower[0];
    const double a = kx::A1(&f.knots, lo + f.order - 1), b = kx::A1(&f.knots, lo + f.nv);
    if (!(b > a)) return 0;
    // A span shorter than the floor of the breaks (1e-8) carries a piece
    // squeezed into it, judged by its ends.
    for (int i = f.order - 1; i < f.nv; ++i) {
        const double k0 = kx::A1(&f.knots, lo + i), k1 = kx::A1(&f.knots, lo + i + 1);
        if (k1 - k0 > 1e-8 * (b - a)) t.push_back(std::clamp((0.5 * (k0 + k1) - a) / (b - a), 0.0, 1.0));
    }
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    const int n = int(t.size()) - 1;
    RArray P, FP, R, F;
    kx_Redim(&P, 1, 0, n);
    kx_Redim(&FP, 1, 0, n);
    for (int i = 0; i <= n; ++i) {
        kx::A1(&P, i) = t[size_t(i)];
        kx::A1(&FP, i) = a + t[size_t(i)] * (b - a);
    }
    {
        AccurateEval accurate(o);
        kx_OBJ host = nullptr;
        if (!(uv ? kx_SnakeLevel0(o, &P, 0, &host, &R) : kx_CurveLevel0(o, &P, 0, &R))) return 0;
    }
    if (kx_Redim(&F, 3, 0, n, 0, 0, 1, f.dim) != 0 || kx_NURBCurveEval(&f, &FP, 0, &F, nullptr) != 0)
        return 0;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        double d2 = 0;
        for (int c = 1; c <= d; ++c) {
            const double e = kx::A2(&R, i, c) - kx::A3(&F, i, 0, c);
            d2 += e * e;
        }
        sum += d2;
        const double dist = std::sqrt(d2);
        if (!(dist <= out[0])) {
            out[0] = std::isfinite(dist) ? dist : HUGE_VAL;
            out[1] = t[size_t(i)];
        }
    }
    if (rms) *rms = std::sqrt(sum / (n + 1));
    return 1;
}

// The chords of the curve through its own points at eight steps in every
// interval of its table and on both sides of every break: an order-2 form,
// the last resort where no smooth form meets the tolerance (a snake over a
// mesh, a piece squeezed into a parameter too small for a break). 1, or 0
// when the curve cannot be evaluated.
int chordForm(kx_OBJ o, bool uv, NURBCurve *form) {
    int N = 0;
    const s_Array *T = uv ? kx_GetSnakeTable(o, &N) : kx_GetCurveTable(o, &N);
    if (!T || N < 1) return 0;
    // A hair inside each end as well: a piece squeezed into a parameter
    // below the floor of the breaks (1e-8) lies between the end and it.
    std::vector<double> t = {1e-12, 1 - 1e-12};
    for (int i = 0; i <= 8 * N; ++i)
        t.push_back(double(i) / (8 * N));
    const int nb = uv ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
    for (int i = 1; i <= nb; ++i)
        if (const s_Break *b = uv ? kx_GetSnakeBreak(o, -1, i) : kx_GetCurveBreak(o, -1, i))
            for (double s : {-1e-9, 1e-9})
                t.push_back(std::clamp(b->t + s, 0.0, 1.0));
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    const int n = int(t.size());
    RArray P, R;
    kx_Redim(&P, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&P, i) = t[size_t(i)];
    {
        AccurateEval accurate(o);
        kx_OBJ host = nullptr;
        if (!(uv ? kx_SnakeLevel0(o, &P, 0, &host, &R) : kx_CurveLevel0(o, &P, 0, &R))) return 0;
    }
    const int d = uv ? 2 : 3;
    kx_DeallocateNURBCurve(form);
    kx_InitNURBCurve(form, 2, n, d);
    kx::A1(&form->knots, 1) = t.front();
    for (int i = 0; i < n; ++i)
        kx::A1(&form->knots, i + 2) = t[size_t(i)];
    kx::A1(&form->knots, n + 2) = t.back();
    for (int i = 0; i < n; ++i) {
        for (int c = 1; c <= d; ++c)
            kx::A2(&form->ctrlPts, i + 1, c) = kx::A2(&R, i, c);
        kx::A1(&form->weights, i + 1) = 1.0;
    }
    form->unif_wts = 1;
    form->unif_knots = 0;
    return 1;
}

} // namespace

extern "C" {

int kx_MakeCurveNURBApprox(kx_OBJ o, double tol, int uv, NURBCurve *form, double *rms, double maxDev[2]) {
    if (rms) *rms = 0.0;
    if (!o || !form) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    try {
        if (!kx_ForceValidTable(o)) return KX_APPROX_CANNOT_EVALUATE;
        RArray pts;
        int N = 0, e = 1;
        if (!tableRows(o, uv && kx_GetObjectSubClass(o) == 'n', &pts, &N, &e)) return KX_APPROX_CANNOT_EVALUATE;
        double r = 0, dev[2] = {0, 0};
        int code = 0;
        // Order 2 with two points, order 3 with three, then order 4 with 4
        // up to 256 points; the first trial within the tolerance wins.
        const int trials[3][3] = {{2, 2, 2}, {3, 3, 3}, {4, 4, kLargestCount}};
        for (const auto &t : trials) {
            kx_DeallocateNURBCurve(form);
            kx_InitializeNURBCurve(form);
            code = kx_SeekNUBCurveFit(&pts, e, tol, t[0], t[1], t[2], 0, 0, nullptr, form, &r, dev);
            if (code == 0) break;
        }
        // Judged where a user looks, not only at the table rows it was
        // fitted to: a fit that swings between its rows or rounds a corner
        // off beyond the tolerance gives way to the fit cut at the curve's
        // breaks (knots of full multiplicity there), measured the same way;
        // the better one is kept and a miss is reported as one (246).
        const bool uvMode = uv && kx_GetObjectSubClass(o) == 'n';
        const bool made = code == 0 || code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
        if (made) {
            // The candidates in the order they are preferred: the fit of
            // the table, the fit cut at the breaks (at finer targets while
            // it misses), and the chords. The first within the tolerance
            // wins; when none is, the one of the smallest RMS distance.
            double m[2] = {0, 0}, mr = 0;
            if (!measureCurveForm(o, uvMode, *form, m, &mr)) m[0] = mr = HUGE_VAL;
            auto consider = [&](NURBCurve &cand) {
                double cm[2] = {0, 0}, cr = 0;
                const bool better =
                    measureCurveForm(o, uvMode, cand, cm, &cr) && (cm[0] <= tol || (m[0] > tol && cr < mr));
                if (better) {
                    kx_DeallocateNURBCurve(form);
                    *form = cand;
                    kx_InitializeNURBCurve(&cand);
                    m[0] = cm[0];
                    m[1] = cm[1];
                    mr = cr;
                }
                kx_DeallocateNURBCurve(&cand);
            };
            // Cut at the breaks: worth it where there are breaks, or where the
            // table fit met the tolerance at its rows and strays between
            // them; a curve without breaks whose table no count could fit
            // gains nothing from it but time.
            const int breaks = uvMode ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
            const bool cut = breaks > 0 || code == 0;
            for (double target = tol / 2; cut && m[0] > tol && target > tol / 200; target /= 8) {
                NURBCurve pieces;
                kx_InitializeNURBCurve(&pieces);
                double pr = 0, pd[2] = {0, 0};
                int pc;
                {
                    AccurateEval accurate(o);
                    pc = kx_SeekNUBCurveFitX(o, uvMode ? 1 : 0, target, 4, 4, kLargestCount, 0, 0, nullptr,
                                             &pieces, &pr, pd);
                }
                if (pc == 0 || pc == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET)
                    consider(pieces);
                else
                    kx_DeallocateNURBCurve(&pieces);
                if (pc != 0) break; // its own limits reached: a finer target gains nothing
            }
            if (m[0] > tol) {
                NURBCurve chords;
                kx_InitializeNURBCurve(&chords);
                if (chordForm(o, uvMode, &chords))
                    consider(chords);
                else
                    kx_DeallocateNURBCurve(&chords);
            }
            code = m[0] > tol ? KX_ERR_SPECIFIED_TOLERANCE_NOT_MET : 0;
            r = std::isfinite(mr) ? mr : r;
            dev[0] = m[0];
            dev[1] = m[1];
        }
        if (rms) *rms = r;
        if (maxDev) {
            maxDev[0] = dev[0];
            maxDev[1] = dev[1];
        }
        return code;
    } catch (...) {
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    }
}

int kx_SeekNUBCurveFitX(kx_OBJ o, int uvFlag, double tol, int ko, int nvstart, int nvlim, int goOn,
                        int uniform, const s_Array *knots, NURBCurve *curve, double *rms, double *dev) {
    if (!o || !curve) return KX_ERR_PROGRAM_MATH;
    const char sc = kx_GetObjectSubClass(o);
    if (sc != 'c' && sc != 'l' && sc != 'n') return KX_ERR_PROGRAM_MATH;
    try {
        const bool uv = sc == 'n' && uvFlag;
        const int d = uv ? 2 : 3;
        int N = 0;
        if (!kx_CurvDivn(o, 1, &N) || N < 1 || !kx_ForceValidTable(o)) return KX_ERR_SUPPORT_IN_ERROR;
        RArray pts;
        int n = 0, e = 1;
        if (!tableRows(o, uv, &pts, &n, &e) || e != 1) return KX_ERR_SUPPORT_IN_ERROR;
        const int nb = uv ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
        std::vector<double> bt, bv;
        std::vector<int> bo;
        for (int i = 1; i <= nb; ++i) {
            const s_Break *b = uv ? kx_GetSnakeBreak(o, -1, i) : kx_GetCurveBreak(o, -1, i);
            if (!b) continue;
            bt.push_back(b->t);
            bo.push_back(b->order);
            for (int c = 0; c < d; ++c)
                bv.push_back(b->value[c]);
        }
        CurveEval ce{o, uv};
        return kx_SeekNUBCurveFitPieces(evalPoints, &ce, &pts, int(bt.size()), bt.data(), bo.data(),
                                        bv.data(), tol, ko, nvstart, nvlim, goOn, uniform, knots, curve, rms,
                                        dev);
    } catch (...) {
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    }
}

int kx_MakeCvSnNUBSApprox(kx_OBJ o, int dim, NURBCurve *form) {
    if (!o || !form) return 0;
    try {
        const int D = dim == 3 ? 3 : 2;
        int N = 0;
        const s_Array *T = D == 3 ? kx_GetCurveTable(o, &N) : kx_GetSnakeTable(o, &N);
        if (!T || N < 1 || T->nDim != 3 || T->lower[0] > 0 || T->upper[0] < N || T->lower[1] > 0) return 0;
        // A table of points only (a mesh snake's, rows 0..N) gives each row
        // the tangent of the chords beside it.
        const bool tangents = T->upper[1] >= 1;
        auto tangent = [&](int r, int c) {
            if (tangents) return kx::A3(T, r, 1, c);
            const int a = r > 0 ? r - 1 : 0, b = r < N ? r + 1 : N;
            return (kx::A3(T, b, 0, c) - kx::A3(T, a, 0, c)) * N / (b - a);
        };
        const int nb = D == 3 ? kx_NumCurveBreaks(o, -1) : 0;
        const double segTol = 0.001 * kx_GetObjectSize(o);
        struct End {
            double t;
            double p[3], d[3];
            int row;          // table row, or -1 at a break
            const s_Break *b; // the break, or null
        };
        auto rowEnd = [&](int r) {
            End e{double(r) / N, {0, 0, 0}, {0, 0, 0}, r, nullptr};
            for (int c = 0; c < D; ++c) {
                e.p[c] = kx::A3(T, r, 0, c + 1);
                e.d[c] = tangent(r, c + 1);
            }
            return e;
        };
        struct Segment {
            End end;
            double b1[3], b2[3];
        };
        std::vector<Segment> segs;
        End start = rowEnd(0);
        int nextBreak = 1;
        for (;;) {
            End end;
            const s_Break *br = nextBreak <= nb ? kx_GetCurveBreak(o, -1, nextBreak) : nullptr;
            if (br) {
                end = End{br->t, {0, 0, 0}, {0, 0, 0}, -1, br};
                for (int c = 0; c < D; ++c) {
                    end.p[c] = br->value[c];
                    end.d[c] = br->left[c];
                }
            } else {
                end = rowEnd(N);
            }
            Segment seg{};
            for (;;) {
                const double h = (end.t - start.t) / 3;
                for (int c = 0; c < D; ++c) {
                    seg.b1[c] = start.p[c] + h * start.d[c];
                    seg.b2[c] = end.p[c] - h * end.d[c];
                }
                const int first = start.row >= 0 ? start.row + 1 : int(std::ceil(N * start.t));
                const int last = end.row >= 0 ? end.row - 1 : int(std::floor(N * end.t));
                double worst = 0;
                int worstRow = -1;
                for (int i = first; i <= last && end.t > start.t; ++i) {
                    const double s = (double(i) / N - start.t) / (end.t - start.t), r = 1 - s;
                    double dist2 = 0;
                    for (int c = 0; c < D; ++c) {
                        const double q = r * r * r * start.p[c] + 3 * r * r * s * seg.b1[c] +
                                         3 * r * s * s * seg.b2[c] + s * s * s * end.p[c];
                        const double e = q - kx::A3(T, i, 0, c + 1);
                        dist2 += e * e;
                    }
                    if (std::sqrt(dist2) > worst) {
                        worst = std::sqrt(dist2);
                        worstRow = i;
                    }
                }
                if (worst > segTol && worstRow >= 0) {
                    end = rowEnd(worstRow); // shorten the segment to its worst row
                    continue;
                }
                break;
            }
            seg.end = end;
            segs.push_back(seg);
            if (end.b) {
                ++nextBreak;
                start = end;
                for (int c = 0; c < D; ++c)
                    start.d[c] = end.b->right[c];
                continue;
            }
            if (end.row == N) break;
            start = end;
        }
        int breaks = 0;
        for (size_t k = 0; k + 1 < segs.size(); ++k)
            if (segs[k].end.b) ++breaks;
        const int n = 2 * int(segs.size()) + 2 + breaks;
        kx_DeallocateNURBCurve(form);
        kx_InitNURBCurve(form, 4, n, D);
        int kk = 1;
        for (int i = 0; i < 4; ++i)
            kx::A1(&form->knots, kk++) = 0.0;
        for (size_t k = 0; k + 1 < segs.size(); ++k)
            for (int r = 0; r < (segs[k].end.b ? 3 : 2); ++r)
                kx::A1(&form->knots, kk++) = segs[k].end.t;
        while (kk <= n + 4)
            kx::A1(&form->knots, kk++) = 1.0;
        int cp = 1;
        auto put = [&](const double *p) {
            for (int c = 0; c < D; ++c)
                kx::A2(&form->ctrlPts, cp, c + 1) = p[c];
            ++cp;
        };
        put(rowEnd(0).p);
        for (size_t k = 0; k < segs.size(); ++k) {
            put(segs[k].b1);
            put(segs[k].b2);
            if (k + 1 < segs.size() && segs[k].end.b) put(segs[k].end.p);
        }
        put(rowEnd(N).p);
        for (int i = 1; i <= n; ++i)
            kx::A1(&form->weights, i) = 1.0;
        form->unif_wts = 1;
        form->unif_knots = 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

int kx_GetCurveHermiteSplineAsNURB(kx_OBJ o, NURBCurve *form) {
    if (!o || !form) return 0;
    try {
        if (!kx_ForceValidTable(o)) return 0;
        int N = 0;
        if (!kx_GetCurveTable(o, &N) || N < 1) return 0;
        const s_Array *B = kx_GetCvSnBezierPoints(o, 0);
        if (!B || B->nDim != 2 || B->upper[0] < 3) return 0;
        const int s = B->upper[0] / 3;
        // A segment end is a corner where a position-only break lies on it.
        const int nb = kx_NumCurveBreaks(o, 1);
        auto corner = [&](int j) {
            const double t = kx::A2(B, 3 * j, 0);
            for (int b = 1; b <= nb; ++b) {
                const s_Break *br = kx_GetCurveBreak(o, 1, b);
                if (br && std::fabs(br->t - t) <= 1e-12) return true;
            }
            return false;
        };
        std::vector<char> isCorner(size_t(s) + 1, 0);
        int r = 0;
        for (int j = 1; j < s; ++j)
            if (corner(j)) {
                isCorner[size_t(j)] = 1;
                ++r;
            }
        const int n = 2 * s + 2 + r;
        kx_DeallocateNURBCurve(form);
        kx_InitNURBCurve(form, 4, n, 3);
        int kk = 1, cp = 1;
        auto point = [&](int row) {
            for (int c = 1; c <= 3; ++c)
                kx::A2(&form->ctrlPts, cp, c) = kx::A2(B, row, c);
            ++cp;
        };
        for (int row = 0; row <= 3 * s; ++row) {
            if (row == 0 || row == 3 * s) {
                for (int i = 0; i < 4; ++i)
                    kx::A1(&form->knots, kk++) = row == 0 ? 0.0 : 1.0;
                point(row);
            } else if (row % 3 == 0) {
                // Interior segment ends: the point is a control point only at
                // a corner, where the knot is tripled.
                const bool c = isCorner[size_t(row / 3)];
                for (int i = 0; i < (c ? 3 : 2); ++i)
                    kx::A1(&form->knots, kk++) = kx::A2(B, row, 0);
                if (c) point(row);
            } else {
                point(row);
            }
        }
        for (int i = 1; i <= n; ++i)
            kx::A1(&form->weights, i) = 1.0;
        form->unif_wts = 1;
        form->unif_knots = 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

kx_OBJ kx_NURBCurveAddToModel(kx_MODEL m, const NURBCurve *f, const char *prefix, kx_OBJ host) {
    if (!m || !f || f->nv < 1 || f->order < 1 || (f->dim != 2 && f->dim != 3)) return nullptr;
    const bool snake = f->dim == 2;
    if (snake && !host) return nullptr;
    const int n = f->nv, k = f->order;
    std::vector<kx_OBJ> made; // removed again when a later step fails
    auto fail = [&]() -> kx_OBJ {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            kx_ObjectDestroy(*it);
        return nullptr;
    };
    try {
        std::string P;
        if (prefix && *prefix) {
            if (!kx_IsNameSetUnique(m, prefix, 1, n + 1, nullptr, 2)) return nullptr;
            P = prefix;
        } else {
            P = uniquePrefix(m, n + 1);
            if (P.empty()) return nullptr;
        }
        const std::string klName = std::string(P).append(std::to_string(n + 1));
        std::string text = "KnotList ";
        text.append(klName).append(" / { ");
        for (int i = k; i <= n + 1; ++i)
            text.append(" ").append(real(kx::A1(&f->knots, i)));
        text.append(" } ;");
        // The knot list may be refused (the curve then reports it); the
        // curve is still made, as the record asks.
        if (kx_OBJ kl = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr)) made.push_back(kl);
        for (int i = 1; i <= n; ++i) {
            const std::string name = std::string(P).append(std::to_string(i));
            text = snake ? "AbsMagnet " : "AbsPoint ";
            text.append(name).append(" 14 1 / ");
            if (snake)
                text.append(kx_GetObjectName(host)).append(" 0.0 0.0 ;");
            else
                text.append("0.0 0.0 0.0 ;");
            // The reader keeps a record it could not read as an object in
            // error; here that is a failed conversion.
            kx_OBJ pt = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
            if (pt) made.push_back(pt);
            if (!pt || kx_HasSyntaxError(pt)) return fail();
            for (int c = 1; c <= f->dim; ++c)
                if (kx_SetObjectReal(pt, c - 1, kx::A2(&f->ctrlPts, i, c)) != 0) return fail();
        }
        text = snake ? "NURBSnake " : "NURBCurve ";
        text.append(P).append(" 15 1 ").append(std::to_string(n - 1)).append("x4 / * ");
        text.append(std::to_string(k - 1)).append(" ").append(klName).append(" { ");
        for (int i = 1; i <= n; ++i)
            text.append(" ").append(P).append(std::to_string(i)).append(" 1.0");
        text.append(" } ;");
        kx_OBJ curve = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
        if (curve) made.push_back(curve);
        if (!curve || kx_HasSyntaxError(curve)) return fail();
        if (!f->unif_wts)
            for (int i = 1; i <= n; ++i)
                if (kx_SetObjectReal(curve, i - 1, kx::A1(&f->weights, i)) != 0) return fail();
        return curve;
    } catch (...) {
        return fail();
    }
}

int kx_KnotBreaks(int k, int n, const s_Array *t, double delta, SDAF *values, SDAI *orders, s_Array *params) {
    if (!t || n < k) return 0;
    int count = 0;
    int i = k + 1;
    while (i <= n + 1) {
        int j = i;
        while (j + 1 <= n + 1 && kx::A1(t, j + 1) == kx::A1(t, i))
            ++j;
        // A run ending before t(n+1) that is followed by a larger knot.
        if (j < n + 1 && kx::A1(t, j + 1) > kx::A1(t, i)) {
            if (values) kx_AppendToSDAF(values, kx::A1(t, i));
            if (orders) kx_AppendToSDAI(orders, k - (j - i + 1));
            ++count;
        }
        i = j + 1;
    }
    if (count == 0 || !params || !values) return count;
    if (kx_Redim(params, 1, 1, 3 * count) != 0) return count;
    const int first = values->count - count;
    for (int b = 0; b < count; ++b) {
        const double v = values->data[first + b];
        kx::A1(params, 3 * b + 1) = v - delta;
        kx::A1(params, 3 * b + 2) = v;
        kx::A1(params, 3 * b + 3) = v + delta;
    }
    return count;
}

} // extern "C"

bool kxi::CurveFormDeviation(kx_OBJ curve, bool uv, const NURBCurve &form, double largest[2], double *rms) {
    try {
        return curve && measureCurveForm(curve, uv, form, largest, rms) != 0;
    } catch (...) {
        return false;
    }
}
