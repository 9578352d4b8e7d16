// Hermite segments and tables, cell search at breaks, arc length and
// evaluation at fractions of the length.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "kxkernel/curves.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, 1); }
    ~Arr() { kx_Redim(&a, 0); }
    s_Array *operator&() { return &a; }
};

void fillList(s_Array *l, std::vector<double> v) {
    kx_Redim(l, 1, 0, int(v.size()) - 1);
    for (size_t i = 0; i < v.size(); ++i)
        kx::A1(l, int(i)) = v[i];
}

// A Hermite spline through points of a unit circle with exact tangents
// (the parameter is the angle).
void circleSpline(int n, double sweep, s_Array *knots, s_Array *table) {
    kx_Redim(knots, 1, 0, n);
    kx_Redim(table, 3, 0, n, 0, 1, 1, 3);
    for (int k = 0; k <= n; ++k) {
        const double a = sweep * k / n;
        kx::A1(knots, k) = a;
        kx::A3(table, k, 0, 1) = std::cos(a);
        kx::A3(table, k, 0, 2) = std::sin(a);
        kx::A3(table, k, 0, 3) = 0;
        kx::A3(table, k, 1, 1) = -std::sin(a);
        kx::A3(table, k, 1, 2) = std::cos(a);
        kx::A3(table, k, 1, 3) = 0;
    }
}

TEST(HermiteSegments, BasisReproducesCubicsAndScalesTangentsByWidth) {
    // f(x) = x^3 on [1, 3]: p0 = 1, m0 = 3, p1 = 27, m1 = 27, h = 2.
    const double p0 = 1, m0 = 3, p1 = 27, m1 = 27;
    for (double s : {0.0, 0.25, 0.6, 1.0}) {
        double p, d;
        kx_HermiteSegmentPoint(s, 2.0, 1, &p0, &m0, &p1, &m1, &p, &d);
        const double x = 1 + 2 * s;
        EXPECT_NEAR(p, x * x * x, 1e-12);
        EXPECT_NEAR(d, 3 * x * x, 1e-12);
    }
    const double h[4] = {1, 2, 3, 4};
    double a[4];
    kx_HermiteToPowerCoeffs(h, a);
    // a0 + a1 + a2 + a3 = p1 and a1 + 2a2 + 3a3 = m1.
    EXPECT_DOUBLE_EQ(a[0] + a[1] + a[2] + a[3], 3.0);
    EXPECT_DOUBLE_EQ(a[1] + 2 * a[2] + 3 * a[3], 4.0);
    const double b[4] = {0, 1, 2, 3};
    kx_BezierToPowerCoeffs(b, a); // a straight line t*3
    EXPECT_DOUBLE_EQ(a[1], 3.0);
    EXPECT_DOUBLE_EQ(a[2], 0.0);
    EXPECT_DOUBLE_EQ(a[3], 0.0);
    // 1 + 3t + 3t^2 - 4t^3 from the control values 1, 2, 4, 3.
    const double b2[4] = {1, 2, 4, 3};
    kx_BezierToPowerCoeffs(b2, a);
    EXPECT_DOUBLE_EQ(a[0], 1.0);
    EXPECT_DOUBLE_EQ(a[1], 3.0);
    EXPECT_DOUBLE_EQ(a[2], 3.0);
    EXPECT_DOUBLE_EQ(a[3], -4.0);
}

TEST(HermiteSegments, CellSearchTakesTheLowerEntryOfABreak) {
    Arr l, l1;
    fillList(&l, {0, 0.25, 0.5, 0.5, 0.75, 1});
    // The same list numbered from 1: the cells count from its first entry.
    kx_Redim(&l1, 1, 1, 6);
    for (int i = 1; i <= 6; ++i)
        kx::A1(&l1, i) = kx::A1(&l, i - 1);
    struct Case {
        double x;
        int index, brk, inside;
    } cases[] = {{0.5, 2, 1, 1}, {0.3, 2, 0, 1},  {0.6, 4, 0, 1},
                 {0.0, 1, 0, 1}, {-0.1, 0, 0, 0}, {1.2, 6, 0, 0}};
    for (s_Array *list : {&l, &l1})
        for (const Case &c : cases) {
            int i = -1, b = -1;
            EXPECT_EQ(kx_FindParamCell(list, c.x, &i, &b), c.inside) << c.x;
            EXPECT_EQ(i, c.index) << c.x;
            EXPECT_EQ(b, c.brk) << c.x;
        }
    EXPECT_EQ(kx_FindParameter(&l, 0.3, nullptr), 1);
    EXPECT_EQ(kx_FindParameter(&l, -3, nullptr), 0);
    EXPECT_EQ(kx_FindParameter(&l, 7, nullptr), 5);
}

TEST(HermiteSegments, TablePointChoosesTheSideOfABreak) {
    // |x - 0.5| as a Hermite spline with a break at 0.5.
    Arr l, t;
    fillList(&l, {0, 0.5, 0.5, 1});
    kx_Redim(&t, 3, 0, 3, 0, 1, 1, 1);
    const double v[4] = {0.5, 0, 0, 0.5}, d[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        kx::A3(&t, k, 0, 1) = v[k];
        kx::A3(&t, k, 1, 1) = d[k];
    }
    double p, m;
    int brk = 0;
    kx_HermiteTablePoint(&l, &t, 0, 0.5, &p, &m, &brk);
    EXPECT_EQ(brk, 1);
    EXPECT_NEAR(m, -1, 1e-12);
    kx_HermiteTablePoint(&l, &t, 1, 0.5, &p, &m, &brk);
    EXPECT_NEAR(m, 1, 1e-12);
    kx_HermiteTablePoint(&l, &t, 0, 0.8, &p, &m, nullptr);
    EXPECT_NEAR(p, 0.3, 1e-12);
}

// The curve table of |t - c| (n = 2, rows -1..3), and the level-1 break
// of its kink at c.
void AbsTable(Arr &t, double c) {
    kx_Redim(&t, 3, -1, 3, 0, 1, 1, 3);
    kx_ZeroArray(&t);
    for (int i = -1; i <= 3; ++i) {
        const double x = i / 2.0;
        kx::A3(&t, i, 0, 1) = std::fabs(x - c);
        kx::A3(&t, i, 1, 1) = x < c ? -1 : 1;
    }
}

s_Break Kink(double c) {
    s_Break b{};
    b.t = c;
    b.order = 1;
    b.dim = 3;
    b.left[0] = -1;
    b.right[0] = 1;
    return b;
}

TEST(HermiteSegments, CurveTableHonoursTangentBreaks) {
    // A table of |t - 0.3| (n = 2) with a level-1 break at 0.3.
    Arr t;
    AbsTable(t, 0.3);
    s_Break b = Kink(0.3);
    SDAP list{0, nullptr};
    kx_RedimSDAP(&list, 1);
    kx_SetAtSDAP(&list, 0, &b);
    for (double x : {0.1, 0.25, 0.35, 0.45}) {
        double p[3], d[3];
        ASSERT_EQ(kx_CurveTablePoint(&t, &list, x, 0, p, d), 1);
        EXPECT_NEAR(p[0], std::fabs(x - 0.3), 1e-12) << x;
        EXPECT_NEAR(d[0], x < 0.3 ? -1 : 1, 1e-12) << x;
    }
    double p[3];
    EXPECT_EQ(kx_CurveTablePoint(&t, &list, 1.6, 0, p, nullptr), 0);
    EXPECT_EQ(kx_CurveTablePoint(&t, &list, 1.6, 1, p, nullptr), 1);
    // Just before the start the row below it still serves: the line 0.3 - x.
    double dm[3];
    ASSERT_EQ(kx_CurveTablePoint(&t, &list, -0.1, 0, p, dm), 1);
    EXPECT_NEAR(p[0], 0.4, 1e-12);
    EXPECT_NEAR(dm[0], -1, 1e-12);
    // Two breaks closer than 1e-12 give the mean of the ends.
    s_Break b2 = b;
    b2.t = 0.3 + 1e-13;
    b2.value[0] = 2;
    b2.left[0] = 4;
    kx_RedimSDAP(&list, 2);
    kx_SetAtSDAP(&list, 1, &b2);
    double d[3];
    ASSERT_EQ(kx_CurveTablePoint(&t, &list, 0.3, 0, p, d), 1);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(d[0], 2.5, 1e-12);
    kx_RedimSDAP(&list, 0);
}

// A break on a node of the table (|t - 0.5|, n = 2, the node's row holding
// the tangent after it): the cell before the node ends with the break's
// left tangent, so the spline is the line 0.5 - t there.
TEST(HermiteSegments, BreakOnANodeEndsTheCellBeforeIt) {
    Arr t;
    AbsTable(t, 0.5);
    s_Break b = Kink(0.5);
    SDAP list{0, nullptr};
    kx_RedimSDAP(&list, 1);
    kx_SetAtSDAP(&list, 0, &b);
    for (double x : {0.1, 0.25, 0.4, 0.6, 0.9}) {
        double p[3], d[3];
        ASSERT_EQ(kx_CurveTablePoint(&t, &list, x, 0, p, d), 1);
        EXPECT_NEAR(p[0], std::fabs(x - 0.5), 1e-12) << x;
        EXPECT_NEAR(d[0], x < 0.5 ? -1 : 1, 1e-12) << x;
    }
    kx_RedimSDAP(&list, 0);
}

TEST(HermiteArcLength, LengthsOfLinesAndCircles) {
    Arr k, t;
    fillList(&k, {0, 1});
    kx_Redim(&t, 3, 0, 1, 0, 1, 1, 3);
    kx_ZeroArray(&t);
    kx::A3(&t, 1, 0, 1) = 1;
    kx::A3(&t, 0, 1, 1) = kx::A3(&t, 1, 1, 1) = 1;
    EXPECT_NEAR(kx_HermiteSplineLength(&k, &t), 1.0, 1e-14);
    Arr f, out;
    fillList(&f, {0.25});
    kx_Redim(&out, 3, 0, 0, 0, 1, 1, 3);
    double L = 0;
    kx_HermiteByArcLength(&k, &t, &f, 1, &out, &L);
    EXPECT_NEAR(kx::A3(&out, 0, 0, 1), 0.25, 1e-9);
    EXPECT_NEAR(kx::A3(&out, 0, 1, 1), 1.0, 1e-9);
    EXPECT_NEAR(L, 1.0, 1e-14);

    circleSpline(16, M_PI, &k, &t);
    EXPECT_NEAR(kx_HermiteSplineLength(&k, &t), M_PI, 1e-5);
    Arr lengths;
    EXPECT_NEAR(kx_HermiteArcLengths(&k, &t, &lengths), M_PI, 1e-5);
    EXPECT_NEAR(kx::A2(&lengths, 16, 1), M_PI, 1e-5);
    EXPECT_NEAR(kx::A2(&lengths, 3, 0), M_PI / 16, 1e-6);
    // Points at fractions of the length of a half circle lie at those
    // fractions of the angle.
    fillList(&f, {0.0, 0.1, 0.37, 0.5, 0.9, 1.0});
    kx_Redim(&out, 3, 0, 5, 0, 1, 1, 3);
    kx_HermiteByArcLength(&k, &t, &f, 1, &out, &L);
    for (int i = 0; i <= 5; ++i) {
        const double a = M_PI * kx::A1(&f, i);
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), std::cos(a), 2e-5) << i;
        EXPECT_NEAR(kx::A3(&out, i, 0, 2), std::sin(a), 2e-5) << i;
        EXPECT_NEAR(kx::A3(&out, i, 1, 1), -M_PI * std::sin(a), 1e-3) << i;
    }
}

TEST(HermiteArcLength, SegmentSearchAndZeroWidthKnots) {
    // Two straight segments of lengths 1 and 3 along x.
    Arr k, t, lengths;
    fillList(&k, {0, 1, 2});
    kx_Redim(&t, 3, 0, 2, 0, 1, 1, 3);
    kx_ZeroArray(&t);
    kx::A3(&t, 1, 0, 1) = 1;
    kx::A3(&t, 2, 0, 1) = 4;
    kx::A3(&t, 0, 1, 1) = kx::A3(&t, 1, 1, 1) = 1; // not exact at knot 1, still monotone
    kx::A3(&t, 1, 1, 1) = 2;
    kx::A3(&t, 2, 1, 1) = 3;
    kx_HermiteArcLengths(&k, &t, &lengths);
    double u = 0, p[3], m[3];
    EXPECT_EQ(kx_HermiteParamAtArcLength(&k, &t, &lengths, 2.0, &u, p, m), 1);
    EXPECT_GT(u, 1.0);
    EXPECT_NEAR(p[0], 2.0, 1e-6);
    // A zero-width interval returns its knot's point with result 0.
    fillList(&k, {0, 0});
    kx_Redim(&t, 3, 0, 1, 0, 1, 1, 3);
    kx_ZeroArray(&t);
    kx::A3(&t, 0, 0, 2) = 5;
    kx_HermiteArcLengths(&k, &t, &lengths);
    EXPECT_EQ(kx_HermiteParamAtArcLength(&k, &t, &lengths, 0.0, &u, p, m), 0);
    EXPECT_EQ(p[1], 5.0);
}

// A spline that stops at a node (a zero tangent there, a cusp of the
// curve) asked for the length at that node: the node's own parameter and
// point, found at once, whether the tangent is exactly 0 or the rounding of
// a computed 0; oblique, off the origin, in metres and millimetres.
TEST(HermiteArcLength, LengthAtANodeThatStopsAndItsTwins) {
    const double d[3] = {2.0 / 7, 3.0 / 7, 6.0 / 7}, o[3] = {60, 5, 3};
    const double ulp = std::nextafter(1.0, 2.0) - 1.0;
    for (const double scale : {1.0, 1000.0})
        for (const double rounding : {0.0, ulp, -ulp}) {
            Arr k, t, lengths;
            fillList(&k, {0, 1, 2});
            kx_Redim(&t, 3, 0, 2, 0, 1, 1, 3);
            for (int c = 1; c <= 3; ++c) {
                const double dc = scale * d[c - 1];
                kx::A3(&t, 0, 0, c) = scale * o[c - 1];
                kx::A3(&t, 1, 0, c) = scale * o[c - 1] + dc;
                kx::A3(&t, 2, 0, c) = scale * o[c - 1] + 3 * dc;
                kx::A3(&t, 0, 1, c) = dc;
                kx::A3(&t, 1, 1, c) = c == 1 ? scale * rounding : 0.0;
                kx::A3(&t, 2, 1, c) = 2 * dc;
            }
            kx_HermiteArcLengths(&k, &t, &lengths);
            double u = -1, p[3], m[3];
            EXPECT_EQ(kx_HermiteParamAtArcLength(&k, &t, &lengths, kx::A2(&lengths, 1, 1), &u, p, m), 1)
                << "scale " << scale << " rounding " << rounding;
            EXPECT_EQ(u, 1.0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], scale * (o[c] + d[c]), 1e-12 * scale);
        }
}

// Three segments of uneven width (knots t = x^2 + x at x = 0, 0.3, 1, 1.4)
// whose tangents are not of unit length (the parabola (x, x^2) with
// derivatives taken in t): the length and the points at fractions of it
// against scipy's CubicHermiteSpline of the same data, integrated by quad
// and inverted by brentq. The derivative in the fraction has length L.
TEST(HermiteArcLength, UnevenKnotsAndSpeedAgainstAnIndependentIntegration) {
    Arr k, t, lengths, f, out;
    const double X[4] = {0, 0.3, 1.0, 1.4};
    kx_Redim(&k, 1, 0, 3);
    kx_Redim(&t, 3, 0, 3, 0, 1, 1, 3);
    kx_ZeroArray(&t);
    for (int i = 0; i < 4; ++i) {
        const double x = X[i], dxdt = 1 / (2 * x + 1);
        kx::A1(&k, i) = x * x + x;
        kx::A3(&t, i, 0, 1) = x;
        kx::A3(&t, i, 0, 2) = x * x;
        kx::A3(&t, i, 1, 1) = dxdt;
        kx::A3(&t, i, 1, 2) = 2 * x * dxdt;
    }
    const double L = 2.5228884659958704;
    EXPECT_NEAR(kx_HermiteArcLengths(&k, &t, &lengths), L, 1e-6);
    EXPECT_NEAR(kx::A2(&lengths, 1, 0), 0.317586701752369, 1e-6);
    EXPECT_NEAR(kx::A2(&lengths, 2, 1), 0.317586701752369 + 1.1646704778922334, 1e-6);
    fillList(&f, {0.1, 0.4, 0.55, 0.9});
    kx_Redim(&out, 3, 0, 3, 0, 1, 1, 3);
    double total = 0;
    kx_HermiteByArcLength(&k, &t, &f, 1, &out, &total);
    EXPECT_NEAR(total, L, 1e-6);
    const double want[4][4] = {{0.24294632, 0.05827054, 2.25257125, 1.13617295},
                               {0.77390091, 0.58464097, 1.34157926, 2.13661679},
                               {0.957426, 0.91544498, 1.14315641, 2.24903527},
                               {1.31286094, 1.72324212, 0.89623235, 2.35833284}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(kx::A3(&out, i, 0, c + 1), want[i][c], 1e-6);
            EXPECT_NEAR(kx::A3(&out, i, 1, c + 1), want[i][2 + c], 1e-5);
        }
    }
}

// The same uneven spline drawn a thousand times smaller and a thousand
// times larger (a millimetre part in metres, a hull in millimetres): the
// points at fractions of the length scale with it. The search for the
// parameter stops on a length that is a fixed part of the segment's, not on
// a fixed length, which the small one meets at its first guess.
TEST(HermiteArcLength, PointsAtFractionsScaleWithTheSpline) {
    const double X[4] = {0, 0.3, 1.0, 1.4};
    double ref[4][2][2] = {};
    for (double scale : {1.0, 1e-3, 1e3}) {
        SCOPED_TRACE(scale);
        Arr k, t, f, out;
        kx_Redim(&k, 1, 0, 3);
        kx_Redim(&t, 3, 0, 3, 0, 1, 1, 3);
        kx_ZeroArray(&t);
        for (int i = 0; i < 4; ++i) {
            const double x = X[i], dxdt = 1 / (2 * x + 1);
            kx::A1(&k, i) = x * x + x;
            kx::A3(&t, i, 0, 1) = scale * x;
            kx::A3(&t, i, 0, 2) = scale * x * x;
            kx::A3(&t, i, 1, 1) = scale * dxdt;
            kx::A3(&t, i, 1, 2) = scale * 2 * x * dxdt;
        }
        fillList(&f, {0.1, 0.4, 0.55, 0.9});
        kx_Redim(&out, 3, 0, 3, 0, 1, 1, 3);
        double total = 0;
        kx_HermiteByArcLength(&k, &t, &f, 1, &out, &total);
        EXPECT_NEAR(total / scale, 2.5228884659958704, 1e-6);
        for (int i = 0; i < 4; ++i)
            for (int d = 0; d < 2; ++d)
                for (int c = 0; c < 2; ++c) {
                    const double v = kx::A3(&out, i, d, c + 1) / scale;
                    if (scale == 1.0)
                        ref[i][d][c] = v;
                    else
                        EXPECT_NEAR(v, ref[i][d][c], 1e-8) << i << " " << d << " " << c;
                }
    }
}

TEST(HermiteArcLength, ReversingTwiceRestoresTheTable) {
    Arr k, t, k0, t0;
    circleSpline(5, 2.0, &k, &t);
    for (int i = 0; i <= 5; ++i)
        kx::A1(&k, i) /= 2.0; // parameters over 0..1
    kx_CopyArray(&k0, &k);
    kx_CopyArray(&t0, &t);
    kx_ReverseHermiteTable(&k, &t);
    EXPECT_DOUBLE_EQ(kx::A3(&t, 0, 0, 1), kx::A3(&t0, 5, 0, 1));
    EXPECT_DOUBLE_EQ(kx::A3(&t, 0, 1, 2), -kx::A3(&t0, 5, 1, 2));
    kx_ReverseHermiteTable(&k, &t);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_NEAR(kx::A1(&k, i), kx::A1(&k0, i), 1e-15);
        for (int r = 0; r <= 1; ++r)
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(kx::A3(&t, i, r, c), kx::A3(&t0, i, r, c));
    }
    // Once, on a list numbered from 1: the parameters become 1 - t in
    // reverse order, row i takes row 5 - i with its tangent negated.
    Arr l;
    kx_Redim(&l, 1, 1, 6);
    const double ts[6] = {0, 0.1, 0.3, 0.6, 0.8, 1};
    for (int i = 0; i < 6; ++i)
        kx::A1(&l, i + 1) = ts[i];
    Arr r;
    kx_Redim(&r, 3, 0, 5, 0, 1, 1, 1);
    for (int i = 0; i <= 5; ++i) {
        kx::A3(&r, i, 0, 1) = i;
        kx::A3(&r, i, 1, 1) = 10 + i;
    }
    kx_ReverseHermiteTable(&l, &r);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_NEAR(kx::A1(&l, i + 1), 1 - ts[5 - i], 1e-15) << i;
        EXPECT_EQ(kx::A3(&r, i, 0, 1), 5 - i) << i;
        EXPECT_EQ(kx::A3(&r, i, 1, 1), -(15 - i)) << i;
    }
}

class SurfaceHermite : public kxtest::KernelTest {};

// A crease down u = 0.5 (two flat strips at an angle): the u list holds the
// break twice; at u = 0.5 both sides give the crease's point and report the
// break, side 0 with the slope of the strip before it and side 1 with the
// slope of the strip after it.
TEST_F(SurfaceHermite, SideFlagsChooseTheCellOnEachSideOfABreak) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.bsurf({{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}, {1, 1, 1}, {2, 1, 1}}, 3, 1, 1, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const s_Array *U = kx_GetSurfaceUList(s);
    ASSERT_NE(U, nullptr);
    int twice = 0;
    for (int i = U->lower[0]; i <= U->upper[0]; ++i)
        twice += std::fabs(kx::A1(U, i) - 0.5) < 1e-15;
    EXPECT_EQ(twice, 2);
    const double uv[2] = {0.5, 0.3};
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        const int sides[2] = {side, 0};
        double p[3], ru[3], rv[3], ruv[3];
        int brk[2] = {-1, -1};
        ASSERT_EQ(kx_SurfaceHermitePoint(s, uv, sides, 1, 1, p, ru, rv, ruv, brk), 1);
        EXPECT_EQ(brk[0], 1);
        EXPECT_EQ(brk[1], 0);
        EXPECT_NEAR(p[0], 1, 1e-9);
        EXPECT_NEAR(p[1], 0.3, 1e-9);
        EXPECT_NEAR(p[2], 1, 1e-9);
        // x = 2u over the surface; z rises by 1 over the first half only.
        EXPECT_NEAR(ru[0], 2, 1e-9);
        EXPECT_NEAR(ru[2], side ? 0 : 2, 1e-9);
        EXPECT_NEAR(rv[1], 1, 1e-9);
    }
    // Away from the break the flag is clear and the side does not matter.
    const double off[2] = {0.25, 0.3};
    const int one[2] = {1, 1};
    double p[3];
    int brk[2] = {-1, -1};
    ASSERT_EQ(kx_SurfaceHermitePoint(s, off, one, 1, 0, p, nullptr, nullptr, nullptr, brk), 1);
    EXPECT_EQ(brk[0], 0);
    EXPECT_NEAR(p[2], 0.5, 1e-12);
}

// Inside a cell of (x, y, z) = (2u, v, u v^2), a quadratic in v whose r_v
// changes along both u and v (r_u = (2, 0, v^2), r_v = (0, 1, 2 u v), r_uv =
// (0, 0, 2 v)): the bicubic of the table is exact, from the point query and
// from the grid, and beyond v = 1 the clamped query extends the last cell.
TEST_F(SurfaceHermite, CellPointsOfASurfaceQuadraticInV) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 0.5, 0}, {2, 0.5, 0}, {0, 1, 0}, {2, 1, 1}}, 2, 1, 2, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    auto expect = [](const double *got, double x, double y, double z, const char *what) {
        EXPECT_NEAR(got[0], x, 1e-9) << what;
        EXPECT_NEAR(got[1], y, 1e-9) << what;
        EXPECT_NEAR(got[2], z, 1e-9) << what;
    };
    for (const double v : {0.7, 1.2}) {
        SCOPED_TRACE(v);
        const double u = 0.3, uv[2] = {u, v};
        const int sides[2] = {0, 0};
        double p[3], ru[3], rv[3], ruv[3];
        ASSERT_EQ(kx_SurfaceHermitePoint(s, uv, sides, 1, 1, p, ru, rv, ruv, nullptr), 1);
        expect(p, 2 * u, v, u * v * v, "point");
        expect(ru, 2, 0, v * v, "r_u");
        expect(rv, 0, 1, 2 * u * v, "r_v");
        expect(ruv, 0, 0, 2 * v, "r_uv");
    }
    Arr U, V, out;
    fillList(&U, {0.3});
    fillList(&V, {0.7});
    kx_Redim(&out, 4, 0, 0, 0, 0, 0, 2, 1, 3);
    ASSERT_EQ(kx_SurfaceFromHermiteTable(s, &U, &V, 1, &out), 1);
    const double got[3][3] = {{kx::A4(&out, 0, 0, 0, 1), kx::A4(&out, 0, 0, 0, 2), kx::A4(&out, 0, 0, 0, 3)},
                              {kx::A4(&out, 0, 0, 1, 1), kx::A4(&out, 0, 0, 1, 2), kx::A4(&out, 0, 0, 1, 3)},
                              {kx::A4(&out, 0, 0, 2, 1), kx::A4(&out, 0, 0, 2, 2), kx::A4(&out, 0, 0, 2, 3)}};
    expect(got[0], 0.6, 0.7, 0.3 * 0.49, "grid point");
    expect(got[1], 2, 0, 0.49, "grid r_u");
    expect(got[2], 0, 1, 0.42, "grid r_v");
}

// A grid from the table: points, and with the derivative flag the point,
// r_u and r_v of every node; a snake's (u, v) and a curve's points from
// theirs, in the shapes their callers size.
TEST_F(SurfaceHermite, GridsAndCurvesFromTheirTables) {
    kxtest::SurfaceBuilder sb(model);
    // (x, y, z) = (2u, v, u v): r_u = (2, 0, v), r_v = (0, 1, u).
    kx_OBJ s = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 1}}, 2, 1, 1, 4);
    Arr U, V, out;
    fillList(&U, {0.1, 0.6});
    fillList(&V, {0.3, 0.8, 1.0});
    kx_Redim(&out, 4, 0, 1, 0, 2, 0, 2, 1, 3);
    ASSERT_EQ(kx_SurfaceFromHermiteTable(s, &U, &V, 1, &out), 1);
    const double us[2] = {0.1, 0.6}, vs[3] = {0.3, 0.8, 1.0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            const double u = us[i], v = vs[j];
            const double want[3][3] = {{2 * u, v, u * v}, {2, 0, v}, {0, 1, u}};
            for (int d = 0; d < 3; ++d)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(kx::A4(&out, i, j, d, c + 1), want[d][c], 1e-9) << i << " " << j << " " << d;
        }
    kx_Redim(&out, 3, 0, 1, 0, 2, 1, 3);
    ASSERT_EQ(kx_SurfaceFromHermiteTable(s, &U, &V, 0, &out), 1);
    EXPECT_NEAR(kx::A3(&out, 1, 1, 3), 0.6 * 0.8, 1e-9);

    kx_OBJ m0 = kxtest::build(model, "M0", "AbsMagnet", {s, 0.2, 0.1}),
           m1 = kxtest::build(model, "M1", "AbsMagnet", {s, 0.6, 0.9});
    kx_OBJ snake = kxtest::build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m0, m1}, {8, 1});
    Arr T, uv;
    fillList(&T, {0.0, 0.25, 1.0});
    kx_Redim(&uv, 3, 0, 2, 0, 1, 1, 2);
    ASSERT_EQ(kx_CurveFromHermiteTable(snake, &T, 1, &uv), 1);
    const double ts[3] = {0.0, 0.25, 1.0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(kx::A3(&uv, k, 0, 1), 0.2 + 0.4 * ts[k], 1e-9);
        EXPECT_NEAR(kx::A3(&uv, k, 0, 2), 0.1 + 0.8 * ts[k], 1e-9);
        EXPECT_NEAR(kx::A3(&uv, k, 1, 1), 0.4, 1e-9);
        EXPECT_NEAR(kx::A3(&uv, k, 1, 2), 0.8, 1e-9);
    }
    kx_OBJ line = kxtest::build(
        model, "L", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "A", 0, 0, 0), kxtest::point(model, "B", 3, 4, 0)}, {8, 1});
    Arr xyz;
    kx_Redim(&xyz, 3, 0, 2, 0, 0, 1, 3);
    ASSERT_EQ(kx_CurveFromHermiteTable(line, &T, 0, &xyz), 1);
    EXPECT_NEAR(kx::A3(&xyz, 1, 0, 1), 0.75, 1e-12);
    EXPECT_NEAR(kx::A3(&xyz, 1, 0, 2), 1.0, 1e-12);
}

// The normals of an exact sphere octant are its points over the radius at
// every node of its table, the pole included, where the u derivative
// vanishes and the twist gives the direction.
TEST_F(SurfaceHermite, NormalsOfASphereOctantPointOutwardsAtThePoleToo) {
    kxtest::SurfaceBuilder sb(model);
    const double r = 3;
    kx_OBJ s = sb.sphereOctant(r, 6);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    Arr n;
    ASSERT_EQ(kx_TabulateHermiteNormals(s, &n), 1);
    const s_Array *T = kx_GetSurfaceHermiteTable(s);
    ASSERT_NE(T, nullptr);
    const int NU = n.a.upper[0], NV = n.a.upper[1];
    ASSERT_GT(NU, 0);
    ASSERT_GT(NV, 0);
    for (int i = 0; i <= NU; ++i)
        for (int j = 0; j <= NV; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(kx::A3(&n, i, j, c), kx::A4(T, i, j, 0, c + 1) / r, 1e-9) << i << " " << j;
    // The same through the surface's orientation flag, reversed.
    kx_SetObjectOrient(s, 1);
    ASSERT_EQ(kx_TabulateHermiteNormals(s, &n), 1);
    EXPECT_NEAR(kx::A3(&n, 0, NV, 2), -1, 1e-9);
    EXPECT_NEAR(kx::A3(&n, 0, 0, 0), -1, 1e-9);
}

// The pole of the octant on each of the four sides of the parameter square
// (the net transposed and reversed): the normal there continues the
// surface's own normals (+-P/r), by the twist crossed with the tangent that
// remains, reversed only at the last u or the last v node.
TEST_F(SurfaceHermite, NormalsAtAPoleOnEachSideOfTheSquare) {
    kxtest::SurfaceBuilder sb(model);
    const double r = 2, h = std::sqrt(0.5);
    const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1};
    const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
    struct Case {
        const char *what;
        bool transpose, flipI, flipJ;
    } cases[] = {{"pole at v = 0", false, false, true},
                 {"pole at u = 1", true, false, false},
                 {"pole at u = 0", true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::Net pts;
        std::vector<double> w;
        // Net point (a, b): a along u (3 a row), b along v.
        for (int b = 0; b < 3; ++b)
            for (int a = 0; a < 3; ++a) {
                int i = c.flipI ? 2 - a : a, j = c.flipJ ? 2 - b : b; // quarter-turn, meridian index
                if (c.transpose) std::swap(i, j);
                pts.push_back({mr[j] * rc[i], mr[j] * rs[i], mz[j]});
                w.push_back(mw[j] * rw[i]);
            }
        kx_OBJ s = sb.nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 6);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        Arr n;
        ASSERT_EQ(kx_TabulateHermiteNormals(s, &n), 1);
        const s_Array *T = kx_GetSurfaceHermiteTable(s);
        ASSERT_NE(T, nullptr);
        const int NU = n.a.upper[0], NV = n.a.upper[1];
        // The side of the normals: that of a node well inside.
        double side = 0;
        for (int k = 0; k < 3; ++k)
            side += kx::A3(&n, NU / 2, NV / 2, k) * kx::A4(T, NU / 2, NV / 2, 0, k + 1) / r;
        ASSERT_NEAR(std::fabs(side), 1, 1e-9);
        for (int i = 0; i <= NU; ++i)
            for (int j = 0; j <= NV; ++j)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(kx::A3(&n, i, j, k), side * kx::A4(T, i, j, 0, k + 1) / r, 1e-9)
                        << i << " " << j;
    }
}

} // namespace

// A rational quadratic on the knots 2, 2, 2, 3.11, 3.11, 5, 5, 5 (a kink at
// t = 0.37, inside a cell of its 32-division table) read back through its
// table between nodes, just before the kink, on it and just after: the
// points and the derivatives in t against scipy's BSpline of the weighted
// points over the weights. On the kink the value is the point and the
// tangent after it; the tangent before it is reached from below.
TEST_F(SurfaceHermite, RationalCurveWithAKinkBetweenTableNodes) {
    kx_OBJ kl = kxtest::build(model, "KL", "KnotList", {2.0, 3.11, 3.11, 5.0}, {}, {4});
    const double W[5] = {1, 0.6, 1, 1.8, 1};
    const double P[5][3] = {{0, 0, 0}, {1, 2, 0.5}, {2.2, 1.1, 0.3}, {4, 2.5, 1}, {6, 0, 0}};
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kl};
    for (int i = 0; i < 5; ++i) {
        args.emplace_back(kxtest::point(model, ("Q" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
        args.emplace_back(W[i]);
    }
    kx_OBJ nc = kxtest::build(model, "NC", "NURBCurve", args, {8, 4, 2}, {5});
    ASSERT_NE(nc, nullptr);
    const struct {
        double t, p[3], d[3];
    } want[] = {
        {0.2, {1.174111212397448, 1.1449407474931632, 0.2953509571558797},
         {7.436839844142767, 3.1041150598009475, 0.8651921333478473}},
        {0.36, {2.1596776600507392, 1.128189822414565, 0.30622295179823905},
         {4.173185011086352, -2.715215268438131, -0.5950039285442994}},
        {0.3699, {2.199610671139375, 1.1002917957254865, 0.300064839435563},
         {3.8946853950353333, -2.916995212342964, -0.6481399697341228}},
        {0.37, {2.2, 1.1, 0.3}, {10.285714285714285, 8.0, 4.0}},
        {0.3701, {2.2010282428056875, 1.1007996422495736, 0.30039982742200355},
         {10.279143076678565, 7.992846221930754, 3.9965490393172485}},
        {0.38, {2.2996902807138304, 1.17653999311735, 0.3383314487979945},
         {9.663984774650457, 7.319445864798841, 3.6718659504772533}},
        {0.55, {3.430769230769231, 1.807692307692308, 0.6692307692307694},
         {4.911505588428662, 1.251808021038786, 0.7842209072978283}},
    };
    const int n = int(std::size(want));
    Arr T, out;
    std::vector<double> ts;
    for (const auto &w : want)
        ts.push_back(w.t);
    fillList(&T, ts);
    kx_Redim(&out, 3, 0, n - 1, 0, 1, 1, 3);
    ASSERT_EQ(kx_CurveFromHermiteTable(nc, &T, 1, &out), 1) << kx_GetObjectError(nc);
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(kx::A3(&out, k, 0, c + 1), want[k].p[c], 1e-5) << want[k].t << " " << c;
            EXPECT_NEAR(kx::A3(&out, k, 1, c + 1), want[k].d[c], 5e-3) << want[k].t << " " << c;
        }
}

// A rational surface: the kinked curve above (knots 2, 3.11, 3.11, 5) and
// its copy moved by (0.5, 1, 2) with doubled weights, joined linearly in v.
// Its table read at the crease u = 0.37 from each side and inside cells,
// against scipy (one-sided polynomial pieces at the crease, derivatives by
// central differences).
TEST_F(SurfaceHermite, RationalSurfaceWithACreaseOffTheUnitKnots) {
    kxtest::SurfaceBuilder sb(model);
    const double W[5] = {1, 0.6, 1, 1.8, 1};
    const double P[5][3] = {{0, 0, 0}, {1, 2, 0.5}, {2.2, 1.1, 0.3}, {4, 2.5, 1}, {6, 0, 0}};
    kxtest::Net net;
    std::vector<double> w;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 5; ++i) {
            net.push_back({P[i][0] + 0.5 * row, P[i][1] + row, P[i][2] + 2 * row});
            w.push_back(W[i] * (1 + row));
        }
    kx_OBJ s = sb.nurbsurf(net, w, 5, 2, 1, sb.knotList({2.0, 3.11, 3.11, 5.0}), nullptr, 32);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const struct {
        double u, v;
        int side, brk;
        double p[3], ru[3], rv[3];
    } want[] = {
        {0.2, 0.3, 0, 0, {1.404880443167, 1.606479209032, 1.218427880233}, {7.43683984, 3.10411506, 0.86519213},
         {0.59171598, 1.18343195, 2.36686391}},
        {0.37, 0.6, 0, 1, {2.575, 1.85, 1.8}, {3.89189189, -2.91891892, -0.64864865}, {0.390625, 0.78125, 1.5625}},
        {0.37, 0.6, 1, 1, {2.575, 1.85, 1.8}, {10.28571429, 8.0, 4.0}, {0.390625, 0.78125, 1.5625}},
        {0.6, 0.45, 1, 0, {3.975479913048, 2.465938690276, 1.938310021611}, {4.50483966, 0.27217839, 0.33529654},
         {0.47562426, 0.95124851, 1.90249703}},
    };
    for (const auto &c : want) {
        SCOPED_TRACE(::testing::Message() << c.u << " " << c.v << " side " << c.side);
        const double uv[2] = {c.u, c.v};
        const int sides[2] = {c.side, c.side};
        double p[3], ru[3], rv[3];
        int brk[2] = {-1, -1};
        ASSERT_EQ(kx_SurfaceHermitePoint(s, uv, sides, 1, 1, p, ru, rv, nullptr, brk), 1);
        EXPECT_EQ(brk[0], c.brk);
        EXPECT_EQ(brk[1], 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], c.p[k], 1e-5) << k;
            EXPECT_NEAR(ru[k], c.ru[k], 5e-3) << k;
            EXPECT_NEAR(rv[k], c.rv[k], 5e-3) << k;
        }
    }
}
