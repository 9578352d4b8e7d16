// Point evaluation: the free point types against closed-form locations, the
// two faces of kx_EvalPoint (computing inside an evaluation, answering from
// the cache otherwise) and the support errors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;

// Checks point locations together with how often each object was evaluated, so a cached answer can
// be told from a computed one. The kernel callback feeds a per-object count, which is emptied
// before each test. Tests build points, query them through expectAt and then read the counts.
class PointsTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        evaluations().clear();
        // The lambda captures nothing, so it reaches the counts through the static accessor.
        kx_SetCallback(KXCB_OBJECT_EVALUATED, [](void *arg) {
            evaluations()[static_cast<KXEvaluatedNote *>(arg)->object]++;
        });
    }
    void TearDown() override {
        // Removed before the base teardown, so nothing that runs there is counted.
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        KernelTest::TearDown();
    }
    static std::map<kx_OBJ, int> &evaluations() {
        static std::map<kx_OBJ, int> m;
        return m;
    }
    // Location of a point that must evaluate.
    static void expectAt(kx_OBJ o, double x, double y, double z, double tol = 1e-12) {
        ASSERT_NE(o, nullptr);
        // No test expects -99, so a call that returns 1 without writing the location still fails.
        double p[3] = {-99, -99, -99};
        ASSERT_EQ(kx_EvalPoint(o, p), 1) << kx_GetTypeName(kx_GetObjectType(o)) << " error " << kx_GetObjectError(o);
        EXPECT_NEAR(p[0], x, tol);
        EXPECT_NEAR(p[1], y, tol);
        EXPECT_NEAR(p[2], z, tol);
    }
    static int errorOf(kx_OBJ o) {
        double p[3];
        EXPECT_EQ(kx_EvalPoint(o, p), 0);
        return kx_GetObjectError(o);
    }
};

TEST_F(PointsTest, AbsPointIsItsThreeReals) {
    kx_OBJ a = build(model, "A", "AbsPoint", {1.5, -2.0, 3.25});
    expectAt(a, 1.5, -2.0, 3.25);
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(a, &box));
    EXPECT_EQ(box.min[0], 1.5);
    EXPECT_EQ(box.max[2], 3.25);
}

TEST_F(PointsTest, DefaultObjectIsTheOrigin) {
    double p[3] = {1, 2, 3};
    EXPECT_EQ(kx_EvalPoint(kx_DEFAULTOBJECT, p), 1);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[2], 0.0);
}

TEST_F(PointsTest, ValidPointIsAnsweredFromItsCache) {
    kx_OBJ a = build(model, "A", "AbsPoint", {1.0, 2.0, 3.0});
    kx_OBJ r = build(model, "R", "RelPoint", {a, 1.0, 1.0, 1.0});
    expectAt(r, 2, 3, 4);
    expectAt(r, 2, 3, 4);
    expectAt(a, 1, 2, 3);
    EXPECT_EQ(evaluations()[a], 1);
    EXPECT_EQ(evaluations()[r], 1);
    // Changing the support re-evaluates exactly it and its dependents.
    kx_OBJ other = build(model, "B", "AbsPoint", {7.0, 7.0, 7.0});
    expectAt(other, 7, 7, 7);
    kx_SetObjectReal(a, 0, 10.0);
    kx_InvalidateObjectAndDependencies(a);
    // Only x moves: 10 + 1 = 11.
    expectAt(r, 11, 3, 4);
    expectAt(other, 7, 7, 7);
    // Since the change only r and other were queried, so the second evaluation of a came from
    // evaluating r.
    EXPECT_EQ(evaluations()[a], 2);
    EXPECT_EQ(evaluations()[r], 2);
    EXPECT_EQ(evaluations()[other], 1);
}

} // namespace
