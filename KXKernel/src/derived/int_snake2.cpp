// IntSnake2: the cut is contoured over the whole host surface at once and
// the piece whose end (or, for a closed piece, whose node) lies nearest the
// magnet becomes the snake, regularised by (u, v) chord length. Unlike the
// marched IntSnake it cannot lose its way along a branch, at the price of
// table points that lie on chords between exact crossings of the grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/evaluators.h"
#include "derived/contours_internal.h"
#include "derived/int_snake.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"

namespace kxi::dv {

namespace {

using UV = std::array<double, 2>;
using Pieces = std::vector<std::vector<UV>>;

// Keeps the runs of every piece that lie on a trimmed host, each run cut at
// the trim boundary where it leaves or enters; a closed piece's runs that
// meet at its start are joined.
void clipToTrim(kx_OBJ host, double tol, Pieces &pieces) {
    Pieces kept;
    for (const std::vector<UV> &piece : pieces) {
        const size_t first = kept.size();
        std::vector<UV> run;
        bool prevIn = false;
        for (size_t k = 0; k < piece.size(); ++k) {
            const int cls = kxi::trimServices().classifyPoint(host, piece[k].data(), tol, nullptr);
            const bool in = cls != 2; // inside, on the boundary, or no boundary to test
            if (k > 0 && in != prevIn) {
                double f = 0, uv[2], P[3];
                if (kxi::trimServices().intersectSegment(host, piece[k - 1].data(), piece[k].data(), 0, &f,
                                                         uv, P) > 0)
                    run.push_back({uv[0], uv[1]});
            }
            if (in) {
                run.push_back(piece[k]);
            } else if (!run.empty()) {
                kept.push_back(run);
                run.clear();
            }
            prevIn = in;
        }
        if (!run.empty()) kept.push_back(run);
        const bool closed = piece.size() > 2 && piece.front() == piece.back();
        if (closed && kept.size() - first >= 2 && kept.back().back() == piece.back() &&
            kept[first].front() == piece.front()) {
            // The run through the closing node continues into the first.
            std::vector<UV> &last = kept.back();
            last.insert(last.end(), kept[first].begin() + 1, kept[first].end());
            kept[first].swap(last);
            kept.pop_back();
        }
    }
    pieces.swap(kept);
}

} // namespace

int contourCut(kx_OBJ o, const IntCut &c, const double uvm[2], const s_Array *params, s_Array *out) {
    (void)o;
    int nu = 0, nv = 0;
    if (!kx_GetSurfaceTable(c.host, &nu, &nv)) return kx_ReportSupportError(c.host, c.host);
    // Twice the host's table divisions or the snake's own, whichever is
    // more, so that the chords between exact crossings stay short.
    const int n = params->upper[0] - params->lower[0] - 2;
    nu = std::clamp(2 * std::max(nu, n), 8, 512);
    nv = std::clamp(2 * std::max(nv, n), 8, 512);
    Pieces pieces;
    const IntTrace &tr = *c.trace;
    tr.put("distance = %11.3e\n", c.level);
    const int rc = followImplicitCut(c.host, c.imp, c.level, nu, nv, pieces);
    if (tr.on()) {
        size_t np = 0;
        for (const auto &p : pieces)
            np += p.size();
        tr.put("Contour returns err= %d;  np = %d\n", rc, int(np));
    }
    switch (rc) {
    case 0:
        break;
    case 1:
        return kx_ReportSupportError(c.host, c.host);
    default:
        return KX_ERR_PROJECTION_NO_CONVERGENCE;
    }
    if (kx_GetObjectType(c.host) == KX_TYPE_TRIMSURF) clipToTrim(c.host, c.tolD, pieces);
    auto d2 = [&](const UV &p) {
        return (p[0] - uvm[0]) * (p[0] - uvm[0]) + (p[1] - uvm[1]) * (p[1] - uvm[1]);
    };
    // The piece end nearest the magnet (ties keep the first found).
    int best = -1;
    bool reversed = false;
    double bestD = 0;
    tr.put("%d contours\n", int(pieces.size()));
    tr.put(" end distances:\n");
    tr.put("  i  n    u      v      d\n");
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].size() < 2) continue;
        for (int end = 0; end < 2; ++end) {
            const UV &q = end ? pieces[k].back() : pieces[k].front();
            const double d = d2(q);
            tr.put("%3d %1d %6.4f %6.4f, %6.4f\n", int(k), end, q[0], q[1], d);
            if (best < 0 || d < bestD) {
                best = int(k);
                bestD = d;
                reversed = end == 1;
            }
        }
    }
    if (best < 0) return KX_ERR_INTSNAKE_NO_INTERSECTION;
    tr.put("im = %d\n", best);
    std::vector<UV> piece = pieces[size_t(best)];
    const std::array<double, 2> &a = piece.front(), &b = piece.back();
    if ((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) <= 1e-12) {
        // A closed piece runs once round from its node nearest the magnet.
        size_t j = 0;
        for (size_t k = 1; k + 1 < piece.size(); ++k)
            if (d2(piece[k]) < d2(piece[j])) j = k;
        tr.put("lcl=%d  jm=%d\n", 1, int(j));
        if (j > 0) {
            std::vector<UV> loop(piece.begin() + long(j), piece.end() - 1);
            loop.insert(loop.end(), piece.begin(), piece.begin() + long(j) + 1);
            piece.swap(loop);
        }
    } else if (reversed) {
        std::reverse(piece.begin(), piece.end());
    }
    tr.put(" lrev=%d\n", reversed ? 1 : 0);
    tr.put("  i     u      v\n");
    for (size_t k = 0; k < piece.size() && tr.on(); ++k)
        tr.put("%3d %7.4f %7.4f\n", int(k), piece[k][0], piece[k][1]);
    // Regularise by (u, v) chord length.
    std::vector<double> tab;
    double s = 0;
    for (size_t k = 0; k < piece.size(); ++k) {
        if (k > 0) s += std::hypot(piece[k][0] - piece[k - 1][0], piece[k][1] - piece[k - 1][1]);
        tab.insert(tab.end(), {s, piece[k][0], piece[k][1]});
    }
    kx_ResampleTable(int(piece.size()), 2, 1, tab.data(), params, out);
    tr.put("after reversal and regularize:\n");
    for (int i = params->lower[0]; i <= params->upper[0] && tr.on(); ++i)
        tr.put("%3d %7.4f %7.4f\n", i, kx::A3(out, i, 0, 1), kx::A3(out, i, 0, 2));
    return 0;
}

} // namespace kxi::dv
