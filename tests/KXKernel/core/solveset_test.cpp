// SolveSet solver: validation of the solve list, the damped Newton iteration
// on real pairs, restoring the free objects after a failure, and the
// SolveSet object's automatic path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/minimise.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/progress_stopper.h"
#include "support/surface_builders.h"

using kxtest::Arg;
using kxtest::build;

namespace {

s_UnitDimensions dims(int l = 0) {
    s_UnitDimensions d{};
    d.power[KXUD_L] = int8_t(l);
    return d;
}

std::vector<std::string> &assertions() {
    static std::vector<std::string> a;
    return a;
}

void recordAssertion(void *arg) {
    auto *note = static_cast<KXAssertNote *>(arg);
    assertions().push_back(std::string(note->file) + ": " + note->expression);
}

class SolveSetTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        assertions().clear();
    }

    std::string next(const char *base) { return std::string(base) + std::to_string(++counter); }

    kx_OBJ variable(double value, int l = 0, double lo = -1e300, double hi = 1e300) {
        kx_OBJ v = build(model, next("V").c_str(), "Variable", {value, lo, hi});
        EXPECT_NE(v, nullptr);
        EXPECT_EQ(kx_SetRealUnitDimensions(v, dims(l)), 0);
        return v;
    }

    kx_OBJ formula(std::vector<Arg> items, std::vector<uint8_t> code, int l = 0) {
        kx_OBJ f = build(model, next("F").c_str(), "Formula", items);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(kx_SetFormulaCode(f, code.data(), int(code.size()), dims(l)), 0);
        return f;
    }

    // x * x of a real object.
    kx_OBJ square(kx_OBJ x, int l = 0) { return formula({x}, {0, 0, KXFC_MUL}, 2 * l); }

    static double value(kx_OBJ o) {
        double v = NAN;
        EXPECT_EQ(kx_GetObjectReal(o, 0, &v), 0);
        return v;
    }

    static double evaluated(kx_OBJ o) {
        double v = NAN;
        EXPECT_EQ(kx_GetRealValue(o, &v), 1);
        return v;
    }

    // kx_Solve on a list; the message, or "" when none was written.
    int solve(std::vector<kx_OBJ> items, std::string *message = nullptr) {
        SDAH list{0, nullptr};
        for (kx_OBJ o : items)
            kx_AppendToSDAH(&list, o);
        char buf[kx_SOLVE_MESSAGE_SIZE];
        std::memset(buf, 0, sizeof buf);
        const int rc = kx_Solve(model, &list, buf);
        kx_RedimSDAH(&list, 0);
        if (message) *message = buf;
        return rc;
    }

    kx_OBJ solveSet(std::vector<kx_OBJ> items, int declaredFree) {
        std::vector<Arg> args{0.0};
        for (kx_OBJ o : items)
            args.emplace_back(o);
        kx_OBJ s =
            build(model, next("SS").c_str(), "SolveSet", args, {0, declaredFree}, {int32_t(items.size())});
        EXPECT_NE(s, nullptr);
        return s;
    }

    int counter = 0;
};

// ---- Validation ----

TEST_F(SolveSetTest, ValidationCodesAndMessagesChangeNothing) {
    kx_OBJ v = variable(1.0), w = variable(3.0);
    kx_OBJ f = square(v), t = variable(2.0);
    kx_OBJ len = variable(2.0, 1);
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx_OBJ plane = build(model, "Pl", "XPlane", {0.0});
    kx_OBJ surf = build(model, "Sf", "RevSurf", {}, {1, 1, 1, 1, 0});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(surf, nullptr);
    struct Case {
        std::vector<kx_OBJ> list;
        int code;
        const char *message;
    };
    const Case cases[] = {
        // Three degrees of freedom need three pairs.
        {{p, p, plane}, 1, "Insufficient slave objects."},
        {{v, f}, 1, "Insufficient slave objects."},
        // A surface or a Formula cannot be varied.
        {{surf, p, plane}, 2, "Invalid type for free object."},
        {{f, f, t}, 2, "Invalid type for free object."},
        {{nullptr, f, t}, 2, "Invalid type for free object."},
        {{v, v, f, t, f, t}, 6, "Duplicate free objects."},
        {{v, plane, t}, 3, "Odd slave must be real or point."},
        {{v, surf, t}, 3, "Odd slave must be real or point."},
        {{v, f, p}, 4, "Even slave object is in wrong class."},
        {{v, p, t}, 4, "Even slave object is in wrong class."},
        {{v, p, nullptr}, 4, "Even slave object is in wrong class."},
        {{v, f, len}, 5, "Real slave units don't match."},
    };
    for (const Case &c : cases) {
        std::string msg;
        EXPECT_EQ(solve(c.list, &msg), c.code) << c.message;
        EXPECT_EQ(msg, c.message);
    }
    EXPECT_EQ(value(v), 1.0);
    EXPECT_EQ(value(w), 3.0);
    EXPECT_EQ(value(p), 1.0);

    // A null buffer is allowed; an empty list passes with nothing to vary.
    SDAH one{0, nullptr};
    kx_AppendToSDAH(&one, v);
    EXPECT_EQ(kx_Solve(model, &one, nullptr), 1);
    kx_RedimSDAH(&one, 0);
    EXPECT_EQ(solve({}), 0);
    EXPECT_EQ(kx_Solve(model, nullptr, nullptr), 0);
}

// ---- Converging solves ----

TEST_F(SolveSetTest, SquareEqualToTargetConvergesToTheRoot) {
    kx_OBJ v = variable(1.0), t = variable(2.0);
    kx_OBJ f = square(v);
    std::string msg = "untouched";
    EXPECT_EQ(solve({v, f, t}, &msg), 0);
    EXPECT_EQ(msg, ""); // nothing written on success
    // |v^2 - 2| < 1e-6 bounds |v - sqrt 2| by about 1e-6 / (2 sqrt 2).
    EXPECT_NEAR(value(v), std::sqrt(2.0), 4e-7);
    EXPECT_NEAR(evaluated(f), 2.0, 1e-6);
    // The objects in between are evaluated again at the end.
    EXPECT_EQ(kx_GetObjectValid(f), 1);
    EXPECT_EQ(kx_GetObjectValid(v), 1);
}

TEST_F(SolveSetTest, LinearPairsSolveToTheClosedForm) {
    // Two variables, two linear equations: v1 + v2 = 3, v1 - v2 = 1.
    kx_OBJ v1 = variable(1.9), v2 = variable(0.95);
    kx_OBJ sum = formula({v1, v2}, {0, 1, KXFC_ADD});
    kx_OBJ diff = formula({v1, v2}, {0, 1, KXFC_SUB});
    kx_OBJ three = variable(3.0), one = variable(1.0);
    EXPECT_EQ(solve({v1, v2, sum, three, diff, one}), 0);
    EXPECT_NEAR(value(v1), 2.0, 1e-6);
    EXPECT_NEAR(value(v2), 1.0, 1e-6);
}

// A cube of a length matched to a volume: 123.4567 m^3 is 1.234567e11 mm^3,
// whose rounding (1.5e-5 mm^3 an ulp) is above an absolute 1e-6. In metres
// and in millimetres, at the target and its one-ulp twins, the set converges
// to the cube root.
TEST_F(SolveSetTest, VolumeTargetConvergesInMetresAndMillimetres) {
    for (const double scale : {1.0, 1000.0})
        for (const int ulps : {0, 1, -1}) {
            double target = 123.4567 * scale * scale * scale;
            if (ulps) target = std::nextafter(target, ulps * 1e300);
            kx_OBJ v = variable(4.98 * scale, 1), t = variable(target, 3); // within the steps allowed
            kx_OBJ cube = formula({v}, {0, 0, KXFC_MUL, 0, KXFC_MUL}, 3);
            EXPECT_EQ(solve({v, cube, t}), 0) << "scale " << scale << " ulps " << ulps;
            EXPECT_NEAR(value(v), std::cbrt(target), 2e-8 * scale) << "scale " << scale << " ulps " << ulps;
        }
}

TEST_F(SolveSetTest, LengthVariableInAModelWithoutSizeStillSteps) {
    // Nothing in the model has a box, so the model size is 0; the step of a
    // length must not vanish. 3 v = 3.03 gives v = 1.01.
    ASSERT_EQ(kx_GetModelSize(model), 0.0);
    kx_OBJ v = variable(1.0, 1), t = variable(3.03, 1);
    kx_OBJ f = formula({v, 3.0}, {0, 1, KXFC_MUL}, 1);
    EXPECT_EQ(solve({v, f, t}), 0);
    EXPECT_NEAR(value(v), 1.01, 1e-6);
}

// ---- Failures restore the free objects ----

TEST_F(SolveSetTest, UnreachableTargetFailsToConvergeAndRestores) {
    kx_OBJ v = variable(1.0), t = variable(-1.0);
    kx_OBJ f = square(v);
    std::string msg;
    EXPECT_EQ(solve({v, f, t}, &msg), 8);
    EXPECT_EQ(msg, "failed to converge");
    EXPECT_EQ(value(v), 1.0);
    EXPECT_EQ(evaluated(f), 1.0);
    EXPECT_EQ(kx_GetObjectValid(f), 1);
}

// Each step is damped to at most 100 times the difference step (0.1 for
// a dimensionless variable): a linear pair 2 away converges within the 29
// steps, one 3 away runs out of steps and is restored.
TEST_F(SolveSetTest, StepsAreDampedToAHundredDifferenceSteps) {
    struct Case {
        double target;
        int code;
        double end;
    } cases[] = {{2.0, 0, 2.0}, {3.0, 8, 0.0}};
    for (const Case &c : cases) {
        kx_OBJ v = variable(0.0), t = variable(c.target);
        kx_OBJ f = formula({v, 1.0}, {0, 1, KXFC_MUL});
        EXPECT_EQ(solve({v, f, t}), c.code) << c.target;
        EXPECT_NEAR(value(v), c.end, 1e-6) << c.target;
    }
}

TEST_F(SolveSetTest, IdenticalColumnsAreSingularAndRestore) {
    // v1 and v2 move both slaves alike: the Jacobian has rank one.
    kx_OBJ v1 = variable(1.0), v2 = variable(2.0);
    kx_OBJ sum = formula({v1, v2}, {0, 1, KXFC_ADD});
    kx_OBJ t1 = variable(4.0), t2 = variable(5.0);
    std::string msg;
    EXPECT_EQ(solve({v1, v2, sum, t1, sum, t2}, &msg), 7);
    EXPECT_EQ(msg, "singular equations");
    EXPECT_EQ(value(v1), 1.0);
    EXPECT_EQ(value(v2), 2.0);
    EXPECT_EQ(evaluated(sum), 3.0);
}

// A pair that cannot be evaluated in the residual pass must fail the solve:
// it has no residual on the first iteration and only a stale one later,
// neither of which may read as converged.
TEST_F(SolveSetTest, PairFailingOnTheFirstIterationIsNotConverged) {
    kx_OBJ v = variable(1.0), t = variable(5.0);
    kx_OBJ broken = build(model, "Nocode", "Formula", {v}); // no code: error 109
    ASSERT_NE(broken, nullptr);
    std::string msg;
    EXPECT_EQ(solve({v, broken, t}, &msg), 9);
    EXPECT_EQ(msg, "object evaluation failed");
    EXPECT_EQ(value(v), 1.0);
}

TEST_F(SolveSetTest, PairFailingAfterAStepFailsAndRestores) {
    // v may not go below 0.95; v^2 = 0.25 pulls it to 0.5, so the first step
    // (about 0.0966 down) leaves the range and the Formula fails in the next
    // residual pass.
    kx_OBJ v = variable(1.0, 0, 0.95, 10.0), t = variable(0.25);
    kx_OBJ f = square(v);
    std::string msg;
    EXPECT_EQ(solve({v, f, t}, &msg), 9);
    EXPECT_EQ(msg, "object evaluation failed");
    EXPECT_EQ(value(v), 1.0);
    // Back in range: the errors of the failed step are gone.
    EXPECT_EQ(evaluated(f), 1.0);
    EXPECT_EQ(kx_GetObjectError(v), 0);
    EXPECT_EQ(kx_GetObjectError(f), 0);
}

// The ruled surface between the lines A-B and C-D, A (0, 0, 1), B (4, 0, 1.5),
// C (0, 4, 1), D (4, 4, 2): x = 4u, y = 4v, z = 1 + u/2 + u v/2.
kx_OBJ ruledSurface(kx_MODEL model) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 1), b = kxtest::point(model, "B", 4, 0, 1.5),
           c = kxtest::point(model, "C", 0, 4, 1), d = kxtest::point(model, "D", 4, 4, 2);
    kx_OBJ ab = build(model, "AB", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ cd = build(model, "CD", "Line", {kx_DEFAULTOBJECT, c, d}, {8, 1});
    return build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, ab, cd}, {8, 1, 8, 1, 0});
}

TEST_F(SolveSetTest, PointOnASurfaceAndTwoPlanesLandsOnTheSurface) {
    // x = 1 and y = 2 give u = 1/4, v = 1/2, so z = 1 + 1/8 + 1/16 = 1.1875.
    kx_OBJ rs = ruledSurface(model);
    ASSERT_NE(rs, nullptr);
    kx_OBJ xp = build(model, "XP", "XPlane", {1.0}), yp = build(model, "YP", "YPlane", {2.0});
    kx_OBJ p = kxtest::point(model, "P", 1.3, 1.7, 0.5);
    std::string msg = "unset";
    EXPECT_EQ(solve({p, p, rs, p, xp, p, yp}, &msg), 0) << msg;
    const double want[3] = {1.0, 2.0, 1.1875};
    for (int i = 0; i < 3; ++i) {
        double v = NAN;
        EXPECT_EQ(kx_GetObjectReal(p, i, &v), 0);
        EXPECT_NEAR(v, want[i], 1e-6) << i;
    }
}

// The same solve in metres and in millimetres: the difference step and the
// step limit scale with the model's size, so the point travels its 690 mm
// in as many steps as its 0.69 m (a step limit of 100 fixed difference
// steps would run out after 2.9 mm).
TEST_F(SolveSetTest, PointOnASurfaceInMetresAndMillimetres) {
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        auto pt = [&](const char *n, double x, double y, double z) {
            return kxtest::point(model, n, x * scale, y * scale, z * scale);
        };
        kx_OBJ ab = build(model, "AB", "Line", {kx_DEFAULTOBJECT, pt("A", 0, 0, 1), pt("B", 4, 0, 1.5)}, {8, 1});
        kx_OBJ cd = build(model, "CD", "Line", {kx_DEFAULTOBJECT, pt("C", 0, 4, 1), pt("D", 4, 4, 2)}, {8, 1});
        kx_OBJ rs = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, ab, cd}, {8, 1, 8, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(rs), 1);
        kx_OBJ xp = build(model, "XP", "XPlane", {1.0 * scale}), yp = build(model, "YP", "YPlane", {2.0 * scale});
        kx_OBJ p = pt("P", 1.3, 1.7, 0.5);
        std::string msg = "unset";
        EXPECT_EQ(solve({p, p, rs, p, xp, p, yp}, &msg), 0) << msg;
        const double want[3] = {1.0, 2.0, 1.1875};
        for (int i = 0; i < 3; ++i) {
            double v = NAN;
            EXPECT_EQ(kx_GetObjectReal(p, i, &v), 0);
            EXPECT_NEAR(v, want[i] * scale, 1e-6 * scale) << i;
        }
    }
}

// A point held on a sphere by two planes, evaluated first thing in a model
// nothing of which was drawn yet (built by hand, and read back from its
// model text): the model's size, and with it the step, comes from the
// sphere the point must reach, in metres as in millimetres (a model of size
// 1 would step a tenth of a millimetre and never travel the 965 mm).
TEST_F(SolveSetTest, FirstEvaluationInAnUndrawnModelStepsByTheHostsSize) {
    for (double scale : {1.0, 1000.0})
        for (bool reread : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << (reread ? " read back" : " by hand"));
            kx_DestroyModel(model);
            model = kx_CreateModel("Vesmar", nullptr);
            kxtest::SurfaceBuilder sb(model);
            const double R = 1.5 * scale;
            kx_OBJ ball = sb.sphereOctant(R);
            kx_OBJ xp = build(model, "XP", "XPlane", {0.4 * scale}),
                   yp = build(model, "YP", "YPlane", {0.7 * scale});
            kx_OBJ p = kxtest::point(model, "PP", 0.1 * scale, 0.2 * scale, 0.3 * scale);
            // Formatted, as the program's objects are: written with the model.
            kx_SetObjectFormatted(solveSet({p, p, ball, p, xp, p, yp}, 1), 1);
            if (reread) {
                const std::string text = kxtest::writeText(model);
                kx_DestroyModel(model);
                model = kxtest::readText(text);
                ASSERT_NE(model, nullptr) << text;
                p = kx_GetObjectFromName(model, "PP");
                ASSERT_NE(p, nullptr);
            }
            double at[3];
            ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
            EXPECT_NEAR(at[0], 0.4 * scale, 1e-6 * scale);
            EXPECT_NEAR(at[1], 0.7 * scale, 1e-6 * scale);
            EXPECT_NEAR(at[2], std::sqrt(R * R - 0.65 * scale * scale), 1e-6 * scale);
        }
}

std::map<kx_OBJ, int> &evaluations() {
    static std::map<kx_OBJ, int> counts;
    return counts;
}

TEST_F(SolveSetTest, SurfaceOutOfReachFailsAfterTheLastStepAndRestores) {
    // An arch, z = 2x - x^2 / 2 for 0 <= x <= 4 (highest 2 at x = 2), ruled
    // along y: held at y = 2 and z = 3, the point stays above it wherever x
    // goes, so its clearance from the arch never comes to 0.
    kx_OBJ a0 = kxtest::point(model, "A0", 0, 0, 0), a1 = kxtest::point(model, "A1", 2, 0, 4),
           a2 = kxtest::point(model, "A2", 4, 0, 0);
    kx_OBJ b0 = kxtest::point(model, "B0", 0, 4, 0), b1 = kxtest::point(model, "B1", 2, 4, 4),
           b2 = kxtest::point(model, "B2", 4, 4, 0);
    kx_OBJ front = build(model, "AF", "BCurve", {kx_DEFAULTOBJECT, a0, a1, a2}, {8, 1, 2}, {3});
    kx_OBJ back = build(model, "AB", "BCurve", {kx_DEFAULTOBJECT, b0, b1, b2}, {8, 1, 2}, {3});
    kx_OBJ arch = build(model, "AR", "RuledSurf", {kx_DEFAULTOBJECT, front, back}, {8, 1, 8, 1, 0});
    ASSERT_NE(arch, nullptr);
    kx_OBJ yp = build(model, "YP", "YPlane", {2.0}), zp = build(model, "ZP", "ZPlane", {3.0});
    kx_OBJ p = kxtest::point(model, "P", 1.3, 1.7, 3.5);
    double c = 0;
    const double above[3] = {2, 2, 3};
    ASSERT_EQ(kx_ClearancePointSurface(nullptr, above, arch, &c, std::array<double, 2>{}.data(), nullptr), 0);
    ASSERT_NEAR(std::fabs(c), 1.0, 1e-6);
    // The point is evaluated once in each pass over the pairs: once a step
    // (29 steps and the pass that finds the last one failed) and three
    // times more at each of the six Jacobians (steps 1, 6, ..., 26); then
    // once more back at its start.
    evaluations().clear();
    kx_SetCallback(KXCB_OBJECT_EVALUATED,
                   [](void *arg) { evaluations()[static_cast<KXEvaluatedNote *>(arg)->object]++; });
    std::string msg;
    const int rc = solve({p, p, arch, p, yp, p, zp}, &msg);
    kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
    EXPECT_EQ(rc, 8);
    EXPECT_EQ(msg, "failed to converge");
    EXPECT_EQ(evaluations()[p], 30 + 6 * 3 + 1);
    const double start[3] = {1.3, 1.7, 3.5};
    for (int i = 0; i < 3; ++i) {
        double v = NAN;
        EXPECT_EQ(kx_GetObjectReal(p, i, &v), 0);
        EXPECT_EQ(v, start[i]) << i;
    }
}

TEST_F(SolveSetTest, PointOnThreePlanesConvergesToTheirCorner) {
    // The free point moves onto x = 0.5, y = -1 and the oblique plane
    // x + y + z = 4 through (4, 0, 0), (0, 4, 0) and (0, 0, 4). Each step is
    // limited (to 0.1 in a model of size 1), so it starts within reach.
    kx_OBJ p = kxtest::point(model, "P", 0.8, -0.6, 4.4);
    kx_OBJ x = build(model, "Px", "XPlane", {0.5});
    kx_OBJ y = build(model, "Py", "YPlane", {-1.0});
    kx_OBJ c1 = kxtest::point(model, "C1", 4, 0, 0), c2 = kxtest::point(model, "C2", 0, 4, 0),
           c3 = kxtest::point(model, "C3", 0, 0, 4);
    kx_OBJ oblique = build(model, "Pq", "Plane3", {c1, c2, c3});
    ASSERT_NE(oblique, nullptr);
    std::string msg = "unset";
    EXPECT_EQ(solve({p, p, x, p, y, p, oblique}, &msg), 0);
    const double want[3] = {0.5, -1.0, 4.5};
    for (int i = 0; i < 3; ++i) {
        double v = NAN;
        EXPECT_EQ(kx_GetObjectReal(p, i, &v), 0);
        EXPECT_NEAR(v, want[i], 1e-6) << i;
    }
    double at[3];
    ASSERT_EQ(kx_EvalPoint(p, at), 1);
    EXPECT_NEAR(at[0] + at[1] + at[2], 4.0, 1e-6);
}

// ---- SolveSet objects ----

TEST_F(SolveSetTest, SolveSetFindsItsFreeObjectsAndSolves) {
    kx_OBJ v = variable(1.0), t = variable(2.0);
    kx_OBJ f = square(v);
    kx_OBJ s = solveSet({v, f, t}, 1);
    EXPECT_EQ(kx_NFreeObjects(s), 1);
    EXPECT_EQ(kx_NFreeObjects(v), 0);
    EXPECT_EQ(kx_FindFreeObjectSolveSet(v), s);
    EXPECT_EQ(kx_FindFreeObjectSolveSet(f), nullptr); // a slave, not free
    EXPECT_EQ(kx_FindFreeObjectSolveSet(t), nullptr);

    EXPECT_EQ(kx_SolveFreeObjectSolveSet(v), 0);
    EXPECT_NEAR(value(v), std::sqrt(2.0), 4e-7);
    EXPECT_EQ(kx_GetObjectValid(s), 1);
    EXPECT_EQ(kx_TestObjectFlag(v, KXOF_SOLVING), 0);
    EXPECT_TRUE(assertions().empty());

    // A free object already being varied starts no further solve.
    ASSERT_EQ(kx_SetObjectReal(v, 0, 1.0), 0);
    kx_InvalidateObjectAndDependencies(v);
    kx_SetObjectFlag(v, KXOF_SOLVING, 1);
    EXPECT_EQ(kx_SolveFreeObjectSolveSet(v), 0);
    EXPECT_EQ(value(v), 1.0);
    EXPECT_EQ(kx_TestObjectFlag(v, KXOF_SOLVING), 1); // not taken off by others
    kx_SetObjectFlag(v, KXOF_SOLVING, 0);
    EXPECT_EQ(kx_SolveSolveSet(s), 0);
    EXPECT_NEAR(value(v), std::sqrt(2.0), 4e-7);
}

TEST_F(SolveSetTest, FreeObjectsCarryTheSolvingFlagWhileTheyVary) {
    static kx_OBJ watched = nullptr;
    static int seenSolving = 0;
    watched = variable(1.0);
    seenSolving = 0;
    kx_OBJ t = variable(2.0);
    kx_OBJ s = solveSet({watched, square(watched), t}, 1);
    kx_SetCallback(KXCB_OBJECT_EVALUATED, [](void *arg) {
        auto *note = static_cast<KXEvaluatedNote *>(arg);
        if (note->object == watched && kx_TestObjectFlag(watched, KXOF_SOLVING)) ++seenSolving;
    });
    EXPECT_EQ(kx_SolveSolveSet(s), 0);
    kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
    EXPECT_GT(seenSolving, 0);
    EXPECT_EQ(kx_TestObjectFlag(watched, KXOF_SOLVING), 0);
}

TEST_F(SolveSetTest, FailingSolveSetCarriesErrorAndRestores) {
    kx_SetCallback(KXCB_ASSERTION, recordAssertion);
    kx_OBJ v = variable(1.0), t = variable(-1.0);
    kx_OBJ f = square(v);
    kx_OBJ s = solveSet({v, f, t}, 1);
    EXPECT_EQ(kx_SolveFreeObjectSolveSet(v), 8);
    EXPECT_EQ(kx_GetObjectError(s), KX_ERR_SOLVESET);
    EXPECT_EQ(kx_GetObjectValid(s), 0);
    EXPECT_EQ(value(v), 1.0);
    EXPECT_EQ(kx_TestObjectFlag(v, KXOF_SOLVING), 0);
    EXPECT_EQ(assertions(), std::vector<std::string>{"solvnode: err == 0"});
}

// Evaluating a free object that a SolveSet varies solves the set first:
// a point put on the ruled surface and the planes x = 1, y = 2, and a bead
// on the line (0, 0, 0)-(4, 0, 0) put on the plane x = 1.
TEST_F(SolveSetTest, EvaluatingAVariedObjectSolvesItsSet) {
    kx_SetCallback(KXCB_ASSERTION, recordAssertion);
    kx_OBJ rs = ruledSurface(model);
    kx_OBJ xp = build(model, "XP", "XPlane", {1.0}), yp = build(model, "YP", "YPlane", {2.0});
    kx_OBJ p = kxtest::point(model, "P2", 1.3, 1.7, 0.5);
    kx_OBJ ps = solveSet({p, p, rs, p, xp, p, yp}, 1);
    kx_OBJ o = kxtest::point(model, "O", 0, 0, 0), e = kxtest::point(model, "E", 4, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, o, e}, {8, 1});
    kx_OBJ bead = build(model, "BD", "AbsBead", {line, 0.1});
    ASSERT_NE(bead, nullptr);
    kx_OBJ bs = solveSet({bead, bead, xp}, 1);
    struct Case {
        kx_OBJ free, set;
        std::vector<double> at;
    };
    for (const Case &c : {Case{p, ps, {1.0, 2.0, 1.1875}}, Case{bead, bs, {1.0, 0.0, 0.0}}}) {
        kx_InvalidateObjectAndDependencies(c.free);
        double at[3] = {NAN, NAN, NAN};
        ASSERT_EQ(kx_EvalPoint(c.free, at), 1) << kx_GetObjectError(c.free);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(at[i], c.at[size_t(i)], 1e-6) << kx_GetObjectName(c.free) << " " << i;
        EXPECT_EQ(kx_GetObjectError(c.set), 0);
        EXPECT_EQ(kx_GetObjectValid(c.set), 1);
        EXPECT_EQ(kx_TestObjectFlag(c.free, KXOF_SOLVING), 0);
    }
    double t = NAN;
    ASSERT_EQ(kx_GetObjectReal(bead, 0, &t), 0);
    EXPECT_NEAR(t, 0.25, 1e-6);
    EXPECT_TRUE(assertions().empty()) << assertions().front();
}

// With the undo journal on, a solve started by an evaluation outside any
// transaction keeps the journal going: the next edit is undone. A solve
// started inside an edit's transaction is undone with the edit.
TEST_F(SolveSetTest, EvaluationThatSolvesKeepsTheUndoJournal) {
    static int undoErrors = 0;
    undoErrors = 0;
    kx_SetCallback(KXCB_UNDO_ERROR, [](void *) { ++undoErrors; });
    kx_UndoEnable(1);
    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    ASSERT_NE(model, nullptr);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(model, "build", 5, 0, &id), 1);
    kx_OBJ rs = ruledSurface(model);
    kx_OBJ xp = build(model, "XP", "XPlane", {1.0}), yp = build(model, "YP", "YPlane", {2.0});
    kx_OBJ p = kxtest::point(model, "P2", 1.3, 1.7, 0.5);
    solveSet({p, p, rs, p, xp, p, yp}, 1);
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    // Drawn outside a transaction: the set solves.
    double at[3];
    ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
    EXPECT_NEAR(at[2], 1.1875, 1e-6);
    EXPECT_EQ(undoErrors, 0);
    // An edit that evaluates the point inside its transaction: x = 3 gives
    // u = 3/4, v = 1/2, z midway between 1.375 and 1.75.
    ASSERT_EQ(kx_UndoStartTransaction(model, "move", 4, 0, &id), 1);
    kx_SetObjectReal(xp, 0, 3.0);
    kx_InvalidateObjectAndDependencies(xp);
    ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
    EXPECT_NEAR(at[0], 3.0, 1e-6);
    EXPECT_NEAR(at[2], 1.5625, 1e-6);
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    EXPECT_EQ(undoErrors, 0);
    // Undone: the plane and the point's solved place come back together.
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(undoErrors, 0);
    EXPECT_EQ(value(xp), 1.0);
    double x = NAN;
    ASSERT_EQ(kx_GetObjectReal(p, 0, &x), 0);
    EXPECT_NEAR(x, 1.0, 1e-6);
    kx_SetCallback(KXCB_UNDO_ERROR, nullptr);
    kx_UndoEnable(0);
}

// A set that cannot be solved (no pair moves z: a singular Jacobian) marks
// itself with 253 when its free point is evaluated; the point keeps its
// place and still evaluates.
TEST_F(SolveSetTest, EvaluatingAVariedObjectWhoseSetFailsMarksTheSet) {
    kx_SetCallback(KXCB_ASSERTION, recordAssertion);
    kx_OBJ p = kxtest::point(model, "P", 0.2, 0.3, 0.4);
    kx_OBJ x1 = build(model, "X1", "XPlane", {1.0}), x2 = build(model, "X2", "XPlane", {2.0});
    kx_OBJ y = build(model, "Y0", "YPlane", {0.0});
    kx_OBJ s = solveSet({p, p, x1, p, x2, p, y}, 1);
    double at[3] = {NAN, NAN, NAN};
    ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
    EXPECT_EQ(at[0], 0.2);
    EXPECT_EQ(at[1], 0.3);
    EXPECT_EQ(at[2], 0.4);
    EXPECT_EQ(kx_GetObjectError(s), KX_ERR_SOLVESET);
    EXPECT_EQ(kx_GetObjectError(p), 0);
    EXPECT_EQ(assertions(), std::vector<std::string>{"solvnode: err == 0"});
}

// Eighty squares set equal to two: every evaluation of the residuals is
// reported to the host's progress record. A stop answers 611 with its
// message, puts every free object back and, through a SolveSet, sets 611
// on the set without an assertion.
TEST_F(SolveSetTest, LargeSolveReportsProgressAndStopsWhenAsked) {
    kx_SetCallback(KXCB_ASSERTION, recordAssertion);
    std::vector<kx_OBJ> frees, items;
    for (int i = 0; i < 80; ++i)
        frees.push_back(variable(1.0 + 0.001 * i));
    items = frees;
    for (kx_OBJ v : frees) {
        items.push_back(square(v));
        items.push_back(variable(2.0));
    }
    auto starts = [&]() {
        for (size_t i = 0; i < frees.size(); ++i) {
            ASSERT_EQ(kx_SetObjectReal(frees[i], 0, 1.0 + 0.001 * double(i)), 0);
            kx_InvalidateObjectAndDependencies(frees[i]);
        }
    };
    auto atStart = [&]() {
        for (size_t i = 0; i < frees.size(); ++i)
            if (value(frees[i]) != 1.0 + 0.001 * double(i)) return false;
        return true;
    };
    kxtest::ProgressStopper stopper;
    ASSERT_EQ(solve(items), 0);
    EXPECT_NEAR(value(frees[7]), std::sqrt(2.0), 4e-7);
    const int reports = stopper.reports;
    EXPECT_GE(reports, 3);

    for (int stopAt : {1, reports}) {
        SCOPED_TRACE(stopAt);
        starts();
        stopper.reset(stopAt);
        std::string msg;
        EXPECT_EQ(solve(items, &msg), KX_ERR_EVALUATION_STOPPED);
        EXPECT_EQ(msg, "stopped before it finished");
        EXPECT_EQ(stopper.reports, stopAt);
        EXPECT_TRUE(atStart());
    }

    starts();
    kx_OBJ set = solveSet(items, int(frees.size()));
    stopper.reset(2);
    EXPECT_EQ(kx_SolveFreeObjectSolveSet(frees[0]), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(kx_GetObjectError(set), KX_ERR_EVALUATION_STOPPED);
    EXPECT_TRUE(atStart());
    EXPECT_EQ(kx_TestObjectFlag(frees[0], KXOF_SOLVING), 0);
    EXPECT_TRUE(assertions().empty());
}

TEST_F(SolveSetTest, SolveSetCountsAreCheckedButSolvingGoesOn) {
    kx_SetCallback(KXCB_ASSERTION, recordAssertion);
    kx_OBJ v = variable(1.0), t = variable(2.0);
    kx_OBJ f = square(v);
    // Declares two free objects where the list holds one.
    kx_OBJ s = solveSet({v, f, t}, 2);
    EXPECT_EQ(kx_SolveSolveSet(s), 0);
    EXPECT_NEAR(value(v), std::sqrt(2.0), 4e-7);
    EXPECT_EQ(assertions(), std::vector<std::string>{"solvnode: nfo == ival"});

    // A list that does not validate: the assertion, then kx_Solve's code.
    assertions().clear();
    kx_OBJ bad = solveSet({v, f}, 1);
    EXPECT_EQ(kx_SolveSolveSet(bad), 1);
    EXPECT_EQ(assertions(), (std::vector<std::string>{"solvnode: err == 0", "solvnode: err == 0"}));
}

} // namespace
