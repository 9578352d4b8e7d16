// IGES surfaces built from pieces: parametric spline surfaces (114)
// converted exactly to B-spline surfaces, planes bounded by a curve (108),
// bounded surfaces (143) and B-rep entities whose pointers or indices are
// wrong, reported and skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::IgesEnt;

class IgesBounded : public kxtest::KernelTest {
protected:
    int read(const std::vector<IgesEnt> &ents, const std::string &global = "1H,,1H;,,,,,,,,,2,2HMM;") {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        rep.callback = [](const tagKX_IGES_MESSAGE *m) {
            if (m->kind == IGESMSG_ENTITY)
                static_cast<std::vector<int> *>(m->user)->push_back(int(m->words[0]));
        };
        rep.user = &errors;
        opt.report = &rep;
        opt.layers[0] = 254;
        opt.layers[1] = 253;
        opt.layers[2] = 252;
        opt.layers[3] = 251;
        const std::string path = dir.write("in.igs", kxtest::igesFile(ents, global));
        return kx_ReadIges(path.c_str(), model, &opt);
    }
    std::vector<kx_OBJ> ofType(int type) {
        std::vector<kx_OBJ> out;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == type) out.push_back(o);
        return out;
    }
    // Area of a trimmed surface's triangulation and the largest distance of
    // its vertices from the plane z = z0.
    double trimArea(kx_OBJ t, double z0, double *off) {
        TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(t);
        EXPECT_NE(tr, nullptr);
        if (!tr) return 0;
        double area = 0;
        *off = 0;
        for (int i = 0; i + 7 < tr->vertices.count; i += 8)
            *off = std::max(*off, std::fabs(tr->vertices.data[i + 4] - z0));
        for (int k = 0; k + 2 < tr->triangles.count; k += 3) {
            const double *a = tr->vertices.data + 8 * (tr->triangles.data[k] - 1) + 2;
            const double *b = tr->vertices.data + 8 * (tr->triangles.data[k + 1] - 1) + 2;
            const double *c = tr->vertices.data + 8 * (tr->triangles.data[k + 2] - 1) + 2;
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            area += 0.5 * std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) +
                                    std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                                    std::pow(u[0] * v[1] - u[1] * v[0], 2));
        }
        return area;
    }
    kxtest::ScratchDir dir;
    tagKX_IGES_REPORT rep;
    std::vector<int> errors;
};

std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos) s += ".";
    return s;
}

// z = u^3 + u v^2 - 2 v^3 + 1 as bicubic patches over the breakpoints:
// each patch's coefficients of s^k t^l with s = u - U, t = v - V.
TEST_F(IgesBounded, SplineSurfacePatchesBecomeAnExactBSplineSurface) {
    const std::vector<double> tu = {0, 1, 3}, tv = {-1, 2};
    double c[4][4] = {}; // c[a][b] of u^a v^b
    c[3][0] = 1, c[1][2] = 1, c[0][3] = -2, c[0][0] = 1;
    const std::string p = kxtest::cubicSplineSurface114(tu, tv, c);
    ASSERT_EQ(read({{114, p}}), 0);
    const auto s = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
    ASSERT_EQ(s.size(), 1u) << (errors.empty() ? 0 : errors[0]);
    for (double a : {0.0, 0.2, 1.0 / 3, 0.5, 0.9, 1.0})
        for (double b : {0.0, 0.3, 0.7, 1.0}) {
            const double uv[2] = {a, b}, u = 3 * a, v = -1 + 3 * b;
            double q[3];
            ASSERT_EQ(kx_SurfacePt(s[0], uv, q), 1);
            EXPECT_NEAR(q[0], u, 1e-12);
            EXPECT_NEAR(q[1], v, 1e-12);
            EXPECT_NEAR(q[2], u * u * u + u * v * v - 2 * v * v * v + 1, 1e-11);
        }
    // Decreasing breakpoints, and a patch count the entity does not hold.
    errors.clear();
    ASSERT_EQ(read({{114, "114,3,1,1,1,1.,0.,0.,1.;"}, {114, "114,3,1,400000,1,0.,1.,0.,1.;"}}), 0);
    EXPECT_EQ(errors, (std::vector<int>{KX_ERR_IGES_SPLINE_BREAK_POINTS, KX_ERR_IGES_UNEXPECTED_END}));
}

// A circle of radius 2 about (1, 1) at z = 3 bounds a plane: inside for
// form 1; a hole in the plane patch (6r by 6r) for form -1.
TEST_F(IgesBounded, PlaneBoundedByACircleKeepsItsInsideOrItsHole) {
    const double r = 2, pi = std::acos(-1.0);
    for (int form : {1, -1}) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        ASSERT_EQ(read({{108, "108,0.,0.,1.,3.,3,0.,0.,0.,0.;", "00000000", form},
                        {100, "100,3.,1.,1.,3.,1.,3.,1.;", "00010000"}}),
                  0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        const auto trims = ofType(KX_TYPE_TRIMSURF);
        ASSERT_EQ(trims.size(), 1u);
        double off = 0;
        const double area = trimArea(trims[0], 3, &off);
        EXPECT_LT(off, 1e-12);
        // The triangulation's chords cut the circle short by a few per cent.
        const double expect = form == 1 ? pi * r * r : 36 * r * r - pi * r * r;
        EXPECT_NEAR(area, expect, 0.05 * pi * r * r) << form;
        // The circle is kept out of sight with the patch, as the support of
        // the trim.
        const auto arcs = ofType(KX_TYPE_ARC);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(kx_GetObjectLayer(arcs[0]), 253);
    }
}

// The planes y = 3 and x = 3 (a normal along one axis other than z)
// bounded by a circle of radius 2 turned into them: the arc at height 3
// taken through (x, z, -y), or through (z, x, y).
TEST_F(IgesBounded, PlanesAlongTheOtherAxesBoundedByATurnedCircle) {
    struct Case {
        const char *plane, *matrix;
        int across;       // the coordinate fixed at 3
        int inPlane[2];   // the other two
        double centre[2]; // the circle's centre in them
    } cases[] = {
        {"108,0.,1.,0.,3.,3,0.,0.,0.,0.;", "124,1.,0.,0.,0.,0.,0.,1.,0.,0.,-1.,0.,0.;", 1, {0, 2}, {1, -1}},
        {"108,1.,0.,0.,3.,3,0.,0.,0.,0.;", "124,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.,0.;", 0, {1, 2}, {1, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plane);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        IgesEnt arc{100, "100,3.,1.,1.,3.,1.,3.,1.;", "00010000"};
        arc.matrix = 5;
        ASSERT_EQ(read({{108, c.plane, "00000000", 1}, arc, {124, c.matrix, "00010000"}}), 0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        const auto trims = ofType(KX_TYPE_TRIMSURF);
        ASSERT_EQ(trims.size(), 1u);
        TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(trims[0]);
        ASSERT_NE(tr, nullptr);
        for (int i = 0; i + 7 < tr->vertices.count; i += 8) {
            const double *p = tr->vertices.data + i + 2;
            EXPECT_NEAR(p[c.across], 3, 1e-9);
            EXPECT_LE(std::hypot(p[c.inPlane[0]] - c.centre[0], p[c.inPlane[1]] - c.centre[1]), 2 + 1e-9);
        }
        double off = 0;
        EXPECT_NEAR(trimArea(trims[0], 0, &off), 4 * std::acos(-1.0), 0.05 * 4 * std::acos(-1.0));
    }
}

// The plane x = 2 bounded by a circle of radius 2 turned into it, its C
// written as 0 or as rounding (1e-17, far below the file's resolution),
// from a file in metres and its twin in millimetres: the same trimmed
// plane, on x = 2 m, of area 4 pi.
TEST_F(IgesBounded, PlaneWithANoisyCoefficientLiesAlongItsAxis) {
    kx_SetModelUnits(model, 2); // metres
    for (double f : {1.0, 1000.0})
        for (const char *C : {"0.", "1.E-17"}) {
            SCOPED_TRACE(std::string(C) + (f > 1 ? " mm" : " m"));
            kx_DestroyModel(model);
            model = kx_CreateModel("Vesmar", nullptr);
            kx_SetModelUnits(model, 2);
            errors.clear();
            auto r = [&](double v) { return kxtest::igesReal(v * f); };
            IgesEnt arc{100,
                        "100," + r(2) + "," + r(1) + "," + r(1) + "," + r(3) + "," + r(1) + "," + r(3) + "," +
                            r(1) + ";",
                        "00010000"};
            arc.matrix = 5;
            const std::string global = std::string(",,,,,,32,38,6,308,15,,1.,") +
                                       (f > 1 ? "2,2HMM" : "6,1HM") + ",1,0.,," + r(1e-6) + "," + r(1000) +
                                       ",,,10,0,;";
            ASSERT_EQ(
                read({{108, "108,1.,0.," + std::string(C) + "," + r(2) + ",3,0.,0.,0.,0.;", "00000000", 1},
                      arc,
                      {124, "124,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.,0.;", "00010000"}},
                     global),
                0);
            EXPECT_TRUE(errors.empty()) << errors[0];
            const auto trims = ofType(KX_TYPE_TRIMSURF);
            ASSERT_EQ(trims.size(), 1u);
            TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(trims[0]);
            ASSERT_NE(tr, nullptr);
            for (int i = 0; i + 7 < tr->vertices.count; i += 8)
                EXPECT_NEAR(tr->vertices.data[i + 2], 2, 1e-9);
            double off = 0;
            EXPECT_NEAR(trimArea(trims[0], 0, &off), 4 * std::acos(-1.0), 0.05 * 4 * std::acos(-1.0));
            // Along the axis the projection is the system's plane x = 0.
            EXPECT_EQ(ofType(KX_TYPE_PLANE2).size(), 0u);
        }
}

// An oblique plane x + 2y + 2z = 6 (unit normal n = (1, 2, 2) / 3, at
// distance 2 from the origin) bounded by a circle of radius 2 turned into
// it by a matrix of columns e1 = (2, -1, 0) / sqrt 5, e2 = n x e1 and n:
// the trimmed plane lies on the plane, inside the circle about
// R (1, 1, 2), with the circle's area, from a file in metres and its twin
// in millimetres. Every other plane fixture has its normal on an axis.
TEST_F(IgesBounded, ObliquePlaneBoundedByATurnedCircle) {
    const double s5 = std::sqrt(5.0);
    const double e1[3] = {2 / s5, -1 / s5, 0}, e2[3] = {2 / (3 * s5), 4 / (3 * s5), -5 / (3 * s5)},
                 n[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    double centre[3];
    for (int c = 0; c < 3; ++c)
        centre[c] = e1[c] + e2[c] + 2 * n[c];
    for (double f : {1.0, 1000.0}) {
        for (int form : {1, -1}) {
            SCOPED_TRACE(std::string(f > 1 ? "mm" : "m") + " form " + std::to_string(form));
            kx_DestroyModel(model);
            model = kx_CreateModel("Vesmar", nullptr);
            kx_SetModelUnits(model, 2);
            errors.clear();
            auto r = [&](double v) { return kxtest::igesReal(v * f); };
            IgesEnt arc{100, "100," + r(2) + "," + r(1) + "," + r(1) + "," + r(3) + "," + r(1) + "," + r(3) + "," + r(1) + ";",
                        "00010000"};
            arc.matrix = 5;
            std::string m = "124";
            for (int row = 0; row < 3; ++row)
                m += "," + num(e1[row]) + "," + num(e2[row]) + "," + num(n[row]) + ",0.";
            m += ";";
            const std::string global = std::string(",,,,,,32,38,6,308,15,,1.,") + (f > 1 ? "2,2HMM" : "6,1HM") +
                                       ",1,0.,," + r(1e-6) + "," + r(1000) + ",,,10,0,;";
            ASSERT_EQ(read({{108, "108,1.,2.,2.," + r(6) + ",3,0.,0.,0.,0.;", "00000000", form}, arc,
                            {124, m, "00010000"}},
                           global),
                      0);
            EXPECT_TRUE(errors.empty()) << errors[0];
            const auto trims = ofType(KX_TYPE_TRIMSURF);
            ASSERT_EQ(trims.size(), 1u);
            TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(trims[0]);
            ASSERT_NE(tr, nullptr);
            double reach = 0;
            for (int i = 0; i + 7 < tr->vertices.count; i += 8) {
                const double *p = tr->vertices.data + i + 2;
                EXPECT_NEAR(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 2, 1e-9);
                const double d = std::sqrt(std::pow(p[0] - centre[0], 2) + std::pow(p[1] - centre[1], 2) +
                                           std::pow(p[2] - centre[2], 2));
                if (form == 1) EXPECT_LE(d, 2 + 1e-9);
                reach = std::max(reach, d);
            }
            double off = 0;
            const double area = trimArea(trims[0], 0, &off), circle = 4 * std::acos(-1.0);
            if (form == 1) {
                EXPECT_NEAR(area, circle, 0.05 * circle);
            } else {
                // The hole in a patch reaching well beyond the circle.
                EXPECT_GT(reach, 4.0);
                EXPECT_GT(area, 4 * circle);
            }
        }
    }
}

// A plane z = 1 bounded by each kind of curve entity: a Copious Data
// polyline (forms 11, 12, 63), a conic (an ellipse), a parametric spline
// (the square's four sides) and an offset curve (a circle of radius 1
// offset inwards by 0.5); the trimmed plane has the area the curve bounds.
TEST_F(IgesBounded, PlaneBoundedByEveryKindOfCurve) {
    const double pi = std::acos(-1.0);
    struct Case {
        const char *what;
        std::vector<IgesEnt> curve; // its entities, the bounding one first
        double area;
    } cases[] = {
        {"polyline 12", {{106, "106,2,5,0.,0.,1.,2.,0.,1.,2.,2.,1.,0.,2.,1.,0.,0.,1.;", "00010000", 12}}, 4},
        {"polyline 11", {{106, "106,1,5,1.,0.,0.,2.,0.,2.,2.,0.,2.,0.,0.;", "00010000", 11}}, 4},
        {"closed polyline 63", {{106, "106,1,5,1.,0.,0.,3.,0.,3.,1.,0.,1.,0.,0.;", "00010000", 63}}, 3},
        {"ellipse", {{104, "104,1.,0.,4.,0.,0.,-4.,1.,2.,0.,2.,0.;", "00010000", 1}}, 2 * pi},
        {"parametric spline",
         {{112,
           "112,1,0,3,4,0.,1.,2.,3.,4.,"
           "0.,2.,0.,0.,0.,0.,0.,0.,1.,0.,0.,0.,"
           "2.,0.,0.,0.,0.,2.,0.,0.,1.,0.,0.,0.,"
           "2.,-2.,0.,0.,2.,0.,0.,0.,1.,0.,0.,0.,"
           "0.,0.,0.,0.,2.,-2.,0.,0.,1.,0.,0.,0.,"
           "0.,0.,0.,0.,0.,-2.,0.,0.,1.,0.,0.,0.;",
           "00010000"}},
         4},
        {"offset circle",
         {{130, "130,5,1,0,0,0,0.5,0.,0.,0.,0.,0.,1.,0.,6.283185307179586;", "00010000"},
          {100, "100,1.,1.,1.,2.,1.,2.,1.;", "00010000"}},
         pi / 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        std::vector<IgesEnt> ents = {{108, "108,0.,0.,1.,1.,3,0.,0.,0.,0.;", "00000000", 1}};
        ents.insert(ents.end(), c.curve.begin(), c.curve.end());
        // A fine resolution: the triangles of the trim are not held to 0.1.
        ASSERT_EQ(read(ents, ",,,,,,32,38,6,308,15,,1.,6,1HM,1,0.,,1.E-6,1000.,,,10,0,;"), 0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        const auto trims = ofType(KX_TYPE_TRIMSURF);
        ASSERT_EQ(trims.size(), 1u);
        double off = 0;
        EXPECT_NEAR(trimArea(trims[0], 1, &off), c.area, 0.03 * c.area);
        EXPECT_LT(off, 1e-12);
    }
    // A Copious Data of points bounds nothing.
    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    errors.clear();
    ASSERT_EQ(read({{108, "108,0.,0.,1.,1.,3,0.,0.,0.,0.;", "00000000", 1},
                    {106, "106,2,3,0.,0.,1.,2.,0.,1.,2.,2.,1.;", "00010000", 2}}),
              0);
    EXPECT_EQ(errors, std::vector<int>{KX_ERR_IGES_PLANE_108_BAD_CURVE});
}

// A square 2 by 2 at z = 1 (a closed polyline of degree 1) bounds a plane.
// The patch is the translation surface of two lines; the trim is the
// square projected along the plane's normal (the system's plane z = 0 for
// a unit normal on the axis, a plane of two points for any other), so it
// follows the square when a corner of it moves.
TEST_F(IgesBounded, PlaneBoundedByACurveFollowsTheCurve) {
    const char *square = "126,4,1,1,1,1,0,0.,0.,1.,2.,3.,4.,4.,1.,1.,1.,1.,1.,"
                         "0.,0.,1.,2.,0.,1.,2.,2.,1.,0.,2.,1.,0.,0.,1.,0.,4.,0.,0.,1.;";
    struct Case {
        const char *plane;
        bool systemPlane;
    } cases[] = {{"108,0.,0.,1.,1.,3,0.,0.,0.,0.;", true}, {"108,0.,0.,2.,2.,3,0.,0.,0.,0.;", false}};
    for (const Case &c : cases) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        ASSERT_EQ(read({{108, c.plane, "00000000", 1}, {126, square, "00010000"}}), 0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        const auto trims = ofType(KX_TYPE_TRIMSURF);
        ASSERT_EQ(trims.size(), 1u) << c.plane;
        kx_OBJ patch = kx_GetTrimSurfBaseSurf(trims[0]);
        ASSERT_EQ(kx_GetObjectType(patch), KX_TYPE_TRANSURF) << c.plane;
        for (int i = 0; i < 2; ++i) {
            kx_OBJ side = nullptr;
            ASSERT_EQ(kx_GetObjectSup(patch, i, &side), 0);
            EXPECT_EQ(kx_GetObjectType(side), KX_TYPE_LINE);
        }
        const auto snakes = ofType(KX_TYPE_PROJSNAKE);
        ASSERT_EQ(snakes.size(), 1u) << c.plane;
        kx_OBJ curve = nullptr, along = nullptr;
        // Its supports: the relabel, the curve, the patch, the plane.
        ASSERT_EQ(kx_GetObjectSup(snakes[0], 1, &curve), 0);
        ASSERT_EQ(kx_GetObjectSup(snakes[0], 3, &along), 0);
        EXPECT_EQ(kx_GetObjectType(curve), KX_TYPE_NURBCURVE);
        EXPECT_EQ(along == kx_PLANEZ0OBJECT, c.systemPlane) << c.plane;
        EXPECT_EQ(ofType(KX_TYPE_PLANE2).size(), c.systemPlane ? 0u : 1u) << c.plane;
        double off = 0;
        EXPECT_NEAR(trimArea(trims[0], 1, &off), 4, 1e-9) << c.plane;
        EXPECT_LT(off, 1e-12);
        // The corner (2, 2) moved to (2, 3): the trim becomes the
        // quadrilateral (0, 0) (2, 0) (2, 3) (0, 2), of area 5.
        kx_OBJ corner = nullptr;
        for (kx_OBJ p : ofType(KX_TYPE_ABSPOINT)) {
            double x = 0, y = 0, z = 0;
            kx_GetObjectReal(p, 0, &x), kx_GetObjectReal(p, 1, &y), kx_GetObjectReal(p, 2, &z);
            if (x == 2 && y == 2 && z == 1) corner = p;
        }
        ASSERT_NE(corner, nullptr);
        ASSERT_EQ(kx_SetObjectReal(corner, 1, 3.0), 0);
        kx_InvalidateObjectAndDependencies(corner);
        EXPECT_NEAR(trimArea(trims[0], 1, &off), 5, 1e-9) << c.plane;
    }
}

// A bounded surface on a B-spline plane patch 0..4 x 0..2 (knots in the
// file's own range), trimmed to the triangle (0,0) (4,0) (4,2) by
// parameter-space lines.
TEST_F(IgesBounded, BoundedSurfaceTrimsItsBaseByParameterCurves) {
    const std::vector<IgesEnt> ents = {
        {143, "143,1,3,1,5;"},
        {128,
         "128,1,1,1,1,1,0,1,0,0,0.,0.,4.,4.,0.,0.,2.,2.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,2.,0.,4.,2.,0.,"
         "0.,4.,0.,2.;",
         "00010000"},
        {141, "141,1,1,3,1,7,1,1,9;", "00010000"},
        {110, "110,0.,0.,0.,4.,2.,0.;", "00010000"}, // the model-space curve
        {102, "102,3,11,13,15;", "00010500"},
        {110, "110,0.,0.,0.,4.,0.,0.;", "00010500"},
        {110, "110,4.,0.,0.,4.,2.,0.;", "00010500"},
        {110, "110,4.,2.,0.,0.,0.,0.;", "00010500"},
    };
    ASSERT_EQ(read(ents), 0);
    EXPECT_TRUE(errors.empty()) << errors[0];
    const auto trims = ofType(KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    double off = 0;
    EXPECT_NEAR(trimArea(trims[0], 0, &off), 4.0, 1e-9);
    EXPECT_LT(off, 1e-12);
}

// A boundary whose composite lists its pieces against the loop after the
// first (the first's end meets neither end of the second) is put in
// joining order: the same triangle, area 4, with nothing reported.
TEST_F(IgesBounded, BoundaryPiecesListedAgainstTheLoopAreTurnedRound) {
    const std::vector<IgesEnt> ents = {
        {143, "143,1,3,1,5;"},
        {128,
         "128,1,1,1,1,1,0,1,0,0,0.,0.,4.,4.,0.,0.,2.,2.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,2.,0.,4.,2.,0.,"
         "0.,4.,0.,2.;",
         "00010000"},
        {141, "141,1,1,3,1,7,1,1,9;", "00010000"},
        {110, "110,0.,0.,0.,4.,2.,0.;", "00010000"},
        {102, "102,3,11,15,13;", "00010500"},
        {110, "110,0.,0.,0.,4.,0.,0.;", "00010500"},
        {110, "110,4.,0.,0.,4.,2.,0.;", "00010500"},
        {110, "110,4.,2.,0.,0.,0.,0.;", "00010500"},
    };
    ASSERT_EQ(read(ents), 0);
    EXPECT_TRUE(errors.empty()) << errors[0];
    const auto trims = ofType(KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_EQ(kx_GetObjectError(trims[0]), 0);
    double off = 0;
    EXPECT_NEAR(trimArea(trims[0], 0, &off), 4.0, 1e-9);
    EXPECT_LT(off, 1e-12);
}

// A bounded surface on every base a boundary may bound, with its boundary
// given in the base's parameters (TYPE 1) and in model space (TYPE 0):
// the region x 1..3, y 0.5..1.5 of flat bases 4 x 2 (area 2), and a
// quarter of a cylinder of radius 1 between heights 0.5 and 1.5 (area
// pi / 2). One "Bs" trimmed surface on the entity's level, its base (named
// by its own builder) on the layer of trimmed surfaces' bases.
TEST_F(IgesBounded, BoundedSurfaceOnEveryBaseWithEitherBoundaryType) {
    const std::string flat128 =
        "128,1,1,1,1,0,0,1,0,0,0.,0.,4.,4.,0.,0.,2.,2.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,"
        "2.,0.,4.,2.,0.,0.,4.,0.,2.;";
    // One bicubic patch x = s, y = t (coefficients B of x and E of y), and
    // the zero patches the format lists after it.
    std::string spline = "114,3,2,1,1,0.,4.,0.,2.";
    for (int k = 0; k < 4 * 48; ++k)
        spline += (k == 1 || k == 16 + 4) ? ",1." : ",0.";
    spline += ";";
    auto line = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return "110," + num(x0) + "," + num(y0) + "," + num(z0) + "," + num(x1) + "," + num(y1) + "," +
               num(z1) + ";";
    };
    const std::string dep = "00010000", uvDep = "00010500";
    struct Base {
        const char *what;
        std::string params; // "@" is the pointer to the first child
        std::vector<IgesEnt> children;
        double u0, v0, u1, v1; // the parameter-space rectangle
        const char *prefix;    // the base's name
        bool flat;             // z = 0 (z = 1 for the offset); else the cylinder
        double z;
        double tol = 1e-9; // of the base's own evaluation
    };
    const double quarter = M_PI / 2;
    const std::vector<Base> bases = {
        {"128", flat128, {}, 1, 0.5, 3, 1.5, "Ns_", true, 0},
        {"114", spline, {}, 1, 0.5, 3, 1.5, "Ns_", true, 0},
        {"118",
         "118,@0,@1,0,0;",
         {{110, line(0, 0, 0, 4, 0, 0), dep}, {110, line(0, 2, 0, 4, 2, 0), dep}},
         0.25,
         0.25,
         0.75,
         0.75,
         "Ds_",
         true,
         0},
        {"122",
         "122,@0,0.,2.,0.;",
         {{110, line(0, 0, 0, 4, 0, 0), dep}},
         0.25,
         0.25,
         0.75,
         0.75,
         "Tr_",
         true,
         0},
        {"140", "140,0.,0.,1.,1.,@0;", {{128, flat128, dep}}, 1, 0.5, 3, 1.5, "Os_", true, 1, 1e-7},
        {"120",
         "120,@0,@1,0.,6.283185307179586;",
         {{110, line(0, 0, 0, 0, 0, 1), dep}, {110, line(1, 0, 0, 1, 0, 2), dep}},
         0.25,
         0,
         0.75,
         quarter,
         "Rs_",
         false,
         0,
         1e-5},
        {"108", "108,0.,0.,1.,0.,0,0.,0.,0.,0.;", {}, 0, 0, 0, 0, "Bp_", true, 0},
    };
    for (const Base &b : bases) {
        for (int type : {1, 0}) {
            if (type == 1 && std::string(b.what) == "108") continue; // a plane has no parameters
            const std::string what = std::string(b.what) + " TYPE " + std::to_string(type);
            // 143, the base and its children, the 141, then its curves.
            std::vector<IgesEnt> ents;
            ents.push_back({143, ""});
            std::string baseParams = b.params;
            const int first = 5;
            for (size_t k = 0; k < b.children.size(); ++k) {
                const std::string at = "@" + std::to_string(k);
                baseParams.replace(baseParams.find(at), at.size(), std::to_string(first + 2 * int(k)));
            }
            ents.push_back({std::stoi(b.params.substr(0, 3)), baseParams, dep});
            ents.insert(ents.end(), b.children.begin(), b.children.end());
            const int bd = 2 * int(ents.size()) + 1;
            ents[0].params = "143," + std::to_string(type) + ",3,1," + std::to_string(bd) + ";";
            ents.push_back({141, ""});
            const int crv = bd + 2;
            if (type == 1) {
                // A model-space curve the boundary names, then the composite
                // of four parameter-space lines.
                ents.back().params =
                    "141,1,1,3,1," + std::to_string(crv) + ",1,1," + std::to_string(crv + 2) + ";";
                ents.push_back({110, line(0, 0, 0, 1, 0, 0), dep});
                ents.push_back({102,
                                "102,4," + std::to_string(crv + 4) + "," + std::to_string(crv + 6) + "," +
                                    std::to_string(crv + 8) + "," + std::to_string(crv + 10) + ";",
                                uvDep});
                const double c[4][2] = {{b.u0, b.v0}, {b.u1, b.v0}, {b.u1, b.v1}, {b.u0, b.v1}};
                for (int k = 0; k < 4; ++k)
                    ents.push_back(
                        {110, line(c[k][0], c[k][1], 0, c[(k + 1) % 4][0], c[(k + 1) % 4][1], 0), uvDep});
            } else {
                ents.back().params = "141,0,0,3,1," + std::to_string(crv) + ",1,0;";
                ents.push_back({102,
                                "102,4," + std::to_string(crv + 2) + "," + std::to_string(crv + 4) + "," +
                                    std::to_string(crv + 6) + "," + std::to_string(crv + 8) + ";",
                                dep});
                if (b.flat) {
                    const double c[4][2] = {{1, 0.5}, {3, 0.5}, {3, 1.5}, {1, 1.5}};
                    for (int k = 0; k < 4; ++k)
                        ents.push_back(
                            {110, line(c[k][0], c[k][1], 0, c[(k + 1) % 4][0], c[(k + 1) % 4][1], 0), dep});
                } else {
                    // On the cylinder: the quarter arc at height 0.5 from x to
                    // y, up, back along the arc at 1.5 (a counter-clockwise
                    // arc turned over by a matrix), and down.
                    const int matrix = crv + 10;
                    ents.push_back({100, "100,0.5,0.,0.,1.,0.,0.,1.;", dep});
                    ents.push_back({110, line(0, 1, 0.5, 0, 1, 1.5), dep});
                    ents.push_back({100, "100,-1.5,0.,0.,0.,-1.,1.,0.;", dep, 0, matrix});
                    ents.push_back({110, line(1, 0, 1.5, 1, 0, 0.5), dep});
                    ents.push_back({124, "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,-1.,0.;", dep});
                }
            }
            kx_DestroyModel(model);
            model = kx_CreateModel("Vesmar", nullptr);
            errors.clear();
            ASSERT_EQ(read(ents), 0) << what;
            EXPECT_TRUE(errors.empty()) << what << ": error " << (errors.empty() ? 0 : errors[0]);
            const auto trims = ofType(KX_TYPE_TRIMSURF);
            ASSERT_EQ(trims.size(), 1u) << what;
            kx_OBJ t = trims[0];
            EXPECT_EQ(std::string(kx_GetObjectName(t)).rfind("Bs_", 0), 0u)
                << what << " " << kx_GetObjectName(t);
            EXPECT_EQ(kx_GetObjectLayer(t), 0) << what;
            EXPECT_EQ(kx_GetObjectError(t), 0) << what;
            kx_OBJ base = kx_GetTrimSurfBaseSurf(t);
            ASSERT_NE(base, nullptr) << what;
            EXPECT_EQ(std::string(kx_GetObjectName(base)).rfind(b.prefix, 0), 0u)
                << what << " " << kx_GetObjectName(base);
            EXPECT_EQ(kx_GetObjectLayer(base), 254) << what;
            TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(t);
            ASSERT_NE(tr, nullptr) << what;
            double area = 0, off = 0;
            for (int i = 0; i + 7 < tr->vertices.count; i += 8) {
                const double *v = tr->vertices.data + i + 2;
                off = std::max(off, b.flat ? std::fabs(v[2] - b.z) : std::fabs(std::hypot(v[0], v[1]) - 1));
                if (b.flat) {
                    // Inside the region's box.
                    EXPECT_GT(v[0], 1 - b.tol) << what;
                    EXPECT_LT(v[0], 3 + b.tol) << what;
                    EXPECT_GT(v[1], 0.5 - b.tol) << what;
                    EXPECT_LT(v[1], 1.5 + b.tol) << what;
                } else {
                    EXPECT_GT(v[2], 0.5 - b.tol) << what;
                    EXPECT_LT(v[2], 1.5 + b.tol) << what;
                }
            }
            for (int k = 0; k + 2 < tr->triangles.count; k += 3) {
                const double *a = tr->vertices.data + 8 * (tr->triangles.data[k] - 1) + 2;
                const double *p = tr->vertices.data + 8 * (tr->triangles.data[k + 1] - 1) + 2;
                const double *c = tr->vertices.data + 8 * (tr->triangles.data[k + 2] - 1) + 2;
                const double u[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
                const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                area += 0.5 * std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) +
                                        std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                                        std::pow(u[0] * v[1] - u[1] * v[0], 2));
            }
            EXPECT_LT(off, b.tol) << what;
            if (b.flat)
                EXPECT_NEAR(area, 2.0, 10 * b.tol) << what;
            else // the triangles' chords lie inside the cylinder
                EXPECT_NEAR(area, quarter, 2e-3 * quarter) << what;
        }
    }
}

// A bounded surface with model-space boundaries (TYPE 0) on a surface of
// revolution, a ruled surface and a tabulated cylinder that span a quarter
// or a half turn of the cylinder of radius 1 about z: the strip of the
// first quarter between heights 0.5 and 1.5 (area pi / 2) is one valid
// trimmed surface, as on the full turn.
TEST_F(IgesBounded, ModelSpaceBoundaryOnPartTurnsMakesAValidTrimmedSurface) {
    const std::string dep = "00010000";
    for (double lo : {0.5, 0.0})
        for (double turn : {M_PI / 2, M_PI}) {
            const double hi = 2 - lo;
            const std::string end = num(std::cos(turn)) + "," + num(std::sin(turn));
            const struct {
                const char *what;
                std::string params; // "@k": pointer to child k
                std::vector<IgesEnt> children;
            } bases[] = {
                {"120",
                 "120,@0,@1,0.," + num(turn) + ";",
                 {{110, "110,0.,0.,0.,0.,0.,1.;", dep}, {110, "110,1.,0.,0.,1.,0.,2.;", dep}}},
                {"120 down",
                 "120,@0,@1,0.," + num(turn) + ";",
                 {{110, "110,0.,0.,1.,0.,0.,0.;", dep}, {110, "110,1.,0.,2.,1.,0.,0.;", dep}}},
                {"118",
                 "118,@0,@1,0,0;",
                 {{100, "100,0.,0.,0.,1.,0.," + end + ";", dep},
                  {100, "100,2.,0.,0.,1.,0.," + end + ";", dep}}},
                {"122", "122,@0,1.,0.,2.;", {{100, "100,0.,0.,0.,1.,0.," + end + ";", dep}}},
            };
            for (const auto &b : bases) {
                const std::string what =
                    std::string(b.what) + (turn < 2 ? " quarter" : " half") + " from " + num(lo);
                std::vector<IgesEnt> ents;
                ents.push_back({143, ""});
                std::string params = b.params;
                for (size_t k = 0; k < b.children.size(); ++k) {
                    const std::string at = "@" + std::to_string(k);
                    params.replace(params.find(at), at.size(), std::to_string(5 + 2 * int(k)));
                }
                ents.push_back({std::stoi(b.params.substr(0, 3)), params, dep});
                ents.insert(ents.end(), b.children.begin(), b.children.end());
                const int bd = 2 * int(ents.size()) + 1, crv = bd + 2;
                ents[0].params = "143,0,3,1," + std::to_string(bd) + ";";
                ents.push_back({141, "141,0,0,3,1," + std::to_string(crv) + ",1,0;", dep});
                ents.push_back({102,
                                "102,4," + std::to_string(crv + 2) + "," + std::to_string(crv + 4) + "," +
                                    std::to_string(crv + 6) + "," + std::to_string(crv + 8) + ";",
                                dep});
                // The quarter arc at height 0.5, up, back along the arc at 1.5
                // (a counter-clockwise arc turned over by a matrix), and down.
                ents.push_back({100, "100," + num(lo) + ",0.,0.,1.,0.,0.,1.;", dep});
                ents.push_back({110, "110,0.,1.," + num(lo) + ",0.,1.," + num(hi) + ";", dep});
                ents.push_back({100, "100," + num(-hi) + ",0.,0.,0.,-1.,1.,0.;", dep, 0, crv + 10});
                ents.push_back({110, "110,1.,0.," + num(hi) + ",1.,0.," + num(lo) + ";", dep});
                ents.push_back({124, "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,-1.,0.;", dep});
                kx_DestroyModel(model);
                model = kx_CreateModel("Vesmar", nullptr);
                errors.clear();
                ASSERT_EQ(read(ents), 0) << what;
                EXPECT_TRUE(errors.empty()) << what << ": error " << (errors.empty() ? 0 : errors[0]);
                const auto trims = ofType(KX_TYPE_TRIMSURF);
                ASSERT_EQ(trims.size(), 1u) << what;
                EXPECT_EQ(kx_GetObjectError(trims[0]), 0) << what;
                EXPECT_NEAR(kxtest::trimmedArea(trims[0]), M_PI / 2 * (hi - lo), 2e-3 * M_PI / 2 * (hi - lo))
                    << what;
            }
        }
}

// A trimmed surface that comes out in error (its loop crosses itself) is
// kept, on its entity's level, and its error is reported.
TEST_F(IgesBounded, TrimmedSurfaceInErrorIsReported) {
    const std::vector<IgesEnt> ents = {
        {143, "143,1,3,1,5;"},
        {128,
         "128,1,1,1,1,0,0,1,0,0,0.,0.,4.,4.,0.,0.,2.,2.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,2.,0.,4.,2.,0.,"
         "0.,4.,0.,2.;",
         "00010000"},
        {141, "141,1,1,3,1,7,1,1,9;", "00010000"},
        {110, "110,0.,0.,0.,4.,2.,0.;", "00010000"},
        {102, "102,4,11,13,15,17;", "00010500"},
        {110, "110,1.,0.5,0.,3.,1.5,0.;", "00010500"},
        {110, "110,3.,1.5,0.,3.,0.5,0.;", "00010500"},
        {110, "110,3.,0.5,0.,1.,1.5,0.;", "00010500"},
        {110, "110,1.,1.5,0.,1.,0.5,0.;", "00010500"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto trims = ofType(KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    const int err = kx_GetObjectError(trims[0]);
    ASSERT_NE(err, 0);
    EXPECT_NE(std::find(errors.begin(), errors.end(), err), errors.end()) << err;
    EXPECT_EQ(kx_GetObjectLayer(trims[0]), 0);
}

// A Boundary whose curve is a Point: as its model-space curve (TYPE 0) it
// is 492, as a parameter-space curve (TYPE 1) 493, and no trimmed surface
// is made of it.
TEST_F(IgesBounded, BoundaryNamingAPointIsRefused) {
    const std::string flat128 =
        "128,1,1,1,1,0,0,1,0,0,0.,0.,4.,4.,0.,0.,2.,2.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,"
        "2.,0.,4.,2.,0.,0.,4.,0.,2.;";
    const struct {
        int type;
        std::vector<IgesEnt> ents;
        int code;
    } cases[] = {
        {0,
         {{143, "143,0,3,1,5;"},
          {128, flat128, "00010000"},
          {141, "141,0,0,3,1,7,1,0;", "00010000"},
          {116, "116,1.,1.,0.;", "00010000"}},
         KX_ERR_IGES_BOUNDARY_141_BAD_MODEL_CURVE},
        {1,
         {{143, "143,1,3,1,5;"},
          {128, flat128, "00010000"},
          {141, "141,1,1,3,1,7,1,1,9;", "00010000"},
          {110, "110,0.,0.,0.,4.,2.,0.;", "00010000"},
          {116, "116,1.,1.,0.;", "00010500"}},
         KX_ERR_IGES_BOUNDARY_141_BAD_PARAMETRIC_CURVE},
    };
    for (const auto &c : cases) {
        errors.clear();
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(c.ents), 0) << c.type;
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.code), errors.end()) << "TYPE " << c.type;
        EXPECT_TRUE(ofType(KX_TYPE_TRIMSURF).empty()) << c.type;
    }
}

// B-rep entities whose pointers, counts and indices are wrong: each is
// reported, nothing crashes, and the import goes on.
TEST_F(IgesBounded, BadBRepEntitiesAreReportedAndSkipped) {
    // 186 -> 514 -> 510 on a 190 plane (116 point, 123 normal) with one
    // loop of a three-edge triangle; the loop's first tuple is changed per
    // case.
    const std::string edges = "504,3,17,19,1,19,2,21,19,2,19,3,23,19,3,19,1;";
    auto file = [](const std::string &loop, const std::string &shell, const std::string &edgeList) {
        return std::vector<IgesEnt>{
            {186, "186,3,1,0;"},
            {514, shell, "00010000", 1},
            {510, "510,7,1,1,13;", "00010000", 1},
            {190, "190,9,11;", "00010000"},
            {116, "116,0.,0.,0.;", "00010000"},
            {123, "123,0.,0.,1.;", "00010200"},
            {508, loop, "00010000", 1},
            {504, edgeList, "00010000", 1},
            {110, "110,0.,0.,0.,4.,0.,0.;", "00010000"},
            {502, "502,3,0.,0.,0.,4.,0.,0.,0.,3.,0.;", "00010000", 1},
            {110, "110,4.,0.,0.,0.,3.,0.;", "00010000"},
            {110, "110,0.,3.,0.,0.,0.,0.;", "00010000"},
        };
    };
    const std::string good = "508,3,0,15,1,1,0,0,15,2,1,0,0,15,3,1,0;";
    struct Case {
        std::string loop, shell;
        int code; // 0: a solid of one face (an open shell) is made
        std::string edgeList = "";
    } cases[] = {
        {good, "514,1,5,1;", 0},
        {"508,3,0,15,4,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", KX_ERR_IGES_EDGE_LIST_504_INDEX},
        {"508,3,0,17,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", KX_ERR_IGES_LOOP_508_BAD_EDGE_LIST},
        {"508,3,2,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", KX_ERR_IGES_LOOP_508_TUPLE_TYPE},
        // A vertex tuple (type 1) bounds nothing; it must name a vertex list.
        {"508,4,1,19,1,1,0,0,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", 0},
        {"508,4,1,15,1,1,0,0,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;",
         KX_ERR_IGES_LOOP_508_BAD_VERTEX_LIST},
        {"508,3,0,15,1,1,9999999,0,15,2,1,0;", "514,1,5,1;", KX_ERR_IGES_UNEXPECTED_END},
        {good, "514,1,7,1;", KX_ERR_IGES_SHELL_514_BAD_FACE},
        {good, "514,2,5,1;", KX_ERR_IGES_BAD_INTEGER},
        {good, "514,1,999,1;", KX_ERR_IGES_SHELL_514_BAD_FACE},
        // A vertex index outside the vertex list (of three), 0 and 4.
        {good, "514,1,5,1;", KX_ERR_IGES_VERTEX_LIST_502_INDEX,
         "504,3,17,19,1,19,4,21,19,2,19,3,23,19,3,19,1;"},
        {good, "514,1,5,1;", KX_ERR_IGES_VERTEX_LIST_502_INDEX,
         "504,3,17,19,0,19,2,21,19,2,19,3,23,19,3,19,1;"},
    };
    for (const Case &c : cases) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        ASSERT_EQ(read(file(c.loop, c.shell, c.edgeList.empty() ? edges : c.edgeList)), 0) << c.loop;
        if (c.code) {
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.code), errors.end())
                << c.loop << " " << c.shell;
            EXPECT_TRUE(ofType(KX_TYPE_BREPSOLID).empty());
        } else {
            // One triangle encloses nothing: the solid is kept, in error,
            // and its error is reported.
            EXPECT_EQ(errors, std::vector<int>{KX_ERR_SURFACES_NOT_A_SOLID});
            ASSERT_EQ(ofType(KX_TYPE_TRIMSURF).size(), 1u);
            double off = 0;
            EXPECT_NEAR(trimArea(ofType(KX_TYPE_TRIMSURF)[0], 0, &off), 6.0, 1e-9);
            EXPECT_EQ(ofType(KX_TYPE_BREPSOLID).size(), 1u);
        }
        // The edges' lines never become curves of their own: the only
        // lines are the sides of a plane patch, on the support layer.
        for (kx_OBJ l : ofType(KX_TYPE_LINE)) {
            EXPECT_EQ(kx_GetObjectLayer(l), 253) << c.loop;
            EXPECT_EQ(kx_NDependents(l), 1) << c.loop;
        }
    }
}

// A B-rep solid (186) of a box with box-shaped voids: the outer shell's
// faces are listed first, then each void shell's, the solid keeps the voids
// and its volume and centre are the box's less the voids', whichever way
// the shells' surfaces point and whatever their orientation flags say (the
// solid orients its shells itself). A void pointer that names no shell, or
// a count of voids the parameters cannot hold, makes nothing.
TEST_F(IgesBounded, SolidWithVoidShellsListsTheOuterFacesFirst) {
    const double lo[3] = {0, 0, 0}, hi[3] = {6, 5, 4};
    const double vlo[2][3] = {{1, 1, 1}, {4, 3, 1.5}}, vhi[2][3] = {{3, 2, 2.5}, {5, 4, 3}};
    struct Case {
        const char *what;
        bool outerOut, voidOut;
        int voids;
        const char *params; // S: outer shell, V and W: void shells, F: a face
        int code;           // 0: the solid is made
        int form = 0;
        bool partsOfForm0 = false; // the 514, 510, 508 and 504 entities of form 0
    } cases[] = {
        {"void surfaces out of the void, flag 0", true, true, 1, "186,S,1,1,V,0;", 0},
        {"void surfaces into the void, flag 1", true, false, 1, "186,S,1,1,V,1;", 0},
        {"void flag missing", true, true, 1, "186,S,1,1,V;", 0},
        {"flags blank and out of range", true, true, 1, "186,S,,1,V,2;", 0},
        {"outer surfaces inward, flag 0", false, true, 1, "186,S,0,1,V,0;", 0},
        {"two voids", true, true, 2, "186,S,1,2,V,0,W,0;", 0},
        {"form 1 is warned", true, true, 1, "186,S,1,1,V,0;", 0, 1},
        {"shells, faces, loops and edge lists of form 0 are warned", true, true, 1, "186,S,1,1,V,0;", 0, 0,
         true},
        {"void pointer names a face", true, true, 1, "186,S,1,1,F,0;", KX_ERR_IGES_SOLID_186_BAD_INNER_SHELL},
        {"void pointer null", true, true, 1, "186,S,1,1,0,0;", KX_ERR_IGES_SOLID_186_BAD_INNER_SHELL},
        {"outer pointer names a face", true, true, 1, "186,F,1,1,V,0;",
         KX_ERR_IGES_SOLID_186_BAD_OUTER_SHELL},
        {"two voids counted, one given", true, true, 1, "186,S,1,2,V,0;", KX_ERR_IGES_UNEXPECTED_END},
        {"negative count", true, true, 1, "186,S,1,-1;", KX_ERR_IGES_UNEXPECTED_END},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the shells the solid names are in the file: a shell that no
        // entity names is read on its own.
        std::vector<IgesEnt> ents{{186, ""}};
        std::string params = c.params;
        auto put = [&](char letter, int pointer) {
            for (size_t at; (at = params.find(letter)) != std::string::npos;)
                params.replace(at, 1, std::to_string(pointer));
        };
        int last = 0;
        if (params.find('S') != std::string::npos)
            put('S', last = kxtest::igesBoxShell(ents, lo, hi, c.outerOut));
        for (int v = 0; v < c.voids; ++v)
            if (params.find("VW"[v]) != std::string::npos)
                put("VW"[v], last = kxtest::igesBoxShell(ents, vlo[v], vhi[v], c.voidOut));
        put('F', last - 2); // the last shell's last face
        ents[0].params = params;
        ents[0].form = c.form;
        if (c.partsOfForm0)
            for (IgesEnt &e : ents)
                if (e.type == 514 || e.type == 510 || e.type == 508 || e.type == 504) e.form = 0;
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        ASSERT_EQ(read(ents), 0);
        const std::vector<kx_OBJ> solids = ofType(KX_TYPE_BREPSOLID);
        if (c.code) {
            EXPECT_EQ(errors, std::vector<int>{c.code});
            EXPECT_TRUE(solids.empty());
            // Nothing of the shells is left half made.
            EXPECT_TRUE(ofType(KX_TYPE_TRIMSURF).empty());
            continue;
        }
        if (c.partsOfForm0) {
            // Each entity warned once: two shells, twelve faces and loops,
            // two edge lists.
            std::sort(errors.begin(), errors.end());
            std::vector<int> want(2, KX_ERR_IGES_EDGE_LIST_504_FORM);
            want.insert(want.end(), 12, KX_ERR_IGES_LOOP_508_FORM);
            want.insert(want.end(), 12, KX_ERR_IGES_FACE_510_FORM);
            want.insert(want.end(), 2, KX_ERR_IGES_SHELL_514_FORM);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(errors, want);
        } else {
            EXPECT_EQ(errors, c.form ? std::vector<int>{KX_ERR_IGES_SOLID_186_FORM} : std::vector<int>{});
        }
        ASSERT_EQ(solids.size(), 1u);
        kx_OBJ solid = solids[0];
        EXPECT_EQ(kx_GetObjectError(solid), 0);
        std::vector<char> text(size_t(kx_GetObjectSyntax(solid, -1, nullptr)) + 1);
        kx_GetObjectSyntax(solid, -1, text.data());
        // Named from "Part", with log10 of the file's resolution (0.1 when
        // the file gives none).
        EXPECT_EQ(std::string(kx_GetObjectName(solid)).rfind("Part", 0), 0u);
        EXPECT_NE(std::string(text.data()).find("/ 0 -1\n"), std::string::npos) << text.data();
        ASSERT_EQ(kx_NUnrealSupports(solid), 6 * (1 + c.voids));
        EXPECT_EQ(ofType(KX_TYPE_TRIMSURF).size(), size_t(6 * (1 + c.voids)));
        // Each face lies on a side of its own box, in shell order.
        for (int i = 0; i < 6 * (1 + c.voids); ++i) {
            kx_OBJ f = nullptr;
            ASSERT_EQ(kx_GetObjectUnrealSup(solid, i, &f), 0);
            ASSERT_EQ(kx_GetObjectType(f), KX_TYPE_TRIMSURF);
            const double *a = i < 6 ? lo : vlo[i / 6 - 1], *b = i < 6 ? hi : vhi[i / 6 - 1];
            const int d = i % 6 / 2;
            const double side = i % 2 ? b[d] : a[d];
            TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(f);
            ASSERT_NE(t, nullptr);
            double worst = 0;
            for (int k = 0; k + 7 < t->vertices.count; k += 8) {
                const double *p = t->vertices.data + k + 2;
                worst = std::max(worst, std::fabs(p[d] - side));
                for (int e = 0; e < 3; ++e)
                    worst = std::max({worst, a[e] - p[e], p[e] - b[e]});
            }
            EXPECT_LT(worst, 1e-9) << i;
            EXPECT_NEAR(kxtest::trimmedArea(f),
                        (b[(d + 1) % 3] - a[(d + 1) % 3]) * (b[(d + 2) % 3] - a[(d + 2) % 3]), 1e-9)
                << i;
        }
        BRepSolid *s = nullptr;
        ASSERT_EQ(kx_EvalBRepSolid(solid, &s), 1);
        EXPECT_EQ(s->nVoids, c.voids);
        // Volume and centre: the box's less the voids'.
        double vol = 1, mom[3];
        for (int e = 0; e < 3; ++e)
            vol *= hi[e] - lo[e];
        for (int e = 0; e < 3; ++e)
            mom[e] = vol * (lo[e] + hi[e]) / 2;
        for (int v = 0; v < c.voids; ++v) {
            const double w = (vhi[v][0] - vlo[v][0]) * (vhi[v][1] - vlo[v][1]) * (vhi[v][2] - vlo[v][2]);
            vol -= w;
            for (int e = 0; e < 3; ++e)
                mom[e] -= w * (vlo[v][e] + vhi[v][e]) / 2;
        }
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfBRepSolid(solid, props), 1);
        EXPECT_NEAR(props[0], vol, 1e-9 * vol);
        for (int e = 0; e < 3; ++e)
            EXPECT_NEAR(props[10 + e], mom[e] / vol, 1e-9);
    }
}

} // namespace

namespace {

// The quarter strip of a half or full turn of a surface of revolution,
// placed off the start of the turn or with its loop turned round: the
// projected arcs end about 2e-7 in v from the corner the next boundary
// curve starts at (the projection converges to 1e-6 of the size), the
// trimmed surface's loop keeps the sliver edge between them and calls
// itself crossed (236). Kept disabled until the projection's ends or the
// loop's joining allow for that.
TEST_F(IgesBounded, ModelSpaceStripOffTheStartOrTurnedRound) {
    const std::string dep = "00010000";
    const double q = M_PI / 2, lo = 0.5, hi = 1.5;
    for (double span : {M_PI / 2, M_PI, 2 * M_PI})
        for (double a0 : {0.0, M_PI / 4, M_PI / 2})
            for (int reversed : {0, 1}) {
                if (a0 + q > span + 1e-9) continue;
                const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a0 + q),
                             s1 = std::sin(a0 + q);
                std::vector<IgesEnt> ents;
                ents.push_back({143, ""});
                ents.push_back({120, "120,5,7,0.," + num(span) + ";", dep});
                ents.push_back({110, "110,0.,0.,0.,0.,0.,1.;", dep});
                ents.push_back({110, "110,1.,0.,0.,1.,0.,2.;", dep});
                const int bd = 2 * int(ents.size()) + 1, crv = bd + 2;
                ents[0].params = "143,0,3,1," + std::to_string(bd) + ";";
                ents.push_back({141, "141,0,0,3,1," + std::to_string(crv) + ",1,0;", dep});
                ents.push_back({102,
                                "102,4," + std::to_string(crv + 2) + "," + std::to_string(crv + 4) + "," +
                                    std::to_string(crv + 6) + "," + std::to_string(crv + 8) + ";",
                                dep});
                auto P = [](double x, double y, double z) { return num(x) + "," + num(y) + "," + num(z); };
                if (!reversed) {
                    ents.push_back({100,
                                    "100," + num(lo) + ",0.,0.," + num(c0) + "," + num(s0) + "," + num(c1) +
                                        "," + num(s1) + ";",
                                    dep});
                    ents.push_back({110, "110," + P(c1, s1, lo) + "," + P(c1, s1, hi) + ";", dep});
                    ents.push_back({100,
                                    "100," + num(-hi) + ",0.,0.," + num(c1) + "," + num(-s1) + "," + num(c0) +
                                        "," + num(-s0) + ";",
                                    dep, 0, crv + 10});
                    ents.push_back({110, "110," + P(c0, s0, hi) + "," + P(c0, s0, lo) + ";", dep});
                } else {
                    ents.push_back({110, "110," + P(c0, s0, lo) + "," + P(c0, s0, hi) + ";", dep});
                    ents.push_back({100,
                                    "100," + num(hi) + ",0.,0.," + num(c0) + "," + num(s0) + "," + num(c1) +
                                        "," + num(s1) + ";",
                                    dep});
                    ents.push_back({110, "110," + P(c1, s1, hi) + "," + P(c1, s1, lo) + ";", dep});
                    ents.push_back({100,
                                    "100," + num(-lo) + ",0.,0.," + num(c1) + "," + num(-s1) + "," + num(c0) +
                                        "," + num(-s0) + ";",
                                    dep, 0, crv + 10});
                }
                ents.push_back({124, "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,-1.,0.;", dep});
                kx_DestroyModel(model);
                model = kx_CreateModel("Vesmar", nullptr);
                errors.clear();
                const std::string what =
                    "span " + num(span) + " a0 " + num(a0) + " rev " + std::to_string(reversed);
                EXPECT_EQ(read(ents), 0) << what;
                EXPECT_TRUE(errors.empty()) << what << ": error " << (errors.empty() ? 0 : errors[0]);
                const auto trims = ofType(KX_TYPE_TRIMSURF);
                ASSERT_EQ(trims.size(), 1u) << what;
                EXPECT_EQ(kx_GetObjectError(trims[0]), 0) << what;
                EXPECT_NEAR(kxtest::trimmedArea(trims[0]), q * (hi - lo), 2e-3 * q) << what;
            }
}

} // namespace

// The triangle's solid of the test above with one entity changed: a form
// that is not the entity's (reported, the solid still made) or a pointer
// to an entity of the wrong type (reported, nothing made above it).
TEST_F(IgesBounded, BRepEntitiesOfWrongFormsOrPointersAreReported) {
    auto file = [] {
        return std::vector<IgesEnt>{
            {186, "186,3,1,0;"},
            {514, "514,1,5,1;", "00010000", 1},
            {510, "510,7,1,1,13;", "00010000", 1},
            {190, "190,9,11;", "00010000"},
            {116, "116,0.,0.,0.;", "00010000"},
            {123, "123,0.,0.,1.;", "00010200"},
            {508, "508,3,0,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", "00010000", 1},
            {504, "504,3,17,19,1,19,2,21,19,2,19,3,23,19,3,19,1;", "00010000", 1},
            {110, "110,0.,0.,0.,4.,0.,0.;", "00010000"},
            {502, "502,3,0.,0.,0.,4.,0.,0.,0.,3.,0.;", "00010000", 1},
            {110, "110,4.,0.,0.,0.,3.,0.;", "00010000"},
            {110, "110,0.,3.,0.,0.,0.,0.;", "00010000"},
        };
    };
    struct C {
        int idx;
        std::string params;
        int form;
        int code;
    } cases[] = {
        {0, "186,3,1,0;", 1, KX_ERR_IGES_SOLID_186_FORM},
        {0, "186,5,1,0;", 0, KX_ERR_IGES_SOLID_186_BAD_OUTER_SHELL},
        {0, "186,3,1,1,5,0;", 0, KX_ERR_IGES_SOLID_186_BAD_INNER_SHELL},
        {1, "514,1,5,1;", 0, KX_ERR_IGES_SHELL_514_FORM},
        {2, "510,7,1,1,13;", 0, KX_ERR_IGES_FACE_510_FORM},
        {2, "510,9,1,1,13;", 1, KX_ERR_IGES_FACE_510_BAD_SURFACE},
        {2, "510,7,1,1,15;", 1, KX_ERR_IGES_FACE_510_BAD_LOOP},
        {6, "508,3,0,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", 0, KX_ERR_IGES_LOOP_508_FORM},
        {7, "504,3,17,19,1,19,2,21,19,2,19,3,23,19,3,19,1;", 0, KX_ERR_IGES_EDGE_LIST_504_FORM},
        {7, "504,3,9,19,1,19,2,21,19,2,19,3,23,19,3,19,1;", 1, KX_ERR_IGES_EDGE_LIST_504_BAD_CURVE},
        {7, "504,3,17,17,1,19,2,21,19,2,19,3,23,19,3,19,1;", 1, KX_ERR_IGES_EDGE_LIST_504_BAD_START_VERTEX},
        {7, "504,3,17,19,1,17,2,21,19,2,19,3,23,19,3,19,1;", 1, KX_ERR_IGES_EDGE_LIST_504_BAD_END_VERTEX},
        {3, "190,9,11,11;", 2, KX_ERR_IGES_PLANE_SURFACE_190_FORM},
    };
    for (const C &c : cases) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        auto ents = file();
        ents[size_t(c.idx)].params = c.params;
        ents[size_t(c.idx)].form = c.form;
        EXPECT_EQ(read(ents), 0);
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.code), errors.end()) << c.code;
        // Forms are warnings.
        const bool warning = c.code == KX_ERR_IGES_SOLID_186_FORM || c.code == KX_ERR_IGES_SHELL_514_FORM ||
                             c.code == KX_ERR_IGES_FACE_510_FORM || c.code == KX_ERR_IGES_LOOP_508_FORM ||
                             c.code == KX_ERR_IGES_EDGE_LIST_504_FORM;
        EXPECT_EQ(ofType(KX_TYPE_BREPSOLID).size(), warning ? 1u : 0u) << c.code;
    }
}

// A plane t x + z = 2 tilted by a small real t, bounded by a circle of
// radius 2 turned into it (columns e1 = (1, 0, -t) / k, e2 = y, the unit
// normal (t, 0, 1) / k), and the same plane unbounded, from a file in
// metres and its twin in millimetres at the same resolution (1e-6 m): the
// normal's coefficients are directions, so the millimetre file keeps its
// tilt as the metre file does; and the coefficient 1e-17 next to 1 is
// still rounding (the plane lies along z).
TEST_F(IgesBounded, SmallTiltOfAPlaneIsKeptInEveryUnit) {
    for (double t : {5e-4, 3e-6, 1e-17})
        for (double f : {1.0, 1000.0})
            for (bool bounded : {true, false}) {
                SCOPED_TRACE(num(t) + (f > 1 ? " mm" : " m") + (bounded ? " bounded" : " unbounded"));
                kx_DestroyModel(model);
                model = kx_CreateModel("Vesmar", nullptr);
                kx_SetModelUnits(model, 2);
                errors.clear();
                const double k = std::sqrt(1 + t * t);
                const double tilt = t < 1e-12 ? 0 : t; // what the plane keeps
                auto r = [&](double v) { return kxtest::igesReal(v * f); };
                const std::string global = std::string(",,,,,,32,38,6,308,15,,1.,") +
                                           (f > 1 ? "2,2HMM" : "6,1HM") + ",1,0.,," + r(1e-6) + "," +
                                           r(1000) + ",,,10,0,;";
                const std::string plane = "108," + num(t) + ",0.,1.," + r(2) + "," + (bounded ? "3" : "0") +
                                          ",0.,0.,0.,0.;";
                std::vector<IgesEnt> ents = {{108, plane, "00000000", bounded ? 1 : 0}};
                if (bounded) {
                    IgesEnt arc{100,
                                "100," + r(2 / k) + "," + r(1) + "," + r(1) + "," + r(3) + "," + r(1) + "," +
                                    r(3) + "," + r(1) + ";",
                                "00010000"};
                    arc.matrix = 5;
                    ents.push_back(arc);
                    ents.push_back({124,
                                    "124," + num(1 / k) + ",0.," + num(t / k) + ",0.,0.,1.,0.,0.," +
                                        num(-t / k) + ",0.," + num(1 / k) + ",0.;",
                                    "00010000"});
                }
                ASSERT_EQ(read(ents, global), 0);
                EXPECT_TRUE(errors.empty()) << errors[0];
                if (bounded) {
                    const auto trims = ofType(KX_TYPE_TRIMSURF);
                    ASSERT_EQ(trims.size(), 1u);
                    TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(trims[0]);
                    ASSERT_NE(tr, nullptr);
                    ASSERT_GT(tr->vertices.count, 0);
                    for (int i = 0; i + 7 < tr->vertices.count; i += 8) {
                        const double *p = tr->vertices.data + i + 2;
                        EXPECT_NEAR(tilt * p[0] + p[2], 2, 1e-9);
                    }
                    double off = 0;
                    EXPECT_NEAR(trimArea(trims[0], 0, &off), 4 * std::acos(-1.0), 0.05 * 4 * std::acos(-1.0));
                    if (tilt == 0) EXPECT_EQ(ofType(KX_TYPE_PLANE2).size(), 0u);
                } else {
                    // The plane of two points: the first on the plane, the
                    // second one normal further.
                    std::vector<std::array<double, 3>> pts;
                    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
                        std::array<double, 3> p{};
                        if (kx_GetObjectClass(o) == KX_CLASS_POINT && kx_EvalPoint(o, p.data())) pts.push_back(p);
                    }
                    ASSERT_EQ(pts.size(), 2u);
                    EXPECT_NEAR(tilt * pts[0][0] + pts[0][2], 2, 1e-12);
                    const double d[3] = {pts[1][0] - pts[0][0], pts[1][1] - pts[0][1], pts[1][2] - pts[0][2]};
                    EXPECT_NEAR(d[0] * 1 - d[2] * tilt, 0, 1e-15 * std::fabs(d[2]));
                    EXPECT_EQ(d[1], 0);
                    EXPECT_GT(d[2], 0);
                }
            }
}
