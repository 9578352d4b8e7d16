// Smoothing of selected inner control points of a spline curve or snake:
// each moves towards the chord of its two neighbours, at the chord-length
// fraction, by a ratio of the way (ratio 2 puts it on the chord).
#include <cmath>
#include <vector>

#include "analysis/point_moves.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

// Moves selected inner control points of one curve: entry 0 of the selection is the curve, and the
// points to move must be in the selection too. Candidates are gathered from the curve's supports,
// their targets are computed from one snapshot of the control points, and only then are the points
// written, so no move influences another's target. The return is 0 on success, 1 for an unusable
// selection or type, 2 when the table or control points cannot be had, and 3 when there is no
// candidate.
KX_EXTERN_C KXAPI int kx_SmoothSplineCurve(const SDAH *selection, double ratio) {
    if (!selection || selection->count < 1 || !selection->data[0]) return 1;
    kx_OBJ curve = selection->data[0];
    const int type = kx_GetObjectType(curve);
    int dims = 3, first = 1;
    switch (type) {
    case KX_TYPE_BCURVE:
    case KX_TYPE_CCURVE:
    case KX_TYPE_MCURVE:
    case KX_TYPE_XCURVE:
        break;
    case KX_TYPE_NURBCURVE:
        first = 2;
        break;
    case KX_TYPE_BSNAKE:
    case KX_TYPE_CSNAKE:
        dims = 2;
        break;
    case KX_TYPE_NURBSNAKE:
        dims = 2;
        first = 2;
        break;
    default:
        return 1;
    }
    if (!kx_ForceValidTable(curve)) return 2;

    struct Candidate {
        kx_OBJ obj;
        int k; // control-point number, 1 for the first
    };
    std::vector<Candidate> cands;
    const int count = kx_NUnrealSupports(curve);
    for (int s = first + 1; s <= count - 2; ++s) {
        kx_OBJ p = kxi::unrealSupport(curve, s);
        if (!p || p == kx_DEFAULTOBJECT || kx_LookUpSDAH(p, selection) < 0) continue;
        if (kx_GetObjectType(p) != KX_TYPE_ABSPOINT) continue;
        // first is the support number of control point 1: support 2 with first = 1 and support 3
        // with first = 2 are both control point 2.
        cands.push_back({p, s - first + 1});
    }
    if (cands.empty()) return 3;

    kx::ScopedArray P;
    int n = 0;
    if (kx_GetControlPoints(curve, &n, P.get(), nullptr) != 0) return 2;
    auto at = [&](int i, int c) { return kx::A2(P.get(), i, c); };
    auto chord = [&](int i) {
        double s = 0.0;
        for (int c = 1; c <= dims; ++c)
            s += (at(i + 1, c) - at(i, c)) * (at(i + 1, c) - at(i, c));
        return std::sqrt(s);
    };
    std::vector<std::vector<double>> targets;
    for (const Candidate &c : cands) {
        std::vector<double> next(static_cast<size_t>(dims), 0.0);
        if (c.k < 2 || c.k > n - 1) {
            // An empty entry keeps targets in step with cands and marks a point without two
            // neighbours, which stays put.
            targets.emplace_back();
            continue;
        }
        const double a = chord(c.k - 1), b = chord(c.k);
        // The target lies a / (a + b) of the way from the previous to the next point: a = 1 and b
        // = 3 give w = 0.75, a quarter of the way. Coinciding points use the middle.
        const double w = a + b > 0.0 ? b / (a + b) : 0.5;
        for (int j = 1; j <= dims; ++j) {
            const double target = (1.0 - w) * at(c.k + 1, j) + w * at(c.k - 1, j);
            next[static_cast<size_t>(j - 1)] = at(c.k, j) + ratio * 0.5 * (target - at(c.k, j));
        }
        targets.push_back(std::move(next));
    }
    for (size_t i = 0; i < cands.size(); ++i) {
        if (targets[i].empty()) continue;
        for (int j = 0; j < dims; ++j)
            kx_SetObjectReal(cands[i].obj, j, targets[i][static_cast<size_t>(j)]);
        kx_InvalidateObjectAndDependencies(cands[i].obj);
    }
    return 0;
}
