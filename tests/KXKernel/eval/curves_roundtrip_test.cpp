// A model of lines, arcs, conics, spline curves, copied curves, relabels and
// graphs written as model text and read back evaluates to the same tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "kxkernel/curves.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"

namespace {

using kxtest::build;
using kxtest::point;

using Value = kxtest::Evaluated;

Value valueOf(kx_OBJ o) {
    Value r;
    const int cls = kx_GetObjectClass(o);
    if (cls == 2) {
        int n = 0;
        const s_Array *t = kx_GetCurveTable(o, &n);
        r.ok = t != nullptr;
        if (t)
            for (int i = -1; i <= n + 1; ++i)
                for (int d = 0; d <= 1; ++d)
                    for (int c = 1; c <= 3; ++c)
                        r.v.push_back(kx::A3(t, i, d, c));
        for (int k = 1; r.ok && k <= kx_NumCurveBreaks(o, -1); ++k)
            r.v.push_back(kx_GetCurveBreak(o, -1, k)->t);
    } else if (cls == 13) {
        const double ts[5] = {-0.2, 0.1, 0.4, 0.75, 1.1};
        r.v.resize(15);
        r.ok = kx_EvalGraph(o, ts, 5, 2, r.v.data());
    } else {
        r.ok = 1;
    }
    if (!r.ok) r.error = kx_GetObjectError(o);
    return r;
}

class CurveModelRoundTrip : public kxtest::KernelTest {};

TEST_F(CurveModelRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_OBJ p = point(model, "P", 1, 2, 3), q = point(model, "Q", 4, -1, 0.5), r = point(model, "R", 0, 5, 2),
           s = point(model, "S", 6, 4, -1), t = point(model, "T", 8, 1, 0.25);
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ er = build(model, "ER", "ExpRelabel", {1.5}, {2});
    build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {10, 1});
    build(model, "LR", "Line", {er, p, q}, {10, 1});
    for (int kind = 1; kind <= 6; ++kind)
        build(model, (std::string("A").append(std::to_string(kind))).c_str(), "Arc",
              {kx_DEFAULTOBJECT, p, q, r}, {10, 1, kind});
    for (int kind = 1; kind <= 3; ++kind)
        build(model, (std::string("RA").append(std::to_string(kind))).c_str(), "RadiusArc",
              {kx_DEFAULTOBJECT, 5.0, p, q, r}, {10, 1, kind});
    for (int type = 1; type <= 4; ++type)
        build(model, (std::string("K").append(std::to_string(type))).c_str(), "Conic",
              {rl, p, q, r, -60.0, 75.0}, {10, 1, type});
    kx_OBJ bc = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, p, q, r, s, t}, {6, 2, 3}, {5});
    build(model, "CC", "CCurve", {rl, p, q, r, s, t}, {6, 2, 3}, {5});
    build(model, "MC", "MCurve", {kx_DEFAULTOBJECT, 0.5, 0.25, p, q, r, s, t}, {6, 2}, {5});
    build(model, "XC", "XCurve", {kx_DEFAULTOBJECT, 0.5, -0.25, 0.125, 0.0, r, p, q, s, t}, {6, 2, 1, 1},
          {5});
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.25, 0.5, 1.0}, {}, {4});
    build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, p, 1.0, q, 2.0, r, 0.5, s, 1.0, t, 1.0}, {6, 2, 2},
          {5});
    build(model, "CP", "CopyCurve", {kx_DEFAULTOBJECT, bc, kx_DEFAULTOBJECT, p, 2.0, 1.0, 0.5}, {6, 2});
    kx_OBJ g1 = build(model, "G1", "BGraph", {0.0, 0.25, 0.5}, {2}, {3});
    kx_OBJ g2 = build(model, "G2", "BGraph", {0.5, 0.75, 0.5, 1.0}, {3}, {4});
    build(model, "PG", "PolyGraph", {g1, 0.375, g2, 1.0}, {}, {2});
    kx_OBJ behind = point(model, "X", -2, 5, 5.5); // on the line q-p, behind p
    build(model, "Bad", "Arc", {kx_DEFAULTOBJECT, p, q, behind}, {10, 1, 4});

    std::map<std::string, Value> before;
    for (auto &[name, o] : kxtest::ObjectsByName(model)) {
        kx_SetObjectFormatted(o, 1);
        before[name] = valueOf(o);
    }
    for (auto &[name, v] : before)
        if (name != "Bad") {
            EXPECT_EQ(v.ok, 1) << name << " error " << v.error;
        }
    EXPECT_EQ(before["Bad"].error, 181);

    kx_MODEL back = nullptr;
    ASSERT_NO_FATAL_FAILURE(kxtest::SaveAndReadBack(model, "curves.vz2", &back));
    kxtest::ExpectSameEvaluation(before, back, valueOf, 1e-12);
    kx_DestroyModel(back);
}

} // namespace
