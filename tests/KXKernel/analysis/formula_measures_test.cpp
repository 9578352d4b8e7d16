// The formula functions that measure through the analysis tools: AREA of a
// plane and of a mirrored sphere octant, VOLUME and CENTROID of a box solid,
// CLEAR from a point to an arc, a surface and a triangle mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

s_FormulaOperand lit(double v) { return s_FormulaOperand{nullptr, {v, s_UnitDimensions{{0, 0, 0, 0}}}, 1}; }
s_FormulaOperand obj(kx_OBJ o) { return s_FormulaOperand{o, {0, s_UnitDimensions{{0, 0, 0, 0}}}, 0}; }

class FormulaMeasures : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // The value of a call, NaN with the error reported when it fails.
    double call(const char *fn, std::vector<s_FormulaOperand> args) {
        const s_FormulaFuncDef *d = kx_FindFormulaFunc(fn);
        s_UnitedReal r{};
        const int rc = kx_CallFormulaFunc(d->code, args.data(), int(args.size()), &r);
        EXPECT_EQ(rc, 0) << fn;
        return rc == 0 ? r.value : std::nan("");
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(FormulaMeasures, AreaVolumeAndCentroid) {
    EXPECT_NEAR(call("AREA", {obj(sb->plane(0, 0, 2, 3, 1)), lit(0)}), 6, 1e-12);
    kx_OBJ oct = sb->sphereOctant(1, 32);
    kx_SetModelSymmetry(model, 1, 1, 1, 1, 0, 0);
    EXPECT_NEAR(call("AREA", {obj(oct), lit(1)}) / (4 * M_PI), 1, 2e-3);
    kx_OBJ box =
        build(model, "S", "RuledSolid",
              {kx_DEFAULTOBJECT, sb->plane(1, 0, 1, 2, 0), sb->plane(1, 0, 1, 2, 3)}, {4, 1, 4, 1, 4, 1, 0});
    EXPECT_NEAR(std::fabs(call("VOLUME", {obj(box), lit(0)})), 6, 1e-9);
    EXPECT_NEAR(call("CENTROID", {obj(box), lit(0), lit(1)}), 1.5, 1e-9);
}

TEST_F(FormulaMeasures, ClearanceToCurvesSurfacesAndMeshes) {
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A", 0, 0, 0), point(model, "B", 1, 1, 0),
                        point(model, "C", 2, 0, 0)},
                       {8, 1, 1});
    kx_OBJ q = point(model, "Q", 1, 3, 0);
    EXPECT_NEAR(call("CLEAR", {obj(q), obj(arc)}), 2, 1e-6);
    kx_OBJ plate = sb->plane(0, 0, 4, 4, 0);
    EXPECT_NEAR(std::fabs(call("CLEAR", {obj(q), obj(plate)})), 0, 1e-9);
    kx_OBJ above = point(model, "U", 2, 2, 1.5);
    EXPECT_NEAR(std::fabs(call("CLEAR", {obj(above), obj(plate)})), 1.5, 1e-9);
    kx_OBJ mesh =
        build(model, "M", "TriMesh",
              {point(model, "N1", 0, 0, 0), point(model, "N2", 1, 0, 0), point(model, "N3", 0, 1, 0)},
              {0, 0, 0, 1, 2, 3, 0}, {3, 1, 1});
    EXPECT_NEAR(call("CLEAR", {obj(point(model, "V", 0.2, 0.2, -2)), obj(mesh)}), 2, 1e-12);
}

} // namespace
