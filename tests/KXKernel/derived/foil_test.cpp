// Foil curves: the placement of three-, four- and five-point sections, the
// built-in tables, breaks, NACA 4-digit ordinates read from a foil file
// beside the model, the file's format errors and the count error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "derived/derived_support.h"
#include "support/child_process.h"
#include "support/degenerate_frames.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

std::string gModelPath;
void giveModelPath(void *arg) {
    auto *req = static_cast<KXFileNameRequest *>(arg);
    std::snprintf(req->fileName, sizeof req->fileName, "%s", gModelPath.c_str());
}

class FoilTest : public kxtest::KernelTest {
protected:
    kx_OBJ foil(const char *name, int type, std::initializer_list<V3> pts) {
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
        int i = 0;
        for (const V3 &p : pts)
            args.emplace_back(
                point(model, (std::string(name) + "p" + std::to_string(++i)).c_str(), p.x, p.y, p.z));
        return build(model, name, "FCurve", args, {16, 1, type}, {int32_t(pts.size())});
    }
    dtest::Rows at(kx_OBJ f, const std::vector<double> &ts, int nd = 1) {
        return dtest::evalWith(kx_EvalFCurve, f, ts, nd);
    }
    void TearDown() override {
        kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr);
        if (!dir.empty()) {
            std::remove((dir + "/TYPE101.FOI").c_str());
            std::remove((dir + "/model.vzf").c_str());
            rmdir(dir.c_str());
        }
        KernelTest::TearDown();
    }
    // A private folder that the host reports as the model's.
    void modelFolder() {
        char tmpl[] = "/tmp/kxfoilXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        gModelPath = dir + "/model.vzf";
        kx_SetCallback(KXCB_TEMP_FILE_NAME, giveModelPath);
    }
    void writeFoil(const std::string &text) {
        FILE *f = std::fopen((dir + "/TYPE101.FOI").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    std::string dir;
};

TEST_F(FoilTest, ThreePointSectionRunsFromTrailingToLeadingEdge) {
    kx_OBJ f = foil("F", 1, {{4, 1, 0}, {2, 1.5, 0}, {0, 1, 0}});
    const dtest::Rows r = at(f, {0.0, 1.0});
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], {4, 1, 0}, 0);
    dtest::expectNear(r.p[1], {0, 1, 0}, 0);
    // Breaks at the four interior knots of the 8-point cubic section.
    ASSERT_EQ(dtest::tableError(f), 0);
    ASSERT_EQ(kx_NumCurveBreaks(f, -1), 4);
    for (int j = 1; j <= 4; ++j)
        EXPECT_NEAR(kx_GetCurveBreak(f, -1, j)->t, 0.2 * j, 1e-12);
    EXPECT_EQ(kx_GetCurveBreak(f, -1, 1)->order, 3);
}

TEST_F(FoilTest, FourAndFivePointSectionsAreMirrorImagesWithoutCamber) {
    kx_OBJ f4 = foil("F4", 2, {{10, 0.2, 0}, {0, 1, 0}, {0, 0, 0}, {10, -0.2, 0}});
    // Five points with M = (P2 + P4)/2 on the chord: no camber.
    kx_OBJ f5 = foil("F5", 3, {{10, 0.2, 0}, {3, 1, 0}, {0, 0, 0}, {3, -1, 0}, {10, -0.2, 0}});
    for (kx_OBJ f : {f4, f5}) {
        const auto ts = dtest::uniform(20);
        const dtest::Rows r = at(f, ts);
        ASSERT_TRUE(r.ok);
        dtest::expectNear(r.p[0], {10, 0.2, 0}, 1e-12);
        dtest::expectNear(r.p[20], {10, -0.2, 0}, 1e-12);
        dtest::expectNear(r.p[10], {0, 0, 0}, 1e-12);
        // Mirror about the chord (the x axis): t and 1 - t.
        for (int i = 0; i <= 20; ++i)
            dtest::expectNear(r.p[size_t(i)], {r.p[size_t(20 - i)].x, -r.p[size_t(20 - i)].y, 0}, 1e-12);
        ASSERT_EQ(dtest::tableError(f), 0);
        ASSERT_EQ(kx_NumCurveBreaks(f, -1), 9);
        for (int j = 1; j <= 9; ++j)
            EXPECT_NEAR(kx_GetCurveBreak(f, -1, j)->t, 0.1 * j, 1e-12);
    }
}

// Degenerate sections: P2 = P4 leaves no thickness, the two sides run
// back over each other; a section whose points all coincide stays at that
// point without failing.
// Four- and five-point placements of the type-1 section, tilted in space,
// against the placement formula evaluated with an independent cubic
// B-spline of the table: the gap shared between the sides, the thickness
// across the chord and, with five points, the out-of-plane camber of
// 40/9 x (1 - x) e (10/9 e at mid-chord).
TEST_F(FoilTest, TiltedPlacementsAgainstTheSectionTable) {
    const double X[8] = {0, 0, 0.027, 0.147, 0.347, 0.623, 0.867, 1.0};
    const double Y[8] = {0, 0.19886, 0.56517, 0.9575, 1.0505, 0.76728, 0.31962, 0};
    const double knots[12] = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
    // Cox-de Boor basis of order 4 at s.
    auto section = [&](double s, const double *c) {
        double N[11][4] = {};
        for (int i = 0; i < 11; ++i)
            N[i][0] = (knots[i] <= s && (s < knots[i + 1] || (s == 1 && knots[i + 1] == 1 && knots[i] < 1)))
                          ? 1
                          : 0;
        for (int k = 1; k < 4; ++k)
            for (int i = 0; i + k < 11; ++i) {
                const double a = knots[i + k] - knots[i], b = knots[i + k + 1] - knots[i + 1];
                N[i][k] = (a > 0 ? (s - knots[i]) / a * N[i][k - 1] : 0) +
                          (b > 0 ? (knots[i + k + 1] - s) / b * N[i + 1][k - 1] : 0);
            }
        double v = 0;
        for (int i = 0; i < 8; ++i)
            v += N[i][3] * c[i];
        return v;
    };
    // A rotation of the whole placement about a tilted axis, and a shift.
    const double ang = 0.7;
    const V3 ax = (1 / std::sqrt(3.0)) * V3{1, 1, 1}, shift{5, -2, 1};
    auto place = [&](V3 v) {
        return shift + std::cos(ang) * v + std::sin(ang) * dtest::cross(ax, v) +
               (1 - std::cos(ang)) * dtest::dot(ax, v) * ax;
    };
    auto dir = [&](V3 v) { return place(v) - place({0, 0, 0}); };
    const V3 xh = dir({1, 0, 0}), yh = dir({0, 1, 0}), zh = dir({0, 0, 1});
    struct Case {
        const char *name;
        std::vector<V3> pts;
        double L, T, e;
        V3 G;
    } cases[] = {
        // Four points: thickness 2 (P2 - P3) across the chord, no camber.
        {"F4", {{10, 0.2, 0}, {2, 0.7, 0}, {0, 0, 0}, {10, -0.2, 0}}, 10, 1.4, 0, {0, 0.4, 0}},
        // Five points: M = (P2 + P4)/2 = (3, 0, 0.6) is out of the plane:
        // c = 0, e = 0.6, and no thickness rotation.
        {"F5", {{10, 0.2, 0}, {3, 1, 0.6}, {0, 0, 0}, {3, -1, 0.6}, {10, -0.2, 0}}, 10, 2, 0.6, {0, 0.4, 0}},
    };
    for (const Case &c : cases) {
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
        int i = 0;
        for (const V3 &q : c.pts) {
            const V3 w = place(q);
            args.emplace_back(
                point(model, (std::string(c.name) + "q" + std::to_string(++i)).c_str(), w.x, w.y, w.z));
        }
        kx_OBJ f = build(model, c.name, "FCurve", args, {16, 1, 1}, {int32_t(c.pts.size())});
        const std::vector<double> ts = {0.0, 0.13, 0.3, 0.42, 0.5, 0.61, 0.77, 0.95, 1.0};
        const dtest::Rows r = at(f, ts, 0);
        ASSERT_TRUE(r.ok) << c.name;
        for (size_t k = 0; k < ts.size(); ++k) {
            const double t = ts[k], s = std::fabs(1 - 2 * t), sigma = t < 0.5 ? 1 : -1;
            const double x = section(s, X), y = section(s, Y);
            const V3 want = place({0, 0, 0}) + (x * c.L) * xh + (sigma * x / 2) * dir(c.G) +
                            (40.0 / 9 * x * (1 - x) * c.e) * zh + (sigma * y * c.T / 2) * yh;
            dtest::expectNear(r.p[k], want, 1e-9);
        }
    }
}

TEST_F(FoilTest, ZeroThicknessAndCoincidentPoints) {
    kx_OBJ thin = foil("Thin", 3, {{10, 0, 0}, {4, 0.5, 0}, {0, 0, 0}, {4, 0.5, 0}, {10, 0, 0}});
    const auto ts = dtest::uniform(20);
    const dtest::Rows r = at(thin, ts);
    ASSERT_TRUE(r.ok);
    for (int i = 0; i <= 20; ++i)
        dtest::expectNear(r.p[size_t(i)], r.p[size_t(20 - i)], 1e-12);
    // Bent towards M = P2: the camber line lies above the chord.
    EXPECT_GT(r.p[5].y, 0);
    kx_OBJ dot = foil("Dot", 1, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    const dtest::Rows d = at(dot, ts);
    ASSERT_TRUE(d.ok);
    for (const V3 &p : d.p)
        dtest::expectNear(p, {1, 2, 3}, 1e-12);
}

// A five-point section with P2 = P4 has no thickness: it is the camber
// line, bent towards M = P2 in its own direction. P4 moved by an ulp (of
// any coordinate, either way) leaves a thickness of rounding whose
// direction is rounding: the camber, out of the chord's plane here, was
// split along it and the line moved by 37 mm on a 2 m chord. Every twin
// stays on the exact line, at the origin and in an oblique frame, in
// metres and in millimetres; the section with a thickness of a
// millimetre (well above the blend) keeps its own split.
TEST_F(FoilTest, ZeroThicknessTwinsStayOnTheCamberLine) {
    const V3 base[5] = {{2, 0, 0}, {0.8, 0.1, 0.05}, {0, 0, 0}, {0.8, 0.1, 0.05}, {2, 0, 0}};
    const std::vector<double> ts = {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95};
    int made = 0;
    auto section = [&](const V3 (&q)[5]) {
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
        const std::string tag = "Z" + std::to_string(made++);
        for (int i = 0; i < 5; ++i)
            args.emplace_back(point(model, (tag + "p" + std::to_string(i)).c_str(), q[i].x, q[i].y, q[i].z));
        return build(model, tag.c_str(), "FCurve", args, {16, 1, 1}, {5});
    };
    for (const kxtest::Placement &pl : kxtest::placements()) {
        if (pl.ulps) continue; // the twins are made below
        SCOPED_TRACE(pl.name);
        V3 q[5];
        for (int i = 0; i < 5; ++i) {
            const double v[3] = {base[i].x, base[i].y, base[i].z};
            double w[3];
            kxtest::placePoint(pl, v, w);
            q[i] = {w[0], w[1], w[2]};
        }
        const dtest::Rows exact = at(section(q), ts, 0);
        ASSERT_TRUE(exact.ok);
        for (int c = 0; c < 3; ++c)
            for (double dir : {HUGE_VAL, -HUGE_VAL}) {
                V3 t[5] = {q[0], q[1], q[2], q[3], q[4]};
                double *x = c == 0 ? &t[3].x : c == 1 ? &t[3].y : &t[3].z;
                *x = std::nextafter(*x, dir);
                const dtest::Rows twin = at(section(t), ts, 1);
                ASSERT_TRUE(twin.ok);
                for (size_t k = 0; k < ts.size(); ++k)
                    EXPECT_LT(dtest::norm(twin.p[k] - exact.p[k]), 1e-9 * pl.scale)
                        << "coordinate " << c << " t " << ts[k];
            }
        // A millimetre of thickness along y: the camber's out-of-plane
        // part is the bulge's, no longer the camber form's.
        V3 t[5] = {q[0], q[1], q[2], q[3], q[4]};
        const double y[3] = {0, 1e-3 * pl.scale, 0};
        double yd[3];
        kxtest::placeDirection(pl, y, yd);
        t[3] = t[3] - V3{yd[0], yd[1], yd[2]};
        const dtest::Rows thick = at(section(t), ts, 0);
        ASSERT_TRUE(thick.ok);
        double apart = 0;
        for (size_t k = 0; k < ts.size(); ++k)
            apart = std::max(apart, dtest::norm(thick.p[k] - exact.p[k]));
        EXPECT_GT(apart, 5e-3 * pl.scale);
    }
}

// A cambered five-point section, tilted out of its plane (c and e both
// non-zero), against the placement formula evaluated in numpy with scipy's
// cubic B-spline of the type-1 table: the thickness turned by theta =
// atan2(-z' c, x' L), at the nose by the second derivatives.
TEST_F(FoilTest, CamberedSectionTurnsItsThicknessAgainstAnOutsideEvaluation) {
    kx_OBJ f = foil("Fc", 1, {{10, 0.5, 0}, {4, 1.2, 0.3}, {0, 0, 0}, {4, -0.4, 0.1}, {10, -0.3, 0}});
    struct Case {
        double t;
        V3 p, d;
    } cases[] = {
        {0.23, {2.86473147107651, 1.27635175508842, 0.283711258990723},
         {-22.2446530927488, -2.24630711208842, -0.762547034766598}},
        {0.5, {0, 0, 0}, {0.937398794951576, -4.68073720942188, -0.586263899671425}},
        {0.77, {2.96271728940982, -0.553553537055215, 0.0840210818665186},
         {20.73912633444, 0.205790169036521, 0.724384325332997}},
    };
    for (const Case &c : cases) {
        const dtest::Rows r = at(f, {c.t});
        ASSERT_TRUE(r.ok);
        dtest::expectNear(r.p[0], c.p, 1e-12);
        dtest::expectNear(r.d1[0], c.d, 1e-11);
    }
}

TEST_F(FoilTest, DerivativesMatchDifferencesOfACamberedSection) {
    kx_OBJ f = foil("F", 1, {{10, 0.2, 0.1}, {3, 2, 0.5}, {0, 0, 0}, {3, -0.5, 0.3}, {10, -0.2, -0.1}});
    const double h = 1e-6;
    for (double t : {0.05, 0.23, 0.41, 0.62, 0.8, 0.97}) {
        const dtest::Rows r = at(f, {t - h, t, t + h});
        ASSERT_TRUE(r.ok);
        const V3 fd = (1 / (2 * h)) * (r.p[2] - r.p[0]);
        dtest::expectNear(r.d1[1], fd, 1e-5 * (1 + dtest::norm(fd)));
    }
}

// An FSnake is the FCurve's construction in the (u, v) of its magnets: on
// the plane (u, v) -> (u, v, 0) it runs through the points of the FCurve
// whose control points are the magnets' (u, v), with the same derivatives
// and breaks.
TEST_F(FoilTest, FSnakeIsTheFoilSectionInTheMagnetsParameters) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 1, 1, 0);
    struct Case {
        int type;
        std::vector<V3> uv;
        int breaks;
    } cases[] = {
        {1, {{0.9, 0.5, 0}, {0.5, 0.6, 0}, {0.1, 0.5, 0}}, 4},
        {2, {{0.9, 0.52, 0}, {0.1, 0.7, 0}, {0.1, 0.5, 0}, {0.9, 0.48, 0}}, 9},
        {3, {{0.9, 0.52, 0}, {0.4, 0.7, 0}, {0.1, 0.5, 0}, {0.4, 0.35, 0}, {0.9, 0.48, 0}}, 9},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uv.size());
        const std::string tag = std::to_string(++id);
        std::vector<kxtest::Arg> pts{kx_DEFAULTOBJECT}, mags{kx_DEFAULTOBJECT};
        int i = 0;
        for (const V3 &p : c.uv) {
            const std::string n = std::to_string(++i);
            pts.emplace_back(point(model, ("FP" + tag + "_" + n).c_str(), p.x, p.y, 0));
            mags.emplace_back(build(model, ("FM" + tag + "_" + n).c_str(), "AbsMagnet", {plane, p.x, p.y}));
        }
        kx_OBJ curve =
            build(model, ("FC" + tag).c_str(), "FCurve", pts, {16, 1, c.type}, {int32_t(c.uv.size())});
        kx_OBJ snake =
            build(model, ("FS" + tag).c_str(), "FSnake", mags, {16, 1, c.type}, {int32_t(c.uv.size())});
        ASSERT_NE(snake, nullptr);
        ASSERT_EQ(dtest::tableError(snake), 0);
        ASSERT_EQ(dtest::tableError(curve), 0);
        EXPECT_EQ(kx_NumSnakeBreaks(snake, -1), c.breaks);
        EXPECT_EQ(kx_NumCurveBreaks(curve, -1), c.breaks);
        const std::vector<double> ts = {0.0, 0.13, 0.37, 0.5, 0.71, 0.96, 1.0};
        const dtest::Rows want = at(curve, ts, 2);
        ASSERT_TRUE(want.ok);
        kx::ScopedArray t(kx_ARRAY_REAL), uv(kx_ARRAY_REAL);
        kx_Redim(t.get(), 1, 0, int(ts.size()) - 1);
        for (size_t k = 0; k < ts.size(); ++k)
            kx::A1(t.get(), int(k)) = ts[k];
        kx_Redim(uv.get(), 3, 0, int(ts.size()) - 1, 0, 2, 1, 2);
        kx_OBJ host = nullptr;
        ASSERT_EQ(kx_Snake(snake, t.get(), 0, 2, &host, uv.get()), 1);
        EXPECT_EQ(host, plane);
        for (size_t k = 0; k < ts.size(); ++k) {
            const int r = int(k);
            EXPECT_NEAR(kx::A3(uv.get(), r, 0, 1), want.p[k].x, 1e-9) << ts[k];
            EXPECT_NEAR(kx::A3(uv.get(), r, 0, 2), want.p[k].y, 1e-9) << ts[k];
            EXPECT_NEAR(kx::A3(uv.get(), r, 1, 1), want.d1[k].x, 1e-6 * (1 + std::fabs(want.d1[k].x)))
                << ts[k];
            EXPECT_NEAR(kx::A3(uv.get(), r, 1, 2), want.d1[k].y, 1e-6 * (1 + std::fabs(want.d1[k].y)))
                << ts[k];
        }
        // The type's own evaluator gives the second derivative too, as the
        // FCurve does: central differences of the first.
        kx_Redim(uv.get(), 3, 0, int(ts.size()) - 1, 0, 3, 1, 2);
        ASSERT_EQ(kx_EvalSnakeByType(snake, t.get(), 3, &host, uv.get()), 1);
        for (size_t k = 0; k < ts.size(); ++k) {
            const int r = int(k);
            EXPECT_NEAR(kx::A3(uv.get(), r, 2, 1), want.d2[k].x, 1e-4 * (1 + std::fabs(want.d2[k].x))) << ts[k];
            EXPECT_NEAR(kx::A3(uv.get(), r, 2, 2), want.d2[k].y, 1e-4 * (1 + std::fabs(want.d2[k].y))) << ts[k];
            EXPECT_EQ(kx::A3(uv.get(), r, 3, 1), 0.0) << ts[k];
            EXPECT_EQ(kx::A3(uv.get(), r, 3, 2), 0.0) << ts[k];
        }
    }
}

TEST_F(FoilTest, OtherTypesUpToOneHundredUseTheTypeOneTable) {
    const auto ts = dtest::uniform(10);
    const dtest::Rows ref = at(foil("F1", 1, {{4, 0, 0}, {2, 1, 0}, {0, 0, 0}}), ts);
    for (int type : {0, -1, 6, 57, 100}) {
        const std::string name = "T" + std::to_string(type + 10);
        const dtest::Rows r = at(foil(name.c_str(), type, {{4, 0, 0}, {2, 1, 0}, {0, 0, 0}}), ts);
        ASSERT_TRUE(r.ok) << type;
        for (size_t i = 0; i < ts.size(); ++i)
            dtest::expectNear(r.p[i], ref.p[i], 0);
    }
    // Type 2 is a different section.
    EXPECT_GT(std::fabs(at(foil("F2", 2, {{4, 0, 0}, {2, 1, 0}, {0, 0, 0}}), {0.5}).p[0].y - ref.p[5].y),
              1e-3);
}

TEST_F(FoilTest, Naca0012OrdinatesFromAFoilFileBesideTheModel) {
    modelFolder();
    // NACA 0012 half-thickness, closed form, as a linear section (order 2
    // interpolates its points at the knots): chord 1, x from the trailing
    // edge (s = 1) round to the leading edge (s = 0). The y column is the
    // thickness form scaled to the chord: the placement takes y times the
    // thickness vector.
    auto yt = [](double x) {
        return 5 * 0.12 *
               (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                0.1015 * x * x * x * x);
    };
    const int n = 41;
    std::string text = "NACA 0012 half section\n" + std::to_string(n) + " 2\n";
    std::vector<double> xs;
    for (int i = 0; i < n; ++i) {
        // Cosine spacing, written as single-precision decimals.
        const double x = 0.5 * (1 - std::cos(M_PI * i / (n - 1)));
        char line[96];
        std::snprintf(line, sizeof line, "%.7f %.7f 0\n", x, yt(x));
        text += line;
        xs.push_back(x);
    }
    writeFoil(text);
    // Chord from (1, 0, 0) to the leading edge at the origin; unit
    // thickness vector along y.
    kx_OBJ f = foil("N", 101, {{1, 0, 0}, {0.5, 1, 0}, {0, 0, 0}});
    std::vector<double> ts;
    for (int i = 0; i < n; ++i)
        ts.push_back(1.0 - double(i) / (n - 1));
    const dtest::Rows r = at(f, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(f);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(r.p[size_t(i)].x, xs[size_t(i)], 1e-7);
        EXPECT_NEAR(r.p[size_t(i)].y, yt(xs[size_t(i)]), 1e-7) << "x = " << xs[size_t(i)];
    }
    // The maximum thickness of a 0012 section: 12 % of the chord at 30 %.
    EXPECT_NEAR(2 * yt(0.3), 0.12, 2e-4);
}

// A foil-lofted surface takes its sections from the same file: the file's
// errors are the surface's.
TEST_F(FoilTest, FoilLoftTakesTheFilesErrors) {
    modelFolder();
    kx_OBJ masters[3];
    for (int i = 0; i < 3; ++i) {
        const std::string n = "M" + std::to_string(i);
        const double x = i == 1 ? 0.5 : (i == 0 ? 1.0 : 0.0), y = i == 1 ? 1.0 : 0.0;
        masters[i] = build(model, n.c_str(), "Line",
                           {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), x, y, 0),
                            point(model, (n + "b").c_str(), x, y, 4)},
                           {8, 1});
    }
    int n = 0;
    auto loft = [&] {
        return build(model, ("FL" + std::to_string(n++)).c_str(), "FLoftSurf",
                     {kx_DEFAULTOBJECT, masters[0], masters[1], masters[2]}, {8, 1, 8, 1, 0, 101}, {3});
    };
    EXPECT_EQ(dtest::tableError(loft()), KX_ERR_FOIL_FILE_OPEN);
    writeFoil("title\n3\n");
    EXPECT_EQ(dtest::tableError(loft()), KX_ERR_FOIL_FILE_FORMAT);
    writeFoil("title\n3 2\n0 0 0\n0.5 0.1 0\n1 0 0\n");
    EXPECT_EQ(dtest::tableError(loft()), 0);
}

TEST_F(FoilTest, FileAndCountErrors) {
    modelFolder();
    const V3 a{1, 0, 0}, b{0.5, 1, 0}, c{0, 0, 0};
    EXPECT_EQ(dtest::tableError(foil("NoFile", 101, {a, b, c})), KX_ERR_FOIL_FILE_OPEN);
    struct Case {
        const char *name, *text;
        int error;
    } cases[] = {
        {"Good", "title\n3 2\n0 0 0\n0.5 0.1 0\n1 0 0\n", 0},
        {"NoLineFeed", "title only", KX_ERR_FOIL_FILE_FORMAT},
        {"OneInteger", "title\n3\n", KX_ERR_FOIL_FILE_FORMAT},
        {"ShortPoint", "title\n3 2\n0 0 0\n0.5 0.1\n", KX_ERR_FOIL_FILE_FORMAT},
        {"HugeCount", "title\n2000000000 4\n0 0 0\n1 0 0\n", KX_ERR_FOIL_FILE_FORMAT},
        {"OrderOne", "title\n2 1\n0 0 0\n1 0 0\n", KX_ERR_FOIL_FILE_FORMAT},
        {"TooFewPoints", "title\n2 4\n0 0 0\n1 0 0\n", KX_ERR_FOIL_FILE_FORMAT},
        {"NegativeCount", "title\n-5 2\n", KX_ERR_FOIL_FILE_FORMAT},
        {"NotANumber", "title\n2 2\n0 0 0\n1 x 0\n", KX_ERR_FOIL_FILE_FORMAT},
    };
    for (const Case &k : cases) {
        writeFoil(k.text);
        EXPECT_EQ(dtest::tableError(foil(k.name, 101, {a, b, c})), k.error) << k.name;
    }
    // A FIFO or a link to a device in the foil file's place is refused
    // unread (in a child, so that a blocking open fails the test); a file
    // too large for a foil table is not read.
    const std::string path = dir + "/TYPE101.FOI";
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(kxtest::runInChild([&] {
                  return dtest::tableError(foil("Fifo", 101, {a, b, c})) == KX_ERR_FOIL_FILE_OPEN;
              }),
              "");
    std::remove(path.c_str());
    ASSERT_EQ(symlink("/dev/./zero", path.c_str()), 0);
    EXPECT_EQ(kxtest::runInChild([&] {
                  return dtest::tableError(foil("Device", 101, {a, b, c})) == KX_ERR_FOIL_FILE_OPEN;
              }),
              "");
    std::remove(path.c_str());
    writeFoil("title\n3 2\n");
    ASSERT_EQ(truncate(path.c_str(), (off_t(64) << 20) + 1), 0);
    EXPECT_EQ(dtest::tableError(foil("Huge", 101, {a, b, c})), KX_ERR_FOIL_FILE_FORMAT);
    // Count of control points.
    EXPECT_EQ(dtest::tableError(foil("Two", 1, {a, b})), KX_ERR_FOIL_CONTROL_POINTS);
    EXPECT_EQ(dtest::tableError(foil("Six", 1, {a, b, c, a, b, c})), KX_ERR_FOIL_CONTROL_POINTS);
}

TEST_F(FoilTest, WithoutAModelPathTheFileIsReadFromTheWorkingFolder) {
    // Callbacks disabled: the host gives no model path, and the bare file
    // name is looked for in the working folder; elsewhere it is missing.
    modelFolder();
    writeFoil("title\n3 2\n0 0 0\n0.5 0.1 0\n1 0 0\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    kx_SetCallbacksEnabled(0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const int here = dtest::tableError(foil("W", 101, {{1, 0, 0}, {0.5, 1, 0}, {0, 0, 0}}));
    ASSERT_EQ(chdir("/"), 0);
    const int away = dtest::tableError(foil("V", 101, {{1, 0, 0}, {0.5, 1, 0}, {0, 0, 0}}));
    kx_SetCallbacksEnabled(1);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(here, 0);
    EXPECT_EQ(away, KX_ERR_FOIL_FILE_OPEN);
}

} // namespace
