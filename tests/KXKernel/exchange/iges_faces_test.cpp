// IGES faces (510) on right circular cylinders (192), cones (194), spheres
// (196) and tori (198), written by hand: each face becomes a trimmed
// surface on the exact surface, with the area of the analytic patch; edges
// whose curves run beyond their vertices are cut there; wrong forms and
// radii are reported.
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

// One edge of the face's single loop: its curve (an arc or a line, in the
// plane z = 0 of matrix 0 (none), 1 (x, -z, y) or 2 (z, x, y)), its start
// and terminate vertices (numbers in the vertex list) and its sense in the
// loop.
struct Edge {
    int type;
    std::string params; // after the type
    int matrix, start, end, of;
};

// The entities of a face on the surface (type, form, parameters after the
// type, with LOC for the location point's pointer and AX for the axis's)
// bounded by the edges between the vertices.
std::vector<IgesEnt> faceFile(int type, int form, const std::string &surface,
                              const std::vector<double> &vertices, const std::vector<Edge> &edges) {
    auto de = [](size_t i) { return std::to_string(2 * i + 1); };
    const size_t kCurves = 9;
    std::string s = surface;
    for (auto [key, at] : {std::pair<std::string, size_t>{"LOC", 2}, {"AX", 3}})
        for (size_t p; (p = s.find(key)) != std::string::npos;)
            s.replace(p, key.size(), de(at));
    std::string loop = "508," + std::to_string(edges.size()), list = "504," + std::to_string(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        loop += ",0," + de(5) + "," + std::to_string(i + 1) + "," + std::to_string(edges[i].of) + ",0";
        list += "," + de(kCurves + i) + "," + de(6) + "," + std::to_string(edges[i].start) + "," + de(6) +
                "," + std::to_string(edges[i].end);
    }
    std::string vx = "502," + std::to_string(vertices.size() / 3);
    for (double v : vertices) {
        char b[32];
        std::snprintf(b, sizeof b, ",%.17g", v);
        vx += b;
    }
    std::vector<IgesEnt> ents = {
        {510, "510," + de(1) + ",1,1," + de(4) + ";", "00000000", 1},
        {type, std::to_string(type) + "," + s + ";", "00010000", form},
        {116, "116,0.,0.,0.;", "00010000"},
        {123, "123,0.,0.,1.;", "00010000"},
        {508, loop + ";", "00010000", 1},
        {504, list + ";", "00010000", 1},
        {502, vx + ";", "00010000", 1},
        {124, "124,1.,0.,0.,0.,0.,0.,-1.,0.,0.,1.,0.,0.;", "00010000"},
        {124, "124,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.,0.;", "00010000"},
    };
    for (const Edge &e : edges) {
        IgesEnt c{e.type, std::to_string(e.type) + "," + e.params + ";", "00010000"};
        c.matrix = e.matrix ? int(2 * (6 + e.matrix) + 1) : 0;
        ents.push_back(c);
    }
    return ents;
}

class IgesFaces : public kxtest::KernelTest {
protected:
    int read(const std::vector<IgesEnt> &ents, const char *global = "1H,,1H;,,,,,,,,,2,2HMM;") {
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
        const std::string path = dir.write("face.igs", kxtest::igesFile(ents, global));
        return kx_ReadIges(path.c_str(), model, &opt);
    }
    void fresh() {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
    }
    kx_OBJ theFace() {
        kx_OBJ f = nullptr;
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) f = o, ++n;
        EXPECT_EQ(n, 1);
        return f;
    }
    // The face's area integrated on its surface, and the largest value of
    // off over its triangulation's vertices.
    template <class Off> double check(kx_OBJ face, Off off, double *worst) {
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(face);
        EXPECT_NE(t, nullptr) << kx_GetObjectError(face);
        *worst = 0;
        if (!t) return 0;
        for (int i = 0; i + 7 < t->vertices.count; i += 8)
            *worst = std::max(*worst, off(t->vertices.data + i + 2));
        BRep b;
        EXPECT_EQ(kxtest::brepOfSurfaces(&face, 1, 1e-7, &b), 0);
        double props[13];
        EXPECT_EQ(kx_IntegralPropertiesOfBRep(&b, props), 1);
        kx_FreeBRep(&b);
        return props[0];
    }
    tagKX_IGES_REPORT rep{};
    std::vector<int> errors;
    kxtest::ScratchDir dir;
};

// Half a cylinder of radius 2 and height 3 about z, bounded by two half
// circles and two lines; the circles either as half arcs or as whole
// circles cut at the vertices, those at the circles' start (the half
// y >= 0) or a quarter turn on (the half x <= 0, cut at both ends). A
// vertex tuple in the loop bounds nothing.
TEST_F(IgesFaces, AFaceOnACylinderLiesOnItAndHasItsArea) {
    for (int variant : {0, 1, 2, 3}) {
        const bool whole = variant == 1 || variant == 2, turned = variant == 2, tuple = variant == 3;
        SCOPED_TRACE(tuple    ? "half arcs and a vertex tuple"
                     : !whole ? "half arcs"
                     : turned ? "whole circles cut off their start"
                              : "whole circles");
        fresh();
        errors.clear();
        const std::vector<double> vx = turned ? std::vector<double>{0, 2, 0, 0, -2, 0, 0, 2, 3, 0, -2, 3}
                                              : std::vector<double>{2, 0, 0, -2, 0, 0, 2, 0, 3, -2, 0, 3};
        const std::string bottom = whole ? "0.,0.,0.,2.,0.,2.,0." : "0.,0.,0.,2.,0.,-2.,0.";
        const std::string top = whole ? "3.,0.,0.,2.,0.,2.,0." : "3.,0.,0.,2.,0.,-2.,0.";
        const std::vector<Edge> edges = {
            {100, bottom, 0, 1, 2, 1},
            {110, turned ? "0.,-2.,0.,0.,-2.,3." : "-2.,0.,0.,-2.,0.,3.", 0, 2, 4, 1},
            {100, top, 0, 3, 4, 0},
            {110, turned ? "0.,2.,0.,0.,2.,3." : "2.,0.,0.,2.,0.,3.", 0, 1, 3, 0}};
        std::vector<IgesEnt> ents = faceFile(192, 0, "LOC,AX,2.", vx, edges);
        if (tuple) {
            // The loop's fifth member: vertex 1 of the vertex list (DE 13).
            std::string &loop = ents[4].params;
            loop.replace(0, 5, "508,5");
            loop.insert(loop.size() - 1, ",1,13,1,1,0");
        }
        ASSERT_EQ(read(ents), 0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        kx_OBJ f = theFace();
        ASSERT_NE(f, nullptr);
        double worst = 0;
        const double area = check(
            f,
            [turned](const double *p) {
                return std::fabs(std::hypot(p[0], p[1]) - 2) +
                       (turned ? std::max(p[0], 0.0) : std::max(-p[1], 0.0));
            },
            &worst);
        EXPECT_LT(worst, 1e-9 * 3);
        EXPECT_NEAR(area, M_PI * 2 * 3, 1e-7 * area);
    }
}

// A cone, an octant of a sphere and a quarter of a torus's outer half.
TEST_F(IgesFaces, FacesOnConesSpheresAndToriLieOnThemAndHaveTheirAreas) {
    struct Case {
        const char *what;
        int type;
        std::string surface;
        std::vector<double> vertices;
        std::vector<Edge> edges;
        double (*off)(const double *);
        double area;
    };
    // The cone: radius 2 + z / 2 about z, from z = 0 to z = 2, a half turn.
    const double sang = std::atan(0.5) * 180 / M_PI;
    char cone[64];
    std::snprintf(cone, sizeof cone, "LOC,AX,2.,%.17g", sang);
    const Case cases[] = {
        {"cone",
         194,
         cone,
         {2, 0, 0, -2, 0, 0, 3, 0, 2, -3, 0, 2},
         {{100, "0.,0.,0.,2.,0.,-2.,0.", 0, 1, 2, 1},
          {110, "-2.,0.,0.,-3.,0.,2.", 0, 2, 4, 1},
          {100, "2.,0.,0.,3.,0.,-3.,0.", 0, 3, 4, 0},
          {110, "2.,0.,0.,3.,0.,2.", 0, 1, 3, 0}},
         [](const double *p) {
             return std::fabs(std::hypot(p[0], p[1]) - 2 - p[2] / 2) * std::cos(std::atan(0.5));
         },
         M_PI * 5 * std::sqrt(5.0) / 2},
        {"sphere octant",
         196,
         "LOC,2.",
         {2, 0, 0, 0, 2, 0, 0, 0, 2},
         {{100, "0.,0.,0.,2.,0.,0.,2.", 0, 1, 2, 1},
          {100, "0.,0.,0.,2.,0.,0.,2.", 2, 2, 3, 1},
          {100, "0.,0.,0.,2.,0.,0.,2.", 1, 1, 3, 0}},
         [](const double *p) { return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - 2); },
         2 * M_PI},
        {"torus",
         198,
         "LOC,AX,3.,1.",
         {3, 0, -1, 0, 3, -1, 3, 0, 1, 0, 3, 1},
         {{100, "-1.,0.,0.,3.,0.,0.,3.", 0, 1, 2, 1},
          {100, "0.,3.,0.,3.,-1.,3.,1.", 2, 2, 4, 1},
          {100, "1.,0.,0.,3.,0.,0.,3.", 0, 3, 4, 0},
          {100, "0.,3.,0.,3.,-1.,3.,1.", 1, 1, 3, 0}},
         [](const double *p) { return std::fabs(std::hypot(std::hypot(p[0], p[1]) - 3, p[2]) - 1); },
         M_PI / 2 * (3 * M_PI + 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        errors.clear();
        ASSERT_EQ(read(faceFile(c.type, 0, c.surface, c.vertices, c.edges)), 0);
        EXPECT_TRUE(errors.empty()) << errors[0];
        kx_OBJ f = theFace();
        ASSERT_NE(f, nullptr);
        double worst = 0;
        const double area = check(f, c.off, &worst);
        EXPECT_LT(worst, 1e-9 * 4);
        EXPECT_NEAR(area, c.area, 1e-7 * c.area);
    }
}

// A cone's semi-angle is in degrees, but in radians from a file that
// "AutoCAD" sends.
TEST_F(IgesFaces, AConeFromAutoCadTakesItsAngleInRadians) {
    char cone[64];
    std::snprintf(cone, sizeof cone, "LOC,AX,2.,%.17g", std::atan(0.5));
    const std::vector<Edge> edges = {{100, "0.,0.,0.,2.,0.,-2.,0.", 0, 1, 2, 1},
                                     {110, "-2.,0.,0.,-3.,0.,2.", 0, 2, 4, 1},
                                     {100, "2.,0.,0.,3.,0.,-3.,0.", 0, 3, 4, 0},
                                     {110, "2.,0.,0.,3.,0.,2.", 0, 1, 3, 0}};
    ASSERT_EQ(read(faceFile(194, 0, cone, {2, 0, 0, -2, 0, 0, 3, 0, 2, -3, 0, 2}, edges),
                   "1H,,1H;,,,7HAutoCAD,,,,,,,,,2,2HMM;"),
              0);
    EXPECT_TRUE(errors.empty()) << errors[0];
    kx_OBJ f = theFace();
    ASSERT_NE(f, nullptr);
    double worst = 0;
    check(
        f, [](const double *p) { return std::fabs(std::hypot(p[0], p[1]) - 2 - p[2] / 2); }, &worst);
    EXPECT_LT(worst, 1e-9 * 4);
}

// Wrong forms, radii and angles are reported for the face, which is left
// out.
TEST_F(IgesFaces, WrongSurfacesOfFacesAreReported) {
    struct Case {
        int type, form;
        std::string surface;
        int code;
    };
    const Case cases[] = {
        {192, 2, "LOC,AX,2.", KX_ERR_IGES_CYLINDER_192_FORM},
        {192, 0, "LOC,AX,0.", KX_ERR_IGES_CYLINDER_192_RADIUS},
        {192, 0, "AX,AX,2.", KX_ERR_IGES_CYLINDER_192_BAD_POINT},
        {194, 2, "LOC,AX,2.,30.", KX_ERR_IGES_CONE_194_FORM},
        {194, 0, "LOC,AX,2.,90.", KX_ERR_IGES_CONE_194_SEMI_ANGLE},
        {194, 0, "LOC,LOC,2.,30.", KX_ERR_IGES_CONE_194_BAD_AXIS},
        {196, 2, "LOC,2.", KX_ERR_IGES_SPHERE_196_FORM},
        {196, 0, "LOC,-1.", KX_ERR_IGES_SPHERE_196_RADIUS},
        {198, 3, "LOC,AX,3.,1.", KX_ERR_IGES_TORUS_198_FORM},
        {198, 0, "LOC,AX,1.,3.", KX_ERR_IGES_TORUS_198_MAJOR_BELOW_MINOR},
        {198, 0, "LOC,AX,3.,0.", KX_ERR_IGES_TORUS_198_MINOR_RADIUS},
    };
    const std::vector<Edge> edges = {{100, "0.,0.,0.,2.,0.,2.,0.", 0, 1, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.surface);
        fresh();
        errors.clear();
        ASSERT_EQ(read(faceFile(c.type, c.form, c.surface, {2, 0, 0}, edges)), 0);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.code);
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            EXPECT_NE(kx_GetObjectType(o), KX_TYPE_TRIMSURF);
    }
}

} // namespace
