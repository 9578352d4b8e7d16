// A model of every derived curve type written as a model file and read back
// evaluates to the same tables and breaks; invalidating a support evaluates
// again exactly the derived objects that depend on it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "derived/derived_support.h"
#include "kxkernel/model_file.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

// Flattens a curve's table and breaks into one list, so that two evaluations can be compared value
// by value. On failure the list is empty and *error holds the object's error; on success *error is
// 0. With n = 12 the table gives 15 rows of 2 x 3 values, 90 in all, followed by two values for
// each break.
std::vector<double> tableOf(kx_OBJ o, int *error) {
    std::vector<double> v;
    int n = 0;
    // Asking for the table comes first, since the error is only meaningful once the request has
    // returned null.
    const s_Array *t = kx_GetCurveTable(o, &n);
    *error = t ? 0 : kx_GetObjectError(o);
    if (!t) return v;
    // Rows -1 and n + 1 are the margin rows beyond both ends of the curve. They are compared too,
    // so a difference outside the curve's own range also shows.
    for (int i = -1; i <= n + 1; ++i)
        for (int d = 0; d <= 1; ++d)
            for (int c = 1; c <= 3; ++c)
                v.push_back(kx::A3(t, i, d, c));
    // Breaks are numbered from 1. Since each adds its parameter and order to the list, a lost or
    // extra break changes the length and fails the size check before any values are paired.
    for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k) {
        const s_Break *b = kx_GetCurveBreak(o, -1, k);
        v.push_back(b->t);
        v.push_back(b->order);
    }
    return v;
}

using kxtest::evaluations;

// Builds one model of curves over a few shared supports. The tests find objects again by name, so
// every name in the model has to be unique.
class DerivedRoundTrip : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kxtest::SurfaceBuilder sb(model);
        kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0.5, 4),
               P = point(model, "P", 1.5, 0, 1);
        kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
        // Of the curves built here only H2 and OC take this graph. The invalidation test counts on
        // that, so giving G to another curve changes the counts it must expect.
        kx_OBJ g = build(model, "G", "BGraph", {1.0, 1.5, 0.75}, {1}, {3});
        build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 0.2, 400.0}, {12, 1});
        build(model, "H2", "Helix2", {kx_DEFAULTOBJECT, P, L, g, 300.0}, {12, 1});
        kx_OBJ f[5];
        const double fp[5][3] = {{10, 0.2, 0.1}, {3, 2, 0.5}, {0, 0, 0}, {3, -0.5, 0.3}, {10, -0.2, -0.1}};
        for (int i = 0; i < 5; ++i)
            f[i] = point(model, ("F" + std::to_string(i)).c_str(), fp[i][0], fp[i][1], fp[i][2]);
        // The last list is the number of items in the variable part: three points here, then four
        // and five below. It has to agree with the arguments passed.
        build(model, "FC3", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2]}, {12, 1, 2}, {3});
        build(model, "FC4", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2], f[4]}, {12, 1, 3}, {4});
        build(model, "FC5", "FCurve", {kx_DEFAULTOBJECT, f[0], f[1], f[2], f[3], f[4]}, {12, 1, 5}, {5});
        kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.3, 0.3, 1.0}, {}, {4});
        // After the default object and the knot list come pairs of a point and a real: F0 to F4
        // with 0.5, 0.75, 1, 1.25 and 1.5, then P with 1. That makes six pairs, hence the count
        // {6}. The knot 0.3 appears twice.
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
        // Same snake as OC but with a default object in the graph slot, so this curve depends on S
        // and not on G.
        build(model, "OC0", "OffsetCurv", {kx_DEFAULTOBJECT, s, 0.2, 0.2, kx_DEFAULTOBJECT}, {12, 1});
        kx_OBJ tip = point(model, "Tip", 1, 1, 5);
        kx_OBJ L2 = build(model, "L2", "Line", {kx_DEFAULTOBJECT, tip, a1}, {10, 1});
        // L runs from A0 to A1 and L2 from Tip to A1, so the two components share their end points
        // instead of running head to tail. Both poly curves are still expected to evaluate without
        // error.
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
        // The axis line starts and ends at A0, so it has no direction and the helix must fail. It
        // is listed in names so that a failing object is also written, read back and found to fail
        // with the same error.
        build(model, "Bad", "Helix",
              {kx_DEFAULTOBJECT, P, build(model, "Z", "Line", {kx_DEFAULTOBJECT, a0, a0}, {4, 1}), 0.0, 90.0},
              {8, 1});
    }
    const std::vector<std::string> names = {"H",  "H2",  "FC3", "FC4", "FC5", "NC",
                                            "OC", "OC0", "PC",  "PC2", "Bad"};
};

// Tabulates each named curve, saves and loads the model, then compares error, length and values in
// that order. The values from before the save are held in maps by name, because the loaded model
// has objects of its own.
TEST_F(DerivedRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    std::map<std::string, std::vector<double>> before;
    std::map<std::string, int> errors;
    for (const std::string &name : names) {
        kx_OBJ o = nullptr;
        for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
            if (name == kx_GetObjectName(x)) o = x;
        ASSERT_NE(o, nullptr) << name;
        // The address of the map entry stays valid because std::map never moves its elements.
        before[name] = tableOf(o, &errors[name]);
        EXPECT_EQ(errors[name], name == "Bad" ? KX_ERR_HELIX_AXIS_ZERO : 0) << name;
    }
    // Every object is written in full.
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        kx_SetObjectFormatted(x, 1);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal. A directory of its own keeps concurrent runs apart.
    char dir[] = "/tmp/kxdvXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/derived.vz2";
    ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
    // The file goes before its directory, since rmdir only removes an empty one.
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
        // Must stop the test on a mismatch, as the loop below indexes both lists by the same i.
        // For Bad both are empty and the error alone is compared.
        ASSERT_EQ(got.size(), before[name].size());
        // The tolerance is absolute near zero and relative for large values: 1e-12 at 0, 1.1e-11
        // at 10. A third rounded to ten digits would be off by about 3e-11 and fail, so the file
        // has to carry nearly full double precision.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], before[name][i], 1e-12 * (1 + std::fabs(got[i])));
    }
}

TEST_F(DerivedRoundTrip, InvalidatingASupportEvaluatesItsDependentsOnly) {
    std::map<std::string, kx_OBJ> byName;
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        byName[kx_GetObjectName(x)] = x;
    // Brings the tables up to date before counting starts, otherwise the first evaluation of each
    // curve would be counted as well. The result is ignored because Bad cannot succeed.
    for (const std::string &name : names)
        kx_ForceValidTable(byName[name]);
    kxtest::CountEvaluations();
    // The graph shapes H2 and OC only.
    kx_OBJ g = byName["G"];
    // 1.25 differs from all three reals G was built with, so the graph really changes. The next
    // call then marks G and what depends on it as out of date.
    kx_SetObjectReal(g, 1, 1.25);
    kx_InvalidateObjectAndDependencies(g);
    // Tables are evaluated on request, so each curve is asked for again. One that is still valid
    // adds nothing to the count, while H2 and OC must each add exactly one.
    for (const std::string &name : names)
        kx_ForceValidTable(byName[name]);
    kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
    EXPECT_EQ(evaluations()[byName["H2"]], 1);
    EXPECT_EQ(evaluations()[byName["OC"]], 1);
    // OC0 is the telling case: it shares the snake S with OC but not the graph. S itself must also
    // stay at 0, since invalidation runs from G to its dependents and not to their other supports.
    for (const char *other :
         {"H", "FC3", "FC4", "FC5", "NC", "OC0", "S", "L", "PC", "PC2", "EC", "BR", "PS", "PS2"})
        EXPECT_EQ(evaluations()[byName[other]], 0) << other;
}

// Every object of the model, the solids, the embedded surface, the traced
// curves and surfaces, the relative curve and a point picked through a
// list selection among them, as the values it evaluates to: table points
// (snakes' (u, v) rows included), a point, or the outcome alone.
kxtest::Evaluated derivedRoundTripValue(kx_OBJ o) {
    // Forces the evaluation first, then copies out whatever the object's class offers. Classes
    // without a branch leave v empty, so for them only success or the error is compared.
    kxtest::Evaluated r;
    r.ok = kx_ForceValidTable(o);
    if (!r.ok) {
        r.error = kx_GetObjectError(o);
        return r;
    }
    const int cls = kx_GetObjectClass(o);
    int a = 0, b = 0, c = 0;
    if (cls == KX_CLASS_CURVE) {
        if (const s_Array *t = kx_GetCurveTable(o, &a)) {
            // The length comes from the array's own bounds, because a snake's rows do not have the
            // same width as a curve's.
            const long n = long(t->upper[0] - t->lower[0] + 1) * (t->upper[1] - t->lower[1] + 1) *
                           (t->upper[2] - t->lower[2] + 1);
            r.v.assign(static_cast<const double *>(t->data), static_cast<const double *>(t->data) + n);
        }
    } else if (cls == KX_CLASS_SURFACE) {
        // Both directions have a margin node at each end, hence a + 3 and b + 3. With a = b = 4
        // that is 7 x 7 nodes of three coordinates, 147 values.
        if (const s_Array *t = kx_GetSurfaceTable(o, &a, &b))
            r.v.assign(static_cast<const double *>(t->data),
                       static_cast<const double *>(t->data) + (a + 3) * (b + 3) * 3);
    } else if (cls == KX_CLASS_SOLID) {
        if (const s_Array *t = kx_GetSolidTable(o, &a, &b, &c))
            r.v.assign(static_cast<const double *>(t->data),
                       static_cast<const double *>(t->data) + (a + 3) * (b + 3) * (c + 3) * 3);
    } else if (cls == KX_CLASS_POINT && kx_GetObjectSubClass(o) == 'p') {
        double p[3];
        if (kx_EvalPoint(o, p)) r.v.assign(p, p + 3);
    }
    return r;
}

// Solids of every kind with their relabels and types, an EmbedSurf, traced
// curves, snakes and surfaces (graph slots, a default slot, two magnets),
// the relative curve and an IntPoint whose surface is picked by an index
// of 2.5 (the third item), in millimetres: written as a model file and read
// back, every object evaluates to the same values.
TEST_F(DerivedRoundTrip, SolidsTracedObjectsAndPicksReadBackTheSame) {
    ASSERT_EQ(kx_SetModelUnits(model, KXU_MM_G), 0);
    const std::vector<int32_t> div = {3, 1, 3, 1, 3, 1, 0};
    int made = 0;
    // A BSurf on a net of points of names of its own.
    auto bsurf = [&](const std::vector<std::array<double, 3>> &pts, int ncu, int type) {
        // The running number keeps points and surfaces of different nets apart, as in N0_4 and
        // N1_4. Objects are matched by name after reading, so names here must also differ from
        // those made in SetUp.
        const std::string k = std::to_string(made++);
        std::vector<kxtest::Arg> args;
        for (size_t i = 0; i < pts.size(); ++i)
            args.emplace_back(
                point(model, ("N" + k + "_" + std::to_string(i)).c_str(), pts[i][0], pts[i][1], pts[i][2]));
        return build(model, ("NS" + k).c_str(), "BSurf", args, {4, 1, 4, 1, 0, type, type, ncu},
                     {int32_t(pts.size())});
    };
    // A 3 x 3 net, first direction running fastest. Its points rise at most 900 above the lift, so
    // the lifts 0, 1500, 2500 and 4000 used below keep the four nets apart in height.
    auto net = [&](double lift) {
        return bsurf({{0, 0, lift}, {500, 100, lift + 300}, {1000, 300, lift + 100},
                      {100, 600, lift + 400}, {600, 500, lift + 900}, {1100, 800, lift + 200},
                      {200, 1200, lift + 500}, {700, 1100, lift + 600}, {1200, 1400, lift + 800}},
                     3, 2);
    };
    kx_OBJ s0 = net(0), s1 = net(1500), s2 = net(2500), s3 = net(4000);
    kx_OBJ rw = build(model, "RW", "ExpRelabel", {2.0}, {1});
    build(model, "RS", "RuledSolid", {rw, s0, s3}, div);
    std::vector<int32_t> loft = div;
    loft.push_back(3);
    build(model, "LS", "BLoftSolid", {rw, s0, s1, s2, s3}, loft, {4});
    kx_OBJ fr = build(model, "FRs", "Frame3",
                      {point(model, "Fs0", 100, 200, 300), point(model, "Fs1", 900, 700, 300),
                       point(model, "Fs2", -400, 900, 500)});
    kx_OBJ ru = build(model, "RU", "Relabel", {0.0, 0.1, 0.5, 1.0}, {2}, {4});
    kx_OBJ block = build(model, "BX", "BlockSolid",
                         {ru, kx_DEFAULTOBJECT, rw, fr, point(model, "Bx0", 100, 200, 300),
                          point(model, "Bx1", 900, 1700, 2300)},
                         div);
    std::vector<kxtest::Arg> hex = {kx_DEFAULTOBJECT, ru, kx_DEFAULTOBJECT};
    // Point n sits at n % 2, (n / 2) % 3 and n / 6 in a 2 x 3 x 2 net. For n = 9 that is 1, 1, 1,
    // giving (670, 120, 1710); the terms in n skew the net so that it is no plain box.
    for (int n = 0; n < 12; ++n)
        hex.emplace_back(point(model, ("X" + std::to_string(n)).c_str(), 400.0 * (n % 2) + 30 * n,
                               300.0 * ((n / 2) % 3) - 20 * n, 900.0 * (n / 6) + 10 * n * n));
    // The last two added numbers, 2 and 3, are the net's size in its first two directions; the
    // third follows from the twelve points.
    std::vector<int32_t> hints = div;
    for (int v : {1, 2, 1, 2, 3})
        hints.push_back(v);
    kx_OBJ bsolid = build(model, "BSo", "BSolid", hex, hints, {12});
    kx_OBJ inner = bsurf({{200, 400, 500}, {700, 500, 800}, {300, 1200, 900}, {800, 1500, 1900}}, 2, 1);
    build(model, "EM", "EmbedSurf", {inner, block, bsolid}, {4, 1, 4, 1, 0});
    // Traced objects.
    kx_OBJ path = build(model, "Pth", "Line",
                        {kx_DEFAULTOBJECT, point(model, "Pt0", 0, 0, 0), point(model, "Pt1", 3000, 500, 200)},
                        {8, 1});
    kx_OBJ drive = build(model, "Drv", "AbsBead", {path, 0.2});
    // Defined relative to the bead, so it moves along as the bead does, which is what gives the
    // traced curve its shape.
    kx_OBJ carried = build(model, "Car", "RelPoint", {drive, 100.0, 200.0, 300.0});
    kx_OBJ graph = build(model, "Gr", "BGraph", {50.0, 400.0, -100.0}, {2}, {3});
    // The count 3 covers the bead, the default slot and the graph that follow the carried point.
    build(model, "PCv", "ProcCurve", {kx_DEFAULTOBJECT, carried, drive, kx_DEFAULTOBJECT, graph}, {8, 1},
          {3});
    kx_OBJ m1 = build(model, "Mg1", "AbsMagnet", {s0, 0.6, 0.7});
    kx_OBJ m2 = build(model, "Mg2", "AbsMagnet", {s0, 0.3, 0.5});
    kx_OBJ mid = build(model, "Mid", "AbsBead",
                       {build(model, "Jn", "Line", {kx_DEFAULTOBJECT, m1, m2}, {4, 1}), 0.5});
    build(model, "PPs", "ProcPtSurf", {mid, m1, m2}, {4, 1, 4, 1, 0}, {2});
    kx_OBJ ray = build(model, "Ray", "Line", {kx_DEFAULTOBJECT, point(model, "Top", 0, 0, 5000), drive}, {4, 1});
    build(model, "PCs", "ProcCvSurf", {ray, drive}, {4, 1, 4, 1, 0}, {1});
    kx_OBJ rm = build(model, "RMg", "RelMagnet", {m1, 0.05, 0.1});
    build(model, "PSn", "ProcSnake", {kx_DEFAULTOBJECT, rm, drive}, {8, 1}, {1});
    // A pick of the third item by the index 2.5, and an IntPoint on it.
    kx_OBJ list = build(model, "OL", "ObjectList", {s1, s2, s3}, {}, {3});
    kx_OBJ pick = build(model, "Pk", "LSObject", {list, 2.5});
    build(model, "IP", "IntPoint", {kx_PLANEX0OBJECT, pick, kx_PLANEY0OBJECT, 300.0, 25.0, 200.0});

    std::map<std::string, kxtest::Evaluated> before;
    // Takes in the whole model, the curves from SetUp and the failing Bad included, and must
    // finish before the save so that each object is marked to be written in full.
    for (auto &[name, o] : kxtest::ObjectsByName(model)) {
        kx_SetObjectFormatted(o, 1);
        before[name] = derivedRoundTripValue(o);
    }
    // Two equal failures would compare as the same, so these objects must first be shown to
    // evaluate and to yield values. Pk is a selection and is only required to succeed.
    for (const char *name : {"RS", "LS", "BX", "BSo", "EM", "PCv", "PPs", "PCs", "PSn", "BR", "IP", "Pk"}) {
        EXPECT_EQ(before[name].ok, 1) << name << " error " << before[name].error;
        if (std::string(name) != "Pk") EXPECT_FALSE(before[name].v.empty()) << name;
    }
    kx_MODEL back = nullptr;
    // A fatal failure inside a helper only leaves the helper. The macro ends the test too, before
    // back is used.
    ASSERT_NO_FATAL_FAILURE(kxtest::SaveAndReadBack(model, "derived_mm.vz2", &back));
    EXPECT_EQ(kx_GetModelUnits(back), KXU_MM_G);
    kxtest::ExpectSameEvaluation(before, back, derivedRoundTripValue, 1e-12);
    kx_DestroyModel(back);
}

} // namespace
