// IGES surfaces: round trip of every exportable surface type through
// entity 128, the surface entities written by other systems (plane, ruled
// surface, surface of revolution, tabulated cylinder) and bad surface
// entities reported and skipped.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/table_budget.h"
#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/clock_texts.h"
#include "support/kernel_fixture.h"
#include "support/table_states.h"

namespace {

using Reports = kxtest::IgesReports;

class IgesSurfaces : public kxtest::KernelTest {
protected:
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
    int read(const std::string &text, kx_MODEL into = nullptr) {
        return readPath(dir.write("in.igs", text), into);
    }
    int readPath(const std::string &path, kx_MODEL into = nullptr) {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        rep.callback = &Reports::take;
        rep.user = &reports;
        opt.report = &rep;
        opt.layers[1] = 253;
        opt.lightweightNurbs = lightweight;
        return kx_ReadIges(path.c_str(), into ? into : model, &opt);
    }
    kxtest::ScratchDir dir;
    Reports reports;
    tagKX_IGES_REPORT rep;
    int lightweight = 0;
};

TEST_F(IgesSurfaces, RoundTripOfEverySurfaceTypeEvaluatesToTheSamePoints) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);

    std::vector<const char *> names = kxtest::igesSurfaceNames();
    names.push_back("cylA");
    const std::string path = dir.file("surfaces.igs");
    ASSERT_EQ(kxtest::writeIges(model, names, path), 1);
    for (int lt = 0; lt <= 1; ++lt) {
        lightweight = lt;
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        ASSERT_EQ(readPath(path, back), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << "no entity fails: " << r[1] << " " << r[2] << " " << r[3];
        const auto in = kxtest::objectsOfClass(back, KX_CLASS_SURFACE);
        ASSERT_EQ(in.size(), names.size());
        const double size = 10;
        for (size_t i = 0; i < in.size(); ++i) {
            kx_OBJ orig = kx_GetObjectFromName(model, names[i]);
            EXPECT_STREQ(kx_GetObjectName(in[i]), names[i]) << "names travel as name properties";
            EXPECT_EQ(kx_GetObjectType(in[i]), lt ? KX_TYPE_LTNURBSURF : KX_TYPE_NURBSURF);
            const auto a = kxtest::surfacePoints(orig, 12), b = kxtest::surfacePoints(in[i], 12);
            ASSERT_EQ(a.size(), b.size()) << names[i];
            ASSERT_FALSE(a.empty());
            double worst = 0;
            for (size_t k = 0; k < a.size(); ++k)
                worst = std::max(worst, std::fabs(a[k] - b[k]));
            // Exact forms travel exactly (the lightweight record keeps its
            // knots to eight decimals); the others are fits within the
            // export tolerance.
            NURBSurface f;
            kx_InitializeNURBSurface(&f);
            const bool exact = kx_IsSurfNURBExact(orig, -1.0, &f);
            kx_DeallocateNURBSurface(&f);
            EXPECT_LT(worst, exact ? (lt ? 1e-6 : 1e-9) * size : 2 * 0.0005) << names[i];
        }
    }
}

// The bits of a surface's point table.
std::string pointTableBits(kx_OBJ s) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(s, &nu, &nv);
    if (!t) return {};
    return std::string(static_cast<const char *>(t->data), size_t(nu + 3) * size_t(nv + 3) * 3 * sizeof(double));
}

// The whole point table through the dispatcher's copy of it (the lists of
// the table's own parameters).
std::string copiedTableBits(kx_OBJ s) {
    int ud = 0, us = 0, vd = 0, vs = 0;
    if (!kx_SurfDivn(s, 1, &ud, &us, &vd, &vs, nullptr)) return {};
    const int nu = ud * us, nv = vd * vs;
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    kx_Redim(&U, 1, -1, nu + 1);
    kx_Redim(&V, 1, -1, nv + 1);
    for (int i = -1; i <= nu + 1; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = -1; j <= nv + 1; ++j)
        kx::A1(&V, j) = double(j) / nv;
    kx_Redim(&R, 3, -1, nu + 1, -1, nv + 1, 1, 3);
    if (!kx_Surface(s, &U, &V, 0, &R)) return {};
    return std::string(static_cast<const char *>(R.a.data), size_t(nu + 3) * size_t(nv + 3) * 3 * sizeof(double));
}

std::string hermiteBits(kx_OBJ s) {
    const s_Array *H = kx_GetSurfaceHermiteTable(s);
    if (!H || H->nDim != 4) return {};
    return std::string(static_cast<const char *>(H->data),
                       size_t(H->upper[0] + 1) * size_t(H->upper[1] + 1) * 12 * sizeof(double));
}

// The patches a read makes hold their exact forms alone: their tables are
// counted, made when first asked for (by the table's getter, or by the
// dispatcher's copy of the whole table), and then hold the numbers of an
// evaluation of the patch, to the bit (points and Hermite data).
TEST_F(IgesSurfaces, ReadPatchesMakeTheirTablesWhenAskedAsTheirEvaluationDoes) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);
    std::vector<const char *> names = kxtest::igesSurfaceNames();
    names.push_back("cylA");
    const std::string path = dir.file("patches.igs");
    ASSERT_EQ(kxtest::writeIges(model, names, path), 1);
    for (int lt = 0; lt <= 1; ++lt)
        for (int copyFirst = 0; copyFirst <= 1; ++copyFirst) {
            SCOPED_TRACE(std::string(lt ? "lightweight" : "NURBSurf") + (copyFirst ? ", copied" : ", asked"));
            lightweight = lt;
            kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
            const size_t counted = kxt_GetTableBytes(), made = kxt_GetTableBytesMade();
            ASSERT_EQ(readPath(path, back), 0);
            const auto in = kxtest::objectsOfClass(back, KX_CLASS_SURFACE);
            ASSERT_EQ(in.size(), names.size());
            EXPECT_GT(kxt_GetTableBytes(), counted);
            EXPECT_EQ(kxt_GetTableBytesMade(), made);
            for (kx_OBJ s : in) {
                SCOPED_TRACE(kx_GetObjectName(s));
                const std::string first = copyFirst ? copiedTableBits(s) : pointTableBits(s);
                const std::string hermite = hermiteBits(s);
                ASSERT_FALSE(first.empty());
                ASSERT_FALSE(hermite.empty());
                // Evaluated afresh: the point table its evaluation makes.
                kx_InvalidateObject(s);
                ASSERT_EQ(kx_ForceValidTable(s), 1);
                EXPECT_EQ(hermiteBits(s), hermite);
                EXPECT_EQ(pointTableBits(s), first);
            }
            kx_DestroyModel(back);
        }
}

// The rows kx_GetFromTable copies (with the margin), as bits; empty when
// it answers 0.
std::string fromTableBits(kx_OBJ s) {
    int nu = 0, nv = 0;
    kx::ScopedArray T(kx_ARRAY_REAL);
    if (!kx_GetFromTable(s, &nu, &nv, 1, 3, &T)) return {};
    return std::string(static_cast<const char *>(T.get()->data), size_t(nu + 3) * size_t(nv + 3) * 3 * sizeof(double));
}

// A DXF file of the list, as text.
std::string dxfOf(const std::vector<kx_OBJ> &objects, const std::string &path) {
    SDAH list{0, nullptr};
    for (kx_OBJ o : objects)
        kx_AppendToSDAH(&list, o);
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    const int rc = kx_WriteDXFofList(f, &list, -1, 0, 0, 0, 3, 0);
    std::fclose(f);
    kx_RedimSDAH(&list, 0);
    return rc == 0 ? kxtest::readAll(path) : std::string();
}

// Patches just read from a file owe their point tables: the table copy
// that the writers and the panel resolution take (kx_GetFromTable) makes
// it first, with the numbers the patch's evaluation gives, and the DXF of
// the patches is the file written after each was evaluated afresh.
TEST_F(IgesSurfaces, TableCopyOfPatchesJustReadMakesTheirOwedTables) {
    for (int lt = 0; lt <= 1; ++lt) {
        SCOPED_TRACE(lt ? "lightweight" : "NURBSurf");
        lightweight = lt;
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(readPath(KX_TEST_DATA_DIR "/iges/surfaces.igs", back), 0);
        const auto in = kxtest::objectsOfClass(back, KX_CLASS_SURFACE);
        ASSERT_FALSE(in.empty());
        std::vector<std::string> copies;
        for (kx_OBJ s : in)
            copies.push_back(fromTableBits(s));
        for (kx_OBJ s : in)
            kxt_DropFormTables(s);
        const std::string dxf = dxfOf(in, dir.file("read.dxf"));
        for (size_t i = 0; i < in.size(); ++i) {
            SCOPED_TRACE(kx_GetObjectName(in[i]));
            kx_InvalidateObject(in[i]);
            ASSERT_EQ(kx_ForceValidTable(in[i]), 1);
            EXPECT_FALSE(copies[i].empty());
            EXPECT_TRUE(copies[i] == fromTableBits(in[i])) << "the copy differs from the evaluated table";
        }
        EXPECT_NE(dxf.find("AcDbSpline"), std::string::npos);
        // The two files are written apart in time: their headers' clock
        // texts may differ, nothing else may.
        EXPECT_TRUE(kxtest::withoutClock(dxf) == kxtest::withoutClock(dxfOf(in, dir.file("evaluated.dxf"))))
            << "the DXF differs from the evaluated patches'";
        // With no room left in the table budget the owed table cannot be
        // made: the copy answers 0, it reads nothing.
        for (kx_OBJ s : in)
            kxtest::oweTables(s);
        {
            kxtest::TableBudgetScope none(1);
            for (kx_OBJ s : in)
                EXPECT_TRUE(fromTableBits(s).empty()) << kx_GetObjectName(s);
        }
        kx_DestroyModel(back);
    }
}

// The (u, v) box of each loop of a trimmed surface's boundary.
std::vector<std::array<double, 4>> loopBoxes(kx_OBJ trim) {
    std::vector<std::array<double, 4>> out;
    const TrimBoundary *b = kx_GetTrimSurfBoundary(trim);
    const s_Array *uv = nullptr;
    const SDAI *starts = nullptr;
    if (!b || kx_GetTrimBoundaryTables(b, &uv, nullptr, &starts, nullptr) < 0) return out;
    const int M = kx_UBound(uv, 1);
    for (int k = 0; k < starts->count; ++k) {
        const int end = k + 1 < starts->count ? starts->data[k + 1] : M + 1;
        std::array<double, 4> box = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        for (int r = starts->data[k]; r < end; ++r) {
            box[0] = std::min(box[0], kx::A2(uv, r, 1));
            box[1] = std::max(box[1], kx::A2(uv, r, 1));
            box[2] = std::min(box[2], kx::A2(uv, r, 2));
            box[3] = std::max(box[3], kx::A2(uv, r, 2));
        }
        out.push_back(box);
    }
    return out;
}

// A trimmed surface with a hole travels as a 144 on its base's 128 with
// one 142 per loop, and comes back with the same loops.
TEST_F(IgesSurfaces, TrimmedSurfaceRoundTripKeepsItsLoops) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    kx_OBJ tsq = kx_GetObjectFromName(model, "tsq");
    const auto want = loopBoxes(tsq);
    ASSERT_EQ(want.size(), 2u);
    const std::string path = dir.file("trimmed.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"tsq"}, path), 1);
    const std::string t = kxtest::readAll(path);
    EXPECT_NE(t.find("144,"), std::string::npos);
    kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(readPath(path, back), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << "no entity fails: " << r[1] << " " << r[2] << " " << r[3];
    kx_OBJ in = kx_GetObjectFromName(back, "tsq");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(kx_GetObjectType(in), KX_TYPE_TRIMSURF);
    const auto got = loopBoxes(in);
    ASSERT_EQ(got.size(), want.size());
    for (size_t l = 0; l < got.size(); ++l)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[l][size_t(k)], want[l][size_t(k)], 1e-9) << l << " " << k;
    // The base surface evaluates as before.
    const auto a = kxtest::surfacePoints(kx_GetTrimSurfBaseSurf(tsq), 8);
    const auto b = kxtest::surfacePoints(kx_GetTrimSurfBaseSurf(in), 8);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9 * 10);
}

// The Directory entries of the 128s: their form numbers by surface type,
// and PROP3 (polynomial) by whether any weight differs from 1.
TEST_F(IgesSurfaces, WrittenSurfacesCarryTheirFormsAndRationalFlag) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);
    const std::string path = dir.file("forms.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"bs", "rs", "ru", "cylA", "bs"}, path, 0), 1);
    const std::string t = kxtest::readAll(path);
    std::vector<int> forms;
    std::vector<std::string> params;
    for (size_t at = 0; at < t.size(); at = t.find('\n', at) + 1) {
        const std::string line = t.substr(at, 80);
        if (line.size() < 80) break;
        if (line[72] == 'D' && line.compare(0, 8, "     128") == 0 && std::stoi(line.substr(73)) % 2 == 0)
            forms.push_back(std::stoi(line.substr(32, 8)));
        if (line[72] == 'P' && line.compare(0, 4, "128,") == 0) params.push_back(line.substr(0, 64));
    }
    // The surface listed twice is written once.
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_EQ(forms, (std::vector<int>{0, 6, 8, 0}));
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].rfind("128,3,3,3,3,0,0,1,0,0,", 0), 0u) << params[0];
    EXPECT_EQ(params[3].rfind("128,2,1,2,1,0,0,0,0,0,", 0), 0u) << params[3];
}

// Each surface entity of a hand-made file becomes a surface whose points
// satisfy the shape's equation at a grid of parameters.
TEST_F(IgesSurfaces, SurfaceEntitiesOfOtherSystemsBecomeTheirSurfaces) {
    using kxtest::IgesEnt;
    const std::string sub = "00010000";
    struct Case {
        const char *what;
        std::vector<IgesEnt> ents;
        int type;
        double (*residual)(const double *p);
    };
    const std::vector<Case> cases = {
        {"ruled surface between two lines",
         {{110, "110,0.,0.,0.,1.,0.,0.;", sub}, {110, "110,0.,1.,1.,1.,1.,1.;", sub}, {118, "118,1,3,0,0;"}},
         KX_TYPE_RULEDSURF,
         [](const double *p) { return p[2] - p[1]; }},
        {"ruled surface with the second rail reversed",
         {{110, "110,0.,0.,0.,1.,0.,0.;", sub}, {110, "110,1.,1.,1.,0.,1.,0.;", sub}, {118, "118,1,3,1,0;"}},
         KX_TYPE_RULEDSURF,
         // Reversed back, the second rail runs from (0, 1, 0) to (1, 1, 1):
         // the rulings join (t, 0, 0) to (t, 1, t), so z = x y.
         [](const double *p) { return p[2] - p[0] * p[1]; }},
        {"half turn of a line about the z axis",
         {{110, "110,0.,0.,0.,0.,0.,1.;", sub},
          {110, "110,1.,0.,0.,1.,0.,1.;", sub},
          {120, "120,1,3,0.,3.141592653589793;"}},
         KX_TYPE_REVSURF,
         [](const double *p) { return p[0] * p[0] + p[1] * p[1] - 1 + (p[1] < -1e-12 ? 1 : 0); }},
        {"tabulated cylinder of a line",
         {{110, "110,0.,0.,0.,1.,0.,0.;", sub}, {122, "122,1,0.,0.,2.;"}},
         KX_TYPE_TRANSURF,
         [](const double *p) { return std::fabs(p[1]) + (p[2] < -1e-12 || p[2] > 2 + 1e-12 ? 1 : 0); }},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        ASSERT_EQ(read(kxtest::igesFile(c.ents), m), 0) << c.what;
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << c.what << ": " << r[1] << " " << r[2] << " " << r[3];
        const auto s = kxtest::objectsOfClass(m, KX_CLASS_SURFACE);
        ASSERT_EQ(s.size(), 1u) << c.what;
        EXPECT_EQ(kx_GetObjectType(s[0]), c.type) << c.what;
        // The rails and axes are used by the surface and stay curves of
        // their own, not surfaces.
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double uv[2] = {i / 4.0, j / 4.0};
                double p[3];
                ASSERT_TRUE(kx_SurfacePt(s[0], uv, p)) << c.what;
                EXPECT_NEAR(c.residual(p), 0, 1e-9) << c.what << " at " << uv[0] << " " << uv[1];
            }
    }
}

// A surface of revolution is divided along its generatrix as the
// generatrix is; a tabulated cylinder along its line and its directrix as
// they are: a straight line in one span, 1x1, a polyline of two spans 2x1
// (8x4 would be the default of a curved direction).
TEST_F(IgesSurfaces, RevolvedTabulatedAndRuledSurfacesTakeTheirCurvesDivisions) {
    using kxtest::IgesEnt;
    const std::string sub = "00010000";
    struct Case {
        const char *what;
        std::vector<IgesEnt> ents;
        int type;
        int along[4]; // the expected pairs; 0 for a pair not the curves'
    };
    const std::vector<Case> cases = {
        {"half turn of a line about the z axis",
         {{110, "110,0.,0.,0.,0.,0.,1.;", sub},
          {110, "110,1.,0.,0.,1.,0.,1.;", sub},
          {120, "120,1,3,0.,3.141592653589793;"}},
         KX_TYPE_REVSURF,
         {1, 1, 0, 0}},
        {"tabulated cylinder of a polyline",
         {{126, "126,2,1,0,0,1,0,0.,0.,1.,2.,2.,1.,1.,1.,0.,0.,0.,1.,0.,0.,2.,0.,0.,0.,2.,0.,0.,1.;", sub},
          {122, "122,1,0.,0.,2.;"}},
         KX_TYPE_TRANSURF,
         {1, 1, 2, 1}},
        {"ruled surface from a line to a polyline: the polyline's divisions",
         {{110, "110,0.,1.,0.,2.,1.,1.;", sub},
          {126, "126,2,1,0,0,1,0,0.,0.,1.,2.,2.,1.,1.,1.,0.,0.,0.,1.,0.,0.,2.,0.,0.,0.,2.,0.,0.,1.;", sub},
          {118, "118,1,3,0,0;"}},
         KX_TYPE_RULEDSURF,
         {2, 1, 8, 4}},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(read(kxtest::igesFile(c.ents), m), 0) << c.what;
        const auto s = kxtest::objectsOfClass(m, KX_CLASS_SURFACE);
        ASSERT_EQ(s.size(), 1u) << c.what;
        ASSERT_EQ(kx_GetObjectType(s[0]), c.type) << c.what;
        int32_t div[4] = {0, 0, 0, 0};
        int n = 0;
        kx_GetObjectDivisions(s[0], div, &n);
        for (int k = 0; k < 4; ++k)
            if (c.along[k]) EXPECT_EQ(div[k], c.along[k]) << c.what << " number " << k;
        kx_DestroyModel(m);
    }
}

// A ruled surface of direction flag 2 is reported (451) and read as flag 1:
// its second rail reversed, so the rulings join (t, 0, 0) to (t, 1, t).
TEST_F(IgesSurfaces, RuledSurfaceOfAnUnknownDirectionFlagReversesItsRail) {
    const std::string sub = "00010000";
    ASSERT_EQ(read(kxtest::igesFile({{110, "110,0.,0.,0.,1.,0.,0.;", sub},
                                     {110, "110,1.,1.,1.,0.,1.,0.;", sub},
                                     {118, "118,1,3,2,0;"}})),
              0);
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_RULED_DIRECTION_FLAG));
    const auto s = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
    ASSERT_EQ(s.size(), 1u);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double uv[2] = {i / 4.0, j / 4.0};
            double p[3];
            ASSERT_TRUE(kx_SurfacePt(s[0], uv, p));
            EXPECT_NEAR(p[2] - p[0] * p[1], 0, 1e-9) << uv[0] << " " << uv[1];
        }
}

TEST_F(IgesSurfaces, UnboundedPlaneIsAPlaneThroughItsPoint) {
    ASSERT_EQ(read(kxtest::igesFile({{108, "108,0.,0.,2.,4.,0,0.,0.,0.,0.;"}})), 0);
    const auto planes = kxtest::objectsOfClass(model, KX_CLASS_PLANE);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(kx_GetObjectType(planes[0]), KX_TYPE_PLANE2);
    kx_OBJ a = nullptr, b = nullptr;
    ASSERT_EQ(kx_GetObjectUnrealSup(planes[0], 0, &a), 0);
    ASSERT_EQ(kx_GetObjectUnrealSup(planes[0], 1, &b), 0);
    double p[3], q[3];
    ASSERT_TRUE(kx_EvalPoint(a, p) && kx_EvalPoint(b, q));
    EXPECT_DOUBLE_EQ(p[2], 2);
    EXPECT_DOUBLE_EQ(q[2], 4);
    EXPECT_DOUBLE_EQ(p[0] + p[1] + q[0] + q[1], 0);
}

// An offset surface lies on the side its indicator points to, whichever
// way the base surface's normal runs.
TEST_F(IgesSurfaces, OffsetSurfaceLiesOnTheIndicatedSide) {
    const std::string flat = "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,"
                             "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;";
    for (const double side : {1.0, -1.0}) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        const std::string off = "140,0.,0.," + std::string(side > 0 ? "1." : "-1.") + ",2.,1;";
        ASSERT_EQ(read(kxtest::igesFile({{128, flat, "00010000"}, {140, off}}), m), 0);
        EXPECT_TRUE(reports.items.size() == 1 && reports.items[0][0] == IGESMSG_GLOBAL);
        kx_OBJ o = nullptr;
        for (kx_OBJ s : kxtest::objectsOfClass(m, KX_CLASS_SURFACE))
            if (kx_GetObjectType(s) == KX_TYPE_OFFSETSURF) o = s;
        ASSERT_NE(o, nullptr);
        for (const double t : {0.0, 0.3, 1.0}) {
            const double uv[2] = {t, 1 - t};
            double p[3];
            ASSERT_TRUE(kx_SurfacePt(o, uv, p));
            EXPECT_NEAR(p[2], 2 * side, 1e-9) << side;
        }
    }
}

// Bad surface entities are reported with their codes and skipped; the
// good entity after them still imports.
TEST_F(IgesSurfaces, BadSurfaceEntitiesAreReportedAndSkipped) {
    using kxtest::IgesEnt;
    const std::string knots = "0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,";
    const std::string net = "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,";
    const struct {
        const char *what;
        IgesEnt bad;
        int code;
    } cases[] = {
        {"no control points in u",
         {128, "128,0,1,1,1,0,0,1,0,0," + knots + net + "0.,1.,0.,1.;"},
         KX_ERR_IGES_NURBS_128_NEGATIVE_FIRST_UPPER_INDEX},
        {"empty parameter range",
         {128, "128,1,1,1,1,0,0,1,0,0," + knots + net + "0.,0.,0.,1.;"},
         KX_ERR_IGES_NURBS_BAD_KNOTS},
        {"counts beyond the file",
         {128, "128,999999,999999,3,3,0,0,1,0,0,0.,1.;"},
         KX_ERR_IGES_UNEXPECTED_END},
        {"plane without a normal", {108, "108,0.,0.,0.,4.,0,0.,0.,0.,0.;"}, KX_ERR_IGES_BAD_PLANE_EQUATION},
        {"revolution about a point", {120, "120,5,5,0.,1.;"}, KX_ERR_IGES_REVOLUTION_120_BAD_AXIS},
        {"ruled surface on a missing rail", {118, "118,99,99,0,0;"}, KX_ERR_IGES_BAD_POINTER},
        {"offset by nothing", {140, "140,0.,0.,1.,0.,3;"}, KX_ERR_IGES_OFFSET_SURFACE_140_ZERO_DISTANCE},
        {"offset of a point", {140, "140,0.,0.,1.,1.,5;"}, KX_ERR_IGES_OFFSET_SURFACE_140_BAD_BASE},
        {"revolution beyond a full turn",
         {120, "120,7,5,0.,6.2831873;"},
         KX_ERR_IGES_REVOLUTION_120_SWEEP_ANGLE},
    };
    for (const auto &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        const std::vector<IgesEnt> ents = {
            c.bad,
            {128, "128,1,1,1,1,0,0,1,0,0," + knots + net + "0.,1.,0.,1.;"},
            {116, "116,0.,0.,0.,0;", "00010000"},
            {110, "110,0.,0.,0.,0.,0.,1.;", "00010000"},
        };
        ASSERT_EQ(read(kxtest::igesFile(ents), m), 0) << c.what;
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code)) << c.what;
        const auto s = kxtest::objectsOfClass(m, KX_CLASS_SURFACE);
        ASSERT_EQ(s.size(), 1u) << c.what;
        EXPECT_EQ(kx_GetObjectType(s[0]), KX_TYPE_NURBSURF);
    }
}

} // namespace
