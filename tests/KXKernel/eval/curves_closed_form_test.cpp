// Closed-form shapes: every arc kind on its circle, arcs of given radius and
// fillets, their errors, lines, and conics on their implicit equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

using kxtest::build;
using kxtest::point;

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(V3 a) { return std::sqrt(dot(a, a)); }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 along(V3 a, V3 d, double k) { return {a.x + k * d.x, a.y + k * d.y, a.z + k * d.z}; }
V3 unit(V3 a) {
    const double n = norm(a);
    return {a.x / n, a.y / n, a.z / n};
}
// Centre of the circle through three points.
V3 circumcentre(V3 a, V3 b, V3 c) {
    const V3 u = b - a, v = c - a, w = cross(u, v);
    const V3 x = cross(w, u), y = cross(v, w);
    const double s = 1.0 / (2 * dot(w, w));
    return {a.x + s * (dot(v, v) * x.x + dot(u, u) * y.x), a.y + s * (dot(v, v) * x.y + dot(u, u) * y.y),
            a.z + s * (dot(v, v) * x.z + dot(u, u) * y.z)};
}

struct Row {
    V3 p, d, dd;
};

// Samples an arc record at t = i/16 with two derivatives.
std::vector<Row> sample(const kx_ArcData &A, int n = 16) {
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = double(i) / n;
    kx_Redim(&out, 3, 0, n, 0, 2, 1, 3);
    kx_ArcDataPoints(&A, &t, 2, &out);
    std::vector<Row> rows;
    for (int i = 0; i <= n; ++i) {
        auto v = [&](int d) {
            return V3{kx::A3(&out, i, d, 1), kx::A3(&out, i, d, 2), kx::A3(&out, i, d, 3)};
        };
        rows.push_back({v(0), v(1), v(2)});
    }
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
    return rows;
}

// Every sample on the circle (centre, radius, normal), at constant speed
// L, tangent to the circle, with the centripetal second derivative.
void expectOnCircle(const kx_ArcData &A, V3 c, double R, double L) {
    EXPECT_EQ(A.error, 0);
    EXPECT_NEAR(A.length, L, 1e-12);
    EXPECT_NEAR(A.curvature, 1 / R, 1e-12);
    for (const Row &r : sample(A)) {
        EXPECT_NEAR(norm(r.p - c), R, 1e-12);
        EXPECT_NEAR(norm(r.d), L, 1e-12);
        EXPECT_NEAR(dot(r.d, r.p - c), 0.0, 1e-12);
        // C'' = -(L^2 / R^2)(C - centre).
        const double k = L * L / (R * R);
        EXPECT_NEAR(r.dd.x, -k * (r.p.x - c.x), 1e-11);
        EXPECT_NEAR(r.dd.y, -k * (r.p.y - c.y), 1e-11);
        EXPECT_NEAR(r.dd.z, -k * (r.p.z - c.z), 1e-11);
    }
}

V3 pointAt(const kx_ArcData &A, double t) {
    s_Array p, out;
    kx_InitializeArray(&p, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&p, 1, 0, 0);
    kx::A1(&p, 0) = t;
    kx_Redim(&out, 3, 0, 0, 0, 1, 1, 3);
    kx_ArcDataPoints(&A, &p, 1, &out);
    V3 r{kx::A3(&out, 0, 0, 1), kx::A3(&out, 0, 0, 2), kx::A3(&out, 0, 0, 3)};
    kx_Redim(&p, 0);
    kx_Redim(&out, 0);
    return r;
}

void expectNear(V3 a, V3 b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The arc's points and derivatives have the bits of the formula written
// with the sine and cosine of each angle taken one at a time.
TEST(ArcData, PointsHaveTheBitsOfTheSineCosineFormula) {
    kx_ArcData A;
    const double P1[3] = {0.3, -1.2, 0.5}, P2[3] = {2.0, 0.4, -0.7}, P3[3] = {-0.9, 1.5, 1.1};
    ASSERT_EQ(kx_ArcThrough3Pts(2, 3, 1e-12, P1, P2, P3, &A), 0);
    const int n = 40, nd = 3;
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = -0.5 + 2.0 * i / n; // before, along and past the arc
    kx_Redim(&out, 3, 0, n, 0, nd, 1, 3);
    kx_ArcDataPoints(&A, &t, nd, &out);
    const double k = A.curvature, theta = k * A.length;
    for (int i = 0; i <= n; ++i) {
        const double phi = theta * kx::A1(&t, i);
        for (int c = 0; c < 3; ++c) {
            const double p = A.p0[c] + std::sin(phi) / k * A.tangent[c] + (1 - std::cos(phi)) / (k * k) * A.kvec[c];
            EXPECT_EQ(kx::A3(&out, i, 0, c + 1), p) << i;
            double tn = 1;
            for (int d = 1; d <= nd; ++d) {
                tn *= theta;
                const double a = phi + d * M_PI / 2;
                EXPECT_EQ(kx::A3(&out, i, d, c + 1), tn * (std::sin(a) / k * A.tangent[c] - std::cos(a) / (k * k) * A.kvec[c]))
                    << i << " d" << d;
            }
        }
    }
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

TEST(ArcData, ThroughThreePointsOnTheCircumcircle) {
    // A tilted triangle in space: its circumcentre in closed form.
    const double P1[3] = {0.3, -1.2, 0.5}, P2[3] = {2.0, 0.4, -0.7}, P3[3] = {-0.9, 1.5, 1.1};
    const V3 a{P1[0], P1[1], P1[2]}, b{P2[0], P2[1], P2[2]}, c{P3[0], P3[1], P3[2]};
    const V3 u = b - a, v = c - a, w = cross(u, v);
    const V3 x = cross(w, u), y = cross(v, w);
    const double s = 1.0 / (2 * dot(w, w));
    const V3 centre{a.x + s * (dot(v, v) * x.x + dot(u, u) * y.x),
                    a.y + s * (dot(v, v) * x.y + dot(u, u) * y.y),
                    a.z + s * (dot(v, v) * x.z + dot(u, u) * y.z)};
    const double R = norm(a - centre);
    kx_ArcData A;
    ASSERT_EQ(kx_ArcThrough3Pts(1, 3, 1e-12, P1, P2, P3, &A), 0);
    // The swept angle from P1 to P3 through P2 (P2 lies between them).
    const double a13 = std::acos(dot(a - centre, c - centre) / (R * R));
    const double a12 = std::acos(dot(a - centre, b - centre) / (R * R));
    const double a23 = std::acos(dot(b - centre, c - centre) / (R * R));
    const double sweep = std::fabs(a12 + a23 - a13) < 1e-9 ? a13 : 2 * M_PI - a13;
    expectOnCircle(A, centre, R, sweep * R);
    expectNear(pointAt(A, 1.0), c, 1e-11);
    // P2 is reached before P3.
    const double t2 = a12 / sweep;
    expectNear(pointAt(A, t2), b, 1e-11);
}

TEST(ArcData, EveryKindOnItsCircle) {
    struct Case {
        int kind;
        V3 p1, p2, p3;
        V3 centre;
        double R, L;
        V3 end;
    } cases[] = {
        {1, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 0, 0}, 1, M_PI, {2, 0, 0}},
        {2, {1, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 0}, 1, M_PI / 2, {0, 1, 0}},
        {2,
         {0, 0, 2},
         {0, 0, 0},
         {0, -1, -1},
         {0, 0, 0},
         2,
         3 * M_PI / 4 * 2,
         {0, -std::sqrt(2.0), -std::sqrt(2.0)}},
        {3, {3, 0, 0}, {1, 0, 0}, {1, 0, 5}, {1, 0, 0}, 2, 4 * M_PI, {3, 0, 0}},
        {6, {3, 0, 0}, {1, 0, 0}, {1, 0, 5}, {1, 0, 0}, 2, 2 * M_PI, {-1, 0, 0}},
        {4, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1, M_PI / 2, {1, 1, 0}},
        {5, {0, 0, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}, 1, 3 * M_PI / 2, {1, 1, 0}},
        // Arriving square to the chord: the half circle, not the chord.
        {5, {0, 0, 0}, {2, -1, 0}, {2, 0, 0}, {1, 0, 0}, 1, M_PI, {2, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        const double a[3] = {k.p1.x, k.p1.y, k.p1.z}, b[3] = {k.p2.x, k.p2.y, k.p2.z},
                     c[3] = {k.p3.x, k.p3.y, k.p3.z};
        kx_ArcData A;
        ASSERT_EQ(kx_ArcThrough3Pts(k.kind, 3, 1e-12, a, b, c, &A), 0);
        expectOnCircle(A, k.centre, k.R, k.L);
        expectNear(pointAt(A, 0), k.p1);
        expectNear(pointAt(A, 1), k.end, 1e-11);
    }
    // Kind 4 leaves P1 towards P2; kind 5 arrives at P3 coming from P2.
    const double p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {1, 1, 0}, q2[3] = {1, 2, 0};
    kx_ArcData A;
    kx_ArcThrough3Pts(4, 3, 1e-12, p1, p2, p3, &A);
    EXPECT_NEAR(A.tangent[0], 1.0, 1e-15);
    kx_ArcThrough3Pts(5, 3, 1e-12, p1, q2, p3, &A);
    const Row end = sample(A).back();
    EXPECT_NEAR(end.d.x, 0.0, 1e-12);
    EXPECT_LT(end.d.y, 0.0);
}

TEST(ArcData, SpecialArrangementsOfThePoints) {
    struct Case {
        int kind;
        V3 p1, p2, p3;
        int code;
        double length; // -1: degenerate (a single point)
    } cases[] = {
        {1, {0, 0, 0}, {3, 0, 0}, {2, 0, 0}, 111, 0}, // P2 beyond P3
        {1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0, 2},   // P2 between: straight
        {1, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0, -1},  // all coincide
        {1, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 110, 0}, // P3 back on P1
        {2, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 112, 0},
        {3, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 112, 0},
        {6, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 112, 0},
        {4, {0, 0, 0}, {1, 0, 0}, {-2, 0, 0}, 181, 0}, // 3-1-2 order
        {4, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0, 2},
        {5, {0, 0, 0}, {0, 0, 0}, {0, 3, 4}, 0, 5}, // P2 on P1: straight
        {4, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << k.kind << " code " << k.code << " len " << k.length);
        const double a[3] = {k.p1.x, k.p1.y, k.p1.z}, b[3] = {k.p2.x, k.p2.y, k.p2.z},
                     c[3] = {k.p3.x, k.p3.y, k.p3.z};
        kx_ArcData A;
        EXPECT_EQ(kx_ArcThrough3Pts(k.kind, 3, 1e-9, a, b, c, &A), k.code);
        EXPECT_EQ(A.error, k.code);
        EXPECT_EQ(A.valid, k.code == 0 ? 1 : 0);
        if (k.code) continue;
        if (k.length < 0) {
            EXPECT_EQ(A.length, 0.0);
            expectNear(pointAt(A, 0.7), k.p1);
        } else {
            EXPECT_NEAR(A.length, k.length, 1e-12);
            EXPECT_EQ(A.curvature, 0.0);
            expectNear(pointAt(A, 1.0), k.p3);
        }
    }
    // With no tolerance, P2 1e-160 off the chord passes as a triangle but its
    // circle's radius overflows: the arc is the chord, with no error.
    const double q1[3] = {0, 0, 0}, q2[3] = {1, 1e-160, 0}, q3[3] = {2, 0, 0};
    kx_ArcData A;
    EXPECT_EQ(kx_ArcThrough3Pts(1, 3, 0.0, q1, q2, q3, &A), 0);
    EXPECT_EQ(A.valid, 1);
    EXPECT_EQ(A.curvature, 0.0);
    EXPECT_NEAR(A.length, 2.0, 1e-15);
}

TEST(ArcData, RadiusArcsAndFillets) {
    const double r2 = std::sqrt(2.0);
    const double P1[3] = {0, 0, 0}, P2[3] = {1, 5, 0}, P3[3] = {2, 0, 0};
    kx_ArcData A;
    // A positive radius bulges towards P2: the shorter arc (kind 1) about a
    // centre beyond the chord, the longer one (kind 2, the complementary
    // angle) about the centre on P2's side; a negative radius bulges away.
    ASSERT_EQ(kx_RadiusArcData(1e-12, r2, 1, P1, P2, P3, &A), 0);
    expectOnCircle(A, {1, -1, 0}, r2, M_PI / 2 * r2);
    expectNear(pointAt(A, 0.5), {1, -1 + r2, 0});
    expectNear(pointAt(A, 1), {2, 0, 0});
    ASSERT_EQ(kx_RadiusArcData(1e-12, r2, 2, P1, P2, P3, &A), 0);
    expectOnCircle(A, {1, 1, 0}, r2, 1.5 * M_PI * r2);
    expectNear(pointAt(A, 0.5), {1, 1 + r2, 0});
    expectNear(pointAt(A, 1), {2, 0, 0}, 1e-12);
    ASSERT_EQ(kx_RadiusArcData(1e-12, -r2, 1, P1, P2, P3, &A), 0);
    expectNear(pointAt(A, 0.5), {1, 1 - r2, 0});
    expectNear(pointAt(A, 1), {2, 0, 0});
    // A fillet of radius 0.5 in a right-angled corner.
    const double F1[3] = {2, 0, 0}, F2[3] = {0, 0, 0}, F3[3] = {0, 2, 0};
    ASSERT_EQ(kx_RadiusArcData(1e-12, 0.5, 3, F1, F2, F3, &A), 0);
    expectOnCircle(A, {0.5, 0.5, 0}, 0.5, M_PI / 4);
    expectNear(pointAt(A, 0), {0.5, 0, 0});
    expectNear(pointAt(A, 1), {0, 0.5, 0});
    // Errors.
    const double Q3[3] = {2 * r2, 0, 0}, Line2[3] = {1, 0, 0};
    EXPECT_EQ(kx_RadiusArcData(1e-12, 1.0, 1, P1, P2, P3, &A), 258); // chord = 2r
    // A RadiusArc has kinds 1 to 3 only.
    for (int kind : {0, 4})
        EXPECT_EQ(kx_RadiusArcData(1e-12, 0.5, kind, F1, F2, F3, &A), KX_ERR_PROGRAM_MATH) << kind;
    (void)Q3;
    EXPECT_EQ(kx_RadiusArcData(1e-12, 1.0, 1, P1, Line2, P3, &A), 257);
    EXPECT_EQ(kx_RadiusArcData(1e-12, 1.0, 1, P1, P1, P3, &A), 124);
    const double Back[3] = {3, 0, 0};
    EXPECT_EQ(kx_RadiusArcData(1e-12, 0.5, 3, F1, F2, Back, &A), 127);
    const double Ahead[3] = {-3, 0, 0};
    EXPECT_EQ(kx_RadiusArcData(1e-12, 0.5, 3, F1, F2, Ahead, &A), 0);
    EXPECT_EQ(A.length, 0.0);
    // A radius whose square overflows (from 1.34e154 on) still makes the
    // arc of that radius: all but straight along the chord, not the single
    // point P1.
    for (double r : {1e100, 1e154, 2e154, 1e200, -1e300}) {
        ASSERT_EQ(kx_RadiusArcData(1e-12, r, 1, P1, P2, P3, &A), 0) << r;
        EXPECT_NEAR(A.length, 2.0, 1e-12) << r;
        expectNear(pointAt(A, 0.5), {1, 0, 0}, 1e-12);
        expectNear(pointAt(A, 1), {2, 0, 0}, 1e-12);
    }
}

// A chord of twice the radius up to the rounding of the points, on oblique
// chords away from the origin in metres and in millimetres: 258 every time,
// as for the exact diameter, whichever way the rounding of the chord's
// length fell. A chord a measurable amount short of the diameter is the
// nearly half circle of that radius.
TEST(ArcData, RadiusArcOnADiameterUpToRoundingIsRefused) {
    for (double scale : {1.0, 1000.0})
        for (int k = 0; k < 24; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " chord " << k);
            const double th = 0.37 + 0.71 * k, ph = 0.73 + 0.41 * k;
            const V3 d = {std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
            const V3 o = {scale * (3.7 + 0.3 * k), scale * (-1.9 + 0.17 * k), scale * (2.3 - 0.11 * k)};
            const double r = scale * (0.7 + 0.013 * k), tol = 1e-12 * 10 * scale;
            const V3 e = unit({-d.y, d.x, 0.0});
            const V3 P1 = o, P3 = along(o, d, 2 * r), P2 = along(along(o, d, r), e, 0.5 * r);
            const double p1[3] = {P1.x, P1.y, P1.z}, p2[3] = {P2.x, P2.y, P2.z}, p3[3] = {P3.x, P3.y, P3.z};
            kx_ArcData A;
            EXPECT_EQ(kx_RadiusArcData(tol, r, 1, p1, p2, p3, &A), 258);
            EXPECT_EQ(kx_RadiusArcData(tol, r, 2, p1, p2, p3, &A), 258);
            // 1e-6 of the radius short: the arc from P1 to P3 on its circle.
            const double rs = r * (1 + 1e-6);
            ASSERT_EQ(kx_RadiusArcData(tol, rs, 1, p1, p2, p3, &A), 0);
            expectNear(pointAt(A, 1), P3, 1e-9 * scale);
            EXPECT_NEAR(A.curvature, 1 / rs, 1e-12 / scale);
        }
}

TEST(ArcData, NearlyStraightArcsAgreeWithTheSeriesAtItsThreshold) {
    // Swept angle just above and just below 0.001: both forms agree.
    const double P1[3] = {0, 0, 0}, P3[3] = {1, 0, 0};
    for (double theta : {0.00100001, 0.00099999}) {
        const double R = 0.5 / std::sin(theta / 2);
        const double h = R - std::sqrt(R * R - 0.25);
        const double P2[3] = {0.5, h, 0};
        kx_ArcData A;
        ASSERT_EQ(kx_ArcThrough3Pts(1, 3, 1e-15, P1, P2, P3, &A), 0);
        // The series is exact to the third order in the swept angle.
        const double tol = theta > 0.001 ? 1e-12 : 1e-6;
        expectNear(pointAt(A, 0.5), {0.5, h, 0}, tol);
        expectNear(pointAt(A, 1.0), {1, 0, 0}, tol);
    }
}

// A fillet in a 60-degree corner of a tilted plane: at a right angle the
// tangent distance r / tan(b / 2) and the sweep pi - b would not show a
// mistaken half angle or a sweep of b.
TEST(ArcData, FilletInASixtyDegreeCornerOfATiltedPlane) {
    const V3 corner{1, 2, 3}, e1 = unit({1, 1, 0}), w = unit({-1, 1, 2});
    const double b = M_PI / 3, r = 0.7;
    const V3 e2 = along({e1.x * std::cos(b), e1.y * std::cos(b), e1.z * std::cos(b)}, w, std::sin(b));
    const V3 p1 = along(corner, e1, 5), p3 = along(corner, e2, 4);
    const double P1[3] = {p1.x, p1.y, p1.z}, P2[3] = {corner.x, corner.y, corner.z}, P3[3] = {p3.x, p3.y, p3.z};
    const double d = r / std::tan(b / 2);
    const V3 centre = along(corner, unit(along(e1, e2, 1)), r / std::sin(b / 2));
    kx_ArcData A, N;
    ASSERT_EQ(kx_RadiusArcData(1e-12, r, 3, P1, P2, P3, &A), 0);
    expectOnCircle(A, centre, r, (M_PI - b) * r);
    expectNear(pointAt(A, 0), along(corner, e1, d));
    expectNear(pointAt(A, 1), along(corner, e2, d));
    // The fillet takes the size of the radius: a negative one gives the same arc.
    ASSERT_EQ(kx_RadiusArcData(1e-12, -r, 3, P1, P2, P3, &N), 0);
    for (double t : {0.0, 0.3, 0.8, 1.0})
        expectNear(pointAt(N, t), pointAt(A, t));
}

class CurveObjects : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // Direct evaluation, so that the closed forms are met exactly.
        kx_SetUseEvalTable(model, 0);
    }
    // Points and derivatives of a curve at ts with nd derivatives.
    std::vector<std::vector<V3>> eval(kx_OBJ c, const std::vector<double> &ts, int nd, int reversed = 0) {
        std::vector<double> out(ts.size() * size_t(nd + 1) * 3);
        EXPECT_EQ(kx_EvalCurve(c, ts.data(), int(ts.size()), reversed, nd, out.data()), 1);
        std::vector<std::vector<V3>> r;
        for (size_t i = 0; i < ts.size(); ++i) {
            std::vector<V3> row;
            for (int d = 0; d <= nd; ++d) {
                const double *q = &out[(i * size_t(nd + 1) + size_t(d)) * 3];
                row.push_back({q[0], q[1], q[2]});
            }
            r.push_back(row);
        }
        return r;
    }
};

TEST_F(CurveObjects, ArcObjectsThroughThePointDispatcher) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 1, 0), c = point(model, "C", 2, 0, 0);
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 1});
    ASSERT_NE(arc, nullptr);
    const auto r = eval(arc, {0.0, 0.5, 1.0, 1.5}, 1);
    expectNear(r[1][0], {1, 1, 0});
    expectNear(r[2][0], {2, 0, 0});
    expectNear(r[3][0], {1, -1, 0}); // beyond the end the circle continues
    EXPECT_NEAR(norm(r[0][1]), M_PI, 1e-12);
    // Reversed: the point at 1 - t, first derivative negated.
    const auto q = eval(arc, {0.25}, 2, 1);
    const auto p = eval(arc, {0.75}, 2);
    expectNear(q[0][0], p[0][0]);
    expectNear(q[0][1], {-p[0][1].x, -p[0][1].y, -p[0][1].z});
    expectNear(q[0][2], p[0][2], 1e-11);
    // A full circle (kind 3) is closed.
    kx_OBJ circ = build(model, "CIRC", "Arc", {kx_DEFAULTOBJECT, c, b, a}, {4, 2, 3});
    const auto e = eval(circ, {0.0, 1.0}, 0);
    expectNear(e[0][0], e[1][0], 1e-12);
    // Three coincident points: that point everywhere, no error.
    kx_OBJ d = build(model, "DEG", "Arc", {kx_DEFAULTOBJECT, b, b, b}, {4, 2, 1});
    const auto g = eval(d, {0.2, 0.9}, 0);
    expectNear(g[1][0], {1, 1, 0});
    EXPECT_EQ(kx_GetObjectError(d), 0);
    // An arc of kind 1 with P2 beyond P3 is refused with 111.
    kx_OBJ far = point(model, "F", 3, 0, 0);
    kx_OBJ bad = build(model, "BAD", "Arc", {kx_DEFAULTOBJECT, a, far, c}, {4, 2, 1});
    EXPECT_EQ(kx_ForceValidTable(bad), 0);
    EXPECT_EQ(kx_GetObjectError(bad), 111);
    // RadiusArc of kind 1 with a chord of twice the radius: 258.
    kx_OBJ ra = build(model, "RA", "RadiusArc", {kx_DEFAULTOBJECT, 1.0, a, b, c}, {4, 2, 1});
    EXPECT_EQ(kx_ForceValidTable(ra), 0);
    EXPECT_EQ(kx_GetObjectError(ra), 258);
}

// Three points on one line up to the rounding of their coordinates: on an
// oblique line away from the origin, in metres and in millimetres, the arc
// constructions see them as collinear. An Arc of kind 1 through them in
// sequence is the straight segment, kinds 2 and 4 give their "on a line"
// errors, and a RadiusArc of kind 1 gives 257.
TEST_F(CurveObjects, NearlyCollinearPointsInAnObliqueFrameAreCollinear) {
    for (double scale : {1.0, 1000.0}) {
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " triple " << k);
            kx_DestroyModel(model);
            model = kx_CreateModel("Vesmar", nullptr);
            kx_SetUseEvalTable(model, 0);
            // An oblique direction and an origin off the axes.
            const double th = 0.37 + 0.71 * k, ph = 0.23 + 0.41 * k;
            const V3 d = {std::cos(th) * std::sin(ph + 0.5), std::sin(th) * std::sin(ph + 0.5), std::cos(ph + 0.5)};
            const V3 o = {scale * (3.7 + 0.3 * k), scale * (-1.9 + 0.17 * k), scale * (2.3 - 0.11 * k)};
            const double s2 = scale * (0.37 + 0.05 * k), s3 = scale * (1.93 - 0.07 * k), s0 = -scale * 0.61;
            const V3 P1 = along(o, d, 0.0), P2 = along(o, d, s2), P3 = along(o, d, s3), P0 = along(o, d, s0);
            kx_OBJ a = point(model, "A", P1.x, P1.y, P1.z), b = point(model, "B", P2.x, P2.y, P2.z),
                   c = point(model, "C", P3.x, P3.y, P3.z), e = point(model, "E", P0.x, P0.y, P0.z);
            // Kind 1, P2 between P1 and P3: the segment P1 P3.
            kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 1});
            ASSERT_EQ(kx_ForceValidTable(arc), 1) << kx_GetObjectError(arc);
            std::vector<double> ts;
            for (int i = 0; i <= 10; ++i)
                ts.push_back(i / 10.0);
            const auto r = eval(arc, ts, 0);
            for (size_t i = 0; i < ts.size(); ++i)
                expectNear(r[i][0], along(P1, P3 - P1, ts[i]), 1e-12 * scale);
            // Kind 2 about P2 with P1 and P3 on either side: 112.
            kx_OBJ k2 = build(model, "K2", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 2});
            EXPECT_EQ(kx_ForceValidTable(k2), 0);
            EXPECT_EQ(kx_GetObjectError(k2), 112);
            // Kind 4 leaving P1 towards P2 with P3 behind P1: 181.
            kx_OBJ k4 = build(model, "K4", "Arc", {kx_DEFAULTOBJECT, a, b, e}, {4, 2, 4});
            EXPECT_EQ(kx_ForceValidTable(k4), 0);
            EXPECT_EQ(kx_GetObjectError(k4), 181);
            // A RadiusArc of kind 1 has no plane: 257.
            kx_OBJ ra = build(model, "RA", "RadiusArc", {kx_DEFAULTOBJECT, 2.0 * scale, a, b, c}, {4, 2, 1});
            EXPECT_EQ(kx_ForceValidTable(ra), 0);
            EXPECT_EQ(kx_GetObjectError(ra), 257);
        }
    }
}

// A line whose ends coincide up to the rounding of their coordinates (two
// units in the last place apart), away from the origin in metres and in
// millimetres, has no direction, as with ends that coincide exactly: an axis
// of rounding would turn and project about a random direction. A line 1e-9
// of its distance from the origin long keeps its direction.
TEST_F(CurveObjects, ALineOfRoundingOnlyHasNoDirection) {
    int n = 0;
    auto pt = [&](V3 p) { return point(model, ("e" + std::to_string(n++)).c_str(), p.x, p.y, p.z); };
    for (double scale : {1.0, 1000.0})
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " place " << k);
            const V3 a = {scale * (3.7 + 0.3 * k), scale * (-1.9 + 0.17 * k), scale * (2.3 - 0.11 * k)};
            const V3 b = {std::nextafter(std::nextafter(a.x, 1e9), 1e9), std::nextafter(a.y, -1e9), a.z};
            double o[3], d[3];
            kx_OBJ ab = build(model, ("R" + std::to_string(n++)).c_str(), "Line",
                              {kx_DEFAULTOBJECT, pt(a), pt(b)}, {4, 1});
            EXPECT_EQ(kx_EvalLine(ab, o, d), 2);
            const V3 u = unit({0.3, -0.4, 0.5 + 0.1 * k}), c = along(a, u, 1e-9 * norm(a));
            kx_OBJ ac = build(model, ("S" + std::to_string(n++)).c_str(), "Line",
                              {kx_DEFAULTOBJECT, pt(a), pt(c)}, {4, 1});
            ASSERT_EQ(kx_EvalLine(ac, o, d), 0);
            expectNear({d[0], d[1], d[2]}, u, 1e-5);
        }
}

TEST_F(CurveObjects, LinesAndTheirOriginAndDirection) {
    kx_OBJ a = point(model, "A", 1, 2, 3), b = point(model, "B", 4, 6, 3);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    const auto r = eval(line, {-0.5, 0.25, 2.0}, 2);
    expectNear(r[0][0], {-0.5, 0, 3});
    expectNear(r[1][0], {1.75, 3, 3});
    expectNear(r[2][1], {3, 4, 0});
    expectNear(r[2][2], {0, 0, 0});
    double o[3], d[3];
    EXPECT_EQ(kx_EvalLine(line, o, d), 0);
    expectNear({d[0], d[1], d[2]}, {0.6, 0.8, 0});
    kx_OBJ z = build(model, "Z", "Line", {kx_DEFAULTOBJECT, a, a}, {4, 1});
    EXPECT_EQ(kx_EvalLine(z, o, d), 2);
    // The line's table: its points and the constant tangent B - A.
    int n = 0;
    const s_Array *T = kx_GetCurveTable(line, &n);
    ASSERT_TRUE(T);
    ASSERT_EQ(n, 4);
    for (int i = -1; i <= n + 1; ++i) {
        expectNear({kx::A3(T, i, 0, 1), kx::A3(T, i, 0, 2), kx::A3(T, i, 0, 3)},
                   {1 + 3.0 * i / n, 2 + 4.0 * i / n, 3});
        expectNear({kx::A3(T, i, 1, 1), kx::A3(T, i, 1, 2), kx::A3(T, i, 1, 3)}, {3, 4, 0});
    }
    // A point given as a curve: its location, zero derivatives.
    const auto p = eval(a, {0.3}, 1);
    expectNear(p[0][0], {1, 2, 3});
    expectNear(p[0][1], {0, 0, 0});
    // An end point in error: the line fails with a support error, no table.
    kx_OBJ broken = build(model, "Sb", "BSurf", {point(model, "S0", 0, 0, 0)}, {4, 1, 4, 1, 0, 1, 1, 0}, {1});
    kx_OBJ bad = build(model, "Mb", "AbsMagnet", {broken, 0.5, 0.5});
    kx_OBJ lb = build(model, "Lb", "Line", {kx_DEFAULTOBJECT, bad, b}, {4, 1});
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(kx_ForceValidTable(lb), 0);
    EXPECT_EQ(kx_GetObjectError(lb), 192);
}

// Coordinates of P - C along a and along the secondary axis b'.
struct ConicAxes {
    V3 c, a, b;
    double u(V3 p) const { return dot(p - c, a) / dot(a, a); }
    double v(V3 p) const { return dot(p - c, b) / dot(b, b); }
};

TEST_F(CurveObjects, ConicsOnTheirImplicitEquations) {
    // Secondary point not perpendicular: b' is its perpendicular part.
    kx_OBJ C = point(model, "C", 1, 1, 1), P2 = point(model, "P2", 4, 1, 1), P3 = point(model, "P3", 2, 3, 1);
    const ConicAxes ax{{1, 1, 1}, {3, 0, 0}, {0, 2, 0}};
    std::vector<double> ts;
    for (int i = 0; i <= 20; ++i)
        ts.push_back(-0.2 + 1.4 * i / 20);
    struct Case {
        int type;
        double s0, s1;
    } cases[] = {{1, -180, 180}, {2, -60, 80}, {3, -60, 80}, {4, -90, 45}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        const std::string name = std::string("K").append(std::to_string(k.type));
        kx_OBJ con =
            build(model, name.c_str(), "Conic", {kx_DEFAULTOBJECT, C, P2, P3, k.s0, k.s1}, {8, 2, k.type});
        ASSERT_NE(con, nullptr);
        const auto r = eval(con, ts, 3);
        const double D = (k.s1 - k.s0) * M_PI / 180;
        for (size_t i = 0; i < ts.size(); ++i) {
            const V3 p = r[i][0];
            const double u = ax.u(p), v = ax.v(p);
            EXPECT_NEAR(p.z, 1.0, 1e-12);
            const double ang = (ts[i] * k.s1 + (1 - ts[i]) * k.s0) * M_PI / 180;
            // Where on the conic, not only on it: the angle runs from s0 to s1.
            if (k.type == 1) {
                EXPECT_NEAR(u * u + v * v, 1.0, 1e-12);
                EXPECT_NEAR(u, std::cos(ang), 1e-12);
                EXPECT_NEAR(v, std::sin(ang), 1e-12);
            }
            if (k.type == 2 || k.type == 3) {
                EXPECT_NEAR(u * u - v * v, 1.0, 1e-9);
                EXPECT_TRUE(k.type == 2 ? u > 0 : u < 0);
                EXPECT_NEAR(u, (k.type == 2 ? 1 : -1) * std::cosh(ang), 1e-12);
                EXPECT_NEAR(v, std::sinh(ang), 1e-12);
            }
            if (k.type == 4) {
                EXPECT_NEAR(u, std::cosh(v), 1e-12);
                EXPECT_NEAR(v, ang, 1e-12);
            }
            // Derivatives against central differences of the points.
            const double h = 1e-4;
            const auto f = eval(con, {ts[i] - h, ts[i], ts[i] + h}, 0);
            const V3 d1{(f[2][0].x - f[0][0].x) / (2 * h), (f[2][0].y - f[0][0].y) / (2 * h), 0};
            const V3 d2{(f[2][0].x - 2 * f[1][0].x + f[0][0].x) / (h * h),
                        (f[2][0].y - 2 * f[1][0].y + f[0][0].y) / (h * h), 0};
            const double s = std::max(1.0, norm(r[i][1]));
            EXPECT_NEAR(r[i][1].x, d1.x, 1e-6 * s);
            EXPECT_NEAR(r[i][1].y, d1.y, 1e-6 * s);
            EXPECT_NEAR(r[i][2].x, d2.x, 1e-4 * s * D);
            EXPECT_NEAR(r[i][2].y, d2.y, 1e-4 * s * D);
            // Third derivative: D^3 times the angle's third derivative.
            if (k.type == 1) {
                EXPECT_NEAR(r[i][3].x, -D * D * r[i][1].x, 1e-9 * s * D * D);
                EXPECT_NEAR(r[i][3].y, -D * D * r[i][1].y, 1e-9 * s * D * D);
            }
        }
    }
    // The closed ellipse starts and ends at C - a and passes Point2 at 0.5.
    kx_OBJ e = build(model, "E", "Conic", {kx_DEFAULTOBJECT, C, P2, P3, -180.0, 180.0}, {8, 2, 1});
    const auto r = eval(e, {0.0, 0.5, 1.0}, 0);
    expectNear(r[0][0], {-2, 1, 1});
    expectNear(r[1][0], {4, 1, 1});
    expectNear(r[2][0], {-2, 1, 1});
    // A zero primary axis with a secondary one: 135.
    kx_OBJ z = build(model, "Z", "Conic", {kx_DEFAULTOBJECT, C, C, P3, -180.0, 180.0}, {8, 2, 1});
    EXPECT_EQ(kx_ForceValidTable(z), 0);
    EXPECT_EQ(kx_GetObjectError(z), 135);
}

// A conic's primary axis, oblique and far from the origin, in metres and
// millimetres: none (135) exactly and one ulp long; under a micrometre long
// an axis all the same, through its point at the middle of the ellipse.
TEST_F(CurveObjects, ConicAxisOfRoundingAndOfAMicrometre) {
    int id = 0;
    for (double unit : {1.0, 1000.0}) {
        const double c[3] = {60.1 * unit, 5.2 * unit, 3.3 * unit};
        const double ulp = std::nextafter(c[0], 1e300) - c[0];
        struct Row {
            double a[3];
            int error;
        } rows[] = {{{0, 0, 0}, 135},
                    {{ulp, 0, 0}, 135},
                    {{0, -ulp, ulp}, 135},
                    {{2e-7 * unit, 1e-7 * unit, 3e-7 * unit}, 0}};
        for (const Row &row : rows) {
            SCOPED_TRACE(::testing::Message() << unit << " " << row.a[0]);
            auto pt = [&](double x, double y, double z) {
                return point(model, ("K" + std::to_string(id++)).c_str(), x, y, z);
            };
            kx_OBJ C = pt(c[0], c[1], c[2]), P2 = pt(c[0] + row.a[0], c[1] + row.a[1], c[2] + row.a[2]),
                   P3 = pt(c[0] + 0.4 * unit, c[1] + 1.1 * unit, c[2] - 0.6 * unit);
            kx_OBJ e = build(model, ("KE" + std::to_string(id++)).c_str(), "Conic",
                             {kx_DEFAULTOBJECT, C, P2, P3, -180.0, 180.0}, {8, 2, 1});
            if (row.error) {
                EXPECT_EQ(kx_ForceValidTable(e), 0);
                EXPECT_EQ(kx_GetObjectError(e), row.error);
                continue;
            }
            ASSERT_EQ(kx_ForceValidTable(e), 1);
            const auto r = eval(e, {0.5}, 0);
            expectNear(r[0][0], {c[0] + row.a[0], c[1] + row.a[1], c[2] + row.a[2]}, 1e-12 * 62 * unit);
        }
    }
}

TEST_F(CurveObjects, CopyCurvesCarryTheBaseBetweenFrames) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 2, 0), c = point(model, "C", 3, 1, 1),
           d = point(model, "D", 4, 3, 0);
    kx_OBJ base = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d, a}, {8, 1, 2}, {5});
    // Identical frames, unit scales: the base curve and its breaks.
    kx_OBJ same = build(model, "CC", "CopyCurve",
                        {kx_DEFAULTOBJECT, base, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.0, 1.0, 1.0}, {8, 1});
    ASSERT_EQ(kx_ForceValidTable(same), 1);
    ASSERT_EQ(kx_NumCurveBreaks(same, -1), kx_NumCurveBreaks(base, -1));
    EXPECT_EQ(kx_NumCurveBreaks(same, -1), 2);
    for (int k = 1; k <= 2; ++k)
        EXPECT_DOUBLE_EQ(kx_GetCurveBreak(same, -1, k)->t, kx_GetCurveBreak(base, -1, k)->t);
    // From the world frame to the world axes at D, x doubled.
    kx_OBJ moved =
        build(model, "CM", "CopyCurve", {kx_DEFAULTOBJECT, base, kx_DEFAULTOBJECT, d, 2.0, 1.0, 1.0}, {8, 1});
    const auto p = eval(base, {0.3, 0.71}, 1), q = eval(same, {0.3, 0.71}, 1),
               m = eval(moved, {0.3, 0.71}, 1);
    for (int i = 0; i < 2; ++i) {
        expectNear(q[i][0], p[i][0]);
        expectNear(m[i][0], {2 * p[i][0].x + 4, p[i][0].y + 3, p[i][0].z});
        expectNear(m[i][1], {2 * p[i][1].x, p[i][1].y, p[i][1].z});
    }
    const s_Break *br = kx_GetCurveBreak(base, -1, 2);
    ASSERT_EQ(kx_ForceValidTable(moved), 1);
    const s_Break *bm = kx_GetCurveBreak(moved, -1, 2);
    EXPECT_NEAR(bm->value[0], 2 * br->value[0] + 4, 1e-12);
    EXPECT_NEAR(bm->left[0], 2 * br->left[0], 1e-12);
    // The table the copy draws from is carried the same way (points and
    // tangents), not only the exact form it is evaluated through.
    int nb = 0, nm = 0;
    const s_Array *tb = kx_GetCurveTable(base, &nb), *tm = kx_GetCurveTable(moved, &nm);
    ASSERT_TRUE(tb && tm);
    ASSERT_EQ(nm, nb);
    for (int i = -1; i <= nm + 1; ++i) {
        const V3 pb{kx::A3(tb, i, 0, 1), kx::A3(tb, i, 0, 2), kx::A3(tb, i, 0, 3)};
        const V3 db{kx::A3(tb, i, 1, 1), kx::A3(tb, i, 1, 2), kx::A3(tb, i, 1, 3)};
        expectNear({kx::A3(tm, i, 0, 1), kx::A3(tm, i, 0, 2), kx::A3(tm, i, 0, 3)},
                   {2 * pb.x + 4, pb.y + 3, pb.z});
        expectNear({kx::A3(tm, i, 1, 1), kx::A3(tm, i, 1, 2), kx::A3(tm, i, 1, 3)}, {2 * db.x, db.y, db.z});
    }
}

// Frames turned away from the world axes, unequal scales: the copy takes
// frame coordinates along the rows of frame 1 and lays them out along the
// rows of frame 2 (world-aligned frames would not show transposed axes).
TEST_F(CurveObjects, CopyCurvesBetweenTurnedFrames) {
    // An ellipse has no exact NURBS form: the copy is evaluated by its own
    // evaluator, not through a transformed form.
    kx_OBJ base = build(model, "E", "Conic",
                        {kx_DEFAULTOBJECT, point(model, "c", 1, 0, 2), point(model, "a", 3, 5, -1),
                         point(model, "b", 0, 1, 1), -120.0, 150.0},
                        {8, 2, 1});
    struct F {
        V3 o, x, y;
    } fr[2] = {{{1, 1, 1}, {3, 3, 1}, {0, 5, 4}}, {{-2, 0.5, 4}, {-2, 1.5, 5}, {1, 0, 0}}};
    kx_OBJ frames[2];
    V3 axes[2][3];
    for (int k = 0; k < 2; ++k) {
        const std::string n = "F" + std::to_string(k);
        frames[k] = build(model, n.c_str(), "Frame3",
                          {point(model, (n + "o").c_str(), fr[k].o.x, fr[k].o.y, fr[k].o.z),
                           point(model, (n + "x").c_str(), fr[k].x.x, fr[k].x.y, fr[k].x.z),
                           point(model, (n + "y").c_str(), fr[k].y.x, fr[k].y.y, fr[k].y.z)});
        // Gram-Schmidt by hand.
        axes[k][0] = unit(fr[k].x - fr[k].o);
        const V3 v = fr[k].y - fr[k].o;
        axes[k][1] = unit(along(v, axes[k][0], -dot(v, axes[k][0])));
        axes[k][2] = cross(axes[k][0], axes[k][1]);
    }
    const double s[3] = {2.0, 0.5, 3.0};
    kx_OBJ copy = build(model, "CC", "CopyCurve", {kx_DEFAULTOBJECT, base, frames[0], frames[1], s[0], s[1], s[2]},
                        {8, 1});
    const std::vector<double> ts{0.0, 0.3, 1.0};
    const auto got = eval(copy, ts, 1), from = eval(base, ts, 1);
    for (size_t i = 0; i < ts.size(); ++i)
        for (int d = 0; d < 2; ++d) {
            const V3 p = d == 0 ? from[i][0] - fr[0].o : from[i][1];
            V3 q = d == 0 ? fr[1].o : V3{0, 0, 0};
            for (int k = 0; k < 3; ++k)
                q = along(q, axes[1][k], s[k] * dot(p, axes[0][k]));
            expectNear(got[i][size_t(d)], q);
        }
}

// An arc follows its supports: a point moved and the move undone, a point
// replaced by another, and supports picked from a list; the bead at an arc
// length and the centre point of that bead follow too.
TEST_F(CurveObjects, ArcsFollowMovedUndoneReplacedAndPickedSupports) {
    kx_SetUseEvalTable(model, 4);
    ASSERT_EQ(kx_UndoEnable(1), 0);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(model, "b", 1, 0, &id), 1);
    kx_OBJ P = point(model, "P", 1, 2, 3), Q = point(model, "Q", 4, -1, 0.5), R = point(model, "R", 0, 5, 2);
    build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, P, Q, R}, {10, 1, 1});
    kx_OBJ bead = build(model, "AB", "ArcLenBead", {kx_GetObjectFromName(model, "ARC"), 2.0});
    build(model, "CP", "CenterPt", {bead});
    kx_OBJ list = build(model, "OL", "ObjectList", {P, Q, R}, {}, {3});
    build(model, "ARCL", "Arc",
          {kx_DEFAULTOBJECT, build(model, "L1", "LSObject", {list, 1.0}), build(model, "L2", "LSObject", {list, 2.0}),
           build(model, "L3", "LSObject", {list, 3.0})},
          {10, 1, 1});
    build(model, "CPL", "CenterPt",
          {build(model, "LB", "LSObject", {build(model, "OL2", "ObjectList", {bead}, {}, {1}), 1.0})});
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    auto expectArc = [&](V3 p, V3 q, V3 r, const char *what) {
        SCOPED_TRACE(what);
        const V3 c = circumcentre(p, q, r);
        const double radius = norm(p - c);
        double x[3];
        for (const char *name : {"ARC", "ARCL"}) {
            kx_OBJ a = kx_GetObjectFromName(model, name);
            for (double t : {0.0, 0.3, 0.77, 1.0}) {
                ASSERT_EQ(kx_CurvePt(a, t, x), 1) << kx_GetObjectError(a);
                EXPECT_NEAR(norm(V3{x[0], x[1], x[2]} - c), radius, 1e-9);
            }
            expectNear({x[0], x[1], x[2]}, r, 1e-9);
        }
        for (const char *name : {"CP", "CPL"}) {
            kx_OBJ cp = kx_GetObjectFromName(model, name);
            ASSERT_EQ(kx_EvalPoint(cp, x), 1) << kx_GetObjectError(cp);
            expectNear({x[0], x[1], x[2]}, c, 1e-9);
        }
        // Arc length 2 from P: the angle 2 / radius about the centre.
        ASSERT_EQ(kx_EvalPoint(kx_GetObjectFromName(model, "AB"), x), 1);
        const V3 b{x[0], x[1], x[2]};
        EXPECT_NEAR(norm(b - c), radius, 1e-9);
        EXPECT_NEAR(std::acos(dot(unit(p - c), unit(b - c))), 2.0 / radius, 1e-9);
    };
    expectArc({1, 2, 3}, {4, -1, 0.5}, {0, 5, 2}, "as built");
    ASSERT_EQ(kx_UndoStartTransaction(model, "m", 1, 0, &id), 1);
    ASSERT_EQ(kx_SetObjectReal(R, 2, -1.0), 0);
    kx_InvalidateObjectAndDependencies(R);
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    expectArc({1, 2, 3}, {4, -1, 0.5}, {0, 5, -1}, "moved");
    ASSERT_EQ(kx_Undo(model), 1);
    expectArc({1, 2, 3}, {4, -1, 0.5}, {0, 5, 2}, "undone");
    kx_OBJ Q2 = point(model, "Q2", 3, 4, -2);
    ASSERT_EQ(kx_ReplaceObject(kx_GetObjectFromName(model, "Q"), Q2, 0), 1);
    expectArc({1, 2, 3}, {3, 4, -2}, {0, 5, 2}, "replaced");
    kx_UndoEnable(0);
}

// The arcs of a model file, read in metres and in millimetres (scaled by
// 1000), lie on their circles with constant speed and meet the geometry of
// their kind, from the tables and evaluated directly.
TEST(ArcsFromAModelFile, EveryKindOnItsCircleInBothUnits) {
    kxtest::SweepModelsScope scope;
    for (double scale : {1.0, 1000.0}) {
        kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/curves.vz2", scale);
        ASSERT_NE(m, nullptr);
        const V3 P{1 * scale, 2 * scale, 3 * scale}, Q{4 * scale, -1 * scale, 0.5 * scale}, R{0, 5 * scale, 2 * scale};
        for (int tab : {4, 0}) {
            kx_SetUseEvalTable(m, tab);
            const double tol = (tab ? 1e-5 : 1e-10) * scale, ttol = tab ? 1e-6 : 1e-12;
            double lengths[2] = {0, 0};
            for (const char *name : {"A1", "A2", "A3", "A4", "A5", "A6", "RA1", "RA2", "RA3"}) {
                SCOPED_TRACE(::testing::Message() << name << " scale " << scale << " tables " << tab);
                kx_OBJ c = kx_GetObjectFromName(m, name);
                ASSERT_NE(c, nullptr);
                std::vector<double> ts;
                for (int i = 0; i <= 20; ++i)
                    ts.push_back(i / 20.0 + (i % 3 == 1 ? 0.013 : 0.0)); // between the table nodes too
                std::vector<double> out(ts.size() * 6);
                ASSERT_EQ(kx_EvalCurve(c, ts.data(), int(ts.size()), 0, 1, out.data()), 1) << kx_GetObjectError(c);
                auto pt = [&](size_t i) { return V3{out[6 * i], out[6 * i + 1], out[6 * i + 2]}; };
                auto dv = [&](size_t i) { return V3{out[6 * i + 3], out[6 * i + 4], out[6 * i + 5]}; };
                const V3 ctr = circumcentre(pt(0), pt(7), pt(14));
                const double rad = norm(pt(0) - ctr), speed = norm(dv(0));
                for (size_t i = 0; i < ts.size(); ++i) {
                    EXPECT_NEAR(norm(pt(i) - ctr), rad, tol) << i;
                    EXPECT_NEAR(norm(dv(i)), speed, (tab ? 1e-3 : 1e-10) * speed) << i;
                }
                const size_t last = ts.size() - 1;
                const std::string n(name);
                if (n != "RA3") expectNear(pt(0), P, tol);
                if (n == "A1" || n == "A4" || n == "A5" || n == "RA1" || n == "RA2") expectNear(pt(last), R, tol);
                if (n == "A1") expectNear(ctr, circumcentre(P, Q, R), tol);
                if (n == "A2") {
                    expectNear(ctr, Q, tol);
                    expectNear(pt(last), along(Q, unit(R - Q), norm(P - Q)), tol);
                }
                if (n == "A3") {
                    expectNear(pt(last), P, tol);
                    EXPECT_NEAR(speed, 2 * M_PI * norm(P - Q), 1e-9 * speed);
                }
                if (n == "A6") expectNear(pt(last), along(Q, Q - P, 1), tol);
                if (n == "A4") EXPECT_NEAR(dot(unit(dv(0)), unit(Q - P)), 1.0, ttol); // leaves P towards Q
                if (n == "A5") EXPECT_NEAR(dot(unit(dv(last)), unit(R - Q)), 1.0, ttol); // arrives along Q R
                if (n == "RA1" || n == "RA2") {
                    EXPECT_NEAR(rad, 5 * scale, tol);
                    lengths[n == "RA2"] = speed;
                }
                if (n == "RA3") {
                    // The fillet of radius 5 in the corner at Q.
                    EXPECT_NEAR(rad, 5 * scale, tol);
                    const V3 e1 = unit(P - Q), e2 = unit(R - Q);
                    const double beta = std::acos(dot(e1, e2)), dist = 5 * scale / std::tan(beta / 2);
                    expectNear(pt(0), along(Q, e1, dist), tol);
                    expectNear(pt(last), along(Q, e2, dist), tol);
                    EXPECT_NEAR(speed, (M_PI - beta) * 5 * scale, (tab ? 1e-3 : 1e-9) * speed);
                }
            }
            // The shorter and the longer arc of radius 5 make up the circle.
            EXPECT_NEAR(lengths[0] + lengths[1], 2 * M_PI * 5 * scale, (tab ? 1e-3 : 1e-9) * scale);
        }
        kx_DestroyModel(m);
    }
}

// An arc's table, made in its evaluation from the record that evaluation
// has just prepared, has the bits of the record built again from the arc's
// supports at the table's parameters (rows -1 .. n + 1, points and
// derivatives), as first evaluated and again after a support has moved.
TEST(ArcsFromAModelFile, TablesHaveTheBitsOfTheRecordBuiltAgain) {
    kxtest::SweepModelsScope scope;
    auto bits = [](double x) {
        uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (double scale : {1.0, 1000.0}) {
        kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/curves.vz2", scale);
        ASSERT_NE(m, nullptr);
        for (const char *when : {"as read", "moved"}) {
            if (std::string(when) == "moved") {
                kx_OBJ Q = kx_GetObjectFromName(m, "Q");
                ASSERT_EQ(kx_SetObjectReal(Q, 1, -1.75 * scale), 0);
                kx_InvalidateObjectAndDependencies(Q);
            }
            for (const char *name : {"A1", "A2", "A3", "A4", "A5", "A6", "RA1", "RA2", "RA3"}) {
                SCOPED_TRACE(::testing::Message() << name << " scale " << scale << " " << when);
                kx_OBJ c = kx_GetObjectFromName(m, name);
                ASSERT_NE(c, nullptr);
                int n = 0;
                const s_Array *T = kx_GetCurveTable(c, &n);
                ASSERT_NE(T, nullptr);
                ASSERT_GE(n, 1);
                kx_ArcData A;
                ASSERT_EQ(kx_BuildArcData(c, kx_GetModelSize(m) * 1e-12, &A), 1);
                ASSERT_EQ(A.error, 0);
                s_Array t, out;
                kx_InitializeArray(&t, 1);
                kx_InitializeArray(&out, 1);
                kx_Redim(&t, 1, -1, n + 1);
                const double step = 1.0 / n;
                for (int i = -1; i <= n + 1; ++i)
                    kx::A1(&t, i) = i == 0 ? 0.0 : i == n ? 1.0 : step * i;
                kx_Redim(&out, 3, -1, n + 1, 0, 1, 1, 3);
                kx_ArcDataPoints(&A, &t, 1, &out);
                for (int i = -1; i <= n + 1; ++i)
                    for (int d = 0; d <= 1; ++d)
                        for (int k = 1; k <= 3; ++k)
                            EXPECT_EQ(bits(kx::A3(T, i, d, k)), bits(kx::A3(&out, i, d, k))) << i << " " << d << " " << k;
                kx_Redim(&t, 0);
                kx_Redim(&out, 0);
            }
        }
        kx_DestroyModel(m);
    }
}

} // namespace

// Three points a hair off a line, in an oblique frame, in metres and
// millimetres, from exactly in line to well off it: every kind through three
// points gives a finite record whose samples lie within rounding of the exact
// circle (or, for a circle flatter than the doubles carry, of the chord, which
// is then within the hair of the points), and ends at P3. The in-plane axis
// built by subtracting the part along the chord cancelled on such points:
// arcs came out with an infinite radius and a length of -inf, or bent the
// wrong way.
TEST(ArcThroughThreePoints, PointsAHairOffALineGiveAFiniteArcOnTheExactCircle) {
    const V3 u = unit({0.48, -0.64, 0.6}), v = unit(cross(u, {0.3, 0.9, 0.1}));
    const double hairs[] = {0, 1e-16, 3e-16, 1e-13, 5e-11, 1e-9, 1e-6, 1e-3, 0.2};
    for (double scale : {1.0, 1000.0})
        for (double hair : hairs)
            for (int kind : {1, 4, 5}) {
                const double size = 10 * scale, a = 3.7 * scale, h = hair * size;
                const V3 o{37 * scale, -19 * scale, 2.3 * scale};
                // Kind 1 runs P1, P2, P3 along the arc; kinds 4 and 5 take P2
                // as a tangent point ahead of P1 or behind P3.
                const V3 P1 = o, P3 = along(o, u, 2 * a);
                const V3 P2 = kind == 1 ? along(along(o, u, a), v, h)
                              : kind == 4 ? along(along(o, u, 0.5 * a), v, -h)
                                          : along(along(o, u, 1.5 * a), v, -h);
                const double p1[3] = {P1.x, P1.y, P1.z}, p2[3] = {P2.x, P2.y, P2.z}, p3[3] = {P3.x, P3.y, P3.z};
                SCOPED_TRACE(testing::Message() << "kind " << kind << " scale " << scale << " hair " << hair);
                kx_ArcData A;
                ASSERT_EQ(kx_ArcThrough3Pts(kind, 3, 1e-12 * size, p1, p2, p3, &A), 0);
                ASSERT_TRUE(std::isfinite(A.length) && std::isfinite(A.curvature));
                EXPECT_GE(A.length, 2 * a * (1 - 1e-12));
                const double eps = 1e-9 * size;
                expectNear(pointAt(A, 1), P3, eps);
                // The exact circle through the points of the local frame:
                // kind 1's passes through P2; the tangent kinds' have their
                // centre on the normal at P1 (4) or P3 (5).
                double Rx = 0;
                V3 c{};
                if (h > 0) {
                    if (kind == 1) {
                        Rx = (a * a + h * h) / (2 * h);
                        c = along(along(o, u, a), v, h - Rx);
                    } else {
                        // The chord P1P3 at angle phi to the tangent line:
                        // R = |P1P3| / (2 sin phi).
                        const double phi = std::atan2(h, 0.5 * a);
                        Rx = a / std::sin(phi);
                        c = kind == 4 ? along(along(o, u, a), v, Rx * std::cos(phi))
                                      : along(along(o, u, a), v, Rx * std::cos(phi));
                    }
                }
                for (const Row &r : sample(A)) {
                    ASSERT_TRUE(std::isfinite(r.p.x) && std::isfinite(r.p.y) && std::isfinite(r.p.z));
                    const V3 off = r.p - o;
                    const double side = norm(cross(off, u));
                    if (A.curvature == 0) {
                        // The chord: within the hair of the points' circle.
                        EXPECT_LE(side, eps);
                        EXPECT_LE(Rx - std::sqrt(std::max(0.0, Rx * Rx - a * a)), h + eps);
                    } else {
                        EXPECT_NEAR(norm(r.p - c), Rx, eps + 1e-9 * Rx);
                        // The points' rounding (a few units in the last place of
                        // their coordinates) moves the hair, and the curvature
                        // with it, relatively by its share of the hair.
                        EXPECT_NEAR(A.curvature, 1 / Rx, (1e-6 + 1e-14 * size / h) / Rx);
                    }
                }
            }
}
