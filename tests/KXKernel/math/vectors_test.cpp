// Vector, matrix and frame algebra.
#include <gtest/gtest.h>

#include <cmath>

#include "kxkernel/vecmath.h"
#include "support/kxarrays.h"
#include "support/refnum.h"

namespace {

const double kPi = 3.141592653589793;

void expectVec(const double *v, double x, double y, double z, double tol = 1e-14) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

TEST(RangedVectors, UseOnlyTheRangeAndHandleEmptyRanges) {
    double a[5] = {9, 1, 2, 3, 9}, b[5] = {9, 4, 6, 3, 9}, out[5] = {7, 7, 7, 7, 7};
    kx_MakeVector(1, 3, a, b, out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[4], 7);
    expectVec(out + 1, 3, 4, 0);
    EXPECT_DOUBLE_EQ(kx_Length(1, 3, out), 5.0);
    EXPECT_DOUBLE_EQ(kx_Distance(1, 3, a, b), 5.0);
    EXPECT_DOUBLE_EQ(kx_SqDistPt2Pt(1, 3, a, b), 25.0);
    EXPECT_EQ(kx_DotProduct(3, 1, a, b), 0.0);
    EXPECT_EQ(kx_Distance(3, 1, a, b), 0.0);
    double len = -1;
    EXPECT_EQ(kx_Normalize(1, 3, out, &len), 0);
    EXPECT_DOUBLE_EQ(len, 5.0);
    expectVec(out + 1, 0.6, 0.8, 0);
    double z[3] = {0, 0, 0};
    EXPECT_EQ(kx_Normalize(0, 2, z, &len), 1);
    EXPECT_EQ(len, 0.0);
    kx_AddVectors(1, 3, 2.0, a, -1.0, b, out);
    expectVec(out + 1, -2, -2, 3);
}

TEST(Vectors3, CrossProductsAnglesAndNormals) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double c[3] = {5, 5, 5};
    kx_CrossProd(3, x, y, c);
    expectVec(c, 0, 0, 1);
    const double a2[3] = {2, 1, 99}, b2[3] = {1, 3, -99};
    c[0] = c[1] = 5;
    kx_CrossProd(2, a2, b2, c);
    expectVec(c, 0, 0, 5);
    EXPECT_DOUBLE_EQ(kx_TripleProd(x, y, c), 5.0);

    double ang = 9;
    const double p[2] = {-1, 0.0001}, q[2] = {-1, -0.0001}, zero[3] = {0, 0, 0};
    EXPECT_EQ(kx_AngleVectorToVector2(p, q, &ang), 0);
    EXPECT_NEAR(ang, 0.0002, 1e-9);
    EXPECT_EQ(kx_AngleVectorToVector2(zero, q, &ang), 1);
    EXPECT_EQ(ang, 0.0);
    EXPECT_EQ(kx_AngleVectorToVector3(x, y, &ang), 0);
    EXPECT_DOUBLE_EQ(ang, kPi / 2);

    double axes[9];
    const double zAxis[3] = {0, 0, 1};
    ASSERT_EQ(kx_AnyFrameFromUVector(zAxis, axes), 1);
    expectVec(axes, 0, 0, 1);
    expectVec(axes + 3, 1, 0, 0);
    expectVec(axes + 6, 0, 1, 0);
    EXPECT_EQ(kx_AnyFrameFromUVector(zero, axes), 0);
    const double v[3] = {1, 2, 3};
    double n[3];
    ASSERT_EQ(kx_AnyNormalDirection(3, v, n), 1);
    EXPECT_NEAR(n[0] * v[0] + n[1] * v[1] + n[2] * v[2], 0.0, 1e-14);
    EXPECT_NEAR(kx_Length3(n), 1.0, 1e-14);
    ASSERT_EQ(kx_AnyNormalDirection(2, v, n), 1);
    EXPECT_NEAR(n[0], -2 / std::sqrt(5.0), 1e-15);
    EXPECT_NEAR(n[1], 1 / std::sqrt(5.0), 1e-15);
    EXPECT_EQ(kx_AnyNormalDirection(3, zero, n), 0);
    EXPECT_EQ(kx_AnyNormalDirection(4, v, n), 0);
    EXPECT_EQ(kx_IsNullVector(zero), 1);
    EXPECT_EQ(kx_IsNullVector(v), 0);
}

TEST(Vectors3, PolarAnglesInDegrees) {
    double v[3];
    kx_Polar2Cartesian(0, 0, 1, v);
    expectVec(v, -1, 0, 0);
    kx_Polar2Cartesian(30, 90, 2, v);
    expectVec(v, 0, std::sqrt(3.0), 1.0, 1e-14);
    double lat, lon, len;
    const double up[3] = {0, 0, 5};
    EXPECT_EQ(kx_Cartesian2Polar(up, &lat, &lon, &len), 1);
    EXPECT_DOUBLE_EQ(lat, 90.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_DOUBLE_EQ(len, 5.0);
    EXPECT_EQ(kx_Cartesian2Polar(v, &lat, &lon, &len), 1);
    EXPECT_NEAR(lat, 30, 1e-12);
    EXPECT_NEAR(lon, 90, 1e-12);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(kx_Cartesian2Polar(zero, &lat, &lon, &len), 0);
}

TEST(Vectors3, ProjectionsAndLineDistances) {
    const double p[3] = {1, 2, 3}, a[3] = {0, 0, 0}, u[3] = {1, 0, 0}, b[3] = {2, 0, 0}, d[3] = {5, 0, 0};
    double out[3];
    kx_PrjPtOnLn(p, a, u, out);
    expectVec(out, 1, 0, 0);
    kx_PrjPtNormalToPl(p, a, u, out);
    expectVec(out, 0, 2, 3);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr1(p, a, b), 13.0);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr2(p, a, d), 13.0);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr3(p, a, u), 13.0);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr1(p, b, b), 1 + 4 + 9);
    const double zero[3] = {0, 0, 0};
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr2(p, a, zero), 14.0);
}

TEST(Matrices, RotationsFollowTheRightHandRule) {
    double M[9], v[3];
    const double z[3] = {0, 0, 2}, x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    ASSERT_NE(kx_RotMx(z, kPi / 2, M), nullptr);
    kx_MultVectByMx(M, x, v);
    expectVec(v, 0, 1, 0);
    EXPECT_EQ(kx_RotMx(zero, 1.0, M), nullptr);
    ASSERT_NE(kx_RotMx(zero, 0.0, M), nullptr);
    EXPECT_EQ(M[0], 1.0);
    EXPECT_EQ(M[1], 0.0);

    // 'x' turns x toward y, 'y' turns x away from z, 'z' turns y toward z.
    const double ey[3] = {0, 1, 0};
    kx_MultVectByMx(kx_RotMxXYZ('x', kPi / 2, M), x, v);
    expectVec(v, 0, 1, 0);
    kx_MultVectByMx(kx_RotMxXYZ('y', kPi / 2, M), x, v);
    expectVec(v, 0, 0, 1);
    kx_MultVectByMx(kx_RotMxXYZ('z', kPi / 2, M), ey, v);
    expectVec(v, 0, 0, 1);
    kx_RotMxXYZ('X', 1.0, M);
    EXPECT_EQ(M[0], 1.0);

    double angle, axis[3];
    const double ax[3] = {1, -2, 0.5};
    kx_RotMx(ax, 1.1, M);
    kx_RotMx2AngleAxis(M, &angle, axis);
    EXPECT_NEAR(angle, 1.1, 1e-12);
    const double l = std::sqrt(1 + 4 + 0.25);
    expectVec(axis, 1 / l, -2 / l, 0.5 / l, 1e-12);
    kx_RotMx(z, kPi, M);
    kx_RotMx2AngleAxis(M, &angle, axis);
    EXPECT_NEAR(angle, kPi, 1e-12);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
    kx_IdentityMx(M);
    kx_RotMx2AngleAxis(M, &angle, axis);
    EXPECT_EQ(angle, 0.0);
    expectVec(axis, 1, 0, 0);

    // The transpose inverts a rotation.
    double R[9], P[9];
    kx_RotMx(ax, 0.7, R);
    std::copy(R, R + 9, P);
    kx_MultMx(kx_InvRotMx(P), R, P);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(P[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
}

TEST(Matrices, ProjectionsAndMirrors) {
    const double d[3] = {0, 0, 3}, p[3] = {1, 2, 3}, zero[3] = {0, 0, 0};
    double M[9], v[3];
    kx_MultVectByMx(kx_LnProjMx(d, M), p, v);
    expectVec(v, 0, 0, 3);
    kx_MultVectByMx(kx_LnMirrMx(d, M), p, v);
    expectVec(v, -1, -2, 3);
    kx_MultVectByMx(kx_PlProjMx(d, M), p, v);
    expectVec(v, 1, 2, 0);
    kx_MultVectByMx(kx_PlMirrMx(d, M), p, v);
    expectVec(v, 1, 2, -3);
    kx_LnProjMx(zero, M);
    for (double e : M) EXPECT_EQ(e, 0.0);
    kx_MultVectByMx(kx_CrossProdMx(p, M), d, v);
    double c[3];
    kx_CrossProd(3, p, d, c);
    expectVec(v, c[0], c[1], c[2]);
}

TEST(Matrices, InverseMatchesNumpyForEitherSignOfDeterminant) {
    KX_REQUIRE_PYTHON("numpy");
    const kxt::Mat cases[] = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}},   // det > 0
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 2}},   // det < 0
                              {{1, 2, 3}, {0, -1, 4}, {5, 6, -2}}}; // det < 0
    for (const auto &m : cases) {
        double M[9], inv[9];
        for (int i = 0; i < 9; ++i) M[i] = m[i / 3][i % 3];
        ASSERT_EQ(kx_InvMx3x3(M, inv), 1);
        auto ref = refnum::runNumbers("import numpy as np\nprint(' '.join(repr(v) for v in np.linalg.inv(np.array(" +
                                      kxt::pyMat(m) + ")).flatten()))\n");
        ASSERT_EQ(ref.size(), 9u);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(inv[i], ref[i], 1e-14);
    }
    const double S[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    double out[9];
    EXPECT_EQ(kx_InvMx3x3(S, out), 0);
}

TEST(Frames, ThreePointFramesAndTheirFailures) {
    const double o[3] = {1, 1, 1}, px[3] = {3, 1, 1}, pxy[3] = {2, 5, 1};
    double axes[9];
    ASSERT_EQ(kx_FrameBy3Pts(o, px, pxy, axes), kx_FrameBy3Pts_Success);
    expectVec(axes, 1, 0, 0);
    expectVec(axes + 3, 0, 1, 0);
    expectVec(axes + 6, 0, 0, 1);
    EXPECT_EQ(kx_FrameBy3Pts(o, o, pxy, axes), 1);
    EXPECT_EQ(kx_FrameBy3Pts(o, px, o, axes), 2);
    EXPECT_EQ(kx_FrameBy3Pts(o, px, px, axes), 3);
    const double onLine[3] = {7, 1, 1};
    EXPECT_EQ(kx_FrameBy3Pts(o, px, onLine, axes), 3);

    // World and frame coordinates round-trip.
    const double q[3] = {0.3, -2, 5};
    double f[3], w[3];
    const double px2[3] = {2, 2, 1}, pxy2[3] = {0, 2, 3};
    ASSERT_EQ(kx_FrameBy3Pts(o, px2, pxy2, axes), 0);
    kx_WorldToFrame(q, axes, o, f);
    kx_FrameToWorld(f, axes, o, w);
    expectVec(w, q[0], q[1], q[2], 1e-14);
    kx_FrameToWorld(f, axes, nullptr, w);
    kx_WorldToFrame(w, axes, nullptr, w);
    expectVec(w, f[0], f[1], f[2], 1e-14);

    // The 1-based frame array.
    const double o1[4] = {0, 1, 1, 1}, px1[4] = {0, 2, 2, 1}, pxy1[4] = {0, 0, 2, 3};
    double F[16];
    ASSERT_EQ(kx_Frame3Pts(o1, px1, pxy1, F), 0);
    expectVec(F + 1, 1, 1, 1);
    for (int r = 1; r <= 3; ++r) expectVec(F + 4 * r + 1, axes[3 * r - 3], axes[3 * r - 2], axes[3 * r - 1]);

    // Mapping a point from frame A to frame B with scales.
    double B[16] = {0, 10, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    const double A[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double p[4] = {0, 1, 2, 3};
    const double scale[4] = {0, 2, 1, 1};
    kx_MapPointFrameToFrame(p, A, B, scale);
    expectVec(p + 1, 10 - 2, 2, 3);
}

TEST(Frames, TransformRecords) {
    const double p[3] = {1, 2, 3};
    double out[3] = {9, 9, 9};
    kx_XformPt(nullptr, p, out);
    expectVec(out, 1, 2, 3);
    KXTransform t{};
    t.kind = kx_XFORM_SCALING;
    t.u.scaling.factor[0] = 2;
    t.u.scaling.factor[1] = 3;
    t.u.scaling.factor[2] = 4;
    kx_XformPt(&t, p, out);
    expectVec(out, 2, 6, 12);
    t.identity = 1;
    kx_XformPt(&t, p, out);
    expectVec(out, 1, 2, 3);
    t = KXTransform{};
    t.kind = kx_XFORM_ROTATION;
    t.u.rotation.centre[0] = 1;
    kx_RotMxXYZ('x', kPi / 2, t.u.rotation.M);
    kx_XformPt(&t, p, out);
    expectVec(out, 1 - 2, 2 * 0 + 0, 3, 1e-14);
    t.kind = 7;
    out[0] = 42;
    kx_XformPt(&t, p, out);
    EXPECT_EQ(out[0], 42);
}

} // namespace
