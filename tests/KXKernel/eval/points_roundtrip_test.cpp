// A model of points, beads, frames, planes and lists written as model text
// and read back evaluates to the same locations, frames and planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"

namespace {

using kxtest::build;

// What an object evaluates to: its class's values, or its error.
struct Value {
    int ok = 0;
    int error = 0;
    double v[12] = {};
};

Value valueOf(kx_OBJ o) {
    Value r;
    switch (kx_GetObjectClass(o)) {
    case 1:
        r.ok = kx_EvalPoint(o, r.v);
        break;
    case 5:
        r.ok = kx_EvalPlane(o, r.v, r.v + 3);
        break;
    case 6:
        r.ok = kx_EvalFrame(o, r.v, r.v + 3);
        break;
    default:
        r.ok = kx_ForceValidTable(o);
        break;
    }
    if (!r.ok) r.error = kx_GetObjectError(o);
    return r;
}

std::map<std::string, kx_OBJ> byName(kx_MODEL m) {
    std::map<std::string, kx_OBJ> names;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        names[kx_GetObjectName(o)] = o;
    }
    return names;
}

class PointModelRoundTrip : public kxtest::PointFixture {};

TEST_F(PointModelRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx_OBJ q = kxtest::point(model, "Q", 4, -1, 0.5);
    kx_OBJ r = kxtest::point(model, "R", 0, 5, 2);
    kx_OBJ f3 = build(model, "F3", "Frame3", {p, q, r});
    kx_OBJ fe = build(model, "FE", "EulerFrame", {q, f3, 10.0, 20.0, 30.0});
    build(model, "FR", "RPYFrame", {p, fe, 5.0, -15.0, 25.0}, {1});
    kx_OBJ pl = build(model, "Pl", "Plane3", {p, q, r});
    build(model, "Po", "OffsetPlane", {pl, 1.5});
    kx_OBJ z = build(model, "Z", "ZPlane", {0.25});
    build(model, "Rel", "RelPoint", {p, 1.0, 2.0, 3.0});
    build(model, "Pol", "PolarRelPt", {q, 30.0, 60.0, 2.0});
    build(model, "FA", "FrameAbsPt", {fe, 1.0, 2.0, 3.0});
    build(model, "FP", "FramePoint", {f3, kx_DEFAULTOBJECT, 1.0, 0.0, -1.0}, {0});
    build(model, "Mi", "MirrPoint", {q, pl});
    build(model, "Bl", "BlendPoint", {p, 0.25, q, 0.0, r, 0.5}, {1}, {3});
    build(model, "Ip", "IntPoint", {z, kx_PLANEX0OBJECT, pl, 0.0, 1.0, 0.0});
    build(model, "Cp", "CopyPoint", {r, f3, fe, 1.0, 2.0, 0.5});
    kx_OBJ list = build(model, "Ls", "ObjectList", {p, q, r}, {}, {3});
    build(model, "LP", "LSPoint", {list, 2.0});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {10, 1});
    kx_OBJ arc = build(model, "A", "Arc", {kx_DEFAULTOBJECT, p, q, r}, {10, 1, 1});
    kx_OBJ b = build(model, "B", "AbsBead", {arc, 0.3});
    build(model, "RB", "RelBead", {b, 0.2});
    build(model, "AL", "ArcLenBead", {b, 1.5});
    build(model, "I2", "IntBead2", {line, arc, -8.0});
    build(model, "XB", "XYZBead", {arc, f3, kx_DEFAULTOBJECT, 1.0}, {1});
    build(model, "Ce", "CenterPt", {b});
    build(model, "Tp", "TanPoint", {b, 0.75});
    build(model, "Bad", "BlendPoint", {p, 1.0, q, -1.0}, {2}, {2});

    // Objects a user has formatted are saved.
    std::map<std::string, Value> before;
    for (auto &[name, o] : byName(model)) {
        kx_SetObjectFormatted(o, 1);
        before[name] = valueOf(o);
    }
    EXPECT_EQ(before["Bad"].error, 222);

    char dir[] = "/tmp/kxrtXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/points.vz2";
    ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
    ASSERT_NE(back, nullptr);
    if (!getenv("KX_KEEP")) {
        std::remove(path.c_str());
        rmdir(dir);
    }

    const auto after = byName(back);
    EXPECT_EQ(after.size(), before.size());
    for (auto &[name, want] : before) {
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name;
        const Value got = valueOf(it->second);
        EXPECT_EQ(got.ok, want.ok) << name;
        EXPECT_EQ(got.error, want.error) << name;
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(got.v[k], want.v[k]) << name << " " << k;
    }
}

} // namespace
