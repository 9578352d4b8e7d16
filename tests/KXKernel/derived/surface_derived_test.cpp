// A model of every surface and curve type built from other objects, written
// as a model file and read back, evaluates to the same tables (or the same
// error); the evaluators are reached through the class tables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"
#include "support/roundtrip.h"
#include "support/table_values.h"

namespace {

using dtest::V3;
using kxtest::build;

kxtest::Evaluated tableOf(kx_OBJ o) {
    kxtest::Evaluated e = kxtest::TableStatus(o, true);
    if (!e.ok) return e;
    if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) {
        kxtest::AppendSurfaceTable(e.v, o, 1);
    } else if (kx_GetObjectSubClass(o) == 'c') {
        kxtest::AppendCurveTable(e.v, o);
        for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k)
            e.v.push_back(kx_GetCurveBreak(o, -1, k)->t);
    }
    return e;
}

class SurfaceDerivedRoundTrip : public sdtest::SurfaceDerivedTest {};

TEST_F(SurfaceDerivedRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ c0 = arc({2, 0, 0}, {0, 2, 0}, {-2, 0, 0}), c1 = arc({2, 0, 1}, {0, 2.5, 1}, {-2, 0, 1}),
           c2 = arc({2, 0, 3}, {0, 2, 3}, {-2, 0, 3});
    kx_OBJ l0 = line({0, 0, 0}, {4, 0, 0}), l1 = line({0, 1, 1}, {4, 1.5, 1}),
           l2 = line({0, 3, 0}, {4, 3, 0});
    kx_OBJ zAxis = line({0, 0, 0}, {0, 0, 1});
    kx_OBJ graph = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    kx_OBJ curve = bcurve({{1, 0, 0}, {2, 1, 0.5}, {1, 2, 1}, {0, 3, 0}}, 3);
    surface("RuledSurf", {d, l0, l2});
    surface("ALoftSurf", {d, l0, l1, l2}, {2});
    surface("BLoftSurf", {d, c0, c1, c2}, {2}, {3});
    surface("CLoftSurf", {d, c0, c1, c2}, {3}, {3});
    surface(
        "XLoftSurf",
        {d, d, d, d, d, line({0, 0, 0}, {0, 1, 0}), line({1, 1, 0}, {1, 2, 0}), line({3, 0, 0}, {3, 1, 0})},
        {1, 0}, {3});
    kx_OBJ rev = surface("RevSurf", {d, curve, zAxis, 0.0, 180.0});
    surface("OffsetSurf", {rev, 0.25}, {}, {1});
    surface("MirrSurf", {rev, zAxis});
    surface("RotatSurf", {rev, zAxis, 30.0});
    surface("RelSurf", {rev, pt(1, 0, 0.5)}, {}, {1});
    kx_OBJ host = sb->plane(0, 0, 2, 1, 0);
    surface("SubSurf", {lineSnake(host, 0, 0.2, 1, 0.3), lineSnake(host, 0, 0.7, 1, 0.6)}, {}, {2});
    surface("SweepSurf",
            {bead(line({0, 0, 0}, {0, 0, 5}), 0.5), arc({1, 0, 2.5}, {0, 1, 2.5}, {-1, 0, 2.5}), d, d, d, d});
    build(model, "MC", "MirrCurve", {d, curve, pt(0, 0, 0)}, {16, 1});
    build(model, "RC", "RelCurve", {d, curve, pt(1, 0.5, 0), pt(0, 3, 0.5), graph}, {16, 1});
    build(model, "SC", "SubCurve", {d, bead(curve, 0.9), bead(curve, 0.1)}, {16, 1});
    build(model, "BSC", "BSubCurve", {d, bead(curve, 0.1), bead(curve, 0.3), bead(curve, 0.9)}, {16, 1, 2},
          {3});
    surface("ALoftSurf", {d, l0, l0, l0}, {1}); // in error: 110
    std::map<std::string, kxtest::Evaluated> before;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_SURFACE || (cls == KX_CLASS_CURVE && kx_GetObjectSubClass(o) == 'c')) {
            before[kx_GetObjectName(o)] = tableOf(o);
            EXPECT_TRUE(before[kx_GetObjectName(o)].ok || kx_GetObjectError(o) == 110) << kx_GetObjectName(o);
        }
        kx_SetObjectFormatted(o, 1);
    }
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "surfaces.vz2", &back);
    ASSERT_NE(back, nullptr);
    const auto after = kxtest::ObjectsByName(back);
    for (auto &[name, want] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(after.count(name));
        const kxtest::Evaluated got = tableOf(after.at(name));
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.error, want.error);
        ASSERT_EQ(got.v.size(), want.v.size());
        for (size_t i = 0; i < got.v.size(); ++i)
            EXPECT_NEAR(got.v[i], want.v[i], 1e-9 * (1 + std::fabs(want.v[i])));
    }
}

} // namespace
