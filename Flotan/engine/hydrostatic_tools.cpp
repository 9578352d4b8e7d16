// Hydrostatic tools: the centre of gravity from a measured righting moment
// per degree, sink and trim from two drafts or freeboards, an added weight,
// and a starting sink for a known displacement.
#include <algorithm>
#include <cmath>
#include <limits>

#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan/tools.h"

namespace flotan::Module1 {

float ZcgFromRmpd(Hull& h, float& R)
{
    if (!(std::fabs(h.Volume) > 1e-8f)) return 0.0f;
    // The height above the waterplane that gives the moment: the
    // metacentric height it asks for below the metacentre.
    const double zp = static_cast<double>(h.CB[2][1]) +
                      (static_cast<double>(h.InertiaMomT) - static_cast<double>(kRadToDeg) * R / h.SpecWt) /
                          h.Volume;
    // The ZCG (hull axes) whose centre of gravity lies at that height once
    // the hydrostatics are recomputed at this position. Only ZCG changes:
    // YCG stays, and XCG stays too unless the integration puts G's moved x
    // at the buoyancy's (a given trim or a fixed position), as it does
    // after the change.
    const double st = std::sin(static_cast<double>(h.Trim) * kDegToRad);
    const double ct = std::cos(static_cast<double>(h.Trim) * kDegToRad);
    const double sh = std::sin(static_cast<double>(h.Heel) * kDegToRad);
    const double ch = std::cos(static_cast<double>(h.Heel) * kDegToRad);
    const double y = h.CG[1][0];
    const double level = zp + h.Sink; // x st + (y sh + z ch) ct
    const bool xFollowsBuoyancy = (h.Volume > 0.0f && !h.SinkFree) || !h.TrimFree;
    double across; // y sh + z ch, the height after the heel alone
    if (xFollowsBuoyancy && std::fabs(static_cast<float>(ct)) > 1e-8f)
        across = (level - static_cast<double>(h.CB[0][1]) * st / ct) * ct;
    else if (std::fabs(static_cast<float>(ct)) > 1e-8f)
        across = (level - static_cast<double>(h.CG[0][0]) * st) / ct;
    else
        return std::numeric_limits<float>::quiet_NaN();
    if (!(std::fabs(static_cast<float>(ch)) > 1e-8f)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>((across - y * sh) / ch);
}

namespace {

// Reference height of a station: its keel (lowest point) or its deck edge.
double KeelHeight(const Hull& h, int s)
{
    const int n = h.StationPointCount[static_cast<size_t>(s)];
    if (n < 1) return 0.0;
    float low = h.Height(s, 1);
    for (int p = 2; p <= n; ++p) low = std::min(low, h.Height(s, p));
    return low;
}

double DeckHeight(const Hull& h, int s)
{
    int p = h.DeckEdgePoint.size() > static_cast<size_t>(s) ? h.DeckEdgePoint[static_cast<size_t>(s)] : 0;
    if (p < 1 || p > h.StationPointCount[static_cast<size_t>(s)]) {
        // Deck-edge points not found yet: the point whose height plus
        // half-breadth is largest, as when the hull is opened.
        p = 0;
        float best = 0;
        for (int k = 1; k <= h.StationPointCount[static_cast<size_t>(s)]; ++k) {
            const float sum = h.Height(s, k) + h.HalfBreadth(s, k);
            if (p == 0 || sum > best) best = sum, p = k;
        }
        if (p == 0) return 0.0;
    }
    return h.Height(s, p);
}

// Height of the reference line at x; false when x lies between no two
// neighbouring stations.
template <class RefHeight>
bool ReferenceAt(const Hull& h, double x, RefHeight ref, double& height)
{
    const float xs = static_cast<float>(x);
    for (int i = 2; i <= h.StationCount; ++i) {
        const float x0 = h.StationX[static_cast<size_t>(i - 1)];
        const float x1 = h.StationX[static_cast<size_t>(i)];
        if (x0 <= xs && xs <= x1) {
            const double h0 = ref(h, i - 1);
            const double h1 = ref(h, i);
            if (std::fabs(static_cast<double>(x1) - x0) <= 1e-8)
                height = h0;
            else
                height = h0 + (h1 - h0) * (xs - x0) / (static_cast<double>(x1) - x0);
            return true;
        }
    }
    return false;
}

// Sink and trim (the user's sign) of the waterline through (x1, w1) and
// (x2, w2). The sink is the one that, applied with that trim, puts the
// waterplane at those heights: the height at x = 0 times the cosine of the
// trim.
void WaterlineToPosition(double x1, double w1, double x2, double w2, double& sink, double& trim)
{
    if (std::fabs(x2 - x1) <= 1e-8) {
        trim = 90.0;
        sink = w1;
        return;
    }
    const double s = (w2 - w1) / (x2 - x1);
    const double angle = std::atan(s);
    trim = angle * static_cast<double>(kRadToDeg);
    sink = (w1 - s * x1) * std::cos(angle);
}

} // namespace

int16_t SinkTrimFromDrafts(const Hull& h, double& x1, double& x2, double& T1, double& T2, double& sink, double& trim)
{
    double k1 = 0, k2 = 0;
    if (!ReferenceAt(h, x1, KeelHeight, k1)) return 1;
    if (!ReferenceAt(h, x2, KeelHeight, k2)) return 2;
    WaterlineToPosition(x1, k1 + T1, x2, k2 + T2, sink, trim);
    return 0;
}

int16_t SinkTrimFromFreeboards(const Hull& h, double& x1, double& x2, double& F1, double& F2, double& sink,
                               double& trim)
{
    double d1 = 0, d2 = 0;
    if (!ReferenceAt(h, x1, DeckHeight, d1)) return 1;
    if (!ReferenceAt(h, x2, DeckHeight, d2)) return 2;
    WaterlineToPosition(x1, d1 - F1, x2, d2 - F2, sink, trim);
    return 0;
}

void AddWeight(Hull& h, FlotanHost& host, float& w, float& x, float& y, float& z)
{
    if (!(h.Displ + w > 1e-8f)) {
        host.ShowMessage(texts::NegativeWeight, MessageKind::Exclamation);
        return;
    }
    const float total = w + h.Displ;
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) h.CG[i][0] = (w * p[i] + h.Displ * h.CG[i][0]) / total;
    h.Displ = h.Displ + w;
    const bool heelFree = h.HeelFree;
    h.HeelFree = true;
    SolveEquilibrium(h, host);
    h.HeelFree = heelFree;
    host.ShowHydrostatics();
    host.ShowPosition();
    UpdateCGPosition(h, host);
    host.ShowSectionList();
}

void SinkFromDisplacement(Hull& h, float& D)
{
    const float zmin = h.ZMin;
    const float zmax = h.ZMax;
    const float d = (zmax - zmin) / 20.0f;
    float p = 0.0f;
    float q = zmin;
    for (int i = 1; i <= 20; ++i) {
        h.Trim = 0.0f;
        h.Sink = zmin + static_cast<float>(i) * d;
        TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        ComputeHydrostatics(h);
        if (h.Displ > D) {
            h.Sink = q + (D - p) * (h.Sink - q) / (h.Displ - p);
            TransformOffsets(h, h.Sink, h.Trim, h.Heel);
            ComputeHydrostatics(h);
            break;
        }
        p = h.Displ;
        q = h.Sink;
    }
    h.Displ = D;
}

} // namespace flotan::Module1
