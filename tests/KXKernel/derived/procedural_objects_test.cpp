// Procedural objects against the chain applied to their sources: the locus
// of a point carried by sliding beads, graphs driving the moving point's
// reals, traced surfaces; the model is as it was after every outcome, with
// the journal and the callbacks restored; the errors of the types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "derived_support.h"
#include "kxkernel/kxkernel.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class Procedural : public kxtest::KernelTest {
protected:
    // The line from (0, 0, 0) to (10, 0, 0) and the quarter circle of
    // radius 2 about the origin in the xy plane.
    kx_OBJ line() {
        return build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "L0"), point(model, "L1", 10, 0, 0)},
                     {8, 1});
    }
    kx_OBJ arc() {
        return build(model, "A", "Arc",
                     {kx_DEFAULTOBJECT, point(model, "A1", 2, 0, 0),
                      point(model, "A2", std::sqrt(2.0), std::sqrt(2.0), 0), point(model, "A3", 0, 2, 0)},
                     {16, 1, 1});
    }
    kx_OBJ bead(const char *name, kx_OBJ c, double t) { return build(model, name, "AbsBead", {c, t}); }
    kx_OBJ proc(const char *name, kx_OBJ moving, std::vector<kxtest::Arg> list, int div = 8) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, moving};
        args.insert(args.end(), list.begin(), list.end());
        return build(model, name, "ProcCurve", args, {div, 1}, {int32_t(list.size())});
    }
    static double beadT(kx_OBJ b) {
        kx_OBJ host = nullptr;
        double t = -1;
        kx_EvalBead(b, &host, &t);
        return t;
    }
    // Steps the record's driving bead through t outside a trace and expects
    // the moving point to give at each step the bits of `traced` (three
    // coordinates a step); the bead is put back afterwards.
    static void expectStepwiseBits(KXProcDrivers &d, kx_OBJ drive, kx_OBJ moving, const s_Array &t,
                                   const std::vector<double> &traced) {
        const double s0 = d.savedT.data[0];
        for (int i = t.lower[0]; i <= t.upper[0]; ++i) {
            ASSERT_EQ(kx_SetObjectReal(drive, 0, s0 + kx::A1(&t, i) - s0), 0);
            kx_InvalidateObjects(&d.between);
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(moving, p));
            for (int c = 0; c < 3; ++c) {
                const double q = traced[size_t(3 * (i - t.lower[0]) + c)];
                EXPECT_TRUE(p[c] == q && std::signbit(p[c]) == std::signbit(q))
                    << "step " << i << " coordinate " << c << ": " << p[c] << " vs " << q;
            }
        }
        kx_SetObjectReal(drive, 0, s0);
        kx_InvalidateObjects(&d.between);
    }
    static void freeDrivers(KXProcDrivers &r) {
        for (SDAH *h : {&r.graphSlots, &r.beads, &r.between})
            kx_RedimSDAH(h, 0);
        kx_RedimSDAF(&r.savedReals, 0);
        kx_RedimSDAF(&r.savedT, 0);
    }
};

TEST_F(Procedural, ALocusOfAPointCarriedByABead) {
    kx_OBJ a = arc(), b = bead("B", a, 0.3);
    kx_OBJ moving = build(model, "P", "RelPoint", {b, 0.5, 0.0, 1.0});
    kx_OBJ pc = proc("PC", moving, {b});
    // At the table's nodes; the bead reads its point from the arc's table.
    const std::vector<double> ts = dtest::uniform(8);
    const dtest::Rows r = dtest::curveAt(pc, ts, 1);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(pc);
    const dtest::Rows ref = dtest::curveAt(a, ts, 1);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(r.p[i], ref.p[i] + V3{0.5, 0, 1}, 1e-5);
        dtest::expectNear(r.d1[i], ref.d1[i], 1e-3);
    }
    // The bead is back where it was, and valid.
    EXPECT_DOUBLE_EQ(beadT(b), 0.3);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(moving, p), 1);
    EXPECT_NEAR(p[0], 2 * std::cos(0.3 * M_PI / 2) + 0.5, 1e-12);
}

TEST_F(Procedural, AChainOfFiveStepsIsTheChainAppliedToItsSource) {
    kx_OBJ l = line(), b = bead("B", l, 0.6);
    kx_OBJ p = b;
    for (int k = 1; k <= 5; ++k)
        p = build(model, ("P" + std::to_string(k)).c_str(), "RelPoint", {p, 0.1, 0.2 * k, 0.0});
    kx_OBJ pc = proc("PC", p, {b});
    const std::vector<double> ts = dtest::uniform(8);
    const dtest::Rows r = dtest::curveAt(pc, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(pc);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(r.p[i], {10 * ts[i] + 0.5, 3.0, 0}, 1e-12);
    double q[3];
    ASSERT_EQ(kx_EvalPoint(p, q), 1);
    EXPECT_NEAR(q[0], 6.5, 1e-12);
}

TEST_F(Procedural, BeadsKeepTheirOffsetsAndGraphsDriveReals) {
    kx_OBJ l = line(), b1 = bead("B1", l, 0.2), b2 = bead("B2", l, 0.5);
    kx_OBJ mid = build(model, "Mid", "BlendPoint", {b1, 0.5, b2, 0.5}, {2}, {2});
    kx_OBJ pc = proc("PC", mid, {b1, b2});
    const std::vector<double> ts = dtest::uniform(8);
    const dtest::Rows r = dtest::curveAt(pc, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(pc);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(r.p[i], {10 * (ts[i] + 0.15), 0, 0}, 1e-12);
    EXPECT_DOUBLE_EQ(beadT(b2), 0.5);
    // A rising graph drives dy; a default slot keeps dx.
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0}, {1}, {2});
    kx_OBJ b = bead("B", l, 0.0);
    kx_OBJ moving = build(model, "P", "RelPoint", {b, 0.25, 0.0, 0.0});
    kx_OBJ pg = proc("PG", moving, {b, kx_DEFAULTOBJECT, g});
    const dtest::Rows q = dtest::curveAt(pg, ts, 0);
    ASSERT_TRUE(q.ok) << kx_GetObjectError(pg);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(q.p[i], {10 * ts[i] + 0.25, ts[i], 0}, 1e-12);
    double y = -1;
    ASSERT_EQ(kx_GetObjectReal(moving, 1, &y), 0);
    EXPECT_EQ(y, 0.0);
}

// Breaks of the curve a driving bead runs on come to the trace moved by that
// bead's offset from the first; a graph's breaks come as they are. Beads at
// 0.2 and 0.5 on a polygon that turns at t = 0.5 from +x to +y (speed 10):
// the midpoint of the two breaks at 0.2 (second bead on the corner) and at
// 0.5 (first bead on it).
TEST_F(Procedural, BreaksOfTheDriversCurvesAndGraphsReachTheTrace) {
    kx_OBJ poly = build(
        model, "PL", "BCurve",
        {kx_DEFAULTOBJECT, point(model, "Q0"), point(model, "Q1", 5, 0, 0), point(model, "Q2", 5, 5, 0)},
        {16, 1, 1}, {3});
    ASSERT_TRUE(kx_ForceValidTable(poly));
    ASSERT_EQ(kx_NumCurveBreaks(poly, -1), 1);
    kx_OBJ b1 = bead("B1", poly, 0.2), b2 = bead("B2", poly, 0.5);
    kx_OBJ mid = build(model, "Mid", "BlendPoint", {b1, 0.5, b2, 0.5}, {2}, {2});
    kx_OBJ pc = proc("PC", mid, {b1, b2});
    ASSERT_TRUE(kx_ForceValidTable(pc)) << kx_GetObjectError(pc);
    struct Want {
        double t;
        V3 p, left, right;
    };
    auto expectBreaks = [](kx_OBJ o, const std::vector<Want> &want) {
        ASSERT_EQ(kx_NumCurveBreaks(o, -1), int(want.size()));
        for (size_t k = 0; k < want.size(); ++k) {
            const s_Break *b = kx_GetCurveBreak(o, -1, int(k) + 1);
            const Want &w = want[k];
            EXPECT_NEAR(b->t, w.t, 1e-12);
            const double v[3][3] = {
                {w.p.x, w.p.y, w.p.z}, {w.left.x, w.left.y, w.left.z}, {w.right.x, w.right.y, w.right.z}};
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(b->value[c], v[0][c], 1e-9) << w.t;
                EXPECT_NEAR(b->left[c], v[1][c], 1e-4) << w.t;
                EXPECT_NEAR(b->right[c], v[2][c], 1e-4) << w.t;
            }
        }
    };
    expectBreaks(pc, {{0.2, {3.5, 0, 0}, {10, 0, 0}, {5, 5, 0}}, {0.5, {5, 1.5, 0}, {5, 5, 0}, {0, 10, 0}}});
    // A tent graph driving dy of a point on a bead along (10 t, 0, 0).
    kx_OBJ l = line(), b = bead("B", l, 0.0);
    kx_OBJ tent = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    kx_OBJ moving = build(model, "P", "RelPoint", {b, 0.25, 0.0, 0.0});
    kx_OBJ pg = proc("PG", moving, {b, kx_DEFAULTOBJECT, tent});
    ASSERT_TRUE(kx_ForceValidTable(pg)) << kx_GetObjectError(pg);
    expectBreaks(pg, {{0.5, {5.25, 1, 0}, {10, 2, 0}, {10, -2, 0}}});
}

TEST_F(Procedural, ASnakeOfAMagnetDrivenByAGraph) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 4, 2, 0.0, 4);
    kx_OBJ m = build(model, "M", "AbsMagnet", {plane, 0.3, 0.9});
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0}, {1}, {2});
    kx_OBJ ps = build(model, "PS", "ProcSnake", {kx_DEFAULTOBJECT, m, kx_DEFAULTOBJECT, g}, {8, 1}, {2});
    ASSERT_NE(ps, nullptr);
    s_Array t, r;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&r, 1);
    kx_Redim(&t, 1, 0, 4);
    for (int i = 0; i <= 4; ++i)
        kx::A1(&t, i) = i / 4.0;
    kx_Redim(&r, 3, 0, 4, 0, 1, 1, 2);
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_Snake(ps, &t, 0, 1, &host, &r), 1) << kx_GetObjectError(ps);
    EXPECT_EQ(host, plane);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_NEAR(kx::A3(&r, i, 0, 1), 0.3, 1e-12);
        EXPECT_NEAR(kx::A3(&r, i, 0, 2), i / 4.0, 1e-12);
        EXPECT_NEAR(kx::A3(&r, i, 1, 2), 1.0, 1e-6);
    }
    kx_Redim(&t, 0);
    kx_Redim(&r, 0);
    double uv[2];
    ASSERT_EQ(kx_EvalMagnet(m, &host, uv), 1);
    EXPECT_EQ(uv[1], 0.9);
}

TEST_F(Procedural, TracedSurfaces) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 4, 2, 0.0, 4);
    kx_OBJ m = build(model, "M", "AbsMagnet", {plane, 0.25, 0.75});
    kx_OBJ above = build(model, "Up", "RelPoint", {m, 0.0, 0.0, 1.0});
    kx_OBJ pt = build(model, "PS", "ProcPtSurf", {above, m}, {4, 1, 4, 1, 0}, {1});
    const std::vector<double> g = {0, 0.25, 0.5, 0.75, 1};
    const auto s = kxtest::surfaceGrid(pt, g, g);
    ASSERT_EQ(s.size(), 75u) << kx_GetObjectError(pt);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 5; ++j) {
            EXPECT_NEAR(s[(i * 5 + j) * 3], 4 * g[i], 1e-12);
            EXPECT_NEAR(s[(i * 5 + j) * 3 + 1], 2 * g[j], 1e-12);
            EXPECT_NEAR(s[(i * 5 + j) * 3 + 2], 1.0, 1e-12);
        }
    double uv[2];
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_EvalMagnet(m, &host, uv), 1);
    EXPECT_EQ(uv[0], 0.25);
    EXPECT_EQ(uv[1], 0.75);
    // A line from a fixed point to a bead sliding along another line.
    kx_OBJ l = line(), b = bead("B", l, 0.0);
    kx_OBJ ray = build(model, "R", "Line", {kx_DEFAULTOBJECT, point(model, "Top", 0, 0, 5), b}, {4, 1});
    kx_OBJ cv = build(model, "CS", "ProcCvSurf", {ray, b}, {4, 1, 4, 1, 0}, {1});
    const auto c = kxtest::surfaceGrid(cv, g, g);
    ASSERT_EQ(c.size(), 75u) << kx_GetObjectError(cv);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 5; ++j) {
            EXPECT_NEAR(c[(i * 5 + j) * 3], g[j] * 10 * g[i], 1e-12);
            EXPECT_NEAR(c[(i * 5 + j) * 3 + 2], 5 * (1 - g[j]), 1e-12);
        }
}

TEST_F(Procedural, JournalAndCallbacksComeBackOnEveryPath) {
    kx_OBJ l = line(), b = bead("B", l, 0.4);
    kx_OBJ moving = build(model, "P", "RelPoint", {b, 0.0, 0.0, 0.0});
    kx_OBJ good = proc("Good", moving, {b});
    kx_OBJ rel = build(model, "RB", "RelBead", {b, 0.1});
    kx_OBJ bad = proc("Bad", moving, {rel});
    kx_OBJ tooMany =
        proc("Many", moving, {b, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT});
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 1, 1, 0.0, 4);
    kx_OBJ am = build(model, "AM", "AbsMagnet", {plane, 0.5, 0.5});
    kx_OBJ rm = build(model, "RM", "RelMagnet", {am, 0.1, 0.1});
    kx_OBJ ptBad = build(model, "PB", "ProcPtSurf", {moving, rm}, {4, 1, 4, 1, 0}, {1});
    // An arc through a bead crossing the line of its other two points: at
    // t = 0.5 the three points lie on a line out of sequence and the arc,
    // and the point on it, cannot be built.
    kx_OBJ cross =
        build(model, "X", "Line",
              {kx_DEFAULTOBJECT, point(model, "X0", 5, -1, 0), point(model, "X1", 5, 1, 0)}, {8, 1});
    kx_OBJ xb = bead("XB", cross, 0.4);
    kx_OBJ arc =
        build(model, "Arc", "Arc",
              {kx_DEFAULTOBJECT, point(model, "Q1", 0, 0, 0), xb, point(model, "Q3", 2, 0, 0)}, {8, 1, 1});
    kx_OBJ onArc = build(model, "OA", "AbsBead", {arc, 0.5});
    kx_OBJ broken = proc("Broken", onArc, {xb});
    struct Case {
        const char *what;
        kx_OBJ object;
        int code;
    } cases[] = {
        {"a traced curve", good, 0},
        {"a driving bead that is no AbsBead", bad, 207},
        {"more graph slots than reals", tooMany, 219},
        {"a magnet that is no AbsMagnet", ptBad, 223},
        {"a moving point that fails on the way", broken, 211},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.object, nullptr) << c.what;
        kx_UndoSuspend(0);
        kx_SetCallbacksEnabled(1);
        EXPECT_EQ(kx_ForceValidTable(c.object), c.code == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(kx_GetObjectError(c.object), c.code) << c.what;
        EXPECT_EQ(kx_GetCallbacksEnabled(), 1) << c.what;
        EXPECT_EQ(kx_UndoSuspend(0), 0) << c.what;
        EXPECT_DOUBLE_EQ(beadT(b), 0.4) << c.what;
    }
    const char *details = kx_GetObjectErrorDetails(broken);
    EXPECT_STREQ(details ? details : "", "2    0.500");
    EXPECT_DOUBLE_EQ(beadT(xb), 0.4);
    double p[3];
    EXPECT_EQ(kx_EvalPoint(onArc, p), 1);
}

// A swept curve that cannot be built at some u fails with 211 and names the
// sweep (3) and that u; an entry of the driver list that is neither a bead,
// a ring, a graph nor the default object is refused with 109. The drivers
// are back where they were.
TEST_F(Procedural, SweptCurveFailingOnTheWayAndAStrayEntry) {
    kx_OBJ cross =
        build(model, "X", "Line",
              {kx_DEFAULTOBJECT, point(model, "X0", 5, -1, 0), point(model, "X1", 5, 1, 0)}, {8, 1});
    kx_OBJ xb = bead("XB", cross, 0.4);
    kx_OBJ arc =
        build(model, "Arc", "Arc",
              {kx_DEFAULTOBJECT, point(model, "Q1", 0, 0, 0), xb, point(model, "Q3", 2, 0, 0)}, {8, 1, 1});
    kx_OBJ sweep = build(model, "CS", "ProcCvSurf", {arc, xb}, {4, 1, 4, 1, 0}, {1});
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(kx_ForceValidTable(sweep), 0);
    EXPECT_EQ(kx_GetObjectError(sweep), 211);
    const char *details = kx_GetObjectErrorDetails(sweep);
    EXPECT_STREQ(details ? details : "", "3    0.500");
    EXPECT_DOUBLE_EQ(beadT(xb), 0.4);
    EXPECT_EQ(kx_ForceValidTable(arc), 1);

    kx_OBJ l = line(), b = bead("B", l, 0.4);
    kx_OBJ moving = build(model, "P", "RelPoint", {b, 0.0, 0.0, 0.0});
    kx_OBJ stray = proc("Stray", moving, {b, point(model, "S", 1, 1, 1)});
    EXPECT_EQ(kx_ForceValidTable(stray), 0);
    EXPECT_EQ(kx_GetObjectError(stray), 109);
}

// The driver record and the trace through the C interface: two beads on a
// line keep their offset, a graph drives the moving point's real 0, the
// derivative row comes from the forward step, and the drivers are back
// afterwards; a bead that is not an AbsBead is refused with 207.
TEST_F(Procedural, DriversAndTraceThroughTheInterface) {
    kx_OBJ l = line(), b1 = bead("B1", l, 0.2), b2 = bead("B2", l, 0.5);
    kx_OBJ moving = build(model, "P", "RelPoint", {b2, 0.5, 0.0, 1.0});
    kx_OBJ pc = proc("PC", moving, {b1, b2, kx_DEFAULTOBJECT});
    KXProcDrivers d{};
    ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
    EXPECT_EQ(d.valid, 1);
    EXPECT_EQ(d.moving, moving);
    ASSERT_EQ(d.beads.count, 2);
    EXPECT_EQ(d.beads.data[1], b2);
    ASSERT_EQ(d.savedT.count, 2);
    EXPECT_DOUBLE_EQ(d.savedT.data[1], 0.5);
    ASSERT_EQ(d.graphSlots.count, 1);
    EXPECT_EQ(d.graphSlots.data[0], kx_DEFAULTOBJECT);
    EXPECT_DOUBLE_EQ(d.savedReals.data[0], 0.5);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 2);
    const double ts[3] = {0.0, 0.1, 0.4};
    for (int i = 0; i <= 2; ++i)
        kx::A1(&t, i) = ts[i];
    kx_Redim(&out, 3, 0, 2, 0, 1, 1, 3);
    double current = -1;
    ASSERT_EQ(kx_TraceProcDrivers(pc, &d, &t, 1, &out, &current), 0);
    for (int i = 0; i <= 2; ++i) {
        // The second bead rides 0.3 ahead of the first, which sits at t.
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), 10 * (ts[i] + 0.3) + 0.5, 1e-9) << i;
        EXPECT_NEAR(kx::A3(&out, i, 0, 3), 1.0, 1e-12);
        EXPECT_NEAR(kx::A3(&out, i, 1, 1), 10.0, 1e-5);
        EXPECT_NEAR(kx::A3(&out, i, 1, 2), 0.0, 1e-9);
    }
    EXPECT_DOUBLE_EQ(beadT(b1), 0.2);
    EXPECT_DOUBLE_EQ(beadT(b2), 0.5);
    // A record that is not valid, and the wrong kind of bead.
    KXProcDrivers bad{};
    EXPECT_EQ(kx_TraceProcDrivers(pc, &bad, &t, 0, &out, &current), KX_ERR_PROGRAM_MATH);
    kx_OBJ rel = build(model, "RB", "RelBead", {b1, 0.1});
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(kx_GetProcCurveDrivers(proc("PC2", moving, {rel}), &bad), 0);
    EXPECT_EQ(bad.error, KX_ERR_PROC_CONTROL_NOT_ABSOLUTE);
    EXPECT_EQ(kx_GetProcCurveDrivers(l, &bad), 0); // not a procedural curve
    freeDrivers(d);
    freeDrivers(bad);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// An offset of an arc as the IGES reader makes it: a point at a distance
// along the tangent at a bead, turned a quarter about an axis line from
// the bead. The trace reads the axis line from its points at each step
// without building its table, and gives the same bits as the chain
// evaluated one step at a time outside a trace (which builds the line's
// table and evaluates its exact form).
TEST_F(Procedural, TracedAxisLineGivesTheStepwiseChainBitForBit) {
    kx_OBJ a = arc(), b = bead("B", a, 0.3);
    kx_OBJ tp = build(model, "TP", "TanPoint", {b, 0.75});
    kx_OBJ rp = build(model, "RP", "RelPoint", {b, 0.3, -0.2, 0.9});
    kx_OBJ ax = build(model, "AX", "Line", {kx_DEFAULTOBJECT, b, rp}, {8, 4});
    kx_OBJ mp = build(model, "MP", "RotatPoint", {tp, ax, 90.0});
    ASSERT_TRUE(tp && rp && ax && mp);
    kx_OBJ pc = proc("PC", mp, {b});
    ASSERT_TRUE(kx_ForceValidTable(pc));
    KXProcDrivers d{};
    ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
    const int n = 40;
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = i == n ? 1.0 : std::pow(double(i) / n, 1.3) + 1e-7 * i;
    kx_Redim(&out, 3, 0, n, 0, 0, 1, 3);
    kxw_ResetWorkCounts();
    ASSERT_EQ(kx_TraceProcDrivers(pc, &d, &t, 0, &out, nullptr), 0);
    // At most the tables built when the model is put back, none per step.
    EXPECT_LE(kxw_GetWorkCount(KXW_CURVE_TABLES), 2u);
    std::vector<double> traced;
    for (int i = 0; i <= n; ++i)
        for (int c = 1; c <= 3; ++c)
            traced.push_back(kx::A3(&out, i, 0, c));
    expectStepwiseBits(d, b, mp, t, traced);
    freeDrivers(d);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// The trace of a point on an arc that the driver itself moves: the arc
// passes through the driving bead, and a second bead rides the arc at a
// fixed parameter with a tangent point on it. Each step reshapes the arc,
// so nothing read from the arc at one step may serve the next; after an
// edit of the arc (a point moved, then a relabel given) the trace follows
// the edited arc. The trace must give the bits of the chain evaluated one
// step at a time outside a trace.
TEST_F(Procedural, ArcMovedByTheDriverIsReadAfreshAtEveryStep) {
    kx_OBJ l = line(), drive = bead("D", l, 0.2);
    kx_OBJ a3 = point(model, "Q3", 0, 2, 0);
    kx_OBJ q1 = point(model, "Q1", 2, 0, 0);
    kx_OBJ a = build(model, "AM", "Arc", {kx_DEFAULTOBJECT, q1, drive, a3}, {16, 1, 1});
    kx_OBJ rider = bead("R", a, 0.3);
    kx_OBJ tp = build(model, "TR", "TanPoint", {rider, 0.75});
    ASSERT_TRUE(a && rider && tp);
    kx_OBJ pc = proc("PA", tp, {drive});
    ASSERT_TRUE(kx_ForceValidTable(pc));
    const int n = 24;
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = 0.1 + 0.8 * i / n;
    kx_Redim(&out, 3, 0, n, 0, 1, 1, 3);
    kx_OBJ rl = build(model, "RLA", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    ASSERT_TRUE(rl);
    for (const int round : {0, 1, 2}) {
        SCOPED_TRACE(round);
        if (round == 1) ASSERT_EQ(kx_SetObjectReal(a3, 1, 3.5), 0);
        if (round == 2) ASSERT_EQ(kx_SetObjectRelabel(a, rl), 1);
        ASSERT_TRUE(kx_ForceValidTable(pc));
        KXProcDrivers d{};
        ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
        ASSERT_EQ(kx_TraceProcDrivers(pc, &d, &t, 1, &out, nullptr), 0);
        std::vector<double> first; // the trace's points, before the stepwise pass
        for (int i = 0; i <= n; ++i)
            for (int c = 1; c <= 3; ++c)
                first.push_back(kx::A3(&out, i, 0, c));
        expectStepwiseBits(d, drive, tp, t, first);
        freeDrivers(d);
    }
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// An offset chain as the IGES reader makes it (a tangent point turned about
// an axis line, both hanging from the one driving bead) is traced in one
// pass that clears nothing, and every coordinate of its points and of its
// forward-difference tangents has the bits of the stepwise trace: the same
// record with one more object between, which the one pass leaves to the
// steps. The cases are where a wrong rule answers differently: a negative
// offset, the turn the other way, the axis the other way, a slanted axis
// (its direction moves in its last bits from step to step) and another
// angle, a clockwise arc, a relabelled arc (read through the curve
// dispatcher), a B-spline and a line as the base, the bead saved away from
// 0 (it is placed at saved + t - saved). On the arcs the points lie on the circle of the
// offset radius about the arc's centre, and the tangents are that circle's
// to the forward step's accuracy.
TEST_F(Procedural, OffsetChainInOnePassGivesTheStepwiseTraceBits) {
    enum Base { Ccw, Cw, Relabelled, Spline, Straight };
    struct Case {
        const char *what;
        Base base;
        double saved, along, vx, vy, vz, angle;
        double radius; // of the offset circle about the origin; 0 where there is none
    } cases[] = {
        {"inside a counter-clockwise arc", Ccw, 0.0, 0.75, 0, 0, 1.0, 90.0, 1.25},
        {"a negative offset", Ccw, 0.0, -0.5, 0, 0, 1.0, 90.0, 2.5},
        {"turned the other way", Ccw, 0.0, 0.75, 0, 0, 1.0, -90.0, 2.75},
        {"about the axis the other way", Ccw, 0.3, 0.75, 0, 0, -1.0, 90.0, 2.75},
        {"a clockwise arc", Cw, 0.0, 0.75, 0, 0, 1.0, 90.0, 2.75},
        {"a clockwise arc, negative offset, bead saved at 0.3", Cw, 0.3, -0.5, 0, 0, 1.0, 90.0, 1.5},
        {"a slanted axis, turned by 37 degrees", Cw, 0.2, 0.6, 0.3, -0.2, 0.9, 37.0, 0.0},
        {"a relabelled arc", Relabelled, 0.0, 0.75, 0, 0, 1.0, 90.0, 1.25},
        {"a B-spline base", Spline, 0.6, 0.4, 0, 0, 1.0, 90.0, 0.0},
        {"a line base, slanted axis", Straight, 0.0, -1.0, 0.1, 0.7, 1.0, 90.0, 0.0},
    };
    // The chain of a case in a model; its ProcCurve evaluated once (by the
    // steps: nothing of the chain is evaluated yet), and the model's box
    // made again from its objects.
    struct Chain {
        kx_OBJ b = nullptr, mp = nullptr, pc = nullptr;
    };
    auto chainIn = [](kx_MODEL m, const Case &c, Chain *out) {
        const double r = std::sqrt(2.0);
        kx_OBJ base = nullptr;
        switch (c.base) {
        case Ccw:
        case Relabelled:
            base = build(m, "A", "Arc",
                         {kx_DEFAULTOBJECT, point(m, "A1", 2, 0, 0), point(m, "A2", r, r, 0), point(m, "A3", 0, 2, 0)},
                         {16, 1, 1});
            if (base && c.base == Relabelled)
                ASSERT_EQ(kx_SetObjectRelabel(base, build(m, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4})), 1);
            break;
        case Cw:
            base = build(m, "A", "Arc",
                         {kx_DEFAULTOBJECT, point(m, "A1", 0, 2, 0), point(m, "A2", r, r, 0), point(m, "A3", 2, 0, 0)},
                         {16, 1, 1});
            break;
        case Spline:
            base = build(m, "S", "BCurve",
                         {kx_DEFAULTOBJECT, point(m, "S1", 0, 0, 0), point(m, "S2", 1, 2, 0.5), point(m, "S3", 3, 0, 0)},
                         {8, 1, 2}, {3});
            break;
        case Straight:
            base = build(m, "L", "Line", {kx_DEFAULTOBJECT, point(m, "L0"), point(m, "L1", 4, 1, 0)}, {8, 1});
            break;
        }
        ASSERT_NE(base, nullptr);
        kx_OBJ b = build(m, "B", "AbsBead", {base, c.saved});
        kx_OBJ tp = build(m, "TP", "TanPoint", {b, c.along});
        kx_OBJ rp = build(m, "RP", "RelPoint", {b, c.vx, c.vy, c.vz});
        kx_OBJ ax = build(m, "AX", "Line", {kx_DEFAULTOBJECT, b, rp}, {8, 4});
        kx_OBJ mp = build(m, "MP", "RotatPoint", {tp, ax, c.angle});
        ASSERT_TRUE(b && tp && rp && ax && mp);
        kx_OBJ pc = build(m, "PC", "ProcCurve", {kx_DEFAULTOBJECT, mp, b}, {8, 1}, {1});
        ASSERT_TRUE(pc && kx_ForceValidTable(pc)) << kx_GetObjectError(pc);
        kx_UpdateExtents(m);
        *out = {b, mp, pc};
    };
    // Parameters between the table's nodes.
    const int n = 37;
    s_Array t;
    kx_InitializeArray(&t, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = (1 - 1e-5) * std::pow(double(i) / n, 1.2) + 1e-7 * i;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same chain in two models: one traced in one pass, the other
        // by the steps (its record holds one more object between).
        kx_MODEL ms[2] = {kx_CreateModel("Vesmar", nullptr), kx_CreateModel("Vesmar", nullptr)};
        Chain ch[2];
        s_Array out[2];
        BBox before[2], after[2];
        uint64_t tables[2];
        for (int w = 0; w < 2; ++w) {
            chainIn(ms[w], c, &ch[w]);
            if (HasFatalFailure()) break;
            KXProcDrivers d{};
            ASSERT_EQ(kx_GetProcCurveDrivers(ch[w].pc, &d), 1);
            if (w == 1) kx_AppendToSDAH(&d.between, point(ms[1], "Aside", 1, 1, 1));
            kx_InitializeArray(&out[w], 1);
            kx_Redim(&out[w], 3, 0, n, 0, 1, 1, 3);
            kx_GetModelBBox(ms[w], 0, &before[w]);
            kxw_ResetWorkCounts();
            EXPECT_EQ(kx_TraceProcDrivers(ch[w].pc, &d, &t, 1, &out[w], nullptr), 0);
            tables[w] = kxw_GetWorkCount(KXW_CURVE_TABLES);
            kx_GetModelBBox(ms[w], 0, &after[w]);
            EXPECT_DOUBLE_EQ(beadT(ch[w].b), c.saved);
            freeDrivers(d);
        }
        if (!HasFatalFailure()) {
            // The steps build the axis line's table again when they put the
            // model back; the one pass builds nothing.
            EXPECT_EQ(tables[0], 0u);
            EXPECT_GE(tables[1], 1u);
            int differ = 0;
            for (int i = 0; i <= n; ++i)
                for (int row = 0; row <= 1; ++row)
                    for (int q = 1; q <= 3; ++q) {
                        const double x = kx::A3(&out[0], i, row, q), y = kx::A3(&out[1], i, row, q);
                        if (!(x == y && std::signbit(x) == std::signbit(y)) && differ++ < 5)
                            ADD_FAILURE() << "t " << kx::A1(&t, i) << " row " << row << " coordinate " << q << ": "
                                          << x << " vs " << y;
                    }
            EXPECT_EQ(differ, 0);
            // The model's box takes in every point the steps evaluate (the
            // tangent points stick out past the ends of the quarter arc),
            // and names the same objects at its sides.
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(after[0].min[a], after[1].min[a]) << a;
                EXPECT_EQ(after[0].max[a], after[1].max[a]) << a;
            }
            if (&c == &cases[0]) EXPECT_LT(after[1].min[0], before[1].min[0]);
            kx_OBJ *sides[2] = {kx_GetModelBBoxObjects(ms[0]), kx_GetModelBBoxObjects(ms[1])};
            for (int a = 0; a < 6; ++a)
                EXPECT_STREQ(kx_GetObjectName(sides[0][a]), kx_GetObjectName(sides[1][a])) << a;
            if (c.radius > 0) {
                const double span = M_PI / 2;
                for (int i = 0; i <= n; ++i) {
                    const double x = kx::A3(&out[0], i, 0, 1), y = kx::A3(&out[0], i, 0, 2);
                    EXPECT_NEAR(std::hypot(x, y), c.radius, 1e-12) << kx::A1(&t, i);
                    EXPECT_NEAR(kx::A3(&out[0], i, 0, 3), 0.0, 1e-15);
                    // The tangent: a quarter turn of the radius vector, of
                    // length radius x span, to the forward step's accuracy
                    // (a relabel changes its length).
                    if (c.base == Relabelled) continue;
                    const double dx = kx::A3(&out[0], i, 1, 1), dy = kx::A3(&out[0], i, 1, 2);
                    EXPECT_NEAR(x * dx + y * dy, 0.0, 1e-5 * c.radius * c.radius);
                    EXPECT_NEAR(std::hypot(dx, dy), c.radius * span, 1e-5);
                }
            }
        }
        for (s_Array &a : out)
            kx_Redim(&a, 0);
        for (kx_MODEL m : ms)
            kx_DestroyModel(m);
        if (HasFatalFailure()) break;
    }
    kx_Redim(&t, 0);
}

// Where a step of an offset chain fails (an axis of zero length), the one
// pass gives way to the steps, which report 211 at that parameter and put
// the bead back.
TEST_F(Procedural, OffsetChainFailingOnTheWayIsReportedByTheSteps) {
    kx_OBJ a = arc(), b = bead("B", a, 0.25);
    kx_OBJ tp = build(model, "TP", "TanPoint", {b, 0.5});
    kx_OBJ rp = build(model, "RP", "RelPoint", {b, 0.0, 0.0, 0.0});
    kx_OBJ ax = build(model, "AX", "Line", {kx_DEFAULTOBJECT, b, rp}, {8, 4});
    kx_OBJ mp = build(model, "MP", "RotatPoint", {tp, ax, 90.0});
    ASSERT_TRUE(tp && rp && ax && mp);
    kx_OBJ pc = proc("PC", mp, {b});
    EXPECT_EQ(kx_ForceValidTable(pc), 0);
    EXPECT_EQ(kx_GetObjectError(pc), KX_ERR_PROC_CONSTRUCTION_FAILED);
    KXProcDrivers d{};
    ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 2);
    kx::A1(&t, 0) = 0.4;
    kx::A1(&t, 1) = 0.5;
    kx::A1(&t, 2) = 0.6;
    kx_Redim(&out, 3, 0, 2, 0, 1, 1, 3);
    double current = -1;
    EXPECT_EQ(kx_TraceProcDrivers(pc, &d, &t, 1, &out, &current), KX_ERR_PROC_CONSTRUCTION_FAILED);
    EXPECT_EQ(current, 0.4);
    EXPECT_DOUBLE_EQ(beadT(b), 0.25);
    freeDrivers(d);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// An axis of rounding (the relative point a few ulps of the coordinates
// from the bead) is judged by the steps alone: the one pass gives way to
// them wherever the axis is short against the model's size, so that the
// chain traces as its steps evaluate it, exactly, a few ulps off, in an
// oblique frame, in metres and in millimetres. An axis of no length fails
// in every placement; a sound one is traced in one pass with the steps'
// bits. (The one pass once took an axis of 1e-10 mm off the origin, which
// is 14 ulps there, as a direction of its own.)
TEST_F(Procedural, OffsetChainAxisOfRoundingIsJudgedByTheSteps) {
    const double r = std::sqrt(2.0);
    const double a[3][3] = {{2, 0, 0}, {r, r, 0}, {0, 2, 0}}, z[3] = {0, 0, 1};
    const int n = 9;
    s_Array t;
    kx_InitializeArray(&t, 1);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = (0.5 + i) / (n + 1);
    for (const kxtest::Placement &pl : kxtest::placements())
        for (double f : {0.0, 1e-13, 0.5}) {
            SCOPED_TRACE(::testing::Message() << pl.name << ", axis " << f << " m");
            double dir[3];
            kxtest::placeDirection(pl, z, dir);
            kx_MODEL ms[2] = {kx_CreateModel("Vesmar", nullptr), kx_CreateModel("Vesmar", nullptr)};
            s_Array out[2];
            uint64_t tables[2] = {0, 0};
            bool valid[2] = {false, false};
            for (int w = 0; w < 2; ++w) {
                kx_MODEL m = ms[w];
                kx_InitializeArray(&out[w], 1);
                kx_Redim(&out[w], 3, 0, n, 0, 1, 1, 3);
                double p[3][3];
                for (int k = 0; k < 3; ++k)
                    kxtest::placePoint(pl, a[k], p[k]);
                kx_OBJ arc = build(m, "A", "Arc",
                                   {kx_DEFAULTOBJECT, point(m, "A1", p[0][0], p[0][1], p[0][2]),
                                    point(m, "A2", p[1][0], p[1][1], p[1][2]), point(m, "A3", p[2][0], p[2][1], p[2][2])},
                                   {16, 1, 1});
                kx_OBJ b = build(m, "B", "AbsBead", {arc, 0.25});
                kx_OBJ tp = build(m, "TP", "TanPoint", {b, 0.5 * pl.scale});
                const double v = f * pl.scale;
                kx_OBJ rp = build(m, "RP", "RelPoint", {b, v * dir[0], v * dir[1], v * dir[2]});
                kx_OBJ ax = build(m, "AX", "Line", {kx_DEFAULTOBJECT, b, rp}, {8, 4});
                kx_OBJ mp = build(m, "MP", "RotatPoint", {tp, ax, 90.0});
                ASSERT_TRUE(arc && b && tp && rp && ax && mp);
                kx_OBJ pc = build(m, "PC", "ProcCurve", {kx_DEFAULTOBJECT, mp, b}, {8, 1}, {1});
                ASSERT_NE(pc, nullptr);
                valid[w] = kx_ForceValidTable(pc) != 0;
                if (!valid[w]) continue;
                kx_UpdateExtents(m);
                KXProcDrivers d{};
                ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
                // The second model's record holds one more object between:
                // the steps trace it.
                if (w == 1) kx_AppendToSDAH(&d.between, point(m, "Aside", 1, 1, 1));
                kxw_ResetWorkCounts();
                EXPECT_EQ(kx_TraceProcDrivers(pc, &d, &t, 1, &out[w], nullptr), 0);
                tables[w] = kxw_GetWorkCount(KXW_CURVE_TABLES);
                freeDrivers(d);
            }
            EXPECT_EQ(valid[0], valid[1]);
            if (f == 0.0) EXPECT_FALSE(valid[0]);
            if (f == 0.5) EXPECT_TRUE(valid[0]);
            if (valid[0] && valid[1]) {
                // The steps build the axis line's table again; the one pass
                // builds nothing, and answers only for the sound axis.
                EXPECT_GE(tables[1], 1u);
                if (f == 0.5) EXPECT_EQ(tables[0], 0u);
                else EXPECT_GE(tables[0], 1u) << "the one pass answered for an axis of rounding";
                int differ = 0;
                for (int i = 0; i <= n; ++i)
                    for (int row = 0; row <= 1; ++row)
                        for (int q = 1; q <= 3; ++q)
                            if (!(kx::A3(&out[0], i, row, q) == kx::A3(&out[1], i, row, q))) ++differ;
                EXPECT_EQ(differ, 0);
            }
            for (s_Array &o : out)
                kx_Redim(&o, 0);
            for (kx_MODEL m : ms)
                kx_DestroyModel(m);
        }
    kx_Redim(&t, 0);
}

// A point riding a bead over a tilted circle of radius 2500 (120 degrees of
// arc, a = 2 pi t / 3): the trace is the circle at the driven parameter, and
// its first derivative the forward step of 1e-6 of that circle (which
// differs from the exact tangent by about 1e-3 here). A driver picked
// through an object list drives the same way, a second bead keeping its
// offset of 0.3 from it, and the beads end where they were.
TEST_F(Procedural, TraceOfABeadOnATiltedCircleWithAPickedDriver) {
    const dtest::V3 C{1000, -2000, 500}, E1{1.0 / 3, 2.0 / 3, 2.0 / 3}, E2{2.0 / 3, 1.0 / 3, -2.0 / 3};
    const double R = 2500, span = 2 * M_PI / 3;
    auto at = [&](double t) { return C + (R * std::cos(span * t)) * E1 + (R * std::sin(span * t)) * E2; };
    auto pt = [&](const char *name, double t) {
        const V3 p = at(t);
        return point(model, name, p.x, p.y, p.z);
    };
    kx_OBJ a = build(model, "A", "Arc", {kx_DEFAULTOBJECT, pt("A1", 0), pt("A2", 0.5), pt("A3", 1)}, {16, 1, 1});
    kx_OBJ b = bead("B", a, 0.3);
    kx_OBJ pc = proc("PC", build(model, "P", "RelPoint", {b, 0.0, 0.0, 0.0}), {b});
    const std::vector<double> ts = {0.05, 0.4, 0.95};
    const dtest::Rows r = dtest::evalWith(
        [](kx_OBJ o, const s_Array *t, int d, s_Array *out) { return kx_EvalProcCurve(o, t, d, nullptr, out); },
        pc, ts, 1);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(pc);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(r.p[i], at(ts[i]), 1e-7);
        dtest::expectNear(r.d1[i], 1e6 * (at(ts[i] + 1e-6) - at(ts[i])), 1e-5);
    }
    EXPECT_EQ(beadT(b), 0.3);
    kx_OBJ b1 = bead("B1", a, 0.2), b2 = bead("B2", a, 0.5);
    kx_OBJ list = build(model, "OL", "ObjectList", {b1}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ pc2 = proc("PC2", build(model, "P2", "RelPoint", {b2, 0.0, 0.0, 0.0}), {pick, b2});
    const dtest::Rows q = dtest::evalWith(
        [](kx_OBJ o, const s_Array *t, int d, s_Array *out) { return kx_EvalProcCurve(o, t, d, nullptr, out); },
        pc2, ts, 0);
    ASSERT_TRUE(q.ok) << kx_GetObjectError(pc2);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(q.p[i], at(ts[i] + 0.3), 1e-7);
    EXPECT_EQ(beadT(b1), 0.2);
    EXPECT_EQ(beadT(b2), 0.5);
}

// Two magnets on a twisted, tilted bilinear surface, at (0.6, 0.7) and
// (0.3, 0.5), and the midpoint of the line between them as the moving
// point: the magnets move rigidly in (u, v), the first to (u, v), so the
// traced point is the mean of S(u, v) and S(u - 0.3, v - 0.2). Sending
// every magnet to (u, v), or mixing the second magnet's u and v offsets,
// gives another surface; the magnets end where they were.
TEST_F(Procedural, TracedSurfaceOfTwoMagnetsMovingRigidly) {
    const double P[4][3] = {{1, 2, 0.5}, {5, 3, 1.5}, {0.5, 6, 2}, {6, 7, 5}};
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ twisted = sb.bsurf({{P[0][0], P[0][1], P[0][2]},
                               {P[1][0], P[1][1], P[1][2]},
                               {P[2][0], P[2][1], P[2][2]},
                               {P[3][0], P[3][1], P[3][2]}},
                              2, 1, 1, 4);
    auto S = [&](double u, double v, int c) {
        return (1 - u) * (1 - v) * P[0][c] + u * (1 - v) * P[1][c] + (1 - u) * v * P[2][c] + u * v * P[3][c];
    };
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {twisted, 0.6, 0.7});
    kx_OBJ m2 = build(model, "M2", "AbsMagnet", {twisted, 0.3, 0.5});
    kx_OBJ joint = build(model, "J", "Line", {kx_DEFAULTOBJECT, m1, m2}, {4, 1});
    kx_OBJ mid = bead("Mid", joint, 0.5);
    kx_OBJ pt = build(model, "PS2", "ProcPtSurf", {mid, m1, m2}, {4, 1, 4, 1, 0}, {2});
    ASSERT_NE(pt, nullptr);
    const std::vector<double> g = {0, 0.25, 0.5, 0.75, 1};
    const auto s = kxtest::surfaceGrid(pt, g, g);
    ASSERT_EQ(s.size(), 75u) << kx_GetObjectError(pt);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 5; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(s[(i * 5 + j) * 3 + size_t(c)],
                            0.5 * (S(g[i], g[j], c) + S(g[i] - 0.3, g[j] - 0.2, c)), 1e-12)
                    << g[i] << " " << g[j] << " " << c;
    for (auto [m, u, v] : {std::tuple{m1, 0.6, 0.7}, std::tuple{m2, 0.3, 0.5}}) {
        double uv[2];
        kx_OBJ host = nullptr;
        ASSERT_EQ(kx_EvalMagnet(m, &host, uv), 1);
        EXPECT_EQ(uv[0], u);
        EXPECT_EQ(uv[1], v);
    }
}

// Graphs alone drive a traced curve: a point carried from a fixed point by
// its offsets, the first of them given by a graph (1 + 2t) and the second
// kept (a default slot). The curve is the line of that point, and the
// record of its drivers, which has no bead, traces the same through the
// interface.
TEST_F(Procedural, GraphsWithoutBeadsDriveTheTraceThroughTheInterface) {
    kx_OBJ origin = point(model, "O", 1, 2, 3);
    kx_OBJ moving = build(model, "P", "RelPoint", {origin, 0.5, -1.0, 0.25});
    kx_OBJ g = build(model, "G", "BGraph", {1.0, 3.0}, {1}, {2});
    kx_OBJ pc = proc("PG", moving, {g, kx_DEFAULTOBJECT});
    const std::vector<double> ts = {0.0, 0.35, 1.0};
    const dtest::Rows r = dtest::curveAt(pc, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(pc);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(r.p[i], V3{2 + 2 * ts[i], 1, 3.25}, 1e-9);
    KXProcDrivers d{};
    ASSERT_EQ(kx_GetProcCurveDrivers(pc, &d), 1);
    EXPECT_EQ(d.beads.count, 0);
    EXPECT_EQ(d.graphSlots.count, 2);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 2);
    for (int i = 0; i <= 2; ++i)
        kx::A1(&t, i) = ts[size_t(i)];
    kx_Redim(&out, 3, 0, 2, 0, 1, 1, 3);
    double current = -1;
    EXPECT_EQ(kx_TraceProcDrivers(pc, &d, &t, 1, &out, &current), 0);
    for (int i = 0; i <= 2; ++i) {
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), 2 + 2 * ts[size_t(i)], 1e-12) << i;
        EXPECT_NEAR(kx::A3(&out, i, 1, 1), 2.0, 1e-6) << i;
        EXPECT_NEAR(kx::A3(&out, i, 0, 2), 1.0, 1e-12) << i;
    }
    double kept = 0;
    ASSERT_EQ(kx_GetObjectReal(moving, 0, &kept), 0);
    EXPECT_EQ(kept, 0.5);
    freeDrivers(d);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

} // namespace

namespace {

// A driver whose value a Variable holds cannot be moved by the trace (the
// setter refuses it): the procedural object says so with 211 instead of
// drawing one point at every parameter, and the Variable and the links to
// it stay as they were. A bead's t, a real under a graph slot and a
// magnet's u are held alike.
TEST_F(Procedural, DriversHeldByAVariableAreRefused) {
    kx_OBJ l = line();
    kx_OBJ vt = build(model, "VT", "Variable", {0.3, 0.0, 1.0});
    kx_OBJ b = build(model, "B", "AbsBead", {l, vt});
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(beadT(b), 0.3);
    kx_OBJ onBead = build(model, "P", "RelPoint", {b, 0.0, 1.0, 0.0});
    kx_OBJ pc = proc("PC", onBead, {b});

    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ vy = build(model, "VY", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(vy, len), 0);
    kx_OBJ free = bead("BF", l, 0.0);
    kx_OBJ held = build(model, "PH", "RelPoint", {free, 0.25, vy, 0.0});
    ASSERT_NE(held, nullptr);
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0}, {1}, {2});
    kx_OBJ pg = proc("PG", held, {free, kx_DEFAULTOBJECT, g});

    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 4, 2, 0.0, 4);
    kx_OBJ vu = build(model, "VU", "Variable", {0.25, 0.0, 1.0});
    kx_OBJ m = build(model, "M", "AbsMagnet", {plane, vu, 0.75});
    ASSERT_NE(m, nullptr);
    kx_OBJ above = build(model, "Up", "RelPoint", {m, 0.0, 0.0, 1.0});
    kx_OBJ ps = build(model, "PS", "ProcPtSurf", {above, m}, {4, 1, 4, 1, 0}, {1});

    for (kx_OBJ o : {pc, pg, ps}) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(dtest::tableError(o), KX_ERR_PROC_CONSTRUCTION_FAILED) << kx_GetObjectName(o);
    }
    double v = 0;
    kx_OBJ holder = nullptr;
    for (auto [o, n, h, want] : {std::tuple{b, 0, vt, 0.3}, {held, 1, vy, 0.5}, {m, 0, vu, 0.25}}) {
        ASSERT_EQ(kx_GetObjectRealOrRealSupport(o, n, &holder, &v), 0);
        EXPECT_EQ(holder, h);
        EXPECT_DOUBLE_EQ(v, want);
    }
    // A default slot over a held real keeps it and is no refusal.
    kx_OBJ keep = proc("PK", held, {free, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT});
    EXPECT_EQ(dtest::tableError(keep), 0);
}

} // namespace
