// Breaklines that derived surfaces gather from their supports when their
// tables are built: curve corners carried into u or v, the joints of poly
// surfaces, the knots of B-spline surfaces and lofts, and the breaks of a
// base surface kept by its mirror image.
#include <gtest/gtest.h>

#include <cmath>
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

// The surface's tables build without error and its u and v breaks are the
// wanted (parameter, level) pairs.
void expectGathered(const char *what, kx_OBJ surface, const Breaks &u, const Breaks &v) {
    SCOPED_TRACE(what);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(dtest::tableError(surface), 0)
        << kx_GetObjectError(surface) << " "
        << (kx_GetObjectErrorDetails(surface) ? kx_GetObjectErrorDetails(surface) : "");
    for (int dir : {1, 2}) {
        const Breaks got = surfBreaks(surface, dir), &want = dir == 1 ? u : v;
        ASSERT_EQ(got.size(), want.size()) << "direction " << dir;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "direction " << dir << " " << i;
            EXPECT_EQ(got[i].second, want[i].second) << "direction " << dir << " " << i;
        }
    }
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
    for (const Case &c : cases)
        expectGathered(c.what, c.surface, c.u, c.v);
}

// The types that gather from a profile, from rulings, from snakes on other
// surfaces, or from the surface their supports lie on.
TEST_F(DerivedBreaks, MoreTypesGatherTheirBreaklines) {
    kxtest::SurfaceBuilder sb(model);
    // Order 4 in u with a double knot at 0.5: a curvature break (level 2).
    kxtest::Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 6; ++i)
            net.push_back({double(i), double(j), 0.1 * std::sin(i + 2.0 * j)});
    kx_OBJ wavy =
        sb.nurbsurf(net, std::vector<double>(net.size(), 1.0), 6, 3, 2, sb.knotList({0, 0.5, 0.5, 1}));
    ASSERT_EQ(dtest::tableError(wavy), 0) << kx_GetObjectError(wavy);
    kx_OBJ floor = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, 2, 1, 1, 4);
    kx_OBJ wall = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2}}, 2, 1, 1, 4);
    int n = 0;
    auto mag = [&](kx_OBJ s, double u, double v) {
        return build(model, ("M" + std::to_string(n++)).c_str(), "AbsMagnet", {s, u, v});
    };
    auto straight = [&](kx_OBJ s, double u0, double v0, double u1, double v1) {
        return build(model, ("S" + std::to_string(n++)).c_str(), "LineSnake",
                     {kx_DEFAULTOBJECT, mag(s, u0, v0), mag(s, u1, v1)}, {8, 1});
    };
    // A snake over s bent at (um, vm), reached at tj.
    auto bent = [&](kx_OBJ s, double u0, double v0, double um, double vm, double u1, double v1, double tj) {
        return build(model, ("P" + std::to_string(n++)).c_str(), "PolySnake",
                     {kx_DEFAULTOBJECT, straight(s, u0, v0, um, vm), tj, straight(s, um, vm, u1, v1), 1.0},
                     {16, 1}, {2});
    };
    kx_OBJ axis = line(-1, -1, 0, -1, -1, 1);
    kx_OBJ rev =
        build(model, "RV", "RevSurf", {kx_DEFAULTOBJECT, corner(0, 0.35), axis, 0.0, 90.0}, {8, 1, 8, 1, 0});
    // Two corners 0.00005 apart are one break.
    kx_OBJ ruled = build(model, "RU", "RuledSurf", {kx_DEFAULTOBJECT, corner(0, 0.3), corner(1, 0.30005)},
                         {8, 1, 8, 1, 0});
    kx_OBJ fillet =
        build(model, "FI", "Fillet",
              {kx_DEFAULTOBJECT, bent(floor, 0, 0.25, 0.5, 0.3, 1, 0.25, 0.4), straight(floor, 0, 0, 1, 0),
               straight(wall, 0, 0, 1, 0), straight(wall, 0, 0.25, 1, 0.25)},
              {6, 1, 6, 1, 0, 2});
    // The apex's corner at 0.6 and the base's at 0.60004 are one break.
    kx_OBJ blister = build(model, "BX", "Blister",
                           {kx_DEFAULTOBJECT, straight(floor, 0.1, 0.2, 0.9, 0.2),
                            straight(floor, 0.1, 0.5, 0.9, 0.5), corner(0.5, 0.6, 1)},
                           {6, 1, 4, 1, 0, 3});
    kx_OBJ trim = build(model, "TR", "TrimSurf",
                        {wavy, straight(wavy, 0.1, 0.1, 0.9, 0.1), straight(wavy, 0.9, 0.1, 0.9, 0.9),
                         straight(wavy, 0.9, 0.9, 0.1, 0.9), straight(wavy, 0.1, 0.9, 0.1, 0.1)},
                        {4, 1, 4, 1, 0, 0, 0}, {4});
    kx_OBJ onWavy = mag(wavy, 0.5, 0.5);
    kx_OBJ proc =
        build(model, "PP", "ProcPtSurf", {build(model, "Up", "RelPoint", {onWavy, 0.0, 0.0, 1.0}), onWavy},
              {4, 1, 4, 1, 0}, {1});
    // Two bent lines, one above the other: the rulings join equal
    // parameters, so the corner stays at 0.3.
    kx_OBJ dev = build(model, "DV", "DevSurf", {corner(0, 0.3), corner(1, 0.3)}, {16, 1, 4, 1, 0});
    struct Case {
        const char *what;
        kx_OBJ surface;
        Breaks u, v;
    } cases[] = {
        {"RevSurf: its profile's corner in u", rev, {{0.35, 1}}, {}},
        {"DevSurf: its curves' corners through the rulings", dev, {{0.3, 1}}, {}},
        {"RuledSurf: corners within 0.0001 merged", ruled, {{0.3, 1}}, {}},
        {"Fillet: its snakes' corners in u", fillet, {{0.4, 1}}, {}},
        {"Blister: its apex's corner in u", blister, {{0.6, 1}}, {}},
        {"TrimSurf: its host's knots", trim, {{0.5, 2}}, {}},
        {"ProcPtSurf: the host of its magnet", proc, {{0.5, 2}}, {}},
    };
    for (const Case &c : cases)
        expectGathered(c.what, c.surface, c.u, c.v);

    // With reversals on, a Fillet's second snake drawn the other way is
    // flipped by its own flag; the first keeps its corner at 0.4.
    const int was = kx_GetMCReversal();
    kx_SetMCReversal(1);
    kx_OBJ flipped =
        build(model, "FF", "Fillet",
              {kx_DEFAULTOBJECT, bent(floor, 0, 0.25, 0.5, 0.3, 1, 0.25, 0.4), straight(floor, 1, 0, 0, 0),
               straight(wall, 0, 0, 1, 0), straight(wall, 0, 0.25, 1, 0.25)},
              {6, 1, 6, 1, 0, 2});
    expectGathered("Fillet with its second snake reversed", flipped, {{0.4, 1}}, {});
    const SDAI *flags = kx_GetSurfMCReversals(flipped);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->count, 4);
    EXPECT_EQ(flags->data[0], 0);
    EXPECT_EQ(flags->data[1], 1);
    kx_SetMCReversal(was);
}

} // namespace
