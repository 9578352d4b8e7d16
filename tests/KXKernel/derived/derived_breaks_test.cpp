// Breaklines that derived surfaces gather from their supports when their
// tables are built: curve corners carried into u or v, the joints of poly
// surfaces, the knots of B-spline surfaces and lofts, and the breaks of a
// base surface kept by its mirror image.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "derived/derived_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;
using Breaks = std::vector<std::pair<double, int>>;

Breaks surfBreaks(kx_OBJ s, int dir) {
    Breaks out;
    const int n = kx_NumSurfBreaks(s, dir, -1);
    for (int i = 1; i <= n; ++i)
        if (const s_BreakLine *b = kx_GetSurfBreak(s, dir, -1, i)) out.emplace_back(b->t, b->order);
    return out;
}

class DerivedBreaks : public kxtest::KernelTest {
protected:
    kx_OBJ line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const std::string n = "L" + std::to_string(counter++);
        return build(model, n.c_str(), "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), x0, y0, z0),
                      point(model, (n + "b").c_str(), x1, y1, z1)},
                     {8, 1});
    }
    // Two lines in the plane z = z0 meeting at a corner reached at tj.
    kx_OBJ corner(double z0, double tj, double y = 0) {
        const std::string n = "PC" + std::to_string(counter++);
        return build(model, n.c_str(), "PolyCurve",
                     {kx_DEFAULTOBJECT, line(0, y, z0, 1, y, z0), tj, line(1, y, z0, 1, y + 1, z0), 1.0},
                     {16, 1}, {2});
    }
    int counter = 0;
};

TEST_F(DerivedBreaks, TypesGatherTheirBreaklines) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ along = corner(0, 0.4),
           across = build(model, "Up", "PolyCurve",
                          {kx_DEFAULTOBJECT, line(0, 0, 0, 0, 0, 1), 0.3, line(0, 0, 1, 0, 0.5, 2), 1.0},
                          {16, 1}, {2});
    kx_OBJ tran = build(model, "TS", "TranSurf", {along, across}, {8, 1, 8, 1, 0});
    kx_OBJ mirr = build(model, "MS", "MirrSurf", {tran, build(model, "Z", "ZPlane", {5.0})}, {8, 1, 8, 1, 0});
    kx_OBJ cloft =
        build(model, "CL", "CLoftSurf", {kx_DEFAULTOBJECT, corner(0, 0.3), corner(1, 0.3), corner(2, 0.3)},
              {8, 1, 8, 1, 0, 3}, {3});
    kx_OBJ bloft = build(model, "BL", "BLoftSurf",
                         {kx_DEFAULTOBJECT, line(0, 0, 0, 1, 0, 0), line(0, 1, 0, 1, 1, 0),
                          line(0, 2, 1, 1, 2, 1), line(0, 3, 0, 1, 3, 0)},
                         {8, 1, 8, 1, 0, 1}, {4});
    kx_OBJ poly = build(model, "PS", "PolySurf", {sb.plane(0, 0, 1, 1, 0), 0.4, sb.plane(1, 0, 1, 1, 0), 1.0},
                        {8, 1, 8, 1, 0}, {2});
    kx_OBJ creased = sb.bsurf({{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}, {1, 1, 1}, {2, 1, 1}}, 3, 1, 1, 4);
    kx_OBJ copy = build(model, "CS", "CopySurf", {creased, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 2.0, 1.0, 0.5},
                        {8, 1, 8, 1, 0});
    kx_OBJ axis = line(0, 0, 0, 0, 0, 1);
    kx_OBJ turned = build(model, "RS", "RotatSurf", {creased, axis, 30.0}, {8, 1, 8, 1, 0});
    struct Case {
        const char *what;
        kx_OBJ surface;
        Breaks u, v;
    } cases[] = {
        {"TranSurf: the corners of its two curves", tran, {{0.4, 1}}, {{0.3, 1}}},
        {"MirrSurf: its base's breaks", mirr, {{0.4, 1}}, {{0.3, 1}}},
        {"CLoftSurf: its masters' corners, none across", cloft, {{0.3, 1}}, {}},
        {"BLoftSurf of order 2 over four masters: i / 3", bloft, {}, {{1.0 / 3, 1}, {2.0 / 3, 1}}},
        {"PolySurf: the joint of its components", poly, {{0.4, 1}}, {}},
        {"linear BSurf: its inner knot", creased, {{0.5, 1}}, {}},
        {"CopySurf: its source's breaks", copy, {{0.5, 1}}, {}},
        {"RotatSurf: its base's breaks", turned, {{0.5, 1}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.surface, nullptr);
        ASSERT_EQ(dtest::tableError(c.surface), 0) << kx_GetObjectError(c.surface);
        for (int dir : {1, 2}) {
            const Breaks got = surfBreaks(c.surface, dir), &want = dir == 1 ? c.u : c.v;
            ASSERT_EQ(got.size(), want.size()) << "direction " << dir;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "direction " << dir << " " << i;
                EXPECT_EQ(got[i].second, want[i].second) << "direction " << dir << " " << i;
            }
        }
    }
}

} // namespace
