// Chord-height tuning: lines drop to one division, a circle arc refines by
// doubling until its sagitta is within 1/800 of its size (never above 32
// divisions), a flat surface coarsens to 8, only the first count of each
// pair moves (the sub-divisions stay), a trimmed surface's triangles follow
// its trimmed area, and other classes are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

using kxtest::build;
using kxtest::point;
using ChordHeight = kxtest::KernelTest;

namespace {

int divisions(kx_OBJ o, int i = 0) {
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    kx_GetObjectDivisions(o, d, &n);
    return d[i];
}

} // namespace

TEST_F(ChordHeight, CurvesSurfacesAndOtherClasses) {
    kx_OBJ line = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, point(model, "L0"), point(model, "L1", 10, 0, 0)}, {8, 3});
    EXPECT_EQ(kx_FineTuneChordHeight(line), 1);
    EXPECT_EQ(divisions(line, 0), 1);
    EXPECT_EQ(divisions(line, 1), 1);
    // A quarter circle of radius 2: the estimate is R (1 - cos(pi / 2k)) / 4
    // against 0.00125 x its size (4/3).
    kx_OBJ c = point(model, "C"), a0 = point(model, "A0", 2, 0, 0), a1 = point(model, "A1", 0, 5, 0);
    for (auto [start, want] : {std::pair{4, 32}, std::pair{5, 20}}) {
        kx_OBJ arc = build(model, ("A" + std::to_string(start)).c_str(), "Arc", {kx_DEFAULTOBJECT, a0, c, a1},
                           {start, 1, 2});
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(kx_FineTuneChordHeight(arc), 0);
        EXPECT_EQ(divisions(arc), want) << start;
    }
    // A flat surface estimates 0 both ways: 16 halves to 8, 15 rounds to 8
    // (floor(15 / 2 + 0.5)), and neither goes below 8.
    kxtest::SurfaceBuilder sb(model);
    for (int start : {16, 15}) {
        kx_OBJ flat = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 1, 1, start);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(kx_FineTuneChordHeight(flat), 0);
        EXPECT_EQ(divisions(flat, 0), 8) << start;
        EXPECT_EQ(divisions(flat, 2), 8) << start;
    }
    EXPECT_NE(kx_FineTuneChordHeight(c), 0);
}

// Only the first count of each pair is tuned; the sub-divisions stay as
// they were. A full circle of radius 2 has the estimate R (1 - cos(2 pi /
// n)) / 4 over n table intervals against 0.00125 x the size of its starting
// table's box (at most 8/3): still 0.0096 at 32, so from 5 x 1 it doubles
// to 20 and 40 is refused, and from 4 x 1 it reaches 32; from 5 x 3 (15
// intervals, size 2.645) 20 x 3 meets the tolerance (0.0027 < 0.0033).
//
// A sphere octant of radius 3 has the box [0, 3]^3 (size 3, tolerance
// 0.00375) whatever its counts. Its largest deviation in either direction
// lies on a great circle (the equator along u, every meridian along v), a
// rational quadratic quarter circle sampled at even parameters; with n
// table intervals the estimate is 0.0617 (n = 4), 0.0281 (6), 0.0159 (8),
// 0.00711 (12), 0.00401 (16), 0.00179 (24), 0.00100 (32), 0.00045 (48).
// So 2 x 1 doubles to 32 (16 intervals still miss by 0.00026); 3 x 2
// doubles to 12 (24 intervals); 32 x 3 halves to 16 and 8 (24 intervals)
// and stops there, 4 being below 8.
TEST_F(ChordHeight, OnlyTheFirstCountOfEachPairIsTuned) {
    kx_OBJ c = point(model, "C"), a0 = point(model, "A0", 2, 0, 0), a1 = point(model, "A1", 0, 5, 0);
    struct Case {
        int div, sub, want;
    };
    int k = 0;
    for (const Case &cs : {Case{5, 1, 20}, Case{4, 1, 32}, Case{5, 3, 20}}) {
        SCOPED_TRACE(std::to_string(cs.div) + "x" + std::to_string(cs.sub));
        kx_OBJ circle = build(model, ("O" + std::to_string(k++)).c_str(), "Arc",
                              {kx_DEFAULTOBJECT, a0, c, a1}, {cs.div, cs.sub, 3});
        ASSERT_NE(circle, nullptr);
        // A full circle about C through A0.
        const double ts[4] = {0, 0.25, 0.5, 0.75};
        double pts[12];
        ASSERT_EQ(kx_EvalCurve(circle, ts, 4, 0, 0, pts), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::hypot(pts[3 * i], pts[3 * i + 1]), 2, 1e-12) << i;
        EXPECT_NEAR(pts[6], -2, 1e-12);
        EXPECT_EQ(kx_FineTuneChordHeight(circle), 0);
        EXPECT_EQ(divisions(circle, 0), cs.want);
        EXPECT_EQ(divisions(circle, 1), cs.sub);
    }
    kxtest::SurfaceBuilder sb(model);
    for (const Case &cs : {Case{2, 1, 32}, Case{3, 2, 12}, Case{32, 3, 8}}) {
        SCOPED_TRACE(std::to_string(cs.div) + "x" + std::to_string(cs.sub));
        kx_OBJ sphere = sb.sphereOctant(3.0, cs.div);
        ASSERT_NE(sphere, nullptr);
        const int32_t d[4] = {cs.div, cs.sub, cs.div, cs.sub};
        kx_SetObjectDivisions(sphere, d, 4);
        kx_InvalidateObjectAndDependencies(sphere);
        EXPECT_EQ(kx_FineTuneChordHeight(sphere), 0);
        for (int index : {0, 2}) {
            EXPECT_EQ(divisions(sphere, index), cs.want) << index;
            EXPECT_EQ(divisions(sphere, index + 1), cs.sub) << index;
        }
        // Left evaluated with the counts it reached.
        int nu = 0, nv = 0;
        ASSERT_NE(kx_GetSurfaceTable(sphere, &nu, &nv), nullptr);
        EXPECT_EQ(nu, cs.want * cs.sub);
        EXPECT_EQ(nv, cs.want * cs.sub);
    }
}

TEST_F(ChordHeight, TrimmedSurfaceTrianglesFollowItsTrimmedArea) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ base = sb.plane(0, 0, 1, 1, 0);
    auto mag = [&](double u, double v) {
        return build(model, sb.name("M").c_str(), "AbsMagnet", {base, u, v});
    };
    // A rectangle of four line snakes with the given divisions each.
    auto trim = [&](double u0, double v0, double u1, double v1, int div) {
        kx_OBJ m[4] = {mag(u0, v0), mag(u1, v0), mag(u1, v1), mag(u0, v1)};
        std::vector<kxtest::Arg> args{base};
        for (int k = 0; k < 4; ++k)
            args.emplace_back(build(model, sb.name("L").c_str(), "LineSnake",
                                    {kx_DEFAULTOBJECT, m[k], m[(k + 1) % 4]}, {div, 1}));
        return build(model, sb.name("TS").c_str(), "TrimSurf", args, {8, 1, 8, 1, 0, 1, 50}, {4});
    };
    auto wanted = [](kx_OBJ o) {
        int32_t n = 0;
        kx_GetObjectInt(o, 6, &n);
        return n;
    };
    struct Case {
        double u0, v0, u1, v1;
        int div, want;
    };
    // D = 4 div; e = perimeter / D; N = round(area / (0.433 e^2)) within [max(10, D), 1000].
    for (const Case &c : {Case{0.1, 0.1, 0.9, 0.9, 10, 231}, Case{0.1, 0.49, 0.9, 0.51, 10, 40},
                          Case{0.1, 0.1, 0.9, 0.9, 100, 1000}, Case{0.1, 0.1, 0.9, 0.9, 1, 10}}) {
        SCOPED_TRACE(c.div);
        kx_OBJ ts = trim(c.u0, c.v0, c.u1, c.v1, c.div);
        ASSERT_EQ(kx_ForceValidTable(ts), 1) << kx_GetObjectError(ts);
        EXPECT_EQ(kx_FineTuneChordHeight(ts), 0);
        EXPECT_EQ(wanted(ts), c.want);
        EXPECT_EQ(kx_ForceValidTable(ts), 1);
    }
}

namespace {

// Everything a trimmed surface's evaluation leaves behind, as bytes: box,
// display chain, tables, boundary tables and the triangulation it gives.
std::vector<unsigned char> evaluatedState(kx_OBJ o) {
    std::vector<unsigned char> out;
    auto put = [&](const void *p, size_t n) {
        const auto *b = static_cast<const unsigned char *>(p);
        out.insert(out.end(), b, b + n);
    };
    auto arr = [&](const s_Array *a) {
        if (!a || !a->data) return put("-", 1);
        size_t n = 1;
        for (int d = 0; d < a->nDim; ++d)
            n *= size_t(a->upper[d] - a->lower[d] + 1);
        put(a->lower, sizeof(int) * size_t(a->nDim));
        put(a->upper, sizeof(int) * size_t(a->nDim));
        put(a->data, n * sizeof(double));
    };
    BBox box;
    std::memset(&box, 0, sizeof box);
    kx_GetObjectBBox(o, &box);
    put(&box, sizeof box);
    for (TableChain *c = kx_GetObjectTableChain(o); c; c = c->next) {
        put(&c->rows, sizeof c->rows);
        put(&c->lines, sizeof c->lines);
        for (int l = 0; l < c->lines; ++l)
            put(&c->line[l], sizeof c->line[l]);
        put(c->points, sizeof(double) * size_t(c->rows) * size_t(c->columns));
    }
    int nu = 0, nv = 0;
    arr(kx_GetSurfaceTable(o, &nu, &nv));
    arr(kx_GetSurfaceHermiteTable(o));
    const s_Array *uv = nullptr, *xyz = nullptr;
    const SDAI *starts = nullptr, *corners = nullptr;
    kx_GetTrimBoundaryTables(kx_GetTrimSurfBoundary(o), &uv, &xyz, &starts, &corners);
    arr(uv);
    arr(xyz);
    put(starts->data, sizeof(int) * size_t(starts->count));
    put(corners->data, sizeof(int) * size_t(corners->count));
    const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(o);
    if (!t) return out;
    put(t->vertices.data, sizeof(double) * size_t(t->vertices.count));
    put(t->triangles.data, sizeof(int) * size_t(t->triangles.count));
    put(t->boundary.data, sizeof(int) * size_t(t->boundary.count));
    return out;
}

int notes = 0;
void countNote(void *) { ++notes; }

} // namespace

// The new triangle count keeps the surface's tables and builds the rest
// again: the same bytes, and the same evaluated notes, as invalidating the
// surface and evaluating it afresh.
TEST_F(ChordHeight, TunedTrianglesMatchAFreshEvaluation) {
    kxtest::SurfaceBuilder sb(model);
    for (kx_OBJ base : {sb.sphereOctant(2.0), sb.cylinderQuarter(1.5, 4.0)}) {
        auto mag = [&](double u, double v) {
            return build(model, sb.name("M").c_str(), "AbsMagnet", {base, u, v});
        };
        const double c[5][2] = {{0.1, 0.15}, {0.85, 0.1}, {0.9, 0.8}, {0.3, 0.9}, {0.05, 0.5}};
        std::vector<kxtest::Arg> args{base};
        for (int k = 0; k < 5; ++k)
            args.emplace_back(build(model, sb.name("L").c_str(), "LineSnake",
                                    {kx_DEFAULTOBJECT, mag(c[k][0], c[k][1]), mag(c[(k + 1) % 5][0], c[(k + 1) % 5][1])},
                                    {6, 1}));
        kx_OBJ ts = build(model, sb.name("TS").c_str(), "TrimSurf", args, {8, 1, 8, 1, 0, 1, 300}, {5});
        ASSERT_EQ(kx_ForceValidTable(ts), 1) << kx_GetObjectError(ts);
        notes = 0;
        kx_SetCallback(KXCB_OBJECT_EVALUATED, countNote);
        EXPECT_EQ(kx_FineTuneChordHeight(ts), 0);
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        int32_t n = 0;
        kx_GetObjectInt(ts, 6, &n);
        ASSERT_NE(n, 300); // the count moved: the tuned surface was built again
        EXPECT_EQ(notes, 1);
        const std::vector<unsigned char> tuned = evaluatedState(ts);
        kx_InvalidateObjectAndDependencies(ts);
        ASSERT_EQ(kx_ForceValidTable(ts), 1);
        EXPECT_TRUE(tuned == evaluatedState(ts));
    }
}

// Counts that stop between the limits, where the estimate itself decides.
// A quarter circle of radius 2 (size 4/3, tolerance 0.0016667) estimates
// (1 - cos(pi / 2n)) / 2 over n table intervals: with 3 sub-divisions, 2
// doubles to 4 (12 intervals, 0.00428) and to 8 (24 intervals, 0.00107);
// from 32 x 1 halving to 16 (0.00241) is refused.
//
// A surface flat along one direction and bent along the other only at its
// far edge: P(u, v) = (2u, v, 2c u (1 - u) v) with c = 0.77 (a quadratic by
// linear BSurf), box 2 x 1 x c/2 (size 1.12833, tolerance 0.00141042). Its
// estimate along u is the distance of the middle point of the last row
// from its neighbours' chord, c / (2 n^2) over n intervals: 0.00150 at 16,
// so the count doubles on to 32; the straight direction keeps 8. The same
// surface with u and v exchanged gives the mirrored counts. (Expected
// counts by a numpy run of the doubling and halving over the sampled table.)
TEST_F(ChordHeight, CountsStopWhereTheEstimateMeetsTheTolerance) {
    kx_OBJ c = point(model, "C"), a0 = point(model, "A0", 2, 0, 0), a1 = point(model, "A1", 0, 5, 0);
    struct CurveCase {
        int div, sub, want;
    };
    int k = 0;
    for (const CurveCase &cs : {CurveCase{2, 3, 8}, CurveCase{32, 1, 32}}) {
        kx_OBJ arc = build(model, ("Q" + std::to_string(k++)).c_str(), "Arc", {kx_DEFAULTOBJECT, a0, c, a1},
                           {cs.div, cs.sub, 2});
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(kx_FineTuneChordHeight(arc), 0);
        EXPECT_EQ(divisions(arc), cs.want) << cs.div << "x" << cs.sub;
    }
    kxtest::SurfaceBuilder sb(model);
    const double bulge = 0.77;
    kx_OBJ alongU = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, bulge}, {2, 1, 0}}, 3, 2, 1);
    kx_OBJ alongV = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, bulge}, {0, 2, 0}, {1, 2, 0}}, 2, 1, 2);
    struct SurfCase {
        kx_OBJ s;
        int u, v, wantU, wantV;
    };
    for (const SurfCase &cs : {SurfCase{alongU, 2, 8, 32, 8}, SurfCase{alongV, 8, 2, 8, 32}}) {
        ASSERT_NE(cs.s, nullptr);
        const int32_t d[4] = {cs.u, 1, cs.v, 1};
        kx_SetObjectDivisions(cs.s, d, 4);
        kx_InvalidateObjectAndDependencies(cs.s);
        EXPECT_EQ(kx_FineTuneChordHeight(cs.s), 0);
        EXPECT_EQ(divisions(cs.s, 0), cs.wantU) << cs.u << "x" << cs.v;
        EXPECT_EQ(divisions(cs.s, 2), cs.wantV) << cs.u << "x" << cs.v;
    }
}
