// Projection of the hull views: the hull box from the trial positions, the
// orthographic box of each view for the shape of its picture, and hulls
// or pictures without extent.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "flotan/host.h"
#include "flotan/hull.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "view_projection.h"
#include "window_test_support.h"

using namespace flotan;

namespace {

TEST(ViewProjection, BoxOfTheBargeAndItsViews) {
    QTemporaryDir dir;
    const QString path = dir.filePath("b.ofe");
    flotan::testing::WriteBoxOffsets(path, 100, 6, 4);
    Hull h;
    FlotanHost quiet;
    ASSERT_TRUE(ReadOffsetFile(h, quiet, path.toStdString()));
    h.Sink = 1.5f, h.Trim = -2.0f, h.Heel = 3.0f;
    const HullBox b = ComputeHullBox(h);
    ASSERT_TRUE(b.Valid);
    // The transverse and vertical ranges are made equal; the transverse
    // one is symmetric.
    EXPECT_NEAR(b.y1 - b.y0, b.z1 - b.z0, 1e-3);
    EXPECT_NEAR(b.y0, -b.y1, 1e-3);
    EXPECT_LT(b.x0, -5.0f + 0.01f); // 5 % margin at the ends
    EXPECT_GT(b.x1, 105.0f - 0.01f);
    // The hull is back at its current position.
    Hull ref = h;
    Module1::TransformOffsets(ref, ref.Sink, ref.Trim, ref.Heel);
    EXPECT_FLOAT_EQ(h.ZMin, ref.ZMin);
    EXPECT_FLOAT_EQ(h.XMax, ref.XMax);

    // A wide picture (R = 0.5): the profile spans the whole length, right
    // to left, and is centred vertically.
    const OrthoBox p = ViewOrthoBox(b, ViewCode::Profile, 0.5f);
    EXPECT_DOUBLE_EQ(p.Left, b.x1);
    EXPECT_DOUBLE_EQ(p.Right, b.x0);
    EXPECT_NEAR(p.Top - p.Bottom, 0.5 * (b.x1 - b.x0), 1e-3);
    EXPECT_NEAR((p.Top + p.Bottom) / 2, (b.z0 + b.z1) / 2, 1e-4);
    EXPECT_NEAR(p.Near, -p.Far, 1e-4);
    // A tall picture for the body view: the vertical range fills it.
    const OrthoBox body = ViewOrthoBox(b, ViewCode::Body, 0.5f);
    EXPECT_GT(body.Left, body.Right);
    EXPECT_NEAR(body.Near, -1.1 * std::max(std::fabs(b.x0), std::fabs(b.x1)), 1e-3);

    // Every view, in a wide and in a tall picture (both branches of each):
    // the box has the picture's shape (height over width R), holds the
    // hull's whole extent in both directions, touches it in one, and is
    // centred on it; the bow (high x, high y) is to the left.
    struct Extent {
        ViewCode view;
        double h0, h1, v0, v1; // across the picture and up it
    };
    const Extent views[] = {{ViewCode::Profile, b.x0, b.x1, b.z0, b.z1},
                            {ViewCode::Plan, b.x0, b.x1, -b.y1, -b.y0},
                            {ViewCode::Body, b.y0, b.y1, b.z0, b.z1}};
    for (const Extent &e : views)
        for (float R : {0.004f, 0.02f, 0.5f, 3.0f}) {
            SCOPED_TRACE(::testing::Message() << int(e.view) << " R " << R);
            const OrthoBox o = ViewOrthoBox(b, e.view, R);
            const double w = o.Left - o.Right, ht = o.Top - o.Bottom;
            ASSERT_GT(w, 0);
            EXPECT_NEAR(ht / w, R, R * 1e-4);
            EXPECT_GE(w, e.h1 - e.h0 - 1e-3);
            EXPECT_GE(ht, e.v1 - e.v0 - 1e-3);
            EXPECT_TRUE(std::fabs(w - (e.h1 - e.h0)) < 1e-3 || std::fabs(ht - (e.v1 - e.v0)) < 1e-3);
            EXPECT_NEAR((o.Left + o.Right) / 2, (e.h0 + e.h1) / 2, 1e-3);
            EXPECT_NEAR((o.Top + o.Bottom) / 2, (e.v0 + e.v1) / 2, 1e-3);
        }
}

TEST(ViewProjection, HullsAndPicturesWithoutExtentGiveFiniteBoxes) {
    HullBox flat;
    flat.Valid = true; // all zero: a hull of one point
    Hull h;
    for (ViewCode v : {ViewCode::Profile, ViewCode::Plan, ViewCode::Body})
        for (float R : {0.0f, 1.0f, std::numeric_limits<float>::infinity()}) {
            const OrthoBox o = ViewOrthoBox(flat, v, R);
            for (double d : {o.Left, o.Right, o.Bottom, o.Top, o.Near, o.Far})
                EXPECT_TRUE(std::isfinite(d));
            EXPECT_NE(o.Near, o.Far);
        }
    // A one-station hull: no length at all.
    h.StationCount = 1;
    h.StationX = {0, 5};
    h.StationPointCount = {0, 2};
    h.HalfBreadth.Resize(1, 2);
    h.Height.Resize(1, 2);
    h.HalfBreadth(1, 2) = 1, h.Height(1, 2) = 1;
    const HullBox b = ComputeHullBox(h);
    EXPECT_GT(b.x1 - b.x0, 0.0f);
    const OrthoBox o = ViewOrthoBox(b, ViewCode::Profile, 0.7f);
    EXPECT_TRUE(std::isfinite(o.Left) && std::isfinite(o.Top));
}

} // namespace

namespace {

// The hull box of a 100 by 6 by 4 barge from the three trial positions by
// hand: upright with 5 % margins, then heeled 45 degrees and trimmed 10
// degrees either way (the transverse extent of the last made symmetric),
// then the transverse range grown to the vertical one.
TEST(ViewProjection, HullBoxOfTheBargeByHand) {
    QTemporaryDir dir;
    const QString path = dir.filePath("b.ofe");
    flotan::testing::WriteBoxOffsets(path, 100, 6, 4);
    Hull h;
    FlotanHost quiet;
    ASSERT_TRUE(ReadOffsetFile(h, quiet, path.toStdString()));
    const HullBox b = ComputeHullBox(h);
    const double r = std::acos(-1.0) / 180, c45 = std::cos(45 * r), s10 = std::sin(10 * r), c10 = std::cos(10 * r);
    const double x0 = -5, x1 = 105;
    const double z0 = -100 * s10 - 3 * c45 * c10; // trim -10: the far end of the keel's low bilge
    const double z1 = 100 * s10 + 7 * c45 * c10;  // trim +10: the far end's high deck edge
    const double yHalf = 7 * c45;                 // the low deck edge heeled 45 degrees, mirrored
    const double grow = ((z1 - z0) - 2 * yHalf) / 2;
    EXPECT_NEAR(b.x0, x0, 1e-3);
    EXPECT_NEAR(b.x1, x1, 1e-3);
    EXPECT_NEAR(b.z0, z0, 1e-3);
    EXPECT_NEAR(b.z1, z1, 1e-3);
    EXPECT_NEAR(b.y0, -yHalf - grow, 1e-3);
    EXPECT_NEAR(b.y1, yHalf + grow, 1e-3);
}

} // namespace
