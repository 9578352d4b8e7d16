// Non-uniform stretch of points along a base line: a control curve maps the
// fraction s of the line to the fraction of the curve's point at s measured
// along the line, and each point slides along the line's direction only.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/point_moves.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

KX_EXTERN_C KXAPI int kx_NonuniformStretch(kx_OBJ line, kx_OBJ curve, const SDAH *points) {
    if (!line || kx_GetObjectType(line) != KX_TYPE_LINE) return 1;
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(line, &relabel);
    if (relabel && !kx_IsRelabelIdentity(relabel, 0.0)) return 2;
    kx_OBJ ea = kxi::unrealSupport(line, 1), eb = kxi::unrealSupport(line, 2);
    double A[3], B[3];
    if (!ea || !eb || !kx_EvalPoint(ea, A) || !kx_EvalPoint(eb, B)) return 3;
    double u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const double L = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A line whose ends coincide within their rounding (1e-12 of their
    // coordinates) has no direction to stretch along, in any unit.
    double reach = 0;
    for (int k = 0; k < 3; ++k)
        reach = std::max({reach, std::fabs(A[k]), std::fabs(B[k])});
    if (!(L > 1e-12 * reach)) return 3;
    for (double &c : u)
        c /= L;
    if (!curve || !kx_ForceValidTable(curve)) return 4;

    struct Move {
        kx_OBJ obj;
        double pos[3];
    };
    std::vector<Move> moves;
    const int n = points ? points->count : 0;
    for (int i = 0; i < n; ++i) {
        kx_OBJ p = points->data[i];
        if (!p) continue;
        const int type = kx_GetObjectType(p);
        if (type != KX_TYPE_ABSPOINT && type != KX_TYPE_RELPOINT) continue;
        double X[3], C[3];
        if (!kx_EvalPoint(p, X)) continue;
        const double s = (u[0] * (X[0] - A[0]) + u[1] * (X[1] - A[1]) + u[2] * (X[2] - A[2])) / L;
        if (!kx_CurvePt(curve, s, C)) continue;
        const double sc = (u[0] * (C[0] - A[0]) + u[1] * (C[1] - A[1]) + u[2] * (C[2] - A[2])) / L;
        Move m{p, {}};
        for (int j = 0; j < 3; ++j)
            m.pos[j] = X[j] + (sc - s) * L * u[j];
        moves.push_back(m);
    }
    if (moves.empty()) return 5;

    // Every new place is known before any point changes; a RelPoint whose
    // base moves too is placed from its base's new place.
    std::vector<double> reals;
    for (const Move &m : moves) {
        double r[3] = {m.pos[0], m.pos[1], m.pos[2]};
        if (kx_GetObjectType(m.obj) == KX_TYPE_RELPOINT) {
            kx_OBJ base = kxi::unrealSupport(m.obj, 0);
            double bp[3] = {0, 0, 0};
            bool found = false;
            for (const Move &o : moves)
                if (o.obj == base) {
                    for (int j = 0; j < 3; ++j)
                        bp[j] = o.pos[j];
                    found = true;
                }
            if (!found && base && base != kx_DEFAULTOBJECT && !kx_EvalPoint(base, bp)) {
                reals.insert(reals.end(), {NAN, NAN, NAN});
                continue;
            }
            for (int j = 0; j < 3; ++j)
                r[j] -= bp[j];
        }
        reals.insert(reals.end(), r, r + 3);
    }
    for (size_t k = 0; k < moves.size(); ++k) {
        if (std::isnan(reals[3 * k])) continue;
        for (int j = 0; j < 3; ++j)
            kx_SetObjectReal(moves[k].obj, j, reals[3 * k + static_cast<size_t>(j)]);
    }
    return 0;
}
