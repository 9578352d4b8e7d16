// One hull under every model setting a user changes: the division
// multiplier, the decimal places, the units (converted as the Model
// Settings command converts them), the symmetry, the side the half hull is
// modelled on, and the road the surface came by (made by hand, read back
// from IGES, or as a mesh read back from STL). The counts, exports and
// reports of the analysis and exchange tools run on each, and each answer
// is checked against the base case as the setting says it transforms:
// panels by the multiplier squared, lengths by the unit factor, angles and
// closed stations unchanged, coordinates printed to the model's places.
// Every breach is gathered and printed at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

enum class Road { Hand, Iges, Stl };

struct Setting {
    const char *name;
    int divMult = 1;
    int places = 3;
    int units = KXU_M_KG; // converted from metres
    int mirrorX = 0, mirrorY = 1;
    int side = 1;
    Road road = Road::Hand;
};

// What the tools answer for one setting.
struct Answers {
    int panels = 0, images = 0, pnlPanels = 0, stlFacets = 0;
    double boxX = 0, boxY = 0, boxZ = 0; // extents of the visible objects
    int stations = 0, bad = 0;
    double maxHalfBreadth = 0, maxHeight = 0; // over the offsets wireframe
    int sections = 0;
    double firstLength = 0, midBevel = 0; // the first section's d0 + d1, a bevel at its middle
    int decimals = -1;                    // of the bevel report's Y column
    int places = 0;                       // the model's after the conversion
};

// A half hull from keel to sheer (the 6 x 4 net of the example hull, 20 m
// long) on one side, cut by 11 stations 2 m apart.
std::string hullText(const Setting &s) {
    static const double Y[4][6] = {{0, 0, 0, 0, 0, 0},
                                   {1.2, 1.44, 1.5, 1.44, 1.08, 0.125},
                                   {1.9, 2.28, 2.375, 2.28, 1.71, 0.225},
                                   {2.0, 2.4, 2.5, 2.4, 1.8, 0.25}};
    static const double Z[4][6] = {{0, 0, 0, 0, 0, 0.4},
                                   {0.15, 0.15, 0.15, 0.15, 0.15, 0.6},
                                   {1.2, 1.2, 1.2, 1.2, 1.2, 1.6},
                                   {3, 3, 3, 3, 3, 3.2}};
    std::ostringstream t;
    t << "Vesmar 1.34 \nUnits: m kg\nSymmetry: " << (s.mirrorX ? " x" : "") << (s.mirrorY ? " y" : "")
      << "\nPlaces: " << s.places << "\nDivMult: " << s.divMult << "\nBeginModel;\n";
    std::string net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) {
            const std::string n = "s" + std::to_string(i) + "p" + std::to_string(j);
            t << "AbsPoint " << n << " 1 1 / " << 4 * i << " " << s.side * Y[j][i] << " " << Z[j][i]
              << " ;\n";
            net += " " + n;
        }
    t << "BSurf hull 1 1 4x2 4x2 0 / 3 3 6 {" << net << " } ;\n";
    t << "EndModel;\n";
    return t.str();
}

std::string fileText(FILE *f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::getc(f)) != EOF;)
        s.push_back(char(c));
    return s;
}

// Builds the model of a setting by its road, runs every tool and collects
// the answers; false (with the reason) when the model cannot be made.
bool answer(const Setting &s, Answers &a, std::string &why) {
    kxtest::ScratchDir dir;
    kx_MODEL m = kxtest::readText(hullText(s));
    if (!m) {
        why = "model text refused";
        return false;
    }
    // The stations: levels 0..9 at X = 1, 3, .. 19, made before any
    // conversion, so that they are converted with the model.
    if (!kx_CreateObjectFromSyntax(m, "XContours st 1 1 / 0 9 1 2 { hull } ;", nullptr)) {
        why = "no stations";
        kx_DestroyModel(m);
        return false;
    }
    kx_OBJ surface = kx_GetObjectFromName(m, "hull");
    if (s.road == Road::Iges) {
        // Written out, and read back in place of the hand-made surface,
        // with the stations made again on what was read.
        const std::string path = dir.file("hull.igs");
        int rc = kxtest::writeIges(m, {"hull"}, path) == 1 ? 0 : -1;
        kx_ObjectDestroy(kx_GetObjectFromName(m, "st"));
        kx_ObjectDestroy(surface);
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        if (!rc) rc = kx_ReadIges(path.c_str(), m, &opt);
        const auto read = kxtest::objectsOfClass(m, KX_CLASS_SURFACE);
        surface = read.size() == 1 ? read[0] : nullptr;
        const std::string st =
            surface ? std::string("XContours st 1 1 / 0 9 1 2 { ") + kx_GetObjectName(surface) + " } ;" : "";
        if (rc || !surface || !kx_CreateObjectFromSyntax(m, st.c_str(), nullptr)) {
            why = "IGES read back failed: " + std::to_string(rc);
            kx_DestroyModel(m);
            return false;
        }
    } else if (s.road == Road::Stl) {
        // The mesh of the surface's STL in the same model; the surface is
        // hidden and only carries the stations.
        const std::string path = dir.file("hull.stl");
        FILE *f = std::fopen(path.c_str(), "wb");
        SDAH one{1, &surface};
        const bool written = f && kx_WriteSTL(&one, f, nullptr, 0, 0) > 0;
        if (f) std::fclose(f);
        const int rc = written ? kx_ImportSTL(m, path.c_str(), nullptr, 0, 0) : -1;
        const auto meshes = kxtest::objectsOfClass(m, KX_CLASS_TRIMESH);
        if (rc || meshes.empty()) {
            why = "STL read back failed: " + std::to_string(rc);
            kx_DestroyModel(m);
            return false;
        }
        kx_SetObjectVis(surface, 0);
        surface = meshes.front();
    }
    const bool mesh = kx_GetObjectClass(surface) == KX_CLASS_TRIMESH;
    kx_SetAllLayers(m, 1);
    if (s.units != KXU_M_KG && kx_ConvertModelUnits(m, s.units) != 0) {
        why = "conversion failed";
        kx_DestroyModel(m);
        return false;
    }
    a.places = kx_GetModelPlaces(m);

    a.panels = kx_CountPanels(m, nullptr, nullptr, &a.images);
    {
        void *one[1] = {surface};
        SDAP list{1, one};
        FILE *f = std::tmpfile();
        a.pnlPanels = mesh ? a.panels : kx_WritePNL(&list, 0, 0, 1e-6, "", f);
        std::fclose(f);
        SDAH slist{1, &surface};
        f = std::tmpfile();
        a.stlFacets = mesh ? 2 * a.panels : kx_WriteSTL(&slist, f, nullptr, 0, 0);
        std::fclose(f);
    }
    BBox box;
    SDAH own{1, &surface};
    kx_GetCombinedBBox(&own, &box);
    if (box.valid) {
        a.boxX = box.max[0] - box.min[0];
        a.boxY = std::max(std::fabs(box.min[1]), std::fabs(box.max[1]));
        a.boxZ = box.max[2] - box.min[2];
    }

    if (!mesh) {
        FILE *wf = std::tmpfile();
        SDAI ends{0, nullptr}, bad{0, nullptr};
        SDAF badX{0, nullptr};
        int warnings = 0;
        const double gap = 0.001 * kx_GetModelSize(m);
        if (kx_Make3DAofOffsets(m, gap, 1, 0, wf, &ends, &warnings, &bad, &badX, nullptr) == 0) {
            a.stations = ends.count;
            a.bad = bad.count;
            std::istringstream in(fileText(wf));
            int pen;
            double x, y, z;
            while (in >> pen >> x >> y >> z) {
                a.maxHalfBreadth = std::max(a.maxHalfBreadth, std::fabs(y));
                a.maxHeight = std::max(a.maxHeight, z);
            }
        }
        kx_RedimSDAI(&ends, 0);
        kx_RedimSDAI(&bad, 0);
        kx_RedimSDAF(&badX, 0);
        std::fclose(wf);
    }

    // The bevels of the hull (or mesh) at the stations.
    kx_OBJ levels = kx_GetObjectFromName(m, "st");
    if (levels) {
        SDAH list{1, &levels};
        FILE *f = std::tmpfile();
        a.sections = kx_PrintBevels(surface, &list, 0, f);
        std::istringstream in(fileText(f));
        std::fclose(f);
        std::string line;
        int section = 0;
        while (std::getline(in, line)) {
            if (line.find("Contour name:") != std::string::npos) ++section;
            int i;
            double y, z, d0, d1, bevel;
            if (section == 1 && line.rfind("           ", 0) == 0 &&
                std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf", &i, &y, &z, &d0, &d1, &bevel) == 6) {
                if (i == 0) {
                    a.firstLength = d0 + d1;
                    std::istringstream words(line);
                    std::string index, ytext;
                    words >> index >> ytext;
                    const size_t dot = ytext.find('.');
                    a.decimals = dot == std::string::npos ? 0 : int(ytext.size() - dot - 1);
                }
                if (i == 10) a.midBevel = bevel;
            }
        }
    }
    kx_DestroyModel(m);
    return true;
}

// A number as a report prints it to d decimals is good to half a unit of
// the last; d below 0 prints 6 decimals.
double printStep(int d) { return 0.5 * std::pow(10.0, -(d < 0 ? 6 : d)); }

TEST(SettingsSweep, EachAnswerTransformsAsItsSettingSays) {
    kx_AccessInit(nullptr);
    const std::vector<Setting> rows = {
        {"base"},
        {"DivMult 2", 2},
        {"DivMult 3", 3},
        {"places 1", 1, 1},
        {"places 6", 1, 6},
        {"millimetres", 1, 3, KXU_MM_G},
        {"feet", 1, 3, KXU_FT_LB},
        {"no symmetry", 1, 3, KXU_M_KG, 0, 0},
        {"mirror x and y", 1, 3, KXU_M_KG, 1, 1},
        {"modelled on -y", 1, 3, KXU_M_KG, 0, 1, -1},
        {"-y, no symmetry", 1, 3, KXU_M_KG, 0, 0, -1},
        {"-y in millimetres, DivMult 3", 3, 3, KXU_MM_G, 0, 1, -1},
        {"read from IGES", 1, 3, KXU_M_KG, 0, 1, 1, Road::Iges},
        {"IGES, millimetres, DivMult 2", 2, 3, KXU_MM_G, 0, 1, 1, Road::Iges},
        {"read from STL", 1, 3, KXU_M_KG, 0, 1, 1, Road::Stl},
        {"STL in feet", 1, 3, KXU_FT_LB, 0, 1, 1, Road::Stl},
    };
    Answers base, noSym, igesBase, stlBase;
    std::string why;
    ASSERT_TRUE(answer(rows[0], base, why)) << why;
    ASSERT_TRUE(answer(rows[7], noSym, why)) << why;
    ASSERT_TRUE(answer(rows[12], igesBase, why)) << why;
    ASSERT_TRUE(answer(rows[14], stlBase, why)) << why;
    // The base case against what it must be: the 4x2 by 4x2 hull has 64
    // panels, two images; its 10 stations close with the deck line and
    // give 10 bevel sections; the hull is 20 m long and 2.5 m in
    // half-breadth. Without the y mirror the deck line of each half section
    // runs from its sheer down to its keel on the centre plane (the keel
    // counts on both sides), so those stations close too.
    EXPECT_EQ(base.panels, 64);
    EXPECT_EQ(base.images, 2);
    EXPECT_EQ(base.stations, 10);
    EXPECT_EQ(base.bad, 0);
    EXPECT_EQ(noSym.bad, 0);
    EXPECT_EQ(base.sections, 10);
    EXPECT_NEAR(base.boxX, 20, 1e-9);
    EXPECT_GT(stlBase.panels, 0);
    EXPECT_GT(igesBase.panels, 0);

    std::vector<std::string> breaches;
    int checks = 0;
    for (const Setting &s : rows) {
        Answers a;
        if (!answer(s, a, why)) {
            breaches.push_back(std::string(s.name) + ": " + why);
            continue;
        }
        double f = 1, w = 1;
        kx_UnitConversionFactors(KXU_M_KG, s.units, &f, &w);
        const Answers &ref = s.road == Road::Iges  ? igesBase
                             : s.road == Road::Stl ? stlBase
                             : s.mirrorY == 0      ? noSym
                                                   : base;
        auto near = [&](const char *what, double got, double want, double tol) {
            ++checks;
            if (!(std::fabs(got - want) <= tol))
                breaches.push_back(std::string(s.name) + ": " + what + " " + std::to_string(got) +
                                   ", expected " + std::to_string(want));
        };
        auto same = [&](const char *what, double got, double want) { near(what, got, want, 0); };
        // Counts: panels by the multiplier squared, as the writers write them.
        const int d2 = s.divMult * s.divMult;
        same("panels", a.panels, s.road == Road::Stl ? ref.panels : ref.panels * d2);
        same("PNL panels", a.pnlPanels, a.panels);
        same("STL facets", a.stlFacets, 2 * a.panels);
        same("images", a.images, (s.mirrorX + 1) * (s.mirrorY + 1));
        // Lengths by the unit factor. The box is that of the evaluated
        // table: a finer one (a multiplier) may reach a little further on a
        // surface whose widest point lies between its nodes.
        const double boxTol = s.divMult == 1 ? 1e-9 : 2e-4;
        near("length", a.boxX, ref.boxX * f, boxTol * f * ref.boxX);
        near("half-breadth", a.boxY, ref.boxY * f, boxTol * f * ref.boxY);
        near("depth", a.boxZ, ref.boxZ * f, boxTol * f * ref.boxZ);
        // The places keep the precision the model had.
        same("places", a.places, s.units == KXU_MM_G ? s.places - 3 : s.places);
        if (s.road != Road::Stl) {
            // The same stations, closed alike on either side; twins at -X
            // when the model mirrors x.
            same("stations", a.stations, ref.stations * (s.mirrorX + 1));
            same("suspect stations", a.bad, ref.bad * (s.mirrorX + 1));
            const double t = printStep(a.places) + printStep(ref.places) * f;
            near("offsets half-breadth", a.maxHalfBreadth, ref.maxHalfBreadth * f, t);
            near("offsets height", a.maxHeight, ref.maxHeight * f, t);
        }
        // Bevels: the same sections, lengths by the factor printed to the
        // places less one, angles as they were.
        same("bevel sections", a.sections, ref.sections);
        near("section length", a.firstLength, ref.firstLength * f,
             2 * (printStep(a.places - 1) + printStep(ref.places - 1) * f));
        // The bevel's sign follows the surface's normal, which turns over
        // with the hull modelled on the other side; it is printed to 0.1
        // degree from the normal table, which a multiplier refines.
        near("bevel", s.side * a.midBevel, ref.midBevel, 0.15);
        same("report decimals", a.decimals, a.places - 1 < 0 ? 6 : a.places - 1);
    }
    std::string all;
    for (const std::string &b : breaches)
        all += b + "\n";
    EXPECT_TRUE(breaches.empty()) << breaches.size() << " of " << checks << " answers broke their rule:\n"
                                  << all;
    std::printf("settings sweep: %zu settings, %d answers checked\n", rows.size(), checks);
}

} // namespace
