// Model checks: points at a location, interpolation errors against the
// sagitta of an arc, table closure, subdivision scaling and monotone
// relabels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class ModelChecks : public kxtest::KernelTest {};

TEST_F(ModelChecks, PointsAtALocationByPreference) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ m = build(model, "M", "AbsMagnet", {s, 0.5, 0.5}); // at (1, 1, 0)
    kx_OBJ p = point(model, "P", 1.25, 0.75, 0.25);           // off by the tolerance in each coordinate
    point(model, "FAR", 1, 1, 0.5);
    const double at[3] = {1, 1, 0};
    SDAH objs{0, nullptr};
    SDAI letters{0, nullptr};
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 0.25, nullptr, &objs, &letters), 2);
    EXPECT_EQ(objs.data[0], p);
    EXPECT_EQ(objs.data[1], m);
    EXPECT_EQ(letters.data[0], 'p');
    EXPECT_EQ(letters.data[1], 'm');
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "mp", 0.25, nullptr, &objs, &letters), 2);
    EXPECT_EQ(objs.data[0], m);
    EXPECT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 0.0, nullptr, &objs, &letters), 1);
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 0.25, s, &objs, &letters), 1);
    EXPECT_EQ(objs.data[0], m);
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAI(&letters, 0);
}

TEST_F(ModelChecks, InterpolationErrorsAgainstTheSagitta) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ line = build(model, "L", "Line", {d, point(model, "a"), point(model, "b", 3, 1, 2)}, {7, 1});
    double rms = -1, rec[3];
    ASSERT_EQ(kx_InterpError(line, 1, &rms, rec), 1);
    EXPECT_NEAR(rms, 0, 1e-15);
    EXPECT_NEAR(rec[0], 0, 1e-15);
    // A half circle of radius 2 in n = 8 tabulated steps: every midpoint of
    // a chord over two half steps lies the sagitta R (1 - cos(pi / 16)) off.
    const double R = 2;
    kx_OBJ arc =
        build(model, "A", "Arc",
              {d, point(model, "p0", R, 0), point(model, "p1", 0, R), point(model, "p2", -R, 0)}, {8, 1, 1});
    ASSERT_EQ(kx_InterpError(arc, 1, &rms, rec), 1);
    const double sag = R * (1 - std::cos(M_PI / 16));
    EXPECT_NEAR(rec[0], sag, 1e-12);
    EXPECT_NEAR(rms, sag * std::sqrt(8.0 / 15.0), 1e-12);
    const double at16 = rec[1] * 16; // at a midpoint: an odd sixteenth
    EXPECT_NEAR(at16, std::round(at16), 1e-12);
    EXPECT_EQ(int(std::round(at16)) % 2, 1);
    // The model's own interpolation is much closer than chords.
    ASSERT_EQ(kx_InterpError(arc, 2, &rms, rec), 1);
    EXPECT_LT(rec[0], sag / 50);
    EXPECT_EQ(kx_InterpError(point(model, "q"), 1, &rms, rec), 0);

    // The sheet z = u^2 over the unit square, 8 x 8 steps: every cell
    // centre's mean of corners lies h^2 above it (h = 1/16), so the largest
    // error is h^2 at the first centre and rms = h^2 sqrt(22/45).
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sheet =
        sb.bsurf({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0.5, 1, 0}, {1, 1, 1}}, 3, 2, 1, 8);
    ASSERT_EQ(kx_InterpError(sheet, 1, &rms, rec), 1);
    const double h2 = 1.0 / 256;
    EXPECT_NEAR(rec[0], h2, 1e-14);
    EXPECT_NEAR(rms, h2 * std::sqrt(22.0 / 45.0), 1e-14);
    EXPECT_EQ(rec[1], 1.0 / 16);
    EXPECT_EQ(rec[2], 1.0 / 16);
}

// Errors that grow along u on a sheet whose counts differ in u and v, and
// the division multiplier: every count it scales shrinks the half step h.
// On z = (1 + v) u^3 (x = u, y = v) the mean of a cell's corners lies
// 3 (1 + v) u h^2 above the centre (exact along v); the worst cell is the
// last one in both directions. Along a half circle the worst midpoint is the sagitta.
TEST_F(ModelChecks, InterpolationErrorsFollowCountsAndTheMultiplier) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    std::vector<kxtest::Arg> net;
    int k = 0;
    for (double y : {0.0, 1.0})
        for (int i = 0; i < 4; ++i)
            net.emplace_back(point(model, ("N" + std::to_string(k++)).c_str(), i / 3.0, y, i == 3 ? 1.0 + y : 0.0));
    // u: 4 x 1 steps of degree 3; v: 3 x 2 steps of degree 1.
    kx_OBJ sheet = build(model, "S", "BSurf", net, {4, 1, 3, 2, 0, 3, 1, 4}, {8});
    ASSERT_NE(sheet, nullptr);
    const double R = 2;
    kx_OBJ arc = build(model, "A", "Arc",
                       {d, point(model, "p0", R, 0), point(model, "p1", 0, R), point(model, "p2", -R, 0)}, {8, 1, 1});
    // The arc lifted by 1 in z: a derived curve, which the model reads from
    // its table between the nodes (an Arc itself is evaluated exactly).
    kx_OBJ lifted = build(model, "RA", "RelCurve",
                          {d, arc, point(model, "r0", 0, 0, 1), point(model, "r1", 0, 0, 2), d}, {8, 1});
    ASSERT_NE(lifted, nullptr);
    for (int mult : {1, 2}) {
        SCOPED_TRACE(mult);
        ASSERT_EQ(kx_SetModelDivMult(model, mult), 0);
        kx_InvalidateAllObjects(model); // as the callers of the setter do
        const int nu = 4 * mult, nv = 6 * mult;
        const double h = 1.0 / (2 * nu), hv = 1.0 / (2 * nv);
        double sum = 0;
        for (int i = 1; i < 2 * nu; i += 2)
            for (int j = 1; j < 2 * nv; j += 2) {
                const double e = 3 * (1 + j * hv) * (i * h) * h * h;
                sum += e * e;
            }
        double rms = -1, rec[3];
        ASSERT_EQ(kx_InterpError(sheet, 1, &rms, rec), 1);
        EXPECT_NEAR(rec[0], 3 * (2 - hv) * (1 - h) * h * h, 1e-13);
        EXPECT_NEAR(rec[1], 1 - h, 1e-15);
        EXPECT_NEAR(rec[2], 1 - hv, 1e-15);
        EXPECT_NEAR(rms, std::sqrt(sum / (nu * nv)) * std::sqrt(22.0 / 45.0), 1e-13);

        const int n = 8 * mult;
        const double sag = R * (1 - std::cos(M_PI / (2 * n)));
        ASSERT_EQ(kx_InterpError(arc, 1, &rms, rec), 1);
        EXPECT_NEAR(rec[0], sag, 1e-12);
        EXPECT_NEAR(rms, sag * std::sqrt(8.0 / 15.0), 1e-12);
        // The table's own interpolation is cubic Hermite with exact
        // tangents: over a step of angle D its midpoint lies
        // R (1 - cos(D / 2) - D sin(D / 2) / 4) inside the circle.
        const double D = M_PI / n;
        ASSERT_EQ(kx_InterpError(lifted, 2, &rms, rec), 1);
        EXPECT_NEAR(rec[0], R * (1 - std::cos(D / 2) - D * std::sin(D / 2) / 4), 1e-10);
        ASSERT_EQ(kx_InterpError(lifted, 1, &rms, rec), 1);
        EXPECT_NEAR(rec[0], sag, 1e-12);
    }
}

TEST_F(ModelChecks, ClosureScalingAndRelabels) {
    kx::ScopedArray t(kx_ARRAY_REAL);
    kx_Redim(&t, 3, -1, 3, -1, 3, 1, 3);
    for (int i = -1; i <= 3; ++i)
        for (int j = -1; j <= 3; ++j) {
            const double a = 2 * M_PI * i / 2; // rows 0 and 2 meet: closed in u
            kx::A3(&t, i, j, 1) = std::cos(a);
            kx::A3(&t, i, j, 2) = std::sin(a);
            kx::A3(&t, i, j, 3) = j;
        }
    EXPECT_EQ(kx_TableClosure(t.get(), 1e-12), 1);
    // Closed both ways, in v only, and spoilt in z at node (0, 0) alone.
    struct Closure {
        const char *what;
        double (*x)(int, int), (*y)(int, int), (*z)(int, int);
        int bits;
    } closures[] = {
        {"both", [](int i, int) { return std::cos(M_PI * i); }, [](int, int j) { return std::cos(M_PI * j); },
         [](int, int) { return 0.0; }, 3},
        {"v only", [](int i, int) { return double(i); }, [](int, int j) { return std::cos(M_PI * j); },
         [](int, int j) { return std::sin(M_PI * j); }, 2},
        {"corner off", [](int i, int) { return std::cos(M_PI * i); },
         [](int, int j) { return std::cos(M_PI * j); },
         [](int i, int j) { return i == 0 && j == 0 ? 0.5 : 0.0; }, 0},
    };
    for (const Closure &c : closures) {
        for (int i = -1; i <= 3; ++i)
            for (int j = -1; j <= 3; ++j) {
                kx::A3(&t, i, j, 1) = c.x(i, j);
                kx::A3(&t, i, j, 2) = c.y(i, j);
                kx::A3(&t, i, j, 3) = c.z(i, j);
            }
        EXPECT_EQ(kx_TableClosure(t.get(), 1e-12), c.bits) << c.what;
    }

    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ l3 = build(model, "L3", "Line", {d, point(model, "a"), point(model, "b", 1)}, {4, 3});
    kx_OBJ l1 = build(model, "L1", "Line", {d, point(model, "c"), point(model, "e", 1)}, {4, 1});
    EXPECT_EQ(kx_ScaleSubdivs(model, 1.0), 0);
    EXPECT_EQ(kx_ScaleSubdivs(model, 0.5), 1);
    int32_t v[6];
    int n = 0;
    kx_GetObjectDivisions(l3, v, &n);
    EXPECT_EQ(v[1], 1);
    kx_GetObjectDivisions(l1, v, &n);
    EXPECT_EQ(v[1], 1);
    // Counts an object cannot hold leave it as it is.
    for (double huge : {1e12, 3e9, double(INFINITY), double(NAN), -2.0, -1.0}) {
        EXPECT_EQ(kx_ScaleSubdivs(model, huge), 0) << huge;
        kx_GetObjectDivisions(l3, v, &n);
        EXPECT_EQ(v[1], 1) << huge;
    }

    int mono = -1;
    double at = -1;
    kx_OBJ up = build(model, "R1", "Relabel", {0.0, 0.3, 1.0}, {2}, {3});
    ASSERT_NE(kx_IsRelabelMonotone(up, &mono, &at), 0);
    EXPECT_EQ(mono, 1);
    // Values going back between u = 1/3 and 2/3 (piecewise linear).
    kx_OBJ back = build(model, "R2", "Relabel", {0.0, 0.9, 0.8, 1.0}, {1}, {4});
    ASSERT_NE(kx_IsRelabelMonotone(back, &mono, &at), 0);
    EXPECT_EQ(mono, 0);
    EXPECT_GT(at, 0.33);
    EXPECT_LE(at, 0.67);
    // Rising to 0.9 at u = 4/6, then back to 0.8 at 5/6 (piecewise linear):
    // the first sample past 4/6, u = 0.67, already has a negative slope,
    // though its value is still above the one before.
    kx_OBJ late = build(model, "R4", "Relabel", {0.0, 0.2, 0.4, 0.6, 0.9, 0.8, 1.0}, {1}, {7});
    ASSERT_NE(kx_IsRelabelMonotone(late, &mono, &at), 0);
    EXPECT_EQ(mono, 0);
    EXPECT_NEAR(at, 0.67, 1e-12);
}

// A relabel that holds still over a stretch (equal values) never decreases,
// whatever its degree and however its flat value rounds; a dip of 1e-9 is a
// decrease, found at the first sample whose slope is negative; a rising
// relabel passes. The flat values (0.1, 0.7) are not binary fractions: the
// samples of the stretch differ by rounding, in both directions.
TEST_F(ModelChecks, FlatStretchesAreMonotoneAndTinyDipsAreNot) {
    int n = 0;
    auto check = [&](std::vector<kxtest::Arg> values, int degree, int wantMono, double wantAt) {
        const std::string name = "F" + std::to_string(++n);
        kx_OBJ r = build(model, name.c_str(), "Relabel", values, {degree}, {int(values.size())});
        ASSERT_NE(r, nullptr);
        int mono = -1;
        double at = -1;
        ASSERT_NE(kx_IsRelabelMonotone(r, &mono, &at), 0);
        EXPECT_EQ(mono, wantMono);
        EXPECT_NEAR(at, wantAt, 1e-12);
    };
    for (double c : {0.1, 0.7})
        for (int degree = 1; degree <= 3; ++degree)
            for (int repeats = 2; repeats <= 5; ++repeats) {
                SCOPED_TRACE(testing::Message() << c << " x" << repeats << " degree " << degree);
                std::vector<kxtest::Arg> values{0.0};
                for (int i = 0; i < repeats; ++i)
                    values.push_back(c);
                values.push_back(1.0);
                check(values, degree, 1, 0.0);
            }
    // Linear pieces over thirds: 0.5 at u = 1/3 falls to 0.5 - 1e-9 at 2/3.
    // The sample at 0.34 is still above the one at 0.33 (0.495), but its
    // slope is already negative.
    {
        SCOPED_TRACE("dip");
        check({0.0, 0.5, 0.5 - 1e-9, 1.0}, 1, 0, 0.34);
    }
    {
        SCOPED_TRACE("rising");
        check({0.0, 0.1, 0.1 + 1e-9, 0.7, 1.0}, 3, 1, 0.0);
    }
}

// Every subdivision of a surface and a solid scales, not only the first
// pair's; divisions stay as they were.
TEST_F(ModelChecks, ScaleSubdivsScalesEveryDirection) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s0 = sb.plane(0, 0, 1, 2, 0), s1 = sb.plane(0, 0, 1, 2, 1);
    kx_OBJ v = build(model, "V", "RuledSolid", {kx_DEFAULTOBJECT, s0, s1}, {4, 3, 2, 5, 3, 7, 0});
    ASSERT_NE(v, nullptr);
    const int32_t sdiv[4] = {4, 3, 2, 5};
    kx_SetObjectDivisions(s0, sdiv, 4);
    const int32_t one[4] = {8, 1, 8, 1};
    kx_SetObjectDivisions(s1, one, 4);
    EXPECT_EQ(kx_ScaleSubdivs(model, 0.5), 2); // s1 stays at 1 x 1
    int32_t got[6];
    int n = 0;
    kx_GetObjectDivisions(s0, got, &n);
    EXPECT_EQ(std::vector<int32_t>(got, got + 4), (std::vector<int32_t>{4, 1, 2, 2}));
    kx_GetObjectDivisions(v, got, &n);
    EXPECT_EQ(std::vector<int32_t>(got, got + 6), (std::vector<int32_t>{4, 1, 2, 2, 3, 3}));
}

// A quarter cylinder of radius 3 made by revolving a line: straight along
// the line, a circle the other way. The mean of a cell's corners is off by
// the sagitta of the step's circle; the model's own interpolation (bicubic
// Hermite) comes close to the cubic Hermite error of a circular step of
// angle D, within what its tabulated derivatives allow: far from 0 and far
// below the chords' error.
TEST_F(ModelChecks, InterpolationErrorsOfASurfaceOfRevolution) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    const double R = 3;
    kx_OBJ gen = build(model, "G", "Line", {d, point(model, "g0", R, 0, 0), point(model, "g1", R, 0, 2)}, {4, 1});
    kx_OBJ axis = build(model, "X", "Line", {d, point(model, "x0", 0, 0, 0), point(model, "x1", 0, 0, 1)}, {4, 1});
    kx_OBJ rev = build(model, "RV", "RevSurf", {d, gen, axis, 0.0, 90.0}, {4, 1, 3, 2, 0});
    ASSERT_NE(rev, nullptr);
    const double D = (M_PI / 2) / 6; // six steps around
    double rms = -1, rec[3];
    ASSERT_EQ(kx_InterpError(rev, 1, &rms, rec), 1);
    EXPECT_NEAR(rec[0], R * (1 - std::cos(D / 2)), 1e-12);
    EXPECT_NEAR(rms, R * (1 - std::cos(D / 2)) * std::sqrt(22.0 / 45.0), 1e-12);
    const double hermite = R * (1 - std::cos(D / 2) - D * std::sin(D / 2) / 4);
    ASSERT_EQ(kx_InterpError(rev, 2, &rms, rec), 1);
    EXPECT_GT(rec[0], 0.8 * hermite);
    EXPECT_LT(rec[0], 1.25 * hermite);
    // Exactly: the surface as the model reads it between its nodes against
    // the cylinder (R cos(v pi/2), R sin(v pi/2), 2u) at every cell centre.
    double sum = 0, largest = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            const double uv[2] = {(i + 0.5) / 4, (j + 0.5) / 6};
            double p[3];
            ASSERT_EQ(kx_SurfacePt(rev, uv, p), 1);
            const double b = uv[1] * M_PI / 2;
            const double e2 = std::pow(p[0] - R * std::cos(b), 2) + std::pow(p[1] - R * std::sin(b), 2) +
                              std::pow(p[2] - 2 * uv[0], 2);
            sum += e2;
            largest = std::max(largest, e2);
        }
    EXPECT_NEAR(rec[0], std::sqrt(largest), 1e-12);
    EXPECT_NEAR(rms, std::sqrt(sum / 24) * std::sqrt(22.0 / 45.0), 1e-12);
}

// A curved patch: the rational octant of a sphere of radius 2 in 6 x 6
// steps. Each quarter circle of weights (1, sqrt 1/2, 1) is
// ((1-t)^2 P0 + 2t(1-t)w P1 + t^2 P2) / ((1-t)^2 + 2t(1-t)w + t^2), so the
// surface between the nodes is known exactly; the mean of each cell's
// corners against the centre gives the largest error, its place and the rms.
TEST_F(ModelChecks, InterpolationErrorsOfASphereBetweenItsNodes) {
    const double R = 2, w = std::sqrt(0.5);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ octant = sb.sphereOctant(R, 6);
    ASSERT_EQ(kx_ForceValidTable(octant), 1);
    auto quarter = [w](double t, double *c, double *s) {
        const double d = (1 - t) * (1 - t) + 2 * t * (1 - t) * w + t * t;
        *c = ((1 - t) * (1 - t) + 2 * t * (1 - t) * w) / d;
        *s = (2 * t * (1 - t) * w + t * t) / d;
    };
    auto S = [&](double u, double v, double *p) {
        double cu, su, cv, sv;
        quarter(u, &cu, &su);
        quarter(v, &cv, &sv);
        p[0] = R * cv * cu;
        p[1] = R * cv * su;
        p[2] = R * sv;
    };
    const int n = 6;
    double sum = 0, largest = 0, atU = 0, atV = 0;
    for (int i = 1; i < 2 * n; i += 2)
        for (int j = 1; j < 2 * n; j += 2) {
            double c[3], m[3] = {0, 0, 0};
            S(i / (2.0 * n), j / (2.0 * n), c);
            for (int di : {-1, 1})
                for (int dj : {-1, 1}) {
                    double x[3];
                    S((i + di) / (2.0 * n), (j + dj) / (2.0 * n), x);
                    for (int k = 0; k < 3; ++k) m[k] += x[k] / 4;
                }
            const double e2 = (m[0] - c[0]) * (m[0] - c[0]) + (m[1] - c[1]) * (m[1] - c[1]) + (m[2] - c[2]) * (m[2] - c[2]);
            sum += e2;
            if (e2 > largest * (1 + 1e-12)) {
                largest = e2;
                atU = i / (2.0 * n);
                atV = j / (2.0 * n);
            }
        }
    double rms = -1, rec[3];
    ASSERT_EQ(kx_InterpError(octant, 1, &rms, rec), 1);
    EXPECT_NEAR(rec[0], std::sqrt(largest), 1e-12);
    EXPECT_NEAR(rms, std::sqrt(sum / (n * n)) * std::sqrt(22.0 / 45.0), 1e-12);
    EXPECT_NEAR(rec[1], atU, 1e-12);
    EXPECT_NEAR(rec[2], atV, 1e-12);
}

// Several objects at one place on a curve: beads a quarter along a half
// circle of radius 2 sit at (sqrt 2, sqrt 2, 0). The sort keeps model order
// within a letter; a layer list and a host each narrow the set.
TEST_F(ModelChecks, PointsAtALocationOnACurveByLetterLayerAndHost) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ arc = build(model, "A", "Arc", {d, point(model, "a0", 2, 0), point(model, "a1", 0, 2), point(model, "a2", -2, 0)},
                       {8, 1, 1});
    const double r = std::sqrt(2.0);
    kx_OBJ e1 = build(model, "E1", "AbsBead", {arc, 0.25});
    kx_OBJ p1 = point(model, "P1", r, r, 0);
    kx_OBJ p2 = point(model, "P2", r, r, 0);
    kx_OBJ e2 = build(model, "E2", "AbsBead", {arc, 0.25});
    build(model, "E3", "AbsBead", {arc, 0.3}); // elsewhere on the arc
    ASSERT_EQ(kx_SetObjectLayer(p2, 3), 0);
    const double at[3] = {r, r, 0};
    SDAH objs{0, nullptr};
    SDAI letters{0, nullptr};
    auto found = [&] { return std::vector<kx_OBJ>(objs.data, objs.data + objs.count); };
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 1e-9, nullptr, &objs, &letters), 4);
    EXPECT_EQ(found(), (std::vector<kx_OBJ>{p1, p2, e1, e2}));
    EXPECT_EQ(std::string(letters.data, letters.data + letters.count), "ppee");
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "ep", 1e-9, nullptr, &objs, &letters), 4);
    EXPECT_EQ(found(), (std::vector<kx_OBJ>{e1, e2, p1, p2}));
    int32_t three = 3;
    SDAI layers{1, &three};
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, &layers, "", 1e-9, nullptr, &objs, &letters), 1);
    EXPECT_EQ(objs.data[0], p2);
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 1e-9, arc, &objs, &letters), 2);
    EXPECT_EQ(found(), (std::vector<kx_OBJ>{e1, e2}));
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAI(&letters, 0);
}

// Only kinds 1 (chords) and 2 (the model's interpolation) are measured; any
// other kind is refused with the outputs cleared, for curves and surfaces.
TEST_F(ModelChecks, InterpolationErrorOfAnUnknownKindIsRefused) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ arc = build(model, "A", "Arc", {d, point(model, "p0", 2, 0), point(model, "p1", 0, 2), point(model, "p2", -2, 0)},
                       {8, 1, 1});
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sheet = sb.bsurf({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0.5, 1, 0}, {1, 1, 1}}, 3, 2, 1, 8);
    for (kx_OBJ o : {arc, sheet})
        for (int kind : {0, 3, -1}) {
            double rms = -1, rec[3] = {-1, -1, -1};
            EXPECT_EQ(kx_InterpError(o, kind, &rms, rec), 0) << kind;
            EXPECT_EQ(rms, 0.0);
            EXPECT_EQ(rec[0], 0.0);
        }
}

// The host is compared at the host's own level: a ring on an edge snake has
// the snake's surface as its surface host, a bead on the snake has none.
TEST_F(ModelChecks, PointsAtALocationByTheHostAtItsLevel) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ s = build(model, "S", "BSurf",
                     {point(model, "s0"), point(model, "s1", 1), point(model, "s2", 0, 1), point(model, "s3", 1, 1)},
                     {8, 1, 6, 1, 0, 1, 1, 2}, {4});
    kx_OBJ edge = build(model, "ES", "EdgeSnake", {d, s}, {8, 1, 1}); // (0, 0, 0) to (1, 0, 0)
    kx_OBJ ring = build(model, "RG", "AbsRing", {edge, 0.5});
    kx_OBJ bead = build(model, "EB", "AbsBead", {edge, 0.5});
    ASSERT_TRUE(ring && bead);
    const double at[3] = {0.5, 0, 0};
    SDAH objs{0, nullptr};
    SDAI letters{0, nullptr};
    auto found = [&] { return std::vector<kx_OBJ>(objs.data, objs.data + objs.count); };
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 1e-9, s, &objs, &letters), 1);
    EXPECT_EQ(found(), std::vector<kx_OBJ>{ring});
    ASSERT_EQ(kx_GetPointsAtLocation(model, at, nullptr, "", 1e-9, edge, &objs, &letters), 2);
    EXPECT_EQ(found(), (std::vector<kx_OBJ>{bead, ring}));
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAI(&letters, 0);
}

// Closure is judged per coordinate: rows off by 0.9 of the tolerance in
// every coordinate (1.56 of it in distance) still close, a column off by
// 1.1 of it in one coordinate at one node does not; row nu + 1 is not looked at.
TEST_F(ModelChecks, TableClosureIsPerCoordinate) {
    const double tol = 0.01;
    kx::ScopedArray t(kx_ARRAY_REAL);
    kx_Redim(&t, 3, 0, 3, 0, 3, 1, 3); // rows and columns 0..2
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j)
            for (int c = 1; c <= 3; ++c) kx::A3(&t, i, j, c) = 10 * i + j + 0.1 * c;
    for (int j = 0; j <= 3; ++j)
        for (int c = 1; c <= 3; ++c) kx::A3(&t, 2, j, c) = kx::A3(&t, 0, j, c) + (c == 2 ? -0.9 : 0.9) * tol;
    for (int i = 0; i <= 3; ++i)
        for (int c = 1; c <= 3; ++c) kx::A3(&t, i, 2, c) = kx::A3(&t, i, 0, c) + 0.9 * tol;
    kx::A3(&t, 3, 0, 1) = 1e9;
    EXPECT_EQ(kx_TableClosure(t.get(), tol), 3);
    kx::A3(&t, 1, 2, 3) = kx::A3(&t, 1, 0, 3) + 1.1 * tol;
    EXPECT_EQ(kx_TableClosure(t.get(), tol), 1);
}

// Scaling truncates (3 x 0.9 is 2, not 3), passes over tabulated types,
// counts the objects it changed and invalidates their dependents.
TEST_F(ModelChecks, ScaleSubdivsTruncatesAndInvalidatesDependents) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ arc = build(model, "A", "Arc", {d, point(model, "p0", 2, 0), point(model, "p1", 0, 2), point(model, "p2", -2, 0)},
                       {4, 3, 1});
    kx_OBJ rel = build(model, "R", "RelCurve", {d, arc, point(model, "r0", 0, 0, 1), point(model, "r1", 0, 0, 2), d}, {4, 1});
    kx_OBJ tab = build(model, "T", "TabCurve", {d, d}, {4, 3, 1});
    ASSERT_TRUE(rel && tab);
    ASSERT_EQ(kx_ForceValidTable(rel), 1);
    EXPECT_EQ(kx_ScaleSubdivs(model, 0.9), 1);
    int32_t v[6];
    int n = 0;
    kx_GetObjectDivisions(arc, v, &n);
    EXPECT_EQ(v[1], 2);
    kx_GetObjectDivisions(tab, v, &n);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(kx_GetObjectValid(rel), 0);
}


// Scaled counts the object refuses to hold (a product of its divisions
// past the limit a model file reads back) leave it as it was, and it is not
// counted as changed; the others in the same pass are.
TEST_F(ModelChecks, ScaleSubdivsCountsOnlyTheObjectsThatTookTheirCounts) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ fine = build(model, "FINE", "Line", {d, point(model, "a"), point(model, "b", 1)}, {100, 4});
    kx_OBJ coarse = build(model, "COARSE", "Line", {d, point(model, "c"), point(model, "e", 1)}, {8, 1});
    ASSERT_NE(fine, nullptr);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(kx_ScaleSubdivs(model, 500.0), 1);
    int32_t v[6];
    int n = 0;
    kx_GetObjectDivisions(fine, v, &n);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[1], 4);
    kx_GetObjectDivisions(coarse, v, &n);
    EXPECT_EQ(v[1], 500);
}

} // namespace
