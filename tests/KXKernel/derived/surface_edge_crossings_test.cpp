// Where contours, snakes and magnets meet a surface's edges: stations of a
// plane cross its long edges at their x; a magnet on an edge and a snake
// ending on one are reported, corners and EdgeSnakes are not; the edge
// splines keep points there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

class EdgeCrossings : public kxtest::KernelTest {
protected:
    kx_OBJ make(const char *text) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, text, nullptr);
        EXPECT_NE(o, nullptr) << text;
        if (o) kx_SetObjectFormatted(o, 1);
        return o;
    }
    std::vector<double> sorted(SDAF &a) {
        std::vector<double> v(a.data, a.data + a.count);
        std::sort(v.begin(), v.end());
        kx_RedimSDAF(&a, 0);
        return v;
    }
};

TEST_F(EdgeCrossings, ContoursSnakesAndMagnetsOnTheEdges) {
    kx_SetAllLayers(model, 1);
    for (const char *p : {"AbsPoint a 1 1 / 0 0 0 ;", "AbsPoint b 1 1 / 4 0 0 ;", "AbsPoint c 1 1 / 0 2 0 ;",
                          "AbsPoint d 1 1 / 4 2 0 ;"})
        make(p);
    kx_OBJ plane = make("BSurf pl 1 1 8x1 8x1 0 / 1 1 2 { a b c d } ;");
    // Stations at x = 1, 2, 3: u = 0.25, 0.5, 0.75 on the edges v = 0 and 1.
    make("XContours st 1 1 / 1 3 0.0 1.0 { pl } ;");
    make("AbsMagnet m 1 1 / pl 0.4 0.0 ;");  // on edge 1
    make("AbsMagnet mc 1 1 / pl 0.0 0.0 ;"); // a corner: left out
    make("AbsMagnet m2 1 1 / pl 1.0 0.6 ;"); // on edge 2
    make("AbsMagnet m3 1 1 / pl 0.5 0.5 ;");
    make("LineSnake ls 1 1 4x1 / * m3 m2 ;"); // ends on edge 2 at v = 0.6
    make("LineSnake ls0 1 1 4x1 / * m m3 ;"); // starts on edge 1 at u = 0.4
    // Inside the window 0.0001 < u < 0.9999 that leaves the corners out, or on its bounds.
    make("AbsMagnet mw 1 1 / pl 0.00012 0.0 ;");
    make("AbsMagnet mx 1 1 / pl 0.9999 0.0 ;");
    make("AbsMagnet my 1 1 / pl 0.0001 0.0 ;");
    make("EdgeSnake es 1 1 4x1 / * 1 pl ;");  // lies on edge 1: left out
    ASSERT_EQ(kx_ForceValidTable(plane), 1);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
    SDAF a{0, nullptr};
    EXPECT_EQ(kx_SurfaceEdgeXContours(plane, 1, 1, &a), 3);
    std::vector<double> v = sorted(a);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 0.25, 1e-12);
    EXPECT_NEAR(v[2], 0.75, 1e-12);
    EXPECT_EQ(kx_SurfaceEdgeXContours(plane, 3, 1, &a), 3);
    kx_RedimSDAF(&a, 0);
    EXPECT_EQ(kx_SurfaceEdgeXContours(plane, 2, 1, &a), 0); // stations run along v
    EXPECT_EQ(kx_SurfaceEdgeXSnakes(plane, 1, 1, &a), 3);
    v = sorted(a);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 0.00012, 1e-15);
    EXPECT_NEAR(v[1], 0.4, 1e-12);
    EXPECT_NEAR(v[2], 0.4, 1e-12);
    // Nowhere to put them: nothing is counted.
    EXPECT_EQ(kx_SurfaceEdgeXSnakes(plane, 1, 1, nullptr), 0);
    EXPECT_EQ(kx_SurfaceEdgeXContours(plane, 1, 1, nullptr), 0);
    EXPECT_EQ(kx_SurfaceEdgeXContours(nullptr, 1, 1, &a), 0);
    // Edge 2: magnet m2 and the snake's end, both at v = 0.6.
    EXPECT_EQ(kx_SurfaceEdgeXSnakes(plane, 2, 1, &a), 2);
    v = sorted(a);
    EXPECT_NEAR(v[0], 0.6, 1e-12);
    EXPECT_NEAR(v[1], 0.6, 1e-12);
    EXPECT_EQ(kx_SurfaceEdgeXSnakes(plane, 5, 1, &a), 0);
    // The edge spline of edge 1 keeps the stations and the magnet.
    kx::ScopedArray params(kx_ARRAY_REAL), table(kx_ARRAY_REAL);
    ASSERT_GT(kx_SurfaceEdgeHermiteSpline(plane, 1, &params, &table), 0);
    for (double want : {0.25, 0.4, 0.5, 0.75}) {
        bool found = false;
        for (int i = params.a.lower[0]; i <= params.a.upper[0]; ++i)
            found = found || std::fabs(kx::A1(&params, i) - want) < 1e-12;
        EXPECT_TRUE(found) << want;
    }
}

// A magnet reached by steps of 0.7, 0.2 and 0.1 in u stands on the edge
// u = 1 though its u comes to 0.9999999999999999; one a step short of
// the edge (1e-6) does not.
TEST_F(EdgeCrossings, MagnetsReachingTheEdgeByRoundingAreOnIt) {
    kx_SetAllLayers(model, 1);
    for (const char *p : {"AbsPoint a 1 1 / 0 0 0 ;", "AbsPoint b 1 1 / 4000 0 0 ;", "AbsPoint c 1 1 / 0 2000 0 ;",
                          "AbsPoint d 1 1 / 4000 2000 0 ;"})
        make(p);
    kx_OBJ plane = make("BSurf pl 1 1 8x1 8x1 0 / 1 1 2 { a b c d } ;");
    make("AbsMagnet q 1 1 / pl 0.7 0.3 ;");
    make("RelMagnet q1 1 1 / q 0.2 0.0 ;");
    kx_OBJ q2 = make("RelMagnet q2 1 1 / q1 0.1 0.0 ;");
    make("AbsMagnet s 1 1 / pl 0.999999 0.6 ;");
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o);
    kx_OBJ host = nullptr;
    double uv[2] = {0, 0};
    ASSERT_TRUE(kx_EvalMagnet(q2, &host, uv));
    ASSERT_NE(uv[0], 1.0) << "the fixture's u is the rounding twin of the edge";
    SDAF a{0, nullptr};
    EXPECT_EQ(kx_SurfaceEdgeXSnakes(plane, 2, 1, &a), 1);
    const std::vector<double> v = sorted(a);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0], 0.3, 1e-15);
}

} // namespace

namespace {

// A quarter of the cylinder x^2 + y^2 = 4 (x, y >= 0) between z = 0 and 3:
// u runs round the rational quadratic arc (not uniformly in angle), v up.
// Stations x = 0.5, 1, 1.5 cross the edges v = 0 and v = 1 where the arc's
// x(u) has those values; waterlines z = 0.75, 2.25 cross the edges u = 0
// and u = 1 at v = 0.25, 0.75.
double arcX(double u) {
    const double r = 2, w = std::sqrt(0.5);
    const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u;
    return r * (b0 + b1) / (b0 + b1 + b2);
}

double uAtX(double x) {
    double lo = 0, hi = 1; // x falls from 2 to 0
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (arcX(mid) > x ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(EdgeCrossings, ContoursOnACurvedSurfaceCrossItsEdges) {
    kx_SetAllLayers(model, 1);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(2, 3);
    kx_SetObjectFormatted(cyl, 1);
    kx_OBJ st = kxtest::build(model, "ST", "XContours", {0.0, 0.5, cyl}, {1, 3}, {1});
    kx_OBJ wl = kxtest::build(model, "WL", "ZContours", {0.75, 1.5, cyl}, {0, 1}, {1});
    for (kx_OBJ o : {st, wl}) {
        kx_SetObjectFormatted(o, 1);
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectError(o);
    }
    SDAF a{0, nullptr};
    for (int edge : {1, 3}) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(kx_SurfaceEdgeXContours(cyl, edge, 1, &a), 3);
        const std::vector<double> v = sorted(a);
        ASSERT_EQ(v.size(), 3u);
        // Ascending u is descending x.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v[size_t(k)], uAtX(1.5 - 0.5 * k), 1e-6) << k;
    }
    for (int edge : {2, 4}) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(kx_SurfaceEdgeXContours(cyl, edge, 1, &a), 2);
        const std::vector<double> v = sorted(a);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0], 0.25, 1e-6);
        EXPECT_NEAR(v[1], 0.75, 1e-6);
    }
    // A slanted plane z = 0.5 + x / 2 meets the side u = 0 (x = 2) at z = 1.5
    // and the side u = 1 (x = 0) at z = 0.5: v = 1/2 and 1/6.
    kx_OBJ o = kxtest::point(model, "PO", 0, 0, 0.5);
    kx_OBJ f = kxtest::build(model, "PF", "Frame3",
                             {o, kxtest::point(model, "PX", 1, 0, 1), kxtest::point(model, "PY", 0, 1, 0.5)});
    kx_OBJ slant = kxtest::build(model, "SL", "Contours", {f, 0.0, 1.0, cyl}, {0, 0}, {1});
    ASSERT_NE(slant, nullptr);
    kx_SetObjectFormatted(slant, 1);
    ASSERT_EQ(kx_ForceValidTable(slant), 1) << kx_GetObjectError(slant);
    kx_SetObjectVis(wl, 0);
    struct Side {
        int edge;
        double v;
    };
    for (const Side &c : {Side{4, 0.5}, Side{2, 1.0 / 6}}) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(kx_SurfaceEdgeXContours(cyl, c.edge, 1, &a), 1);
        const std::vector<double> v = sorted(a);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(v[0], c.v, 1e-6);
    }
    kx_SetObjectVis(wl, 1);
    // Hidden, the stations are left out when only visible objects count.
    kx_SetObjectVis(st, 0);
    EXPECT_EQ(kx_SurfaceEdgeXContours(cyl, 1, 1, &a), 0);
    EXPECT_EQ(kx_SurfaceEdgeXContours(cyl, 1, 0, &a), 3);
    kx_RedimSDAF(&a, 0);
}

} // namespace
