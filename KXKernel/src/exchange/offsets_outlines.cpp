// Station outlines: the loose pieces of one station (contour lines of
// several surfaces, their symmetry images, deck and bottom lines) are
// snapped, merged, intersected and split into a planar graph, and the outer
// boundary of each separate region is traced by always taking the leftmost
// turn, starting from the lowest end.
#include <algorithm>
#include <cmath>

#include "exchange/offsets_internal.h"

namespace kxi::offsets {

namespace {

// Turns the loose lines of one station into closed loops of node indices. Graph works in place on
// the caller's nodes and pieces; pieces are joined only by holding the same index, so nodes are
// marked dead or appended but not erased. Node.state is a live flag until degrees() turns it into
// a count, which splitAtJunctions reads. crossings appends nodes that no piece uses until
// insertOnSegments threads them in, and a second cleanUp merges them with close neighbours. The
// walk in traceStationOutlines then has to choose its way only at piece ends.
constexpr double kPi = 3.14159265358979323846;

// The callers pass a difference of two atan2 results, so one correction is enough. The result is
// above -pi and at most pi: 1.5 pi becomes -0.5 pi, and -pi itself becomes pi.
double wrapAngle(double a) {
    if (a <= -kPi)
        a += 2 * kPi;
    else if (a > kPi)
        a -= 2 * kPi;
    return a;
}

struct Graph {
    double g;
    double onSegment;
    std::vector<Node> &nodes;
    std::vector<Piece> &pieces;

    // Close nodes become one; a point and its own mirror image only when
    // much closer.
    void mergeClose() {
        // With g = 0.01 this is 0.0001, so mirror points at y = 0.004 and y = -0.004 stay apart
        // although only 0.008 lies between them. Merging them would close up a narrow section.
        const double mirrorTol = double(float(g * 0.01));
        for (size_t r = 0; r < nodes.size(); ++r) {
            if (!nodes[r].state) continue;
            for (size_t s = r + 1; s < nodes.size(); ++s) {
                if (!nodes[s].state) continue;
                Node &R = nodes[r], &S = nodes[s];
                const double tol = (S.z == R.z && S.y == -R.y) ? mirrorTol : g;
                // The tests are strict and made on each axis, so a gap of zero merges nothing, not
                // even coincident nodes.
                if (!(std::fabs(S.y - R.y) < tol && std::fabs(S.z - R.z) < tol)) continue;
                // The pieces are moved to the surviving index before S dies, so none is left
                // pointing at a dead node.
                for (Piece &p : pieces)
                    std::replace(p.begin(), p.end(), int(s), int(r));
                if (S.knuckle) R.knuckle = 1;
                S.state = 0;
                // A centre-plane position wins over the survivor's own, and later nodes are
                // compared with the moved R.
                if (S.y == 0) {
                    R.y = S.y;
                    R.z = S.z;
                }
            }
        }
    }
    void removeRepeats() {
        for (Piece &p : pieces) {
            Piece q;
            for (int n : p) {
                // Positions are compared, not indices, so two different nodes at one place also
                // collapse and no zero-length segment remains.
                if (!q.empty() && nodes[size_t(q.back())].y == nodes[size_t(n)].y &&
                    nodes[size_t(q.back())].z == nodes[size_t(n)].z) {
                    if (nodes[size_t(n)].knuckle) nodes[size_t(q.back())].knuckle = 1;
                    continue;
                }
                q.push_back(n);
            }
            p.swap(q);
        }
    }
    bool usedElsewhere(int node, size_t except) const {
        for (size_t k = 0; k < pieces.size(); ++k)
            if (k != except && std::find(pieces[k].begin(), pieces[k].end(), node) != pieces[k].end())
                return true;
        return false;
    }
    void removeStrays() {
        // k stays put after an erase because the next piece moves into its place. The last piece
        // is kept even when empty.
        for (size_t k = 0; k < pieces.size() && pieces.size() > 1;) {
            const Piece &p = pieces[k];
            if (p.empty() || (p.size() == 1 && usedElsewhere(p[0], k)))
                pieces.erase(pieces.begin() + long(k));
            else
                ++k;
        }
    }
    // Pieces match in either direction: {3, 7, 9} equals {9, 7, 3}. A line left in twice would
    // give its inner nodes degree 4 and be split at each of them.
    void removeDuplicates() {
        for (size_t k = 1; k < pieces.size() && pieces.size() > 1;) {
            bool dup = false;
            for (size_t j = 0; j < k && !dup; ++j) {
                if (pieces[j].size() != pieces[k].size()) continue;
                dup = pieces[j] == pieces[k] ||
                      std::equal(pieces[j].begin(), pieces[j].end(), pieces[k].rbegin());
            }
            if (dup)
                pieces.erase(pieces.begin() + long(k));
            else
                ++k;
        }
    }
    void cleanUp() {
        mergeClose();
        removeRepeats();
        removeStrays();
        removeDuplicates();
    }

    // New junction nodes where segments cross or nearly reach each other.
    void crossings() {
        const double reach = 1.2 * g;
        // Collected apart because A1 to B2 refer into nodes, and growing that vector could
        // invalidate them.
        std::vector<Node> made;
        // Within one piece b starts at a + 2, since neighbouring segments already share a node.
        for (size_t pa = 0; pa < pieces.size(); ++pa)
            for (size_t a = 0; a + 1 < pieces[pa].size(); ++a)
                for (size_t pb = pa; pb < pieces.size(); ++pb)
                    for (size_t b = (pb == pa ? a + 2 : 0); b + 1 < pieces[pb].size(); ++b) {
                        const Node &A1 = nodes[size_t(pieces[pa][a])], &A2 = nodes[size_t(pieces[pa][a + 1])];
                        const Node &B1 = nodes[size_t(pieces[pb][b])], &B2 = nodes[size_t(pieces[pb][b + 1])];
                        if (std::min(A1.y, A2.y) - std::max(B1.y, B2.y) > reach ||
                            std::min(B1.y, B2.y) - std::max(A1.y, A2.y) > reach ||
                            std::min(A1.z, A2.z) - std::max(B1.z, B2.z) > reach ||
                            std::min(B1.z, B2.z) - std::max(A1.z, A2.z) > reach)
                            continue;
                        const double ay = A2.y - A1.y, az = A2.z - A1.z, by = B2.y - B1.y, bz = B2.z - B1.z;
                        const double det = -ay * bz + az * by;
                        // Parallel segments have no single crossing; where they overlap,
                        // insertOnSegments puts the nodes of one into the other.
                        if (det == 0) continue;
                        const double cy = B1.y - A1.y, cz = B1.z - A1.z;
                        const double q = (-cy * bz + cz * by) / det, r = (ay * cz - az * cy) / det;
                        const double la = std::hypot(ay, az), lb = std::hypot(by, bz);
                        // Only the outer ends of a piece may reach beyond themselves. With g =
                        // 0.01 the reach is 0.012, so a first segment 0.5 long accepts q above
                        // -0.024.
                        const double qlo = (a == 0 && la > 0) ? -reach / la : 0.0;
                        const double qhi = (a + 2 == pieces[pa].size() && la > 0) ? 1 + reach / la : 1.0;
                        const double rlo = (b == 0 && lb > 0) ? -reach / lb : 0.0;
                        const double rhi = (b + 2 == pieces[pb].size() && lb > 0) ? 1 + reach / lb : 1.0;
                        // At least one segment must be met strictly between its ends; two ends
                        // that merely lie close are left to mergeClose.
                        const bool cross =
                            (q > 0 && q < 1 && r > rlo && r < rhi) || (q > qlo && q < qhi && r > 0 && r < 1);
                        if (cross) made.push_back({1, A1.y + q * ay, A1.z + q * az, 1});
                    }
        nodes.insert(nodes.end(), made.begin(), made.end());
    }

    // Live nodes lying on a segment are put into it.
    void insertOnSegments() {
        for (Piece &p : pieces) {
            Piece q;
            for (size_t k = 0; k < p.size(); ++k) {
                q.push_back(p[k]);
                if (k + 1 == p.size() || p[k] == p[k + 1]) continue;
                const Node &R = nodes[size_t(p[k])], &S = nodes[size_t(p[k + 1])];
                const double dy = S.y - R.y, dz = S.z - R.z, l2 = dy * dy + dz * dz;
                if (!(l2 > 0)) continue;
                std::vector<std::pair<double, int>> on;
                for (size_t n = 0; n < nodes.size(); ++n) {
                    if (!nodes[n].state || int(n) == p[k] || int(n) == p[k + 1]) continue;
                    const double py = nodes[n].y - R.y, pz = nodes[n].z - R.z;
                    // t is the place along the segment and dist the distance from its line. From
                    // (0, 0) to (0, 2), a node at (0.00005, 0.5) has t = 0.25 and dist 0.00005,
                    // which the default onSegment accepts.
                    const double t = (py * dy + pz * dz) / l2;
                    const double dist = std::fabs(py * dz - pz * dy) / std::sqrt(l2);
                    if (dist < onSegment && t > 0 && t < 1) on.emplace_back(t, int(n));
                }
                // The nodes were found in index order; the piece must run through them in order of
                // t.
                std::stable_sort(on.begin(), on.end(),
                                 [](const auto &x, const auto &y) { return x.first < y.first; });
                for (const auto &o : on)
                    q.push_back(o.second);
            }
            p.swap(q);
        }
    }

    // An end counts 1 and an inner node 2, so a closed piece gives its joint 1 + 1 = 2. Nodes in
    // no piece drop to 0 and count as dead from here on.
    void degrees() {
        for (Node &n : nodes)
            n.state = 0;
        for (const Piece &p : pieces)
            for (size_t k = 0; k < p.size(); ++k)
                nodes[size_t(p[k])].state += (k == 0 || k + 1 == p.size()) ? 1 : 2;
    }

    // The junction goes into both parts: {1, 2, 3, 4} split at 3 gives {1, 2, 3} and {3, 4}. The
    // tail is appended, so the outer loop reaches it later and splits it further.
    void splitAtJunctions() {
        for (size_t k = 0; k < pieces.size(); ++k)
            for (size_t i = 1; i + 1 < pieces[k].size(); ++i)
                if (nodes[size_t(pieces[k][i])].state >= 3) {
                    Piece tail(pieces[k].begin() + long(i), pieces[k].end());
                    pieces[k].resize(i + 1);
                    pieces.push_back(std::move(tail));
                    break;
                }
    }
};

// Winding test of a point against a closed outline.
bool inside(const std::vector<Node> &nodes, const Piece &outline, double y, double z) {
    // The angles seen from the point add up to about a full turn either way when it is inside, and
    // to about 0 when outside.
    double sum = 0;
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k) {
        const Node &a = nodes[size_t(outline[k])], &b = nodes[size_t(outline[(k + 1) % n])];
        sum += wrapAngle(std::atan2(b.y - y, b.z - z) - std::atan2(a.y - y, a.z - z));
    }
    return long(std::fabs(sum) / (2 * kPi) + 0.5) != 0;
}

} // namespace

// The resulting outlines index into nodes, which may have grown by the new junctions.
int traceStationOutlines(double gap, std::vector<Node> &nodes, std::vector<Piece> &pieces, double onSegment) {
    Graph G{gap, onSegment, nodes, pieces};
    // Ends near the centre plane are set to exactly 0 first, because mergeClose tests for y == 0.
    for (const Piece &p : pieces)
        for (int end : {0, 1}) {
            if (p.empty()) continue;
            Node &n = nodes[size_t(end ? p.back() : p.front())];
            if (std::fabs(n.y) < gap) n.y = 0;
        }
    G.cleanUp();
    G.crossings();
    G.insertOnSegments();
    G.cleanUp();
    G.degrees();
    G.splitAtJunctions();
    G.removeStrays();
    G.removeDuplicates();
    G.degrees();

    // The reference point lies far below the lowest node.
    int lowest = -1;
    for (size_t n = 0; n < nodes.size(); ++n)
        if (nodes[n].state && (lowest < 0 || nodes[n].z < nodes[size_t(lowest)].z)) lowest = int(n);
    if (lowest < 0) {
        pieces.clear();
        return 0;
    }
    // From so far below, height decides almost alone: an end 10 off the centre plane is only about
    // 0.05 farther away than one on it at the lowest height.
    const Node ref{0, 0.0, nodes[size_t(lowest)].z - 1000.0, 0};

    // Bit 1 means left from the front, bit 2 left from the back; 3 closes the piece to further
    // walking.
    std::vector<int> usage(pieces.size(), 0);
    std::vector<Piece> outlines;
    for (;;) {
        // a. The free end nearest the reference point.
        int start = -1;
        double best = 0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (usage[k] != 0 || pieces[k].empty()) continue;
            for (int e : {pieces[k].front(), pieces[k].back()}) {
                const double d = std::hypot(nodes[size_t(e)].y - ref.y, nodes[size_t(e)].z - ref.z);
                if (start < 0 || d < best) {
                    start = e;
                    best = d;
                }
            }
        }
        if (start < 0) break;
        Piece outline;
        std::vector<size_t> walked;
        int W = start;
        double Vy = ref.y, Vz = ref.z;
        long current = -1;
        int arrivedBit = 0;
        bool single = false;
        for (size_t guard = 0; guard < 4 * pieces.size() + 8; ++guard) {
            const Node &w = nodes[size_t(W)];
            const double in = std::atan2(w.y - Vy, w.z - Vz);
            long choice = -1;
            int leaveBit = 0;
            double bestTurn = 0;
            for (size_t k = 0; k < pieces.size() && !single; ++k) {
                if (long(k) == current || usage[k] == 3) continue;
                const Piece &p = pieces[k];
                if (p.size() == 1) {
                    if (p[0] == W) {
                        choice = long(k);
                        leaveBit = 1;
                        single = true;
                    }
                    continue;
                }
                for (int bit : {1, 2}) {
                    const int endNode = bit == 1 ? p.front() : p.back();
                    if (endNode != W || (usage[k] & bit)) continue;
                    const Node &nb = nodes[size_t(bit == 1 ? p[1] : p[p.size() - 2])];
                    // Arriving straight up, a piece towards +y turns by pi/2 and one towards -y by
                    // -pi/2, so the +y one is taken.
                    const double turn = wrapAngle(std::atan2(nb.y - w.y, nb.z - w.z) - in);
                    if (choice < 0 || turn > bestTurn) {
                        choice = long(k);
                        leaveBit = bit;
                        bestTurn = turn;
                    }
                }
            }
            // At a dead end the walk goes back along the piece it came by. A lone open line {5, 8,
            // 9} thus gives the outline 5, 8, 9, 8.
            if (choice < 0) {
                if (current < 0 || usage[size_t(current)] == 3) break;
                choice = current;
                leaveBit = arrivedBit == 1 ? 2 : 1;
            }
            usage[size_t(choice)] |= leaveBit;
            walked.push_back(size_t(choice));
            const Piece &p = pieces[size_t(choice)];
            if (p.size() == 1) {
                outline.push_back(p[0]);
                break;
            }
            Piece run = p;
            if (leaveBit == 2) std::reverse(run.begin(), run.end());
            // The last node is left out because the next run begins with it, or because it is the
            // start again.
            outline.insert(outline.end(), run.begin(), run.end() - 1);
            W = run.back();
            Vy = nodes[size_t(run[run.size() - 2])].y;
            Vz = nodes[size_t(run[run.size() - 2])].z;
            current = choice;
            arrivedBit = leaveBit;
            if (W == start) break;
        }
        // Pieces walked one way only are closed too, so they cannot start another outline.
        for (size_t k : walked)
            usage[k] = 3;
        // Pieces lying inside the outline are discarded.
        if (outline.size() > 2)
            for (size_t k = 0; k < pieces.size(); ++k) {
                if (usage[k] != 0) continue;
                // Nodes of the outline itself are not tested, as the angle sum has no clear
                // meaning there.
                for (int n : pieces[k])
                    if (std::find(outline.begin(), outline.end(), n) == outline.end() &&
                        inside(nodes, outline, nodes[size_t(n)].y, nodes[size_t(n)].z)) {
                        usage[k] = 3;
                        break;
                    }
            }
        // Unless its pieces are closed, the same start would be picked again without end.
        if (walked.empty()) {
            // A start that no piece leaves from (nothing walkable): drop it.
            for (size_t k = 0; k < pieces.size(); ++k)
                if (usage[k] == 0 && !pieces[k].empty() &&
                    (pieces[k].front() == start || pieces[k].back() == start))
                    usage[k] = 3;
            continue;
        }
        outlines.push_back(std::move(outline));
    }
    pieces = std::move(outlines);
    return int(pieces.size());
}

} // namespace kxi::offsets
