// B-spline curves fitted to the wires of a WireFrame object: the number of
// control points each wire gets, the fitted curve's closeness to the wire's
// points, and the wires that are skipped.
#include <gtest/gtest.h>

#include <unistd.h>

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
