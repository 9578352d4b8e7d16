// A model of every derived curve type written as a model file and read back
// evaluates to the same tables and breaks; invalidating a support evaluates
// again exactly the derived objects that depend on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "derived/derived_support.h"
#include "kxkernel/model_file.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

std::vector<double> tableOf(kx_OBJ o, int *error) {
    std::vector<double> v;
    int n = 0;
    const s_Array *t = kx_GetCurveTable(o, &n);
    *error = t ? 0 : kx_GetObjectError(o);
    if (!t) return v;
    for (int i = -1; i <= n + 1; ++i)
        for (int d = 0; d <= 1; ++d)
            for (int c = 1; c <= 3; ++c)
                v.push_back(kx::A3(t, i, d, c));
    for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k) {
        const s_Break *b = kx_GetCurveBreak(o, -1, k);
        v.push_back(b->t);
        v.push_back(b->order);
    }
    return v;
}

using kxtest::evaluations;

class DerivedRoundTrip : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kxtest::SurfaceBuilder sb(model);
        kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0.5, 4),
               P = point(model, "P", 1.5, 0, 1);
        kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
        kx_OBJ g = build(model, "G", "BGraph", {1.0, 1.5, 0.75}, {1}, {3});
        build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 0.2, 400.0}, {12, 1});
        build(model, "H2", "Helix2", {kx_DEFAULTOBJECT, P, L, g, 300.0}, {12, 1});
        kx_OBJ f[5];
        const double fp[5][3] = {{10, 0.2, 0.1}, {3, 2, 0.5}, {0, 0, 0}, {3, -0.5, 0.3}, {10, -0.2, -0.1}};
        for (int i = 0; i < 5; ++i)
            f[i] = point(model, ("F" + std::to_string(i)).c_str(), fp[i][0], fp[i][1], fp[i][2]);
        build(model, "FC3", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2]}, {12, 1, 2}, {3});
        build(model, "FC4", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2], f[4]}, {12, 1, 3}, {4});
        build(model, "FC5", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2], f[3], f[4]}, {12, 1, 5}, {5});
        kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.3, 0.3, 1.0}, {}, {4});
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kl};
        for (int i = 0; i < 5; ++i) {
            args.emplace_back(f[i]);
            args.emplace_back(0.5 + 0.25 * i);
        }
        args.emplace_back(P);
        args.emplace_back(1.0);
        build(model, "NC", "NURBCurve", args, {12, 1, 3}, {6});
        kx_OBJ cyl = sb.cylinderQuarter(2, 3, 16);
        kx_OBJ m1 = build(model, "M1", "AbsMagnet", {cyl, 0.1, 0.3}),
               m2 = build(model, "M2", "AbsMagnet", {cyl, 0.9, 0.6});
        kx_OBJ s = build(model, "S", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {12, 1});
        build(model, "OC", "OffsetCurv", {kx_DEFAULTOBJECT, s, 0.1, 0.4, g}, {12, 1});
        build(model, "OC0", "OffsetCurv", {kx_DEFAULTOBJECT, s, 0.2, 0.2, kx_DEFAULTOBJECT}, {12, 1});
        kx_OBJ tip = point(model, "Tip", 1, 1, 5);
        kx_OBJ L2 = build(model, "L2", "Line", {kx_DEFAULTOBJECT, tip, a1}, {10, 1});
        build(model, "PC", "PolyCurve", {kx_DEFAULTOBJECT, L, 0.3, L2, 1.0}, {12, 1}, {2});
        build(model, "PC2", "PolyCurve2", {kx_DEFAULTOBJECT, L, L2}, {12, 1}, {2});
        kx_OBJ la = point(model, "LA", 3, 0.5, 0.5), lb = point(model, "LB", 0.5, 3, 2.5);
        kx_OBJ outside = build(model, "LO", "Line", {kx_DEFAULTOBJECT, la, lb}, {8, 1});
        build(model, "PS", "ProjSnake", {kx_DEFAULTOBJECT, outside, cyl, cyl}, {12, 1});
        build(model, "PS2", "ProjSnake2",
              {kx_DEFAULTOBJECT, outside, cyl, point(model, "PO", 0, 0, 1.5), 0.0}, {12, 1});
        kx_OBJ bead = build(model, "BD", "AbsBead", {L2, 0.25});
        build(model, "EC", "ExpdCurve", {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, 1.5}, {12, 1, -2});
        build(model, "BR", "BRelCurve",
              {kx_DEFAULTOBJECT, L2, kx_DEFAULTOBJECT, f[0], kx_DEFAULTOBJECT, f[2], f[3]}, {12, 1, 2}, {4});
        build(model, "Bad", "Helix",
              {kx_DEFAULTOBJECT, P, build(model, "Z", "Line", {kx_DEFAULTOBJECT, a0, a0}, {4, 1}), 0.0, 90.0},
              {8, 1});
    }
    const std::vector<std::string> names = {"H",  "H2",  "FC3", "FC4", "FC5", "NC",
                                            "OC", "OC0", "PC",  "PC2", "Bad"};
};

TEST_F(DerivedRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    std::map<std::string, std::vector<double>> before;
    std::map<std::string, int> errors;
    for (const std::string &name : names) {
        kx_OBJ o = nullptr;
        for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
            if (name == kx_GetObjectName(x)) o = x;
        ASSERT_NE(o, nullptr) << name;
        before[name] = tableOf(o, &errors[name]);
        EXPECT_EQ(errors[name], name == "Bad" ? KX_ERR_HELIX_AXIS_ZERO : 0) << name;
    }
    // Every object is written in full.
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        kx_SetObjectFormatted(x, 1);
    char dir[] = "/tmp/kxdvXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/derived.vz2";
    ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
    if (!std::getenv("KX_KEEP")) { // kept for a look when asked
        std::remove(path.c_str());
        rmdir(dir);
    }
    ASSERT_NE(back, nullptr);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        kx_OBJ o = nullptr;
        for (kx_OBJ x = kx_GetModelFirstObj(back); x; x = kx_GetObjectNextObj(x))
            if (name == kx_GetObjectName(x)) o = x;
        ASSERT_NE(o, nullptr);
        int error = 0;
        const std::vector<double> got = tableOf(o, &error);
        EXPECT_EQ(error, errors[name]);
        ASSERT_EQ(got.size(), before[name].size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], before[name][i], 1e-12 * (1 + std::fabs(got[i])));
    }
}

TEST_F(DerivedRoundTrip, InvalidatingASupportEvaluatesItsDependentsOnly) {
    std::map<std::string, kx_OBJ> byName;
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        byName[kx_GetObjectName(x)] = x;
    for (const std::string &name : names)
        kx_ForceValidTable(byName[name]);
    kxtest::CountEvaluations();
    // The graph shapes H2 and OC only.
    kx_OBJ g = byName["G"];
    kx_SetObjectReal(g, 1, 1.25);
    kx_InvalidateObjectAndDependencies(g);
    for (const std::string &name : names)
        kx_ForceValidTable(byName[name]);
    kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
    EXPECT_EQ(evaluations()[byName["H2"]], 1);
    EXPECT_EQ(evaluations()[byName["OC"]], 1);
    for (const char *other :
         {"H", "FC3", "FC4", "FC5", "NC", "OC0", "S", "L", "PC", "PC2", "EC", "BR", "PS", "PS2"})
        EXPECT_EQ(evaluations()[byName[other]], 0) << other;
}

} // namespace
