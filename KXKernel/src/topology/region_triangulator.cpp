// Planar region triangulation of a surface's (u,v) square.
//
// The boundary points become vertices and boundary front edges; a hexagonal
// lattice of interior points is triangulated cell by cell; an advancing
// front then closes the ring between the lattice patch and the boundary.
// Lengths and angles are measured in scaled coordinates (u sqrt(a),
// v / sqrt(a)), so a region whose (u,v) extents differ a lot still gets
// triangles of even size; crossing tests use raw (u,v).
//
// Front edges and vertices are kept in uniform bucket grids over the
// region's box, so a crossing test or a neighbour search looks only at the
// cells near the edge instead of the whole front. Vertex pairs are keyed by
// 64-bit numbers, so the number of vertices is not limited to 16 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_set>
#include <vector>

#include "base/mixed_hash.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"
#include "kxkernel/rtree.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "math/work_progress.h"
#include "topology/trim_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The lattice row spacing and the lattice clearance from the boundary, as
// single-precision factors of the target edge length.
constexpr double kRowFactor = double(0.866f);
constexpr double kClearFactor = double(0.65f);
// The most numbers a list of the triangulation record holds.
constexpr int kMaxListed = 2147483647;
// Vertex numbers of a trimmed surface's triangulation stay below this.
constexpr int kVertexNumbers = 65536;

uint64_t pairKey(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

// Counts the work of one triangulation and asks the installed progress
// record, every kStride units, whether to go on.
class WorkMeter {
public:
    explicit WorkMeter(s_SolveControl *c) : c_(c && c->progress ? c : nullptr) {}
    // Adds units of work; true when the triangulation is to stop.
    bool add(size_t units = 1) {
        done_ += units;
        if (!c_ || done_ < next_) return stopped_;
        next_ = done_ + kStride;
        if (!stopped_ && c_->progress(double(told_), double(done_), c_->user, 1, c_) != 0) stopped_ = true;
        told_ = done_;
        return stopped_;
    }
    bool stopped() const { return stopped_; }

private:
    static constexpr size_t kStride = 4096;
    s_SolveControl *c_;
    size_t done_ = 0, told_ = 0, next_ = kStride;
    bool stopped_ = false;
};

double wrapAngle(double a) {
    while (a > kPi)
        a -= 2 * kPi;
    while (a <= -kPi)
        a += 2 * kPi;
    return a;
}

// Buckets of integer items over a box of raw (u,v), cells of cu x cv.
class BucketGrid {
public:
    void setUp(double u0, double v0, double u1, double v1, double cu, double cv) {
        u0_ = u0;
        v0_ = v0;
        cu_ = cu > 0 ? cu : 1.0;
        cv_ = cv > 0 ? cv : 1.0;
        nu_ = index((u1 - u0) / cu_, 2047) + 1;
        nv_ = index((v1 - v0) / cv_, 2047) + 1;
        cu_ = std::max(cu_, (u1 - u0) / nu_);
        cv_ = std::max(cv_, (v1 - v0) / nv_);
        cells_.assign(size_t(nu_) * size_t(nv_), {});
    }
    int col(double u) const { return index((u - u0_) / cu_, nu_ - 1); }
    int row(double v) const { return index((v - v0_) / cv_, nv_ - 1); }
    // A cell index in 0..last, clamped before the conversion: positions far
    // outside the box (or not numbers at all) must not overflow an int.
    static int index(double x, int last) {
        if (!(x >= 0)) return 0;
        if (x >= last) return last;
        return int(std::floor(x));
    }
    void insertBox(int item, double ua, double va, double ub, double vb) {
        const int c0 = col(std::min(ua, ub)), c1 = col(std::max(ua, ub));
        const int r0 = row(std::min(va, vb)), r1 = row(std::max(va, vb));
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                cells_[size_t(c) * nv_ + r].push_back(item);
    }
    // Calls f(item) for each item of the cells meeting the box (an item may
    // come more than once).
    template <class F> void visit(double ua, double va, double ub, double vb, F &&f) const {
        const int c0 = col(std::min(ua, ub)), c1 = col(std::max(ua, ub));
        const int r0 = row(std::min(va, vb)), r1 = row(std::max(va, vb));
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                for (int item : cells_[size_t(c) * nv_ + r])
                    f(item);
    }
    // Drops the items for which dead(item) holds from the cells of a box.
    template <class F> void prune(double ua, double va, double ub, double vb, F &&dead) {
        const int c0 = col(std::min(ua, ub)), c1 = col(std::max(ua, ub));
        const int r0 = row(std::min(va, vb)), r1 = row(std::max(va, vb));
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) {
                auto &cell = cells_[size_t(c) * nv_ + r];
                cell.erase(std::remove_if(cell.begin(), cell.end(), dead), cell.end());
            }
    }

private:
    double u0_ = 0, v0_ = 0, cu_ = 1, cv_ = 1;
    int nu_ = 1, nv_ = 1;
    std::vector<std::vector<int>> cells_;
};

struct FrontEdge {
    int s, e;
    bool alive;
};

class Mesher {
public:
    Mesher(double aspect, double L) : sqa_(std::sqrt(aspect)), L_(L) {}

    // Raw and scaled coordinates of vertex k (1-based).
    double u(int k) const { return uv_[2 * size_t(k)]; }
    double v(int k) const { return uv_[2 * size_t(k) + 1]; }
    double sx(int k) const { return u(k) * sqa_; }
    double sy(int k) const { return v(k) / sqa_; }
    int nVertices() const { return int(uv_.size() / 2) - 1; }

    int addVertex(double uu, double vv) {
        uv_.push_back(uu);
        uv_.push_back(vv);
        reach_ = std::max({reach_, std::fabs(uu * sqa_), std::fabs(vv / sqa_)});
        out_.emplace_back();
        in_.emplace_back();
        free_.push_back(0);
        return nVertices();
    }

    void setUpGrids(double u0, double v0, double u1, double v1) {
        // Cells of about two edge lengths (scaled) on each side.
        const double cu = 2 * L_ / sqa_, cv = 2 * L_ * sqa_;
        edgeGrid_.setUp(u0, v0, u1, v1, cu, cv);
        vertexGrid_.setUp(u0, v0, u1, v1, cu, cv);
    }
    void indexVertices() {
        for (int k = 1; k <= nVertices(); ++k)
            vertexGrid_.insertBox(k, u(k), v(k), u(k), v(k));
    }

    int addEdge(int s, int e) {
        const int id = int(edges_.size());
        edges_.push_back({s, e, true});
        order_.push_back(id);
        if (s != e) {
            out_[size_t(s)].push_back(id);
            in_[size_t(e)].push_back(id);
            edgeGrid_.insertBox(id, u(s), v(s), u(e), v(e));
        } else {
            free_[size_t(s)] = 1;
        }
        return id;
    }
    void killEdge(int id) {
        FrontEdge &ed = edges_[size_t(id)];
        if (!ed.alive) return;
        ed.alive = false;
        if (ed.s != ed.e) {
            auto drop = [id](std::vector<int> &l) { l.erase(std::find(l.begin(), l.end(), id)); };
            drop(out_[size_t(ed.s)]);
            drop(in_[size_t(ed.e)]);
            ++dead_;
            if (dead_ > 64) {
                // Dead edges are removed from the cells from time to time.
                dead_ = 0;
                pruneAll_ = true;
            }
        } else {
            free_[size_t(ed.s)] = 0;
        }
    }
    // Replaces edge id by a new edge s→e at the same place of the front.
    void replaceEdge(int id, int s, int e) {
        const size_t pos = size_t(std::find(order_.rbegin(), order_.rend(), id).base() - order_.begin()) - 1;
        killEdge(id);
        const int nid = addEdge(s, e);
        order_.pop_back();
        order_[pos] = nid;
    }
    void removeEdge(int id) {
        killEdge(id);
        order_.erase(std::find(order_.begin(), order_.end(), id));
    }

    // A segment between vertices a and b crosses a live front edge (other
    // than a↔b itself) strictly inside both.
    bool crossesFront(int a, int b) {
        const double pa[2] = {u(a), v(a)}, pb[2] = {u(b), v(b)};
        bool hit = false;
        ++stamp_;
        edgeGrid_.visit(pa[0], pa[1], pb[0], pb[1], [&](int id) {
            if (hit) return;
            const FrontEdge &ed = edges_[size_t(id)];
            if (!ed.alive || seen(id)) return;
            if ((ed.s == a && ed.e == b) || (ed.s == b && ed.e == a)) return;
            const double q0[2] = {u(ed.s), v(ed.s)}, q1[2] = {u(ed.e), v(ed.e)};
            if (kx_SegmentsCross2D(pa, pb, q0, q1)) hit = true;
        });
        return hit;
    }

    // Turning angle at b for a→b→c, scaled coordinates.
    double turn(int a, int b, int c) const {
        const double a1 = std::atan2(sy(b) - sy(a), sx(b) - sx(a));
        const double a2 = std::atan2(sy(c) - sy(b), sx(c) - sx(b));
        return wrapAngle(a2 - a1);
    }
    double dirAngle(int a, int b) const { return std::atan2(sy(b) - sy(a), sx(b) - sx(a)); }
    double cross(int a, int b, int c) const {
        return (sx(b) - sx(a)) * (sy(c) - sy(a)) - (sy(b) - sy(a)) * (sx(c) - sx(a));
    }

    // The candidate c sees the edge e→f: some sector at c between an
    // outgoing edge and the incoming edge reached next counter-clockwise
    // holds the directions to e and f.
    bool sees(int c, int e, int f) const {
        const auto &outs = out_[size_t(c)];
        if (outs.empty()) return true;
        const auto &ins = in_[size_t(c)];
        for (int oid : outs) {
            const double a0 = dirAngle(c, edges_[size_t(oid)].e);
            double width = -1;
            for (int iid : ins) {
                double w = dirAngle(c, edges_[size_t(iid)].s) - a0;
                while (w < 0)
                    w += 2 * kPi;
                if (w >= 2 * kPi) w -= 2 * kPi;
                if (width < 0 || w < width) width = w;
            }
            // A sector of zero width (the loop doubles back here: a slit's
            // tip) sees all around; so does one of a rounding's width, the
            // tip of a slit whose way back lies a rounding across its way
            // out, the same tolerance as the directions' below.
            if (width <= 1e-12) return true;
            auto inside = [&](int t) {
                double w = dirAngle(c, t) - a0;
                while (w < 0)
                    w += 2 * kPi;
                if (w >= 2 * kPi) w -= 2 * kPi;
                return w <= width + 1e-12;
            };
            if (inside(e) && inside(f)) return true;
        }
        return false;
    }

    bool isCandidate(int c) const { return !out_[size_t(c)].empty() || free_[size_t(c)]; }

    // One step on front edge id; false when no candidate fits.
    bool advance(int id, std::vector<int> &tris) {
        if (pruneAll_) pruneGrid();
        const int e = edges_[size_t(id)].s, f = edges_[size_t(id)].e;
        const auto &ins = in_[size_t(e)];
        const auto &outs = out_[size_t(f)];
        if (ins.empty() || outs.empty()) {
            kx_Assert("nn == 3", "region_triangulator", __LINE__);
            return false;
        }
        int inP = ins[0], outN = outs[0];
        for (int k : ins)
            if (turn(edges_[size_t(k)].s, e, f) > turn(edges_[size_t(inP)].s, e, f)) inP = k;
        for (int k : outs)
            if (turn(e, f, edges_[size_t(k)].e) > turn(e, f, edges_[size_t(outN)].e)) outN = k;
        const int P = edges_[size_t(inP)].s, N = edges_[size_t(outN)].e;
        const double mx = 0.5 * (sx(e) + sx(f)), my = 0.5 * (sy(e) + sy(f));
        auto d2 = [&](int k) { return (sx(k) - mx) * (sx(k) - mx) + (sy(k) - my) * (sy(k) - my); };
        const double R2 = std::max({d2(P), d2(N), 4 * L_ * L_});
        const double R = std::sqrt(R2);
        std::vector<int> &cands = scratch_;
        cands.clear();
        ++stamp_;
        // A vertex within the rounding of the coordinates (1e-12 of their
        // size) of the edge's line is on it, as one exactly on it is: it
        // would close a triangle of no area.
        const double off = 1e-12 * reach_ * std::hypot(sx(f) - sx(e), sy(f) - sy(e));
        vertexGrid_.visit((mx - R) / sqa_, (my - R) * sqa_, (mx + R) / sqa_, (my + R) * sqa_, [&](int c) {
            if (c == e || c == f || seen(c) || !isCandidate(c) || d2(c) > R2) return;
            if (!(cross(e, f, c) > off)) return;
            cands.push_back(c);
        });
        std::sort(cands.begin(), cands.end());
        int best = 0;
        double bestTurn = 0;
        for (int c : cands) {
            if (c != P && c != N && !sees(c, e, f)) continue;
            const double t = turn(f, c, e);
            if (!(t > 0)) continue;
            if (best && !(t < bestTurn)) continue;
            if (crossesFront(f, c) || crossesFront(e, c)) continue;
            if (coversOther(e, f, c, cands)) continue;
            best = c;
            bestTurn = t;
        }
        if (!best) return false;
        const int c = best;
        tris.push_back(e);
        tris.push_back(c);
        tris.push_back(f);
        if (c != P && c != N) {
            if (free_[size_t(c)]) dropFreeEntry(c);
            replaceEdge(id, e, c);
            addEdge(c, f);
        } else if (c == P && c != N) {
            replaceEdge(id, P, f);
            removeEdge(inP);
        } else if (c == N && c != P) {
            replaceEdge(id, e, N);
            removeEdge(outN);
        } else {
            removeEdge(id);
            removeEdge(inP);
            removeEdge(outN);
        }
        return true;
    }

    // A candidate vertex other than e, f, c lies strictly inside (e, f, c).
    bool coversOther(int e, int f, int c, const std::vector<int> &cands) const {
        for (int k : cands) {
            if (k == c) continue;
            if (cross(e, f, k) > 0 && cross(f, c, k) > 0 && cross(c, e, k) > 0) return true;
        }
        return false;
    }

    void dropFreeEntry(int c) {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            const FrontEdge &ed = edges_[size_t(*it)];
            if (ed.alive && ed.s == c && ed.e == c) {
                const int id = *it;
                killEdge(id);
                order_.erase(std::next(it).base());
                return;
            }
        }
    }

    // Repeats steps from the end of the front until none succeeds; false
    // when the triangle table fills.
    bool runFront(std::vector<int> &tris, size_t maxTris, WorkMeter &work) {
        for (;;) {
            bool stepped = false;
            for (size_t k = order_.size(); k-- > 0;) {
                const FrontEdge &ed = edges_[size_t(order_[k])];
                if (ed.s == 0 || ed.s == ed.e) continue;
                if (advance(order_[k], tris)) {
                    stepped = true;
                    break;
                }
            }
            if (tris.size() / 3 >= maxTris) return false;
            if (!stepped) return true;
            if (work.add()) return false;
        }
    }

    bool frontClosed() const {
        for (int id : order_) {
            const FrontEdge &ed = edges_[size_t(id)];
            if (ed.alive && ed.s != ed.e) return false;
        }
        return true;
    }

    BucketGrid &edgeGrid() { return edgeGrid_; }

private:
    bool seen(int item) {
        if (item >= int(stamps_.size())) stamps_.resize(size_t(item) + 1024, 0);
        if (stamps_[size_t(item)] == stamp_) return true;
        stamps_[size_t(item)] = stamp_;
        return false;
    }
    void pruneGrid() {
        pruneAll_ = false;
        edgeGrid_.prune(-1e300, -1e300, 1e300, 1e300, [this](int id) { return !edges_[size_t(id)].alive; });
    }

    double sqa_, L_;
    double reach_ = 0; // largest scaled coordinate of the vertices
    std::vector<double> uv_{0.0, 0.0}; // vertex 0 is a placeholder
    std::vector<std::vector<int>> out_{{}}, in_{{}};
    std::vector<char> free_{0};
    std::vector<FrontEdge> edges_;
    std::vector<int> order_;
    BucketGrid edgeGrid_, vertexGrid_;
    std::vector<int> scratch_;
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
    int dead_ = 0;
    bool pruneAll_ = false;
};

struct Loop {
    int first, last; // rows of the loop without its closing repeat
};

std::vector<Loop> loopsOf(const s_Array *uv, const SDAI *starts) {
    std::vector<Loop> loops;
    const int M = kx_UBound(uv, 1);
    for (int k = 0; k < starts->count; ++k) {
        const int a = starts->data[k];
        const int b = (k + 1 < starts->count ? starts->data[k + 1] : M + 1) - 1;
        // The closing row repeats the first; a loop of one row has none.
        loops.push_back({a, b > a ? b - 1 : b});
    }
    return loops;
}

// The lattice point lies inside the region, at least `clear` (scaled) away
// from every boundary edge.
class RegionTest {
public:
    RegionTest(const s_Array *uv, const std::vector<Loop> &loops, double sqa)
        : uv_(uv), loops_(loops), sqa_(sqa) {}

    // Inside by the even-odd rule over all loops (raw (u,v)).
    bool inside(double u, double v) const {
        bool in = false;
        for (const Loop &l : loops_)
            for (int i = l.first; i <= l.last; ++i) {
                const int j = i < l.last ? i + 1 : l.first;
                const double u1 = kx::A2(uv_, i, 1), v1 = kx::A2(uv_, i, 2);
                const double u2 = kx::A2(uv_, j, 1), v2 = kx::A2(uv_, j, 2);
                if ((v1 > v) != (v2 > v)) {
                    const double x = u1 + (v - v1) * (u2 - u1) / (v2 - v1);
                    if (x > u) in = !in;
                }
            }
        return in;
    }
    // Squared scaled distance from (u,v) to edge i→j.
    double dist2(double u, double v, int i, int j) const {
        const double px = u * sqa_, py = v / sqa_;
        const double ax = kx::A2(uv_, i, 1) * sqa_, ay = kx::A2(uv_, i, 2) / sqa_;
        const double bx = kx::A2(uv_, j, 1) * sqa_, by = kx::A2(uv_, j, 2) / sqa_;
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double qx = ax + t * dx - px, qy = ay + t * dy - py;
        return qx * qx + qy * qy;
    }

private:
    const s_Array *uv_;
    const std::vector<Loop> &loops_;
    double sqa_;
};

} // namespace

extern "C" {

double kx_BoundaryAspectRatio(kx_OBJ surface, const s_Array *uv, const SDAI *loopStarts) {
    if (!surface || kx_GetObjectClass(surface) != KX_CLASS_SURFACE || !uv || !loopStarts) return 1.0;
    double su = 0, sv = 0;
    for (const Loop &l : loopsOf(uv, loopStarts))
        for (int i = l.first; i <= l.last; ++i) {
            const int j = i < l.last ? i + 1 : l.first;
            const double du = std::fabs(kx::A2(uv, j, 1) - kx::A2(uv, i, 1));
            const double dv = std::fabs(kx::A2(uv, j, 2) - kx::A2(uv, i, 2));
            const double len = std::sqrt(du * du + dv * dv);
            su += len * du;
            sv += len * dv;
        }
    const double q = su > 0 ? sv / su : 0.0;
    if (!(q > 0)) return 0.01;
    const double a = std::sqrt(q);
    if (a <= 0.01) return 0.01;
    if (a >= 100) return 100;
    return a;
}

void kx_TrianglesToLinks(const SDAI *triangles, SDAI *links) {
    if (!triangles || !links) return;
    std::unordered_set<uint64_t, kxb::MixedHash> listed;
    for (int k = 0; k + 1 < links->count; k += 2)
        listed.insert(pairKey(links->data[k], links->data[k + 1]));
    for (int t = 0; t + 2 < triangles->count; t += 3)
        for (int k = 0; k < 3; ++k) {
            const int p = triangles->data[t + k], q = triangles->data[t + (k + 1) % 3];
            if (listed.count(pairKey(q, p))) continue;
            kx_AppendToSDAI(links, p);
            kx_AppendToSDAI(links, q);
            listed.insert(pairKey(p, q));
        }
}

} // extern "C"

namespace {

int triangulateRegion(kx_OBJ surface, const s_Array *uv, const SDAI *loopStarts, int nWanted, double L,
                      int orient, TrimSurfTriangulation *out) {
    if (!surface || !uv || !loopStarts || loopStarts->count < 1 || !out || !(L > 0) || kx_NDims(uv) != 2)
        return 0;
    if (kx_GetObjectType(surface) == KX_TYPE_TRIMSURF) surface = kx_GetTrimSurfBaseSurf(surface);
    if (!surface) return 0;
    const int N = std::max(nWanted, 1);
    const double a = kx_BoundaryAspectRatio(surface, uv, loopStarts);
    const double sqa = std::sqrt(a);
    int32_t surfOrient = 0;
    kx_GetObjectOrient(surface, &surfOrient);
    const double sign = ((orient != 0) != (surfOrient != 0)) ? -1.0 : 1.0;

    const std::vector<Loop> loops = loopsOf(uv, loopStarts);
    double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
    int nb = 0;
    for (const Loop &l : loops) {
        if (l.first < 1 || l.last > kx_UBound(uv, 1) || l.last < l.first) return 0;
        nb += l.last - l.first + 1;
        for (int i = l.first; i <= l.last; ++i) {
            u0 = std::min(u0, kx::A2(uv, i, 1));
            u1 = std::max(u1, kx::A2(uv, i, 1));
            v0 = std::min(v0, kx::A2(uv, i, 2));
            v1 = std::max(v1, kx::A2(uv, i, 2));
        }
    }
    const size_t V = size_t(nb) + size_t(N) + 10;
    const size_t T = size_t(nb) + 2 * size_t(std::max(N, 10));
    // The record's lists count their numbers in 32 bits: eight a vertex,
    // three a triangle.
    if (int64_t(N) > kxi::maxTrianglesWanted(nb)) return 0;
    WorkMeter work(kxi::progressRecord());

    Mesher m(a, L);
    m.setUpGrids(u0, v0, u1, v1);
    kx_RedimSDAI(&out->boundary, 0);
    // Boundary vertices and edges, each loop's first vertex listed negated.
    std::vector<int> bverts;
    for (const Loop &l : loops) {
        int first = 0, prev = 0;
        for (int i = l.first; i <= l.last; ++i) {
            const int k = m.addVertex(kx::A2(uv, i, 1), kx::A2(uv, i, 2));
            bverts.push_back(i == l.first ? -k : k);
            if (prev)
                m.addEdge(prev, k);
            else
                first = k;
            prev = k;
        }
        if (prev != first) m.addEdge(prev, first);
    }
    if (size_t(m.nVertices()) > V)
        kx_Assert("nVertices <= 10 + NumTrianglesWanted + nb", "region_triangulator", __LINE__);

    // Lattice of interior points, kept at 0.65 L from the boundary.
    const double W = (u1 - u0) * sqa, H = (v1 - v0) / sqa;
    const int nx = int(std::floor(W / L + 0.5)), ny = int(std::floor(H / (kRowFactor * L) + 0.5));
    std::vector<int> grid;
    if (nx > 0 && ny > 0 && double(nx) * double(ny) < 4e8) {
        grid.assign(size_t(nx + 1) * size_t(ny + 1), 0);
        RegionTest region(uv, loops, sqa);
        BucketGrid near;
        const double clear = kClearFactor * L;
        near.setUp(u0, v0, u1, v1, clear / sqa, clear * sqa);
        std::vector<std::pair<int, int>> bedges;
        for (const Loop &l : loops)
            for (int i = l.first; i <= l.last; ++i) {
                const int j = i < l.last ? i + 1 : l.first;
                near.insertBox(int(bedges.size()), kx::A2(uv, i, 1), kx::A2(uv, i, 2), kx::A2(uv, j, 1),
                               kx::A2(uv, j, 2));
                bedges.emplace_back(i, j);
            }
        for (int t = 0; t <= nx; ++t) {
            const double uu = u0 + (u1 - u0) * t / nx;
            const double h = (t % 2) ? 0.5 : 0.0;
            if (work.add(size_t(ny) + 1)) return 0;
            for (int k = 0; k <= ny; ++k) {
                const double vv = v0 + (k + h) * (v1 - v0) / ny;
                if (vv > v1) continue;
                if (!region.inside(uu, vv)) continue;
                bool close = false;
                near.visit(uu - clear / sqa, vv - clear * sqa, uu + clear / sqa, vv + clear * sqa,
                           [&](int id) {
                               if (!close && region.dist2(uu, vv, bedges[size_t(id)].first,
                                                          bedges[size_t(id)].second) <= clear * clear)
                                   close = true;
                           });
                if (close) continue;
                grid[size_t(t) * size_t(ny + 1) + size_t(k)] = m.addVertex(uu, vv);
            }
        }
    }
    if (size_t(m.nVertices()) > V)
        kx_Assert("nVertices <= 10 + NumTrianglesWanted + nb", "region_triangulator", __LINE__);
    m.indexVertices();

    // Lattice triangles, clockwise in (u,v); their unmatched sides join the
    // front so the untriangulated ring lies to their left.
    std::vector<int> tris;
    if (!grid.empty()) {
        const size_t nyp = size_t(ny + 1);
        auto at = [&](int t, int k) { return grid[size_t(t) * nyp + size_t(k)]; };
        std::vector<char> used(grid.size(), 0);
        for (int n = 0; n < nx; ++n)
            for (int i = 0; i < ny; ++i) {
                int cand[2][3][2];
                if (n % 2 == 0) {
                    const int c[2][3][2] = {{{n, i}, {n, i + 1}, {n + 1, i}},
                                            {{n + 1, i}, {n, i + 1}, {n + 1, i + 1}}};
                    std::copy(&c[0][0][0], &c[0][0][0] + 12, &cand[0][0][0]);
                } else {
                    const int c[2][3][2] = {{{n, i}, {n + 1, i + 1}, {n + 1, i}},
                                            {{n, i}, {n, i + 1}, {n + 1, i + 1}}};
                    std::copy(&c[0][0][0], &c[0][0][0] + 12, &cand[0][0][0]);
                }
                for (auto &tri : cand) {
                    const int p = at(tri[0][0], tri[0][1]), q = at(tri[1][0], tri[1][1]),
                              r = at(tri[2][0], tri[2][1]);
                    if (!p || !q || !r) continue;
                    if (m.crossesFront(p, q) || m.crossesFront(q, r) || m.crossesFront(r, p)) continue;
                    tris.insert(tris.end(), {p, q, r});
                    for (auto &g : tri)
                        used[size_t(g[0]) * nyp + size_t(g[1])] = 1;
                }
            }
        std::unordered_set<uint64_t, kxb::MixedHash> sides;
        for (size_t t = 0; t < tris.size(); t += 3)
            for (int k = 0; k < 3; ++k)
                sides.insert(pairKey(tris[t + k], tris[t + (k + 1) % 3]));
        for (size_t t = 0; t < tris.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const int p = tris[t + k], q = tris[t + (k + 1) % 3];
                if (!sides.count(pairKey(q, p))) m.addEdge(p, q);
            }
        for (size_t g = 0; g < grid.size(); ++g)
            if (grid[g] && !used[g]) m.addEdge(grid[g], grid[g]);
    }

    if (!m.runFront(tris, T, work)) return 0;
    if (!m.frontClosed()) return 0;

    // Output: vertices with surface point and normal, triangles reordered.
    const int nv = m.nVertices();
    if (nv > kMaxListed / 8 || tris.size() > size_t(kMaxListed)) return 0;
    if (kx_RedimSDAF(&out->vertices, 8 * nv) != 0) return 0;
    for (int k = 1; k <= nv; ++k) {
        if (work.add()) return 0;
        double *rec = out->vertices.data + 8 * size_t(k - 1);
        rec[0] = m.u(k);
        rec[1] = m.v(k);
        double pt[3], nrm[3];
        const int r = kx_SurfaceNormal(surface, rec, pt, nrm);
        if (r == 2)
            nrm[0] = nrm[1] = nrm[2] = 0.0;
        else if (r != 0)
            return 0;
        for (int c = 0; c < 3; ++c) {
            rec[2 + c] = pt[c];
            rec[5 + c] = sign * nrm[c] + 0.0;
        }
    }
    if (kx_RedimSDAI(&out->triangles, int(tris.size())) != 0) return 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
        out->triangles.data[t] = tris[t];
        out->triangles.data[t + 1] = orient ? tris[t + 1] : tris[t + 2];
        out->triangles.data[t + 2] = orient ? tris[t + 2] : tris[t + 1];
    }
    if (kx_RedimSDAI(&out->boundary, int(bverts.size())) != 0) return 0;
    std::copy(bverts.begin(), bverts.end(), out->boundary.data);
    return 1;
}

} // namespace

namespace kxi {

int64_t maxTrianglesWanted(int boundaryVertices) {
    return std::max<int64_t>(0, int64_t(kMaxListed / 8) - 10 - std::max(boundaryVertices, 0));
}

int64_t maxTrimSurfTriangles(int boundaryVertices, double size, double tolerance, const char **why) {
    // The vertex table of a trimmed surface's triangulation holds the
    // boundary vertices, the triangles wanted and ten more, with vertex
    // numbers below 65536.
    int64_t most = std::max<int64_t>(0, int64_t(kVertexNumbers) - 1 - 10 - std::max(boundaryVertices, 0));
    *why = "vertex numbers stay below 65536";
    // Triangles with sides shorter than the tolerance are never needed: the
    // surface's size squared holds at most so many of them.
    if (size > 0 && tolerance > 0) {
        const double r = size / tolerance, fit = r * r / 0.433;
        if (fit < double(most)) {
            most = int64_t(fit);
            *why = "smaller triangles than the tolerance are not needed";
        }
    }
    return std::min(most, maxTrianglesWanted(boundaryVertices));
}
} // namespace kxi

extern "C" {

s_SolveControl *kx_SetTriangulationProgress(s_SolveControl *control) { return kx_SetEvaluationProgress(control); }

int kx_TriangulatePlanarRegion(kx_OBJ surface, const s_Array *uv, const SDAI *loopStarts, int nWanted,
                               double L, int orient, TrimSurfTriangulation *out) {
    // No memory for the working tables of a large triangulation is a
    // failure like any other.
    try {
        return triangulateRegion(surface, uv, loopStarts, nWanted, L, orient, out);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

} // extern "C"
