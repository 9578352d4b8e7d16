// Contour point lists and their clipping to a trimmed surface's kept
// region. Each point of a followed contour is classified against the
// TrimSurf's boundary in (u,v); walking the points with the previous one's
// class decides whether the point is kept, whether the line enters or
// leaves the region through a boundary crossing, or whether a segment with
// both ends outside passes through the region between two crossings.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"

namespace {

constexpr int kNone = 0, kInside = 1, kOutside = 2, kOnBoundary = 3;
// Points closer than this (squared (u,v) distance) are one point.
constexpr double kSame2 = 1e-12;

double dist2(const double a[2], const double b[2]) {
    const double du = a[0] - b[0], dv = a[1] - b[1];
    return du * du + dv * dv;
}

// The tangent at fraction f from a towards b, normalised (zero stays zero).
void blendTangent(const ContourPoint &a, const ContourPoint &b, double f, double t[3]) {
    double len2 = 0;
    for (int k = 0; k < 3; ++k) {
        t[k] = a.tangent[k] + f * (b.tangent[k] - a.tangent[k]);
        len2 += t[k] * t[k];
    }
    if (len2 > 0) {
        const double len = std::sqrt(len2);
        for (int k = 0; k < 3; ++k)
            t[k] /= len;
    }
}

// The point at fraction f from a towards b, every field interpolated.
ContourPoint interpolate(const ContourPoint &a, const ContourPoint &b, double f, int pen) {
    ContourPoint c{};
    c.pen = pen;
    for (int k = 0; k < 3; ++k)
        c.xyz[k] = a.xyz[k] + f * (b.xyz[k] - a.xyz[k]);
    for (int k = 0; k < 2; ++k)
        c.uv[k] = a.uv[k] + f * (b.uv[k] - a.uv[k]);
    blendTangent(a, b, f, c.tangent);
    return c;
}

struct Crossing {
    double f;
    double uv[2];
    double xyz[3];
};

// Every crossing of the segment a -> b with the boundary, in order along it.
std::vector<Crossing> crossingsAlong(kx_OBJ ts, const ContourPoint &a, const ContourPoint &b) {
    std::vector<Crossing> out;
    // The service answers how many crossings it met while looking for the
    // k-th, so it stops short of k once they run out.
    for (int k = 1;; ++k) {
        Crossing c{};
        if (kx_IntersectSegmentWithTrimBoundary(ts, a.uv, b.uv, k, &c.f, c.uv, c.xyz) < k) break;
        out.push_back(c);
    }
    std::sort(out.begin(), out.end(), [](const Crossing &x, const Crossing &y) { return x.f < y.f; });
    return out;
}

// The boundary point where the segment prev -> cur crosses into (entering)
// or out of (leaving) the region: the crossing nearest the inside end, or,
// when the tabulated boundary gives none, the point found from the two
// ends' distances to the boundary. False when no crossing was found.
ContourPoint boundaryPoint(kx_OBJ ts, const TrimBoundary *b, const ContourPoint &prev,
                           const ContourPoint &cur, bool entering, int pen, bool *found) {
    const std::vector<Crossing> cs = crossingsAlong(ts, prev, cur);
    if (!cs.empty()) {
        const Crossing &c = entering ? cs.back() : cs.front();
        ContourPoint p = interpolate(prev, cur, c.f, pen);
        std::copy(c.uv, c.uv + 2, p.uv);
        std::copy(c.xyz, c.xyz + 3, p.xyz);
        *found = true;
        return p;
    }
    *found = false;
    const double dp = kx_Get2DDistFromBoundary(b, prev.uv), dc = kx_Get2DDistFromBoundary(b, cur.uv);
    const double f = dp + dc > 0 ? dp / (dp + dc) : 0.5;
    return interpolate(prev, cur, f, pen);
}

double fractionOf(const ContourPoint &prev, const ContourPoint &cur, const ContourPoint &at) {
    const double d = dist2(prev.uv, cur.uv);
    if (!(d > 0)) return 0;
    return ((at.uv[0] - prev.uv[0]) * (cur.uv[0] - prev.uv[0]) +
            (at.uv[1] - prev.uv[1]) * (cur.uv[1] - prev.uv[1])) /
           d;
}

// The clipping walk over the points in list order (each line's first point
// has pen 0). Output points and one tag per output line.
void clipPoints(kx_OBJ ts, const TrimBoundary *b, const std::vector<ContourPoint> &in,
                const std::vector<int> &inTags, std::vector<ContourPoint> &out, std::vector<int> &outTags) {
    int prevStatus = kNone, tag = 0;
    size_t nextTag = 0;
    const ContourPoint *prev = nullptr;
    auto append = [&](const ContourPoint &p) {
        if (p.pen == 0) {
            out.push_back(p);
            outTags.push_back(tag);
            return;
        }
        // A drawing point on top of the last stored point adds nothing; one
        // with nothing before it opens a line.
        if (!out.empty() && dist2(out.back().uv, p.uv) <= kSame2) return;
        ContourPoint q = p;
        if (out.empty()) {
            q.pen = 0;
            outTags.push_back(tag);
        }
        out.push_back(q);
    };
    for (const ContourPoint &cur : in) {
        if (cur.pen == 0) {
            prevStatus = kNone;
            prev = nullptr;
            tag = nextTag < inTags.size() ? inTags[nextTag] : 0;
            ++nextTag;
        }
        const int status = kx_ClassifyPtWrtBoundary(b, cur.uv, nullptr);
        const bool curOut = status == kOutside;
        if (!curOut && (prevStatus == kNone || prevStatus == kInside || prevStatus == kOnBoundary)) {
            // keep
            if (cur.pen != 0 && prevStatus == kNone)
                kx_Assert("0 == currCPt.pen || kx_UV_STAT_NONE != PrevStatus", __FILE__, __LINE__);
            append(cur);
        } else if (!curOut && prevStatus == kOutside) {
            // enter: a new line from the crossing, then the point itself
            bool found = false;
            const ContourPoint x = boundaryPoint(ts, b, *prev, cur, true, 0, &found);
            append(x);
            if (dist2(x.uv, cur.uv) > kSame2) {
                ContourPoint c = cur;
                c.pen = 1;
                append(c);
            }
        } else if (curOut && (prevStatus == kInside || prevStatus == kOnBoundary)) {
            // leave: the line ends at the crossing
            bool found = false;
            const ContourPoint x = boundaryPoint(ts, b, *prev, cur, false, 1, &found);
            if (found || fractionOf(*prev, cur, x) > 1e-6) append(x);
        } else if (curOut && prev) {
            // pair: both ends outside, the segment may pass through the region
            const std::vector<Crossing> cs = crossingsAlong(ts, *prev, cur);
            if (cs.size() >= 2) {
                for (int k = 0; k < 2; ++k) {
                    ContourPoint p = interpolate(*prev, cur, cs[size_t(k)].f, k);
                    std::copy(cs[size_t(k)].uv, cs[size_t(k)].uv + 2, p.uv);
                    std::copy(cs[size_t(k)].xyz, cs[size_t(k)].xyz + 3, p.xyz);
                    append(p);
                }
            }
        }
        prevStatus = status;
        prev = &cur;
    }
}

} // namespace

extern "C" {

int kx_ClipContourToTrimBoundary(kx_OBJ ts, ContourPoint **list, int *count, SDAI *tags) {
    const TrimBoundary *b = ts ? kx_GetTrimSurfBoundary(ts) : nullptr;
    if (!b) {
        kx_Assert("Boundary", __FILE__, __LINE__);
        return 0;
    }
    if (!list) return 0;
    std::vector<ContourPoint> in;
    if (*list) {
        const ContourPoint *p = (*list)->next;
        do {
            in.push_back(*p);
            p = p->next;
        } while (p != (*list)->next);
    }
    if (!in.empty()) in.front().pen = 0; // the first point always opens a line
    std::vector<int> inTags, outTags;
    if (tags)
        for (int k = 0; k < tags->count; ++k)
            inTags.push_back(tags->data[k]);
    std::vector<ContourPoint> out;
    clipPoints(ts, b, in, inTags, out, outTags);

    // The new list and tags are made whole before the old ones go.
    ContourPoint *fresh = nullptr;
    for (const ContourPoint &p : out) {
        ContourPoint *n = kx_AppendContourNode(fresh, &p);
        if (!n) {
            kx_FreeContourList(fresh);
            return 0;
        }
        fresh = n;
    }
    if (tags) {
        SDAI t{0, nullptr};
        for (int v : outTags)
            if (kx_AppendToSDAI(&t, v) != 0) {
                std::free(t.data);
                kx_FreeContourList(fresh);
                return 0;
            }
        std::free(tags->data);
        *tags = t;
    }
    kx_FreeContourList(*list);
    *list = fresh;
    if (count) *count = int(out.size());
    return 1;
}

} // extern "C"
