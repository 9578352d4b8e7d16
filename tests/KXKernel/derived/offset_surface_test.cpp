// Offset surfaces: a sphere offset is the sphere of radius R + d and a
// cylinder's the cylinder of radius r + d (to rounding, with blended corner
// offsets too), a plane moves parallel to itself, corner offsets blend
// bilinearly, the orientation picks the side, a collapsed edge offsets
// cleanly and a base without an exact form is left at the offset distance;
// errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "derived/surface_derived_fixture.h"
#include "support/model_text_support.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/undo.h"
#include "support/child_process.h"
#include "support/table_states.h"
#include "support/temp_folder.h"

namespace {

using dtest::V3;
using kxtest::build;
using sdtest::Grid;
using sdtest::gridWith;

class OffsetSurfTest : public sdtest::SurfaceDerivedTest {
protected:
    kx_OBJ offset(kx_OBJ base, std::vector<double> d) {
        std::vector<kxtest::Arg> args = {base};
        for (double x : d)
            args.emplace_back(x);
        return surface("OffsetSurf", args, {}, {int32_t(d.size())});
    }
    // The side of the base's normal at the middle: +1 when it points along
    // `outward`, else -1.
    double side(kx_OBJ s, V3 outward) {
        double P[3], N[3];
        const double uv[2] = {0.5, 0.5};
        EXPECT_EQ(kx_SurfaceNormal(s, uv, P, N), 0);
        return N[0] * outward.x + N[1] * outward.y + N[2] * outward.z > 0 ? 1 : -1;
    }
};

TEST_F(OffsetSurfTest, SphereOffsetIsTheSphereOfRadiusRPlusD) {
    const double R = 2, d = 0.5;
    kx_OBJ base = sb->sphereOctant(R, 16);
    kx_OBJ o = offset(base, {d});
    const double sgn = side(base, {1, 1, 1});
    const auto us = dtest::uniform(10), vs = dtest::uniform(10);
    const Grid g = gridWith(kx_EvalOffsetSurf, o, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(o);
    for (const V3 &p : g.p)
        EXPECT_NEAR(dtest::norm(p), R + sgn * d, 1e-12);
    // Reversing the orientation takes the other side.
    kx_SetObjectOrient(base, 1);
    const Grid h = gridWith(kx_EvalOffsetSurf, o, us, vs);
    ASSERT_TRUE(h.ok);
    for (const V3 &p : h.p)
        EXPECT_NEAR(dtest::norm(p), R - sgn * d, 1e-12);
}

TEST_F(OffsetSurfTest, CylinderOffsetByBlendedCornersStaysOnItsRadius) {
    // The quarter cylinder of radius r: u runs round the arc, v up the
    // axis (z = h v). Every point moves radially by its blended offset, also
    // a little beyond the parameter square.
    const double r = 1.5, h = 2.0, d[4] = {0.1, 0.3, 0.5, 0.2};
    kx_OBJ base = sb->cylinderQuarter(r, h, 8);
    kx_OBJ o = offset(base, {d[0], d[1], d[2], d[3]});
    const double sgn = side(base, {1, 1, 0});
    const auto us = dtest::uniform(12, -0.05, 1.05), vs = dtest::uniform(9, -0.1, 1.1);
    const Grid g = gridWith(kx_EvalOffsetSurf, o, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(o);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double u = us[i], v = vs[j];
            const double dist = (1 - v) * ((1 - u) * d[0] + u * d[1]) + v * ((1 - u) * d[3] + u * d[2]);
            const V3 p = g.at(i, j);
            EXPECT_NEAR(std::hypot(p.x, p.y), r + sgn * dist, 1e-12) << u << " " << v;
            EXPECT_NEAR(p.z, h * v, 1e-12) << u << " " << v;
        }
}

TEST_F(OffsetSurfTest, PlaneMovesParallelAndCornerOffsetsBlend) {
    kx_OBJ base = sb->plane(0, 0, 2, 1, 0);
    const double sgn = side(base, {0, 0, 1});
    const auto us = dtest::uniform(7, -0.2, 1.2), vs = dtest::uniform(5, -0.1, 1.1);
    const Grid flat = gridWith(kx_EvalOffsetSurf, offset(base, {0.3}), us, vs);
    const Grid zero = gridWith(kx_EvalOffsetSurf, offset(base, {0.0}), us, vs);
    const Grid ramp = gridWith(kx_EvalOffsetSurf, offset(base, {0, 1, 1, 0}), us, vs);
    ASSERT_TRUE(flat.ok && zero.ok && ramp.ok);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 p{2 * us[i], vs[j], 0};
            dtest::expectNear(zero.at(i, j), p, 1e-12);
            dtest::expectNear(flat.at(i, j), p + V3{0, 0, 0.3 * sgn}, 1e-12);
            dtest::expectNear(ramp.at(i, j), p + V3{0, 0, us[i] * sgn}, 1e-12);
        }
    EXPECT_EQ(kx_OffsetSurfIsUniform(offset(base, {0.3})), 1);
    EXPECT_EQ(kx_OffsetSurfIsUniform(offset(base, {0.3, 0.3, 0.3, 0.3})), 1);
    EXPECT_EQ(kx_OffsetSurfIsUniform(offset(base, {0, 1, 1, 0})), 0);
}

TEST_F(OffsetSurfTest, ConeApexOffsetsCleanly) {
    // A cone of half-angle 45 degrees: the line from the apex turned about z.
    kx_OBJ cone = surface(
        "RevSurf", {kx_DEFAULTOBJECT, line({0, 0, 0}, {1, 0, 1}), line({0, 0, 0}, {0, 0, 1}), 0.0, 90.0});
    const double d = 0.2;
    kx_OBJ o = offset(cone, {d});
    const auto us = dtest::uniform(8), vs = dtest::uniform(8);
    const Grid g = gridWith(kx_EvalOffsetSurf, o, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(o);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 p = g.at(i, j);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            // In the half-plane of the generator at v (signed radius r, which
            // may cross the axis near the apex) the distance from the cone
            // r = z is |r - z| / sqrt(2).
            const double a = 0.5 * M_PI * vs[j], r = p.x * std::cos(a) + p.y * std::sin(a);
            // The normal is the one of the base as the dispatcher gives
            // it, whose tangents round the axis are tabulated to about 1e-5.
            EXPECT_NEAR(-p.x * std::sin(a) + p.y * std::cos(a), 0, 2e-6);
            EXPECT_NEAR(std::fabs(r - p.z) / std::sqrt(2.0), d, 2e-3) << us[i] << " " << vs[j];
            // Away from the apex the point lies at the offset distance from
            // the base (which has no exact form): its foot on the base is
            // where the normal leaves it.
            if (us[i] < 0.3) continue;
            const double P[3] = {p.x, p.y, p.z};
            double uv[2] = {us[i], vs[j]}, S[3];
            ASSERT_EQ(kx_PrjPtOnSf(cone, P, 1e-13, uv), 0);
            ASSERT_EQ(kx_SurfacePt(cone, uv, S), 1);
            EXPECT_NEAR(std::sqrt((P[0] - S[0]) * (P[0] - S[0]) + (P[1] - S[1]) * (P[1] - S[1]) +
                                  (P[2] - S[2]) * (P[2] - S[2])),
                        d, 1e-9)
                << us[i] << " " << vs[j];
        }
}

// Four different corner offsets on a doubly curved base, one of them a
// variable of length units: each point moves radially from its own base
// point by the blended distance, on a grid of a few points (held on the
// stack) and on a larger one alike.
TEST_F(OffsetSurfTest, SphereCornerOffsetsMoveEachPointRadially) {
    const double R = 2, d[4] = {0.1, -0.2, 0.3, 0.05};
    kx_OBJ base = sb->sphereOctant(R, 16);
    // The second corner from a variable of length units.
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ var = build(model, "d2", "Variable", {d[1], -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(var, len), 0);
    kx_OBJ o = surface("OffsetSurf", {base, d[0], var, d[2], d[3]}, {}, {4});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(kx_OffsetSurfIsUniform(o), 0);
    const double sgn = side(base, {1, 1, 1});
    for (auto [nu, nv] : {std::pair{3, 4}, std::pair{9, 7}}) {
        const auto us = dtest::uniform(nu, 0.05, 0.95), vs = dtest::uniform(nv, 0.1, 0.9);
        const Grid g = gridWith(kx_EvalOffsetSurf, o, us, vs);
        const Grid b = sdtest::dispatched(base, us, vs);
        ASSERT_TRUE(g.ok && b.ok) << kx_GetObjectError(o);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j) {
                const double u = us[i], v = vs[j];
                const double dist = (1 - v) * ((1 - u) * d[0] + u * d[1]) + v * ((1 - u) * d[3] + u * d[2]);
                dtest::expectNear(g.at(i, j), (1 + sgn * dist / R) * b.at(i, j), 1e-12);
            }
    }
}

// A base picked from an object list offsets to the side its own
// orientation gives, as the base named directly does: the quarter cylinder
// of radius 2 turned inwards, offset by 0.5, is the cylinder of radius 1.5
// (the pick's own orientation took it to 2.5), in metres and millimetres.
TEST_F(OffsetSurfTest, BasePickedFromAListKeepsItsOrientation) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        kx_OBJ cyl = sb->cylinderQuarter(2 * s, 4 * s, 8);
        const double out = side(cyl, {1, 1, 0});
        kx_SetObjectOrient(cyl, 1);
        kx_InvalidateObjectAndDependencies(cyl);
        kx_OBJ list = build(model, nm("OL").c_str(), "ObjectList", {cyl}, {}, {1});
        kx_OBJ pick = build(model, nm("Pick").c_str(), "LSObject", {list, 1.0});
        for (kx_OBJ base : {cyl, pick}) {
            kx_OBJ o = offset(base, {0.5 * s});
            ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
            const auto us = dtest::uniform(4);
            const Grid g = gridWith(kx_EvalOffsetSurf, o, us, us);
            ASSERT_TRUE(g.ok);
            for (const V3 &p : g.p)
                EXPECT_NEAR(std::hypot(p.x, p.y), (2 - out * 0.5) * s, 1e-9 * s)
                    << (base == pick ? "picked" : "");
        }
    }
}

TEST_F(OffsetSurfTest, ErrorCodes) {
    kx_OBJ base = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ brokenArc =
        build(model, "BA", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(1, 0, 0), pt(2, 0, 0)}, {8, 1, 2});
    kx_OBJ badSurf = surface("RuledSurf", {kx_DEFAULTOBJECT, brokenArc, line({0, 1, 0}, {1, 1, 0})});
    s_UnitDimensions area{};
    kx_MakeUnitDimension(KXUD_L, 2, &area);
    kx_OBJ a = build(model, "area", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(a, area), 0);
    kx_OBJ trim = surface("TrimSurf", {}, {0, 0});
    struct Case {
        const char *what;
        kx_OBJ o;
        int code;
    } cases[] = {
        {"two offsets", offset(base, {1, 2}), 147},
        {"five offsets", offset(base, {1, 2, 3, 4, 5}), 147},
        {"base in error", offset(badSurf, {1}), 192},
        {"offset of area units", surface("OffsetSurf", {base, a}, {}, {1}), 324},
        {"offset of a trimmed surface", offset(trim, {1}), 233},
        {"offset of a trimmed surface picked from a list",
         offset(build(model, "TP", "LSObject", {build(model, "TL", "ObjectList", {trim}, {}, {1}), 1.0}),
                {1}),
         233},
        {"no normal anywhere",
         offset(
             surface("RuledSurf", {kx_DEFAULTOBJECT, line({0, 0, 0}, {1, 0, 0}), line({0, 0, 0}, {1, 0, 0})}),
             {0.5}),
         356},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        EXPECT_EQ(dtest::tableError(c.o), c.code);
    }
}

} // namespace

namespace {

// A chain of 50 offsets of 0.01, each the offset of the one before, opened
// from a model file: the last is the cylinder of radius 1 grown to 1.5
// (an offset of an offset of a cylinder is the cylinder grown by both), at
// and between the tables' nodes, through the tables and by the evaluator,
// in metres and in millimetres.
TEST_F(OffsetSurfTest, FiftyOffsetsOfACylinderReadFromAModelFileGrowItByTheirSum) {
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_OBJ prev = sb->cylinderQuarter(1 * scale, 3 * scale, 8);
        for (int k = 1; k <= 50; ++k)
            prev = offset(prev, {0.01 * scale});
        const std::string top = kx_GetObjectName(prev);
        kx_SetObjectFormatted(prev, 1);
        kx_MODEL m = kxtest::readText(kxtest::writeText(model));
        ASSERT_NE(m, nullptr);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        kx_OBJ last = kx_GetObjectFromName(m, top.c_str());
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(kx_GetObjectError(last), 0);
        for (double u : {0.0, 0.0625, 0.3, 0.5, 0.77, 1.0})
            for (double v : {0.0, 0.3, 1.0}) {
                SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
                const double uv[2] = {u, v};
                double P[3];
                ASSERT_EQ(kx_SurfacePt(last, uv, P), 1);
                EXPECT_NEAR(std::hypot(P[0], P[1]) / scale, 1.5, 5e-5);
                const Grid g = gridWith(kx_EvalOffsetSurf, last, {u}, {v});
                ASSERT_TRUE(g.ok);
                EXPECT_NEAR(std::hypot(g.at(0, 0).x, g.at(0, 0).y) / scale, 1.5, 5e-5);
            }
        kx_DestroyModel(m);
    }
}

} // namespace

namespace {

// An offset of a surface read from IGES (its point table owed), the base
// deleted and brought back by undo, with room in the table budget or not
// when deleted and again when brought back: the offset and its base answer
// as the same offset of the base's twin, read from the same file and never
// deleted (a point, a table, an error over the budget), also once there is
// room again. Read as full and as lightweight NURBS.
using OffsetOfAnIgesSurface = kxtest::KernelTest;

TEST_F(OffsetOfAnIgesSurface, BaseBroughtBackByUndoAnswersAsItsTwinAcrossTheBudget) {
    kxtest::TempFolder dir;
    const std::string igs = dir.path("twins.igs");
    {
        kxtest::SurfaceBuilder sb(model);
        ASSERT_NE(sb.sphereOctant(1.5, 12), nullptr);
        ASSERT_NE(sb.sphereOctant(1.5, 12), nullptr);
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        ASSERT_EQ(kxtest::writeModelIges(model, igs), 1);
    }
    for (int light : {0, 1})
        for (int overWhenDeleted : {0, 1})
            for (int overWhenBack : {0, 1}) {
                SCOPED_TRACE(std::string(light ? "lightweight" : "full") + (overWhenDeleted ? ", deleted over" : "") +
                             (overWhenBack ? ", back over" : ""));
                kx_MODEL m = kxtest::readIgesModel(igs, light);
                ASSERT_NE(m, nullptr);
                std::vector<std::string> names;
                for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                    if (kx_GetObjectClass(o) == KX_CLASS_SURFACE && kx_GetObjectValid(o))
                        names.push_back(kx_GetObjectName(o));
                ASSERT_EQ(names.size(), 2u);
                const std::vector<int32_t> ints = {8, 1, 8, 1, 0};
                build(m, "Off0", "OffsetSurf", {kx_GetObjectFromName(m, names[0].c_str()), 0.2}, ints, {1});
                build(m, "Off1", "OffsetSurf", {kx_GetObjectFromName(m, names[1].c_str()), 0.2}, ints, {1});
                kxtest::TableBudgetScope budget(overWhenDeleted ? kxt_GetTableBytes() - 1 : 0);
                ASSERT_EQ(kx_UndoEnable(1), 0);
                int id = 0;
                ASSERT_EQ(kx_UndoStartTransaction(m, "delete", 6, 0, &id), 1);
                kx_ObjectDestroy(kx_GetObjectFromName(m, names[1].c_str()));
                ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
                kxt_SetTableBudget(overWhenBack ? kxt_GetTableBytes() - 1 : 0);
                ASSERT_EQ(kx_Undo(m), 1);
                ASSERT_NE(kx_GetObjectFromName(m, names[1].c_str()), nullptr);
                // In a child: a table read through where none stands ends
                // the process.
                const std::string child = kxtest::runInChild([&] {
                    bool same = true;
                    for (int room = 0; room < 2; ++room) {
                        if (room) kxt_SetTableBudget(0);
                        kx_OBJ pair[2][2] = {{kx_GetObjectFromName(m, names[0].c_str()), kx_GetObjectFromName(m, "Off0")},
                                             {kx_GetObjectFromName(m, names[1].c_str()), kx_GetObjectFromName(m, "Off1")}};
                        for (int k = 0; k < 2; ++k) {
                            const double uv[2] = {0.3, 0.7};
                            double p[2][3] = {{0, 0, 0}, {0, 0, 0}};
                            int ok[2], table[2], error[2], nu = 0, nv = 0;
                            for (int w = 0; w < 2; ++w) {
                                ok[w] = kx_SurfacePt(pair[w][k], uv, p[w]);
                                table[w] = kx_GetSurfaceTable(pair[w][k], &nu, &nv) != nullptr;
                                error[w] = kx_GetObjectError(pair[w][k]);
                            }
                            same = same && ok[0] == ok[1] && table[0] == table[1] && error[0] == error[1] &&
                                   std::hypot(p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]) < 1e-12;
                        }
                    }
                    return same;
                });
                EXPECT_EQ(child, "");
                kx_UndoEnable(0);
                kx_DestroyModel(m);
            }
}

} // namespace

