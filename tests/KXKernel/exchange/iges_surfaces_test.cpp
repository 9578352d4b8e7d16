// IGES surfaces: round trip of every exportable surface type through
// entity 128, the surface entities written by other systems (plane, ruled
// surface, surface of revolution, tabulated cylinder) and bad surface
// entities reported and skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

struct Reports {
    std::vector<std::vector<intptr_t>> items;
    static void take(const tagKX_IGES_MESSAGE *m) {
        auto *self = static_cast<Reports *>(m->user);
        self->items.push_back({m->kind, m->words[0], m->words[1], m->words[2]});
    }
    bool has(int kind, intptr_t code) const {
        for (const auto &i : items)
            if (i[0] == kind && i[1] == code) return true;
        return false;
    }
};

class IgesSurfaces : public kxtest::KernelTest {
protected:
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
    int read(const std::string &text, kx_MODEL into = nullptr) {
        return readPath(dir.write("in.igs", text), into);
    }
    int readPath(const std::string &path, kx_MODEL into = nullptr) {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        rep.callback = &Reports::take;
        rep.user = &reports;
        opt.report = &rep;
        opt.layers[1] = 253;
        opt.lightweightNurbs = lightweight;
        return kx_ReadIges(path.c_str(), into ? into : model, &opt);
    }
    kxtest::ScratchDir dir;
    Reports reports;
    tagKX_IGES_REPORT rep;
    int lightweight = 0;
};

TEST_F(IgesSurfaces, RoundTripOfEverySurfaceTypeEvaluatesToTheSamePoints) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    // A rational surface: a quarter of a cylinder of radius 2 and length 3.
    NURBSurface q;
    kx_InitializeNURBSurface(&q);
    q.uOrder = 3;
    q.vOrder = 2;
    q.nvu = 3;
    q.nvv = 2;
    kx_Redim(&q.uKnots, 1, 1, 6);
    kx_Redim(&q.vKnots, 1, 1, 4);
    const double uk[6] = {0, 0, 0, 1, 1, 1}, vk[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        kx::A1(&q.uKnots, i + 1) = uk[i];
    for (int i = 0; i < 4; ++i)
        kx::A1(&q.vKnots, i + 1) = vk[i];
    kx_Redim(&q.ctrlNet, 3, 1, 3, 1, 2, 0, 3);
    const double net[3][3] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) {
            kx::A3(&q.ctrlNet, i, j, 0) = i == 2 ? std::sqrt(0.5) : 1.0;
            kx::A3(&q.ctrlNet, i, j, 1) = net[i - 1][0] + 10;
            kx::A3(&q.ctrlNet, i, j, 2) = net[i - 1][1];
            kx::A3(&q.ctrlNet, i, j, 3) = j == 1 ? 0.0 : 3.0;
        }
    q.unif_wts = 0;
    ASSERT_NE(kx_NURBSurfAddToModel(model, &q, 0, "cyl"), nullptr);
    kx_DeallocateNURBSurface(&q);

    std::vector<const char *> names = kxtest::igesSurfaceNames();
    names.push_back("cyl");
    const std::string path = dir.file("surfaces.igs");
    ASSERT_EQ(kxtest::writeIges(model, names, path), 1);
    for (int lt = 0; lt <= 1; ++lt) {
        lightweight = lt;
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        ASSERT_EQ(readPath(path, back), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << "no entity fails: " << r[1] << " " << r[2] << " " << r[3];
        const auto in = kxtest::objectsOfClass(back, KX_CLASS_SURFACE);
        ASSERT_EQ(in.size(), names.size());
        const double size = 10;
        for (size_t i = 0; i < in.size(); ++i) {
            kx_OBJ orig = kx_GetObjectFromName(model, names[i]);
            EXPECT_STREQ(kx_GetObjectName(in[i]), names[i]) << "names travel as name properties";
            EXPECT_EQ(kx_GetObjectType(in[i]), lt ? KX_TYPE_LTNURBSURF : KX_TYPE_NURBSURF);
            const auto a = kxtest::surfacePoints(orig, 12), b = kxtest::surfacePoints(in[i], 12);
            ASSERT_EQ(a.size(), b.size()) << names[i];
            ASSERT_FALSE(a.empty());
            double worst = 0;
            for (size_t k = 0; k < a.size(); ++k)
                worst = std::max(worst, std::fabs(a[k] - b[k]));
            // Exact forms travel exactly (the lightweight record keeps its
            // knots to eight decimals); the others are fits within the
            // export tolerance.
            NURBSurface f;
            kx_InitializeNURBSurface(&f);
            const bool exact = kx_IsSurfNURBExact(orig, 0, -1.0, &f);
            kx_DeallocateNURBSurface(&f);
            EXPECT_LT(worst, exact ? (lt ? 1e-6 : 1e-9) * size : 2 * 0.0005) << names[i];
        }
    }
}

} // namespace
