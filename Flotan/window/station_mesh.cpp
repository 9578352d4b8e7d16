// Station mesh of the hull views: each pair of neighbouring station
// polylines is stitched into triangles by the shorter diagonal, with a
// smoothness term that favours the candidate whose normal turns less, and
// rungs where the surface folds by more than 45 degrees are marked for the
// line drawing.
#include "station_mesh.h"

#include <cmath>

#include "flotan/hull.h"

namespace flotan {

namespace {

constexpr float kPi = 3.141593f;
constexpr float kHalfPi = 1.5707965f;

// Each component is written while a and b are still being read, so out must not be the same array
// as either input.
void Cross(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[(i + 1) % 3] * b[(i + 2) % 3] - a[(i + 2) % 3] * b[(i + 1) % 3];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void PointOf(const Hull &h, int station, int point, float out[3]) {
    out[0] = h.StationX[station];
    out[1] = h.HalfBreadth(station, point);
    out[2] = h.Height(station, point);
}

// Squared distance of two offset points in the section plane.
float SectionDistance2(const Hull &h, int s1, int p1, int s2, int p2) {
    // The distance along the hull is left out because both diagonals compared join the same two
    // stations; it would cancel in d2 - d1.
    const float dy = h.HalfBreadth(s1, p1) - h.HalfBreadth(s2, p2);
    const float dz = h.Height(s1, p1) - h.Height(s2, p2);
    return dy * dy + dz * dz;
}

} // namespace

// Dividing the smaller coordinate by the larger keeps the quotient within -1 to 1. For y = 1, x =
// -1, atan gives -pi/4 and adding pi gives 3pi/4. With y = 0 and x negative the result is -pi, so
// callers must not rely on the sign.
double MeshAtan2(float y, float x) {
    if (x == 0.0f && y == 0.0f) return 0.0;
    if (std::fabs(x) >= std::fabs(y)) {
        const double a = std::atan(static_cast<double>(y) / x);
        if (x > 0.0f) return a;
        return y > 0.0f ? a + kPi : a - kPi;
    }
    return (y > 0.0f ? kHalfPi : -kHalfPi) - std::atan(static_cast<double>(x) / y);
}

void TriangleNormal(const float p1[3], const float p2[3], const float p3[3], float normal[3]) {
    const float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    Cross(e1, e2, normal);
    const float len2 = Dot(normal, normal);
    // The cross product's length is twice the triangle's area; at 1e-4 or less the vector stays
    // short instead of being divided by almost nothing.
    if (len2 > 1e-8f) {
        const float len = std::sqrt(len2);
        for (int i = 0; i < 3; ++i)
            normal[i] /= len;
    }
}

// Cross and dot product scale alike, so the vectors need not have unit length. A zero vector gives
// 0.
double AngleBetween(const float a[3], const float b[3]) {
    float c3[3];
    Cross(a, b, c3);
    const float d = Dot(a, b);
    const float c = std::sqrt(Dot(c3, c3));
    if (c == 0.0f && d == 0.0f) return 0.0;
    return MeshAtan2(c, d);
}

void BuildStationMesh(const Hull &h, StationMesh &mesh) {
    int T = 0;
    for (int j = 2; j <= h.StationCount; ++j) {
        const int t = h.StationPointCount[j - 1] + h.StationPointCount[j] - 2;
        if (t > T) T = t;
    }
    // Fewer than two stations also end here, so the strip count below is never negative.
    if (T <= 0) return;

    mesh.Strips.assign(static_cast<size_t>(h.StationCount - 1), {});
    // Normals are stored by triangle number from 1. The array is shared by the strips; t restarts
    // at 1 and the first triangle reads no predecessor, so old normals do no harm.
    std::vector<std::array<float, 3>> N(static_cast<size_t>(T) + 1);

    for (int j = 2; j <= h.StationCount; ++j) {
        std::vector<MeshTriangle> &strip = mesh.Strips[static_cast<size_t>(j - 2)];
        const int m = h.StationPointCount[j - 1];
        const int n = h.StationPointCount[j];
        // Two stations of one point each (or a station without points)
        // span no triangle; the loop below would step past their ends.
        if (m < 1 || n < 1 || m + n < 3) continue;
        strip.reserve(static_cast<size_t>(m + n - 2));

        // p1 and p2 are the ends of the current rung. Each pass advances one of them, giving m + n
        // - 2 triangles: 3 and 2 points give 3.
        int p1 = 1, p2 = 1, t = 1;
        MeshTriangle tri;
        tri.V[0] = {int16_t(j - 1), int16_t(p1)};
        tri.V[1] = {int16_t(j), int16_t(p2)};
        for (;;) {
            bool onJ = false;
            if (p1 < m && p2 < n) {
                const float d1 = SectionDistance2(h, j - 1, p1, j, p2 + 1);
                const float d2 = SectionDistance2(h, j, p2, j - 1, p1 + 1);
                // The first triangle has no earlier normal to compare with, so the diagonals alone
                // decide; a tie advances on station j - 1.
                if (t == 1) {
                    onJ = d2 - d1 > 0.0f;
                } else {
                    float a[3], b[3], c[3], d[3], n1[3], n2[3];
                    PointOf(h, j - 1, p1, a);
                    PointOf(h, j, p2, b);
                    PointOf(h, j, p2 + 1, c);
                    PointOf(h, j - 1, p1 + 1, d);
                    TriangleNormal(a, b, c, n1);
                    TriangleNormal(a, b, d, n2);
                    const float a1 = static_cast<float>(AngleBetween(n1, N[size_t(t - 1)].data()));
                    const float a2 = static_cast<float>(AngleBetween(n2, N[size_t(t - 1)].data()));
                    const float dx = h.StationX[j] - h.StationX[j - 1];
                    // Multiplying by dx squared turns the angles into squared lengths. With dx =
                    // 2, a1 = 0, a2 = 1, d1 = 1.2 and d2 = 1 the sum is 0.4 - 0.2, so station j
                    // advances despite its longer diagonal.
                    onJ = 0.1f * (a2 * a2 - a1 * a1) * dx * dx + (d2 - d1) > 0.0f;
                }
            }
            // Once one station has reached its last point, the remaining triangles must all
            // advance on the other.
            if (p1 == m) onJ = true;
            if (p2 == n) onJ = false;

            if (onJ) {
                tri.V[2] = {int16_t(j), int16_t(p2 + 1)};
                if (p2 < n) ++p2;
            } else {
                tri.V[2] = {int16_t(j - 1), int16_t(p1 + 1)};
                if (p1 < m) ++p1;
            }

            float v1[3], v2[3], v3[3];
            PointOf(h, tri.V[0].Station, tri.V[0].Point, v1);
            PointOf(h, tri.V[1].Station, tri.V[1].Point, v2);
            PointOf(h, tri.V[2].Station, tri.V[2].Point, v3);
            const float e1[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
            const float e2[3] = {v3[0] - v1[0], v3[1] - v1[1], v3[2] - v1[2]};
            float *nt = N[size_t(t)].data();
            Cross(e1, e2, nt);
            const float len2 = Dot(nt, nt);
            // A degenerate triangle marks no edges, but its short normal is still what the next
            // triangle is compared with.
            if (len2 > 1e-8f) {
                const float len = std::sqrt(len2);
                for (int i = 0; i < 3; ++i)
                    nt[i] /= len;
                if (t == 1) {
                    tri.DrawFirstEdge = true;
                } else {
                    float c3[3];
                    Cross(N[size_t(t - 1)].data(), nt, c3);
                    const float c = std::sqrt(Dot(c3, c3));
                    const float d = Dot(N[size_t(t - 1)].data(), nt);
                    const double angle = (c == 0.0f && d == 0.0f) ? 0.0 : MeshAtan2(c, d) * 57.29578;
                    // The absolute value is needed because exactly opposed normals give about -180
                    // degrees.
                    if (std::fabs(angle) > 45.0) {
                        tri.DrawFirstEdge = true;
                        // The current triangle is not yet stored, so back() is its predecessor,
                        // whose closing diagonal is this triangle's first edge.
                        strip.back().DrawDiagonal = true;
                    }
                }
            }
            strip.push_back(tri);

            if (p1 < m || p2 < n) {
                ++t;
                // A fresh triangle clears both draw flags before the next rung is set.
                tri = MeshTriangle{};
                tri.V[0] = {int16_t(j - 1), int16_t(p1)};
                tri.V[1] = {int16_t(j), int16_t(p2)};
            } else {
                break;
            }
        }
    }
}

} // namespace flotan
