// Topology of a B-rep: connected components, how each edge is covered by
// its partners, whether the faces form a composite surface and whether it is
// closed, and the counts of the Euler formula.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/replacing_file.h"
#include "kxkernel/brep.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "topology/brep_internal.h"

namespace kxtopo {

namespace {

// The stream is a function-local static returned by reference, so the getter and the setter below
// share one variable; it is null until a stream is set.
std::FILE *&traceStream() {
    static std::FILE *stream = nullptr;
    return stream;
}

// The walk has no early exit: a callback that is finished must ignore the remaining calls itself,
// as kx_ClassifyEdgeCoincidence does with its stop flag.
template <class F> void forEachEdge(const BRep *b, F &&f) {
    for (BRepFace *face = b->firstFace; face; face = face->next)
        for (BRepLoop *l = &face->outer; l; l = l->next)
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                f(e);
}

// Expects e to be one of the contact's two edges; any other edge would get edge1 back.
BRepEdge *otherEdge(const BRepAdjacency *a, const BRepEdge *e) { return a->edge1 == e ? a->edge2 : a->edge1; }

// Arc length of an edge from t0 to t1: along its snake, or for a side of an
// untrimmed face along that side of the face's surface, parameterised as the
// side's edge snake is (type 0: (t, 0), 1: (1, t), 2: (t, 1), 3: (0, t)),
// by 64 chords. Gaps and overlaps are lengths, compared with the tolerance
// in the model's units.
double arcOf(const BRepEdge *e, double t0, double t1) {
    if (e->snake) return std::fabs(arcLength(e->snake, t0, t1));
    // Without a usable side of a surface there is nothing to measure, so the parameter difference
    // stands in for the length.
    if (!e->face || !e->face->surface || e->type < 0 || e->type > 3) return std::fabs(t1 - t0);
    constexpr int kChords = 64;
    // 64 chords need 65 points, two parameters and three coordinates each.
    double uv[2 * (kChords + 1)], p[3 * (kChords + 1)];
    for (int k = 0; k <= kChords; ++k) {
        const double t = t0 + (t1 - t0) * k / kChords;
        const double fixed = e->type == 1 || e->type == 2 ? 1.0 : 0.0;
        const bool alongU = e->type == 0 || e->type == 2;
        uv[2 * k] = alongU ? t : fixed;
        uv[2 * k + 1] = alongU ? fixed : t;
    }
    if (!kx_EvalSurface(e->face->surface, uv, kChords + 1, p)) return std::fabs(t1 - t0);
    double len = 0;
    for (int k = 1; k <= kChords; ++k) {
        const double *a = p + 3 * (k - 1), *b = p + 3 * k;
        len += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                         (b[2] - a[2]) * (b[2] - a[2]));
    }
    return len;
}

} // namespace

std::FILE *brepTraceStream() { return traceStream(); }
void setBRepTraceStream(std::FILE *f) { traceStream() = f; }

} // namespace kxtopo

using namespace kxtopo;

extern "C" {

// Flood fill over the contacts: each face not yet in the map starts a new component, and an
// explicit stack spreads its number to the faces across its edges. The answer is also cached in
// the property bits for kx_IsBRepConnected. An empty B-rep has 0 components and so does not count
// as connected.
int kx_CountConnectedComponentsOfBRep(BRep *b, int *count) {
    if (!b) return 0;
    std::unordered_map<const BRepFace *, int> comp;
    int n = 0;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        if (comp.count(f)) continue;
        std::vector<BRepFace *> stack{f};
        comp[f] = n;
        while (!stack.empty()) {
            BRepFace *g = stack.back();
            stack.pop_back();
            for (BRepLoop *l = &g->outer; l; l = l->next)
                for (BRepEdge *e = l->firstEdge; e; e = e->next)
                    for (int k = 0; k < e->adjacencies.count; ++k) {
                        BRepFace *h = otherEdge(e->adjacencies.data[k], e)->face;
                        // emplace succeeds only for a face not met before, so a face is pushed
                        // once and cycles of neighbours end.
                        if (comp.emplace(h, n).second) stack.push_back(h);
                    }
        }
        ++n;
    }
    if (count) *count = n;
    b->properties &= ~kx_BREP_CONNECTED_UNKNOWN;
    if (n == 1)
        b->properties |= kx_BREP_CONNECTED;
    else
        b->properties &= ~kx_BREP_CONNECTED;
    // Several components settle the composite and closed questions too, so kx_IsBRepACompSurf then
    // answers from the bits without classifying the edges.
    if (n > 1) b->properties &= ~(kx_BREP_COMPSURF_UNKNOWN | kx_BREP_CLOSED_UNKNOWN);
    return 0;
}

int kx_IsBRepConnected(BRep *b) {
    if (!b) return 0;
    // The count runs only while the unknown bit is set; afterwards the cached bit answers, so a
    // change of topology must set the unknown bit again.
    if (b->properties & kx_BREP_CONNECTED_UNKNOWN) kx_CountConnectedComponentsOfBRep(b, nullptr);
    return (b->properties & kx_BREP_CONNECTED) ? 1 : 0;
}

// Classes: 0 free, 1 degenerate, 2 covered, 3 gapped, 4 non-manifold. A
// free edge is reported to no callback. With a callback every edge is
// walked and the result is 0; without one the result has bit 0 set when
// some edge is open (0, 3, 4) and bit 1 when some edge is non-manifold, and
// the walk stops once both are known.
int kx_ClassifyEdgeCoincidence(BRep *b, const EdgeCoincidenceCallback *callback) {
    if (!b) return 0;
    const kx_EdgeCoincidenceFn fn = callback ? callback->fn : nullptr;
    void *const user = callback ? callback->user : nullptr;
    int state = 0;
    bool stop = false;
    forEachEdge(b, [&](BRepEdge *e) {
        if (stop) return;
        bool degenerate = false;
        struct Item {
            double start, end;
            BRepAdjacency *rec;
        };
        std::vector<Item> items;
        for (int k = 0; k < e->adjacencies.count; ++k) {
            BRepAdjacency *a = e->adjacencies.data[k];
            const int kind = a->overlap.kind;
            // A one-sided degenerate contact counts only for the edge on its collapsed side; the
            // partner is not marked by it.
            if ((kind == kx_CvOvrlapDEGEN1VX && a->edge1 == e) ||
                (kind == kx_CvOvrlapDEGEN2VX && a->edge2 == e) || kind == kx_CvOvrlapDEGEN12VX)
                degenerate = true;
            if (kind == kx_CvOvrlapRANGE) {
                // Row 0 of the ranges is measured on edge1 and row 1 on edge2, so the row must
                // match the side e is on.
                const int c = a->edge1 == e ? 0 : 1;
                double s = a->overlap.u.parmRange[c][0], t = a->overlap.u.parmRange[c][1];
                if (s > t) std::swap(s, t); // a range run backwards covers the same stretch
                items.push_back({s, t, a});
            }
        }
        int cls = -1;
        if (degenerate)
            cls = 1;
        else if (items.empty())
            cls = 0;
        // Degeneracy wins over any ranges found. It sets no bit of the state, so a collapsed edge
        // leaves a B-rep closed, while a free edge makes it open.
        if (cls >= 0) {
            if (fn && cls == 1) fn(cls, e, nullptr, nullptr, 0.0, user);
            if (cls == 0) state |= 1;
            return;
        }
        std::sort(items.begin(), items.end(), [](const Item &x, const Item &y) { return x.start < y.start; });
        // An empty range at the end of the edge's 0 to 1 domain makes the sweep test the stretch
        // after the last contact. It is added after the sort so that it stays last even beside a
        // range starting at 1.
        items.push_back({1.0, 1.0, nullptr});
        double prevEnd = 0;
        BRepAdjacency *prev = nullptr;
        bool raised = false;
        for (const Item &it : items) {
            // Negative where a stretch is uncovered, positive where two ranges overlap. Ranges 0
            // to 0.4 and 0.5 to 1 give -0.1, class 3; 0 to 0.6 and 0.5 to 1 give 0.1, class 4.
            const double gap = prevEnd - it.start;
            if (arcOf(e, std::min(prevEnd, it.start), std::max(prevEnd, it.start)) >= b->tolerance &&
                gap != 0) {
                // The test for a nonzero gap keeps ranges that meet exactly from being raised when
                // the tolerance is 0.
                const int c = gap < 0 ? 3 : 4;
                raised = true;
                // Non-manifold sets both bits because it also counts as open, so 3 means nothing
                // further can be learned.
                state |= c == 4 ? 3 : 1;
                if (fn)
                    fn(c, e, prev, it.rec, gap, user);
                else if (state == 3) {
                    stop = true;
                    return;
                }
            }
            // The furthest end is kept, so a short range inside a longer one does not uncover what
            // follows: after 0 to 1 and 0.2 to 0.3 the end is still 1.
            prevEnd = std::max(prevEnd, it.end);
            prev = it.rec;
        }
        if (!raised && fn) fn(2, e, nullptr, nullptr, 0.0, user);
    });
    return fn ? 0 : state;
}

int kx_PrintEdgeCoincidence(BRep *b, const char *path) {
    kxb::ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return 4; // the file cannot be opened
    auto describe = [](FILE *out, const BRepEdge *e) {
        const char *name = e->snake ? kx_GetObjectName(e->snake) : nullptr;
        const char *surf = e->face ? kx_GetObjectName(e->face->surface) : nullptr;
        std::fprintf(out, "Edge: id = %4d (\"%s\"), from face id = %4d (\"%s\")\n", e->id,
                     name ? name : "<no name>", e->face ? e->face->id : 0, surf ? surf : "<no name>");
    };
    struct Ctx {
        FILE *f;
        decltype(describe) &d;
    } ctx{f, describe};
    // A lambda without captures converts to the plain function pointer, so the file and the
    // printer travel through the user pointer. Both live on this stack frame, which is enough
    // because the callback runs only during the call below.
    const EdgeCoincidenceCallback callback{
        [](int cls, BRepEdge *e, BRepAdjacency *prev, BRepAdjacency *next, double gap, void *user) {
            if (cls != 4) return;
            auto *c = static_cast<Ctx *>(user);
            std::fprintf(c->f, "NON-MANIFOLD gap %lf\n", gap);
            c->d(c->f, e);
            // Either record can be null: prev before the first range, next at the end marker.
            for (const BRepAdjacency *a : {prev, next})
                if (a) c->d(c->f, a->edge1 == e ? a->edge2 : a->edge1);
        },
        &ctx};
    kx_ClassifyEdgeCoincidence(b, &callback);
    return out.commit() ? 0 : KX_ERR_OPEN_FILE;
}

// The bits are worked out once, while the composite unknown bit is set. The reason for a failure
// is given only by the call that does this work; a later call answers from the bits and leaves 0
// in error.
int kx_IsBRepACompSurf(BRep *b, int *error) {
    if (error) *error = 0;
    if (!b) return 0;
    if (b->properties & kx_BREP_COMPSURF_UNKNOWN) {
        b->properties &= ~(kx_BREP_COMPSURF_UNKNOWN | kx_BREP_CLOSED_UNKNOWN);
        if (!kx_IsBRepConnected(b)) {
            if (error) *error = KX_ERR_SURFACES_NOT_CONNECTED;
        } else {
            b->properties &= ~kx_BREP_DISCONNECTED_UNKNOWN;
            const int state = kx_ClassifyEdgeCoincidence(b, nullptr);
            if (state & 2) {
                if (error) *error = KX_ERR_BREP_NON_MANIFOLD;
            } else {
                b->properties |= kx_BREP_COMPSURF;
                // Closed needs every edge covered or degenerate, hence bit 0 clear.
                if (!(state & 1)) b->properties |= kx_BREP_CLOSED | kx_BREP_CLOSED_TOO;
            }
        }
    }
    return (b->properties & kx_BREP_COMPSURF) ? 1 : 0;
}

int kx_IsBRepClosed(BRep *b) {
    if (!b) return 0;
    // Called for its side effect of settling the closed bit, which is set only together with the
    // composite bit.
    kx_IsBRepACompSurf(b, nullptr);
    return (b->properties & kx_BREP_CLOSED) ? 1 : 0;
}

int kx_GetBRepBoundaryInfo(const BRep *b, int *faces, int *edges, int *vertices, int *genus) {
    int F = 0, H = 0;
    // Sets of ids, because a vertex recurs in many contacts and both records of an edge contact
    // carry the same id. Edges are thus counted per shared stretch, and free edges are not
    // counted.
    std::set<int> V, E;
    for (BRepFace *f = b ? b->firstFace : nullptr; f; f = f->next) {
        ++F;
        // The outer loop is skipped, so H counts only inner loops.
        for (BRepLoop *l = f->outer.next; l; l = l->next)
            ++H;
    }
    if (b)
        forEachEdge(b, [&](BRepEdge *e) {
            for (int k = 0; k < e->adjacencies.count; ++k) {
                const BRepAdjacency *a = e->adjacencies.data[k];
                if (a->overlap.kind == kx_CvOvrlapVERTEX) V.insert(a->overlap.u.vx.vertexId);
                if (a->overlap.kind == kx_CvOvrlapRANGE) E.insert(a->id);
            }
        });
    if (faces) *faces = F;
    if (edges) *edges = int(E.size());
    if (vertices) *vertices = int(V.size());
    // Solves V - E + F - H = 2 - 2g for g, which describes one closed component. A box gives (12 -
    // 8 - 6 + 0 + 2) / 2 = 0; with a square hole through it, (24 - 16 - 10 + 2 + 2) / 2 = 1.
    if (genus) *genus = (int(E.size()) - int(V.size()) - F + H + 2) / 2;
    return 0;
}

} // extern "C"
