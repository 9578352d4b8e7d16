// Shared fixture of the point, frame, plane, bead and ring tests: a kernel
// with one model, an evaluation counter on host callback slot 5, and
// helpers that read locations, frames and errors through the C interface.
#ifndef KXKERNEL_TESTS_POINT_REF_H
#define KXKERNEL_TESTS_POINT_REF_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"

namespace kxtest {

using Vec3 = std::array<double, 3>;

// Rotates v about the unit axis a by the angle (degrees), right-handed
// (Rodrigues' formula).
inline Vec3 rotateAbout(const Vec3 &v, const Vec3 &a, double degrees) {
    const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    const double d = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
    const Vec3 x{a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
    Vec3 r{};
    for (int k = 0; k < 3; ++k)
        r[size_t(k)] = v[size_t(k)] * c + x[size_t(k)] * s + a[size_t(k)] * d * (1 - c);
    return r;
}

class PointFixture : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        evaluations().clear();
        kx_SetCallback(KXCB_OBJECT_EVALUATED,
                       [](void *arg) { evaluations()[static_cast<KXEvaluatedNote *>(arg)->object]++; });
    }
    void TearDown() override {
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
        double p[3] = {-99, -99, -99};
        ASSERT_EQ(kx_EvalPoint(o, p), 1)
            << kx_GetTypeName(kx_GetObjectType(o)) << " error " << kx_GetObjectError(o);
        EXPECT_NEAR(p[0], x, tol) << kx_GetTypeName(kx_GetObjectType(o));
        EXPECT_NEAR(p[1], y, tol) << kx_GetTypeName(kx_GetObjectType(o));
        EXPECT_NEAR(p[2], z, tol) << kx_GetTypeName(kx_GetObjectType(o));
    }
    static Vec3 at(kx_OBJ o) {
        double p[3] = {NAN, NAN, NAN};
        EXPECT_EQ(kx_EvalPoint(o, p), 1) << kx_GetObjectError(o);
        return {p[0], p[1], p[2]};
    }
    // The error a point fails with.
    static int pointError(kx_OBJ o) {
        double p[3];
        EXPECT_EQ(kx_EvalPoint(o, p), 0);
        return kx_GetObjectError(o);
    }
    // The error any object fails to evaluate with.
    static int evalError(kx_OBJ o) {
        EXPECT_EQ(kx_ForceValidTable(o), 0);
        return kx_GetObjectError(o);
    }
};

} // namespace kxtest

#endif
