// IntSnake2: the cut is contoured over the whole host surface at once (the
// implicit value tabulated on the host's grid and followed from cell to
// cell) and the piece whose end (or, for a closed piece, whose node) lies
// nearest the magnet becomes the snake, regularised by (u, v) chord length.
// Unlike the marched IntSnake it cannot lose its way along a branch, at the
// price of table points that lie on chords between exact crossings of the
// host's grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/evaluators.h"
#include "derived/contour_follower.h"
#include "derived/int_snake.h"
#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

namespace kxi::dv {

ContourFollower &contourFollower() {
    static ContourFollower follower;
    return follower;
}

namespace {

using UV = std::array<double, 2>;

// One contour line: its (u, v) nodes and whether the follower traced it
// completely (every grid node it touched trusted).
struct Piece {
    std::vector<ContourPoint> nodes;
    bool complete = true;
};

double dist2(const double a[2], const double b[2]) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

// Splits a node list into lines at each pen 0, taking the list's nodes (the
// list is emptied); flags give each line's completeness in order.
std::vector<Piece> splitLines(ContourPoint *&list, const SDAI &flags) {
    std::vector<Piece> pieces;
    ContourPoint p{};
    while (list) {
        list = kx_GetContourNode(list, &p);
        if (p.pen == 0 || pieces.empty()) {
            pieces.emplace_back();
            const int k = int(pieces.size()) - 1;
            pieces.back().complete = k >= flags.count || flags.data[k] != 0;
        }
        pieces.back().nodes.push_back(p);
    }
    return pieces;
}

// The follower leaves out the node that would repeat a closed line's first;
// a line it began inside the grid (the open ones begin and end on the
// grid's edge) gets that node back, so that the line shows itself closed.
void closeInnerLoops(std::vector<Piece> &pieces) {
    auto onEdge = [](const ContourPoint &p) {
        for (double x : p.uv)
            if (std::fabs(x) <= 1e-9 || std::fabs(x - 1) <= 1e-9) return true;
        return false;
    };
    for (Piece &piece : pieces)
        if (piece.nodes.size() > 2 && !onEdge(piece.nodes.front()) && !onEdge(piece.nodes.back()) &&
            dist2(piece.nodes.front().uv, piece.nodes.back().uv) > 1e-12) {
            ContourPoint first = piece.nodes.front();
            first.pen = 1;
            piece.nodes.push_back(first);
        }
}

// Keeps the runs of every piece that lie on a trimmed host (the pieces are
// clipped one by one); a closed piece's runs that meet at its start are
// joined. False when the clipping cannot be done.
bool clipToTrim(kx_OBJ host, std::vector<Piece> &pieces) {
    std::vector<Piece> kept;
    for (const Piece &piece : pieces) {
        ContourPoint *list = nullptr;
        for (const ContourPoint &p : piece.nodes) {
            ContourPoint *n = kx_AppendContourNode(list, &p);
            if (!n) {
                kx_FreeContourList(list);
                return false;
            }
            list = n;
        }
        SDAI tags{0, nullptr};
        kx_AppendToSDAI(&tags, piece.complete ? 1 : 0);
        int count = 0;
        if (!kxi::trimServices().clipContour ||
            !kxi::trimServices().clipContour(host, &list, &count, &tags)) {
            kx_FreeContourList(list);
            kx_RedimSDAI(&tags, 0);
            return false;
        }
        const size_t first = kept.size();
        for (Piece &run : splitLines(list, tags))
            kept.push_back(std::move(run));
        kx_RedimSDAI(&tags, 0);
        const std::vector<ContourPoint> &n = piece.nodes;
        const bool closed = n.size() > 2 && dist2(n.front().uv, n.back().uv) <= 1e-12;
        if (closed && kept.size() - first >= 2 && dist2(kept.back().nodes.back().uv, n.back().uv) <= 1e-12 &&
            dist2(kept[first].nodes.front().uv, n.front().uv) <= 1e-12) {
            // The run through the closing node goes on into the first.
            std::vector<ContourPoint> &last = kept.back().nodes;
            last.insert(last.end(), kept[first].nodes.begin() + 1, kept[first].nodes.end());
            kept[first].nodes.swap(last);
            kept[first].complete = kept[first].complete && kept.back().complete;
            kept.pop_back();
        }
    }
    pieces.swap(kept);
    return true;
}

// The follower takes a side of the host that collapses to a point (a pole)
// for part of the cut when the cut ends there: every node of that side
// lies on the cut within rounding, so the line runs on along it. In space
// the run is one point; kept, it would hold a share of the snake's
// parameter at that point. A run of nodes at one point is kept as its
// first and last node, and at an end of an open piece as the one node
// that meets the rest of the piece.
void dropPoleRuns(std::vector<ContourPoint> &nodes, double tol) {
    auto same = [tol](const ContourPoint &a, const ContourPoint &b) {
        const double d[3] = {a.xyz[0] - b.xyz[0], a.xyz[1] - b.xyz[1], a.xyz[2] - b.xyz[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= tol * tol;
    };
    if (nodes.size() < 3) return;
    const bool closed = dist2(nodes.front().uv, nodes.back().uv) <= 1e-12;
    std::vector<ContourPoint> kept;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const bool inRun =
            k > 0 && k + 1 < nodes.size() && same(nodes[k - 1], nodes[k]) && same(nodes[k], nodes[k + 1]);
        if (!inRun) kept.push_back(nodes[k]);
    }
    if (!closed) {
        while (kept.size() > 2 && same(kept[0], kept[1]))
            kept.erase(kept.begin());
        while (kept.size() > 2 && same(kept[kept.size() - 1], kept[kept.size() - 2]))
            kept.pop_back();
    }
    nodes.swap(kept);
}

// A code of the tabulation or the contour as the snake's error: 1 the host
// fails, 2 no convergence, 3 (tabulation only) no contour to read.
int cutError(kx_OBJ o, kx_OBJ host, int rc) {
    switch (rc) {
    case 1:
        return kx_ReportSupportError(o, host);
    case 2:
        return KX_ERR_PROJECTION_NO_CONVERGENCE;
    case 3:
        return KX_ERR_INTSNAKE_NO_INTERSECTION;
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

} // namespace

int contourCut(kx_OBJ o, const IntCut &c, const double uvm[2], const s_Array *params, s_Array *out) {
    const IntTrace &tr = *c.trace;
    tr.put("distance = %11.3e\n", c.level);
    const ContourFollower &follower = contourFollower();
    if (!follower.tabulate || !follower.contour) return KX_ERR_PROGRAM_MATH;
    // The host's own grid of Hermite data; a cutting surface that is not a
    // plane marks the nodes where its distance could not be trusted.
    kx::ScopedArray P, Du, Dv, F, mask(kx_ARRAY_INT);
    const bool surfaceCut = c.imp.kind == -3;
    int rc = follower.tabulate(c.host, &c.imp, 0, &P, &Du, &Dv, &F, surfaceCut ? &mask : nullptr);
    if (rc) return cutError(o, c.host, rc);
    if (surfaceCut && tr.on()) {
        tr.put("ConvergeArray zeroes:");
        const s_Array *m = mask.get();
        for (int i = m->lower[0]; m->nDim == 2 && i <= m->upper[0]; ++i)
            for (int j = m->lower[1]; j <= m->upper[1]; ++j) {
                int32_t v = 1;
                kx_GetArray(m, i, j, &v);
                if (v == 0) tr.put("%3d %3d\n", i, j);
            }
    }
    const int refine = kx_GetUseEvalTable(kx_GetObjectModel(o), 16) ? 0 : 1;
    ContourPoint *list = nullptr;
    SDAI flags{0, nullptr};
    int np = 0;
    rc = follower.contour(c.host, c.level, &c.imp, 0, &P, &Du, &Dv, &F, refine, surfaceCut ? &mask : nullptr,
                          &list, &np, &flags);
    tr.put("Contour returns err= %d;  np = %d\n", rc, np);
    std::vector<Piece> pieces = splitLines(list, flags);
    kx_FreeContourList(list);
    kx_RedimSDAI(&flags, 0);
    if (rc != 0 && rc != 3) return cutError(o, c.host, rc);
    closeInnerLoops(pieces);
    if (kx_GetObjectType(c.host) == KX_TYPE_TRIMSURF && !clipToTrim(c.host, pieces))
        return kx_ReportSupportError(o, c.host);
    if (pieces.empty()) return KX_ERR_INTSNAKE_NO_INTERSECTION;
    for (Piece &piece : pieces)
        dropPoleRuns(piece.nodes, c.tolD);
    // The piece end nearest the magnet, over the starts and ends of all
    // pieces in order (ties keep the first found).
    int best = -1;
    bool reversed = false;
    double bestD = 0;
    tr.put("%d contours\n", int(pieces.size()));
    tr.put(" end distances:\n");
    tr.put("  i  n    u      v      d\n");
    for (size_t k = 0; k < pieces.size(); ++k)
        for (int end = 0; end < 2; ++end) {
            const ContourPoint &q = end ? pieces[k].nodes.back() : pieces[k].nodes.front();
            const double d = dist2(q.uv, uvm);
            tr.put("%3d %1d %6.4f %6.4f, %6.4f\n", int(k), end, q.uv[0], q.uv[1], d);
            if (best < 0 || d < bestD) {
                best = int(k);
                bestD = d;
                reversed = end == 1;
            }
        }
    tr.put("im = %d\n", best);
    if (!pieces[size_t(best)].complete) return KX_ERR_PROJECTION_NO_CONVERGENCE;
    std::vector<UV> piece;
    for (const ContourPoint &p : pieces[size_t(best)].nodes)
        piece.push_back({p.uv[0], p.uv[1]});
    // A closed piece runs once round from its node nearest the magnet
    // (strictly nearer than its first).
    const bool closed = dist2(piece.front().data(), piece.back().data()) <= 1e-12;
    size_t jm = 0;
    if (closed) {
        for (size_t k = 1; k + 1 < piece.size(); ++k)
            if (dist2(piece[k].data(), uvm) < dist2(piece[jm].data(), uvm)) jm = k;
        if (jm > 0) {
            std::vector<UV> loop(piece.begin() + long(jm), piece.end() - 1);
            loop.insert(loop.end(), piece.begin(), piece.begin() + long(jm) + 1);
            piece.swap(loop);
        }
    }
    tr.put("lcl=%d  jm=%d\n", closed ? 1 : 0, int(jm));
    // The table of cumulative (u, v) chord length, its rows reversed when
    // the piece is used from its last node.
    std::vector<double> tab;
    double s = 0;
    tr.put("  i     u      v\n");
    for (size_t k = 0; k < piece.size(); ++k) {
        if (k > 0) s += std::hypot(piece[k][0] - piece[k - 1][0], piece[k][1] - piece[k - 1][1]);
        tab.insert(tab.end(), {s, piece[k][0], piece[k][1]});
        tr.put("%3d %7.4f %7.4f\n", int(k), piece[k][0], piece[k][1]);
    }
    tr.put(" lrev=%d\n", reversed ? 1 : 0);
    if (reversed) {
        const size_t n = piece.size();
        for (size_t k = 0; k < n / 2; ++k)
            std::swap_ranges(tab.begin() + long(3 * k), tab.begin() + long(3 * k + 3),
                             tab.begin() + long(3 * (n - 1 - k)));
    }
    kx_ResampleTable(int(piece.size()), 2, 1, tab.data(), params, out);
    tr.put("after reversal and regularize:\n");
    for (int i = params->lower[0]; i <= params->upper[0] && tr.on(); ++i)
        tr.put("%3d %7.4f %7.4f\n", i, kx::A3(out, i, 0, 1), kx::A3(out, i, 0, 2));
    return 0;
}

} // namespace kxi::dv
