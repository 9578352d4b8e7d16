// Relax, stretch and smooth: control points moved onto lines and chords whose
// places are known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

class Fairing : public kxtest::KernelTest {
protected:
    std::vector<double> at(kx_OBJ p) {
        kx_InvalidateObjectAndDependencies(p);
        double x[3] = {NAN, NAN, NAN};
        EXPECT_TRUE(kx_EvalPoint(p, x));
        return {x[0], x[1], x[2]};
    }
    // An interpolating curve through the given points (support 0 the relabel).
    kx_OBJ ccurve(const char *name, std::vector<kx_OBJ> pts) {
        std::vector<Arg> args{Arg(kx_DEFAULTOBJECT)};
        for (kx_OBJ p : pts)
            args.emplace_back(p);
        return build(model, name, "CCurve", args, {6, 2, 3}, {int32_t(pts.size())});
    }
    kx_OBJ bcurve(const char *name, std::vector<kx_OBJ> pts) {
        std::vector<Arg> args{Arg(kx_DEFAULTOBJECT)};
        for (kx_OBJ p : pts)
            args.emplace_back(p);
        return build(model, name, "BCurve", args, {8, 1, 3}, {int32_t(pts.size())});
    }
};

TEST_F(Fairing, QualifyForRelaxCountsInnerControlPointsOnce) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0), c = point(model, "c", 2, 1, 0),
           d = point(model, "d", 3, 0, 0), e = point(model, "e", 4, 0, 0), f = point(model, "f", 2, 5, 0);
    kx_OBJ c1 = ccurve("C1", {a, b, c, d, e});
    ASSERT_NE(c1, nullptr);
    kx_OBJ cv = nullptr;
    EXPECT_EQ(kx_QualifyForRelax(&cv, c), 1);
    EXPECT_EQ(cv, c1);
    cv = nullptr;
    EXPECT_EQ(kx_QualifyForRelax(&cv, a), 0) << "first control point";
    EXPECT_EQ(kx_QualifyForRelax(&cv, e), 0) << "last control point";
    kx_OBJ c2 = ccurve("C2", {f, b, c, e});
    ASSERT_NE(c2, nullptr);
    cv = nullptr;
    EXPECT_EQ(kx_QualifyForRelax(&cv, c), 0) << "inner point of two curves";
    cv = c2;
    EXPECT_EQ(kx_QualifyForRelax(&cv, c), 1) << "the given curve alone counts";
    cv = c1;
    EXPECT_EQ(kx_QualifyForRelax(&cv, f), 0);
}

TEST_F(Fairing, RelaxMovesAPointOntoTheLineOfTheOtherControlPoints) {
    // Five control points along a coordinate axis, the middle one set off it:
    // the curve through the other four is that axis.
    struct Case {
        const char *what;
        int along; // the coordinate the control points advance in, 0..2
        double factor;
        int axis;
        std::vector<double> middle;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"full relax", 0, 1.0, 0, {2, 0.6, 0}, {2, 0, 0}},
        {"half relax", 0, 0.5, 0, {2, 0.6, -0.4}, {2, 0.3, -0.2}},
        {"on the line already", 0, 1.0, 0, {2, 0, 0}, {2, 0, 0}},
        {"axis 3 keeps z", 2, 1.0, 3, {0.6, 0.2, 2.1}, {0, 0, 2.1}},
        {"axis 1 keeps x", 0, 1.0, 1, {2.1, -0.3, 0.5}, {2.1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart(nullptr);
        kx_OBJ p[5];
        const char *names[5] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i) {
            double x[3] = {0, 0, 0};
            x[c.along] = i;
            if (i == 2)
                for (int j = 0; j < 3; ++j)
                    x[j] = c.middle[static_cast<size_t>(j)];
            p[i] = point(model, names[i], x[0], x[1], x[2]);
        }
        kx_OBJ cv = ccurve("CURVE", {p[0], p[1], p[2], p[3], p[4]});
        ASSERT_NE(cv, nullptr);
        const int nBefore = kx_NObjects(model);
        ASSERT_EQ(kx_RelaxControlPoint(model, cv, p[2], c.factor, c.axis), 0);
        EXPECT_EQ(kx_NObjects(model), nBefore) << "the temporary curve is gone";
        const auto x = at(p[2]);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(x[static_cast<size_t>(j)], c.expected[static_cast<size_t>(j)], 1e-6);
    }
}

// Control points on an arc of radius 2, unevenly spaced, the middle one
// pushed out to radius 2.6: relaxed, it lands on the curve through the
// other four, moved in the plane normal to its own curve at the point
// (found here by a dense search, the tangent by central differences); the
// chord of its neighbours or the other curve's tangent give other planes.
TEST_F(Fairing, RelaxOnACurvedLineMovesInThePlaneNormalToItsCurve) {
    const double deg = M_PI / 180, ang[5] = {0, 20 * deg, 70 * deg, 100 * deg, 150 * deg};
    kx_OBJ p[5];
    const char *names[5] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        const double r = i == 2 ? 2.6 : 2.0;
        p[i] = point(model, names[i], r * std::cos(ang[i]), r * std::sin(ang[i]), 0.1 * i);
    }
    kx_OBJ cv = ccurve("CURVE", {p[0], p[1], p[2], p[3], p[4]});
    kx_OBJ others = ccurve("OTHER", {p[0], p[1], p[3], p[4]});
    ASSERT_TRUE(cv && others);
    ASSERT_TRUE(kx_ForceValidTable(cv) && kx_ForceValidTable(others));
    const std::vector<double> P = at(p[2]);
    auto nearest = [](kx_OBJ c, const std::vector<double> &q) {
        auto d2 = [&](double t) {
            double x[3];
            if (!kx_CurvePt(c, t, x)) return HUGE_VAL;
            return (x[0] - q[0]) * (x[0] - q[0]) + (x[1] - q[1]) * (x[1] - q[1]) + (x[2] - q[2]) * (x[2] - q[2]);
        };
        int best = 0;
        for (int i = 1; i <= 4000; ++i)
            if (d2(i / 4000.0) < d2(best / 4000.0)) best = i;
        double lo = std::max(0.0, (best - 1) / 4000.0), hi = std::min(1.0, (best + 1) / 4000.0);
        for (int it = 0; it < 200; ++it) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            (d2(m1) < d2(m2) ? hi : lo) = d2(m1) < d2(m2) ? m2 : m1;
        }
        const double t = 0.5 * (lo + hi);
        return std::pair<double, double>(t, std::sqrt(d2(t)));
    };
    const auto [t, off] = nearest(cv, P);
    EXPECT_LT(off, 1e-9) << "the curve passes through its control point";
    double a[3], b[3], T[3];
    const double h = 1e-6;
    ASSERT_TRUE(kx_CurvePt(cv, t - h, a));
    ASSERT_TRUE(kx_CurvePt(cv, t + h, b));
    for (int j = 0; j < 3; ++j)
        T[j] = b[j] - a[j];
    const double tl = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
    ASSERT_EQ(kx_RelaxControlPoint(model, cv, p[2], 1.0, 0), 0);
    const std::vector<double> X = at(p[2]);
    double D[3], dl = 0, dt = 0;
    for (int j = 0; j < 3; ++j) {
        D[j] = X[size_t(j)] - P[size_t(j)];
        dl += D[j] * D[j];
        dt += D[j] * T[j] / tl;
    }
    dl = std::sqrt(dl);
    ASSERT_GT(dl, 0.3);
    EXPECT_LT(std::fabs(dt) / dl, 1e-5) << "moved across its curve's tangent";
    EXPECT_LT(nearest(others, X).second, 1e-6) << "onto the curve of the other points";
}

TEST_F(Fairing, RelaxRewritesRelativeAndPolarPoints) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0), d = point(model, "d", 3, 0, 0),
           e = point(model, "e", 4, 0, 0);
    kx_OBJ base = point(model, "base", 2, -1, 0);
    kx_OBJ rel = build(model, "r", "RelPoint", {Arg(base), 0.0, 1.5, 0.0});
    kx_OBJ cv = ccurve("CURVE", {a, b, rel, d, e});
    ASSERT_NE(cv, nullptr);
    ASSERT_EQ(kx_RelaxControlPoint(model, cv, rel, 1.0, 0), 0);
    double off = NAN;
    kx_GetObjectReal(rel, 1, &off);
    EXPECT_NEAR(off, 1.0, 1e-6) << "the offset from its base now reaches the line";

    // A polar point relaxed onto a line 0.3 away from it: its latitude,
    // longitude and length now give the foot on that line.
    kx_OBJ pol = build(model, "q", "PolarRelPt", {Arg(base), 30.0, 40.0, 1.2});
    ASSERT_NE(pol, nullptr);
    double P[3];
    ASSERT_TRUE(kx_EvalPoint(pol, P));
    const char *names[4] = {"h", "f", "g", "k"};
    const double dx[4] = {-2, -1, 1, 2};
    kx_OBJ q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = point(model, names[i], P[0] + dx[i], P[1] + 0.3, P[2]);
    kx_OBJ cv2 = ccurve("CV2", {q[0], q[1], pol, q[2], q[3]});
    ASSERT_NE(cv2, nullptr);
    ASSERT_EQ(kx_RelaxControlPoint(model, cv2, pol, 1.0, 0), 0);
    const auto x = at(pol);
    EXPECT_NEAR(x[0], P[0], 1e-6);
    EXPECT_NEAR(x[1], P[1] + 0.3, 1e-6);
    EXPECT_NEAR(x[2], P[2], 1e-6);
}

TEST_F(Fairing, RelaxRefusesWhatCannotMove) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0), c = point(model, "c", 2, 1, 0),
           d = point(model, "d", 3, 0, 0);
    kx_OBJ cv = ccurve("CURVE", {a, b, c, d});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, d}, {4, 1});
    EXPECT_EQ(kx_RelaxControlPoint(model, cv, line, 1.0, 0), 1);
    EXPECT_EQ(kx_RelaxControlPoint(model, line, c, 1.0, 0), 1);
}

TEST_F(Fairing, StretchMapsFractionsAlongTheLine) {
    kx_OBJ A = point(model, "A", 0, 0, 0), B = point(model, "B", 10, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, A, B}, {4, 1});
    kx_OBJ C1 = point(model, "C1", 0, 0, 0), C2 = point(model, "C2", 20, 5, 0);
    kx_OBJ doubling = build(model, "M", "Line", {kx_DEFAULTOBJECT, C1, C2}, {4, 1});
    kx_OBJ p = point(model, "p", 3, 2, 1);
    kx_OBJ q = build(model, "q", "RelPoint", {Arg(p), 1.0, 0.0, 0.0});
    kx_OBJ r = build(model, "r", "RelPoint", {Arg(A), 2.0, 0.0, 0.0});

    // The identity: a line from A to B as the control curve moves nothing.
    SDAH list{0, nullptr};
    for (kx_OBJ o : {p, q})
        kx_AppendToSDAH(&list, o);
    EXPECT_EQ(kx_NonuniformStretch(line, line, &list), 0);
    EXPECT_NEAR(at(p)[0], 3.0, 1e-12);

    // x -> 2x; a RelPoint on a moved base follows the base's new place.
    kx_AppendToSDAH(&list, r);
    ASSERT_EQ(kx_NonuniformStretch(line, doubling, &list), 0);
    EXPECT_EQ(at(p), (std::vector<double>{6, 2, 1}));
    EXPECT_NEAR(at(q)[0], 8.0, 1e-9);
    double dq = NAN;
    kx_GetObjectReal(q, 0, &dq);
    EXPECT_NEAR(dq, 2.0, 1e-9);
    EXPECT_NEAR(at(r)[0], 4.0, 1e-9);

    SDAH none{0, nullptr};
    kx_AppendToSDAH(&none, line);
    EXPECT_EQ(kx_NonuniformStretch(line, doubling, &none), 5);
    EXPECT_EQ(kx_NonuniformStretch(p, doubling, &list), 1);
    kx_OBJ dot = build(model, "DOT", "Line", {kx_DEFAULTOBJECT, A, A}, {4, 1});
    EXPECT_EQ(kx_NonuniformStretch(dot, doubling, &list), 3);
    kx_RedimSDAH(&list, 0);
    kx_RedimSDAH(&none, 0);

    // Along z from (1, 1, 1), length 10, with a control line reaching twice
    // as far: (2, 3, 4) lies at 0.3, the curve's point there at 0.6, so the
    // point moves 3 up the line to (2, 3, 7).
    kx_OBJ zline = build(model, "LZ", "Line",
                         {kx_DEFAULTOBJECT, point(model, "ZA", 1, 1, 1), point(model, "ZB", 1, 1, 11)}, {4, 1});
    kx_OBJ zcurve = build(model, "MZ", "Line",
                          {kx_DEFAULTOBJECT, point(model, "ZC", 1, 1, 1), point(model, "ZD", 6, 1, 21)}, {4, 1});
    kx_OBJ pz = point(model, "pz", 2, 3, 4);
    SDAH one{0, nullptr};
    kx_AppendToSDAH(&one, pz);
    ASSERT_EQ(kx_NonuniformStretch(zline, zcurve, &one), 0);
    EXPECT_EQ(at(pz), (std::vector<double>{2, 3, 7}));
    kx_RedimSDAH(&one, 0);
}

TEST_F(Fairing, SmoothPutsAPointOnItsNeighboursChord) {
    struct Case {
        double ratio;
        double y; // of the middle point after smoothing
    };
    for (const Case c : {Case{0.0, 1.0}, Case{1.0, 0.5}, Case{2.0, 0.0}}) {
        SCOPED_TRACE(c.ratio);
        restart(nullptr);
        // Neighbours 1 and 3 apart: the chord-length fraction is 1/(1 + sqrt(10)).
        kx_OBJ a = point(model, "a", -1, 0, 0), b = point(model, "b", 0, 0, 0),
               m = point(model, "m", 0, 1, 0), d = point(model, "d", 3, 0, 0), e = point(model, "e", 4, 0, 0);
        kx_OBJ cv = bcurve("B", {a, b, m, d, e});
        ASSERT_NE(cv, nullptr);
        SDAH sel{0, nullptr};
        for (kx_OBJ o : {cv, m, a})
            kx_AppendToSDAH(&sel, o);
        ASSERT_EQ(kx_SmoothSplineCurve(&sel, c.ratio), 0);
        const double w = 1.0 / (1.0 + std::sqrt(10.0));
        const auto x = at(m);
        EXPECT_NEAR(x[0], 0.5 * c.ratio * 3 * w, 1e-12);
        EXPECT_NEAR(x[1], c.y, 1e-12);
        EXPECT_EQ(at(a), (std::vector<double>{-1, 0, 0})) << "the first control point never moves";
        kx_RedimSDAH(&sel, 0);
    }
}

TEST_F(Fairing, SmoothingANoisyRowReducesItsSecondDifferencesEveryPass) {
    std::vector<kx_OBJ> pts;
    for (int i = 0; i < 12; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "p%d", i);
        pts.push_back(point(model, name, i, ((i * 7) % 5 - 2) * 0.3, ((i * 3) % 4 - 1.5) * 0.2));
    }
    kx_OBJ cv = bcurve("ROW", pts);
    ASSERT_NE(cv, nullptr);
    SDAH sel{0, nullptr};
    kx_AppendToSDAH(&sel, cv);
    for (kx_OBJ p : pts)
        kx_AppendToSDAH(&sel, p);
    auto roughness = [&] {
        double s = 0.0;
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            const auto a = at(pts[i - 1]), b = at(pts[i]), c = at(pts[i + 1]);
            for (int j = 0; j < 3; ++j)
                s += std::pow(a[j] - 2 * b[j] + c[j], 2);
        }
        return s;
    };
    double last = roughness();
    for (int pass = 0; pass < 8; ++pass) {
        ASSERT_EQ(kx_SmoothSplineCurve(&sel, 1.0), 0);
        const double now = roughness();
        EXPECT_LT(now, last) << "pass " << pass;
        last = now;
    }
    kx_RedimSDAH(&sel, 0);
}

TEST_F(Fairing, SmoothRefusals) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0), d = point(model, "d", 3, 0, 0);
    kx_OBJ r = build(model, "r", "RelPoint", {Arg(b), 1.0, 1.0, 0.0});
    kx_OBJ cv = bcurve("B", {a, b, r, d});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, d}, {4, 1});
    SDAH sel{0, nullptr};
    kx_AppendToSDAH(&sel, line);
    EXPECT_EQ(kx_SmoothSplineCurve(&sel, 1.0), 1);
    kx_SetAtSDAH(&sel, 0, cv);
    kx_AppendToSDAH(&sel, r);
    EXPECT_EQ(kx_SmoothSplineCurve(&sel, 1.0), 3) << "only RelPoints selected";
    kx_RedimSDAH(&sel, 0);
}

} // namespace

namespace {

// Two neighbouring control points smoothed at once: each moves towards the
// chord of its neighbours as they were before either moved (not towards a
// neighbour that was already smoothed), in a tilted plane.
TEST_F(Fairing, SmoothingNeighboursUsesTheirPlacesBeforeAnyMove) {
    const double P[5][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, -1, 1.5}, {4.5, 0.5, 2}, {6, 0, 3}};
    std::vector<kx_OBJ> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back(point(model, ("s" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
    kx_OBJ cv = bcurve("SB", pts);
    ASSERT_NE(cv, nullptr);
    SDAH sel{0, nullptr};
    for (kx_OBJ o : {cv, pts[2], pts[1], pts[3]})
        kx_AppendToSDAH(&sel, o);
    const double ratio = 0.8;
    ASSERT_EQ(kx_SmoothSplineCurve(&sel, ratio), 0);
    kx_RedimSDAH(&sel, 0);
    auto chord = [&](int i) {
        return std::sqrt(std::pow(P[i + 1][0] - P[i][0], 2) + std::pow(P[i + 1][1] - P[i][1], 2) +
                         std::pow(P[i + 1][2] - P[i][2], 2));
    };
    for (int k = 1; k <= 3; ++k) {
        const double w = chord(k) / (chord(k - 1) + chord(k));
        const std::vector<double> x = at(pts[size_t(k)]);
        for (int j = 0; j < 3; ++j) {
            const double target = (1 - w) * P[k + 1][j] + w * P[k - 1][j];
            EXPECT_NEAR(x[size_t(j)], P[k][j] + ratio * 0.5 * (target - P[k][j]), 1e-12) << k << " " << j;
        }
    }
    EXPECT_EQ(at(pts[0]), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(at(pts[4]), (std::vector<double>{6, 0, 3}));
}

} // namespace

namespace {

// A control point held in a turned and tilted frame (a Frame3, or a point
// standing as a frame), or as a polar offset in such a frame, relaxed half-way
// onto the curve of the other control points: every world place moves by
// half its distance to that curve. Without an axis the others lie on the line
// x-parallel through P - (0, 0.8, -0.5), so the point moves by
// (0, -0.4, 0.25); with axis 3 they lie on the z-parallel line through
// P - (0, 0.8, 0) and the world z stays. A move left in world axes where the
// frame's are wanted, or the axis taken as the frame's, lands elsewhere.
TEST_F(Fairing, RelaxMovesFramedAndPolarPointsByTheirWorldDistance) {
    struct Case {
        const char *type;
        std::vector<Arg> (*args)(kx_OBJ frame, kx_OBJ base);
        std::vector<int32_t> ints;
    };
    const Case cases[] = {
        {"FrameAbsPt", [](kx_OBJ F, kx_OBJ) { return std::vector<Arg>{F, 0.7, -0.4, 1.1}; }, {}},
        {"FrameRelPt", [](kx_OBJ F, kx_OBJ b) { return std::vector<Arg>{F, b, 0.7, -0.4, 1.1}; }, {}},
        {"FramePoint", [](kx_OBJ F, kx_OBJ b) { return std::vector<Arg>{F, b, 0.7, -0.4, 1.1}; }, {0}},
        {"FrameAbsPt", [](kx_OBJ, kx_OBJ b) { return std::vector<Arg>{b, 0.7, -0.4, 1.1}; }, {}},
        {"PolarPoint", [](kx_OBJ F, kx_OBJ b) { return std::vector<Arg>{F, b, 20.0, 35.0, 1.5}; }, {0}},
        {"PolarPoint",
         [](kx_OBJ F, kx_OBJ) { return std::vector<Arg>{F, Arg(kx_DEFAULTOBJECT), 20.0, 35.0, 1.5}; },
         {0}},
    };
    for (int axis : {0, 3})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.type) + " axis " + std::to_string(axis));
            restart(nullptr);
            kx_OBJ F = build(model, "F", "Frame3",
                             {point(model, "O", 1, 2, 3), point(model, "FX", 1.8, 2.6, 3.0),
                              point(model, "FY", 0.7, 2.4, 3.9)});
            kx_OBJ base = point(model, "base", -1, 0.5, 2);
            ASSERT_NE(F, nullptr);
            kx_OBJ p = build(model, "p", c.type, c.args(F, base), c.ints);
            ASSERT_NE(p, nullptr);
            const std::vector<double> P = at(p);
            const double off[3] = {0, 0.8, axis ? 0.0 : -0.5};
            std::vector<kx_OBJ> pts;
            for (int k : {-2, -1, 0, 1, 2}) {
                if (k == 0) {
                    pts.push_back(p);
                    continue;
                }
                double x[3] = {P[0] - off[0], P[1] - off[1], P[2] - off[2]};
                x[axis ? 2 : 0] += k;
                pts.push_back(point(model, ("q" + std::to_string(k + 2)).c_str(), x[0], x[1], x[2]));
            }
            kx_OBJ cv = ccurve("CURVE", pts);
            ASSERT_NE(cv, nullptr);
            ASSERT_EQ(kx_RelaxControlPoint(model, cv, p, 0.5, axis), 0);
            const std::vector<double> X = at(p);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(X[size_t(j)], P[size_t(j)] - 0.5 * off[j], 1e-6) << j;
        }
}

} // namespace

namespace {

// An XCurve along x (integer 2 = 1; end slopes dy/dx = 1/2, dz/dx = 0) whose
// other control points lie on y = x/2, z = 0: relaxed with no axis asked
// for, its middle point keeps its x, the curve's own axis, and lands on
// (2, 1, 0); a plane normal to the curve there would shift x as well.
TEST_F(Fairing, RelaxOfAnXCurveHoldsItsOwnAxis) {
    std::vector<Arg> args{Arg(kx_DEFAULTOBJECT), 0.5, 0.0, 0.5, 0.0};
    const double P[5][3] = {{0, 0, 0}, {1, 0.5, 0}, {2, 1.6, 0.3}, {3, 1.5, 0}, {4, 2, 0}};
    std::vector<kx_OBJ> pts;
    for (int i = 0; i < 5; ++i) {
        pts.push_back(point(model, ("x" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
        args.emplace_back(pts.back());
    }
    kx_OBJ cv = build(model, "XC", "XCurve", args, {8, 1, 1, 3}, {5});
    ASSERT_NE(cv, nullptr);
    kx_OBJ q = nullptr;
    EXPECT_EQ(kx_QualifyForRelax(&q, pts[2]), 1);
    EXPECT_EQ(q, cv);
    ASSERT_EQ(kx_RelaxControlPoint(model, cv, pts[2], 1.0, 0), 0);
    const std::vector<double> x = at(pts[2]);
    EXPECT_NEAR(x[0], 2.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-9);
    EXPECT_NEAR(x[2], 0.0, 1e-9);
}

} // namespace

namespace {

// The cut that finds nothing answers with its own code and moves nothing:
// with axis 3 the plane z = 0.3 through the point runs parallel to the
// line z = 0 of the other control points, and flat (4) at the top of a
// parabola of the others that stays below it. Either way the point stays
// and the temporary curve is gone.
TEST_F(Fairing, RelaxWhoseCutFindsNothingMovesNothing) {
    const struct {
        const char *what;
        double bend; // z of the others = bend * (x - 2)^2 - 0.2 * bend
        int code;
    } cases[] = {{"parallel line", 0, 4}, {"parabola below", -0.05, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart(nullptr);
        std::vector<kx_OBJ> pts;
        for (int i = 0; i < 5; ++i) {
            const double z = i == 2 ? 0.3 : c.bend * ((i - 2) * (i - 2) + 0.2);
            pts.push_back(point(model, ("n" + std::to_string(i)).c_str(), i, i == 2 ? 0.4 : 0.0, z));
        }
        kx_OBJ cv = ccurve("CURVE", pts);
        ASSERT_NE(cv, nullptr);
        const int nBefore = kx_NObjects(model);
        EXPECT_EQ(kx_RelaxControlPoint(model, cv, pts[2], 1.0, 3), c.code);
        EXPECT_EQ(kx_NObjects(model), nBefore);
        EXPECT_EQ(at(pts[2]), (std::vector<double>{2, 0.4, 0.3}));
    }
}

} // namespace

namespace {

// Relaxing inside an edit transaction: the temporary curve is made and
// destroyed within it, so an undo gives back the point where it was and no
// curve of the temporary's, and a redo moves the point again.
TEST_F(Fairing, RelaxIsUndoneAndRedoneWithoutItsTemporaryCurve) {
    kxtest::UndoJournalScope journal;
    ASSERT_EQ(journal.enabled, 0);
    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(model, "make", 4, 0, &id), 1);
    std::vector<kx_OBJ> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back(point(model, ("u" + std::to_string(i)).c_str(), i, i == 2 ? 0.6 : 0.0, 0));
    kx_OBJ cv = ccurve("CURVE", pts);
    kx_UndoEndTransaction(model, id);
    ASSERT_NE(cv, nullptr);
    const int n = kx_NObjects(model);
    ASSERT_EQ(kx_UndoStartTransaction(model, "relax", 5, 0, &id), 1);
    ASSERT_EQ(kx_RelaxControlPoint(model, cv, pts[2], 1.0, 0), 0);
    kx_InvalidateObjectAndDependencies(pts[2]);
    kx_UndoEndTransaction(model, id);
    EXPECT_NEAR(at(pts[2])[1], 0.0, 1e-9);
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(kx_NObjects(model), n);
    EXPECT_EQ(at(pts[2]), (std::vector<double>{2, 0.6, 0}));
    ASSERT_EQ(kx_ForceValidTable(cv), 1);
    ASSERT_EQ(kx_Redo(model), 1);
    EXPECT_EQ(kx_NObjects(model), n);
    EXPECT_NEAR(at(pts[2])[1], 0.0, 1e-9);
}

} // namespace

// A base line whose ends coincide has no direction: refused (3) at the
// exact point and at its one-ulp twin, oblique, in metres and millimetres
// alike (in millimetres at 60 m the twin's length is 7e-12, which an
// absolute 1e-12 took for a direction of rounding); a line of a micrometre
// is a line in both units and stretches the same.
TEST_F(Fairing, StretchAlongACoincidentLineAndItsTwin) {
    int k = 0;
    for (const double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        for (const kxtest::EndTwin &c : kxtest::endTwins()) {
            SCOPED_TRACE(std::string(c.what) + (f == 1.0 ? " in metres" : " in millimetres"));
            const std::string n = std::to_string(k++);
            const int rc = c.micro > 0 ? 0 : 3;
            double a[3], b[3];
            kxtest::endTwinPoints(c, f, a, b);
            kx_OBJ A = point(model, ("A" + n).c_str(), a[0], a[1], a[2]),
                   B = point(model, ("B" + n).c_str(), b[0], b[1], b[2]);
            kx_OBJ line = build(model, ("L" + n).c_str(), "Line", {kx_DEFAULTOBJECT, A, B}, {4, 1});
            // Beside the line's middle, across it; the control curve is the
            // base line itself, so nothing moves.
            const double q[3] = {0.5 * (a[0] + b[0]) + f, 0.5 * (a[1] + b[1]) - f, 0.5 * (a[2] + b[2])};
            kx_OBJ p = point(model, ("p" + n).c_str(), q[0], q[1], q[2]);
            SDAH list{0, nullptr};
            kx_AppendToSDAH(&list, p);
            EXPECT_EQ(kx_NonuniformStretch(line, line, &list), rc);
            const auto x = at(p);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(x[size_t(j)], q[j], 1e-9 * f);
            kx_RedimSDAH(&list, 0);
        }
    }
}
