// Section integration: each half of every station is closed into a polygon,
// cut at the waterplane and measured (area, moments, wetted girth, waterline
// width); the station values are integrated over x by trapezoids.
#include <algorithm>
#include <cmath>
#include <vector>

#include "flotan/integration.h"
#include "flotan/position.h"

namespace flotan::Module1 {

namespace {

int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

} // namespace

void CutSectionAtWaterplane(int& last, std::vector<SectionRow>& poly)
{
    const int n = last;
    // Scratch rows reused from call to call: the integration cuts two
    // polygons per station at every position.
    struct Crossing {
        SectionRow row;
        int endsAt;
    };
    thread_local std::vector<SectionRow> copy;
    thread_local std::vector<Crossing> crossings;
    copy.assign(poly.begin(), poly.begin() + n + 1);
    crossings.clear();
    for (int r = 1; r <= n; ++r) {
        const SectionRow& p0 = copy[r - 1];
        const SectionRow& p1 = copy[r];
        if (Sign(p0.zp) * Sign(p1.zp) < 0) {
            const float dz = p1.zp - p0.zp;
            const float a = std::fabs(dz) > 1e-8f ? -p0.zp / dz : 1.0f;
            SectionRow c;
            c.y = (1.0f - a) * p0.y + a * p1.y;
            c.z = (1.0f - a) * p0.z + a * p1.z;
            c.yp = (1.0f - a) * p0.yp + a * p1.yp;
            c.zp = 0.0f;
            crossings.push_back({c, r});
        }
    }
    // Rebuilt in place: at most n + 1 rows, the crossings and one closing
    // row.
    if (poly.size() < static_cast<size_t>(n) + crossings.size() + 2) poly.resize(static_cast<size_t>(n) + crossings.size() + 2);
    size_t placed = 0;
    bool firstIsCrossing = false;
    size_t next = 0;
    for (int k = 0; k <= n; ++k) {
        if (next < crossings.size() && crossings[next].endsAt == k) {
            if (placed == 0) firstIsCrossing = true;
            poly[placed++] = crossings[next].row;
            ++next;
        }
        if (!(copy[k].zp > 0.0f)) poly[placed++] = copy[k];
    }
    if (placed > 0) {
        if (firstIsCrossing) {
            poly[placed++] = crossings[0].row;
        } else if (poly[placed - 1].zp == 0.0f) {
            SectionRow c = poly[0];
            c.zp = 0.0f;
            poly[placed++] = c;
        }
    }
    last = static_cast<int>(placed) - 1;
}

SectionAreaResult SectionAreaMoments(int last, const std::vector<SectionRow>& poly)
{
    double A = 0.0, Ay = 0.0, Az = 0.0;
    for (int r = 1; r <= last; ++r) {
        const double y0 = poly[r - 1].y, z0 = poly[r - 1].z;
        const double dy = poly[r].y - y0, dz = poly[r].z - z0;
        A += (y0 + dy / 2.0) * dz;
        Ay += dz * (y0 * y0 + y0 * dy + dy * dy / 3.0) / 2.0;
        Az -= dy * (z0 * z0 + z0 * dz + dz * dz / 3.0) / 2.0;
    }
    return {static_cast<float>(A), static_cast<float>(Ay), static_cast<float>(Az)};
}

namespace {

// Edges that lie in the centre plane (hull y exactly 0 at both ends) are
// either the cut between the two halves of the hull, which is not wetted,
// or a plate of no thickness (a stem line, the end station of a pointed
// hull, a skeg), which the half section runs down and back up again. Only
// the second is hull skin, one face a side: at each height the wetted
// length is the smaller of the upward and the downward runs that cover it.
// Counting every edge would count a plate twice a side; skipping them all
// would lose it.
struct CentrePlaneRun {
    double z;
    int up, down; // changes of the runs that cover heights above z
};

void AddRetracedLength(std::vector<CentrePlaneRun>& events, double& g, double& gz)
{
    if (events.size() < 4) return; // a plate needs a run each way
    std::sort(events.begin(), events.end(), [](const CentrePlaneRun& a, const CentrePlaneRun& b) { return a.z < b.z; });
    int up = 0, down = 0;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        up += events[i].up;
        down += events[i].down;
        const double dz = events[i + 1].z - events[i].z;
        const int faces = std::min(up, down);
        if (faces > 0 && dz > 0) {
            g += faces * dz;
            gz += faces * dz * (events[i].z + events[i + 1].z) / 2.0;
        }
    }
}

} // namespace

SectionGirthResult SectionGirthAndWaterline(int last, const std::vector<SectionRow>& poly, WaterlineExtremes& wl,
                                            float onCentreTol)
{
    double g = 0, gy = 0, gz = 0, b = 0, by = 0, bz = 0, yy = 0;
    thread_local std::vector<CentrePlaneRun> centre;
    centre.clear();
    for (int r = 1; r <= last; ++r) {
        const SectionRow& p0 = poly[r - 1];
        const SectionRow& p1 = poly[r];
        const bool inWaterplane = p0.zp == 0.0f && p1.zp == 0.0f;
        // On the centre plane within the hull's tolerance: a station that
        // begins or ends a unit of the file's last place off it is joined
        // to its mirror as one that lies on it, not by a closing edge
        // counted as wetted skin (which would add its whole immersed length
        // to the girth for a whisker of breadth).
        if (std::fabs(p0.y) <= onCentreTol && std::fabs(p1.y) <= onCentreTol && (r == 1 || !inWaterplane)) {
            if (p0.z != p1.z) {
                const bool rising = p1.z > p0.z;
                const double lo = std::min(p0.z, p1.z), hi = std::max(p0.z, p1.z);
                centre.push_back({lo, rising ? 1 : 0, rising ? 0 : 1});
                centre.push_back({hi, rising ? -1 : 0, rising ? 0 : -1});
            }
            continue;
        }
        if (inWaterplane) {
            const double w = static_cast<double>(p0.yp) - p1.yp;
            b += w;
            by += (static_cast<double>(p0.y) + p1.y) / 2.0 * w;
            bz += (static_cast<double>(p0.z) + p1.z) / 2.0 * w;
            yy += (static_cast<double>(p0.yp) * p0.yp * p0.yp - static_cast<double>(p1.yp) * p1.yp * p1.yp) / 3.0;
            for (float e : {p0.yp, p1.yp}) {
                if (!wl.Started) {
                    wl.Started = true;
                    wl.Min = wl.Max = e;
                } else {
                    if (e < wl.Min) wl.Min = e;
                    if (e > wl.Max) wl.Max = e;
                }
            }
        } else {
            const double dy = static_cast<double>(p1.y) - p0.y;
            const double dz = static_cast<double>(p1.z) - p0.z;
            const double L = std::sqrt(dy * dy + dz * dz);
            g += L;
            gy += L * (static_cast<double>(p0.y) + p1.y) / 2.0;
            gz += L * (static_cast<double>(p0.z) + p1.z) / 2.0;
        }
    }
    AddRetracedLength(centre, g, gz);
    SectionGirthResult res;
    res.g = static_cast<float>(g);
    res.gy = static_cast<float>(gy);
    res.gz = static_cast<float>(gz);
    res.b = static_cast<float>(b);
    res.by = static_cast<float>(by);
    res.bz = static_cast<float>(bz);
    res.yy = static_cast<float>(yy);
    return res;
}

namespace {

// The row of the mirror image of file point k of station s at the current
// position. The mirrored section holds the mirror of every point but the
// last (Module1.TransformOffsets); a point on the centre plane is its own
// mirror, and the mirror of a last point off it is moved here, by the same
// rotation and shift.
SectionRow MirroredRow(Hull& hull, int s, int k)
{
    const int n = hull.StationPointCount[s];
    const float hb = hull.HalfBreadth(s, k);
    const float z = hull.Height(s, k);
    if (hb == 0.0f) return {-hb, z, hull.TransformedY(s, k), hull.TransformedZ(s, k)};
    if (k < n) return {-hb, z, hull.TransformedY(s, 2 * n - k), hull.TransformedZ(s, 2 * n - k)};
    float p[3] = {hull.StationX[s], -hb, z};
    TransformPoints(p, hull.Sink, hull.Trim, hull.Heel);
    return {-hb, z, p[1], p[2]};
}

} // namespace

void ComputeHydrostatics(Hull& hull)
{
    const int count = hull.StationCount;
    // The transformed arrays must belong to these offsets; a caller that
    // integrates before any transform gets one at the current position.
    const int width = hull.MaxPoints() > 0 ? 2 * hull.MaxPoints() - 1 : 0;
    if (hull.TransformedY.Rows() != count || hull.TransformedY.Cols() != width)
        TransformOffsets(hull, hull.Sink, hull.Trim, hull.Heel);
    const size_t size = static_cast<size_t>(count) + 1;
    hull.SectionArea.assign(size, 0.0f);
    hull.SectionYCenter.assign(size, 0.0f);
    hull.SectionZCenter.assign(size, 0.0f);
    hull.SectionDeltaX.assign(size, 0.0f);
    hull.SectionGirth.assign(size, 0.0f);
    hull.SectionWidth.assign(size, 0.0f);
    for (float& v : hull.Integrals) v = 0.0f;
    // The sums over the stations are kept in double precision and stored
    // once: a float sum of a box's equal sections drifts by several units
    // in the last place (a displacement of 443448.062 for 443448).
    double sum[14] = {};

    const float a = hull.Trim * kDegToRad;
    const float b = hull.Heel * kDegToRad;
    const float st = std::sin(a), ct = std::cos(a), sh = std::sin(b), ch = std::cos(b);

    float prev[2][12] = {};
    float prevB[2] = {};
    std::vector<SectionRow> poly;
    const float onCentreTol = CentrePlaneTolerance(hull);
    hull.WLBeam = 0.0f;
    hull.MaxSectionArea = 0.0f;

    for (int s = 1; s <= count; ++s) {
        const int n = hull.StationPointCount[s];
        const float X = hull.StationX[s];
        float totA = 0, totAy = 0, totAz = 0, totG = 0, totB = 0;
        WaterlineExtremes wl;
        float recB[2] = {};
        for (int side = 0; side < 2; ++side) {
            poly.assign(static_cast<size_t>(2 * n + 2), SectionRow{});
            if (n >= 1) {
                if (side == 0) {
                    poly[0] = {hull.HalfBreadth(s, n), hull.Height(s, n), hull.TransformedY(s, n),
                               hull.TransformedZ(s, n)};
                    for (int r = 1; r <= n; ++r)
                        poly[r] = {hull.HalfBreadth(s, r), hull.Height(s, r), hull.TransformedY(s, r),
                                   hull.TransformedZ(s, r)};
                } else {
                    // The mirror image of side 0, run the other way so that
                    // it keeps the same sense: from the mirror of the first
                    // point to the mirror of the last and back along the
                    // mirrored points. A station whose ends lie off the
                    // centre plane is thus closed on this side by the mirror
                    // of side 0's straight closing edge, and the two halves
                    // are one figure and its mirror image (upright, its
                    // centre lies on the centre plane).
                    poly[0] = MirroredRow(hull, s, 1);
                    poly[1] = MirroredRow(hull, s, n);
                    for (int r = 2; r <= n; ++r) {
                        const int k = n - r + 1;
                        poly[r] = {-hull.HalfBreadth(s, k), hull.Height(s, k), hull.TransformedY(s, n + r - 1),
                                   hull.TransformedZ(s, n + r - 1)};
                    }
                }
            }
            int last = n;
            bool emerged = false, immersed = false;
            for (int r = 1; r <= n; ++r) {
                if (poly[r].zp > 0.0f) emerged = true;
                if (poly[r].zp < 0.0f) immersed = true;
            }
            if (n >= 1 && emerged == immersed) CutSectionAtWaterplane(last, poly);

            float rec[12] = {};
            if (!(emerged && !immersed) && last > 1) {
                const SectionAreaResult am = SectionAreaMoments(last, poly);
                const SectionGirthResult gw = SectionGirthAndWaterline(last, poly, wl, onCentreTol);
                rec[0] = am.A;
                rec[1] = X * am.A;
                rec[2] = am.Ay;
                rec[3] = am.Az;
                rec[4] = gw.b;
                rec[5] = gw.by;
                rec[6] = gw.bz;
                rec[7] = gw.yy;
                rec[8] = gw.g;
                rec[9] = X * gw.g;
                rec[10] = gw.gy;
                rec[11] = gw.gz;
                totA += am.A;
                totAy += am.Ay;
                totAz += am.Az;
                totG += gw.g;
                totB += gw.b;
            }
            if (s > 1) {
                const float dx = X - hull.StationX[s - 1];
                for (int k = 0; k < 12; ++k)
                    sum[k] += (static_cast<double>(prev[side][k]) + rec[k]) * dx / 2.0;
                const double X0 = hull.StationX[s - 1];
                const double Dx = dx;
                // The x moments of the volume and of the wetted surface,
                // exact for an area and a girth varying linearly between the
                // stations, as the waterplane's are below. A trapezoid of
                // x A would put the centre of buoyancy of a trimmed box of
                // two stations 10 apart at x 2.48 for 4.16, and its
                // longitudinal stiffness at three times the waterplane's
                // second moment that the equilibrium steers by: the Newton
                // steps on trim then overshoot and never settle.
                for (int k : {1, 9}) {
                    const double v0 = prev[side][k - 1];
                    const double dv = static_cast<double>(rec[k - 1]) - v0;
                    sum[k] += Dx * (X0 * v0 + X0 * dv / 2.0 + v0 * Dx / 2.0 + dv * Dx / 3.0) -
                              (static_cast<double>(prev[side][k]) + rec[k]) * dx / 2.0;
                }
                // Waterplane moments, exact for a width varying linearly
                // between the stations.
                const double b0 = prevB[side];
                const double db = static_cast<double>(rec[4]) - b0;
                sum[12] += Dx * (X0 * b0 + X0 * db / 2.0 + b0 * Dx / 2.0 + db * Dx / 3.0);
                sum[13] += Dx * (X0 * X0 * b0 + X0 * X0 * db / 2.0 + X0 * b0 * Dx + 2.0 * X0 * db * Dx / 3.0 +
                                 b0 * Dx * Dx / 3.0 + db * Dx * Dx / 4.0);
            }
            for (int k = 0; k < 12; ++k) prev[side][k] = rec[k];
            recB[side] = rec[4];
        }
        prevB[0] = recB[0];
        prevB[1] = recB[1];

        hull.SectionArea[s] = totA;
        hull.SectionGirth[s] = totG;
        hull.SectionWidth[s] = totB;
        if (std::fabs(totA) > 1e-8f) {
            hull.SectionYCenter[s] = totAy / totA;
            hull.SectionZCenter[s] = totAz / totA;
        }
        hull.SectionDeltaX[s] = s > 1 ? X - hull.StationX[s - 1] : 0.0f;
        const float beam = wl.Started ? wl.Max - wl.Min : 0.0f;
        if (s == 1 || beam > hull.WLBeam) hull.WLBeam = beam;
        if (s == 1 || totA > hull.MaxSectionArea) hull.MaxSectionArea = totA;
    }

    float* I = hull.Integrals;
    if (std::fabs(ct) > 1e-8f) {
        const double c = ct;
        for (int k : {4, 5, 6, 7}) sum[k] /= c;
        sum[12] /= c * c;
        sum[13] /= c * c * c;
    } else {
        for (int k : {4, 5, 6, 7, 12, 13}) sum[k] = 0.0;
    }
    for (int k = 0; k < 14; ++k) I[k] = static_cast<float>(sum[k]);

    hull.Volume = I[0];
    hull.Displ = hull.SpecWt * hull.Volume;
    if (std::fabs(I[0]) > 1e-8f) {
        hull.CB[0][0] = I[1] / I[0];
        hull.CB[1][0] = I[2] / I[0];
        hull.CB[2][0] = I[3] / I[0];
    } else {
        hull.CB[0][0] = hull.CB[1][0] = hull.CB[2][0] = 0.0f;
    }
    if (std::fabs(I[8]) > 1e-8f) {
        hull.CWS[0] = I[9] / I[8];
        hull.CWS[1] = I[10] / I[8];
        hull.CWS[2] = I[11] / I[8];
    }
    float cb[3] = {hull.CB[0][0], hull.CB[1][0], hull.CB[2][0]};
    TransformPoints(cb, hull.Sink, hull.Trim, hull.Heel);
    for (int i = 0; i < 3; ++i) hull.CB[i][1] = cb[i];

    // With the trim given, or in fixed position mode, the longitudinal
    // centre of gravity follows the buoyancy: CG'x is put at CB'x. A hull
    // that displaces nothing has no centre of buoyancy to follow; its
    // centre of gravity stays where it is.
    if (((hull.Volume > 0.0f && !hull.SinkFree) || !hull.TrimFree) && std::fabs(I[0]) > 1e-8f) {
        if (std::fabs(ct) > 1e-8f)
            hull.CG[0][0] = (st * sh * hull.CG[1][0] + hull.CB[0][1] + st * ch * hull.CG[2][0]) / ct;
        else
            hull.CG[0][0] = hull.CB[0][0];
    }
    float cg[3] = {hull.CG[0][0], hull.CG[1][0], hull.CG[2][0]};
    TransformPoints(cg, hull.Sink, hull.Trim, hull.Heel);
    for (int i = 0; i < 3; ++i) hull.CG[i][1] = cg[i];

    if (!hull.SinkFree) {
        hull.LastGoodSink = hull.Sink;
        hull.LastGoodTrim = hull.Trim;
        hull.LastGoodHeel = hull.Heel;
        for (int i = 0; i < 3; ++i) hull.LastGoodCG[i] = hull.CG[i][0];
    }
}

} // namespace flotan::Module1
