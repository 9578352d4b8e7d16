// Ruled and lofted surfaces: every master curve is evaluated along u, and
// for each u a cross curve through the master points (a straight line, an
// arc, a B-spline with the points as control points, an interpolating
// B-spline, a foil section or a cubic along a coordinate axis) gives the
// points along v.
#include <memory>
#include <vector>

#include "derived/surface_derived.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// How one loft type reads its supports, worked out once by shapeOf so that the evaluator can
// gather the masters in one loop for all types. The meaning of code depends on the type, so it may
// only be read inside the matching case of kx_EvalLoftSurf.
struct LoftShape {
    int J = 0;     // number of master curves
    int first = 1; // support of the first master curve
    int code = 0;  // arc construction, order, foil type or axis
};

// Support 0 is the list that relabels v, so the masters start at support 1 or later and J comes
// from the support count. A false return, for a type not handled here, becomes KX_ERR_PROGRAM_MATH
// in the caller.
bool shapeOf(kx_OBJ o, LoftShape *s) {
    const int type = kx_GetObjectType(o), nsup = kx_NUnrealSupports(o);
    const int T = intOf(o, 5);
    switch (type) {
    case KX_TYPE_RULEDSURF:
        *s = {2, 1, 2};
        return true;
    case KX_TYPE_ALOFTSURF:
        *s = {3, 1, T};
        return true;
    // The order is T + 1, held down to the number of masters because a B-spline needs at least as
    // many points as its order. With 5 supports and T = 3 there are 4 masters and order 4; with 4
    // supports there are 3 masters and the order drops to 3.
    case KX_TYPE_BLOFTSURF:
    case KX_TYPE_CLOFTSURF:
        *s = {nsup - 1, 1, T + 1 < nsup - 1 ? T + 1 : nsup - 1};
        return true;
    case KX_TYPE_FLOFTSURF:
        *s = {nsup - 1, 1, T};
        return true;
    // Supports 1 to 4 are the end condition graphs, so the masters begin at 5: 8 supports leave J
    // = 3.
    case KX_TYPE_XLOFTSURF:
        *s = {nsup - 5, 5, T};
        return true;
    default:
        return false;
    }
}

// Reversal flags of the master curves: zeros with the switch off, the
// stored list when there is one, else oriented now and stored.
int masterFlags(kx_OBJ o, const std::vector<kx_OBJ> &masters, std::vector<int> *flags) {
    const int J = int(masters.size());
    SDAI *stored = kx_GetSurfMCReversals(o);
    flags->assign(size_t(J), 0);
    // The stored list is zeroed together with the result, so that it agrees with the directions
    // used for this evaluation.
    if (!kx_GetMCReversal()) {
        if (stored) {
            kx_RedimSDAI(stored, J);
            for (int i = 0; i < J; ++i)
                stored->data[i] = 0;
        }
        return 0;
    }
    // A stored list counts only when its length matches the masters; with any other length the
    // curves are oriented afresh below.
    if (stored && stored->count == J) {
        for (int i = 0; i < J; ++i)
            (*flags)[size_t(i)] = stored->data[i] ? 1 : 0;
        return 0;
    }
    // An error returns before the stored list is touched, so flags of a failed orientation are
    // never kept.
    if (int rc = orientSupports(o, masters, 0, flags)) return rc;
    if (stored) {
        kx_RedimSDAI(stored, J);
        for (int i = 0; i < J; ++i)
            stored->data[i] = (*flags)[size_t(i)];
    }
    return 0;
}

// A failed cross curve at u: 0 <= u <= 1 takes the inner code, else outer.
int crossed(double u, int inner, int outer) { return u >= 0.0 && u <= 1.0 ? inner : outer; }

} // namespace

extern "C" {

// Evaluates all masters over the whole of U first, then builds one cross curve per u in row and
// copies it to out. Returns 1 on success and otherwise what finish gives for the error. out is not
// dimensioned here: it must already cover U's range, the relabelled V's range and components 1 to
// 3.
int kx_EvalLoftSurf(kx_OBJ o, const s_Array *U, const s_Array *Vin, s_Array *out) {
    LoftShape s;
    if (!shapeOf(o, &s) || s.J < 1) return finish(o, KX_ERR_PROGRAM_MATH);
    const int type = kx_GetObjectType(o), J = s.J;
    // Scales with the model, so a size of 100 gives 1e-10; the arc and the interpolations use it.
    const double tol = modelSizeOf(o) * 1e-12;
    const int ulo = U->lower[0], uhi = U->upper[0];
    KArray V;
    // From here on the cross curves are evaluated at the relabelled V, and Vin is not read again.
    if (int rc = relabelList(o, sup(o, 0), Vin, &V)) return finish(o, rc);
    const int vlo = V.a.lower[0], vhi = V.a.upper[0];
    std::vector<kx_OBJ> masters;
    for (int i = 0; i < J; ++i)
        masters.push_back(sup(o, s.first + i));
    std::vector<int> flags;
    if (int rc = masterFlags(o, masters, &flags)) return finish(o, rc);
    // Master points P[i][u][1..3].
    std::unique_ptr<KArray[]> P(new KArray[size_t(J)]);
    for (int i = 0; i < J; ++i) {
        kx_Redim(&P[i], 3, ulo, uhi, 0, 0, 1, 3);
        if (!kx_Curve(masters[size_t(i)], U, flags[size_t(i)], 0, &P[i]))
            return finish(o, supportFailure(o, masters[size_t(i)]));
    }
    // i counts masters from 0 while c counts coordinates from 1, which is why the cases below
    // shift one index or the other.
    auto master = [&](int i, int u, int c) { return kx::A3(&P[i], u, 0, c); };
    // Graph values of XLoftSurf's end conditions, G[g][u].
    KArray G[4];
    if (type == KX_TYPE_XLOFTSURF)
        for (int g = 0; g < 4; ++g) {
            kx_Redim(&G[g], 2, ulo, uhi, 0, 0);
            kx_OBJ graph = sup(o, 1 + g);
            // A graph that is not given stands for an end value of zero at every u.
            if (!given(graph)) {
                for (int i = ulo; i <= uhi; ++i)
                    kx::A2(&G[g], i, 0) = 0.0;
            } else if (!kx_Graph(graph, U, 0, &G[g])) {
                return finish(o, supportFailure(o, graph));
            }
        }
    // B-spline basis across the masters, once per v.
    KArray knots, basis;
    std::vector<double> N;
    // The weights depend on v alone, so they are tabulated before the u loop. N is stored by rows
    // of J: with J = 4, the third master at the second v sits at 1 * 4 + 2 = 6.
    if (type == KX_TYPE_BLOFTSURF) {
        const int k = s.code < 1 ? 1 : s.code;
        kx_Redim(&knots, 1, 1, J + k);
        kx_KNOTS(k, J, &knots);
        kx_Redim(&basis, 2, 1, J, 1, k);
        N.assign(size_t(vhi - vlo + 1) * size_t(J), 0.0);
        for (int j = vlo; j <= vhi; ++j) {
            kx_COXD(k, J, &knots, kx::A1(&V, j), &basis);
            for (int i = 1; i <= J; ++i)
                N[size_t(j - vlo) * size_t(J) + size_t(i - 1)] = kx::A2(&basis, i, k);
        }
    }
    KArray row, table, ctrl, data;
    kx_Redim(&row, 3, vlo, vhi, 0, 0, 1, 3);
    // A failure at any u ends the whole evaluation; rows of out filled for earlier u values stay
    // as written.
    for (int iu = ulo; iu <= uhi; ++iu) {
        const double u = kx::A1(U, iu);
        int rc = 0;
        switch (type) {
        case KX_TYPE_RULEDSURF:
            // v is not clamped, so values outside 0..1 extend the line beyond the masters. At v =
            // 0.25 the point is 0.75 of the first master plus 0.25 of the second.
            for (int j = vlo; j <= vhi; ++j) {
                const double v = kx::A1(&V, j);
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&row, j, 0, c) = (1 - v) * master(0, iu, c) + v * master(1, iu, c);
            }
            break;
        case KX_TYPE_ALOFTSURF: {
            double p[3][3];
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c)
                    p[i][c] = master(i, iu, c + 1);
            kx_ArcData arc{};
            rc = kx_ArcThrough3Pts(s.code, 3, tol, p[0], p[1], p[2], &arc);
            if (!rc) kx_ArcDataPoints(&arc, &V, 0, &row);
            break;
        }
        case KX_TYPE_BLOFTSURF:
            for (int j = vlo; j <= vhi; ++j)
                for (int c = 1; c <= 3; ++c) {
                    double sum = 0;
                    for (int i = 0; i < J; ++i)
                        sum += N[size_t(j - vlo) * size_t(J) + size_t(i)] * master(i, iu, c);
                    kx::A3(&row, j, 0, c) = sum;
                }
            break;
        // table is refilled with master points for each u because the interpolation works on it in
        // place, and the evaluator then reads it as the control points.
        case KX_TYPE_CLOFTSURF: {
            const int k = s.code < 1 ? 1 : s.code;
            kx_Redim(&table, 3, 1, J, 0, 0, 1, 3);
            for (int i = 1; i <= J; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&table, i, 0, c) = master(i - 1, iu, c);
            // A failed interpolation is reported by where it happened: u = 0.5 gives the first
            // code, u = 1.2 the OUTSIDE one.
            if (kx_InterpolateBSpline(k, J, 1, 3, 0, tol, &knots, &table) != 0)
                rc = crossed(u, KX_ERR_CLOFTSURF_CROSSED_MASTER_CURVES,
                             KX_ERR_CLOFTSURF_CROSSED_MASTER_CURVES_OUTSIDE);
            else
                kx_BSplineCurveEval(k, J, 1, 3, &knots, &table, &V, 0, &row);
            break;
        }
        case KX_TYPE_FLOFTSURF: {
            kx_Redim(&ctrl, 2, 1, J, 1, 3);
            for (int i = 1; i <= J; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A2(&ctrl, i, c) = master(i - 1, iu, c);
            int k = 0, n = 0, te = 0;
            rc = kx_FoilSection(kx_GetObjectModel(o), s.code, J, 3, &ctrl, &V, 0, &row, &k, &n, &te);
            break;
        }
        // The two end conditions add two control points to the J interpolated ones, so five
        // masters give a cubic (order 4) with seven control points.
        case KX_TYPE_XLOFTSURF: {
            kx_Redim(&data, 2, 1, J, 1, 3);
            for (int i = 1; i <= J; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A2(&data, i, c) = master(i - 1, iu, c);
            const double ends[4] = {kx::A2(&G[0], iu, 0), kx::A2(&G[1], iu, 0), kx::A2(&G[2], iu, 0),
                                    kx::A2(&G[3], iu, 0)};
            if (kx_InterpolateCubicEnds(s.code, J + 2, intOf(o, 6), &knots, ends, &data, &ctrl) != 0) {
                rc = crossed(u, KX_ERR_XLOFTSURF_CROSSED_MASTER_CURVES,
                             KX_ERR_XLOFTSURF_CROSSED_MASTER_CURVES_OUTSIDE);
            } else {
                // The control points are copied from a two-index to a three-index array, the
                // layout kx_BSplineCurveEval is given in the other loft case too.
                kx_Redim(&table, 3, 1, J + 2, 0, 0, 1, 3);
                for (int i = 1; i <= J + 2; ++i)
                    for (int c = 1; c <= 3; ++c)
                        kx::A3(&table, i, 0, c) = kx::A2(&ctrl, i, c);
                kx_BSplineCurveEval(4, J + 2, 1, 3, &knots, &table, &V, 0, &row);
            }
            break;
        }
        }
        // The u value is recorded before finish reports the error, except for KX_ERR_PROGRAM_MATH,
        // which goes out without a position.
        if (rc) {
            if (rc != KX_ERR_PROGRAM_MATH) detailAt(o, 5, u);
            return finish(o, rc);
        }
        for (int j = vlo; j <= vhi; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, iu, j, c) = kx::A3(&row, j, 0, c);
    }
    return 1;
}

} // extern "C"

namespace kxi::sd {

// One evaluator serves every loft type. A type added here also needs a case in shapeOf, or its
// evaluation ends in KX_ERR_PROGRAM_MATH, and one in the evaluator's switch to fill row.
void installLofts() {
    for (int t : {KX_TYPE_RULEDSURF, KX_TYPE_ALOFTSURF, KX_TYPE_BLOFTSURF, KX_TYPE_CLOFTSURF,
                  KX_TYPE_FLOFTSURF, KX_TYPE_XLOFTSURF})
        registerSurfaceEvaluator(t, kx_EvalLoftSurf);
}

} // namespace kxi::sd
