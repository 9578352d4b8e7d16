// Queries on the derived tables of a filled mesh: boundary loops and their
// links, boundary nodes, neighbour nodes, the facets of each link, break
// points and break lines, and the outline of a flat disc.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/mesh.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {
const SDAI *list(const SDAP *p, int i) { return static_cast<const SDAI *>(p->data[i]); }
} // namespace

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
            if (L >= 0) ends->data[2 * L + 1] = i - 1;
            ends->data[2 * ++L] = i;
        }
    ends->data[2 * L + 1] = boundary->upper[0];
    return loops;
}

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
    for (int i = 0; pairs && i + 1 < pairs->count; i += 2)
        for (int d = 1; d <= 2; ++d) {
            const int n = corner(m, pairs->data[i], (pairs->data[i + 1] + d) % 3);
            if (kx_LookUpSDAI(out, n) < 0) kx_AppendToSDAI(out, n);
        }
    return out->count;
}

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
    auto farEnd = [&](int e) { return e > 0 ? I2(&m->links, e, 1) : I2(&m->links, -e, 0); };
    const SDAI *l0 = list(&m->node_links, nodeAt(0) - 1);
    const bool useLast = !l0 || l0->count == 0 || farEnd(l0->data[0]) != nodeAt(1 % k);
    for (int i = 0; i < k; ++i) {
        const SDAI *l = list(&m->node_links, nodeAt(i) - 1);
        if (!l || l->count == 0) return 0;
        kx_AppendToSDAI(out, useLast ? l->data[l->count - 1] : l->data[0]);
    }
    return out->count;
}

KXAPI int kx_ExtractTriMeshBoundaryShape(const TriMeshData *m, SDAP *pieces) {
    if (!m || !pieces) return 1;
    if (kx_TriMeshDataGenusX2(m) != -1 || m->nbdry < 3) return 1;
    for (int n = 1; n <= m->nnodes; ++n)
        if (node(m, n)[2] != 0.0) return 2;
    const int nb = m->nbdry;
    int s = 1;
    for (int i = 2; i <= nb; ++i)
        if (std::abs(I1(&m->boundary, i)) < std::abs(I1(&m->boundary, s))) s = i;
    std::vector<int> seq;
    for (int i = 0; i <= nb; ++i)
        seq.push_back(std::abs(I1(&m->boundary, 1 + (s - 1 + i) % nb)));
    if (rows(&m->orient) >= 1 && I1(&m->orient, 1) == 1) std::reverse(seq.begin(), seq.end());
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
