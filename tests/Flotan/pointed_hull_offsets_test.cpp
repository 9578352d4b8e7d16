// Hulls whose end stations enclose no area, designed in the kernel and
// handed over through the kernel's offsets writer: a Wigley hull (pointed
// at both ends) against the values of its exact sections at the same
// stations, and a hull saved without its deck line, whose stations enclose
// no area at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan_test_support.h"
#include "kxkernel/offsets.h"
#include "support/surface_builders.h"

namespace {

using namespace flotan;
using namespace flotan::testing;

class PointedHullOffsets : public kxtest::KernelTest {
protected:
    // The Wigley hull y = (B/2)(1 - xi^2)(1 - zeta^2), xi = 2x/L - 1 for x in
    // 0..L, zeta = z/D - 1 for z in 0..D (keel at 0, deck at D), exactly: a
    // biquadratic Bezier patch. Along x, 1 - xi^2 = 4u(1 - u) has the
    // Bernstein coefficients 0, 2, 0; along z, 1 - zeta^2 = 2v - v^2 has 0,
    // 1, 1. Stations every metre.
    std::string ExportWigley(const ScratchDir& dir, bool addDeck)
    {
        kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
        kx_SetModelPlaces(model, 5);
        kx_SetLayerState(model, 0, 1);
        kxtest::SurfaceBuilder sb(model);
        const double fx[3] = {0, 2, 0}, gz[3] = {0, 1, 1};
        kxtest::Net net;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                net.push_back({L * i / 2.0, B / 2 * fx[i] * gz[j], D * j / 2.0});
        kx_OBJ hull = sb.bsurf(net, 3, 2, 2, 24);
        EXPECT_NE(kxtest::build(model, "ST", "XContours", {0.0, 1.0, hull}, {0, int(L)}, {1}), nullptr);
        const std::string path = dir.File(addDeck ? "wigley.ofe" : "wigley_open.ofe");
        EXPECT_EQ(kx_ExportOffsetFile(model, 0, addDeck ? 1 : 0, 0, path.c_str()), 0);
        return path;
    }

    // Half-breadth of the exact hull and its slope dy/dz.
    double HalfBreadth(double x, double z) const
    {
        const double xi = 2 * x / L - 1, zeta = z / D - 1;
        return B / 2 * (1 - xi * xi) * (1 - zeta * zeta);
    }
    double Slope(double x, double z) const
    {
        const double xi = 2 * x / L - 1, zeta = z / D - 1;
        return B / 2 * (1 - xi * xi) * (-2 * zeta / D);
    }

    const double L = 20, B = 2, D = 1.25;
};

// The wetted girth and area of each exact section up to the draft T, by
// fine quadrature, integrated by trapezoids over the same stations as the
// engine: the engine's values differ from these only by the chords of the
// written points. The end stations are lines on the centre plane: their
// girth is the immersed stem twice (one side each), their area nothing.
TEST_F(PointedHullOffsets, WigleyAgreesWithItsExactSectionsAtTheSameStations)
{
    ScratchDir dir;
    Hull h = LoadHull(ExportWigley(dir, true));
    ASSERT_EQ(h.StationCount, int(L) + 1);
    for (const double T : {0.6, 1.0}) {
        double V = 0, S = 0, prevA = 0, prevG = 0;
        std::vector<double> girth;
        for (int s = 0; s <= int(L); ++s) {
            const double x = s;
            double A = 0, G = 0;
            const int n = 4000;
            for (int i = 0; i < n; ++i) {
                const double z = T * (i + 0.5) / n;
                A += 2 * HalfBreadth(x, z) * T / n;
                G += 2 * std::sqrt(1 + Slope(x, z) * Slope(x, z)) * T / n;
            }
            girth.push_back(G);
            if (s > 0) {
                V += (prevA + A) / 2;
                S += (prevG + G) / 2;
            }
            prevA = A;
            prevG = G;
        }
        PlaceAt(h, float(T), 0, 0);
        EXPECT_NEAR(h.Volume, V, 2e-3 * V) << T;
        EXPECT_NEAR(h.WSArea, S, 2e-3 * S) << T;
        for (int s : {1, int(L) / 2 + 1, int(L) + 1})
            EXPECT_NEAR(h.SectionGirth[size_t(s)], girth[size_t(s - 1)], 2e-3 * girth[size_t(s - 1)])
                << "station " << s << " draft " << T;
        EXPECT_NEAR(h.SectionGirth[1], 2 * T, 1e-3) << T;
        EXPECT_NEAR(h.SectionArea[1], 0, 1e-6) << T;
    }
}

// Saved without a deck line, every station of a box barge 20 x 6 x 3 runs
// out along the hull and back: it encloses no area and has twice its
// girth (the hull would show volume 0 and a wetted surface of twice the
// real one). The file is refused, saying which stations are open and why,
// and the hull that was open stays. Saved with its deck, the same hull
// opens with the box's values.
TEST_F(PointedHullOffsets, StationsThatEncloseNoAreaAreRefusedByName)
{
    const double bL = 20, b = 3, bD = 3;
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_SetModelPlaces(model, 4);
    kx_SetLayerState(model, 0, 1);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ hull = sb.bsurf({{0, 0, 0}, {bL, 0, 0}, {0, b, 0}, {bL, b, 0}, {0, b, bD}, {bL, b, bD}}, 2, 1, 1);
    ASSERT_NE(kxtest::build(model, "ST", "XContours", {0.0, 1.0, hull}, {0, int(bL)}, {1}), nullptr);
    ScratchDir dir;
    const std::string open = dir.File("open.ofe"), closed = dir.File("closed.ofe");
    ASSERT_EQ(kx_ExportOffsetFile(model, 0, 0, 0, open.c_str()), 0);
    ASSERT_EQ(kx_ExportOffsetFile(model, 0, 1, 0, closed.c_str()), 0);

    Hull h = LoadHull(closed);
    PlaceAt(h, 2, 0, 0);
    EXPECT_NEAR(h.Volume, bL * 2 * b * 2, 1e-3);
    EXPECT_NEAR(h.WSArea, bL * (2 * b + 2 * 2), 1e-3);

    RecordingHost host;
    EXPECT_FALSE(ReadOffsetFile(h, host, open));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
    const std::string& text = host.messages[0].text;
    EXPECT_NE(text.find("stations 1 to 21 of 21"), std::string::npos) << text;
    EXPECT_NE(text.find("without a deck"), std::string::npos) << text;
    EXPECT_NE(text.find("File will not be opened."), std::string::npos) << text;
    // The hull that was open is untouched.
    EXPECT_EQ(h.StationCount, 21);
    PlaceAt(h, 2, 0, 0);
    EXPECT_NEAR(h.Volume, bL * 2 * b * 2, 1e-3);
}

// A pointed hull saved without its deck: the open stations are named, and
// the end stations, which lie in the centre plane, are not.
TEST_F(PointedHullOffsets, PointedHullSavedWithoutItsDeckNamesItsOpenStations)
{
    ScratchDir dir;
    const std::string wigley = ExportWigley(dir, false);
    RecordingHost host;
    Hull w;
    EXPECT_FALSE(ReadOffsetFile(w, host, wigley));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("stations 2 to 20 of 21"), std::string::npos) << host.messages[0].text;
}

} // namespace
