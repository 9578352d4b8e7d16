// NURB approximations of surfaces: the table fit cached in the surface
// (with the counts remembered in the model attribute nvq_NURBData), the
// patchwise fit of a surface object, and NURB surface records made into
// model objects.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/evaluators.h"
#include "core/trace_files.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/attributes.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "nurbs/nurbs_internal.h"
#include "services/form_deviation.h"

namespace {

constexpr const char *kNURBDataKey = "nvq_NURBData";
constexpr int kNURBDataBytes = 8;

struct RArray : kx::ScopedArray {
    RArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

double combined(double n, double t) {
    const double s = n * n + t * t;
    return s > 0 ? std::sqrt(s) : 0.0;
}

void putInt32(unsigned char *p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t getInt32(const unsigned char *p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

int intOf(kx_OBJ o, int n) {
    int32_t v = 0;
    return kx_GetObjectInt(o, n, &v) == 0 ? v : 0;
}

void notify(int kind, kx_OBJ o, double rmsN, double rmsT) {
    kx_CallbackFn fn = kx_GetCallback(KXCB_SURFACE_FIT);
    if (!fn) return;
    KXSurfaceFitNote note{};
    note.kind = kind;
    if (kind == 0)
        note.surface = o;
    else
        note.rmsNormal = rmsN;
    note.rmsTangential = rmsT;
    fn(&note);
}

// Grid evaluation of a surface object for the patch fit.
int surfaceGrid(void *user, const s_Array *u, const s_Array *v, s_Array *points) {
    kx_OBJ o = static_cast<kx_OBJ>(user);
    RArray out;
    if (kx_Redim(&out, 3, u->lower[0], u->upper[0], v->lower[0], v->upper[0], 1, 3) != 0) return 1;
    if (!kx_Surface(o, u, v, 0, &out)) return 1;
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(points, i, j, c) = kx::A3(&out, i, j, c);
    return 0;
}

std::string fixed(double v, int places) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    return std::string(buf, r.ptr);
}

std::string full(double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 20);
    return std::string(buf, r.ptr);
}

// A number of a record in its given decimals when they carry it exactly,
// else with the digits it needs to read back: a record's number is the
// object's value, not a rounding of it (six decimals would turn a weight
// below 5e-7 into 0, the model's three places move a fitted control point
// by up to half a millimetre).
std::string exactText(double v, int places) {
    const std::string fix = fixed(v, places);
    double back = 0.0;
    std::from_chars(fix.data(), fix.data() + fix.size(), back);
    if (back == v) return fix;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string weightText(double w) { return exactText(w, 6); }

// name, or name followed by the first free number, within 16 characters.
// The model's unique-name rule: the base followed by the first letter
// suffix (A, B, ... AA, ...) that names no object; empty when none fits.
std::string uniqueName(kx_MODEL m, const std::string &name) {
    char made[kx_OBJNAME_SIZE] = "";
    return kx_MakeUniqueName(m, name.c_str(), made) ? std::string(made) : std::string();
}

// One line of the Hermite table as a cubic B-spline (dir 1: u index `at`,
// running along v; dir 2: v index `at`, running along u). A repeated
// parameter in the running list is a corner: its knot is tripled and the
// junction point joins the control points.
int isoLineAsNURB(kx_OBJ o, int dir, int at, NURBCurve *form) {
    if (!o || !form) return 0;
    const s_Array *U = kx_GetSurfaceUList(o), *V = kx_GetSurfaceVList(o), *H = kx_GetSurfaceHermiteTable(o);
    if (!U || !V || !H || H->nDim != 4 || U->nDim != 1 || V->nDim != 1) return 0;
    const s_Array *fixedList = dir == 1 ? U : V, *run = dir == 1 ? V : U;
    if (at < fixedList->lower[0] || at > fixedList->upper[0]) return 0;
    const int lo = run->lower[0], L = run->upper[0];
    if (L - lo < 1) return 0;
    const int kind = dir == 1 ? 2 : 1; // derivative along the running direction
    auto t = [&](int e) { return kx::A1(run, e); };
    auto P = [&](int e, int c) { return dir == 1 ? kx::A4(H, at, e, 0, c) : kx::A4(H, e, at, 0, c); };
    auto D = [&](int e, int c) { return dir == 1 ? kx::A4(H, at, e, kind, c) : kx::A4(H, e, at, kind, c); };
    // Segment starts: the first entry and every entry larger than the one
    // before; the last start is the line's end.
    std::vector<int> st = {lo};
    for (int e = lo + 1; e <= L; ++e)
        if (t(e) > t(e - 1)) st.push_back(e);
    const int b = int(st.size()) - 1;
    if (b < 1) return 0;
    std::vector<char> corner(size_t(b) + 1, 0);
    int corners = 0;
    for (int k = 1; k < b; ++k)
        if (st[size_t(k)] + 1 <= L && t(st[size_t(k)] + 1) == t(st[size_t(k)])) {
            corner[size_t(k)] = 1;
            ++corners;
        }
    const int n = 2 * b + 2 + corners;
    try {
        kx_DeallocateNURBCurve(form);
        kx_InitNURBCurve(form, 4, n, 3);
    } catch (...) {
        return 0;
    }
    int kk = 1, cp = 1;
    for (int r = 0; r < 4; ++r)
        kx::A1(&form->knots, kk++) = 0.0;
    for (int k = 1; k < b; ++k)
        for (int r = 0; r < (corner[size_t(k)] ? 3 : 2); ++r)
            kx::A1(&form->knots, kk++) = t(st[size_t(k)]);
    for (int r = 0; r < 4; ++r)
        kx::A1(&form->knots, kk++) = 1.0;
    auto put = [&](auto &&value) {
        for (int c = 1; c <= 3; ++c)
            kx::A2(&form->ctrlPts, cp, c) = value(c);
        ++cp;
    };
    put([&](int c) { return P(st[0], c); });
    for (int k = 0; k < b; ++k) {
        const int e0 = corner[size_t(k)] ? st[size_t(k)] + 1 : st[size_t(k)];
        const int e1 = st[size_t(k) + 1];
        const double d = t(e1) - t(e0);
        put([&](int c) { return P(e0, c) + d / 3 * D(e0, c); });
        put([&](int c) { return P(e1, c) - d / 3 * D(e1, c); });
        if (k + 1 < b && corner[size_t(k) + 1]) put([&](int c) { return P(e1, c); });
    }
    put([&](int c) { return P(st[size_t(b)], c); });
    for (int w = 1; w <= n; ++w)
        kx::A1(&form->weights, w) = 1.0;
    form->unif_wts = 1;
    form->unif_knots = 0;
    return 1;
}

// Keeps an approximation (not exact) of the surface o as its cached NURB
// form, with its tolerance, deviations and largest distances; the cache
// takes a copy of the net.
void cacheApproximation(kx_OBJ o, const NURBSurface &fit, double tol, double rmsN, double rmsT,
                        const double maxDev[3]) {
    NURBSRepSurface rep;
    kx_InitializeNURBSRepSurface(&rep);
    rep.valid = 1;
    rep.exact = 0;
    rep.tolerance = tol;
    rep.rmsNormal = rmsN;
    rep.rmsTangential = rmsT;
    for (int i = 0; i < 3; ++i)
        rep.maxDev[i] = maxDev[i];
    rep.nurb = fit;
    kx_SetSurfNURBSRep(o, &rep);
}

// The object's own evaluator for the length of a measure, not the
// interpolation of its table: the object joins its model's list of objects
// evaluated accurately and leaves it again.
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

// The parameters of one direction where a form is judged: four steps in
// every interval of the table (between the nodes and on them), both sides
// of every break, and the middle of every knot span of the form (where a
// fit swings between its data). Sorted, on [0, 1].
std::vector<double> judgedParams(int intervals, const std::vector<double> &breaks, const s_Array *knots,
                                 int order, int count) {
    std::vector<double> t;
    const int steps = 4 * std::max(intervals, 1);
    for (int i = 0; i <= steps; ++i)
        t.push_back(double(i) / steps);
    for (double b : breaks)
        for (double s : {-1e-7, 1e-7})
            t.push_back(std::clamp(b + s, 0.0, 1.0));
    if (knots && knots->nDim == 1 && order >= 1 && count >= order) {
        const int lo = knots->lower[0];
        const double a = kx::A1(knots, lo + order - 1), b = kx::A1(knots, lo + count);
        if (b > a)
            for (int i = order - 1; i < count; ++i) {
                const double k0 = kx::A1(knots, lo + i), k1 = kx::A1(knots, lo + i + 1);
                if (k1 > k0) t.push_back(std::clamp((0.5 * (k0 + k1) - a) / (b - a), 0.0, 1.0));
            }
    }
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
}

// The parameters t of a direction mapped onto the knot range of the form.
void formParams(const std::vector<double> &t, const s_Array *knots, int order, int count, s_Array *out) {
    const int lo = knots->lower[0];
    const double a = kx::A1(knots, lo + order - 1), b = kx::A1(knots, lo + count);
    kx_Redim(out, 1, 0, int(t.size()) - 1);
    for (size_t i = 0; i < t.size(); ++i)
        kx::A1(out, int(i)) = a + t[i] * (b - a);
}

std::vector<double> surfBreaks(kx_OBJ o, int direction) {
    std::vector<double> b;
    const int n = kx_NumSurfBreaks(o, direction, -1);
    for (int i = 1; i <= n; ++i)
        if (const s_BreakLine *l = kx_GetSurfBreak(o, direction, -1, i)) b.push_back(l->t);
    return b;
}

// Largest distance of a form from its surface where a user looks
// (distance, u, v), and the RMS distance over the same parameters.
int measureSurfaceForm(kx_OBJ o, const NURBSurface &f, double out[3], double *rms = nullptr) {
    out[0] = out[1] = out[2] = 0.0;
    if (rms) *rms = 0.0;
    int mu = 0, mv = 0;
    if (!kx_GetSurfaceTable(o, &mu, &mv) || f.nvu < 1 || f.nvv < 1) return 0;
    const std::vector<double> tu = judgedParams(mu, surfBreaks(o, 1), &f.uKnots, f.uOrder, f.nvu);
    const std::vector<double> tv = judgedParams(mv, surfBreaks(o, 2), &f.vKnots, f.vOrder, f.nvv);
    RArray U, V, FU, FV, R, F;
    kx_Redim(&U, 1, 0, int(tu.size()) - 1);
    kx_Redim(&V, 1, 0, int(tv.size()) - 1);
    for (size_t i = 0; i < tu.size(); ++i)
        kx::A1(&U, int(i)) = tu[i];
    for (size_t j = 0; j < tv.size(); ++j)
        kx::A1(&V, int(j)) = tv[j];
    formParams(tu, &f.uKnots, f.uOrder, f.nvu, &FU);
    formParams(tv, &f.vKnots, f.vOrder, f.nvv, &FV);
    const int nu = int(tu.size()) - 1, nv = int(tv.size()) - 1;
    if (kx_Redim(&R, 3, 0, nu, 0, nv, 1, 3) != 0 || kx_Redim(&F, 3, 0, nu, 0, nv, 1, 3) != 0) return 0;
    {
        AccurateEval accurate(o);
        if (!kx_Surface(o, &U, &V, 0, &R)) return 0;
    }
    if (kx_NURBSurfEval(&f, &FU, &FV, 0, &F, nullptr, nullptr) != 0) return 0;
    double sum = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double d2 = 0;
            for (int c = 1; c <= 3; ++c) {
                const double e = kx::A3(&R, i, j, c) - kx::A3(&F, i, j, c);
                d2 += e * e;
            }
            sum += d2;
            const double d = std::sqrt(d2);
            if (!(d <= out[0])) {
                out[0] = std::isfinite(d) ? d : HUGE_VAL;
                out[1] = tu[size_t(i)];
                out[2] = tv[size_t(j)];
            }
        }
    if (rms) *rms = std::sqrt(sum / (double(nu + 1) * (nv + 1)));
    return 1;
}

// The table fit again on a grid of samples k times as dense as the table
// (the surface's own evaluator, one row beyond each edge, unit normals from
// its derivatives), so that the fit is held between the table's nodes too.
// 1 with the form and its largest distance, 0 when no fit could be made.
int denseGridFit(kx_OBJ o, double tol, int k, const int order[2], const int given[2], const int limit[2],
                 NURBSurface *out, double largest[3], double *rms) {
    int mu = 0, mv = 0;
    if (!kx_GetSurfaceTable(o, &mu, &mv) || mu < 1 || mv < 1) return 0;
    const int nu = k * mu, nv = k * mv;
    RArray U, V, R, grid;
    kx_Redim(&U, 1, -1, nu + 1);
    kx_Redim(&V, 1, -1, nv + 1);
    for (int i = -1; i <= nu + 1; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = -1; j <= nv + 1; ++j)
        kx::A1(&V, j) = double(j) / nv;
    if (kx_Redim(&R, 4, -1, nu + 1, -1, nv + 1, 0, 2, 1, 3) != 0) return 0;
    {
        AccurateEval accurate(o);
        if (!kx_Surface(o, &U, &V, 1, &R)) return 0;
    }
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    if (kx_Redim(&grid, 3, -1, nu + 1, -1, nv + 1, 1, 6) != 0) return 0;
    for (int i = -1; i <= nu + 1; ++i)
        for (int j = -1; j <= nv + 1; ++j) {
            double su[3], sv[3];
            for (int c = 0; c < 3; ++c) {
                kx::A3(&grid, i, j, c + 1) = kx::A4(&R, i, j, 0, c + 1);
                su[c] = kx::A4(&R, i, j, 1, c + 1);
                sv[c] = kx::A4(&R, i, j, 2, c + 1);
            }
            double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2],
                           su[0] * sv[1] - su[1] * sv[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const bool inside = i >= 0 && i <= nu && j >= 0 && j <= nv;
            for (int c = 0; c < 3; ++c)
                kx::A3(&grid, i, j, c + 4) = inside && len > 0 ? (orient ? -n[c] : n[c]) / len : 0.0;
        }
    const int takeLast[2] = {0, 0}, uniform[2] = {0, 0};
    const s_Array *const knots[2] = {nullptr, nullptr};
    const int lim[2] = {std::min(limit[0], nu + 2), std::min(limit[1], nv + 2)};
    double rn = 0, rt = 0, big[3] = {0, 0, 0};
    NURBSurface fit;
    kx_InitializeNURBSurface(&fit);
    const int code =
        kx_SeekNUBSurfFit(&grid, tol / 2, order, given, lim, takeLast, uniform, knots, &fit, &rn, &rt, big);
    double m[3] = {0, 0, 0}, r = 0;
    if ((code != 0 && code != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) || !measureSurfaceForm(o, fit, m, &r)) {
        kx_DeallocateNURBSurface(&fit);
        return 0;
    }
    kx_DeallocateNURBSurface(out);
    *out = fit;
    for (int i = 0; i < 3; ++i)
        largest[i] = m[i];
    *rms = r;
    return 1;
}

// The patchwise fit of the surface cut at its breaklines (knots of full
// multiplicity there), joined into one surface: orders k, counts up to cap,
// refined until the largest distance measured between the nodes is within
// tol or the caps are reached. 1 with the best form and its largest
// distance, 0 when no patch fit could be made.
int patchFitWithin(kx_OBJ o, double tol, const int order[2], const int cap[2], NURBSurface *out,
                   double largest[3], double *rms) {
    const int caps[2] = {std::max(cap[0], order[0]), std::max(cap[1], order[1])};
    std::vector<double> bt[2];
    std::vector<int> bo[2];
    for (int d = 0; d < 2; ++d) {
        const int level = std::max(order[d] - 2, 1);
        const int nb = kx_NumSurfBreaks(o, d + 1, -1);
        for (int i = 1; i <= nb; ++i) {
            const s_BreakLine *b = kx_GetSurfBreak(o, d + 1, -1, i);
            if (!b || b->order > level + 1 || order[d] < 3) continue;
            bt[d].push_back(b->t);
            bo[d].push_back(b->order);
        }
    }
    bool have = false;
    double target = tol / 2;
    for (int attempt = 0; attempt < 3; ++attempt, target /= 8) {
        NURBSurface *list = nullptr;
        int n = 0, done = 0;
        double dev = 0, big[3] = {0, 0, 0};
        AccurateEval accurate(o);
        const int code = kx_SeekNUBSurfFitPatches(
            surfaceGrid, o, bt[0].data(), bo[0].data(), int(bt[0].size()), bt[1].data(), bo[1].data(),
            int(bt[1].size()), target, order, caps, 1, &list, &n, &done, &dev, big);
        double m[3] = {0, 0, 0}, r = 0;
        const bool got = (code == 0 || code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) && n == 1 &&
                         measureSurfaceForm(o, list[0], m, &r);
        if (got && (!have || m[0] < largest[0])) {
            kx_DeallocateNURBSurface(out);
            *out = list[0];
            kx_InitializeNURBSurface(&list[0]);
            for (int i = 0; i < 3; ++i)
                largest[i] = m[i];
            *rms = r;
            have = true;
        }
        for (int i = 0; i < n; ++i)
            kx_DeallocateNURBSurface(&list[i]);
        std::free(list);
        // Within the tolerance, or the caps or passes spent (246): a finer
        // target gains nothing.
        if (!got || (have && largest[0] <= tol) || code != 0) break;
    }
    return have ? 1 : 0;
}

// One direction of the Hermite conversion from a parameter list that
// holds every break twice: the knots (four ends, the list's parameters
// twice, three times at a break) and, for each control point, the list
// entry it starts from with the sign and length of its derivative step
// (0 for a point of the table itself: the ends and the break junctions).
struct HermiteDirection {
    std::vector<double> knots;
    struct Ctrl {
        int entry;
        double step; // signed (t1 - t0) / 3, or 0
    };
    std::vector<Ctrl> ctrl;
    bool build(const s_Array *list) {
        const int lo = list->lower[0], L = list->upper[0];
        auto t = [&](int e) { return kx::A1(list, e); };
        std::vector<int> st = {lo};
        for (int e = lo + 1; e <= L; ++e)
            if (t(e) > t(e - 1)) st.push_back(e);
        const int b = int(st.size()) - 1;
        if (b < 1) return false;
        std::vector<char> corner(size_t(b) + 1, 0);
        for (int k = 1; k < b; ++k)
            corner[size_t(k)] = st[size_t(k)] + 1 <= L && t(st[size_t(k)] + 1) == t(st[size_t(k)]);
        knots.assign(4, t(lo));
        for (int k = 1; k < b; ++k)
            knots.insert(knots.end(), corner[size_t(k)] ? 3 : 2, t(st[size_t(k)]));
        knots.insert(knots.end(), 4, t(st[size_t(b)]));
        ctrl = {{st[0], 0.0}};
        for (int k = 0; k < b; ++k) {
            const int e0 = corner[size_t(k)] ? st[size_t(k)] + 1 : st[size_t(k)], e1 = st[size_t(k) + 1];
            const double h = (t(e1) - t(e0)) / 3;
            ctrl.push_back({e0, h});
            ctrl.push_back({e1, -h});
            if (k + 1 < b && corner[size_t(k) + 1]) ctrl.push_back({e1, 0.0});
        }
        ctrl.push_back({st[size_t(b)], 0.0});
        return true;
    }
};

// The bicubic Hermite interpolant of the surface's Hermite table, whose
// lists hold the breaklines twice, as one cubic B-spline: C1 at the nodes,
// C0 with the junction on the surface at a breakline, which a table of
// evenly spaced nodes would round off. 0 when the surface has no Hermite
// table.
int hermiteTableAsNUBS(kx_OBJ o, NURBSurface *result) {
    const s_Array *U = kx_GetSurfaceUList(o), *V = kx_GetSurfaceVList(o), *H = kx_GetSurfaceHermiteTable(o);
    if (!U || !V || !H || H->nDim != 4 || U->nDim != 1 || V->nDim != 1) return 0;
    if (H->lower[0] > U->lower[0] || H->upper[0] < U->upper[0] || H->lower[1] > V->lower[0] ||
        H->upper[1] < V->upper[0] || H->lower[2] > 0 || H->upper[2] < 3)
        return 0;
    HermiteDirection du, dv;
    if (!du.build(U) || !dv.build(V)) return 0;
    const int nu = int(du.ctrl.size()), nv = int(dv.ctrl.size());
    kx_DeallocateNURBSurface(result);
    kx_InitializeNURBSurface(result);
    result->uOrder = result->vOrder = 4;
    result->nvu = nu;
    result->nvv = nv;
    result->unif_wts = 1;
    result->unif_knots = 0;
    if (kx_Redim(&result->uKnots, 1, 1, nu + 4) != 0 || kx_Redim(&result->vKnots, 1, 1, nv + 4) != 0 ||
        kx_Redim(&result->ctrlNet, 3, 1, nu, 1, nv, 0, 3) != 0)
        return 0;
    for (int i = 0; i < nu + 4; ++i)
        kx::A1(&result->uKnots, i + 1) = du.knots[size_t(i)];
    for (int j = 0; j < nv + 4; ++j)
        kx::A1(&result->vKnots, j + 1) = dv.knots[size_t(j)];
    // B = P + a Pu + b Pv + a b Puv at the node the control point starts
    // from: the Bezier points of every Hermite cell, the edges included.
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const auto &a = du.ctrl[size_t(i)], &b = dv.ctrl[size_t(j)];
            kx::A3(&result->ctrlNet, i + 1, j + 1, 0) = 1.0;
            for (int c = 1; c <= 3; ++c)
                kx::A3(&result->ctrlNet, i + 1, j + 1, c) =
                    kx::A4(H, a.entry, b.entry, 0, c) + a.step * kx::A4(H, a.entry, b.entry, 1, c) +
                    b.step * kx::A4(H, a.entry, b.entry, 2, c) +
                    a.step * b.step * kx::A4(H, a.entry, b.entry, 3, c);
        }
    return 1;
}

} // namespace

extern "C" {

int kx_MirrorNURBNet(NURBSurface *s, kx_OBJ target) {
    double O[3], M[9];
    if (!kxi::evalServices().mirrorMatrix) return KX_ERR_NOT_IMPLEMENTED;
    if (const int rc = kxi::evalServices().mirrorMatrix(target, O, M)) return rc;
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j) {
            double p[3], q[3];
            for (int c = 0; c < 3; ++c)
                p[c] = kx::A3(&s->ctrlNet, i, j, c + 1);
            kx_TransformPt(p, M, O, q);
            for (int c = 0; c < 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c + 1) = q[c];
        }
    return 0;
}

int kx_MakeSurfNURBApprox(kx_OBJ o, int extra, double tol, int uOrder, int vOrder, int uLimit, int vLimit,
                          int remember, NURBSurface *result, double *dev, double *devN, double *devT,
                          double largest[3]) {
    if (dev) *dev = 0;
    if (devN) *devN = 0;
    if (devT) *devT = 0;
    if (largest) largest[0] = largest[1] = largest[2] = 0;
    if (!o || !result || kx_GetObjectClass(o) != KX_CLASS_SURFACE) return KX_ERR_PROGRAM_MATH;
    if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) return KX_ERR_PROGRAM_MATH;
    try {
        // A cached fit of a similar tolerance answers at once.
        if (const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
            rep && rep->valid && !rep->exact && rep->tolerance < tol + 1e-12 && tol < 2 * rep->tolerance) {
            if (!kx_CopyNURBSurface(result, &rep->nurb)) return KX_ERR_TOO_MANY_SUBDIVISIONS;
            if (devN) *devN = rep->rmsNormal;
            if (devT) *devT = rep->rmsTangential;
            if (largest)
                for (int i = 0; i < 3; ++i)
                    largest[i] = rep->maxDev[i];
            if (dev) *dev = combined(rep->rmsNormal, rep->rmsTangential);
            // A cached fit that missed its tolerance answers as it did then:
            // judged by its RMS and by its largest distance from the surface.
            return combined(rep->rmsNormal, rep->rmsTangential) > tol || rep->maxDev[0] > tol
                       ? KX_ERR_SPECIFIED_TOLERANCE_NOT_MET
                       : 0;
        }
        // A mirror image is the mirror image of its base's approximation,
        // fitted to the base's own table.
        if (kx_GetObjectType(o) == KX_TYPE_MIRRSURF) {
            kx_OBJ base = nullptr, target = nullptr;
            kx_GetObjectUnrealSup(o, 0, &base);
            kx_GetObjectUnrealSup(o, 1, &target);
            if (kx_ResolveLSObject(&base, 's') != 0 || !base || kx_IsSystemObject(base) ||
                kx_GetObjectClass(base) != KX_CLASS_SURFACE)
                return KX_ERR_SUPPORT_IN_ERROR;
            double bn = 0, bt = 0, bl[3] = {0, 0, 0};
            const int code = kx_MakeSurfNURBApprox(base, extra, tol, uOrder, vOrder, uLimit, vLimit, remember,
                                                   result, nullptr, &bn, &bt, bl);
            if (code != 0 && code != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) return code;
            if (const int rc = kx_MirrorNURBNet(result, target)) return rc;
            cacheApproximation(o, *result, tol, bn, bt, bl);
            if (devN) *devN = bn;
            if (devT) *devT = bt;
            if (largest)
                for (int i = 0; i < 3; ++i)
                    largest[i] = bl[i];
            if (dev) *dev = combined(bn, bt);
            return code;
        }
        int mu = 0, mv = 0;
        const s_Array *T = kx_GetSurfaceTable(o, &mu, &mv);
        if (!T || mu < 1 || mv < 1) return KX_ERR_SUPPORT_IN_ERROR;
        notify(0, o, 0, 0);
        const int x = extra ? 1 : 0;
        if (!extra) kx_Assert("lb", "kxnurbs", __LINE__);
        // Remembered counts of an earlier approximation.
        int given[2] = {0, 0};
        kx_MODEL model = kx_GetObjectModel(o);
        s_AttributeDef *def = nullptr;
        if (remember && kx_FindAttribute(model, kNURBDataKey, &def) == 0 && def) {
            unsigned char b[kNURBDataBytes];
            if (kx_GetBytesAttribute(o, def, b, sizeof b) == 0) {
                given[0] = getInt32(b) - 2;
                given[1] = getInt32(b + 4) - 2;
                if (given[0] < 0 || given[0] > mu + 1) given[0] = 0;
                if (given[1] < 0 || given[1] > mv + 1) given[1] = 0;
            }
        }
        int order[2] = {uOrder, vOrder}, limit[2] = {uLimit, vLimit};
        // Straight directions need no more than a line.
        kx_OBJ relabel = nullptr;
        kx_GetObjectRelabel(o, &relabel);
        const int type = kx_GetObjectType(o);
        if (type == KX_TYPE_DEVSURF || (type == KX_TYPE_RULEDSURF && relabel == kx_DEFAULTOBJECT)) {
            order[1] = given[1] = limit[1] = 2;
        } else if (!relabel || relabel == kx_DEFAULTOBJECT) {
            if (intOf(o, 0) * intOf(o, 1) == 1) order[0] = given[0] = limit[0] = 2;
            if (intOf(o, 2) * intOf(o, 3) == 1) order[1] = given[1] = limit[1] = 2;
        }
        // The sample grid: table points and unit normals (0 beyond the edges).
        int32_t orient = 0;
        kx_GetObjectOrient(o, &orient);
        RArray pts, normals, grid;
        int nu = 0, nv = 0;
        if (!kx_TabulateNormals(o, orient ? 1 : 0, &nu, &nv, &pts, &normals)) return KX_ERR_SUPPORT_IN_ERROR;
        if (kx_Redim(&grid, 3, -x, mu + x, -x, mv + x, 1, 6) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
        for (int i = -x; i <= mu + x; ++i)
            for (int j = -x; j <= mv + x; ++j) {
                const bool inside = i >= 0 && i <= mu && j >= 0 && j <= mv;
                for (int c = 1; c <= 3; ++c) {
                    kx::A3(&grid, i, j, c) = kx::A3(T, i, j, c);
                    kx::A3(&grid, i, j, c + 3) = inside ? kx::A3(&normals, i, j, c) : 0.0;
                }
            }
        const int takeLast[2] = {0, 0}, uniform[2] = {0, 0};
        const s_Array *const knots[2] = {nullptr, nullptr};
        double rmsN = 0, rmsT = 0, big[3] = {0, 0, 0};
        NURBSurface fit;
        kx_InitializeNURBSurface(&fit);
        int code = kx_SeekNUBSurfFit(&grid, tol, order, given, limit, takeLast, uniform, knots, &fit, &rmsN,
                                     &rmsT, big);
        const bool made = code == 0 || code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
        // The fit is judged where a user looks, not only at the table nodes
        // it was fitted to: between them, on both sides of the breaklines,
        // mid-span and on the edges (poles included). A fit that strays
        // beyond the tolerance there gives way to the patchwise fit cut at
        // the breaklines, measured the same way; the better of the two is
        // kept, and a miss is reported as one (246) with its largest
        // distance, never as a success.
        if (made) {
            double m[3] = {0, 0, 0};
            if (!measureSurfaceForm(o, fit, m)) m[0] = HUGE_VAL;
            // First the same fit held on samples between the nodes.
            for (int dense = 4; m[0] > tol && dense <= 8; dense *= 2) {
                NURBSurface held;
                kx_InitializeNURBSurface(&held);
                double hm[3] = {0, 0, 0}, hr = 0;
                if (denseGridFit(o, tol, dense, order, given, limit, &held, hm, &hr) && hm[0] < m[0]) {
                    kx_DeallocateNURBSurface(&fit);
                    fit = held;
                    for (int i = 0; i < 3; ++i)
                        m[i] = hm[i];
                    rmsN = hr;
                    rmsT = 0;
                } else {
                    kx_DeallocateNURBSurface(&held);
                }
            }
            if (m[0] > tol) {
                const int k[2] = {std::max(std::abs(order[0]), 2), std::max(std::abs(order[1]), 2)};
                NURBSurface patches;
                kx_InitializeNURBSurface(&patches);
                double pm[3] = {0, 0, 0}, pr = 0;
                if (patchFitWithin(o, tol, k, limit, &patches, pm, &pr) && pm[0] < m[0]) {
                    kx_DeallocateNURBSurface(&fit);
                    fit = patches;
                    for (int i = 0; i < 3; ++i)
                        m[i] = pm[i];
                    // The patches' deviation: the RMS distance over the
                    // parameters where they were judged, not split.
                    rmsN = pr;
                    rmsT = 0;
                } else {
                    kx_DeallocateNURBSurface(&patches);
                }
            }
            for (int i = 0; i < 3; ++i)
                big[i] = m[i];
            code = m[0] > tol ? KX_ERR_SPECIFIED_TOLERANCE_NOT_MET : 0;
        }
        if (made && remember) {
            if (kx_FindAttribute(model, kNURBDataKey, &def) != 0 || !def)
                kx_RegisterAttribute(model, kNURBDataKey, KX_ATTR_BYTE, KX_ATTR_SYSTEM, &def);
            if (!def)
                kx_Assert("hAttr", "kxnurbs", __LINE__);
            else {
                unsigned char b[kNURBDataBytes];
                putInt32(b, fit.nvu);
                putInt32(b + 4, fit.nvv);
                kx_SetBytesAttribute(o, def, kNURBDataBytes, b);
            }
        }
        notify(2, o, rmsN, rmsT);
        if (made) {
            cacheApproximation(o, fit, tol, rmsN, rmsT, big);
            kx_DeallocateNURBSurface(result);
            *result = fit; // the result takes the arrays over
        } else {
            kx_DeallocateNURBSurface(&fit);
        }
        if (devN) *devN = rmsN;
        if (devT) *devT = rmsT;
        if (largest)
            for (int i = 0; i < 3; ++i)
                largest[i] = big[i];
        if (dev) *dev = combined(rmsN, rmsT);
        return code;
    } catch (...) {
        return KX_ERR_TOO_MANY_SUBDIVISIONS;
    }
}

} // extern "C"

bool kxi::SurfaceFormDeviation(kx_OBJ surface, const NURBSurface &form, double largest[3], double *rms) {
    try {
        return surface && measureSurfaceForm(surface, form, largest, rms) != 0;
    } catch (...) {
        return false;
    }
}

namespace {

// The patch fit's trace file for the length of one fit.
struct PatchFitTrace {
    kxi::WholeTrace trace;
    PatchFitTrace()
        : trace(kx_IsDiagnosticObject(4) ? kxi::diagnosticFilePath("%L2BSurfFit.txt") : std::string()) {
        kx::nurbs::SetPatchFitTrace(trace.file());
    }
    ~PatchFitTrace() { kx::nurbs::SetPatchFitTrace(nullptr); }
    PatchFitTrace(const PatchFitTrace &) = delete;
    PatchFitTrace &operator=(const PatchFitTrace &) = delete;
};

} // namespace

extern "C" {

int kx_SeekNUBSurfFitX(kx_OBJ o, double tol, const int order[2], const void *, const int cap[2], const void *,
                       const void *, int join, SDAP *results, int *done, double *deviation, double largest[3]) {
    if (done) *done = 0;
    if (!o || kx_GetObjectClass(o) != KX_CLASS_SURFACE || !order || !cap || !results)
        return KX_ERR_PROGRAM_MATH;
    if (!kx_ForceValidTable(o)) return KX_ERR_SUPPORT_IN_ERROR;
    try {
        std::vector<double> bt[2];
        std::vector<int> bo[2];
        for (int d = 0; d < 2; ++d) {
            const int level = std::max(order[d] - 2, 1);
            const int nb = kx_NumSurfBreaks(o, d == 0 ? 1 : 2, -1);
            for (int i = 1; i <= nb; ++i) {
                const s_BreakLine *b = kx_GetSurfBreak(o, d == 0 ? 1 : 2, -1, i);
                if (!b || b->order > level + 1) continue;
                bt[d].push_back(b->t);
                bo[d].push_back(b->order);
            }
        }
        NURBSurface *list = nullptr;
        int n = 0;
        // With trace 4 on, every patch fit writes its trace into
        // "%L2BSurfFit.txt" in the diagnostic folder.
        PatchFitTrace trace;
        const int code = kx_SeekNUBSurfFitPatches(
            surfaceGrid, o, bt[0].data(), bo[0].data(), int(bt[0].size()), bt[1].data(), bo[1].data(),
            int(bt[1].size()), tol, order, cap, join, &list, &n, done, deviation, largest);
        // One allocated record a result, owned by the caller.
        for (int i = 0; i < n; ++i) {
            auto *rec = static_cast<NURBSurface *>(std::malloc(sizeof(NURBSurface)));
            if (!rec) {
                kx_DeallocateNURBSurface(&list[i]);
                continue;
            }
            *rec = list[i];
            kx_AppendToSDAP(results, rec);
        }
        std::free(list);
        // A tolerance missed at the caps or after the last pass still
        // delivers the fit: the deviation tells the caller.
        return code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET ? 0 : code;
    } catch (...) {
        return KX_ERR_TOO_MANY_SUBDIVISIONS;
    }
}

int kx_MakeSurfNUBSApprox(kx_OBJ o, NURBSurface *result) {
    if (!o || !result || kx_GetObjectClass(o) != KX_CLASS_SURFACE || kx_GetObjectType(o) == KX_TYPE_TRIMSURF)
        return 0;
    try {
        int mu = 0, mv = 0;
        const s_Array *P = kx_GetSurfaceTable(o, &mu, &mv);
        const s_Array *Pu = kx_GetSurfaceUDerivs(o), *Pv = kx_GetSurfaceVDerivs(o),
                      *Puv = kx_GetSurfaceUVDerivs(o);
        if (!P || !Pu || !Pv || !Puv || mu < 1 || mv < 1) return 0;
        // The Hermite table's lists carry the breaklines (a knuckle between
        // two nodes of the table): converted from them when they are there.
        if (hermiteTableAsNUBS(o, result)) return 1;
        const int nu = 2 * mu + 2, nv = 2 * mv + 2;
        const double hu = 1.0 / (3 * mu), hv = 1.0 / (3 * mv);
        kx_DeallocateNURBSurface(result);
        kx_InitializeNURBSurface(result);
        result->uOrder = result->vOrder = 4;
        result->nvu = nu;
        result->nvv = nv;
        result->unif_wts = 1;
        result->unif_knots = 0;
        if (kx_Redim(&result->uKnots, 1, 1, nu + 4) != 0 || kx_Redim(&result->vKnots, 1, 1, nv + 4) != 0 ||
            kx_Redim(&result->ctrlNet, 3, 1, nu, 1, nv, 0, 3) != 0)
            return 0;
        // Four ends, every interior node twice: C1 joins of the Hermite cells.
        auto knots = [](s_Array *K, int m) {
            int k = 1;
            for (int i = 0; i < 4; ++i)
                kx::A1(K, k++) = 0.0;
            for (int i = 1; i < m; ++i)
                for (int r = 0; r < 2; ++r)
                    kx::A1(K, k++) = double(i) / m;
            for (int i = 0; i < 4; ++i)
                kx::A1(K, k++) = 1.0;
        };
        knots(&result->uKnots, mu);
        knots(&result->vKnots, mv);
        auto set = [&](int row, int col, const double *p) {
            kx::A3(&result->ctrlNet, row, col, 0) = 1.0;
            for (int c = 1; c <= 3; ++c)
                kx::A3(&result->ctrlNet, row, col, c) = p[c - 1];
        };
        for (int a = 0; a < mu; ++a)
            for (int b = 0; b < mv; ++b) {
                // The Bezier points B(r, s) of the bicubic Hermite cell.
                double B[4][4][3];
                const int ni[2] = {a, a + 1}, nj[2] = {b, b + 1};
                for (int c = 0; c < 3; ++c) {
                    auto p = [&](int x, int y) { return kx::A3(P, ni[x], nj[y], c + 1); };
                    auto u = [&](int x, int y) { return kx::A3(Pu, ni[x], nj[y], c + 1); };
                    auto v = [&](int x, int y) { return kx::A3(Pv, ni[x], nj[y], c + 1); };
                    auto w = [&](int x, int y) { return kx::A3(Puv, ni[x], nj[y], c + 1); };
                    B[0][0][c] = p(0, 0);
                    B[0][3][c] = p(0, 1);
                    B[3][0][c] = p(1, 0);
                    B[3][3][c] = p(1, 1);
                    B[0][1][c] = p(0, 0) + hv * v(0, 0);
                    B[0][2][c] = p(0, 1) - hv * v(0, 1);
                    B[3][1][c] = p(1, 0) + hv * v(1, 0);
                    B[3][2][c] = p(1, 1) - hv * v(1, 1);
                    B[1][0][c] = p(0, 0) + hu * u(0, 0);
                    B[2][0][c] = p(1, 0) - hu * u(1, 0);
                    B[1][3][c] = p(0, 1) + hu * u(0, 1);
                    B[2][3][c] = p(1, 1) - hu * u(1, 1);
                    B[1][1][c] = B[1][0][c] + B[0][1][c] - p(0, 0) + hu * hv * w(0, 0);
                    B[1][2][c] = B[1][3][c] + B[0][2][c] - p(0, 1) - hu * hv * w(0, 1);
                    B[2][1][c] = B[2][0][c] + B[3][1][c] - p(1, 0) - hu * hv * w(1, 0);
                    B[2][2][c] = B[2][3][c] + B[3][2][c] - p(1, 1) + hu * hv * w(1, 1);
                }
                for (int r = 1; r <= 2; ++r)
                    for (int q = 1; q <= 2; ++q)
                        set(2 * a + 1 + r, 2 * b + 1 + q, B[r][q]);
                for (int q = 1; q <= 2; ++q) {
                    if (a == 0) set(1, 2 * b + 1 + q, B[0][q]);
                    if (a == mu - 1) set(nu, 2 * b + 1 + q, B[3][q]);
                }
                for (int r = 1; r <= 2; ++r) {
                    if (b == 0) set(2 * a + 1 + r, 1, B[r][0]);
                    if (b == mv - 1) set(2 * a + 1 + r, nv, B[r][3]);
                }
            }
        const int ci[2] = {0, mu}, cj[2] = {0, mv}, ri[2] = {1, nu}, rj[2] = {1, nv};
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) {
                const double p[3] = {kx::A3(P, ci[x], cj[y], 1), kx::A3(P, ci[x], cj[y], 2),
                                     kx::A3(P, ci[x], cj[y], 3)};
                set(ri[x], rj[y], p);
            }
        return 1;
    } catch (...) {
        return 0;
    }
}

int kx_GetSurfUConstAsNURB(kx_OBJ o, int i, NURBCurve *form) { return isoLineAsNURB(o, 1, i, form); }

int kx_GetSurfVConstAsNURB(kx_OBJ o, int j, NURBCurve *form) { return isoLineAsNURB(o, 2, j, form); }

kx_OBJ kx_NURBSurfAddToModel(kx_MODEL m, const NURBSurface *s, int lt, const char *name) {
    if (!m || !s || s->nvu < 1 || s->nvv < 1 || s->uOrder < 1 || s->vOrder < 1) return nullptr;
    const int nu = s->nvu, nv = s->nvv, ku = s->uOrder, kv = s->vOrder;
    const int places = kx_GetModelPlaces(m);
    std::vector<kx_OBJ> made;
    auto fail = [&]() -> kx_OBJ {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            kx_ObjectDestroy(*it);
        return nullptr;
    };
    auto create = [&](const std::string &text) -> kx_OBJ {
        kx_OBJ o = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
        if (o) made.push_back(o);
        return o && !kx_HasSyntaxError(o) ? o : nullptr;
    };
    try {
        const std::string given = name ? name : "";
        const std::string sname = uniqueName(m, given);
        if (sname.empty()) return nullptr;
        if (lt) {
            // The record's list-size tags name model attributes, which a
            // model read from text would have registered already.
            for (const char *a : {"KXKListCount", "KXKListSize0", "KXKListSize1", "KXKListSize2"}) {
                s_AttributeDef *def = nullptr;
                if (kx_FindAttribute(m, a, &def) != 0 || !def)
                    kx_RegisterAttribute(m, a, KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &def);
            }
            std::string t = "LtNURBSurf ";
            t.append(sname).append(" 9 3 8x4 8x4 0\n    A:KXKListCount(3)\n");
            const int sizes[3] = {ku + nu, kv + nv, 4 * nu * nv};
            for (int i = 0; i < 3; ++i)
                t.append("    A:KXKListSize")
                    .append(std::to_string(i))
                    .append("(")
                    .append(std::to_string(sizes[i]))
                    .append(")\n");
            t.append("    / ")
                .append(std::to_string(ku - 1))
                .append(" ")
                .append(std::to_string(kv - 1))
                .append(" ")
                .append(std::to_string(nu))
                .append(" * 1.0 1.0 1.0\n");
            for (int d = 0; d < 2; ++d) {
                const s_Array *K = d == 0 ? &s->uKnots : &s->vKnots;
                const int k = d == 0 ? ku : kv, n = d == 0 ? nu : nv;
                const double a = kx::A1(K, k), span = kx::A1(K, n + 1) - a;
                t.append("    {");
                for (int i = 1; i <= k + n; ++i) {
                    t.append(" ").append(exactText(span > 0 ? (kx::A1(K, i) - a) / span : 0.0, 8));
                    if (i % 4 == 0 && i != k + n) t.append("\n      ");
                }
                t.append(" }\n");
            }
            for (int j = 1; j <= nv; ++j)
                for (int i = 1; i <= nu; ++i) {
                    t.append(i == 1 && j == 1 ? "    {  " : "       ");
                    for (int c = 1; c <= 3; ++c)
                        t.append(exactText(kx::A3(&s->ctrlNet, i, j, c), places)).append(" ");
                    t.append(weightText(s->unif_wts ? 1.0 : kx::A3(&s->ctrlNet, i, j, 0)));
                    t.append(i == nu && j == nv ? " } ;\n" : " \n");
                }
            kx_OBJ o = create(t);
            return o ? o : fail();
        }
        const std::string stem = given.substr(0, 5);
        const std::string uk = uniqueName(m, stem + "uknots");
        std::string vkText = stem + "uknots";
        vkText[stem.size()] = 'v';
        const std::string vk = uniqueName(m, vkText);
        if (uk.empty() || vk.empty() || uk == vk) return nullptr;
        // The point names run from index 0: the whole set 0..nu-1 x 0..nv-1
        // must be free under the base with its letter suffix.
        char made[kx_OBJNAME_SIZE] = "";
        if (!kx_MakeUnique2DNameSet(m, (stem + "_pt_").c_str(), 0, nu - 1, nv - 1, nullptr, made)) return nullptr;
        const std::string base = made;
        int dm = nu - 1, dn = nv - 1;
        while (16.0 * dm * dn > 160000.0) {
            dm = int(std::ceil(0.9 * dm));
            dn = int(std::ceil(0.9 * dn));
        }
        if (dm < 1) dm = 1;
        if (dn < 1) dn = 1;
        // Both knot lists in full precision.
        for (int d = 0; d < 2; ++d) {
            const s_Array *K = d == 0 ? &s->uKnots : &s->vKnots;
            const int k = d == 0 ? ku : kv, n = d == 0 ? nu : nv;
            std::string t = "KnotList ";
            t.append(d == 0 ? uk : vk).append(" / { ");
            for (int i = k; i <= n + 1; ++i)
                t.append(" ").append(full(kx::A1(K, i)));
            t.append(" } ;");
            if (!create(t)) return fail();
        }
        std::string entries;
        for (int i = 0; i < nv; ++i)
            for (int j = 0; j < nu; ++j) {
                std::string pn = base;
                pn.append(std::to_string(j)).append("_").append(std::to_string(i));
                std::string t = "AbsPoint ";
                t.append(pn).append(" 14 1 / 0.0 0.0 0.0 ;");
                kx_OBJ p = create(t);
                if (!p) return fail();
                for (int c = 1; c <= 3; ++c)
                    if (kx_SetObjectReal(p, c - 1, kx::A3(&s->ctrlNet, j + 1, i + 1, c)) != 0) return fail();
                entries.append(" ").append(pn).append(" 1.0");
            }
        std::string t = "NURBSurf ";
        t.append(sname)
            .append(" 1 3 ")
            .append(std::to_string(dm))
            .append("x4 ")
            .append(std::to_string(dn))
            .append("x4 0 / ")
            .append(std::to_string(ku - 1))
            .append(" ")
            .append(std::to_string(kv - 1))
            .append(" ")
            .append(uk)
            .append(" ")
            .append(vk)
            .append(" ")
            .append(std::to_string(nu))
            .append(" { ")
            .append(entries)
            .append(" } ;");
        kx_OBJ surf = create(t);
        if (!surf) return fail();
        if (!s->unif_wts) {
            int r = 0;
            for (int i = 1; i <= nv; ++i)
                for (int j = 1; j <= nu; ++j)
                    if (kx_SetObjectReal(surf, r++, kx::A3(&s->ctrlNet, j, i, 0)) != 0) return fail();
        }
        return surf;
    } catch (...) {
        return fail();
    }
}

} // extern "C"
