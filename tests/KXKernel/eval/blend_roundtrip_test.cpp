// A model of blend, SuperBlend, translation, degenerate, rolling-ball and
// box-solid objects written as a model file and read back evaluates to the
// same tables, the reversal lists of the blends included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"

namespace {

using kxtest::build;
using kxtest::point;

using Value = kxtest::Evaluated;

// Flattens an object's evaluated state into one list of doubles, so the same function can be run
// on the model before writing and after reading. Classes other than 3 and 7 count as ok with no
// values; curves and points are therefore exercised only through the surfaces and solids built on
// them.
Value valueOf(kx_OBJ o) {
    Value r;
    const int cls = kx_GetObjectClass(o);
    if (cls == 3) {
        int nu = 0, nv = 0;
        const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
        r.ok = t != nullptr;
        // The loops take in the guard rows, from -1 to n + 1, so each direction gives n + 3 nodes:
        // nu = 8 and nv = 6 give 11 * 9 * 3 = 297 values.
        if (t)
            for (int i = -1; i <= nu + 1; ++i)
                for (int j = -1; j <= nv + 1; ++j)
                    for (int c = 1; c <= 3; ++c)
                        r.v.push_back(kx::A3(t, i, j, c));
        // Reversal flags go after the coordinates, so a flag that changes in the file shows up as
        // a differing value. A null list adds nothing.
        if (const SDAI *rev = kx_GetSurfMCReversals(o))
            for (int k = 0; k < rev->count; ++k)
                r.v.push_back(rev->data[k]);
    } else if (cls == 7) {
        int a = 0, b = 0, c = 0;
        const s_Array *t = kx_GetSolidTable(o, &a, &b, &c);
        r.ok = t != nullptr;
        // Copied in storage order as one block, guard layers included: 4, 3 and 2 divisions give 7
        // * 6 * 5 * 3 = 630 doubles.
        if (t)
            r.v.assign(static_cast<const double *>(t->data),
                       static_cast<const double *>(t->data) + (a + 3) * (b + 3) * (c + 3) * 3);
    } else {
        r.ok = 1;
    }
    if (!r.ok) r.error = kx_GetObjectError(o);
    return r;
}

class BlendModelRoundTrip : public kxtest::KernelTest {
protected:
    // The control points are named by adding a, b and c to the curve's name, and each vector must
    // hold three coordinates, as they are indexed unchecked.
    kx_OBJ bezier(const char *name, std::vector<double> a, std::vector<double> b, std::vector<double> c) {
        const std::string n(name);
        return build(model, name, "BCurve",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2]),
                      point(model, (n + "c").c_str(), c[0], c[1], c[2])},
                     {6, 1, 2}, {3});
    }
};

TEST_F(BlendModelRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    // Round the loop 1-2-3-4, E1 and E3 run forwards while E2 and E4 run backwards, so the
    // reversal lists hold both values.
    kx_OBJ e1 = bezier("E1", {0, 0, 0}, {0.5, 0, 0.3}, {1, 0, 0});
    kx_OBJ e2 = bezier("E2", {1, 1, 0}, {1, 0.5, -0.2}, {1, 0, 0});
    kx_OBJ e3 = bezier("E3", {1, 1, 0}, {0.5, 1, 0.3}, {0, 1, 0});
    kx_OBJ e4 = bezier("E4", {0, 0, 0}, {0, 0.5, -0.2}, {0, 1, 0});
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.4, 1.0}, {2}, {3});
    kx_OBJ c = point(model, "Ctr", 0.5, 0.5, 0.7);
    build(model, "BS", "BlendSurf", {g, kx_DEFAULTOBJECT, e1, e2, e3, e4}, {4, 2, 3, 2, 0}, {4});
    build(model, "BC", "BlendCtr", {c, kx_DEFAULTOBJECT, g, e1, e2, e3, e4}, {4, 2, 3, 2, 0, 2}, {4});
    // Mask 5 sets bits 0 and 2, flagging edges 1 and 3. Both arch within a plane, y = 0 and y = 1,
    // which tangency needs: a straight or twisted curve fails with error 250.
    build(model, "B2", "BlendSurf2", {0.1, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3, e4},
          {4, 2, 3, 2, 0, 5}, {4});
    build(model, "SB", "SuperBlend",
          {g, kx_DEFAULTOBJECT, e1, e2, e3, e4, 0.1, -0.2, 0.05, 0.3, 0.0, 0.1, 0.2, -0.1, 0.15},
          {4, 2, 4, 2, 0, 1, 2, 0, 1, 3, 5, 2, 5}, {9});
    build(model, "TS", "TranSurf", {e1, e4}, {4, 2, 4, 2, 0});
    kx_OBJ rl = build(model, "RL", "ExpRelabel", {1.5}, {2});
    build(model, "DS", "DegenSurf", {rl, e2}, {4, 1, 4, 1, 0, -2});
    build(model, "DP", "DegenSurf", {kx_DEFAULTOBJECT, c}, {2, 1, 2, 1, 0, 1});
    // Corners are listed with u running fastest: the first two span u at v = 0, the last two u at
    // v = 1.
    auto plane = [&](const char *name, std::vector<std::vector<double>> p) {
        std::vector<kxtest::Arg> args;
        for (size_t k = 0; k < 4; ++k)
            args.emplace_back(
                point(model, (std::string(name) + std::to_string(k)).c_str(), p[k][0], p[k][1], p[k][2]));
        return build(model, name, "BSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    };
    kx_OBJ wall = plane("W", {{0, -0.5, -0.5}, {0, 2.5, -0.5}, {0, -0.5, 2}, {0, 2.5, 2}});
    kx_OBJ floor = plane("F", {{-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0}});
    kx_OBJ spine =
        build(model, "Sp", "Line",
              {kx_DEFAULTOBJECT, point(model, "S0", 0, 0, 0), point(model, "S1", 0, 2, 0)}, {6, 1});
    // The spine lies where wall and floor cross. Contacts 0.3 away from it stay well inside both
    // planes, which reach from -0.5 to at least 2.
    build(model, "RB", "RBFillet", {kx_DEFAULTOBJECT, spine, wall, floor, 0.3, kx_DEFAULTOBJECT},
          {6, 1, 4, 1, 0, 0});
    // Joins two magnets at u = 0.1 and 0.9 on the floor. With t = 0.2 the line runs from (-0.25,
    // 0.1, 0) to (1.75, 0.1, 0).
    auto onFloor = [&](const char *name, double t) {
        const std::string n(name);
        return build(model, name, "LineSnake",
                     {kx_DEFAULTOBJECT, build(model, (n + "0").c_str(), "AbsMagnet", {floor, 0.1, t}),
                      build(model, (n + "1").c_str(), "AbsMagnet", {floor, 0.9, t})},
                     {6, 1});
    };
    kx_OBJ apex =
        build(model, "Ax", "Line",
              {kx_DEFAULTOBJECT, point(model, "Ax0", 0, 1, 0.5), point(model, "Ax1", 2, 1.2, 0.6)}, {6, 1});
    build(model, "BL", "Blister", {rl, onFloor("N1", 0.2), onFloor("N2", 0.5), apex}, {6, 1, 4, 1, 0, 3});
    build(model, "BX", "BlockSolid",
          {kx_DEFAULTOBJECT, rl, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, point(model, "X0", 1, 2, 3),
           point(model, "X1", 2, 4, 7)},
          {2, 2, 3, 1, 2, 1, 0});

    std::map<std::string, Value> before;
    for (auto &[name, o] : kxtest::ObjectsByName(model)) {
        kx_SetObjectFormatted(o, 1);
        before[name] = valueOf(o);
    }
    // Checked before writing, since an object that fails both before and after the round trip
    // would otherwise tell nothing about its table.
    for (auto &[name, v] : before)
        EXPECT_EQ(v.ok, 1) << name << " error " << v.error;

    kx_MODEL back = nullptr;
    // The ASSERT ends the test if saving or reading fails, so the comparison does not go on with a
    // null model.
    ASSERT_NO_FATAL_FAILURE(kxtest::SaveAndReadBack(model, "blends.vz2", &back));
    kxtest::ExpectSameEvaluation(before, back, valueOf, 1e-12);
    kx_DestroyModel(back);
}

} // namespace
