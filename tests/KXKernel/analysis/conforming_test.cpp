// Conforming: surfaces whose control points were perturbed return to their
// targets (rms distance and area methods), a surface recovers the shape of
// points sampled from a known surface, measurements reach their targets,
// the least-squares refinement converges quadratically (against scipy on
// the same problem), and the distance measure reads each table by its own
// sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/attributes.h"
#include "kxkernel/clearance.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/model.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

// A control file in an unnamed temporary file, rewound for reading.
struct Control {
    FILE *f = std::tmpfile();
    explicit Control(const std::string &text) {
        std::fputs(text.c_str(), f);
        std::rewind(f);
    }
    ~Control() { std::fclose(f); }
};

double real(kx_OBJ o, int n) {
    double v = 0.0;
    kx_GetObjectReal(o, n, &v);
    return v;
}

class Conforming : public kxtest::KernelTest {
protected:
    // A BSurf of ncu x ncv named control points "<root><i><j>" at x = i/2,
    // y = j/2 and the given heights (row by row in v).
    kx_OBJ net(const char *name, const char *root, int ncu, int ncv, const std::vector<double> &z, int deg = 2,
               int div = 8) {
        std::vector<kxtest::Arg> args;
        for (int j = 0; j < ncv; ++j)
            for (int i = 0; i < ncu; ++i) {
                const std::string pn = std::string(root) + std::to_string(i) + std::to_string(j);
                args.emplace_back(point(model, pn.c_str(), 0.5 * i, 0.5 * j, z[size_t(j * ncu + i)]));
            }
        return build(model, name, "BSurf", args, {div, 1, div, 1, 0, deg, deg, ncu}, {int32_t(ncu * ncv)});
    }
    kx_OBJ obj(const char *name) { return kx_GetObjectFromName(model, name); }
    double distance(const char *a, const char *b, int corresponding = 1) {
        double d = -1;
        EXPECT_EQ(kx_DistanceBetweenSurfaces(obj(a), obj(b), corresponding, 0, 0, &d), 1);
        return d;
    }
};

TEST_F(Conforming, DistanceReadsEachTableByItsOwnSizes) {
    // Planes 0.25 apart whose tables differ (8 and 3 divisions): point for
    // point and closest-point distances are both the offset.
    net("A", "a", 2, 2, {0, 0, 0, 0}, 1, 8);
    net("B", "b", 2, 2, {0.25, 0.25, 0.25, 0.25}, 1, 3);
    EXPECT_NEAR(distance("A", "B", 1), 0.25, 1e-12);
    EXPECT_NEAR(distance("B", "A", 1), 0.25, 1e-12);
    EXPECT_NEAR(distance("A", "B", 0), 0.25, 1e-9);
    // A tilted target: the closest-point distance is the normal offset.
    net("T", "t", 2, 2, {0, 0.5, 0, 0.5}, 1, 4);
    double d = 0;
    ASSERT_EQ(kx_DistanceBetweenSurfaces(obj("A"), obj("T"), 0, 6, 6, &d), 1);
    // Point (x, y, 0) to the plane z = x: |x| / sqrt 2, rms over the grid.
    double s = 0;
    for (int i = 0; i <= 6; ++i) s += std::pow(0.5 * i / 6, 2) / 2;
    EXPECT_NEAR(d, std::sqrt(s / 7), 1e-6);
    // A point is not a surface: failure, and the distance is untouched.
    d = -1;
    EXPECT_EQ(kx_DistanceBetweenSurfaces(obj("A"), point(model, "Q"), 1, 0, 0, &d), 0);
    EXPECT_EQ(d, -1);
}

// Perturbed control points of a biquadratic net go back to the target's
// heights under both rms-distance minimisers.
TEST_F(Conforming, PerturbedControlPointsReturnToTheTarget) {
    const std::vector<double> target = {0, 0.1, 0, 0.2, 0.5, 0.1, 0, 0.1, 0};
    net("T", "t", 3, 3, target);
    for (int method : {2, 1}) {
        std::vector<double> moved = target;
        moved[4] = 0.2;  // centre
        moved[5] = 0.35; // (2, 1)
        kx_OBJ m = net(method == 2 ? "M" : "N", method == 2 ? "m" : "n", 3, 3, moved);
        const std::string r = method == 2 ? "m" : "n";
        Control c("pair of nets\n\n" + r + "11 3 0.1\n" + r + "21 3 0.1\n\n" + (method == 2 ? "M" : "N") + " T\n");
        int evals = 0;
        double objective = -1;
        ASSERT_EQ(kx_ConformSurfaces(model, c.f, &evals, &objective, nullptr, method), 0) << method;
        EXPECT_GT(evals, 4);
        // The simplex stops once its values agree within 1e-4 of the size.
        const double tol = method == 2 ? 2e-3 : 1e-2;
        EXPECT_LT(objective, tol / 5) << method;
        EXPECT_NEAR(real(obj((r + "11").c_str()), 2), 0.5, tol) << method;
        EXPECT_NEAR(real(obj((r + "21").c_str()), 2), 0.1, tol) << method;
        EXPECT_NEAR(distance(method == 2 ? "M" : "N", "T"), objective, 1e-12);
        (void)m;
    }
}

// The area method: the width of a plate grows until its area and moments
// are those of the target; the refinement settles it closely.
TEST_F(Conforming, AreaMethodMatchesAreaAndMoments) {
    build(model, "T", "BSurf",
          {point(model, "t0", 0, 0, 0), point(model, "t1", 2, 0, 0), point(model, "t2", 0, 1, 0),
           point(model, "t3", 2, 1, 0)},
          {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    build(model, "M", "BSurf",
          {point(model, "m0", 0, 0, 0), point(model, "r0", 1.6, 0, 0), point(model, "m2", 0, 1, 0),
           point(model, "r1", 1.6, 1, 0)},
          {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    Control c("area\n\nr0 1 0.1\nr1 1 0.1\n\nM T\n\n1.0\n");
    int evals = 0;
    double objective = -1;
    ASSERT_EQ(kx_ConformSurfaces(model, c.f, &evals, &objective, nullptr, 3), 0);
    EXPECT_NEAR(real(obj("r0"), 0), 2.0, 1e-4);
    EXPECT_NEAR(real(obj("r1"), 0), 2.0, 1e-4);
    EXPECT_LT(objective, 1e-8);
}

// One surface in two pairs: the second pair must see the plate as the
// first pair's evaluation left it, under both area methods (the averaged
// and the per-pair residuals) and the distance method, and the objective
// reported is the plate's own at the end.
TEST_F(Conforming, ASurfaceInTwoPairsIsMeasuredFreshInEach) {
    build(model, "T", "BSurf",
          {point(model, "t0", 0, 0, 0), point(model, "t1", 2, 0, 0), point(model, "t2", 0, 1, 0),
           point(model, "t3", 2, 1, 0)},
          {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    build(model, "M", "BSurf",
          {point(model, "m0", 0, 0, 0), point(model, "r0", 1.6, 0, 0), point(model, "m2", 0, 1, 0),
           point(model, "r1", 1.6, 1, 0)},
          {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    for (int method : {3, 4, 2}) {
        const double tol = method == 2 ? 2e-3 : 1e-4;
        kx_SetObjectReal(obj("r0"), 0, 1.6);
        kx_SetObjectReal(obj("r1"), 0, 1.6);
        kx_InvalidateAllObjects(model);
        Control c("area\n\nr0 1 0.1\nr1 1 0.1\n\nM T 1\nM T 3\n\n1.0\n");
        int evals = 0;
        double objective = -1;
        ASSERT_EQ(kx_ConformSurfaces(model, c.f, &evals, &objective, nullptr, method), 0) << method;
        EXPECT_NEAR(real(obj("r0"), 0), 2.0, tol) << method;
        EXPECT_NEAR(real(obj("r1"), 0), 2.0, tol) << method;
        EXPECT_LT(objective, method == 2 ? tol : 1e-8) << method;
        // The same measure taken afresh from the plate where it was left.
        Control again("area\n\n\nM T 1\nM T 3\n\n1.0\n");
        double fresh = -1;
        ASSERT_EQ(kx_ConformSurfaces(model, again.f, nullptr, &fresh, nullptr, method), 0) << method;
        EXPECT_NEAR(objective, fresh, 1e-12) << method;
    }
}

// Two targets that disagree (plates 2 and 2.4 wide), the moving plate
// first in one pair and second in the other: each area method ends where
// its own measure, taken here from the plates' integral properties, is
// least (the weighted measures for the simplex, the pair-averaged or the
// per-pair residuals for the refinement), and the objective it reports is
// the weighted measure at the point where it ends.
TEST_F(Conforming, PairsThatDisagreeEndWhereTheirMeasureIsLeast) {
    auto plate = [&](const char *name, const char *root, double w0, double w1) {
        const std::string r(root);
        return build(model, name, "BSurf",
                     {point(model, (r + "0").c_str(), 0, 0, 0), point(model, (r + "1").c_str(), w0, 0, 0),
                      point(model, (r + "2").c_str(), 0, 1, 0), point(model, (r + "3").c_str(), w1, 1, 0)},
                     {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    };
    kx_OBJ T = plate("T", "t", 2, 2), U = plate("U", "u", 2.4, 2.4), M = plate("M", "m", 1.6, 1.6);
    kx_OBJ r0 = obj("m1"), r1 = obj("m3");
    auto props = [](kx_OBJ s) {
        s_IntegralProps p{};
        EXPECT_EQ(kx_ObjectIntegralProps(s, &p), 1);
        return p;
    };
    const s_IntegralProps pt = props(T), pu = props(U);
    // The ten residuals of each pair (moving minus target, conform scale 1)
    // and the pair measure, with the plate's corners at a and b.
    struct At {
        double res[2][10];
        double measure[2];
    };
    auto at = [&](double a, double b) {
        kx_SetObjectReal(r0, 0, a);
        kx_SetObjectReal(r1, 0, b);
        kx_InvalidateObjectAndDependencies(r0);
        kx_InvalidateObjectAndDependencies(r1);
        const s_IntegralProps pm = props(M);
        At x{};
        const s_IntegralProps *pairs[2][2] = {{&pm, &pt}, {&pu, &pm}};
        for (int k = 0; k < 2; ++k) {
            s_Array table;
            kx_InitializeArray(&table, kx_ARRAY_DOUBLE);
            kx_Redim(&table, 2, 1, 10, 1, 2);
            for (int i = 0; i < 10; ++i) {
                kx::A2(&table, i + 1, 1) = pairs[k][0]->v[i];
                kx::A2(&table, i + 1, 2) = pairs[k][1]->v[i];
                x.res[k][i] = pairs[k][0]->v[i] - pairs[k][1]->v[i];
            }
            kx_CompareSurfsUsingAreas(&table, 1, 2, &x.measure[k]);
            kx_Redim(&table, 0);
        }
        return x;
    };
    const double w[2] = {1, 3};
    auto simplexMeasure = [&](const At &x) { return (w[0] * x.measure[0] + w[1] * x.measure[1]) / 4; };
    auto averaged = [&](const At &x) {
        double f = 0;
        for (int i = 0; i < 10; ++i)
            f += std::pow((w[0] * x.res[0][i] + w[1] * x.res[1][i]) / 4, 2);
        return f;
    };
    auto perPair = [&](const At &x) {
        double f = 0;
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 10; ++i)
                f += std::pow(x.res[k][i] / 4, 2);
        return f;
    };
    for (int method : {3, 4}) {
        SCOPED_TRACE(method);
        auto F = [&](double a, double b) { return method == 3 ? averaged(at(a, b)) : perPair(at(a, b)); };
        const double h = 1e-4;
        auto gradient = [&](double a, double b) {
            return std::hypot((F(a + h, b) - F(a - h, b)) / (2 * h), (F(a, b + h) - F(a, b - h)) / (2 * h));
        };
        const double g0 = gradient(1.6, 1.6);
        at(1.6, 1.6);
        Control c("area\n\nm1 1 0.1\nm3 1 0.1\n\nM T 1\nU M 3\n\n1.0\n");
        double objective = -1;
        ASSERT_EQ(kx_ConformSurfaces(model, c.f, nullptr, &objective, nullptr, method), 0);
        const double a = real(r0, 0), b = real(r1, 0);
        // The per-pair residuals pull towards each target, so the plate
        // ends between them; averaged, a pair's residual keeps its sense
        // (first member less second), and the reversed pair pushes beyond.
        if (method == 4) {
            EXPECT_GT(a + b, 4.01);
            EXPECT_LT(a + b, 4.79);
        }
        EXPECT_NEAR(objective, simplexMeasure(at(a, b)), 1e-12);
        EXPECT_LT(gradient(a, b), 1e-3 * g0) << a << " " << b;
    }
}

TEST_F(Conforming, ControlFileFaultsChangeNothing) {
    net("T", "t", 2, 2, {0, 0, 0, 0}, 1);
    net("M", "m", 2, 2, {0.1, 0, 0, 0}, 1);
    struct Case {
        const char *text;
        int code;
    } cases[] = {
        {"h\n\nnothere 3\n\nM T\n", 1},
        {"h\n\nm00 3\n\nM nothere\n", 1},
        {"h\n\nm00 3\n\nM m10\n", 2},
    };
    for (const Case &k : cases) {
        Control c(k.text);
        EXPECT_EQ(kx_ConformSurfaces(model, c.f, nullptr, nullptr, nullptr, 2), k.code) << k.text;
        EXPECT_EQ(real(obj("m00"), 2), 0.1);
    }
}

// A bilinear surface whose corners start flat takes the shape of points
// sampled from a known bilinear surface; the answer is the one scipy's
// least squares gives for the same corners.
TEST_F(Conforming, PointSetSampledFromAKnownSurfaceIsRecovered) {
    const double zt[4] = {0.0, 0.2, -0.1, 0.3}; // corners (0,0) (1,0) (0,1) (1,1)
    net("M", "c", 2, 2, {0, 0, 0, 0}, 1);
    std::vector<kxtest::Arg> pts;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = i / 4.0, v = j / 4.0;
            const double z = (1 - u) * (1 - v) * zt[0] + u * (1 - v) * zt[1] + (1 - u) * v * zt[2] + u * v * zt[3];
            pts.emplace_back(point(model, ("s" + std::to_string(i * 5 + j)).c_str(), 0.5 * u, 0.5 * v, z));
        }
    build(model, "PTS", "ObjectList", pts, {}, {int32_t(pts.size())});
    // Three corners by their third real, one by k = -3 with scales 0 0 1.
    Control c("fit\n\nc00 3 1\nc10 3 1\nc01 3 1\nc11 -3 0 0 1\n\nM PTS\n");
    int evals = 0;
    double rms = -1;
    ASSERT_EQ(kx_ConformSurfacesToWF(model, c.f, &evals, &rms, nullptr, 2), 0);
    EXPECT_LT(rms, 1e-3);
    const char *names[4] = {"c00", "c10", "c01", "c11"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(real(obj(names[k]), 2), zt[k], 3e-3) << names[k];
        EXPECT_NEAR(real(obj(names[k]), 0), 0.5 * (k % 2), 1e-12); // x, y untouched
        EXPECT_NEAR(real(obj(names[k]), 1), 0.5 * (k / 2), 1e-12);
    }
    EXPECT_LT(kx_PointListClearance(model, obj("PTS"), obj("M"), nullptr), 1e-3);

    // A line asking for four reals is refused before anything moves.
    const double before = real(obj("c00"), 2);
    Control bad("fit\n\nc00 -4 1 1 1\n\nM PTS\n");
    EXPECT_EQ(kx_ConformSurfacesToWF(model, bad.f, nullptr, nullptr, nullptr, 2), kx_CONFORM_BAD_VARIABLE);
    EXPECT_EQ(real(obj("c00"), 2), before);
    Control wrong("fit\n\nc00 3 1\n\nPTS M\n");
    EXPECT_EQ(kx_ConformSurfacesToWF(model, wrong.f, nullptr, nullptr, nullptr, 2), 2);
}

class Measurements : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ASSERT_EQ(kx_RegisterAttribute(model, "MeasurementType", KX_ATTR_INTEGER, 0, &def), 0);
        a = point(model, "A", 0, 0, 0);
        b = point(model, "B", 1, 2, 3);
    }
    kx_OBJ measure(const char *name, std::vector<kxtest::Arg> members, int type) {
        kx_OBJ l = build(model, name, "ObjectList", members, {}, {int32_t(members.size())});
        if (type) kx_SetIntegerAttribute(l, def, type);
        return l;
    }
    kx_OBJ obj(const char *name) { return kx_GetObjectFromName(model, name); }
    s_AttributeDef *def = nullptr;
    kx_OBJ a = nullptr, b = nullptr;
};

TEST_F(Measurements, EachTypeAndItsFailures) {
    struct Case {
        int type;
        double value;
    } cases[] = {{1, std::sqrt(14.0)}, {2, 1}, {3, 2}, {4, 3}};
    for (const Case &k : cases) {
        kx_OBJ l = measure(("L" + std::to_string(k.type)).c_str(), {a, b}, k.type);
        double v = 0;
        ASSERT_EQ(kx_EvalMeasurement1(l, &v), 0) << k.type;
        EXPECT_NEAR(v, k.value, 1e-12) << k.type;
    }
    // A line of length sqrt 14: its arc length, halved and doubled.
    kx_OBJ line = kx_CreateObjectFromSyntax(model, "Line LN 4 1 8x1 / * A B ;", nullptr);
    ASSERT_NE(line, nullptr);
    for (int type : {1, 6, 7}) {
        double v = 0;
        ASSERT_EQ(kx_EvalMeasurement1(measure(("C" + std::to_string(type)).c_str(), {line}, type), &v), 0);
        EXPECT_NEAR(v, std::sqrt(14.0) * (type == 6 ? 0.5 : type == 7 ? 2 : 1), 1e-9);
    }
    // Two beads on the line: the arc distance between them, halved and
    // doubled; two plain points have none.
    kx_OBJ e1 = build(model, "E1", "AbsBead", {line, 0.2}), e2 = build(model, "E2", "AbsBead", {line, 0.7});
    ASSERT_TRUE(e1 && e2);
    for (int type : {5, 6, 7}) {
        double v = 0;
        ASSERT_EQ(kx_EvalMeasurement1(measure(("E" + std::to_string(type)).c_str(), {e1, e2}, type), &v), 0);
        EXPECT_NEAR(v, 0.5 * std::sqrt(14.0) * (type == 6 ? 0.5 : type == 7 ? 2 : 1), 1e-9) << type;
    }
    double v = 0;
    EXPECT_EQ(kx_EvalMeasurement1(measure("PLAIN", {a, b}, 5), &v), 6);
    EXPECT_EQ(kx_EvalMeasurement1(a, &v), 1);
    EXPECT_EQ(kx_EvalMeasurement1(measure("NOVAL", {a, b}, 0), &v), 4);
    EXPECT_EQ(kx_EvalMeasurement1(measure("SHORT", {a}, 1), &v), 6);
    kx_UnregisterAttribute(def);
    EXPECT_EQ(kx_EvalMeasurement1(obj("L1"), &v), 3);
}

TEST_F(Measurements, ReachTheirTargetsByEachMethod) {
    measure("D", {a, b}, 1);
    for (int method : {4, 1, 2}) {
        kx_SetObjectReal(b, 0, 1.0);
        kx_InvalidateObjectAndDependencies(b);
        Control c("h\n\nB 1 0.5\n\nD 5.0\n");
        double objective = -1;
        int evals = 0;
        char message[128] = "x";
        ASSERT_EQ(kx_ConformToMeasurements(model, c.f, &objective, &evals, nullptr, method, message), 0) << method;
        // |B - A| = 5 with y = 2, z = 3: x = sqrt(12).
        EXPECT_NEAR(real(b, 0), std::sqrt(12.0), method == 4 ? 1e-6 : 2e-3) << method;
        EXPECT_LT(objective, method == 4 ? 1e-6 : 1e-3);
        EXPECT_GT(evals, 2);
    }
    // A method other than 1, 2 and 4 moves nothing.
    Control none("h\n\nB 1\n\nD 9\n");
    const double x = real(b, 0);
    EXPECT_EQ(kx_ConformToMeasurements(model, none.f, nullptr, nullptr, nullptr, 3, nullptr), 0);
    EXPECT_EQ(real(b, 0), x);
}

TEST_F(Measurements, TargetsNamingRealsAndTheirFaults) {
    measure("D", {a, b}, 1);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "Variable LEN / 4.0 L ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "Formula TWICE / { LEN * 2 } L ;", nullptr), nullptr);
    double objective = -1;
    {
        Control c("h\n\nB 1 0.5\n\nD LEN\n");
        ASSERT_EQ(kx_ConformToMeasurements(model, c.f, &objective, nullptr, nullptr, 4, nullptr), 0);
        double d = 0;
        kx_EvalMeasurement1(obj("D"), &d);
        EXPECT_NEAR(d, 4.0, 1e-6);
    }
    struct Case {
        std::string text;
        int code;
        const char *message;
    } cases[] = {
        {"h\n\nNOPE 1\n\nD 1\n", 1, "NOPE"},
        {"h\n\nB 1\n\nA 1\n", 2, "A is not an ObjectList."},
        {"h\n\nB 1\n\nD MISSING\n", 1, "MISSING"},
        {"h\n\nLEN 1\n\nD TWICE\n", 3, "TWICE is a descendant of LEN"},
    };
    for (const Case &k : cases) {
        Control c(k.text);
        char message[128] = "";
        EXPECT_EQ(kx_ConformToMeasurements(model, c.f, &objective, nullptr, nullptr, 4, message), k.code) << k.text;
        EXPECT_STREQ(message, k.message);
    }
    kx_OBJ ratio = kx_CreateObjectFromSyntax(model, "Variable RATIO / 2.0 ;", nullptr);
    ASSERT_NE(ratio, nullptr);
    Control c("h\n\nB 1\n\nD RATIO\n");
    char message[128] = "";
    EXPECT_EQ(kx_ConformToMeasurements(model, c.f, &objective, nullptr, nullptr, 4, message), 4);
    EXPECT_STREQ(message, "RATIO");
}

// ---- Least-squares refinement ----

std::vector<double> g_log; // rms of each evaluation the callback saw
int logProgress(double, double current, void *, int, s_SolveControl *) {
    g_log.push_back(current);
    return 0;
}
std::vector<std::array<double, 2>> g_calls; // every point the residuals were asked for
int circleAndCubic(s_Array *x, s_Array *r) {
    const double a = kx::A1(x, 1), b = kx::A1(x, 2);
    g_calls.push_back({a, b});
    kx::A1(r, 1) = a * a + b * b - 4.0;
    kx::A1(r, 2) = a - b * b * b / 2.0;
    return 1;
}

// The area measure of two columns outside a run (scale 1): differences of 3
// in area, (1, 2, 2) in the first moments and 3 in each of the six second
// moments give 9 / 3 + 9 / 9 + 54 / 18 = 7.
TEST(AreaMeasure, WeighsAreaFirstAndSecondMomentsApart) {
    s_Array table;
    kx_InitializeArray(&table, kx_ARRAY_DOUBLE);
    kx_Redim(&table, 2, 1, 10, 1, 3);
    const double diff[10] = {3, 1, 2, 2, 3, 3, 3, 3, 3, 3};
    for (int r = 1; r <= 10; ++r) {
        kx::A2(&table, r, 1) = 10.0 * r;
        kx::A2(&table, r, 3) = 10.0 * r + diff[r - 1];
    }
    double measure = -1;
    EXPECT_EQ(kx_CompareSurfsUsingAreas(&table, 3, 1, &measure), 1);
    EXPECT_NEAR(measure, 7.0, 1e-12);
    kx_Redim(&table, 0);
}

TEST(NewtonConforming, ConvergesQuadraticallyToScipysRoot) {
    s_Array x;
    kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
    kx_Redim(&x, 1, 1, 2);
    kx::A1(&x, 1) = 0.5;
    kx::A1(&x, 2) = 0.5;
    int evals = 5; // carries on from the caller's count
    double rms = -1;
    g_calls.clear();
    ASSERT_EQ(kx_ConformWithNewtonRaphson(circleAndCubic, 2, &x, &evals, &rms, 1e-12, 1e-13, nullptr), 0);
    EXPECT_EQ(evals, 5 + int(g_calls.size()));
    EXPECT_LT(rms, 1e-12);

    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> ref = refnum::runNumbers(
        "from scipy.optimize import least_squares\n"
        "r=least_squares(lambda p:[p[0]**2+p[1]**2-4,p[0]-p[1]**3/2],[0.5,0.5],xtol=1e-15,ftol=1e-15,gtol=1e-15)\n"
        "print(repr(r.x[0]), repr(r.x[1]))\n");
    ASSERT_EQ(ref.size(), 2u);
    EXPECT_NEAR(kx::A1(&x, 1), ref[0], 1e-10);
    EXPECT_NEAR(kx::A1(&x, 2), ref[1], 1e-10);

    // Each fresh Jacobian is taken at the point a round starts from: the
    // calls just before the difference probes (one coordinate moved by
    // 0.001). The error at those points is (at least) squared from round to
    // round, up to the difference Jacobian's own small linear term.
    std::vector<double> errors;
    for (size_t k = 0; k + 1 < g_calls.size(); ++k) {
        const auto &p = g_calls[k], &q = g_calls[k + 1];
        if (std::fabs(q[0] - p[0] - 0.001) < 1e-12 && q[1] == p[1])
            errors.push_back(std::hypot(p[0] - ref[0], p[1] - ref[1]));
    }
    std::string trail;
    for (double e : errors) trail += std::to_string(std::log10(std::max(e, 1e-300))) + " ";
    ASSERT_GE(errors.size(), 3u) << trail;
    int checked = 0;
    for (size_t k = 0; k + 1 < errors.size(); ++k)
        if (errors[k] < 0.5 && errors[k] > 1e-7) {
            EXPECT_LT(errors[k + 1], 5 * errors[k] * errors[k] + 1e-3 * errors[k]) << trail;
            ++checked;
        }
    EXPECT_GE(checked, 2) << trail;
    std::printf("rounds' errors (log10): %s\n", trail.c_str());
    kx_Redim(&x, 0);
}

int oneResidual(s_Array *x, s_Array *r) {
    kx::A1(r, 1) = kx::A1(x, 1) - 3.0;
    return 1;
}
int failing(s_Array *, s_Array *) { return 0; }
// Evaluable only within 0.01 of the origin.
int nearOrigin(s_Array *x, s_Array *r) {
    if (std::fabs(kx::A1(x, 1)) > 0.01) return 0;
    kx::A1(r, 1) = kx::A1(x, 1) - 3.0;
    return 1;
}
int stopAtOnce(double, double, void *, int, s_SolveControl *) { return 1; }

TEST(NewtonConforming, EdgeCases) {
    s_Array x;
    kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
    kx_Redim(&x, 1, 1, 1);
    // Started at the solution of a single residual: rms |r1| = 0 at once.
    kx::A1(&x, 1) = 3.0;
    int evals = 0;
    double rms = -1;
    EXPECT_EQ(kx_ConformWithNewtonRaphson(oneResidual, 1, &x, &evals, &rms, 1e-9, 1e-9, nullptr), 0);
    EXPECT_EQ(kx::A1(&x, 1), 3.0);
    EXPECT_EQ(rms, 0.0);
    EXPECT_EQ(evals, 4); // residuals, one column, one trial, the final evaluation
    // A solved step of 100 step lengths is cut to under one.
    kx::A1(&x, 1) = -97.0;
    g_log.clear();
    s_SolveControl log{logProgress, 0, nullptr};
    EXPECT_EQ(kx_ConformWithNewtonRaphson(oneResidual, 1, &x, nullptr, &rms, 1e-9, 1e-9, &log), 0);
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_NEAR(g_log[1], 100 - 100 / std::sqrt(100.0 * 100 + 1), 1e-9); // first trial
    EXPECT_NEAR(kx::A1(&x, 1), 3.0, 1e-9);
    EXPECT_EQ(kx_ConformWithNewtonRaphson(failing, 1, &x, nullptr, &rms, 1e-9, 1e-9, nullptr), 20);
    // No trial along the solved direction can be evaluated: 21, and the
    // best point seen (the difference probe at 0.001) is kept.
    kx::A1(&x, 1) = 0.0;
    EXPECT_EQ(kx_ConformWithNewtonRaphson(nearOrigin, 1, &x, nullptr, &rms, 1e-9, 1e-9, nullptr), 21);
    EXPECT_NEAR(kx::A1(&x, 1), 0.001, 1e-12);
    EXPECT_NEAR(rms, 2.999, 1e-12);
    // Stopped by the progress callback at its first call: 8, the start kept.
    kx::A1(&x, 1) = -1.0;
    s_SolveControl stop{stopAtOnce, 0, nullptr};
    EXPECT_EQ(kx_ConformWithNewtonRaphson(oneResidual, 1, &x, nullptr, &rms, 1e-9, 1e-9, &stop), 8);
    EXPECT_NEAR(kx::A1(&x, 1), -0.999, 1e-12);
    kx_Redim(&x, 0);
}

// The residual x - 3 from 0 solves to dx = 3, but only x <= 0.9 can be
// evaluated: the trials shrink the solved step by tenths before the soft
// limit, u = (f / 10) 3 and x = u / sqrt(u^2 + 1), from f = 10 (0.9487) to
// f = 6 (0.8742), the first that can be evaluated.
std::vector<double> g_asked;
int evaluableUpTo09(s_Array *x, s_Array *r) {
    g_asked.push_back(kx::A1(x, 1));
    if (kx::A1(x, 1) > 0.9) return 0;
    kx::A1(r, 1) = kx::A1(x, 1) - 3.0;
    return 1;
}

TEST(NewtonConforming, ShorterTrialsAfterAFailedOne) {
    s_Array x;
    kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.0;
    g_asked.clear();
    double rms = -1;
    kx_ConformWithNewtonRaphson(evaluableUpTo09, 1, &x, nullptr, &rms, 1e-9, 1e-9, nullptr);
    ASSERT_GE(g_asked.size(), 7u);
    EXPECT_EQ(g_asked[0], 0.0);
    EXPECT_NEAR(g_asked[1], 0.001, 1e-15); // the difference probe
    for (int f = 10; f >= 6; --f) {
        const double u = f / 10.0 * 3.0;
        EXPECT_NEAR(g_asked[size_t(12 - f)], u / std::sqrt(u * u + 1), 1e-12) << "f " << f;
    }
    kx_Redim(&x, 0);
}

// A variable with step 0 gets no Jacobian column and does not move.
TEST_F(Measurements, StepZeroVariableStays) {
    measure("D", {a, b}, 1);
    Control c("h\n\nB 1 0\nB 2 0.5\n\nD 5.0\n");
    ASSERT_EQ(kx_ConformToMeasurements(model, c.f, nullptr, nullptr, nullptr, 4, nullptr), 0);
    EXPECT_EQ(real(b, 0), 1.0);
    EXPECT_NEAR(real(b, 1), std::sqrt(25.0 - 1 - 9), 1e-7);
}

} // namespace

namespace {

// Points on the sphere of radius 2 at (u, v) between the table nodes of an
// exact NURBS octant. On the octant of radius 2 they lie on the surface:
// the start is already the answer (residual 0) and nothing moves. On the
// octant of radius 1.8, each control point free to move along its own
// position vector, the fit scales every one by 2 / 1.8.
class ConformingToASphere : public Conforming {
protected:
    kx_OBJ points() {
        std::vector<kxtest::Arg> pts;
        int k = 0;
        for (double th : {0.13, 0.41, 0.77, 1.09, 1.37})
            for (double ph : {0.21, 0.66, 1.02, 1.44}) {
                const double z = 2 * std::cos(th), r = 2 * std::sin(th);
                pts.emplace_back(point(model, ("q" + std::to_string(k++)).c_str(), r * std::cos(ph),
                                       r * std::sin(ph), z));
            }
        return build(model, "PTS", "ObjectList", pts, {}, {int32_t(pts.size())});
    }
    std::string control() {
        std::string c = "fit\n\n";
        char line[128];
        for (int i = 0; i < 9; ++i) {
            kx_OBJ p = obj(("P" + std::to_string(i)).c_str());
            std::snprintf(line, sizeof line, "P%d -3 %.17g %.17g %.17g\n", i, real(p, 0), real(p, 1),
                          real(p, 2));
            c += line;
        }
        return c + "\nNS9 PTS\n";
    }
};

TEST_F(ConformingToASphere, PointsAlreadyOnItLeaveItAlone) {
    kxtest::SurfaceBuilder sb(model);
    ASSERT_NE(sb.sphereOctant(2.0, 8), nullptr);
    points();
    std::vector<double> before;
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k)
            before.push_back(real(obj(("P" + std::to_string(i)).c_str()), k));
    Control c(control());
    double rms = -1;
    ASSERT_EQ(kx_ConformSurfacesToWF(model, c.f, nullptr, &rms, nullptr, 1), 0);
    EXPECT_LT(rms, 1e-5);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(real(obj(("P" + std::to_string(i)).c_str()), k), before[size_t(3 * i + k)], 1e-3);
}

TEST_F(ConformingToASphere, SmallerOctantGrowsToTheRadius) {
    kxtest::SurfaceBuilder sb(model);
    ASSERT_NE(sb.sphereOctant(1.8, 8), nullptr);
    points();
    std::vector<double> before;
    for (int i = 0; i < 9; ++i) {
        kx_OBJ p = obj(("P" + std::to_string(i)).c_str());
        before.push_back(std::sqrt(real(p, 0) * real(p, 0) + real(p, 1) * real(p, 1) + real(p, 2) * real(p, 2)));
    }
    Control c(control());
    const double start = kx_PointListClearance(model, obj("PTS"), obj("NS9"), nullptr);
    EXPECT_NEAR(start, 0.2, 1e-4);
    double rms = -1;
    ASSERT_EQ(kx_ConformSurfacesToWF(model, c.f, nullptr, &rms, nullptr, 2), 0);
    // The minimiser stops on its relative tolerance well short of the
    // start; the reals it leaves give the objective it reports.
    EXPECT_LT(rms, start / 50);
    EXPECT_NEAR(kx_PointListClearance(model, obj("PTS"), obj("NS9"), nullptr), rms, 1e-9);
    // Every control point grew to within two percent of 2 / 1.8 of its start
    // (the middle one, which the points pin down least, lags most).
    for (int i = 0; i < 9; ++i) {
        kx_OBJ p = obj(("P" + std::to_string(i)).c_str());
        const double r = std::sqrt(real(p, 0) * real(p, 0) + real(p, 1) * real(p, 1) + real(p, 2) * real(p, 2));
        EXPECT_NEAR(r / before[size_t(i)], 2 / 1.8, 0.02 * 2 / 1.8) << i;
    }
}

} // namespace

namespace {

// Two concentric exact sphere octants, radii 2 and 2.5: every point of the
// smaller lies 0.5 from the larger, both at the same (u, v) (the larger is
// the smaller scaled about the centre) and at its closest point, on any
// grid, between the table nodes as well.
TEST_F(Conforming, ConcentricSpheresLieHalfAUnitApart) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ a = sb.sphereOctant(2.0, 8), b = sb.sphereOctant(2.5, 8);
    ASSERT_TRUE(a && b);
    for (int corresponding : {1, 0})
        for (int n : {0, 5, 13}) {
            double d = -1;
            ASSERT_EQ(kx_DistanceBetweenSurfaces(a, b, corresponding, n, n, &d), 1) << corresponding << " " << n;
            EXPECT_NEAR(d, 0.5, 1e-5) << corresponding << " " << n;
        }
}

} // namespace

namespace {

// The branches of a measurement the first test does not reach: a member
// that will not evaluate (an XCurve whose x runs backwards, error 117)
// gives 5 whatever the type; a first member that is neither a point nor a
// curve (a plane) gives 10; a curve among point members is of the wrong
// kind (6); and a measurement whose member fails makes a conform fail
// before anything moves.
TEST_F(Measurements, MembersThatCannotBeMeasured) {
    std::vector<kxtest::Arg> args{kxtest::Arg(kx_DEFAULTOBJECT), 0.0, 0.0, 0.0, 0.0};
    const double P[3][3] = {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}};
    for (int i = 0; i < 3; ++i)
        args.emplace_back(point(model, ("w" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
    kx_OBJ back = build(model, "BACK", "XCurve", args, {4, 1, 1, 3}, {3});
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(kx_ForceValidTable(back), 0);
    kx_OBJ plane = build(model, "ZP", "ZPlane", {1.0});
    ASSERT_NE(plane, nullptr);
    kx_OBJ line = kx_CreateObjectFromSyntax(model, "Line LN 4 1 8x1 / * A B ;", nullptr);
    ASSERT_NE(line, nullptr);
    const struct {
        const char *name;
        std::vector<kxtest::Arg> members;
        int type, code;
    } cases[] = {
        {"M5", {back}, 1, 5}, {"M5P", {a, back}, 1, 5}, {"M10", {plane, a}, 1, 10}, {"M6", {a, line}, 1, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double v = -7;
        EXPECT_EQ(kx_EvalMeasurement1(measure(c.name, c.members, c.type), &v), c.code);
        EXPECT_EQ(v, -7);
    }
    Control ctl("h\n\nB 1 0.5\n\nM5 3\n");
    const double x = real(b, 0);
    for (int method : {1, 2, 4})
        EXPECT_NE(kx_ConformToMeasurements(model, ctl.f, nullptr, nullptr, nullptr, method, nullptr), 0) << method;
    EXPECT_EQ(real(b, 0), x);
}

} // namespace

namespace {

// A line as the target of a point set: its end point rises until the line
// passes through points sampled on the line to (4, 0, 1), by either
// minimiser; the points' clearance is then nil.
TEST_F(Conforming, LineTargetRisesOntoItsPoints) {
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        restart(nullptr);
        kx_OBJ A = point(model, "A", 0, 0, 0), B = point(model, "B", 4, 0, 0);
        ASSERT_NE(build(model, "LN", "Line", {kx_DEFAULTOBJECT, A, B}, {4, 1}), nullptr);
        std::vector<kxtest::Arg> pts;
        for (int i = 1; i <= 4; ++i)
            pts.emplace_back(point(model, ("s" + std::to_string(i)).c_str(), i * 0.9, 0, i * 0.9 / 4));
        build(model, "PTS", "ObjectList", pts, {}, {int32_t(pts.size())});
        Control c("line\n\nB 3 1\n\nLN PTS\n");
        double rms = -1;
        ASSERT_EQ(kx_ConformSurfacesToWF(model, c.f, nullptr, &rms, nullptr, method), 0);
        EXPECT_NEAR(real(B, 2), 1.0, 2e-3);
        EXPECT_LT(rms, 1e-3);
        EXPECT_EQ(real(B, 0), 4.0);
    }
}


// atan(10 x) from x = 0.15: the solved step, limited to under one step
// length, overshoots the root to x = -0.1547 where the residual is larger
// (0.997 against 0.983), and the refinement swings on without settling.
// The run must end at the best point it ever evaluated (not the last), with
// the model set from it by the last evaluation and its rms reported.
std::vector<std::array<double, 2>> g_overshoot; // (x, |r|) of every evaluation
int steepAtan(s_Array *x, s_Array *r) {
    kx::A1(r, 1) = std::atan(10.0 * kx::A1(x, 1));
    g_overshoot.push_back({kx::A1(x, 1), std::fabs(kx::A1(r, 1))});
    return 1;
}

TEST(NewtonConforming, OvershootingStepKeepsTheBestPointSeen) {
    s_Array x;
    kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.15;
    g_overshoot.clear();
    int evals = 0;
    double rms = -1;
    EXPECT_EQ(kx_ConformWithNewtonRaphson(steepAtan, 1, &x, &evals, &rms, 1e-9, 1e-9, nullptr), 0);
    ASSERT_GE(g_overshoot.size(), 4u);
    EXPECT_EQ(evals, int(g_overshoot.size()));
    // The first trial: the forward-difference slope, the solved step and its
    // soft limit, worked out afresh.
    const double slope = (std::atan(1.51) - std::atan(1.5)) / 0.001, u = -std::atan(1.5) / slope;
    EXPECT_NEAR(g_overshoot[2][0], 0.15 + u / std::sqrt(u * u + 1), 1e-12);
    EXPECT_GT(g_overshoot[2][1], g_overshoot[0][1]) << "the first step overshoots";
    size_t best = 0;
    for (size_t k = 1; k + 1 < g_overshoot.size(); ++k)
        if (g_overshoot[k][1] < g_overshoot[best][1]) best = k;
    EXPECT_EQ(kx::A1(&x, 1), g_overshoot[best][0]);
    EXPECT_EQ(g_overshoot.back()[0], g_overshoot[best][0]) << "the model is left at the best point";
    EXPECT_EQ(rms, g_overshoot[best][1]);
    kx_Redim(&x, 0);
}


// A flat net conforms to a target tilted at 45 degrees, measured on a 5 by 5
// grid between its 8 by 8 table nodes, in a model in metres and the same
// model converted to millimetres (steps scaled with it). Every length of
// the run (the objective, the simplex tolerance of 1e-4 of the model size,
// the failure value, the steps) scales with the units, so both runs take
// the same course up to rounding (54 and 53 evaluations; a tolerance left
// unscaled would cost the run in millimetres dozens more), and the corners
// end at the target's heights within the simplex tolerance, in either unit.
TEST_F(Conforming, TiltedTargetBetweenTableNodesInMetresAndMillimetres) {
    int evals[2] = {0, 0};
    double z[2][2] = {{0, 0}, {0, 0}}, objective[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        const double s = k == 0 ? 1.0 : 1000.0;
        SCOPED_TRACE(s);
        model = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(kx_SetModelUnits(model, KXU_M_KG), 0);
        net("T", "t", 2, 2, {0, 0.5, 0, 0.5}, 1, 8); // z = x
        net("M", "m", 2, 2, {0, 0, 0, 0}, 1, 8);
        if (k == 1) ASSERT_EQ(kx_ConvertModelUnits(model, KXU_MM_G), 0);
        char text[160];
        std::snprintf(text, sizeof text, "tilt\n\nm10 3 %g\nm11 3 %g\n\nM T 1 5 5\n", 0.1 * s, 0.1 * s);
        Control c(text);
        ASSERT_EQ(kx_ConformSurfaces(model, c.f, &evals[k], &objective[k], nullptr, 1), 0);
        z[k][0] = real(obj("m10"), 2);
        z[k][1] = real(obj("m11"), 2);
        for (double h : z[k]) EXPECT_NEAR(h, 0.5 * s, 5e-4 * s);
        EXPECT_LT(objective[k], 1e-4 * s);
    }
    EXPECT_NEAR(evals[1], evals[0], 0.1 * evals[0]);
}


// A residual that fails when asked again for a point it has already given:
// the run's first round takes three trials from 0 towards 3 (each under one
// step length), and the second round's fresh evaluation at the last trial
// fails. That ends the run as a failed evaluation of the residuals (20),
// not as a solved step no trial of which could be evaluated (21), with the
// best point (the last trial) kept.
std::vector<double> g_given;
int failsWhenAskedAgain(s_Array *x, s_Array *r) {
    const double v = kx::A1(x, 1);
    if (std::find(g_given.begin(), g_given.end(), v) != g_given.end()) return 0;
    g_given.push_back(v);
    kx::A1(r, 1) = v - 3.0;
    return 1;
}

TEST(NewtonConforming, FailedResidualsAtALaterRoundEndTheRunAsFailedResiduals) {
    s_Array x;
    kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.0;
    g_given.clear();
    double rms = -1;
    EXPECT_EQ(kx_ConformWithNewtonRaphson(failsWhenAskedAgain, 1, &x, nullptr, &rms, 1e-9, 1e-9, nullptr), 20);
    ASSERT_EQ(g_given.size(), 5u); // start, probe, three trials
    EXPECT_EQ(kx::A1(&x, 1), g_given.back());
    EXPECT_EQ(rms, 3.0 - g_given.back());
    kx_Redim(&x, 0);
}

} // namespace
