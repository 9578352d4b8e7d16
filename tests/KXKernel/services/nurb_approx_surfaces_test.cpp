// NURB approximations of surfaces against analytic shapes (a sphere patch,
// a cylinder), the fit notes and remembered counts, and NURB surface
// records made into model objects that evaluate as the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

using Form = kxtest::SurfaceForm;
using kxtest::formGrid;
using kxtest::objectGrid;

std::vector<int> &notes() {
    static std::vector<int> n;
    return n;
}

// The fit notes as a host reads them: the kind at byte 0, one 8-byte value
// at byte 8 (the surface handle before the fit, the normal RMS deviation
// after it), the tangential RMS deviation at byte 16.
struct RawNote {
    int32_t kind;
    unsigned char value[8];
    double tangential;
};
std::vector<RawNote> &rawNotes() {
    static std::vector<RawNote> n;
    return n;
}

class NurbApproxSurfaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        notes().clear();
        rawNotes().clear();
    }
    void TearDown() override {
        kx_SetCallback(KXCB_SURFACE_FIT, nullptr);
        KernelTest::TearDown();
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(NurbApproxSurfaces, SpherePatchWithinTheTolerance) {
    kx_SetCallback(KXCB_SURFACE_FIT, [](void *arg) {
        const auto *n = static_cast<const KXSurfaceFitNote *>(arg);
        notes().push_back(n->kind);
        const auto *b = static_cast<const unsigned char *>(arg);
        RawNote r;
        std::memcpy(&r.kind, b, 4);
        std::memcpy(r.value, b + 8, 8);
        std::memcpy(&r.tangential, b + 16, 8);
        rawNotes().push_back(r);
    });
    kx_OBJ sphere = sb->sphereOctant(1.5, 16);
    Form f;
    double dev = -1, dn = -1, dt = -1, big[3];
    const int code = kx_MakeSurfNURBApprox(sphere, 1, 1e-4, -4, -4, 40, 40, 1, &f.s, &dev, &dn, &dt, big);
    ASSERT_EQ(code, 0);
    EXPECT_LE(dn, 1e-4);
    EXPECT_NEAR(dev, std::sqrt(dn * dn + dt * dt), 1e-15);
    EXPECT_EQ(notes(), (std::vector<int>{0, 2}));
    ASSERT_EQ(rawNotes().size(), 2u);
    kx_OBJ named = nullptr;
    std::memcpy(&named, rawNotes()[0].value, sizeof named);
    EXPECT_EQ(named, sphere);
    double normal = -1;
    std::memcpy(&normal, rawNotes()[1].value, 8);
    EXPECT_EQ(rawNotes()[1].kind, 2);
    EXPECT_EQ(normal, dn);
    EXPECT_EQ(rawNotes()[1].tangential, dt);
    // Dense sampling: every point within a few tolerances of the sphere.
    const std::vector<double> g = formGrid(f.s, 60);
    double worst = 0;
    for (size_t i = 0; i < g.size(); i += 3)
        worst = std::max(worst,
                         std::fabs(std::sqrt(g[i] * g[i] + g[i + 1] * g[i + 1] + g[i + 2] * g[i + 2]) - 1.5));
    EXPECT_LT(worst, 1e-3);
    // Corners on the data.
    EXPECT_NEAR(kx::A3(&f.s.ctrlNet, 1, 1, 1), 1.5, 1e-9);
    // The counts are remembered on the surface in eight bytes.
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_FindAttribute(model, "nvq_NURBData", &def), 0);
    unsigned char b[8];
    ASSERT_EQ(kx_GetBytesAttribute(sphere, def, b, sizeof b), 0);
    EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, f.s.nvu);
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, f.s.nvv);
    // A tolerance out of reach: 246 with the best fit delivered.
    Form h;
    EXPECT_EQ(kx_MakeSurfNURBApprox(sphere, 1, 1e-14, -4, -4, 6, 6, 0, &h.s, &dev, &dn, &dt, big), 246);
    EXPECT_GT(h.s.nvu, 0);
}

// The surface keeps its last fit: a request whose tolerance is at least the
// cached one and below twice it is answered from the cache without a fit
// (no fit notes); twice the cached tolerance or more, or less than it, fits
// again.
TEST_F(NurbApproxSurfaces, CachedFitAnswersASimilarTolerance) {
    kx_SetCallback(KXCB_SURFACE_FIT,
                   [](void *arg) { notes().push_back(static_cast<const KXSurfaceFitNote *>(arg)->kind); });
    // A translation surface of an arc has no exact form to take the cache.
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), c = kxtest::point(model, "C", 0, 3, 1),
           d = kxtest::point(model, "D", 4, 3, 1);
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, a, c, d}, {8, 1, 1});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, c}, {8, 1});
    kx_OBJ surf = build(model, "TA", "TranSurf", {arc, line}, {8, 1, 8, 1, 0});
    double dev, dn, dt, big[3];
    Form first;
    ASSERT_EQ(kx_MakeSurfNURBApprox(surf, 1, 1e-3, -4, -4, 40, 40, 0, &first.s, &dev, &dn, &dt, big), 0);
    const double firstDev = dev;
    struct Case {
        double tol;
        bool fits;
    };
    for (const Case k : {Case{1e-3, false}, Case{1.9e-3, false}, Case{2e-3, true}, Case{1e-3, true}}) {
        notes().clear();
        Form f;
        dev = -1;
        ASSERT_EQ(kx_MakeSurfNURBApprox(surf, 1, k.tol, -4, -4, 40, 40, 0, &f.s, &dev, &dn, &dt, big), 0)
            << k.tol;
        EXPECT_EQ(notes().empty(), !k.fits) << k.tol;
        EXPECT_EQ(dev, std::sqrt(dn * dn + dt * dt)) << k.tol;
        if (!k.fits) {
            EXPECT_EQ(dev, firstDev);
            ASSERT_EQ(f.s.nvu, first.s.nvu);
            ASSERT_EQ(f.s.nvv, first.s.nvv);
            EXPECT_EQ(kx::A3(&f.s.ctrlNet, 2, 2, 1), kx::A3(&first.s.ctrlNet, 2, 2, 1));
        }
    }
    // A cached fit that missed its tolerance still misses it when it answers
    // again from the cache: 246 both times, never a success the second time.
    kx_OBJ surf2 = build(model, "TB", "TranSurf", {arc, line}, {8, 1, 8, 1, 0});
    for (int pass = 0; pass < 2; ++pass) {
        notes().clear();
        Form f;
        EXPECT_EQ(kx_MakeSurfNURBApprox(surf2, 1, 1e-9, -4, -4, 5, 5, 0, &f.s, &dev, &dn, &dt, big),
                  KX_ERR_SPECIFIED_TOLERANCE_NOT_MET)
            << pass;
        EXPECT_EQ(notes().empty(), pass == 1) << pass; // the second answer comes from the cache
        EXPECT_GT(dev, 1e-9) << pass;
    }
}

// A direction of one division and one subdivision is straight: the fit
// gives it order 2 and two control points whatever the orders asked for.
TEST_F(NurbApproxSurfaces, StraightDirectionsAreLines) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), c = kxtest::point(model, "C", 0, 3, 1),
           d = kxtest::point(model, "D", 4, 3, 1);
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, a, c, d}, {8, 1, 1});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, c}, {8, 1});
    kx_OBJ surf = build(model, "TA", "TranSurf", {arc, line}, {8, 1, 1, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(surf), 1) << kx_GetObjectError(surf);
    Form f;
    double dev, dn, dt, big[3];
    ASSERT_EQ(kx_MakeSurfNURBApprox(surf, 1, 1e-3, -4, -4, 40, 40, 0, &f.s, &dev, &dn, &dt, big), 0);
    EXPECT_EQ(f.s.vOrder, 2);
    EXPECT_EQ(f.s.nvv, 2);
    EXPECT_GT(f.s.uOrder, 2);
    const std::vector<double> a1 = objectGrid(surf, 16), b1 = formGrid(f.s, 16);
    for (size_t i = 0; i < a1.size(); ++i)
        ASSERT_NEAR(a1[i], b1[i], 1e-2) << i;
}

// A MirrSurf is approximated through its base: the base's fit mirrored,
// with the base's code (246 when it misses the tolerance), and kept in the
// MirrSurf's cache so that the same request is answered without a fit.
TEST_F(NurbApproxSurfaces, MirroredSurfaceTakesItsBaseFitMirrored) {
    kx_SetCallback(KXCB_SURFACE_FIT,
                   [](void *arg) { notes().push_back(static_cast<const KXSurfaceFitNote *>(arg)->kind); });
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), c = kxtest::point(model, "C", 0, 3, 1),
           d = kxtest::point(model, "D", 4, 3, 1);
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, a, c, d}, {8, 1, 1});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, c}, {8, 1});
    kx_OBJ base = build(model, "TA", "TranSurf", {arc, line}, {8, 1, 8, 1, 0});
    kx_OBJ zplane = build(model, "ZP", "ZPlane", {0.5});
    kx_OBJ mirr = build(model, "MS", "MirrSurf", {base, zplane}, {8, 1, 8, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(mirr), 1) << kx_GetObjectError(mirr);
    double dev, dn, dt, big[3];
    Form m, b;
    ASSERT_EQ(kx_MakeSurfNURBApprox(mirr, 1, 1e-14, 4, 4, 6, 6, 0, &m.s, &dev, &dn, &dt, big), 246);
    // The base's fit was made and kept on the way: asked again, its cache
    // answers, as the fit did (the tolerance missed).
    notes().clear();
    ASSERT_EQ(kx_MakeSurfNURBApprox(base, 1, 1e-14, 4, 4, 6, 6, 0, &b.s, &dev, &dn, &dt, big), 246);
    EXPECT_TRUE(notes().empty());
    ASSERT_EQ(m.s.nvu, b.s.nvu);
    ASSERT_EQ(m.s.nvv, b.s.nvv);
    for (int i = 1; i <= m.s.nvu; ++i)
        for (int j = 1; j <= m.s.nvv; ++j) {
            EXPECT_NEAR(kx::A3(&m.s.ctrlNet, i, j, 1), kx::A3(&b.s.ctrlNet, i, j, 1), 1e-12);
            EXPECT_NEAR(kx::A3(&m.s.ctrlNet, i, j, 3), 1.0 - kx::A3(&b.s.ctrlNet, i, j, 3), 1e-12);
        }
    notes().clear();
    Form again;
    EXPECT_EQ(kx_MakeSurfNURBApprox(mirr, 1, 1e-14, 4, 4, 6, 6, 0, &again.s, &dev, &dn, &dt, big), 246);
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(again.s.nvu, m.s.nvu);
    // A mirror image with far fewer divisions than its base (its own table
    // a flat 1 x 1 patch) is still the base's fit mirrored, here answered
    // from the base's cache.
    kx_OBJ coarse = build(model, "MS1", "MirrSurf", {base, zplane}, {1, 1, 1, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(coarse), 1) << kx_GetObjectError(coarse);
    Form c1;
    EXPECT_EQ(kx_MakeSurfNURBApprox(coarse, 1, 1e-14, 4, 4, 6, 6, 0, &c1.s, &dev, &dn, &dt, big), 246);
    ASSERT_EQ(c1.s.nvu, m.s.nvu);
    ASSERT_EQ(c1.s.nvv, m.s.nvv);
    for (int i = 1; i <= m.s.nvu; ++i)
        for (int j = 1; j <= m.s.nvv; ++j)
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(kx::A3(&c1.s.ctrlNet, i, j, k), kx::A3(&m.s.ctrlNet, i, j, k), 1e-12);
}

TEST_F(NurbApproxSurfaces, ObjectsThatCannotBeApproximated) {
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 0);
    Form f;
    double dev = -1, dn, dt, big[3];
    EXPECT_EQ(kx_MakeSurfNURBApprox(p, 1, 1e-3, -4, -4, 20, 20, 0, &f.s, &dev, &dn, &dt, big), 109);
    EXPECT_EQ(dev, 0.0);
    const int order[2] = {4, 4}, cap[2] = {20, 20};
    SDAP list{0, nullptr};
    EXPECT_EQ(kx_SeekNUBSurfFitX(p, 1e-3, order, nullptr, cap, nullptr, nullptr, 1, &list, nullptr, &dev, big), 109);
    EXPECT_EQ(list.count, 0);
}

TEST_F(NurbApproxSurfaces, PatchFitOfACylinder) {
    kx_OBJ cyl = sb->cylinderQuarter(2.0, 3.0, 16);
    const int order[2] = {4, 4}, cap[2] = {30, 30};
    SDAP list{0, nullptr};
    int done = 0;
    double dev = -1, big[3];
    ASSERT_EQ(kx_SeekNUBSurfFitX(cyl, 1e-5, order, nullptr, cap, nullptr, nullptr, 1, &list, &done, &dev, big), 0);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(list.count, 1);
    auto *s = static_cast<NURBSurface *>(list.data[0]);
    const std::vector<double> g = formGrid(*s, 50);
    for (size_t i = 0; i < g.size(); i += 3)
        ASSERT_NEAR(std::hypot(g[i], g[i + 1]), 2.0, 1e-4);
    EXPECT_LT(big[0], 1e-4);
    for (int i = 0; i < list.count; ++i) {
        kx_DeallocateNURBSurface(static_cast<NURBSurface *>(list.data[i]));
        std::free(list.data[i]);
    }
    kx_RedimSDAP(&list, 0);
    // Caps that stop the refinement short of the tolerance: the fit is
    // delivered with code 0, and the deviation shows the tolerance missed.
    const int small[2] = {5, 5};
    done = 0;
    ASSERT_EQ(kx_SeekNUBSurfFitX(cyl, 1e-12, order, nullptr, small, nullptr, nullptr, 1, &list, &done, &dev, big), 0);
    EXPECT_EQ(done, 1);
    EXPECT_GT(dev, 1e-12);
    ASSERT_EQ(list.count, 1);
    EXPECT_LE(static_cast<NURBSurface *>(list.data[0])->nvu, 5);
    for (int i = 0; i < list.count; ++i) {
        kx_DeallocateNURBSurface(static_cast<NURBSurface *>(list.data[i]));
        std::free(list.data[i]);
    }
    kx_RedimSDAP(&list, 0);
}

// With trace 4 on, the patch fit writes each patch's basis values, its v
// control points and the fitted patch (the NURB record dump) into
// "%L2BSurfFit.txt" in the diagnostic folder; with the trace off nothing.
TEST_F(NurbApproxSurfaces, PatchFitTraceGoesIntoTheDiagnosticFolder) {
    char dir[] = "/tmp/kxfittraceXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/%L2BSurfFit.txt";
    kx_OBJ cyl = sb->cylinderQuarter(2.0, 3.0, 16);
    const int order[2] = {4, 4}, cap[2] = {30, 30};
    auto fit = [&] {
        SDAP list{0, nullptr};
        double dev = -1, big[3];
        EXPECT_EQ(kx_SeekNUBSurfFitX(cyl, 1e-3, order, nullptr, cap, nullptr, nullptr, 1, &list, nullptr, &dev, big),
                  0);
        for (int i = 0; i < list.count; ++i) {
            kx_DeallocateNURBSurface(static_cast<NURBSurface *>(list.data[i]));
            std::free(list.data[i]);
        }
        kx_RedimSDAP(&list, 0);
    };
    SDAI traces{0, nullptr};
    kx_AppendToSDAI(&traces, 5);
    kx_SetDiagnosticPrint(dir, &traces);
    fit();
    EXPECT_NE(access(file.c_str(), F_OK), 0); // another trace: no file
    kx_AppendToSDAI(&traces, 4);
    kx_SetDiagnosticPrint(dir, &traces);
    fit();
    kx_SetDiagnosticPrint("", nullptr);
    kx_RedimSDAI(&traces, 0);
    std::string text;
    if (FILE *f = std::fopen(file.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) text += buf;
        std::fclose(f);
    }
    std::remove(file.c_str());
    rmdir(dir);
    ASSERT_EQ(text.rfind("bsv:\n  0  0.0000   1.0000  0.0000 ", 0), 0u) << text.substr(0, 200);
    size_t fits = 0;
    for (size_t at = 0; (at = text.find("bsv:\n", at)) != std::string::npos; ++at)
        ++fits;
    size_t dumps = 0;
    for (size_t at = 0; (at = text.find("\npNurb:\nuOrder 4 vOrder 4  nvu ", at)) != std::string::npos; ++at)
        ++dumps;
    EXPECT_GE(fits, 1u);
    EXPECT_EQ(dumps, fits);
    EXPECT_NE(text.find("\nxs:\ni = 0\n 0  "), std::string::npos);
    EXPECT_NE(text.find("\nbsu:\n 0.0000   1.0000  0.0000 "), std::string::npos);
    // Every patch's weights are 1 and both flags are written.
    EXPECT_NE(text.find("\nunif_wts TRUE   unif_knots "), std::string::npos);
}

TEST_F(NurbApproxSurfaces, HermiteTableAsBicubic) {
    // A bicubic patch is its own Hermite interpolant: the conversion
    // reproduces it; the cylinder's is close, through every table node.
    const kxtest::Net net = {{0, 0, 0},   {1, 0, 0.5}, {2, 0, 0},   {3, 0, 1},   {0, 1, 1}, {1, 1, 2},
                             {2, 1, 0.5}, {3, 1, 1},   {0, 2, 0.2}, {1, 2, 1.5}, {2, 2, 2}, {3, 2, 0},
                             {0, 3, 1},   {1, 3, 0},   {2, 3, 1},   {3, 3, 0.5}};
    kx_OBJ patch = sb->bsurf(net, 4, 3, 3, 4);
    Form f, ref;
    ASSERT_EQ(kx_MakeSurfNUBSApprox(patch, &f.s), 1);
    int mu = 0, mv = 0;
    ASSERT_NE(kx_GetSurfaceTable(patch, &mu, &mv), nullptr);
    EXPECT_EQ(f.s.nvu, 2 * mu + 2);
    EXPECT_EQ(f.s.nvv, 2 * mv + 2);
    ASSERT_EQ(kx_IsSurfNURBExact(patch, -1.0, &ref.s), 1);
    const std::vector<double> a = formGrid(f.s, 30), b = formGrid(ref.s, 30);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-12) << i;
    kx_OBJ cyl = sb->cylinderQuarter(2.0, 3.0, 8);
    Form g;
    ASSERT_EQ(kx_MakeSurfNUBSApprox(cyl, &g.s), 1);
    const std::vector<double> c = formGrid(g.s, 64);
    for (size_t i = 0; i < c.size(); i += 3)
        ASSERT_NEAR(std::hypot(c[i], c[i + 1]), 2.0, 1e-3);
    EXPECT_EQ(kx_MakeSurfNUBSApprox(kxtest::point(model, "P", 0, 0, 0), &g.s), 0);
}

TEST_F(NurbApproxSurfaces, RecordsBecomeModelObjects) {
    // A rational record with knots that six decimals would spoil.
    Form f;
    const int nu = 4, nv = 3;
    f.s.uOrder = 3;
    f.s.vOrder = 2;
    f.s.nvu = nu;
    f.s.nvv = nv;
    kx_Redim(&f.s.uKnots, 1, 1, 7);
    kx_Redim(&f.s.vKnots, 1, 1, 5);
    const double uk[7] = {0, 0, 0, 1.0 / 3.0, 1, 1, 1}, vk[5] = {0, 0, 2.0 / 7.0, 1, 1};
    for (int i = 0; i < 7; ++i)
        kx::A1(&f.s.uKnots, i + 1) = uk[i];
    for (int i = 0; i < 5; ++i)
        kx::A1(&f.s.vKnots, i + 1) = vk[i];
    kx_Redim(&f.s.ctrlNet, 3, 1, nu, 1, nv, 0, 3);
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            kx::A3(&f.s.ctrlNet, i, j, 0) = 1.0 + 0.1 * ((i + j) % 3);
            kx::A3(&f.s.ctrlNet, i, j, 1) = i + 0.123456789;
            kx::A3(&f.s.ctrlNet, i, j, 2) = j;
            kx::A3(&f.s.ctrlNet, i, j, 3) = std::sin(i * j);
        }
    f.s.unif_wts = 0;
    kx_SetModelPlaces(model, 12);
    for (int lt : {0, 1}) {
        kx_OBJ s = kx_NURBSurfAddToModel(model, &f.s, lt, "Hull");
        ASSERT_NE(s, nullptr) << lt;
        ASSERT_EQ(kx_GetObjectType(s), lt ? KX_TYPE_LTNURBSURF : KX_TYPE_NURBSURF);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const std::vector<double> a = objectGrid(s, 20), b = formGrid(f.s, 20);
        const double tol = lt ? 1e-6 : 1e-12; // LtNURBSurf records carry 8-decimal knots, 6-decimal weights
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], tol) << lt << " " << i;
    }
    {
        // Weights too small for six decimals keep their value: the record
        // writes them with the digits they need, never as 0.
        Form g;
        kx_CopyNURBSurface(&g.s, &f.s);
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j)
                kx::A3(&g.s.ctrlNet, i, j, 0) = 1e-7 * (1 + (i + 2 * j) % 3);
        kx_OBJ s = kx_NURBSurfAddToModel(model, &g.s, 1, "Tiny");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const std::vector<double> a = objectGrid(s, 20), b = formGrid(g.s, 20);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6) << i;
        kx_ObjectDestroy(s);
    }
    {
        // Knots on [2, 5]: the LtNURBSurf record carries them mapped onto
        // [0, 1], the same shape.
        Form g;
        kx_CopyNURBSurface(&g.s, &f.s);
        for (s_Array *K : {&g.s.uKnots, &g.s.vKnots})
            for (int i = K->lower[0]; i <= K->upper[0]; ++i)
                kx::A1(K, i) = 2 + 3 * kx::A1(K, i);
        kx_OBJ s = kx_NURBSurfAddToModel(model, &g.s, 1, "Shifted");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const std::vector<double> a = objectGrid(s, 20), b = formGrid(f.s, 20);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6) << i;
        kx_ObjectDestroy(s);
    }
    {
        // At the model's default 3 places (metres) the control points of a
        // fitted net (1.123456789 ...) still read back exactly: the record
        // carries the digits they need, so the LtNURBSurf is the form, not
        // the form moved by up to half a millimetre.
        kx_SetModelPlaces(model, 3);
        kx_OBJ s = kx_NURBSurfAddToModel(model, &f.s, 1, "Places");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const std::vector<double> a = objectGrid(s, 20), b = formGrid(f.s, 20);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-9) << i;
        kx_ObjectDestroy(s);
        kx_SetModelPlaces(model, 12);
    }
    // Every name follows the unique-name rule (base and the first free
    // letter suffix): the first call made HullA and its knot lists and
    // points, the second HullB alone.
    for (const char *n : {"HullA", "HulluknotsA", "HullvknotsA", "Hull_pt_A0_0", "Hull_pt_A3_2", "HullB"})
        EXPECT_NE(kx_GetObjectFromName(model, n), nullptr) << n;
    for (const char *n : {"Hull", "Hulluknots", "Hull_pt_0_0"})
        EXPECT_EQ(kx_GetObjectFromName(model, n), nullptr) << n;
    // A name whose every suffixed form would pass 16 characters: nothing made.
    EXPECT_EQ(kx_NURBSurfAddToModel(model, &f.s, 1, "SixteenCharsLong"), nullptr);
}

// A large net keeps the surface's table in bounds: its divisions start at
// the control-point counts less one and shrink by 0.9, rounded up, while
// 16 m n passes 160000 (150 x 80: 149 x 79, then 135 x 72); 101 x 101
// gives exactly 160000 and keeps 100 x 100.
TEST_F(NurbApproxSurfaces, LargeNetsGetFewerDivisions) {
    struct Case {
        int nu, nv, m, n;
    } cases[] = {{150, 80, 135, 72}, {101, 101, 100, 100}};
    for (const Case &c : cases) {
        Form f;
        f.s.uOrder = f.s.vOrder = 2;
        f.s.nvu = c.nu;
        f.s.nvv = c.nv;
        f.s.unif_wts = f.s.unif_knots = 1;
        kx_Redim(&f.s.uKnots, 1, 1, c.nu + 2);
        kx_Redim(&f.s.vKnots, 1, 1, c.nv + 2);
        kx_KNOTS(2, c.nu, &f.s.uKnots);
        kx_KNOTS(2, c.nv, &f.s.vKnots);
        kx_Redim(&f.s.ctrlNet, 3, 1, c.nu, 1, c.nv, 0, 3);
        for (int i = 1; i <= c.nu; ++i)
            for (int j = 1; j <= c.nv; ++j) {
                kx::A3(&f.s.ctrlNet, i, j, 0) = 1.0;
                kx::A3(&f.s.ctrlNet, i, j, 1) = i;
                kx::A3(&f.s.ctrlNet, i, j, 2) = j;
                kx::A3(&f.s.ctrlNet, i, j, 3) = 0.0;
            }
        kx_OBJ s = kx_NURBSurfAddToModel(model, &f.s, 0, "Big");
        ASSERT_NE(s, nullptr) << c.nu;
        int32_t d[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            kx_GetObjectInt(s, k, &d[k]);
        EXPECT_EQ(std::vector<int32_t>(d, d + 4), (std::vector<int32_t>{c.m, 4, c.n, 4})) << c.nu;
    }
}

} // namespace

namespace {

// The net of records made objects: every record creates without error.
std::vector<kx_OBJ> createAll(kx_MODEL m, const SDAS &records) {
    std::vector<kx_OBJ> made;
    for (int i = 0; i < records.count; ++i) {
        kx_OBJ o = kx_CreateObjectFromSyntax(m, records.data[i], nullptr);
        EXPECT_NE(o, nullptr) << records.data[i];
        if (o) {
            EXPECT_FALSE(kx_HasSyntaxError(o)) << records.data[i];
        }
        made.push_back(o);
    }
    return made;
}

TEST_F(NurbApproxSurfaces, IsoLinesOfTheHermiteTable) {
    kx_OBJ sphere = sb->sphereOctant(2.0, 6);
    ASSERT_EQ(kx_ForceValidTable(sphere), 1);
    const s_Array *U = kx_GetSurfaceUList(sphere), *V = kx_GetSurfaceVList(sphere),
                  *H = kx_GetSurfaceHermiteTable(sphere);
    ASSERT_TRUE(U && V && H);
    const int L = V->upper[0] - V->lower[0];
    for (int dir = 1; dir <= 2; ++dir) {
        const s_Array *run = dir == 1 ? V : U;
        const int at = 2;
        NURBCurve f;
        kx_InitializeNURBCurve(&f);
        ASSERT_EQ(dir == 1 ? kx_GetSurfUConstAsNURB(sphere, at, &f) : kx_GetSurfVConstAsNURB(sphere, at, &f),
                  1);
        const int Lr = run->upper[0] - run->lower[0];
        EXPECT_EQ(f.nv, 2 * Lr + 2);
        // Every interior knot twice, at the list's parameters.
        for (int k = 1; k < Lr; ++k) {
            EXPECT_EQ(kx::A1(&f.knots, 3 + 2 * k), kx::A1(run, k));
            EXPECT_EQ(kx::A1(&f.knots, 4 + 2 * k), kx::A1(run, k));
        }
        // Through the table's nodes; between them within a hair of the
        // sphere of radius 2.
        kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
        const int m = 4 * Lr;
        kx_Redim(&p, 1, 0, m);
        for (int i = 0; i <= m; ++i)
            kx::A1(&p, i) = double(i) / m;
        kx_Redim(&r, 3, 0, m, 0, 1, 1, 3);
        ASSERT_EQ(kx_NURBCurveEval(&f, &p, 0, &r, nullptr), 0);
        for (int i = 0; i <= m; ++i) {
            const double x = kx::A3(&r, i, 0, 1), y = kx::A3(&r, i, 0, 2), z = kx::A3(&r, i, 0, 3);
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2.0, 2e-3);
        }
        kx_Redim(&p, 1, 0, Lr);
        for (int e = 0; e <= Lr; ++e)
            kx::A1(&p, e) = kx::A1(run, e);
        kx_Redim(&r, 3, 0, Lr, 0, 1, 1, 3);
        ASSERT_EQ(kx_NURBCurveEval(&f, &p, 0, &r, nullptr), 0);
        for (int e = 0; e <= Lr; ++e)
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(kx::A3(&r, e, 0, c), dir == 1 ? kx::A4(H, at, e, 0, c) : kx::A4(H, e, at, 0, c),
                            1e-12);
        kx_DeallocateNURBCurve(&f);
    }
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    EXPECT_EQ(kx_GetSurfUConstAsNURB(sphere, L + 5, &f), 0);
    EXPECT_EQ(kx_GetSurfVConstAsNURB(nullptr, 0, &f), 0);
    EXPECT_EQ(kx_GetSurfUConstAsNURB(sphere, 0, nullptr), 0);
    kx_DeallocateNURBCurve(&f);
}

TEST_F(NurbApproxSurfaces, BSurfRecordsFromANet) {
    // A 3 x 3 uniform quadratic net with its four corners given by name:
    // five AbsPoints (nine less four) and the BSurf, which evaluates as the
    // record.
    Form f;
    f.s.uOrder = f.s.vOrder = 3;
    f.s.nvu = f.s.nvv = 3;
    f.s.unif_wts = f.s.unif_knots = 1;
    kx_Redim(&f.s.uKnots, 1, 1, 6);
    kx_Redim(&f.s.vKnots, 1, 1, 6);
    kx_KNOTS(3, 3, &f.s.uKnots);
    kx_KNOTS(3, 3, &f.s.vKnots);
    kx_Redim(&f.s.ctrlNet, 3, 1, 3, 1, 3, 0, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            kx::A3(&f.s.ctrlNet, i, j, 0) = 1;
            kx::A3(&f.s.ctrlNet, i, j, 1) = i;
            kx::A3(&f.s.ctrlNet, i, j, 2) = j;
            kx::A3(&f.s.ctrlNet, i, j, 3) = (i == 2 && j == 2) ? 1.0 : 0.0;
        }
    kxtest::point(model, "C00", 1, 1, 0);
    kxtest::point(model, "C10", 3, 1, 0);
    kxtest::point(model, "C01", 1, 3, 0);
    kxtest::point(model, "C11", 3, 3, 0);
    SDAS rec{0, nullptr};
    ASSERT_EQ(kx_MakeBSurfFromData(model, &f.s, "NT", 0, "C00 C10 C01 C11", 14, 5, 3, 1, &rec), 0);
    ASSERT_EQ(rec.count, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(rec.data[i]).rfind("AbsPoint NT", 0), 0u) << rec.data[i];
    const std::string surf = rec.data[5];
    EXPECT_EQ(surf.rfind("BSurf NT 3 19 4x8 4x8 0 / 2 2 3\n { C00 NT2_1 C10 \n  ", 0), 0u) << surf;
    std::vector<kx_OBJ> made = createAll(model, rec);
    ASSERT_EQ(kx_ForceValidTable(made.back()), 1);
    const std::vector<double> got = objectGrid(made.back(), 4), want = formGrid(f.s, 4);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-9);
    kx_RedimSDAS(&rec, 0);
    // The same name again: taken, nothing written.
    EXPECT_EQ(kx_MakeBSurfFromData(model, &f.s, "NT", 0, "", 14, 5, 3, 1, &rec), 1);
    EXPECT_EQ(rec.count, 0);
    // Layout 1 with four rows in v: BCurves base1..base4 and a BLoftSurf.
    Form g;
    g.s.uOrder = 2;
    g.s.vOrder = 3;
    g.s.nvu = 2;
    g.s.nvv = 4;
    kx_Redim(&g.s.ctrlNet, 3, 1, 2, 1, 4, 0, 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 4; ++j) {
            kx::A3(&g.s.ctrlNet, i, j, 1) = i;
            kx::A3(&g.s.ctrlNet, i, j, 2) = j;
            kx::A3(&g.s.ctrlNet, i, j, 3) = j * j * 0.1;
        }
    ASSERT_EQ(kx_MakeBSurfFromData(model, &g.s, "LF", 1, nullptr, 14, 5, 3, 1, &rec), 0);
    ASSERT_EQ(rec.count, 8 + 4 + 1);
    int curves = 0;
    for (int i = 0; i < rec.count; ++i)
        if (std::string(rec.data[i]).rfind("BCurve LF", 0) == 0) ++curves;
    EXPECT_EQ(curves, 4);
    EXPECT_EQ(std::string(rec.data[rec.count - 1]), "BLoftSurf LF 3 3 4x8 4x8 0 / * 2 { LF1 LF2 LF3 LF4 } ;");
    made = createAll(model, rec);
    kx_RedimSDAS(&rec, 0);
}

TEST_F(NurbApproxSurfaces, BSurfaceOfFourCornerPoints) {
    const double P[4][3] = {{0, 0, 0}, {4, 0, 1}, {0, 3, 2}, {5, 4, 0}};
    kx_OBJ c[4] = {kxtest::point(model, "Q00", P[0][0], P[0][1], P[0][2]),
                   kxtest::point(model, "Q10", P[1][0], P[1][1], P[1][2]),
                   kxtest::point(model, "Q01", P[2][0], P[2][1], P[2][2]),
                   kxtest::point(model, "Q11", P[3][0], P[3][1], P[3][2])};
    {
        SDAS rec{0, nullptr};
        ASSERT_EQ(kx_MakeBSurface(model, c, "BB", 0, 3, 2, 5, 4, 14, 5, 3, &rec), 0);
        std::vector<kx_OBJ> made = createAll(model, rec);
        kx_OBJ s = made.back();
        ASSERT_EQ(kx_ForceValidTable(s), 1);
        // The bilinear patch of the corners: the records carry the control
        // points (thirds, quarters) with the digits they need, not rounded
        // to the model's decimal places.
        const std::vector<double> got = objectGrid(s, 5);
        for (int i = 0; i <= 5; ++i)
            for (int j = 0; j <= 5; ++j) {
                const double a = i / 5.0, b = j / 5.0;
                for (int k = 0; k < 3; ++k) {
                    const double want = (1 - a) * (1 - b) * P[0][k] + a * (1 - b) * P[1][k] +
                                        (1 - a) * b * P[2][k] + a * b * P[3][k];
                    EXPECT_NEAR(got[size_t(3 * (6 * i + j) + k)], want, 1e-9);
                }
            }
        kx_RedimSDAS(&rec, 0);
    }
    {
        // The smallest net, two by two: the bilinear patch itself.
        SDAS rec{0, nullptr};
        ASSERT_EQ(kx_MakeBSurface(model, c, "BM", 0, 3, 3, 2, 2, 14, 5, 3, &rec), 0);
        std::vector<kx_OBJ> made = createAll(model, rec);
        ASSERT_EQ(kx_ForceValidTable(made.back()), 1);
        const std::vector<double> got = objectGrid(made.back(), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[size_t(9 + k)], P[3][k], 1e-9);
        kx_RedimSDAS(&rec, 0);
    }
    // A corner that is no point: 2 and no records.
    kx_OBJ line = build(model, "LN", "Line", {c[0], c[1]});
    kx_OBJ bad[4] = {c[0], c[1], c[2], line};
    SDAS rec{0, nullptr};
    EXPECT_EQ(kx_MakeBSurface(model, bad, "BX", 0, 3, 3, 4, 4, 14, 5, 3, &rec), 2);
    EXPECT_EQ(rec.count, 0);
}

// A surface ruled between two quadratic NURB curves on the knots 2 .. 5
// with an interior knot at 3.11 (t = 0.37, between table nodes): a double
// knot makes a corner (breakline order 1), a single one a kink of the
// curvature (order 2). The cubic patch fit cuts at the breakline, keeps
// three knots at a corner and, after the join, two at the order-2 line; the
// quadratic-by-linear surface is then reproduced between the table nodes,
// in metres and in millimetres with the tolerance scaled alike.
TEST_F(NurbApproxSurfaces, PatchFitCutsAtBreaklinesBetweenTableNodes) {
    for (int mult : {2, 1})
        for (double k : {1.0, 1000.0}) {
            restart(nullptr);
            std::vector<double> kn = {2.0};
            kn.insert(kn.end(), size_t(mult), 3.11);
            kn.push_back(5.0);
            kx_OBJ kl = build(model, "KL", "KnotList", std::vector<kxtest::Arg>(kn.begin(), kn.end()), {}, {int(kn.size())});
            const int n = mult + 3;
            auto curve = [&](const char *name, double y0, double bulge) {
                std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kl};
                for (int i = 0; i < n; ++i) {
                    args.emplace_back(kxtest::point(model, (std::string(name) + std::to_string(i)).c_str(),
                                                    k * 2 * i, k * (y0 + 0.3 * (i % 2)), k * bulge * ((i * i) % 3)));
                    args.emplace_back(1.0);
                }
                return build(model, name, "NURBCurve", args, {8, 4, 2}, {n});
            };
            kx_OBJ rs = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, curve("P", 0, 0.5), curve("Q", 3, 0.2)},
                              {8, 1, 8, 1, 0});
            ASSERT_EQ(kx_ForceValidTable(rs), 1);
            ASSERT_EQ(kx_NumSurfBreaks(rs, 1, -1), 1);
            EXPECT_EQ(kx_GetSurfBreak(rs, 1, -1, 1)->order, mult == 2 ? 1 : 2);
            const int order[2] = {4, 4}, cap[2] = {30, 30};
            SDAP list{0, nullptr};
            int done = 0;
            double dev = -1, big[3];
            ASSERT_EQ(kx_SeekNUBSurfFitX(rs, 1e-6 * k, order, nullptr, cap, nullptr, nullptr, 1, &list, &done, &dev,
                                         big),
                      0);
            ASSERT_EQ(list.count, 1);
            auto *s = static_cast<NURBSurface *>(list.data[0]);
            int at = 0;
            for (int i = 1; i <= s->nvu + s->uOrder; ++i)
                at += std::fabs(kx::A1(&s->uKnots, i) - 0.37) < 1e-12;
            EXPECT_EQ(at, mult == 2 ? 3 : 2) << k;
            EXPECT_LT(big[0], 1e-9 * k);
            double worst = 0;
            for (double u = 0.0013; u < 1; u += 0.0371)
                for (double v = 0.011; v < 1; v += 0.093) {
                    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL), F(kx_ARRAY_REAL);
                    kx_Redim(&U, 1, 0, 0);
                    kx_Redim(&V, 1, 0, 0);
                    kx::A1(&U, 0) = u;
                    kx::A1(&V, 0) = v;
                    kx_Redim(&R, 3, 0, 0, 0, 0, 1, 3);
                    kx_Redim(&F, 3, 0, 0, 0, 0, 1, 3);
                    ASSERT_EQ(kx_EvalSurfaceByType(rs, &U, &V, 0, &R), 1);
                    ASSERT_EQ(kx_NURBSurfEval(s, &U, &V, 0, &F, nullptr, nullptr), 0);
                    worst = std::max(worst, std::hypot(kx::A3(&R, 0, 0, 1) - kx::A3(&F, 0, 0, 1),
                                                       kx::A3(&R, 0, 0, 2) - kx::A3(&F, 0, 0, 2),
                                                       kx::A3(&R, 0, 0, 3) - kx::A3(&F, 0, 0, 3)));
                }
            EXPECT_LT(worst, 1e-9 * k) << mult << " " << k;
            for (int i = 0; i < list.count; ++i) {
                kx_DeallocateNURBSurface(static_cast<NURBSurface *>(list.data[i]));
                std::free(list.data[i]);
            }
            kx_RedimSDAP(&list, 0);
        }
}

} // namespace
// Along a surface ruled between two polylines with a corner at t = 0.3 the
// parameter list repeats 0.3: the iso-line has a triple knot there and one
// control point more (L + b + 2 = 11 + 10 + 2), and runs along both legs
// exactly, the corner included.
TEST_F(NurbApproxSurfaces, IsoLineThroughACornerOfTheTable) {
    auto P = [&](const char *n, double x, double y, double z) { return kxtest::point(model, n, x, y, z); };
    auto L = [&](const char *n, kx_OBJ a, kx_OBJ b) {
        return build(model, n, "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    };
    auto leg = [&](const char *n, double z) {
        const std::string s(n);
        kx_OBJ a = P((s + "0").c_str(), 0, 0, z), b = P((s + "1").c_str(), 3, 0, z), c = P((s + "2").c_str(), 3, 7, z);
        return build(model, n, "PolyCurve",
                     {kx_DEFAULTOBJECT, L((s + "a").c_str(), a, b), 0.3, L((s + "b").c_str(), b, c), 1.0}, {10, 1},
                     {2});
    };
    kx_OBJ rs = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, leg("C1", 0), leg("C2", 5)}, {10, 1, 2, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(rs), 1) << kx_GetObjectError(rs);
    const s_Array *U = kx_GetSurfaceUList(rs);
    ASSERT_EQ(U->upper[0] - U->lower[0], 11);
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    ASSERT_EQ(kx_GetSurfVConstAsNURB(rs, 1, &f), 1);
    EXPECT_EQ(f.order, 4);
    EXPECT_EQ(f.nv, 23);
    int at03 = 0;
    for (int k = 1; k <= f.nv + 4; ++k)
        if (std::fabs(kx::A1(&f.knots, k) - 0.3) < 1e-12) ++at03;
    EXPECT_EQ(at03, 3);
    const double ts[] = {0.0, 0.15, 0.3, 0.31, 0.65, 1.0};
    const double want[][3] = {{0, 0, 2.5}, {1.5, 0, 2.5}, {3, 0, 2.5}, {3, 0.1, 2.5}, {3, 3.5, 2.5}, {3, 7, 2.5}};
    kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&p, 1, 0, 5);
    for (int i = 0; i <= 5; ++i)
        kx::A1(&p, i) = ts[i];
    kx_Redim(&r, 3, 0, 5, 0, 0, 1, 3);
    ASSERT_EQ(kx_NURBCurveEval(&f, &p, 0, &r, nullptr), 0);
    for (int i = 0; i <= 5; ++i)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(kx::A3(&r, i, 0, c), want[i][c - 1], 1e-9) << ts[i] << " " << c;
    kx_DeallocateNURBCurve(&f);
}

namespace {

// Fixtures on which a fit judged at its table's nodes only passes while it
// strays between them: a surface of revolution about a tilted axis, the
// offset of a sphere near its pole and a surface ruled between polylines
// with a knuckle between two nodes. Each is compared with its closed form
// at parameters between the nodes, in metres and in millimetres.
class FitsJudgedBetweenNodes : public NurbApproxSurfaces {
protected:
    // The largest of dist(p) over the form's points on a dense grid of
    // parameters that are not table nodes.
    template <class D> static double worstOf(const NURBSurface &s, D dist, int n = 97) {
        const std::vector<double> g = formGrid(s, n);
        double worst = 0;
        for (size_t i = 0; i < g.size(); i += 3)
            worst = std::max(worst, dist(&g[i]));
        return worst;
    }
    // A RevSurf of an arc in a meridian plane of the axis through A along
    // d, turned from 30 to 250 degrees: its meridian is the circle of
    // centre (hc, rc) and radius R in (height, radius).
    struct Rev {
        double A[3], d[3], hc, rc, R;
        double dist(const double *x) const {
            double q[3], h = 0;
            for (int c = 0; c < 3; ++c) {
                q[c] = x[c] - A[c];
                h += q[c] * d[c];
            }
            double r2 = 0;
            for (int c = 0; c < 3; ++c)
                r2 += (q[c] - h * d[c]) * (q[c] - h * d[c]);
            return std::fabs(std::hypot(h - hc, std::sqrt(r2) - rc) - R);
        }
    };
    kx_OBJ revSurf(double k, Rev *rev) {
        const double raw[3] = {0.3, -0.2, 1.0}, len = std::sqrt(0.09 + 0.04 + 1.0);
        *rev = Rev{{0.5 * k, 0.2 * k, -0.1 * k},
                   {raw[0] / len, raw[1] / len, raw[2] / len},
                   1.0 * k,
                   2.0 * k,
                   0.8 * k};
        // e: a unit vector across the axis.
        double e[3] = {rev->d[2], 0, -rev->d[0]};
        const double el = std::hypot(e[0], e[2]);
        e[0] /= el;
        e[2] /= el;
        auto at = [&](const char *name, double deg) {
            const double h = rev->hc + rev->R * std::cos(deg * M_PI / 180),
                         r = rev->rc + rev->R * std::sin(deg * M_PI / 180);
            return kxtest::point(model, name, rev->A[0] + h * rev->d[0] + r * e[0],
                                 rev->A[1] + h * rev->d[1] + r * e[1], rev->A[2] + h * rev->d[2] + r * e[2]);
        };
        kx_OBJ g = build(model, "G", "Arc", {kx_DEFAULTOBJECT, at("G0", -60), at("G1", 10), at("G2", 80)},
                         {8, 1, 1});
        kx_OBJ a0 = kxtest::point(model, "X0", rev->A[0], rev->A[1], rev->A[2]);
        kx_OBJ a1 = kxtest::point(model, "X1", rev->A[0] + k * rev->d[0], rev->A[1] + k * rev->d[1],
                                  rev->A[2] + k * rev->d[2]);
        kx_OBJ axis = build(model, "AX", "Line", {kx_DEFAULTOBJECT, a0, a1}, {8, 1});
        return build(model, "RV", "RevSurf", {kx_DEFAULTOBJECT, g, axis, 30.0, 250.0}, {8, 1, 8, 1, 0});
    }
};

// A fit that answers 0 lies within its tolerance of the surface between the
// nodes as well; one that cannot says 246 with its true largest distance.
TEST_F(FitsJudgedBetweenNodes, RevolvedArcAboutATiltedAxis) {
    for (double k : {1.0, 1000.0})
        for (double tol : {5e-4, 5e-5}) {
            restart(nullptr);
            sb = std::make_unique<kxtest::SurfaceBuilder>(model);
            Rev rev;
            kx_OBJ rs = revSurf(k, &rev);
            ASSERT_EQ(kx_ForceValidTable(rs), 1) << kx_GetObjectError(rs);
            Form f;
            double dev = 0, dn, dt, big[3] = {0, 0, 0};
            const int code =
                kx_MakeSurfNURBApprox(rs, 1, tol * k, -4, -4, 128, 128, 0, &f.s, &dev, &dn, &dt, big);
            const double worst = worstOf(f.s, [&](const double *x) { return rev.dist(x); });
            if (code == 0) {
                EXPECT_LE(worst, 1.05 * tol * k) << k << " " << tol;
            } else {
                EXPECT_EQ(code, KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) << k << " " << tol;
                EXPECT_GT(big[0], tol * k) << k << " " << tol;
            }
            EXPECT_LE(big[0], 1.5 * std::max(worst, tol * k)) << "the largest distance told";
        }
}

// The offset of a sphere octant (a pole at its top edge): the fit is judged
// up to the pole.
TEST_F(FitsJudgedBetweenNodes, OffsetOfASphereUpToItsPole) {
    for (double k : {1.0, 1000.0}) {
        restart(nullptr);
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        kx_OBJ sphere = sb->sphereOctant(3.4 * k, 8);
        kx_OBJ off = build(model, "OF", "OffsetSurf", {sphere, 0.6 * k}, {8, 1, 8, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(off), 1) << kx_GetObjectError(off);
        // Which way the offset goes is the kernel's; the radius is one of two.
        const double tol = 1.7e-3 * k;
        Form f;
        double dev = 0, dn, dt, big[3] = {0, 0, 0};
        const int code = kx_MakeSurfNURBApprox(off, 1, tol, -4, -4, 128, 128, 0, &f.s, &dev, &dn, &dt, big);
        const std::vector<double> g = formGrid(f.s, 4);
        const double R = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        ASSERT_TRUE(std::fabs(R - 4.0 * k) < 0.01 * k || std::fabs(R - 2.8 * k) < 0.01 * k) << R;
        const double radius = std::fabs(R - 4.0 * k) < 0.01 * k ? 4.0 * k : 2.8 * k;
        const double worst = worstOf(f.s, [&](const double *x) {
            return std::fabs(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) - radius);
        });
        if (code == 0)
            EXPECT_LE(worst, 1.05 * tol) << k;
        else
            EXPECT_EQ(code, KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) << k;
    }
}

// A surface ruled between two polylines with a corner at u = 0.35, about 8
// units across: the Hermite conversion keeps the knuckle (a knot of full
// multiplicity there, the junction on the surface), and the fit is cut
// there too or says it misses.
TEST_F(FitsJudgedBetweenNodes, KnuckleBetweenTableNodes) {
    for (double k : {1.0, 1000.0}) {
        restart(nullptr);
        auto P = [&](const char *n, double x, double y, double z) {
            return kxtest::point(model, n, k * x, k * y, k * z);
        };
        auto L = [&](const char *n, kx_OBJ a, kx_OBJ b) {
            return build(model, n, "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
        };
        auto leg = [&](const char *n, double z, double lean) {
            const std::string s(n);
            kx_OBJ a = P((s + "0").c_str(), 0, 0, z), b = P((s + "1").c_str(), 2.8 + lean, 0.5, z + 0.3),
                   c = P((s + "2").c_str(), 3.2, 5.7, z - 0.4);
            return build(
                model, n, "PolyCurve",
                {kx_DEFAULTOBJECT, L((s + "a").c_str(), a, b), 0.35, L((s + "b").c_str(), b, c), 1.0}, {8, 1},
                {2});
        };
        kx_OBJ rs = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, leg("C1", 0, 0), leg("C2", 4.5, 0.7)},
                          {8, 1, 4, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(rs), 1) << kx_GetObjectError(rs);
        // The closed form: (1 - v) C1(u) + v C2(u), each leg straight on
        // either side of its corner at u = 0.35.
        const double c1[3][3] = {{0, 0, 0}, {2.8, 0.5, 0.3}, {3.2, 5.7, -0.4}},
                     c2[3][3] = {{0, 0, 4.5}, {3.5, 0.5, 4.8}, {3.2, 5.7, 4.1}};
        auto worstOn = [&](const NURBSurface &s) {
            const int n = 80;
            const std::vector<double> g = formGrid(s, n);
            double worst = 0;
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    const double u = double(i) / n, v = double(j) / n;
                    const int piece = u < 0.35 ? 0 : 1;
                    const double w = piece == 0 ? u / 0.35 : (u - 0.35) / 0.65;
                    double e2 = 0;
                    for (int c = 0; c < 3; ++c) {
                        const double a = (1 - w) * c1[piece][c] + w * c1[piece + 1][c];
                        const double b = (1 - w) * c2[piece][c] + w * c2[piece + 1][c];
                        const double x =
                            g[(size_t(i) * (n + 1) + size_t(j)) * 3 + size_t(c)] - k * ((1 - v) * a + v * b);
                        e2 += x * x;
                    }
                    worst = std::max(worst, std::sqrt(e2));
                }
            return worst;
        };
        Form h;
        ASSERT_EQ(kx_MakeSurfNUBSApprox(rs, &h.s), 1);
        EXPECT_LT(worstOn(h.s), 1e-6 * k) << "Hermite conversion, " << k;
        int at = 0;
        for (int i = 1; i <= h.s.nvu + 4; ++i)
            at += std::fabs(kx::A1(&h.s.uKnots, i) - 0.35) < 1e-12;
        EXPECT_EQ(at, 3) << k;
        Form f;
        double dev = 0, dn, dt, big[3] = {0, 0, 0};
        const int code =
            kx_MakeSurfNURBApprox(rs, 1, 1e-3 * k, -4, -4, 128, 128, 0, &f.s, &dev, &dn, &dt, big);
        if (code == 0)
            EXPECT_LT(worstOn(f.s), 1.05e-3 * k) << "fit, " << k;
        else
            EXPECT_EQ(code, KX_ERR_SPECIFIED_TOLERANCE_NOT_MET);
        EXPECT_EQ(code, 0) << "cut at the knuckle, the fit meets its tolerance";
    }
}

} // namespace
