// Transforms of objects and models: the record builders, a rotation of the
// example hull and back, a mirror of it against the kernel's mirrored
// surface, the length dimensions of Variables under scaling, the rules of
// single types, and the placing of objects given in a frame.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/transforms.h"
#include "support/surface_builders.h"
#include "kxkernel/mesh.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"
#include "support/table_values.h"

namespace {

using Transforms = kxtest::KernelTest;

kx_MODEL loadExample(const char *file) {
    kx_MODEL m = nullptr;
    const std::string path = std::string(KX_SOURCE_DIR) + "/examples/" + file;
    EXPECT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &m), 0);
    return m;
}

// What an object evaluates to, by its class: a point, 21 points along a
// curve or a snake in space, a surface's table, a plane's point and normal.
kxtest::Evaluated valuesOf(kx_OBJ o) {
    kxtest::Evaluated e = kxtest::TableStatus(o, true);
    if (!e.ok) return e;
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_POINT: {
        double p[3];
        if (kx_EvalPoint(o, p)) e.v.assign(p, p + 3);
        break;
    }
    case KX_CLASS_CURVE: {
        double t[21], out[63];
        for (int i = 0; i < 21; ++i) t[i] = i / 20.0;
        if (kx_EvalCurve(o, t, 21, 0, 0, out)) e.v.assign(out, out + 63);
        break;
    }
    case KX_CLASS_SURFACE:
        kxtest::AppendSurfaceTable(e.v, o, 0);
        break;
    case KX_CLASS_PLANE: {
        double p[3], n[3];
        if (kx_EvalPlane(o, p, n)) {
            e.v.assign(p, p + 3);
            e.v.insert(e.v.end(), n, n + 3);
        }
        break;
    }
    default:
        break;
    }
    return e;
}

std::map<std::string, kxtest::Evaluated> evaluate(kx_MODEL m) {
    std::map<std::string, kxtest::Evaluated> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) out[kx_GetObjectName(o)] = valuesOf(o);
    return out;
}

TEST_F(Transforms, Builders) {
    s_XForm x;
    const double uniform[3] = {2, 2, 2}, mixed[3] = {1, 2, 4}, ones[3] = {1, 1, 1}, flat[3] = {1, 0, 1};
    EXPECT_EQ(kx_ScalingXForm(uniform, &x), 1);
    EXPECT_EQ(x.kind, KX_XFORM_SCALING);
    EXPECT_EQ(x.u.scaling.uniform, 1);
    EXPECT_EQ(x.u.scaling.sizeScale, 2.0);
    EXPECT_EQ(x.identity, 0);
    EXPECT_EQ(kx_ScalingXForm(mixed, &x), 1);
    EXPECT_EQ(x.u.scaling.uniform, 0);
    EXPECT_NEAR(x.u.scaling.sizeScale, 2.0, 1e-15);
    kx_ScalingXForm(ones, &x);
    EXPECT_EQ(x.identity, 1);
    EXPECT_EQ(kx_ScalingXForm(flat, &x), 0); // no size left

    const double zero[3] = {0, 0, 0}, shift[3] = {0, 0, 1e-300};
    EXPECT_EQ(kx_TranslationXForm(zero, &x), 1);
    EXPECT_EQ(kx_TranslationXForm(shift, &x), 0);
    EXPECT_EQ(x.kind, KX_XFORM_TRANSLATION);

    const double z[3] = {0, 0, 1};
    for (double turns : {1.0, -2.0, 0.0}) {
        EXPECT_EQ(kx_RotationXForm(zero, z, turns * 2 * M_PI, &x), 1);
        EXPECT_EQ(x.identity, 1) << turns;
    }
    kx_RotationXForm(zero, z, M_PI / 2, &x);
    EXPECT_EQ(x.identity, 0);
    EXPECT_EQ(kx_RotationXForm(zero, zero, 1.0, &x), 0); // no axis
}

// The example hull turned a quarter about z and back is the same model:
// every object evaluates as before to 1e-12.
TEST_F(Transforms, QuarterTurnAndBackKeepsEveryTable) {
    kx_MODEL m = loadExample("workboat.vz2");
    ASSERT_NE(m, nullptr);
    const auto before = evaluate(m);
    const double centre[3] = {1, 2, 0}, z[3] = {0, 0, 1};
    s_XForm there, back;
    kx_RotationXForm(centre, z, M_PI / 2, &there);
    kx_RotationXForm(centre, z, -M_PI / 2, &back);
    ASSERT_EQ(kx_TransformModel(&there, m), 1);
    kx_InvalidateAllObjects(m);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, "s1p1"), p));
    EXPECT_NEAR(p[0], 1 - (1.44 - 2), 1e-12); // (4, 1.44) about (1, 2)
    EXPECT_NEAR(p[1], 2 + 3, 1e-12);
    ASSERT_EQ(kx_TransformModel(&back, m), 1);
    kx_InvalidateAllObjects(m);
    // Objects solved by iteration to a tolerance of their own (a curve
    // fitted to contour points within 1e-3, a geodesic within 1e-6) land
    // on their answer again within 1e-8; everything else within 1e-12.
    for (const auto &[name, want] : before) {
        SCOPED_TRACE(name);
        kx_OBJ o = kx_GetObjectFromName(m, name.c_str());
        ASSERT_NE(o, nullptr);
        const int type = kx_GetObjectType(o);
        const double tol = type == KX_TYPE_CONTOURCURV || type == KX_TYPE_GEOSNAKE ? 1e-8 : 1e-12;
        const kxtest::Evaluated got = valuesOf(o);
        EXPECT_EQ(got.ok, want.ok);
        ASSERT_EQ(got.v.size(), want.v.size());
        for (size_t i = 0; i < got.v.size(); ++i) EXPECT_NEAR(got.v[i], want.v[i], tol * (1 + std::fabs(want.v[i]))) << i;
    }
}

// Scaling the hull by (1, -1, 1) gives the surface the kernel's MirrSurf
// makes of it in the centre plane.
TEST_F(Transforms, MirrorOfLoftedHullIsItsMirrSurf) {
    kx_MODEL original = loadExample("workboat.vz2");
    kx_MODEL mirrored = loadExample("workboat.vz2");
    ASSERT_TRUE(original && mirrored);
    const double f[3] = {1, -1, 1};
    s_XForm x;
    kx_ScalingXForm(f, &x);
    ASSERT_EQ(x.u.scaling.sizeScale, 1.0);
    ASSERT_EQ(kx_TransformModel(&x, mirrored), 1);
    kx_InvalidateAllObjects(mirrored);
    const auto want = valuesOf(kx_GetObjectFromName(original, "hullP"));
    const auto got = valuesOf(kx_GetObjectFromName(mirrored, "hull"));
    ASSERT_TRUE(want.ok && got.ok);
    ASSERT_EQ(got.v.size(), want.v.size());
    ASSERT_GT(got.v.size(), 100u);
    for (size_t i = 0; i < got.v.size(); ++i) EXPECT_NEAR(got.v[i], want.v[i], 1e-12) << i;
    // The stored box is mirrored with it.
    BBox box;
    kx_GetModelBBox(mirrored, 0, &box);
    EXPECT_NEAR(box.min[1], -2.509, 1e-12);
    EXPECT_NEAR(box.max[1], 2.509, 1e-12);
}

TEST_F(Transforms, VariablesScaleByTheirLengthDimension) {
    kx_MODEL m = kxtest::readText(R"(Vesmar 1.34 
Units: m kg
BeginModel;
Variable len / 1.5 L ( 1, 40 ) ;
Variable area / 3 L^2 ;
Variable vol / 5 L^3 ;
Variable ratio / 0.25 ( 0, 1 ) ;
Variable inverse / 4 L^-1 ;
EndModel;
)");
    ASSERT_NE(m, nullptr);
    const double two[3] = {2, 2, 2}, mixed[3] = {2, 2, 3};
    s_XForm x;
    kx_ScalingXForm(mixed, &x);
    EXPECT_EQ(kx_TransformModel(&x, m), 0); // Variables scale only uniformly
    kx_ScalingXForm(two, &x);
    ASSERT_EQ(kx_TransformModel(&x, m), 1);
    const struct {
        const char *name;
        double value, lo, hi;
    } cases[] = {{"len", 3, 2, 80},         {"area", 12, -DBL_MAX, DBL_MAX}, {"vol", 40, -DBL_MAX, DBL_MAX},
                 {"ratio", 0.25, 0, 1}, {"inverse", 2, -DBL_MAX, DBL_MAX}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ o = kx_GetObjectFromName(m, c.name);
        double v[3];
        for (int i = 0; i < 3; ++i) ASSERT_EQ(kx_GetObjectReal(o, i, &v[i]), 0);
        EXPECT_DOUBLE_EQ(v[0], c.value);
        EXPECT_EQ(v[1], c.lo);
        EXPECT_EQ(v[2], c.hi);
    }
}

// Single types under single transforms: the rule's outcome and the
// numbers it leaves.
TEST_F(Transforms, RulesOfSingleTypes) {
    kx_MODEL m = kxtest::readText(R"(Vesmar 1.34 
BeginModel;
AbsPoint a 1 1 / 1 2 3 ;
AbsPoint tiny 1 1 / 1e-13 5 0 ;
RelPoint r 1 1 / a 1 0 0 ;
FrameAbsPt fa 1 1 / a 1 1 1 ;
XPlane xp 1 1 / 4 ;
ZPlane zp 1 1 / 2 ;
EndModel;
)");
    ASSERT_NE(m, nullptr);
    auto reals = [&](const char *name, int n) {
        std::vector<double> v(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) kx_GetObjectReal(kx_GetObjectFromName(m, name), i, &v[size_t(i)]);
        return v;
    };
    auto apply = [&](const s_XForm &x, const char *name) { return kx_TransformObject(&x, kx_GetObjectFromName(m, name)); };
    s_XForm shift, turn, scale;
    const double d[3] = {-1e-13, 1, 1}, zero[3] = {0, 0, 0}, z[3] = {0, 0, 1}, f[3] = {1, 2, 3};
    kx_TranslationXForm(d, &shift);
    kx_RotationXForm(zero, z, M_PI / 2, &turn);
    kx_ScalingXForm(f, &scale);

    EXPECT_EQ(apply(shift, "r"), 0); // a translated RelPoint follows its base point
    EXPECT_EQ(reals("r", 3), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(apply(shift, "tiny"), 1);
    EXPECT_EQ(reals("tiny", 3), (std::vector<double>{0, 6, 1})); // below 1e-12: exactly 0
    EXPECT_EQ(apply(turn, "r"), 1);
    const auto r = reals("r", 3);
    EXPECT_NEAR(r[0], 0, 1e-15);
    EXPECT_NEAR(r[1], 1, 1e-15);
    // A point on a frame other than the world's is not translated or rotated.
    EXPECT_EQ(apply(shift, "fa"), 0);
    EXPECT_EQ(apply(turn, "fa"), 0);
    EXPECT_EQ(apply(scale, "fa"), 1);
    EXPECT_EQ(reals("fa", 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(apply(scale, "xp"), 1);
    EXPECT_EQ(apply(shift, "zp"), 1);
    EXPECT_EQ(apply(turn, "xp"), 0);
    EXPECT_EQ(reals("xp", 1)[0], 4.0);
    EXPECT_EQ(reals("zp", 1)[0], 3.0);
    // An identity changes nothing through the list applier.
    s_XForm none;
    kx_RotationXForm(zero, z, 4 * M_PI, &none);
    kx_OBJ a = kx_GetObjectFromName(m, "a");
    SDAH list{1, &a};
    EXPECT_EQ(kx_TransformObjects(&none, &list), 0);
    EXPECT_EQ(kx_TransformObjects(&shift, &list), 1);
}

// Objects given in a frame's coordinates are placed where the frame puts
// those coordinates: origin + F^T p, scaled along the world axes first.
TEST_F(Transforms, FramePlacesObjects) {
    kx_OBJ o = kxtest::point(model, "o", 10, 0, 0);
    kx_OBJ px = kxtest::point(model, "px", 10, 1, 0);
    kx_OBJ pxy = kxtest::point(model, "pxy", 9, 1, 0);
    kx_OBJ frame = kxtest::build(model, "F", "Frame3", {o, px, pxy});
    ASSERT_NE(frame, nullptr);
    double origin[3], F[9];
    ASSERT_TRUE(kx_EvalFrame(frame, origin, F));
    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3);
    kx_OBJ q = kxtest::build(model, "q", "RelPoint", {p, 1.0, 0.0, 0.0});
    kx_OBJ objs[2] = {p, q};
    SDAH list{2, objs};
    const double f[3] = {2, 2, 2};
    ASSERT_EQ(kx_FrameXformObjects(&list, f, frame), 1);
    kx_InvalidateAllObjects(model);
    double got[3], want[3], local[3] = {2, 4, 6};
    kx_FrameToWorld(local, F, origin, want);
    ASSERT_TRUE(kx_EvalPoint(p, got));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12);
    // The offset of the relative point turns with the frame and scales.
    double qq[3], off[3], unit[3] = {2, 0, 0};
    ASSERT_TRUE(kx_EvalPoint(q, qq));
    kx_FrameToWorld(unit, F, nullptr, off);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(qq[i] - got[i], off[i], 1e-12);
    // The world frame and unit factors leave everything as it was.
    const double ones[3] = {1, 1, 1};
    EXPECT_EQ(kx_FrameXformObjects(&list, ones, kx_DEFAULTOBJECT), 0);
}

// A factor of 0 flattens its axis and scales the others, whichever road
// the factors take: placed in a frame or applied to a list.
TEST_F(Transforms, ZeroFactorFlattensOnBothRoads) {
    kx_OBJ o = kxtest::point(model, "o", 10, 0, 0);
    kx_OBJ px = kxtest::point(model, "px", 10, 1, 0);
    kx_OBJ pxy = kxtest::point(model, "pxy", 9, 1, 0);
    kx_OBJ frame = kxtest::build(model, "F", "Frame3", {o, px, pxy});
    ASSERT_NE(frame, nullptr);
    const double factors[3] = {2, 2, 0};
    s_XForm x;
    EXPECT_EQ(kx_ScalingXForm(factors, &x), 0); // no size scale, yet not the identity
    EXPECT_EQ(x.identity, 0);
    kx_OBJ listed = kxtest::point(model, "a", 3, 2, 5);
    SDAH one{1, &listed};
    ASSERT_EQ(kx_TransformObjects(&x, &one), 1);
    double got[3];
    ASSERT_TRUE(kx_EvalPoint(listed, got));
    EXPECT_EQ(got[0], 6.0);
    EXPECT_EQ(got[1], 4.0);
    EXPECT_EQ(got[2], 0.0);
    // Placed in the world frame: the same point. Placed in F: the frame's
    // coordinates (3, 2, 5) turned into the world, flattened, then moved
    // to F's origin.
    double origin[3], F[9];
    ASSERT_TRUE(kx_EvalFrame(frame, origin, F));
    const double local[3] = {3, 2, 5};
    double turned[3];
    kx_FrameToWorld(local, F, nullptr, turned);
    const struct {
        kx_OBJ frame;
        double want[3];
    } cases[] = {{kx_DEFAULTOBJECT, {6, 4, 0}},
                 {frame, {origin[0] + 2 * turned[0], origin[1] + 2 * turned[1], origin[2]}}};
    int k = 0;
    for (const auto &c : cases) {
        kx_OBJ p = kxtest::point(model, ("q" + std::to_string(k++)).c_str(), 3, 2, 5);
        SDAH list{1, &p};
        ASSERT_EQ(kx_FrameXformObjects(&list, factors, c.frame), 1) << k;
        kx_InvalidateAllObjects(model);
        ASSERT_TRUE(kx_EvalPoint(p, got));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << k << " " << i;
    }
    // A frame that cannot be evaluated places nothing.
    kx_OBJ line = kxtest::build(model, "FL", "Frame3", {o, px, kxtest::point(model, "p2x", 10, 2, 0)});
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(kx_EvalFrame(line, origin, F), 0) << "the fixture needs a frame in error";
    kx_OBJ p = kxtest::point(model, "r", 3, 2, 5);
    SDAH list{1, &p};
    EXPECT_EQ(kx_FrameXformObjects(&list, factors, line), 0);
    kx_InvalidateAllObjects(model);
    ASSERT_TRUE(kx_EvalPoint(p, got));
    EXPECT_EQ(got[0], 3.0);
    EXPECT_EQ(got[2], 5.0);
}

} // namespace

namespace {

// Where every point-like object of a model of several point types lands
// after a transform of the whole model: where the transform takes its old
// position, for each type whose rule covers that kind of transform (an
// XYZBead keeps its coordinate under a rotation, and a point given in the
// axes of a point frame keeps its offset, so those two follow other rules).
TEST_F(Transforms, PointTypesLandWhereTheTransformTakesThem) {
    const char *text = R"(Vesmar 1.34 
BeginModel;
AbsPoint a 1 1 / 1 2 3 ;
AbsPoint b 1 1 / 11 6 3 ;
RelPoint r 1 1 / a 1 1 0 ;
Line ln 1 1 10x1 / * a b ;
XYZBead xb 1 1 / 1 ln * * 6 ;
ArcLenBead al 1 1 / ln 2 ;
PolarRelPt pr 1 1 / a 30 45 2 ;
FrameAbsPt fa 1 1 / a 1 2 3 ;
EndModel;
)";
    const double f[3] = {2, 3, 4}, d[3] = {1, -2, 3}, c[3] = {1, 1, 0}, z[3] = {0, 0, 1};
    s_XForm scale, shift, turn;
    kx_ScalingXForm(f, &scale);
    kx_TranslationXForm(d, &shift);
    kx_RotationXForm(c, z, M_PI / 2, &turn);
    const struct {
        const char *what;
        const s_XForm *x;
        std::vector<const char *> names;
    } cases[] = {
        {"scaling (2, 3, 4)", &scale, {"a", "b", "r", "xb", "al", "pr", "fa"}},
        {"translation", &shift, {"a", "b", "r", "xb", "al", "pr", "fa"}},
        {"quarter turn about z", &turn, {"a", "b", "r", "al", "pr"}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.what);
        kx_MODEL m = kxtest::readText(text);
        ASSERT_NE(m, nullptr);
        std::map<std::string, std::array<double, 3>> before;
        for (const char *n : cs.names) ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, n), before[n].data())) << n;
        ASSERT_EQ(kx_TransformModel(cs.x, m), 1);
        kx_InvalidateAllObjects(m);
        for (const char *n : cs.names) {
            SCOPED_TRACE(n);
            double want[3], got[3];
            const auto &p = before[n];
            if (cs.x == &scale)
                for (int i = 0; i < 3; ++i) want[i] = f[i] * p[i];
            else if (cs.x == &shift)
                for (int i = 0; i < 3; ++i) want[i] = p[i] + d[i];
            else
                kx_TransformPt(p.data(), turn.u.rotation.M, c, want);
            ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, n), got));
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
        }
    }
}

// Beads placed by arc length on a bending curve (the quadratic from
// (0, 0, 0) to (2, 0, 0) pulled towards (1, 1, 0), which a scaling maps onto
// the scaled quadratic at the same parameters) stay at their parameter
// under an uneven scaling: each lands where the scaling takes it. The lengths
// run from the curve's start, forwards and backwards from a bead.
TEST_F(Transforms, ArcLengthBeadsFollowAnUnevenlyScaledCurve) {
    kx_OBJ A = kxtest::point(model, "A", 0, 0, 0), B = kxtest::point(model, "B", 1, 1, 0),
           C = kxtest::point(model, "C", 2, 0, 0);
    kx_OBJ bc = kxtest::build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, A, B, C}, {8, 1, 2}, {3});
    ASSERT_NE(bc, nullptr);
    kx_OBJ from = kxtest::build(model, "E", "AbsBead", {bc, 0.2});
    std::vector<kx_OBJ> beads = {kxtest::build(model, "L1", "ArcLenBead", {bc, 1.5}),
                                 kxtest::build(model, "L2", "ArcLenBead", {from, 0.8}),
                                 kxtest::build(model, "L3", "ArcLenBead", {from, -0.25})};
    std::vector<std::array<double, 3>> before(beads.size());
    for (size_t i = 0; i < beads.size(); ++i) {
        ASSERT_NE(beads[i], nullptr);
        ASSERT_TRUE(kx_EvalPoint(beads[i], before[i].data())) << i;
    }
    std::vector<kx_OBJ> objs = {A, B, C, from};
    objs.insert(objs.end(), beads.begin(), beads.end());
    SDAH list{int(objs.size()), objs.data()};
    const double f[3] = {1, 3, 0.5};
    s_XForm x;
    kx_ScalingXForm(f, &x);
    ASSERT_EQ(kx_TransformObjects(&x, &list), 1);
    kx_InvalidateAllObjects(model);
    for (size_t i = 0; i < beads.size(); ++i) {
        double got[3];
        ASSERT_TRUE(kx_EvalPoint(beads[i], got)) << i;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], f[c] * before[i][c], 1e-6) << i << " " << c;
    }
}

// Objects that place literal triples through scales of their own (x, y, z
// times 2, 1, 3), in the world frame or in a turned frame: a shift, a turn
// about a point off the origin and an uneven scaling in the frame take every
// placed point where the transform takes it. A twisted bilinear patch
// (LtNURBSurf) and a two-facet LtTriMesh, its nodes read back.
TEST_F(Transforms, TriplesPlacedWithScalesOfTheirOwnLandWhereTheTransformTakesThem) {
    kx_OBJ o = kxtest::point(model, "o", 1, 2, 0);
    const double c = std::cos(0.5), s = std::sin(0.5);
    kx_OBJ turned = kxtest::build(model, "F", "Frame3",
                                  {o, kxtest::point(model, "px", 1 + c, 2 + s, 0), kxtest::point(model, "pxy", 1 - s, 2 + c, 0)});
    ASSERT_NE(turned, nullptr);
    const std::vector<double> ctrl = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    auto makeSurf = [&](const char *name, kx_OBJ frame) {
        std::vector<kxtest::Arg> args = {frame, 2.0, 1.0, 3.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0};
        for (double x : ctrl) args.emplace_back(x);
        return kxtest::build(model, name, "LtNURBSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4, 4, 4});
    };
    auto makeMesh = [&](const char *name, kx_OBJ frame) {
        return kxtest::build(model, name, "LtTriMesh",
                             {frame, 2.0, 1.0, 3.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.5, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0},
                             {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    };
    // The placed points: a surface on a grid, a mesh's nodes.
    auto placed = [](kx_OBJ obj) {
        std::vector<double> out;
        if (kx_GetObjectClass(obj) == KX_CLASS_SURFACE) return kxtest::surfaceGrid(obj, {0, 0.3, 1}, {0, 0.6, 1});
        if (!kx_ForceValidTable(obj)) return out;
        const TriMeshData *m = kx_GetTriMeshDataXYZ(obj);
        for (int i = 1; m && i <= m->nnodes; ++i)
            for (int k = 0; k < 3; ++k) out.push_back(kx::A2(&m->xyz, i, k));
        return out;
    };
    const double d[3] = {1, -2, 0.5}, centre[3] = {1, 1, 0}, z[3] = {0, 0, 1}, f[3] = {1.5, 0.5, 2};
    s_XForm shift, turn, scale;
    kx_TranslationXForm(d, &shift);
    kx_RotationXForm(centre, z, 0.7, &turn);
    kx_ScalingXForm(f, &scale);
    const double origin[3] = {1, 2, 0};
    const struct {
        const char *what;
        const s_XForm *x;
        kx_OBJ frame;
    } cases[] = {{"shift", &shift, kx_DEFAULTOBJECT},
                 {"turn", &turn, kx_DEFAULTOBJECT},
                 {"uneven scaling in the world", &scale, kx_DEFAULTOBJECT},
                 {"uneven scaling in a turned frame", &scale, turned}};
    int k = 0;
    for (const auto &cs : cases) {
        for (bool surface : {true, false}) {
            SCOPED_TRACE(testing::Message() << cs.what << (surface ? " LtNURBSurf" : " LtTriMesh"));
            const std::string name = "T" + std::to_string(k++);
            kx_OBJ obj = surface ? makeSurf(name.c_str(), cs.frame) : makeMesh(name.c_str(), cs.frame);
            ASSERT_NE(obj, nullptr);
            const std::vector<double> before = placed(obj);
            ASSERT_FALSE(before.empty());
            ASSERT_EQ(kx_TransformObject(cs.x, obj), 1);
            kx_InvalidateAllObjects(model);
            const std::vector<double> after = placed(obj);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); i += 3) {
                double want[3] = {before[i], before[i + 1], before[i + 2]};
                if (cs.x == &shift)
                    for (int j = 0; j < 3; ++j) want[j] += d[j];
                else if (cs.x == &turn)
                    kx_TransformPt(want, turn.u.rotation.M, centre, want);
                else if (cs.frame == kx_DEFAULTOBJECT)
                    for (int j = 0; j < 3; ++j) want[j] *= f[j];
                else
                    for (int j = 0; j < 3; ++j) want[j] = origin[j] + f[j] * (want[j] - origin[j]);
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(after[i + size_t(j)], want[j], 1e-12) << i / 3 << " " << j;
            }
        }
    }
}

// A point reflection (an even scaling by -2) of a RadiusArc with its three
// points: the arc, whichever of its kinds and whichever the sign of its
// radius, is the reflection of what it was. The sign of the radius picks a
// side of the chord that its points give, and they are reflected with it.
TEST_F(Transforms, RadiusArcsAreReflectedThroughAPoint) {
    const double f[3] = {-2, -2, -2};
    s_XForm x;
    kx_ScalingXForm(f, &x);
    for (int kind : {1, 2, 3})
        for (double r : {1.5, -1.5}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " radius " << r);
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            kx_OBJ p[3] = {kxtest::point(m, "A", 0, 0, 0), kxtest::point(m, "B", 1, 0.5, 0.2),
                           kxtest::point(m, "C", 2, 0, 0)};
            kx_OBJ arc = kxtest::build(m, "RA", "RadiusArc", {kx_DEFAULTOBJECT, r, p[0], p[1], p[2]}, {8, 1, kind});
            ASSERT_NE(arc, nullptr);
            double t[5] = {0, 0.25, 0.5, 0.75, 1}, before[15], after[15];
            ASSERT_EQ(kx_EvalCurve(arc, t, 5, 0, 0, before), 1) << kx_GetObjectError(arc);
            ASSERT_EQ(kx_TransformModel(&x, m), 1);
            kx_InvalidateAllObjects(m);
            ASSERT_EQ(kx_EvalCurve(arc, t, 5, 0, 0, after), 1) << kx_GetObjectError(arc);
            for (int i = 0; i < 15; ++i) EXPECT_NEAR(after[i], -2 * before[i], 1e-12) << i;
        }
}

// Tolerance exponents and radii scale with the size; a geodesic's real
// divides by it; none of them moves under a translation.
TEST_F(Transforms, SizeScaledReals) {
    kx_MODEL m = kxtest::readText(R"(Vesmar 1.34 
BeginModel;
AbsPoint c1 1 1 / 0 0 0 ;
AbsPoint c2 1 1 / 1 2 0 ;
AbsPoint c3 1 1 / 3 -1 1 ;
AbsPoint c4 1 1 / 4 1 2 ;
BCurve Cub 1 1 16x1 / * 3
    { c1 c2 c3 c4 } ;
BFitCurve F 1 1 16x1 / * 3 6 -6 Cub ;
EndModel;
)");
    ASSERT_NE(m, nullptr);
    kx_OBJ fit = kx_GetObjectFromName(m, "F");
    ASSERT_NE(fit, nullptr);
    s_XForm x;
    const double hundred[3] = {100, 100, 100}, mixed[3] = {1, 10, 100}, d[3] = {1, 1, 1};
    kx_ScalingXForm(hundred, &x);
    EXPECT_EQ(kx_TransformObject(&x, fit), 1);
    double v = 0;
    kx_GetObjectReal(fit, 0, &v);
    EXPECT_NEAR(v, -4, 1e-12);
    kx_ScalingXForm(mixed, &x); // size scale cbrt(1000) = 10
    EXPECT_EQ(kx_TransformObject(&x, fit), 1);
    kx_GetObjectReal(fit, 0, &v);
    EXPECT_NEAR(v, -3, 1e-12);
    kx_TranslationXForm(d, &x);
    EXPECT_EQ(kx_TransformObject(&x, fit), 0);
}

} // namespace

// A model scaled as a whole scales its tolerance and every object's own
// (a length an outside file's reader gave it): by the size scale, whatever
// its sign; a turn leaves them.
TEST_F(Transforms, ScalingAModelScalesEveryObjectsOwnTolerance) {
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(model, "b", 4, 5, 6);
    ASSERT_EQ(kx_SetObjectTolerance(a, 0.002), 0);
    kx_SetModelTolerance(model, 0, 1e-4);
    const double grow[3] = {-1000, -1000, -1000};
    s_XForm x{};
    kx_ScalingXForm(grow, &x);
    ASSERT_EQ(kx_TransformModel(&x, model), 1);
    EXPECT_NEAR(kx_GetObjectTolerance(a), 2.0, 1e-12);
    EXPECT_NEAR(kx_GetObjectTolerance(b), 0.1, 1e-12) << "the model's own";
    s_XForm turn{};
    const double centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    kx_RotationXForm(centre, axis, 0.5, &turn);
    kx_TransformModel(&turn, model);
    EXPECT_NEAR(kx_GetObjectTolerance(a), 2.0, 1e-12);
}
