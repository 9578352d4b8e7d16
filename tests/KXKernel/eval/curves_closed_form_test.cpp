// Closed-form shapes: every arc kind on its circle, arcs of given radius and
// fillets, their errors, lines, and conics on their implicit equations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"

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

} // namespace
