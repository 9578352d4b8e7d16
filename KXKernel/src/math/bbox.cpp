// Axis-aligned bounding boxes in 3-D and 2-D.
#include "kxkernel/bbox.h"

#include <cmath>
#include <cstring>

namespace {

// Grows, measures and combines boxes whose valid flag tells whether they hold anything. An empty
// box is inverted, its minimum at the largest double and its maximum at the negative of that, so
// the first point replaces both bounds without a special case. Union skips an invalid box, while
// intersection and the distances between boxes need two valid ones. The corner and point-distance
// functions do not look at the flag, so their callers must pass a filled box.
const double kBig = 1.7976931348623157e308;

} // namespace

extern "C" {

void kx_InitBBox(BBox *box) {
    for (int k = 0; k < 3; ++k) {
        box->min[k] = kBig;
        box->max[k] = -kBig;
    }
    box->valid = 0;
}

void kx_Init2DBBox(BBox2D *box) {
    for (int k = 0; k < 2; ++k) {
        box->min[k] = kBig;
        box->max[k] = -kBig;
    }
    box->valid = 0;
}

void kx_UpdateBBoxFromPoint(BBox *box, const double *p) {
    // Bounds left in an invalid box are discarded here, so clearing the flag is enough to start a
    // box afresh.
    if (!box->valid) kx_InitBBox(box);
    for (int k = 0; k < 3; ++k) {
        if (p[k] < box->min[k]) box->min[k] = p[k];
        if (p[k] > box->max[k]) box->max[k] = p[k];
    }
    box->valid = 1;
}

void kx_Update2DBBoxFromPoint(BBox2D *box, const double *p) {
    if (!box->valid) kx_Init2DBBox(box);
    for (int k = 0; k < 2; ++k) {
        if (p[k] < box->min[k]) box->min[k] = p[k];
        if (p[k] > box->max[k]) box->max[k] = p[k];
    }
    box->valid = 1;
}

double kx_GetBBoxSize(const BBox *box) {
    if (!box->valid) return 0.0;
    // The size is the mean edge length, not the diagonal: a 2 by 4 by 6 box has size 4.
    return ((box->max[0] - box->min[0]) + (box->max[1] - box->min[1]) + (box->max[2] - box->min[2])) / 3.0;
}

double kx_Get2DBBoxSize(const BBox2D *box) {
    if (!box->valid) return 0.0;
    return ((box->max[0] - box->min[0]) + (box->max[1] - box->min[1])) / 2.0;
}

void kx_GetBBoxCorners(const BBox *box, double *c) {
    // Each layer goes round the rectangle, so consecutive corners share an edge. The lower layer
    // fills corners 0 to 3 and the upper one 4 to 7, each above its partner; c must hold 24
    // doubles.
    static const int pick[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int layer = 0; layer < 2; ++layer)
        for (int q = 0; q < 4; ++q) {
            double *p = c + 3 * (4 * layer + q);
            p[0] = pick[q][0] ? box->max[0] : box->min[0];
            p[1] = pick[q][1] ? box->max[1] : box->min[1];
            p[2] = layer ? box->max[2] : box->min[2];
        }
}

int kx_UniteBBoxes(const BBox *a, const BBox *b, BBox *out) {
    // Bit 0 stands for a and bit 1 for b, so 3 means that both are valid.
    const int k = (a->valid ? 1 : 0) + 2 * (b->valid ? 1 : 0);
    // Starting from the output's own content keeps its bounds when both inputs are invalid.
    // Working on a copy also lets out be the same box as a or b.
    BBox r = *out;
    switch (k) {
    case 0: r.valid = 0; break;
    case 1: r = *a; break;
    case 2: r = *b; break;
    default:
        for (int i = 0; i < 3; ++i) {
            r.min[i] = std::fmin(a->min[i], b->min[i]);
            r.max[i] = std::fmax(a->max[i], b->max[i]);
        }
        break;
    }
    r.valid = k > 0 ? 1 : 0;
    *out = r;
    return out->valid;
}

int kx_IntersectBBoxes(const BBox *a, const BBox *b, double tol, BBox *out) {
    BBox r;
    r.valid = (a->valid && b->valid) ? 1 : 0;
    if (!r.valid) {
        out->valid = 0;
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        double lo = std::fmax(a->min[i], b->min[i]);
        double hi = std::fmin(a->max[i], b->max[i]);
        if (hi - lo < 0.0) {
            // Each box may give way by tol, so a gap of up to twice that is closed. With a ending
            // at 1, b starting at 1.5 and tol 0.5, the common range becomes 1 to 1.5; at a gap of
            // exactly 2 tol it shrinks to a single value.
            if (hi - lo < -2.0 * tol) {
                r.valid = 0;
            } else {
                // Close a gap within the tolerance by widening.
                lo -= tol;
                hi += tol;
            }
        }
        r.min[i] = lo;
        r.max[i] = hi;
    }
    *out = r;
    return out->valid;
}

int kx_DistanceBetweenBBoxes(const BBox *a, const BBox *b, double *dist) {
    *dist = 0.0;
    if (!a->valid || !b->valid) return 0;
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        // This measures how much two boxes differ, not the gap between them: the root mean square
        // of the six bound differences. Equal boxes give 0, and a shift by 3 along one axis gives
        // the square root of 18 / 6.
        const double d0 = a->min[i] - b->min[i], d1 = a->max[i] - b->max[i];
        s += d0 * d0 + d1 * d1;
    }
    *dist = std::sqrt(s / 6.0);
    return 1;
}

int kx_DistanceBetweenBBoxes2(const BBox *a, const BBox *b, double *dist) {
    *dist = 0.0;
    if (!a->valid || !b->valid) return 0;
    double s = 0.0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // A negative value means that one box ends before the other begins on this axis, and its
        // magnitude is the gap.
        const double ab = a->max[i] - b->min[i], ba = b->max[i] - a->min[i];
        if (ab < 0.0) {
            s += ab * ab;
            ++count;
        }
        if (ba < 0.0) {
            s += ba * ba;
            ++count;
        }
    }
    // The gaps are averaged over the separated axes only: gaps of 3 and 4 give the square root of
    // 12.5. Boxes that touch or overlap on every axis keep the distance 0.
    if (count > 0) *dist = std::sqrt(s / count);
    return 1;
}

// Clamps the point into the box and measures how far it moved. For the box from 0 to 1 on each
// axis, the point (4, 5, 1) moves to (1, 1, 1), a distance of 5. The point is read again after
// nearest is written, so the two must be separate arrays.
double kx_DistancePtToBBox(const double *p, const BBox *box, double *nearest) {
    double q[3];
    bool clamped = false;
    for (int i = 0; i < 3; ++i) {
        q[i] = p[i];
        if (q[i] < box->min[i]) {
            q[i] = box->min[i];
            clamped = true;
        } else if (q[i] > box->max[i]) {
            q[i] = box->max[i];
            clamped = true;
        }
    }
    if (nearest) std::memcpy(nearest, q, sizeof q);
    if (!clamped) return 0.0;
    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // extern "C"
