// A model of B-spline, NURBS and literal NURBS surfaces and of magnets of
// every type written as model text and read back evaluates to the same
// tables and locations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

using Value = kxtest::Evaluated;

// Reduces an object to a status and a flat list of numbers, so that two models can be compared
// without knowing the types in them. The test fills one model, records each named object's numbers
// in a map, saves the model, reads it into a second one and passes this same function on to the
// comparison. Names are the link between the models, since handles belong to one model.
Value valueOf(kx_OBJ o) {
    Value r;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_SURFACE) {
        int nu = 0, nv = 0;
        const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
        r.ok = t != nullptr;
        // Indices run from -1 to n + 1, so the guard rows one step outside the unit square are
        // recorded too.
        if (t)
            for (int i = -1; i <= nu + 1; ++i)
                for (int j = -1; j <= nv + 1; ++j)
                    for (int c = 1; c <= 3; ++c)
                        r.v.push_back(kx::A3(t, i, j, c));
        for (int d = 1; r.ok && d <= 2; ++d)
            for (int k = 1; k <= kx_NumSurfBreaks(o, d, -1); ++k)
                r.v.push_back(kx_GetSurfBreak(o, d, -1, k)->t);
    } else if (cls == KX_CLASS_POINT) {
        r.v.resize(3);
        r.ok = kx_EvalPoint(o, r.v.data());
    } else {
        // Other classes, such as the line, add no numbers.
        r.ok = 1;
    }
    if (!r.ok) r.error = kx_GetObjectError(o);
    return r;
}

class SurfaceModelRoundTrip : public kxtest::KernelTest {};

TEST_F(SurfaceModelRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(-2, -2, 4, 4, 1.0);
    kx_OBJ sphere = sb.sphereOctant(1.5);
    kx_OBJ cyl = sb.cylinderQuarter(2.0, 3.0);
    kxtest::Net net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            net.push_back({double(i), double(j), std::sin(i + 2.0 * j)});
    sb.bsurf(net, 5, 3, 2);
    // Five points of order 3 take 5 - 3 + 2 = 4 entries; the doubled 0.3 makes a tangent break for
    // valueOf to record.
    kx_OBJ kl = sb.knotList({0, 0.3, 0.3, 1});
    sb.nurbsurf(net, std::vector<double>(net.size(), 1.5), 5, 2, 2, kl, nullptr);
    // Frame, three scales, 4 u knots, then 6 v knots; the loop below appends 6 points of x, y, z
    // and weight.
    std::vector<Arg> lt = {kx_DEFAULTOBJECT, 2.0, 1.0, 0.5, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    for (int p = 0; p < 6; ++p)
        for (double x : {double(p % 2), double(p / 2), 0.1 * p, 1.0 + 0.1 * p})
            lt.emplace_back(x);
    build(model, "LT", "LtNURBSurf", lt, {4, 1, 4, 1, 0, 1, 2, 2}, {4, 6, 6});

    kx_OBJ a = build(model, "MA", "AbsMagnet", {sphere, 0.25, 0.75});
    build(model, "MR", "RelMagnet", {a, 0.1, -0.2});
    kx_OBJ P = point(model, "P", 2, 1, 1);
    build(model, "MP", "ProjMagnet", {P, sphere, sphere});
    // The segment is 1.732 long, so it crosses the sphere of radius 1.5, at 0.866 in each
    // coordinate.
    kx_OBJ o = point(model, "O", 0, 0, 0), d = point(model, "D", 1, 1, 1);
    kx_OBJ line = build(model, "LN", "Line", {kx_DEFAULTOBJECT, o, d}, {1, 1});
    build(model, "MI", "IntMagnet", {sphere, line});
    build(model, "MC", "CopyMagnet", {a, plane, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT});
    build(model, "MX", "XYZMagnet", {cyl, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 0.5, 1.0}, {1});
    build(model, "MPX", "ProxMagnet", {sphere, P}, {0, 0});
    kx_OBJ list = build(model, "LS", "ObjectList", {a, P}, {}, {2});
    build(model, "ML", "LSMagnet", {list, 1.0});

    std::map<std::string, Value> before;
    for (auto &[name, obj] : kxtest::ObjectsByName(model)) {
        kx_SetObjectFormatted(obj, 1);
        before[name] = valueOf(obj);
        // Without this check, an object failing in both models could pass as unchanged.
        EXPECT_EQ(before[name].ok, 1) << name << " error " << before[name].error;
    }

    kx_MODEL back = nullptr;
    // A fatal failure in the helper ends the test here, before back is used.
    ASSERT_NO_FATAL_FAILURE(kxtest::SaveAndReadBack(model, "surfaces.vz2", &back));
    kxtest::ExpectSameEvaluation(before, back, valueOf, 1e-12);
    kx_DestroyModel(back);
}

} // namespace
