// Planes, knot lists, parameter lists, vectors of reals, object lists, list
// selection and the solid dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/cyclic_models.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

class PlanesTest : public kxtest::PointFixture {
protected:
    static void expectPlane(kx_OBJ o, std::vector<double> point, std::vector<double> normal,
                            double tol = 1e-14) {
        double p[3], n[3];
        ASSERT_EQ(kx_EvalPlane(o, p, n), 1) << kx_GetObjectError(o);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], point[size_t(k)], tol);
            EXPECT_NEAR(n[k], normal[size_t(k)], tol);
        }
    }
    static int planeError(kx_OBJ o) {
        double p[3], n[3];
        EXPECT_EQ(kx_EvalPlane(o, p, n), 0);
        return kx_GetObjectError(o);
    }
    static std::vector<double> values(const s_Array *a) {
        std::vector<double> v;
        for (int i = a->lower[0]; i <= a->upper[0]; ++i)
            v.push_back(kx::A1(a, i));
        return v;
    }
};

TEST_F(PlanesTest, PlaneTypes) {
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3), b = kxtest::point(model, "b", 1, 2, 7);
    expectPlane(build(model, "P2", "Plane2", {a, b}), {1, 2, 3}, {0, 0, 1});
    expectPlane(build(model, "X", "XPlane", {2.5}), {2.5, 0, 0}, {1, 0, 0});
    expectPlane(build(model, "Y", "YPlane", {-1.0}), {0, -1, 0}, {0, 1, 0});
    expectPlane(build(model, "Z", "ZPlane", {4.0}), {0, 0, 4}, {0, 0, 1});
    kx_OBJ p3 = build(model, "P3", "Plane3",
                      {a, kxtest::point(model, "c", 3, 2, 3), kxtest::point(model, "d", 1, 5, 3)});
    expectPlane(p3, {1, 2, 3}, {0, 0, 1});
    expectPlane(build(model, "O", "OffsetPlane", {p3, 2.0}), {1, 2, 5}, {0, 0, 1});
    expectPlane(build(model, "O0", "OffsetPlane", {p3, 0.0}), {1, 2, 3}, {0, 0, 1});
    // System planes and frames (their xy plane).
    expectPlane(kx_PLANEY0OBJECT, {0, 0, 0}, {0, 1, 0});
    kx_OBJ f = build(model, "F", "EulerFrame", {a, kx_DEFAULTOBJECT, 0.0, 90.0, 0.0});
    expectPlane(f, {1, 2, 3}, {0, -1, 0}, 1e-15);
    expectPlane(build(model, "OF", "OffsetPlane", {f, 1.0}), {1, 1, 3}, {0, -1, 0}, 1e-15);
    // A slanting base: the point moves along every component of the normal.
    kx_OBJ s3 = build(model, "S3", "Plane3",
                      {kxtest::point(model, "o", 0, 0, 0), kxtest::point(model, "e", 1, 0, -1),
                       kxtest::point(model, "g", 0, 1, -1)});
    const double r = 1 / std::sqrt(3.0);
    expectPlane(build(model, "OS", "OffsetPlane", {s3, 2 * std::sqrt(3.0)}), {2, 2, 2}, {r, r, r}, 1e-15);
}

TEST_F(PlanesTest, IndeterminatePlanes) {
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3);
    EXPECT_EQ(planeError(build(model, "P2", "Plane2", {a, kxtest::point(model, "b", 1, 2, 3)})), 125);
    EXPECT_EQ(planeError(build(model, "P3", "Plane3",
                               {a, kxtest::point(model, "c", 2, 3, 4), kxtest::point(model, "d", 3, 4, 5)})),
              126);
}

// Points coincident or on one line up to the rounding of their coordinates,
// on oblique lines away from the origin, in metres and in millimetres: the
// plane is as indeterminate as with exact points, never a normal made of
// the rounding. A point a measurable distance off the line still gives the
// plane through the three.
TEST_F(PlanesTest, PointsDegenerateUpToRoundingGiveNoPlane) {
    auto along = [](const double o[3], const double d[3], double s, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = o[c] + s * d[c];
    };
    int n = 0;
    auto pt = [&](const double p[3]) {
        return kxtest::point(model, ("q" + std::to_string(n++)).c_str(), p[0], p[1], p[2]);
    };
    for (double scale : {1.0, 1000.0})
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " line " << k);
            const double th = 0.37 + 0.71 * k, ph = 0.73 + 0.41 * k;
            const double d[3] = {std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
            const double o[3] = {scale * (3.7 + 0.3 * k), scale * (-1.9 + 0.17 * k),
                                 scale * (2.3 - 0.11 * k)};
            double p1[3], p2[3], p3[3];
            along(o, d, 0.0, p1);
            along(o, d, scale * (0.37 + 0.05 * k), p2);
            along(o, d, scale * (1.93 - 0.07 * k), p3);
            kx_OBJ a = pt(p1), b = pt(p2), c = pt(p3);
            EXPECT_EQ(planeError(build(model, ("L" + std::to_string(n++)).c_str(), "Plane3", {a, b, c})),
                      126);
            // The first point moved by two units in the last place of x and y.
            const double q[3] = {std::nextafter(std::nextafter(p1[0], 1e9), 1e9),
                                 std::nextafter(std::nextafter(p1[1], 1e9), 1e9), p1[2]};
            EXPECT_EQ(planeError(build(model, ("C" + std::to_string(n++)).c_str(), "Plane2", {a, pt(q)})),
                      125);
            // 1e-9 of the model's length off the line: a plane, its normal
            // along d x (offset direction).
            const double e[3] = {-d[1], d[0], 0.0}, el = std::hypot(e[0], e[1]);
            double p4[3];
            for (int c2 = 0; c2 < 3; ++c2)
                p4[c2] = p3[c2] + 1e-9 * scale * e[c2] / el;
            double pp[3], nn[3];
            kx_OBJ good = build(model, ("G" + std::to_string(n++)).c_str(), "Plane3", {a, b, pt(p4)});
            ASSERT_EQ(kx_EvalPlane(good, pp, nn), 1) << kx_GetObjectError(good);
            const double want[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2],
                                    d[0] * e[1] - d[1] * e[0]};
            const double wl = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
            for (int c2 = 0; c2 < 3; ++c2)
                EXPECT_NEAR(nn[c2], want[c2] / wl, 1e-4);
        }
    // The rounding is that of the largest coordinate on whichever axis it
    // lies (two units in the last place of 1e6 on x), and two points closer
    // than 1e-12 coincide even near the origin.
    const double x1[3] = {1e6, 0, 0}, x2[3] = {std::nextafter(std::nextafter(1e6, 2e6), 2e6), 0, 0};
    EXPECT_EQ(planeError(build(model, "X1", "Plane2", {pt(x1), pt(x2)})), 125);
    const double z1[3] = {0, 0, 0}, z2[3] = {1e-13, 0, 0};
    EXPECT_EQ(planeError(build(model, "X2", "Plane2", {pt(z1), pt(z2)})), 125);
}

TEST_F(PlanesTest, PlaneIsDrawnAsARectangleOverTheModel) {
    kxtest::point(model, "a", 0, 0, 0);
    kxtest::point(model, "b", 10, 20, 30);
    kx_UpdateExtents(model);
    kx_OBJ z = build(model, "Z", "ZPlane", {4.0});
    ASSERT_EQ(kx_ForceValidTable(z), 1);
    TableChain *c = kx_GetObjectTableChain(z);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->rows, 5);
    ASSERT_EQ(c->columns, 3);
    ASSERT_EQ(c->lines, 1);
    EXPECT_EQ(c->line[0].first, 1);
    EXPECT_EQ(c->line[0].color, kx_GetObjectColor(z) + 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->points[3 * i + 2], 4.0);
    EXPECT_EQ(c->points[0], c->points[12]);
    EXPECT_EQ(c->points[1], c->points[13]);
    // The model's box widened by 5% of its largest side.
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(z, &box));
    EXPECT_NEAR(box.min[0], -1.5, 1e-12);
    EXPECT_NEAR(box.max[1], 21.5, 1e-12);
}

TEST_F(PlanesTest, AnEmptyModelDrawsThePlaneOverTheDefaultBoxGrown) {
    kx_OBJ z = build(model, "Z", "ZPlane", {1.0});
    ASSERT_EQ(kx_ForceValidTable(z), 1);
    const TableChain *c = kx_GetObjectTableChain(z);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->rows, 5);
    // The -5..5 box grown on every side by 5% of its largest side (10), as
    // every other box is.
    const double corners[5][2] = {{-5.5, -5.5}, {-5.5, 5.5}, {5.5, 5.5}, {5.5, -5.5}, {-5.5, -5.5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(c->points[3 * i], corners[i][0], 1e-12) << i;
        EXPECT_NEAR(c->points[3 * i + 1], corners[i][1], 1e-12) << i;
        EXPECT_EQ(c->points[3 * i + 2], 1.0);
    }
}

TEST_F(PlanesTest, KnotListExpandsAndNormalises) {
    s_Array k;
    kx_InitializeArray(&k, 1);
    int uniform = -1;
    kx_OBJ kl = build(model, "K", "KnotList", {2.0, 3.0, 5.0, 10.0}, {}, {4});
    ASSERT_EQ(kx_EvalKnotList(kl, 4, 6, &k, &uniform), 0);
    EXPECT_EQ(values(&k), (std::vector<double>{0, 0, 0, 0, 0.125, 0.375, 1, 1, 1, 1}));
    EXPECT_EQ(uniform, 0);
    // The uniform interior knots are recognised.
    kx_OBJ ku = build(model, "Ku", "KnotList", {0.0, 1.0 / 3, 2.0 / 3, 1.0}, {}, {4});
    ASSERT_EQ(kx_EvalKnotList(ku, 4, 6, &k, &uniform), 0);
    EXPECT_EQ(uniform, 1);
    // The default object is the clamped uniform vector.
    ASSERT_EQ(kx_EvalKnotList(kx_DEFAULTOBJECT, 3, 5, &k, &uniform), 0);
    EXPECT_EQ(values(&k), (std::vector<double>{0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}));
    EXPECT_EQ(uniform, 1);
    // Counts and degenerate lists.
    EXPECT_EQ(kx_EvalKnotList(kl, 4, 7, &k, &uniform), 130);
    EXPECT_EQ(kx_EvalKnotList(kl, 4, 5, &k, &uniform), 131);
    EXPECT_EQ(
        kx_EvalKnotList(build(model, "Kf", "KnotList", {1.0, 3.0, 2.0, 4.0}, {}, {4}), 4, 6, &k, &uniform),
        144);
    EXPECT_EQ(
        kx_EvalKnotList(build(model, "Ke", "KnotList", {1.0, 1.0, 1.0, 1.0}, {}, {4}), 4, 6, &k, &uniform),
        142);
    // A KnotList2 is the whole vector, as it stands.
    kx_OBJ k2 = build(model, "K2", "KnotList2", {-1.0, -1.0, 0.5, 2.0, 2.0}, {}, {5});
    ASSERT_EQ(kx_EvalKnotList(k2, 2, 3, &k, &uniform), 0);
    EXPECT_EQ(values(&k), (std::vector<double>{-1, -1, 0.5, 2, 2}));
    kx_OBJ k3 = build(model, "K3", "KnotList2", {0.0, 0.0, 0.0, 1.0, 1.0}, {}, {5});
    EXPECT_EQ(kx_EvalKnotList(k3, 2, 3, &k, &uniform), 142);
    // The last basis function's span is checked too; a short KnotList2.
    kx_OBJ k4 = build(model, "K4", "KnotList2", {0.0, 0.0, 1.0, 1.0, 1.0}, {}, {5});
    EXPECT_EQ(kx_EvalKnotList(k4, 2, 3, &k, &uniform), 142);
    kx_OBJ k5 = build(model, "K5", "KnotList2", {0.0, 0.0, 1.0, 1.0}, {}, {4});
    EXPECT_EQ(kx_EvalKnotList(k5, 2, 3, &k, &uniform), 130);
    kx_Redim(&k, 0);
}

TEST_F(PlanesTest, ParameterListsAndVectors) {
    s_Array l;
    kx_InitializeArray(&l, 1);
    kx_Redim(&l, 1, -1, 11);
    EXPECT_EQ(kx_FillParamList(1, 0.0, 1.0, &l), 0);
    for (int i = -1; i <= 11; ++i)
        EXPECT_NEAR(kx::A1(&l, i), i / 10.0, 1e-15);
    kx_Redim(&l, 1, 3, 7);
    kx_FillParamList(0, 2.0, 4.0, &l);
    EXPECT_EQ(values(&l), (std::vector<double>{2, 2.5, 3, 3.5, 4}));
    kx_Redim(&l, 1, 0, 0);
    kx_FillParamList(0, 2.0, 4.0, &l);
    EXPECT_EQ(kx::A1(&l, 0), 2.0);
    // Three places with ends: no interval inside, the step is the range.
    kx_Redim(&l, 1, 0, 2);
    kx_FillParamList(1, 0.25, 0.75, &l);
    EXPECT_EQ(values(&l), (std::vector<double>{-0.25, 0.25, 0.75}));
    int n = 0;
    kx_OBJ v = build(model, "V", "KnotList", {2.0, 3.0, 6.0}, {}, {3});
    ASSERT_EQ(kx_EvalVector(v, &n, &l), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(values(&l), (std::vector<double>{0, 0.25, 1}));
    kx_Redim(&l, 0);
}

TEST_F(PlanesTest, ObjectListsAndTheirExpansion) {
    kx_OBJ a = kxtest::point(model, "a"), b = kxtest::point(model, "b"), c = kxtest::point(model, "c");
    kx_OBJ inner = build(model, "In", "ObjectList", {b, c}, {}, {2});
    kx_OBJ outer = build(model, "Out", "ObjectList", {a, inner}, {}, {2});
    kx_OBJ top = build(model, "Top", "ObjectList", {outer, c}, {}, {2});
    SDAH m{0, nullptr};
    ASSERT_EQ(kx_EvalObjectList(outer, &m), 1);
    ASSERT_EQ(m.count, 2);
    EXPECT_EQ(m.data[0], a);
    EXPECT_EQ(m.data[1], inner);
    kx_RedimSDAH(&m, 0);
    kx_AppendToSDAH(&m, top);
    EXPECT_EQ(kx_ExpandObjectLists(&m, 0), 2);
    EXPECT_EQ(m.data[0], outer);
    EXPECT_EQ(kx_ExpandObjectLists(&m, 1), 4);
    EXPECT_EQ(std::vector<kx_OBJ>(m.data, m.data + m.count), (std::vector<kx_OBJ>{a, b, c, c}));
    kx_RedimSDAH(&m, 0);
    // Shared lists expand wherever they are met; a list that holds itself
    // ends its own expansion.
    kx_OBJ twice = build(model, "Tw", "ObjectList", {inner, outer}, {}, {2});
    kx_AppendToSDAH(&m, twice);
    EXPECT_EQ(kx_ExpandObjectLists(&m, 1), 5);
    EXPECT_EQ(std::vector<kx_OBJ>(m.data, m.data + m.count), (std::vector<kx_OBJ>{b, c, a, b, c}));
    kx_RedimSDAH(&m, 0);
    // (A list that holds itself comes from a model file: no setter makes it.)
    kx_MODEL cyc = kxtest::readRecords("AbsPoint A 1 1 / 0 0 0 ;\nObjectList Self /\n    { A Self } ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ self = kx_GetObjectFromName(cyc, "Self");
    ASSERT_NE(self, nullptr);
    kx_AppendToSDAH(&m, self);
    EXPECT_EQ(kx_ExpandObjectLists(&m, 1), 1);
    EXPECT_EQ(m.data[0], kx_GetObjectFromName(cyc, "A"));
    kx_RedimSDAH(&m, 0);
    kx_DestroyModel(cyc);
    // An LSList stands for the list it selects.
    kx_OBJ sel = build(model, "Sel", "LSList", {top, 1.0});
    ASSERT_EQ(kx_EvalObjectList(sel, &m), 1);
    EXPECT_EQ(m.count, 2);
    kx_RedimSDAH(&m, 0);
    EXPECT_EQ(kx_EvalObjectList(build(model, "S0", "LSList", {top, 0.0}), &m), 0);
    kx_RedimSDAH(&m, 0);
}

// A selection from an object list that selects nothing is the selecting
// object's own error when it is evaluated, for an LSList (which stands for a
// list: a member that is not one is the wrong class) as for an LSObject on
// the same list and index (which takes any member).
TEST_F(PlanesTest, ListSelectionsThatSelectNothingAreInError) {
    kx_OBJ a = kxtest::point(model, "a"), c = kxtest::point(model, "c");
    kx_OBJ inner = build(model, "In", "ObjectList", {a, c}, {}, {2});
    kx_OBJ doomed = build(model, "Doomed", "ObjectList", {inner, c}, {}, {2});
    kx_OBJ top = build(model, "Top", "ObjectList", {inner, c}, {}, {2});
    ASSERT_TRUE(inner && doomed && top);
    struct Case {
        const char *what;
        kx_OBJ list;
        double index;
        int lsList, lsObject; // the errors after kx_ForceValidTable (0: valid)
    } cases[] = {
        {"first", top, 1.0, 0, 0},
        {"rounded to the first", top, 1.4, 0, 0},
        {"zero", top, 0.0, KX_ERR_LIST_INDEX_NOT_POSITIVE, KX_ERR_LIST_INDEX_NOT_POSITIVE},
        {"rounded to zero", top, 0.4, KX_ERR_LIST_INDEX_NOT_POSITIVE, KX_ERR_LIST_INDEX_NOT_POSITIVE},
        {"negative", top, -1.0, KX_ERR_LIST_INDEX_NOT_POSITIVE, KX_ERR_LIST_INDEX_NOT_POSITIVE},
        {"past the end", top, 3.0, KX_ERR_LIST_INDEX_PAST_END, KX_ERR_LIST_INDEX_PAST_END},
        {"a point", top, 2.0, KX_ERR_LIST_SELECTION_WRONG_CLASS, 0},
        {"list destroyed", doomed, 1.0, -1, -1}, // a support error, the same for both
    };
    std::vector<std::pair<kx_OBJ, kx_OBJ>> made;
    for (const Case &k : cases) {
        const std::string n = std::to_string(made.size());
        kx_OBJ ll = build(model, ("LL" + n).c_str(), "LSList", {k.list, k.index});
        kx_OBJ lo = build(model, ("LO" + n).c_str(), "LSObject", {k.list, k.index});
        ASSERT_TRUE(ll && lo) << k.what;
        made.emplace_back(ll, lo);
    }
    kx_ObjectDestroy(doomed);
    for (size_t i = 0; i < made.size(); ++i) {
        const Case &k = cases[i];
        kx_OBJ ll = made[i].first, lo = made[i].second;
        const int okList = kx_ForceValidTable(ll), okPick = kx_ForceValidTable(lo);
        if (k.lsList < 0) {
            EXPECT_EQ(okList, 0) << k.what;
            EXPECT_NE(kx_GetObjectError(ll), 0) << k.what;
            EXPECT_EQ(kx_GetObjectError(ll), kx_GetObjectError(lo)) << k.what;
            continue;
        }
        EXPECT_EQ(okList, k.lsList == 0 ? 1 : 0) << k.what;
        EXPECT_EQ(kx_GetObjectError(ll), k.lsList) << k.what;
        EXPECT_EQ(okPick, k.lsObject == 0 ? 1 : 0) << k.what;
        EXPECT_EQ(kx_GetObjectError(lo), k.lsObject) << k.what;
    }
    // The index of a Variable: the selection follows its value.
    kx_OBJ at = build(model, "At", "Variable", {1.0, -1e300, 1e300});
    kx_OBJ sel = build(model, "Sel", "LSList", {top, at});
    ASSERT_EQ(kx_ForceValidTable(sel), 1) << kx_GetObjectError(sel);
    ASSERT_EQ(kx_SetObjectReal(at, 0, 0.0), 0);
    kx_InvalidateObjectAndDependencies(at);
    EXPECT_EQ(kx_ForceValidTable(sel), 0);
    EXPECT_EQ(kx_GetObjectError(sel), KX_ERR_LIST_INDEX_NOT_POSITIVE);
    ASSERT_EQ(kx_SetObjectReal(at, 0, 1.0), 0);
    kx_InvalidateObjectAndDependencies(at);
    EXPECT_EQ(kx_ForceValidTable(sel), 1);
    EXPECT_EQ(kx_GetObjectError(sel), 0);
}

// Lists nested 20,000 deep, as a model file may hold them: the expansion
// of every generation follows them to a bound and gives the list found
// there, with the stack intact; a chain of 100 expands to its point.
TEST_F(PlanesTest, DeeplyNestedListsExpandToABound) {
    kx_OBJ a = kxtest::point(model, "a");
    kx_OBJ list = a;
    std::vector<kx_OBJ> chain;
    for (int i = 0; i < 20000; ++i) {
        list = build(model, ("L" + std::to_string(i)).c_str(), "ObjectList", {list}, {}, {2});
        ASSERT_NE(list, nullptr) << i;
        chain.push_back(list);
    }
    for (const size_t depth : {size_t(100), chain.size()}) {
        SDAH m{0, nullptr};
        kx_AppendToSDAH(&m, chain[depth - 1]);
        ASSERT_EQ(kx_ExpandObjectLists(&m, 1), 1);
        if (depth == 100)
            EXPECT_EQ(m.data[0], a);
        else
            EXPECT_EQ(m.data[0], chain[depth - 1 - 256]) << "the list at the bound";
        kx_RedimSDAH(&m, 0);
    }
}

// What a user of a list selection meets: an index out of range is the
// LSObject's own error (145, 151), an item of the wrong class for the role
// it is used in is the user's error 163, and one step goes one link.
TEST_F(PlanesTest, ListSelectionErrorsReachTheirUsers) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ surf = sb.plane(0, 0, 2, 3, 0.5);
    kx_OBJ a = kxtest::point(model, "a"), b = kxtest::point(model, "b", 1, 2, 0);
    kx_OBJ curve = build(model, "C", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ list = build(model, "L", "ObjectList", {curve, surf}, {}, {2});
    for (const auto &[index, code] : {std::pair{4.0, 151}, std::pair{0.4, 145}}) {
        kx_OBJ ls = build(model, index > 1 ? "FAR" : "NONE", "LSObject", {list, index});
        EXPECT_EQ(kx_ForceValidTable(ls), 0) << index;
        EXPECT_EQ(kx_GetObjectError(ls), code) << index;
    }
    kx_OBJ onCurve = build(model, "PICKC", "LSObject", {list, 1.0});
    kx_OBJ onSurf = build(model, "PICKS", "LSObject", {list, 2.0});
    kx_OBJ magnet = build(model, "M", "AbsMagnet", {onCurve, 0.3, 0.4});
    EXPECT_EQ(kx_ForceValidTable(magnet), 0);
    EXPECT_EQ(kx_GetObjectError(magnet), KX_ERR_LIST_SELECTION_WRONG_CLASS);
    kx_OBJ bead = build(model, "B", "AbsBead", {onSurf, 0.3});
    EXPECT_EQ(kx_ForceValidTable(bead), 0);
    EXPECT_EQ(kx_GetObjectError(bead), KX_ERR_LIST_SELECTION_WRONG_CLASS);
    // The right classes pass.
    kx_OBJ good = build(model, "GM", "AbsMagnet", {onSurf, 0.3, 0.4});
    EXPECT_EQ(kx_ForceValidTable(good), 1) << kx_GetObjectError(good);
    // One step of a chain reaches the next LSObject.
    kx_OBJ outer = build(model, "L2", "ObjectList", {onSurf}, {}, {1});
    kx_OBJ chain = build(model, "PICK2", "LSObject", {outer, 1.0});
    kx_OBJ item = nullptr;
    EXPECT_EQ(kx_ResolveLSObjectStep(chain, 's', &item), 0);
    EXPECT_EQ(item, onSurf);
    kx_OBJ h = chain;
    EXPECT_EQ(kx_ResolveLSObject(&h, 's'), 0);
    EXPECT_EQ(h, surf);
}

TEST_F(PlanesTest, ListSelectionRoundsItsIndex) {
    kx_OBJ a = kxtest::point(model, "a"), b = kxtest::point(model, "b"), c = kxtest::point(model, "c");
    kx_OBJ list = build(model, "L", "ObjectList", {a, b, c}, {}, {3});
    struct Case {
        double index;
        int rc;
        kx_OBJ item;
    } cases[] = {{2.4, 0, b},         {2.5, 0, c},          {1.0, 0, a},
                 {0.4, 145, nullptr}, {-3.0, 145, nullptr}, {4.0, 151, nullptr}};
    int n = 0;
    for (const Case &k : cases) {
        char name[24];
        std::snprintf(name, sizeof name, "S%d", n++);
        kx_OBJ ls = build(model, name, "LSObject", {list, k.index});
        kx_OBJ h = ls;
        EXPECT_EQ(kx_ResolveLSObject(&h, 'p'), k.rc) << k.index;
        EXPECT_EQ(h, k.rc ? ls : k.item) << k.index;
    }
    // Chains of LSObjects are followed; the class check applies at the end.
    kx_OBJ z = build(model, "Z", "ZPlane", {1.0});
    kx_OBJ list2 = build(model, "L2", "ObjectList", {z}, {}, {1});
    kx_OBJ l2 = build(model, "LS2", "LSObject", {list2, 1.0});
    kx_OBJ list3 = build(model, "L3", "ObjectList", {l2}, {}, {1});
    kx_OBJ l3 = build(model, "LS3", "LSObject", {list3, 1.0});
    kx_OBJ h = l3;
    EXPECT_EQ(kx_ResolveLSObject(&h, 'a'), 0);
    EXPECT_EQ(h, z);
    h = l3;
    EXPECT_EQ(kx_ResolveLSObject(&h, 'p'), 163);
    // A non-LSObject is returned unchanged without evaluation.
    h = a;
    EXPECT_EQ(kx_ResolveLSObject(&h, 'a'), 0);
    EXPECT_EQ(h, a);
    EXPECT_TRUE(evaluations().empty());
    // No object at all is nothing to resolve.
    EXPECT_EQ(kx_ResolveLSObject(nullptr, 'p'), 0);
    // The plane is reached through the LSObject by the plane query and by
    // lazy evaluation.
    double p[3], nrm[3];
    ASSERT_EQ(kx_EvalPlane(l3, p, nrm), 1);
    EXPECT_EQ(p[2], 1.0);
    EXPECT_EQ(kx_ForceValidTable(l3), 1);
}

TEST_F(PlanesTest, SolidsWithoutEvaluatorsFailHonestly) {
    kx_OBJ s = build(model, "S", "BlockSolid");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kx_ForceValidTable(s), 0);
    EXPECT_NE(kx_GetObjectError(s), 0);
    s_Array u, out;
    kx_InitializeArray(&u, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&u, 1, 0, 1);
    kx_FillParamList(0, 0.0, 1.0, &u);
    kx_Redim(&out, 4, 0, 1, 0, 1, 0, 1, 1, 3);
    EXPECT_EQ(kx_Solid(s, &u, &u, &u, &out), 0);
    EXPECT_EQ(kx_Solid(nullptr, &u, &u, &u, &out), 0);
    kx_Redim(&u, 0);
    kx_Redim(&out, 0);
}

} // namespace

// An object list keeps every member, real-valued ones included.
TEST(ObjectListMembers, RealMembersAreListed) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_OBJ p = kxtest::point(m, "p", 1, 2, 3);
    kx_OBJ v = kxtest::build(m, "v", "Variable", {2.0, 0.0, 10.0});
    kx_OBJ l = kxtest::build(m, "l", "ObjectList", {p, v}, {}, {2});
    ASSERT_NE(l, nullptr);
    SDAH members{0, nullptr};
    ASSERT_EQ(kx_EvalObjectList(l, &members), 1);
    ASSERT_EQ(members.count, 2);
    EXPECT_EQ(members.data[0], p);
    EXPECT_EQ(members.data[1], v);
    kx_RedimSDAH(&members, 0);
    kx_DestroyModel(m);
    kx_AccessDone();
}
