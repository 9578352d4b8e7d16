// The example models users open first: every object of each evaluates, and
// the work boat's derived objects have the geometry their definitions say.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"

namespace {

namespace fs = std::filesystem;

class Examples : public ::testing::Test {
protected:
    void SetUp() override { kx_AccessInit(nullptr); }
    kx_MODEL load(const std::string &name) {
        kx_MODEL m = nullptr;
        const std::string path = std::string(KX_SOURCE_DIR) + "/examples/" + name;
        EXPECT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &m), 0) << path;
        return m;
    }
};

TEST_F(Examples, EveryObjectOfEveryModelEvaluates) {
    int models = 0;
    for (const auto &entry : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".vz2") continue;
        ++models;
        kx_MODEL m = load(entry.path().filename().string());
        ASSERT_NE(m, nullptr);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            EXPECT_EQ(kx_ForceValidTable(o), 1) << entry.path().filename() << ": " << kx_GetObjectName(o)
                                                << " error " << kx_GetObjectError(o);
        kx_DestroyModel(m);
    }
    EXPECT_GT(models, 0);
}

TEST_F(Examples, TheWorkBoatHull) {
    kx_MODEL m = load("workboat.vz2");
    ASSERT_NE(m, nullptr);
    auto obj = [&](const char *name) {
        kx_OBJ o = kx_GetObjectFromName(m, name);
        EXPECT_NE(o, nullptr) << name;
        EXPECT_EQ(kx_ForceValidTable(o), 1) << name;
        return o;
    };
    kx_OBJ hull = obj("hull"), port = obj("hullP"), shell = obj("shell"), dwl = obj("dwl"),
           seam = obj("seam");
    // The loft passes through its stations: station 2 (x = 8) at its ends.
    // The mirrored half is the hull with y negated.
    for (double u : {0.0, 0.3, 0.7, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            const double uv[2] = {u, v};
            double a[3], b[3], c[3];
            ASSERT_EQ(kx_EvalSurface(hull, uv, 1, a), 1);
            ASSERT_EQ(kx_EvalSurface(port, uv, 1, b), 1);
            EXPECT_NEAR(b[0], a[0], 1e-9);
            EXPECT_NEAR(b[1], -a[1], 1e-9);
            EXPECT_NEAR(b[2], a[2], 1e-9);
            // The shell lies 8 mm off the hull.
            ASSERT_EQ(kx_EvalSurface(shell, uv, 1, c), 1);
            EXPECT_NEAR(std::hypot(c[0] - a[0], c[1] - a[1], c[2] - a[2]), 0.008, 2e-4);
        }
    // The design waterline lies at z = 1.5 on the hull's side.
    double p[6];
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        ASSERT_EQ(kx_EvalCurve(dwl, &t, 1, 0, 0, p), 1);
        EXPECT_NEAR(p[2], 1.5, 1e-6) << t;
        EXPECT_GE(p[1], -1e-9);
    }
    // The seam runs on the hull between its two magnets.
    int n = 0;
    const s_Array *uv = kx_GetSnakeTable(seam, &n);
    ASSERT_NE(uv, nullptr);
    EXPECT_NEAR(kx::A3(uv, 0, 0, 1), 0.1, 1e-9);
    EXPECT_NEAR(kx::A3(uv, n, 0, 2), 0.55, 1e-9);
    // Written and read back, every object evaluates to the same tables.
    auto valueOf = [](kx_OBJ o) {
        kxtest::Evaluated e;
        e.ok = kx_ForceValidTable(o);
        e.error = kx_GetObjectError(o);
        int nu = 0, nv = 0;
        if (const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv)) {
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j)
                    for (int c = 1; c <= 3; ++c)
                        e.v.push_back(kx::A3(t, i, j, c));
        } else if (const s_Array *c = kx_GetCurveTable(o, &nu)) {
            for (int i = 0; i <= nu; ++i)
                for (int k = 1; k <= 3; ++k)
                    e.v.push_back(kx::A3(c, i, 0, k));
        } else {
            double p[3];
            if (kx_EvalPoint(o, p)) e.v.assign(p, p + 3);
        }
        return e;
    };
    std::map<std::string, kxtest::Evaluated> before;
    for (auto &[name, o] : kxtest::ObjectsByName(m))
        before[name] = valueOf(o);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(m, "workboat.vz2", &back);
    ASSERT_NE(back, nullptr);
    kxtest::ExpectSameEvaluation(before, back, valueOf, 1e-12);
    kx_DestroyModel(back);
    kx_DestroyModel(m);
}

} // namespace
