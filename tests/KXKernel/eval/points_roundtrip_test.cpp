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
#include "support/roundtrip.h"
#include "support/point_ref.h"

namespace {

using kxtest::build;

using Value = kxtest::Evaluated;

// What an object evaluates to: its class's values, or its error.
Value valueOf(kx_OBJ o) {
    // An object that fails is a result too: ok and error are recorded beside the numbers, so a
    // failing object can be compared after the round trip like any other.
    Value r;
    // Twelve slots hold the largest case, a frame: three numbers, then nine more from index 3.
    // Slots a class does not fill stay 0, so they compare equal on both sides.
    r.v.assign(12, 0.0);
    switch (kx_GetObjectClass(o)) {
    case 1:
        r.ok = kx_EvalPoint(o, r.v.data());
        break;
    case 5:
        r.ok = kx_EvalPlane(o, r.v.data(), r.v.data() + 3);
        break;
    case 6:
        r.ok = kx_EvalFrame(o, r.v.data(), r.v.data() + 3);
        break;
    // A class without a case above is only asked for a valid table. Its v stays all zeros, so a
    // changed shape shows up here only if it alters ok or the error.
    default:
        r.ok = kx_ForceValidTable(o);
        break;
    }
    if (!r.ok) r.error = kx_GetObjectError(o);
    return r;
}

class PointModelRoundTrip : public kxtest::PointFixture {};

TEST_F(PointModelRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx_OBJ q = kxtest::point(model, "Q", 4, -1, 0.5);
    kx_OBJ r = kxtest::point(model, "R", 0, 5, 2);
    // Handles are passed as arguments, so each object must be built after the ones it refers to.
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
    // The default object in the first slot is the identity relabel, so the curve's parameter is
    // used unchanged.
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {10, 1});
    kx_OBJ arc = build(model, "A", "Arc", {kx_DEFAULTOBJECT, p, q, r}, {10, 1, 1});
    kx_OBJ b = build(model, "B", "AbsBead", {arc, 0.3});
    build(model, "RB", "RelBead", {b, 0.2});
    build(model, "AL", "ArcLenBead", {b, 1.5});
    build(model, "I2", "IntBead2", {line, arc, -8.0});
    build(model, "XB", "XYZBead", {arc, f3, kx_DEFAULTOBJECT, 1.0}, {1});
    build(model, "Ce", "CenterPt", {b});
    build(model, "Tp", "TanPoint", {b, 0.75});
    // The numbers paired with p and q sum to zero (1.0 - 1.0), and error 222 is expected below.
    build(model, "Bad", "BlendPoint", {p, 1.0, q, -1.0}, {2}, {2});

    // Objects a user has formatted are saved.
    std::map<std::string, Value> before;
    for (auto &[name, o] : kxtest::ObjectsByName(model)) {
        kx_SetObjectFormatted(o, 1);
        // Results are keyed by name because handles from this model mean nothing in the one read
        // back.
        before[name] = valueOf(o);
    }
    EXPECT_EQ(before["Bad"].error, 222);

    kx_MODEL back = nullptr;
    // A fatal failure in the helper ends the test here, before back is used.
    ASSERT_NO_FATAL_FAILURE(kxtest::SaveAndReadBack(model, "points.vz2", &back));
    kxtest::ExpectSameEvaluation(before, back, valueOf, 0.0);
    kx_DestroyModel(back);
}

} // namespace
