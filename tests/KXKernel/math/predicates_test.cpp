// Predicates on tabulated points and parameter lists, and intersections.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/predicates.h"
#include "kxkernel/vecmath.h"
#include "support/kxarrays.h"

namespace {

using Pts = std::vector<std::vector<double>>;

// A curve table [lo..lo+n-1][0..1][1..3] holding the points.
void table(kxt::Arr &t, const Pts &pts, int lo = -1) {
    const int hi = lo + int(pts.size()) - 1;
    kx_Redim(t.p(), 3, lo, hi, 0, 1, 1, 3);
    for (int i = lo; i <= hi; ++i)
        for (int k = 1; k <= 3; ++k) {
            kx::A3(t.p(), i, 0, k) = pts[i - lo][k - 1];
            kx::A3(t.p(), i, 1, k) = 99.0; // derivatives are never read
        }
}

TEST(Predicates, IsLineAndUniformLine) {
    kxt::Arr t;
    table(t, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}});
    EXPECT_EQ(kx_IsLine(t.p(), 1e-9), 1);
    double s[4], e[4];
    EXPECT_EQ(kx_IsCurveUniformLine(t.p(), 1e-6, s, e), 0); // uneven spacing
    EXPECT_EQ(s[1], 1.0);
    EXPECT_EQ(e[1], 2.0);
    table(t, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(kx_IsCurveUniformLine(t.p(), 1e-9, s, e), 1);
    table(t, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1);
    EXPECT_EQ(kx_IsCurveUniformLine(t.p(), 1e-9, s, e), 0); // lower bound 1
    table(t, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(kx_IsLine(t.p(), 0.5), 0);
    table(t, {{1, 1, 1}, {1 + 1e-7, 1, 1}, {1, 1 - 5e-7, 1}});
    EXPECT_EQ(kx_IsLine(t.p(), 0.0), 1); // a point counts as a line
    table(t, {{0, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(kx_IsLine(t.p(), 0.0), 1);
    // A closed loop ends where it starts: every chord from the start and
    // back to it is parallel, yet a circle is no line. Out and back along
    // one line still is one.
    Pts loop;
    for (int i = 0; i <= 24; ++i) loop.push_back({0.2 * std::cos(i * M_PI / 12), 0.2 * std::sin(i * M_PI / 12), 1.0});
    table(t, loop);
    EXPECT_EQ(kx_IsLine(t.p(), 0.001), 0);
    table(t, {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {1, 2, 3}, {0, 0, 0}});
    EXPECT_EQ(kx_IsLine(t.p(), 1e-9), 1);
}

// A straight table with a point repeated at an end is a line, and so is
// its twin with that point a few ulps off the end (whose chord to the end
// had a direction of rounding and read as a right-angle bend), at any
// sine tolerance, along a turned line at the origin or at (60, 5, 3), in
// metres and in millimetres. A real hook at the end is still no line.
TEST(Predicates, IsLineWithRepeatedEndsAndTheirTwins) {
    const double dir[3] = {0.48, -0.6, 0.64}, hook[3] = {0.8, 0.6, 0};
    for (double unit : {1.0, 1000.0})
        for (double shift : {0.0, 1.0})
            for (int ulps : {0, 1, -1, 4})
                for (int end : {0, 1})
                    for (double tol : {1e-9, 1e-3}) {
                        SCOPED_TRACE(std::to_string(unit) + " shift " + std::to_string(shift) + " ulps " +
                                     std::to_string(ulps) + " end " + std::to_string(end) + " tol " +
                                     std::to_string(tol));
                        const double o[3] = {60 * shift * unit, 5 * shift * unit, 3 * shift * unit};
                        Pts pts;
                        for (double f : {0.0, 0.4, 1.0}) {
                            std::vector<double> p(3);
                            for (int k = 0; k < 3; ++k)
                                p[size_t(k)] = o[k] + f * 2 * unit * dir[k];
                            pts.push_back(p);
                        }
                        // The repeated point: after the start or before the end.
                        std::vector<double> twin = end ? pts[2] : pts[0];
                        for (int k = 0; k < 3; ++k)
                            for (int n = 0; n < std::abs(ulps); ++n)
                                twin[size_t(k)] =
                                    std::nextafter(twin[size_t(k)], (ulps > 0) == (k != 1) ? 1e300 : -1e300);
                        pts.insert(end ? pts.begin() + 2 : pts.begin() + 1, twin);
                        kxt::Arr t;
                        table(t, pts);
                        EXPECT_EQ(kx_IsLine(t.p(), tol), 1);
                        // A hook of a thousandth of the length at the end.
                        std::vector<double> h = pts.back();
                        for (int k = 0; k < 3; ++k)
                            h[size_t(k)] += 2e-3 * unit * hook[k];
                        pts.push_back(h);
                        table(t, pts);
                        EXPECT_EQ(kx_IsLine(t.p(), tol), 0);
                    }
}

TEST(Predicates, IsCurvePlanar) {
    kxt::Arr t;
    double p[4], n[4];
    Pts circle;
    for (int i = 0; i <= 12; ++i) circle.push_back({std::cos(i * 0.5), std::sin(i * 0.5), 2.0});
    table(t, circle);
    ASSERT_EQ(kx_IsCurvePlanar(t.p(), 1e-9, p, n), 1);
    EXPECT_NEAR(n[3], -1.0, 1e-12); // counter-clockwise in x-y: normal -z
    EXPECT_EQ(p[3], 2.0);
    Pts helix;
    for (int i = 0; i <= 12; ++i) helix.push_back({std::cos(i * 0.5), std::sin(i * 0.5), -0.1 * i});
    table(t, helix);
    EXPECT_EQ(kx_IsCurvePlanar(t.p(), 1e-6, p, n), 0);
    table(t, {{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(kx_IsCurvePlanar(t.p(), 1e-6, p, n), 0);
    table(t, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(kx_IsCurvePlanar(t.p(), 1e-6, p, n), 0); // the normal vanishes
    // Also where rounding leaves cross products of the order of 1e-16 of
    // the edges': a straight line is no plane at any scale or division.
    for (double scale : {1e-3, 1.0, 1e3})
        for (int div : {8, 10, 16}) {
            Pts line;
            for (int i = -1; i <= div + 1; ++i)
                line.push_back({scale * 3.0 * i / div, scale * 1.0 * i / div, scale * 2.0 * i / div});
            table(t, line);
            EXPECT_EQ(kx_IsCurvePlanar(t.p(), 1e-9, p, n), 0) << scale << " " << div;
        }
    // A line square to (1, 1, 1): a vanished normal taken for any fixed
    // direction would put this line in that plane.
    table(t, {{0, 0, 0}, {0.5, -0.5, 0}, {1, -1, 0}, {1.5, -1.5, 0}, {2, -2, 0}});
    EXPECT_EQ(kx_IsCurvePlanar(t.p(), 1e-9, p, n), 0);
}

TEST(Predicates, ParameterListUniformity) {
    kxt::Arr l;
    kx_Redim(l.p(), 1, -1, 5);
    const double v[] = {-0.25, 0, 0.25, 0.5, 0.75, 1, 1.25};
    for (int i = -1; i <= 5; ++i) l(i) = v[i + 1];
    EXPECT_EQ(kx_IsParamListUniform(l.p(), 1), 4);
    EXPECT_EQ(kx_IsParamListUniform(l.p(), 0), 0);
    kx_Redim(l.p(), 1, 0, 3);
    for (int i = 0; i <= 3; ++i) l(i) = i / 3.0;
    EXPECT_EQ(kx_IsParamListUniform(l.p(), 0), 3);
    l(2) += 1e-9;
    EXPECT_EQ(kx_IsParamListUniform(l.p(), 0), 0);
}

TEST(Predicates, CollinearAndPlanarPoints) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {5, 0.001, 0}, far[3] = {3, 7, 1};
    EXPECT_EQ(kx_Are3PtsCollinear(a, a, far, 1e-9), 1);
    EXPECT_EQ(kx_Are3PtsCollinear(a, b, c, 0.01), 1);
    EXPECT_EQ(kx_Are3PtsCollinear(a, b, c, 1e-4), 0);
    EXPECT_EQ(kx_Are3PtsCollinear(c, a, b, 0.01), 1);
    const double p0[3] = {0, 0, 1}, p1[3] = {1, 0, 1}, p2[3] = {0, 1, 1}, p3[3] = {1, 1, 1.2};
    double centre[3], normal[3], offset = 9;
    ASSERT_EQ(kx_Are4PtsPlanar(p0, p1, p2, p3, centre, normal, &offset), 1);
    EXPECT_NEAR(centre[2], 1.05, 1e-15);
    EXPECT_GT(normal[2], 0.99);
    EXPECT_NEAR(offset, -0.05 * normal[2] + (0 - 0.5) * normal[0] + (0 - 0.5) * normal[1], 1e-15);
    EXPECT_EQ(kx_Are4PtsPlanar(p0, p0, p0, p0, centre, normal, nullptr), 0);
    // A tilted, twisted quadrilateral in mm: the normal is that of the two
    // mid-lines (numpy), not of the corner's two edges.
    const double q0[3] = {1200, 300, 50}, q1[3] = {3400, 900, 410}, q2[3] = {1500, 2100, 900},
                 q3[3] = {3800, 2600, 1400};
    ASSERT_EQ(kx_Are4PtsPlanar(q0, q1, q2, q3, centre, normal, &offset), 1);
    const double cq[3] = {2475, 1475, 690}, nq[3] = {-0.05847496101212418, -0.45534558889562826, 0.8883924096973835};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(centre[k], cq[k], 1e-12);
        EXPECT_NEAR(normal[k], nq[k], 1e-14);
    }
    EXPECT_NEAR(offset, 41.015500036496064, 1e-10);
}

TEST(Intersections, LinesWithPlanesParallelogramsAndRectangles) {
    double rec[12];
    const double corner[3] = {1, 1, 0}, q1[3] = {3, 1, 0}, q2[3] = {1, 2, 0};
    ASSERT_EQ(kx_InitParallelogram(corner, q1, q2, rec), 1);
    EXPECT_EQ(rec[11], 1.0);
    EXPECT_EQ(kx_InitParallelogram(corner, q1, q1, rec + 0) , 0);
    kx_InitParallelogram(corner, q1, q2, rec);
    const double P[3] = {2, 1.5, 5}, D[3] = {0, 0, -2};
    double st[2], X[3];
    ASSERT_EQ(kx_LineXParallelogram(P, D, rec, st, X), 0);
    EXPECT_NEAR(st[0], 0.5, 1e-15);
    EXPECT_NEAR(st[1], 0.5, 1e-15);
    EXPECT_NEAR(X[2], 0.0, 1e-15);
    // A tilted, skew parallelogram in mm met outside its edges: the edge
    // coordinates (1.3, -0.2) come back unclipped (numpy solve).
    {
        const double C[3] = {500, -200, 100}, e1[3] = {2500, 300, 600}, e2[3] = {1100, 1500, -300};
        double skew[12];
        ASSERT_EQ(kx_InitParallelogram(C, e1, e2, skew), 1);
        EXPECT_NEAR(skew[9], -0.30409244712351474, 1e-15);
        const double Q[3] = {-700, 900, 2500}, hit[3] = {2980, 110, 830};
        double Dq[3];
        for (int k = 0; k < 3; ++k) Dq[k] = 0.37 * (hit[k] - Q[k]);
        ASSERT_EQ(kx_LineXParallelogram(Q, Dq, skew, st, X), 0);
        EXPECT_NEAR(st[0], 1.3, 1e-12);
        EXPECT_NEAR(st[1], -0.2, 1e-12);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(X[k], hit[k], 1e-9);
    }
    const double Dpar[3] = {1, 0, 0};
    EXPECT_EQ(kx_LineXParallelogram(P, Dpar, rec, st, X), kx_ERR_SINGULAR_EQUATIONS);

    const double plane[6] = {0, 0, 1, 0, 0, 2}, line[6] = {1, 2, 5, 0, 1, -1};
    double t;
    ASSERT_EQ(kx_LineXPlane(plane, line, X, &t), 1);
    EXPECT_DOUBLE_EQ(t, 4.0);
    EXPECT_DOUBLE_EQ(X[1], 6.0);
    const double flat[6] = {0, 0, 0, 1, 1, 0};
    EXPECT_EQ(kx_LineXPlane(plane, flat, X, &t), 0);
    EXPECT_EQ(kx_LineXPlane(plane, line, nullptr, nullptr), 1);

    // Rectangle [0,2] x [0,1] in z = 0; a line just outside an edge by half
    // the tolerance still meets it.
    const double rect[9] = {0, 0, 0, 2, 0, 0, 0, 1, 0};
    const double tol = 1e-3;
    const double nearEdge[6] = {-tol, 0.5, 1, 0, 0, -1};
    double ab[2];
    EXPECT_EQ(kx_LineXRectangle(rect, nearEdge, tol, X, ab, &t), 1);
    EXPECT_NEAR(ab[0], -tol / 2, 1e-15);
    EXPECT_NEAR(t, 1.0, 1e-15);
    const double outside[6] = {-0.01, 0.5, 1, 0, 0, -1};
    EXPECT_EQ(kx_LineXRectangle(rect, outside, tol, nullptr, nullptr, nullptr), 0);
}

TEST(Intersections, PlanesMeetInLinesAndPoints) {
    const double px[6] = {0, 0, 0, 1, 0, 0}, py[6] = {0, 0, 0, 0, 1, 0}, pz[6] = {0, 0, 0, 0, 0, 1};
    double X[3];
    ASSERT_EQ(kx_PlaneXPlaneXPlane(px, py, pz, 1, 2, 3, X), 0);
    EXPECT_NEAR(X[0], 1, 1e-15);
    EXPECT_NEAR(X[1], 2, 1e-15);
    EXPECT_NEAR(X[2], 3, 1e-15);
    const double px2[6] = {5, 0, 0, -2, 0, 0};
    EXPECT_EQ(kx_PlaneXPlaneXPlane(px, py, px2, 0, 0, 0, X), 1);
    // Planes 2 and 3 parallel, plane 1 across both: also the parallel case.
    const double py2[6] = {0, 5, 0, 0, 1, 0};
    EXPECT_EQ(kx_PlaneXPlaneXPlane(px, py, py2, 0, 0, 0, X), 1);
    // Three planes through one line: no single point.
    const double d1[6] = {0, 0, 0, 1, 1, 0};
    EXPECT_EQ(kx_PlaneXPlaneXPlane(px, py, d1, 0, 0, 0, X), 2);

    const double a[6] = {0, 0, 3, 0, 0, 1}, b[6] = {2, 0, 0, 1, 0, 0};
    double line[6];
    ASSERT_EQ(kx_PlaneXPlane(a, b, line), 0);
    EXPECT_NEAR(line[0], 2, 1e-15);
    EXPECT_NEAR(line[2], 3, 1e-15);
    EXPECT_NEAR(std::fabs(line[4]), 1, 1e-15);
    EXPECT_EQ(kx_PlaneXPlane(a, a, line), 1);
}

TEST(Triangle, SidesAnglesCentroidAndArea) {
    const double tri[9] = {0, 0, 0, 3, 0, 0, 0, 4, 0};
    double sides[3], angles[3], centroid[3], area;
    kx_TriangleGeometry(tri, sides, angles, centroid, &area);
    EXPECT_DOUBLE_EQ(sides[0], 5.0);
    EXPECT_DOUBLE_EQ(sides[1], 4.0);
    EXPECT_DOUBLE_EQ(sides[2], 3.0);
    EXPECT_NEAR(angles[0], 3.141592653589793 / 2, 1e-15);
    EXPECT_NEAR(angles[0] + angles[1] + angles[2], 3.141592653589793, 1e-14);
    EXPECT_DOUBLE_EQ(centroid[1], 4.0 / 3.0);
    EXPECT_NEAR(area, 6.0, 1e-14);
    // The same triangle standing in the y-z plane, then tilted out of every
    // coordinate plane: the area is the whole cross product's.
    const double upright[9] = {0, 0, 0, 0, 3, 0, 0, 0, 4}, tilted[9] = {1, 2, 3, 1, 5, 3, 1 + 2.4, 2, 3 + 3.2};
    kx_TriangleGeometry(upright, nullptr, nullptr, nullptr, &area);
    EXPECT_NEAR(area, 6.0, 1e-14);
    kx_TriangleGeometry(tilted, nullptr, nullptr, nullptr, &area);
    EXPECT_NEAR(area, 6.0, 1e-14);
    const double flat[9] = {0, 0, 0, 1, 0, 0, 1, 0, 0};
    kx_TriangleGeometry(flat, nullptr, angles, nullptr, &area);
    EXPECT_EQ(area, 0.0);
    for (double a : angles) EXPECT_FALSE(std::isnan(a));
}

} // namespace

namespace {

// A point given in a local frame: the degenerate arrangement is laid out
// exactly on the local axes; `ulps` nudges every coordinate by that many
// units in the last place (alternately up and down), and `oblique` carries
// the points into a frame turned off the axes and moved off the origin;
// `scale` is 1 for metres and 1000 for millimetres.
struct Placement {
    double scale;
    int ulps;
    bool oblique;
};

std::array<double, 3> place(const Placement &pl, double x, double y, double z) {
    std::array<double, 3> p = {x * pl.scale, y * pl.scale, z * pl.scale};
    if (pl.oblique) {
        // Rotation about z by 0.3, then about x by 1.1, then about z by -0.7.
        auto turn = [](std::array<double, 3> &q, int axis, double a) {
            const int i = (axis + 1) % 3, j = (axis + 2) % 3;
            const double c = std::cos(a), s = std::sin(a), qi = q[size_t(i)], qj = q[size_t(j)];
            q[size_t(i)] = c * qi - s * qj;
            q[size_t(j)] = s * qi + c * qj;
        };
        turn(p, 2, 0.3);
        turn(p, 0, 1.1);
        turn(p, 2, -0.7);
        const double o[3] = {3.7, -1.9, 2.3};
        for (int k = 0; k < 3; ++k)
            p[size_t(k)] += o[k] * pl.scale;
    }
    // Up, up, down, down, ...: no two points in a row get the same nudges.
    static int count = 0;
    for (double &v : p) {
        const bool up = count++ % 4 < 2;
        for (int u = 0; u < pl.ulps; ++u)
            v = std::nextafter(v, up ? HUGE_VAL : -HUGE_VAL);
    }
    return p;
}

// A unit direction given locally, turned like the points (not moved).
std::array<double, 3> direction(const Placement &pl, double x, double y, double z) {
    Placement turned = pl;
    turned.scale = 1.0;
    const std::array<double, 3> o = place({1.0, 0, pl.oblique}, 0, 0, 0), p = place(turned, x, y, z);
    std::array<double, 3> d = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double &v : d)
        v /= n;
    return d;
}

// A circle of 24 chords that ends on its start, a rounding away from it, or
// with a gap of 5e-7 of the unit (below the point tolerance in metres, above
// it in millimetres) is no line, turned oblique at (60, 5, 3), in metres and
// in millimetres; its first half (open) is none either, a straight table
// that comes back towards its start is one, and a pole row (one point and
// its roundings) is a point, so a line.
TEST(Predicates, IsLineOnLoopsWithGapsAndTheirTwins) {
    const double ex[3] = {0.6, 0.8, 0}, ey[3] = {-0.48, 0.36, 0.8};
    for (double unit : {1.0, 1000.0}) {
        const double o[3] = {60 * unit, 5 * unit, 3 * unit}, R = 0.2 * unit;
        auto at = [&](double x, double y) {
            std::vector<double> p(3);
            for (int k = 0; k < 3; ++k)
                p[size_t(k)] = o[k] + x * ex[k] + y * ey[k];
            return p;
        };
        const double ulp = std::nextafter(60 * unit, 1e300) - 60 * unit;
        for (double gap : {0.0, ulp, -ulp, 5e-7 * unit, 2e-6 * unit}) {
            SCOPED_TRACE("unit " + std::to_string(unit) + " gap " + std::to_string(gap / unit));
            Pts loop;
            for (int i = 0; i < 24; ++i)
                loop.push_back(at(R * std::cos(i * M_PI / 12), R * std::sin(i * M_PI / 12)));
            loop.push_back(at(R, -gap));
            kxt::Arr t;
            table(t, loop);
            EXPECT_EQ(kx_IsLine(t.p(), 0.001), 0);
            loop.resize(13);
            table(t, loop);
            EXPECT_EQ(kx_IsLine(t.p(), 0.001), 0);
            table(t, {at(0, 0), at(3 * R, 0), at(R, 0), at(gap, 0)});
            EXPECT_EQ(kx_IsLine(t.p(), 1e-6), 1);
            if (std::fabs(gap) <= ulp) {
                table(t, {at(0, 0), at(gap, 0), at(0, gap), at(gap, gap)});
                EXPECT_EQ(kx_IsLine(t.p(), 1e-9), 1);
            }
        }
    }
}

} // namespace

// Every degeneracy decision of the geometry predicates, fed its degenerate
// input exactly, then moved by a few ulps, then carried into an oblique
// frame, each in metres and in millimetres: the verdict is the same every
// time. The tolerances where a predicate takes one are 1e-12 of the size.
TEST(Predicates, DegeneraciesJudgedAlikeExactlyAndUpToRounding) {
    struct Case {
        const char *what;
        int want;
        int (*verdict)(const Placement &);
    } cases[] = {
        {"three points on a line are collinear", 1,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, 2.5, 0, 0);
             return kx_Are3PtsCollinear(a.data(), b.data(), c.data(), 1e-12 * pl.scale * 10);
         }},
        {"a point on a line is at distance 0 from it", 1,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, -0.7, 0, 0);
             return std::sqrt(kx_DistPt2LineSqr1(c.data(), a.data(), b.data())) <= 1e-12 * pl.scale * 10 ? 1 : 0;
         }},
        {"a frame on three points of a line", 3,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, 2.5, 0, 0);
             double axes[9];
             return kx_FrameBy3Pts(a.data(), b.data(), c.data(), axes);
         }},
        {"a frame whose x point is its origin", 1,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 0, 0, 0), c = place(pl, 1, 1, 0);
             double axes[9];
             return kx_FrameBy3Pts(a.data(), b.data(), c.data(), axes);
         }},
        {"a frame whose xy point is its origin", 2,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, 0, 0, 0);
             double axes[9];
             return kx_FrameBy3Pts(a.data(), b.data(), c.data(), axes);
         }},
        {"a parallelogram on parallel edges", 0,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, 3, 0, 0);
             double rec[12];
             return kx_InitParallelogram(a.data(), b.data(), c.data(), rec);
         }},
        {"four points on a line span no plane", 0,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 1, 0, 0), c = place(pl, 2, 0, 0),
                        d = place(pl, 3.5, 0, 0);
             double centre[3], normal[3], offset;
             return kx_Are4PtsPlanar(a.data(), b.data(), c.data(), d.data(), centre, normal, &offset);
         }},
        {"three planes two of which are parallel", 1,
         [](const Placement &pl) {
             double planes[3][6];
             const std::array<double, 3> pts[3] = {place(pl, 0, 0, 0), place(pl, 0, 0, 1), place(pl, 1, 0, 0)};
             const std::array<double, 3> nrm[3] = {direction(pl, 0, 0, 1), direction(pl, 0, 0, 1),
                                                   direction(pl, 1, 0, 0)};
             for (int i = 0; i < 3; ++i)
                 for (int k = 0; k < 3; ++k) {
                     planes[i][k] = pts[i][size_t(k)];
                     planes[i][3 + k] = nrm[i][size_t(k)];
                 }
             double out[3];
             return kx_PlaneXPlaneXPlane(planes[0], planes[1], planes[2], 0, 0, 0, out);
         }},
        {"two parallel planes meet in no line", 1,
         [](const Placement &pl) {
             const auto q = place(pl, 0, 0, 0), r = place(pl, 0.3, 0.2, 1);
             const auto n = direction(pl, 0, 0, 1), m = direction(pl, 0, 0, 1);
             const double a[6] = {q[0], q[1], q[2], n[0], n[1], n[2]}, b[6] = {r[0], r[1], r[2], m[0], m[1], m[2]};
             double line[6];
             return kx_PlaneXPlane(a, b, line);
         }},
        {"a line parallel to a plane meets it nowhere", 0,
         [](const Placement &pl) {
             const auto q = place(pl, 0, 0, 0), p = place(pl, 0.5, 0.5, 1);
             const auto n = direction(pl, 0, 0, 1), d = direction(pl, 1, 2, 0);
             const double plane[6] = {q[0], q[1], q[2], n[0], n[1], n[2]};
             const double line[6] = {p[0], p[1], p[2], d[0], d[1], d[2]};
             double out[3], t;
             return kx_LineXPlane(plane, line, out, &t);
         }},
        {"a line of no direction (a point less itself) meets no plane", 0,
         [](const Placement &pl) {
             const auto q = place(pl, 0, 0, 0), p = place(pl, 0.5, 0.5, 1);
             const auto n = direction(pl, 0, 0, 1);
             const double plane[6] = {q[0], q[1], q[2], n[0], n[1], n[2]};
             const double line[6] = {p[0], p[1], p[2], p[0] - p[0], p[1] - p[1], p[2] - p[2]};
             double out[3], t;
             return kx_LineXPlane(plane, line, out, &t);
         }},
        // A chord of the model and a normal made of two edges: lengths in
        // the model's unit (and its square), not unit vectors.
        {"a chord parallel to a plane given by an edge product meets it nowhere", 0,
         [](const Placement &pl) {
             const auto q = place(pl, 0, 0, 0), e1 = place(pl, 2, 0, 0), e2 = place(pl, 0.5, 1.5, 0);
             const auto p0 = place(pl, 0.2, 0.1, 0.7), p1 = place(pl, 2.1, 1.4, 0.7);
             const double u[3] = {e1[0] - q[0], e1[1] - q[1], e1[2] - q[2]},
                          v[3] = {e2[0] - q[0], e2[1] - q[1], e2[2] - q[2]};
             double plane[6] = {q[0], q[1], q[2]};
             kx_CrossProd(3, u, v, plane + 3);
             const double line[6] = {p0[0], p0[1], p0[2], p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
             double out[3], t;
             return kx_LineXPlane(plane, line, out, &t);
         }},
        {"a line parallel to a rectangle's plane meets no rectangle", 0,
         [](const Placement &pl) {
             const auto c = place(pl, 0, 0, 0), a = place(pl, 2, 0, 0), b = place(pl, 0, 1, 0);
             const auto p0 = place(pl, 0.5, 0.5, 0.3), p1 = place(pl, 1.5, 0.7, 0.3);
             double rect[9];
             for (int k = 0; k < 3; ++k) {
                 rect[k] = c[size_t(k)];
                 rect[3 + k] = a[size_t(k)] - c[size_t(k)];
                 rect[6 + k] = b[size_t(k)] - c[size_t(k)];
             }
             const double line[6] = {p0[0], p0[1], p0[2], p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
             return kx_LineXRectangle(rect, line, 1e-9, nullptr, nullptr, nullptr);
         }},
        {"a line parallel to a parallelogram meets it in no single point", kx_ERR_SINGULAR_EQUATIONS,
         [](const Placement &pl) {
             const auto c = place(pl, 0, 0, 0), a = place(pl, 2.5, 0, 0), b = place(pl, 0.7, 1.9, 0);
             const auto p0 = place(pl, 0.5, 0.5, 0.3), p1 = place(pl, 1.5, 0.7, 0.3);
             double rec[12];
             if (kx_InitParallelogram(c.data(), a.data(), b.data(), rec) != 1) return -1;
             const double D[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
             double st[2], X[3];
             return kx_LineXParallelogram(p0.data(), D, rec, st, X);
         }},
        {"three planes through one line meet in no point", 2,
         [](const Placement &pl) {
             const auto q = place(pl, 0.4, -0.3, 0.8);
             const std::array<double, 3> nrm[3] = {direction(pl, 0, 1, 0), direction(pl, 0, 0, 1),
                                                   direction(pl, 0, 0.6, 0.8)};
             double planes[3][6];
             for (int i = 0; i < 3; ++i)
                 for (int k = 0; k < 3; ++k) {
                     planes[i][k] = q[size_t(k)];
                     planes[i][3 + k] = nrm[i][size_t(k)];
                 }
             double out[3];
             return kx_PlaneXPlaneXPlane(planes[0], planes[1], planes[2], 0, 0, 0, out);
         }},
        // A point straight above another along a frame's z axis, read in that
        // frame's coordinates (as a polar point reads its offset): on the
        // polar axis there is no longitude, whatever the rounding of the
        // frame coordinates off it.
        {"a vector along the polar axis has latitude 90 and longitude 0", 1,
         [](const Placement &pl) {
             const auto ref = place(pl, 0.3, 0.2, 0.1), top = place(pl, 0.3, 0.2, 2.6);
             const auto ex = direction(pl, 1, 0, 0), ey = direction(pl, 0, 1, 0), ez = direction(pl, 0, 0, 1);
             const double d[3] = {top[0] - ref[0], top[1] - ref[1], top[2] - ref[2]};
             const double local[3] = {ex[0] * d[0] + ex[1] * d[1] + ex[2] * d[2],
                                      ey[0] * d[0] + ey[1] * d[1] + ey[2] * d[2],
                                      ez[0] * d[0] + ez[1] * d[1] + ez[2] * d[2]};
             double lat = -1, lon = -1, len = -1;
             if (kx_Cartesian2Polar(local, &lat, &lon, &len) != 1) return 0;
             const bool onAxis = lon == 0.0 && std::fabs(lat - 90.0) < 1e-9;
             return onAxis && std::fabs(len - 2.5 * pl.scale) < 1e-9 * pl.scale ? 1 : 0;
         }},
        {"the zero vector between a point and itself is refused by the normalisers", 1,
         [](const Placement &pl) {
             const auto p = place(pl, 1.7, -0.4, 0.9);
             double v[3] = {p[0] - p[0], p[1] - p[1], p[2] - p[2]},
                    w[5] = {7, p[0] - p[0], p[1] - p[1], p[2] - p[2], 7};
             double l3 = -1, l = -1;
             const bool refused = kx_Normalize3(v, &l3) == 1 && kx_Normalize(1, 3, w, &l) == 1;
             return refused && l3 == 0.0 && l == 0.0 && w[0] == 7 && w[4] == 7 ? 1 : 0;
         }},
        {"a needle triangle on three points of a line has no area", 1,
         [](const Placement &pl) {
             const auto a = place(pl, 0, 0, 0), b = place(pl, 2.9, 0, 0), c = place(pl, 1.3, 0, 0);
             const double tri[9] = {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
             double area = -1;
             kx_TriangleGeometry(tri, nullptr, nullptr, nullptr, &area);
             return area <= 1e-12 * pl.scale * pl.scale * 10 ? 1 : 0;
         }},
        {"points tabulated along a line make a line and span no plane", 1,
         [](const Placement &pl) {
             Pts line;
             for (int i = -1; i <= 9; ++i) {
                 const auto p = place(pl, 0.37 * i, 0, 0);
                 line.push_back({p[0], p[1], p[2]});
             }
             kxt::Arr t;
             table(t, line);
             double p[4], n[4];
             return kx_IsLine(t.p(), 1e-12) == 1 && kx_IsCurvePlanar(t.p(), 1e-12, p, n) == 0 ? 1 : 0;
         }},
    };
    for (const Case &c : cases)
        for (double scale : {1.0, 1000.0})
            for (int ulps : {0, 3})
                for (bool oblique : {false, true}) {
                    const Placement pl{scale, ulps, oblique};
                    EXPECT_EQ(c.verdict(pl), c.want) << c.what << (scale == 1.0 ? ", m" : ", mm") << ", " << ulps
                                                     << " ulps" << (oblique ? ", oblique" : "");
                }
}
