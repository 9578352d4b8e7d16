// Polyline approximation of a curve from its cached Hermite spline, and the
// conversions between world points and scaled frames.
#include <cmath>
#include <cstdlib>

#include "derived/derived_evaluators.h"
#include "kxkernel/derived.h"
#include "kxkernel/evaluation.h"

using namespace kxi;

extern "C" {

KXPolylineNode *kx_NewPolylineNode(KXPolylineNode *previous, const double record[9]) {
    auto *node = static_cast<KXPolylineNode *>(std::malloc(sizeof(KXPolylineNode)));
    if (!node) return nullptr;
    node->next = nullptr;
    for (int i = 0; i < 9; ++i)
        node->record[i] = record[i];
    if (previous) {
        node->next = previous->next;
        previous->next = node;
    }
    return node;
}

void kx_FreePolylineNodes(KXPolylineNode *first) {
    while (first) {
        KXPolylineNode *next = first->next;
        std::free(first);
        first = next;
    }
}

int kx_PolyLineApprox(kx_OBJ curve, int mode, double, double, double, s_Array *out) {
    // Only mode 0 (the table's own points) is defined.
    if (mode != 0 || !out) return 0;
    KArray params, values;
    const int ok = kx_GetCurveSnakeHermiteTable(curve, 0.0, 1.0, 0, 0, &params, &values);
    if (!ok) return 0;
    KXPolylineNode *first = nullptr, *last = nullptr;
    int m = 0;
    bool failed = false;
    for (int i = params.a.lower[0]; i <= params.a.upper[0]; ++i) {
        const double t = kx::A1(&params, i);
        // The second side of a break repeats its parameter: one point.
        if (last && !(t > last->record[0])) continue;
        const double rec[9] = {
            t, kx::A3(&values, i, 0, 1), kx::A3(&values, i, 0, 2), kx::A3(&values, i, 0, 3), 0, 0, 0, 0, 0};
        KXPolylineNode *node = kx_NewPolylineNode(last, rec);
        if (!node) {
            failed = true;
            break;
        }
        if (!first) first = node;
        last = node;
        ++m;
    }
    if (!failed && m > 0 && kx_Redim(out, 2, 0, m - 1, 1, 3) == 0) {
        int j = 0;
        for (KXPolylineNode *n = first; n; n = n->next, ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A2(out, j, c) = n->record[c];
    } else {
        failed = true;
    }
    kx_FreePolylineNodes(first);
    return failed ? 0 : ok;
}

int kx_PointToScaledFrame(const double origin[3], const double axes[9], const double scales[3],
                          const double point[3], double coords[3]) {
    const double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    // A zero scale and a point on the plane of that axis are judged against
    // the size of the numbers (the frame's place, its scales and the point):
    // an absolute 1e-12 took a point one rounding off the plane for off in
    // millimetres and on in metres. A relative 1e-12 of that size (a frame
    // at the origin with scales of one keeps its 1e-12).
    double size = 0.0;
    for (int k = 0; k < 3; ++k)
        for (double v : {scales[k], origin[k], point[k]})
            size = std::fmax(size, std::fabs(v));
    const double tol = 1e-12 * size;
    for (int k = 0; k < 3; ++k) {
        const double p = d[0] * axes[3 * k] + d[1] * axes[3 * k + 1] + d[2] * axes[3 * k + 2];
        if (!(std::fabs(scales[k]) > tol)) {
            if (std::fabs(p) > tol) return 0;
            coords[k] = 0.0;
        } else {
            coords[k] = p / scales[k];
        }
    }
    return 1;
}

void kx_ScaledFrameToPoint(const double origin[3], const double axes[9], const double scales[3],
                           const double coords[3], double point[3]) {
    for (int c = 0; c < 3; ++c) {
        point[c] = origin[c];
        for (int k = 0; k < 3; ++k)
            point[c] += coords[k] * scales[k] * axes[3 * k + c];
    }
}

} // extern "C"
