// B-rep copies and comparison, connected components as separate B-reps,
// point and B-rep classification against a closed shell, and solids: an
// outer shell holding disjoint void shells.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/object_stream.h"
#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/undo.h"
#include "topology/brep_internal.h"
#include "topology/topology_install.h"
#include "topology/trim_internal.h"

namespace kxtopo {
bool triangulateFace(const BRepFace *f, int nWanted, TrimSurfTriangulation *out);
}

using namespace kxtopo;

namespace {

// Copies the faces of a chain segment [first, last] (inclusive) into dst.
int copyFaces(BRep *dst, BRepFace *first, BRepFace *last) {
    // Emptied before the first allocation, so that after a failure kx_FreeBRep walks a proper
    // chain instead of whatever dst held before.
    dst->firstFace = nullptr;
    // Old address to new address for faces, edges and contacts; the relinking pass at the end
    // looks the edges and contacts up in it.
    std::unordered_map<const void *, void *> map;
    std::vector<BRepAdjacency *> adjacencies;
    BRepFace *tail = nullptr;
    for (BRepFace *f = first; f; f = f == last ? nullptr : f->next) {
        auto *nf = static_cast<BRepFace *>(std::malloc(sizeof(BRepFace)));
        if (!nf) return KX_ERR_OUT_OF_MEMORY;
        *nf = *f;
        nf->next = nullptr;
        nf->prev = tail;
        // The struct assignment has just copied the source's loop and edge pointers. They are
        // cleared before the face is linked in, or freeing a half-built copy would walk into the
        // source's own loops.
        nf->outer.next = nullptr;
        nf->outer.firstEdge = nullptr;
        if (tail)
            tail->next = nf;
        else
            dst->firstFace = nf;
        tail = nf;
        map[f] = nf;
        BRepLoop *ltail = nullptr;
        for (BRepLoop *l = &f->outer; l; l = l->next) {
            BRepLoop *nl = &nf->outer;
            // The outer loop is embedded in the face and came across with it; inner loops are
            // separate allocations. The outer loop is visited first, so ltail is set by the time
            // an inner loop needs it.
            if (l != &f->outer) {
                nl = static_cast<BRepLoop *>(std::malloc(sizeof(BRepLoop)));
                if (!nl) return KX_ERR_OUT_OF_MEMORY;
                *nl = *l;
                nl->next = nullptr;
                nl->firstEdge = nullptr;
                ltail->next = nl;
            }
            ltail = nl;
            BRepEdge **etail = &nl->firstEdge;
            for (BRepEdge *e = l->firstEdge; e; e = e->next) {
                auto *ne = static_cast<BRepEdge *>(std::malloc(sizeof(BRepEdge)));
                if (!ne) return KX_ERR_OUT_OF_MEMORY;
                *ne = *e;
                ne->face = nf;
                ne->next = nullptr;
                // The copied list still points at the source's array. Resetting it to empty before
                // the edge is linked keeps the two B-reps from sharing contact storage.
                ne->adjacencies = AdjacencyList{0, nullptr};
                *etail = ne;
                etail = &ne->next;
                map[e] = ne;
                if (e->adjacencies.count) {
                    ne->adjacencies.data = static_cast<BRepAdjacency **>(
                        std::malloc(sizeof(BRepAdjacency *) * size_t(e->adjacencies.count)));
                    if (!ne->adjacencies.data) return KX_ERR_OUT_OF_MEMORY;
                }
                // The count grows with the entries actually stored, so after a failed allocation
                // the list claims no slot that was not filled.
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    auto *na = static_cast<BRepAdjacency *>(std::malloc(sizeof(BRepAdjacency)));
                    if (!na) return KX_ERR_OUT_OF_MEMORY;
                    *na = *e->adjacencies.data[k];
                    ne->adjacencies.data[ne->adjacencies.count++] = na;
                    map[e->adjacencies.data[k]] = na;
                    adjacencies.push_back(na);
                }
            }
        }
    }
    // Relink: edges and twins to their copies (a contact with a face outside
    // the copied run is dropped by the caller's component split, never here).
    for (BRepAdjacency *a : adjacencies) {
        // This has to wait until the whole run is copied, because a contact may name an edge or
        // twin on a face further down the chain. A partner outside the run is not in the map and
        // becomes null instead of pointing back into the source.
        auto e1 = map.find(a->edge1), e2 = map.find(a->edge2), tw = map.find(a->twin);
        a->edge1 = e1 == map.end() ? nullptr : static_cast<BRepEdge *>(e1->second);
        a->edge2 = e2 == map.end() ? nullptr : static_cast<BRepEdge *>(e2->second);
        a->twin = tw == map.end() ? nullptr : static_cast<BRepAdjacency *>(tw->second);
    }
    return 0;
}

// The limits start inverted, at 1e300 and -1e300, so the first face's box replaces them. With no
// faces the box stays invalid and the result is false, as it is when a surface has no box.
bool boxOfFaces(const BRep *b, BBox *box) {
    box->valid = 0;
    for (int c = 0; c < 3; ++c) {
        box->min[c] = 1e300;
        box->max[c] = -1e300;
    }
    for (const BRepFace *f = b->firstFace; f; f = f->next) {
        BBox s;
        if (!kx_GetObjectBBox(f->surface, &s)) return false;
        for (int c = 0; c < 3; ++c) {
            box->min[c] = std::min(box->min[c], s.min[c]);
            box->max[c] = std::max(box->max[c], s.max[c]);
        }
        box->valid = 1;
    }
    return box->valid != 0;
}

double boxVolume(const BBox &b) {
    return (b.max[0] - b.min[0]) * (b.max[1] - b.min[1]) * (b.max[2] - b.min[2]);
}

// Ray crossing of a point against the triangles of a shell's faces: 1
// inside, 2 outside, 3 on (within tol), 0 when a face cannot be triangulated.
int classifyPointWrtShell(const BRep *shell, const double p[3]) {
    // A ray in a direction unlikely to meet an edge of the triangulation.
    const double d[3] = {0.5773502691896258 + 0.0123, 0.5773502691896258 - 0.0071,
                         0.5773502691896258 + 0.0031};
    int crossings = 0;
    for (const BRepFace *f = shell->firstFace; f; f = f->next) {
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        if (!triangulateFace(f, 50, t)) {
            kx_FreeTrimSurfTriangulation(&t);
            return 0;
        }
        // Three entries of the flat triangle list make one triangle.
        for (int i = 0; i + 2 < t->triangles.count; i += 3) {
            // Vertex numbers start at 1, and a vertex takes 8 doubles with its point at offset 2:
            // vertex 3 has x at 8 * 2 + 2 = 18.
            const double *a = t->vertices.data + 8 * (t->triangles.data[i] - 1) + 2;
            const double *b = t->vertices.data + 8 * (t->triangles.data[i + 1] - 1) + 2;
            const double *c = t->vertices.data + 8 * (t->triangles.data[i + 2] - 1) + 2;
            const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                         e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double q[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                                 d[0] * e2[1] - d[1] * e2[0]};
            // The determinant of the ray and the two triangle edges; it is zero when the ray runs
            // parallel to the triangle or the triangle has no area, and dividing by it would then
            // give no usable numbers.
            const double det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
            if (std::fabs(det) < 1e-300) continue;
            const double s[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
            const double u = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) / det;
            const double r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                                 s[0] * e1[1] - s[1] * e1[0]};
            const double v = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / det;
            // The position along the ray, in units of d, whose length is about 1.005; u and v
            // place the hit within the triangle. A negative w lies behind p.
            const double w = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) / det;
            if (u < 0 || v < 0 || u + v > 1) continue;
            // Tested on the absolute value and before counting, so a wall just behind the point
            // also gives "on". The triangulation is freed here because this return leaves the loop
            // early.
            if (std::fabs(w) <= shell->tolerance) {
                kx_FreeTrimSurfTriangulation(&t);
                return 3;
            }
            if (w > 0) ++crossings;
        }
        kx_FreeTrimSurfTriangulation(&t);
    }
    return (crossings % 2) ? 1 : 2;
}

// Sample points of a face: the corners of an untrimmed surface, the ends
// and middles of a trimmed surface's boundary pieces.
std::vector<std::array<double, 3>> samplesOf(const BRepFace *f) {
    std::vector<std::array<double, 3>> pts;
    kx_OBJ s = f->surface;
    if (kx_GetObjectType(s) != KX_TYPE_TRIMSURF) {
        for (double u : {0.0, 1.0})
            for (double v : {0.0, 1.0}) {
                const double uv[2] = {u, v};
                std::array<double, 3> p;
                if (kx_SurfacePt(s, uv, p.data())) pts.push_back(p);
            }
        return pts;
    }
    for (const BRepLoop *l = &f->outer; l; l = l->next)
        for (const BRepEdge *e = l->firstEdge; e; e = e->next)
            for (double t : {0.0, 0.5}) {
                std::array<double, 3> p;
                if (e->snake && kx_CurvePt(e->snake, t, p.data())) pts.push_back(p);
            }
    return pts;
}

// Whether a face of the candidate cuts a face of the shell: for every pair
// of faces whose boxes meet, an intersection snake is seeded at the middle
// of each base surface across the other; when both evaluate, the surfaces
// cross. The scratch magnets and snakes (hidden, on layer 255) go when the
// test ends. 0, or 192 when a scratch object cannot be made.
class FaceCrossings {
public:
    // Objects go in reverse order of making, so a snake is destroyed before the magnets it was
    // built on. Undo is suspended meanwhile to keep the scratch objects out of the undo record,
    // then put back to what it was.
    ~FaceCrossings() {
        const int was = kx_UndoSuspend(1);
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            kx_ObjectDestroy(*it);
        kx_UndoSuspend(was);
    }

    // Stops at the first crossing pair. The second snake is tried when the first one evaluates,
    // and both are needed for a crossing; an error from either ends the search with its code and
    // crossing still false.
    int cross(const BRep *candidate, const BRep *shell, bool *crossing) {
        *crossing = false;
        for (const BRepFace *f = candidate->firstFace; f; f = f->next)
            for (const BRepFace *g = shell->firstFace; g; g = g->next) {
                BBox a, b;
                if (!kx_GetObjectBBox(f->surface, &a) || !kx_GetObjectBBox(g->surface, &b))
                    return KX_ERR_SUPPORT_IN_ERROR;
                // Making and evaluating snakes is costly beside a box test, so pairs whose boxes
                // stay apart by more than the tolerance are dropped first.
                if (!boxesMeet(a, b, shell->tolerance)) continue;
                kx_OBJ s = baseOf(f->surface), t = baseOf(g->surface);
                bool one = false, two = false;
                if (const int rc = snakeEvaluates(s, t, &one)) return rc;
                if (!one) continue;
                if (const int rc = snakeEvaluates(t, s, &two)) return rc;
                if (two) {
                    *crossing = true;
                    return 0;
                }
            }
        return 0;
    }

private:
    std::vector<kx_OBJ> made_;

    // The test runs on the surface under a trimmed one, so the trim boundary plays no part in it;
    // a trimmed surface without a base stands for itself.
    static kx_OBJ baseOf(kx_OBJ surface) {
        if (kx_GetObjectType(surface) != KX_TYPE_TRIMSURF) return surface;
        kx_OBJ base = kx_GetTrimSurfBaseSurf(surface);
        return base ? base : surface;
    }

    // Creates an object from its text and notes it in made_, which is what the destructor clears.
    // An object made by another route would outlive the test.
    kx_OBJ make(kx_MODEL model, const char *text) {
        const int was = kx_UndoSuspend(1);
        kx_OBJ o = kx_CreateObjectFromSyntax(model, text, nullptr);
        kx_UndoSuspend(was);
        if (o) made_.push_back(o);
        return o;
    }

    kx_OBJ magnet(kx_OBJ surface) {
        char text[400];
        kx_MODEL m = kx_GetObjectModel(surface);
        // The record is read by the model syntax: its numbers are written
        // as they stand, never through the process locale.
        std::snprintf(text, sizeof text, "%s %s 1 1 L:255 / %s 0.5 0.5 ;", kx_GetTypeName(KX_TYPE_ABSMAGNET),
                      kx_MakeTempName(m), kx_GetObjectName(surface));
        return make(m, text);
    }

    // The intersection snake on `host` across `other`, seeded at the middle
    // of host, at the level of other's middle: whether it evaluates.
    int snakeEvaluates(kx_OBJ host, kx_OBJ other, bool *ok) {
        *ok = false;
        kx_OBJ m1 = magnet(host), m2 = magnet(other);
        if (!m1 || !m2) return KX_ERR_SUPPORT_IN_ERROR;
        // These values stand where kx_GetObjectInt leaves an entry untouched. The larger of
        // entries 0 and 2 and the larger of 1 and 3 go into the text, so the defaults give "8x1".
        int32_t d[4] = {8, 1, 8, 1};
        for (int k = 0; k < 4; ++k)
            kx_GetObjectInt(host, k, &d[k]);
        char text[500];
        kx_MODEL m = kx_GetObjectModel(host);
        std::snprintf(text, sizeof text, "%s %s 1 1 %dx%d L:255 / * %s %s %s ;", kx_GetTypeName(KX_TYPE_INTSNAKE),
                      kx_MakeTempName(m), int(std::max(d[0], d[2])), int(std::max(d[1], d[3])),
                      kx_GetObjectName(m1), kx_GetObjectName(other), kx_GetObjectName(m2));
        kx_OBJ snake = make(m, text);
        if (!snake) return KX_ERR_SUPPORT_IN_ERROR;
        // A snake that fails to evaluate is an ordinary answer here, so callback 2 is taken out
        // during the attempt and restored straight after. A failed evaluation sets ok to false and
        // still returns 0.
        const kx_CallbackFn old = kx_SetCallback(2, nullptr);
        *ok = kx_ForceValidTable(snake) && kx_GetObjectError(snake) == 0;
        kx_SetCallback(2, old);
        return 0;
    }
};

} // namespace

extern "C" {

// What dst held before is overwritten and not freed, so pass an empty B-rep. Surfaces and snakes
// are shared with the source by pointer; faces, loops, edges and contacts are new.
int kx_CopyBRep(BRep *dst, const BRep *src) {
    if (!dst || !src) return KX_ERR_OUT_OF_MEMORY;
    dst->properties = src->properties;
    dst->tolerance = src->tolerance;
    BRepFace *last = src->firstFace;
    while (last && last->next)
        last = last->next;
    // An empty source needs no copying, but dst must still get a null chain.
    const int rc = src->firstFace ? copyFaces(dst, src->firstFace, last) : (dst->firstFace = nullptr, 0);
    if (rc) kx_FreeBRep(dst);
    return rc;
}

// Walks both B-reps in step, so the same faces in another order count as different. Surfaces and
// snakes must be the same objects, while links between records are compared by id, since a copy
// has its records at other addresses. The tolerance has to match exactly.
int kx_AreBRepsEqual(const BRep *a, const BRep *b) {
    if (!a || !b || a->properties != b->properties || a->tolerance != b->tolerance) return 0;
    const BRepFace *f = a->firstFace, *g = b->firstFace;
    // A null link counts as id 0, so two chains ending at the same place agree.
    auto idOf = [](const auto *p) { return p ? p->id : 0; };
    for (; f && g; f = f->next, g = g->next) {
        if (f->surface != g->surface || f->index != g->index || f->properties != g->properties ||
            idOf(f->prev) != idOf(g->prev) || idOf(f->next) != idOf(g->next))
            return 0;
        const BRepLoop *l = &f->outer, *m = &g->outer;
        for (; l && m; l = l->next, m = m->next) {
            if (l->id != m->id || l->type != m->type || l->index != m->index ||
                idOf(l->firstEdge) != idOf(m->firstEdge) || idOf(l->next) != idOf(m->next))
                return 0;
            const BRepEdge *e = l->firstEdge, *h = m->firstEdge;
            for (; e && h; e = e->next, h = h->next) {
                if (e->type != h->type || e->snake != h->snake || idOf(e->face) != idOf(h->face) ||
                    e->index != h->index || e->properties != h->properties ||
                    idOf(e->next) != idOf(h->next) || e->adjacencies.count != h->adjacencies.count)
                    return 0;
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    const BRepAdjacency *x = e->adjacencies.data[k], *y = h->adjacencies.data[k];
                    // The overlap data is compared byte by byte, which a copy made by struct
                    // assignment normally passes; numerically close values still count as
                    // different.
                    if (idOf(x->edge1) != idOf(y->edge1) || idOf(x->edge2) != idOf(y->edge2) ||
                        x->overlap.kind != y->overlap.kind ||
                        x->overlap.sameDirection != y->overlap.sameDirection ||
                        std::memcmp(&x->overlap.u, &y->overlap.u, sizeof x->overlap.u) != 0)
                        return 0;
                }
            }
            // The walk stops when either chain ends, so a record left over on one side means the
            // lengths differ.
            if (e || h) return 0;
        }
        if (l || m) return 0;
    }
    return (f || g) ? 0 : 1;
}

// With out null this just counts. Otherwise the caller owns the array and frees the contents of
// each entry with kx_FreeBRep, then the array with std::free. Besides making copies it reorders
// b's own face chain, so a caller must not rely on the old order.
int kx_GetConnectedComponentsOfBRep(BRep *b, BRep **out, int *count) {
    if (out) *out = nullptr;
    int n = 0;
    if (const int rc = kx_CountConnectedComponentsOfBRep(b, &n)) return rc;
    if (count) *count = n;
    if (!out || n == 0) return 0;
    // Component of each face, by a search over every contact.
    std::unordered_map<const BRepFace *, int> comp;
    int c = 0;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        // A face already numbered was reached from an earlier one. Components are thus numbered
        // from 0 in the order their first faces stand in the chain.
        if (comp.count(f)) continue;
        std::vector<BRepFace *> stack{f};
        comp[f] = c;
        while (!stack.empty()) {
            BRepFace *g = stack.back();
            stack.pop_back();
            for (BRepLoop *l = &g->outer; l; l = l->next)
                for (BRepEdge *e = l->firstEdge; e; e = e->next)
                    for (int k = 0; k < e->adjacencies.count; ++k) {
                        const BRepAdjacency *a = e->adjacencies.data[k];
                        // The contact holds both edges and may list them either way round, so the
                        // neighbour is on whichever edge is not e.
                        BRepFace *h = (a->edge1 == e ? a->edge2 : a->edge1)->face;
                        // Faces are numbered when pushed, not when popped, so a face with several
                        // contacts is stacked once and the search ends.
                        if (comp.emplace(h, c).second) stack.push_back(h);
                    }
        }
        ++c;
    }
    // Relink the source's chain component by component (stable within
    // each), then copy each run.
    std::vector<BRepFace *> faces;
    // copyFaces takes a contiguous run, and components can be interleaved. Faces A B C D with
    // contacts A-C and B-D get the numbers 0 1 0 1, and the chain becomes A C B D: two runs.
    for (BRepFace *f = b->firstFace; f; f = f->next)
        faces.push_back(f);
    std::stable_sort(faces.begin(), faces.end(), [&](BRepFace *x, BRepFace *y) { return comp[x] < comp[y]; });
    // Both link directions are rewritten from the sorted list, including the null ends; a leftover
    // old link would make the chain skip faces or loop.
    for (size_t i = 0; i < faces.size(); ++i) {
        faces[i]->prev = i ? faces[i - 1] : nullptr;
        faces[i]->next = i + 1 < faces.size() ? faces[i + 1] : nullptr;
    }
    b->firstFace = faces.empty() ? nullptr : faces.front();
    // Zeroed memory, so an entry not yet filled is an empty B-rep.
    auto *arr = static_cast<BRep *>(std::calloc(size_t(n), sizeof(BRep)));
    if (!arr) return KX_ERR_OUT_OF_MEMORY;
    size_t i = 0;
    for (int k = 0; k < n; ++k) {
        const size_t first = i;
        // Takes the run of component k. It relies on the count from
        // kx_CountConnectedComponentsOfBRep agreeing with the numbering above, so that no run is
        // empty.
        while (i < faces.size() && comp[faces[i]] == k)
            ++i;
        // The copy starts from the fresh properties, not from b's, which described the whole.
        // Connectedness alone is already known, because the run is one component.
        arr[k].properties = kx_BREP_FRESH & ~kx_BREP_CONNECTED_UNKNOWN;
        arr[k].properties |= kx_BREP_CONNECTED;
        arr[k].tolerance = b->tolerance;
        if (const int rc = copyFaces(&arr[k], faces[first], faces[i - 1])) {
            // Entry k is included, because copyFaces leaves a partly built chain behind when it
            // fails.
            for (int j = 0; j <= k; ++j)
                kx_FreeBRep(&arr[j]);
            std::free(arr);
            return rc;
        }
        // The copied faces still carry their positions in b, so they are numbered again from 0
        // within the component.
        int idx = 0;
        for (BRepFace *f = arr[k].firstFace; f; f = f->next)
            f->index = idx++;
    }
    *out = arr;
    return 0;
}

// Returns 0 when no answer can be given, such as for an open shell, where counting crossings says
// nothing about inside. Otherwise rec holds the class.
int kx_ClassifyPointWrtShell(BRep *shell, const double p[3], BRepPointClass *rec) {
    if (!shell || !p || !rec) return 0;
    *rec = BRepPointClass{};
    if (!kx_IsBRepClosed(shell)) return 0;
    // The segment from the point to a point well outside the faces' box,
    // against the faces themselves: crossings counted by group (a crossing
    // through an edge or a corner meets two or more faces at one place).
    BBox box;
    if (!boxOfFaces(shell, &box)) return 0;
    const double size = kx_GetBBoxSize(&box);
    // The far end lies one box size below the minimum corner on each axis: with that corner at (0,
    // 0, 0) and a size of 10 it is (-10, -10, -10).
    const double q[3] = {box.min[0] - size, box.min[1] - size, box.min[2] - size};
    BRepGroupedHit *hits = nullptr;
    int n = 0;
    if (!kx_LineSegXBRep(p, q, shell, &hits, &n)) return 0;
    bool on = false;
    int groups = 0;
    for (int k = 0; k < n; ++k) {
        const double *h = hits[k].hit.point;
        if (std::hypot(h[0] - p[0], h[1] - p[1], h[2] - p[2]) <= shell->tolerance) on = true;
        // Hits of one group must stand next to each other for this count. Leaving a box through an
        // edge gives two hits with groups 0, 0, which is one crossing and so inside; counting the
        // hits themselves would give two and so outside.
        if (k == 0 || hits[k].group != hits[k - 1].group) ++groups;
    }
    std::free(hits);
    // A point on the shell has no meaningful crossing count, so parity is used just when no hit
    // lies within the tolerance of p.
    if (!on) {
        rec->cls = groups % 2 ? kx_PT_INSIDE : kx_PT_OUTSIDE;
        return 1;
    }
    // On the shell: the face, edge or vertex the point lies on comes from
    // its projection onto the nearest face.
    return kx_ProjectPointOnBRep(shell, p, rec);
}

// Sets cls to 0 for inside, 1 for touching or crossing and 2 for outside. These are not the codes
// of classifyPointWrtShell, where 1 is inside. A candidate that surrounds the shell without
// crossing it also gets 2, so the answer depends on which of the two is passed as shell.
int kx_ClassifyBRepWrtShell(BRep *candidate, BRep *shell, int *cls) {
    if (!candidate || !shell || !cls) return KX_ERR_SUPPORT_IN_ERROR;
    if (!kx_IsBRepClosed(shell)) return KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED;
    BBox bc, bs;
    if (!boxOfFaces(candidate, &bc) || !boxOfFaces(shell, &bs)) return KX_ERR_SUPPORT_IN_ERROR;
    // Boxes further apart than the tolerance settle the matter without triangulating a face.
    if (!boxesMeet(bc, bs, shell->tolerance)) {
        *cls = 2;
        return 0;
    }
    int seen = 0;
    for (const BRepFace *f = candidate->firstFace; f; f = f->next)
        for (const auto &p : samplesOf(f)) {
            const int r = classifyPointWrtShell(shell, p.data());
            if (!r) return KX_ERR_SUPPORT_IN_ERROR;
            // One sample on the shell, or two samples on different sides, already proves contact
            // or crossing. Samples classified 1, 1, 2 stop at the third with cls 1.
            if (r == 3 || (seen && seen != r)) {
                *cls = 1;
                return 0;
            }
            seen = r;
        }
    // Every sample on one side, yet a face may still cut through the shell
    // between them (a box under a valley roof).
    bool crossing = false;
    // The temporary is destroyed at the end of this initialiser, so the scratch magnets and snakes
    // are gone before either return below.
    if (const int rc = FaceCrossings().cross(candidate, shell, &crossing)) return rc;
    *cls = crossing ? 1 : (seen == 1 ? 0 : 2);
    return 0;
}

// dst is reset without freeing, so it must not own anything on entry. On failure it is left empty.
int kx_CopyBRepSolid(BRepSolid *dst, const BRepSolid *src) {
    if (!dst || !src) return KX_ERR_OUT_OF_MEMORY;
    *dst = BRepSolid{};
    int rc = kx_CopyBRep(&dst->outer, &src->outer);
    if (!rc && src->nVoids > 0) {
        dst->voids = static_cast<BRep *>(std::calloc(size_t(src->nVoids), sizeof(BRep)));
        if (!dst->voids) rc = KX_ERR_OUT_OF_MEMORY;
        for (int i = 0; !rc && i < src->nVoids; ++i) {
            rc = kx_CopyBRep(&dst->voids[i], &src->voids[i]);
            // Counted even when this copy failed, so the cleanup below goes over that entry too.
            // kx_CopyBRep has then freed it once already, which relies on kx_FreeBRep leaving a
            // B-rep that can be freed again.
            dst->nVoids = i + 1;
        }
    }
    if (rc) kx_FreeBRepSolid(dst);
    return rc;
}

// Frees the contents and not the struct, which may be a local or part of something larger. The
// void list is reset so the solid reads as having no voids.
void kx_FreeBRepSolid(BRepSolid *s) {
    if (!s) return;
    kx_FreeBRep(&s->outer);
    for (int i = 0; i < s->nVoids; ++i)
        kx_FreeBRep(&s->voids[i]);
    std::free(s->voids);
    s->voids = nullptr;
    s->nVoids = 0;
}

// A closed B-rep becomes a solid without voids. A disconnected one is split into components, from
// which one outer shell is chosen and the rest must lie inside it. b remains the caller's, though
// splitting it reorders its faces.
int kx_GetBRepSolid(BRep *b, BRepSolid *solid) {
    if (!b || !solid) return KX_ERR_SURFACES_NOT_A_SOLID;
    *solid = BRepSolid{};
    // The result is ignored; the call comes first because the test below reads b's property bits.
    kx_IsBRepACompSurf(b, nullptr);
    if (!(b->properties & (kx_BREP_CLOSED_TOO | kx_BREP_DISCONNECTED_UNKNOWN)))
        return KX_ERR_SURFACES_NOT_A_SOLID;
    if (kx_IsBRepClosed(b)) return kx_CopyBRep(&solid->outer, b);
    // Connected and not closed leaves an open sheet, which bounds no volume and has no components
    // to separate.
    if (kx_IsBRepConnected(b)) return KX_ERR_SURFACES_NOT_A_SOLID;
    BRep *parts = nullptr;
    int n = 0;
    if (const int rc = kx_GetConnectedComponentsOfBRep(b, &parts, &n)) return rc;
    // Used while the array still owns the shells: it frees them and the array and hands the code
    // back for the return.
    auto fail = [&](int code) {
        for (int i = 0; i < n; ++i)
            kx_FreeBRep(&parts[i]);
        std::free(parts);
        return code;
    };
    std::vector<BBox> boxes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!kx_IsBRepClosed(&parts[i])) return fail(KX_ERR_SURFACES_NOT_A_SOLID);
        if (!boxOfFaces(&parts[i], &boxes[size_t(i)])) return fail(KX_ERR_SUPPORT_IN_ERROR);
    }
    int outer = -1;
    for (int i = 0; i < n; ++i) {
        int meets = 0;
        for (int j = 0; j < n; ++j)
            if (j != i && boxesMeet(boxes[size_t(i)], boxes[size_t(j)], b->tolerance)) ++meets;
        // The outer shell must reach the others, so its box has to meet all n - 1 of them, and
        // among such shells the largest box wins. Box volumes of 1000, 8 and 8 choose the first;
        // on a tie the earlier one stays.
        if (meets == n - 1 && (outer < 0 || boxVolume(boxes[size_t(i)]) > boxVolume(boxes[size_t(outer)])))
            outer = i;
    }
    if (outer < 0) return fail(KX_ERR_SURFACES_NOT_A_SOLID);
    for (int i = 0; i < n; ++i) {
        if (i == outer) continue;
        int cls = -1;
        // Meeting boxes do not prove containment, so each remaining shell is classified against
        // the chosen one; touching it, crossing it or lying outside refuses the solid.
        if (const int rc = kx_ClassifyBRepWrtShell(&parts[i], &parts[outer], &cls)) return fail(rc);
        if (cls != 0) return fail(KX_ERR_SURFACES_NOT_A_SOLID);
    }
    // With the outer shell in slot 0, the voids are entries 1 to n - 1.
    std::swap(parts[0], parts[outer]);
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            int cls = -1;
            if (const int rc = kx_ClassifyBRepWrtShell(&parts[i], &parts[j], &cls)) return fail(rc);
            if (cls != 2) return fail(KX_ERR_SURFACES_NOT_A_SOLID);
        }
    solid->outer = parts[0];
    solid->nVoids = n - 1;
    if (n > 1) {
        solid->voids = static_cast<BRep *>(std::calloc(size_t(n - 1), sizeof(BRep)));
        if (!solid->voids) return fail(KX_ERR_OUT_OF_MEMORY);
        for (int i = 1; i < n; ++i)
            solid->voids[i - 1] = parts[i];
    }
    // The shells were handed over by plain struct copy and now belong to solid, so the array goes
    // but the face chains must not be freed here.
    std::free(parts);
    return 0;
}

// The outer shell is oriented with 1 and the voids with 0. The first failure stops the work,
// leaving shells handled before it as they were just oriented.
int kx_OrientSolid(BRepSolid *s) {
    if (!s) return KX_ERR_SUPPORT_IN_ERROR;
    // Puts the errors of a single shell in terms of the solid: not closed becomes not a solid, the
    // two orientation failures become one, and other codes are reported as a support in error.
    auto map = [](int rc) {
        if (rc == KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED) return int(KX_ERR_SURFACES_NOT_A_SOLID);
        if (rc == KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE || rc == KX_ERR_SHELL_NOT_ORIENTABLE)
            return int(KX_ERR_SOLID_NOT_ORIENTABLE);
        return int(KX_ERR_SUPPORT_IN_ERROR);
    };
    if (const int rc = kx_OrientShell(&s->outer, 1)) return map(rc);
    for (int i = 0; i < s->nVoids; ++i)
        if (const int rc = kx_OrientShell(&s->voids[i], 0)) return map(rc);
    return 0;
}

// The solid handed out still belongs to the object. Callers must not free it, and it goes away
// when a later evaluation replaces it.
int kx_EvalBRepSolid(kx_OBJ o, BRepSolid **out) {
    if (out) *out = nullptr;
    if (!o || kx_IsSystemObject(o) || kx_GetObjectType(o) != KX_TYPE_BREPSOLID || !kx_ForceValidTable(o))
        return 0;
    auto *s = static_cast<BRepSolid *>(kxi::meshExt(o)->data);
    if (out) *out = s;
    return s ? 1 : 0;
}

} // extern "C"

namespace {

// The release function stored beside the object's data. It matches the new that evaluation and
// streaming use for the solid, while the void array inside comes from calloc and is freed by
// kx_FreeBRepSolid.
void freeSolid(void *p) {
    auto *s = static_cast<BRepSolid *>(p);
    kx_FreeBRepSolid(s);
    delete s;
}

// Surfaces, and the faces' surfaces of composite surfaces, into one B-rep;
// its closed components make the solid.
int evalBRepSolid(kx_OBJ o) {
    kxi::MeshExt *m = kxi::meshExt(o);
    const int n = kx_NUnrealSupports(o);
    std::vector<kx_OBJ> surfaces;
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o, i, &s);
        s = kxi::pickedObject(s); // a pick is the surface it picks
        if (!s || !kx_ForceValidTable(s)) {
            kx_SetObjectError(o, KX_ERR_SUPPORT_IN_ERROR);
            return 0;
        }
        if (kx_GetObjectType(s) == KX_TYPE_COMPSURF) {
            BRep *b = nullptr;
            if (!kx_EvalCompSurf(s, &b)) {
                kx_SetObjectError(o, KX_ERR_SUPPORT_IN_ERROR);
                return 0;
            }
            // The composite's B-rep is borrowed from that object, so its surfaces are collected
            // and the B-rep itself is not freed.
            for (BRepFace *f = b->firstFace; f; f = f->next)
                surfaces.push_back(f->surface);
        } else {
            surfaces.push_back(s);
        }
    }
    // Without supports there is nothing to build from, so a state already held, such as one read
    // from a stream, is kept and counts as valid.
    if (surfaces.empty()) return m->data ? 1 : 0;
    // The object stores the exponent of the tolerance: -6 gives 1e-6, and that is used if the
    // object supplies no value.
    double e = -6;
    kx_GetObjectReal(o, 0, &e);
    BRep b{nullptr, 0, 0};
    auto *solid = new (std::nothrow) BRepSolid{};
    int rc = solid ? kxtopo::brepOfSurfaces(surfaces.data(), int(surfaces.size()), std::pow(10.0, e), &b)
                   : int(KX_ERR_OUT_OF_MEMORY);
    if (!rc) rc = kx_GetBRepSolid(&b, solid);
    // Freed on success as well as on failure, because kx_GetBRepSolid makes copies of the faces.
    kx_FreeBRep(&b);
    if (!rc) rc = kx_OrientSolid(solid);
    if (rc) {
        if (solid) freeSolid(solid);
        kx_SetObjectError(o, rc);
        return 0;
    }
    // The old solid is released after the new one is complete, so a failed evaluation above leaves
    // the previous data in place.
    if (m->data && m->freeData) m->freeData(m->data);
    m->data = solid;
    m->freeData = freeSolid;
    BBox box;
    // The outer shell is enough, since the voids were required to lie inside it. If no box can be
    // had, the object keeps its old one.
    if (boxOfFaces(&solid->outer, &box)) o->box = box;
    return 1;
}

// The evaluated state in an object stream: the outer shell's B-rep, the
// void count and each void's B-rep. An object never evaluated writes an
// empty solid.
bool streamBRepSolid(kxi::StreamIO &io, kx_OBJ o) {
    kxi::MeshExt *m = kxi::meshExt(o);
    // Writing uses the same order as reading below: outer shell, void count, voids. A change to
    // one side must be made to the other.
    if (!io.reading()) {
        BRepSolid empty{};
        BRepSolid *s = m->data ? static_cast<BRepSolid *>(m->data) : &empty;
        if (!kxtopo::streamBRep(io, s->outer) || !io.i32(s->nVoids)) return false;
        for (int i = 0; i < s->nVoids; ++i)
            if (!kxtopo::streamBRep(io, s->voids[i])) return false;
        return true;
    }
    auto *s = new (std::nothrow) BRepSolid{};
    if (!s) return false;
    int32_t n = 0;
    bool ok = kxtopo::streamBRep(io, s->outer) && kxi::streamCount(io, n, 16);
    if (ok && n > 0) {
        s->voids = static_cast<BRep *>(std::calloc(size_t(n), sizeof(BRep)));
        ok = s->voids != nullptr;
    }
    for (int i = 0; ok && i < n; ++i) {
        ok = kxtopo::streamBRep(io, s->voids[i]);
        if (ok) s->nVoids = i + 1;
    }
    // An empty solid is a successful read with nothing to install, so ok is returned as it stands
    // and the object's data is not touched.
    if (!ok || (!s->outer.firstFace && s->nVoids == 0)) {
        freeSolid(s); // a failure, or a solid never evaluated
        return ok;
    }
    bool resolved = kxtopo::brepReferencesResolved(s->outer);
    for (int i = 0; i < s->nVoids; ++i)
        resolved = resolved && kxtopo::brepReferencesResolved(s->voids[i]);
    // The stream itself was read properly, so this returns true; the solid is dropped and the
    // valid flag cleared, because its faces would refer to objects that were not found.
    if (!resolved) {
        freeSolid(s);
        o->flags &= ~uint32_t(KXOF_VALID);
        return true;
    }
    if (m->data && m->freeData) m->freeData(m->data);
    m->data = s;
    m->freeData = freeSolid;
    return true;
}

} // namespace

namespace kxi {

void installBRepSolidEvaluator() {
    evaluatorsOf(KX_TYPE_BREPSOLID).chain = evalBRepSolid;
    evaluatorsOf(KX_TYPE_BREPSOLID).stream = streamBRepSolid;
}

} // namespace kxi

namespace {

// Hands f each id by reference, so the same walk serves to find the largest id and to assign new
// ones. Within a face the order is the face, then loop by loop its edges with their contacts.
template <class F> void forEachRecord(BRep *b, F &&f) {
    for (BRepFace *face = b->firstFace; face; face = face->next) {
        f(face->id);
        for (BRepLoop *l = &face->outer; l; l = l->next) {
            f(l->id);
            for (BRepEdge *e = l->firstEdge; e; e = e->next) {
                f(e->id);
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    BRepAdjacency *a = e->adjacencies.data[k];
                    f(a->id);
                    if (a->overlap.kind == kx_CvOvrlapVERTEX) f(a->overlap.u.vx.vertexId);
                }
            }
        }
    }
}

std::vector<BRepEdge *> edgesOfFace(BRepFace *f) {
    std::vector<BRepEdge *> out;
    for (BRepLoop *l = &f->outer; l; l = l->next)
        for (BRepEdge *e = l->firstEdge; e; e = e->next)
            out.push_back(e);
    return out;
}

// A vertex contact's code as seen from one of its edges (codes name curve 1
// and curve 2; from edge2's side the two swap).
int contactFrom(const BRepAdjacency *a, const BRepEdge *e) {
    const int c = a->overlap.u.vx.contact;
    if (a->edge1 == e) return c;
    static const int swapped[] = {0, 3, 4, 1, 2, 5, 7, 6, 8, 9, 10, 11};
    return c >= 0 && c <= 11 ? swapped[c] : c;
}

// Takes the first in the order of the dependents list, skipping empty slots.
kx_OBJ firstTrimSurfDependent(kx_OBJ s) {
    for (int i = 0; i < s->deps.count; ++i) {
        kx_OBJ d = s->deps.data[i];
        if (d && kx_GetObjectType(d) == KX_TYPE_TRIMSURF) return d;
    }
    return nullptr;
}

} // namespace

extern "C" {

// Renumbers newB, then gives its records the ids of the old ones they correspond to, working from
// faces to edges and loops and last to contacts, as each stage relies on the matches before it.
// Records without a match keep their new ids. oldB is not changed.
int kx_MaintainIdentityInBRep(BRep *oldB, BRep *newB) {
    if (!oldB || !newB) return 0;
    int32_t top = 0;
    forEachRecord(oldB, [&](int32_t &id) { top = std::max(top, id); });
    forEachRecord(newB, [&](int32_t &id) { top = std::max(top, id); });
    // New ids start above the largest in either B-rep, so an unmatched record cannot share an id
    // with an old one. With largest ids 12 and 9, the first record of newB becomes 13.
    forEachRecord(newB, [&](int32_t &id) { id = ++top; });
    // Faces by surface, or through a trimmed surface and its base.
    std::map<const BRepFace *, BRepFace *> faceMap;
    std::map<const BRepEdge *, BRepEdge *> edgeMap;
    for (BRepFace *of = oldB->firstFace; of; of = of->next) {
        BRepFace *match = nullptr;
        for (BRepFace *nf = newB->firstFace; nf && !match; nf = nf->next)
            if (nf->surface == of->surface) match = nf;
        if (!match) {
            // Covers a surface that was trimmed or untrimmed between the two B-reps: an old
            // trimmed surface is sought by its base, an old plain one by its first trimmed
            // dependent.
            kx_OBJ alt = kx_GetObjectType(of->surface) == KX_TYPE_TRIMSURF
                             ? kx_GetTrimSurfBaseSurf(of->surface)
                             : firstTrimSurfDependent(of->surface);
            for (BRepFace *nf = newB->firstFace; nf && !match && alt; nf = nf->next)
                if (nf->surface == alt) match = nf;
        }
        if (!match) continue;
        match->id = of->id;
        faceMap[of] = match;
        // Edges: a trim curve by its snake, a side by its type in the outer loop.
        const std::vector<BRepEdge *> newEdges = edgesOfFace(match);
        for (BRepEdge *oe : edgesOfFace(of)) {
            for (BRepEdge *ne : newEdges) {
                // Type 4 edges are recognised by their snake object. Other types must agree in
                // type, have an index of at least 0 and stand in the matched face's outer loop.
                const bool same = oe->type == 4
                                      ? (ne->snake == oe->snake)
                                      : (ne->type == oe->type && ne->index >= 0 && [&] {
                                            for (BRepEdge *x = match->outer.firstEdge; x; x = x->next)
                                                if (x == ne) return true;
                                            return false;
                                        }());
                if (same) {
                    ne->id = oe->id;
                    edgeMap[oe] = ne;
                    break;
                }
            }
        }
        // Loops: the outer by the outer, an inner one by most matched edges.
        match->outer.id = of->outer.id;
        // An inner loop has no object of its own to go by, so its edges decide. If one new loop
        // holds 2 of the matched edges and another 3, the second takes the id; a tie goes to the
        // earlier one, and with no shared edge no loop takes it.
        for (BRepLoop *ol = of->outer.next; ol; ol = ol->next) {
            BRepLoop *best = nullptr;
            int bestCount = 0;
            for (BRepLoop *nl = match->outer.next; nl; nl = nl->next) {
                int count = 0;
                for (BRepEdge *oe = ol->firstEdge; oe; oe = oe->next) {
                    auto it = edgeMap.find(oe);
                    if (it == edgeMap.end()) continue;
                    for (BRepEdge *ne = nl->firstEdge; ne; ne = ne->next)
                        count += ne == it->second;
                }
                if (count > bestCount) {
                    best = nl;
                    bestCount = count;
                }
            }
            if (best) best->id = ol->id;
        }
    }
    // Contacts and vertices of matched edges.
    for (auto &[oe, ne] : edgeMap) {
        for (int k = 0; k < oe->adjacencies.count; ++k) {
            const BRepAdjacency *oa = oe->adjacencies.data[k];
            const BRepEdge *oOther = oa->edge1 == oe ? oa->edge2 : oa->edge1;
            auto partner = edgeMap.find(oOther);
            // A contact is carried over when both of its edges were matched; with one partner gone
            // there is nothing for it to correspond to.
            if (partner == edgeMap.end()) continue;
            for (int j = 0; j < ne->adjacencies.count; ++j) {
                BRepAdjacency *na = ne->adjacencies.data[j];
                const BRepEdge *nOther = na->edge1 == ne ? na->edge2 : na->edge1;
                if (nOther != partner->second || na->overlap.kind != oa->overlap.kind) continue;
                // Two edges can touch at more than one vertex, for instance at both ends, so kind
                // and partner are not enough. The codes are read from the matched edges because
                // the two B-reps may list edge1 and edge2 the other way round.
                if (oa->overlap.kind == kx_CvOvrlapVERTEX && contactFrom(na, ne) != contactFrom(oa, oe))
                    continue;
                na->id = oa->id;
                // The twin records the same contact from the other edge, so it gets the same id
                // and vertex id; otherwise the two sides would disagree.
                if (na->twin) na->twin->id = oa->id;
                if (oa->overlap.kind == kx_CvOvrlapVERTEX) {
                    na->overlap.u.vx.vertexId = oa->overlap.u.vx.vertexId;
                    if (na->twin) na->twin->overlap.u.vx.vertexId = oa->overlap.u.vx.vertexId;
                }
                break;
            }
        }
    }
    return 0;
}

// Running outer shell and voids as one chain lets a face be matched even when it has moved from
// one shell to another.
int kx_MaintainIdentityInBRepSolid(BRepSolid *oldS, BRepSolid *newS) {
    if (!oldS || !newS) return 0;
    // Chain the voids' faces behind the outer shell's, run, unchain.
    auto chain = [](BRepSolid *s, std::vector<BRepFace *> &cuts) {
        BRepFace *last = s->outer.firstFace;
        while (last && last->next)
            last = last->next;
        for (int i = 0; i < s->nVoids; ++i) {
            BRepFace *f = s->voids[i].firstFace;
            if (!f) continue;
            cuts.push_back(last);
            if (last)
                last->next = f;
            else
                s->outer.firstFace = f;
            while (f->next)
                f = f->next;
            last = f;
        }
    };
    auto unchain = [](BRepSolid *s, const std::vector<BRepFace *> &cuts) {
        for (BRepFace *c : cuts)
            if (c) c->next = nullptr;
        if (s->outer.firstFace && s->nVoids > 0 && s->outer.firstFace == s->voids[0].firstFace)
            s->outer.firstFace = nullptr;
    };
    std::vector<BRepFace *> oc, nc;
    chain(oldS, oc);
    chain(newS, nc);
    const int rc = kx_MaintainIdentityInBRep(&oldS->outer, &newS->outer);
    // Both solids must be taken apart again before anyone frees them, or the voids' faces would be
    // reached through the outer shell and again through their own.
    unchain(oldS, oc);
    unchain(newS, nc);
    return rc;
}

} // extern "C"
