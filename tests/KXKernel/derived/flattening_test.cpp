// Flattening: a cylinder patch unrolls to a rectangle with phi = 0; a
// sphere cap shrinks inside (phi < 0) and the scale constraint shifts phi
// and grows the pattern by e^-min(phi); a singular surface gives 3 and
// writes nothing. Expanded surfaces place the pattern in a frame, mirror it
// for negative types, move a plane rigidly, and refuse type 0.
#include <gtest/gtest.h>

#include "derived/developables_support.h"
#include "support/degenerate_frames.h"
#include "support/surface_builders.h"
#include "support/sweep_models.h"

namespace {

using devtest::Arr;
using devtest::P3;
using kxtest::build;

class Flattening : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    static double flatDist(const s_Array *xy, int i0, int j0, int i1, int j1) {
        return std::hypot(kx::A3(xy, i1, j1, 0) - kx::A3(xy, i0, j0, 0),
                          kx::A3(xy, i1, j1, 1) - kx::A3(xy, i0, j0, 1));
    }
    // Area of the flat grid by the shoelace formula around its boundary.
    static double flatArea(const s_Array *xy) {
        const int a = xy->upper[0], b = xy->upper[1];
        std::vector<std::pair<double, double>> ring;
        for (int i = 0; i < a; ++i)
            ring.emplace_back(kx::A3(xy, i, 0, 0), kx::A3(xy, i, 0, 1));
        for (int j = 0; j < b; ++j)
            ring.emplace_back(kx::A3(xy, a, j, 0), kx::A3(xy, a, j, 1));
        for (int i = a; i > 0; --i)
            ring.emplace_back(kx::A3(xy, i, b, 0), kx::A3(xy, i, b, 1));
        for (int j = b; j > 0; --j)
            ring.emplace_back(kx::A3(xy, 0, j, 0), kx::A3(xy, 0, j, 1));
        double s = 0;
        for (size_t k = 0; k < ring.size(); ++k) {
            const auto &p = ring[k], &q = ring[(k + 1) % ring.size()];
            s += p.first * q.second - q.first * p.second;
        }
        return std::fabs(s) / 2;
    }
    kx_OBJ expd(const char *name, kx_OBJ s, int type, kx_OBJ frame = kx_DEFAULTOBJECT, int half = 4,
                int constraint = 0) {
        return build(model, name, "ExpdSurf", {s, frame}, {8, 1, 8, 1, 0, type, half, half, constraint});
    }
    // The exact patch of the unit sphere between latitudes 0 and 45 degrees
    // and longitudes 0 and 90: doubly curved with no pole.
    kx_OBJ sphereBand() {
        const double c = std::cos(M_PI / 8), h = std::sqrt(0.5);
        const double rho[3] = {1, 1, h}, z[3] = {0, std::tan(M_PI / 8), h}, mw[3] = {1, c, 1};
        const double rx[3] = {1, 1, 0}, ry[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        kxtest::Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                pts.push_back({rho[j] * rx[i], rho[j] * ry[i], z[j]});
                w.push_back(mw[j] * rw[i]);
            }
        return sb->nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 16);
    }
    // A patch drawn together to one point across its middle (its middle
    // row of control points is one point, linear in v): no metric inside.
    kx_OBJ pinched() {
        return sb->bsurf({{0, 0, 0},
                          {0.5, 0, 0.3},
                          {1, 0, 0},
                          {0.5, 0.5, 0.4},
                          {0.5, 0.5, 0.4},
                          {0.5, 0.5, 0.4},
                          {0, 1, 0},
                          {0.5, 1, 0.3},
                          {1, 1, 0}},
                         3, 2, 1);
    }
    // A quadratic patch whose v = 1 edge is one point: no metric there.
    kx_OBJ collapsed() {
        return sb->bsurf({{0, 0, 0},
                          {0.5, 0, 0.3},
                          {1, 0, 0},
                          {0, 0.5, 0},
                          {0.5, 0.5, 0.5},
                          {1, 0.5, 0},
                          {0.5, 1, 0},
                          {0.5, 1, 0},
                          {0.5, 1, 0}},
                         3, 2, 2);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(Flattening, CylinderPatchUnrollsToARectangle) {
    const double r = 1.5, h = 2.0;
    kx_OBJ cyl = sb->cylinderQuarter(r, h, 16);
    // The layout's truncation error shrinks with the grid: 1% at n = 4,
    // 0.2% at n = 8.
    double previous = 1;
    for (int n : {4, 8}) {
        const double tol = n == 4 ? 1e-2 : 2e-3;
        Arr xy, phi;
        ASSERT_EQ(kx_FlattenSurfCore(cyl, n, n, 0, &xy.a, &phi.a), 0);
        for (int i = 0; i <= 2 * n; ++i)
            for (int j = 0; j <= 2 * n; ++j)
                EXPECT_NEAR(kx::A2(&phi.a, i, j), 0.0, 1e-6);
        const int N = 2 * n;
        // Width 2 pi r / 4, height h, square corners.
        const double width = M_PI * r / 2;
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, 0), width, tol * width);
        EXPECT_NEAR(flatDist(&xy.a, 0, N, N, N), width, tol * width);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, 0, N), h, tol * h);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, N), std::hypot(width, h), tol * h);
        EXPECT_NEAR(flatArea(&xy.a), width * h, tol * width * h);
        const double err = std::fabs(flatDist(&xy.a, 0, 0, 0, N) - h);
        EXPECT_LT(err, previous);
        previous = err;
    }
}

// A parallelogram is flat already: its metric is constant but not
// orthogonal, the scale stays 1 and the layout keeps its sides and
// diagonals, on the coarsest grid (one cell each way, halved) too.
TEST_F(Flattening, ParallelogramLaysOutAsItself) {
    kx_OBJ skew = sb->bsurf({{0, 0, 0}, {2, 0, 0}, {1, 1.5, 0}, {3, 1.5, 0}}, 2, 1, 1);
    const double a = 2, b = std::hypot(1, 1.5), diag = std::hypot(3, 1.5), other = std::hypot(1, 1.5);
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        Arr xy, phi;
        ASSERT_EQ(kx_FlattenSurfCore(skew, n, n, 0, &xy.a, &phi.a), 0);
        const int N = 2 * n;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= N; ++j)
                EXPECT_NEAR(kx::A2(&phi.a, i, j), 0.0, 1e-6);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, 0), a, 1e-6 * a);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, 0, N), b, 1e-6 * b);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, N), diag, 1e-6 * diag);
        EXPECT_NEAR(flatDist(&xy.a, N, 0, 0, N), other, 1e-6 * other);
    }
    // An oblique cylinder is developable too, and its metric is neither
    // constant nor orthogonal: a quarter circle of radius 1.5 ruled to its
    // copy moved by (0.8, 0, 2). Unrolled, its scale stays 1 and its edges
    // keep their lengths (to the layout's truncation at n = 4).
    auto pt = [&](const char *n, double x, double y, double z) { return kxtest::point(model, n, x, y, z); };
    const double r = 1.5, w = std::sqrt(0.5);
    kx_OBJ low = build(model, "Low", "Arc",
                       {kx_DEFAULTOBJECT, pt("l1", r, 0, 0), pt("l2", r * w, r * w, 0), pt("l3", 0, r, 0)}, {32, 1, 1});
    kx_OBJ high = build(model, "High", "Arc",
                        {kx_DEFAULTOBJECT, pt("h1", r + 0.8, 0, 2), pt("h2", r * w + 0.8, r * w, 2), pt("h3", 0.8, r, 2)},
                        {32, 1, 1});
    kx_OBJ oblique = build(model, "Obl", "RuledSurf", {kx_DEFAULTOBJECT, low, high}, {16, 2, 16, 2, 0});
    ASSERT_EQ(devtest::tableError(oblique), 0) << kx_GetObjectError(oblique);
    Arr xy, phi;
    ASSERT_EQ(kx_FlattenSurfCore(oblique, 4, 4, 0, &xy.a, &phi.a), 0);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            EXPECT_NEAR(kx::A2(&phi.a, i, j), 0.0, 1e-3) << i << " " << j;
    const double arc = M_PI * r / 2, ruling = std::hypot(0.8, 2.0);
    EXPECT_NEAR(flatDist(&xy.a, 0, 0, 0, 8), ruling, 1e-2 * ruling);
    EXPECT_NEAR(flatDist(&xy.a, 8, 0, 8, 8), ruling, 1e-2 * ruling);
    double edge = 0;
    for (int i = 0; i < 8; ++i)
        edge += flatDist(&xy.a, i, 0, i + 1, 0);
    EXPECT_NEAR(edge, arc, 1e-2 * arc);
    // A unit plate expands to itself (its u speed is 1 at the middle).
    kx_OBJ plate = sb->plane(0, 0, 1, 1, 0);
    EXPECT_EQ(devtest::tableError(expd("EP", plate, 1)), 0);
}

TEST_F(Flattening, SphereCapAndTheScaleConstraint) {
    kx_OBJ cap = sphereBand();
    Arr xy0, phi0, xy1, phi1, xym, phim;
    ASSERT_EQ(kx_FlattenSurfX(cap, 4, 4, 0, &xy0.a, &phi0.a), 1);
    ASSERT_EQ(kx_FlattenSurfX(cap, 4, 4, 1, &xy1.a, &phi1.a), 1);
    ASSERT_EQ(kx_FlattenSurfX(cap, 4, 4, -1, &xym.a, &phim.a), 1);
    double lo = 0, hi = -1;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const double p = kx::A2(&phi0.a, i, j);
            const bool edge = i == 0 || j == 0 || i == 8 || j == 8;
            if (edge)
                EXPECT_EQ(p, 0.0);
            else
                EXPECT_LT(p, 0.0) << i << " " << j;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
    EXPECT_EQ(hi, 0.0);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            EXPECT_NEAR(kx::A2(&phi1.a, i, j), kx::A2(&phi0.a, i, j) - lo, 1e-12);
            EXPECT_NEAR(kx::A2(&phim.a, i, j), kx::A2(&phi0.a, i, j), 1e-12);
            for (int c = 0; c <= 1; ++c) {
                EXPECT_NEAR(kx::A3(&xy1.a, i, j, c), std::exp(-lo) * kx::A3(&xy0.a, i, j, c), 1e-9);
                EXPECT_NEAR(kx::A3(&xym.a, i, j, c), kx::A3(&xy0.a, i, j, c), 1e-12);
            }
        }
    // With constraint 0 the flat perimeter is the surface's.
    double flat[4] = {0, 0, 0, 0}, surf[4] = {0, 0, 0, 0};
    kx_GridEdgeLengths(&xy0.a, 15, flat);
    ASSERT_EQ(kx_SurfaceEdgeLengths(cap, 15, surf), 1);
    EXPECT_NEAR(flat[0] + flat[1] + flat[2] + flat[3], surf[0] + surf[1] + surf[2] + surf[3], 1e-9);
    // The equator's quarter is pi/2 long.
    EXPECT_NEAR(surf[0], M_PI / 2, 1e-2);
}

TEST_F(Flattening, SingularSurfaceWritesNothing) {
    kx_OBJ tri = pinched();
    Arr xy, phi;
    EXPECT_EQ(kx_FlattenSurfCore(tri, 4, 4, 0, &xy.a, &phi.a), 3);
    EXPECT_EQ(xy.a.nDim, 0);
    EXPECT_EQ(phi.a.nDim, 0);
    EXPECT_EQ(kx_FlattenSurfX(tri, 4, 4, 0, &xy.a, &phi.a), 0);
}

TEST_F(Flattening, ExpansionDifficulty) {
    double plane = -1, cyl = -1, sphere = -1;
    ASSERT_EQ(kx_ExpansionDifficulty(sb->plane(0, 0, 2, 1, 3), &plane), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(sb->cylinderQuarter(1, 2, 16), &cyl), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(sb->sphereOctant(1, 16), &sphere), 1);
    EXPECT_EQ(plane, 0.0);
    EXPECT_LT(cyl, 1e-3 * sphere);
    EXPECT_GT(sphere, 0.0);
    // A bump inside a flat rim: the cubic patch's three outer rings of
    // control points lie in z = 0, so its sides are flat to second order
    // and all the curvature is inside.
    kxtest::Net net;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            net.push_back({double(i), double(j), i == 3 && j == 3 ? 2.0 : 0.0});
    double bump = -1;
    ASSERT_EQ(kx_ExpansionDifficulty(sb->bsurf(net, 7, 3, 3, 16), &bump), 1);
    EXPECT_GT(bump, 1e-3);
}

TEST_F(Flattening, ExpandedSurfaces) {
    kx_OBJ cyl = sb->cylinderQuarter(1.0, 2.0, 16);
    kx_OBJ e1 = expd("E1", cyl, 1), em = expd("EM", cyl, -1), e2 = expd("E2", cyl, 2);
    const std::vector<double> t = {0, 0.25, 0.5, 1};
    const auto p1 = devtest::surfaceWith(kx_EvalExpdSurf, e1, t, t);
    const auto pm = devtest::surfaceWith(kx_EvalExpdSurf, em, t, t);
    const auto p2 = devtest::surfaceWith(kx_EvalExpdSurf, e2, t, t);
    ASSERT_FALSE(p1.empty() || pm.empty() || p2.empty()) << kx_GetObjectError(e1);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j) {
            EXPECT_NEAR(p1[i][j][2], 0.0, 1e-9);                                        // in the XY plane
            EXPECT_LT(devtest::dist(pm[i][j], P3{p1[i][j][0], -p1[i][j][1], 0}), 1e-9); // its mirror
            EXPECT_LT(devtest::dist(p2[i][j], P3{0, p1[i][j][0], p1[i][j][1]}), 1e-9);  // the YZ plane
        }
    // The pattern keeps the patch's edge lengths within the fit's tolerance.
    EXPECT_NEAR(devtest::dist(p1[0][0], p1[3][0]), M_PI / 2, 1e-2);
    EXPECT_NEAR(devtest::dist(p1[0][0], p1[0][3]), 2.0, 1e-2);
    EXPECT_EQ(devtest::tableError(e1), 0);

    // A plane is moved rigidly: its centre to the frame's origin, r_u along x.
    kx_OBJ flat = sb->plane(0, 0, 2, 1, 5);
    kx_OBJ ep = expd("EP", flat, 1);
    const auto pp = devtest::surfaceWith(kx_EvalExpdSurf, ep, t, t);
    ASSERT_FALSE(pp.empty());
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            EXPECT_LT(devtest::dist(pp[i][j], P3{2 * t[i] - 1, t[j] - 0.5, 0}), 1e-6);

    // Kind 0 is no kind of an ExpdSurf: the setter refuses it, as the
    // reader does, and the surface keeps its kind.
    kx_OBJ zero = expd("E0", cyl, 1);
    EXPECT_EQ(kx_SetObjectInt(zero, 5, 0), int(KX_ERR_BAD_TYPE_INDEX));
    EXPECT_EQ(devtest::tableError(zero), 0);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {cyl, 0.1, 0.3}),
           m2 = build(model, "M2", "AbsMagnet", {cyl, 0.9, 0.6});
    kx_OBJ snake = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ trim = build(model, "TRIM", "TrimSurf", {cyl, snake}, {8, 1, 8, 1, 0, 1, 100}, {1});
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(devtest::tableError(expd("ET", trim, 1)), KX_ERR_TRIMSURF_AS_SUPPORT);
    kx_OBJ singular = expd("ES", pinched(), 1);
    EXPECT_EQ(devtest::tableError(singular), KX_ERR_EXPDSURF_SINGULAR);
    // Drawn to a point along an edge, a patch has an apex there, no
    // singularity: it expands.
    EXPECT_EQ(devtest::tableError(expd("EC", collapsed(), 1)), 0);
}

// Edge lengths of a 2 x 1 plane through a pick from an object list: only
// the edges the mask selects are written; a surface that cannot be made
// valid has none, and no difficulty either.
TEST_F(Flattening, EdgeLengthsByMaskThroughAListPick) {
    kx_OBJ flat = sb->plane(0, 0, 2, 1, 0);
    kx_OBJ list = build(model, "OL", "ObjectList", {flat}, {}, {1});
    kx_OBJ pick = build(model, "PK", "LSObject", {list, 1.0});
    double len[4] = {-1, -1, -1, -1};
    ASSERT_EQ(kx_SurfaceEdgeLengths(pick, 2 | 4, len), 1);
    EXPECT_EQ(len[0], -1.0);
    EXPECT_NEAR(len[1], 1.0, 1e-12); // edge 2, u = 1
    EXPECT_NEAR(len[2], 2.0, 1e-12); // edge 3, v = 1
    EXPECT_EQ(len[3], -1.0);
    kx_OBJ beyond = build(model, "PB", "LSObject", {list, 2.0});
    EXPECT_EQ(kx_SurfaceEdgeLengths(beyond, 15, len), 0);
    double d = -1;
    kx_OBJ twoCorners =
        build(model, "RE", "RelSurf",
              {flat, kxtest::point(model, "K1", 0, 0, 1), kxtest::point(model, "K2", 2, 0, 1)},
              {8, 1, 8, 1, 0}, {2});
    EXPECT_EQ(kx_ExpansionDifficulty(twoCorners, &d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(kx_SurfaceEdgeLengths(twoCorners, 15, len), 0);
}

// Type 3 lays the pattern's x along the frame's third axis and its y along
// the first; a frame moved and turned carries the pattern with it. The fitted
// form is the surface's exact form.
TEST_F(Flattening, ExpandedSurfaceInAFrameAndOfType3) {
    kx_OBJ cyl = sb->cylinderQuarter(1.0, 2.0, 16);
    kx_OBJ frame = build(model, "FR", "Frame3",
                         {kxtest::point(model, "F0", 5, 0, 0), kxtest::point(model, "F1", 5, 1, 0),
                          kxtest::point(model, "F2", 4, 0, 0)});
    kx_OBJ e1 = expd("E1", cyl, 1), e3 = expd("E3", cyl, 3, frame);
    const std::vector<double> t = {0, 0.3, 0.5, 1};
    const auto p1 = devtest::surfaceWith(kx_EvalExpdSurf, e1, t, t);
    const auto p3 = devtest::surfaceWith(kx_EvalExpdSurf, e3, t, t);
    ASSERT_FALSE(p1.empty() || p3.empty()) << kx_GetObjectError(e3);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            EXPECT_LT(devtest::dist(p3[i][j], P3{5, p1[i][j][1], p1[i][j][0]}), 1e-9) << i << " " << j;
    ASSERT_EQ(kx_ForceValidTable(e3), 1);
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    EXPECT_EQ(kx_IsSurfNURBExact(e3, -1.0, &form), 1);
    kx_DeallocateNURBSurface(&form);
}

// A cone whose apex is an edge of the surface: the quarter cone from a
// quarter circle of radius 1 to its apex 2 above the centre, a rational
// patch whose v = 1 row of control points is the apex (exactly, or with one
// of them an ulp off: the apex and its twin). The apex nodes of the
// flattening grid have no metric (their area element is nothing, or
// rounding). It flattens to the cone's sector: rulings sqrt 5 long from one
// point, the rim's ends (pi / 2) / sqrt 5 apart in angle, the flat edges
// as long as the surface's, in every placement, in metres and in
// millimetres (the apex gave 3, its twin garbage or 3). The layout's error
// at the apex is of the first order in the grid's step (a tenth of the
// step's chord), and halves with it.
TEST_F(Flattening, ConeWithItsApexOnAnEdgeFlattensToItsSector) {
    const double s0 = std::sqrt(5.0), psi = M_PI / 2 / s0, w = std::sqrt(0.5);
    const double net[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
    for (const kxtest::Placement &pl : kxtest::placements())
        for (int twin : {0, 1}) {
            SCOPED_TRACE(std::string(pl.name) + " twin " + std::to_string(twin));
            kxtest::Net pts;
            for (const auto &p : net) {
                double q[3];
                kxtest::placePoint(pl, p, q);
                pts.push_back({q[0], q[1], q[2]});
            }
            if (twin) pts[4][0] = std::nextafter(pts[4][0], HUGE_VAL);
            kx_OBJ cone = sb->nurbsurf(pts, {1, w, 1, 1, w, 1}, 3, 2, 1, nullptr, nullptr, 16);

            double previous = 0;
            for (int n : {4, 8}) {
                if (n == 8 && pl.ulps) continue;
                SCOPED_TRACE(n);
                Arr xy, phi;
                ASSERT_EQ(kx_FlattenSurfCore(cone, n, n, 0, &xy.a, &phi.a), 0);
                const int N = 2 * n;
                const double tol = 0.2 / n * s0 * pl.scale;
                // v = 1 is the apex: one point of the flat; phi is nil.
                double spread = 0;
                for (int i = 0; i <= N; ++i) {
                    spread = std::max(spread, flatDist(&xy.a, 0, N, i, N));
                    for (int j = 0; j <= N; ++j)
                        EXPECT_NEAR(kx::A2(&phi.a, i, j), 0.0, 1e-6);
                }
                EXPECT_LT(spread, tol);
                if (n == 8) EXPECT_LT(spread, 0.6 * previous);
                previous = spread;
                // Every ruling sqrt 5 long, the rim's ends psi apart about
                // the apex.
                for (int i = 0; i <= N; ++i)
                    EXPECT_NEAR(flatDist(&xy.a, i, 0, n, N), s0 * pl.scale, tol) << i;
                EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, 0), 2 * s0 * std::sin(psi / 2) * pl.scale, tol);
                double flat[4] = {0, 0, 0, 0}, solid[4] = {0, 0, 0, 0};
                kx_GridEdgeLengths(&xy.a, 15, flat);
                ASSERT_EQ(kx_SurfaceEdgeLengths(cone, 15, solid), 1);
                EXPECT_NEAR(solid[0], M_PI / 2 * pl.scale, 1e-2 * pl.scale);
                for (int e = 0; e < 4; ++e)
                    EXPECT_NEAR(flat[e], solid[e], tol) << "edge " << e + 1;
            }
        }
}

// DevSurfs whose rulings fan out from points of their curves. Between a
// half circle of radius 1 at z = 0 and a point 2 above its centre (a line of
// no length) every ruling fans out from the point: a half cone, whose
// expanded surface is its sector, the rim pi long, the rulings sqrt 5, the
// apex one point. Between the half circle and a quarter circle of radius 2
// at z = 1 the rulings join equal angles up to the quarter's end, then fan
// out from that end. Both were refused with 368 at the fan; both expand, as
// the RuledSurf between the same curves does, in metres and in millimetres.
TEST_F(Flattening, DevelopablesWithFansExpand) {
    int made = 0;
    auto pt = [&](double unit, P3 v) {
        return kxtest::point(model, ("DP" + std::to_string(made++)).c_str(), v[0] * unit, v[1] * unit,
                             v[2] * unit);
    };
    const double r2 = std::sqrt(2.0), s0 = std::sqrt(5.0);
    const std::vector<double> t = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};
    for (double unit : {1.0, 1000.0}) {
        SCOPED_TRACE(unit);
        const std::string tag = std::to_string(int(unit));
        kx_OBJ a1 = build(model, ("DA" + tag).c_str(), "Arc",
                          {kx_DEFAULTOBJECT, pt(unit, {1, 0, 0}), pt(unit, {0, 1, 0}), pt(unit, {-1, 0, 0})},
                          {16, 2, 1});
        kx_OBJ a2 = build(model, ("DB" + tag).c_str(), "Arc",
                          {kx_DEFAULTOBJECT, pt(unit, {2, 0, 1}), pt(unit, {r2, r2, 1}), pt(unit, {0, 2, 1})},
                          {16, 2, 1});
        kx_OBJ apex = build(model, ("DL" + tag).c_str(), "Line",
                            {kx_DEFAULTOBJECT, pt(unit, {0, 0, 2}), pt(unit, {0, 0, 2})}, {8, 1});
        kx_OBJ cone = build(model, ("DC" + tag).c_str(), "DevSurf", {a1, apex}, {24, 1, 4, 1, 0});
        kx_OBJ fan = build(model, ("DD" + tag).c_str(), "DevSurf", {a1, a2}, {40, 1, 4, 1, 0});
        kx_OBJ ruled =
            build(model, ("DR" + tag).c_str(), "RuledSurf", {kx_DEFAULTOBJECT, a1, a2}, {16, 1, 4, 1, 1});
        for (kx_OBJ s : {cone, fan, ruled}) {
            ASSERT_EQ(devtest::tableError(s), 0);
            kx_OBJ e = expd(("DE" + tag + std::to_string(made++)).c_str(), s, 1);
            const auto p = devtest::surfaceWith(kx_EvalExpdSurf, e, t, t);
            ASSERT_FALSE(p.empty()) << kx_GetObjectError(e);
            if (s == fan) continue;
            double flat[4] = {0, 0, 0, 0}, solid[4] = {0, 0, 0, 0};
            for (size_t k = 0; k + 1 < t.size(); ++k) {
                flat[0] += devtest::dist(p[k][0], p[k + 1][0]);
                flat[1] += devtest::dist(p[8][k], p[8][k + 1]);
                flat[2] += devtest::dist(p[k][8], p[k + 1][8]);
                flat[3] += devtest::dist(p[0][k], p[0][k + 1]);
            }
            ASSERT_EQ(kx_SurfaceEdgeLengths(s, 15, solid), 1);
            EXPECT_NEAR(solid[0], M_PI * unit, 1e-2 * unit);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(flat[k], solid[k], 2e-2 * solid[0]) << "edge " << k + 1;
            if (s != cone) continue;
            for (size_t k = 0; k < t.size(); ++k) {
                // Within the layout's first-order error at the apex, as in
                // the rational cone above (0.2 / n of the ruling, n = 4).
                EXPECT_LT(devtest::dist(p[k][8], p[4][8]), 5e-2 * s0 * unit) << k;
                EXPECT_NEAR(devtest::dist(p[k][0], p[4][8]), s0 * unit, 5e-2 * s0 * unit) << k;
            }
        }
    }
}

// Christoffel symbols of the metric E = G = 1 + u, F = 0 on a 4 x 4 grid:
// linear, so the differences are exact, and the symbols are G111 = 1/2E,
// G212 = G221 = 1/2G, G122 = -1/2E, the others 0.
TEST(ChristoffelSymbols, LinearConformalMetricAndBadNodes) {
    s_Array g;
    kx_InitializeArray(&g, kx_ARRAY_DOUBLE);
    ASSERT_EQ(kx_Redim(&g, 3, 0, 4, 0, 4, 0, 3), 0);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double e = 1 + i / 4.0;
            kx::A3(&g, i, j, 0) = e * e;
            kx::A3(&g, i, j, 1) = e;
            kx::A3(&g, i, j, 2) = 0;
            kx::A3(&g, i, j, 3) = e;
        }
    for (int i : {0, 2, 4})
        for (int j : {0, 3}) {
            double out[8];
            ASSERT_EQ(kx_ChristoffelSymbols(&g, i, j, out), 1);
            const double e = 1 + i / 4.0;
            const double want[8] = {0.5 / e, 0, 0, 0.5 / e, 0, 0.5 / e, -0.5 / e, 0};
            for (int k = 0; k < 8; ++k)
                EXPECT_NEAR(out[k], want[k], 1e-12) << i << " " << j << " symbol " << k;
        }
    // E = 1 + v, F = 1/2, G = 2: only E_v is not zero. With det = 2 E -
    // 1/4: G111 = F E_v / 2 det, G211 = -E E_v / 2 det, G112 = G E_v / 2
    // det, G212 = -F E_v / 2 det, and the G_22 symbols 0 (one-sided
    // differences are exact on the edges of a linear metric).
    s_Array h;
    kx_InitializeArray(&h, kx_ARRAY_DOUBLE);
    ASSERT_EQ(kx_Redim(&h, 3, 0, 4, 0, 4, 0, 3), 0);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double e = 1 + j / 4.0;
            kx::A3(&h, i, j, 0) = 2 * e - 0.25;
            kx::A3(&h, i, j, 1) = e;
            kx::A3(&h, i, j, 2) = 0.5;
            kx::A3(&h, i, j, 3) = 2;
        }
    for (int i : {0, 2})
        for (int j : {0, 2, 4}) {
            double out[8];
            ASSERT_EQ(kx_ChristoffelSymbols(&h, i, j, out), 1);
            const double e = 1 + j / 4.0, det = 2 * e - 0.25;
            const double want[8] = {0.25 / det, -0.5 * e / det, 1 / det, -0.25 / det,
                                    1 / det,    -0.25 / det,    0,       0};
            for (int k = 0; k < 8; ++k)
                EXPECT_NEAR(out[k], want[k], 1e-12) << i << " " << j << " symbol " << k;
        }
    kx_Redim(&h, 0);
    double out[8];
    kx::A3(&g, 1, 1, 0) = 0; // det 0 at the node
    EXPECT_EQ(kx_ChristoffelSymbols(&g, 1, 1, out), 0);
    EXPECT_EQ(kx_ChristoffelSymbols(&g, 5, 1, out), 0);
    EXPECT_EQ(kx_ChristoffelSymbols(&g, -1, 1, out), 0);
    EXPECT_EQ(kx_ChristoffelSymbols(nullptr, 1, 1, out), 0);
    kx_Redim(&g, 0);
}

} // namespace

// A quarter of a cone between rims of radius 1 at z = 0 and 2 at z = 1.5
// (apex 1.8028 below the first rim along a ruling) is developable: it
// unrolls to an annular sector of angle (pi / 2) / 1.8028 between radii s0
// = 1.8028 and s1 = 2 s0, so its rims are pi / 2 and pi long, its rulings
// s0 long, and the corners (u, v) = (0, 0) and (1, 1) lie s0 sqrt(5 - 4 cos
// psi) apart. Its difficulty is nearly nil beside a sphere octant's, whose
// difficulty has a closed form and is the same in millimetres as in metres.
TEST_F(Flattening, ConePatchUnrollsToAnAnnularSector) {
    const double w = std::sqrt(0.5);
    auto cone = [&](double unit) {
        kxtest::Net pts;
        std::vector<double> ws;
        for (const auto &[rho, z] : {std::pair{1.0, 0.0}, std::pair{2.0, 1.5}}) {
            pts.push_back({rho * unit, 0, z * unit});
            pts.push_back({rho * unit, rho * unit, z * unit});
            pts.push_back({0, rho * unit, z * unit});
            ws.insert(ws.end(), {1.0, w, 1.0});
        }
        return sb->nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 16);
    };
    const double s0 = std::hypot(1.0, 1.5), psi = M_PI / 2 / s0;
    for (int n : {4, 8}) {
        SCOPED_TRACE(n);
        const double tol = n == 4 ? 1e-2 : 3e-3;
        Arr xy, phi;
        ASSERT_EQ(kx_FlattenSurfCore(cone(1.0), n, n, 0, &xy.a, &phi.a), 0);
        const int N = 2 * n;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= N; ++j)
                EXPECT_NEAR(kx::A2(&phi.a, i, j), 0.0, 1e-3) << i << " " << j;
        double flat[4] = {0, 0, 0, 0};
        kx_GridEdgeLengths(&xy.a, 15, flat);
        EXPECT_NEAR(flat[0], M_PI / 2, tol * M_PI);
        EXPECT_NEAR(flat[2], M_PI, tol * M_PI);
        EXPECT_NEAR(flat[1], s0, tol * s0);
        EXPECT_NEAR(flat[3], s0, tol * s0);
        EXPECT_NEAR(flatDist(&xy.a, 0, 0, N, N), s0 * std::sqrt(5 - 4 * std::cos(psi)), tol * s0);
        EXPECT_NEAR(flatDist(&xy.a, N, 0, 0, N), s0 * std::sqrt(5 - 4 * std::cos(psi)), tol * s0);
    }
    double sphere = -1, sphereMm = -1, conic = -1, conicMm = -1;
    ASSERT_EQ(kx_ExpansionDifficulty(sb->sphereOctant(1, 16), &sphere), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(sb->sphereOctant(1000, 16), &sphereMm), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(cone(1.0), &conic), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(cone(1000.0), &conicMm), 1);
    // On the unit sphere (LN - M^2)^2 / (EG - F^2) = K^2 (EG - F^2) =
    // cos^2(lat) lon'(u)^2 lat'(v)^2 of the quarter arcs' angles; its
    // trapezoid sum over the 11 x 11 nodes, over 100, is 3.047866.
    EXPECT_NEAR(sphere, 3.047866, 1e-4 * sphere);
    EXPECT_NEAR(sphereMm, sphere, 1e-6 * sphere);
    EXPECT_LT(conic, 1e-3 * sphere);
    EXPECT_LT(conicMm, 1e-3 * sphere);
}

// The expanded quarter cylinder (radius 1, height 2) of the developables
// model, of type 1 with halves 3: its pattern lies in the frame's XY plane,
// a pi / 2 by 2 rectangle (its flat x along X from the arc, its flat y
// along Y from the height); read in millimetres it is a thousand times
// larger.
TEST(FlatteningModel, ExpandedCylinderOfAModelFileInMetresAndMillimetres) {
    kxtest::SweepModelsScope scope;
    const std::vector<double> t = {0, 0.5, 1};
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_MODEL m =
            kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/developables.vz2", scale);
        ASSERT_NE(m, nullptr);
        kx_OBJ e = kx_GetObjectFromName(m, "EXPD");
        ASSERT_NE(e, nullptr);
        const auto p = devtest::surfaceWith(kx_EvalExpdSurf, e, t, t);
        ASSERT_EQ(p.size(), 3u) << kx_GetObjectError(e);
        for (const auto &row : p)
            for (const auto &q : row)
                EXPECT_NEAR(q[2], 0.0, 1e-9 * scale);
        const double w = M_PI / 2, h = 2;
        EXPECT_NEAR(p[2][0][0] - p[0][0][0], w * scale, 1e-2 * scale);
        EXPECT_NEAR(p[2][0][1] - p[0][0][1], 0.0, 1e-2 * scale);
        EXPECT_NEAR(p[0][2][1] - p[0][0][1], h * scale, 1e-2 * scale);
        EXPECT_NEAR(p[0][2][0] - p[0][0][0], 0.0, 1e-2 * scale);
        EXPECT_NEAR(devtest::dist(p[0][0], p[2][2]), std::hypot(w, h) * scale, 1e-2 * scale);
        // The middle of the surface maps to the middle of the rectangle.
        EXPECT_NEAR(
            devtest::dist(p[1][1], P3{(p[0][0][0] + p[2][2][0]) / 2, (p[0][0][1] + p[2][2][1]) / 2, 0}), 0.0,
            1e-2 * scale);
        kx_DestroyModel(m);
    }
}

// A plane whose orientation flag is set has its normal reversed: its
// pattern (type 1) is the mirror image of the unflagged one across the
// frame's X axis, and in millimetres it is a thousand times larger.
TEST_F(Flattening, ExpandedPlaneFollowsItsOrientation) {
    const std::vector<double> t = {0, 0.25, 0.5, 1};
    for (double unit : {1.0, 1000.0})
        for (int flag : {0, 1}) {
            SCOPED_TRACE(std::to_string(unit) + (flag ? " reversed" : ""));
            kx_OBJ flat = sb->plane(0, 0, 2 * unit, unit, 5 * unit);
            ASSERT_EQ(kx_SetObjectOrient(flat, flag), 1);
            kx_InvalidateObjectAndDependencies(flat);
            kx_OBJ ep = expd(("EP" + std::to_string(flag) + std::to_string((int)unit)).c_str(), flat, 1);
            const auto pp = devtest::surfaceWith(kx_EvalExpdSurf, ep, t, t);
            ASSERT_FALSE(pp.empty()) << kx_GetObjectError(ep);
            const double s = flag ? -1 : 1;
            for (size_t i = 0; i < t.size(); ++i)
                for (size_t j = 0; j < t.size(); ++j)
                    EXPECT_LT(devtest::dist(pp[i][j], P3{(2 * t[i] - 1) * unit, s * (t[j] - 0.5) * unit, 0}),
                              1e-6 * unit);
        }
}

// A surface that cannot be evaluated: the flattening returns 1 (0 from the
// exported form) and writes nothing, and an ExpdSurf over it carries the
// support error. A cylinder picked from an object list expands as itself.
TEST_F(Flattening, UnreadableSurfaceAndAPickedOne) {
    kx_OBJ flat = sb->plane(0, 0, 2, 1, 0);
    kx_OBJ twoCorners =
        build(model, "RE", "RelSurf",
              {flat, kxtest::point(model, "K1", 0, 0, 1), kxtest::point(model, "K2", 2, 0, 1)},
              {8, 1, 8, 1, 0}, {2});
    Arr xy, phi;
    EXPECT_EQ(kx_FlattenSurfCore(twoCorners, 4, 4, 0, &xy.a, &phi.a), 1);
    EXPECT_EQ(xy.a.nDim, 0);
    EXPECT_EQ(kx_FlattenSurfX(twoCorners, 4, 4, 0, &xy.a, &phi.a), 0);
    const int e = devtest::tableError(expd("EU", twoCorners, 1));
    EXPECT_TRUE(e == 192 || e == 347) << e;
    kx_OBJ cyl = sb->cylinderQuarter(1.0, 2.0, 16);
    kx_OBJ list = build(model, "OL", "ObjectList", {cyl}, {}, {1});
    kx_OBJ pick = build(model, "PK", "LSObject", {list, 1.0});
    const std::vector<double> t = {0, 0.3, 1};
    const auto direct = devtest::surfaceWith(kx_EvalExpdSurf, expd("ED", cyl, 1), t, t);
    const auto picked = devtest::surfaceWith(kx_EvalExpdSurf, expd("EK", pick, 1), t, t);
    ASSERT_FALSE(direct.empty() || picked.empty());
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            EXPECT_LT(devtest::dist(direct[i][j], picked[i][j]), 1e-9);
    double dc = -1, dp = -1;
    ASSERT_EQ(kx_ExpansionDifficulty(cyl, &dc), 1);
    ASSERT_EQ(kx_ExpansionDifficulty(pick, &dp), 1);
    EXPECT_EQ(dc, dp);
}

// A bicubic patch on a sheared net (F != 0) with an uneven bump, on the
// grid of halves 4 whose nodes are the surface table's: the conformal
// factor, the layout and the perimeter's scale agree with an outside
// implementation of the three stages (exact Bezier derivatives, the dense
// Laplace system, the least-squares layout by normal equations).
TEST_F(Flattening, ShearedBumpMatchesAnOutsideSolution) {
    const double zz[4][4] = {{0, 0, 0, 0}, {0, 0.5, 0.3, 0}, {0, 0.2, 0.6, 0}, {0, 0, 0, 0}};
    kxtest::Net net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            net.push_back({i + 0.3 * j, double(j), zz[i][j]});
    kx_OBJ s = sb->bsurf(net, 4, 3, 3, 8);
    Arr xy, phi;
    ASSERT_EQ(kx_FlattenSurfCore(s, 4, 4, 0, &xy.a, &phi.a), 0);
    const struct {
        int i, j;
        double phi;
    } phis[] = {{1, 1, 0.0001923707}, {4, 4, -0.0159959770}, {7, 2, -0.0019153562}, {3, 6, -0.0106077792}};
    for (const auto &q : phis)
        EXPECT_NEAR(kx::A2(&phi.a, q.i, q.j), q.phi, 1e-9) << q.i << " " << q.j;
    const struct {
        int i, j;
        double x, y;
    } nodes[] = {{2, 6, -0.5232519, 0.7464537}, {8, 0, 1.0517009, -1.5039766}, {0, 8, -1.0528996, 1.5027383},
                 {5, 3, 0.2597656, -0.3713966}, {8, 8, 1.9467732, 1.4977328},  {4, 4, 0, 0}};
    for (const auto &q : nodes) {
        EXPECT_NEAR(kx::A3(&xy.a, q.i, q.j, 0), q.x, 1e-6) << q.i << " " << q.j;
        EXPECT_NEAR(kx::A3(&xy.a, q.i, q.j, 1), q.y, 1e-6) << q.i << " " << q.j;
    }
}

namespace {

// A DevSurf between two concentric arcs in parallel planes is a frustum of
// a cone: its pattern is an annular sector whose rulings keep their slant
// length (about 1000 mm here) and whose rim keeps its length. At the
// default grid the ExpdSurf lies within the model's tolerance (0.5 mm) of
// that, or its cache tells how far it misses; the default grid alone left
// the rulings 10 mm off.
TEST_F(Flattening, DevelopableFrustumMeetsItsToleranceAtTheDefaultGrid) {
    const double R1 = 1200, R2 = 400, H = 600, sweep = 160 * M_PI / 180;
    kx_SetModelTolerance(model, 0, 0.5);
    auto arc = [&](const char *n, double r, double z) {
        std::vector<kxtest::Arg> a = {kx_DEFAULTOBJECT};
        for (int k = 0; k < 3; ++k) {
            const double t = sweep * k / 2;
            a.emplace_back(kxtest::point(model, (std::string(n) + std::to_string(k)).c_str(), r * std::cos(t),
                                         r * std::sin(t), z));
        }
        return build(model, n, "Arc", a, {16, 2, 1});
    };
    kx_OBJ dev = build(model, "DV", "DevSurf", {arc("A", R1, 0), arc("B", R2, H)}, {24, 1, 4, 1, 0});
    ASSERT_EQ(devtest::tableError(dev), 0);
    kx_OBJ e = expd("EX", dev, 1);
    std::vector<double> t;
    for (int i = 0; i <= 8; ++i)
        t.push_back(i / 8.0);
    const auto p = devtest::surfaceWith(kx_EvalExpdSurf, e, t, t);
    ASSERT_FALSE(p.empty()) << kx_GetObjectError(e);
    const double slant = std::hypot(H, R1 - R2), tol = 0.5;
    // Which end of the pattern is which rail is the pattern's: the rulings
    // run along u or along v.
    double alongU = 0, alongV = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        alongU = std::max(alongU, std::fabs(devtest::dist(p[0][k], p[8][k]) - slant));
        alongV = std::max(alongV, std::fabs(devtest::dist(p[k][0], p[k][8]) - slant));
    }
    const double worst = std::min(alongU, alongV);
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(e);
    ASSERT_NE(rep, nullptr);
    if (rep->maxDev[0] <= tol)
        EXPECT_LE(worst, 2 * tol) << "ruling lengths, tolerance " << tol;
    else
        EXPECT_GE(rep->maxDev[0], 0.5 * worst) << "the miss is told";
    // The grid is refined towards the tolerance: far nearer than the
    // default grid's 10 mm.
    EXPECT_LE(worst, 4 * tol);
}

} // namespace
