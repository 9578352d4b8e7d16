// Point evaluation: the free point types against closed-form locations, the
// two faces of kx_EvalPoint (computing inside an evaluation, answering from
// the cache otherwise), list selection and the errors of the point types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/cyclic_models.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

class PointsTest : public kxtest::PointFixture {
protected:
    void SetUp() override {
        PointFixture::SetUp();
        P = kxtest::point(model, "P", 1, 2, 3);
        // Origin (1, 2, 3), x axis +Y, y axis -X, z axis +Z.
        F = build(model, "F", "Frame3",
                  {P, kxtest::point(model, "Px", 1, 3, 3), kxtest::point(model, "Pxy", 0, 2, 3)});
        ASSERT_NE(F, nullptr);
    }
    kx_OBJ P = nullptr, F = nullptr;
};

TEST_F(PointsTest, AbsPointIsItsThreeRealsAndItsBox) {
    kx_OBJ a = build(model, "A", "AbsPoint", {1.5, -2.0, 3.25});
    expectAt(a, 1.5, -2.0, 3.25);
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(a, &box));
    EXPECT_EQ(box.min[0], 1.5);
    EXPECT_EQ(box.max[0], 1.5);
    EXPECT_EQ(box.max[2], 3.25);
}

TEST_F(PointsTest, DefaultObjectIsTheOriginWithoutEvaluation) {
    double p[3] = {1, 2, 3};
    EXPECT_EQ(kx_EvalPoint(kx_DEFAULTOBJECT, p), 1);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_TRUE(evaluations().empty());
}

TEST_F(PointsTest, RelativeAndPolarPoints) {
    expectAt(build(model, "R", "RelPoint", {P, 0.5, -1.0, 2.0}), 1.5, 1.0, 5.0);
    // Elevation 0, azimuth 0 points along -X; elevation 90 straight up;
    // azimuth 90 along +Y.
    expectAt(build(model, "Q1", "PolarRelPt", {P, 0.0, 0.0, 2.0}), -1.0, 2.0, 3.0);
    expectAt(build(model, "Q2", "PolarRelPt", {P, 90.0, 0.0, 2.0}), 1.0, 2.0, 5.0);
    expectAt(build(model, "Q3", "PolarRelPt", {P, 0.0, 90.0, 2.0}), 1.0, 4.0, 3.0);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    expectAt(build(model, "Q4", "PolarRelPt", {P, 30.0, 180.0, 2.0}), 1 + 2 * c, 2.0, 3 + 2 * s);
}

TEST_F(PointsTest, FramePointsUseTheFrameAxes) {
    // Frame coordinates (a, b, c) map to origin + a(0,1,0) + b(-1,0,0) + c(0,0,1).
    expectAt(build(model, "FA", "FrameAbsPt", {F, 1.0, 2.0, 3.0}), -1.0, 3.0, 6.0);
    kx_OBJ q = kxtest::point(model, "Q", 10, 10, 10);
    expectAt(build(model, "FR", "FrameRelPt", {F, q, 1.0, 2.0, 3.0}), 8.0, 11.0, 13.0);
    // A FramePoint on the default object equals the FrameAbsPt.
    expectAt(build(model, "FP0", "FramePoint", {F, kx_DEFAULTOBJECT, 1.0, 2.0, 3.0}, {0}), -1.0, 3.0, 6.0);
    expectAt(build(model, "FP1", "FramePoint", {F, q, 1.0, 2.0, 3.0}, {0}), 8.0, 11.0, 13.0);
    // The polar offset (-2, 0, 0) taken in the frame's axes.
    expectAt(build(model, "PP", "PolarPoint", {F, kx_DEFAULTOBJECT, 0.0, 0.0, 2.0}, {0}), 1.0, 0.0, 3.0);
    // A point standing as a frame: world axes at the point.
    expectAt(build(model, "FW", "FrameAbsPt", {q, 1.0, 2.0, 3.0}), 11.0, 12.0, 13.0);
    expectAt(build(model, "FD", "FrameAbsPt", {kx_DEFAULTOBJECT, 1.0, 2.0, 3.0}), 1.0, 2.0, 3.0);
}

TEST_F(PointsTest, ProjectionsAndMirrorsInPlanesFramesAndPoints) {
    kx_OBJ z5 = build(model, "Z5", "ZPlane", {5.0});
    expectAt(build(model, "Pj", "ProjPoint", {P, z5}), 1, 2, 5);
    expectAt(build(model, "Mi", "MirrPoint", {P, z5}), 1, 2, 7);
    // Frame F's xy plane is z = 3 through (1, 2, 3).
    kx_OBJ q = kxtest::point(model, "Q", 4, 5, 6);
    expectAt(build(model, "PjF", "ProjPoint", {q, F}), 4, 5, 3);
    expectAt(build(model, "MiF", "MirrPoint", {q, F}), 4, 5, 0);
    // A point target: projection gives the target, mirroring reflects
    // through it.
    expectAt(build(model, "PjP", "ProjPoint", {q, P}), 1, 2, 3);
    expectAt(build(model, "MiP", "MirrPoint", {q, P}), -2, -1, 0);
    // An oblique plane through three points: x + y = 2.
    kx_OBJ pl = build(model, "Pl3", "Plane3",
                      {kxtest::point(model, "a", 2, 0, 0), kxtest::point(model, "b", 0, 2, 0),
                       kxtest::point(model, "c", 2, 0, 1)});
    expectAt(build(model, "PjO", "ProjPoint", {kxtest::point(model, "o", 0, 0, 7), pl}), 1, 1, 7, 1e-12);
    expectAt(build(model, "MiO", "MirrPoint", {kxtest::point(model, "o2", 0, 0, 7), pl}), 2, 2, 7, 1e-12);
}

TEST_F(PointsTest, BlendPointKinds) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0), b = kxtest::point(model, "b", 4, 8, -4);
    // Kind 1: the last weight is implied, whatever the real holds.
    expectAt(build(model, "B1", "BlendPoint", {a, 0.25, b, 99.0}, {1}, {2}), 3, 6, -3);
    // Kind 2: a weighted average.
    expectAt(build(model, "B2", "BlendPoint", {a, 2.0, b, 2.0}, {2}, {2}), 2, 4, -2);
    // Any other kind: the plain weighted sum.
    expectAt(build(model, "B0", "BlendPoint", {a, 1.0, b, 0.5}, {0}, {2}), 2, 4, -2);
    EXPECT_EQ(pointError(build(model, "Bz", "BlendPoint", {a, 1.0, b, -1.0}, {2}, {2})), 222);
}

TEST_F(PointsTest, IntPointOfThreePlanes) {
    kx_OBJ x = build(model, "X0", "XPlane", {0.0}), y = build(model, "Y0", "YPlane", {0.0});
    kx_OBJ z = build(model, "Z0", "ZPlane", {0.0});
    expectAt(build(model, "I", "IntPoint", {x, y, z, 1.0, 2.0, 3.0}), 1, 2, 3);
    // The system planes serve too, and the order of the supports does not
    // matter: each offset moves with its own plane.
    expectAt(
        build(model, "Is", "IntPoint", {kx_PLANEZ0OBJECT, kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, 3.0, 1.0, 2.0}),
        1, 2, 3);
    EXPECT_EQ(pointError(build(model, "Id", "IntPoint", {x, y, x, 0.0, 0.0, 0.0})), 136);
    kx_OBJ x1 = build(model, "X1", "XPlane", {1.0});
    EXPECT_EQ(pointError(build(model, "Ip", "IntPoint", {x, x1, z, 0.0, 0.0, 0.0})), 137);
}

// Planes first, the surface after them, each offset kept with its own
// support whatever the order: two offset planes and the octant of a sphere
// of radius 1.5 offset by 0.2 along its normal.
TEST_F(PointsTest, IntPointKeepsEachOffsetWithItsSupport) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(1.5, 16);
    const double uv[2] = {0.3, 0.4};
    double p[3], su[3], sv[3];
    ASSERT_EQ(kx_SurfacePtLevel1(sphere, uv, p, su, sv), 1);
    const double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2], su[0] * sv[1] - su[1] * sv[0]};
    const double R = 1.5 + ((n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) > 0 ? 0.2 : -0.2);
    kx_OBJ x = build(model, "XP", "XPlane", {0.0}), z = build(model, "ZP", "ZPlane", {0.0});
    const std::vector<kxtest::Arg> orders[3] = {
        {sphere, x, z, 0.2, 0.3, 0.4}, {x, sphere, z, 0.3, 0.2, 0.4}, {z, x, sphere, 0.4, 0.3, 0.2}};
    for (int k = 0; k < 3; ++k)
        expectAt(build(model, ("I" + std::to_string(k)).c_str(), "IntPoint", orders[k]), 0.3,
                 std::sqrt(R * R - 0.09 - 0.16), 0.4, 1e-6);
}

TEST_F(PointsTest, CopyPointCarriesCoordinatesBetweenFrames) {
    expectAt(build(model, "C1", "CopyPoint", {P, kx_DEFAULTOBJECT, F, 1.0, 1.0, 1.0}), -1, 3, 6);
    expectAt(build(model, "C2", "CopyPoint", {P, kx_DEFAULTOBJECT, F, 2.0, 1.0, 0.5}), -1, 4, 4.5);
    // And back again.
    expectAt(build(model, "C3", "CopyPoint",
                   {kxtest::point(model, "q", -1, 3, 6), F, kx_DEFAULTOBJECT, 1.0, 1.0, 1.0}),
             1, 2, 3);
}

TEST_F(PointsTest, ListSelectionOfPoints) {
    kx_OBJ a = kxtest::point(model, "a", 1, 0, 0), b = kxtest::point(model, "b", 0, 1, 0);
    kx_OBJ z = build(model, "Z", "ZPlane", {1.0});
    kx_OBJ list = build(model, "L", "ObjectList", {a, b, z}, {}, {3});
    ASSERT_NE(list, nullptr);
    expectAt(build(model, "S2", "LSPoint", {list, 2.0}), 0, 1, 0);
    expectAt(build(model, "S1", "LSPoint", {list, 1.4}), 1, 0, 0);
    EXPECT_EQ(pointError(build(model, "S0", "LSPoint", {list, 0.4})), 145);
    EXPECT_EQ(pointError(build(model, "S4", "LSPoint", {list, 4.0})), 151);
    EXPECT_EQ(pointError(build(model, "S3", "LSPoint", {list, 3.0})), 163);
    // An LSObject stands for its item wherever a point is asked for.
    kx_OBJ ls = build(model, "LS", "LSObject", {list, 2.0});
    expectAt(ls, 0, 1, 0);
    expectAt(build(model, "R", "RelPoint", {ls, 1.0, 1.0, 1.0}), 1, 2, 1);
}

TEST_F(PointsTest, TabPointReadsThePointFile) {
    char dir[] = "/tmp/kxptsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/pts.3DA";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(" 0 1 2 3\n 1 4.5 -5 6\n\n-1 7 8 9e1\r\n", f);
    ASSERT_EQ(std::fclose(f), 0);
    const std::string empty = std::string(dir) + "/empty.3da";
    f = std::fopen(empty.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fclose(f), 0);
    auto tab = [&](const char *name, const std::string &file, int index, kx_OBJ frame) {
        kx_OBJ t = build(model, name, "TabPoint", {frame}, {index});
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(kx_SetObjectStr(t, 0, file.c_str()), 0);
        kx_InvalidateObjectAndDependencies(t);
        return t;
    };
    expectAt(tab("T2", path, 2, kx_DEFAULTOBJECT), 4.5, -5, 6);
    // Without an extension the default one is added; the frame places it.
    expectAt(tab("T3", std::string(dir) + "/pts", 3, F), 1 - 8, 2 + 7, 3 + 90);
    EXPECT_EQ(pointError(tab("T4", path, 4, kx_DEFAULTOBJECT)), 182);
    EXPECT_EQ(pointError(tab("Tm", std::string(dir) + "/missing.3DA", 1, kx_DEFAULTOBJECT)), 193);
    EXPECT_EQ(pointError(tab("Te", empty, 1, kx_DEFAULTOBJECT)), 218);
    const std::string bad = std::string(dir) + "/bad.3DA";
    f = std::fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(" 0 1 2 3\n 1 4 5\n", f);
    ASSERT_EQ(std::fclose(f), 0);
    // A line with another number of values makes the whole file unreadable,
    // whichever point is asked for.
    EXPECT_EQ(pointError(tab("Tb1", bad, 1, kx_DEFAULTOBJECT)), 194);
    EXPECT_EQ(pointError(tab("Tb2", bad, 2, kx_DEFAULTOBJECT)), 194);
    std::remove(bad.c_str());
    std::remove(path.c_str());
    std::remove(empty.c_str());
    rmdir(dir);
}

TEST_F(PointsTest, RealsAreReadWithTheirUnits) {
    s_UnitDimensions L{}, L2{};
    kx_MakeUnitDimension(KXUD_L, 1, &L);
    kx_MakeUnitDimension(KXUD_L, 2, &L2);
    kx_OBJ len = build(model, "len", "Variable", {2.0, -10.0, 10.0});
    kx_OBJ area = build(model, "area", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(len, L), 0);
    ASSERT_EQ(kx_SetRealUnitDimensions(area, L2), 0);
    expectAt(build(model, "A", "AbsPoint", {len, 0.0, 1.0}), 2, 0, 1);
    EXPECT_EQ(pointError(build(model, "B", "AbsPoint", {area, 0.0, 1.0})), 324);
    // An angle must be dimensionless.
    EXPECT_EQ(pointError(build(model, "Q", "PolarRelPt", {P, len, 0.0, 1.0})), 324);

    // The three reals are read in order up to the first with wrong units:
    // the error, and the letters looked at, are those of reading the reals
    // one by one up to it.
    struct Case {
        kxtest::Arg x, y, z;
        int error, realsRead;
    } cases[] = {{len, 0.5, len, 0, 3}, {area, 0.5, 1.0, 324, 1}, {0.5, area, 1.0, 324, 2},
                 {len, 0.5, area, 324, 3}};
    // Polar offsets: two angles and a length, each read on its own.
    const Case polar[] = {{0.5, 0.5, len, 0, 3}, {0.5, len, 1.0, 324, 2}, {area, 0.5, 1.0, 324, 1}};
    for (const Case &c : cases) {
        const int k = int(&c - cases);
        kx_OBJ r = build(model, ("R" + std::to_string(k)).c_str(), "RelPoint", {P, c.x, c.y, c.z});
        kx_OBJ a = build(model, ("A" + std::to_string(k)).c_str(), "AbsPoint", {c.x, c.y, c.z});
        kx_OBJ q = nullptr;
        if (k < int(std::size(polar)))
            q = build(model, ("Q" + std::to_string(k)).c_str(), "PolarRelPt", {P, polar[k].x, polar[k].y, polar[k].z});
        for (kx_OBJ o : {r, a, q}) {
            if (!o) continue;
            const Case &c = o == q ? polar[k] : cases[k];
            kxw_ResetWorkCounts();
            if (o != a) kx_GetObjectUnrealSup(o, 0, nullptr); // its point's lookup comes first
            for (int n = 0; n < c.realsRead; ++n)
                kx_GetObjectReal(o, n, nullptr);
            const uint64_t oneByOne = kxw_GetWorkCount(KXW_PATTERN_LETTERS);
            kx_InvalidateObject(o);
            kx_SetObjectError(o, 0);
            kxw_ResetWorkCounts();
            double p[3];
            kx_EvalPoint(o, p);
            const uint64_t evaluated = kxw_GetWorkCount(KXW_PATTERN_LETTERS);
            EXPECT_EQ(kx_GetObjectError(o), c.error) << k;
            EXPECT_EQ(evaluated, oneByOne) << k;
        }
    }
}

TEST_F(PointsTest, FailingSupportIsReportedByName) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {a, 1.0, a, -1.0}, {2}, {2});
    kx_OBJ r = build(model, "R", "RelPoint", {bad, 1.0, 1.0, 1.0});
    EXPECT_EQ(pointError(r), 192);
    const char *details = kx_GetObjectErrorDetails(r);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(std::string(details).rfind("13 ", 0), 0u) << details;
    EXPECT_NE(std::string(details).find("Bad"), std::string::npos) << details;
}

TEST_F(PointsTest, ValidPointIsNeverEvaluatedAgain) {
    kx_OBJ a = build(model, "A", "AbsPoint", {1.0, 2.0, 3.0});
    kx_OBJ r = build(model, "R", "RelPoint", {a, 1.0, 1.0, 1.0});
    kx_OBJ rr = build(model, "RR", "RelPoint", {r, 1.0, 0.0, 0.0});
    kx_OBJ other = build(model, "B", "RelPoint", {P, 7.0, 7.0, 7.0});
    for (int i = 0; i < 3; ++i) {
        expectAt(rr, 3, 3, 4);
        expectAt(r, 2, 3, 4);
        expectAt(other, 8, 9, 10);
    }
    EXPECT_EQ(evaluations()[a], 1);
    EXPECT_EQ(evaluations()[r], 1);
    EXPECT_EQ(evaluations()[rr], 1);
    EXPECT_EQ(evaluations()[other], 1);
    // Invalidating a support re-evaluates exactly its dependents.
    kx_SetObjectReal(a, 0, 10.0);
    kx_InvalidateObjectAndDependencies(a);
    expectAt(rr, 12, 3, 4);
    expectAt(other, 8, 9, 10);
    EXPECT_EQ(evaluations()[a], 2);
    EXPECT_EQ(evaluations()[r], 2);
    EXPECT_EQ(evaluations()[rr], 2);
    EXPECT_EQ(evaluations()[other], 1);
    EXPECT_EQ(evaluations()[P], 1);
}

// The cycles come from a model file, as only a file can hold them.
TEST_F(PointsTest, SupportCyclesFailInsteadOfRecursing) {
    kx_MODEL cyc =
        kxtest::readRecords("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\n"
                            "AbsPoint c 1 1 / 0 1 0 ;\n"
                            // A frame on a point placed in that frame.
                            "Frame3 Fc 1 1 / Pc b c ;\nFrameAbsPt Pc 1 1 / Fc 1 2 3 ;\n"
                            // Two relative points on each other.
                            "RelPoint R1 1 1 / R2 1 0 0 ;\nRelPoint R2 1 1 / R1 1 0 0 ;\n"
                            // A plane through its own point.
                            "ZPlane Zc 1 1 / 1 ;\nProjPoint Pj 1 1 / b Pl ;\nPlane2 Pl 1 1 / Pj a ;\n"
                            // A list selection whose list is itself.
                            "LSObject LS 1 1 / LS 1 ;\n");
    ASSERT_NE(cyc, nullptr);
    auto obj = [&](const char *name) { return kx_GetObjectFromName(cyc, name); };
    for (const char *name : {"Fc", "Pc", "R1", "R2", "Pj", "Pl", "LS"})
        ASSERT_NE(obj(name), nullptr) << name;
    double o[3], axes[9];
    EXPECT_EQ(kx_EvalFrame(obj("Fc"), o, axes), 0);
    EXPECT_EQ(pointError(obj("Pc")), 192);
    EXPECT_NE(pointError(obj("R2")), 0);
    EXPECT_NE(pointError(obj("Pj")), 0);
    kx_OBJ h = obj("LS");
    EXPECT_NE(kx_ResolveLSObject(&h, 'p'), 0);
    kx_DestroyModel(cyc);
}

TEST_F(PointsTest, TypesWithoutTheirHostsFailHonestly) {
    // A magnet's surface types are not evaluated yet: the offset point
    // reports its magnet.
    kx_OBJ mg = build(model, "Mg", "AbsMagnet");
    ASSERT_NE(mg, nullptr);
    const int e = pointError(build(model, "Op", "OffsetPt", {mg, 1.0}));
    EXPECT_TRUE(e == 192 || e == 347) << e;
    // Surfaces are not evaluated yet: an IntPoint on one reports it, and
    // the curve-surface start search gives nothing.
    kx_OBJ sf = build(model, "Sf", "BSurf");
    kx_OBJ x = build(model, "X0", "XPlane", {0.0}), y = build(model, "Y0", "YPlane", {0.0});
    kx_OBJ ip = build(model, "Ip", "IntPoint", {x, y, sf, 0.0, 0.0, 0.0});
    EXPECT_EQ(pointError(ip), 192);
    EXPECT_NE(std::string(kx_GetObjectErrorDetails(ip)).find("Sf"), std::string::npos);
    kx_OBJ line =
        build(model, "L", "Line", {kx_DEFAULTOBJECT, P, kxtest::point(model, "Q", 3, 3, 3)}, {4, 1});
    double t = 0.25, uv[2] = {0.5, 0.75};
    EXPECT_EQ(kx_CurveXSurfStart(line, 1, 16, sf, 1, 10, 10, &t, uv), 0);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(uv[1], 0.75);
}

} // namespace

namespace {

// A placement of a degenerate arrangement laid out exactly on local axes:
// scale 1 for metres and 1000 for millimetres, every coordinate moved by
// `ulps` units in the last place (up, up, down, down, ...), and with
// `oblique` the whole carried into a frame turned off the axes and moved
// off the origin.
struct Placement {
    double scale;
    int ulps;
    bool oblique;
};

struct Local {
    double x, y, z;
};

struct V3 {
    double x, y, z;
};

V3 placed(const Placement &pl, Local l, int &nudges) {
    double p[3] = {l.x * pl.scale, l.y * pl.scale, l.z * pl.scale};
    if (pl.oblique) {
        auto turn = [](double *q, int axis, double a) {
            const int i = (axis + 1) % 3, j = (axis + 2) % 3;
            const double c = std::cos(a), s = std::sin(a), qi = q[i], qj = q[j];
            q[i] = c * qi - s * qj;
            q[j] = s * qi + c * qj;
        };
        turn(p, 2, 0.3);
        turn(p, 0, 1.1);
        turn(p, 2, -0.7);
        const double o[3] = {3.7, -1.9, 2.3};
        for (int k = 0; k < 3; ++k)
            p[k] += o[k] * pl.scale;
    }
    for (double &v : p) {
        const bool up = nudges++ % 4 < 2;
        for (int u = 0; u < pl.ulps; ++u)
            v = std::nextafter(v, up ? HUGE_VAL : -HUGE_VAL);
    }
    return {p[0], p[1], p[2]};
}

// One model of one placement: its points made on the local layout.
struct Scene {
    kx_MODEL m;
    Placement pl;
    int nudges = 0;
    kx_OBJ pt(const char *name, Local l) {
        const V3 p = placed(pl, l, nudges);
        return kxtest::point(m, name, p.x, p.y, p.z);
    }
    V3 at(Local l) {
        int none = 0;
        Placement exact = pl;
        exact.ulps = 0;
        return placed(exact, l, none);
    }
    double size() const { return kx_GetModelSize(m); }
};

double dist(const V3 &a, const V3 &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The error an object evaluates with (0 when it evaluates).
int outcome(kx_OBJ o) {
    if (!o) return -1;
    return kx_ForceValidTable(o) ? 0 : kx_GetObjectError(o);
}

} // namespace

// Objects built on degenerate input: three points of a line, a point on an
// axis, parallel planes, planes through one line, a line of no length. Each
// is built exactly, moved by a few ulps, in an oblique frame, in metres and
// in millimetres: (a) the verdict (error or success) is the same every time,
// (b) what is built lies within the model's distance tolerance (1e-6 of its
// size) of the closed form, and (c) the answers given from the objects'
// tables and exact forms equal those of the model saved and read back, where
// every one is computed afresh.
TEST_F(PointsTest, DegenerateObjectsJudgedAlikeExactlyAndUpToRounding) {
    struct Row {
        const char *what;
        int want;
        int (*verdict)(Scene &);
    };
    static const Row rows[] = {
        {"an Arc of kind 1 through three points of a line is their segment", 0,
         [](Scene &s) {
             kx_OBJ a = s.pt("a1", {0, 0, 0}), b = s.pt("b1", {0.8, 0, 0}), c = s.pt("c1", {2.3, 0, 0});
             kx_OBJ arc = build(s.m, "ArcL", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 1});
             const int rc = outcome(arc);
             if (rc) return rc;
             const V3 A = s.at({0, 0, 0}), C = s.at({2.3, 0, 0});
             for (int i = 0; i <= 8; ++i) {
                 const double t = i / 8.0;
                 double p[3];
                 EXPECT_EQ(kx_EvalCurve(arc, &t, 1, 0, 0, p), 1);
                 const V3 q{A.x + t * (C.x - A.x), A.y + t * (C.y - A.y), A.z + t * (C.z - A.z)};
                 EXPECT_LT(dist({p[0], p[1], p[2]}, q), 1e-6 * s.size()) << t;
             }
             // Its exact form's first control point is its start.
             kx_OBJ k = build(s.m, "ArcLk", "CtrlPoint", {arc}, {1, 0});
             double p[3];
             EXPECT_EQ(kx_EvalPoint(k, p), 1) << kx_GetObjectError(k);
             EXPECT_LT(dist({p[0], p[1], p[2]}, A), 1e-6 * s.size());
             return 0;
         }},
        {"an Arc of kind 2 about a point of the line of the other two", 112,
         [](Scene &s) {
             kx_OBJ a = s.pt("a2", {0, 0, 0}), b = s.pt("b2", {0.8, 0, 0}), c = s.pt("c2", {2.3, 0, 0});
             return outcome(build(s.m, "Arc2", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 2}));
         }},
        {"a RadiusArc of kind 1 on three points of a line", 257,
         [](Scene &s) {
             kx_OBJ a = s.pt("a3", {0, 0, 0}), b = s.pt("b3", {0.8, 0, 0}), c = s.pt("c3", {2.3, 0, 0});
             return outcome(
                 build(s.m, "RArc", "RadiusArc", {kx_DEFAULTOBJECT, 2.0 * s.pl.scale, a, b, c}, {4, 2, 1}));
         }},
        {"the centre of an arc on three points of a line", 255,
         [](Scene &s) {
             kx_OBJ a = s.pt("a4", {0, 0, 0}), b = s.pt("b4", {0.8, 0, 0}), c = s.pt("c4", {2.3, 0, 0});
             kx_OBJ arc = build(s.m, "ArcS", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 1});
             // Its curvature centre is none either, and it is no circular arc.
             double centre[3];
             EXPECT_EQ(kx_CurvatureCenter(arc, 0.5, centre), KX_ERR_CENTERPOINT_STRAIGHT);
             EXPECT_EQ(kx_IsCurveLogicalUniformArc(arc, nullptr), 0);
             return outcome(build(s.m, "CtrS", "CenterPt", {arc}));
         }},
        // An arc about a centre 1e10 units away (kind 2: from the first point
        // about the second): its curvature is 1e-10 per metre or 1e-13 per
        // millimetre, no straight line in either unit.
        {"the centre of an arc of radius 1e10 model units", 0,
         [](Scene &s) {
             kx_OBJ a = s.pt("a5", {0, 0, 0}), b = s.pt("b5", {0, 1e10, 0}), c = s.pt("c5", {2, 0, 0});
             kx_OBJ arc = build(s.m, "ArcH", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {4, 2, 2});
             kx_OBJ ctr = build(s.m, "CtrH", "CenterPt", {arc});
             kx_UpdateExtents(s.m);
             const int rc = outcome(ctr);
             if (rc) return rc;
             double p[3];
             EXPECT_EQ(kx_EvalPoint(ctr, p), 1);
             EXPECT_LT(dist({p[0], p[1], p[2]}, s.at({0, 1e10, 0})), 1e-6 * s.size());
             return 0;
         }},
        {"a Helix whose point lies on its axis is that point", 0,
         [](Scene &s) {
             kx_OBJ a0 = s.pt("h0", {0, 0, 0}), a1 = s.pt("h1", {0, 0, 2.7}), P = s.pt("hP", {0, 0, 1.1});
             kx_OBJ L = build(s.m, "HAx", "Line", {kx_DEFAULTOBJECT, a0, a1}, {4, 1});
             kx_OBJ H = build(s.m, "HOn", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, 360.0}, {8, 1});
             const int rc = outcome(H);
             if (rc) return rc;
             for (int i = 0; i <= 8; ++i) {
                 const double t = i / 8.0;
                 double p[3];
                 EXPECT_EQ(kx_EvalCurve(H, &t, 1, 0, 0, p), 1);
                 EXPECT_LT(dist({p[0], p[1], p[2]}, s.at({0, 0, 1.1})), 1e-6 * s.size()) << t;
             }
             // A flat helix: its centre is its point dropped on the axis.
             kx_OBJ c = build(s.m, "HOnC", "CenterPt", {H});
             double p[3];
             EXPECT_EQ(kx_EvalPoint(c, p), 1) << kx_GetObjectError(c);
             EXPECT_LT(dist({p[0], p[1], p[2]}, s.at({0, 0, 1.1})), 1e-6 * s.size());
             return 0;
         }},
        // A full turn: the quarter points a quarter and three quarters round
        // are opposite, where the arc's half sweep is 180 degrees up to
        // rounding on either side.
        {"a flat Helix of a full turn is a circular arc of 360 degrees", 0,
         [](Scene &s) {
             kx_OBJ a0 = s.pt("f0", {0, 0, 0}), a1 = s.pt("f1", {0, 0, 2.7}), P = s.pt("fP", {1.3, 0, 0.4});
             kx_OBJ L = build(s.m, "FAx", "Line", {kx_DEFAULTOBJECT, a0, a1}, {4, 1});
             kx_OBJ H = build(s.m, "FTurn", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, 360.0}, {8, 1});
             const int rc = outcome(H);
             if (rc) return rc;
             s_CircularArc arc{};
             if (kx_IsCurveLogicalUniformArc(H, &arc) != 1) return 1;
             EXPECT_NEAR(arc.radius, 1.3 * s.pl.scale, 1e-6 * s.size());
             EXPECT_NEAR(dist({arc.centre[0], arc.centre[1], arc.centre[2]}, s.at({0, 0, 0.4})), 0.0,
                         1e-6 * s.size());
             return std::fabs(arc.endAngle - arc.startAngle - 360.0) < 1e-9 ? 0 : 2;
         }},
        {"a Frame3 on three points of a line", 191,
         [](Scene &s) {
             kx_OBJ o = s.pt("o8", {0, 0, 0}), x = s.pt("x8", {1.9, 0, 0}), xy = s.pt("y8", {0.6, 0, 0});
             return outcome(build(s.m, "F3L", "Frame3", {o, x, xy}));
         }},
        {"an IntPoint of two parallel planes and a third", 137,
         [](Scene &s) {
             kx_OBJ p1 = build(s.m, "PA", "Plane3",
                               {s.pt("pa0", {0, 0, 0}), s.pt("pa1", {1, 0, 0}), s.pt("pa2", {0, 1, 0})});
             kx_OBJ p2 = build(
                 s.m, "PB", "Plane3",
                 {s.pt("pb0", {0.2, 0.1, 0.5}), s.pt("pb1", {1.7, 0.1, 0.5}), s.pt("pb2", {0.2, 0.9, 0.5})});
             kx_OBJ p3 = build(s.m, "PC", "Plane3",
                               {s.pt("pc0", {0, 0, 0}), s.pt("pc1", {0, 1, 0}), s.pt("pc2", {0, 0, 1})});
             return outcome(build(s.m, "IPar", "IntPoint", {p1, p2, p3, 0.0, 0.0, 0.0}));
         }},
        {"an IntPoint of three planes through one line", 137,
         [](Scene &s) {
             kx_OBJ a = s.pt("l0", {0, 0, 0}), b = s.pt("l1", {2, 0, 0});
             kx_OBJ p1 = build(s.m, "QA", "Plane3", {a, b, s.pt("q1", {0, 1, 0})});
             kx_OBJ p2 = build(s.m, "QB", "Plane3", {a, b, s.pt("q2", {0, 0, 1})});
             kx_OBJ p3 = build(s.m, "QC", "Plane3", {a, b, s.pt("q3", {0, 0.8, -0.6})});
             return outcome(build(s.m, "ILine", "IntPoint", {p1, p2, p3, 0.0, 0.0, 0.0}));
         }},
        // A line of 5e-7 units: short, but its direction is well above the
        // rounding of the coordinates in metres as in millimetres.
        {"the tangent point on a line 5e-7 units long", 0,
         [](Scene &s) {
             kx_OBJ a = s.pt("t0", {0.4, 0.1, 0.2}), b = s.pt("t1", {0.4 + 5e-7, 0.1, 0.2});
             kx_OBJ L = build(s.m, "TLine", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
             kx_OBJ tp =
                 build(s.m, "TPt", "TanPoint", {build(s.m, "TBead", "AbsBead", {L, 0.5}), 1.5 * s.pl.scale});
             const int rc = outcome(tp);
             if (rc) return rc;
             double p[3];
             EXPECT_EQ(kx_EvalPoint(tp, p), 1);
             EXPECT_LT(dist({p[0], p[1], p[2]}, s.at({0.4 + 2.5e-7 + 1.5, 0.1, 0.2})), 1e-6 * s.size());
             return 0;
         }},
        {"the tangent point on a line of no length", 188,
         [](Scene &s) {
             kx_OBJ a = s.pt("u0", {0.4, 0.1, 0.2}), b = s.pt("u1", {0.4, 0.1, 0.2});
             kx_OBJ L = build(s.m, "ULine", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
             return outcome(
                 build(s.m, "UPt", "TanPoint", {build(s.m, "UBead", "AbsBead", {L, 0.5}), 1.5 * s.pl.scale}));
         }},
        {"a point projected on a line of no length", 128,
         [](Scene &s) {
             kx_OBJ a = s.pt("z0", {1.2, 0.4, -0.3}), b = s.pt("z1", {1.2, 0.4, -0.3});
             kx_OBJ L = build(s.m, "ZLine", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
             return outcome(build(s.m, "ZProj", "ProjPoint", {s.pt("zq", {0.3, 2, 1}), L}));
         }},
    };
    // An object's outcome: whether it evaluates, its error and its values.
    auto valueOf = [](kx_OBJ o) {
        kxtest::Evaluated e;
        e.ok = kx_ForceValidTable(o);
        e.error = kx_GetObjectError(o);
        if (!e.ok) return e;
        double p[12];
        switch (kx_GetObjectClass(o)) {
        case KX_CLASS_POINT:
            if (kx_EvalPoint(o, p)) e.v.assign(p, p + 3);
            break;
        case KX_CLASS_CURVE: {
            for (int i = 0; i <= 8; ++i) {
                const double t = i / 8.0;
                if (kx_EvalCurve(o, &t, 1, 0, 1, p)) e.v.insert(e.v.end(), p, p + 6);
            }
            // And the exact form's control points and weights.
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            if (kx_IsCurveNURBExact(o, 1e-6 * kx_GetModelSize(kx_GetObjectModel(o)), &c))
                for (int i = 1; i <= c.nv; ++i) {
                    for (int k = 1; k <= c.dim; ++k)
                        e.v.push_back(kx::A2(&c.ctrlPts, i, k));
                    e.v.push_back(c.unif_wts ? 1.0 : kx::A1(&c.weights, i));
                }
            kx_DeallocateNURBCurve(&c);
            break;
        }
        case KX_CLASS_PLANE:
            if (kx_EvalPlane(o, p, p + 3)) e.v.assign(p, p + 6);
            break;
        case KX_CLASS_FRAME:
            if (kx_EvalFrame(o, p, p + 3)) e.v.assign(p, p + 12);
            break;
        default:
            break;
        }
        return e;
    };
    for (double scale : {1.0, 1000.0})
        for (int ulps : {0, 3})
            for (bool oblique : {false, true}) {
                const std::string where = std::string(scale == 1.0 ? "m, " : "mm, ") + std::to_string(ulps) +
                                          " ulps" + (oblique ? ", oblique" : "");
                for (const Row &r : rows) {
                    SCOPED_TRACE(std::string(r.what) + ", " + where);
                    Scene s{kx_CreateModel("Vesmar", nullptr), {scale, ulps, oblique}};
                    ASSERT_NE(s.m, nullptr);
                    // The model's box first: the size behind its tolerances.
                    s.pt("box0", {-1, -1, -1});
                    s.pt("box1", {3, 3, 3});
                    kx_UpdateExtents(s.m);
                    EXPECT_EQ(r.verdict(s), r.want);
                    // Every object's answer from its cached table equals the
                    // answer computed afresh in the model read back.
                    std::map<std::string, kxtest::Evaluated> before;
                    for (auto &[name, o] : kxtest::ObjectsByName(s.m)) {
                        kx_SetObjectFormatted(o, 1); // written even when nothing uses it
                        before[name] = valueOf(o);
                    }
                    // Dropped (as an edit and its undo drop them) and
                    // computed again from the same bits: the same bits.
                    for (kx_OBJ o = kx_GetModelFirstObj(s.m); o; o = kx_GetObjectNextObj(o))
                        kx_InvalidateObjectAndDependencies(o);
                    {
                        SCOPED_TRACE("dropped and computed again");
                        kxtest::ExpectSameEvaluation(before, s.m, valueOf, 0.0);
                    }
                    // Saved and read back: the file keeps 16 digits of each
                    // coordinate, and the answers follow them (a tangent of
                    // a line 5e-7 long turns by 1e-9 with them).
                    kx_MODEL back = nullptr;
                    kxtest::SaveAndReadBack(s.m, "degenerate.vsm", &back);
                    if (back) {
                        SCOPED_TRACE("read back");
                        kxtest::ExpectSameEvaluation(before, back, valueOf, 1e-9);
                        kx_DestroyModel(back);
                    }
                    kx_DestroyModel(s.m);
                }
            }
}
