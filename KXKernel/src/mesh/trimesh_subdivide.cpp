// One round of four-way facet subdivision (Loop's scheme) with crease, dart
// and corner rules. Boundary links and links along break lines are creases;
// a node's class is its number of crease links (0 smooth, 1 dart, 2 crease,
// 3 or more corner), and a single-node break line makes a corner.
//
// Numbering of the finer mesh: old node n keeps number n, the new node on
// link l is node nnodes + l, and facet f becomes facets 4f-3, 4f-2, 4f-1
// (the corner facets at corners 0, 1, 2) and 4f (the middle facet).
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "base/mixed_hash.h"
#include "kxkernel/mesh.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

constexpr double kPi = 3.14159265358979323846;

enum NodeClass { Smooth = 0, Dart = 1, Crease = 2, Corner = 3 };

uint64_t pairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

struct Subdivider {
    const TriMeshData *m;
    kx::ScopedArray linkTris{kx_ARRAY_INT}; // [link][0..1] facets on each link
    std::vector<char> crease;               // per link, 1-based
    std::vector<int> cls;                   // per node, 1-based
    std::vector<int> far0, far1;            // far ends of the first two crease links

    explicit Subdivider(const TriMeshData *mesh) : m(mesh) {
        kx_TriMeshDataLinkNhbrs(m, linkTris.get());
        std::unordered_set<uint64_t, kxb::MixedHash> breakPairs;
        for (int b = 0; b < m->breaks.count; ++b) {
            const SDAI *l = intList(&m->breaks, b);
            for (int i = 0; l && i + 1 < l->count; ++i)
                breakPairs.insert(pairKey(l->data[i], l->data[i + 1]));
        }
        crease.assign(m->nlinks + 1, 0);
        for (int l = 1; l <= m->nlinks; ++l)
            crease[l] = I2(linkTris.get(), l, 1) == 0 ||
                        breakPairs.count(pairKey(I2(&m->links, l, 0), I2(&m->links, l, 1))) != 0;
        cls.assign(m->nnodes + 1, Smooth);
        far0.assign(m->nnodes + 1, 0);
        far1.assign(m->nnodes + 1, 0);
        for (int n = 1; n <= m->nnodes; ++n) {
            const SDAI *links = intList(&m->node_links, n - 1);
            int count = 0;
            for (int i = 0; links && i < links->count; ++i) {
                const int l = std::abs(links->data[i]);
                if (!crease[l]) continue;
                if (count == 0) far0[n] = otherEnd(m, l, n);
                if (count == 1) far1[n] = otherEnd(m, l, n);
                ++count;
            }
            cls[n] = count > 3 ? Corner : count;
        }
        for (int b = 0; b < m->breaks.count; ++b) {
            const SDAI *l = intList(&m->breaks, b);
            if (l && l->count == 1 && l->data[0] >= 1 && l->data[0] <= m->nnodes) cls[l->data[0]] = Corner;
        }
    }

    // The facets of the node's smooth sector that holds the link: those
    // between the nearest crease links before and after it in the node's
    // fan. Gives their number and the sum of the node's corner angles there.
    int sector(int node, int link, double *angle) const {
        const SDAI *links = intList(&m->node_links, node - 1);
        const SDAI *pairs = intList(&m->node_tris, node - 1);
        const int q = links->count, k = pairs->count / 2;
        const bool closed = q == k;
        int j = 0;
        while (j < q && std::abs(links->data[j]) != link)
            ++j;
        auto isCrease = [&](int i) { return crease[std::abs(links->data[i])] != 0; };
        // Facet i of the fan lies between link i and link i + 1.
        int s = j, steps = 0;
        while (!isCrease(s) && steps < q && (closed || s > 0)) {
            s = s == 0 ? q - 1 : s - 1;
            ++steps;
        }
        int first = s, count = k;
        if (isCrease(s)) {
            int e = closed ? (j + 1) % q : j + 1;
            for (int guard = 0; e < q && !isCrease(e) && guard < q; ++guard)
                e = closed ? (e + 1) % q : e + 1;
            count = closed ? (e - s + q) % q : e - s;
            if (count <= 0 || count > k) count = k;
        } else {
            first = 0; // no crease link around the node: the whole fan
        }
        *angle = 0;
        for (int i = 0; i < count; ++i) {
            const int idx = (first + i) % k;
            const int f = pairs->data[2 * idx], c = pairs->data[2 * idx + 1];
            double angles[3];
            kx_TriMeshFacetSidesAngles(m, f, nullptr, angles);
            *angle += angles[c];
        }
        return count;
    }

    void movedNode(int n, double *out) const {
        const double *p = node(m, n);
        if (cls[n] == Corner) {
            for (int k = 0; k < 3; ++k)
                out[k] = p[k];
            return;
        }
        if (cls[n] == Crease) {
            const double *a = node(m, far0[n]), *b = node(m, far1[n]);
            for (int k = 0; k < 3; ++k)
                out[k] = 0.75 * p[k] + 0.125 * (a[k] + b[k]);
            return;
        }
        SDAI nb{0, nullptr};
        const int cnt = kx_TriMeshDataNhbrNodes(m, n, &nb);
        double sum[3] = {0, 0, 0};
        for (int i = 0; i < cnt; ++i)
            for (int k = 0; k < 3; ++k)
                sum[k] += node(m, nb.data[i])[k];
        kx_RedimSDAI(&nb, 0);
        if (cnt == 0) {
            for (int k = 0; k < 3; ++k)
                out[k] = p[k];
            return;
        }
        const double c = 3.0 / 8.0 + std::cos(2 * kPi / cnt) / 4.0;
        const double beta = (5.0 / 8.0 - c * c) / cnt;
        for (int k = 0; k < 3; ++k)
            out[k] = (1 - cnt * beta) * p[k] + beta * sum[k];
    }

    double gammaFor(int end, int link) const {
        double theta = 0;
        if (cls[end] == Dart) {
            theta = 2 * kPi / intList(&m->node_links, end - 1)->count;
        } else {
            double alpha = 0;
            const int k = sector(end, link, &alpha);
            if (cls[end] == Crease)
                theta = kPi / k;
            else
                theta = alpha < kPi ? alpha / k : (2 * kPi - alpha) / k;
        }
        return 0.5 - std::cos(theta) / 4.0;
    }

    void linkNode(int l, double *out) const {
        const int a = I2(&m->links, l, 0), b = I2(&m->links, l, 1);
        const double *e0 = node(m, a), *e1 = node(m, b);
        if (crease[l]) {
            for (int k = 0; k < 3; ++k)
                out[k] = 0.5 * (e0[k] + e1[k]);
            return;
        }
        int third[2] = {0, 0};
        for (int s = 0; s < 2; ++s) {
            const int f = I2(linkTris.get(), l, s);
            for (int c = 0; c < 3; ++c) {
                const int v = corner(m, f, c);
                if (v != a && v != b) third[s] = v;
            }
        }
        const double *o0 = node(m, third[0]), *o1 = node(m, third[1]);
        double w0 = 3.0 / 8.0, w1 = 3.0 / 8.0;
        const bool s0 = cls[a] != Smooth, s1 = cls[b] != Smooth;
        if (s0 != s1) {
            const int special = s0 ? a : b;
            const double g = gammaFor(special, l);
            w0 = s0 ? 0.75 - g : g;
            w1 = s0 ? g : 0.75 - g;
        }
        for (int k = 0; k < 3; ++k)
            out[k] = (o0[k] + o1[k]) / 8.0 + w0 * e0[k] + w1 * e1[k];
    }
};

} // namespace

KXAPI int kx_SubdivideTriMeshData(const TriMeshData *coarse, TriMeshData *fine) {
    const TriMeshData *m = coarse;
    if (!m || !fine || m->nnodes < 1 || m->ntris < 1 || m->nlinks < 1) return 1;
    Subdivider sd(m);
    const int nn = m->nnodes + m->nlinks;
    if (kx_Redim(&fine->xyz, 2, 1, nn, 0, 2) || kx_Redim(&fine->tri, 2, 1, 4 * m->ntris, 0, 2)) return 1;
    double *xyz = static_cast<double *>(fine->xyz.data);
    for (int n = 1; n <= m->nnodes; ++n)
        sd.movedNode(n, xyz + 3 * (n - 1));
    for (int l = 1; l <= m->nlinks; ++l)
        sd.linkNode(l, xyz + 3 * (m->nnodes + l - 1));
    for (int f = 1; f <= m->ntris; ++f) {
        const int c0 = corner(m, f, 0), c1 = corner(m, f, 1), c2 = corner(m, f, 2);
        const int m01 = m->nnodes + I2(&m->tri_sides, f, 2), m12 = m->nnodes + I2(&m->tri_sides, f, 0),
                  m20 = m->nnodes + I2(&m->tri_sides, f, 1);
        const int rowsOut[4][3] = {{c0, m01, m20}, {m01, c1, m12}, {m20, m12, c2}, {m12, m20, m01}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                I2(&fine->tri, 4 * f - 3 + r, k) = rowsOut[r][k];
    }
    for (int b = 0; b < m->breaks.count; ++b) {
        const SDAI *l = intList(&m->breaks, b);
        SDAI *out = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        if (!out) return 1;
        for (int i = 0; l && i < l->count; ++i) {
            if (i > 0) {
                const int a = l->data[i - 1], c = l->data[i];
                const SDAI *links = intList(&m->node_links, a - 1);
                for (int j = 0; links && j < links->count; ++j) {
                    const int link = std::abs(links->data[j]);
                    if (otherEnd(m, link, a) == c) {
                        kx_AppendToSDAI(out, m->nnodes + link);
                        break;
                    }
                }
            }
            kx_AppendToSDAI(out, l->data[i]);
        }
        kx_AppendToSDAP(&fine->breaks, out);
    }
    fine->nbreaks = fine->breaks.count;
    return 0;
}
