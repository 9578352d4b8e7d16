// Repair of a binary STL mesh whose facets do not quite meet: each facet
// edge is paired greedily with the nearest opposite edge of a later facet,
// then the corners around each vertex fan are set to their average.
//
// The pairing takes, for edge j of facet i, the first unmatched edge of a
// later facet with the least cost (the mean squared distance of the two
// end pairs). That cost is half the squared distance between two points of
// six coordinates (an edge's start and end), so the candidates are kept in
// a k-d tree over those points: each node knows the box of its edges and
// the lowest number among those still unmatched, and a search leaves out
// every node whose box costs more than the best so far, or as much with no
// lower number. Edges leave the tree when matched and when the facets
// before the one searched for are passed, so the result is the same as a
// comparison with every later edge, ties included, while the work per edge
// stays near logarithmic: also when many corners coincide, since equal
// costs are settled by the lowest numbers kept in the nodes. Most edges
// never reach the tree: a hash of grid cells finds their partner in the few
// cells around them, and a cost well below those cells' half width proves
// it the best of all (the tree is built only when some edge needs it).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/mixed_hash.h"
#include "core/work_counts.h"
#include "mesh/stl_internal.h"

namespace kxmesh {
namespace {

std::string fixed(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

void say(const std::string &s) {
    std::fputs(s.c_str(), stdout);
    std::fflush(stdout);
}

class EdgeTree {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The tree of the edges still candidates (alive[e] != 0).
    EdgeTree(const std::vector<float> &v, const std::vector<char> &alive)
        : v_(v), alive_(alive), leafOf_(alive.size(), 0),
          live_(size_t(std::count(alive.begin(), alive.end(), char(1)))) {
        rebuild();
    }

    // Nodes visited and edges compared so far.
    uint64_t steps() const { return steps_; }

    // Takes an edge out of the candidates.
    void remove(uint32_t id) {
        if (!alive_[id]) return;
        alive_[id] = 0;
        --live_;
        liveAt_[posOf_[id]] = 0;
        int32_t k = int32_t(leafOf_[id]);
        Node &leaf = nodes_[size_t(k)];
        uint32_t low = kNone;
        for (uint32_t i = leaf.begin; i < leaf.end; ++i)
            if (liveAt_[i]) low = std::min(low, ids_[i]);
        if (low == leaf.minId) return;
        leaf.minId = low;
        for (k = leaf.parent; k >= 0; k = nodes_[size_t(k)].parent) {
            Node &nd = nodes_[size_t(k)];
            const uint32_t m = std::min(nodes_[size_t(nd.left)].minId, nodes_[size_t(nd.left + 1)].minId);
            if (m == nd.minId) return;
            nd.minId = m;
        }
    }

    // The candidate of least cost for an edge from c to a, the lowest
    // number among equal costs; kNone when no edge is left.
    uint32_t nearest(const float *a, const float *c, double &best) {
        // Once half the edges are gone the boxes are rebuilt around those
        // left, so that they stay tight: all rebuilds together cost about
        // as much as the first build.
        if (live_ < built_ / 2) rebuild();
        best = INFINITY;
        uint32_t bestId = kNone;
        if (!nodes_.empty()) search(0, lowerBound(nodes_[0], a, c), a, c, best, bestId);
        return bestId;
    }

    // The cost of the candidate at position pos of the tree for an edge
    // from c to a: the edge runs the other way, from near a to near c.
    double cost(const float *a, const float *c, size_t pos) const {
        const float *b = &pts_[6 * pos], *d = b + 3;
        double s1 = 0, s2 = 0;
        for (int x = 0; x < 3; ++x) {
            s1 += ((double)a[x] - b[x]) * ((double)a[x] - b[x]);
            s2 += ((double)c[x] - d[x]) * ((double)c[x] - d[x]);
        }
        return (s1 + s2) / 2;
    }

private:
    struct Node {
        float lo[6], hi[6];
        uint32_t begin, end; // the node's edges in ids_
        uint32_t minId;      // the lowest number of its edges left, kNone when none
        int32_t parent, left; // left child; the right one follows it, -1 for a leaf
    };
    static constexpr uint32_t kLeafSize = 8;

    const float *start(uint32_t id) const { return &v_[3 * size_t(id)]; }
    const float *end(uint32_t id) const { return &v_[9 * size_t(id / 3) + 3 * size_t((id % 3 + 1) % 3)]; }
    float coord(uint32_t id, int axis) const { return axis < 3 ? start(id)[axis] : end(id)[axis - 3]; }

    void rebuild() {
        ids_.clear();
        for (size_t e = 0; e < alive_.size(); ++e)
            if (alive_[e]) ids_.push_back(uint32_t(e));
        built_ = ids_.size();
        nodes_.clear();
        nodes_.reserve(ids_.size() / 2 + 1);
        if (ids_.empty()) return;
        nodes_.push_back(Node{});
        build(0, 0, ids_.size(), -1);
        // The ends of the edges in tree order, so that a leaf's candidates
        // are read in one run.
        pts_.resize(6 * ids_.size());
        liveAt_.assign(ids_.size(), 1);
        posOf_.resize(alive_.size());
        for (size_t i = 0; i < ids_.size(); ++i) {
            posOf_[ids_[i]] = uint32_t(i);
            for (int x = 0; x < 6; ++x)
                pts_[6 * i + size_t(x)] = coord(ids_[i], x);
        }
    }

    // Fills node slot k with the edges ids_[b, e) and builds its subtree.
    void build(int32_t k, size_t b, size_t e, int32_t parent) {
        Node nd{};
        nd.begin = uint32_t(b);
        nd.end = uint32_t(e);
        nd.parent = parent;
        nd.left = -1;
        nd.minId = kNone;
        for (int x = 0; x < 6; ++x) {
            nd.lo[x] = INFINITY;
            nd.hi[x] = -INFINITY;
        }
        for (size_t i = b; i < e; ++i) {
            nd.minId = std::min(nd.minId, ids_[i]);
            for (int x = 0; x < 6; ++x) {
                const float q = coord(ids_[i], x);
                nd.lo[x] = std::min(nd.lo[x], q);
                nd.hi[x] = std::max(nd.hi[x], q);
            }
        }
        if (e - b <= kLeafSize) {
            for (size_t i = b; i < e; ++i)
                leafOf_[ids_[i]] = uint32_t(k);
            nodes_[size_t(k)] = nd;
            return;
        }
        // Split at the median of the widest coordinate; the children lie
        // side by side, the right one at left + 1.
        int axis = 0;
        for (int x = 1; x < 6; ++x)
            if (nd.hi[x] - nd.lo[x] > nd.hi[axis] - nd.lo[axis]) axis = x;
        const size_t mid = b + (e - b) / 2;
        std::nth_element(ids_.begin() + long(b), ids_.begin() + long(mid), ids_.begin() + long(e),
                         [&](uint32_t p, uint32_t q) { return coord(p, axis) < coord(q, axis); });
        nd.left = int32_t(nodes_.size());
        nodes_[size_t(k)] = nd;
        nodes_.push_back(Node{});
        nodes_.push_back(Node{});
        build(nd.left, b, mid, k);
        build(nd.left + 1, mid, e, k);
    }

    // No edge of the node costs less: the same sums as cost() over the
    // nearest point of the box.
    static double lowerBound(const Node &nd, const float *a, const float *c) {
        double s1 = 0, s2 = 0;
        for (int x = 0; x < 3; ++x) {
            const double d1 = a[x] < nd.lo[x]   ? (double)a[x] - nd.lo[x]
                              : a[x] > nd.hi[x] ? (double)a[x] - nd.hi[x]
                                                : 0.0;
            const double d2 = c[x] < nd.lo[3 + x]   ? (double)c[x] - nd.lo[3 + x]
                              : c[x] > nd.hi[3 + x] ? (double)c[x] - nd.hi[3 + x]
                                                    : 0.0;
            s1 += d1 * d1;
            s2 += d2 * d2;
        }
        return (s1 + s2) / 2;
    }

    void search(int32_t k, double lb, const float *a, const float *c, double &best, uint32_t &bestId) {
        const Node &nd = nodes_[size_t(k)];
        ++steps_;
        if (nd.minId == kNone || lb > best || (lb == best && nd.minId >= bestId)) return;
        if (nd.left < 0) {
            for (uint32_t i = nd.begin; i < nd.end; ++i) {
                if (!liveAt_[i]) continue;
                const uint32_t id = ids_[i];
                ++steps_;
                const double q = cost(a, c, i);
                if (q < best || (q == best && id < bestId)) best = q, bestId = id;
            }
            return;
        }
        const Node &l = nodes_[size_t(nd.left)], &r = nodes_[size_t(nd.left) + 1];
        const double ll = lowerBound(l, a, c), lr = lowerBound(r, a, c);
        const bool leftFirst = ll < lr || (ll == lr && l.minId <= r.minId);
        if (leftFirst) {
            search(nd.left, ll, a, c, best, bestId);
            search(nd.left + 1, lr, a, c, best, bestId);
        } else {
            search(nd.left + 1, lr, a, c, best, bestId);
            search(nd.left, ll, a, c, best, bestId);
        }
    }

    const std::vector<float> &v_;
    std::vector<char> alive_;
    std::vector<uint32_t> leafOf_;
    std::vector<uint32_t> ids_;
    std::vector<Node> nodes_;
    std::vector<float> pts_;      // 6 a position of ids_: start, end
    std::vector<char> liveAt_;    // a position of ids_ still a candidate
    std::vector<uint32_t> posOf_; // an edge's position in ids_
    size_t live_ = 0, built_ = 0; // edges left, and in the tree when it was built
    uint64_t steps_ = 0;
};

// The edges by the cell of their start vertex, for the first look around an
// edge: a hash of cells to the runs of a list sorted by cell.
class EdgeGrid {
public:
    EdgeGrid(const std::vector<float> &v, size_t n, double cell) {
        for (int a = 0; a < 3; ++a) {
            lo_[a] = INFINITY;
            double hi = -INFINITY;
            for (size_t i = 0; i < 3 * n; ++i)
                lo_[a] = std::min(lo_[a], (double)v[3 * i + a]), hi = std::max(hi, (double)v[3 * i + a]);
            if (n == 0) lo_[a] = hi = 0;
            // At most 2^20 cells an axis, so that keys never clamp.
            cell = std::max(cell, (hi - lo_[a]) / double(1 << 20));
        }
        h_ = cell > 0 ? cell : 1.0;
        std::vector<std::pair<uint64_t, uint32_t>> keyed(3 * n);
        for (size_t e = 0; e < 3 * n; ++e)
            keyed[e] = {key(cellOf(&v[3 * e])), (uint32_t)e};
        std::sort(keyed.begin(), keyed.end());
        ids_.resize(keyed.size());
        start_.reserve(keyed.size() / 2 + 1);
        for (size_t i = 0; i < keyed.size(); ++i) {
            ids_[i] = keyed[i].second;
            if (i == 0 || keyed[i].first != keyed[i - 1].first) start_[keyed[i].first] = {uint32_t(i), 0};
            ++start_[keyed[i].first].second;
        }
    }
    double cell() const { return h_; }
    // The cell of a point and, per axis, the neighbour (-1 or +1) on the
    // side of the cell's half the point lies in.
    std::array<int64_t, 3> cellOf(const float *p, std::array<int64_t, 3> *side = nullptr) const {
        std::array<int64_t, 3> c;
        for (int a = 0; a < 3; ++a) {
            const double q = (p[a] - lo_[a]) / h_;
            c[a] = (int64_t)std::floor(q);
            if (side) (*side)[a] = q - (double)c[a] < 0.5 ? -1 : 1;
        }
        return c;
    }
    // The run of edges of a cell: [first, first + count) of ids().
    std::pair<uint32_t, uint32_t> run(int64_t x, int64_t y, int64_t z) const {
        if (x < 0 || y < 0 || z < 0 || x > (1 << 21) || y > (1 << 21) || z > (1 << 21)) return {0, 0};
        const uint64_t k = key({x, y, z});
        kxi::countWork(KXW_HASH_PROBES, start_.bucket_size(start_.bucket(k)));
        const auto it = start_.find(k);
        return it == start_.end() ? std::pair<uint32_t, uint32_t>{0, 0} : it->second;
    }
    const std::vector<uint32_t> &ids() const { return ids_; }

private:
    static uint64_t key(const std::array<int64_t, 3> &c) {
        return (uint64_t)c[0] << 42 | (uint64_t)c[1] << 21 | (uint64_t)c[2];
    }
    double lo_[3], h_;
    // Cells are the file's choice: their hash is mixed and seeded.
    std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>, kxb::MixedHash> start_;
    std::vector<uint32_t> ids_;
};

} // namespace

void repairFacets(StlFacets &s, RepairReport &r) {
    const size_t n = s.count();
    std::vector<float> &V = s.vertices;
    auto vert = [&](size_t f, int c) { return &V[9 * f + 3 * (c % 3)]; };
    float minSq = INFINITY;
    for (size_t f = 0; f < n; ++f)
        for (int j = 0; j < 3; ++j) {
            const float *a = vert(f, j), *b = vert(f, j + 1);
            const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
            minSq = std::min(minSq, dx * dx + dy * dy + dz * dz);
        }
    say("REPAIRSTL: Starting STL adjacency computation...\n");
    say("REPAIRSTL: Minimum facet edge length = " + fixed(n ? std::sqrt((double)minSq) : 0.0) + "\n");

    const std::clock_t t0 = std::clock();
    std::vector<int64_t> match(3 * n, -1);
    // First a look in the 2 x 2 x 2 cells around the edge's far end: a
    // candidate outside them starts at least half a cell away, so it costs
    // more than h^2 / 8, and a best cost below that (less a margin for the
    // rounding of the cells) is the best of all. Otherwise, or when those
    // cells hold many edges (corners that coincide), the tree answers; it
    // is built when first needed, of the edges still candidates.
    const EdgeGrid grid(V, n, n ? std::sqrt((double)minSq) : 1.0);
    const double h = grid.cell(), settledBelow = 0.49 * (0.5 * h) * (0.5 * h);
    constexpr uint32_t kMostInCells = 64;
    std::vector<char> alive(3 * n, 1);
    std::unique_ptr<EdgeTree> tree;
    uint64_t steps = 0;
    auto remove = [&](uint32_t id) {
        alive[id] = 0;
        if (tree) tree->remove(id);
    };
    double maxCost = 0, sumCost = 0;
    int matches = 0;
    for (size_t i = 0; i < n; ++i) {
        // Only edges of later facets are candidates.
        for (int j = 0; j < 3; ++j)
            remove(uint32_t(3 * i + size_t(j)));
        for (int j = 0; j < 3; ++j) {
            if (match[3 * i + j] >= 0) continue;
            const float *a = vert(i, j + 1), *c = vert(i, j);
            double best = INFINITY;
            uint32_t id = EdgeTree::kNone;
            std::array<int64_t, 3> side;
            const auto c0 = grid.cellOf(a, &side);
            std::pair<uint32_t, uint32_t> runs[8];
            uint32_t inCells = 0;
            for (int k = 0; k < 8; ++k) {
                runs[k] = grid.run(c0[0] + (k & 1) * side[0], c0[1] + (k >> 1 & 1) * side[1],
                                   c0[2] + (k >> 2 & 1) * side[2]);
                inCells += runs[k].second;
            }
            steps += 8;
            if (inCells <= kMostInCells) {
                for (const auto &[first, count] : runs)
                    for (uint32_t q = first; q < first + count; ++q) {
                        const uint32_t e = grid.ids()[q];
                        ++steps;
                        if (!alive[e]) continue;
                        const float *b = &V[3 * size_t(e)], *d = &V[9 * size_t(e / 3) + 3 * size_t((e % 3 + 1) % 3)];
                        double s1 = 0, s2 = 0;
                        for (int x = 0; x < 3; ++x) {
                            s1 += ((double)a[x] - b[x]) * ((double)a[x] - b[x]);
                            s2 += ((double)c[x] - d[x]) * ((double)c[x] - d[x]);
                        }
                        const double cost = (s1 + s2) / 2;
                        if (cost < best || (cost == best && e < id)) best = cost, id = e;
                    }
            }
            if (!(inCells <= kMostInCells && best <= settledBelow)) {
                if (!tree) tree = std::make_unique<EdgeTree>(V, alive);
                id = tree->nearest(a, c, best);
            }
            if (id == EdgeTree::kNone) continue;
            remove(id);
            match[3 * i + j] = id;
            match[id] = (int64_t)(3 * i + j);
            maxCost = std::max(maxCost, best);
            sumCost += best;
            ++matches;
        }
    }
    kxi::countWork(KXW_STL_REPAIR_STEPS, steps + (tree ? tree->steps() : 0));
    const double minutes = double(std::clock() - t0) / CLOCKS_PER_SEC / 60.0;
    say("REPAIRSTL: Took " + fixed(minutes) + "m to compute " + std::to_string(matches) + " adjacencies!\n");
    say("REPAIRSTL: Max adjacency dist = " + fixed(std::sqrt(maxCost)) +
        "\nREPAIRSTL: Avg adjacency dist = " + fixed(matches ? std::sqrt(sumCost / matches) : 0.0) + "\n");

    // Corner averaging around each fan, bounded on open meshes: a walk
    // stops at an unmatched edge or a corner already met, and an open fan
    // is walked both ways from its first corner.
    const std::clock_t t1 = std::clock();
    std::vector<char> done(3 * n, 0), inFan(3 * n, 0);
    std::vector<size_t> fan;
    double maxAdjust = 0;
    int repaired = 0;
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            if (done[3 * i + j]) continue;
            fan.assign(1, 3 * i + j);
            inFan[3 * i + j] = 1;
            bool closed = false;
            size_t cur = 3 * i + j;
            for (;;) { // forward: across the edge that ends at the corner
                const size_t l = cur / 3;
                const int hc = (int)(cur % 3);
                const int64_t m = match[3 * l + (hc + 2) % 3];
                if (m < 0) break;
                const size_t next = (size_t)m;
                if (next == 3 * i + j) {
                    closed = true;
                    break;
                }
                if (inFan[next] || done[next]) break;
                inFan[next] = 1;
                fan.push_back(next);
                cur = next;
            }
            if (!closed) {
                cur = 3 * i + j;
                for (;;) { // backward: across the edge that starts at the corner
                    const size_t l = cur / 3;
                    const int hc = (int)(cur % 3);
                    const int64_t m = match[3 * l + hc];
                    if (m < 0) break;
                    const size_t next = (size_t)(m / 3) * 3 + (size_t)((m % 3 + 1) % 3);
                    if (inFan[next] || done[next]) break;
                    inFan[next] = 1;
                    fan.push_back(next);
                    cur = next;
                }
            }
            // The mean is summed in double and stored in single precision:
            // a float sum rounds at every corner, so a fan whose corners
            // already coincide would move by a unit in the last place and
            // count as repaired.
            double sum[3] = {0, 0, 0};
            for (size_t c : fan)
                for (int x = 0; x < 3; ++x)
                    sum[x] += (double)V[3 * c + x];
            float avg[3];
            for (int x = 0; x < 3; ++x)
                avg[x] = (float)(sum[x] / (double)fan.size());
            for (size_t c : fan) {
                bool changed = false;
                for (int x = 0; x < 3; ++x) {
                    if (V[3 * c + x] != avg[x]) changed = true;
                    maxAdjust = std::max(maxAdjust, (double)std::fabs(V[3 * c + x] - avg[x]));
                    V[3 * c + x] = avg[x];
                }
                if (changed) ++repaired;
                done[c] = 1;
                inFan[c] = 0;
            }
        }
    const double seconds = double(std::clock() - t1) / CLOCKS_PER_SEC;
    say("REPAIRSTL: Maximum vertex adjustment = " + fixed(maxAdjust) + "\n");
    say("REPAIRSTL: STL repair duration = " + fixed(seconds) + "s\n");
    r.totalVertices = (int)(3 * n);
    r.repairedVertices = repaired;
    r.adjacencies = matches;
    r.maxAdjacency = std::sqrt(maxCost);
    r.avgAdjacency = matches ? std::sqrt(sumCost / matches) : 0.0;
    r.maxAdjustment = maxAdjust;
}

} // namespace kxmesh
