// Queries on the derived tables of a filled mesh: boundary loops and their
// links, boundary nodes, neighbour nodes, the facets of each link, break
// points and break lines, the outline of a flat disc, and a smoothed outline
// split at its corners.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/mesh.h"
#include "kxkernel/vecmath.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {
// Slots count from 0, so callers looking up a 1-based node pass node - 1; a slot may hold null,
// which callers test before reading it.
const SDAI *list(const SDAP *p, int i) { return static_cast<const SDAI *>(p->data[i]); }
} // namespace

// The boundary table is one flat 1-based list in which a negative entry opens a new loop. The
// first pass counts these openings to size the result, the second writes a first and last position
// per loop: {-1, 2, 3, -7, 8, 9} gives ends {1, 3, 4, 6} and returns 2.
KXAPI int kx_TriMeshBoundaryLoopEnds(const s_Array *boundary, SDAI *ends) {
    if (!boundary || !ends) return 0;
    const int n = rows(boundary);
    int loops = 0;
    for (int i = 1; i <= n; ++i)
        if (I1(boundary, i) < 0) ++loops;
    kx_RedimSDAI(ends, 0);
    if (!loops) return 0;
    if (kx_RedimSDAI(ends, 2 * loops)) return 0;
    int L = -1;
    for (int i = 1; i <= n; ++i)
        if (I1(boundary, i) < 0) {
            // A loop's end is known only when the next one opens, so the previous pair is
            // completed here before L moves on.
            if (L >= 0) ends->data[2 * L + 1] = i - 1;
            ends->data[2 * ++L] = i;
        }
    // No further opening follows the last loop, so the table's upper bound closes it.
    ends->data[2 * L + 1] = boundary->upper[0];
    return loops;
}

// Cuts the boundary at the positions from kx_TriMeshBoundaryLoopEnds and builds one heap-allocated
// list per loop, with the sign that marks a loop's start removed. If a list header can't be
// allocated its slot is null, yet it still counts in the result.
KXAPI int kx_TriMeshBoundaryLoops(const TriMeshData *m, SDAP *loops) {
    if (!m || !loops || m->nbdry == 0) return 0;
    SDAI ends{0, nullptr};
    const int L = kx_TriMeshBoundaryLoopEnds(&m->boundary, &ends);
    kx_RedimSDAP(loops, L);
    for (int i = 0; i < L; ++i) {
        SDAI *l = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        for (int j = ends.data[2 * i]; l && j <= ends.data[2 * i + 1]; ++j)
            kx_AppendToSDAI(l, std::abs(I1(&m->boundary, j)));
        loops->data[i] = l;
    }
    kx_RedimSDAI(&ends, 0);
    return L;
}

// The loop number counts from 1 but the position counts from 0 at the loop's first node: in {-1,
// 2, 3, -7, 8, 9} node 8 gives loop 2, position 1. The first match wins, and the outputs stay
// untouched when the node isn't found.
KXAPI int kx_IsTriMeshBoundaryNode(const TriMeshData *m, int node, int *loop, int *position) {
    if (!m || m->nbdry == 0) return 0;
    int L = 0, start = 0;
    for (int i = 1; i <= m->nbdry; ++i) {
        const int v = I1(&m->boundary, i);
        if (v < 0) ++L, start = i;
        if (std::abs(v) == node) {
            if (loop) *loop = L;
            if (position) *position = i - start;
            return 1;
        }
    }
    return 0;
}

KXAPI int kx_TriMeshDataNhbrNodes(const TriMeshData *m, int node, SDAI *out) {
    if (!m || !out || node < 1 || node > m->node_tris.count) return 0;
    kx_RedimSDAI(out, 0);
    const SDAI *pairs = list(&m->node_tris, node - 1);
    // The entries come in pairs, a facet and the corner at which the node sits in it. Adding 1 and
    // 2 modulo 3 reaches the other two corners: from corner 2 these are 0 and 1.
    for (int i = 0; pairs && i + 1 < pairs->count; i += 2)
        for (int d = 1; d <= 2; ++d) {
            const int n = corner(m, pairs->data[i], (pairs->data[i + 1] + d) % 3);
            // Facets that share a link at this node both offer its far node, so the lookup keeps
            // each neighbour once.
            if (kx_LookUpSDAI(out, n) < 0) kx_AppendToSDAI(out, n);
        }
    return out->count;
}

// Row l receives the facets that use link l. Facet numbers start at 1, so a 0 left from the
// zeroing means an empty place, as in the second column of a link with one facet. A third facet on
// the same link isn't recorded.
KXAPI int kx_TriMeshDataLinkNhbrs(const TriMeshData *m, s_Array *out) {
    if (!m || !out || m->nlinks < 1) return 0;
    kx_InitializeArray(out, kx_ARRAY_INT);
    if (kx_Redim(out, 2, 1, m->nlinks, 0, 1)) return 0;
    kx_ZeroArray(out);
    for (int f = 1; f <= m->ntris; ++f)
        for (int j = 0; j < 3; ++j) {
            const int l = I2(&m->tri_sides, f, j);
            if (!I2(out, l, 0))
                I2(out, l, 0) = f;
            else if (!I2(out, l, 1))
                I2(out, l, 1) = f;
        }
    return m->ntris;
}

KXAPI int kx_IsTMNodeABreakPoint(const TriMeshData *m, int node) {
    for (int b = 0; m && b < m->breaks.count; ++b) {
        const SDAI *l = list(&m->breaks, b);
        if (l && l->count == 1 && l->data[0] == node) return 1;
    }
    return 0;
}

KXAPI int kx_IsTMNodeABoundaryBreakPoint(const TriMeshData *m, int node) {
    if (!kx_IsTriMeshBoundaryNode(m, node, nullptr, nullptr)) return 0;
    for (int b = 0; b < m->breaks.count; ++b) {
        const SDAI *l = list(&m->breaks, b);
        if (l && l->count >= 1 && l->data[0] == node) return 1;
    }
    return 0;
}

// The two nodes must be consecutive in one break list, in either order; nodes further apart on the
// same line give 0.
KXAPI int kx_AreTriMeshNodesOnBreakline(const TriMeshData *m, int a, int b) {
    for (int k = 0; m && k < m->breaks.count; ++k) {
        const SDAI *l = list(&m->breaks, k);
        for (int i = 0; l && i + 1 < l->count; ++i)
            if ((l->data[i] == a && l->data[i + 1] == b) || (l->data[i] == b && l->data[i + 1] == a))
                return 1;
    }
    return 0;
}

KXAPI int kx_GetSizeTMBoundaryLoop(const TriMeshData *m, int loop, int *start) {
    if (!m || loop < 1 || loop > m->nloops) return 0;
    int L = 0, s = 0, size = 0;
    for (int i = 1; i <= m->nbdry; ++i) {
        if (I1(&m->boundary, i) < 0) {
            // Stopping at the next opening, before s is overwritten, keeps s at the start of the
            // requested loop.
            if (L == loop) break;
            ++L;
            s = i;
        }
        if (L == loop) ++size;
    }
    if (start) *start = s;
    return size;
}

KXAPI int kx_GetTMBoundaryLinks(const TriMeshData *m, int loop, SDAI *out) {
    int s = 0;
    const int k = kx_GetSizeTMBoundaryLoop(m, loop, &s);
    if (!out) return 0;
    kx_RedimSDAI(out, 0);
    if (k < 1) return 0;
    auto nodeAt = [&](int i) { return std::abs(I1(&m->boundary, s + i)); };
    // Link numbers carry a direction: a positive one leaves from column 0 and ends in column 1, a
    // negative one is read the other way round.
    auto farEnd = [&](int e) { return e > 0 ? I2(&m->links, e, 1) : I2(&m->links, -e, 0); };
    const SDAI *l0 = list(&m->node_links, nodeAt(0) - 1);
    // Which end of a node's link list holds the link to the next boundary node is decided once, at
    // the loop's first node, and then used for the whole loop. This relies on all nodes ordering
    // their link lists alike.
    const bool useLast = !l0 || l0->count == 0 || farEnd(l0->data[0]) != nodeAt(1 % k);
    for (int i = 0; i < k; ++i) {
        const SDAI *l = list(&m->node_links, nodeAt(i) - 1);
        if (!l || l->count == 0) return 0;
        kx_AppendToSDAI(out, useLast ? l->data[l->count - 1] : l->data[0]);
    }
    return out->count;
}

// Returns 0 on success, 2 if the mesh isn't flat and 1 for the other failures. Each piece is a
// two-column array of x and y with rows from 0, and neighbouring pieces repeat their common end
// point.
KXAPI int kx_ExtractTriMeshBoundaryShape(const TriMeshData *m, SDAP *pieces) {
    if (!m || !pieces) return 1;
    if (kx_TriMeshDataGenusX2(m) != -1 || m->nbdry < 3) return 1;
    // Flat: every z within the rounding of the coordinates (1e-12 of their
    // largest), as a mesh turned into its plane leaves them.
    double size = 0;
    for (int n = 1; n <= m->nnodes; ++n)
        for (int c = 0; c < 3; ++c)
            size = std::fmax(size, std::fabs(node(m, n)[c]));
    // The negated comparison also turns away a z that is NaN, which a plain greater-than test
    // would let through.
    for (int n = 1; n <= m->nnodes; ++n)
        if (!(std::fabs(node(m, n)[2]) <= 1e-12 * size)) return 2;
    const int nb = m->nbdry;
    // Starting at the lowest node number makes the outline's start independent of where the stored
    // loop begins.
    int s = 1;
    for (int i = 2; i <= nb; ++i)
        if (std::abs(I1(&m->boundary, i)) < std::abs(I1(&m->boundary, s))) s = i;
    // The sequence has nb + 1 entries because the start node is repeated to close it: with nb = 4
    // and s = 3 the positions are 3, 4, 1, 2, 3. Reversing it therefore keeps the same start node.
    std::vector<int> seq;
    for (int i = 0; i <= nb; ++i)
        seq.push_back(std::abs(I1(&m->boundary, 1 + (s - 1 + i) % nb)));
    if (rows(&m->orient) >= 1 && I1(&m->orient, 1) == 1) std::reverse(seq.begin(), seq.end());
    // Both ends of the sequence are always splits, so only the nodes between them are tested. With
    // nb = 5 and a break at index 2 the splits are 0, 2, 5, giving pieces of 3 and 4 points.
    std::vector<int> splits{0};
    for (int i = 1; i < nb; ++i)
        if (kx_IsTMNodeABoundaryBreakPoint(m, seq[i])) splits.push_back(i);
    splits.push_back(nb);
    for (size_t p = 0; p + 1 < splits.size(); ++p) {
        s_Array *a = static_cast<s_Array *>(std::calloc(1, sizeof(s_Array)));
        if (!a) return 1;
        kx_InitializeArray(a, kx_ARRAY_DOUBLE);
        const int len = splits[p + 1] - splits[p];
        kx_Redim(a, 2, 0, len, 0, 1);
        for (int i = 0; i <= len; ++i) {
            const double *P = node(m, seq[splits[p] + i]);
            kx::A2(a, i, 0) = P[0];
            kx::A2(a, i, 1) = P[1];
        }
        kx_AppendToSDAP(pieces, a);
    }
    return 0;
}

namespace {
// Passes and tension of the boundary smoothing fit.
constexpr int kSmoothPasses = 3;
constexpr double kSmoothFactor = 0.1;

// Fits the boundary nodes at the given 1-based positions and appends the fit
// to out, without its last point when dropLast is set.
bool appendFit(const TriMeshData *m, const std::vector<int> &positions, bool closed, bool dropLast,
               std::vector<std::array<double, 3>> &out) {
    kx::ScopedArray in, fit;
    if (kx_Redim(in.get(), 2, 1, (int)positions.size(), 0, 2)) return false;
    for (size_t i = 0; i < positions.size(); ++i) {
        const double *P = node(m, std::abs(I1(&m->boundary, positions[i])));
        for (int k = 0; k < 3; ++k)
            kx::A2(in.get(), (int)i + 1, k) = P[k];
    }
    // Three passes turn n open points into 8(n - 1) + 1 and n closed ones into 8n, for n above 2;
    // two points come back unchanged.
    if (kx_SubdivisionCurveFit(in.get(), kSmoothPasses, kSmoothFactor, closed ? 1 : 0, fit.get()))
        return false;
    const int r = rows(fit.get()) - (dropLast ? 1 : 0);
    for (int i = 1; i <= r; ++i)
        out.push_back({kx::A2(fit.get(), i, 0), kx::A2(fit.get(), i, 1), kx::A2(fit.get(), i, 2)});
    return true;
}
} // namespace

KXAPI int kx_SmoothTriMeshBoundary(const TriMeshData *m, double tol, s_Array *points, SDAI *starts) {
    if (!m || !points || !starts) return 1;
    if (!kx::TakesReals(points)) return 1;
    const int nb = rows(&m->boundary) < m->nbdry ? rows(&m->boundary) : m->nbdry;
    if (nb < 1) {
        kx_Redim(points, 0);
        return 0;
    }
    auto nodeAt = [&](int pos) { return std::abs(I1(&m->boundary, pos)); };
    std::vector<int> corners;
    for (int i = 1; i <= nb; ++i) {
        // Once the mesh has breaks they alone decide the corners, and the angle test with tol is
        // skipped.
        if (m->nbreaks > 0) {
            if (kx_IsTMNodeABoundaryBreakPoint(m, nodeAt(i))) corners.push_back(i);
            continue;
        }
        const double *prev = node(m, nodeAt(i == 1 ? nb : i - 1));
        const double *here = node(m, nodeAt(i));
        const double *next = node(m, nodeAt(i == nb ? 1 : i + 1));
        // The turn is measured in x and y only, between the incoming and outgoing edge, so a
        // straight run gives an angle of 0.
        const double in[2] = {here[0] - prev[0], here[1] - prev[1]};
        const double outv[2] = {next[0] - here[0], next[1] - here[1]};
        double angle = 0.0;
        if (kx_AngleVectorToVector2(in, outv, &angle) == 0 && std::fabs(angle) > tol) corners.push_back(i);
    }
    std::vector<std::array<double, 3>> fitted;
    std::vector<int> pieceStarts;
    if (corners.empty()) {
        std::vector<int> all;
        for (int i = 1; i <= nb; ++i)
            all.push_back(i);
        if (!appendFit(m, all, true, false, fitted)) return 1;
    } else {
        // Each piece runs from a corner to the next one, the last back round
        // to the first; with a single corner that is the whole loop.
        const size_t c = corners.size();
        for (size_t j = 0; j < c; ++j) {
            // With nb = 8 and corners 3 and 6, the first piece has 4 positions, 3 to 6, and the
            // second has 6, wrapping through 8 and 1 back to 3. A single corner at 3 gives 9
            // positions, with 3 at both ends.
            const int from = corners[j], to = corners[(j + 1) % c];
            const int len = (to > from ? to - from : to + nb - from) + 1;
            std::vector<int> piece;
            for (int i = 0; i < len; ++i)
                piece.push_back(1 + (from - 1 + i) % nb);
            // Taken before the fit is appended, this is the 1-based row of the piece's corner. In
            // the example above the first piece adds 25 - 1 = 24 points, as its last one opens the
            // next piece, so the starts are 1 and 25.
            pieceStarts.push_back((int)fitted.size() + 1);
            if (!appendFit(m, piece, false, true, fitted)) return 1;
        }
    }
    if (kx_Redim(points, 2, 1, (int)fitted.size(), 0, 2)) return 1;
    for (size_t i = 0; i < fitted.size(); ++i)
        for (int k = 0; k < 3; ++k)
            kx::A2(points, (int)i + 1, k) = fitted[i][k];
    // Starts are appended to what the list already holds, and nothing is added for a loop without
    // corners.
    for (int s : pieceStarts)
        kx_AppendToSDAI(starts, s);
    return 0;
}
