// Least-squares B-spline fitting: numpy's lstsq on the same parameters as
// the reference for the end-fixed fit, analytic shapes (circle arc,
// cylinder, sphere patch) measured by dense sampling, the error codes, and
// knot fixing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/fit.h"
#include "support/nurbs_ref.h"
#include "support/progress_stopper.h"
#include "support/refnum.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

// A row of samples [lo..hi][1..d] from a function of t = j / n.
template <class F> void sampleRow(s_Array *P, int n, int e, int d, F f) {
    kx_Redim(P, 2, -e, n + e, 1, d);
    for (int j = -e; j <= n + e; ++j) {
        const std::vector<double> p = f(double(j) / n);
        for (int c = 1; c <= d; ++c)
            kx::A2(P, j, c) = p[size_t(c - 1)];
    }
}

std::string pyList(const std::vector<double> &v) { return refnum::pyList(v); }

TEST(NurbsFit, EndFixedLeastSquaresMatchesNumpyLstsq) {
    ASSERT_TRUE(refnum::havePython("numpy scipy")) << "/usr/bin/python3 with numpy and scipy is required";
    const std::vector<double> knots = {0, 0, 0, 0, 0.15, 0.3, 0.42, 0.6, 0.61, 0.8, 1, 1, 1, 1};
    const int m = 10, k = 4, n = 37, d = 2;
    for (int e : {0, 1}) {
        Arr P, kn, C;
        fill1(&kn, knots);
        sampleRow(&P, n, e, d, [](double t) {
            return std::vector<double>{std::cos(3 * t) + 0.01 * std::sin(40 * t),
                                       t * t * t - std::sin(5 * t)};
        });
        kx_Redim(&C, 2, 1, m, 1, d);
        double rms = -1, dev[2];
        ASSERT_EQ(kx_BCurveFit(P.get(), m, k, kn.get(), &C, &rms, dev), 1);
        std::vector<double> ts, ys[2];
        for (int j = -e; j <= n + e; ++j) {
            ts.push_back(double(j) / n);
            for (int c = 0; c < d; ++c)
                ys[c].push_back(kx::A2(P.get(), j, c + 1));
        }
        // The same problem in numpy: basis columns from scipy, the end columns
        // moved to the right-hand side, the samples at t = 0 and 1 left out.
        const std::string script = "import numpy as np\nfrom scipy.interpolate import BSpline\n"
                                   "t=np.array(" +
                                   pyList(ts) + ")\nkn=np.array(" + pyList(knots) +
                                   ")\n"
                                   "m=" +
                                   std::to_string(m) +
                                   "\nA=np.array([BSpline(kn,np.eye(m)[i],3)(t) for i in range(m)]).T\n"
                                   "keep=[i for i in range(len(t)) if 0<t[i]<1 or t[i]<0 or t[i]>1]\n"
                                   "for y in (" +
                                   pyList(ys[0]) + "," + pyList(ys[1]) +
                                   "):\n"
                                   "    y=np.array(y); i0=list(t).index(0.0); i1=list(t).index(1.0)\n"
                                   "    r=y[keep]-A[keep,0]*y[i0]-A[keep,m-1]*y[i1]\n"
                                   "    x=np.linalg.lstsq(A[keep][:,1:m-1],r,rcond=None)[0]\n"
                                   "    print(' '.join(repr(v) for v in x))\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        ASSERT_EQ(ref.size(), size_t(2 * (m - 2))) << "python failed";
        for (int c = 0; c < d; ++c) {
            EXPECT_EQ(kx::A2(C.get(), 1, c + 1), kx::A2(P.get(), 0, c + 1)); // ends on the data
            EXPECT_EQ(kx::A2(C.get(), m, c + 1), kx::A2(P.get(), n, c + 1));
            for (int i = 2; i <= m - 1; ++i)
                EXPECT_NEAR(kx::A2(C.get(), i, c + 1), ref[size_t(c * (m - 2) + i - 2)], 1e-10)
                    << "e " << e << " i " << i;
        }
        EXPECT_GT(rms, 0.0);
        EXPECT_GE(dev[0], rms);

        // The fit operator gives the same interior points.
        Arr B, F;
        kx_Redim(&B, 2, -e, n + e, 1, m);
        kx_Redim(&F, 2, 1, m - 2, 1 - e, n + e - 1);
        ASSERT_EQ(kx_BSplineFitMatrix(n, e, m, k, kn.get(), &B, &F), 0);
        for (int i = 1; i <= m - 2; ++i) {
            double s = 0;
            for (int c = 1 - e; c <= n + e - 1; ++c) {
                const int j = (e && c == 0) ? -1 : (e && c == n) ? n + 1 : c;
                s += kx::A2(F.get(), i, c) *
                     (kx::A2(P.get(), j, 1) - kx::A2(B.get(), j, 1) * kx::A2(P.get(), 0, 1) -
                      kx::A2(B.get(), j, m) * kx::A2(P.get(), n, 1));
            }
            EXPECT_NEAR(s, kx::A2(C.get(), i + 1, 1), 1e-11);
        }
    }
}

TEST(NurbsFit, SplineDataIsReproducedAndChordForTwoPoints) {
    // Samples of a B-spline with the fit's own knots come back exactly.
    NURBCurve c;
    const std::vector<double> knots = {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1};
    nurbs_test::makeCurve(&c, 3, knots, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 3, 0}, {4, 0, 2}, {5, 1, 1}});
    Arr P, C, kn;
    fill1(&kn, knots);
    sampleRow(&P, 50, 1, 3, [&](double t) {
        double p[3];
        nurbs_test::evalCurve(&c, t, p);
        return std::vector<double>{p[0], p[1], p[2]};
    });
    kx_Redim(&C, 2, 1, 6, 1, 3);
    double rms, dev[2];
    ASSERT_EQ(kx_BCurveFit(P.get(), 6, 3, kn.get(), &C, &rms, dev), 1);
    for (int i = 1; i <= 6; ++i)
        for (int e = 1; e <= 3; ++e)
            EXPECT_NEAR(kx::A2(C.get(), i, e), kx::A2(&c.ctrlPts, i, e), 1e-12);
    EXPECT_LT(rms, 1e-13);
    kx_DeallocateNURBCurve(&c);

    // Two control points: the chord, the RMS the samples' distance from it.
    Arr P2, C2, k2;
    fill1(&k2, {0, 0, 1, 1});
    sampleRow(&P2, 2, 0, 2, [](double t) { return std::vector<double>{t, t == 0.5 ? 3.0 : 0.0}; });
    kx_Redim(&C2, 2, 1, 2, 1, 2);
    ASSERT_EQ(kx_BCurveFit(P2.get(), 2, 2, k2.get(), &C2, &rms, dev), 1);
    EXPECT_EQ(kx::A2(C2.get(), 2, 1), 1.0);
    EXPECT_NEAR(rms, std::sqrt(9.0 / 3), 1e-15);
    EXPECT_EQ(dev[0], 3.0);
    EXPECT_EQ(dev[1], 0.5);
}

// A quarter circle of radius 1 as a curve table [-1..N+1][1..3].
void quarterCircle(s_Array *P, int N) {
    sampleRow(P, N, 1, 3, [](double t) {
        const double a = t * M_PI / 2;
        return std::vector<double>{std::cos(a), std::sin(a), 0.0};
    });
}

// RMS and largest |radius - 1| of the curve over 2001 parameters.
double radialError(const NURBCurve *c, double *largest = nullptr) {
    double worst = 0, sum = 0;
    for (int i = 0; i <= 2000; ++i) {
        double p[3];
        nurbs_test::evalCurve(c, i / 2000.0, p);
        const double e = std::fabs(std::hypot(p[0], p[1]) - 1.0);
        worst = std::max(worst, e);
        sum += e * e;
    }
    if (largest) *largest = worst;
    return std::sqrt(sum / 2001);
}

TEST(NurbsFit, CountSearchFitsACircleArcWithinTolerance) {
    Arr P;
    quarterCircle(&P, 200);
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    double rms, dev[2];
    const double tol = 1e-6;
    ASSERT_EQ(kx_SeekNUBCurveFit(P.get(), 1, tol, 4, 4, 40, 0, 0, nullptr, &c, &rms, dev), 0);
    // The tolerance bounds the RMS deviation; the largest stays near it.
    EXPECT_LE(rms, tol);
    double largest;
    EXPECT_LE(radialError(&c, &largest), tol);
    EXPECT_LE(largest, 2 * tol);
    EXPECT_EQ(c.order, 4);
    EXPECT_LT(c.nv, 40);
    EXPECT_EQ(kx::A2(&c.ctrlPts, 1, 1), 1.0); // first control point on the first sample
    EXPECT_EQ(kx::A2(&c.ctrlPts, c.nv, 2), kx::A2(P.get(), 200, 2)); // last on the last
    // Uniform knots only: more control points for the same tolerance, never fewer.
    NURBCurve u;
    kx_InitializeNURBCurve(&u);
    ASSERT_EQ(kx_SeekNUBCurveFit(P.get(), 1, tol, 4, 4, 40, 0, 1, nullptr, &u, &rms, dev), 0);
    EXPECT_TRUE(u.unif_knots);
    EXPECT_LE(radialError(&u), tol);
    kx_DeallocateNURBCurve(&u);

    // A tolerance out of reach: 246 with the last fit in the record.
    kx_DeallocateNURBCurve(&c);
    kx_InitializeNURBCurve(&c);
    ASSERT_EQ(kx_SeekNUBCurveFit(P.get(), 1, 1e-12, 4, 4, 6, 0, 0, nullptr, &c, &rms, dev),
              KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
    EXPECT_EQ(c.nv, 6);
    EXPECT_GT(rms, 1e-12);
    EXPECT_LT(radialError(&c), 1e-3);
    kx_DeallocateNURBCurve(&c);

    // The samples are read by their own bounds: the same rows from 1 give
    // the same fit.
    Arr Q;
    const int lo = kx_LBound(P.get(), 1), hi = kx_UBound(P.get(), 1), dim = kx_UBound(P.get(), 2);
    kx_Redim(Q.get(), 2, 1, hi - lo + 1, 1, dim);
    for (int i = lo; i <= hi; ++i)
        for (int j = 1; j <= dim; ++j)
            kx::A2(Q.get(), i - lo + 1, j) = kx::A2(P.get(), i, j);
    NURBCurve a, b;
    kx_InitializeNURBCurve(&a);
    kx_InitializeNURBCurve(&b);
    ASSERT_EQ(kx_SeekNUBCurveFit(P.get(), 1, 1e-4, 4, 4, 20, 0, 0, nullptr, &a, &rms, dev), 0);
    ASSERT_EQ(kx_SeekNUBCurveFit(Q.get(), 1, 1e-4, 4, 4, 20, 0, 0, nullptr, &b, &rms, dev), 0);
    ASSERT_EQ(a.nv, b.nv);
    for (int i = 1; i <= a.nv; ++i)
        for (int j = 1; j <= dim; ++j)
            EXPECT_EQ(kx::A2(&a.ctrlPts, i, j), kx::A2(&b.ctrlPts, i, j)) << i;
    kx_DeallocateNURBCurve(&a);
    kx_DeallocateNURBCurve(&b);
}

TEST(NurbsFit, CountSearchRejectsBadArguments) {
    Arr P, shortK, longK;
    quarterCircle(&P, 10); // 13 rows
    fill1(&shortK, std::vector<double>(7, 0.0));
    fill1(&longK, std::vector<double>(9, 0.0));
    struct Case {
        int ko, nvstart, nvlim;
        const s_Array *knots;
        int code;
    };
    const Case cases[] = {
        {4, 14, 20, nullptr, KX_ERR_BFITCURVE_TOO_LITTLE_DATA}, // more control points than rows
        {4, 3, 10, nullptr, KX_ERR_BFITCURVE_TOO_LITTLE_DATA},  // nvstart < order
        {4, 4, 4, shortK.get(), KX_ERR_NURB_TOO_FEW_KNOTS},
        {4, 4, 4, longK.get(), KX_ERR_NURB_TOO_MANY_KNOTS},
    };
    for (const Case &cs : cases) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        double rms = -1, dev[2];
        EXPECT_EQ(
            kx_SeekNUBCurveFit(P.get(), 1, 1e-3, cs.ko, cs.nvstart, cs.nvlim, 0, 0, cs.knots, &c, &rms, dev),
            cs.code)
            << cs.nvstart;
        EXPECT_EQ(c.nv, 0); // the record untouched
        kx_DeallocateNURBCurve(&c);
    }
}

// The assertion reports that reach the host (callback 7): "file: expression".
std::vector<std::string> &reports() {
    static std::vector<std::string> r;
    return r;
}

void recordReport(void *arg) {
    const auto *note = static_cast<const KXAssertNote *>(arg);
    reports().push_back(std::string(note->file) + ": " + note->expression);
}

struct ReportRecorder {
    ReportRecorder() {
        reports().clear();
        previous = kx_GetCallback(KXCB_ASSERTION);
        enabled = kx_SetCallbacksEnabled(1);
        kx_SetCallback(KXCB_ASSERTION, recordReport);
    }
    ~ReportRecorder() {
        kx_SetCallback(KXCB_ASSERTION, previous);
        kx_SetCallbacksEnabled(enabled);
    }
    kx_CallbackFn previous;
    int enabled;
};

TEST(NurbsFit, FailedArgumentChecksReachTheHost) {
    ReportRecorder recorder;
    Arr P;
    quarterCircle(&P, 10); // 13 rows
    auto seek = [&](int ko, int nvstart, int nvlim, NURBCurve *c, double *rms) {
        double dev[2];
        return kx_SeekNUBCurveFit(P.get(), 1, 1e-3, ko, nvstart, nvlim, 0, 0, nullptr, c, rms, dev);
    };
    // A first count below the order cannot be fitted: reported and refused.
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    double rms = -1;
    EXPECT_EQ(seek(4, 3, 10, &c, &rms), KX_ERR_BFITCURVE_TOO_LITTLE_DATA);
    EXPECT_EQ(reports(), std::vector<std::string>{"kxnurbs: nvstart >= ko"});
    EXPECT_EQ(c.nv, 0);
    // A limit below the first count: reported, and the first count is fitted
    // alone, as a search limited to it fits it.
    reports().clear();
    NURBCurve one;
    kx_InitializeNURBCurve(&one);
    double rmsOne = -1;
    const int code = seek(4, 6, 5, &c, &rms);
    EXPECT_EQ(reports(), std::vector<std::string>{"kxnurbs: nvlim >= nvstart"});
    EXPECT_EQ(seek(4, 6, 6, &one, &rmsOne), code);
    EXPECT_EQ(c.nv, 6);
    EXPECT_EQ(rms, rmsOne);
    EXPECT_GT(rms, 0.0);
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBCurve(&one);

    // The irregular fit: one column is reported and fitted as the same
    // points on the x axis of a two-column table; four columns are reported
    // and refused.
    reports().clear();
    Arr X, XY, C1, C2, wide;
    kx_Redim(&X, 2, 0, 30, 1, 1);
    kx_Redim(&XY, 2, 0, 30, 1, 2);
    for (int i = 0; i <= 30; ++i) {
        kx::A2(&X, i, 1) = kx::A2(&XY, i, 1) = std::pow(i / 30.0, 1.5);
        kx::A2(&XY, i, 2) = 0.0;
    }
    double d1[2] = {-1, -1}, d2[2] = {-1, -1};
    const double r1 = kx_IrregularBSFit(X.get(), 4, 6, &C1, d1);
    EXPECT_EQ(reports(), std::vector<std::string>{"3DBSFIT: k9 == 2 || k9 == 3"});
    const double r2 = kx_IrregularBSFit(XY.get(), 4, 6, &C2, d2);
    ASSERT_GE(r1, 0.0);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(d1[0], d2[0]);
    ASSERT_EQ(C1.get()->upper[1], 1);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(kx::A2(C1.get(), i, 1), kx::A2(C2.get(), i, 1)) << i;
    reports().clear();
    kx_Redim(&wide, 2, 0, 5, 1, 4);
    kx_ZeroArray(&wide);
    EXPECT_EQ(kx_IrregularBSFit(wide.get(), 4, 5, &C1, d1), -1.0);
    EXPECT_EQ(reports(), std::vector<std::string>{"3DBSFIT: k9 == 2 || k9 == 3"});
}

// The irregular fit of points in millimetres, away from the origin, is the
// fit in metres scaled: its curvature-weighted parameters are free of units,
// so the control points, the RMS and the largest distance are 1000 times
// those in metres and the foot parameter is the same.
TEST(NurbsFit, IrregularFitInMillimetresIsTheFitInMetresScaled) {
    Arr P[2], C[2];
    double rms[2], dev[2][2];
    for (int u = 0; u < 2; ++u) {
        const double S = u ? 1000.0 : 1.0;
        kx_Redim(&P[u], 2, 0, 60, 1, 3);
        for (int i = 0; i <= 60; ++i) {
            const double t = std::pow(i / 60.0, 1.3);
            kx::A2(&P[u], i, 1) = S * (60.0 + 3 * t);
            kx::A2(&P[u], i, 2) = S * (5.0 + std::sin(4 * t));
            kx::A2(&P[u], i, 3) = S * (-3.0 + 0.5 * t * t);
        }
        rms[u] = kx_IrregularBSFit(P[u].get(), 4, 7, &C[u], dev[u]);
    }
    ASSERT_GT(rms[0], 0.0);
    EXPECT_NEAR(rms[1], 1000.0 * rms[0], 1e-9 * rms[1]);
    EXPECT_NEAR(dev[1][0], 1000.0 * dev[0][0], 1e-9 * dev[1][0]);
    EXPECT_NEAR(dev[1][1], dev[0][1], 1e-12);
    for (int i = 1; i <= 7; ++i)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(kx::A2(C[1].get(), i, c), 1000.0 * kx::A2(C[0].get(), i, c), 1e-7) << i;
}

TEST(NurbsFit, IrregularFitOfAnArcAndItsFailures) {
    Arr P, C;
    // Unevenly spaced points on a half circle; the fit follows their polygon,
    // whose chords stay within 1.5e-4 of the circle.
    kx_Redim(&P, 2, 0, 200, 1, 2);
    for (int i = 0; i <= 200; ++i) {
        const double a = M_PI * std::pow(i / 200.0, 1.5);
        kx::A2(&P, i, 1) = 2 * std::cos(a);
        kx::A2(&P, i, 2) = 2 * std::sin(a);
    }
    double dev[2] = {-1, -1};
    const double rms = kx_IrregularBSFit(P.get(), 4, 12, &C, dev);
    ASSERT_GE(rms, 0.0);
    EXPECT_EQ(kx::A2(C.get(), 1, 1), 2.0);
    EXPECT_EQ(kx::A2(C.get(), 12, 1), kx::A2(P.get(), 200, 1));
    EXPECT_LT(rms, 2e-4);
    EXPECT_GE(dev[0], rms);
    EXPECT_LT(dev[0], 5e-4);
    // Every data point within that distance of the curve, and the curve on the circle.
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    kx_InitNURBCurve(&c, 4, 12, 2);
    kx_CopyArray(&c.ctrlPts, C.get());
    double worst = 0;
    for (int i = 0; i <= 1000; ++i) {
        double p[3];
        nurbs_test::evalCurve(&c, i / 1000.0, p);
        worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - 2.0));
    }
    EXPECT_LT(worst, 5e-4);
    kx_DeallocateNURBCurve(&c);

    // Arguments out of range and a singular system: -1, nothing written.
    Arr wide, two, Cx;
    kx_Redim(&wide, 2, 0, 5, 1, 4);
    kx_ZeroArray(&wide);
    kx_Redim(&two, 2, 0, 1, 1, 3);
    kx::A2(&two, 0, 1) = 0;
    kx::A2(&two, 1, 1) = 0; // coincident points: no parameters to fit at
    kx::A2(&two, 0, 2) = kx::A2(&two, 1, 2) = kx::A2(&two, 0, 3) = kx::A2(&two, 1, 3) = 0;
    struct Case {
        const s_Array *pts;
        int k, n;
    };
    const Case cases[] = {
        {wide.get(), 4, 5}, {P.get(), 4, 1}, {P.get(), 6, 5}, {P.get(), 0, 5}, {two.get(), 4, 40}};
    for (const Case &cs : cases) {
        double d2[2] = {-1, -1};
        EXPECT_EQ(kx_IrregularBSFit(cs.pts, cs.k, cs.n, &Cx, d2), -1.0) << cs.k << " " << cs.n;
        EXPECT_EQ(Cx.get()->nDim, 0);
        EXPECT_EQ(d2[0], -1.0);
    }
    // Order 2: no projection, RMS and deviation 0.
    EXPECT_EQ(kx_IrregularBSFit(P.get(), 2, 8, &C, dev), 0.0);
    EXPECT_EQ(dev[0], 0.0);
}

// Points that coincide up to their rounding have no parameters to fit at,
// like points that coincide exactly: off the origin, in metres and in
// millimetres, with one coordinate or all of them one ulp off.
TEST(NurbsFit, IrregularFitOfCoincidentPointsAndTheirTwins) {
    const double at[3] = {60.0, 5.0, 3.0};
    // moved: -1 none, 0 or 1 one coordinate of the middle point, 3 all of them
    for (const double scale : {1.0, 1000.0})
        for (const int moved : {-1, 0, 1, 3}) {
            Arr pts, C;
            kx_Redim(&pts, 2, 0, 4, 1, 3);
            for (int i = 0; i <= 4; ++i)
                for (int c = 1; c <= 3; ++c) {
                    double v = scale * at[c - 1];
                    if (i == 2 && (moved == c - 1 || moved == 3)) v = std::nextafter(v, 1e9);
                    kx::A2(&pts, i, c) = v;
                }
            double dev[2] = {-1, -1};
            EXPECT_EQ(kx_IrregularBSFit(pts.get(), 4, 4, &C, dev), -1.0) << "scale " << scale << " moved " << moved;
            EXPECT_EQ(C.get()->nDim, 0);
        }
}

// A grid [lo..N][lo..N][1..6] of points and unit normals of a shape.
template <class F> void sampleGrid(s_Array *G, int N, int e, F f) {
    kx_Redim(G, 3, -e, N + e, -e, N + e, 1, 6);
    for (int i = -e; i <= N + e; ++i)
        for (int j = -e; j <= N + e; ++j) {
            double p[6];
            f(double(i) / N, double(j) / N, p);
            for (int c = 0; c < 6; ++c)
                kx::A3(G, i, j, c + 1) = p[c];
        }
}

// Cylinder of radius 2 about z: u runs along the axis, v around 90 degrees.
void cylinder(double u, double v, double *p) {
    const double a = v * M_PI / 2;
    p[0] = 2 * std::cos(a);
    p[1] = 2 * std::sin(a);
    p[2] = 3 * u;
    p[3] = std::cos(a);
    p[4] = std::sin(a);
    p[5] = 0;
}

// Sphere patch of radius 5.
void sphere(double u, double v, double *p) {
    const double th = 0.3 + 0.8 * u, ph = -0.5 + 1.1 * v;
    const double n[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    for (int c = 0; c < 3; ++c) {
        p[c] = 5 * n[c];
        p[c + 3] = n[c];
    }
}

// Largest distance of the surface from the shape's radius over a dense grid.
double radialSurfError(const NURBSurface *s, double R, bool cyl) {
    double worst = 0;
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            double p[3];
            nurbs_test::evalSurf(s, i / 100.0, j / 100.0, p);
            const double r =
                cyl ? std::hypot(p[0], p[1]) : std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            worst = std::max(worst, std::fabs(r - R));
        }
    return worst;
}

// A coarse fit of a wavy polygon, far enough from the data that the
// curvature term of the projection matters, against the reference script
// irregular_fit_ref.py (numpy least squares, scipy's minimiser for the
// distances), in the plane and in space.
TEST(NurbsFit, IrregularFitMatchesNumpyAndScipy) {
    KX_REQUIRE_PYTHON("numpy scipy");
    struct Case {
        int k, n, d;
        std::vector<double> pts;
    };
    const Case cases[] = {
        {4, 6, 2, {0, 0, 0.5, 0.8, 1.2, 0.9, 1.5, 0.2, 2, -0.7, 2.2, -0.9, 3, -0.1, 3.1, 0.3}},
        {3, 5, 3, {0, 0, 0, 1, 0.2, 0.5, 1.8, 1.1, 0.4, 2.1, 2.3, -0.2, 3, 2.2, -0.6, 3.9, 1.4, 0.1}},
    };
    for (const Case &cs : cases) {
        const int N = int(cs.pts.size()) / cs.d - 1;
        Arr P, C;
        kx_Redim(&P, 2, 0, N, 1, cs.d);
        std::string input =
            std::to_string(cs.k) + " " + std::to_string(cs.n) + " " + std::to_string(cs.d) + "\\n";
        for (int i = 0; i <= N; ++i) {
            for (int c = 1; c <= cs.d; ++c) {
                kx::A2(&P, i, c) = cs.pts[size_t(i * cs.d + c - 1)];
                input += refnum::pyList({kx::A2(&P, i, c)}).substr(1);
                input.back() = ' ';
            }
            input += "\\n";
        }
        const std::string script = "import io, sys\nsys.stdin = io.StringIO('" + input +
                                   "')\nsys.argv = ['ref']\n"
                                   "exec(open('" KX_SOURCE_DIR
                                   "/tests/KXKernel/nurbs/irregular_fit_ref.py').read())\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        ASSERT_EQ(ref.size(), size_t(cs.n * cs.d + 3)) << "python failed";
        double dev[2] = {-1, -1};
        const double rms = kx_IrregularBSFit(P.get(), cs.k, cs.n, &C, dev);
        for (int i = 1; i <= cs.n; ++i)
            for (int c = 1; c <= cs.d; ++c)
                EXPECT_NEAR(kx::A2(C.get(), i, c), ref[size_t((i - 1) * cs.d + c - 1)], 1e-9)
                    << i << " " << c;
        const double *r = &ref[size_t(cs.n * cs.d)];
        EXPECT_GT(r[0], 0.01); // a fit far enough from its data to show the projection's faults
        // The fit measures each distance at the parameter its third Newton
        // step starts from: within 1e-5 of the true foot's distance here,
        // where a wrong curvature term in the step is off by 2e-4.
        EXPECT_NEAR(rms, r[0], 1e-5 * r[0]);
        EXPECT_NEAR(dev[0], r[1], 1e-5 * r[1]);
        EXPECT_NEAR(dev[1], r[2], 1e-6);
    }
}

TEST(NurbsFit, GridFitOfACylinder) {
    Arr G, uk, vk, C;
    sampleGrid(&G, 30, 1, cylinder);
    const int mu = 4, mv = 9;
    kx_Redim(&uk, 1, 1, 4 + mu);
    kx_Redim(&vk, 1, 1, 4 + mv);
    kx_KNOTS(4, mu, &uk);
    kx_KNOTS(4, mv, &vk);
    kx_Redim(&C, 3, 1, mu, 1, mv, 1, 3);
    double rn, rt, dev[3];
    PPSpline ua, va;
    kx_InitializePPSpline(&ua);
    kx_InitializePPSpline(&va);
    ASSERT_EQ(kx_BSurfFit(G.get(), mu, 4, uk.get(), mv, 4, vk.get(), &C, &rn, &rt, dev, &ua, &va), 0);
    EXPECT_EQ(va.nPieces, mv - 3);
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 4, 4, mu, mv,
        [&](int i, int j) {
            return std::vector<double>{kx::A3(C.get(), i, j, 1), kx::A3(C.get(), i, j, 2),
                                       kx::A3(C.get(), i, j, 3)};
        },
        [](int, int) { return 1.0; });
    EXPECT_LT(radialSurfError(&s, 2.0, true), 2e-5);
    EXPECT_LT(rn, 1e-5);
    EXPECT_LT(rt, 1e-5);
    EXPECT_LE(rn, dev[0]);
    // Edge control points on the edge samples.
    EXPECT_EQ(kx::A3(C.get(), 1, 1, 1), kx::A3(G.get(), 0, 0, 1));
    EXPECT_EQ(kx::A3(C.get(), mu, mv, 3), kx::A3(G.get(), 30, 30, 3));
    kx_DeallocateNURBSurface(&s);
    kx_DeallocatePPSpline(&ua);
    kx_DeallocatePPSpline(&va);

    // Two by two control points: the bilinear patch of the corner samples.
    Arr k2, C2;
    fill1(&k2, {0, 0, 1, 1});
    kx_Redim(&C2, 3, 1, 2, 1, 2, 1, 3);
    ASSERT_EQ(kx_BSurfFit(G.get(), 2, 2, k2.get(), 2, 2, k2.get(), &C2, &rn, &rt, dev, nullptr, nullptr), 0);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(kx::A3(C2.get(), 2, 1, c), kx::A3(G.get(), 30, 0, c));
}

// A system the samples cannot decide is refused before any control point is
// written; the deviation names the first of equal largest deviations; and the
// density accumulators leave the grid fit as it is.
TEST(NurbsFit, SingularSystemsTiesAndAccumulators) {
    // Four control points of order 4 from three samples: singular.
    Arr P, kn, C;
    sampleRow(&P, 2, 0, 1, [](double t) { return std::vector<double>{t * t}; });
    fill1(&kn, {0, 0, 0, 0, 1, 1, 1, 1});
    kx_Redim(&C, 2, 1, 4, 1, 1);
    for (int r = 1; r <= 4; ++r)
        kx::A2(C.get(), r, 1) = 7.0;
    double rms = -1, dev[2] = {-1, -1};
    EXPECT_EQ(kx_BCurveFit(P.get(), 4, 4, kn.get(), &C, &rms, dev), 0);
    EXPECT_EQ(dev[0], 0.0);
    EXPECT_EQ(dev[1], 0.0);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(kx::A2(C.get(), r, 1), 7.0);
    // A chord through samples symmetric about the middle: samples 1 and 3 lie
    // equally far from it; the first is named.
    Arr Q, k2, C2;
    sampleRow(&Q, 4, 0, 1, [](double t) { return std::vector<double>{t == 0.25 || t == 0.75 ? 1.0 : 0.0}; });
    fill1(&k2, {0, 0, 1, 1});
    kx_Redim(&C2, 2, 1, 2, 1, 1);
    ASSERT_EQ(kx_BCurveFit(Q.get(), 2, 2, k2.get(), &C2, &rms, dev), 1);
    EXPECT_EQ(dev[0], 1.0);
    EXPECT_EQ(dev[1], 0.25);
    EXPECT_NEAR(rms, std::sqrt(2.0 / 5.0), 1e-15);
    // The same grid fit with and without the accumulators.
    Arr G, uk, vk, A1, A2;
    sampleGrid(&G, 12, 0, cylinder);
    kx_Redim(&uk, 1, 1, 8);
    kx_Redim(&vk, 1, 1, 9);
    kx_KNOTS(4, 4, &uk);
    kx_KNOTS(4, 5, &vk);
    kx_Redim(&A1, 3, 1, 4, 1, 5, 1, 3);
    kx_Redim(&A2, 3, 1, 4, 1, 5, 1, 3);
    double rn1, rt1, rn2, rt2, d1[3], d2[3];
    PPSpline ua, va;
    kx_InitializePPSpline(&ua);
    kx_InitializePPSpline(&va);
    ASSERT_EQ(kx_BSurfFit(G.get(), 4, 4, uk.get(), 5, 4, vk.get(), &A1, &rn1, &rt1, d1, &ua, &va), 0);
    ASSERT_EQ(kx_BSurfFit(G.get(), 4, 4, uk.get(), 5, 4, vk.get(), &A2, &rn2, &rt2, d2, nullptr, nullptr), 0);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j)
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(kx::A3(A1.get(), i, j, c), kx::A3(A2.get(), i, j, c));
    EXPECT_EQ(rn1, rn2);
    EXPECT_EQ(rt1, rt2);
    kx_DeallocatePPSpline(&ua);
    kx_DeallocatePPSpline(&va);
}

TEST(NurbsFit, SurfaceSearchFitsASpherePatch) {
    Arr G;
    sampleGrid(&G, 40, 0, sphere);
    const int order[2] = {4, 4}, count[2] = {4, 4}, limit[2] = {30, 30}, zero[2] = {0, 0};
    const double tol = 1e-5;
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    double rn, rt, dev[3];
    ASSERT_EQ(kx_SeekNUBSurfFit(G.get(), tol, order, count, limit, zero, zero, nullptr, &s, &rn, &rt, dev),
              0);
    EXPECT_LE(std::hypot(rn, rt), tol);
    EXPECT_LT(radialSurfError(&s, 5.0, false), 5 * tol);
    EXPECT_EQ(kx::A3(&s.ctrlNet, 1, 1, 1), kx::A3(G.get(), 0, 0, 1));
    EXPECT_EQ(kx::A3(&s.ctrlNet, s.nvu, s.nvv, 2), kx::A3(G.get(), 40, 40, 2));
    kx_DeallocateNURBSurface(&s);

    // One fixed count per direction out of reach of the tolerance: 246, filled.
    kx_InitializeNURBSurface(&s);
    ASSERT_EQ(kx_SeekNUBSurfFit(G.get(), 1e-9, order, count, count, zero, zero, nullptr, &s, &rn, &rt, dev),
              KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
    EXPECT_EQ(s.nvu, 4);
    EXPECT_LT(radialSurfError(&s, 5.0, false), 0.05);
    kx_DeallocateNURBSurface(&s);

    // Given knot vectors of the wrong length; too few samples for the order.
    Arr k7, k9, tiny;
    fill1(&k7, std::vector<double>(7, 0.0));
    fill1(&k9, std::vector<double>(9, 0.0));
    const s_Array *shortK[2] = {k7.get(), nullptr}, *longK[2] = {nullptr, k9.get()};
    kx_InitializeNURBSurface(&s);
    EXPECT_EQ(kx_SeekNUBSurfFit(G.get(), tol, order, count, count, zero, zero, shortK, &s, &rn, &rt, dev),
              KX_ERR_NURB_TOO_FEW_KNOTS);
    EXPECT_EQ(kx_SeekNUBSurfFit(G.get(), tol, order, count, count, zero, zero, longK, &s, &rn, &rt, dev),
              KX_ERR_NURB_TOO_MANY_KNOTS);
    sampleGrid(&tiny, 2, 0, sphere); // 3 x 3 samples
    EXPECT_EQ(kx_SeekNUBSurfFit(tiny.get(), tol, order, count, count, zero, zero, nullptr, &s, &rn, &rt, dev),
              KX_ERR_BFITSURF_TOO_LITTLE_DATA_V);
    EXPECT_EQ(s.nvu, 0);
    // Take-last: every count of the range is fitted and the last is kept,
    // though the first already met the tolerance; without it the first
    // count that meets the tolerance ends the search.
    const int upTo[2] = {7, 6}, both[2] = {1, 1};
    kx_InitializeNURBSurface(&s);
    EXPECT_EQ(kx_SeekNUBSurfFit(G.get(), 10.0, order, count, upTo, both, zero, nullptr, &s, &rn, &rt, dev),
              0);
    EXPECT_EQ(s.nvu, 7);
    EXPECT_EQ(s.nvv, 6);
    kx_DeallocateNURBSurface(&s);
    kx_InitializeNURBSurface(&s);
    EXPECT_EQ(kx_SeekNUBSurfFit(G.get(), 10.0, order, count, upTo, zero, zero, nullptr, &s, &rn, &rt, dev),
              0);
    EXPECT_EQ(s.nvu, 4);
    EXPECT_EQ(s.nvv, 4);
    kx_DeallocateNURBSurface(&s);
    // Order search on 3 x 3 samples stops at order 2.
    const int search[2] = {-4, -4}, two[2] = {2, 2}, lim[2] = {3, 3};
    EXPECT_EQ(kx_SeekNUBSurfFit(tiny.get(), 10.0, search, two, lim, zero, zero, nullptr, &s, &rn, &rt, dev),
              0);
    EXPECT_EQ(s.uOrder, 2);
    kx_DeallocateNURBSurface(&s);
}

// The grid fit of the sphere patch in millimetres, away from the origin, is
// the fit in metres scaled: the same orders, counts and knots (placed by
// the knot density after the first count), the net and the deviations
// times 1000 at the same (u, v).
TEST(NurbsFit, SurfaceSearchInMillimetresIsTheSearchInMetresScaled) {
    const int order[2] = {-4, 4}, count[2] = {2, 4}, limit[2] = {30, 30}, zero[2] = {0, 0};
    NURBSurface s[2];
    double rn[2], rt[2], dev[2][3];
    int code[2];
    for (int u = 0; u < 2; ++u) {
        const double S = u ? 1000.0 : 1.0;
        Arr G;
        sampleGrid(&G, 24, 1, [&](double a, double b, double *p) {
            sphere(a, b, p);
            const double off[3] = {60.0, 5.0, -3.0};
            for (int c = 0; c < 3; ++c)
                p[c] = S * (off[c] + p[c]);
        });
        kx_InitializeNURBSurface(&s[u]);
        code[u] = kx_SeekNUBSurfFit(G.get(), 2e-5 * S, order, count, limit, zero, zero, nullptr, &s[u], &rn[u],
                                    &rt[u], dev[u]);
    }
    ASSERT_EQ(code[0], 0);
    ASSERT_EQ(code[1], code[0]);
    ASSERT_EQ(s[1].uOrder, s[0].uOrder);
    ASSERT_EQ(s[1].nvu, s[0].nvu);
    ASSERT_EQ(s[1].nvv, s[0].nvv);
    EXPECT_GT(s[0].nvu, 4); // the density placed some knots
    for (int i = 1; i <= s[0].uOrder + s[0].nvu; ++i)
        EXPECT_NEAR(kx::A1(&s[1].uKnots, i), kx::A1(&s[0].uKnots, i), 1e-9) << "u knot " << i;
    for (int i = 1; i <= s[0].vOrder + s[0].nvv; ++i)
        EXPECT_NEAR(kx::A1(&s[1].vKnots, i), kx::A1(&s[0].vKnots, i), 1e-9) << "v knot " << i;
    for (int i = 1; i <= s[0].nvu; ++i)
        for (int j = 1; j <= s[0].nvv; ++j)
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(kx::A3(&s[1].ctrlNet, i, j, c), 1000.0 * kx::A3(&s[0].ctrlNet, i, j, c), 1e-6);
    EXPECT_NEAR(rn[1], 1000.0 * rn[0], 1e-6 * rn[1]);
    EXPECT_NEAR(rt[1], 1000.0 * rt[0], 1e-6 * rt[1] + 1e-9);
    EXPECT_NEAR(dev[1][0], 1000.0 * dev[0][0], 1e-6 * dev[1][0]);
    EXPECT_EQ(dev[1][1], dev[0][1]);
    EXPECT_EQ(dev[1][2], dev[0][2]);
    for (NURBSurface &f : s)
        kx_DeallocateNURBSurface(&f);
}

// The deviations a count search reports are those of the surface it returns.
// On a roof with a crease, out of reach of the tolerance, the knots placed by
// the density make some later count worse than an earlier one: the search
// keeps the better surface, and its normal and tangential RMS, its largest
// normal distance and that sample's (u, v), measured here on the returned
// net at every sample, are what the outputs hold (not the last trial's).
TEST(NurbsFit, SurfaceSearchReportsTheDeviationOfTheSurfaceItReturns) {
    auto roof = [](double u, double v, double *p) {
        p[0] = 4 * u;
        p[1] = 3 * v;
        p[2] = (u < 0.4 ? u / 0.4 : (1 - u) / 0.6) + 0.2 * std::sin(2 * v) + (v > 0.7 ? 0.3 * (v - 0.7) : 0);
        p[3] = 0;
        p[4] = 0;
        p[5] = 1;
    };
    Arr G;
    sampleGrid(&G, 30, 0, roof);
    int kept = 0;
    for (int lim : {6, 7, 11, 14}) {
        const int order[2] = {4, 4}, count[2] = {4, 4}, limit[2] = {lim, lim}, zero[2] = {0, 0};
        NURBSurface s;
        kx_InitializeNURBSurface(&s);
        double rn, rt, dev[3];
        ASSERT_EQ(kx_SeekNUBSurfFit(G.get(), 1e-9, order, count, limit, zero, zero, nullptr, &s, &rn, &rt, dev),
                  KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
        kept += s.nvu < lim;
        double sn = 0, st = 0, big = -1, bu = 0, bv = 0;
        for (int i = 0; i <= 30; ++i)
            for (int j = 0; j <= 30; ++j) {
                double p[3], en = 0, e2 = 0;
                nurbs_test::evalSurf(&s, i / 30.0, j / 30.0, p);
                for (int c = 0; c < 3; ++c) {
                    const double e = p[c] - kx::A3(G.get(), i, j, c + 1);
                    en += e * kx::A3(G.get(), i, j, c + 4);
                    e2 += e * e;
                }
                sn += en * en;
                st += e2 - en * en;
                if (std::fabs(en) > big + 1e-12) {
                    big = std::fabs(en);
                    bu = i / 30.0;
                    bv = j / 30.0;
                }
            }
        EXPECT_NEAR(rn, std::sqrt(sn / 961), 1e-9) << lim;
        EXPECT_NEAR(rt, std::sqrt(std::max(st, 0.0) / 961), 1e-9) << lim;
        EXPECT_NEAR(dev[0], big, 1e-9) << lim;
        EXPECT_NEAR(dev[1], bu, 1e-12) << lim;
        EXPECT_NEAR(dev[2], bv, 1e-12) << lim;
        kx_DeallocateNURBSurface(&s);
    }
    EXPECT_GT(kept, 0); // the fixture does keep an earlier count
}

// The net itself, not only its distance from the samples: every u row of a
// wavy grid is fitted along v with its end control points on the end
// samples and the interior ones by least squares, then every column of
// those along u; numpy's lstsq on scipy's basis with the same non-uniform
// knots is the reference, with and without extra samples beyond the ends.
TEST(NurbsFit, SurfaceNetIsTheSeparableEndFixedLeastSquares) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> uk = {0, 0, 0, 0, 0.2, 0.55, 1, 1, 1, 1}, vk = {0, 0, 0, 0.3, 0.7, 1, 1, 1};
    const int Nu = 12, Nv = 10, mu = 6, mv = 5;
    auto f = [](double u, double v) { return std::sin(3 * u) * std::cos(2 * v) + 0.3 * u * v * v * v; };
    for (int e : {0, 1}) {
        SCOPED_TRACE(e);
        Arr G, ku, kv;
        kx_Redim(&G, 3, -e, Nu + e, -e, Nv + e, 1, 6);
        std::vector<double> zs;
        for (int i = -e; i <= Nu + e; ++i)
            for (int j = -e; j <= Nv + e; ++j) {
                const double u = double(i) / Nu, v = double(j) / Nv;
                const double p[6] = {u, 2 * v, f(u, v), 0, 0, 1};
                for (int c = 1; c <= 6; ++c)
                    kx::A3(G.get(), i, j, c) = p[c - 1];
                zs.push_back(f(u, v));
            }
        fill1(&ku, uk);
        fill1(&kv, vk);
        const s_Array *given[2] = {ku.get(), kv.get()};
        const int order[2] = {4, 3}, count[2] = {mu, mv}, zero[2] = {0, 0};
        NURBSurface s;
        kx_InitializeNURBSurface(&s);
        double rn, rt, dev[3];
        const int code = kx_SeekNUBSurfFit(G.get(), 1e-12, order, count, count, zero, zero, given, &s, &rn, &rt, dev);
        ASSERT_TRUE(code == 0 || code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) << code;
        ASSERT_EQ(s.nvu, mu);
        ASSERT_EQ(s.nvv, mv);
        const std::string script =
            "import numpy as np\nfrom scipy.interpolate import BSpline\ne=" + std::to_string(e) +
            "\nNu,Nv=" + std::to_string(Nu) + "," + std::to_string(Nv) + "\nuk=np.array(" + pyList(uk) +
            ")\nvk=np.array(" + pyList(vk) + ")\nZ=np.array(" + pyList(zs) +
            ").reshape(Nu+1+2*e,Nv+1+2*e)\n"
            "def fit(y,N,kn,k,m):\n"
            "    t=np.arange(-e,N+e+1)/N\n"
            "    A=np.array([BSpline(kn,np.eye(m)[i],k-1)(t) for i in range(m)]).T\n"
            "    i0=e; i1=N+e\n"
            "    keep=[i for i in range(len(t)) if i!=i0 and i!=i1]\n"
            "    r=y[keep]-A[keep,0]*y[i0]-A[keep,m-1]*y[i1]\n"
            "    x=np.linalg.lstsq(A[keep][:,1:m-1],r,rcond=None)[0]\n"
            "    return np.concatenate([[y[i0]],x,[y[i1]]])\n"
            "C=np.array([fit(Z[i],Nv,vk,3," + std::to_string(mv) + ") for i in range(Z.shape[0])])\n"
            "net=np.array([fit(C[:,b],Nu,uk,4," + std::to_string(mu) + ") for b in range(C.shape[1])]).T\n"
            "print(' '.join(repr(v) for v in net.flatten()))\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        ASSERT_EQ(ref.size(), size_t(mu * mv)) << "python failed";
        for (int a = 1; a <= mu; ++a)
            for (int b = 1; b <= mv; ++b)
                EXPECT_NEAR(kx::A3(&s.ctrlNet, a, b, 3), ref[size_t((a - 1) * mv + b - 1)], 1e-10) << a << " " << b;
        kx_DeallocateNURBSurface(&s);
    }
}

// A grid with extra samples beyond its ends: 11 samples a direction carry up
// to 10 control points, and the count search reaches them.
TEST(NurbsFit, SurfaceCountSearchCountsTheExtraSamples) {
    Arr G;
    sampleGrid(&G, 8, 1, [](double u, double v, double *p) {
        p[0] = u;
        p[1] = v;
        p[2] = 0.3 * std::sin(7 * u);
        p[3] = p[4] = 0;
        p[5] = 1;
    });
    const int order[2] = {4, 2}, one[2] = {1, 1}, zero[2] = {0, 0};
    double rn, rt, dev[3];
    auto fixedCount = [&](int n) {
        const int count[2] = {n, 2};
        NURBSurface s;
        kx_InitializeNURBSurface(&s);
        kx_SeekNUBSurfFit(G.get(), 1e-12, order, count, count, zero, one, nullptr, &s, &rn, &rt, dev);
        kx_DeallocateNURBSurface(&s);
        return std::hypot(rn, rt);
    };
    const double d8 = fixedCount(8), d9 = fixedCount(9), d10 = fixedCount(10);
    ASSERT_LT(d10, std::min(d8, d9));
    const double tol = (d10 + std::min(d8, d9)) / 2;
    const int count[2] = {4, 2}, limit[2] = {20, 2};
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    EXPECT_EQ(kx_SeekNUBSurfFit(G.get(), tol, order, count, limit, zero, one, nullptr, &s, &rn, &rt, dev), 0);
    EXPECT_EQ(s.nvu, 10);
    EXPECT_EQ(s.nvv, 2);
    EXPECT_LE(std::hypot(rn, rt), tol);
    kx_DeallocateNURBSurface(&s);
    // The order search is capped by the same count: order -12 on 11 samples
    // tries orders up to 10.
    const int search[2] = {-12, 2}, many[2] = {10, 2};
    kx_InitializeNURBSurface(&s);
    kx_SeekNUBSurfFit(G.get(), 1e-12, search, many, many, zero, one, nullptr, &s, &rn, &rt, dev);
    EXPECT_EQ(s.uOrder, 10);
    kx_DeallocateNURBSurface(&s);
}

// A sample that is not a finite number (a failed evaluation upstream)
// makes no fit: the curve search answers "not enough data", the surface
// search "too little data", never a fit with a deviation of 0.
TEST(NurbsFit, SamplesThatAreNotNumbersMakeNoFit) {
    for (double bad : {std::nan(""), HUGE_VAL}) {
        Arr P;
        sampleRow(&P, 20, 0, 3, [](double t) { return std::vector<double>{t, std::sin(3 * t), 0.0}; });
        kx::A2(P.get(), 7, 2) = bad;
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        double rms = -1, dev[2];
        EXPECT_EQ(kx_SeekNUBCurveFit(P.get(), 0, 1e-3, 4, 4, 15, 0, 0, nullptr, &c, &rms, dev),
                  KX_ERR_BFITCURVE_TOO_LITTLE_DATA)
            << bad;
        EXPECT_EQ(c.nv, 0) << bad;
        kx_DeallocateNURBCurve(&c);

        Arr G;
        sampleGrid(&G, 10, 1, cylinder);
        kx::A3(G.get(), 4, 5, 3) = bad;
        const int order[2] = {4, 4}, count[2] = {4, 4}, limit[2] = {8, 8}, zero[2] = {0, 0};
        NURBSurface s;
        kx_InitializeNURBSurface(&s);
        double rn = -1, rt = -1, big[3];
        EXPECT_EQ(
            kx_SeekNUBSurfFit(G.get(), 1e-3, order, count, limit, zero, zero, nullptr, &s, &rn, &rt, big),
            KX_ERR_BFITSURF_TOO_LITTLE_DATA_V)
            << bad;
        EXPECT_EQ(s.nvu, 0) << bad;
        kx_DeallocateNURBSurface(&s);
    }
}

TEST(NurbsFit, KnotFixing) {
    struct Case {
        int k;
        std::vector<double> in, out;
        int places, changed;
        double change;
    };
    const Case cases[] = {
        {2, {0, 0.5, 0.5, 0.5, 1}, {0, 0.499, 0.5, 0.5, 1}, 3, 1, 0.001}, // only the first 0.5 moves
        {4, {0, 0.5, 0.5, 1}, {0, 0.5, 0.5, 1}, 3, 0, 0.0},             // a double knot is allowed at order 4
        {3, {0, 0.25, 0.5, 1}, {0, 0.25, 0.5, 1}, 3, 0, 0.0},           // already clean
        {2, {0, 0.1234567, 0.9, 1}, {0, 0.123457, 0.9, 1}, 8, 1, 3e-7}, // rounded to six decimals
    };
    for (const Case &cs : cases) {
        std::vector<double> v = cs.in;
        const int n = int(v.size());
        double change = -1;
        // A knot list of n reals for order k covers knots k..n + k - 1.
        EXPECT_EQ(kx_FixKnotValues(cs.k, n + cs.k - 2, cs.places, v.data(), &change), cs.changed);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(v[size_t(i)], cs.out[size_t(i)], 1e-15) << i;
        EXPECT_NEAR(change, cs.change, 1e-12);
    }
}

TEST(NurbsFit, EquidistributedParamsFollowTheDensity) {
    // Density 1 on [0, 0.5] and 3 on [0.5, 1]: integral 2, so a quarter of
    // the parameters fall in the first half.
    PPSpline g;
    kx_InitializePPSpline(&g);
    kx_InitPPSpline(&g, 2, 2, 0);
    kx::A1(&g.breaks, 0) = 0;
    kx::A1(&g.breaks, 1) = 0.5;
    kx::A1(&g.breaks, 2) = 1;
    kx::A2(&g.coefs, 1, 1) = 0;
    kx::A2(&g.coefs, 2, 1) = 1;
    kx::A2(&g.coefs, 1, 2) = 0.5;
    kx::A2(&g.coefs, 2, 2) = 3;
    Arr t;
    kx_EquidistributeParams(&g, 4, &t);
    const double want[5] = {0, 0.5, 0.5 + 0.5 / 3, 0.5 + 1.0 / 3, 1};
    for (int j = 0; j <= 4; ++j)
        EXPECT_NEAR(kx::A1(t.get(), j), want[j], 1e-15) << j;
    kx_DeallocatePPSpline(&g);
}

TEST(NurbsFit, SvdFitWithTunedParameters) {
    // Four collinear, evenly spaced points: no segment cut, a straight fit.
    Arr P, C;
    kx_Redim(&P, 2, 0, 3, 1, 3);
    for (int i = 0; i <= 3; ++i) {
        kx::A2(&P, i, 1) = i;
        kx::A2(&P, i, 2) = 2 * i;
        kx::A2(&P, i, 3) = -i;
    }
    kx_Redim(&C, 2, 1, 4, 1, 3);
    EXPECT_NEAR(kx_BCurveFitSVD(P.get(), 3, 4, 0, 3, 1e-3, &C), 0.0, 1e-12);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(kx::A2(C.get(), i, 2), 2 * kx::A2(C.get(), i, 1), 1e-12);
        EXPECT_NEAR(kx::A2(C.get(), i, 3), -kx::A2(C.get(), i, 1), 1e-12);
    }

    // An unevenly sampled arc: the tuned map lowers the deviation; the
    // reversed result is the same rows last to first.
    Arr A, C1, C2, C3;
    kx_Redim(&A, 2, 0, 40, 1, 3);
    for (int i = 0; i <= 40; ++i) {
        const double a = 2.5 * std::pow(i / 40.0, 2.0);
        kx::A2(&A, i, 1) = 3 * std::cos(a);
        kx::A2(&A, i, 2) = 3 * std::sin(a);
        kx::A2(&A, i, 3) = 0.5 * a;
    }
    kx_Redim(&C1, 2, 1, 5, 1, 3);
    kx_Redim(&C2, 2, 1, 5, 1, 3);
    kx_Redim(&C3, 2, 1, 5, 1, 3);
    const double plain = kx_BCurveFitSVD(A.get(), 3, 5, 0, 0, 0.0, &C1);
    const double tuned = kx_BCurveFitSVD(A.get(), 3, 5, 0, 3, 0.0, &C2);
    EXPECT_GT(plain, 0.0);
    EXPECT_LE(tuned, plain);
    EXPECT_EQ(kx::A2(C2.get(), 1, 1), 3.0);
    EXPECT_EQ(kx::A2(C2.get(), 5, 3), kx::A2(A.get(), 40, 3));
    EXPECT_EQ(kx_BCurveFitSVD(A.get(), 3, 5, 1, 3, 0.0, &C3), tuned);
    for (int i = 1; i <= 5; ++i)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(kx::A2(C3.get(), i, c), kx::A2(C2.get(), 6 - i, c));

    // Coincident points: every control point on them, value 0. Too many
    // control points: no fit, -1, C unwritten.
    Arr Z, Cz;
    kx_Redim(&Z, 2, 0, 2, 1, 3);
    for (int i = 0; i <= 2; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&Z, i, c) = c;
    kx_Redim(&Cz, 2, 1, 4, 1, 3);
    EXPECT_EQ(kx_BCurveFitSVD(Z.get(), 3, 4, 0, 3, 1e-3, &Cz), 0.0);
    EXPECT_EQ(kx::A2(Cz.get(), 3, 2), 2.0);
    kx_ZeroArray(&Cz);
    EXPECT_EQ(kx_BCurveFitSVD(P.get(), 2, 6, 0, 3, 1e-3, &Cz), -1.0);
    EXPECT_EQ(kx::A2(Cz.get(), 1, 1), 0.0);
}

// The first fit of the SVD fitter (no search) against the same steps in
// numpy and scipy: long chords cut in proportion to the mean, chord-length
// targets reached through the quadratic map of the Greville coefficients by
// secant steps, and the end-fixed least squares with the small singular
// values dropped. The points are uneven so that some chords are cut.
TEST(NurbsFit, SvdFirstFitMatchesNumpyReference) {
    ASSERT_TRUE(refnum::havePython("numpy scipy")) << "/usr/bin/python3 with numpy and scipy is required";
    std::vector<double> xyz;
    for (int i = 0; i <= 11; ++i) {
        // A helix sampled unevenly, with one chord far longer than the mean.
        const double a = i < 6 ? 0.15 * i : 0.75 + 1.1 + 0.2 * (i - 6);
        xyz.insert(xyz.end(), {2 * std::cos(a), 2 * std::sin(a), 0.4 * a + 0.05 * i * i / 10.0});
    }
    const int N = int(xyz.size() / 3) - 1;
    Arr P;
    kx_Redim(&P, 2, 0, N, 1, 3);
    for (int i = 0; i <= N; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&P, i, c) = xyz[size_t(3 * i + c - 1)];
    struct Case {
        int p, n;
    } cases[] = {{3, 6}, {2, 5}, {3, 9}};
    for (const Case &cs : cases) {
        Arr C, Cbig;
        kx_Redim(&C, 2, 1, cs.n, 1, 3);
        kx_Redim(&Cbig, 2, 1, cs.n, 1, 3);
        const double rms = kx_BCurveFitSVD(P.get(), cs.p, cs.n, 0, 0, 0.0, &C);
        // A tolerance above the first fit's value runs no search either.
        EXPECT_EQ(kx_BCurveFitSVD(P.get(), cs.p, cs.n, 0, 5, 1e9, &Cbig), rms);
        const std::string script =
            "import numpy as np\nfrom scipy.interpolate import BSpline\n"
            "P=np.array(" +
            pyList(xyz) + ").reshape(-1,3)\np=" + std::to_string(cs.p) + "\nn=" + std::to_string(cs.n) +
            "\nN=len(P)-1\nd=np.linalg.norm(np.diff(P,axis=0),axis=1)\nmean=d.sum()/N\nQ=[P[0]]\n"
            "for i in range(1,N+1):\n"
            "    c=int(1.3*d[i-1]/mean) if mean>0 else 1\n"
            "    c=max(c,1)\n"
            "    for m in range(1,c): Q.append(P[i-1]+m*(P[i]-P[i-1])/c)\n"
            "    Q.append(P[i])\n"
            "Q=np.array(Q); M=len(Q)-1\n"
            "s=np.concatenate([[0.0],np.cumsum(np.linalg.norm(np.diff(Q,axis=0),axis=1))]); s/=s[-1]\n"
            "def KN(k,n): return np.concatenate([np.zeros(k),np.arange(1,n-k+1)/(n-k+1),np.ones(k)])\n"
            "q=p-1\ntq=KN(q+1,n)\nx=np.array([tq[i+1:i+q+1].sum()/q for i in range(n)])\n"
            "S=BSpline(KN(3,n),x,2)\n"
            "tp,Sp,sl=0.0,0.0,1.0\npar=[0.0]\n"
            "for j in range(1,M):\n"
            "    t=tp\n"
            "    for it in range(5):\n"
            "        if abs(sl)>1e-12: t=tp+(s[j]-Sp)/sl\n"
            "        t=min(max(t,0.0),1.0)\n"
            "        if abs(t-tp)<1e-7: break\n"
            "        St=float(S(t)); sl=(St-Sp)/(t-tp); tp,Sp=t,St\n"
            "    par.append(t)\n"
            "par.append(1.0)\npar=np.array(par)\n"
            "kn=KN(p+1,n)\nB=np.array([BSpline(kn,np.eye(n)[i],p)(par) for i in range(n)]).T\n"
            "A=B[1:M,1:n-1]\nR=Q[1:M]-np.outer(B[1:M,0],Q[0])-np.outer(B[1:M,n-1],Q[M])\n"
            "C=np.linalg.lstsq(A,R,rcond=1e-5)[0]\n"
            "print(M, np.sqrt(((A@C-R)**2).sum()/(M-1)))\n"
            "print(' '.join(repr(v) for v in C.ravel()))\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        ASSERT_EQ(ref.size(), size_t(2 + 3 * (cs.n - 2))) << "python failed";
        EXPECT_GT(ref[0], N) << "no chord was cut";
        EXPECT_NEAR(rms, ref[1], 1e-9) << cs.p << " " << cs.n;
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(kx::A2(C.get(), 1, c), kx::A2(P.get(), 0, c));
            EXPECT_EQ(kx::A2(C.get(), cs.n, c), kx::A2(P.get(), N, c));
            for (int i = 2; i < cs.n; ++i) {
                EXPECT_NEAR(kx::A2(C.get(), i, c), ref[size_t(2 + 3 * (i - 2) + c - 1)], 1e-9)
                    << cs.p << " " << cs.n << " row " << i;
                EXPECT_EQ(kx::A2(Cbig.get(), i, c), kx::A2(C.get(), i, c));
            }
        }
    }
}

// The tuning search of the SVD fitter against the minimum of the same
// deviation over the map's free coefficients found by scipy (Nelder-Mead
// from the same start): with every direction of the direction set taking
// part, its three rounds close the gap from the plain fit to that minimum
// all but entirely for 2 free coefficients, and by the share given for more
// (a search that never moved along the first direction stops at 24 % of the
// gap for 4 control points and 74 % for 6).
TEST(NurbsFit, SvdTuningComesNearTheMinimumOverTheMap) {
    ASSERT_TRUE(refnum::havePython("numpy scipy")) << "/usr/bin/python3 with numpy and scipy is required";
    std::vector<double> xyz;
    for (int i = 0; i <= 40; ++i) {
        // An arc sampled densely at one end and sparsely at the other.
        const double a = 2.5 * std::pow(i / 40.0, 2.0);
        xyz.insert(xyz.end(), {3 * std::cos(a), 3 * std::sin(a), 0.5 * a});
    }
    const int N = int(xyz.size() / 3) - 1;
    Arr P;
    kx_Redim(&P, 2, 0, N, 1, 3);
    for (int i = 0; i <= N; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&P, i, c) = xyz[size_t(3 * i + c - 1)];
    const struct {
        int n;
        double share; // of the gap from the plain fit to scipy's minimum left
    } cases[] = {{4, 0.02}, {5, 0.1}, {6, 0.6}};
    for (const auto &cs : cases) {
        const int n = cs.n;
        SCOPED_TRACE(n);
        Arr C;
        kx_Redim(&C, 2, 1, n, 1, 3);
        const double plain = kx_BCurveFitSVD(P.get(), 3, n, 0, 0, 0.0, &C);
        const double tuned = kx_BCurveFitSVD(P.get(), 3, n, 0, 3, 0.0, &C);
        const std::string script =
            "import numpy as np\nfrom scipy.interpolate import BSpline\nfrom scipy.optimize import minimize\n"
            "P=np.array(" +
            pyList(xyz) + ").reshape(-1,3)\np=3\nn=" + std::to_string(n) +
            "\nN=len(P)-1\nd=np.linalg.norm(np.diff(P,axis=0),axis=1)\nmean=d.sum()/N\nQ=[P[0]]\n"
            "for i in range(1,N+1):\n"
            "    c=int(1.3*d[i-1]/mean) if mean>0 else 1\n"
            "    c=max(c,1)\n"
            "    for m in range(1,c): Q.append(P[i-1]+m*(P[i]-P[i-1])/c)\n"
            "    Q.append(P[i])\n"
            "Q=np.array(Q); M=len(Q)-1\n"
            "s=np.concatenate([[0.0],np.cumsum(np.linalg.norm(np.diff(Q,axis=0),axis=1))]); s/=s[-1]\n"
            "def KN(k,n): return np.concatenate([np.zeros(k),np.arange(1,n-k+1)/(n-k+1),np.ones(k)])\n"
            "kn=KN(p+1,n)\n"
            "def rms(x):\n"
            "    S=BSpline(KN(3,n),x,2)\n"
            "    tp,Sp,sl=0.0,0.0,1.0\n    par=[0.0]\n"
            "    for j in range(1,M):\n"
            "        t=tp\n"
            "        for it in range(5):\n"
            "            if abs(sl)>1e-12: t=tp+(s[j]-Sp)/sl\n"
            "            t=min(max(t,0.0),1.0)\n"
            "            if abs(t-tp)<1e-7: break\n"
            "            St=float(S(t)); sl=(St-Sp)/(t-tp); tp,Sp=t,St\n"
            "        par.append(t)\n"
            "    par.append(1.0)\n    par=np.array(par)\n"
            "    B=np.array([BSpline(kn,np.eye(n)[i],p)(par) for i in range(n)]).T\n"
            "    A=B[1:M,1:n-1]\n    R=Q[1:M]-np.outer(B[1:M,0],Q[0])-np.outer(B[1:M,n-1],Q[M])\n"
            "    C=np.linalg.lstsq(A,R,rcond=1e-5)[0]\n"
            "    return np.sqrt(((A@C-R)**2).sum()/(M-1))\n"
            "q=p-1\ntq=KN(q+1,n)\nx0=np.array([tq[i+1:i+q+1].sum()/q for i in range(n)])\n"
            "def f(z):\n"
            "    x=np.concatenate([[x0[0]],z,[x0[-1]]])\n"
            "    if np.any(np.diff(x)<=0): return 1e9\n"
            "    return rms(x)\n"
            "r=minimize(f,x0[1:-1],method='Nelder-Mead',options={'xatol':1e-7,'fatol':1e-12,'maxiter':4000})\n"
            "print(rms(x0), r.fun)\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        ASSERT_EQ(ref.size(), 2u) << "python failed";
        EXPECT_NEAR(plain, ref[0], 1e-9);
        EXPECT_LT(ref[1], plain);
        EXPECT_LE(tuned, ref[1] + cs.share * (plain - ref[1]));
    }
}

// Shapes the patchwise fit reaches through its evaluation callback.
struct Shape {
    int calls = 0;
    bool crease = false;
    void point(double u, double v, double *p) const {
        if (!crease) {
            double q[6];
            sphere(u, v, q);
            p[0] = q[0];
            p[1] = q[1];
            p[2] = q[2];
            return;
        }
        // A roof: a ridge along u = 0.4, smooth across v.
        p[0] = 4 * u;
        p[1] = 3 * v;
        p[2] = (u < 0.4 ? u / 0.4 : (1 - u) / 0.6) + 0.2 * std::sin(2 * v);
    }
};

int shapeGrid(void *user, const s_Array *u, const s_Array *v, s_Array *pts) {
    Shape *S = static_cast<Shape *>(user);
    ++S->calls;
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
            double p[3];
            S->point(kx::A1(u, i), kx::A1(v, j), p);
            for (int c = 0; c < 3; ++c)
                kx::A3(pts, i, j, c + 1) = p[c];
        }
    return 0;
}

int failingGrid(void *, const s_Array *, const s_Array *, s_Array *) { return 1; }

double surfError(const NURBSurface *s, const Shape &S) {
    double worst = 0;
    for (int i = 0; i <= 80; ++i)
        for (int j = 0; j <= 80; ++j) {
            double p[3], q[3];
            nurbs_test::evalSurf(s, i / 80.0, j / 80.0, p);
            S.point(i / 80.0, j / 80.0, q);
            worst = std::max(worst, std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                              (p[2] - q[2]) * (p[2] - q[2])));
        }
    return worst;
}

void freeResults(NURBSurface *r, int n) {
    for (int i = 0; i < n; ++i)
        kx_DeallocateNURBSurface(&r[i]);
    std::free(r);
}

TEST(NurbsFit, PatchwiseFitOfASmoothSurface) {
    Shape S;
    const int order[2] = {4, 4}, cap[2] = {40, 40};
    NURBSurface *res = nullptr;
    int n = 0, done = 0;
    double dev = -1, largest[3];
    const double tol = 1e-5;
    ASSERT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, nullptr, nullptr, 0, nullptr, nullptr, 0, tol, order,
                                       cap, 1, &res, &n, &done, &dev, largest),
              0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(done, 1);
    EXPECT_LT(dev, tol);
    EXPECT_LT(surfError(&res[0], S), 10 * tol);
    EXPECT_NEAR(largest[0], surfError(&res[0], S), 10 * tol);
    freeResults(res, n);

    // Caps at the starting counts: no refinement, and the missed tolerance is
    // reported (246) with the first fit, one Bezier patch, delivered.
    const int tight[2] = {4, 4};
    ASSERT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, nullptr, nullptr, 0, nullptr, nullptr, 0, 1e-9, order,
                                       tight, 1, &res, &n, &done, &dev, nullptr),
              KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(res[0].nvu, 4);
    EXPECT_EQ(res[0].nvv, 4);
    EXPECT_GT(dev, 1e-9);
    EXPECT_LT(surfError(&res[0], S), 0.05);
    freeResults(res, n);

    EXPECT_EQ(kx_SeekNUBSurfFitPatches(failingGrid, &S, nullptr, nullptr, 0, nullptr, nullptr, 0, tol, order,
                                       cap, 1, &res, &n, &done, &dev, nullptr),
              KX_ERR_SUPPORT_IN_ERROR);
    EXPECT_EQ(n, 0);
}

// A crease the fit is not told of, under a tolerance out of reach, refines
// until the caps; the refinements report their samples to the host's progress record, and a stop answers
// 611 with no results.
TEST(NurbsFit, LongPatchwiseFitReportsProgressAndStopsWhenAsked) {
    Shape S;
    S.crease = true;
    const int order[2] = {4, 4}, cap[2] = {40, 40};
    NURBSurface *res = nullptr;
    int n = 0, done = 0;
    double dev = -1;
    kxtest::ProgressStopper stopper;
    ASSERT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, nullptr, nullptr, 0, nullptr, nullptr, 0, 1e-13, order,
                                       cap, 1, &res, &n, &done, &dev, nullptr),
              KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
    EXPECT_EQ(n, 1);
    freeResults(res, n);
    const int reports = stopper.reports;
    EXPECT_GE(reports, 3);
    for (int stopAt : {1, reports}) {
        SCOPED_TRACE(stopAt);
        stopper.reset(stopAt);
        EXPECT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, nullptr, nullptr, 0, nullptr, nullptr, 0, 1e-13,
                                           order, cap, 1, &res, &n, &done, &dev, nullptr),
                  KX_ERR_EVALUATION_STOPPED);
        EXPECT_EQ(stopper.reports, stopAt);
        EXPECT_EQ(res, nullptr);
        EXPECT_EQ(n, 0);
    }
}

TEST(NurbsFit, PatchwiseFitKeepsACrease) {
    Shape S;
    S.crease = true;
    const double brk[1] = {0.4};
    const int brkOrder[1] = {1}; // the first derivative jumps
    const int order[2] = {4, 4}, cap[2] = {40, 40};
    NURBSurface *res = nullptr;
    int n = 0;
    double dev = -1;
    const double tol = 1e-5;
    ASSERT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, brk, brkOrder, 1, nullptr, nullptr, 0, tol, order, cap,
                                       1, &res, &n, nullptr, &dev, nullptr),
              0);
    ASSERT_EQ(n, 1);
    int atBreak = 0;
    for (int i = 1; i <= res[0].uOrder + res[0].nvu; ++i)
        atBreak += kx::A1(&res[0].uKnots, i) == 0.4;
    EXPECT_EQ(atBreak, 3); // a C0 join of cubics
    EXPECT_LT(surfError(&res[0], S), 10 * tol);
    freeResults(res, n);

    // Separate patches, each on [0, 1].
    ASSERT_EQ(kx_SeekNUBSurfFitPatches(shapeGrid, &S, brk, brkOrder, 1, nullptr, nullptr, 0, tol, order, cap,
                                       0, &res, &n, nullptr, &dev, nullptr),
              0);
    ASSERT_EQ(n, 2);
    for (int q = 0; q < 2; ++q) {
        EXPECT_EQ(kx::A1(&res[q].uKnots, 1), 0.0);
        EXPECT_EQ(kx::A1(&res[q].uKnots, res[q].uOrder + res[q].nvu), 1.0);
    }
    double p[3], r[3];
    nurbs_test::evalSurf(&res[1], 0.5, 0.5, p); // u = 0.4 + 0.5 * 0.6
    S.point(0.7, 0.5, r);
    EXPECT_NEAR(p[2], r[2], 1e-4);
    freeResults(res, n);
}

// A curve with a corner at t = 0.5: a quarter arc of radius 1, then a
// straight leg going off at a right angle to its end tangent.
struct Corner {
    bool smooth = false; // a straight line through the same break
    double scale = 1.0, off[2] = {0.0, 0.0}; // the same shape in other units and place
    void point(double t, double *p) const {
        if (smooth) {
            p[0] = 2 * t;
            p[1] = t;
        } else if (t <= 0.5) {
            const double a = t * M_PI; // 0 .. pi/2
            p[0] = std::cos(a);
            p[1] = std::sin(a);
        } else {
            p[0] = 2 * (t - 0.5);
            p[1] = 1.0;
        }
        for (int c = 0; c < 2; ++c)
            p[c] = off[c] + scale * p[c];
    }
};

int cornerPoints(void *user, const s_Array *t, s_Array *pts) {
    const Corner *C = static_cast<const Corner *>(user);
    for (int i = t->lower[0]; i <= t->upper[0]; ++i) {
        double p[2];
        C->point(kx::A1(t, i), p);
        kx::A2(pts, i, 1) = p[0];
        kx::A2(pts, i, 2) = p[1];
    }
    return 0;
}

TEST(NurbsFit, PieceFitKeepsACornerAndDropsASmoothJoin) {
    for (bool smooth : {false, true}) {
        Corner C;
        C.smooth = smooth;
        Arr T;
        sampleRow(&T, 40, 1, 2, [&](double t) {
            double p[2];
            C.point(t, p);
            return std::vector<double>{p[0], p[1]};
        });
        const double bp[1] = {0.5};
        const int bo[1] = {1};
        double bv[2];
        C.point(0.5, bv);
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        double rms, dev[2];
        const double tol = 1e-6;
        ASSERT_EQ(kx_SeekNUBCurveFitPieces(cornerPoints, &C, T.get(), 1, bp, bo, bv, tol, 4, 4, 60, 0, 0,
                                           nullptr, &c, &rms, dev),
                  0)
            << smooth;
        EXPECT_LE(rms, tol);
        int atBreak = 0;
        for (int i = 1; i <= c.order + c.nv; ++i)
            atBreak += std::fabs(kx::A1(&c.knots, i) - 0.5) < 1e-12;
        EXPECT_EQ(atBreak, smooth ? 0 : 3) << "the corner keeps a C0 join; a smooth join loses its knots";
        double worst = 0;
        for (int i = 0; i <= 1000; ++i) {
            double p[3], q[2];
            nurbs_test::evalCurve(&c, i / 1000.0, p);
            C.point(i / 1000.0, q);
            worst = std::max(worst, std::hypot(p[0] - q[0], p[1] - q[1]));
        }
        EXPECT_LT(worst, 20 * tol) << smooth << " nv " << c.nv << " rms " << rms;
        EXPECT_EQ(kx::A2(&c.ctrlPts, 1, 1), 1.0 - smooth);
        kx_DeallocateNURBCurve(&c);
    }
}

// The piece fit of a shape in millimetres, away from the origin, is the
// fit in metres scaled: the same counts and knots, the control points, RMS
// and deviation times 1000, the corner kept and the smooth join dropped alike.
TEST(NurbsFit, PieceFitInMillimetresIsTheFitInMetresScaled) {
    for (bool smooth : {false, true}) {
        NURBCurve fit[2];
        double rms[2], dev[2][2];
        for (int u = 0; u < 2; ++u) {
            Corner C;
            C.smooth = smooth;
            C.scale = u ? 1000.0 : 1.0;
            C.off[0] = 60.0 * C.scale;
            C.off[1] = 5.0 * C.scale;
            Arr T;
            sampleRow(&T, 40, 1, 2, [&](double t) {
                double p[2];
                C.point(t, p);
                return std::vector<double>{p[0], p[1]};
            });
            const double bp[1] = {0.5};
            const int bo[1] = {1};
            double bv[2];
            C.point(0.5, bv);
            kx_InitializeNURBCurve(&fit[u]);
            EXPECT_EQ(kx_SeekNUBCurveFitPieces(cornerPoints, &C, T.get(), 1, bp, bo, bv, 1e-4 * C.scale, 4, 4, 60, 0,
                                               0, nullptr, &fit[u], &rms[u], dev[u]),
                      0)
                << smooth << " " << u;
        }
        ASSERT_EQ(fit[0].nv, fit[1].nv) << smooth;
        for (int i = 1; i <= fit[0].order + fit[0].nv; ++i)
            EXPECT_NEAR(kx::A1(&fit[1].knots, i), kx::A1(&fit[0].knots, i), 1e-9) << smooth << " knot " << i;
        for (int i = 1; i <= fit[0].nv; ++i)
            for (int c = 1; c <= 2; ++c)
                EXPECT_NEAR(kx::A2(&fit[1].ctrlPts, i, c), 1000.0 * kx::A2(&fit[0].ctrlPts, i, c), 1e-6)
                    << smooth << " point " << i;
        EXPECT_NEAR(rms[1], 1000.0 * rms[0], 1e-9 + 1e-6 * rms[1]) << smooth;
        EXPECT_NEAR(dev[1][0], 1000.0 * dev[0][0], 1e-9 + 1e-6 * dev[1][0]) << smooth;
        if (!smooth) EXPECT_NEAR(dev[1][1], dev[0][1], 1e-9); // (a straight fit deviates by rounding only)
        for (NURBCurve &f : fit)
            kx_DeallocateNURBCurve(&f);
    }
}

// A tolerance of 0 asks for the closest fit the counts allow: the join
// knots go only where their removal changes nothing, so the corner stays.
TEST(NurbsFit, PieceFitWithZeroToleranceKeepsTheCorner) {
    Corner C;
    Arr T;
    sampleRow(&T, 40, 1, 2, [&](double t) {
        double p[2];
        C.point(t, p);
        return std::vector<double>{p[0], p[1]};
    });
    const double bp[1] = {0.5};
    const int bo[1] = {1};
    double bv[2];
    C.point(0.5, bv);
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    double rms, dev[2];
    EXPECT_EQ(kx_SeekNUBCurveFitPieces(cornerPoints, &C, T.get(), 1, bp, bo, bv, 0.0, 4, 4, 14, 0, 0, nullptr,
                                       &c, &rms, dev),
              KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
    int atBreak = 0;
    for (int i = 1; i <= c.order + c.nv; ++i)
        atBreak += std::fabs(kx::A1(&c.knots, i) - 0.5) < 1e-12;
    EXPECT_EQ(atBreak, 3);
    double p[3];
    nurbs_test::evalCurve(&c, 0.5, p);
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[1], 1.0, 1e-9);
    // Refused input (no point source): the answers are cleared, not left.
    rms = dev[0] = dev[1] = -1;
    EXPECT_EQ(kx_SeekNUBCurveFitPieces(nullptr, &C, T.get(), 1, bp, bo, bv, 0.0, 4, 4, 14, 0, 0, nullptr, &c, &rms,
                                       dev),
              KX_ERR_BFITCURVE_TOO_LITTLE_DATA);
    EXPECT_EQ(rms, 0.0);
    EXPECT_EQ(dev[0], 0.0);
    EXPECT_EQ(dev[1], 0.0);
    kx_DeallocateNURBCurve(&c);
}

} // namespace
