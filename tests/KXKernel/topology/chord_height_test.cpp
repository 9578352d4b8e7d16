// Chord-height tuning: lines drop to one division, a circle arc refines by
// doubling until its sagitta is within 1/800 of its size (never above 32
// divisions; the sub-divisions take it further), a flat surface coarsens to
// 8, a sphere's and a cylinder's triangles end within 1/800 of their size of
// the true surface, and other classes are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ flat = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 1, 1, 16);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(kx_FineTuneChordHeight(flat), 0);
    EXPECT_EQ(divisions(flat, 0), 8);
    EXPECT_EQ(divisions(flat, 2), 8);
    EXPECT_NE(kx_FineTuneChordHeight(c), 0);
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

// The triangles of the tuned table (each cell split along either diagonal)
// against the true surface: the closed-form distance of a sphere about the
// origin and of a cylinder about the z axis, and the distance to an
// elliptic cylinder (semi-axes 4 and 1, whose curvature grows 64-fold
// towards one edge of the patch) by Newton's method on the ellipse. At every
// vertex, edge midpoint and centroid, within 0.00125 x the object's size;
// and a table one sub-division coarser in either direction than the one
// chosen (where the tuning raised it) no longer within about that.
TEST_F(ChordHeight, TrianglesOfAnalyticSurfacesMeetTheTolerance) {
    kxtest::SurfaceBuilder sb(model);
    struct Case {
        const char *what;
        kx_OBJ surface;
        std::function<double(const double *)> distance;
        int divMult = 1; // the model's division multiplier while tuning and measuring
    };
    const double r = 3.0, ea = 4.0, eb = 1.0;
    auto sphere = [r](const double *p) { return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - r); };
    auto cylinder = [r](const double *p) { return std::fabs(std::hypot(p[0], p[1]) - r); };
    auto ellipse = [ea, eb](const double *p) {
        double t = std::atan2(p[1] / eb, p[0] / ea);
        for (int it = 0; it < 50; ++it) {
            const double x = ea * std::cos(t), y = eb * std::sin(t);
            const double dx = -ea * std::sin(t), dy = eb * std::cos(t);
            const double f = (x - p[0]) * dx + (y - p[1]) * dy;
            const double df = dx * dx + dy * dy + (x - p[0]) * -x + (y - p[1]) * -y;
            const double step = f / df;
            t -= step;
            if (std::fabs(step) < 1e-15) break;
        }
        return std::hypot(ea * std::cos(t) - p[0], eb * std::sin(t) - p[1]);
    };
    auto ellipticCylinder = [&](int div) {
        const double w = std::sqrt(0.5);
        kxtest::Net pts;
        std::vector<double> ws;
        for (double z : {0.0, 2.0}) {
            pts.push_back({ea, 0, z});
            pts.push_back({ea, eb, z});
            pts.push_back({0, eb, z});
            ws.insert(ws.end(), {1.0, w, 1.0});
        }
        return sb.nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, div);
    };
    std::vector<Case> cases;
    // Starting counts that doubling carries to just within the tolerance
    // along the rows and columns (where the diagonals of the sphere do not).
    for (int start : {2, 3, 5, 7, 9}) {
        cases.push_back({"sphere", sb.sphereOctant(r, start), sphere});
        cases.push_back({"cylinder", sb.cylinderQuarter(r, 5.0, start), cylinder});
        cases.push_back({"elliptic cylinder", ellipticCylinder(start), ellipse});
    }
    cases.push_back({"elliptic cylinder, divisions doubled by the model", ellipticCylinder(4), ellipse, 2});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.surface, nullptr);
        ASSERT_EQ(kx_SetModelDivMult(model, c.divMult), 0);
        kx_InvalidateObjectAndDependencies(c.surface);
        ASSERT_EQ(kx_FineTuneChordHeight(c.surface), 0);
        const double tol = 0.00125 * kx_GetObjectSize(c.surface);
        auto worstOfTable = [&](int *nuOut, int *nvOut) {
            int nu = 0, nv = 0;
            const s_Array *t = kx_GetSurfaceTable(c.surface, &nu, &nv);
            *nuOut = nu;
            *nvOut = nv;
            if (!t) return -1.0;
            auto at = [&](int i, int j, double *p) {
                for (int k = 0; k < 3; ++k)
                    p[k] = kx::A3(t, i, j, k + 1);
            };
            double worst = 0;
            for (int i = 0; i < nu; ++i)
                for (int j = 0; j < nv; ++j) {
                    double q[4][3];
                    at(i, j, q[0]);
                    at(i + 1, j, q[1]);
                    at(i + 1, j + 1, q[2]);
                    at(i, j + 1, q[3]);
                    // Triangles (0 1 2) (0 2 3) and (0 1 3) (1 2 3).
                    const int tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};
                    for (const auto &tr : tris) {
                        const double w[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {.5, .5, 0},
                                                {0, .5, .5}, {.5, 0, .5}, {1 / 3., 1 / 3., 1 / 3.}};
                        for (const auto &b : w) {
                            double p[3];
                            for (int k = 0; k < 3; ++k)
                                p[k] = b[0] * q[tr[0]][k] + b[1] * q[tr[1]][k] + b[2] * q[tr[2]][k];
                            worst = std::max(worst, c.distance(p));
                        }
                    }
                }
            return worst;
        };
        int nu = 0, nv = 0;
        const double worst = worstOfTable(&nu, &nv);
        ASSERT_GE(worst, 0);
        EXPECT_LE(worst, tol) << nu << " x " << nv << " intervals";
        EXPECT_GT(worst, tol / 16) << "not refined far past the tolerance";
        // One sub-division fewer along a direction the tuning refined.
        int32_t d[4] = {0, 0, 0, 0};
        int n = 0;
        kx_GetObjectDivisions(c.surface, d, &n);
        for (int index : {1, 3}) {
            if (d[index] <= 1) continue;
            int32_t fewer[4] = {d[0], d[1], d[2], d[3]};
            fewer[index] -= 1;
            kx_SetObjectDivisions(c.surface, fewer, n);
            kx_InvalidateObjectAndDependencies(c.surface);
            ASSERT_EQ(kx_ForceValidTable(c.surface), 1);
            EXPECT_GT(worstOfTable(&nu, &nv), 0.8 * tol) << "sub-divisions " << d[1] << ", " << d[3];
        }
    }
}

// A flat sheet with straight edges whose parameter lines wave within it:
// its triangles lie on it at any count, so the sub-divisions stay as they
// were however much the rows and diagonals of its table bend.
TEST_F(ChordHeight, ParameterLinesBendingWithinAFlatSheetAddNoCells) {
    kxtest::SurfaceBuilder sb(model);
    kxtest::Net pts;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const bool inU = i > 0 && i < 7, inV = j > 0 && j < 7;
            pts.push_back({i / 7.0 + (inU ? 0.1 * (j % 2 ? 1 : -1) : 0),
                           j / 7.0 + (inV ? 0.1 * (i % 2 ? 1 : -1) : 0), 0.0});
        }
    kx_OBJ sheet = sb.bsurf(pts, 8, 3, 3, 8);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(kx_FineTuneChordHeight(sheet), 0);
    EXPECT_EQ(divisions(sheet, 1), 1);
    EXPECT_EQ(divisions(sheet, 3), 1);
    EXPECT_LE(divisions(sheet, 0), 32);
    EXPECT_LE(divisions(sheet, 2), 32);
}
