// Vector, matrix and frame algebra.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

#include "kxkernel/vecmath.h"
#include "support/kxarrays.h"
#include "support/refnum.h"

namespace {

// The double nearest to pi, not pi itself, so sines and cosines at its multiples are off by about
// 1e-16 and results are compared with a tolerance.
const double kPi = 3.141592653589793;

// Compares three consecutive elements with an absolute tolerance. v may point into a longer array,
// as in out + 1 for a range that starts at 1.
void expectVec(const double *v, double x, double y, double z, double tol = 1e-14) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

TEST(RangedVectors, UseOnlyTheRangeAndHandleEmptyRanges) {
    // The range used is 1 to 3. The elements at 0 and 4 are guards: a routine that strays outside
    // its bounds changes a 7 in out or picks up a 9 from the inputs.
    double a[5] = {9, 1, 2, 3, 9}, b[5] = {9, 4, 6, 3, 9}, out[5] = {7, 7, 7, 7, 7};
    // The vector runs from the first point to the second: (4 - 1, 6 - 2, 3 - 3) = (3, 4, 0), of
    // length 5.
    kx_MakeVector(1, 3, a, b, out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[4], 7);
    expectVec(out + 1, 3, 4, 0);
    EXPECT_DOUBLE_EQ(kx_Length(1, 3, out), 5.0);
    EXPECT_DOUBLE_EQ(kx_Distance(1, 3, a, b), 5.0);
    EXPECT_DOUBLE_EQ(kx_SqDistPt2Pt(1, 3, a, b), 25.0);
    // A lower bound above the upper one is an empty range, and its sum is 0.
    EXPECT_EQ(kx_DotProduct(3, 1, a, b), 0.0);
    EXPECT_EQ(kx_Distance(3, 1, a, b), 0.0);
    double len = -1;
    EXPECT_EQ(kx_Normalize(1, 3, out, &len), 0);
    EXPECT_DOUBLE_EQ(len, 5.0);
    expectVec(out + 1, 0.6, 0.8, 0);
    double z[3] = {0, 0, 0};
    // A zero vector returns 1 and writes a length of 0, replacing the 5 left from the call before.
    EXPECT_EQ(kx_Normalize(0, 2, z, &len), 1);
    EXPECT_EQ(len, 0.0);
    // 2a - b = (2 - 4, 4 - 6, 6 - 3) = (-2, -2, 3).
    kx_AddVectors(1, 3, 2.0, a, -1.0, b, out);
    expectVec(out + 1, -2, -2, 3);
}

TEST(Vectors3, CrossProductsAnglesAndNormals) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double c[3] = {5, 5, 5};
    kx_CrossProd(3, x, y, c);
    expectVec(c, 0, 0, 1);
    // In two dimensions the third elements must be ignored, so they hold 99 and -99. The result is
    // still a full vector: (0, 0, 2 * 3 - 1 * 1) = (0, 0, 5), and the first two elements of c are
    // preset to 5 to show that zeros are written.
    const double a2[3] = {2, 1, 99}, b2[3] = {1, 3, -99};
    c[0] = c[1] = 5;
    kx_CrossProd(2, a2, b2, c);
    expectVec(c, 0, 0, 5);
    EXPECT_DOUBLE_EQ(kx_TripleProd(x, y, c), 5.0);

    double ang = 9;
    // The vectors lie just either side of the negative x axis, where the polar angle jumps by a
    // full turn. Subtracting polar angles without wrapping would give nearly 2 pi; the answer is
    // the short way, 0.0002.
    const double p[2] = {-1, 0.0001}, q[2] = {-1, -0.0001}, zero[3] = {0, 0, 0};
    EXPECT_EQ(kx_AngleVectorToVector2(p, q, &ang), 0);
    EXPECT_NEAR(ang, 0.0002, 1e-9);
    EXPECT_EQ(kx_AngleVectorToVector2(zero, q, &ang), 1);
    EXPECT_EQ(ang, 0.0);
    EXPECT_EQ(kx_AngleVectorToVector3(x, y, &ang), 0);
    EXPECT_DOUBLE_EQ(ang, kPi / 2);
    // Either vector zero: 1, and the angle 0.
    for (const double *w : {x, y}) {
        // The angle is set to 9 before each call, so the 0 that follows must have been written by
        // that call.
        ang = 9;
        EXPECT_EQ(kx_AngleVectorToVector3(zero, w, &ang), 1);
        EXPECT_EQ(ang, 0.0);
        ang = 9;
        EXPECT_EQ(kx_AngleVectorToVector3(w, zero, &ang), 1);
        EXPECT_EQ(ang, 0.0);
    }

    double axes[9];
    const double zAxis[3] = {0, 0, 1};
    // axes holds three vectors of three elements one after another. The given vector comes first
    // and the other two complete a right-handed set, here z, x, y.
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
    // In two dimensions the normal is the vector turned a quarter counterclockwise and scaled to
    // length 1: (1, 2) gives (-2, 1) / sqrt(5). Dimension 4 is refused below with 0.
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
    // Arguments are latitude, longitude and length. Longitude 0 points along negative x, not
    // positive x, and longitude 90 along positive y. Latitude 30 with length 2 then gives y = 2
    // cos 30 = sqrt(3) and z = 2 sin 30 = 1.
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
    EXPECT_NEAR(len, 2, 1e-15);
    // Off the polar axis by rounding alone (1e-13 of the length): no
    // longitude; a hair more than that (1e-11) keeps its own.
    const double nearUp[3] = {-2e-13, -3e-13, 5}, offUp[3] = {0, 5e-11, 5};
    EXPECT_EQ(kx_Cartesian2Polar(nearUp, &lat, &lon, &len), 1);
    EXPECT_NEAR(lat, 90.0, 1e-10);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(kx_Cartesian2Polar(offUp, &lat, &lon, &len), 1);
    EXPECT_NEAR(lon, 90.0, 1e-12);
    const double zero[3] = {0, 0, 0};
    // The outputs are preset to 9 because a zero vector must return 0 and still clear all three.
    lat = lon = len = 9;
    EXPECT_EQ(kx_Cartesian2Polar(zero, &lat, &lon, &len), 0);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(len, 0.0);
}

TEST(Vectors3, ProjectionsAndLineDistances) {
    const double p[3] = {1, 2, 3}, a[3] = {0, 0, 0}, u[3] = {1, 0, 0}, b[3] = {2, 0, 0}, d[3] = {5, 0, 0};
    double out[3];
    kx_PrjPtOnLn(p, a, u, out);
    expectVec(out, 1, 0, 0);
    kx_PrjPtNormalToPl(p, a, u, out);
    expectVec(out, 0, 2, 3);
    // The three variants describe the same line differently: by two points, by a point and a
    // direction of any length (here 5), and by a point and a unit direction. Each gives 2 * 2 + 3
    // * 3 = 13.
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr1(p, a, b), 13.0);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr2(p, a, d), 13.0);
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr3(p, a, u), 13.0);
    // Two equal points define no line, so the distance is taken to the point itself. A zero
    // direction is treated likewise below, giving 1 + 4 + 9 = 14.
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr1(p, b, b), 1 + 4 + 9);
    const double zero[3] = {0, 0, 0};
    EXPECT_DOUBLE_EQ(kx_DistPt2LineSqr2(p, a, zero), 14.0);
    // A line away from the origin; a point within 1 of it, and one on it.
    const double a3[3] = {1, 2, 2}, u3[3] = {0.6, 0, 0.8}, near[3] = {4, 2.5, 6}, on[3] = {-2, 2, -2};
    // Going 5 along u3 from a3 reaches (4, 2, 6), and near differs from that by 0.5 in y, so the
    // square is 0.25. The point on is a3 - 5 u3.
    EXPECT_NEAR(kx_DistPt2LineSqr3(near, a3, u3), 0.25, 1e-14);
    EXPECT_NEAR(kx_DistPt2LineSqr3(on, a3, u3), 0.0, 1e-30);
    // Points of an oblique line up to the rounding of their coordinates lie
    // within the rounding of it: the distance keeps its precision near 0 (a
    // difference of squares would leave a remainder of 1e-8 here).
    const double A[3] = {3.7, -1.9, 2.3}, B[3] = {5.1, 2.45, -0.7};
    // The parameters 1.9 and -0.6 fall beyond B and before A, so the distance must be to the
    // endless line, not to the segment.
    for (double t : {0.13, 0.5, 0.77, 1.9, -0.6}) {
        const double P[3] = {A[0] + t * (B[0] - A[0]), A[1] + t * (B[1] - A[1]), A[2] + t * (B[2] - A[2])};
        EXPECT_LT(std::sqrt(kx_DistPt2LineSqr1(P, A, B)), 1e-14) << t;
        const double D[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        EXPECT_LT(std::sqrt(kx_DistPt2LineSqr2(P, A, D)), 1e-14) << t;
    }
    // A point 1e-9 off that line is 1e-9 off.
    const double off[3] = {A[0], A[1], A[2] + 1e-9};
    // The shift is along z, and only its part perpendicular to the line counts. B - A is (1.4,
    // 4.35, -3), so the factor is sqrt(1 - 9 / 29.8825), about 0.836.
    EXPECT_NEAR(std::sqrt(kx_DistPt2LineSqr1(off, A, B)),
                1e-9 * std::sqrt(1 - std::pow(-3.0, 2) / (1.4 * 1.4 + 4.35 * 4.35 + 9.0)), 1e-15);
}

// A rotation asked for right after another (the same angle, a new angle,
// the same angle about a new axis) has the bits of the same rotation asked
// for first on a thread of its own.
TEST(Matrices, RotationsInSequenceMatchEachAskedAlone) {
    struct Case {
        double axis[3], angle;
    };
    const double nan = std::nan("");
    // The order is part of the test, because each call follows the one listed before it on the
    // main thread. The tiny angle and the NaN come just before an ordinary angle, so anything
    // carried over from them would show in the 2.5 case.
    const Case cases[] = {{{0, 0, 1}, 1.1},      {{0, 0, 1}, 1.1},   {{1, -2, 0.5}, 1.1}, {{0, 0, 1}, -1.1},
                          {{0, 0, 1}, 1.1},      {{0, 1, 0}, kPi / 2}, {{0, 1, 0}, -0.0}, {{0, 1, 0}, kPi / 2},
                          {{3, 0, 4}, 1e-300},   {{3, 0, 4}, nan},    {{3, 0, 4}, 2.5},   {{3, 0, 4}, 1e6}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        double M[9], alone[9];
        ASSERT_NE(kx_RotMx(c.axis, c.angle, M), nullptr);
        // The lambda writes to alone by reference, so the thread must be joined before the
        // comparison. The comparison is by bytes because NaN differs from itself under == and -0.0
        // equals 0.0.
        std::thread([&] { kx_RotMx(c.axis, c.angle, alone); }).join();
        EXPECT_EQ(std::memcmp(M, alone, sizeof M), 0) << "case " << k;
    }
}

TEST(Matrices, RotationsFollowTheRightHandRule) {
    double M[9], v[3];
    // The axis has length 2: it need not be a unit vector.
    const double z[3] = {0, 0, 2}, x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    ASSERT_NE(kx_RotMx(z, kPi / 2, M), nullptr);
    kx_MultVectByMx(M, x, v);
    expectVec(v, 0, 1, 0);
    // Without an axis a turn of 1 radian is undefined and gives a null pointer, but a turn of 0
    // needs no axis and gives the identity.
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
    // At a half turn an axis and its opposite describe the same rotation, so only the size of the
    // z component is checked.
    kx_RotMx(z, kPi, M);
    kx_RotMx2AngleAxis(M, &angle, axis);
    EXPECT_NEAR(angle, kPi, 1e-12);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
    // Turns near and at a half turn about skew axes: the axis is found up
    // to its sign.
    struct Turn {
        double axis[3];
        double angle;
    } turns[] = {{{1, 2, 2}, kPi},     {{-3, 0.5, 1}, kPi},  {{1, 2, 2}, 3.0}, {{0.2, -1, 4}, 1e-3},
                 {{0.2, -1, 4}, 1e-7}, {{-3, 0.5, 1}, 2e-9}, {{1, 2, 2}, 0.9}};
    for (const Turn &t : turns) {
        kx_RotMx(t.axis, t.angle, M);
        kx_RotMx2AngleAxis(M, &angle, axis);
        // A small turn keeps its angle to the rounding of the matrix, not
        // read as none.
        EXPECT_NEAR(angle, t.angle, t.angle < 1e-3 ? 1e-15 : 1e-9);
        // The recovered axis is a unit vector while the given ones are not, so the given one is
        // divided by its length. A dot product of size 1 then means the two are parallel,
        // whichever way they point.
        const double n = kx_Length3(t.axis);
        double dot = 0;
        for (int k = 0; k < 3; ++k)
            dot += axis[k] * t.axis[k] / n;
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << t.angle;
    }
    // The identity has no axis of its own; the routine reports angle 0 with the x axis.
    kx_IdentityMx(M);
    kx_RotMx2AngleAxis(M, &angle, axis);
    EXPECT_EQ(angle, 0.0);
    expectVec(axis, 1, 0, 0);

    // The transpose inverts a rotation.
    double R[9], P[9];
    kx_RotMx(ax, 0.7, R);
    std::copy(R, R + 9, P);
    // P starts as a copy so that R stays intact as the second factor. P also receives the product,
    // so the multiplication has to cope with a result that overlaps its input.
    kx_MultMx(kx_InvRotMx(P), R, P);
    // In a matrix stored as nine elements the diagonal is at 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(P[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
}

TEST(Matrices, ProjectionsAndMirrors) {
    // The direction has length 3, so the results below hold only if the routines allow for its
    // length. For the plane routines it is the normal of a plane through the origin.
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
    // A zero direction gives the zero matrix rather than an error.
    kx_LnProjMx(zero, M);
    for (double e : M)
        EXPECT_EQ(e, 0.0);
    // Multiplying by this matrix equals the cross product with p on the left: p x d = (6, -3, 0).
    kx_MultVectByMx(kx_CrossProdMx(p, M), d, v);
    double c[3];
    kx_CrossProd(3, p, d, c);
    expectVec(v, c[0], c[1], c[2]);
}

TEST(Matrices, InverseMatchesNumpyForEitherSignOfDeterminant) {
    KX_REQUIRE_PYTHON("numpy");
    const kxt::Mat cases[] = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}},    // det > 0
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 2}},    // det < 0
                              {{1, 2, 3}, {0, -1, 4}, {5, 6, -2}}}; // det < 0
    for (const auto &m : cases) {
        double M[9], inv[9];
        for (int i = 0; i < 9; ++i)
            M[i] = m[i / 3][i % 3];
        ASSERT_EQ(kx_InvMx3x3(M, inv), 1);
        auto ref =
            refnum::runNumbers("import numpy as np\nprint(' '.join(repr(v) for v in np.linalg.inv(np.array(" +
                               kxt::pyMat(m) + ")).flatten()))\n");
        ASSERT_EQ(ref.size(), 9u);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(inv[i], ref[i], 1e-14);
    }
    // The second row is twice the first, so there is no inverse and the routine returns 0.
    const double S[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    double out[9];
    EXPECT_EQ(kx_InvMx3x3(S, out), 0);
}

TEST(Frames, ThreePointFramesAndTheirFailures) {
    const double o[3] = {1, 1, 1}, px[3] = {3, 1, 1}, pxy[3] = {2, 5, 1};
    double axes[9];
    // The first axis runs from o to px. The third point only picks the side for the second axis:
    // pxy - o is (1, 4, 0), and dropping its x part leaves the y direction.
    ASSERT_EQ(kx_FrameBy3Pts(o, px, pxy, axes), kx_FrameBy3Pts_Success);
    expectVec(axes, 1, 0, 0);
    expectVec(axes + 3, 0, 1, 0);
    expectVec(axes + 6, 0, 0, 1);
    // The code tells which points fail: 1 when the second coincides with the origin, 2 when the
    // third does, 3 when all three lie on one line. onLine is o + 3 (px - o).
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
    // A null origin stands for (0, 0, 0). The second call writes into its own input, so that
    // overlap has to work too.
    kx_FrameToWorld(f, axes, nullptr, w);
    kx_WorldToFrame(w, axes, nullptr, w);
    expectVec(w, f[0], f[1], f[2], 1e-14);

    // The 1-based frame array.
    const double o1[4] = {0, 1, 1, 1}, px1[4] = {0, 2, 2, 1}, pxy1[4] = {0, 0, 2, 3};
    // Indices count from 1 in rows of four. The origin is at F[1] to F[3] and axis r starts at F[4
    // * r + 1], so the first axis is F[5] to F[7].
    double F[16];
    ASSERT_EQ(kx_Frame3Pts(o1, px1, pxy1, F), 0);
    expectVec(F + 1, 1, 1, 1);
    for (int r = 1; r <= 3; ++r)
        expectVec(F + 4 * r + 1, axes[3 * r - 3], axes[3 * r - 2], axes[3 * r - 1]);

    // Mapping a point from frame A to frame B with scales.
    double B[16] = {0, 10, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    const double A[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double p[4] = {0, 1, 2, 3};
    const double scale[4] = {0, 2, 1, 1};
    // The point is replaced in place. Scaling makes (1, 2, 3) into (2, 2, 3), and B places it at
    // its origin (10, 0, 0) plus 2 (0, 1, 0) + 2 (-1, 0, 0) + 3 (0, 0, 1) = (8, 2, 3).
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
    // The identity flag wins over the kind: the scaling factors are still set, yet the point comes
    // back unchanged.
    t.identity = 1;
    kx_XformPt(&t, p, out);
    expectVec(out, 1, 2, 3);
    t = KXTransform{};
    t.kind = kx_XFORM_ROTATION;
    // Only x of the centre is set; the rest is zero from the reset above. p - centre = (0, 2, 3)
    // turns to (-2, 0, 3), and adding the centre gives (-1, 0, 3).
    t.u.rotation.centre[0] = 1;
    kx_RotMxXYZ('x', kPi / 2, t.u.rotation.M);
    kx_XformPt(&t, p, out);
    expectVec(out, 1 - 2, 2 * 0 + 0, 3, 1e-14);
    // For a kind the routine does not handle, the output is not written, so the caller's 42
    // remains.
    t.kind = 7;
    out[0] = 42;
    kx_XformPt(&t, p, out);
    EXPECT_EQ(out[0], 42);
}

} // namespace

namespace {

// The plain copies, scalings and sums, ranged and three-element, with the
// results allowed to overlap their inputs where the routine says so.
TEST(Vectors3, ElementwiseRoutinesAndOverlappingResults) {
    double v[6] = {9, 1, 2, 3, 4, 9};
    kx_ScaleVector(1, 4, 2.0, v);
    EXPECT_EQ(v[0], 9.0);
    EXPECT_EQ(v[5], 9.0);
    expectVec(v + 1, 2, 4, 6);
    double w[6] = {7, 7, 7, 7, 7, 7};
    kx_CopyVector(2, 3, w, v); // destination first
    EXPECT_EQ(w[1], 7.0);
    EXPECT_EQ(w[2], 4.0);
    EXPECT_EQ(w[3], 6.0);
    EXPECT_EQ(w[4], 7.0);
    EXPECT_EQ(kx_ZeroVector(1, 4, v), 0);
    EXPECT_EQ(v[0], 9.0);
    EXPECT_EQ(v[5], 9.0);
    expectVec(v + 1, 0, 0, 0);
    kx_ZeroVector(3, 2, w); // an empty range changes nothing
    EXPECT_EQ(w[2], 4.0);

    double a[3] = {1, 2, 3}, b[3] = {4, -6, 8}, out[3];
    EXPECT_EQ(kx_MakeVector3(a, b, out), out);
    expectVec(out, 3, -8, 5);
    double two[3] = {0, 0, 42};
    kx_MakeVector2(a, b, two);
    EXPECT_EQ(two[0], 3.0);
    EXPECT_EQ(two[1], -8.0);
    EXPECT_EQ(two[2], 42.0);                          // only two elements
    // 2a - b / 2 = (2 - 2, 4 + 3, 6 - 4) = (0, 7, 2). From here on a holds this result, and the
    // later expectations build on it.
    EXPECT_EQ(kx_AddVectors3(2.0, a, -0.5, b, a), a); // into its own input
    expectVec(a, 0, 7, 2);
    EXPECT_EQ(kx_ScaleVector3(a, 3.0, a), a);
    expectVec(a, 0, 21, 6);
    kx_CopyVector3(out, b);
    expectVec(out, 4, -6, 8);
    // This one returns the square: a is (0, 21, 6) and b is (4, -6, 8), so the differences are 4,
    // 27 and 2 and the sum is 749.
    EXPECT_DOUBLE_EQ(kx_DistPtPt2(a, b), 16.0 + 729.0 + 4.0);
    EXPECT_DOUBLE_EQ(kx_Distance3(a, b), std::sqrt(749.0));
    EXPECT_EQ(kx_ZeroVector3(a), 0);
    expectVec(a, 0, 0, 0);

    // The zero test is on the squared length being exactly 0: a vector
    // whose square underflows counts as zero and is left zero. A square of
    // few digits (subnormal) or an overflowed one still gives the unit
    // vector and the length; a vector not finite is refused.
    struct Case {
        double v[3];
        int rc;
        double len;
        double unit[3];
    } cases[] = {
        {{3, 0, 4}, 0, 5, {0.6, 0, 0.8}},
        {{0, 0, 0}, 1, 0, {0, 0, 0}},
        {{1e-200, 0, 0}, 1, 0, {0, 0, 0}},
        {{0, -1e-150, 0}, 0, 1e-150, {0, -1, 0}},
        {{3e-161, 0, -4e-161}, 0, 5e-161, {0.6, 0, -0.8}},
        {{3e200, 4e200, 0}, 0, 5e200, {0.6, 0.8, 0}},
        {{-1e300, 0, 1e300}, 0, std::sqrt(2.0) * 1e300, {-std::sqrt(0.5), 0, std::sqrt(0.5)}},
        {{NAN, 1, 0}, 1, 0, {0, 0, 0}},
        {{1, HUGE_VAL, 0}, 1, 0, {0, 0, 0}},
    };
    // Each case is taken by value because normalising overwrites c.v. The ranged copy w is filled
    // before the first call for the same reason, with a 7 on each side as guards.
    for (Case c : cases) {
        double len = -1, w[5] = {7, c.v[0], c.v[1], c.v[2], 7}, wlen = -1;
        EXPECT_EQ(kx_Normalize3(c.v, &len), c.rc) << c.len;
        EXPECT_DOUBLE_EQ(len, c.len);
        expectVec(c.v, c.unit[0], c.unit[1], c.unit[2]);
        // This call gets the vector already normalised. The code is the same again, since a unit
        // vector still succeeds and a refused one was left zero.
        EXPECT_EQ(kx_Normalize3(c.v, nullptr), c.rc) << "without a length out";
        EXPECT_EQ(kx_Normalize(1, 3, w, &wlen), c.rc) << c.len;
        EXPECT_DOUBLE_EQ(wlen, c.len);
        expectVec(w + 1, c.unit[0], c.unit[1], c.unit[2]);
        EXPECT_EQ(w[0], 7);
        EXPECT_EQ(w[4], 7);
    }
}

TEST(Matrices, BuiltByRowsScalarsAndOuterProducts) {
    const double r0[3] = {1, 2, 3}, r1[3] = {4, 5, 6}, r2[3] = {7, 8, 10};
    double M[9], S[9], T[9], C[9];
    EXPECT_EQ(kx_MatrixByRows(r0, r1, r2, M), M);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(M[k], k < 8 ? double(k + 1) : 10.0);
    kx_ScalingMx(2.5, S);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(S[3 * i + j], i == j ? 2.5 : 0.0);
    // numpy.outer([1, 2, 3], [4, 5, 6])
    kx_TensorProdMx(r0, r1, T);
    // Element (i, j) is r0[i] * r1[j], so the rows are 1, 2 and 3 times (4, 5, 6).
    const double outer[9] = {4, 5, 6, 8, 10, 12, 12, 15, 18};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(T[k], outer[k]);
    kx_AddMx(M, S, C);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(C[k], M[k] + S[k]);
    // A product into one of its factors: numpy M @ T.
    kx_MultMx(M, T, M);
    // The first element is 1 * 4 + 2 * 8 + 3 * 12 = 56. Writing it into M before the rest of that
    // row was computed would spoil the 70 and 84 that follow.
    const double prod[9] = {56, 70, 84, 128, 160, 192, 212, 265, 318};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(M[k], prod[k]);
    double v[3] = {1, -1, 2};
    kx_MultVectByMx(T, v, v); // into its own input
    expectVec(v, 11, 22, 33);
    // p -> centre + M (p - centre); no centre is the origin.
    double R[9];
    // Around the centre, p - centre = (1, 0, 5) turns to (0, 1, 5) and moves back to (1, 2, 5).
    // Around the origin, (2, 1, 5) turns straight to (-1, 2, 5).
    const double z[3] = {0, 0, 1}, p[3] = {2, 1, 5}, centre[3] = {1, 1, 0};
    kx_RotMx(z, kPi / 2, R);
    double q[3];
    EXPECT_EQ(kx_TransformPt(p, R, centre, q), q);
    expectVec(q, 1, 2, 5);
    kx_TransformPt(p, R, nullptr, q);
    expectVec(q, -1, 2, 5);
}

} // namespace
