// B-spline curves fitted to the wires of a WireFrame object: the number of
// control points each wire gets, the fitted curve's closeness to the wire's
// points, and the wires that are skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kxkernel/analysis.h"
#include "kxkernel/clearance.h"
#include "kxkernel/model.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;

class WireframeFit : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        char t[] = "/tmp/kxwffitXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        KernelTest::TearDown();
    }
    kx_OBJ wireFrame(const std::string &text) {
        const std::string path = dir + "/wires.3da";
        std::ofstream(path) << text;
        kx_OBJ wf = build(model, "WF", "WireFrame", {kx_DEFAULTOBJECT});
        EXPECT_EQ(kx_SetObjectStr(wf, 0, path.c_str()), 0);
        kx_InvalidateObjectAndDependencies(wf);
        return wf;
    }
    std::string dir;
};

// Wire 1: eleven points on a quarter circle; wire 2: three coincident
// points (skipped); wire 3: two points (a line of two control points).
std::string wires() {
    std::string s;
    char line[128];
    for (int i = 0; i <= 10; ++i) {
        const double a = M_PI / 2 * i / 10;
        std::snprintf(line, sizeof line, "%d %.9f %.9f 0\n", i ? 1 : 0, std::cos(a), std::sin(a));
        s += line;
    }
    s += "0 5 5 5\n1 5 5 5.00001\n1 5 5 5.00002\n";
    s += "0 0 0 1\n1 2 0 1\n";
    return s;
}

TEST_F(WireframeFit, EachWireGetsItsCurve) {
    kx_OBJ wf = wireFrame(wires());
    int count = 0;
    ASSERT_EQ(kx_GetWireFrameNumWires(wf, &count), 1);
    ASSERT_EQ(count, 3);
    const int before = kx_NObjects(model);
    ASSERT_EQ(kx_CurveFitWireframe(wf, 4, 20, 14, 11, 1, 0, "8x4"), 0);
    // Ten spans: 8 control points; two points: 2.
    EXPECT_EQ(kx_NObjects(model) - before, 8 + 1 + 2 + 1);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_BCURVE), 2);
    SDAH curves{0, nullptr};
    kx_ListObjectsOfClass(model, KX_CLASS_CURVE, 0, &curves);
    ASSERT_EQ(curves.count, 2);
    kx_OBJ arc = kx_NSupports(curves.data[0]) == 9 ? curves.data[0] : curves.data[1];
    kx_OBJ line = arc == curves.data[0] ? curves.data[1] : curves.data[0];
    // The curve's frame, then its control points.
    EXPECT_EQ(kx_NSupports(arc), 1 + 8);
    EXPECT_EQ(kx_NSupports(line), 1 + 2);
    EXPECT_EQ(kx_GetObjectError(arc), 0);
    for (int i = 0; i <= 10; ++i) {
        const double a = M_PI / 2 * i / 10, q[3] = {std::cos(a), std::sin(a), 0};
        double c = 1, t = 0;
        ASSERT_EQ(kx_ClearancePointCurve(nullptr, q, arc, &c, &t), 1);
        EXPECT_LT(std::fabs(c), 5e-3) << i; // a least-squares fit of 8 control points
    }
    kx_RedimSDAH(&curves, 0);

    // At most five control points.
    const int more = kx_NObjects(model);
    ASSERT_EQ(kx_CurveFitWireframe(wf, 4, 5, 14, 11, 1, 0, "8x4"), 0);
    EXPECT_EQ(kx_NObjects(model) - more, 5 + 1 + 2 + 1);
}

TEST_F(WireframeFit, NoWiresNoCurves) {
    kx_OBJ wf = wireFrame("");
    const int before = kx_NObjects(model);
    EXPECT_EQ(kx_CurveFitWireframe(wf, 4, 20, 14, 11, 1, 0, "8x4"), 1);
    EXPECT_EQ(kx_NObjects(model), before);
}

} // namespace

namespace {

// Twelve points on a third of a circle of radius 3 about (1, 2, 3) in a
// plane tilted about two axes, crowded towards one end (angles growing
// as the square of the index). The fit follows the polyline through the
// points (its working points lie on the chords): it stays in the plane
// (up to the control points' written decimals), passes the data points,
// and leaves the circle by no more than the largest chord's sagitta.
TEST_F(WireframeFit, UnevenlySpacedArcInATiltedPlaneKeepsItsRadius) {
    const double c[3] = {1, 2, 3}, R = 3;
    // An orthonormal pair spanning the tilted plane, and its normal.
    const double e1[3] = {std::cos(0.4), 0, std::sin(0.4)};
    const double e2[3] = {-std::sin(0.4) * std::sin(0.7), std::cos(0.7), std::cos(0.4) * std::sin(0.7)};
    const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
    std::string s;
    char line[160];
    for (int i = 0; i <= 11; ++i) {
        const double a = 2 * M_PI / 3 * (i / 11.0) * (i / 11.0);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = c[k] + R * (std::cos(a) * e1[k] + std::sin(a) * e2[k]);
        std::snprintf(line, sizeof line, "%d %.9f %.9f %.9f\n", i ? 1 : 0, p[0], p[1], p[2]);
        s += line;
    }
    kx_OBJ wf = wireFrame(s);
    ASSERT_EQ(kx_CurveFitWireframe(wf, 4, 20, 14, 11, 1, 0, "8x4"), 0);
    SDAH curves{0, nullptr};
    kx_ListObjectsOfClass(model, KX_CLASS_CURVE, 0, &curves);
    ASSERT_EQ(curves.count, 1);
    kx_OBJ arc = curves.data[0];
    kx_RedimSDAH(&curves, 0);
    EXPECT_EQ(kx_NSupports(arc), 1 + 9); // ceil(0.8 x 11) control points
    double t[201], P[201 * 3];
    for (int i = 0; i <= 200; ++i)
        t[i] = i / 200.0;
    ASSERT_EQ(kx_EvalCurve(arc, t, 201, 0, 0, P), 1);
    double worst = 0, off = 0, sagitta = 0;
    for (int i = 1; i <= 11; ++i) {
        const double half = M_PI / 3 * ((i / 11.0) * (i / 11.0) - ((i - 1) / 11.0) * ((i - 1) / 11.0));
        sagitta = std::max(sagitta, R * (1 - std::cos(half)));
    }
    for (int i = 0; i <= 200; ++i) {
        const double d[3] = {P[3 * i] - c[0], P[3 * i + 1] - c[1], P[3 * i + 2] - c[2]};
        worst = std::max(worst, std::fabs(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - R));
        off = std::max(off, std::fabs(d[0] * nrm[0] + d[1] * nrm[1] + d[2] * nrm[2]));
    }
    EXPECT_LT(worst, sagitta);
    EXPECT_GT(worst, 0.5 * sagitta); // between the sparse points it bows inside
    EXPECT_LT(off, 1e-3);
    // The control points of the same fit made independently (numpy: the
    // points densified along their chords, parameters by chord length
    // weighted by curvature, least squares with the ends held), written
    // at the model's three decimals.
    const double ref[9][3] = {{3.76318298, 2.00000000, 4.16825503},  {3.67644925, 2.25303174, 4.36297610},
                              {3.41983220, 2.75105857, 4.70991385},  {2.72413352, 3.44580421, 5.05110554},
                              {1.85743832, 3.96657412, 5.16090438},  {0.87835381, 4.26161113, 5.01675842},
                              {-0.13293503, 4.31037474, 4.63378552}, {-0.58245851, 4.14144726, 4.28924988},
                              {-1.03337135, 3.98711829, 3.95747682}};
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k) {
            kx_OBJ cp = nullptr;
            ASSERT_EQ(kx_GetObjectSup(arc, i + 1, &cp), 0);
            double v = 0;
            kx_GetObjectReal(cp, k, &v);
            EXPECT_NEAR(v, ref[i][k], 6e-4) << i << " " << k;
        }
}

} // namespace
