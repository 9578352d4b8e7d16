// Break lists of surfaces: the parameters where a surface's supports lose
// continuity, gathered by the surface's type when its tables are rebuilt
// and stored on the surface, u and v apart.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/class_records.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/curves.h"
#include "kxkernel/points.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/sda.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

// A direction's working lists: parameters with their levels, in the order
// gathered.
struct Lists {
    std::vector<double> t;
    std::vector<int> level;
    void add(double p, int l) {
        t.push_back(p);
        level.push_back(l);
    }
    size_t size() const { return t.size(); }
};

bool isCurve(kx_OBJ c) {
    return c && c != kx_DEFAULTOBJECT && !kx_IsSystemObject(c) && kx_GetObjectClass(c) == KX_CLASS_CURVE;
}
bool isSnake(kx_OBJ c) { return isCurve(c) && kx_GetObjectSubClass(c) == 'n'; }

// The break unless a collected value lies within 0.0001 of it; that one's
// level is then lowered to the break's when the break's is lower.
void mergeBreak(Lists &out, double p, int level, bool reversed) {
    if (reversed) p = 1.0 - p;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out.t[i] - p) < 1e-4) {
            if (level < out.level[i]) out.level[i] = level;
            return;
        }
    out.add(p, level);
}

// Breaks of a curve (a snake's own breaks for a snake) of level at most L,
// 1 - p when reversed, levels moved by the offset and kept at 1 or more;
// merged or appended. The count gathered.
int addCurveBreaks(kx_OBJ c, bool reversed, int L, int offset, Lists &out, bool merge = false) {
    if (!isCurve(c)) return 0;
    kx_ForceValidTable(c);
    const bool snake = isSnake(c);
    const int n = snake ? kx_NumSnakeBreaks(c, -1) : kx_NumCurveBreaks(c, -1);
    int got = 0;
    for (int k = 1; k <= n; ++k) {
        const s_Break *b = snake ? kx_GetSnakeBreak(c, -1, k) : kx_GetCurveBreak(c, -1, k);
        if (!b || b->order > L) continue;
        const int level = std::max(b->order + offset, 1);
        if (merge)
            mergeBreak(out, b->t, level, reversed);
        else
            out.add(reversed ? 1.0 - b->t : b->t, level);
        ++got;
    }
    return got;
}

int addSnakeBreaks(kx_OBJ snake, bool reversed, int L, Lists &out) {
    if (!isSnake(snake)) return 0;
    kx_ForceValidTable(snake);
    const int n = kx_NumSnakeBreaks(snake, -1);
    int got = 0;
    for (int k = 1; k <= n; ++k) {
        const s_Break *b = kx_GetSnakeBreak(snake, -1, k);
        if (!b || b->order > L) continue;
        out.add(reversed ? 1.0 - b->t : b->t, b->order);
        ++got;
    }
    return got;
}

int addGraphBreaks(kx_OBJ g, int L, Lists &out) {
    if (!g || g == kx_DEFAULTOBJECT || kx_IsSystemObject(g)) return 0;
    kx_ForceValidTable(g);
    const int n = kx_NumGraphBreaks(g, -1);
    int got = 0;
    for (int k = 1; k <= n; ++k) {
        const s_Break *b = kx_GetGraphBreak(g, -1, k);
        if (!b || b->order > L) continue;
        out.add(b->t, b->order);
        ++got;
    }
    return got;
}

// Interior knots of a knot array [1..n+k] whose level k - r (r the
// multiplicity) is at most L.
int addKnotBreaks(const s_Array *knots, int k, int L, Lists &out) {
    if (!knots || knots->nDim != 1 || k < 1) return 0;
    const int n = knots->upper[0] - k;
    int run = 1, got = 0;
    for (int i = k + 1; i <= n; ++i) {
        if (i < n + k && kx::A1(knots, i) == kx::A1(knots, i + 1)) {
            ++run;
            continue;
        }
        if (k - run <= L) {
            out.add(kx::A1(knots, i), k - run);
            ++got;
        }
        run = 1;
    }
    return got;
}

// The surface support's own breaks in one direction, after making it valid.
int addSupportSurfBreaks(kx_OBJ support, int dir, int L, Lists &out) {
    if (!support || kx_IsSystemObject(support) || kx_GetObjectClass(support) != KX_CLASS_SURFACE) return 0;
    if (!kx_ForceValidTable(support)) return 0;
    const int n = kx_NumSurfBreaks(support, dir, L);
    int got = 0;
    for (int i = 1; i <= n; ++i) // numbered from 1
        if (const s_BreakLine *b = kx_GetSurfBreak(support, dir, L, i)) {
            out.add(b->t, b->order);
            ++got;
        }
    return got;
}

bool reversalOf(kx_OBJ s, int index) {
    const SDAI *r = kx_GetSurfMCReversals(s);
    return r && index >= 0 && index < r->count && r->data[index] != 0;
}

// Curve supports first..last with the surface's reversal flags (counted
// from the first), merged.
int addCurveRangeBreaks(kx_OBJ s, int first, int last, int L, Lists &out) {
    int got = 0;
    for (int k = first; k <= last; ++k)
        got += addCurveBreaks(supportOf(s, k), reversalOf(s, k - first), L, 0, out, true);
    return got;
}

// Every master curve (the supports after the fixed ones), merged.
int addMasterCurveBreaks(kx_OBJ s, int L, Lists &out) {
    const int first = kx_GetObjectType(s) == KX_TYPE_XLOFTSURF ? 5 : 1;
    return addCurveRangeBreaks(s, first, kx_NUnrealSupports(s) - 1, L, out);
}

// Breaks of one side's curve of a DevSurf mapped to u through its rulings.
int addRulingBreaks(kx_OBJ s, int side, int L, Lists &out) {
    if (!s || kx_GetObjectType(s) != KX_TYPE_DEVSURF || (side != 1 && side != 2)) return 0;
    const SurfaceExt *ext = surfExt(s);
    const s_Array *d = ext ? &ext->offsets : nullptr;
    if (!d || d->nDim != 1 || d->lower[0] != 0 || d->upper[0] < 1) return 0;
    const int n = d->upper[0];
    std::vector<double> sv(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        sv[size_t(i)] = (side == 1 ? 1.0 : -1.0) * kx::A1(d, i) + double(i) / n;
    kx_OBJ sup = supportOf(s, side - 1), curve = sup;
    if (sup && !isCurve(sup)) {
        double t = 0;
        curve = nullptr;
        if (!kx_EvalBead(sup, &curve, &t)) return 0;
    }
    Lists raw;
    addCurveBreaks(curve, false, L, 0, raw);
    int got = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
        const double p = raw.t[k];
        int c = 1;
        while (c < n && sv[size_t(c)] <= p)
            ++c;
        if (sv[size_t(c)] - sv[size_t(c - 1)] > 1e-12) {
            out.add(((p - sv[size_t(c - 1)]) / (sv[size_t(c)] - sv[size_t(c - 1)]) + c - 1) / n, raw.level[k]);
            ++got;
        }
    }
    return got;
}

// Every collected value through the inverse of the surface's relabel, then
// the relabel's own piece joints.
void addRelabelBreaks(kx_OBJ s, int L, Lists &out) {
    kx_OBJ r = nullptr;
    if (!kx_GetObjectRelabel(s, &r) || !r || r == kx_DEFAULTOBJECT) return;
    const bool spline = kx_GetObjectType(r) == KX_TYPE_RELABEL;
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    const bool havePP = spline && kx_RelabelToPPSpline(r, &pp) != 0; // 1 on success
    for (double &p : out.t) {
        double t = p;
        if (kx_InverseRelabel(r, havePP ? &pp : nullptr, p, &t, nullptr)) p = t;
    }
    if (havePP) {
        const int type = intOf(r, 0), m = pp.nPieces;
        if (type <= L)
            for (int i = 1; i < m; ++i)
                out.add(double(i) / m, type);
    }
    kx_DeallocatePPSpline(&pp);
}

void sortBreaks(Lists &out) {
    for (size_t i = 1; i < out.size(); ++i) {
        const double t = out.t[i];
        const int l = out.level[i];
        size_t j = i;
        for (; j > 0 && out.t[j - 1] > t; --j) {
            out.t[j] = out.t[j - 1];
            out.level[j] = out.level[j - 1];
        }
        out.t[j] = t;
        out.level[j] = l;
    }
}

// PolySurf: each component's breaks in its own u (or v when exchanged),
// reversed by its code, mapped to its span of the End t-values, with the
// joints at level 1 (dir 1); its v breaks unmapped (dir 2).
void addPolySurfBreaks(kx_OBJ s, int dir, int L, Lists &out) {
    const int N = kx_NUnrealSupports(s);
    const SDAI *codes = kx_GetSurfMCReversals(s);
    std::vector<double> t(size_t(N) + 1, 0.0);
    t[size_t(N)] = 1.0;
    for (int k = 1; k < N; ++k)
        if (readDimensionlessReal(s, k - 1, &t[size_t(k)]) != 0) return;
    for (int k = 1; k <= N; ++k) {
        const int code = codes && k - 1 < codes->count ? codes->data[k - 1] : 0;
        const int own = (code & 4) ? 3 - dir : dir;
        const bool rev = (code & (dir == 1 ? 1 : 2)) != 0;
        Lists c;
        addSupportSurfBreaks(supportOf(s, k - 1), own, L, c);
        for (size_t i = 0; i < c.size(); ++i) {
            const double p = rev ? 1.0 - c.t[i] : c.t[i];
            out.add(dir == 1 ? t[size_t(k - 1)] + p * (t[size_t(k)] - t[size_t(k - 1)]) : p, c.level[i]);
        }
        if (dir == 1 && k < N && 1 <= L) out.add(t[size_t(k)], 1);
    }
}

// Blended surfaces: the graph of the direction, then the bounding curves of
// the direction (1 and 3 in u, 2 and 4 in v) with their stored flags. The
// flags tell how each curve runs around the boundary loop 1-2-3-4, so the
// second curve of each pair runs against the surface's direction when its
// flag is clear: its flag is inverted.
void addBlendBreaks(kx_OBJ s, int dir, int L, int graphs, Lists &out) {
    addGraphBreaks(supportOf(s, graphs + dir - 1), L, out);
    for (int k = dir; k <= 4; k += 2)
        addCurveBreaks(supportOf(s, graphs + 1 + k), reversalOf(s, k - 1) != (k > 2), L, 0, out, true);
}

// The host curve of a bead or ring support; null for anything else.
kx_OBJ hostCurveOf(kx_OBJ p) {
    if (!p || p == kx_DEFAULTOBJECT || kx_IsSystemObject(p)) return nullptr;
    kx_OBJ host = nullptr, surf = nullptr;
    double t = 0, uv[2] = {0, 0};
    if (kx_GetObjectSubClass(p) == 'r') return kx_EvalRing(p, &host, &t, &surf, uv) ? host : nullptr;
    return kx_EvalBead(p, &host, &t) ? host : nullptr;
}

// Whether an offset surface's levels drop by one: some offset non-zero,
// and the offsets differ or the base is not planar.
bool offsetLowersLevels(kx_OBJ s) {
    const int n = kx_NRealsAndRealSups(s);
    bool nonZero = false, equal = true;
    double first = 0;
    for (int k = 0; k < n; ++k) {
        double d = 0;
        if (readPlainReal(s, k, &d) != 0) return false;
        if (k == 0) first = d;
        nonZero = nonZero || d != 0.0;
        equal = equal && d == first;
    }
    if (!nonZero) return false;
    if (!equal) return true;
    kx_OBJ base = supportOf(s, 0);
    BBox box;
    if (!kx_GetObjectBBox(base, &box)) return true;
    return !kx_IsSurfPlanar(base, kx_NONDIM_TOL * kx_GetBBoxSize(&box), nullptr, nullptr);
}

void gather(kx_OBJ s, int dir, int L, Lists &out) {
    switch (s->type) {
    case KX_TYPE_BSURF:
    case KX_TYPE_NURBSURF:
    case KX_TYPE_LTNURBSURF:
    case KX_TYPE_BFITSURF:
    case KX_TYPE_NUBFITSURF:
    case KX_TYPE_EXPDSURF: {
        const NURBSRepSurface *rep = kx_GetSurfNURBSRep(s);
        if (!rep || !rep->valid) return;
        if (dir == 1)
            addKnotBreaks(&rep->nurb.uKnots, rep->nurb.uOrder, L, out);
        else
            addKnotBreaks(&rep->nurb.vKnots, rep->nurb.vOrder, L, out);
        return;
    }
    case KX_TYPE_TABSURF: {
        const int n = intOf(s, dir == 1 ? 0 : 2);
        if (1 <= L)
            for (int i = 1; i < n; ++i)
                out.add(double(i) / n, 1);
        return;
    }
    case KX_TYPE_RELSURF:
    case KX_TYPE_PROJSURF:
    case KX_TYPE_MIRRSURF:
    case KX_TYPE_ROTATSURF:
    case KX_TYPE_COPYSURF:
    case KX_TYPE_EMBEDSURF:
    case KX_TYPE_TRIMSURF:
        addSupportSurfBreaks(supportOf(s, 0), dir, L, out);
        return;
    case KX_TYPE_REVSURF:
        if (dir == 1)
            addCurveRangeBreaks(s, 1, 1, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_TRANSURF:
        addCurveRangeBreaks(s, dir - 1, dir - 1, L, out);
        return;
    case KX_TYPE_RULEDSURF:
        if (dir == 1)
            addCurveRangeBreaks(s, 1, 2, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_ALOFTSURF:
        if (dir == 1)
            addCurveRangeBreaks(s, 1, 3, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_BLOFTSURF:
        if (dir == 1) {
            addMasterCurveBreaks(s, L, out);
        } else {
            const int c = kx_NUnrealSupports(s) - 1, k = std::min(intOf(s, 5), c);
            if (k <= L)
                for (int i = 1; i <= c - k - 1; ++i)
                    out.add(double(i) / (c - k), k);
        }
        return;
    case KX_TYPE_CLOFTSURF:
        if (dir == 1) addMasterCurveBreaks(s, L, out);
        return;
    case KX_TYPE_FLOFTSURF:
    case KX_TYPE_XLOFTSURF:
        if (dir == 1)
            addMasterCurveBreaks(s, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_BLISTER:
        if (dir == 1)
            addCurveRangeBreaks(s, 1, 3, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_FILLET:
        if (dir == 1)
            addCurveRangeBreaks(s, 1, 4, L, out);
        else
            addRelabelBreaks(s, L, out);
        return;
    case KX_TYPE_DEVSURF:
        if (dir == 1) {
            if (const SurfaceExt *ext = surfExt(s))
                if (const s_Array *cones = &ext->breakOffsets; cones->nDim == 2 && 1 <= L)
                    for (int i = cones->lower[0] + 1; i < cones->upper[0]; ++i)
                        out.add(kx::A2(cones, i, 1), 1);
            addRulingBreaks(s, 1, L, out);
            addRulingBreaks(s, 2, L, out);
        }
        return;
    case KX_TYPE_POLYSURF:
        if (kx_NUnrealSupports(s) > 1) addPolySurfBreaks(s, dir, L, out);
        return;
    case KX_TYPE_PROCPTSURF:
        for (int k = 1; k < kx_NUnrealSupports(s); ++k) {
            kx_OBJ m = supportOf(s, k), host = nullptr;
            double uv[2];
            if (m && kx_EvalMagnet(m, &host, uv)) addSupportSurfBreaks(host, dir, L, out);
        }
        return;
    case KX_TYPE_BLENDSURF:
    case KX_TYPE_BLENDSURF2:
        addBlendBreaks(s, dir, L, 0, out);
        return;
    case KX_TYPE_BLENDCTR:
        addBlendBreaks(s, dir, L, 1, out);
        return;
    case KX_TYPE_SUPERBLEND: {
        // The displacement is a B-spline of order k = min(type + 1, n) over
        // n values on clamped uniform knots: its simple interior knots
        // j / (n - k + 1) are breaks of level k - 1.
        addBlendBreaks(s, dir, L, 0, out);
        const int t = intOf(s, dir == 1 ? 9 : 11), n = intOf(s, dir == 1 ? 10 : 12);
        const int k = std::min(t + 1, n), e = k - 1;
        if (k >= 1 && e <= L)
            for (int j = 1; j <= n - k; ++j)
                out.add(double(j) / (n - k + 1), e);
        return;
    }
    case KX_TYPE_SWEEPSURF:
        if (dir == 1) {
            addCurveBreaks(hostCurveOf(supportOf(s, 0)), false, L, -1, out);
            kx_OBJ guide = supportOf(s, 2);
            if (guide != kx_DEFAULTOBJECT) addCurveBreaks(guide, false, L, 0, out);
            for (int k = 3; k <= 5; ++k)
                addGraphBreaks(supportOf(s, k), L, out);
        } else {
            addCurveBreaks(supportOf(s, 1), false, L, 0, out);
        }
        return;
    case KX_TYPE_OFFSETSURF: {
        const int got = addSupportSurfBreaks(supportOf(s, 0), dir, L, out);
        if (got > 0 && offsetLowersLevels(s))
            for (int &l : out.level)
                if (l > 1) --l;
        return;
    }
    case KX_TYPE_SUBSURF: {
        const int n = kx_NUnrealSupports(s);
        if (n == 2 && dir == 1) {
            addSnakeBreaks(supportOf(s, 0), reversalOf(s, 0), L, out);
            addSnakeBreaks(supportOf(s, 1), reversalOf(s, 1), L, out);
        } else if (n == 4) {
            addSnakeBreaks(supportOf(s, dir - 1), reversalOf(s, dir - 1), L, out);
            addSnakeBreaks(supportOf(s, dir + 1), !reversalOf(s, dir + 1), L, out);
        }
        return;
    }
    case KX_TYPE_PROCCVSURF:
        if (dir == 1) {
            for (int k = 1; k < kx_NUnrealSupports(s); ++k) {
                kx_OBJ d = supportOf(s, k);
                if (d && d != kx_DEFAULTOBJECT && !kx_IsSystemObject(d) && kx_GetObjectClass(d) == KX_CLASS_GRAPH)
                    addGraphBreaks(d, L, out);
                else
                    addCurveBreaks(hostCurveOf(d), false, L, 0, out);
            }
        } else {
            addCurveBreaks(supportOf(s, 0), false, L, 0, out);
        }
        return;
    case KX_TYPE_DEGENSURF: {
        const int type = intOf(s, 5);
        if (std::abs(type) == dir) addCurveBreaks(supportOf(s, 1), type < 0, L, 0, out);
        addRelabelBreaks(s, L, out);
        return;
    }
    case KX_TYPE_RBFILLET:
        if (dir == 1) {
            addCurveRangeBreaks(s, 1, 1, L, out);
            addGraphBreaks(supportOf(s, 4), L, out);
        } else {
            addRelabelBreaks(s, L, out);
        }
        return;
    default:
        return;
    }
}

// The public lists to and from the working ones.
Lists listsOf(const SDAF *t, const SDAI *l) {
    Lists out;
    if (t && l)
        for (int i = 0; i < t->count && i < l->count; ++i)
            out.add(t->data[i], l->data[i]);
    return out;
}

void store(const Lists &in, SDAF *t, SDAI *l) {
    if (!t || !l) return;
    kx_RedimSDAF(t, int(in.size()));
    kx_RedimSDAI(l, int(in.size()));
    for (size_t i = 0; i < in.size() && t->count == int(in.size()) && l->count == int(in.size()); ++i) {
        t->data[i] = in.t[i];
        l->data[i] = in.level[i];
    }
}

// Runs a gatherer on the public lists; its count.
template <class F> int onLists(SDAF *t, SDAI *l, F gatherer) {
    if (!t || !l) return 0;
    Lists w = listsOf(t, l);
    const int got = gatherer(w);
    store(w, t, l);
    return got;
}

} // namespace

extern "C" {

int kx_CollectSurfBreaks(kx_OBJ s, int L) {
    if (!s) return 0;
    if (kx_IsSystemObject(s) || kx_GetObjectClass(s) != KX_CLASS_SURFACE) return 1;
    for (int dir = 1; dir <= 2; ++dir) {
        Lists b;
        gather(s, dir, L, b);
        sortBreaks(b);
        for (size_t i = 0; i < b.size(); ++i) {
            const s_BreakLine line{b.t[i], b.level[i]};
            kx_AddSurfBreak(s, dir, &line);
        }
    }
    return 1;
}

int kx_AddCurveRangeBreaks(kx_OBJ surface, int first, int last, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return surface ? addCurveRangeBreaks(surface, first, last, level, w) : 0; });
}

void kx_MergeBreak(SDAF *t, SDAI *levels, double p, int level, int reversed) {
    onLists(t, levels, [&](Lists &w) {
        mergeBreak(w, p, level, reversed != 0);
        return 0;
    });
}

int kx_AddMasterCurveBreaks(kx_OBJ surface, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return surface ? addMasterCurveBreaks(surface, level, w) : 0; });
}

int kx_AddKnotBreaks(const s_Array *knots, int order, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addKnotBreaks(knots, order, level, w); });
}

int kx_AddSupportSurfBreaks(kx_OBJ support, int direction, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addSupportSurfBreaks(support, direction, level, w); });
}

int kx_AddGraphBreaks(kx_OBJ graph, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addGraphBreaks(graph, level, w); });
}

int kx_AddCurveBreaks(kx_OBJ curve, int reversed, int level, int offset, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addCurveBreaks(curve, reversed != 0, level, offset, w); });
}

int kx_AddSnakeBreaks(kx_OBJ snake, int reversed, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addSnakeBreaks(snake, reversed != 0, level, w); });
}

int kx_AddRulingBreaks(kx_OBJ devSurf, int side, int level, SDAF *t, SDAI *levels) {
    return onLists(t, levels, [&](Lists &w) { return addRulingBreaks(devSurf, side, level, w); });
}

void kx_AddRelabelBreaks(kx_OBJ surface, int level, SDAF *t, SDAI *levels) {
    onLists(t, levels, [&](Lists &w) {
        if (surface) addRelabelBreaks(surface, level, w);
        return 0;
    });
}

void kx_SortBreaks(SDAF *t, SDAI *levels) {
    onLists(t, levels, [&](Lists &w) {
        sortBreaks(w);
        return 0;
    });
}

} // extern "C"
