// Level contours on meshes: where per-node values cross a level, joined
// into chains of mesh locations. A facet crossed by the level gets one
// segment from its side going up through the level to its side going down
// (reversed on facets stored against facet 1's orientation), so all
// segments turn the same way. A level through a node only, or across a
// degenerate facet, makes no segment there.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/mesh.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// One facet's piece of the contour, running from a to b, with pa and pb as the same two ends in
// space. A chain of 0 means still unused; otherwise it is the 1-based number of the chain that
// took the segment, which keeps a segment from being used twice.
struct Segment {
    TMLocn a, b;
    double pa[3], pb[3];
    bool aOnBoundary, bOnBoundary;
    int chain = 0;
};

} // namespace

// Appends one location list to chains and one 0 or 1 flag to closed per chain, so the two stay
// parallel. Returns the number of chains; 0 stands both for refused arguments and for a level that
// crosses nothing.
KXAPI int kx_TriMeshContourAtLevel(const TriMeshData *m, const s_Array *values, double level, double tol,
                                   SDAofSDAofTMLocn *chains, SDAI *closed) {
    if (!m || !values || !chains || !closed || m->ntris < 1) return 0;
    if (values->nDim != 1 || values->lower[0] > 1 || values->upper[0] < m->nnodes) return 0;
    // Only a filled record has the orientation flags and loops read below.
    if (rows(&m->orient) < m->ntris || rows(&m->tri_sides) < m->ntris) return 0;
    // Shifting the base by the lower bound lets val be indexed directly by the 1-based node
    // number.
    const double *val = static_cast<const double *>(values->data) - values->lower[0];
    const int orient1 = I1(&m->orient, 1);
    std::vector<Segment> segs;
    for (int f = 1; f <= m->ntris; ++f) {
        double d[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            d[k] = val[corner(m, f, k)] - level;
            ok = ok && std::isfinite(d[k]);
        }
        if (!ok || kx_TMDTriAreaCentroidNormal(m, f, nullptr, nullptr, nullptr) == 0) continue;
        TMLocn up{}, down{};
        int found = 0;
        bool haveUp = false, haveDown = false;
        // A corner exactly at the level counts as above it. With d = (0, -1, -1) side 0 goes down
        // at t = 0 and side 2 goes up at t = 1, both at corner 0, and the sameness test below
        // drops the facet.
        for (int k = 0; k < 3 && found < 2; ++k) {
            const int k1 = (k + 1) % 3;
            const bool s0 = d[k] >= 0, s1 = d[k1] >= 0;
            if (s0 == s1) continue;
            // The divisor cannot be zero, since one end is negative and the other is not. For d =
            // -1 and 3, t is 0.25 and the weights are 0.75 and 0.25.
            const double t = -d[k] / (d[k1] - d[k]);
            TMLocn l{f, {0, 0, 0}};
            l.weights[k] = 1 - t;
            l.weights[k1] = t;
            if (!s0) {
                up = l;
                haveUp = true;
            } else {
                down = l;
                haveDown = true;
            }
            ++found;
        }
        if (found < 2 || !haveUp || !haveDown || kx_AreTMLocnsSame(m, &up, &down)) continue;
        Segment s{};
        const bool same = I1(&m->orient, f) == orient1;
        s.a = same ? up : down;
        s.b = same ? down : up;
        kx_TriMeshDataPoint(m, &s.a, s.pa);
        kx_TriMeshDataPoint(m, &s.b, s.pb);
        s.aOnBoundary = kx_IsTMLocnOnBoundary(m, &s.a, nullptr, nullptr) != 0;
        s.bOnBoundary = kx_IsTMLocnOnBoundary(m, &s.b, nullptr, nullptr) != 0;
        segs.push_back(s);
    }
    int nchains = 0;
    // Extends the chain from its last segment by the first unused one that starts where it ends.
    // An open chain stops at the boundary, a closed one on meeting its own start.
    auto grow = [&](std::vector<int> &chain, bool isClosed) {
        for (size_t step = 0; step < segs.size(); ++step) {
            const Segment &last = segs[chain.back()];
            if (!isClosed && last.bOnBoundary) return;
            if (isClosed && kx_AreTMLocnsSame(m, &last.b, &segs[chain.front()].a)) return;
            int next = -1;
            for (size_t i = 0; i < segs.size() && next < 0; ++i)
                if (!segs[i].chain && dist3(segs[i].pa, last.pb) < tol &&
                    kx_AreTMLocnsSame(m, &segs[i].a, &last.b))
                    next = (int)i;
            if (next < 0) return;
            segs[next].chain = nchains;
            chain.push_back(next);
        }
    };
    // Three segments give four locations when open but three when closed, where the start is not
    // repeated. The lists and locations are heap blocks that kx_FreeSDAofSDAofTMLocn releases.
    auto emit = [&](const std::vector<int> &chain, bool isClosed) {
        auto *list = static_cast<SDAofTMLocn *>(std::calloc(1, sizeof(SDAofTMLocn)));
        if (!list) return;
        auto add = [&](const TMLocn &l) {
            auto *r = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn)));
            if (r) {
                *r = l;
                kx_AppendToSDAofTMLocn(list, r);
            }
        };
        for (int i : chain)
            add(segs[i].a);
        if (!isClosed) add(segs[chain.back()].b);
        kx_AppendToSDAofSDAofTMLocn(chains, list);
        kx_AppendToSDAI(closed, isClosed ? 1 : 0);
    };
    // Open chains come first, seeded only from segments that start on the boundary. Seeding loops
    // first could begin in the middle of an open chain and cut it in two.
    for (bool isClosed : {false, true})
        for (;;) {
            int first = -1;
            for (size_t i = 0; i < segs.size() && first < 0; ++i)
                if (!segs[i].chain && (isClosed || segs[i].aOnBoundary)) first = (int)i;
            if (first < 0) break;
            ++nchains;
            segs[first].chain = nchains;
            std::vector<int> chain{first};
            grow(chain, isClosed);
            emit(chain, isClosed);
        }
    return nchains;
}
