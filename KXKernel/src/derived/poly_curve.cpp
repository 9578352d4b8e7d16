// Poly curves and poly snakes: component curves (or snakes on one surface)
// joined end to end into one curve whose parameter runs from 0 to 1 over
// all of them. PolyCurve and PolySnake take their joint parameters from
// their end t-values; PolyCurve2 and PolySnake2 choose them so that the
// parametric speed is the same on both sides of every joint. Snakes work in
// their host's (u, v): their rows carry a zero third coordinate inside this
// file. The chain record is built by the type's own step before the table
// and kept on the object until it is invalidated.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/report_writer.h"
#include "core/evaluators.h"
#include "core/object_stream.h"
#include "derived/derived_evaluators.h"
#include "eval/curve_evaluators.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

struct PolyChain {
    std::vector<kx_OBJ> components;
    std::vector<int> reversed, live;
    std::vector<double> breaks; // [0..N]
    bool snake = false;
    kx_OBJ host = nullptr; // snakes: the surface all components lie on
    double totalLength = 0;
    int error = 0;
    int valid = 0;
};

void freeChain(void *p) { delete static_cast<PolyChain *>(p); }

bool balanced(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    return type == KX_TYPE_POLYCURVE2 || type == KX_TYPE_POLYSNAKE2;
}

bool snakeType(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    return type == KX_TYPE_POLYSNAKE || type == KX_TYPE_POLYSNAKE2;
}

// Points (and first derivatives) of component c at local parameters, three
// coordinates a row ((u, v, 0) for a snake, whose host goes to *host).
bool componentAt(kx_OBJ c, const std::vector<double> &t, int nd, std::vector<double> &rows,
                 bool snake = false, kx_OBJ *host = nullptr) {
    if (t.empty()) return true;
    KArray p, r;
    kx_Redim(&p, 1, 0, int(t.size()) - 1);
    for (size_t i = 0; i < t.size(); ++i)
        kx::A1(&p, int(i)) = t[i];
    const int dim = snake ? 2 : 3;
    kx_Redim(&r, 3, 0, int(t.size()) - 1, 0, nd, 1, dim);
    if (snake ? !kx_Snake(c, &p, 0, nd, host, &r) : !kx_Curve(c, &p, 0, nd, &r)) return false;
    rows.assign(t.size() * size_t(nd + 1) * 3, 0.0);
    for (size_t i = 0; i < t.size(); ++i)
        for (int d = 0; d <= nd; ++d)
            for (int k = 0; k < dim; ++k)
                rows[(i * size_t(nd + 1) + size_t(d)) * 3 + size_t(k)] = kx::A3(&r, int(i), d, k + 1);
    return true;
}

// Arc length of a component from t = 0 to t = 1; a snake's in (u, v), the
// space its joints, speeds and break levels are measured in.
bool componentLength(kx_OBJ c, bool snake, double *len) {
    if (!snake) return kx_CurveArcDistance(c, 0.0, 1.0, len) != 0;
    KArray params, table;
    if (!kx_GetCurveSnakeHermiteTable(c, 0.0, 1.0, 1, 1, &params, &table)) return false;
    *len = kx_HermiteArcLengths(&params, &table, nullptr);
    return true;
}

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Joint parameters balancing the speeds at the joints: 0, 2 (component
// `fail` failed), 3 singular, 4 a range under 1e-12.
int balanceBreaks(PolyChain &ch, int *fail) {
    const int N = int(ch.components.size());
    ch.breaks.assign(size_t(N) + 1, 0.0);
    ch.breaks[size_t(N)] = 1.0;
    if (N == 1) return 0;
    std::vector<int> L;
    for (int i = 0; i < N; ++i)
        if (ch.live[size_t(i)]) L.push_back(i);
    const int n = int(L.size());
    std::vector<double> tau(size_t(n) + 1, 0.0);
    tau[size_t(n)] = 1.0;
    if (n >= 2) {
        std::vector<double> S(static_cast<size_t>(n), 0.0), E(static_cast<size_t>(n), 0.0);
        for (int j = 0; j < n; ++j) {
            std::vector<double> rows;
            if (!componentAt(ch.components[size_t(L[size_t(j)])], {0.0, 1.0}, 1, rows, ch.snake)) {
                *fail = L[size_t(j)];
                return 2;
            }
            const double s0 = std::sqrt(rows[3] * rows[3] + rows[4] * rows[4] + rows[5] * rows[5]);
            const double s1 = std::sqrt(rows[9] * rows[9] + rows[10] * rows[10] + rows[11] * rows[11]);
            const bool rev = ch.reversed[size_t(L[size_t(j)])] != 0;
            S[size_t(j)] = rev ? s1 : s0;
            E[size_t(j)] = rev ? s0 : s1;
        }
        // Row i (joint between live components i and i + 1, 1-based):
        // -S(i+1) tau(i-1) + (S(i+1) + E(i)) tau(i) - E(i) tau(i+1) = 0.
        const int m = n - 1;
        KArray A;
        kx_Redim(&A, 2, 1, m, 1, 4);
        for (int i = 1; i <= m; ++i) {
            const double Si = S[size_t(i)], Ei = E[size_t(i - 1)];
            kx::A2(&A, i, 1) = -Si;
            kx::A2(&A, i, 2) = Si + Ei;
            kx::A2(&A, i, 3) = -Ei;
            kx::A2(&A, i, 4) = i == m ? Ei : 0.0; // tau(n) = 1 moved to the right
        }
        if (kx_Tridiagonal(m, 1, &A) != 0) return 3;
        for (int i = 1; i <= m; ++i) {
            tau[size_t(i)] = kx::A2(&A, i, 4);
            if (!std::isfinite(tau[size_t(i)])) return 3;
        }
    }
    for (int i = 1; i <= n; ++i)
        if (n >= 1 && tau[size_t(i)] - tau[size_t(i - 1)] < 1e-12) return 4;
    int j = 0;
    for (int i = 1; i <= N; ++i) {
        if (ch.live[size_t(i - 1)]) ++j;
        ch.breaks[size_t(i)] = j >= n ? 1.0 : tau[size_t(j)];
    }
    ch.breaks[size_t(N)] = 1.0;
    return 0;
}

// End gap of component i (0-based) at end e (0 start, 1 end) to the next
// component's start and end, from the end points ends[i] = (t = 0, t = 1)
// three coordinates each; the smaller distance, reverseNext when the next
// component's t = 1 end is strictly nearer.
double endGap(const std::vector<std::vector<double>> &ends, int i, int e, double *toStart, double *toEnd,
              int *reverseNext) {
    const double *p = &ends[size_t(i)][size_t(3 * e)];
    const double a = dist(p, &ends[size_t(i + 1)][0]), b = dist(p, &ends[size_t(i + 1)][3]);
    if (toStart) *toStart = a;
    if (toEnd) *toEnd = b;
    if (reverseNext) *reverseNext = b < a ? 1 : 0;
    return std::min(a, b);
}

// Orientation: the first component by its nearer end to the second, then
// each next one by its nearer end to the exit of the one before. Stops at
// the first component whose ends could not be evaluated (ok false) and
// returns its index, else -1.
int orientComponents(const std::vector<std::vector<double>> &ends, const std::vector<bool> &ok,
                     std::vector<int> &reversed) {
    const int N = int(ends.size());
    reversed.assign(size_t(N), 0);
    if (N < 2) return N == 1 && !ok[0] ? 0 : -1;
    if (!ok[0]) return 0;
    if (!ok[1]) return 1;
    const double from1 = endGap(ends, 0, 1, nullptr, nullptr, nullptr),
                 from0 = endGap(ends, 0, 0, nullptr, nullptr, nullptr);
    reversed[0] = from1 - 1e-12 >= from0 ? 1 : 0;
    for (int i = 0; i + 1 < N; ++i) {
        if (!ok[size_t(i + 1)]) return i + 1;
        endGap(ends, i, reversed[size_t(i)] ? 0 : 1, nullptr, nullptr, &reversed[size_t(i + 1)]);
    }
    return -1;
}

// Builds the chain record; 0 or the error code.
int buildChain(kx_OBJ o, PolyChain &ch) {
    const int N = kx_NUnrealSupports(o) - 1;
    ch = PolyChain();
    ch.snake = snakeType(o);
    if (N < 1) return KX_ERR_PROGRAM_MATH;
    ch.breaks.assign(size_t(N) + 1, 0.0);
    std::vector<double> length(size_t(N), 0.0);
    for (int i = 1; i <= N; ++i) {
        kx_OBJ c = nullptr;
        kx_GetObjectUnrealSup(o, i, &c);
        if (!balanced(o)) {
            const int rc = readDimensionlessReal(o, i - 1, &ch.breaks[size_t(i)]);
            if (rc) return rc;
        }
        ch.components.push_back(c);
        // A pick from an object list is measured as the curve or snake it
        // picks (evaluation resolves it on its own).
        kx_OBJ item = c;
        if (kx_ResolveLSObject(&item, ch.snake ? 'n' : 'c') != 0) return kx_ReportSupportError(o, c);
        double len = 0;
        if (!componentLength(item, ch.snake, &len)) return kx_ReportSupportError(o, c);
        length[size_t(i - 1)] = std::fabs(len);
        ch.totalLength += std::fabs(len);
    }
    ch.breaks[size_t(N)] = 1.0;
    ch.live.assign(size_t(N), 1);
    if (balanced(o))
        for (int i = 0; i < N; ++i)
            ch.live[size_t(i)] = length[size_t(i)] > ch.totalLength * 1e-6;
    if (!balanced(o))
        for (int k = 1; k <= N; ++k)
            if (!(ch.breaks[size_t(k)] > ch.breaks[size_t(k - 1)])) return KX_ERR_POLYCURVE_LABELS;
    // End points of every component (no reversal).
    ch.reversed.assign(size_t(N), 0);
    std::vector<std::vector<double>> ends(static_cast<size_t>(N));
    std::vector<bool> ok(static_cast<size_t>(N), false);
    std::vector<kx_OBJ> hosts(static_cast<size_t>(N), nullptr);
    for (int i = 0; i < N; ++i)
        ok[size_t(i)] = componentAt(ch.components[size_t(i)], {0.0, 1.0}, 0, ends[size_t(i)], ch.snake,
                                    &hosts[size_t(i)]);
    if (ch.snake && ok[0]) ch.host = hosts[0];
    if (N > 1) {
        orientComponents(ends, ok, ch.reversed);
        // Joint check: 0.001 in (u, v) for snakes, else against a tolerance
        // of the combined box.
        BBox all;
        kx_InitBBox(&all);
        for (kx_OBJ c : ch.components) {
            BBox b;
            if (kx_GetObjectBBox(c, &b)) {
                BBox u;
                kx_UniteBBoxes(&all, &b, &u);
                all = u;
            }
        }
        const double tol = ch.snake ? 0.001 : std::max(0.001 * kx_GetBBoxSize(&all), 1e-12);
        for (int k = 0; k < N; ++k) {
            if (!ok[size_t(k)]) return kx_ReportSupportError(o, ch.components[size_t(k)]);
            if (ch.snake && hosts[size_t(k)] != ch.host) return KX_ERR_POLYSNAKE_DIFFERENT_SURFACES;
        }
        for (int k = 1; k < N; ++k) {
            const double *exit =
                ch.reversed[size_t(k - 1)] ? &ends[size_t(k - 1)][0] : &ends[size_t(k - 1)][3];
            const double *entry = ch.reversed[size_t(k)] ? &ends[size_t(k)][3] : &ends[size_t(k)][0];
            const double gap = dist(exit, entry);
            if (gap > tol) {
                if (evaluating(o)) {
                    kx_SetObjectError(o, KX_ERR_POLY_COMPONENTS_NOT_JOINED);
                    // "%d %d %9.4f %9.4f" in the C locale.
                    kxi::ReportWriter w;
                    w.integer(7).text(" ").integer(k).text(" ").fixed(gap, 4, 9).text(" ").fixed(tol, 4, 9);
                    kx_SetObjectErrorDetails(o, w.str().c_str());
                }
                return KX_ERR_POLY_COMPONENTS_NOT_JOINED;
            }
        }
    } else if (!ok[0]) {
        return kx_ReportSupportError(o, ch.components[0]);
    }
    if (balanced(o)) {
        int fail = 0;
        const int r = balanceBreaks(ch, &fail);
        if (r == 2) return kx_ReportSupportError(o, ch.components[size_t(fail)]);
        if (r) return KX_ERR_POLYCURVE2_TRANSITIONS;
    }
    return 0;
}

PolyChain *chainOf(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    if (!c) return nullptr;
    if (!c->chain) {
        c->chain = new PolyChain();
        c->freeChain = freeChain;
    }
    return static_cast<PolyChain *>(c->chain);
}

// The chain in an object stream: components, reversal and live flags, the
// component breaks, the host surface, the total length, the error and the
// valid flag. Reading makes the chain when there is none.
bool streamPolyChain(StreamIO &io, kx_OBJ o) {
    PolyChain none;
    PolyChain *ch = io.reading()         ? chainOf(o)
                    : curveExt(o)->chain ? static_cast<PolyChain *>(curveExt(o)->chain)
                                         : &none;
    if (!ch) return false;
    int32_t error = ch->error, valid = ch->valid;
    if (!streamHandles(io, ch->components) || !streamInts(io, ch->reversed) || !streamInts(io, ch->live) ||
        !streamReals(io, ch->breaks) || !io.objRef(ch->host) || !io.f64(ch->totalLength) || !io.i32(error) ||
        !io.i32(valid))
        return false;
    if (io.reading()) {
        ch->snake = snakeType(o);
        ch->error = error;
        // A chain whose lists disagree is built again when it is used.
        const size_t n = ch->components.size();
        ch->valid = valid && ch->reversed.size() == n && ch->live.size() == n && ch->breaks.size() == n + 1;
    }
    return true;
}

// The class's own step before the table: the chain record.
int preparePolyCurve(kx_OBJ o) {
    PolyChain *ch = chainOf(o);
    if (!ch) return 0;
    const int rc = buildChain(o, *ch);
    ch->error = rc;
    ch->valid = rc == 0;
    if (rc) {
        // The joint check wrote its own details.
        if (evaluating(o) && kx_GetObjectError(o) != rc) kx_SetObjectError(o, rc);
        return 0;
    }
    return 1;
}

// Range [lo, hi] of live component i in the chain parameter.
void rangeOf(const PolyChain &ch, int i, int first, int last, double *lo, double *hi) {
    *lo = i == first ? 0.0 : ch.breaks[size_t(i)];
    *hi = i == last ? 1.0 : ch.breaks[size_t(i + 1)];
}

// Evaluates the chain: true, or false with the failing component's index.
bool evalChainCore(const PolyChain &ch, const s_Array *params, int nd, s_Array *out, int *fail) {
    const int N = int(ch.components.size()), lo0 = params->lower[0], hi0 = params->upper[0];
    int first = -1, last = -1;
    for (int i = 0; i < N; ++i)
        if (ch.live[size_t(i)]) {
            if (first < 0) first = i;
            last = i;
        }
    const int dim = ch.snake ? 2 : 3;
    if (first < 0) {
        std::vector<double> p;
        if (!componentAt(ch.components[0], {0.0}, 0, p, ch.snake)) {
            *fail = 0;
            return false;
        }
        for (int j = lo0; j <= hi0; ++j)
            for (int c = 1; c <= dim; ++c) {
                kx::A3(out, j, 0, c) = p[size_t(c - 1)];
                for (int d = 1; d <= nd; ++d)
                    kx::A3(out, j, d, c) = 0.0;
            }
        return true;
    }
    for (int i = first; i <= last; ++i) {
        if (!ch.live[size_t(i)]) continue;
        double lo, hi;
        rangeOf(ch, i, first, last, &lo, &hi);
        std::vector<int> idx;
        std::vector<double> local;
        for (int j = lo0; j <= hi0; ++j) {
            const double t = kx::A1(params, j);
            if ((i == first || t >= lo) && (i == last || t < hi)) {
                idx.push_back(j);
                const double s = (t - lo) / (hi - lo);
                local.push_back(ch.reversed[size_t(i)] ? 1.0 - s : s);
            }
        }
        std::vector<double> rows;
        if (!componentAt(ch.components[size_t(i)], local, nd, rows, ch.snake)) {
            *fail = i;
            return false;
        }
        const double f = (ch.reversed[size_t(i)] ? -1.0 : 1.0) / (hi - lo);
        for (size_t k = 0; k < idx.size(); ++k)
            for (int d = 0; d <= nd; ++d)
                for (int c = 0; c < dim; ++c)
                    kx::A3(out, idx[k], d, c + 1) =
                        rows[(k * size_t(nd + 1) + size_t(d)) * 3 + size_t(c)] * std::pow(f, d);
    }
    return true;
}

// Evaluates the chain: 0, or a support error of the failing component.
int evalChain(kx_OBJ o, const PolyChain &ch, const s_Array *params, int nd, s_Array *out) {
    int fail = 0;
    return evalChainCore(ch, params, nd, out, &fail) ? 0
                                                     : kx_ReportSupportError(o, ch.components[size_t(fail)]);
}

// The chain's lists from and to the public record.
void toRecord(const PolyChain &ch, KXPolyChain *r) {
    const int N = int(ch.components.size());
    kx_RedimSDAH(&r->components, N);
    kx_RedimSDAI(&r->reversed, N);
    kx_RedimSDAI(&r->live, N);
    kx_RedimSDAF(&r->breaks, int(ch.breaks.size()));
    for (int i = 0; i < N && r->components.count == N && r->reversed.count == N && r->live.count == N; ++i) {
        r->components.data[i] = ch.components[size_t(i)];
        r->reversed.data[i] = i < int(ch.reversed.size()) ? ch.reversed[size_t(i)] : 0;
        r->live.data[i] = i < int(ch.live.size()) ? ch.live[size_t(i)] : 0;
    }
    for (int i = 0; i < r->breaks.count && i < int(ch.breaks.size()); ++i)
        r->breaks.data[i] = ch.breaks[size_t(i)];
    r->host = ch.host;
    r->snake = ch.snake ? 1 : 0;
    r->totalLength = ch.totalLength;
    r->error = ch.error;
    r->valid = ch.valid;
}

// A chain from the record; false when its lists disagree in length.
bool fromRecord(const KXPolyChain *r, PolyChain &ch) {
    const int N = r->components.count;
    if (N < 1 || r->reversed.count != N || r->live.count != N || r->breaks.count != N + 1) return false;
    ch.components.assign(r->components.data, r->components.data + N);
    ch.reversed.assign(r->reversed.data, r->reversed.data + N);
    ch.live.assign(r->live.data, r->live.data + N);
    ch.breaks.assign(r->breaks.data, r->breaks.data + N + 1);
    ch.host = r->host;
    ch.snake = r->snake != 0;
    ch.totalLength = r->totalLength;
    ch.error = r->error;
    ch.valid = r->valid;
    return true;
}

int polyPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    PolyChain *ch = chainOf(o);
    if (!ch) return KX_ERR_PROGRAM_MATH;
    if (!ch->valid) {
        const int rc = buildChain(o, *ch);
        ch->error = rc;
        ch->valid = rc == 0;
        if (rc) return rc;
    }
    return evalChain(o, *ch, params, nd, out);
}

} // namespace

extern "C" {

int kx_BuildPolyCurveChain(kx_OBJ o, KXPolyChain *record) {
    if (!o || !record) return 0;
    PolyChain ch;
    const int rc = buildChain(o, ch);
    ch.error = rc;
    ch.valid = rc == 0;
    if (rc && evaluating(o) && kx_GetObjectError(o) != rc) kx_SetObjectError(o, rc);
    toRecord(ch, record);
    return rc == 0;
}

int kx_OrientPolyCurveComponents(int snake, const SDAH *components, SDAI *reversed, int *failing) {
    if (failing) *failing = 0;
    if (!components || !reversed) return 1;
    const int N = components->count;
    std::vector<std::vector<double>> ends(static_cast<size_t>(N));
    std::vector<bool> ok(static_cast<size_t>(N), false);
    for (int i = 0; i < N; ++i)
        ok[size_t(i)] = componentAt(components->data[i], {0.0, 1.0}, 0, ends[size_t(i)], snake != 0);
    std::vector<int> rev;
    const int bad = N > 1 ? orientComponents(ends, ok, rev) : -1;
    rev.resize(size_t(N), 0);
    kx_RedimSDAI(reversed, N);
    for (int i = 0; i < N && reversed->count == N; ++i)
        reversed->data[i] = rev[size_t(i)];
    if (failing && bad >= 0) *failing = bad + 1;
    return 1;
}

double kx_PolyChainEndGap(const s_Array *ends, int i, int e, double *toStart, double *toEnd,
                          int *reverseNext) {
    const int N = ends && ends->nDim == 3 ? ends->upper[0] : 0;
    if (!(i < N)) {
        kx_Assert("n < nc", __FILE__, __LINE__);
        return 0.0;
    }
    if (ends->lower[0] > 1 || i < 1 || e < 0 || e > 1 || ends->lower[1] > 0 || ends->upper[1] < 1 ||
        ends->lower[2] > 1 || ends->upper[2] < 2)
        return 0.0;
    const int c = std::min(ends->upper[2], 3);
    std::vector<std::vector<double>> rows(2, std::vector<double>(6, 0.0));
    for (int k = 0; k < 2; ++k)
        for (int end = 0; end < 2; ++end)
            for (int x = 1; x <= c; ++x)
                rows[size_t(k)][size_t(3 * end + x - 1)] = kx::A3(ends, i + k, end, x);
    return endGap(rows, 0, e, toStart, toEnd, reverseNext);
}

int kx_BalancePolyCurveBreaks(int snake, const SDAH *components, const SDAI *reversed, const SDAI *live,
                              SDAF *breaks, int *failing) {
    if (failing) *failing = 0;
    if (!components || !reversed || !live || !breaks || components->count < 1 ||
        reversed->count != components->count || live->count != components->count)
        return 3;
    PolyChain ch;
    ch.snake = snake != 0;
    ch.components.assign(components->data, components->data + components->count);
    ch.reversed.assign(reversed->data, reversed->data + reversed->count);
    ch.live.assign(live->data, live->data + live->count);
    int fail = 0;
    const int rc = balanceBreaks(ch, &fail);
    if (rc == 2 && failing) *failing = fail + 1;
    if (rc == 0) {
        kx_RedimSDAF(breaks, int(ch.breaks.size()));
        for (int i = 0; i < breaks->count; ++i)
            breaks->data[i] = ch.breaks[size_t(i)];
    }
    return rc;
}

int kx_EvalPolyChain(const KXPolyChain *record, const s_Array *params, int nd, s_Array *out, int *failing) {
    if (failing) *failing = 0;
    PolyChain ch;
    if (!record || !params || !out || nd < 0 || nd > 1 || !fromRecord(record, ch)) return 0;
    int fail = 0;
    if (evalChainCore(ch, params, nd, out, &fail)) return 1;
    if (failing) *failing = fail + 1;
    return 0;
}

int kx_EvalPolyCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = polyPoints(o, params, nd, out);
    if (!rc && evaluating(o)) {
        const PolyChain &ch = *chainOf(o);
        auto append = [&ch](kx_OBJ obj, const s_Break *b) {
            return ch.snake ? kx_AppendSnakeBreak(obj, b) : kx_AppendCurveBreak(obj, b);
        };
        const int N = int(ch.components.size());
        int first = -1, last = -1;
        for (int i = 0; i < N; ++i)
            if (ch.live[size_t(i)]) {
                if (first < 0) first = i;
                last = i;
            }
        // Joint samples from both sides.
        std::vector<int> joints;
        for (int i = first; i >= 0 && i < last; ++i)
            if (ch.live[size_t(i)]) joints.push_back(i);
        KArray js, jr;
        if (!joints.empty()) {
            kx_Redim(&js, 1, 0, 3 * int(joints.size()) - 1);
            for (size_t j = 0; j < joints.size(); ++j) {
                double lo, hi;
                rangeOf(ch, joints[j], first, last, &lo, &hi);
                kx::A1(&js, 3 * int(j)) = hi - 1e-6;
                kx::A1(&js, 3 * int(j) + 1) = hi;
                kx::A1(&js, 3 * int(j) + 2) = hi + 1e-6;
            }
            kx_Redim(&jr, 3, 0, 3 * int(joints.size()) - 1, 0, 1, 1, ch.snake ? 2 : 3);
            rc = evalChain(o, ch, &js, 1, &jr);
        }
        size_t jointNo = 0;
        for (int i = first; !rc && i >= 0 && i <= last; ++i) {
            if (!ch.live[size_t(i)]) continue;
            double lo, hi;
            rangeOf(ch, i, first, last, &lo, &hi);
            kx_OBJ c = ch.components[size_t(i)];
            const bool rev = ch.reversed[size_t(i)] != 0;
            const int nb = ch.snake ? kx_NumSnakeBreaks(c, -1) : kx_NumCurveBreaks(c, -1);
            const double f = 1.0 / (hi - lo);
            for (int k = 1; k <= nb; ++k) {
                const int at = rev ? nb + 1 - k : k;
                const s_Break *b = ch.snake ? kx_GetSnakeBreak(c, -1, at) : kx_GetCurveBreak(c, -1, at);
                if (!b) continue;
                s_Break r = *b;
                r.t = lo + (hi - lo) * (rev ? 1.0 - b->t : b->t);
                for (int x = 0; x < 3; ++x) {
                    r.left[x] = rev ? -f * b->right[x] : f * b->left[x];
                    r.right[x] = rev ? -f * b->left[x] : f * b->right[x];
                }
                append(o, &r);
            }
            if (i == last) continue;
            const int j = int(jointNo++);
            s_Break r{};
            r.t = hi;
            r.dim = ch.snake ? 2 : 3;
            double gap = 0;
            for (int x = 0; x < r.dim; ++x) {
                r.value[x] = kx::A3(&jr, 3 * j + 1, 0, x + 1);
                r.left[x] = kx::A3(&jr, 3 * j, 1, x + 1);
                r.right[x] = kx::A3(&jr, 3 * j + 2, 1, x + 1);
                gap += (r.left[x] - r.right[x]) * (r.left[x] - r.right[x]);
            }
            r.order = std::sqrt(gap) <= ch.totalLength * 1e-6 ? 2 : 1;
            append(o, &r);
        }
    }
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    return 1;
}

} // extern "C"

namespace {

// The snake form: (u, v) rows and the host surface of the chain.
int polySnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    if (!kx_EvalPolyCurve(o, params, nd, out)) {
        const int rc = kx_GetObjectError(o);
        return rc ? rc : KX_ERR_SUPPORT_IN_ERROR;
    }
    if (host) *host = chainOf(o)->host;
    return 0;
}

} // namespace

namespace kxi::dv {

void installPolyCurves() {
    for (int t : {KX_TYPE_POLYCURVE, KX_TYPE_POLYCURVE2}) {
        cv::registerCurveEvaluator(t, kx_EvalPolyCurve);
        evaluatorsOf(t).prepare = preparePolyCurve;
        evaluatorsOf(t).stream = streamPolyChain;
    }
    for (int t : {KX_TYPE_POLYSNAKE, KX_TYPE_POLYSNAKE2}) {
        registerSnakeEvaluator(t, polySnake);
        evaluatorsOf(t).prepare = preparePolyCurve;
        evaluatorsOf(t).stream = streamPolyChain;
    }
}

} // namespace kxi::dv
