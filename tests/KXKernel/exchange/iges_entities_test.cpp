// IGES reader, hand-written files for the entities other systems send:
// copious data in its three interpretations, parametric splines of a known
// cubic, subfigure instances and arrays at known placements, curves on a
// surface whose host is found through their parents, trimming loops with
// pieces that must be left out, and the Stop button in every pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::IgesEnt;
using P3 = std::array<double, 3>;

// Millimetres, resolution 1e-6.
const char *const kGlobal = ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,10.,,,10,0,;";

class IgesEntities : public kxtest::KernelTest {
protected:
    // The record of the object of that name in places mode, on one line;
    // "(none)" when there is no such object.
    std::string recordOf(const char *name) {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        if (!o) return std::string("(none)");
        std::vector<char> b(size_t(kx_GetObjectSyntax(o, 6, nullptr)) + 1);
        kx_GetObjectSyntax(o, 6, b.data());
        std::string r = b.data();
        for (char &c : r)
            if (c == '\n') c = ' ';
        return r;
    }
    int read(const std::vector<IgesEnt> &ents, kx_MODEL into = nullptr,
             tagKX_IGES_PROGRESS *progress = nullptr, const std::string &global = kGlobal) {
        const std::string path = dir.write("in.igs", kxtest::igesFile(ents, global));
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.lightweightNurbs = lightweight;
        rep.callback = &kxtest::IgesReports::take;
        rep.user = &reports;
        opt.report = &rep;
        opt.progress = progress;
        opt.layers[0] = 254;
        opt.layers[1] = 253;
        opt.layers[2] = 252;
        opt.layers[3] = 251;
        // Black, red, green, blue, yellow, magenta, cyan, white after "none";
        // model colour 10 + i for entry i.
        const uint8_t rgb[9][3] = {{0, 0, 0},     {0, 0, 0},     {255, 0, 0},   {0, 255, 0},    {0, 0, 255},
                                   {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 9; ++i)
            opt.colorMap[i] = {10 + i, rgb[i][0], rgb[i][1], rgb[i][2], 0};
        return kx_ReadIges(path.c_str(), into ? into : model, &opt);
    }
    // Positions of the points of m that are results (not supports), sorted.
    static std::vector<P3> resultPoints(kx_MODEL m) {
        std::vector<P3> out;
        for (kx_OBJ o : kxtest::objectsOfClass(m, KX_CLASS_POINT)) {
            if (kx_GetObjectLayer(o) == 253) continue;
            P3 p;
            if (kx_EvalPoint(o, p.data())) out.push_back(p);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<kx_OBJ> ofType(kx_MODEL m, int type) {
        std::vector<kx_OBJ> out;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == type) out.push_back(o);
        return out;
    }
    static void expectPoints(std::vector<P3> got, std::vector<P3> want, double tol, const std::string &what) {
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i][size_t(k)], want[i][size_t(k)], tol) << what << " point " << i;
    }
    bool unsupportedReported() const {
        for (const auto &r : reports.items)
            if (r[0] == IGESMSG_UNSUPPORTED) return true;
        return false;
    }
    kxtest::ScratchDir dir;
    kxtest::IgesReports reports;
    tagKX_IGES_REPORT rep;
    int lightweight = 0;
};

TEST_F(IgesEntities, CopiousDataInEachInterpretationAndForm) {
    const std::vector<IgesEnt> ents = {
        // Pairs at a common height, triples, sextuples (vectors unused).
        {106, "106,1,3,2.5,0.,0.,1.,0.,1.,1.;", "00000000", 1},
        {106, "106,2,2,0.,0.,0.,1.,2.,3.;", "00000000", 2},
        {106, "106,3,2,7.,0.,0.,0.,0.,1.,4.,5.,6.,0.,0.,1.;", "00000000", 3},
        // Polylines: triples, and a closed planar one.
        {106, "106,2,3,0.,0.,0.,2.,0.,0.,2.,1.,0.;", "00000000", 12},
        {106, "106,1,4,1.,0.,0.,1.,0.,1.,1.,0.,0.;", "00000000", 63},
        // Faults: a polyline of triples marked as pairs, a form not
        // handled, an interpretation flag out of range.
        {106, "106,1,2,0.,0.,0.,1.,1.;", "00000000", 12},
        {106, "106,1,2,0.,0.,0.,1.,1.;", "00000000", 20},
        {106, "106,4,1,0.,0.,0.;", "00000000", 1},
    };
    ASSERT_EQ(read(ents), 0);
    // The lists hold their points (made on the support layer).
    const auto lists = ofType(model, KX_TYPE_OBJECTLIST);
    EXPECT_EQ(lists.size(), 3u);
    std::vector<P3> listed;
    for (kx_OBJ l : lists) {
        kx_OBJ o = nullptr;
        for (int i = 0; kx_GetObjectUnrealSup(l, i, &o) == 0 && o; ++i) {
            P3 p;
            ASSERT_TRUE(kx_EvalPoint(o, p.data()));
            EXPECT_EQ(kx_GetObjectLayer(o), 253);
            listed.push_back(p);
        }
    }
    std::sort(listed.begin(), listed.end());
    expectPoints(listed, {{0, 0, 2.5}, {1, 0, 2.5}, {1, 1, 2.5}, {0, 0, 0}, {1, 2, 3}, {7, 0, 0}, {4, 5, 6}},
                 0, "listed points");
    const auto polylines = ofType(model, KX_TYPE_BCURVE);
    ASSERT_EQ(polylines.size(), 2u);
    // The first runs through its three points, its corner half way.
    double p[3];
    ASSERT_TRUE(kx_CurvePt(polylines[0], 0.5, p));
    EXPECT_NEAR(p[0], 2, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    ASSERT_TRUE(kx_CurvePt(polylines[0], 1.0, p));
    EXPECT_NEAR(p[1], 1, 1e-12);
    // The closed one ends where it starts, at its common height.
    ASSERT_TRUE(kx_CurvePt(polylines[1], 1.0, p));
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    EXPECT_NEAR(p[2], 1, 1e-12);
    // The faults are logged entity by entity: code, sequence, type.
    const std::vector<std::vector<intptr_t>> want = {
        {IGESMSG_ENTITY, KX_ERR_IGES_COPIOUS_DATA_FLAG_FORM, 11, 106},
        {IGESMSG_ENTITY, KX_ERR_NOT_IMPLEMENTED, 13, 106},
        {IGESMSG_ENTITY, KX_ERR_IGES_COPIOUS_DATA_FLAG, 15, 106}};
    for (const auto &w : want)
        EXPECT_NE(std::find(reports.items.begin(), reports.items.end(), w), reports.items.end()) << w[1];
    EXPECT_FALSE(unsupportedReported());
}

// x = t, y = t^2, z = t^3 over [0, 3] in two segments broken at t = 1.
TEST_F(IgesEntities, ParametricSplineOfAKnownCubicIsExact) {
    const std::string segs = "0.,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,"
                             "1.,1.,0.,0.,1.,2.,1.,0.,1.,3.,3.,1.,";
    const std::string terminal = "3.,1.,0.,0.,9.,6.,2.,0.,27.,27.,18.,6.";
    const std::vector<IgesEnt> ents = {
        {112, "112,3,2,3,2,0.,1.,3.," + segs + terminal + ";"},
        // The same in the plane z = 2 (NDIM 2 takes z from AZ).
        {112, "112,3,2,2,2,0.,1.,3.,0.,1.,0.,0.,0.,0.,1.,0.,2.,0.,0.,0.,"
              "1.,1.,0.,0.,1.,2.,1.,0.,2.,0.,0.,0.," +
                  terminal + ";"},
        {112, "112,3,2,4,2,0.,1.,3.," + segs + terminal + ";"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto curves = ofType(model, KX_TYPE_NURBCURVE);
    ASSERT_EQ(curves.size(), 2u);
    for (int i = 0; i <= 30; ++i) {
        const double u = i / 30.0, t = 3 * u;
        double p[3], q[3];
        ASSERT_TRUE(kx_CurvePt(curves[0], u, p));
        EXPECT_NEAR(p[0], t, 1e-12);
        EXPECT_NEAR(p[1], t * t, 1e-11);
        EXPECT_NEAR(p[2], t * t * t, 1e-10);
        ASSERT_TRUE(kx_CurvePt(curves[1], u, q));
        EXPECT_NEAR(q[1], t * t, 1e-11);
        EXPECT_NEAR(q[2], 2, 1e-12);
    }
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_SPLINE_112_DIMENSION));
}

// The base curve of an offset curve shows its parent's level, colour and
// blank status when the parent's hierarchy is global top-down (00) or by
// property (02), and its own under global defer (01).
TEST_F(IgesEntities, ParentsPassTheirAttributesByTheirHierarchy) {
    struct Case {
        const char *status;
        int layer, colour;
        bool hidden;
    } cases[] = {{"00000000", 7, 12, false},
                 {"00000002", 7, 12, false},
                 {"00000001", 3, 1, false},
                 {"01000000", 7, 12, true},
                 {"01000001", 3, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        IgesEnt base{110, "110,0.,0.,0.,4.,0.,0.;", "00010000"};
        base.level = 3;
        IgesEnt offset{130, "130,1,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;", c.status};
        offset.level = 7;
        offset.color = 2;
        ASSERT_EQ(read({base, offset}, m), 0);
        // The base line (the offset makes a line of its own along the way).
        std::vector<kx_OBJ> lines;
        for (kx_OBJ o : ofType(m, KX_TYPE_LINE))
            if (std::string(kx_GetObjectName(o)).rfind("Ln_", 0) == 0) lines.push_back(o);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(kx_GetObjectLayer(lines[0]), c.layer);
        EXPECT_EQ(kx_GetObjectColor(lines[0]), c.colour);
        EXPECT_EQ(kx_GetObjectVis(lines[0]) < 0, c.hidden);
        const auto oc = ofType(m, KX_TYPE_PROCCURVE);
        ASSERT_EQ(oc.size(), 1u);
        EXPECT_EQ(kx_GetObjectLayer(oc[0]), 7);
        EXPECT_EQ(kx_GetObjectColor(oc[0]), 12);
        kx_DestroyModel(m);
    }
}

// Offsets on the side V x T: inside a counter-clockwise arc about +z, to
// the left of a line along +x, to its right about -z.
TEST_F(IgesEntities, OffsetCurvesLieAtTheirDistanceOnTheFilesSide) {
    const std::vector<IgesEnt> ents = {
        {100, "100,0.5,1.,1.,3.,1.,1.,3.;", "00010000"},
        {130, "130,1,1,0,0,0,0.5,0.,0.,0.,0.,0.,1.,0.,1.5707963267948966;"},
        {110, "110,0.,0.,0.,4.,0.,0.;", "00010000"},
        {130, "130,5,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;"},
        {130, "130,5,1,0,0,0,1.,0.,0.,0.,0.,0.,-1.,0.,1.;"},
        // A variable offset is not made.
        {130, "130,5,2,0,0,0,1.,0.,2.,1.,0.,0.,1.,0.,1.;"},
        // The offset of a composite curve of two pieces along +x.
        {110, "110,0.,0.,0.,2.,0.,0.;", "00010000"},
        {110, "110,2.,0.,0.,4.,0.,0.;", "00010000"},
        {102, "102,2,13,15;", "00010000"},
        {130, "130,17,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;"},
    };
    ASSERT_EQ(read(ents), 0);
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_NOT_IMPLEMENTED));
    const auto oc = ofType(model, KX_TYPE_PROCCURVE);
    ASSERT_EQ(oc.size(), 4u);
    for (int k = 0; k <= 20; ++k) {
        double d[3];
        ASSERT_TRUE(kx_CurvePt(oc[3], k / 20.0, d));
        EXPECT_NEAR(d[1], 1, 1e-10);
        EXPECT_NEAR(d[2], 0, 1e-10);
        if (k == 0 || k == 20) EXPECT_NEAR(d[0], k / 5.0, 1e-10);
    }
    for (int k = 0; k <= 20; ++k) {
        const double t = k / 20.0;
        double a[3], b[3], c[3];
        ASSERT_TRUE(kx_CurvePt(oc[0], t, a) && kx_CurvePt(oc[1], t, b) && kx_CurvePt(oc[2], t, c));
        // The tangent point follows the base's tangent as the kernel
        // evaluates it (to about 1e-8 on an arc).
        EXPECT_NEAR(std::hypot(a[0] - 1, a[1] - 1), 1.5, 1e-7) << t;
        EXPECT_NEAR(a[2], 0.5, 1e-12);
        EXPECT_NEAR(b[0], 4 * t, 1e-10);
        EXPECT_NEAR(b[1], 1, 1e-10);
        EXPECT_NEAR(c[1], -1, 1e-10);
    }
    double a[3];
    ASSERT_TRUE(kx_CurvePt(oc[0], 1, a));
    EXPECT_NEAR(a[0], 1, 1e-7);
    EXPECT_NEAR(a[1], 2.5, 1e-7);
}

// An offset curve placed by a mirroring matrix is the mirror image of the
// one its file describes: a line along +x offset by 1 about +z lies at
// y = +1 before the matrix; a mirror in y puts it at y = -1, a mirror in z
// leaves it at y = +1 (a turn about the mirrored vector would take the
// other side). A quarter turn about z, which mirrors nothing, for contrast.
TEST_F(IgesEntities, OffsetCurveUnderAMirroringMatrixIsTheMirrorImage) {
    struct Case {
        const char *what, *matrix;
        int form;
        double x, y; // where the offset's start lands
    } cases[] = {
        {"mirror in y", "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,1.,0.;", 1, 0, -1},
        {"mirror in z", "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,-1.,0.;", 1, 0, 1},
        {"quarter turn", "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;", 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<IgesEnt> ents = {
            {124, c.matrix, "00000000", c.form},
            {110, "110,0.,0.,0.,4.,0.,0.;", "00010000"},
            {130, "130,3,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;", "00000000", 0, 1},
        };
        // The same offset in a subfigure placed by an instance whose matrix
        // is the case's: the copy lands where the entity would.
        const std::vector<IgesEnt> placed = {
            {110, "110,0.,0.,0.,4.,0.,0.;", "00010200"},
            {130, "130,1,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;", "00000200"},
            {308, "308,0,4HOFFS,1,3;", "00000200"},
            {124, c.matrix, "00000000", c.form},
            {408, "408,5,0.,0.,0.,1.;", "00000000", 0, 7},
        };
        for (const auto *file : {&ents, &placed}) {
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            ASSERT_EQ(read(*file, m), 0);
            const auto oc = ofType(m, KX_TYPE_PROCCURVE);
            ASSERT_EQ(oc.size(), 1u);
            double d[3];
            ASSERT_TRUE(kx_CurvePt(oc[0], 0, d));
            EXPECT_NEAR(d[0], c.x, 1e-9);
            EXPECT_NEAR(d[1], c.y, 1e-9);
            EXPECT_NEAR(d[2], 0, 1e-9);
            kx_DestroyModel(m);
        }
    }
}

// A subfigure scaled by its instance scales its offsets with it: the line
// along +x offset by 1 towards +y, placed at scale 2, lies 2 from the
// scaled line; the offset surface of the flat square, 1 above it, lies 2
// above.
TEST_F(IgesEntities, OffsetsInAScaledSubfigureScaleWithIt) {
    const std::vector<IgesEnt> ents = {
        {110, "110,0.,0.,0.,4.,0.,0.;", "00010200"},
        {130, "130,1,1,0,0,0,1.,0.,0.,0.,0.,0.,1.,0.,1.;", "00000200"},
        // The flat square 10 x 10 at z = 0.
        {128,
         "128,1,1,1,1,0,0,1,0,0,0.,0.,2.,2.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,10.,0.,0.,0.,10.,0.,10.,10.,0.,0.,2.,"
         "0.,1.;",
         "00010200"},
        {140, "140,0.,0.,1.,1.,5;", "00000200"},
        {308, "308,0,4HOFFS,2,3,7;", "00000200"},
        {408, "408,9,0.,0.,0.,2.;"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto oc = ofType(model, KX_TYPE_PROCCURVE);
    ASSERT_EQ(oc.size(), 1u);
    double d[3];
    ASSERT_TRUE(kx_CurvePt(oc[0], 1, d));
    EXPECT_NEAR(d[0], 8, 1e-9);
    EXPECT_NEAR(d[1], 2, 1e-9);
    const auto os = ofType(model, KX_TYPE_OFFSETSURF);
    ASSERT_EQ(os.size(), 1u);
    const double uv[2] = {0.5, 0.5};
    P3 q;
    ASSERT_TRUE(kx_SurfacePt(os[0], uv, q.data()));
    EXPECT_NEAR(q[2], 2, 1e-9);
}

// The offset distance and vector are written into the chain's records with
// six decimals, as printf's "%f" writes them: halves of the last place
// rounded to even, a tiny negative distance as "-0.000000" (a negative
// zero read back).
TEST_F(IgesEntities, OffsetRecordsCarryTheDistanceAsPrintfWritesIt) {
    const double ds[] = {0.0078125, 0.0234375, -0.0078125, 1e-7, -1e-7, 123456.7890125, 2.5e-7, -3.25};
    std::vector<IgesEnt> ents = {{100, "100,0.5,1.,1.,3.,1.,1.,3.;", "00010000"}};
    for (double d : ds) {
        char p[160];
        std::snprintf(p, sizeof p, "130,1,1,0,0,0,%.17g,0.,0.,0.,%.17g,0.,1.,0.,1.5707963267948966;", d, d);
        ents.push_back({130, p});
    }
    ASSERT_EQ(read(ents), 0);
    const auto tps = ofType(model, KX_TYPE_TANPOINT), rps = ofType(model, KX_TYPE_RELPOINT);
    ASSERT_EQ(tps.size(), std::size(ds));
    ASSERT_EQ(rps.size(), std::size(ds));
    for (size_t i = 0; i < std::size(ds); ++i) {
        SCOPED_TRACE(ds[i]);
        char text[64];
        std::snprintf(text, sizeof text, "%f", ds[i]);
        const double want = std::strtod(text, nullptr);
        double along = 1, vx = 1;
        ASSERT_EQ(kx_GetObjectReal(tps[i], 0, &along), 0);
        ASSERT_EQ(kx_GetObjectReal(rps[i], 0, &vx), 0);
        EXPECT_TRUE(along == want && std::signbit(along) == std::signbit(want)) << along << " for " << text;
        EXPECT_TRUE(vx == want && std::signbit(vx) == std::signbit(want)) << vx << " for " << text;
    }
}

// A definition of a line and a point placed twice: moved, and scaled,
// moved and turned by a transformation matrix.
TEST_F(IgesEntities, SubfigureInstancesPlaceCopiesAndTheDefinitionGoes) {
    const std::vector<IgesEnt> ents = {
        {110, "110,0.,0.,0.,1.,0.,0.;", "00010200"},
        {116, "116,0.,1.,0.,0;", "00010200"},
        {308, "308,0,4HPART,2,1,3;", "00000200"},
        {124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;", "00000000"},
        {408, "408,5,10.,0.,0.,1.;"},
        {408, "408,5,0.,5.,0.,2.;", "00000000", 0, 7},
        // A point shown by the same symbol: a copy at the point.
        {116, "116,20.,20.,1.,5;"},
    };
    ASSERT_EQ(read(ents), 0);
    EXPECT_FALSE(unsupportedReported());
    // Only the copies stay: the definition's own line and point are gone.
    expectPoints(resultPoints(model), {{10, 1, 0}, {-7, 0, 0}, {20, 21, 1}}, 1e-12, "instanced points");
    const auto lines = ofType(model, KX_TYPE_LINE);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<P3> ends;
    for (kx_OBJ l : lines)
        for (double t : {0.0, 1.0}) {
            P3 p;
            ASSERT_TRUE(kx_CurvePt(l, t, p.data()));
            ends.push_back(p);
        }
    std::sort(ends.begin(), ends.end());
    expectPoints(ends, {{10, 0, 0}, {11, 0, 0}, {-5, 0, 0}, {-5, 2, 0}, {20, 20, 1}, {21, 20, 1}}, 1e-12,
                 "instanced line ends");
}

// A definition of one line placed once: after the import the model holds
// the copy and its two end points and nothing else, on any layer; the
// definition's line and its points are gone.
TEST_F(IgesEntities, InstanceLeavesNothingOfItsDefinitionBehind) {
    const std::vector<IgesEnt> ents = {
        {110, "110,0.,0.,0.,1.,2.,0.;", "00010200"},
        {308, "308,0,4HPART,1,1;", "00000200"},
        {408, "408,3,10.,0.,5.,1.;"},
    };
    ASSERT_EQ(read(ents), 0);
    std::vector<std::pair<int, std::string>> all;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        all.push_back({kx_GetObjectType(o), kx_GetObjectName(o)});
    // The definition made Pt_0, Pt_1 and Ln_2; the instance Pt_3, Pt_4, Ln_5.
    const std::vector<std::pair<int, std::string>> want = {
        {KX_TYPE_ABSPOINT, "Pt_3"}, {KX_TYPE_ABSPOINT, "Pt_4"}, {KX_TYPE_LINE, "Ln_5"}};
    EXPECT_EQ(all, want);
    ASSERT_EQ(all.size(), 3u);
    kx_OBJ line = kx_GetObjectFromName(model, "Ln_5");
    EXPECT_EQ(kx_GetObjectLayer(line), 0);
    EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(model, "Pt_3")), 253);
    P3 a, b;
    ASSERT_TRUE(kx_CurvePt(line, 0, a.data()));
    ASSERT_TRUE(kx_CurvePt(line, 1, b.data()));
    expectPoints({a, b}, {{10, 0, 5}, {11, 2, 5}}, 1e-12, "the copy's ends");
}

// The records of the objects an import makes, as a model file holds
// them: points on the support layer for the line's ends, the line, and
// arcs of circular-arc entities by their kind: 1 through a middle point
// on the arc's side of the chord (beyond the centre for more than half a
// turn), 6 for a half circle and 3 for a full one, the third point a
// quarter turn on from the start.
TEST_F(IgesEntities, RecordsOfPointsLinesAndArcs) {
    const double h = std::sqrt(0.5);
    struct Arc {
        const char *params;
        int kind;
        std::vector<P3> points;
    } arcs[] = {
        {"100,0.,0.,0.,1.,0.,0.,1.;", 1, {{1, 0, 0}, {h, h, 0}, {0, 1, 0}}},
        {"100,0.,0.,0.,1.,0.,0.,-1.;", 1, {{1, 0, 0}, {-h, h, 0}, {0, -1, 0}}},
        {"100,0.,0.,0.,1.,0.,-1.,0.;", 6, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}},
        {"100,2.,1.,1.,3.,1.,3.,1.;", 3, {{3, 1, 2}, {1, 1, 2}, {1, 3, 2}}},
    };
    for (const Arc &a : arcs) {
        SCOPED_TRACE(a.params);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(read({{116, "116,1.,2.,3.,0;"}, {110, "110,0.,0.,0.,1.5,2.,0.;"}, {100, a.params}}, m), 0);
        std::vector<std::string> recs;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            std::vector<char> b(size_t(kx_GetObjectSyntax(o, 6, nullptr)) + 1);
            ASSERT_EQ(kx_GetObjectSyntax(o, 6, b.data()), 0);
            recs.push_back(b.data());
        }
        ASSERT_EQ(recs.size(), 8u);
        EXPECT_EQ(recs[0], "AbsPoint Pt_0 1 1 / 1.000 2.000 3.000 ;");
        EXPECT_EQ(recs[1], "AbsPoint Pt_1 1 1 L:253 / 0.000 0.000 0.000 ;");
        EXPECT_EQ(recs[2], "AbsPoint Pt_2 1 1 L:253 / 1.500 2.000 0.000 ;");
        EXPECT_EQ(recs[3], "Line Ln_3 1 1 1x1 / * Pt_1 Pt_2 ;");
        for (int k = 4; k < 7; ++k)
            EXPECT_EQ(recs[size_t(k)].rfind("AbsPoint Pt_" + std::to_string(k) + " 1 1 L:253 / ", 0), 0u);
        // Made with 8x4 divisions, which the chord-height tuning after its
        // creation raises for the longer arcs.
        const std::string tail = " / * " + std::to_string(a.kind) + " Pt_4 Pt_5 Pt_6 ;";
        EXPECT_EQ(recs[7].rfind("Arc Ac_7 1 1 ", 0), 0u) << recs[7];
        EXPECT_EQ(recs[7].substr(recs[7].size() - std::min(recs[7].size(), tail.size())), tail);
        std::vector<P3> got;
        for (const char *n : {"Pt_4", "Pt_5", "Pt_6"}) {
            P3 p;
            ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, n), p.data()));
            got.push_back(p);
        }
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i][k], a.points[i][k], 1e-12) << i;
        kx_DestroyModel(m);
    }
}

// The degenerate circular arcs are told apart alike in a file in metres and
// one in millimetres, at the origin or off it and turned, exactly or a few
// ulps off: a centre on an end is refused up to the rounding of the
// coordinates, and ends opposite within the file's resolution make a half
// circle (kind 6). Ends a micrometre past opposite, beyond the resolution,
// make an arc through its three points (kind 1) in both units (a fixed
// 0.00001 in file units took them for a half circle in metres only). Every
// arc made lies on the file's circle and ends at its end.
TEST_F(IgesEntities, DegenerateArcsAlikeInEveryPlacementAndUnit) {
    struct Case {
        const char *what;
        double start, sweep, endRadius; // the start's angle, the end's angle past it, the end's distance
        bool startAtCentre;
        int code; // 0, or the refusal
        int kind;
    } cases[] = {
        {"centre at the start", 0, 1.0, 1.5, true, KX_ERR_IGES_ARC_100_CENTER_AT_START, 0},
        {"centre at the end", 0, 1.0, 0, false, KX_ERR_IGES_ARC_100_CENTER_AT_END, 0},
        {"opposite ends", 0, M_PI, 1.5, false, 0, 6},
        {"opposite within the resolution", 0, M_PI + 2e-10 / 1.5, 1.5, false, 0, 6},
        {"a micrometre past opposite", 0, M_PI + 1e-6 / 1.5, 1.5, false, 0, 1},
        {"a micrometre short of opposite", 0, M_PI - 1e-6 / 1.5, 1.5, false, 0, 1},
    };
    const double R = 1.5;
    for (const Case &c : cases) {
        for (const kxtest::Placement &pl : kxtest::placements()) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << pl.name);
            // In the arc's plane: off the origin and turned when oblique.
            const double turn = pl.oblique ? 0.7 : 0.0, cx = pl.oblique ? 42.3 : 0.0,
                         cy = pl.oblique ? -17.6 : 0.0, zt = pl.oblique ? 8.15 : 0.0;
            const double a0 = turn + c.start, a1 = a0 + c.sweep;
            double v[7] = {zt,
                           cx,
                           cy,
                           cx + (c.startAtCentre ? 0.0 : R * std::cos(a0)),
                           cy + (c.startAtCentre ? 0.0 : R * std::sin(a0)),
                           cx + c.endRadius * std::cos(a1),
                           cy + c.endRadius * std::sin(a1)};
            for (double &x : v)
                x *= pl.scale;
            // The degenerate end a few ulps off its place.
            for (int k = c.startAtCentre ? 3 : 5, i = 0; i < 2; ++i, ++k) {
                const double big = std::fmax(std::fabs(v[k]), pl.scale);
                v[k] += (i ? 1 : -1) * pl.ulps * (std::nextafter(big, 2 * big) - big);
            }
            std::string p = "100";
            for (double x : v)
                p += "," + kxtest::igesReal(x);
            p += ";";
            const bool mm = pl.scale == 1000;
            const std::string global = mm ? ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,10.,,,10,0,;"
                                          : ",,,,,,32,38,6,308,15,,1.,6,1HM,1,0.,,1E-9,10.,,,10,0,;";
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            kx_SetModelUnits(m, mm ? 7 : 2);
            reports.items.clear();
            ASSERT_EQ(read({{100, p}}, m, nullptr, global), 0);
            const std::vector<kx_OBJ> arcs = ofType(m, KX_TYPE_ARC);
            if (c.code) {
                EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code));
                EXPECT_TRUE(arcs.empty());
                kx_DestroyModel(m);
                continue;
            }
            ASSERT_EQ(arcs.size(), 1u);
            std::vector<char> b(size_t(kx_GetObjectSyntax(arcs[0], 6, nullptr)) + 1);
            ASSERT_EQ(kx_GetObjectSyntax(arcs[0], 6, b.data()), 0);
            const std::string rec = b.data();
            const size_t star = rec.find("/ * ");
            ASSERT_NE(star, std::string::npos) << rec;
            EXPECT_EQ(std::atoi(rec.c_str() + star + 4), c.kind) << rec;
            for (int i = 0; i <= 16; ++i) {
                P3 q;
                ASSERT_TRUE(kx_CurvePt(arcs[0], i / 16.0, q.data()));
                EXPECT_NEAR(std::hypot(q[0] - v[1], q[1] - v[2]), R * pl.scale, 1e-7 * pl.scale) << i;
                EXPECT_NEAR(q[2], v[0], 1e-9 * pl.scale) << i;
                if (i == 16) {
                    EXPECT_NEAR(q[0], v[5], 1e-9 * pl.scale);
                    EXPECT_NEAR(q[1], v[6], 1e-9 * pl.scale);
                }
            }
            kx_DestroyModel(m);
        }
    }
}

// The knot list of a rational B-spline: none (the default "*") when only
// its end knots remain, else the inner knots normalised to 0..1; each
// control point is written with its weight.
TEST_F(IgesEntities, KnotListsOnlyForInnerKnots) {
    ASSERT_EQ(
        read({{126, "126,2,2,0,0,1,0,0.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,0.,1.,0.,0.,1.;"},
              {126, "126,3,2,0,0,0,0,0.,0.,0.,2.,4.,4.,4.,1.,2.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,3.,1.,0.,0.,"
                    "4.,0.,0.,1.;"}}),
        0);
    const std::string bezier = recordOf("Nc_3");
    EXPECT_NE(bezier.find("/ * 2 *"), std::string::npos) << bezier;
    EXPECT_NE(bezier.find("{ Pt_0 1.000000 Pt_1 1.000000 Pt_2 1.000000 } ;"), std::string::npos) << bezier;
    EXPECT_EQ(ofType(model, KX_TYPE_KNOTLIST).size(), 1u);
    const std::string knots = recordOf("Kl_8");
    EXPECT_NE(knots.find("{ 0.00000000 0.50000000 1.00000000 } ;"), std::string::npos) << knots;
    const std::string inner = recordOf("Nc_9");
    EXPECT_NE(inner.find("/ * 2 Kl_8"), std::string::npos) << inner;
    EXPECT_NE(inner.find("{ Pt_4 1.000000 Pt_5 2.000000 Pt_6 1.000000 Pt_7 1.000000 } ;"), std::string::npos)
        << inner;
}

// A real is read whole: "1.5D1" is 15 and "-.25E+1" is -2.5, while a
// number followed by more text ("1.5X") is no real and its point is not
// made.
TEST_F(IgesEntities, RealsAreReadWhole) {
    ASSERT_EQ(read({{116, "116,1.5D1,-.25E+1,0.;"}}), 0);
    auto points = ofType(model, KX_TYPE_ABSPOINT);
    ASSERT_EQ(points.size(), 1u);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(points[0], p));
    EXPECT_EQ(p[0], 15);
    EXPECT_EQ(p[1], -2.5);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    reports.items.clear();
    read({{116, "116,1.5X,0.,0.;"}}, m);
    EXPECT_TRUE(ofType(m, KX_TYPE_ABSPOINT).empty());
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_BAD_REAL));
    kx_DestroyModel(m);
}

// A Point's display-symbol pointer that does not read as an integer is the
// entity's error (the integer code, its text naming an integer constant):
// no plain point is made in its place. A missing or blank pointer is none.
TEST_F(IgesEntities, MalformedSymbolPointerOfAPointIsAnIntegerError) {
    for (const char *ptr : {"1x", "x", "1.5", "3HABC"}) {
        SCOPED_TRACE(ptr);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read({{116, std::string("116,1.,2.,3.,") + ptr + ";"}}, m), 0);
        EXPECT_TRUE(ofType(m, KX_TYPE_ABSPOINT).empty());
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_BAD_INTEGER));
        kx_DestroyModel(m);
    }
    for (const char *params : {"116,1.,2.,3.;", "116,1.,2.,3., ;", "116,1.,2.,3.,0;"}) {
        SCOPED_TRACE(params);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read({{116, params}}, m), 0);
        EXPECT_EQ(ofType(m, KX_TYPE_ABSPOINT).size(), 1u);
        EXPECT_TRUE(reports.items.empty() || !reports.has(IGESMSG_ENTITY, KX_ERR_IGES_BAD_INTEGER));
        kx_DestroyModel(m);
    }
}

// Knots that do not start at 0 (2 to 6 here) are normalised to 0..1 by
// their first and last: only end knots left make no knot list, an inner
// knot 3 becomes 0.25.
TEST_F(IgesEntities, KnotListsOfKnotsThatDoNotStartAtZero) {
    ASSERT_EQ(
        read({{126, "126,2,2,0,0,1,0,2.,2.,2.,6.,6.,6.,1.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,2.,6.,0.,0.,1.;"},
              {126, "126,3,2,0,0,0,0,2.,2.,2.,3.,6.,6.,6.,1.,2.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,3.,1.,0.,"
                    "4.,0.,0.,2.,6.,0.,0.,1.;"}}),
        0);
    EXPECT_NE(recordOf("Nc_3").find("/ * 2 *"), std::string::npos) << recordOf("Nc_3");
    EXPECT_EQ(ofType(model, KX_TYPE_KNOTLIST).size(), 1u);
    EXPECT_NE(recordOf("Kl_8").find("{ 0.00000000 0.25000000 1.00000000 } ;"), std::string::npos)
        << recordOf("Kl_8");
    EXPECT_NE(recordOf("Nc_9").find("{ Pt_4 1.000000 Pt_5 2.000000 Pt_6 1.000000 Pt_7 1.000000 } ;"),
              std::string::npos)
        << recordOf("Nc_9");
}

// A B-spline of degree 1 through three points in a line is a polyline of
// two divisions (its chord height leaves them so); knots that decrease, or
// that are clamped at one end only, are refused.
TEST_F(IgesEntities, SplineDivisionsAndRefusedKnots) {
    ASSERT_EQ(
        read({{126, "126,2,1,0,0,1,0,0.,0.,0.5,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,2.,0.,0.,0.,1.,0.,0.,1.;"}}),
        0);
    auto curves = ofType(model, KX_TYPE_NURBCURVE);
    ASSERT_EQ(curves.size(), 1u);
    std::vector<char> b(size_t(kx_GetObjectSyntax(curves[0], 6, nullptr)) + 1);
    kx_GetObjectSyntax(curves[0], 6, b.data());
    EXPECT_EQ(std::string(b.data()).rfind("NURBCurve Nc_4 1 1 2x1\n", 0), 0u) << b.data();
    for (const char *bad :
         {"126,4,2,0,0,0,0,0.,0.,0.,0.6,0.4,1.,1.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,"
          "3.,1.,0.,4.,0.,0.,0.,1.,0.,0.,1.;",
          "126,2,2,0,0,0,0,0.,0.,0.,1.,1.,2.,1.,1.,1.,0.,0.,0.,1.,1.,0.,2.,0.,0.,0.,2.,0.,0.,1.;"}) {
        SCOPED_TRACE(bad);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        read({{126, bad}}, m);
        EXPECT_TRUE(ofType(m, KX_TYPE_NURBCURVE).empty());
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_SPLINE_BREAK_POINTS));
        kx_DestroyModel(m);
    }
}

// A transformation matrix that names another one applies first, the other
// after it; the translations are in the file's units like every length.
TEST_F(IgesEntities, MatrixChainsApplyTheNamedMatrixAfterward) {
    const std::vector<IgesEnt> ents = {
        // A quarter turn about z, followed by the matrix at 3.
        {124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;", "00000000", 0, 3},
        // A move by 5 along x.
        {124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;"},
        {116, "116,1.,0.,0.,0;", "00000000", 0, 1},
        {110, "110,1.,0.,0.,1.,2.,0.;", "00000000", 0, 1},
    };
    struct Case {
        const char *global;
        int units;
        double f;
    } cases[] = {{kGlobal, 0, 1.0}, {",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,0.001,10.,,,10,0,;", 7, 25.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        if (c.units) kx_SetModelUnits(m, c.units);
        ASSERT_EQ(read(ents, m, nullptr, c.global), 0);
        // (1, 0, 0) turned to (0, 1, 0), then moved to (5, 1, 0).
        const auto pts = resultPoints(m);
        ASSERT_FALSE(pts.empty());
        expectPoints({pts.front()}, {{5 * c.f, 1 * c.f, 0}}, 1e-9, "the placed point");
        const auto lines = ofType(m, KX_TYPE_LINE);
        ASSERT_EQ(lines.size(), 1u);
        P3 a, b;
        ASSERT_TRUE(kx_CurvePt(lines[0], 0, a.data()));
        ASSERT_TRUE(kx_CurvePt(lines[0], 1, b.data()));
        // Its ends (1, 0, 0) and (1, 2, 0) at (5, 1, 0) and (3, 1, 0).
        expectPoints({b, a}, {{5 * c.f, 1 * c.f, 0}, {3 * c.f, 1 * c.f, 0}}, 1e-9, "the placed line");
        kx_DestroyModel(m);
    }
}

// A transformation matrix that names itself as the matrix applied after
// it: its cycle is reported once, on the matrix entity, and every entity
// that uses it is refused with the same error.
TEST_F(IgesEntities, MatrixThatPointsToItselfIsReportedOnceOnTheMatrix) {
    const std::vector<IgesEnt> ents = {
        {124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;", "00000000", 0, 1},
        {116, "116,1.,2.,3.,0;", "00000000", 0, 1},
        {116, "116,4.,5.,6.,0;", "00000000", 0, 1},
        {116, "116,7.,8.,9.,0;"},
    };
    ASSERT_EQ(read(ents), 0);
    std::vector<std::vector<intptr_t>> cycles;
    for (const auto &r : reports.items)
        if (r[0] == IGESMSG_ENTITY && r[1] == KX_ERR_IGES_MATRIX_CYCLE) cycles.push_back({r[2], r[3]});
    // The matrix (sequence 1) once, then each point (3 and 5) that uses it.
    const std::vector<std::vector<intptr_t>> want = {{1, 124}, {3, 116}, {5, 116}};
    EXPECT_EQ(cycles, want);
    expectPoints(resultPoints(model), {{7, 8, 9}}, 0, "the point without the matrix");
}

// A Boundary of TYPE 1 on its own: each parameter-space curve becomes an
// object of its own type on the surface z = x y (x = 4u, y = 4v): the line
// a LineSnake on two magnets, the arc an ArcSnake on three, the B-spline a
// NURBSnake on one magnet a control point and its knot list, each named
// by its prefix and the import's counter, in colour 1.
TEST_F(IgesEntities, BoundaryCurvesBecomeSnakesOfTheirOwnTypes) {
    // The 141 names its model-space curve (5) and the curves 7, 9 and 11.
    const std::vector<IgesEnt> file = {
        {128,
         "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,4.,0.,0.,0.,4.,0.,4.,4.,16.,"
         "0.,1.,0.,1.;"},
        {141, "141,1,1,1,3,5,1,1,7,5,1,1,9,5,1,1,11;"},
        {110, "110,0.,0.,0.,1.,1.,0.;", "00010000"},
        {110, "110,0.25,0.125,0.,0.75,0.125,0.;", "00010500"},
        {100, "100,0.,0.5,0.5,0.75,0.5,0.5,0.75;", "00010500"},
        {126,
         "126,3,2,0,0,0,0,0.,0.,0.,0.5,1.,1.,1.,1.,1.,1.,1.,0.1,0.1,0.,0.3,0.8,0.,0.7,0.8,0.,0.9,0.1,0.,"
         "0.,1.,0.,0.,1.;",
         "00010500"},
    };
    ASSERT_EQ(read(file), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    std::vector<std::pair<int, std::string>> all;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        all.push_back({kx_GetObjectType(o), kx_GetObjectName(o)});
    const std::vector<std::pair<int, std::string>> want = {
        // The surface: its four points (no knot lists for knots 0 and 1).
        {KX_TYPE_ABSPOINT, "Pt_0"},
        {KX_TYPE_ABSPOINT, "Pt_1"},
        {KX_TYPE_ABSPOINT, "Pt_2"},
        {KX_TYPE_ABSPOINT, "Pt_3"},
        {KX_TYPE_NURBSURF, "Ns_4"},
        // The line, the arc, the B-spline.
        {KX_TYPE_ABSMAGNET, "Mg_5"},
        {KX_TYPE_ABSMAGNET, "Mg_6"},
        {KX_TYPE_LINESNAKE, "Lk_7"},
        {KX_TYPE_ABSMAGNET, "Mg_8"},
        {KX_TYPE_ABSMAGNET, "Mg_9"},
        {KX_TYPE_ABSMAGNET, "Mg_a"},
        {KX_TYPE_ARCSNAKE, "Ak_b"},
        {KX_TYPE_ABSMAGNET, "Mg_c"},
        {KX_TYPE_ABSMAGNET, "Mg_d"},
        {KX_TYPE_ABSMAGNET, "Mg_e"},
        {KX_TYPE_ABSMAGNET, "Mg_f"},
        {KX_TYPE_KNOTLIST, "Kl_g"},
        {KX_TYPE_NURBSNAKE, "Nk_h"}};
    EXPECT_EQ(all, want);
    for (const char *n : {"Lk_7", "Ak_b", "Nk_h"}) {
        kx_OBJ o = kx_GetObjectFromName(model, n);
        ASSERT_NE(o, nullptr) << n;
        EXPECT_EQ(kx_GetObjectColor(o), 1) << n;
        EXPECT_EQ(kx_GetObjectLayer(o), 0) << n;
        EXPECT_EQ(kx_GetObjectError(o), 0) << n;
    }
    for (const char *n : {"Pt_0", "Mg_5", "Mg_c"})
        EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(model, n)), 253) << n;
    auto on = [](double u, double v) { return P3{4 * u, 4 * v, 16 * u * v}; };
    struct At {
        const char *name;
        double t;
        P3 want;
    } const at[] = {
        {"Lk_7", 0, on(0.25, 0.125)},
        {"Lk_7", 1, on(0.75, 0.125)},
        {"Lk_7", 0.5, on(0.5, 0.125)},
        {"Ak_b", 0, on(0.75, 0.5)},
        {"Ak_b", 1, on(0.5, 0.75)},
        // The arc's middle: 45 degrees round from its start.
        {"Ak_b", 0.5, on(0.5 + 0.25 * M_SQRT1_2, 0.5 + 0.25 * M_SQRT1_2)},
        // The quadratic B-spline at its inner knot: halfway between its
        // second and third control points.
        {"Nk_h", 0, on(0.1, 0.1)},
        {"Nk_h", 0.5, on(0.5, 0.8)},
        {"Nk_h", 1, on(0.9, 0.1)},
    };
    for (const At &a : at) {
        P3 p;
        ASSERT_TRUE(kx_CurvePt(kx_GetObjectFromName(model, a.name), a.t, p.data())) << a.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[size_t(k)], a.want[size_t(k)], 1e-9) << a.name << " at " << a.t;
    }
}

// A definition that holds an instance of itself, and arrays of too many
// copies, are logged and left out; the rest of the file reads.
TEST_F(IgesEntities, RunawayInstancesAreLoggedAndLeftOut) {
    const std::vector<IgesEnt> ents = {
        {308, "308,0,1HX,1,3;", "00000200"},
        {408, "408,1,0.,0.,0.,1.;", "00010000"},
        {116, "116,1.,0.,0.,0;", "00010000"},
        {412, "412,5,1.,0.,0.,0.,100000,100000,1.,1.,0.,0;"},
        {116, "116,3.,4.,5.,0;"},
    };
    ASSERT_EQ(read(ents), 0);
    // Told as nesting too deep to follow, not as a cycle of matrices.
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_NESTING_TOO_DEEP));
    EXPECT_FALSE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_MATRIX_CYCLE));
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_RECT_ARRAY_412_BAD_COUNT));
    expectPoints(resultPoints(model), {{3, 4, 5}}, 0, "the point after them");
}

TEST_F(IgesEntities, ArrayInstancesMakeTheirPositions) {
    const IgesEnt base{116, "116,1.,0.,0.,0;", "00010000"};
    struct Case {
        const char *what;
        IgesEnt array;
        std::vector<P3> points;
    } cases[] = {
        {"3 x 2 grid",
         {412, "412,1,1.,0.,0.,0.,3,2,10.,20.,0.,0;"},
         {{1, 0, 0}, {1, 20, 0}, {11, 0, 0}, {11, 20, 0}, {21, 0, 0}, {21, 20, 0}}},
        {"all but 1 and 6",
         {412, "412,1,1.,0.,0.,0.,3,2,10.,20.,0.,2,1,1,6;"},
         {{1, 20, 0}, {11, 0, 0}, {11, 20, 0}, {21, 0, 0}}},
        {"only 2 and 5", {412, "412,1,1.,0.,0.,0.,3,2,10.,20.,0.,2,0,2,5;"}, {{1, 20, 0}, {21, 0, 0}}},
        {"scaled and turned a quarter",
         {412, "412,1,2.,5.,0.,0.,2,1,10.,0.,1.5707963267948966,0;"},
         {{5, 2, 0}, {5, 12, 0}}},
        {"ring of four",
         {414, "414,1,4,5.,5.,0.,2.,0.,1.5707963267948966,0;"},
         {{8, 5, 0}, {6, 7, 0}, {4, 5, 0}, {6, 3, 0}}},
        {"ring without the second",
         {414, "414,1,4,5.,5.,0.,2.,0.,1.5707963267948966,1,1,2;"},
         {{8, 5, 0}, {4, 5, 0}, {6, 3, 0}}},
        // A grid of 3 x 2 off the origin and above it, turned by 0.5 rad (no
        // quarter: a sine of the wrong sign, or a turn left off either step
        // or off the scaled base, lands elsewhere), the base scaled by 1.5:
        // L + R(0.5) (1.5 b + (4 col, 7 row, 0)).
        {"scaled, turned 0.5 rad and moved off the origin",
         {412, "412,1,1.5,2.,-3.,4.,3,2,4.,7.,0.5,0;"},
         {}},
        // Three of a ring about a centre above the plane z = 0, starting at
        // 0.3 rad and 1.1 rad apart: the base moved to C + r (cos a, sin a, 0).
        {"ring about a raised centre at uneven angles", {414, "414,1,3,5.,-2.,1.5,2.,0.3,1.1,0;"}, {}},
    };
    {
        const double c = std::cos(0.5), s = std::sin(0.5);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 2; ++row) {
                const double x = 1.5 * 1 + 4 * col, y = 7 * row;
                cases[6].points.push_back({2 + c * x - s * y, -3 + s * x + c * y, 4});
            }
        for (int k = 0; k < 3; ++k) {
            const double a = 0.3 + 1.1 * k;
            cases[7].points.push_back({5 + 2 * std::cos(a) + 1, -2 + 2 * std::sin(a), 1.5});
        }
    }
    // Each in the file's millimetres and again in inches read into a model
    // of millimetres: every offset, step and radius takes the unit factor.
    struct Unit {
        const char *global;
        int units;
        double f;
    } units[] = {{kGlobal, 0, 1.0}, {",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,0.001,10.,,,10,0,;", 7, 25.4}};
    for (const Unit &u : units)
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + (u.f == 1.0 ? "" : ", in inches");
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            if (u.units) kx_SetModelUnits(m, u.units);
            reports.items.clear();
            ASSERT_EQ(read({base, c.array}, m, nullptr, u.global), 0) << what;
            EXPECT_FALSE(unsupportedReported()) << what;
            std::vector<P3> want = c.points;
            for (P3 &p : want)
                for (double &v : p)
                    v *= u.f;
            expectPoints(resultPoints(m), want, u.f == 1.0 ? 1e-12 : 1e-10, what);
            kx_DestroyModel(m);
        }
}

// A bilinear B-spline surface over u in [0, 2], v in [0, 1]: the square
// 10 x 10 with z = 10 u' v' (u' = u / 2), or flat.
std::string bilinear(bool flat) {
    return std::string("128,1,1,1,1,0,0,1,0,0,0.,0.,2.,2.,0.,0.,1.,1.,1.,1.,1.,1.,") +
           "0.,0.,0.,10.,0.,0.,0.,10.,0.,10.,10.," + (flat ? "0." : "10.") + ",0.,2.,0.,1.;";
}

std::string uvLine(double u0, double v0, double u1, double v1) {
    char b[128];
    std::snprintf(b, sizeof b, "110,%.17g,%.17g,0.,%.17g,%.17g,0.;", u0, v0, u1, v1);
    return b;
}

// A closed triangle of lines given in the surface's parameters (use flag
// 5) as a composite curve, which a curve on the surface names: its host
// is found through the composite and the curve on the surface.
TEST_F(IgesEntities, CurveOnASurfaceFindsItsHostThroughItsParents) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(false)},
        {110, uvLine(0.5, 0.2, 1.5, 0.2), "00010500"},
        {110, uvLine(1.5, 0.2, 1.5, 0.8), "00010500"},
        {110, uvLine(1.5, 0.8, 0.5, 0.2), "00010500"},
        {102, "102,3,3,5,7;", "00010500"},
        {142, "142,0,1,9,0,2;"},
    };
    ASSERT_EQ(read(ents), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    const auto snakes = ofType(model, KX_TYPE_LINESNAKE);
    ASSERT_EQ(snakes.size(), 3u);
    // Each lies on the surface: u' = u / 2.
    auto surfacePt = [](double u, double v) { return P3{10 * u, 10 * v, 10 * u * v}; };
    const P3 want[3][2] = {{surfacePt(0.25, 0.2), surfacePt(0.75, 0.2)},
                           {surfacePt(0.75, 0.2), surfacePt(0.75, 0.8)},
                           {surfacePt(0.75, 0.8), surfacePt(0.25, 0.2)}};
    for (size_t i = 0; i < 3; ++i)
        for (int end = 0; end < 2; ++end) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(snakes[i], end, p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], want[i][end][size_t(k)], 1e-12) << i << " " << end;
        }
    EXPECT_TRUE(kxtest::objectsOfClass(model, KX_CLASS_SURFACE).size() == 1u);
}

// Snakes of a closed chain on a surface: ends that meet in space but not in
// (u, v) are joined by a fill snake; pieces that run past each other are
// cut where they cross.
TEST_F(IgesEntities, ChainedSnakesAreFilledOrCutAtTheirJoints) {
    // Resolution 0.2: the first joint is 0.1 apart in space (0.01 in u).
    const std::string coarse = ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,0.2,10.,,,10,0,;";
    const std::vector<IgesEnt> filled = {
        {128, bilinear(true)},
        {110, uvLine(0.5, 0.2, 1.5, 0.2), "00010500"},
        {110, uvLine(1.52, 0.2, 1.5, 0.8), "00010500"},
        {110, uvLine(1.5, 0.8, 0.5, 0.2), "00010500"},
        {102, "102,3,3,5,7;", "00010500"},
        {142, "142,0,1,9,0,2;"},
    };
    {
        const std::string path = dir.write("fill.igs", kxtest::igesFile(filled, coarse));
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.layers[1] = 253;
        ASSERT_EQ(kx_ReadIges(path.c_str(), model, &opt), 0);
        const auto snakes = ofType(model, KX_TYPE_LINESNAKE);
        ASSERT_EQ(snakes.size(), 4u);
        EXPECT_EQ(std::string(kx_GetObjectName(snakes[3])).rfind("Fill_", 0), 0u)
            << kx_GetObjectName(snakes[3]);
        double p[3];
        ASSERT_TRUE(kx_CurvePt(snakes[3], 0, p));
        EXPECT_NEAR(p[0], 7.5, 1e-12);
        ASSERT_TRUE(kx_CurvePt(snakes[3], 1, p));
        EXPECT_NEAR(p[0], 7.6, 1e-12);
    }
    // Three lines each running past the next corner: cut to the triangle.
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    const std::vector<IgesEnt> crossing = {
        {128, bilinear(true)},
        {110, uvLine(0.4, 0.2, 1.7, 0.2), "00010500"},
        {110, uvLine(1.6, 0.1, 1.6, 0.9), "00010500"},
        {110, uvLine(1.7, 0.8, 0.4, 0.15), "00010500"},
        {102, "102,3,3,5,7;", "00010500"},
        {142, "142,0,1,9,0,2;"},
    };
    ASSERT_EQ(read(crossing, m), 0);
    const auto subs = ofType(m, KX_TYPE_SUBSNAKE);
    ASSERT_EQ(subs.size(), 3u);
    // The first piece now runs from its crossing with the third to the
    // second's line u = 1.6 (x = 8), to the tolerance of the intersection.
    double p[3];
    ASSERT_TRUE(kx_CurvePt(subs[0], 1, p));
    EXPECT_NEAR(p[0], 8, 1e-4);
    EXPECT_NEAR(p[1], 2, 1e-4);
    kx_DestroyModel(m);
}

TEST_F(IgesEntities, ParameterSpaceCurveWithoutASurfaceIsLoggedAndLeftOut) {
    const std::vector<IgesEnt> ents = {
        {110, uvLine(0.5, 0.2, 1.5, 0.2), "00010500"},
        {102, "102,1,1;", "00000500"},
        {110, "110,0.,0.,0.,1.,1.,1.;"},
    };
    ASSERT_EQ(read(ents), 0);
    EXPECT_NE(std::find(reports.items.begin(), reports.items.end(),
                        std::vector<intptr_t>{IGESMSG_ENTITY, KX_ERR_IGES_MISSING_PARAMETER_SURFACE, 1, 110}),
              reports.items.end());
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 1u);
}

// A sender whose identification begins "Vesmar" but not "Vesmar 5" leaves
// its parameter-space curves unmarked: a curve read before the curve on a
// surface that names it still finds its host through its parents, a curve
// without parents stays in model space, and a marked spline without any
// surface is built in model space instead of being left out. Any other
// sender's unmarked curves are model-space lines.
TEST_F(IgesEntities, UnmarkedCurvesOfOneSenderLookForTheirHost) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(false)},
        {110, uvLine(0.5, 0.2, 1.5, 0.2)},
        {110, uvLine(1.5, 0.2, 1.5, 0.8)},
        {110, uvLine(1.5, 0.8, 0.5, 0.2)},
        {102, "102,3,3,5,7;"},
        {142, "142,0,1,9,0,2;"},
        {110, "110,0.,0.,0.,1.,1.,1.;"},
        {126, "126,1,1,0,0,1,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,1.,0.,0.,1.,0.,0.,1.;", "00000500"},
    };
    auto global = [](const std::string &id) {
        const std::string h = id.empty() ? "" : std::to_string(id.size()) + "H" + id;
        return ",,,," + h + ",,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,10.,,,10,0,;";
    };
    struct Case {
        const char *id;
        bool host;
    } cases[] = {
        {"Vesmar 4.2", true}, {"Vesmar", true}, {"Vesmar 5.1", false}, {"Other 1.0", false}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        ASSERT_EQ(read(ents, m, nullptr, global(c.id)), 0);
        const auto snakes = ofType(m, KX_TYPE_LINESNAKE);
        const bool leftOut = reports.has(IGESMSG_ENTITY, KX_ERR_IGES_MISSING_PARAMETER_SURFACE);
        if (c.host) {
            ASSERT_EQ(snakes.size(), 3u);
            auto surfacePt = [](double u, double v) { return P3{10 * u, 10 * v, 10 * u * v}; };
            const P3 want[3] = {surfacePt(0.25, 0.2), surfacePt(0.75, 0.2), surfacePt(0.75, 0.8)};
            for (size_t i = 0; i < 3; ++i) {
                double p[3];
                ASSERT_TRUE(kx_CurvePt(snakes[i], 0, p));
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], want[i][size_t(k)], 1e-12) << i;
            }
            // The line without parents, the spline without a surface.
            EXPECT_EQ(ofType(m, KX_TYPE_LINE).size(), 1u);
            ASSERT_EQ(ofType(m, KX_TYPE_NURBCURVE).size(), 1u);
            double p[3];
            ASSERT_TRUE(kx_CurvePt(ofType(m, KX_TYPE_NURBCURVE)[0], 1, p));
            EXPECT_EQ(p[0], 1);
            EXPECT_EQ(p[1], 1);
            EXPECT_FALSE(leftOut);
        } else {
            EXPECT_EQ(ofType(m, KX_TYPE_LINE).size(), 4u);
            EXPECT_TRUE(ofType(m, KX_TYPE_NURBCURVE).empty());
            EXPECT_TRUE(leftOut);
        }
        kx_DestroyModel(m);
    }
}

// The sender that leaves its curves unmarked also ends its Global section
// after the 25th parameter without the record delimiter; with fewer
// parameters, or from any other sender, the delimiter is still required.
TEST_F(IgesEntities, OneSendersGlobalSectionMayEndAfter25Parameters) {
    auto global = [](const std::string &id, const std::string &tail) {
        return ",,,," + std::to_string(id.size()) + "H" + id +
               ",,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,10.,,,10,0" + tail;
    };
    const std::string date = ",15H20261213.170000";
    struct Case {
        const char *id;
        std::string tail;
        int code;
    } cases[] = {
        {"Vesmar 4.2", date, 0},
        {"Vesmar 4.2", date + ",", 0},
        {"Vesmar 4.2", date + ";", 0},
        // The 25th parameter not closed by a delimiter ends the section too.
        {"Vesmar 4.2", date + "x", 0},
        {"Other 1.0", date + "x", KX_ERR_IGES_EXPECTED_END_OF_PARAMETER},
        {"Vesmar 4.2", "", KX_ERR_IGES_EXPECTED_END_OF_RECORD},
        {"Vesmar 5.1", date, KX_ERR_IGES_EXPECTED_END_OF_RECORD},
        {"Other 1.0", date, KX_ERR_IGES_EXPECTED_END_OF_RECORD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " '" + c.tail + "'");
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read({{116, "116,1.5,2.,3.,0;"}}, m, nullptr, global(c.id, c.tail)), c.code);
        const auto points = resultPoints(m);
        if (c.code == 0) {
            expectPoints(points, {{1.5, 2, 3}}, 0, "point");
            EXPECT_FALSE(reports.has(IGESMSG_LINE, KX_ERR_IGES_EXPECTED_END_OF_RECORD));
        } else {
            EXPECT_TRUE(points.empty());
            EXPECT_TRUE(reports.has(IGESMSG_LINE, c.code));
        }
        kx_DestroyModel(m);
    }
}

// A trimmed surface whose outer loop holds, besides its four sides, a
// piece of no length and a closed circle: both are left out of the loop,
// which bounds a 6 x 6 square of the flat base.
TEST_F(IgesEntities, TrimmingLoopLeavesOutEmptyAndClosedPieces) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(true), "00010000"},
        {110, uvLine(0.4, 0.2, 1.6, 0.2), "00010500"},
        {110, uvLine(1.6, 0.2, 1.6, 0.8), "00010500"},
        {110, uvLine(1.6, 0.8, 1.6, 0.8), "00010500"},
        {110, uvLine(1.6, 0.8, 0.4, 0.8), "00010500"},
        {110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"},
        {100, "100,0.,1.,0.5,1.1,0.5,1.1,0.5;", "00010500"},
        {102, "102,6,3,5,7,9,11,13;", "00010500"},
        {142, "142,0,1,15,0,2;", "00010000"},
        {144, "144,1,1,0,17;"},
    };
    ASSERT_EQ(read(ents), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
    // The base and the four sides.
    kx_OBJ s = nullptr;
    int supports = 0;
    while (kx_GetObjectUnrealSup(trims[0], supports, &s) == 0 && s)
        ++supports;
    EXPECT_EQ(supports, 5);
    EXPECT_NEAR(kxtest::trimmedArea(trims[0]), 36, 1e-9);
}

// Without an outer boundary the base's own four edges bound it, and the
// inner boundary cuts a hole: 100 - 36.
TEST_F(IgesEntities, InnerBoundaryAloneCutsAHoleInTheWholeBase) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(true), "00010000"},
        {110, uvLine(0.4, 0.2, 1.6, 0.2), "00010500"},
        {110, uvLine(1.6, 0.2, 1.6, 0.8), "00010500"},
        {110, uvLine(1.6, 0.8, 0.4, 0.8), "00010500"},
        {110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"},
        {102, "102,4,3,5,7,9;", "00010500"},
        {142, "142,0,1,11,0,2;", "00010000"},
        {144, "144,1,0,1,0,13;"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
    EXPECT_EQ(ofType(model, KX_TYPE_EDGESNAKE).size(), 4u);
    EXPECT_NEAR(kxtest::trimmedArea(trims[0]), 64, 1e-9);
}

// Without an outer boundary and without inner ones the trimmed surface is
// its base.
TEST_F(IgesEntities, TrimmedSurfaceWithoutBoundariesIsItsBase) {
    ASSERT_EQ(read({{128, bilinear(true), "00010000"}, {144, "144,1,0,0,0;"}}), 0);
    EXPECT_TRUE(ofType(model, KX_TYPE_TRIMSURF).empty());
    const auto s = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(kx_ForceValidTable(s[0]));
    EXPECT_EQ(kx_GetObjectError(s[0]), 0);
}

// A loop given out of order (the second piece does not start where the
// first ends) runs the other way round from its second piece.
TEST_F(IgesEntities, LoopOutOfOrderIsPutInJoiningOrder) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(true), "00010000"},
        {110, uvLine(0.4, 0.2, 1.6, 0.2), "00010500"},
        {110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"},
        {110, uvLine(1.6, 0.2, 0.4, 0.8), "00010500"},
        {102, "102,3,3,5,7;", "00010500"},
        {142, "142,0,1,9,0,2;", "00010000"},
        {144, "144,1,1,0,11;"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    kx_OBJ second = nullptr;
    ASSERT_EQ(kx_GetObjectUnrealSup(trims[0], 2, &second), 0);
    double p[3];
    ASSERT_TRUE(kx_CurvePt(second, 0, p));
    EXPECT_NEAR(p[0], 8, 1e-12);
    EXPECT_NEAR(p[1], 2, 1e-12);
    EXPECT_NEAR(kxtest::trimmedArea(trims[0]), 0.5 * 6 * 6, 1e-9);
}

// Polyline trimming pieces are cut at their corners and cleared of
// repeated points: an L with a repeat in its first side becomes two
// pieces sharing the corner, the first without the repeat; a straight
// polyline without repeats stays as it was. The loop still bounds the
// 6 x 6 square.
TEST_F(IgesEntities, PolylineTrimmingPiecesAreCutAtTheirCorners) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(true), "00010000"},
        {106, "106,2,5,0.4,0.2,0.,1.,0.2,0.,1.,0.2,0.,1.6,0.2,0.,1.6,0.8,0.;", "00010500", 12},
        {106, "106,2,3,1.6,0.8,0.,1.,0.8,0.,0.4,0.8,0.;", "00010500", 12},
        {110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"},
        {102, "102,3,3,5,7;", "00010500"},
        {142, "142,0,1,9,0,2;", "00010000"},
        {144, "144,1,1,0,11;"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
    EXPECT_NEAR(kxtest::trimmedArea(trims[0]), 36, 1e-9);
    EXPECT_EQ(kx_GetObjectTolerance(trims[0]), 1e-6);
    // The base, the two pieces of the L, the straight polyline and the line
    // (both NURB snakes of degree 1); the L itself is gone.
    std::vector<kx_OBJ> sups;
    kx_OBJ s = nullptr;
    for (int i = 0; kx_GetObjectUnrealSup(trims[0], i, &s) == 0 && s; ++i)
        sups.push_back(s);
    ASSERT_EQ(sups.size(), 5u);
    EXPECT_EQ(ofType(model, KX_TYPE_BSNAKE).size(), 2u);
    EXPECT_EQ(ofType(model, KX_TYPE_NURBSNAKE).size(), 2u);
    // Each polyline's points, from the magnets after its knot list.
    auto points = [](kx_OBJ snake) {
        std::vector<P3> out;
        kx_OBJ m = nullptr;
        for (int i = kx_GetObjectType(snake) == KX_TYPE_BSNAKE ? 1 : 2;
             kx_GetObjectUnrealSup(snake, i, &m) == 0 && m; ++i) {
            P3 p;
            EXPECT_TRUE(kx_EvalPoint(m, p.data()));
            out.push_back(p);
        }
        return out;
    };
    const std::vector<P3> want[3] = {
        {{2, 2, 0}, {5, 2, 0}, {8, 2, 0}}, {{8, 2, 0}, {8, 8, 0}}, {{8, 8, 0}, {5, 8, 0}, {2, 8, 0}}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(points(sups[i + 1]), want[i]) << i;
    EXPECT_EQ(kx_GetObjectType(sups[1]), KX_TYPE_BSNAKE);
    EXPECT_EQ(kx_GetObjectType(sups[2]), KX_TYPE_BSNAKE);
}

// An inner loop that crosses the outer one: the tolerance search finds
// nothing that helps and the surface is left in error at the model's
// tolerance.
TEST_F(IgesEntities, TrimmedSurfaceInErrorFallsBackToTheModelTolerance) {
    const std::vector<IgesEnt> ents = {
        {128, bilinear(true), "00010000"},
        {110, uvLine(0.4, 0.2, 1.6, 0.2), "00010500"},
        {110, uvLine(1.6, 0.2, 1.6, 0.8), "00010500"},
        {110, uvLine(1.6, 0.8, 0.4, 0.8), "00010500"},
        {110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"},
        {102, "102,4,3,5,7,9;", "00010500"},
        {142, "142,0,1,11,0,2;", "00010000"},
        {110, uvLine(1.2, 0.4, 1.8, 0.4), "00010500"},
        {110, uvLine(1.8, 0.4, 1.8, 0.6), "00010500"},
        {110, uvLine(1.8, 0.6, 1.2, 0.6), "00010500"},
        {110, uvLine(1.2, 0.6, 1.2, 0.4), "00010500"},
        {102, "102,4,15,17,19,21;", "00010500"},
        {142, "142,0,1,23,0,2;", "00010000"},
        {144, "144,1,1,1,13,25;"},
    };
    ASSERT_EQ(read(ents), 0);
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_FALSE(kx_ForceValidTable(trims[0]) && !kx_GetObjectError(trims[0]));
    EXPECT_EQ(kx_GetObjectError(trims[0]), KX_ERR_TRIMSURF_LOOPS_CROSS);
    // The tolerance attribute is there, at 0.
    EXPECT_EQ(kx_GetObjectTolerance(trims[0]), 0);
    // The surface keeps its entity's level; its trimming snakes, though
    // fine themselves, are put on the layer for supports of objects in error.
    EXPECT_EQ(kx_GetObjectLayer(trims[0]), 0);
    int snakes = 0;
    for (int i = 0; i < kx_NSupports(trims[0]); ++i) {
        kx_OBJ s = nullptr;
        ASSERT_EQ(kx_GetObjectSup(trims[0], i, &s), 0);
        if (kx_GetObjectSubClass(s) != 'n') continue;
        ++snakes;
        EXPECT_TRUE(kx_ForceValidTable(s) && !kx_GetObjectError(s)) << kx_GetObjectName(s);
        EXPECT_EQ(kx_GetObjectLayer(s), 251) << kx_GetObjectName(s);
    }
    EXPECT_EQ(snakes, 8);
    // Nothing else evaluates in error, so nothing is on the layer for them.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        EXPECT_NE(kx_GetObjectLayer(o), 252) << kx_GetObjectName(o);
}

// Each object that evaluates is given the divisions its chord height asks
// for as it is made, not those of its record (8 for an arc, 1 for a line):
// tuning it again changes nothing.
TEST_F(IgesEntities, ObjectsAreMadeWithDivisionsForTheirChordHeight) {
    ASSERT_EQ(read({{100, "100,0.,0.,0.,1.,0.,1.,0.;"}, {110, "110,0.,0.,0.,3.,4.,0.;"}}), 0);
    const auto arcs = ofType(model, KX_TYPE_ARC);
    const auto lines = ofType(model, KX_TYPE_LINE);
    ASSERT_EQ(arcs.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    int made = 0, again = 0;
    ASSERT_TRUE(kx_CurvDivn(arcs[0], 1, &made));
    EXPECT_GT(made, 8);
    ASSERT_EQ(kx_FineTuneChordHeight(arcs[0]), 0);
    ASSERT_TRUE(kx_CurvDivn(arcs[0], 1, &again));
    EXPECT_EQ(made, again);
    ASSERT_TRUE(kx_CurvDivn(lines[0], 1, &made));
    EXPECT_EQ(made, 1);
}

// A trimmed surface on a ruled surface between two lines (the flat square
// 10 x 10): u runs along the lines, v from the first to the second.
TEST_F(IgesEntities, TrimmedRuledSurfaceKeepsTheFilesParameters) {
    const std::vector<IgesEnt> ents = {
        {110, "110,0.,0.,0.,10.,0.,0.;", "00010000"},
        {110, "110,0.,10.,0.,10.,10.,0.;", "00010000"},
        {118, "118,1,3,0,0;", "00010000"},
        {110, uvLine(0.2, 0.1, 0.6, 0.1), "00010500"},
        {110, uvLine(0.6, 0.1, 0.6, 0.9), "00010500"},
        {110, uvLine(0.6, 0.9, 0.2, 0.9), "00010500"},
        {110, uvLine(0.2, 0.9, 0.2, 0.1), "00010500"},
        {102, "102,4,7,9,11,13;", "00010500"},
        {142, "142,0,5,15,0,2;", "00010000"},
        {144, "144,5,1,0,17;"},
    };
    ASSERT_EQ(read(ents), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    const auto trims = ofType(model, KX_TYPE_TRIMSURF);
    ASSERT_EQ(trims.size(), 1u);
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trims[0]);
    ASSERT_NE(t, nullptr);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i + 7 < t->vertices.count; i += 8)
        for (int c = 0; c < 2; ++c)
            lo[c] = std::min(lo[c], t->vertices.data[i + 2 + c]),
            hi[c] = std::max(hi[c], t->vertices.data[i + 2 + c]);
    EXPECT_NEAR(lo[0], 2, 1e-9);
    EXPECT_NEAR(hi[0], 6, 1e-9);
    EXPECT_NEAR(lo[1], 1, 1e-9);
    EXPECT_NEAR(hi[1], 9, 1e-9);
}

// IGES colours: the numbers above 8 taken modulo 9, a Color Definition by
// the map entry nearest its red, green and blue.
TEST_F(IgesEntities, ColoursComeThroughTheMapAndColorDefinitions) {
    const std::vector<IgesEnt> ents = {
        {314, "314,100.,0.,0.,3HRED;"},
        {116, "116,0.,0.,0.,0;", "00000000", 0, 0, -1},
        {116, "116,1.,0.,0.,0;", "00000000", 0, 0, 11},
        {116, "116,2.,0.,0.,0;", "00000000", 0, 0, 4},
    };
    ASSERT_EQ(read(ents), 0);
    const auto pts = kxtest::objectsOfClass(model, KX_CLASS_POINT);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(kx_GetObjectColor(pts[0]), 12);
    EXPECT_EQ(kx_GetObjectColor(pts[1]), 12);
    EXPECT_EQ(kx_GetObjectColor(pts[2]), 14);
}

// The Stop button answered in each pass: in the reading passes nothing is
// made; in the translation the entities before it stay.
TEST_F(IgesEntities, StopInEveryPassEndsTheImport) {
    const std::vector<IgesEnt> ents = {{116, "116,1.,2.,3.,0;"}, {116, "116,4.,5.,6.,0;"}};
    struct Stopper {
        char at;
        int calls = 0;
        static int cb(int kind, int, void *user) {
            auto *s = static_cast<Stopper *>(user);
            if (kind != s->at) return 0;
            return ++s->calls >= 1;
        }
    };
    struct Case {
        char kind;
        size_t points;
    } cases[] = {{'S', 0}, {'G', 0}, {'D', 0}, {'P', 0}, {'+', 1}};
    for (const Case &c : cases) {
        Stopper s{c.kind};
        tagKX_IGES_PROGRESS pr{&Stopper::cb, &s};
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(ents, m, &pr), 0) << c.kind;
        EXPECT_EQ(s.calls, 1) << c.kind;
        EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), c.points) << c.kind;
        kx_DestroyModel(m);
    }
}

} // namespace

namespace {

// A full ellipse (start on the end) is the whole conic; a Line of form 1
// is read as its segment after the form is reported (479).
TEST_F(IgesEntities, FullEllipseAndLineOfAnotherForm) {
    ASSERT_EQ(read({{104, "104,1.,0.,4.,0.,0.,-4.,0.,2.,0.,2.,0.;", "00000000", 1}}), 0);
    const auto curves = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
    ASSERT_EQ(curves.size(), 1u);
    double ymin = 1, ymax = -1, xmin = 1;
    for (int i = 0; i <= 64; ++i) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(curves[0], i / 64.0, p));
        EXPECT_NEAR(p[0] * p[0] / 4 + p[1] * p[1], 1, 1e-9) << i;
        ymin = std::min(ymin, p[1]), ymax = std::max(ymax, p[1]), xmin = std::min(xmin, p[0]);
    }
    EXPECT_NEAR(ymin, -1, 1e-2);
    EXPECT_NEAR(ymax, 1, 1e-2);
    EXPECT_NEAR(xmin, -2, 1e-2);

    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    reports.items.clear();
    ASSERT_EQ(read({{110, "110,0.,0.,0.,3.,4.,0.;", "00000000", 1}}), 0);
    bool reported = false;
    for (const auto &r : reports.items)
        reported = reported || (r[0] == IGESMSG_ENTITY && r[1] == KX_ERR_IGES_LINE_110_FORM);
    EXPECT_TRUE(reported);
    const auto lines = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
    ASSERT_EQ(lines.size(), 1u);
    double a[3], b[3];
    ASSERT_TRUE(kx_CurvePt(lines[0], 0, a) && kx_CurvePt(lines[0], 1, b));
    EXPECT_NEAR(std::hypot(b[0] - a[0], b[1] - a[1]), 5, 1e-12);
}

// Levels become layers modulo 255 (a negative level layer 0); a name
// property's blank becomes '_', and the names it gives again are numbered.
TEST_F(IgesEntities, LevelsAndNamesGivenTwice) {
    IgesEnt name{406, "406,1,3HA B;", "00010300", 15};
    IgesEnt a{116, "116,1.,2.,3.,0,0,1,1;"}, b{116, "116,4.,5.,6.,0,0,1,1;"}, c{116, "116,7.,8.,9.,0,0,1,1;"};
    a.level = 300;
    b.level = -1;
    c.level = 7;
    ASSERT_EQ(read({name, a, b, c}), 0);
    const struct {
        const char *name;
        int layer;
        P3 at;
    } want[] = {{"A_B", 45, {1, 2, 3}}, {"A_B1", 0, {4, 5, 6}}, {"A_B2", 7, {7, 8, 9}}};
    for (const auto &w : want) {
        kx_OBJ o = kx_GetObjectFromName(model, w.name);
        ASSERT_NE(o, nullptr) << w.name;
        EXPECT_EQ(kx_GetObjectLayer(o), w.layer) << w.name;
        P3 p;
        ASSERT_TRUE(kx_EvalPoint(o, p.data()));
        EXPECT_EQ(p, w.at) << w.name;
    }
}

// Objects are named by the import's counter in base 36 (the 37th point
// Pt_10); into a model that already holds Pt_0 the first point is Pt_1.
TEST_F(IgesEntities, NamesCountInBase36AndSkipTakenNames) {
    std::vector<IgesEnt> ents;
    for (int i = 0; i < 37; ++i)
        ents.push_back({116, "116," + std::to_string(i) + ".,0.,0.,0;"});
    ASSERT_EQ(read(ents), 0);
    P3 p;
    kx_OBJ last = kx_GetObjectFromName(model, "Pt_10");
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(kx_EvalPoint(last, p.data()));
    EXPECT_EQ(p, (P3{36, 0, 0}));
    ASSERT_NE(kx_GetObjectFromName(model, "Pt_z"), nullptr);

    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint Pt_0 1 1 / 9 9 9 ;", nullptr), nullptr);
    ASSERT_EQ(read({{116, "116,1.,2.,3.,0;"}}), 0);
    kx_OBJ first = kx_GetObjectFromName(model, "Pt_1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(kx_EvalPoint(first, p.data()));
    EXPECT_EQ(p, (P3{1, 2, 3}));
}

} // namespace

// Offsets of offsets: k levels of offset curves (130), each 0.25 inside
// the one below, over the upper half of a circle of radius 10 about the
// origin (counter-clockwise, offsets along V x T with V = +z: inwards).
// Each level is a procedural curve traced along the level below; its work,
// the points of procedural curves traced, must grow by a bounded amount
// with each level (the level's own table, and a point for each level
// below at the end of its table), not by a factor: at 16 levels the import
// and the tables of the saved model read again each take a few thousand
// points. The deepest level is a half circle of radius 10 - 0.25 k at the
// nodes of its table (along the circle each level's point moves by the
// error of its base's forward-difference tangent, a few 1e-7 a level), and
// the nodes are those of the trace itself, without points kept from
// before.
TEST_F(IgesEntities, NestedOffsetsCostWorkInProportionToTheirLevels) {
    const int deepest = 16;
    auto entities = [](int k) {
        std::vector<IgesEnt> ents = {{100, "100,0.,0.,0.,10.,0.,-10.,0.;", "00010000"}};
        for (int j = 1; j <= k; ++j) {
            char p[96];
            std::snprintf(p, sizeof p, "130,%d,1,0,0,0,0.25,0.,0.,0.,0.,0.,1.,0.,1.;", 2 * j - 1);
            ents.push_back({130, p, j < k ? "00010000" : "00000000"});
        }
        return ents;
    };
    std::vector<uint64_t> imported(deepest + 1), reopened(deepest + 1);
    for (int k = 1; k <= deepest; ++k) {
        SCOPED_TRACE("levels " + std::to_string(k));
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxw_ResetWorkCounts();
        ASSERT_EQ(read(entities(k), m), 0);
        imported[size_t(k)] = kxw_GetWorkCount(KXW_PROC_POINTS);
        const auto oc = ofType(m, KX_TYPE_PROCCURVE);
        ASSERT_EQ(oc.size(), size_t(k));
        // The deepest level (made last) at the nodes of its table.
        int n = 0;
        ASSERT_TRUE(kx_CurvDivn(oc.back(), 1, &n));
        const double r = 10 - 0.25 * k;
        for (int i = 0; i <= n; ++i) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(oc.back(), double(i) / n, p));
            EXPECT_NEAR(std::hypot(p[0], p[1]), r, 1e-6) << i;
            EXPECT_NEAR(p[2], 0, 1e-12);
            EXPECT_NEAR(std::atan2(p[1], p[0]), M_PI * i / n, 1e-6 * k * k) << i;
        }
        KXProcDrivers d{};
        ASSERT_EQ(kx_GetProcCurveDrivers(oc.back(), &d), 1);
        s_Array t, rows;
        kx_InitializeArray(&t, 1);
        kx_InitializeArray(&rows, 1);
        kx_Redim(&t, 1, 0, n);
        for (int i = 0; i <= n; ++i)
            kx::A1(&t, i) = double(i) / n;
        kx_Redim(&rows, 3, 0, n, 0, 1, 1, 3);
        ASSERT_EQ(kx_TraceProcDrivers(oc.back(), &d, &t, 1, &rows, nullptr), 0);
        for (int i = 0; i <= n; ++i) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(oc.back(), double(i) / n, p));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p[c], kx::A3(&rows, i, 0, c + 1)) << i;
        }
        kx_Redim(&t, 0);
        kx_Redim(&rows, 0);
        for (SDAH *l : {&d.graphSlots, &d.beads, &d.between})
            kx_RedimSDAH(l, 0);
        kx_RedimSDAF(&d.savedReals, 0);
        kx_RedimSDAF(&d.savedT, 0);
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(oc.back(), 0, a) && kx_CurvePt(oc.back(), 1, b));
        EXPECT_NEAR(a[0], r, 1e-6);
        EXPECT_NEAR(b[0], -r, 1e-6);
        // Saved, read again and evaluated whole.
        const std::string path = dir.file("nested.vz2");
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), m, 0, 0), 0);
        kx_MODEL back = nullptr;
        kxw_ResetWorkCounts();
        ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
        for (kx_OBJ o : ofType(back, KX_TYPE_PROCCURVE))
            EXPECT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectName(o);
        reopened[size_t(k)] = kxw_GetWorkCount(KXW_PROC_POINTS);
        const auto again = ofType(back, KX_TYPE_PROCCURVE);
        ASSERT_EQ(again.size(), size_t(k));
        for (int i = 0; i <= n; ++i) {
            double p[3], q[3];
            ASSERT_TRUE(kx_CurvePt(oc.back(), double(i) / n, p) &&
                        kx_CurvePt(again.back(), double(i) / n, q));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p[c], q[c]) << i;
        }
        kx_DestroyModel(back);
        kx_DestroyModel(m);
    }
    // Each level adds at most the first level's work and a point for each
    // level below it.
    for (int k = 2; k <= deepest; ++k) {
        EXPECT_LE(imported[size_t(k)] - imported[size_t(k - 1)], imported[1] + 2 * uint64_t(k)) << k;
        EXPECT_LE(reopened[size_t(k)] - reopened[size_t(k - 1)], reopened[1] + 2 * uint64_t(k)) << k;
    }
}

// Every chain of derived objects the reader can nest, k levels deep: the
// work of reading the file and evaluating everything it made (the sum of
// every count of work the kernel keeps, the points handed to evaluators
// among them) must not run away with the levels. Each level of a chain
// the reader follows may add at most k times the work the second level
// added (each level is evaluated once per point of its table, plus a
// forward-difference point for each level below at the table's end);
// offset surfaces, whose normals difference the level below on a grid
// twice as fine in each direction, are followed to a bound, past which the
// entity is refused with a word and the work stays where it was. Within
// the bounds every object made evaluates.
TEST_F(IgesEntities, EveryNestedChainCostsWorkInProportionToItsLevels) {
    // Pointers of the entities: entity i (from 0) has pointer 2 i + 1.
    auto ptr = [](size_t i) { return std::to_string(2 * i + 1); };
    auto top = [](int j, int k) { return j < k ? "00010000" : "00000000"; };
    struct Member {
        const char *what;
        int deepest, bound; // bound: levels followed, 0 for all
        std::function<std::vector<IgesEnt>(int)> file;
    };
    const std::vector<Member> members = {
        {"offset curves of offset curves (130)", 16, 0,
         [&](int k) {
             std::vector<IgesEnt> e = {{100, "100,0.,0.,0.,10.,0.,-10.,0.;", "00010000"}};
             for (int j = 1; j <= k; ++j)
                 e.push_back(
                     {130, "130," + ptr(e.size() - 1) + ",1,0,0,0,0.25,0.,0.,0.,0.,0.,1.,0.,1.;", top(j, k)});
             return e;
         }},
        {"offset curves of composite curves of offset curves (130, 102)", 16, 0,
         [&](int k) {
             std::vector<IgesEnt> e = {{110, "110,0.,0.,0.,4.,0.,0.;", "00010000"}};
             for (int j = 1; j <= k; ++j) {
                 e.push_back({102, "102,1," + ptr(e.size() - 1) + ";", "00010000"});
                 e.push_back(
                     {130, "130," + ptr(e.size() - 1) + ",1,0,0,0,0.25,0.,0.,0.,0.,0.,1.,0.,1.;", top(j, k)});
             }
             return e;
         }},
        {"composite curves of a composite curve (102)", 16, 0,
         [&](int k) {
             std::vector<IgesEnt> e = {{110, "110,0.,0.,0.,4.,0.,0.;", "00010000"},
                                       {110, "110,4.,0.,0.,4.,4.,0.;", "00010000"}};
             e.push_back({102, "102,2,1,3;", k > 1 ? "00010000" : "00000000"});
             for (int j = 2; j <= k; ++j)
                 e.push_back({102, "102,1," + ptr(e.size() - 1) + ";", top(j, k)});
             return e;
         }},
        {"transformation matrices of transformation matrices (124)", 16, 0,
         [&](int k) {
             std::vector<IgesEnt> e;
             for (int j = 1; j <= k; ++j) {
                 IgesEnt m{124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;", "00000000"};
                 if (j > 1) m.matrix = int(2 * e.size() - 1);
                 e.push_back(m);
             }
             IgesEnt line{110, "110,0.,0.,0.,4.,0.,0.;"};
             line.matrix = int(2 * e.size() - 1);
             e.push_back(line);
             return e;
         }},
        {"offset surfaces of offset surfaces (140)", 9, 6,
         [&](int k) {
             std::vector<IgesEnt> e = {{128, bilinear(true), "00010000"}};
             for (int j = 1; j <= k; ++j)
                 e.push_back({140, "140,0.,0.,1.,0.25," + ptr(e.size() - 1) + ";", top(j, k)});
             return e;
         }},
        {"a trimmed surface (144) bounded by a curve on it (142) over offset surfaces", 8, 6,
         [&](int k) {
             std::vector<IgesEnt> e = {{128, bilinear(true), "00010000"}};
             for (int j = 1; j <= k; ++j)
                 e.push_back({140, "140,0.,0.,1.,0.25," + ptr(e.size() - 1) + ";", "00010000"});
             const size_t surface = e.size() - 1, first = e.size();
             e.push_back({110, uvLine(0.4, 0.2, 1.6, 0.2), "00010500"});
             e.push_back({110, uvLine(1.6, 0.2, 1.6, 0.8), "00010500"});
             e.push_back({110, uvLine(1.6, 0.8, 0.4, 0.8), "00010500"});
             e.push_back({110, uvLine(0.4, 0.8, 0.4, 0.2), "00010500"});
             e.push_back({102,
                          "102,4," + ptr(first) + "," + ptr(first + 1) + "," + ptr(first + 2) + "," +
                              ptr(first + 3) + ";",
                          "00010500"});
             e.push_back({142, "142,0," + ptr(surface) + "," + ptr(e.size() - 1) + ",0,2;", "00010000"});
             e.push_back({144, "144," + ptr(surface) + ",1,0," + ptr(e.size() - 1) + ";"});
             return e;
         }},
        {"subfigures holding an instance of the subfigure below (308, 408)", 16, 0,
         [&](int k) {
             std::vector<IgesEnt> e;
             for (int j = 1; j <= k; ++j) {
                 e.push_back({110, "110,0.,0.,0.,1.,0.,0.;", "00010200"});
                 std::string list = "1," + ptr(e.size() - 1);
                 if (j > 1) {
                     e.push_back({408, "408," + ptr(e.size() - 2) + ",0.,1.,0.,1.;", "00010200"});
                     list = "2," + ptr(e.size() - 2) + "," + ptr(e.size() - 1);
                 }
                 e.push_back({308, "308,0,1HS," + list + ";", "00000200"});
             }
             e.push_back({408, "408," + ptr(e.size() - 1) + ",0.,0.,0.,1.;"});
             return e;
         }},
    };
    for (const Member &m : members) {
        SCOPED_TRACE(m.what);
        std::vector<uint64_t> work(size_t(m.deepest) + 1);
        for (int k = 1; k <= m.deepest; ++k) {
            SCOPED_TRACE("levels " + std::to_string(k));
            kx_MODEL into = kx_CreateModel("Vesmar", nullptr);
            reports.items.clear();
            kxw_ResetWorkCounts();
            EXPECT_EQ(read(m.file(k), into), 0);
            int errors = 0;
            for (kx_OBJ o = kx_GetModelFirstObj(into); o; o = kx_GetObjectNextObj(o))
                errors += !kx_ForceValidTable(o);
            for (int c = 0; c < KXW_NCOUNTS; ++c)
                work[size_t(k)] += kxw_GetWorkCount(c);
            const bool refused = m.bound > 0 && k > m.bound;
            EXPECT_EQ(reports.has(IGESMSG_ENTITY, KX_ERR_NESTING_TOO_DEEP), refused);
            if (!refused) EXPECT_EQ(errors, 0);
            kx_DestroyModel(into);
        }
        for (int k = 3; k <= m.deepest; ++k) {
            if (m.bound > 0 && k > m.bound)
                EXPECT_LE(work[size_t(k)], work[size_t(m.bound)]) << k;
            else if (m.bound == 0)
                EXPECT_LE(work[size_t(k)] - work[size_t(k - 1)], uint64_t(k) * (work[2] - work[1])) << k;
        }
    }
    // Subfigure instances nest seventeen levels deep; an eighteenth is refused.
    for (const Member &m : members) {
        if (std::string(m.what).rfind("subfigures holding", 0) != 0) continue;
        for (int k : {17, 18}) {
            kx_MODEL into = kx_CreateModel("Vesmar", nullptr);
            reports.items.clear();
            EXPECT_EQ(read(m.file(k), into), 0);
            EXPECT_EQ(reports.has(IGESMSG_ENTITY, KX_ERR_NESTING_TOO_DEEP), k == 18) << k;
            kx_DestroyModel(into);
        }
    }
}

// A placement turned about x and then about z and moved, for entities of
// a file in inches read into a model in millimetres.
namespace {
struct Tilt {
    double R[3][3], T[3];
    Tilt() {
        const double a = 30 * M_PI / 180, b = 40 * M_PI / 180;
        const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
        const double Rz[3][3] = {{std::cos(b), -std::sin(b), 0}, {std::sin(b), std::cos(b), 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                R[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    R[i][j] += Rz[i][k] * Rx[k][j];
            }
        T[0] = 3;
        T[1] = -2;
        T[2] = 5;
    }
    std::string entity() const {
        std::string s = "124";
        char b[40];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                std::snprintf(b, sizeof b, ",%.17e", R[i][j]);
                s += b;
            }
            std::snprintf(b, sizeof b, ",%.17e", T[i]);
            s += b;
        }
        return s + ";";
    }
    // File coordinates back from model ones (model = f * (R q + T)).
    P3 back(const P3 &p, double f) const {
        P3 d{p[0] / f - T[0], p[1] / f - T[1], p[2] / f - T[2]}, q{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                q[size_t(i)] += R[k][i] * d[size_t(k)];
        return q;
    }
};
const char *const kInchGlobal = ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,1E-6,10.,,,10,0,;";

// A name given by many entities: each one after the first takes the next
// free number, however many came before it (here 70 points, the last one
// A_B69), and a name already held by an object of the model is passed over.
TEST_F(IgesEntities, ANameGivenManyTimesNumbersEveryObject) {
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint A_B40 1 1 / 9 9 9 ;", nullptr), nullptr);
    std::vector<IgesEnt> ents{{406, "406,1,3HA B;", "00010300", 15}};
    for (int i = 0; i < 70; ++i)
        ents.push_back({116, "116," + std::to_string(i) + ".,0.,0.,0,0,1,1;"});
    ASSERT_EQ(read(ents), 0);
    for (int i = 0; i < 70; ++i) {
        const int n = i < 40 ? i : i + 1; // A_B40 was taken before the import
        const std::string name = n == 0 ? std::string("A_B") : "A_B" + std::to_string(n);
        kx_OBJ o = kx_GetObjectFromName(model, name.c_str());
        ASSERT_NE(o, nullptr) << name;
        P3 p;
        ASSERT_TRUE(kx_EvalPoint(o, p.data()));
        EXPECT_EQ(p, (P3{double(i), 0, 0})) << name;
    }
}

} // namespace

// An arc and the same arc with its ends swapped (the other half of the
// circle), under a tilted matrix: every point on the circle at its height,
// running counterclockwise from the start through 180 degrees.
TEST_F(IgesEntities, ArcsUnderATiltedMatrixInInchesStayOnTheirCircle) {
    const Tilt t;
    const double c[2] = {1, 2}, r = 2, zt = 0.5;
    for (int rev = 0; rev < 2; ++rev) {
        const double a0 = (rev ? 200.0 : 20.0) * M_PI / 180, a1 = (rev ? 20.0 : 200.0) * M_PI / 180;
        char p[300];
        std::snprintf(p, sizeof p, "100,%.17e,%.17e,%.17e,%.17e,%.17e,%.17e,%.17e;", zt, c[0], c[1],
                      c[0] + r * std::cos(a0), c[1] + r * std::sin(a0), c[0] + r * std::cos(a1),
                      c[1] + r * std::sin(a1));
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        ASSERT_EQ(read({{124, t.entity()}, {100, p, "00000000", 0, 1}}, m, nullptr, kInchGlobal), 0);
        auto arcs = ofType(m, KX_TYPE_ARC);
        ASSERT_EQ(arcs.size(), 1u);
        double sweepLo = 1e9, sweepHi = -1e9;
        for (int i = 0; i <= 50; ++i) {
            P3 q;
            ASSERT_TRUE(kx_CurvePt(arcs[0], i / 50.0, q.data()));
            const P3 f = t.back(q, 25.4);
            EXPECT_NEAR(f[2], zt, 1e-9);
            EXPECT_NEAR(std::hypot(f[0] - c[0], f[1] - c[1]), r, 1e-9);
            double ang = std::atan2(f[1] - c[1], f[0] - c[0]) * 180 / M_PI;
            if (ang < a0 * 180 / M_PI - 1e-6) ang += 360;
            sweepLo = std::min(sweepLo, ang);
            sweepHi = std::max(sweepHi, ang);
            if (i == 0) EXPECT_NEAR(ang, a0 * 180 / M_PI, 1e-6);
        }
        EXPECT_NEAR(sweepHi - sweepLo, 180, 1e-6) << rev;
        kx_DestroyModel(m);
    }
}

// A quarter circle of radius 2 as a rational B-spline whose weights are all
// three times the usual ones and whose knots run over [2, 5], plain and
// under a tilted matrix: the exact rational curve keeps its radius.
TEST_F(IgesEntities, RationalQuarterCircleOfHeavyWeightsKeepsItsRadius) {
    const Tilt t;
    const double r = 2, w = 3, h = std::sqrt(0.5);
    char p[600];
    std::snprintf(
        p, sizeof p,
        "126,2,2,0,0,0,0,2.,2.,2.,5.,5.,5.,%.17e,%.17e,%.17e,%.17e,0.,0.,%.17e,%.17e,0.,1.,%.17e,0.,"
        "2.,5.,0.,0.,1.;",
        w, w * h, w, 1 + r, 1 + r, r, r);
    for (int tilted = 0; tilted < 2; ++tilted) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        std::vector<IgesEnt> ents;
        if (tilted) ents.push_back({124, t.entity()});
        ents.push_back({126, p, "00000000", 0, tilted});
        ASSERT_EQ(read(ents, m, nullptr, kInchGlobal), 0);
        auto cs = ofType(m, KX_TYPE_NURBCURVE);
        ASSERT_EQ(cs.size(), 1u);
        const auto pts = kxtest::nurbCurvePoints(cs[0], 40);
        ASSERT_EQ(pts.size(), 41u * 3);
        for (int i = 0; i <= 40; ++i) {
            P3 q{pts[size_t(3 * i)], pts[size_t(3 * i + 1)], pts[size_t(3 * i + 2)]};
            P3 f;
            if (tilted)
                f = t.back(q, 25.4);
            else
                f = {q[0] / 25.4, q[1] / 25.4, q[2] / 25.4};
            EXPECT_NEAR(std::hypot(f[0] - 1, f[1]), r, 1e-9) << i;
            EXPECT_NEAR(f[2], 0, 1e-9);
        }
        P3 a, b;
        ASSERT_TRUE(kx_CurvePt(cs[0], 0, a.data()));
        ASSERT_TRUE(kx_CurvePt(cs[0], 1, b.data()));
        P3 fa = tilted ? t.back(a, 25.4) : P3{a[0] / 25.4, a[1] / 25.4, a[2] / 25.4};
        P3 fb = tilted ? t.back(b, 25.4) : P3{b[0] / 25.4, b[1] / 25.4, b[2] / 25.4};
        EXPECT_NEAR(fa[0], 3, 1e-9);
        EXPECT_NEAR(fa[1], 0, 1e-9);
        EXPECT_NEAR(fb[0], 1, 1e-9);
        EXPECT_NEAR(fb[1], 2, 1e-9);
        kx_DestroyModel(m);
    }
}

// An octant of a sphere of radius 3 about (1, 1, 1) as a rational
// biquadratic patch, as a NURB surface on points and as one lightweight
// surface that holds its coordinates itself.
TEST_F(IgesEntities, SpherePatchUnderATiltedMatrixKeepsItsRadius) {
    const Tilt t;
    const double R = 3, h = std::sqrt(0.5);
    const double ax[3][2] = {{1, 0}, {1, 1}, {0, 1}}, wa[3] = {1, h, 1};
    const double pr[3][2] = {{1, 0}, {1, 1}, {0, 1}}; // (rho, z)
    std::string s = "128,2,2,2,2,0,0,0,0,0,0.,0.,0.,1.,1.,1.,0.,0.,0.,1.,1.,1.";
    char b[80];
    // Weights then points, u (around) fastest.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            std::snprintf(b, sizeof b, ",%.17e", wa[i] * wa[j]);
            s += b;
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            std::snprintf(b, sizeof b, ",%.17e,%.17e,%.17e", 1 + R * pr[j][0] * ax[i][0],
                          1 + R * pr[j][0] * ax[i][1], 1 + R * pr[j][1]);
            s += b;
        }
    s += ",0.,1.,0.,1.;";
    for (int lt = 0; lt < 2; ++lt) {
        SCOPED_TRACE(lt);
        lightweight = lt;
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        ASSERT_EQ(read({{124, t.entity()}, {128, s, "00000000", 0, 1}}, m, nullptr, kInchGlobal), 0);
        const std::vector<kx_OBJ> surfs = ofType(m, lt ? KX_TYPE_LTNURBSURF : KX_TYPE_NURBSURF);
        ASSERT_EQ(surfs.size(), 1u);
        const auto pts = kxtest::surfacePoints(surfs[0], 8);
        ASSERT_EQ(pts.size(), 81u * 3);
        for (size_t i = 0; i < 81; ++i) {
            const P3 f = t.back({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}, 25.4);
            EXPECT_NEAR(std::sqrt((f[0] - 1) * (f[0] - 1) + (f[1] - 1) * (f[1] - 1) + (f[2] - 1) * (f[2] - 1)), R,
                        1e-9)
                << i;
        }
        kx_DestroyModel(m);
    }
}

// A circle in the parameters of a flat 10 x 10 base cuts a hole; where the
// base's u runs over [0, 2] the circle is an ellipse of semi-axes 1 and 2
// in space.
TEST_F(IgesEntities, CircularHoleInTheBasesParametersKeepsItsArea) {
    for (int rational = 0; rational < 2; ++rational)
        for (int wide = 0; wide < 2; ++wide) {
            SCOPED_TRACE(std::to_string(rational) + " " + std::to_string(wide));
            // 10 x 10 flat square; u runs over [0, 1 + wide].
            const double U = 1 + wide;
            char base[300];
            std::snprintf(
                base, sizeof base,
                "128,1,1,1,1,0,0,1,0,0,0.,0.,%g,%g,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,10.,0.,0.,0.,10.,0.,10.,"
                "10.,0.,0.,%g,0.,1.;",
                U, U, U);
            // A circle of radius 0.2 in the file's (u, v) about (U/2, 0.5):
            // an arc entity, or a rational B-spline of four quarters on the
            // corners of its square, weighted sqrt(1/2) there.
            IgesEnt circle{100, "", "00010500"};
            char b[1200];
            if (!rational) {
                std::snprintf(b, sizeof b, "100,0.,%g,0.5,%g,0.5,%g,0.5;", U / 2, U / 2 + 0.2, U / 2 + 0.2);
            } else {
                circle.type = 126;
                std::string t = "126,8,2,0,0,0,0,0.,0.,0.,1.,1.,2.,2.,3.,3.,4.,4.,4.";
                const double h = std::sqrt(0.5), cu = U / 2, cv = 0.5, r = 0.2;
                const double pts[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
                for (int i = 0; i < 9; ++i) {
                    std::snprintf(b, sizeof b, ",%.17g", i % 2 ? h : 1.0);
                    t += b;
                }
                for (int i = 0; i < 9; ++i) {
                    std::snprintf(b, sizeof b, ",%.17g,%.17g,0.", cu + r * pts[i][0], cv + r * pts[i][1]);
                    t += b;
                }
                t += ",0.,4.,0.,0.,1.;";
                std::snprintf(b, sizeof b, "%s", t.c_str());
            }
            circle.params = b;
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            reports.items.clear();
            ASSERT_EQ(
                read({{128, base, "00010000"}, circle, {142, "142,0,1,3,0,2;", "00010000"}, {144, "144,1,0,1,0,5;"}},
                     m),
                0);
            for (const auto &r : reports.items)
                EXPECT_EQ(r[0], IGESMSG_GLOBAL);
            const auto trims = ofType(m, KX_TYPE_TRIMSURF);
            ASSERT_EQ(trims.size(), 1u);
            EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
            // Hole: ellipse of semi-axes 10 * 0.2 / U and 2. The
            // triangulation's hole is a polygon inscribed in it, a little
            // smaller than the ellipse.
            const double hole = M_PI * (2.0 / U) * 2.0, area = kxtest::trimmedArea(trims[0]);
            EXPECT_GT(area, 100 - hole);
            EXPECT_LT(area, 100 - 0.97 * hole);
            kx_DestroyModel(m);
        }
}

// Conic arcs that are not closed, tilted and in inches: the curve runs from
// the start point to the end point along the conic.
TEST_F(IgesEntities, ConicArcsRunFromTheirStartToTheirEnd) {
    const Tilt t;
    struct Case {
        int form;
        double A, B, C, D, E, F;
        double x1, y1, x2, y2;
        std::function<double(double, double)> on; // zero on the conic
    };
    const double a = 3, b = 2;
    const double s30 = 0.5, c30 = std::sqrt(3) / 2;
    std::vector<Case> cases = {
        // Ellipse x^2/9 + y^2/4 = 1 from 30 to 120 degrees.
        {1, 1 / 9., 0, 1 / 4., 0, 0, -1, a * c30, b * s30, -a * 0.5, b * c30,
         [](double x, double y) { return x * x / 9 + y * y / 4 - 1; }},
        // Form 0 leaves the kind to the coefficients: the same ellipse.
        {0, 1 / 9., 0, 1 / 4., 0, 0, -1, a * c30, b * s30, -a * 0.5, b * c30,
         [](double x, double y) { return x * x / 9 + y * y / 4 - 1; }},
        // The same ellipse from 300 to 30 degrees (through 0).
        {1, 1 / 9., 0, 1 / 4., 0, 0, -1, a * 0.5, -b * c30, a * c30, b * s30,
         [](double x, double y) { return x * x / 9 + y * y / 4 - 1; }},
        // Hyperbola x^2/9 - y^2/4 = 1, right branch, from y = -3 to y = 2.
        {2, 1 / 9., 0, -1 / 4., 0, 0, -1, a * std::sqrt(1 + 9 / 4.), -3, a * std::sqrt(2.), 2,
         [](double x, double y) { return x * x / 9 - y * y / 4 - 1; }},
        // Hyperbola from y = 2 down to y = -3.
        {2, 1 / 9., 0, -1 / 4., 0, 0, -1, a * std::sqrt(2.), 2, a * std::sqrt(1 + 9 / 4.), -3,
         [](double x, double y) { return x * x / 9 - y * y / 4 - 1; }},
        // Parabola y = x^2 / 4 (A x^2 + E y = 0) from x = -2 to x = 4.
        {3, 0.25, 0, 0, 0, -1, 0, -2, 1, 4, 4, [](double x, double y) { return y - x * x / 4; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.form) + " from " + std::to_string(c.x1) + "," + std::to_string(c.y1));
        char p[400];
        std::snprintf(p, sizeof p, "104,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,0.5,%.17g,%.17g,%.17g,%.17g;",
                      c.A, c.B, c.C, c.D, c.E, c.F, c.x1, c.y1, c.x2, c.y2);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        reports.items.clear();
        ASSERT_EQ(read({{124, t.entity()}, {104, p, "00000000", c.form, 1}}, m, nullptr, kInchGlobal), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1];
        std::vector<kx_OBJ> cs;
        for (kx_OBJ o : kxtest::objectsOfClass(m, KX_CLASS_CURVE))
            if (kx_GetObjectLayer(o) != 253) cs.push_back(o);
        ASSERT_EQ(cs.size(), 1u);
        for (int i = 0; i <= 40; ++i) {
            P3 q;
            ASSERT_TRUE(kx_CurvePt(cs[0], i / 40.0, q.data()));
            const P3 f = t.back(q, 25.4);
            EXPECT_NEAR(f[2], 0.5, 1e-9) << i;
            EXPECT_NEAR(c.on(f[0], f[1]), 0, 1e-6) << i << " " << f[0] << " " << f[1];
            if (i == 0) {
                EXPECT_NEAR(f[0], c.x1, 1e-6);
                EXPECT_NEAR(f[1], c.y1, 1e-6);
            }
            if (i == 40) {
                EXPECT_NEAR(f[0], c.x2, 1e-6);
                EXPECT_NEAR(f[1], c.y2, 1e-6);
            }
        }
        kx_DestroyModel(m);
    }
}

// Curve entities in error: each is reported with its code against its
// entity, warnings and refusals alike.
TEST_F(IgesEntities, CurveEntitiesInErrorAreReportedWithTheirCodes) {
    struct C {
        std::vector<IgesEnt> ents;
        int code;
    } cases[] = {
        {{{100, "100,0.,0.,0.,1.,0.,0.,1.;", "00000000", 1}}, KX_ERR_IGES_ARC_100_FORM},
        {{{100, "100,0.,1.,1.,1.,1.,0.,1.;"}}, KX_ERR_IGES_ARC_100_CENTER_AT_START},
        {{{100, "100,0.,1.,1.,2.,1.,1.,1.;"}}, KX_ERR_IGES_ARC_100_CENTER_AT_END},
        {{{110, "110,0.,0.,0.,1.,0.,0.;"}, {102, "102,1,1;", "00000000", 1}}, KX_ERR_IGES_COMPOSITE_102_FORM},
        {{{124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;"}, {102, "102,1,1;"}},
         KX_ERR_IGES_COMPOSITE_102_BAD_COMPONENT},
        {{{104, "104,1.,0.,1.,0.,0.,1.,0.,1.,0.,1.,0.;", "00000000", 1}}, KX_ERR_IGES_BAD_ELLIPSE},
        {{{104, "104,1.,0.,1.,0.,0.,-1.,0.,1.,0.,1.,0.;", "00000000", 2}}, KX_ERR_IGES_BAD_HYPERBOLA},
        {{{104, "104,0.,0.,0.,0.,0.,-1.,0.,1.,0.,1.,0.;", "00000000", 3}}, KX_ERR_IGES_BAD_PARABOLA},
        {{{104, "104,1.,0.,1.,0.,0.,-1.,0.,1.,0.,1.,0.;", "00000000", 4}}, KX_ERR_IGES_CONIC_104_FORM},
        {{{116, "116,1.,0.,0.,0;", "00010000"}, {412, "412,1,1.,0.,0.,0.,3,2,10.,20.,0.,0;", "00000000", 1}},
         KX_ERR_IGES_RECT_ARRAY_412_FORM},
        {{{116, "116,1.,0.,0.,0;", "00010000"},
          {414, "414,1,4,5.,5.,0.,2.,0.,1.5707963267948966,0;", "00000000", 1}},
         KX_ERR_IGES_CIRC_ARRAY_414_FORM},
        {{{106, "106,4,2,0.,0.,0.,1.,1.,1.;", "00000000", 1}}, KX_ERR_IGES_COPIOUS_DATA_FLAG},
        {{{106, "106,1,2,0.,0.,0.,1.,1.;", "00000000", 12}}, KX_ERR_IGES_COPIOUS_DATA_FLAG_FORM},
        {{{106, "106,1,2,0.,0.,0.,1.,1.;", "00000000", 5}}, KX_ERR_IGES_COPIOUS_106_FORM},
        {{{110, "110,0.,0.,0.,1.,0.,0.;", "00000000", 1}}, KX_ERR_IGES_LINE_110_FORM},
        {{{112, "112,3,1,4,1,0.,1.,0.,1.,0.,0.,0.,1.,0.,0.,0.,0.,0.,0.,1.,0.,0.,0.,0.,0.,0.,0.,0.,0.,0.,0.,0."
                ",0.,0.,0.;"}},
         KX_ERR_IGES_SPLINE_112_DIMENSION},
        {{{116, "116,1.,2.,3.,0;", "00000000", 1}}, KX_ERR_IGES_POINT_116_FORM},
        {{{110, "110,0.,0.,0.,1.,0.,0.;"}, {116, "116,1.,2.,3.,1;"}}, KX_ERR_IGES_POINT_116_BAD_SYMBOL},
        {{{126, "126,0,1,0,0,0,0,0.,0.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,0.,1.;"}},
         KX_ERR_IGES_NURBS_126_NEGATIVE_UPPER_INDEX},
        {{{126, "126,1,0,0,0,0,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,0.,1.;"}},
         KX_ERR_IGES_NURBS_126_NEGATIVE_DEGREE},
        {{{126, "126,1,1,0,0,0,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,0.,1.;", "00000000", 6}},
         KX_ERR_IGES_NURBS_126_FORM},
        {{{126, "126,1,1,0,0,0,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,1.,1.,0.,0.,1.;"}},
         KX_ERR_IGES_NURBS_BAD_KNOTS},
        {{{110, "110,0.,0.,0.,1.,0.,0.;"}, {130, "130,1,1,0,0,0,1.,0.,1.,0.,0.,0.,1.,0.,1.;", "00000000", 1}},
         KX_ERR_IGES_OFFSET_CURVE_130_FORM},
        {{{116, "116,0.,0.,0.,0;"}, {130, "130,1,1,0,0,0,1.,0.,1.,0.,0.,0.,1.,0.,1.;"}},
         KX_ERR_IGES_OFFSET_CURVE_130_BAD_BASE},
    };
    for (const C &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read(c.ents, m), 0) << c.code;
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code)) << c.code;
        kx_DestroyModel(m);
    }
}

// A plane bounded by a circle of radius 2 about (1, 1) at z = 3, under a
// tilted matrix on the plane that carries its bounding curve too, in an
// inch file: the trim lies in the tilted plane and
// keeps the circle's area (form 1), or the patch less the circle (form -1).
TEST_F(IgesEntities, TiltedPlaneBoundedByACircleKeepsItsArea) {
    const Tilt t;
    const double r = 2 * 25.4;
    for (int form : {1, -1}) {
        SCOPED_TRACE(form);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        reports.items.clear();
        ASSERT_EQ(read({{124, t.entity()},
                        {108, "108,0.,0.,1.,3.,5,0.,0.,0.,0.;", "00000000", form, 1},
                        {100, "100,3.,1.,1.,3.,1.,3.,1.;", "00010000", 0, 0}},
                       m, nullptr, kInchGlobal),
                  0);
        for (const auto &x : reports.items)
            EXPECT_EQ(x[0], IGESMSG_GLOBAL) << x[1];
        const auto trims = ofType(m, KX_TYPE_TRIMSURF);
        ASSERT_EQ(trims.size(), 1u);
        ASSERT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
        TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(trims[0]);
        ASSERT_NE(tr, nullptr);
        for (int i = 0; i + 7 < tr->vertices.count; i += 8) {
            const double *v = tr->vertices.data + i + 2;
            EXPECT_NEAR(t.back({v[0], v[1], v[2]}, 25.4)[2], 3, 1e-9);
        }
        const double area = kxtest::trimmedArea(trims[0]), circle = M_PI * r * r;
        if (form == 1) {
            EXPECT_LT(area, circle);
            EXPECT_GT(area, 0.95 * circle);
        } else {
            // The patch: the curve's box projected onto the plane, widened;
            // the hole's chords in its coarser triangles cut it shorter.
            kx_OBJ patch = kx_GetTrimSurfBaseSurf(trims[0]);
            double c00[3], c10[3], c01[3];
            const double uv00[2] = {0, 0}, uv10[2] = {1, 0}, uv01[2] = {0, 1};
            ASSERT_TRUE(kx_SurfacePt(patch, uv00, c00) && kx_SurfacePt(patch, uv10, c10) &&
                        kx_SurfacePt(patch, uv01, c01));
            const double a[3] = {c10[0] - c00[0], c10[1] - c00[1], c10[2] - c00[2]},
                         b[3] = {c01[0] - c00[0], c01[1] - c00[1], c01[2] - c00[2]};
            const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
            const double whole = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            EXPECT_GT(area, whole - circle);
            EXPECT_LT(area, whole - 0.9 * circle);
        }
        kx_DestroyModel(m);
    }
}

// A point shown by a symbol, and an instance of the same definition, under
// a tilted matrix in an inch file: the definition is placed at the point
// (or moved by the instance's offset and scaled) in the entity's own space,
// and the matrix carries the whole, so that the symbol sits where the point
// itself lands.
TEST_F(IgesEntities, SymbolsAndInstancesUnderATiltedMatrixSitWhereTheirPlaceLands) {
    const Tilt t;
    const std::vector<IgesEnt> ents = {
        {116, "116,0.,1.,0.,0;", "00010200"},
        {308, "308,0,4HPART,1,1;", "00000200"},
        {124, t.entity()},
        {116, "116,20.,20.,1.,3;", "00000000", 0, 5},
        {408, "408,3,1.,2.,3.,2.;", "00000000", 0, 5},
    };
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(m, 7);
    ASSERT_EQ(read(ents, m, nullptr, kInchGlobal), 0);
    const auto pts = resultPoints(m);
    ASSERT_EQ(pts.size(), 2u);
    std::vector<P3> back;
    for (const P3 &p : pts)
        back.push_back(t.back(p, 25.4));
    // (0, 1, 0) at the point (20, 20, 1); twice (0, 1, 0) moved by (1, 2, 3).
    expectPoints(back, {{20, 21, 1}, {1, 4, 3}}, 1e-9, "placed copies");
    kx_DestroyModel(m);
}

// Surface entities in error: each is reported with its code against its
// entity, warnings and refusals alike.
TEST_F(IgesEntities, SurfaceEntitiesInErrorAreReportedWithTheirCodes) {
    const std::string base = bilinear(true);
    auto with = [&](const std::string &head) {
        return head + base.substr(std::string("128,1,1,1,1").size());
    };
    const IgesEnt pt{116, "116,0.,0.,0.,0;"}, line{110, "110,0.,0.,0.,0.,0.,1.;"},
        gen{110, "110,1.,0.,0.,1.,0.,1.;"}, surf{128, base};
    struct C {
        std::vector<IgesEnt> ents;
        int code;
    } cases[] = {
        {{{108, "108,0.,0.,1.,0.,0,0.,0.,0.,0.;", "00000000", 2}}, KX_ERR_IGES_PLANE_108_FORM},
        {{pt, {108, "108,0.,0.,1.,0.,1,0.,0.,0.,0.;", "00000000", 1}}, KX_ERR_IGES_PLANE_108_BAD_CURVE},
        {{line, gen, {118, "118,1,3,0,0;", "00000000", 2}}, KX_ERR_IGES_RULED_118_FORM},
        {{pt, gen, {118, "118,1,3,0,0;"}}, KX_ERR_IGES_RULED_118_BAD_RAIL},
        {{line, gen, {120, "120,1,3,0.,1.;", "00000000", 1}}, KX_ERR_IGES_REVOLUTION_120_FORM},
        {{pt, gen, {120, "120,1,3,0.,1.;"}}, KX_ERR_IGES_REVOLUTION_120_BAD_AXIS},
        {{line, pt, {120, "120,1,3,0.,1.;"}}, KX_ERR_IGES_REVOLUTION_120_BAD_GENERATRIX},
        {{line, gen, {120, "120,1,3,0.,7.;"}}, KX_ERR_IGES_REVOLUTION_120_SWEEP_ANGLE},
        {{gen, {122, "122,1,0.,0.,1.;", "00000000", 1}}, KX_ERR_IGES_TABULATED_CYLINDER_122_FORM},
        {{pt, {122, "122,1,0.,0.,1.;"}}, KX_ERR_IGES_TABULATED_CYLINDER_122_BAD_DIRECTRIX},
        {{{128, base, "00000000", 10}}, KX_ERR_IGES_NURBS_SURFACE_FORM},
        {{{128, with("128,0,1,1,1")}}, KX_ERR_IGES_NURBS_128_NEGATIVE_FIRST_UPPER_INDEX},
        {{{128, with("128,1,0,1,1")}}, KX_ERR_IGES_NURBS_128_NEGATIVE_SECOND_UPPER_INDEX},
        {{{128, with("128,1,1,0,1")}}, KX_ERR_IGES_NURBS_128_NEGATIVE_FIRST_DEGREE},
        {{{128, with("128,1,1,1,0")}}, KX_ERR_IGES_NURBS_128_NEGATIVE_SECOND_DEGREE},
        {{surf, {140, "140,0.,0.,1.,1.,1;", "00000000", 1}}, KX_ERR_IGES_OFFSET_SURFACE_140_FORM},
        {{pt, {140, "140,0.,0.,1.,1.,1;"}}, KX_ERR_IGES_OFFSET_SURFACE_140_BAD_BASE},
        {{surf, {140, "140,0.,0.,1.,0.,1;"}}, KX_ERR_IGES_OFFSET_SURFACE_140_ZERO_DISTANCE},
        {{surf, {143, "143,1,1,0;", "00000000", 1}}, KX_ERR_IGES_BOUNDED_SURFACE_143_FORM},
        {{surf, {143, "143,2,1,0;"}}, KX_ERR_IGES_BOUNDED_SURFACE_143_TYPE},
        {{line, {143, "143,1,1,0;"}}, KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE},
        // A plane has no parameters: it bounds only by model-space curves (type 0).
        {{{108, "108,0.,0.,1.,0.,0,0.,0.,0.,0.;"}, {143, "143,1,1,0;"}},
         KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE},
        {{surf, line, {143, "143,1,1,1,3;"}}, KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BOUNDARY},
        {{surf, {144, "144,1,0,0,0;", "00000000", 1}}, KX_ERR_IGES_TRIMMED_SURFACE_144_FORM},
        {{line, {144, "144,1,0,0,0;"}}, KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_SURFACE},
        {{surf, line, {144, "144,1,1,0,3;"}}, KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_OUTER_CURVE},
        {{surf, line, {144, "144,1,0,1,0,3;"}}, KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_INNER_CURVE},
    };
    for (const C &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read(c.ents, m), 0) << c.code;
        std::string got;
        for (const auto &x : reports.items)
            if (x[0] != IGESMSG_GLOBAL) got += " " + std::to_string(x[0]) + ":" + std::to_string(x[1]);
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code)) << c.code << " got" << got;
        kx_DestroyModel(m);
    }
}

// A cone turned about z between two angles (radians), its matrix on the
// surface of revolution alone in an inch file: the matrix carries the axis
// and the generatrix, every point lies on the cone, and the turn runs from
// the start angle to the terminate one.
// An offset surface's indicator is a direction of the file's space: the
// base (the flat square z = 0) offset by 1 towards +z lies at z = 1 in the
// file, and where the entity's matrix takes that side: z = -1 turned half
// about x or mirrored in z, z = 1 mirrored in y.
TEST_F(IgesEntities, OffsetSurfaceIndicatorFollowsTheMatrix) {
    struct Case {
        const char *what, *matrix;
        int form;
        double z;
    } cases[] = {
        {"no matrix", nullptr, 0, 1},
        {"half turn about x", "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,-1.,0.;", 0, -1},
        {"mirror in z", "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,-1.,0.;", 1, -1},
        {"mirror in y", "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,1.,0.;", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IgesEnt> ents = {{124, c.matrix ? c.matrix : "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;",
                                      "00000000", c.form},
                                     {128, bilinear(true), "00010000"},
                                     {140, "140,0.,0.,1.,1.,3;", "00000000", 0, c.matrix ? 1 : 0}};
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(read(ents, m), 0);
        const auto os = ofType(m, KX_TYPE_OFFSETSURF);
        ASSERT_EQ(os.size(), 1u);
        const double uv[2] = {0.5, 0.5};
        P3 q;
        ASSERT_TRUE(kx_SurfacePt(os[0], uv, q.data()));
        EXPECT_NEAR(q[2], c.z, 1e-9);
        kx_DestroyModel(m);
    }
}

// The same cone piece under a mirror in y: the surface is the mirror image
// of the file's piece, its angles measured in the file (y turned over).
TEST_F(IgesEntities, RevolvedConePieceUnderAMirrorIsTheMirrorImage) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(read({{124, "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,1.,0.;", "00000000", 1},
                    {110, "110,0.,0.,0.,0.,0.,1.;", "00010000"},
                    {110, "110,2.,0.,0.,1.,0.,3.;", "00010000"},
                    {120, "120,3,5,0.3,2.;", "00000000", 0, 1}},
                   m),
              0);
    const auto revs = ofType(m, KX_TYPE_REVSURF);
    ASSERT_EQ(revs.size(), 1u);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double uv[2] = {i / 10.0, j / 10.0};
            P3 q;
            ASSERT_TRUE(kx_SurfacePt(revs[0], uv, q.data()));
            EXPECT_NEAR(std::hypot(q[0], q[1]), 2 - q[2] / 3, 1e-6);
            double ang = std::atan2(-q[1], q[0]);
            while (ang < 0.3 - 1e-6)
                ang += 2 * M_PI;
            lo = std::min(lo, ang), hi = std::max(hi, ang);
        }
    EXPECT_NEAR(lo, 0.3, 1e-9);
    EXPECT_NEAR(hi, 2.0, 1e-9);
    kx_DestroyModel(m);
}

TEST_F(IgesEntities, RevolvedConePieceUnderItsOwnMatrixRunsBetweenItsAngles) {
    const Tilt t;
    for (const auto &a : {std::pair<double, double>{0.3, 2.0}, {-1.0, 4.0}}) {
        SCOPED_TRACE(a.first);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        char p[120];
        std::snprintf(p, sizeof p, "120,3,5,%.17e,%.17e;", a.first, a.second);
        ASSERT_EQ(read({{124, t.entity()},
                        {110, "110,0.,0.,0.,0.,0.,1.;", "00010000"},
                        {110, "110,2.,0.,0.,1.,0.,3.;", "00010000"},
                        {120, p, "00000000", 0, 1}},
                       m, nullptr, kInchGlobal),
                  0);
        const auto revs = ofType(m, KX_TYPE_REVSURF);
        ASSERT_EQ(revs.size(), 1u);
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const double uv[2] = {i / 10.0, j / 10.0};
                P3 q;
                ASSERT_TRUE(kx_SurfacePt(revs[0], uv, q.data()));
                const P3 f = t.back(q, 25.4);
                EXPECT_NEAR(std::hypot(f[0], f[1]), 2 - f[2] / 3, 1e-6);
                double ang = std::atan2(f[1], f[0]);
                while (ang < a.first - 1e-6)
                    ang += 2 * M_PI;
                lo = std::min(lo, ang), hi = std::max(hi, ang);
            }
        EXPECT_NEAR(lo, a.first, 1e-9);
        EXPECT_NEAR(hi, a.second, 1e-9);
        kx_DestroyModel(m);
    }
}

namespace {

// The axis and generatrix of a surface of revolution are made along the
// way: their objects go to the support layer, while the surface takes its
// entity's level, shows its parameter lines and edges (visibility 11).
TEST_F(IgesEntities, RevolutionSupportsGoToTheSupportLayer) {
    IgesEnt axis{110, "110,0.,0.,0.,0.,0.,1.;", "00010000"}, gen{110, "110,1.,0.,0.,1.,0.,1.;", "00010000"},
        rev{120, "120,1,3,0.,3.;"};
    axis.level = gen.level = rev.level = 5;
    for (const char *status : {"00000000", "01000000"}) {
        SCOPED_TRACE(status);
        rev.status = status;
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(read({axis, gen, rev}), 0);
        const auto surfaces = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(kx_GetObjectLayer(surfaces[0]), 5);
        EXPECT_EQ(kx_GetObjectVis(surfaces[0]), status[1] == '1' ? -11 : 11);
        const auto curves = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
        ASSERT_EQ(curves.size(), 2u);
        for (kx_OBJ o : curves) EXPECT_EQ(kx_GetObjectLayer(o), 253) << kx_GetObjectName(o);
    }
}

} // namespace

// Parabolas whose other squared term carries rounding noise (A or C of
// 1e-17, with a linear term of the same noise): the curve is the parabola
// of the larger squared term, as with the exact 0, tilted and in inches.
TEST_F(IgesEntities, ParabolaWithANoisySquaredTermKeepsItsAxis) {
    const Tilt t;
    struct Case {
        double A, C, D, E;
        double x1, y1, x2, y2;
        std::function<double(double, double)> on;
    };
    const auto alongY = [](double x, double y) { return y - x * x / 4; };
    const auto alongX = [](double x, double y) { return x - y * y / 4; };
    const std::vector<Case> cases = {
        // y = x^2 / 4 from x = -2 to 4, exact and with noise in C and D.
        {0.25, 0, 0, -1, -2, 1, 4, 4, alongY},
        {0.25, 1e-17, -1e-17, -1, -2, 1, 4, 4, alongY},
        // x = y^2 / 4 from y = -2 to 4, exact and with noise in A and E.
        {0, 0.25, -1, 0, 1, -2, 4, 4, alongX},
        {1e-17, 0.25, -1, 1e-17, 1, -2, 4, 4, alongX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.A) + " " + std::to_string(c.C) + " noise " + std::to_string(c.E + c.D));
        char p[400];
        std::snprintf(p, sizeof p, "104,%.17g,0.,%.17g,%.17g,%.17g,0.,0.5,%.17g,%.17g,%.17g,%.17g;", c.A, c.C,
                      c.D, c.E, c.x1, c.y1, c.x2, c.y2);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        reports.items.clear();
        ASSERT_EQ(read({{124, t.entity()}, {104, p, "00000000", 3, 1}}, m, nullptr, kInchGlobal), 0);
        std::vector<kx_OBJ> cs;
        for (kx_OBJ o : kxtest::objectsOfClass(m, KX_CLASS_CURVE))
            if (kx_GetObjectLayer(o) != 253) cs.push_back(o);
        ASSERT_EQ(cs.size(), 1u);
        for (int i = 0; i <= 20; ++i) {
            P3 q;
            ASSERT_TRUE(kx_CurvePt(cs[0], i / 20.0, q.data()));
            const P3 f = t.back(q, 25.4);
            EXPECT_NEAR(c.on(f[0], f[1]), 0, 1e-6) << i << " " << f[0] << " " << f[1];
        }
        kx_DestroyModel(m);
    }
}

namespace {

// A trimmed surface on a flat patch whose side v = 0 collapses to a pole
// 60 m off the origin (oblique), in metres and in millimetres, its pole
// exact and a rounding step apart: the loop's piece along part of the pole
// has no length in space but closes the loop in (u, v), so it stays (four
// pieces) whatever its rounding, and the patch keeps the closed-form area
// |(d2 - d1) x d1| 0.6 0.32 of the trimmed region.
TEST_F(IgesEntities, PieceAlongPartOfAPoleStaysInAnyUnit) {
    const double pole[3] = {60.1, 7.3, 3.7}, d1[3] = {2.0, 5.0, 1.5}, d2[3] = {8.0, 6.0, 2.5};
    const double e[3] = {d2[0] - d1[0], d2[1] - d1[1], d2[2] - d1[2]};
    const double n[3] = {e[1] * d1[2] - e[2] * d1[1], e[2] * d1[0] - e[0] * d1[2], e[0] * d1[1] - e[1] * d1[0]};
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * 0.6 * 0.32;
    for (double scale : {1.0, 1000.0})
        for (int twin : {0, 1}) {
            SCOPED_TRACE(std::to_string(scale) + (twin ? " pole a rounding apart" : " exact pole"));
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            double c[4][3];
            for (int k = 0; k < 3; ++k) {
                c[0][k] = c[1][k] = scale * pole[k];
                c[2][k] = scale * (pole[k] + d1[k]);
                c[3][k] = scale * (pole[k] + d2[k]);
            }
            if (twin) c[1][0] = std::nextafter(c[1][0], 1e300);
            std::string s = "128,1,1,1,1,0,0,1,0,0,0.,0.,2.,2.,0.,0.,1.,1.,1.,1.,1.,1.";
            char b[40];
            for (const auto &p : c)
                for (double x : p) {
                    std::snprintf(b, sizeof b, ",%.17g", x);
                    s += b;
                }
            s += ",0.,2.,0.,1.;";
            const std::vector<IgesEnt> ents = {
                {128, s, "00010000"},
                {110, uvLine(0.4, 0, 1.6, 0), "00010500"},
                {110, uvLine(1.6, 0, 1.6, 0.8), "00010500"},
                {110, uvLine(1.6, 0.8, 0.4, 0.8), "00010500"},
                {110, uvLine(0.4, 0.8, 0.4, 0), "00010500"},
                {102, "102,4,3,5,7,9;", "00010500"},
                {142, "142,0,1,11,0,2;", "00010000"},
                {144, "144,1,1,0,13;"},
            };
            ASSERT_EQ(read(ents, m), 0);
            const auto trims = ofType(m, KX_TYPE_TRIMSURF);
            ASSERT_EQ(trims.size(), 1u);
            EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
            kx_OBJ sup = nullptr;
            int supports = 0;
            while (kx_GetObjectUnrealSup(trims[0], supports, &sup) == 0 && sup)
                ++supports;
            EXPECT_EQ(supports, 5); // the base and four pieces
            EXPECT_NEAR(kxtest::trimmedArea(trims[0]) / (scale * scale), area, 1e-9 * area);
            kx_DestroyModel(m);
        }
}

} // namespace
