// Planar polygons: area, winding, containment and edge crossings on shapes
// with known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kxkernel/polygon.h"

namespace {

using Pts = std::vector<std::pair<double, double>>;

// A finished polygon owning its vertices.
struct Poly {
    Polygon p;
    explicit Poly(const Pts &v) {
        kx_AllocatePolygon(&p);
        kx_Redim(&p.vertices, 2, 0, int(v.size()) - 1, 0, 1);
        for (int i = 0; i < int(v.size()); ++i) {
            kx::A2(&p.vertices, i, 0) = v[i].first;
            kx::A2(&p.vertices, i, 1) = v[i].second;
        }
        kx_FinishPolygon(&p);
    }
    ~Poly() { kx_FreePolygon(&p); }
    Pts verts() const {
        Pts v;
        for (int i = 0; i < kx_GetPolygonNumVertices(&p.vertices); ++i)
            v.push_back({kx::A2(&p.vertices, i, 0), kx::A2(&p.vertices, i, 1)});
        return v;
    }
};

const Pts kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Polygon, AllocateFinishAndReverse) {
    Polygon raw;
    kx_AllocatePolygon(&raw);
    EXPECT_EQ(raw.box.valid, 0);
    EXPECT_EQ(kx_GetPolygonNumVertices(&raw.vertices), 1);
    EXPECT_EQ(kx_FreePolygon(&raw), 0);

    Poly sq(kSquare);
    EXPECT_EQ(sq.p.box.valid, 1);
    EXPECT_EQ(sq.p.box.min[0], 0.0);
    EXPECT_EQ(sq.p.box.max[1], 1.0);
    EXPECT_DOUBLE_EQ(sq.p.area, 1.0);
    EXPECT_EQ(kx_ReversePolygon(&sq.p), 1);
    EXPECT_DOUBLE_EQ(sq.p.area, -1.0);
    EXPECT_EQ(sq.verts(), (Pts{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    double a = 0;
    EXPECT_DOUBLE_EQ(kx_PolygonMassProps(&sq.p, nullptr, &a), -1.0);
    EXPECT_EQ(a, -1.0);
    Poly five({{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}});
    EXPECT_EQ(kx_ReversePolygon(&five.p), 2);
    EXPECT_EQ(five.verts(), (Pts{{0, 0}, {0, 1}, {1, 2}, {2, 1}, {1, 0}}));
    Poly one({{3, 4}});
    EXPECT_EQ(one.p.area, 0.0);
    const double pt[2] = {0, 0};
    EXPECT_EQ(kx_DistanceFromPolygon(pt, &sq.p), 0.0);
}

TEST(Polygon, AreasOfKnownShapes) {
    for (int n : {3, 6, 17}) {
        Pts v;
        for (int i = 0; i < n; ++i)
            v.push_back({2 * std::cos(2 * M_PI * i / n) + 5, 2 * std::sin(2 * M_PI * i / n) - 1});
        Poly reg(v);
        EXPECT_NEAR(reg.p.area, n / 2.0 * 4 * std::sin(2 * M_PI / n), 1e-12) << n;
    }
    Poly ell({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_DOUBLE_EQ(ell.p.area, 3.0);
}

TEST(Polygon, ClassifiesPointsOfTheUnitSquare) {
    Poly sq(kSquare);
    struct Case {
        double x, y, tol;
        int code;
        double dist;
    } cases[] = {
        {0.5, 0.5, 1e-6, 1, -0.5},
        {2, 0.5, 1e-6, 2, 1.0},
        {1, 0.5, 1e-6, 3, 0.0},
        {0.2, 0.1, 1e-6, 1, -0.1},
        {1 + 1e-7, 1 + 1e-7, 1e-6, 3, 0.0},
        {-3, -4, 1e-6, 2, 5.0},
        {0.5, 1.05, 0.1, 3, 0.0},
    };
    for (auto c : cases) {
        const double p[2] = {c.x, c.y};
        double d = 99;
        EXPECT_EQ(kx_ClassifyPointWrtPolygon(p, &sq.p, c.tol, &d), c.code) << c.x << "," << c.y;
        EXPECT_NEAR(d, c.dist, 1e-12) << c.x << "," << c.y;
    }
    // Only a counter-clockwise turn counts as inside.
    kx_ReversePolygon(&sq.p);
    const double centre[2] = {0.5, 0.5};
    EXPECT_EQ(kx_ClassifyPointWrtPolygon(centre, &sq.p, 1e-6, nullptr), 2);
    Poly one({{1, 1}});
    double d;
    const double q[2] = {4, 5};
    EXPECT_EQ(kx_ClassifyPointWrtPolygon(q, &one.p, 1e-6, &d), 2);
    EXPECT_DOUBLE_EQ(d, 5.0);
}

TEST(Polygon, ContainmentInAnLShapeMatchesItsDefinition) {
    Poly ell({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    for (double x = -0.45; x < 2.5; x += 0.3)
        for (double y = -0.45; y < 2.5; y += 0.3) {
            const bool inside = x > 0 && y > 0 && x < 2 && y < 2 && (x < 1 || y < 1);
            const double p[2] = {x, y};
            EXPECT_EQ(kx_ClassifyPointWrtPolygon(p, &ell.p, 1e-9, nullptr), inside ? 1 : 2) << x << "," << y;
        }
}

// The signed distance is the distance to the nearest point of the outline
// (a vertex or the foot on an edge), negative inside, also beside the
// reflex corner of a concave outline; checked against the distance to
// every edge segment.
TEST(Polygon, SignedDistanceIsTheDistanceToTheOutline) {
    const Pts v = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Poly ell(v);
    auto outline = [&](double x, double y) {
        double best = HUGE_VAL;
        for (size_t i = 0; i < v.size(); ++i) {
            const auto a = v[i], b = v[(i + 1) % v.size()];
            const double ex = b.first - a.first, ey = b.second - a.second;
            double t = ((x - a.first) * ex + (y - a.second) * ey) / (ex * ex + ey * ey);
            t = std::min(1.0, std::max(0.0, t));
            best = std::min(best, std::hypot(x - a.first - t * ex, y - a.second - t * ey));
        }
        return best;
    };
    for (double x = -0.55; x < 2.6; x += 0.1)
        for (double y = -0.55; y < 2.6; y += 0.1) {
            const double p[2] = {x, y};
            double d = 99;
            const int code = kx_ClassifyPointWrtPolygon(p, &ell.p, 1e-9, &d);
            if (code == 3) continue;
            EXPECT_NEAR(d, (code == 1 ? -1 : 1) * outline(x, y), 1e-12) << x << "," << y;
        }
}

TEST(Polygon, EdgeAndPointAgainstEdge) {
    const double a[2] = {0, 0}, b[2] = {1, 0};
    const double onStart[2] = {1e-7, 1e-7}, mid[2] = {0.5, 1e-7}, beyond[2] = {1.0 + 1e-3, 0},
                 atEnd[2] = {1, 0};
    EXPECT_EQ(kx_ClassifyPointWrtEdge(onStart, a, b, 1e-6), 3);
    EXPECT_EQ(kx_ClassifyPointWrtEdge(mid, a, b, 1e-6), 4);
    EXPECT_EQ(kx_ClassifyPointWrtEdge(beyond, a, b, 1e-6), 0);
    EXPECT_EQ(kx_ClassifyPointWrtEdge(atEnd, a, b, 1e-6), 0); // f = 1 is excluded
    EXPECT_EQ(kx_ClassifyPointWrtEdge(mid, a, a, 1e-9), 0);   // zero-length edge

    const double c[2] = {0.5, -1}, d[2] = {0.5, 1}, e[2] = {0.5, 0}, f[2] = {3, 3};
    EXPECT_EQ(kx_IntersectEdges2D(a, b, c, d), 1);
    EXPECT_EQ(kx_IntersectEdges2D(a, b, a, b), 2);
    EXPECT_EQ(kx_IntersectEdges2D(a, b, a, d), 3);
    EXPECT_EQ(kx_IntersectEdges2D(e, d, a, b), 4); // start of edge 1 on edge 2
    EXPECT_EQ(kx_IntersectEdges2D(a, b, e, d), 5); // start of edge 2 on edge 1
    EXPECT_EQ(kx_IntersectEdges2D(a, b, f, d), 0);
    EXPECT_EQ(kx_IntersectEdges2D(a, b, b, f), 0); // meeting at an end (s = 1)
}

// Each contact of two edges answers the same whether its touching point is
// exact or a few ulps off either way, square or turned, at the origin or
// at (60, 5), in metres or in millimetres: a start on the other edge was 4
// exactly and 0 or 1 (by the side its rounding fell on) an ulp off.
TEST(Polygon, EdgeContactsOfRoundingTwins) {
    struct Case {
        const char *what;
        double e[4][2]; // p1, p2, p3, p4
        int nudged;     // the touching point
        int code;
    } cases[] = {
        {"start of edge 1 on edge 2", {{0.5, 0}, {0.5, 1}, {0, 0}, {1, 0}}, 0, 4},
        {"start of edge 2 on edge 1", {{0, 0}, {1, 0}, {0.3, 0}, {0.2, 1}}, 2, 5},
        {"the same start", {{0, 0}, {1, 0}, {0, 0}, {0.2, 1}}, 2, 3},
        {"identical", {{0, 0}, {1, 0.4}, {0, 0}, {1, 0.4}}, 3, 2},
        {"meeting at the end of edge 1", {{0, 0}, {1, 0}, {1, 0}, {3, 3}}, 2, 0},
        {"end of edge 1 on edge 2", {{0, 0}, {0.5, 0}, {0, 0.5}, {1, -0.5}}, 1, 0},
        {"crossing", {{0, 0}, {1, 0}, {0.5, -1}, {0.5, 1}}, 2, 1},
    };
    for (double unit : {1.0, 1000.0})
        for (double shift : {0.0, 60.0})
            for (double turn : {0.0, 0.7})
                for (int ulps : {0, 1, -1, 4, -4})
                    for (int k = 0; k < 2; ++k)
                        for (const Case &c : cases) {
                            double q[4][2];
                            for (int i = 0; i < 4; ++i) {
                                const double x = c.e[i][0], y = c.e[i][1];
                                q[i][0] = (shift + x * std::cos(turn) - y * std::sin(turn)) * unit;
                                q[i][1] = (shift / 12 + x * std::sin(turn) + y * std::cos(turn)) * unit;
                            }
                            double &v = q[c.nudged][k];
                            for (int n = 0; n < std::abs(ulps); ++n)
                                v = std::nextafter(v, ulps > 0 ? HUGE_VAL : -HUGE_VAL);
                            EXPECT_EQ(kx_IntersectEdges2D(q[0], q[1], q[2], q[3]), c.code)
                                << c.what << ", unit " << unit << ", shift " << shift << ", turn " << turn
                                << ", " << ulps << " ulps on coordinate " << k;
                        }
}

TEST(Polygon, EdgeCrossingTablesAndContainment) {
    Poly sq(kSquare);
    Poly shifted({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}});
    s_Array table;
    kx_InitializeArray(&table, kx_ARRAY_INT);
    int cont = -1;
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &shifted.p, 1e-9, 0, &table, &cont), 2);
    EXPECT_EQ(cont, 0);
    EXPECT_EQ(kx_UBound(&table, 1), 4);
    EXPECT_EQ(kx_UBound(&table, 2), 4);
    int crossings = 0;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            int v;
            kx_GetArray(&table, i, j, &v);
            crossings += v == 1;
        }
    EXPECT_EQ(crossings, 2);
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &shifted.p, 1e-9, 1, &table, &cont), 1);

    Poly small({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}});
    EXPECT_EQ(kx_IntersectPolygonEdges(&small.p, &sq.p, 1e-9, 0, &table, &cont), 0);
    EXPECT_EQ(cont, 1);
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &small.p, 1e-9, 0, &table, &cont), 0);
    EXPECT_EQ(cont, 2);
    Poly far({{5, 5}, {6, 5}, {6, 6}});
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &far.p, 1e-9, 0, &table, &cont), 0);
    EXPECT_EQ(cont, 0);

    // A simple polygon against itself has no contact; a bow tie crosses.
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &sq.p, 1e-9, 0, &table, &cont), 0);
    Poly bow({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_EQ(kx_IntersectPolygonEdges(&bow.p, &bow.p, 1e-9, 1, &table, &cont), 1);

    // Single points: against each other, on an edge, inside.
    Poly p1({{0.5, 0}}), p2({{0.5, 1e-12}}), p3({{0.5, 0.5}});
    EXPECT_EQ(kx_IntersectPolygonEdges(&p1.p, &p2.p, 1e-9, 0, &table, &cont), 0);
    int v;
    kx_GetArray(&table, 1, 1, &v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(kx_IntersectPolygonEdges(&p1.p, &sq.p, 1e-9, 0, &table, &cont), 2);
    kx_GetArray(&table, 1, 1, &v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(kx_IntersectPolygonEdges(&sq.p, &p1.p, 1e-9, 0, &table, &cont), 2);
    kx_GetArray(&table, 1, 1, &v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(kx_IntersectPolygonEdges(&p3.p, &sq.p, 1e-9, 0, &table, &cont), 0);
    EXPECT_EQ(cont, 1);
    kx_Redim(&table, 0);
}

// An oblique quadrilateral turned by 0.3 rad about (60, 5), in metres and in
// millimetres, with the caller's tolerance scaled alike: its area is the
// shoelace area of the untransformed outline (5.365) times the unit
// squared; a point on an edge longer than 1, and its rounding twins a few
// ulps off either way, lie on it; three tolerances inside the edge is
// inside at minus that distance, three outside is outside at plus it. The
// edge's side is measured along its unit normal, so the same answers come
// in both units.
TEST(Polygon, ObliqueOutlineInMetresAndMillimetres) {
    const Pts local = {{0, 0}, {3, 0.4}, {2.5, 2.2}, {-0.4, 1.7}};
    const double c = std::cos(0.3), s = std::sin(0.3);
    for (double unit : {1.0, 1000.0}) {
        auto place = [&](double x, double y) {
            return std::make_pair(unit * (60 + c * x - s * y), unit * (5 + s * x + c * y));
        };
        Pts v;
        for (const auto &p : local)
            v.push_back(place(p.first, p.second));
        Poly poly(v);
        EXPECT_NEAR(poly.p.area, 5.365 * unit * unit, 1e-11 * unit * unit) << unit;
        const double tol = 1e-9 * unit;
        // The second edge, from (3, 0.4) to (2.5, 2.2), at 0.37 of its length.
        const double ex = -0.5, ey = 1.8, len = std::hypot(ex, ey);
        const double lx = 3 + 0.37 * ex, ly = 0.4 + 0.37 * ey;
        const auto on = place(lx, ly);
        for (int k = 0; k < 2; ++k)
            for (int ulps : {0, 2, -2}) {
                double q[2] = {on.first, on.second};
                for (int n = 0; n < std::abs(ulps); ++n)
                    q[k] = std::nextafter(q[k], ulps > 0 ? HUGE_VAL : -HUGE_VAL);
                double d = -1;
                EXPECT_EQ(kx_ClassifyPointWrtPolygon(q, &poly.p, tol, &d), 3) << unit << " " << k << " " << ulps;
                const double a[2] = {v[1].first, v[1].second}, b[2] = {v[2].first, v[2].second};
                EXPECT_EQ(kx_ClassifyPointWrtEdge(q, a, b, tol), 4) << unit << " " << k << " " << ulps;
            }
        // The inward normal of a counter-clockwise outline is to the left.
        const double nx = -ey / len, ny = ex / len;
        for (double off : {3.0, -3.0}) {
            const auto p = place(lx + off * 1e-9 * nx, ly + off * 1e-9 * ny);
            const double q[2] = {p.first, p.second};
            double d = 0;
            EXPECT_EQ(kx_ClassifyPointWrtPolygon(q, &poly.p, tol, &d), off > 0 ? 1 : 2) << unit;
            EXPECT_NEAR(d, -off * tol, 0.05 * tol) << unit;
        }
    }
}

} // namespace
