// A model of every developable, poly, copied and expanded surface and every
// solid type of this family, written as model text and read back, evaluates
// to the same tables and errors.
#include <gtest/gtest.h>

#include "derived/developables_support.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"
#include "support/table_values.h"

namespace {

using kxtest::build;
using kxtest::point;

// The table of a surface or solid, or its error.
kxtest::Evaluated tableOf(kx_OBJ o) {
    // A table that fails to build ends here with its error set, so the appenders below run only on
    // an object whose table is valid.
    kxtest::Evaluated e = kxtest::TableStatus(o);
    if (!e.ok) return e;
    if (kx_GetObjectClass(o) == KX_CLASS_SOLID)
        kxtest::AppendSolidTable(e.v, o);
    else
        kxtest::AppendSurfaceTable(e.v, o, 1);
    return e;
}

// Runs in four steps: build the model, evaluate each named object into `before`, write and read
// the model, then evaluate the same names in the second model. It uses no fixture, so opening and
// closing the kernel is done in the body.
TEST(DevelopablesRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_AccessInit(nullptr);
    kx_MODEL model = kx_CreateModel("Vesmar", nullptr);
    kxtest::SurfaceBuilder sb(model);
    const kx_OBJ d = kx_DEFAULTOBJECT;
    // Both end points share y and z, so the line runs parallel to x from 0 to `x1`. The points
    // take the line's name plus "a" or "b", which keeps them distinct as long as the line names
    // are.
    auto line = [&](const char *name, double y, double z, double x1) {
        const std::string n(name);
        return build(model, name, "Line",
                     {d, point(model, (n + "a").c_str(), 0, y, z), point(model, (n + "b").c_str(), x1, y, z)},
                     {8, 1});
    };
    // DEV and DEV15 differ in name and in the first division, 16 against 15; the second is one too
    // few and has to fail.
    build(model, "DEV", "DevSurf", {line("C1", 0, 0, 1), line("C2", 1, 0.5, 2)}, {16, 1, 4, 1, 0});
    build(model, "DEV15", "DevSurf", {line("C3", 0, 0, 1), line("C4", 1, 0.5, 2)}, {15, 1, 4, 1, 0});
    kx_OBJ p1 = sb.plane(0, 0, 1, 1, 0), p2 = sb.plane(1, 0, 1, 1, 0), far = sb.plane(2.5, 0, 1, 1, 0);
    // The last list counts the variable part of the arguments, here two pairs of surface and
    // parameter. It must follow the arguments, as with 3 for LOFT, 8 for BSOLID and 6 for BLEND.
    build(model, "POLY", "PolySurf", {p1, 0.4, p2, 1.0}, {8, 1, 8, 1, 0}, {2});
    build(model, "GAP", "PolySurf", {p1, 0.5, far, 1.0}, {8, 1, 8, 1, 0}, {2});
    kx_OBJ cyl = sb.cylinderQuarter(1, 2, 16);
    build(model, "COPY", "CopySurf", {cyl, d, d, -1.0, 2.0, 1.0}, {8, 1, 8, 1, 0});
    build(model, "EXPD", "ExpdSurf", {cyl, d}, {8, 1, 8, 1, 0, 1, 3, 3, 0});
    const std::vector<int32_t> div = {3, 1, 3, 1, 3, 1, 0};
    kx_OBJ z0 = sb.plane(0, 0, 1, 1, 0), z1 = sb.plane(0, 0, 1, 1, 1), z3 = sb.plane(0, 0, 1, 1, 3);
    build(model, "RULED", "RuledSolid", {d, z0, z1}, div);
    // A copy is extended because `div` itself is passed unchanged to the solids built later.
    std::vector<int32_t> loft = div;
    loft.push_back(2);
    build(model, "LOFT", "BLoftSolid", {d, z0, z1, z3}, loft, {3});
    kx_OBJ box =
        build(model, "BOX", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)}, div);
    build(model, "COPYSOLID", "CopySolid", {box, d, d, 1.0, 1.0, 2.0}, div);
    std::vector<kxtest::Arg> bs = {d, d, d};
    // The bits of `n` are the corner's coordinates, x varying fastest: n = 5 gives (1, 0, 1).
    for (int n = 0; n < 8; ++n)
        bs.emplace_back(point(model, ("q" + std::to_string(n)).c_str(), n & 1, (n >> 1) & 1, (n >> 2) & 1));
    std::vector<int32_t> bsInts = div;
    for (int v : {1, 1, 1, 2, 2})
        bsInts.push_back(v);
    build(model, "BSOLID", "BSolid", bs, bsInts, {8});
    std::vector<kxtest::Arg> faces = {d, d, d};
    // The faces come in opposite pairs, z = 0 and 1, x = 0 and 1, then y = 0 and 1. Both nets of a
    // pair run in the same direction, so equal positions face each other across the cube.
    for (auto f : std::vector<kxtest::Net>{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                           {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                                           {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}},
                                           {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}},
                                           {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}},
                                           {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}})
        faces.emplace_back(sb.bsurf(f, 2, 1, 1));
    build(model, "BLEND", "BlendSolid", faces, div, {6});

    const std::vector<std::string> names = {"DEV",   "DEV15", "POLY", "GAP",       "COPY",   "EXPD",
                                            "RULED", "LOFT",  "BOX",  "COPYSOLID", "BSOLID", "BLEND"};
    const auto all = kxtest::ObjectsByName(model);
    std::map<std::string, kxtest::Evaluated> before;
    for (const std::string &n : names) {
        ASSERT_TRUE(all.count(n)) << n;
        before[n] = tableOf(all.at(n));
    }
    // The expected outcomes are pinned before writing; otherwise an object failing the same way on
    // both sides would still compare equal.
    EXPECT_EQ(before["DEV15"].error, KX_ERR_DEVSURF_TOO_FEW_U_DIVISIONS);
    EXPECT_EQ(before["GAP"].error, KX_ERR_POLYSURF_DISCONTINUOUS);
    for (const std::string &n : names)
        if (n != "DEV15" && n != "GAP") {
            EXPECT_EQ(before[n].error, 0) << n;
        }

    // Every object is written in full.
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        kx_SetObjectFormatted(x, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "developables.vz2", &back);
    const auto after = kxtest::ObjectsByName(back);
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(after.count(n));
        const kxtest::Evaluated got = tableOf(after.at(n));
        EXPECT_EQ(got.ok, before[n].ok);
        EXPECT_EQ(got.error, before[n].error);
        // Equal sizes must be fatal here, since the loop indexes both tables by the length of
        // `got.v`.
        ASSERT_EQ(got.v.size(), before[n].v.size());
        // The tolerance is absolute near zero and relative for large values: an entry of 3 may
        // differ by 4e-12.
        for (size_t i = 0; i < got.v.size(); ++i)
            EXPECT_NEAR(got.v[i], before[n].v[i], 1e-12 * (1 + std::fabs(before[n].v[i])));
    }
    // Takes index 0 until no model is left, which covers both the built model and the one read
    // back.
    while (kx_NModels() > 0)
        kx_DestroyModel(kx_GetModelAtIndex(0));
    kx_AccessDone();
}

} // namespace
