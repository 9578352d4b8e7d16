// The road between the two programs: a box barge modelled in the kernel is
// cut into stations, written as an OFE offset file by the kernel, and read
// by the hydrostatics engine's reader with the same stations and points; its
// hydrostatics at a draft give the box's closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan_test_support.h"
#include "kxkernel/offsets.h"
#include "support/surface_builders.h"

namespace {

using namespace flotan;
using namespace flotan::testing;

class OffsetsRoundTrip : public kxtest::KernelTest {};

TEST_F(OffsetsRoundTrip, BoxBargeReadsBackWithItsStationsAndVolume)
{
    // Starboard half: keel on the centre plane, half-breadth 2, depth 1.5,
    // length 10; stations every 0.5; the model mirrors y.
    const double L = 10, b = 2, D = 1.5;
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_SetModelPlaces(model, 4);
    kx_SetLayerState(model, 0, 1);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ hull = sb.bsurf({{0, 0, 0}, {L, 0, 0}, {0, b, 0}, {L, b, 0}, {0, b, D}, {L, b, D}}, 2, 1, 1);
    ASSERT_NE(kxtest::build(model, "ST", "XContours", {0.0, 0.5, hull}, {0, 20}, {1}), nullptr);

    ScratchDir dir;
    const std::string path = dir.File("barge.ofe");
    ASSERT_EQ(kx_ExportOffsetFile(model, 0, 1, 0, path.c_str()), 0);

    // What the kernel wrote, read independently.
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char title[256];
    ASSERT_NE(std::fgets(title, sizeof title, f), nullptr);
    int n = 0, zero = 0;
    ASSERT_EQ(std::fscanf(f, "%d %d", &n, &zero), 2);
    std::vector<double> X;
    std::vector<std::vector<std::pair<double, double>>> pts;
    for (int s = 0; s < n; ++s) {
        double x = 0;
        int g = 0;
        ASSERT_EQ(std::fscanf(f, "%lf %d", &x, &g), 2);
        X.push_back(x);
        pts.emplace_back();
        for (int k = 0; k < g; ++k) {
            double z = 0, y = 0;
            ASSERT_EQ(std::fscanf(f, "%lf %lf", &z, &y), 2);
            pts.back().emplace_back(z, y);
        }
    }
    std::fclose(f);
    ASSERT_EQ(n, 21);

    Hull h;
    RecordingHost host;
    ASSERT_TRUE(ReadOffsetFile(h, host, path));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(h.StationCount, n);
    for (int s = 1; s <= n; ++s) {
        EXPECT_NEAR(h.StationX[size_t(s)], X[size_t(s - 1)] * 0.01, 1e-5);
        EXPECT_NEAR(h.StationX[size_t(s)], 0.5 * (s - 1), 2e-5);
        ASSERT_EQ(h.StationPointCount[size_t(s)], int(pts[size_t(s - 1)].size()));
        for (int k = 1; k <= h.StationPointCount[size_t(s)]; ++k) {
            EXPECT_NEAR(h.Height(s, k), pts[size_t(s - 1)][size_t(k - 1)].first * 0.01, 1e-5);
            EXPECT_NEAR(h.HalfBreadth(s, k), pts[size_t(s - 1)][size_t(k - 1)].second * 0.01, 1e-5);
        }
    }

    // Hydrostatics at draft T: volume L B T, waterplane L B, centre of
    // buoyancy at mid-length and half the draft.
    const float T = 0.8f;
    Hull hh = LoadHull(path);
    PlaceAt(hh, T, 0, 0);
    EXPECT_NEAR(hh.Volume, L * 2 * b * T, 1e-5 * L * 2 * b * T);
    EXPECT_NEAR(hh.WPArea, L * 2 * b, 1e-5 * L * 2 * b);
    EXPECT_NEAR(hh.CB[0][0], L / 2, 1e-5 * L);
    EXPECT_NEAR(hh.CB[2][0], T / 2, 1e-5);
}

TEST_F(OffsetsRoundTrip, RoundBilgeHullAgreesWithItsClosedForms)
{
    // A half-cylinder hull of radius R about the line y = 0, z = R: an exact
    // rational quarter circle from the keel to the side, swept along x.
    const double L = 12, R = 1.5, w = std::sqrt(0.5);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_SetModelPlaces(model, 5);
    kx_SetLayerState(model, 0, 1);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ hull = sb.nurbsurf({{0, 0, 0}, {L, 0, 0}, {0, R, 0}, {L, R, 0}, {0, R, R}, {L, R, R}},
                              {1, 1, w, w, 1, 1}, 2, 1, 2, nullptr, nullptr, 24);
    ASSERT_NE(kxtest::build(model, "ST", "XContours", {0.0, 1.0, hull}, {0, int(L)}, {1}), nullptr);
    ScratchDir dir;
    const std::string path = dir.File("round.ofe");
    ASSERT_EQ(kx_ExportOffsetFile(model, 0, 1, 0, path.c_str()), 0);
    Hull h = LoadHull(path);
    ASSERT_EQ(h.StationCount, int(L) + 1);
    // The immersed circular segment of height T, by fine quadrature.
    for (const double T : {0.5, 1.0, 1.5}) {
        double A = 0, Mz = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const double z = T * (i + 0.5) / n, half = std::sqrt(std::max(0.0, R * R - (R - z) * (R - z)));
            A += 2 * half * T / n;
            Mz += z * 2 * half * T / n;
        }
        PlaceAt(h, float(T), 0, 0);
        // The stations sample each quarter circle at 49 points: the chords
        // lose a few parts in 10^4 of the area.
        EXPECT_NEAR(h.Volume, L * A, 1e-3 * L * A) << T;
        EXPECT_NEAR(h.WPArea, L * 2 * std::sqrt(2 * R * T - T * T), 1e-3 * L * 2 * R) << T;
        EXPECT_NEAR(h.CB[0][0], L / 2, 1e-4 * L) << T;
        EXPECT_NEAR(h.CB[2][0], Mz / A, 1e-3 * R) << T;
    }
}

TEST_F(OffsetsRoundTrip, ExampleHullOffsetsAgreeWithTheSurfaceVolume)
{
    // The example hull evaluates completely; its design waterline is the
    // contour curve at z = 1.5.
    kx_MODEL hullModel = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2", nullptr, &hullModel), 0);
    for (kx_OBJ o = kx_GetModelFirstObj(hullModel); o; o = kx_GetObjectNextObj(o))
        EXPECT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
    kx_OBJ hull = kx_GetObjectFromName(hullModel, "hull"), dwl = kx_GetObjectFromName(hullModel, "dwl");
    ASSERT_TRUE(hull && dwl);
    int n = 0;
    const s_Array* table = kx_GetCurveTable(dwl, &n);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i <= n; ++i)
        EXPECT_NEAR(kx::A3(table, i, 0, 3), 1.5, 1e-9);

    ScratchDir dir;
    const std::string path = dir.File("hull.ofe");
    ASSERT_EQ(kx_ExportOffsetFile(hullModel, 0, 1, 0, path.c_str()), 0);
    Hull h = LoadHull(path);
    ASSERT_EQ(h.StationCount, 21);

    // The immersed volume from the surface itself: for the half hull,
    // V/2 = integral of y n_y over the wetted surface (the centre plane, the
    // waterplane and the end planes add nothing), summed over fine cells.
    const double T = 1.5;
    const int N = 600;
    std::vector<double> us(N + 1), vs(N + 1);
    for (int i = 0; i <= N; ++i)
        us[size_t(i)] = vs[size_t(i)] = double(i) / N;
    const std::vector<double> g = kxtest::surfaceGrid(hull, us, vs);
    ASSERT_EQ(g.size(), size_t(N + 1) * (N + 1) * 3);
    auto P = [&](int i, int j, int c) { return g[(size_t(i) * (N + 1) + size_t(j)) * 3 + size_t(c)]; };
    double V = 0, Mx = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            double c[3], d1[3], d2[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = 0.25 * (P(i, j, k) + P(i + 1, j, k) + P(i, j + 1, k) + P(i + 1, j + 1, k));
                d1[k] = P(i + 1, j + 1, k) - P(i, j, k);
                d2[k] = P(i, j + 1, k) - P(i + 1, j, k);
            }
            const double ny = 0.5 * (d1[2] * d2[0] - d1[0] * d2[2]);
            if (c[2] < T) {
                V += 2 * c[1] * ny;
                Mx += 2 * c[0] * c[1] * ny;
            }
        }
    V = std::fabs(V);
    Mx = std::fabs(Mx);
    PlaceAt(h, float(T), 0, 0);
    // 21 stations a metre apart: the engine's integration along the length
    // of the sections, which change fastest towards the bow, is within about
    // 3 parts in a thousand of the surface (81 stations come within 3e-3
    // with room to spare).
    EXPECT_NEAR(h.Volume, V, 5e-3 * V);
    EXPECT_NEAR(h.CB[0][0], Mx / V, 2e-3 * 20);
    kx_DestroyModel(hullModel);
}

} // namespace
