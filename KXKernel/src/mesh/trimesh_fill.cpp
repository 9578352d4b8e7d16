// Filling a triangle mesh: links, neighbours, breadth-first orientation,
// boundary loops, fan-ordered node lists and smoothed corner normals, with
// the checks that the facets form one manifold piece.
//
// Duplicate facets and shared links are found through hash tables keyed by
// sorted node numbers: exact, and linear in the number of facets.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/mixed_hash.h"
#include "core/work_counts.h"

#include "kxkernel/error_codes.h"
#include "kxkernel/mesh.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Links by their two node numbers, which the mesh's file chooses.
using LinkTable = std::unordered_map<uint64_t, int, kxb::MixedHash>;

// The smaller number goes into the high 32 bits, so both directions of a link give the same key:
// (7, 3) and (3, 7) both become 3 << 32 | 7. The casts to uint32_t keep a sign bit from spreading
// into the high half.
uint64_t pairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

// One link while the tables are being built. node0 and node1 keep the direction in which facet0
// runs along the link, and a side number is the corner opposite it. Facets count from 1, so facet1
// == 0 marks a link with a single facet, which is a boundary link.
struct LinkRec {
    int node0, node1, facet0, facet1, side0, side1;
};

// The zeroed block is a valid empty list with a count of 0, ready for kx_AppendToSDAI. A null
// result means out of memory and must be checked by the caller.
SDAI *newList() { return static_cast<SDAI *>(std::calloc(1, sizeof(SDAI))); }

const SDAI *list(const SDAP *p, int i) { return static_cast<const SDAI *>(p->data[i]); }

// Lays out an integer array [1..n][0..c-1] (c = 0: one dimension).
int dimInt(s_Array *a, int n, int c) {
    kx_Redim(a, 0);
    kx_InitializeArray(a, kx_ARRAY_INT);
    // Nothing to lay out counts as success; a closed mesh comes here with a boundary length of 0.
    if (n < 1) return 0;
    const int rc = c ? kx_Redim(a, 2, 1, n, 0, c - 1) : kx_Redim(a, 1, 1, n);
    if (rc == 0) kx_ZeroArray(a);
    return rc;
}

} // namespace

// Walks the facets breadth first through nabors and writes one row per facet: the facet, the facet
// it was reached from, and a code for their shared side. Returns 1 on success and 0 on bad
// arguments or failed allocation, the reverse of the error codes used by the fill steps. The
// corners in m must already be valid node numbers.
KXAPI int kx_TriMeshAssemblyOrder(const s_Array *nabors, const TriMeshData *m, int start, s_Array *assy,
                                  int *ncomponents) {
    const int nt = m ? m->ntris : 0;
    if (ncomponents) *ncomponents = 0;
    if (nt < 1 || start < 1 || start > nt || !nabors || !assy) return 0;
    if (assy->nDim != 2 || assy->lower[0] != 1 || assy->upper[0] != nt)
        if (dimInt(assy, nt, 3)) return 0;
    std::vector<int> order, from(nt + 1, 0);
    std::vector<char> reached(nt + 1, 0);
    order.reserve(nt);
    int components = 0, lowest = 1, seed = start;
    // The outer loop runs once per connected piece. The first piece grows from start, each later
    // one from the lowest facet not yet reached.
    while ((int)order.size() < nt) {
        if (!seed) {
            // An unreached facet must exist here because order is still shorter than nt, so the
            // scan stops in range. lowest never moves back, which keeps all the scans together
            // linear in nt.
            while (reached[lowest])
                ++lowest;
            seed = lowest;
        }
        ++components;
        reached[seed] = 1;
        // order is both the result and the queue: facets from head onward have been reached but
        // not yet expanded.
        size_t head = order.size();
        order.push_back(seed);
        seed = 0;
        while (head < order.size()) {
            const int f = order[head++];
            for (int k = 0; k < 3; ++k) {
                const int g = I2(nabors, f, k);
                // A neighbour entry of 0 means a boundary side. Marking a facet when it is queued,
                // not when it is expanded, keeps it from being queued twice.
                if (g >= 1 && g <= nt && !reached[g]) {
                    reached[g] = 1;
                    from[g] = f;
                    order.push_back(g);
                }
            }
        }
    }
    for (int i = 1; i <= nt; ++i) {
        // A seed has g = 0, so its search is skipped and its code stays 0.
        const int f = order[i - 1], g = from[f];
        int code = 0;
        // The shared side: the neighbour's side w against the facet's side W.
        for (int w = 0; g && w < 3 && !code; ++w) {
            const int n1 = corner(m, g, (w + 1) % 3), n2 = corner(m, g, (w + 2) % 3);
            for (int W = 0; W < 3 && !code; ++W) {
                const int f1 = corner(m, f, (W + 1) % 3), f2 = corner(m, f, (W + 2) % 3);
                // Two facets that agree in orientation run along their shared link in opposite
                // directions, giving a positive code from 1 to 9; the same direction gives a
                // negative one. For facets (1,2,3) and (1,3,4), the first runs 3 to 1 on side w =
                // 1 and the second 1 to 3 on side W = 2, so the code is 1 + 1 + 3 * 2 = 8.
                if (n1 == f2 && n2 == f1)
                    code = 1 + w + 3 * W;
                else if (n1 == f1 && n2 == f2)
                    code = -(1 + w + 3 * W);
            }
        }
        I2(assy, i, 0) = f;
        I2(assy, i, 1) = g;
        I2(assy, i, 2) = code;
    }
    if (ncomponents) *ncomponents = components;
    return 1;
}

namespace {

// The facets' corners name existing nodes; the per-facet arrays are laid
// out and the characteristic size is set.
int checkCornersAndSize(TriMeshData *m) {
    // This has to run before the other steps, since they use corner numbers as indices without
    // checking them again.
    const int nn = m->nnodes, nt = m->ntris;
    for (int f = 1; f <= nt; ++f)
        for (int k = 0; k < 3; ++k)
            if (corner(m, f, k) < 1 || corner(m, f, k) > nn)
                return KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE;
    if (dimInt(&m->tri_sides, nt, 3) || dimInt(&m->nabors, nt, 3) || dimInt(&m->assy, nt, 3) ||
        dimInt(&m->orient, nt, 0))
        return KX_ERR_IGES_OUT_OF_MEMORY;

    // Characteristic size: mean extent of the bounding box over 3.
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
        lo[k] = hi[k] = node(m, 1)[k];
    for (int n = 2; n <= nn; ++n)
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], node(m, n)[k]), hi[k] = std::max(hi[k], node(m, n)[k]);
    // The first division averages the three extents and the second takes a third of that average:
    // a box of 3 by 6 by 9 gives 18 / 3 / 3 = 2.
    m->size = ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2])) / 3.0 / 3.0;
    return 0;
}

// Every node is a corner of some facet; every facet has an area and no
// other facet has the same three corners.
int checkFacets(TriMeshData *m) {
    const int nn = m->nnodes, nt = m->ntris;
    std::vector<char> used(nn + 1, 0);
    for (int f = 1; f <= nt; ++f) {
        // -1 stands for not yet oriented; orientFacets later replaces it with 0 or 1.
        I1(&m->orient, f) = -1;
        for (int k = 0; k < 3; ++k)
            used[corner(m, f, k)] = 1;
    }
    for (int n = 1; n <= nn; ++n)
        if (!used[n]) return KX_ERR_TRIMESH_UNUSED_NODE;

    std::unordered_set<std::array<int, 3>, kxb::MixedHash> seen;
    seen.reserve(nt * 2);
    for (int f = 1; f <= nt; ++f) {
        const double *p0 = node(m, corner(m, f, 0)), *p1 = node(m, corner(m, f, 1)),
                     *p2 = node(m, corner(m, f, 2));
        const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double c[3];
        kxm::cross3(e1, e2, c);
        // The cross product's length is |e1||e2| times the sine of the angle between the edges, so
        // the first test rejects a sine below 1e-12 whatever the size of the facet. The second is
        // needed for an edge of zero length, where both sides of the first comparison are 0 and it
        // does not hold.
        if (std::sqrt(kxm::dot3(e1, e1)) * std::sqrt(kxm::dot3(e2, e2)) * 1e-12 >
                std::sqrt(kxm::dot3(c, c)) ||
            kxm::dot3(c, c) == 0.0)
            return KX_ERR_TRIMESH_DEGENERATE_TRIANGLE;
        // Sorting makes the key independent of the starting corner and of the direction, so
        // (1,2,3), (3,1,2) and (3,2,1) all count as the same facet.
        std::array<int, 3> t = {corner(m, f, 0), corner(m, f, 1), corner(m, f, 2)};
        std::sort(t.begin(), t.end());
        if (!seen.insert(t).second) return KX_ERR_TRIMESH_DUPLICATE_TRIANGLES;
    }
    return 0;
}

// Node lists (facet and corner of every facet at a node) and links, in
// order of first appearance, with the link lengths; a link shared by more
// than two facets fails.
int buildLinks(TriMeshData *m, std::vector<LinkRec> &links, LinkTable &linkOf) {
    const int nn = m->nnodes, nt = m->ntris;
    if (kx_RedimSDAP(&m->node_tris, nn)) return KX_ERR_IGES_OUT_OF_MEMORY;
    // All slots are cleared before any list is allocated, so a failure partway leaves null
    // pointers behind and not indeterminate ones.
    for (int n = 0; n < nn; ++n)
        m->node_tris.data[n] = nullptr;
    for (int n = 0; n < nn; ++n)
        if (!(m->node_tris.data[n] = newList())) return KX_ERR_IGES_OUT_OF_MEMORY;
    // A closed mesh has 3 * nt / 2 links, since each facet has three sides and each link serves
    // two; open meshes have more and let the vector grow.
    links.reserve(nt * 3 / 2 + 3);
    linkOf.reserve(nt * 2);
    for (int f = 1; f <= nt; ++f)
        for (int X = 0; X < 3; ++X) {
            // Side X runs from corner X+1 to corner X+2, opposite corner X. As X takes its three
            // values, corner X+1 does too, so each corner is entered exactly once in its node's
            // list as a pair of facet and corner.
            const int a = corner(m, f, (X + 1) % 3), b = corner(m, f, (X + 2) % 3);
            SDAI *nl = static_cast<SDAI *>(m->node_tris.data[a - 1]);
            kx_AppendToSDAI(nl, f);
            kx_AppendToSDAI(nl, (X + 1) % 3);
            const uint64_t key = pairKey(a, b);
            // Counts the entries in the bucket that the lookup is about to search. A table without
            // buckets has no valid bucket number, hence the test.
            kxi::countWork(KXW_HASH_PROBES, linkOf.bucket_count() ? linkOf.bucket_size(linkOf.bucket(key)) : 0);
            // Link numbers start at 1. The number is taken before the push below, so link l ends
            // up at links[l - 1]; for a known key emplace leaves the stored number alone.
            auto [it, fresh] = linkOf.emplace(key, (int)links.size() + 1);
            if (fresh) {
                links.push_back({a, b, f, 0, X, 0});
            } else {
                LinkRec &L = links[it->second - 1];
                // A second facet is already recorded, so this is the third one on the link.
                if (L.facet1) return KX_ERR_TRIMESH_NON_MANIFOLD;
                L.facet1 = f;
                L.side1 = X;
            }
            I2(&m->tri_sides, f, X) = it->second;
        }
    const int nl = (int)links.size();
    m->nlinks = nl;
    if (dimInt(&m->links, nl, 2)) return KX_ERR_IGES_OUT_OF_MEMORY;
    kx_Redim(&m->link_lengths, 0);
    kx_InitializeArray(&m->link_lengths, kx_ARRAY_DOUBLE);
    if (kx_Redim(&m->link_lengths, 1, 1, nl)) return KX_ERR_IGES_OUT_OF_MEMORY;
    int nb = 0;
    for (int l = 1; l <= nl; ++l) {
        I2(&m->links, l, 0) = links[l - 1].node0;
        I2(&m->links, l, 1) = links[l - 1].node1;
        if (!links[l - 1].facet1) ++nb;
    }
    // The lengths are computed from the mesh itself, so the node pairs in m->links must be in
    // place first.
    kx_TabulateLinkLengths(m, &m->link_lengths);
    m->nbdry = nb;
    // A closed loop has as many nodes as links, so one entry per boundary link holds all the
    // loops.
    if (dimInt(&m->boundary, nb, 0)) return KX_ERR_IGES_OUT_OF_MEMORY;
    return 0;
}

// Boundary loops: each boundary link used once; loopStart receives the
// position of each loop's first node in the boundary list.
void traceBoundaryLoops(TriMeshData *m, const std::vector<LinkRec> &links, std::vector<int> &loopStart) {
    // The list holds the loops one after another, with the first node of each negated to mark
    // where it starts. Facets (1,2,3) and (1,3,4) have boundary links 2-3, 1-2, 3-4 and 4-1, and
    // the list becomes -1, 2, 3, 4. The direction is provisional until directLoops has run.
    const int nn = m->nnodes, nl = (int)links.size(), nb = m->nbdry;
    std::vector<std::vector<int>> bdryAt(nn + 1);
    int first = 0;
    for (int l = 1; l <= nl; ++l) {
        const LinkRec &L = links[l - 1];
        if (L.facet1) continue;
        bdryAt[L.node0].push_back(l);
        bdryAt[L.node1].push_back(l);
        // The first loop starts at the lowest-numbered boundary node; the strict comparison keeps
        // the earliest link when two share that node.
        if (!first || std::min(L.node0, L.node1) < std::min(links[first - 1].node0, links[first - 1].node1))
            first = l;
    }
    std::vector<char> usedLink(nl + 1, 0);
    // A cursor per node into bdryAt. Used links never become free again, so the cursor only moves
    // forward and no link is skipped over twice.
    std::vector<size_t> nextAt(nn + 1, 0);
    int pos = 0, nloops = 0, scan = 1;
    // A closed loop writes one node for each link it uses, so as long as pos is below nb there is
    // an unused boundary link for the scan to find.
    while (pos < nb) {
        int start = first;
        if (nloops) {
            while (scan <= nl && (links[scan - 1].facet1 || usedLink[scan]))
                ++scan;
            start = scan;
        }
        const LinkRec &S = links[start - 1];
        const int t = std::min(S.node0, S.node1);
        int w = std::max(S.node0, S.node1);
        loopStart.push_back(pos + 1);
        I1(&m->boundary, ++pos) = -t;
        I1(&m->boundary, ++pos) = w;
        usedLink[start] = 1;
        ++nloops;
        while (pos <= nb) {
            auto &cand = bdryAt[w];
            size_t &i = nextAt[w];
            while (i < cand.size() && usedLink[cand[i]])
                ++i;
            if (i == cand.size()) break; // cannot happen on a manifold boundary
            const int l = cand[i];
            usedLink[l] = 1;
            const int d = links[l - 1].node0 == w ? links[l - 1].node1 : links[l - 1].node0;
            // Back at the start node: the closing link has been marked as used, but its end node
            // is already in the list and is not written again.
            if (d == t) break;
            if (pos == nb) break;
            I1(&m->boundary, ++pos) = d;
            w = d;
        }
    }
    m->nloops = nloops;
}

// The facets on the two sides of every inner link are neighbours.
void setNeighbours(TriMeshData *m, const std::vector<LinkRec> &links) {
    for (const LinkRec &L : links)
        if (L.facet1) {
            // Sides on the boundary keep the 0 that dimInt put there, which the breadth-first walk
            // reads as no neighbour.
            I2(&m->nabors, L.facet0, L.side0) = L.facet1;
            I2(&m->nabors, L.facet1, L.side1) = L.facet0;
        }
}

// Breadth-first assembly order and orientation: the first facet takes the
// requested orientation and every other one follows the facet it was
// reached from; a mesh in more than one piece fails.
int orientFacets(TriMeshData *m, int orientation) {
    const int nt = m->ntris;
    int components = 0;
    kx_TriMeshAssemblyOrder(&m->nabors, m, 1, &m->assy, &components);
    if (components > 1) return KX_ERR_TRIMESH_DISCONNECTED;
    // Row 1 is the seed facet, so its orientation is set directly. An orientation of 1 makes the
    // later steps read a facet's corners in reverse order.
    I1(&m->orient, I2(&m->assy, 1, 0)) = orientation ? 1 : 0;
    for (int i = 2; i <= nt; ++i) {
        const int f = I2(&m->assy, i, 0), g = I2(&m->assy, i, 1), code = I2(&m->assy, i, 2);
        // Breadth-first order puts g in an earlier row than f, so its orientation is already
        // final. A negative code means the two corner orders disagree, and the value flips between
        // 0 and 1.
        I1(&m->orient, f) = code < 0 ? 1 - I1(&m->orient, g) : I1(&m->orient, g);
    }
    return 0;
}

// Loop direction: the mesh on the left of every loop.
void directLoops(TriMeshData *m, int orientation, const std::vector<LinkRec> &links,
                 const LinkTable &linkOf, const std::vector<int> &loopStart) {
    const int nloops = m->nloops, nb = m->nbdry;
    for (int L = 0; L < nloops; ++L) {
        const int s = loopStart[L];
        const int e = L + 1 < nloops ? loopStart[L + 1] - 1 : nb;
        // The link from the loop's last node H back to its first node t is used to judge the
        // direction of the whole loop. Being a boundary link, it has only facet0.
        const int t = -I1(&m->boundary, s), H = std::abs(I1(&m->boundary, e));
        const auto it = linkOf.find(pairKey(H, t));
        if (it == linkOf.end()) continue;
        const int f = links[it->second - 1].facet0;
        int c = 0;
        while (corner(m, f, c) != H)
            ++c;
        // forward tells whether the facet's own corner order runs from H to t. For a facet whose
        // orientation is the requested one the loop must run the same way, for the other kind the
        // opposite way.
        const bool forward = corner(m, f, (c + 1) % 3) == t;
        const bool same = I1(&m->orient, f) == (orientation ? 1 : 0);
        if (forward != same)
            for (int a = s + 1, b = e; a < b; ++a, --b)
                std::swap(I1(&m->boundary, a), I1(&m->boundary, b));
    }
}

// Fans: each node's facets in order around it (from the boundary for a node
// on it) and the links from the node in the same order.
int orderFans(TriMeshData *m) {
    // Needs the final orientations and the boundary list. It reorders node_tris in place, and
    // smoothNormals depends on that order.
    const int nn = m->nnodes, nb = m->nbdry;
    std::vector<char> onBoundary(nn + 1, 0);
    for (int i = 1; i <= nb; ++i)
        onBoundary[std::abs(I1(&m->boundary, i))] = 1;
    if (kx_RedimSDAP(&m->node_links, nn)) return KX_ERR_IGES_OUT_OF_MEMORY;
    for (int n = 0; n < nn; ++n)
        m->node_links.data[n] = nullptr;
    for (int n = 0; n < nn; ++n)
        if (!(m->node_links.data[n] = newList())) return KX_ERR_IGES_OUT_OF_MEMORY;
    std::vector<int> lead, trail, fan;
    std::vector<char> done;
    for (int n = 1; n <= nn; ++n) {
        SDAI *pairs = static_cast<SDAI *>(m->node_tris.data[n - 1]);
        const int k = pairs->count / 2;
        lead.assign(k, 0), trail.assign(k, 0), done.assign(k, 0), fan.clear();
        // Seen from n, a facet spans from its lead node to its trail node, taken in its oriented
        // direction. Two facets follow each other in the fan when the trail of one is the lead of
        // the next.
        for (int i = 0; i < k; ++i) {
            const int f = pairs->data[2 * i], c = pairs->data[2 * i + 1];
            const int a = corner(m, f, (c + 1) % 3), b = corner(m, f, (c + 2) % 3);
            const bool flip = I1(&m->orient, f) == 1;
            lead[i] = flip ? b : a;
            trail[i] = flip ? a : b;
        }
        // On the boundary the fan must start at the facet whose lead is no other facet's trail, or
        // the walk would begin in the middle. At an inner node any start will do, and the first
        // facet in the list is taken.
        int cur = 0;
        if (onBoundary[n])
            for (int i = 0; i < k; ++i) {
                bool isTrail = false;
                for (int j = 0; j < k && !isTrail; ++j)
                    isTrail = trail[j] == lead[i];
                if (!isTrail) {
                    cur = i;
                    break;
                }
            }
        while (cur >= 0 && (int)fan.size() < k) {
            done[cur] = 1;
            fan.push_back(cur);
            int next = -1;
            for (int j = 0; j < k; ++j)
                if (!done[j] && lead[j] == trail[cur]) {
                    next = j;
                    break;
                }
            if (next < 0)
                for (int j = 0; j < k; ++j)
                    if (!done[j]) {
                        next = j; // a second fan at a pinched node: keep every facet
                        break;
                    }
            cur = next;
        }
        // fan is now a permutation of 0 to k - 1. The pairs go through a copy because writing them
        // straight back would overwrite entries still to be read.
        std::vector<int> ordered(2 * k);
        for (int i = 0; i < k; ++i)
            ordered[2 * i] = pairs->data[2 * fan[i]], ordered[2 * i + 1] = pairs->data[2 * fan[i] + 1];
        for (int i = 0; i < 2 * k; ++i)
            pairs->data[i] = ordered[i];
        SDAI *nlinks = static_cast<SDAI *>(m->node_links.data[n - 1]);
        // Finds the link from n to the node other. The link between corners c and c+1 is side c+2,
        // and the one between c and c+2 is side c+1. The number is positive when n is the link's
        // first node and negative when it is the second.
        auto sideTo = [&](int f, int c, int other) {
            const int side = corner(m, f, (c + 1) % 3) == other ? (c + 2) % 3 : (c + 1) % 3;
            const int l = I2(&m->tri_sides, f, side);
            return I2(&m->links, l, 0) == n ? l : -l;
        };
        for (int i = 0; i < k; ++i)
            kx_AppendToSDAI(nlinks, sideTo(ordered[2 * i], ordered[2 * i + 1], lead[fan[i]]));
        // An open fan of k facets has k + 1 links, so the trail of the last facet is added. With
        // facets (1,2,3) and (1,3,4) at orientation 0, node 1 gets the links to nodes 2, 3 and 4,
        // stored as 3, -2, -5.
        if (onBoundary[n] && k)
            kx_AppendToSDAI(nlinks, sideTo(ordered[2 * k - 2], ordered[2 * k - 1], trail[fan[k - 1]]));
    }
    return 0;
}

// Break lines must run along links; breakLinks receives their links and
// breakPoint marks the nodes that are break points of their own. A link is
// looked up by its two nodes: at a node where two fans meet (a pinched
// boundary node) the node's own link list holds only one fan's last link.
int checkBreaks(TriMeshData *m, const LinkTable &linkOf,
                std::unordered_set<uint64_t, kxb::MixedHash> &breakLinks, std::vector<char> &breakPoint) {
    const int nn = m->nnodes;
    m->nbreaks = m->breaks.count;
    breakPoint.assign(nn + 1, 0);
    for (int b = 0; b < m->breaks.count; ++b) {
        const SDAI *l = list(&m->breaks, b);
        if (!l || l->count < 1) return KX_ERR_TRIMESH_BAD_BREAKS;
        // The whole list is checked for range first, because its numbers index breakPoint below.
        for (int i = 0; i < l->count; ++i)
            if (l->data[i] < 1 || l->data[i] > nn) return KX_ERR_TRIMESH_BREAKS_NODE_RANGE;
        if (l->count == 1) breakPoint[l->data[0]] = 1;
        for (int i = 0; i + 1 < l->count; ++i) {
            // A repeated node would form a link from a node to itself, so it is refused along with
            // pairs that are not links of the mesh.
            if (l->data[i] == l->data[i + 1] || !linkOf.count(pairKey(l->data[i], l->data[i + 1])))
                return KX_ERR_TRIMESH_BAD_BREAKS;
            breakLinks.insert(pairKey(l->data[i], l->data[i + 1]));
        }
    }
    return 0;
}

// Corner normals, smoothed across links that are not break lines.
int smoothNormals(TriMeshData *m, const std::unordered_set<uint64_t, kxb::MixedHash> &breakLinks,
                  const std::vector<char> &breakPoint) {
    const int nn = m->nnodes, nt = m->ntris;
    // Facet f has its normal at 3 * f, which leaves the first three values unused and allows the
    // mesh's own numbering from 1.
    std::vector<double> fn(3 * (nt + 1), 0.0);
    for (int f = 1; f <= nt; ++f)
        kx_TMDTriAreaCentroidNormal(m, f, nullptr, nullptr, &fn[3 * f]);
    kx_Redim(&m->normals, 0);
    kx_InitializeArray(&m->normals, kx_ARRAY_DOUBLE);
    if (kx_Redim(&m->normals, 3, 1, nt, 0, 2, 0, 2)) return KX_ERR_IGES_OUT_OF_MEMORY;
    kx_ZeroArray(&m->normals);
    std::vector<int> nbrs;
    std::vector<char> marked;
    for (int n = 1; n <= nn; ++n) {
        const SDAI *pairs = list(&m->node_tris, n - 1);
        const int k = pairs->count / 2;
        auto store = [&](int i, const double *v) {
            for (int x = 0; x < 3; ++x)
                kx::A3(&m->normals, pairs->data[2 * i], pairs->data[2 * i + 1], x) = v[x];
        };
        // At a break point nothing is smoothed: each facet keeps its own normal at this corner.
        if (breakPoint[n]) {
            for (int i = 0; i < k; ++i)
                store(i, &fn[3 * pairs->data[2 * i]]);
            continue;
        }
        // nbrs[j] is the node across the link where facet j of the fan begins, so marked[j] means
        // a break between facets j - 1 and j. This holds only because orderFans has sorted the
        // pairs.
        nbrs.clear();
        for (int i = 0; i < k; ++i) {
            const int f = pairs->data[2 * i], c = pairs->data[2 * i + 1];
            const bool flip = I1(&m->orient, f) == 1;
            nbrs.push_back(corner(m, f, flip ? (c + 2) % 3 : (c + 1) % 3));
        }
        // k is at least 1, since checkFacets refuses a mesh with an unused node.
        const int f = pairs->data[2 * k - 2], c = pairs->data[2 * k - 1];
        const int lastTrail = corner(m, f, I1(&m->orient, f) == 1 ? (c + 1) % 3 : (c + 2) % 3);
        // The fan goes all the way round when its last trail is its first lead. Otherwise the last
        // trail is one more link, at position k.
        const bool closed = lastTrail == nbrs[0];
        if (!closed) nbrs.push_back(lastTrail);
        marked.assign(nbrs.size(), 0);
        int s = -1;
        for (size_t j = 0; j < nbrs.size(); ++j)
            if (breakLinks.count(pairKey(n, nbrs[j]))) {
                marked[j] = 1;
                if (s < 0) s = (int)j;
            }
        // A closed fan starts at a break link so that no group is cut at the wrap from k - 1 to 0.
        // With k = 5 and breaks at 1 and 3, the groups are facets 1, 2 and facets 3, 4, 0. An open
        // fan has to start at its end, position 0.
        const int start = closed && s >= 0 ? s : 0;
        double sum[3] = {0, 0, 0};
        int since = 0;
        for (int i = 0; i < k; ++i) {
            const int idx = (start + i) % k;
            for (int x = 0; x < 3; ++x)
                sum[x] += fn[3 * pairs->data[2 * idx] + x];
            const int nxt = closed ? (idx + 1) % k : idx + 1;
            // A group ends at the last facet or before a break link. Its summed normal, scaled to
            // unit length, goes to the corner at n of each facet in it.
            if (i == k - 1 || marked[nxt]) {
                const double len = std::sqrt(kxm::dot3(sum, sum));
                // Normals that cancel out give a zero vector in place of a division by zero.
                const double v[3] = {len > 0 ? sum[0] / len : 0, len > 0 ? sum[1] / len : 0,
                                     len > 0 ? sum[2] / len : 0};
                for (int j = since; j <= i; ++j)
                    store((start + j) % k, v);
                since = i + 1;
                sum[0] = sum[1] = sum[2] = 0;
            }
        }
    }
    return 0;
}

} // namespace

// Returns 0 or the error code of the first step that fails, leaving in m whatever was filled up to
// then. The order is fixed: links come before loops and neighbours, orientation needs the
// neighbours, loop directions and fans need the orientation, and smoothing needs both the fan
// order and the checked breaks.
KXAPI int kx_FillTriMeshData(int orientation, TriMeshData *m) {
    if (!m) return KX_ERR_TRIMESH_BAD_DATA;
    const int nn = rows(&m->xyz), nt = rows(&m->tri);
    if (nn < 3 || nt < 1) return KX_ERR_TRIMESH_BAD_DATA;
    m->nnodes = nn;
    m->ntris = nt;
    std::vector<LinkRec> links;
    // The tables declared here live only for this call; they carry links, loop starts and breaks
    // between the steps without becoming part of the mesh.
    LinkTable linkOf;
    std::vector<int> loopStart;
    std::unordered_set<uint64_t, kxb::MixedHash> breakLinks;
    std::vector<char> breakPoint;
    if (int rc = checkCornersAndSize(m)) return rc;
    if (int rc = checkFacets(m)) return rc;
    if (int rc = buildLinks(m, links, linkOf)) return rc;
    traceBoundaryLoops(m, links, loopStart);
    setNeighbours(m, links);
    if (int rc = orientFacets(m, orientation)) return rc;
    directLoops(m, orientation, links, linkOf, loopStart);
    if (int rc = orderFans(m)) return rc;
    if (int rc = checkBreaks(m, linkOf, breakLinks, breakPoint)) return rc;
    return smoothNormals(m, breakLinks, breakPoint);
}
