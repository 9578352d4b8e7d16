// Graphs: scalar functions g(t) used as blending laws. BGraph is a
// clamped uniform B-spline of its values; PolyGraph chains component graphs
// over consecutive intervals. Values, derivatives and break parameters.
#include <cmath>
#include <vector>

#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

using namespace kxi;

namespace {

// Values and order of a BGraph: 0 or an error code.
int bgraphValues(kx_OBJ g, std::vector<double> &v, int *order) {
    const int m = kx_NRealsAndRealSups(g);
    v.resize(size_t(m));
    for (int i = 0; i < m; ++i) {
        const int rc = readReal(g, i, Unit::None, &v[size_t(i)]);
        if (rc) return rc;
    }
    int k = orderOf(g, 0);
    // The order is cut to the number of values and then raised to at least 1: degree 3 with three
    // values gives order 3. With no values it is 1 and v stays empty, which callers have to
    // handle.
    if (k > m) k = m;
    if (k < 1) k = 1;
    *order = k;
    return 0;
}

// Transition table T[0..n] of a PolyGraph with n components: 0 or a code.
int transitions(kx_OBJ g, int n, std::vector<double> &T) {
    T.assign(size_t(n) + 1, 0.0);
    // Label k - 1 is the end of component k, and T[0] stays 0.
    for (int k = 1; k <= n; ++k) {
        const int rc = readReal(g, k - 1, Unit::None, &T[size_t(k)]);
        if (rc) return rc;
    }
    // The last label is read, so an error in it still counts, but its value is replaced: labels
    // 0.3, 0.6, 0.9 give the table 0, 0.3, 0.6, 1.
    T[size_t(n)] = 1.0;
    return 0;
}

// Components count from 1 here, as in the transition table, while supports count from 0.
kx_OBJ component(kx_OBJ g, int k) {
    kx_OBJ c = nullptr;
    kx_GetObjectUnrealSup(g, k - 1, &c);
    return c;
}

// Appends break parameters to b and, at the same index, to lv the lowest derivative order that may
// jump there. A graph that is not given has no breaks and succeeds. After a failure the lists may
// hold part of the breaks.
int graphBreaksInto(kx_OBJ g, std::vector<double> &b, std::vector<int> &lv) {
    if (!g || g == kx_DEFAULTOBJECT || kx_IsSystemObject(g)) return 1;
    if (resolveSelection(g, 'h', Report::Silent, &g)) return 0;
    const int type = kx_GetObjectType(g);
    if (type == KX_TYPE_BGRAPH) {
        std::vector<double> v;
        int k = 1;
        if (bgraphValues(g, v, &k)) return 0;
        const int m = int(v.size());
        // These are the inner knots of a clamped uniform spline: five values of order 3 give 1/3
        // and 2/3, both with level 2, since a simple knot keeps derivatives up to k - 2
        // continuous.
        for (int j = 1; j <= m - k; ++j) {
            b.push_back(double(j) / (m - k + 1));
            lv.push_back(k - 1);
        }
        return 1;
    }
    if (type != KX_TYPE_POLYGRAPH) return 1;
    // A PolyGraph may contain another one, so the recursion is guarded against a graph that
    // contains itself.
    kxi::DirectEvaluationGuard guard(g);
    if (guard.cycle()) return 0;
    const int c = kx_NUnrealSupports(g);
    if (c < 1) return 0; // no component, no graph
    std::vector<double> T;
    // The stored last end value takes part only as the upper end of the
    // last component, which is 1.
    if (transitions(g, c, T)) return 0;
    for (int i = 1; i <= c; ++i) {
        const double t0 = T[size_t(i - 1)], t1 = T[size_t(i)];
        // Rejects labels that coincide or decrease, with the same limit as kx_EvalPolyGraph.
        if (t1 - t0 < 1e-12) return 0;
        std::vector<double> cb;
        std::vector<int> cl;
        if (!graphBreaksInto(component(g, i), cb, cl)) return 0;
        for (size_t j = 0; j < cb.size(); ++j) {
            // The component's breaks lie in its own 0 to 1 range and are mapped to its interval:
            // 0.5 within 0.5 to 1 becomes 0.75.
            b.push_back(t0 + cb[j] * (t1 - t0));
            lv.push_back(cl[j]);
        }
        // A join between components is itself a break of level 1: the values have to agree there,
        // but the slopes need not.
        if (i < c) {
            b.push_back(t1);
            lv.push_back(1);
        }
    }
    return 1;
}

} // namespace

extern "C" {

// Values alone come from the basis functions; with derivatives, the coefficient columns are
// prepared once and then used for all parameters. Column r of out receives derivative r.
int kx_EvalBGraph(kx_OBJ g, const s_Array *params, int nd, s_Array *out) {
    std::vector<double> v;
    int k = 1;
    const int rc = bgraphValues(g, v, &k);
    if (rc || v.empty()) {
        kx_SetObjectError(g, rc ? rc : KX_ERR_PROGRAM_MATH);
        return 0;
    }
    const int m = int(v.size());
    KArray knots;
    kx_Redim(&knots, 1, 1, k + m);
    kx_KNOTS(k, m, &knots);
    const int lo = params->lower[0], hi = params->upper[0];
    if (nd <= 0) {
        KArray basis;
        kx_Redim(&basis, 2, 1, m, 1, k);
        for (int i = lo; i <= hi; ++i) {
            // Column k of the table holds the order-k basis values at t.
            kx_COXD(k, m, &knots, kx::A1(params, i), &basis);
            double g0 = 0;
            for (int j = 1; j <= m; ++j)
                g0 += kx::A2(&basis, j, k) * v[size_t(j - 1)];
            kx::A2(out, i, 0) = g0;
        }
        return 1;
    }
    // Orders at or above k vanish.
    const int dd = nd < k - 1 ? nd : k - 1;
    KArray coefs, d;
    kx_Redim(&coefs, 2, 1, m, 0, dd);
    for (int j = 1; j <= m; ++j)
        kx::A2(&coefs, j, 0) = v[size_t(j - 1)];
    kx_BSplineDerivCoefs(k, m, &knots, dd, &coefs);
    kx_Redim(&d, 1, 0, dd);
    for (int i = lo; i <= hi; ++i) {
        kx_BSplineDerivsAt(k, m, &knots, kx::A1(params, i), &coefs, dd, &d);
        for (int r = 0; r <= nd; ++r)
            kx::A2(out, i, r) = r <= dd ? kx::A1(&d, r) : 0.0;
    }
    return 1;
}

// Labels and joins are checked before a value is written; then each component evaluates the
// parameters of its interval in one call. The first nonzero code stops the later loops and is set
// on g at the end, when some rows of out may already be filled.
int kx_EvalPolyGraph(kx_OBJ g, const s_Array *params, int nd, s_Array *out) {
    if (g == kx_INVALIDOBJECT) kx_Assert("o != kx_INVALIDOBJECT", "polygraph", __LINE__);
    if (g == kx_DEFAULTOBJECT) kx_Assert("o != kx_DEFAULTOBJECT", "polygraph", __LINE__);
    if (!g || g == kx_INVALIDOBJECT || g == kx_DEFAULTOBJECT) return 0;
    const int n = kx_NUnrealSupports(g);
    std::vector<double> T;
    // Without a component there is nothing to chain and no value to give.
    int code = n < 1 ? KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES : transitions(g, n, T);
    for (int k = 1; !code && k <= n; ++k)
        if (T[size_t(k)] - T[size_t(k - 1)] < 1e-12) code = KX_ERR_POLYGRAPH_LABELS;
    // Continuity of the components at their joins.
    double prevEnd = 0;
    KArray ends, endVals;
    kx_Redim(&ends, 1, 0, 1);
    kx::A1(&ends, 0) = 0.0;
    kx::A1(&ends, 1) = 1.0;
    kx_Redim(&endVals, 2, 0, 1, 0, 0);
    // Each component is evaluated at its own ends 0 and 1, and its start is compared with the end
    // of the one before. The first has no predecessor to compare with.
    for (int k = 1; !code && k <= n; ++k) {
        kx_OBJ c = component(g, k);
        if (!c || c == kx_DEFAULTOBJECT) {
            code = KX_ERR_DEFAULT_GRAPH_IN_POLYGRAPH;
            break;
        }
        if (!kx_Graph(c, &ends, 0, &endVals)) {
            code = kx_ReportSupportError(g, c);
            break;
        }
        if (k > 1 && std::fabs(kx::A2(&endVals, 0, 0) - prevEnd) > 1e-12) code = KX_ERR_POLYGRAPH_NOT_CONTINUOUS;
        prevEnd = kx::A2(&endVals, 1, 0);
    }
    const int lo = params->lower[0], hi = params->upper[0];
    for (int k = 1; !code && k <= n; ++k) {
        const double t0 = T[size_t(k - 1)], t1 = T[size_t(k)], h = t1 - t0;
        std::vector<int> rows;
        for (int i = lo; i <= hi; ++i) {
            const double t = kx::A1(params, i);
            // Intervals are closed below and open above, so a parameter equal to a join belongs to
            // the later component. The outer ends are unbounded: -0.1 goes to the first component
            // and 1 or more to the last, so no row is left out.
            if ((k == 1 || t0 <= t) && (k == n || t < t1)) rows.push_back(i);
        }
        if (rows.empty()) continue;
        KArray s, r;
        kx_Redim(&s, 1, 1, int(rows.size()));
        for (size_t j = 0; j < rows.size(); ++j)
            kx::A1(&s, int(j) + 1) = (kx::A1(params, rows[j]) - t0) / h;
        kx_Redim(&r, 2, 1, int(rows.size()), 0, nd);
        kx_OBJ c = component(g, k);
        if (!kx_Graph(c, &s, nd, &r)) {
            code = kx_ReportSupportError(g, c);
            break;
        }
        for (size_t j = 0; j < rows.size(); ++j) {
            // By the chain rule derivative d is divided by h to the power d: for h = 0.5 the first
            // derivative is doubled and the second multiplied by 4.
            double scale = 1.0;
            for (int d = 0; d <= nd; ++d) {
                kx::A2(out, rows[j], d) = kx::A2(&r, int(j) + 1, d) / scale;
                scale *= h;
            }
        }
    }
    if (code) {
        kx_SetObjectError(g, code);
        return 0;
    }
    return 1;
}

int kx_Graph(kx_OBJ g, const s_Array *params, int nd, s_Array *out) {
    if (!g || g == kx_INVALIDOBJECT || kx_IsSystemObject(g)) return 0;
    if (resolveOrReport(g, 'h', &g)) return 0;
    // The guard is placed on the graph the selection resolved to, so a loop through a list pick is
    // noticed as well.
    kxi::DirectEvaluationGuard guard(g);
    if (guard.cycle()) {
        kx_SetObjectError(g, KX_ERR_CYCLIC_DEPENDENCY);
        return 0;
    }
    switch (kx_GetObjectType(g)) {
    case KX_TYPE_BGRAPH:
        return kx_EvalBGraph(g, params, nd, out);
    case KX_TYPE_POLYGRAPH:
        return kx_EvalPolyGraph(g, params, nd, out);
    default: {
        // A type served by another component's graph evaluator.
        TypeEvaluators &ev = evaluatorsOf(kx_GetObjectType(g));
        if (ev.graph && kx_GetObjectType(g) != KX_TYPE_BGRAPH && kx_GetObjectType(g) != KX_TYPE_POLYGRAPH)
            return ev.graph(g, params, nd, out);
        kx_SetObjectError(g, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    }
}

// The result is packed by parameter: n = 2 and nd = 1 give g(t0), g'(t0), g(t1), g'(t1). No
// parameters is a success, and on failure out is not written.
int kx_EvalGraph(kx_OBJ g, const double *params, int n, int nd, double *out) {
    if (n <= 0) return 1;
    KArray p, r;
    kx_Redim(&p, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&p, i) = params[i];
    kx_Redim(&r, 2, 0, n - 1, 0, nd);
    const int ok = kx_Graph(g, &p, nd, &r);
    if (ok)
        for (int i = 0; i < n; ++i)
            for (int d = 0; d <= nd; ++d)
                out[i * (nd + 1) + d] = kx::A2(&r, i, d);
    return ok;
}

int kx_GetGraphBreaks(kx_OBJ g, SDAF *breaks, SDAI *levels) {
    // The breaks are gathered in local lists first, so a failure leaves the caller's lists
    // unchanged. Either output may be null.
    std::vector<double> b;
    std::vector<int> lv;
    if (!graphBreaksInto(g, b, lv)) return 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (breaks) kx_AppendToSDAF(breaks, b[i]);
        if (levels) kx_AppendToSDAI(levels, lv[i]);
    }
    return 1;
}

} // extern "C"

namespace kxi::cv {

int graphEntry(kx_OBJ o, const s_Array *params, int d, s_Array *table) {
    return kx_Graph(o, params, d, table);
}
int graphBreaksEntry(kx_OBJ o, SDAF *params, SDAI *orders) { return kx_GetGraphBreaks(o, params, orders); }

} // namespace kxi::cv
