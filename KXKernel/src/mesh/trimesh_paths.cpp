// Shortest paths along mesh links (Dijkstra's search with its own binary
// heap), with optional start and end vertices at locations inside facets,
// and the nearest node of a point.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/mesh.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

struct Vertex {
    // Place in Heap::slot; 0 once the vertex is popped, when its distance is final.
    int heapPos = 0;
    double dist = DBL_MAX;
    int pred = 0;
};

// 1-based binary min-heap of vertex numbers keyed by their distance.
struct Heap {
    std::vector<Vertex> &v;
    std::vector<int> slot; // slot[1..size]
    int size = 0;
    explicit Heap(std::vector<Vertex> &verts) : v(verts) {}
    // Keeps v[slot[k]].heapPos equal to k, which relax relies on to find a vertex in the heap.
    void swapSlots(int a, int b) {
        std::swap(slot[a], slot[b]);
        v[slot[a]].heapPos = a;
        v[slot[b]].heapPos = b;
    }
    void siftDown(int k) {
        for (;;) {
            int take = 0;
            const int l = 2 * k, r = 2 * k + 1;
            if (l <= size && v[slot[l]].dist < v[slot[k]].dist) take = l;
            // Compares with the left child when that was taken, so the smaller child moves up: a 9
            // above 7 and 3 changes places with the 3.
            if (r <= size && v[slot[r]].dist < v[slot[take ? take : k]].dist) take = r;
            if (!take) return;
            swapSlots(k, take);
            k = take;
        }
    }
    void siftUp(int k) {
        while (k > 1 && v[slot[k / 2]].dist > v[slot[k]].dist) {
            swapSlots(k, k / 2);
            k /= 2;
        }
    }
    int popMin() {
        if (size == 0) return 0;
        const int top = slot[1];
        slot[1] = slot[size];
        v[slot[1]].heapPos = 1;
        --size;
        // Must come after heapPos is set to 1 above: when one vertex is left, top is also the one
        // moved to slot 1.
        v[top].heapPos = 0;
        if (size > 0) siftDown(1);
        return top;
    }
};

bool locnOk(const TriMeshData *m, const TMLocn *l) { return l && l->facet >= 1 && l->facet <= m->ntris; }

} // namespace

// Returns the number of vertices in path, or 0 when the input is invalid or no links join the
// ends. A location, when given, overrides the matching entry of nodes.
KXAPI int kx_TriMeshShortestPath(const TriMeshData *m, int nodes[2], const TMLocn *start, const TMLocn *end,
                                 SDAI *path, double *length) {
    if (length) *length = 0;
    if (!m || !path || m->nnodes < 1) return 0;
    if ((start && !locnOk(m, start)) || (end && !locnOk(m, end))) return 0;
    const int nn = m->nnodes;
    const int sV = start ? nn + 1 : nodes[0];
    // Locations become extra vertices after the nodes: with 100 nodes, start is 101 and end is
    // 102, or 101 without a start.
    const int eV = end ? (start ? nn + 2 : nn + 1) : nodes[1];
    const int nv = nn + (start ? 1 : 0) + (end ? 1 : 0);
    if (sV < 1 || sV > nv || eV < 1 || eV > nv) return 0;
    double sp[3] = {0, 0, 0}, ep[3] = {0, 0, 0};
    if (start) kx_TriMeshDataPoint(m, start, sp);
    if (end) kx_TriMeshDataPoint(m, end, ep);
    std::vector<Vertex> v(nv + 1);
    v[sV].dist = 0;
    Heap h(v);
    h.slot.assign(nv + 1, 0);
    for (int i = 1; i <= nv; ++i) {
        h.slot[i] = i;
        v[i].heapPos = i;
    }
    h.size = nv;
    for (int k = nv / 2; k >= 1; --k)
        h.siftDown(k);
    auto relax = [&](int u, int w, double weight) {
        if (v[w].heapPos == 0) return; // already settled
        if (v[u].dist + weight < v[w].dist) {
            v[w].pred = u;
            v[w].dist = v[u].dist + weight;
            h.siftUp(v[w].heapPos);
        }
    };
    // Stored lengths are used only if there is one for each link; otherwise links are measured
    // between their nodes.
    const bool lengths = kxmesh::rows(&m->link_lengths) >= m->nlinks;
    for (;;) {
        const int u = h.popMin();
        // When the smallest distance is DBL_MAX, nothing left in the heap can be reached.
        if (u == 0 || v[u].dist == DBL_MAX) return 0;
        if (u == eV) break;
        if (u <= nn) {
            const SDAI *links = static_cast<const SDAI *>(m->node_links.data[u - 1]);
            for (int i = 0; links && i < links->count; ++i) {
                const int l = std::abs(links->data[i]);
                const int other = I2(&m->links, l, 0) == u ? I2(&m->links, l, 1) : I2(&m->links, l, 0);
                const double w = lengths ? static_cast<const double *>(m->link_lengths.data)[l - 1]
                                         : dist3(node(m, u), node(m, other));
                relax(u, other, w);
            }
            // The end location is reached only through a corner of its facet, so two locations in
            // one facet are still joined by way of a corner.
            if (end)
                for (int k = 0; k < 3; ++k)
                    if (corner(m, end->facet, k) == u) relax(u, eV, dist3(node(m, u), ep));
        } else if (start && u == nn + 1) {
            for (int k = 0; k < 3; ++k) {
                const int c = corner(m, start->facet, k);
                relax(u, c, dist3(sp, node(m, c)));
            }
        }
    }
    int count = 0;
    // The predecessors lead backwards, so this pass counts and the next fills path from its last
    // slot, leaving it in start to end order.
    for (int w = eV; w; w = w == sV ? 0 : v[w].pred)
        ++count;
    kx_RedimSDAI(path, count);
    int i = count;
    for (int w = eV; w; w = w == sV ? 0 : v[w].pred)
        path->data[--i] = w;
    if (length) *length = v[eV].dist;
    return count;
}

KXAPI int kx_TMShortestAugPath(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                               TMLocn **chain) {
    *count = 0;
    *chain = nullptr;
    SDAI path{0, nullptr};
    // With a or b null the 0 is used as a vertex number, is out of range and makes the search
    // return 0, before either pointer is dereferenced.
    int nodes[2] = {0, 0};
    const int n = kx_TriMeshShortestPath(m, nodes, a, b, &path, nullptr);
    if (n < 2) {
        kx_RedimSDAI(&path, 0);
        return 0;
    }
    // n is enough room, as nodes dropped below only shorten the chain. The block passes to the
    // caller, who must free it.
    auto *out = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn) * (size_t)n));
    if (!out) {
        kx_RedimSDAI(&path, 0);
        return 0;
    }
    double pa[3], pb[3];
    kx_TriMeshDataPoint(m, a, pa);
    kx_TriMeshDataPoint(m, b, pb);
    int k = 0;
    out[k++] = *a;
    for (int i = 1; i + 1 < n; ++i) {
        TMLocn l;
        double p[3];
        kx_TriMeshDataNodeToLocn(m, path.data[i], &l, p);
        // A node lying exactly on an end location is dropped, so the chain does not repeat that
        // point.
        if (i == 1 && dist3(p, pa) == 0) continue;
        if (i == n - 2 && dist3(p, pb) == 0) continue;
        out[k++] = l;
    }
    out[k++] = *b;
    kx_RedimSDAI(&path, 0);
    *count = k;
    *chain = out;
    return 1;
}

KXAPI int kx_TriMeshNearestNode(const TriMeshData *m, const double point[3], double *distance) {
    int best = 0;
    double bd = DBL_MAX;
    for (int n = 1; m && n <= m->nnodes; ++n) {
        const double d = dist3(node(m, n), point);
        // The strict test gives the lowest-numbered node on a tie. A null or empty mesh yields
        // node 0 and distance 0.
        if (d < bd) {
            bd = d;
            best = n;
        }
    }
    if (distance) *distance = best ? bd : 0;
    return best;
}
