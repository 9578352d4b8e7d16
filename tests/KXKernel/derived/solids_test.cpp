// Ruled, lofted and B-spline solids against their closed forms, and the
// error codes of the solid types.
#include <gtest/gtest.h>

#include <cmath>

#include "derived/developables_support.h"
#include "support/surface_builders.h"

namespace {

using devtest::P3;
using kxtest::build;
using kxtest::point;

// Builds parametric solids in a test model and compares what the kernel returns for them with
// points worked out by hand. Surfaces and points are created first, since they are the supports
// passed to build together with the integer list and the counts. The solid is then evaluated on a
// product grid of (u, v, w) values, or read through its table for volumes and error codes. The
// integer lists start from the shared div and have the type's own integers appended, so their
// positions depend on its length.
class Solids : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // The builder is constructed from model, so the base set-up has to run first.
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // The plane z = h over [0, 1] x [0, 2].
    kx_OBJ level(double h) { return sb->plane(0, 0, 1, 2, h); }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    // These seven integers fill positions 0 to 6. For a BSolid the three degrees follow at 7 to 9,
    // then ncu and ncv at 10 and 11, the indices that ErrorsOfSolids overwrites. Changing the
    // length here means changing those indices too.
    const std::vector<int32_t> div = {4, 1, 4, 1, 4, 1, 0};
};

TEST_F(Solids, RuledAndLoftedSolidsBetweenPlanes) {
    kx_OBJ z0 = level(0), z1 = level(1), z2 = level(2), z4 = level(4);
    kx_OBJ ruled = build(model, "R", "RuledSolid", {kx_DEFAULTOBJECT, z0, z2}, div);
    std::vector<int32_t> loftInts = div;
    // Both lofts get the same 2, so they differ only in their masters: three can carry a quadratic
    // in w, two can carry no more than a line.
    loftInts.push_back(2);
    kx_OBJ loft2 = build(model, "L2", "BLoftSolid", {kx_DEFAULTOBJECT, z0, z2}, loftInts, {2});
    // The uneven heights 0, 1 and 4 separate control from interpolation. At w = 0.5 the control
    // form gives z = 0.5 * 1 + 0.25 * 4 = 1.5, while a quadratic passing through the middle master
    // would give 1.
    kx_OBJ loft3 = build(model, "L3", "BLoftSolid", {kx_DEFAULTOBJECT, z0, z1, z4}, loftInts, {3});
    ASSERT_TRUE(ruled && loft2 && loft3);
    const std::vector<double> t = {0, 0.3, 0.5, 1};
    // One evaluator serves both types: kx_EvalRuledSolid takes the lofts as well as the ruled
    // solid.
    const auto R = devtest::solidWith(kx_EvalRuledSolid, ruled, t, t, t);
    const auto L2 = devtest::solidWith(kx_EvalRuledSolid, loft2, t, t, t);
    const auto L3 = devtest::solidWith(kx_EvalRuledSolid, loft3, t, t, t);
    // An empty result has to stop the test here, because the loops below index the grids without
    // checking sizes.
    ASSERT_FALSE(R.empty() || L2.empty() || L3.empty()) << kx_GetObjectError(loft3);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k) {
                const double w = t[k];
                // Ruled: the mean at w = 0.5, linear in w.
                EXPECT_LT(devtest::dist(R[i][j][k], P3{t[i], 2 * t[j], 2 * w}), 1e-12);
                // Order capped at two masters: the ruled solid.
                EXPECT_LT(devtest::dist(L2[i][j][k], R[i][j][k]), 1e-12);
                // Three control surfaces of a quadratic: Bezier in w.
                const double z = 2 * w * (1 - w) * 1 + w * w * 4;
                EXPECT_LT(devtest::dist(L3[i][j][k], P3{t[i], 2 * t[j], z}), 1e-12);
            }
    EXPECT_EQ(devtest::tableError(ruled), 0);
    EXPECT_EQ(devtest::tableError(loft3), 0);
}

TEST_F(Solids, BSolidOfEightCornersIsTrilinear) {
    // A skewed hexahedron: corners c[a + 2b + 4c].
    const P3 c[8] = {{0, 0, 0}, {2, 0, 0.5}, {0, 1, 0},     {2.5, 1.5, 0},
                     {0, 0, 3}, {2, 0.2, 3}, {0.1, 1, 3.5}, {2, 1, 3}};
    // The three leading slots are the relabels of u, v and w, and the control points follow them.
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    for (int k = 0; k < 8; ++k)
        args.emplace_back(point(model, ("c" + std::to_string(k)).c_str(), c[k][0], c[k][1], c[k][2]));
    std::vector<int32_t> ints = div;
    // Degree 3 is asked for in each direction, but the net is 2 x 2 x 2, so the trilinear result
    // expected below also shows the degree being limited to 1. Only ncu = 2 and ncv = 2 are given;
    // the count in w follows as 8 / (2 * 2) = 2.
    for (int v : {3, 3, 3, 2, 2})
        ints.push_back(v);
    kx_OBJ s = build(model, "BS", "BSolid", args, ints, {8});
    ASSERT_NE(s, nullptr);
    // The value -0.1 lies outside the solid and checks that the same form extends there: the two
    // weights become 1.1 and -0.1, which still add up to 1.
    const std::vector<double> t = {-0.1, 0, 0.4, 0.75, 1};
    const auto got = devtest::solidWith(kx_EvalBSolid, s, t, t, t);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k) {
                P3 want{0, 0, 0};
                for (int n = 0; n < 8; ++n) {
                    // The bits of n choose the corner's end in u, v and w. For n = 5 (bits 0 and
                    // 2) at (0.4, 0, 0.75) the weight is 0.4 * 1 * 0.75 = 0.3.
                    const double wu = (n & 1) ? t[i] : 1 - t[i], wv = (n & 2) ? t[j] : 1 - t[j],
                                 ww = (n & 4) ? t[k] : 1 - t[k];
                    for (int x = 0; x < 3; ++x)
                        want[size_t(x)] += wu * wv * ww * c[n][x];
                }
                EXPECT_LT(devtest::dist(got[i][j][k], want), 1e-12);
            }
}

// Each direction keeps its own order: control points on a product grid give
// a point whose x follows u alone, y v alone and z w alone, so the linear
// (u), cubic (v) and quadratic (w) B-splines show as closed forms.
TEST_F(Solids, BSolidOrdersAreTakenPerDirection) {
    const double xs[3] = {0, 1, 3}, ys[4] = {0, 1, 1, 4}, zs[3] = {0, 2, 1};
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    int n = 0;
    // The nesting sets the order of the control points: u runs fastest, then v, then w. Swapping
    // loops would attach the coordinates to the wrong directions.
    for (double z : zs)
        for (double y : ys)
            for (double x : xs)
                args.emplace_back(point(model, ("q" + std::to_string(n++)).c_str(), x, y, z));
    std::vector<int32_t> ints = div;
    // Degrees 1, 3 and 2, then 3 points in u and 4 in v. The 36 points leave 36 / (3 * 4) = 3 in
    // w.
    for (int v : {1, 3, 2, 3, 4})
        ints.push_back(v);
    kx_OBJ s = build(model, "BO", "BSolid", args, ints, {n});
    ASSERT_NE(s, nullptr);
    const std::vector<double> t = {0, 0.3, 0.5, 0.8, 1};
    const auto got = devtest::solidWith(kx_EvalBSolid, s, t, t, t);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k) {
                const double u = t[i], v = t[j], w = t[k];
                // Three points of degree 1 make two straight pieces meeting at u = 0.5: x goes
                // from 0 to 1, then from 1 to 3. At u = 0.8 it is 1 + 4 * 0.3 = 2.2.
                const double x = u <= 0.5 ? 2 * u : 1 + 4 * (u - 0.5);
                // Four points of degree 3 form a single Bezier piece with controls 0, 1, 1, 4,
                // whose zero term is left out. At v = 0.5 it gives 0.375 + 0.375 + 0.5 = 1.25.
                const double y = 3 * v * (1 - v) * (1 - v) + 3 * v * v * (1 - v) + v * v * v * 4;
                const double z = 2 * w * (1 - w) * 2 + w * w * 1;
                EXPECT_LT(devtest::dist(got[i][j][k], P3{x, y, z}), 1e-12) << u << " " << v << " " << w;
            }
}

TEST_F(Solids, VolumeOfABoxFromItsTable) {
    // An 8-corner BSolid of a 2 x 3 x 5 box: the cells of its table add up
    // to the product of the sides.
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    for (int n = 0; n < 8; ++n)
        args.emplace_back(point(model, ("p" + std::to_string(n)).c_str(), (n & 1) ? 2 : 0, (n & 2) ? 3 : 0,
                                (n & 4) ? 5 : 0));
    std::vector<int32_t> ints = div;
    for (int v : {1, 1, 1, 2, 2})
        ints.push_back(v);
    kx_OBJ s = build(model, "Box", "BSolid", args, ints, {8});
    ASSERT_EQ(devtest::tableError(s), 0);
    int a = 0, b = 0, c = 0;
    // The three integers receive the number of cells in each direction, so nodes run from 0 to a,
    // b and c inclusive and the i + 1 reads below stay within the table.
    const s_Array *T = kx_GetSolidTable(s, &a, &b, &c);
    ASSERT_NE(T, nullptr);
    double volume = 0;
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j)
            for (int k = 0; k < c; ++k) {
                // Each row is the edge leaving the cell's lowest corner along i, j or k.
                // Coordinates are numbered from 1 in the table, hence x + 1.
                double e[3][3];
                for (int x = 0; x < 3; ++x) {
                    e[0][x] = kx::A4(T, i + 1, j, k, x + 1) - kx::A4(T, i, j, k, x + 1);
                    e[1][x] = kx::A4(T, i, j + 1, k, x + 1) - kx::A4(T, i, j, k, x + 1);
                    e[2][x] = kx::A4(T, i, j, k + 1, x + 1) - kx::A4(T, i, j, k, x + 1);
                }
                // The determinant of the three edges is the signed volume of the parallelepiped
                // they span. That is the exact cell volume here because the box is linear in each
                // direction, whatever the number of divisions.
                volume += e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                          e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                          e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
            }
    EXPECT_NEAR(volume, 30.0, 1e-9);
}

TEST_F(Solids, ErrorsOfSolids) {
    // The solid is built with counts of 2 and 2 and then given the counts under test, so a bad
    // count reaches the table computation instead of build. A null result is passed back for the
    // loop over the cases to catch.
    auto bsolid = [&](const char *name, int points, int ncu, int ncv) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (int n = 0; n < points; ++n)
            args.emplace_back(point(model, (std::string(name) + std::to_string(n)).c_str(), n, n % 2, n % 3));
        std::vector<int32_t> ints = div;
        for (int v : {3, 3, 3, 2, 2})
            ints.push_back(v);
        kx_OBJ s = build(model, name, "BSolid", args, ints, {points});
        if (s) {
            // Counts the editor refuses, as a file may carry them.
            kx_SetObjectInt(s, 10, ncu);
            kx_SetObjectInt(s, 11, ncv);
        }
        return s;
    };
    // A surface in error: a BSurf whose point count is not a multiple of ncu.
    kx_OBJ broken = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2, 1, 1);
    // Seven points do not divide by 2 * 2; four leave only 4 / 4 = 1 in w; and with ncu = 1 the
    // eight points do divide, but u has a single point. The last row expects the code for a
    // support in error, not the broken surface's own code.
    struct Case {
        const char *what;
        kx_OBJ obj;
        int code;
    } cases[] = {
        {"seven control points", bsolid("S7", 7, 2, 2), KX_ERR_BSOLID_CONTROL_COUNT},
        {"four control points", bsolid("S4", 4, 2, 2), KX_ERR_BSOLID_TOO_FEW_CONTROL_POINTS},
        {"ncu of one", bsolid("S1", 8, 1, 2), KX_ERR_BSOLID_TOO_FEW_CONTROL_POINTS},
        {"ruled solid on a surface in error",
         build(model, "R", "RuledSolid", {kx_DEFAULTOBJECT, level(0), broken}, div), KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases) {
        // A null object ends the test, while a wrong code only records a failure and lets the
        // remaining rows run.
        ASSERT_NE(c.obj, nullptr) << c.what;
        EXPECT_EQ(devtest::tableError(c.obj), c.code) << c.what;
    }
}

// (e^(a t) - 1) / (e^a - 1): the ExpRelabel of kind 1.
double solidsExpRelabel(double a, double t) { return std::expm1(a * t) / std::expm1(a); }

// Relabels move the parameters before anything else: a RuledSolid and a
// BLoftSolid of three masters (Type 2, quadratic in w) between curved,
// tilted surfaces in millimetres take w through their relabel, and a BSolid
// its u through the first of its three. Applied to the wrong list, or not
// at all, every inner node moves.
TEST_F(Solids, RelabelsMapTheirOwnDirection) {
    const double L = 1000.0; // millimetres
    // The lift is added to every height, so the three masters are one shape shifted along z, and x
    // and y do not depend on w.
    auto curved = [&](double lift) {
        return sb->bsurf({{0, 0, lift * L},
                          {0.5 * L, 0.1 * L, (lift + 0.3) * L},
                          {L, 0.3 * L, (lift + 0.1) * L},
                          {0.1 * L, 0.6 * L, (lift + 0.4) * L},
                          {0.6 * L, 0.5 * L, (lift + 0.9) * L},
                          {1.1 * L, 0.8 * L, (lift + 0.2) * L},
                          {0.2 * L, 1.2 * L, (lift + 0.5) * L},
                          {0.7 * L, 1.1 * L, (lift + 0.6) * L},
                          {1.2 * L, 1.4 * L, (lift + 0.8) * L}},
                         3, 2, 2, 4);
    };
    kx_OBJ s0 = curved(0), s1 = curved(1.5), s2 = curved(4);
    // This relabel keeps 0 and 1 fixed and sends 0.3 to about 0.129, so the inner w values are the
    // ones that tell whether it was applied.
    kx_OBJ rw = build(model, "RW", "ExpRelabel", {2.0}, {1});
    kx_OBJ ruled = build(model, "R", "RuledSolid", {rw, s0, s2}, div);
    std::vector<int32_t> loftInts = div;
    loftInts.push_back(2);
    kx_OBJ loft = build(model, "L3", "BLoftSolid", {rw, s0, s1, s2}, loftInts, {3});
    ASSERT_TRUE(ruled && loft);
    const std::vector<double> g = {0, 0.25, 0.5, 0.75, 1};
    const auto S0 = kxtest::surfaceGrid(s0, g, g), S1 = kxtest::surfaceGrid(s1, g, g),
               S2 = kxtest::surfaceGrid(s2, g, g);
    // The samples are a flat list of 5 * 5 nodes with 3 coordinates each, v running faster than u.
    // The index n below relies on this: i = 1, j = 2, x = 0 is entry (5 + 2) * 3 = 21.
    ASSERT_EQ(S2.size(), 75u);
    const std::vector<double> w = {0, 0.3, 0.6, 1};
    const auto R = devtest::solidWith(kx_EvalRuledSolid, ruled, g, g, w);
    const auto Q = devtest::solidWith(kx_EvalRuledSolid, loft, g, g, w);
    ASSERT_FALSE(R.empty() || Q.empty()) << kx_GetObjectError(loft);
    for (size_t i = 0; i < g.size(); ++i)
        for (size_t j = 0; j < g.size(); ++j)
            for (size_t k = 0; k < w.size(); ++k) {
                const double r = solidsExpRelabel(2.0, w[k]);
                // Quadratic Bernstein weights at the relabelled r. They add up to 1, and at r =
                // 0.5 the shifts 0, 1500 and 4000 blend to 1750, against 2000 for the ruled solid.
                const double b[3] = {(1 - r) * (1 - r), 2 * r * (1 - r), r * r};
                P3 ruledWant{}, loftWant{};
                for (size_t x = 0; x < 3; ++x) {
                    const size_t n = (i * g.size() + j) * 3 + x;
                    ruledWant[x] = (1 - r) * S0[n] + r * S2[n];
                    loftWant[x] = b[0] * S0[n] + b[1] * S1[n] + b[2] * S2[n];
                }
                // The tolerance is wider than the 1e-12 used for unit-sized solids, since doubles
                // near 4900 are already about 9e-13 apart.
                EXPECT_LT(devtest::dist(R[i][j][k], ruledWant), 1e-9) << i << " " << j << " " << w[k];
                EXPECT_LT(devtest::dist(Q[i][j][k], loftWant), 1e-9) << i << " " << j << " " << w[k];
            }

    // A skewed hexahedron whose u runs through the relabel: the trilinear
    // form at (r(u), v, w).
    const P3 c[8] = {{0, 0, 0}, {2, 0, 0.5}, {0, 1, 0},     {2.5, 1.5, 0},
                     {0, 0, 3}, {2, 0.2, 3}, {0.1, 1, 3.5}, {2, 1, 3}};
    // A negative parameter bends the map the other way: 0.2 goes to about 0.334, above the
    // identity.
    kx_OBJ ru = build(model, "RU", "ExpRelabel", {-1.5}, {1});
    std::vector<kxtest::Arg> args = {ru, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    for (int n = 0; n < 8; ++n)
        args.emplace_back(point(model, ("h" + std::to_string(n)).c_str(), c[n][0], c[n][1], c[n][2]));
    std::vector<int32_t> ints = div;
    for (int v : {1, 1, 1, 2, 2})
        ints.push_back(v);
    kx_OBJ hex = build(model, "HX", "BSolid", args, ints, {8});
    ASSERT_NE(hex, nullptr);
    const std::vector<double> t = {0, 0.2, 0.7, 1};
    const auto H = devtest::solidWith(kx_EvalBSolid, hex, t, t, t);
    ASSERT_FALSE(H.empty()) << kx_GetObjectError(hex);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k) {
                const double u = solidsExpRelabel(-1.5, t[i]);
                P3 want{0, 0, 0};
                for (int n = 0; n < 8; ++n) {
                    // Only the u weight uses the relabelled value. A relabel applied to v or w
                    // instead would miss these points.
                    const double wu = (n & 1) ? u : 1 - u, wv = (n & 2) ? t[j] : 1 - t[j],
                                 ww = (n & 4) ? t[k] : 1 - t[k];
                    for (int x = 0; x < 3; ++x)
                        want[size_t(x)] += wu * wv * ww * c[n][x];
                }
                EXPECT_LT(devtest::dist(H[i][j][k], want), 1e-12) << t[i] << " " << t[j] << " " << t[k];
            }
}

} // namespace
