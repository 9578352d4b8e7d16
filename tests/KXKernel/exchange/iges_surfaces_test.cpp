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
    ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);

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
