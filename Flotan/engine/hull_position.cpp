// Hull position: mirrors every section, turns it by heel and trim, lowers it
// by the sink, and finds the extents and the ends of the waterline.
#include <algorithm>
#include <cmath>
#include <vector>

#include "flotan/position.h"

namespace flotan::Module1 {

namespace {

struct Rotation {
    float st, ct, sh, ch;
    Rotation(float trim, float heel)
    {
        const float a = trim * kDegToRad;
        const float b = heel * kDegToRad;
        st = std::sin(a);
        ct = std::cos(a);
        sh = std::sin(b);
        ch = std::cos(b);
    }
    // Heel about x, then trim about y, then the sink.
    void Apply(float x, float y, float z, float sink, float& xo, float& yo, float& zo) const
    {
        const float y1 = y * ch - z * sh;
        const float z1 = y * sh + z * ch;
        xo = x * ct - z1 * st;
        yo = y1;
        zo = x * st + z1 * ct - sink;
    }
};

// The largest of the hull's length, breadth and depth as the offsets give
// them.
float OffsetsSize(const Hull& hull)
{
    float xLo = 0, xHi = 0, zLo = 0, zHi = 0, half = 0;
    bool anyPoint = false;
    for (int s = 1; s <= hull.StationCount; ++s) {
        const float x = hull.StationX[s];
        if (s == 1 || x < xLo) xLo = x;
        if (s == 1 || x > xHi) xHi = x;
        for (int p = 1; p <= hull.StationPointCount[s]; ++p) {
            const float z = hull.Height(s, p);
            if (!anyPoint || z < zLo) zLo = z;
            if (!anyPoint || z > zHi) zHi = z;
            anyPoint = true;
            half = std::max(half, std::fabs(hull.HalfBreadth(s, p)));
        }
    }
    return std::max({xHi - xLo, 2 * half, zHi - zLo});
}

} // namespace

float CentrePlaneTolerance(const Hull& hull) { return 1e-4f * OffsetsSize(hull); }

void TransformPoints(float P[3], float& sink, float& trim, float& heel)
{
    const Rotation r(trim, heel);
    float x, y, z;
    r.Apply(P[0], P[1], P[2], sink, x, y, z);
    P[0] = x;
    P[1] = y;
    P[2] = z;
}

void TransformOffsets(Hull& hull, float& sink, float& trim, float& heel)
{
    const Rotation r(trim, heel);
    const int count = hull.StationCount;
    const int maxPoints = hull.MaxPoints();
    const int width = maxPoints > 0 ? 2 * maxPoints - 1 : 0;
    hull.TransformedX.Reshape(count, width);
    hull.TransformedY.Reshape(count, width);
    hull.TransformedZ.Reshape(count, width);

    // A half-breadth within this of 0 lies on the centre plane when the
    // keel heights are judged: the offset file holds four decimals, so the
    // modelling program writes a stem or a skeg without thickness with
    // half-breadths a unit of the last place off 0 as well as exactly 0,
    // and both must give the same waterline. Tied to the hull's size (its
    // length, breadth or depth, whichever is largest), so that metres and
    // millimetres judge alike.
    const float onCentreTol = CentrePlaneTolerance(hull);
    std::vector<float> keel(static_cast<size_t>(count) + 1, 0.0f);
    bool first = true;
    for (int s = 1; s <= count; ++s) {
        // Each station is mirrored with its own point count: point j > n is
        // the mirror of file point 2n - j.
        const int n = hull.StationPointCount[s];
        const float X = hull.StationX[s];
        const float xct = X * r.ct;
        if (first) {
            hull.XMin = hull.XMax = xct;
        } else {
            if (xct < hull.XMin) hull.XMin = xct;
            if (xct > hull.XMax) hull.XMax = xct;
        }
        int m = 1;
        bool run = false;
        bool fromKeel = true; // every file point so far lies on the centre plane
        float t = 0.0f;
        float lowest = 0.0f;
        for (int j = 1; j <= 2 * n - 1; ++j) {
            const int k = j <= n ? j : 2 * n - j;
            const float hb = hull.HalfBreadth(s, k);
            const float y = j <= n ? hb : -hb;
            const float z = hull.Height(s, k);
            float xp, yp, zp;
            r.Apply(X, y, z, sink, xp, yp, zp);
            hull.TransformedX(s, j) = xp;
            hull.TransformedY(s, j) = yp;
            hull.TransformedZ(s, j) = zp;
            if (first) {
                hull.XMin = hull.XMax = xct;
                hull.YMin = hull.YMax = yp;
                hull.ZMin = hull.ZMax = zp;
                first = false;
            } else {
                if (yp < hull.YMin) hull.YMin = yp;
                if (yp > hull.YMax) hull.YMax = yp;
                if (zp < hull.ZMin) hull.ZMin = zp;
                if (zp > hull.ZMax) hull.ZMax = zp;
            }
            // Keel height: the lowest point, except that a run of zero-width
            // points on the centre plane starting at or below the waterplane
            // (a keel or skeg without thickness) counts with its top point.
            if (j == 1 || zp < lowest) lowest = zp;
            if (j == 1) {
                t = zp;
            } else if (zp < t && k > m) {
                t = zp;
            }
            // The run hangs from the keel: it starts only among the points
            // that lead from the first one along the centre plane. A
            // centre-plane point further on (the deck's middle, under water
            // when the deck is) is no keel, and taking it as one would put
            // the keel of a station with its deck awash at the deck.
            const bool onCentre = std::fabs(hb) <= onCentreTol;
            if (j >= 2 && j <= n) {
                if (onCentre && zp <= 0.0f && !run && fromKeel) run = true;
                if (run) {
                    if (onCentre) {
                        m = k;
                        t = zp;
                    } else {
                        run = false;
                    }
                }
            }
            if (j <= n && !onCentre) fromKeel = false;
        }
        // A station lying wholly in the centre plane is the stem or stern
        // post of a pointed end, not a skeg under a body: the waterline
        // reaches it wherever it dips into the water, so its lowest point
        // counts. Its top point would put the end of the waterline of every
        // pointed hull a fraction of a station spacing inside the stem.
        if (fromKeel) t = lowest;
        keel[s] = t;
    }

    // Waterline ends from the keel heights: the low-x end is the first
    // station if it is immersed, else the first crossing of the keel line
    // with the waterplane; the high-x end is the last station if it is
    // immersed, else the last crossing. This holds whichever end is the bow.
    float lowEnd = 0.0f, highEnd = 0.0f;
    bool lowFound = false;
    if (count >= 1 && keel[1] <= 0.0f) {
        lowEnd = hull.StationX[1];
        lowFound = true;
    }
    for (int s = 2; s <= count; ++s) {
        const float t0 = keel[s - 1];
        const float t1 = keel[s];
        if (t0 * t1 <= 0.0f) {
            const float x0 = hull.StationX[s - 1];
            const float x1 = hull.StationX[s];
            float cx;
            if (std::fabs(t1 - t0) > 1e-8f)
                cx = x0 - t0 * (x1 - x0) / (t1 - t0);
            else
                cx = (x0 + x1) / 2.0f;
            if (!lowFound) {
                lowEnd = cx;
                lowFound = true;
            }
            highEnd = cx;
        }
    }
    if (count >= 1 && keel[count] <= 0.0f) highEnd = hull.StationX[count];
    if (hull.BowAtLowerX) {
        hull.WLFwdX = lowEnd;
        hull.WLAftX = highEnd;
    } else {
        hull.WLFwdX = highEnd;
        hull.WLAftX = lowEnd;
    }

    for (int i = 0; i < 6; ++i) {
        r.Apply(hull.CritPtPos[i][0], hull.CritPtPos[i][1], hull.CritPtPos[i][2], sink, hull.CritPtMoved[i][0],
                hull.CritPtMoved[i][1], hull.CritPtMoved[i][2]);
    }
}

void UpdateCGPosition(Hull& hull, FlotanHost& host)
{
    float p[3] = {hull.CG[0][0], hull.CG[1][0], hull.CG[2][0]};
    TransformPoints(p, hull.Sink, hull.Trim, hull.Heel);
    for (int i = 0; i < 3; ++i) hull.CG[i][1] = p[i];
    host.RepaintHullViews();
}

} // namespace flotan::Module1
