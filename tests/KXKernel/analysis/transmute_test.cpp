// An older model holding every deprecated type is converted in place: each
// object keeps its handle, name and dependents and evaluates to the same
// geometry as before; frame points made from absolute and relative points
// stand where the points stood.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/undo.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

// These tests convert objects of deprecated types in place and check that they still evaluate to
// the same geometry. The usual path is to build the old objects, sample them with geometry(),
// convert, then sample the same handles again and compare the two lists with expectSame(). The
// samples have to be taken before the conversion, because afterwards the old form can no longer be
// evaluated. Other tests cover refused conversions, the coordinates stored for a given frame,
// undo, and a round trip through model text. They share the fixture's model, which one test
// replaces with a new one.
class Transmute : public kxtest::KernelTest {
protected:
    // What the object evaluates to: a point, a plane, a curve or a surface
    // sampled on a grid, or the points of a contour set's cuts.
    std::vector<double> geometry(kx_OBJ o) {
        // The checks here are EXPECT, not ASSERT, because a fatal gtest assertion can only be used
        // in a function returning void. A class without a case leaves the list empty, which
        // expectSame() then rejects.
        std::vector<double> g;
        switch (kx_GetObjectClass(o)) {
        case KX_CLASS_POINT: {
            double p[3];
            EXPECT_EQ(kx_EvalPoint(o, p), 1) << kx_GetObjectName(o);
            g.assign(p, p + 3);
            break;
        }
        case KX_CLASS_PLANE: {
            double p[3], n[3];
            EXPECT_EQ(kx_EvalPlane(o, p, n), 1);
            g = {p[0], p[1], p[2], n[0], n[1], n[2]};
            break;
        }
        case KX_CLASS_CURVE:
            // Eleven parameters from 0 to 1, both ends included, give 33 numbers. Dividing by 10.0
            // keeps the step from being truncated to an integer.
            for (int i = 0; i <= 10; ++i) {
                double p[3];
                EXPECT_EQ(kx_CurvePt(o, i / 10.0, p), 1);
                g.insert(g.end(), p, p + 3);
            }
            break;
        case KX_CLASS_SURFACE:
            // A 7 by 7 grid with the borders included, so 49 points and 147 numbers. A conversion
            // that swapped or reversed u and v would generally change their order and fail the
            // comparison.
            for (int i = 0; i <= 6; ++i)
                for (int j = 0; j <= 6; ++j) {
                    const double uv[2] = {i / 6.0, j / 6.0};
                    double p[3];
                    EXPECT_EQ(kx_SurfacePt(o, uv, p), 1);
                    g.insert(g.end(), p, p + 3);
                }
            break;
        case KX_CLASS_CONTOURS:
            for (int n = 0; n < kx_GetTableChainNumNodes(o); ++n) {
                const TableChain *node = kx_GetObjectTableChainNode(o, n);
                // A chain node may be null and then counts as having no lines.
                const int lines = node ? node->lines : 0;
                for (int l = 0; l < lines; ++l) {
                    int count = 0, stride = 0;
                    const double *rec = kx_GetTableChainNodeLine(o, n, l, &count, &stride);
                    // Records lie stride doubles apart and only the first three of each are kept:
                    // with a stride of 6, record 2 supplies rec[12] to rec[14]. A null record
                    // pointer ends the loop at once.
                    for (int i = 0; rec && i < count; ++i) g.insert(g.end(), rec + stride * i, rec + stride * i + 3);
                }
            }
            break;
        }
        return g;
    }
    void expectSame(const std::vector<double> &a, const std::vector<double> &b, const char *what) {
        // The sizes must agree before the loop indexes b by a's length. The emptiness check keeps
        // two failed samplings from passing as equal. A fatal failure here leaves only this
        // helper, so the calling test goes on to its next object.
        ASSERT_EQ(a.size(), b.size()) << what;
        ASSERT_FALSE(a.empty()) << what;
        for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << what << " at " << k;
    }
};

TEST_F(Transmute, EveryDeprecatedTypeEvaluatesAsBefore) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ a = point(model, "A", 1, 2, 3);
    kx_OBJ line = build(model, "L", "Line", {d, a, point(model, "B", 4, -1, 2)}, {8, 1});
    // Each edge gets two end points of its own, named after it with a and b added. The start lies
    // at z = 0 and the end at a quarter of its x, so E1 runs from (0, 0, 0) to (1, 0, 0.25). The
    // temporary strings live until the whole return expression is done, so their c_str() pointers
    // stay valid during the calls.
    auto edge = [&](const char *n, double x0, double y0, double x1, double y1) {
        const std::string s(n);
        return build(model, n, "Line",
                     {d, point(model, (s + "a").c_str(), x0, y0, 0), point(model, (s + "b").c_str(), x1, y1, 0.25 * x1)},
                     {8, 1});
    };
    // The type text only labels failures; the comparison is made against newType.
    struct Old {
        const char *type;
        kx_OBJ obj;
        int newType;
    };
    // The order matters: further down, entry 5 is taken as the YPlane and entry 7 as the
    // ZContours. An entry inserted ahead of them would shift those indices.
    const std::vector<Old> olds = {
        {"AbsPoint", a, KX_TYPE_FRAMEPOINT},
        {"RelPoint", build(model, "R", "RelPoint", {a, 1.0, -1.0, 0.5}), KX_TYPE_FRAMEPOINT},
        {"FrameAbsPt", build(model, "FA", "FrameAbsPt", {d, 3.0, 2.0, 1.0}), KX_TYPE_FRAMEPOINT},
        {"FrameRelPt", build(model, "FR", "FrameRelPt", {d, a, 0.5, 0.5, 0.5}), KX_TYPE_FRAMEPOINT},
        {"PolarRelPt", build(model, "PR", "PolarRelPt", {a, 30.0, 45.0, 2.0}), KX_TYPE_POLARPOINT},
        {"YPlane", build(model, "YP", "YPlane", {2.5}), KX_TYPE_OFFSETPLANE},
        {"SubCurve",
         build(model, "SC", "SubCurve", {d, build(model, "b1", "AbsBead", {line, 0.2}), build(model, "b2", "AbsBead", {line, 0.7})},
               {8, 1}),
         KX_TYPE_BSUBCURVE},
        {"ZContours", build(model, "ZC", "ZContours", {0.0, 0.5, sb.sphereOctant(2, 8)}, {1, 3}, {1}),
         KX_TYPE_CONTOURS},
        {"BlendSurf",
         build(model, "BL", "BlendSurf",
               {d, d, edge("E1", 0, 0, 1, 0), edge("E2", 1, 0, 1, 1), edge("E3", 1, 1, 0, 1), edge("E4", 0, 1, 0, 0)},
               {4, 2, 4, 2, 0}, {4}),
         KX_TYPE_SUPERBLEND},
    };
    // A dependent of the AbsPoint keeps following it.
    kx_OBJ follower = build(model, "F", "RelPoint", {a, 0.0, 0.0, 1.0});
    // Entry i belongs to olds[i]. The handles survive the conversion, so the same handle is
    // sampled on both sides of it.
    std::vector<std::vector<double>> before;
    for (const Old &o : olds) {
        ASSERT_NE(o.obj, nullptr) << o.type;
        before.push_back(geometry(o.obj));
    }
    const std::vector<double> followerBefore = geometry(follower);

    // The result is 1 although many objects are converted, so it tells that something changed and
    // is not a count. The second call at the end of the test gives 0.
    ASSERT_EQ(kx_TransmuteDeprecatedObjects(model), 1);
    for (size_t i = 0; i < olds.size(); ++i) {
        SCOPED_TRACE(olds[i].type);
        EXPECT_EQ(kx_GetObjectType(olds[i].obj), olds[i].newType);
        expectSame(geometry(olds[i].obj), before[i], olds[i].type);
    }
    EXPECT_STREQ(kx_GetObjectName(a), "A");
    kx_OBJ support = nullptr;
    // Support 0 of the converted object must be the shared system plane, not a plane newly made
    // for it.
    ASSERT_EQ(kx_GetObjectUnrealSup(olds[7].obj, 0, &support), 0);
    EXPECT_EQ(support, kx_PLANEZ0OBJECT) << "the contours cut by the system plane z = 0";
    ASSERT_EQ(kx_GetObjectUnrealSup(olds[5].obj, 0, &support), 0);
    EXPECT_EQ(support, kx_PLANEY0OBJECT);
    // The follower (converted too) still depends on A: moving A moves it.
    kx_SetObjectReal(a, 2, 13.0);
    // Setting a real does not by itself refresh what was evaluated from it, so A and its
    // dependents are invalidated before sampling. A's z goes from 3 to 13, and the follower, one
    // above it, from 4 to 14.
    kx_InvalidateObjectAndDependencies(a);
    const std::vector<double> moved = geometry(follower);
    EXPECT_NEAR(moved[2], followerBefore[2] + 10, 1e-12);
    EXPECT_EQ(kx_TransmuteDeprecatedObjects(model), 0) << "nothing old is left";
}

TEST_F(Transmute, RefusalsAndFailures) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ p = point(model, "P", 1, 2, 3);
    // Both calls refuse an object of the wrong type with 4, and the type check after them shows
    // that the refusal left the point as it was.
    EXPECT_EQ(kx_TransmuteXYZPlaneToOffsetPlane(p), 4);
    EXPECT_EQ(kx_TransmuteXYZContoursToContours(p), 4);
    EXPECT_EQ(kx_GetObjectType(p), KX_TYPE_ABSPOINT);
    // A point short of its third coordinate cannot be read: the Real object
    // that gave its first keeps it as a dependent.
    kx_OBJ x = build(model, "X", "Variable", {1.0, 0.0, 10.0});
    kx_OBJ shortPoint = build(model, "SP", "AbsPoint", {x, 2.0});
    ASSERT_NE(shortPoint, nullptr);
    EXPECT_NE(kx_TransmuteAbsPointToFramePoint(shortPoint), 0);
    EXPECT_EQ(kx_GetObjectType(shortPoint), KX_TYPE_ABSPOINT);
    // The failed conversion must also leave the dependency links intact; otherwise a later change
    // of X would no longer reach the point.
    EXPECT_TRUE(kx_IsDescendant(x, shortPoint));
    // A BlendSurf of five supports stays one and is not counted.
    kx_OBJ e = build(model, "E", "Line", {d, p, point(model, "Q", 2, 2, 3)}, {4, 1});
    // Three curves follow the two default objects here, where the BlendSurf converted in the first
    // test has four.
    kx_OBJ five = build(model, "B5", "BlendSurf", {d, d, e, e, e}, {4, 1, 4, 1, 0}, {3});
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(kx_TransmuteBlendSurfToSuperBlend(five), KX_ERR_BLENDSURF_CURVE_COUNT);
    SDAH one{1, &five};
    // The set call reports 0 because its only entry could not be converted. The specific error
    // code comes only from the single-object call above.
    EXPECT_EQ(kx_TransmuteDeprecatedObjectSet(&one), 0);
    EXPECT_EQ(kx_GetObjectType(five), KX_TYPE_BLENDSURF);
}

TEST_F(Transmute, PointsBecomeFramePointsWhereTheyStood) {
    // The frame: a point (global axes there) relative to a base point.
    kx_OBJ base = point(model, "O0", 10, 0, 0);
    kx_OBJ origin = build(model, "O", "RelPoint", {base, 0.0, 0.0, 0.0});
    kx_OBJ x = build(model, "X", "Variable", {7.5, 0.0, 100.0});
    kx_OBJ abs = build(model, "A", "AbsPoint", {12.0, 1.0, 0.0});
    kx_OBJ real = build(model, "AR", "AbsPoint", {x, 1.0, 0.0});
    kx_OBJ rel = build(model, "R", "RelPoint", {abs, 1.0, 2.0, 3.0});
    ASSERT_NE(x, nullptr);
    // The braces zero every power, so setting this one makes X a pure length, as a coordinate
    // needs. This comes before the first evaluation of the point that X drives.
    s_UnitDimensions length{};
    length.power[KXUD_L] = 1;
    kx_SetRealUnitDimensions(x, length);
    ASSERT_NE(real, nullptr);
    // The frame's support and the frame itself are left alone.
    kx_OBJ list[] = {abs, real, rel, base, origin};
    SDAH all{5, list};
    double at[3];
    ASSERT_EQ(kx_EvalPoint(real, at), 1) << kx_GetObjectError(real);
    EXPECT_EQ(at[0], 7.5);
    double relAt[3];
    ASSERT_EQ(kx_EvalPoint(rel, relAt), 1);
    // Three of the five entries are converted. R is relative to A, which is in the same list, so
    // its position was recorded beforehand: (13, 3, 3) must hold even though A changes type as
    // well.
    EXPECT_EQ(kx_TransmuteToFramePoints(&all, origin, 3), 3);
    for (kx_OBJ o : {abs, real, rel}) {
        EXPECT_EQ(kx_GetObjectType(o), KX_TYPE_FRAMEPOINT);
        // Integer 0 holds the kind passed to the conversion and support 0 the frame. Starting from
        // -1 and null makes a failed read show up as a mismatch.
        int32_t kind = -1;
        kx_GetObjectInt(o, 0, &kind);
        EXPECT_EQ(kind, 3);
        kx_OBJ f = nullptr;
        kx_GetObjectUnrealSup(o, 0, &f);
        EXPECT_EQ(f, origin);
    }
    double v[3];
    for (int k = 0; k < 3; ++k) kx_GetObjectReal(abs, k, &v[k]);
    // A stood at (12, 1, 0) and the frame's origin is (10, 0, 0) with global axes, so the stored
    // coordinates are (2, 1, 0).
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], 0.0);
    kx_OBJ keptX = nullptr;
    double xv = 0;
    kx_GetObjectRealOrRealSupport(real, 0, &keptX, &xv);
    EXPECT_EQ(keptX, x) << "a coordinate a Real object supplies keeps it";
    double p[3];
    ASSERT_EQ(kx_EvalPoint(abs, p), 1);
    EXPECT_NEAR(p[0], 12, 1e-12);
    ASSERT_EQ(kx_EvalPoint(rel, p), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], relAt[k], 1e-12);
    EXPECT_EQ(kx_GetObjectType(base), KX_TYPE_ABSPOINT) << "a support of the frame is left alone";
    EXPECT_EQ(kx_GetObjectType(origin), KX_TYPE_RELPOINT) << "so is the frame";
    // Only the list's own entries are taken, not what lies past its count;
    // no list, no frame points.
    kx_OBJ more[] = {point(model, "M1", 1, 1, 1), point(model, "M2", 2, 2, 2)};
    // The array has two points but the count is 1, so M2 must keep its old type.
    SDAH first{1, more};
    EXPECT_EQ(kx_TransmuteToFramePoints(&first, origin, 3), 1);
    EXPECT_EQ(kx_GetObjectType(more[1]), KX_TYPE_ABSPOINT);
    EXPECT_EQ(kx_TransmuteToFramePoints(nullptr, origin, 3), 0);
}

// A frame turned a quarter turn about z at (10, 0, 0): local coordinates are
// the offsets along its own axes (M (P - O), not M^T or the plain offsets),
// and points given in that frame keep it as their frame when converted.
TEST_F(Transmute, TurnedFrameKeepsPointsWhereTheyStood) {
    // The x axis points along +Y and the y axis along -X, which leaves z unchanged.
    kx_OBJ frame = build(model, "FR", "Frame3",
                         {point(model, "O", 10, 0, 0), point(model, "X", 10, 1, 0), point(model, "Y", 9, 0, 0)});
    ASSERT_NE(frame, nullptr);
    kx_OBJ abs = point(model, "A", 12, 1, 0);
    kx_OBJ fa = build(model, "FA", "FrameAbsPt", {frame, 3.0, 2.0, 1.0});
    kx_OBJ fr = build(model, "FRR", "FrameRelPt", {frame, point(model, "B", 1, 2, 3), 0.5, -1.0, 2.0});
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fr, nullptr);
    const std::vector<double> absAt = geometry(abs), faAt = geometry(fa), frAt = geometry(fr);
    SDAH one{1, &abs};
    ASSERT_EQ(kx_TransmuteToFramePoints(&one, frame, 0), 1);
    double v[3];
    for (int k = 0; k < 3; ++k) kx_GetObjectReal(abs, k, &v[k]);
    // A lies at offset (2, 1, 0) from the origin. Along the x axis (0, 1, 0) that is 1, and along
    // the y axis (-1, 0, 0) it is -2. The transposed matrix would give (-1, 2, 0).
    EXPECT_NEAR(v[0], 1, 1e-12);
    EXPECT_NEAR(v[1], -2, 1e-12);
    EXPECT_NEAR(v[2], 0, 1e-12);
    expectSame(geometry(abs), absAt, "converted AbsPoint");

    ASSERT_EQ(kx_TransmuteDeprecatedObjects(model), 1);
    expectSame(geometry(fa), faAt, "FrameAbsPt");
    expectSame(geometry(fr), frAt, "FrameRelPt");
    for (kx_OBJ o : {fa, fr}) {
        kx_OBJ f = nullptr;
        kx_GetObjectUnrealSup(o, 0, &f);
        EXPECT_EQ(f, frame) << kx_GetObjectName(o);
    }
}

// Each axis plane goes to the system plane of its own axis; the set
// conversion is journaled as one change, and undoing it gives back the old
// types with a Real object still driving both coordinates it supplies.
TEST_F(Transmute, AxisPlanesAndUndoOfTheModelConversion) {
    // Undo is switched on first and the fixture's model, made before that, is replaced, so the
    // model under test exists only with undo on. Assigning the member lets the later calls use the
    // new model.
    ASSERT_EQ(kx_UndoEnable(1), 0);
    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    int id = 0;
    // Building and converting are separate transactions, so the single undo below takes back the
    // conversion and keeps the objects.
    ASSERT_EQ(kx_UndoStartTransaction(model, "make", 4, 0, &id), 1);
    kx_OBJ x = build(model, "XV", "Variable", {7.5, 0.0, 100.0});
    s_UnitDimensions length{};
    length.power[KXUD_L] = 1;
    kx_SetRealUnitDimensions(x, length);
    kx_OBJ a = build(model, "A", "AbsPoint", {x, 1.0, x});
    // The array index doubles as the axis number: planes[1] is the YPlane, and its position is
    // read from o[1] and n[1].
    const struct {
        const char *type;
        kx_OBJ system;
    } planes[] = {{"XPlane", kx_PLANEX0OBJECT}, {"YPlane", kx_PLANEY0OBJECT}, {"ZPlane", kx_PLANEZ0OBJECT}};
    std::vector<kx_OBJ> made;
    for (const auto &p : planes) made.push_back(build(model, p.type, p.type, {-1.5}));
    kx_UndoEndTransaction(model, id);
    ASSERT_NE(a, nullptr);

    ASSERT_EQ(kx_UndoStartTransaction(model, "convert", 7, 0, &id), 1);
    ASSERT_EQ(kx_TransmuteDeprecatedObjects(model), 1);
    kx_UndoEndTransaction(model, id);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(kx_GetObjectType(made[i]), KX_TYPE_OFFSETPLANE) << planes[i].type;
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(made[i], 0, &s);
        EXPECT_EQ(s, planes[i].system) << planes[i].type;
        double o[3], n[3];
        ASSERT_EQ(kx_EvalPlane(made[i], o, n), 1);
        EXPECT_NEAR(o[i], -1.5, 1e-12) << planes[i].type;
        // Only the axis of the normal is checked; either sense is accepted.
        EXPECT_NEAR(std::fabs(n[i]), 1.0, 1e-12) << planes[i].type;
    }
    EXPECT_EQ(kx_GetObjectType(a), KX_TYPE_FRAMEPOINT);

    // One call restores all the converted objects together, the point and the three planes.
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(kx_GetObjectType(a), KX_TYPE_ABSPOINT);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(kx_GetObjectType(made[i]), kx_GetTypeNo(planes[i].type));
    // X supplies both the first and the third coordinate, so one new value has to appear in p[0]
    // and p[2]. A restored point holding plain numbers would stay at 7.5.
    ASSERT_EQ(kx_UndoStartTransaction(model, "value", 5, 0, &id), 1);
    kx_SetObjectReal(x, 0, 9.5);
    kx_InvalidateObjectAndDependencies(x);
    kx_UndoEndTransaction(model, id);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(a, p), 1) << kx_GetObjectError(a);
    EXPECT_EQ(p[0], 9.5);
    EXPECT_EQ(p[2], 9.5);
    // The switch takes no model, so it is turned off again here for the tests that follow.
    kx_UndoEnable(0);
}


// What the conversions make is saved and read back: every converted object
// of the model file reads with its new type, evaluates and stands where it
// stood, frame points of every kind a caller may give included.
TEST_F(Transmute, ConvertedObjectsReadBackFromTheirModelFile) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ a = point(model, "A", 1, 2, 3);
    kx_OBJ line = build(model, "L", "Line", {d, a, point(model, "B", 4, -1, 2)}, {8, 1});
    auto edge = [&](const char *n, double x0, double y0, double x1, double y1) {
        const std::string s(n);
        return build(model, n, "Line",
                     {d, point(model, (s + "a").c_str(), x0, y0, 0), point(model, (s + "b").c_str(), x1, y1, 0.25 * x1)},
                     {8, 1});
    };
    const std::vector<kx_OBJ> olds = {
        a,
        build(model, "R", "RelPoint", {a, 1.0, -1.0, 0.5}),
        build(model, "FA", "FrameAbsPt", {d, 3.0, 2.0, 1.0}),
        build(model, "FR", "FrameRelPt", {d, a, 0.5, 0.5, 0.5}),
        build(model, "PR", "PolarRelPt", {a, 30.0, 45.0, 2.0}),
        build(model, "YP", "YPlane", {2.5}),
        build(model, "SC", "SubCurve",
              {d, build(model, "b1", "AbsBead", {line, 0.2}), build(model, "b2", "AbsBead", {line, 0.7})}, {8, 1}),
        build(model, "ZC", "ZContours", {0.0, 0.5, sb.sphereOctant(2, 8)}, {1, 3}, {1}),
        build(model, "BL", "BlendSurf",
              {d, d, edge("E1", 0, 0, 1, 0), edge("E2", 1, 0, 1, 1), edge("E3", 1, 1, 0, 1), edge("E4", 0, 1, 0, 0)},
              {4, 2, 4, 2, 0}, {4}),
    };
    for (kx_OBJ o : olds) ASSERT_NE(o, nullptr);
    ASSERT_EQ(kx_TransmuteDeprecatedObjects(model), 1);
    // The frame is built after the model conversion, so that call does not touch its three points.
    kx_OBJ frame = build(model, "FRM", "Frame3", {point(model, "O", 10, 0, 0), point(model, "X", 10, 1, 0),
                                                  point(model, "Y", 9, 0, 0)});
    std::vector<kx_OBJ> all = olds;
    // Each kind gets its own point, further along x each time: kind 0 stands at (12, 1, 0) and
    // kind 7 at (19, 1, 0), with frame coordinates (1, -2, 0) and (1, -9, 0).
    for (int kind = 0; kind <= 7; ++kind) {
        const std::string name = "K" + std::to_string(kind);
        kx_OBJ p = point(model, name.c_str(), 12 + kind, 1, 0);
        SDAH one{1, &p};
        ASSERT_EQ(kx_TransmuteToFramePoints(&one, frame, kind), 1) << kind;
        all.push_back(p);
    }
    std::vector<std::vector<double>> before;
    for (kx_OBJ o : all) {
        // These samples are taken from the converted objects, so the comparison below tests
        // writing and reading alone.
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o);
        before.push_back(geometry(o));
    }
    // The walk goes through the whole model and so includes supports that are not in the list.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) kx_SetObjectFormatted(o, 1);
    const std::string text = kxtest::writeText(model);
    int rc = -1;
    kx_MODEL back = kxtest::readText(text, &rc);
    ASSERT_EQ(rc, 1) << text;
    ASSERT_NE(back, nullptr);
    for (size_t i = 0; i < all.size(); ++i) {
        const char *name = kx_GetObjectName(all[i]);
        SCOPED_TRACE(name);
        // The model read back has handles of its own, so objects are matched by name. The
        // comparison allows 1e-9, so the text must carry the numbers at least that precisely.
        kx_OBJ o = kx_GetObjectFromName(back, name);
        ASSERT_NE(o, nullptr) << text;
        EXPECT_EQ(kx_GetObjectType(o), kx_GetObjectType(all[i]));
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectError(o);
        expectSame(geometry(o), before[i], name);
    }
}

} // namespace
