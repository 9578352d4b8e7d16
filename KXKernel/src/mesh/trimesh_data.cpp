// The triangle-mesh record: initialisation, copies, small per-facet
// queries, location lists and the mapping of locations between subdivision
// levels.
#include <cmath>
#include <cstdlib>

#include "kxkernel/mesh.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Each inner list loses its values, then its own block, before the outer array that points to it
// goes. Null entries are allowed.
void freeIntLists(SDAP *list) {
    for (int i = 0; i < list->count; ++i) {
        SDAI *l = static_cast<SDAI *>(list->data[i]);
        if (l) {
            kx_RedimSDAI(l, 0);
            std::free(l);
        }
    }
    kx_RedimSDAP(list, 0);
}

// Makes a deep copy in which a null source entry becomes an empty list. Returns 0 when memory runs
// out.
int copyIntLists(SDAP *dst, const SDAP *src) {
    // A non-zero result from resizing matters only if there is something to copy; an empty source
    // still succeeds.
    if (kx_RedimSDAP(dst, src->count) != 0 && src->count > 0) return 0;
    for (int i = 0; i < src->count; ++i) {
        SDAI *l = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        if (!l) return 0;
        const SDAI *s = static_cast<const SDAI *>(src->data[i]);
        if (s) kx_CopySDAI(l, s);
        dst->data[i] = l;
    }
    return 1;
}

} // namespace

// Overwrites the record without releasing anything, so it is meant for raw storage or for a record
// just passed to kx_FreeTriMeshData. The result is 0 in every case and tells nothing.
KXAPI int kx_InitializeTriMeshData(TriMeshData *m) {
    if (!m) return 0;
    kx_InitializeArray(&m->xyz, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&m->tri, kx_ARRAY_INT);
    kx_InitializeArray(&m->tri_sides, kx_ARRAY_INT);
    kx_InitializeArray(&m->orient, kx_ARRAY_INT);
    kx_InitializeArray(&m->nabors, kx_ARRAY_INT);
    kx_InitializeArray(&m->assy, kx_ARRAY_INT);
    kx_InitializeArray(&m->links, kx_ARRAY_INT);
    kx_InitializeArray(&m->boundary, kx_ARRAY_INT);
    kx_InitializeArray(&m->normals, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&m->link_lengths, kx_ARRAY_DOUBLE);
    m->nnodes = m->nlinks = m->nbdry = m->ntris = m->nloops = m->nbreaks = 0;
    m->size = 0.0;
    m->node_tris = SDAP{0, nullptr};
    m->node_links = SDAP{0, nullptr};
    m->breaks = SDAP{0, nullptr};
    return 0;
}

// Of the counts only nnodes is reset; call kx_InitializeTriMeshData before filling the record
// again, as the evaluator does. The result is always 0.
KXAPI int kx_FreeTriMeshData(TriMeshData *m) {
    if (!m) return 0;
    s_Array *arrays[] = {&m->xyz,  &m->tri,   &m->tri_sides, &m->orient,  &m->nabors,
                         &m->assy, &m->links, &m->boundary,  &m->normals, &m->link_lengths};
    for (s_Array *a : arrays)
        kx_Redim(a, 0);
    freeIntLists(&m->node_tris);
    freeIntLists(&m->node_links);
    freeIntLists(&m->breaks);
    m->nnodes = 0;
    return 0;
}

// The destination is initialised first, not freed, so it must not own arrays or lists when passed
// in.
KXAPI int kx_CopyTriMeshData(TriMeshData *dst, const TriMeshData *src) {
    if (!dst || !src) return 0;
    kx_InitializeTriMeshData(dst);
    dst->nnodes = src->nnodes;
    dst->nlinks = src->nlinks;
    dst->nbdry = src->nbdry;
    dst->ntris = src->ntris;
    dst->nloops = src->nloops;
    dst->nbreaks = src->nbreaks;
    // Entries are paired by position with the list below. A new array needs the same place in
    // both, a higher loop count, and an entry in kx_FreeTriMeshData.
    const s_Array *from[] = {&src->xyz,  &src->tri,   &src->tri_sides, &src->orient,  &src->nabors,
                             &src->assy, &src->links, &src->boundary,  &src->normals, &src->link_lengths};
    s_Array *to[] = {&dst->xyz,  &dst->tri,   &dst->tri_sides, &dst->orient,  &dst->nabors,
                     &dst->assy, &dst->links, &dst->boundary,  &dst->normals, &dst->link_lengths};
    // The copies take the source's kinds (reals of kind 1 or 2, integers of
    // kind 0 or 3), so that no array is left out for a kind the caller chose.
    for (int i = 0; i < 10; ++i)
        if (from[i]->data) {
            to[i]->kind = from[i]->kind;
            kx_CopyArray(to[i], from[i]);
        }
    copyIntLists(&dst->node_tris, &src->node_tris);
    copyIntLists(&dst->node_links, &src->node_links);
    copyIntLists(&dst->breaks, &src->breaks);
    return 1;
}

// Works from the cross product of two edges, whose length is twice the area: legs of 3 and 4 at a
// right angle give 12, so area 6. Any output pointer may be null. A facet of zero area returns 0
// yet still sets area and centroid, and callers use that result as the test for a degenerate
// facet.
KXAPI int kx_TMDTriAreaCentroidNormal(const TriMeshData *m, int facet, double *area, double centroid[3],
                                      double normal[3]) {
    if (!m || facet < 1 || facet > rows(&m->tri)) return 0;
    const double *p0 = node(m, corner(m, facet, 0));
    const double *p1 = node(m, corner(m, facet, 1));
    const double *p2 = node(m, corner(m, facet, 2));
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double n[3];
    kxm::cross3(e1, e2, n);
    const double len = std::sqrt(kxm::dot3(n, n));
    if (area) *area = len / 2;
    if (centroid)
        for (int k = 0; k < 3; ++k)
            centroid[k] = (p0[k] + p1[k] + p2[k]) / 3;
    if (len == 0.0) {
        if (normal) normal[0] = normal[1] = normal[2] = 0.0;
        return 0;
    }
    // The row check lets this run before the orientation flags are filled; the normal then follows
    // the stored corner order.
    const bool flip = rows(&m->orient) >= facet && I1(&m->orient, facet) == 1;
    if (normal)
        for (int k = 0; k < 3; ++k)
            normal[k] = (flip ? -n[k] : n[k]) / len;
    return 1;
}

// Weights are used as given, so they must sum to 1 for the point to lie in the facet's plane;
// (0.5, 0.5, 0) is the midpoint of corners 0 and 1. If a corner has a bad node number, 0 is
// returned and point may hold a partial sum.
KXAPI int kx_TriMeshDataPoint(const TriMeshData *m, const TMLocn *locn, double point[3]) {
    if (!m || !locn || locn->facet < 1 || locn->facet > rows(&m->tri)) return 0;
    for (int k = 0; k < 3; ++k)
        point[k] = 0.0;
    for (int c = 0; c < 3; ++c) {
        const int n = corner(m, locn->facet, c);
        if (n < 1 || n > rows(&m->xyz)) return 0;
        const double *p = node(m, n);
        for (int k = 0; k < 3; ++k)
            point[k] += locn->weights[c] * p[k];
    }
    return 1;
}

// Nodes minus links plus facets, less 2: a closed tetrahedron gives 4 - 6 + 4 - 2 = 0. The record
// must not be null and its links must already be counted.
KXAPI int kx_TriMeshDataGenusX2(const TriMeshData *m) { return m->nnodes - m->nlinks + m->ntris - 2; }

// Counts the links meeting at a node. Nodes are numbered from 1 while the list array starts at 0.
// Gives 0 until the adjacency has been filled.
KXAPI int kx_TriMeshNodeValence(const TriMeshData *m, int node) {
    if (!m || node < 1 || node > m->node_links.count) return 0;
    const SDAI *l = static_cast<const SDAI *>(m->node_links.data[node - 1]);
    return l ? l->count : 0;
}

KXAPI int kx_TriMeshFacetSidesAngles(const TriMeshData *m, int facet, double sides[3], double angles[3]) {
    if (!m || facet < 1 || facet > rows(&m->tri)) return 0;
    double s[3];
    // Side k lies opposite corner k, between the other two corners, so sides[k] and angles[k]
    // belong together.
    for (int k = 0; k < 3; ++k) {
        const double *a = node(m, corner(m, facet, (k + 1) % 3));
        const double *b = node(m, corner(m, facet, (k + 2) % 3));
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        s[k] = std::sqrt(kxm::dot3(d, d));
    }
    if (sides)
        for (int k = 0; k < 3; ++k)
            sides[k] = s[k];
    if (angles)
        for (int k = 0; k < 3; ++k) {
            const double a = s[(k + 1) % 3], b = s[(k + 2) % 3], c = s[k];
            // Law of cosines, in radians: sides 3 and 4 around a corner with 5 opposite give (9 +
            // 16 - 25) / 24 = 0, a right angle.
            double cs = (a * a + b * b - c * c) / (2 * a * b);
            // Rounding on a very thin facet can push the cosine just past 1 or -1, where acos
            // would return NaN.
            cs = cs > 1 ? 1 : (cs < -1 ? -1 : cs);
            angles[k] = std::acos(cs);
        }
    return 1;
}

// Resizes out to 1..nlinks, so entry l is the length of link l. Returns 0 if there are no links or
// the resize fails.
KXAPI int kx_TabulateLinkLengths(const TriMeshData *m, s_Array *out) {
    if (!m || !out || m->nlinks < 1) return 0;
    if (kx_Redim(out, 1, 1, m->nlinks) != 0) return 0;
    for (int l = 1; l <= m->nlinks; ++l) {
        const double *a = node(m, I2(&m->links, l, 0));
        const double *b = node(m, I2(&m->links, l, 1));
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        kx::A1(out, l) = std::sqrt(kxm::dot3(d, d));
    }
    return 1;
}

// Releases the locations and the pointer array but not the list structure itself, which stays with
// the caller. It is left empty, so a second call finds nothing to free.
KXAPI int kx_FreeSDAofTMLocn(SDAofTMLocn *list) {
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i)
        std::free(list->data[i]);
    std::free(list->data);
    list->data = nullptr;
    list->count = 0;
    return 0;
}

KXAPI int kx_FreeSDAofSDAofTMLocn(SDAofSDAofTMLocn *list) {
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i)
        if (list->data[i]) {
            kx_FreeSDAofTMLocn(list->data[i]);
            // Unlike the outer list, each inner list structure is a heap block of its own, as the
            // contour code allocates it.
            std::free(list->data[i]);
        }
    std::free(list->data);
    list->data = nullptr;
    list->count = 0;
    return 0;
}

// A weight of exactly 0.5 goes to the later child: the tests run in order.
KXAPI void kx_SubdivideLocn(int degree, TMLocn *l) {
    // Each round moves the location one level down, into one of four children. Facet 2 with
    // weights (0.7, 0.2, 0.1) goes to child 1 as (0.4, 0.4, 0.2), in facet 4 * 2 - 4 + 1 = 5.
    for (int d = 0; d < degree; ++d) {
        double &a = l->weights[0], &b = l->weights[1], &c = l->weights[2];
        int child;
        if (a > 0.5) {
            child = 1;
            a = 2 * a - 1, b = 2 * b, c = 2 * c;
        } else if (b > 0.5) {
            child = 2;
            a = 2 * a, b = 2 * b - 1, c = 2 * c;
        } else if (c > 0.5) {
            child = 3;
            a = 2 * a, b = 2 * b, c = 2 * c - 1;
        } else {
            child = 4;
            // The middle child has the side midpoints as corners, each numbered like the parent
            // corner opposite it. So (0.4, 0.3, 0.3) becomes (0.2, 0.4, 0.4), and the weights
            // still sum to 1.
            a = 1 - 2 * a, b = 1 - 2 * b, c = 1 - 2 * c;
        }
        l->facet = 4 * l->facet - 4 + child;
    }
}

// Exact inverse of kx_SubdivideLocn, up to rounding, when given the same degree. Facet 5 gives n =
// 4, so child 1 of facet 2, and (0.4, 0.4, 0.2) returns to (0.7, 0.2, 0.1).
KXAPI void kx_UnSubdivideLocn(int degree, TMLocn *l) {
    for (int d = 0; d < degree; ++d) {
        const int n = l->facet - 1;
        double &a = l->weights[0], &b = l->weights[1], &c = l->weights[2];
        switch (n % 4) {
        case 0:
            a = (a + 1) / 2, b = b / 2, c = c / 2;
            break;
        case 1:
            a = a / 2, b = (b + 1) / 2, c = c / 2;
            break;
        case 2:
            a = a / 2, b = b / 2, c = (c + 1) / 2;
            break;
        default:
            // Undoes the middle child: (0.2, 0.4, 0.4) becomes (0.4, 0.3, 0.3).
            a = (1 - a) / 2, b = (1 - b) / 2, c = (1 - c) / 2;
            break;
        }
        l->facet = n / 4 + 1;
    }
}

// Locations are changed in place; a degree or count of 0 leaves them as they are.
KXAPI void kx_SubdivideLocns(int degree, int count, TMLocn *locns) {
    for (int i = 0; i < count; ++i)
        kx_SubdivideLocn(degree, &locns[i]);
}

KXAPI void kx_UnSubdivideLocns(int degree, int count, TMLocn *locns) {
    for (int i = 0; i < count; ++i)
        kx_UnSubdivideLocn(degree, &locns[i]);
}
