// Hydrostatics of a hull given as transverse stations: each station is
// integrated in the waterplane frame into ten section values, the values
// are integrated along x with a piecewise-linear rule, and the 29 result
// quantities are formed from the fourteen sums.
#include "analysis/station_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/hydrostatics.h"

namespace {

// Works from a file of stations to displacement, centres, stability and form coefficients.
// kx_FlotanCalc checks the pointers, turns a failed allocation into an error code and clears the
// outputs on failure; flotanCalc does the work. It reads the stations, brings each into the
// waterplane frame, has integrateSection sum its wet part, finds the waterline ends, and
// integrates along x with Segment before forming the ratios. kx_FlotanExtents is a separate pass
// that gives a box and a size, while kx_FlotanCalc takes its size, the base of its tolerances,
// from the caller.
constexpr double kDegree = 57.29577951308232;

// Sums over the wet part of a section: 1 is the area, 2 and 3 its y and z moments, 4 the wetted
// length, 5 and 6 its moments, 7 the waterline width, 8 the integral of y squared, 9 the depth
// covered in side view and 10 its z moment. minY and maxY bound the points found at the
// waterplane.
struct SectionValues {
    double v[11] = {}; // values 1..10 (index 0 unused)
    bool immersed = false;
    double minY = 0, maxY = 0;
};

struct WorkPoint {
    double y, z;
    // 0 means the pen was up: no segment joins this point to the one before.
    int flag;
};

// Integrates one station given in the waterplane frame (z < 0 under water).
SectionValues integrateSection(const std::vector<kxi::StationLine> &pts, const std::vector<double> &yp,
                               const std::vector<double> &zp, double size) {
    SectionValues s;
    const size_t n = pts.size();
    if (n == 0) return s;
    const double tol = size * 1e-6;
    bool haveRange = false;
    auto foldY = [&](double y) {
        if (!haveRange) {
            s.minY = s.maxY = y;
            haveRange = true;
        } else {
            s.minY = std::min(s.minY, y);
            s.maxY = std::max(s.maxY, y);
        }
    };
    double zlow = 0;
    std::vector<WorkPoint> w;
    w.reserve(2 * n);
    w.push_back({yp[0], zp[0], 0});
    s.immersed = zp[0] < 0;
    for (size_t j = 1; j < n; ++j) {
        // A drawn segment that crosses the water is split at z = 0, so that each part lies on one
        // side. From z = -1 to 3, f = 0.25 and y is a quarter of the way along.
        if (pts[j].pen > 0 && zp[j] * zp[j - 1] < 0) {
            const double f = zp[j - 1] / (zp[j - 1] - zp[j]);
            const double y = f * yp[j] + (1 - f) * yp[j - 1];
            w.push_back({y, 0.0, 1});
            foldY(y);
            s.immersed = true;
        }
        w.push_back({yp[j], zp[j], pts[j].pen});
        if (std::fabs(zp[j]) < tol) foldY(yp[j]);
        if (zp[j] <= 0) s.immersed = true;
        if (zp[j] < zlow) zlow = zp[j];
    }
    bool bins[100] = {};
    for (size_t k = 1; k < w.size(); ++k) {
        if (w[k].flag == 0) continue;
        const double y0 = w[k - 1].y, z0 = w[k - 1].z, y1 = w[k].y, z1 = w[k].z;
        if (!(z0 < 0 || z1 < 0)) continue;
        const double dy = y1 - y0, dz = z1 - z0, len = std::sqrt(dy * dy + dz * dz);
        // Exact integrals along a straight segment. A bottom from y = 0 to 2 at z = -1 adds area 2
        // and z moment -1, a centroid at -0.5. The area comes out positive when the outline runs
        // towards larger y.
        s.v[1] += -(z0 + z1) * dy / 2;
        s.v[2] += -dy * (y0 * z0 + (y0 * dz + z0 * dy) / 2 + dz * dy / 3);
        s.v[3] += -(dy / 2) * (z0 * z1 + dz * dz / 3);
        s.v[4] += len;
        s.v[5] += (y0 + y1) * len / 2;
        s.v[6] += (z0 + z1) * len / 2;
        s.v[7] += dy;
        s.v[8] += (y1 * y1 * y1 - y0 * y0 * y0) / 3;
        const double zhi = std::max(z0, z1), zlo = std::min(z0, z1);
        // The depth is cut into 100 levels and each segment marks those it spans, so overlapping
        // parts count once. With zlow = -2, a segment from z = -0.5 to -1 marks levels 25 to 49.
        const int lo = std::max(0, int(std::floor(100 * zhi / zlow + 0.5)));
        const int hi = std::min(99, int(std::floor(100 * zlo / zlow + 0.5)) - 1);
        for (int b = lo; b <= hi; ++b)
            bins[b] = true;
    }
    if (s.immersed && zlow < 0) {
        int c = 0;
        double sum = 0;
        for (int b = 0; b < 100; ++b)
            if (bins[b]) {
                ++c;
                sum += 2 * b + 1;
            }
        const double dz = zlow / 100;
        // Level b is centred at (b + 0.5) * dz. With 100 levels marked and zlow = -2, dz is -0.02,
        // value 9 is 2 and value 10 is -2, a centroid at -1.
        s.v[9] = -c * dz;
        s.v[10] = -dz * dz * sum / 2;
    }
    return s;
}

// Integrals of a value linear in x between two stations.
struct Segment {
    // d is the spacing and a the x of the first station; p and v are the values at the two ends.
    // i0, i1 and i2 integrate the value times 1, x and x squared: d = 2, a = 1, p = 0, v = 3 give
    // i0 = 3 and i1 = 7.
    double d, a;
    double i0(double p, double v) const { return d * (p + v) / 2; }
    double i1(double p, double v) const {
        const double q = v - p;
        return d * (p * a + (p * d + q * a) / 2 + q * d / 3);
    }
    double i2(double p, double v) const {
        const double q = v - p;
        return d * (q * d * d / 4 + (2 * q * a + p * d) * d / 3 + p * a * a + (2 * p * d + q * a) * a / 2);
    }
};

// A zero divisor gives 0, so a ratio without a base is reported as 0 and not as infinity.
double quotient(double a, double b) { return b != 0 ? a / b : 0.0; }

void clearOutputs(int *stationCount, int *pointCount, s_Array *perStation, s_HydrostaticsResult *result) {
    if (stationCount) *stationCount = 0;
    if (pointCount) *pointCount = 0;
    if (perStation) kx_Redim(perStation, 0);
    // Slot 0 is never written: it stays the caller's.
    if (result)
        for (int k = 1; k < 30; ++k)
            result->slot[k] = 0;
}

int flotanCalc(double size, FILE *file, SDAI *stationEnds, const s_HydrostaticsInput *in, int *stationCount,
               int *pointCount, s_Array *perStation, s_HydrostaticsResult *result) {
    std::vector<kxi::Station> stations;
    int lines = 0;
    if (const int rc = kxi::readStations(file, stationEnds, stations, lines)) return rc;

    const double t = double(in->trim) / kDegree, h = double(in->heel) / kDegree;
    const double sink = in->sink;
    const double areaTol = (0.001 * size) * (0.001 * size);
    const size_t n = stations.size();
    std::vector<double> X(n + 2), zmin(n + 2), w(n + 2);
    std::vector<SectionValues> sec(n + 2);
    double draft = 0, bwl = 0, amax = 0;
    if (perStation && n > 0 && kx_Redim(perStation, 2, 1, int(n), 1, 6) != 0) return KX_ERR_OUT_OF_MEMORY;
    std::vector<double> yp, zp;
    for (size_t i = 1; i <= n; ++i) {
        const kxi::Station &st = stations[i - 1];
        if (st.lines.front().pen != 0) kx_Assert("pen == 0", "KXFlotan", __LINE__);
        // The first line's x stands for the whole station; the x of its other lines is not used.
        X[i] = st.lines.front().x;
        yp.resize(st.lines.size());
        zp.resize(st.lines.size());
        double zm = 0;
        for (size_t k = 0; k < st.lines.size(); ++k) {
            const double y = st.lines[k].y, z = st.lines[k].z;
            yp[k] = y * std::cos(h) - z * std::sin(h);
            // Heel turns the section, then trim and sink shift it, which puts the water at z = 0.
            // Without heel, z = 0.5 at X = 10 with sin(t) = 0.1 and sink 0.2 becomes -0.7.
            zp[k] = y * std::sin(h) + z * std::cos(h) - X[i] * std::sin(t) - sink;
            if (k == 0 || zp[k] < zm) zm = zp[k];
        }
        zmin[i] = zm;
        // The first station seeds the draft, so a hull entirely above the water has a negative
        // draft.
        draft = i == 1 ? -zm : std::max(draft, -zm);
        sec[i] = integrateSection(st.lines, yp, zp, size);
        const SectionValues &s = sec[i];
        w[i] = s.v[7];
        bwl = std::max(bwl, s.maxY - s.minY);
        amax = std::max(amax, s.v[1]);
        if (perStation) {
            const double A = s.v[1];
            const bool big = std::fabs(A) > areaTol;
            kx::A2(perStation, int(i), 1) = X[i];
            kx::A2(perStation, int(i), 2) = A;
            kx::A2(perStation, int(i), 3) = big ? s.v[2] / A : 0.0;
            kx::A2(perStation, int(i), 4) = big ? s.v[3] / A : 0.0;
            kx::A2(perStation, int(i), 5) = s.v[4];
            kx::A2(perStation, int(i), 6) = s.v[7];
        }
    }

    // Waterline ends, from the draft and from the width.
    const int N = int(n);
    double fwdDraft = 0, fwdWidth = 0, aftDraft = 0, aftWidth = 0;
    for (int i = 1; i <= N; ++i)
        if (zmin[i] < 0) {
            if (i == 1)
                fwdDraft = X[1];
            else {
                // The lowest point is taken as linear between stations: zmin 1 at X = 0 and -3 at
                // X = 2 give f = 0.25 and an end at 0.5.
                const double f = zmin[i - 1] / (zmin[i - 1] - zmin[i]);
                fwdDraft = f * X[i] + (1 - f) * X[i - 1];
            }
            break;
        }
    for (int i = 1; i <= N; ++i)
        if (w[i] > 0) {
            if (i == 1)
                fwdWidth = X[1];
            else if (i == N)
                fwdWidth = (X[N] + X[N - 1]) / 2;
            else if (X[i] < X[i + 1] && w[i] < w[i + 1]) {
                // The growth of the width is extended back to zero width, but not past the station
                // before: widths 1 at X = 2 and 3 at X = 4 give an end at 1.
                fwdWidth = X[i] - w[i] * (X[i + 1] - X[i]) / (w[i + 1] - w[i]);
                if (fwdWidth < X[i - 1]) fwdWidth = X[i - 1];
            } else
                fwdWidth = (X[i] + X[i - 1]) / 2;
            break;
        }
    for (int i = N; i >= 1; --i)
        if (zmin[i] < 0) {
            if (i == N)
                aftDraft = X[N];
            else {
                const double f = zmin[i + 1] / (zmin[i + 1] - zmin[i]);
                aftDraft = f * X[i] + (1 - f) * X[i + 1];
            }
            break;
        }
    for (int i = N; i >= 1; --i)
        if (w[i] > 0) {
            if (i == N)
                aftWidth = X[N];
            else if (i == 1)
                aftWidth = (X[1] + X[2]) / 2;
            else if (X[i - 1] < X[i] && w[i] < w[i - 1]) {
                aftWidth = X[i] + w[i] * (X[i] - X[i - 1]) / (w[i - 1] - w[i]);
                if (aftWidth > X[i + 1]) aftWidth = X[i + 1];
            } else
                aftWidth = (X[i] + X[i + 1]) / 2;
            break;
        }
    // At each end the estimate that makes the waterline shorter counts, with x growing from
    // forward to aft.
    const double fwd = std::max(fwdDraft, fwdWidth), aft = std::min(aftDraft, aftWidth);
    const double lwl = std::fabs(aft - fwd);

    double S[14] = {};
    for (int i = 2; i <= N; ++i) {
        const Segment g{X[i] - X[i - 1], X[i - 1]};
        const SectionValues &p = sec[i - 1], &q = sec[i];
        S[0] += g.i0(p.v[1], q.v[1]);
        S[1] += g.i1(p.v[1], q.v[1]);
        S[2] += g.i0(p.v[2], q.v[2]);
        S[3] += g.i0(p.v[3], q.v[3]);
        S[4] += g.i0(p.v[4], q.v[4]);
        S[5] += g.i1(p.v[4], q.v[4]);
        S[6] += g.i0(p.v[6], q.v[6]);
        S[7] += g.i0(w[i - 1], w[i]);
        S[8] += g.i1(w[i - 1], w[i]);
        S[9] += g.i2(w[i - 1], w[i]);
        S[10] += g.i0(p.v[8], q.v[8]);
        S[11] += g.i0(p.v[9], q.v[9]);
        S[12] += g.i1(p.v[9], q.v[9]);
        S[13] += g.i0(p.v[10], q.v[10]);
    }

    double *r = result->slot;
    for (int k = 1; k < 30; ++k)
        r[k] = 0;
    const double V = S[0], sw = in->specificWeight;
    r[KX_HYD_FWD_X] = fwd;
    r[KX_HYD_AFT_X] = aft;
    r[KX_HYD_LWL] = lwl;
    r[KX_HYD_BWL] = bwl;
    r[KX_HYD_DRAFT] = draft;
    r[KX_HYD_VOLUME] = V;
    r[KX_HYD_LCB] = quotient(S[1], V);
    r[KX_HYD_LCB_PCT] = quotient((r[KX_HYD_LCB] - fwd) * 100, lwl);
    r[KX_HYD_DISPLACEMENT] = sw * V;
    r[KX_HYD_TCB] = quotient(S[2], V);
    r[KX_HYD_VCB] = quotient(S[3], V);
    const double aw = S[7];
    r[KX_HYD_WP_AREA] = aw;
    r[KX_HYD_LCF] = quotient(S[8], aw);
    r[KX_HYD_LCF_PCT] = quotient((r[KX_HYD_LCF] - fwd) * 100, lwl);
    r[KX_HYD_WETTED] = S[4];
    r[KX_HYD_WS_X] = quotient(S[5], S[4]);
    r[KX_HYD_WS_Z] = quotient(S[6], S[4]);
    if (V > 0) {
        // Height of the centre of gravity above the waterplane, carried through the same trim and
        // sink as the points, with the centre of buoyancy's x as its x.
        const double kgw = double(in->zcg) - sink - std::sin(t) * r[KX_HYD_LCB];
        const double lcf = r[KX_HYD_LCF];
        r[KX_HYD_GMT] = S[10] / V - kgw + r[KX_HYD_VCB];
        r[KX_HYD_RMPD_T] = r[KX_HYD_DISPLACEMENT] * r[KX_HYD_GMT] / 57.3;
        // S[9] is taken about x = 0; subtracting aw * lcf * lcf moves it to the centre of
        // flotation, about which the longitudinal radius is formed.
        r[KX_HYD_GML] = (S[9] - aw * lcf * lcf) / V - kgw + r[KX_HYD_VCB];
        r[KX_HYD_RMPD_L] = r[KX_HYD_DISPLACEMENT] * r[KX_HYD_GML] / 57.3;
    }
    r[KX_HYD_CWP] = quotient(aw, lwl * bwl);
    r[KX_HYD_CP] = quotient(V, lwl * amax);
    r[KX_HYD_CM] = quotient(amax, draft * bwl);
    // amax cancels in this product, which leaves V / (lwl * draft * bwl).
    r[KX_HYD_CB] = r[KX_HYD_CM] * r[KX_HYD_CP];
    r[KX_HYD_DISP_LENGTH] = quotient(V * 28571, lwl * lwl * lwl);
    r[KX_HYD_LP_AREA] = S[11];
    r[KX_HYD_LP_X] = quotient(S[12], S[11]);
    r[KX_HYD_LP_Z] = quotient(S[13], S[11]);
    if (stationCount) *stationCount = N;
    if (pointCount) *pointCount = lines;
    return KX_ERR_NONE;
}

} // namespace

// The factor and the result are rounded to single precision. Unit 2 with a gravity of 1.025 gives
// 1025; a unit code without a case, such as 5, uses the factor 1.
double kx_SpecificWeight(int units, double specificGravity) {
    float factor;
    switch (units) {
    case 0:
    case 1:
        factor = 62.4f;
        break;
    case 2:
        factor = 1000.0f;
        break;
    case 3:
        factor = 0.0312f;
        break;
    case 4:
        factor = 0.02786f;
        break;
    case 6:
        factor = 0.03611f;
        break;
    case 7:
        factor = 0.001f;
        break;
    default:
        factor = 1.0f;
        break;
    }
    return double(float(double(factor) * specificGravity));
}

double kx_FlotanExtents(FILE *file, SDAI *stationEnds, BBox *box) {
    if (!box) return 0.0;
    kx_InitBBox(box);
    if (!file) return 0.0;
    std::vector<kxi::StationLine> lines;
    try {
        kxi::readBoxLines(file, stationEnds, lines);
    } catch (const std::bad_alloc &) {
        lines.clear();
    }
    for (const kxi::StationLine &l : lines) {
        const double p[3] = {l.x, l.y, l.z};
        kx_UpdateBBoxFromPoint(box, p);
    }
    // kx_FlotanCalc reads from the current position, so the file is left at its start.
    std::rewind(file);
    return lines.empty() ? 0.0 : kx_GetBBoxSize(box);
}

int kx_FlotanCalc(double size, FILE *file, SDAI *stationEnds, const s_HydrostaticsInput *in,
                  int *stationCount, int *pointCount, s_Array *perStation, s_HydrostaticsResult *result) {
    if (!file || !stationEnds || !in || !result) {
        clearOutputs(stationCount, pointCount, perStation, result);
        return KX_ERR_OUT_OF_RANGE;
    }
    int rc;
    try {
        rc = flotanCalc(size, file, stationEnds, in, stationCount, pointCount, perStation, result);
    } catch (const std::bad_alloc &) {
        rc = KX_ERR_OUT_OF_MEMORY;
    }
    if (rc != KX_ERR_NONE) clearOutputs(stationCount, pointCount, perStation, result);
    return rc;
}
