// Repair of a binary STL mesh whose facets do not quite meet: each facet
// edge is paired greedily with the nearest opposite edge of a later facet,
// then the corners around each vertex fan are set to their average.
//
// The pairing takes, for edge j of facet i, the first unmatched edge of a
// later facet with the least cost (the mean squared distance of the two
// end pairs). Candidates are looked up in a grid of cells keyed by their
// start vertex: a candidate outside the cells searched costs more than half
// the square of the searched radius, so a best cost below that is the least
// over all candidates and ties keep the same (facet, edge) order as a
// comparison with every later edge. When no such cost turns up near the
// edge, every later edge is compared.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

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

class EdgeGrid {
public:
    EdgeGrid(const std::vector<float> &v, size_t n, double cell) : v_(v) {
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
        for (size_t i = 0; i < keyed.size(); ++i) {
            ids_[i] = keyed[i].second;
            if (i == 0 || keyed[i].first != keyed[i - 1].first) start_[keyed[i].first] = (uint32_t)i;
        }
        keys_.reserve(keyed.size());
        for (const auto &k : keyed)
            keys_.push_back(k.first);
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
    template <class F> void forCell(int64_t x, int64_t y, int64_t z, F &&f) const {
        if (x < 0 || y < 0 || z < 0 || x > (1 << 21) || y > (1 << 21) || z > (1 << 21)) return;
        const uint64_t k = key({x, y, z});
        const auto it = start_.find(k);
        if (it == start_.end()) return;
        for (size_t i = it->second; i < keys_.size() && keys_[i] == k; ++i)
            f(ids_[i]);
    }

private:
    static uint64_t key(const std::array<int64_t, 3> &c) {
        return (uint64_t)c[0] << 42 | (uint64_t)c[1] << 21 | (uint64_t)c[2];
    }
    const std::vector<float> &v_;
    double lo_[3], h_;
    std::unordered_map<uint64_t, uint32_t> start_;
    std::vector<uint64_t> keys_;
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
    const EdgeGrid grid(V, n, n ? std::sqrt((double)minSq) : 1.0);
    const double h = grid.cell();
    auto cost = [&](size_t i, int j, size_t k, int e) {
        const float *a = vert(i, j + 1), *b = vert(k, e), *c = vert(i, j), *d = vert(k, e + 1);
        double s1 = 0, s2 = 0;
        for (int x = 0; x < 3; ++x) {
            s1 += ((double)a[x] - b[x]) * ((double)a[x] - b[x]);
            s2 += ((double)c[x] - d[x]) * ((double)c[x] - d[x]);
        }
        return (s1 + s2) / 2;
    };
    double maxCost = 0, sumCost = 0;
    int matches = 0;
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            if (match[3 * i + j] >= 0) continue;
            double best = INFINITY;
            int64_t bestId = -1;
            auto consider = [&](uint32_t id) {
                const size_t k = id / 3;
                if (k <= i || match[id] >= 0) return;
                const double c = cost(i, j, k, (int)(id % 3));
                if (c < best || (c == best && (int64_t)id < bestId)) best = c, bestId = id;
            };
            std::array<int64_t, 3> side;
            const auto c0 = grid.cellOf(vert(i, j + 1), &side);
            // First the 2 x 2 x 2 cells around the point: anything outside
            // them lies at least half a cell away.
            for (int x = 0; x < 2; ++x)
                for (int y = 0; y < 2; ++y)
                    for (int z = 0; z < 2; ++z)
                        grid.forCell(c0[0] + x * side[0], c0[1] + y * side[1], c0[2] + z * side[2], consider);
            bool settled = best <= 0.49 * (0.5 * h) * (0.5 * h);
            for (int64_t ring = 1; ring <= 3 && !settled; ++ring) {
                for (int64_t x = -ring; x <= ring; ++x)
                    for (int64_t y = -ring; y <= ring; ++y)
                        for (int64_t z = -ring; z <= ring; ++z)
                            if (std::max({std::llabs(x), std::llabs(y), std::llabs(z)}) == ring || ring == 1)
                                grid.forCell(c0[0] + x, c0[1] + y, c0[2] + z, consider);
                // Outside the cells searched a start vertex lies more than
                // ring * h away (less a margin for the rounding of the keys).
                settled = best <= 0.49 * (ring * h) * (ring * h);
            }
            if (!settled)
                for (size_t id = 3 * (i + 1); id < 3 * n; ++id)
                    consider((uint32_t)id);
            if (bestId < 0) continue;
            match[3 * i + j] = bestId;
            match[bestId] = (int64_t)(3 * i + j);
            maxCost = std::max(maxCost, best);
            sumCost += best;
            ++matches;
        }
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
            float sum[3] = {0, 0, 0};
            for (size_t c : fan)
                for (int x = 0; x < 3; ++x)
                    sum[x] += V[3 * c + x];
            float avg[3];
            for (int x = 0; x < 3; ++x)
                avg[x] = sum[x] / (float)fan.size();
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
