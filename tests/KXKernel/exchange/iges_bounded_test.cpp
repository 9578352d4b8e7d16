// IGES surfaces built from pieces: parametric spline surfaces (114)
// converted exactly to B-spline surfaces, planes bounded by a curve (108),
// bounded surfaces (143) and B-rep entities whose pointers or indices are
// wrong, reported and skipped.
#include <gtest/gtest.h>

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
    int read(const std::vector<IgesEnt> &ents) {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        rep.callback = [](const tagKX_IGES_MESSAGE *m) {
            if (m->kind == IGESMSG_ENTITY)
                static_cast<std::vector<int> *>(m->user)->push_back(int(m->words[0]));
        };
        rep.user = &errors;
        opt.report = &rep;
        opt.layers[1] = 253;
        const std::string path = dir.write("in.igs", kxtest::igesFile(ents, "1H,,1H;,,,,,,,,,2,2HMM;"));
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
    auto binom = [](int n, int k) {
        return n == 3 && (k == 1 || k == 2) ? 3.0 : n == 2 && k == 1 ? 2.0 : 1.0;
    };
    std::string p = "114,3,1,2,1";
    for (double x : tu)
        p += "," + num(x);
    for (double x : tv)
        p += "," + num(x);
    for (size_t i = 0; i < tu.size(); ++i)
        for (size_t j = 0; j < tv.size(); ++j) {
            const double U = tu[i], V = tv[j];
            double x[16] = {}, y[16] = {}, z[16] = {};
            x[0] = U, x[1] = 1; // letters A and B: 1 and s
            y[0] = V, y[4] = 1; // letters A and E: 1 and t
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    for (int k = 0; k <= a; ++k)
                        for (int l = 0; l <= b; ++l)
                            z[4 * l + k] +=
                                c[a][b] * binom(a, k) * binom(b, l) * std::pow(U, a - k) * std::pow(V, b - l);
            for (const double *w : {x, y, z})
                for (int q = 0; q < 16; ++q)
                    p += "," + num(w[q]);
        }
    p += ";";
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
    EXPECT_EQ(errors, (std::vector<int>{KX_ERR_IGES_SPLINE_BREAK_POINTS,
                                        KX_ERR_IGES_UNEXPECTED_END}));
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
        // The patch under it is hidden, and no stray arc is left.
        EXPECT_TRUE(ofType(KX_TYPE_ARC).empty());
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

// B-rep entities whose pointers, counts and indices are wrong: each is
// reported, nothing crashes, and the import goes on.
TEST_F(IgesBounded, BadBRepEntitiesAreReportedAndSkipped) {
    // 186 -> 514 -> 510 on a 190 plane (116 point, 123 normal) with one
    // loop of a three-edge triangle; the loop's first tuple is changed per
    // case.
    auto file = [](const std::string &loop, const std::string &shell) {
        return std::vector<IgesEnt>{
            {186, "186,3,1,0;"},
            {514, shell, "00010000", 1},
            {510, "510,7,1,1,13;", "00010000", 1},
            {190, "190,9,11;", "00010000"},
            {116, "116,0.,0.,0.;", "00010000"},
            {123, "123,0.,0.,1.;", "00010200"},
            {508, loop, "00010000", 1},
            {504, "504,3,17,19,1,19,2,21,19,2,19,3,23,19,3,19,1;", "00010000", 1},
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
    } cases[] = {
        {good, "514,1,5,1;", 0},
        {"508,3,0,15,4,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", KX_ERR_IGES_EDGE_LIST_504_INDEX},
        {"508,3,0,17,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;", KX_ERR_IGES_LOOP_508_BAD_EDGE_LIST},
        {"508,3,2,15,1,1,0,0,15,2,1,0,0,15,3,1,0;", "514,1,5,1;",
         KX_ERR_IGES_LOOP_508_TUPLE_TYPE},
        {"508,3,0,15,1,1,9999999,0,15,2,1,0;", "514,1,5,1;", KX_ERR_IGES_UNEXPECTED_END},
        {good, "514,1,7,1;", KX_ERR_IGES_SHELL_514_BAD_FACE},
        {good, "514,2,5,1;", KX_ERR_IGES_BAD_INTEGER},
        {good, "514,1,999,1;", KX_ERR_IGES_SHELL_514_BAD_FACE},
    };
    for (const Case &c : cases) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        errors.clear();
        ASSERT_EQ(read(file(c.loop, c.shell)), 0) << c.loop;
        if (c.code) {
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.code), errors.end())
                << c.loop << " " << c.shell;
            EXPECT_TRUE(ofType(KX_TYPE_BREPSOLID).empty());
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
            ASSERT_EQ(ofType(KX_TYPE_TRIMSURF).size(), 1u);
            double off = 0;
            EXPECT_NEAR(trimArea(ofType(KX_TYPE_TRIMSURF)[0], 0, &off), 6.0, 1e-9);
            EXPECT_EQ(ofType(KX_TYPE_BREPSOLID).size(), 1u);
        }
        // The edges' lines never become curves of their own.
        EXPECT_TRUE(ofType(KX_TYPE_LINE).empty()) << c.loop;
    }
}

} // namespace
