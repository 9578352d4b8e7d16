// One hull under every model setting a user changes: the division
// multiplier, the decimal places, the units (converted as the Model
// Settings command converts them), the symmetry (mirrors and rotational
// copies), the side the half hull is modelled on, the road the surface came
// by (made by hand, read back from IGES, read back from DXF as a polygon
// mesh, or as a triangle mesh read back from STL), and the surface the
// bevels are asked of (the hull, or an identical copy that the stations do
// not cut). The counts, exports, reports and measurements of the analysis
// and exchange tools run on each, the written STL and DXF are read back by
// admesh and ezdxf, and each answer is checked against the base case as the
// setting says it transforms: panels by the multiplier squared, images by
// the symmetry, lengths by the unit factor f, areas by f squared, volumes by
// f cubed, angles, coefficients and closed stations unchanged, coordinates
// printed to the model's places. Every breach is gathered and printed at
// the end.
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
#include "support/refnum.h"

#include <regex>

namespace {

enum class Road { Hand, Iges, Dxf, Stl };

struct Setting {
    const char *name;
    int divMult = 1;
    int places = 3;
    int units = KXU_M_KG; // converted from metres
    int mirrorX = 0, mirrorY = 1;
    int side = 1;
    Road road = Road::Hand;
    int rotAxis = 0, copies = 1; // rotation axis (0 none, 1 x, 2 y, 3 z), images about it
    bool copy = false;           // bevels asked of an identical copy of the hull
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
    int symmetry[6] = {0, 0, 0, 0, 0, 0}; // the model's record as read
    // Measurements of the surface (or mesh) alone.
    double area = 0, propsArea = 0, centroidZ = 0, ixx = 0;
    double gauss[3] = {0, 0, 0}; // divergence-theorem volumes with the model's mirrors
    double clearance = 0;        // of the probe point from the surface
    // Of the sheer curve: its length and the distance of its centre of
    // curvature at t = 0.5 from the origin.
    double sheerLength = 0, curvatureCentre = 0;
    // Hydrostatics of the offsets wireframe at a draft of 1.5 m.
    int hydRc = -1;
    double hyd[30] = {};
    // The station nearest X = 0: its X, area, girth and waterline width.
    double midX = 0, midArea = 0, midGirth = 0, midWidth = 0;
    // The block's cells, images and volume.
    int cells = 0, cellImages = 0;
    double blockVolume = 0;
    // The weight schedule of the hull at unit weight 1 (a weight a square
    // metre): total weight and its first moments.
    float weight = 0, moments[3] = {0, 0, 0};
    // The STL written with the symmetry images, read by admesh, and the DXF
    // polygon meshes, read by ezdxf.
    double admeshFacets = -1, admeshMaxZ = 0, admeshMinZ = 0;
    double dxfMeshes = -1, dxfVertices = 0, dxfMaxZ = 0, dxfUnits = -1;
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
    std::string rotation;
    if (s.rotAxis) rotation = std::string("r") + "xyz"[s.rotAxis - 1] + std::to_string(s.copies);
    t << "Vesmar 1.34 \nUnits: m kg\nSymmetry: " << rotation << (s.mirrorX ? " x" : "") << (s.mirrorY ? " y" : "")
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
    // The sheer line through the net's top row, and a probe point inside
    // the model's box.
    t << "BCurve sheer 1 1 16x1 / * 3 { s0p3 s1p3 s2p3 s3p3 s4p3 s5p3 } ;\n";
    t << "AbsPoint probe 1 1 / 10 " << s.side * 1.0 << " 2 ;\n";
    // A block of 2 x 3 x 4 cells inside the hull's box, 4 x 1 x 1.
    std::string corners;
    for (int k = 0; k < 8; ++k) {
        t << "AbsPoint c" << k << " 0 1 / " << 2 + 4 * (k & 1) << " " << s.side * ((k >> 1) & 1) << " "
          << 1 + ((k >> 2) & 1) << " ;\n";
        corners += " c" + std::to_string(k);
    }
    t << "BSolid block 5 1 2x1 3x1 4x1 0 / * * * 2 2 2 2 2 {" << corners << " } ;\n";
    t << "EndModel;\n";
    return t.str();
}

// The number after a label of a report (a regular expression), NaN when
// the label is missing.
double reportField(const std::string &text, const std::string &label) {
    const std::regex re(label + R"(\s*([-+0-9.eE]+))");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stod(m[1].str()) : NAN;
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
    } else if (s.road == Road::Dxf) {
        // Written as a polygon mesh of the surface's table and read back
        // in place of the hand-made surface: a degree-1 loft through the
        // mesh rows, cut by the stations made again on it.
        const std::string path = dir.file("hull.dxf");
        FILE *f = std::fopen(path.c_str(), "w");
        SDAH one{1, &surface};
        if (f) kx_WriteDXFofList(f, &one, -1, 0, 1, 0, 0, 0);
        const bool written = f && std::fclose(f) == 0;
        kx_ObjectDestroy(kx_GetObjectFromName(m, "st"));
        kx_ObjectDestroy(surface);
        const int rc = written ? kx_ImportDXF(m, path.c_str(), nullptr, 31, 0, 1e-9, 0, 0, 1, nullptr) : -1;
        const auto read = kxtest::objectsOfClass(m, KX_CLASS_SURFACE);
        surface = read.size() == 1 ? read[0] : nullptr;
        const std::string st =
            surface ? std::string("XContours st 1 1 / 0 9 1 2 { ") + kx_GetObjectName(surface) + " } ;" : "";
        if (rc || !surface || !kx_CreateObjectFromSyntax(m, st.c_str(), nullptr)) {
            why = "DXF read back failed: " + std::to_string(rc);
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
    if (!mesh) kx_SetObjectUnitWt(surface, 1);
    kx_SetAllLayers(m, 1);
    if (s.units != KXU_M_KG && kx_ConvertModelUnits(m, s.units) != 0) {
        why = "conversion failed";
        kx_DestroyModel(m);
        return false;
    }
    a.places = kx_GetModelPlaces(m);
    double lf = 1, wf1 = 1; // the length factor of the conversion
    kx_UnitConversionFactors(KXU_M_KG, s.units, &lf, &wf1);
    if (const int32_t *sym = kx_GetModelSymmetry(m))
        for (int i = 0; i < 6; ++i)
            a.symmetry[i] = sym[i];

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
            // Floating at a draft of 1.5 m, in water of unit weight.
            BBox hbox;
            const double size = kx_FlotanExtents(wf, &ends, &hbox);
            s_HydrostaticsInput water{};
            water.specificWeight = 1;
            water.sink = float(1.5 * lf);
            int stationCount = 0, pointCount = 0;
            s_HydrostaticsResult r{};
            std::rewind(wf);
            kx::ScopedArray table;
            a.hydRc = kx_FlotanCalc(size, wf, &ends, &water, &stationCount, &pointCount, table.get(), &r);
            std::copy(r.slot, r.slot + 30, a.hyd);
            for (int i = 1; a.hydRc == 0 && i <= kx_UBound(table.get(), 1); ++i)
                if (i == 1 || std::fabs(kx::A2(table.get(), i, 1)) < std::fabs(a.midX)) {
                    a.midX = kx::A2(table.get(), i, 1);
                    a.midArea = kx::A2(table.get(), i, 2);
                    a.midGirth = kx::A2(table.get(), i, 5);
                    a.midWidth = kx::A2(table.get(), i, 6);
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
        // An identical copy of the hull, on the same (converted) net, that
        // the stations were not made on.
        kx_OBJ copy = nullptr;
        if (s.copy) {
            std::string net;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 6; ++i)
                    net += " s" + std::to_string(i) + "p" + std::to_string(j);
            copy = kx_CreateObjectFromSyntax(m, ("BSurf twin 1 1 4x2 4x2 0 / 3 3 6 {" + net + " } ;").c_str(),
                                             nullptr);
        }
        FILE *rf = std::tmpfile();
        a.sections = kx_PrintBevels(copy ? copy : surface, &list, 0, rf);
        std::istringstream in(fileText(rf));
        std::fclose(rf);
        if (copy) kx_ObjectDestroy(copy);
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

    a.cells = kx_CountCells(m, nullptr, nullptr, &a.cellImages);
    if (kx_OBJ block = kx_GetObjectFromName(m, "block")) {
        s_IntegralProps props;
        if (kx_ObjectIntegralProps(block, &props)) a.blockVolume = std::fabs(props.v[0]);
    }
    if (!mesh) {
        FILE *out = std::tmpfile(), *scratch = std::tmpfile();
        if (out && scratch) kx_WeightSchedule(m, "hull.vz2", 0, nullptr, out, scratch, 1, &a.weight, a.moments);
        if (out) std::fclose(out);
        if (scratch) std::fclose(scratch);
    }
    // Measurements of the surface alone.
    if (!mesh) {
        kx_SurfaceArea(surface, &a.area);
        s_IntegralProps props;
        if (kx_ObjectIntegralProps(surface, &props)) {
            a.propsArea = props.v[0];
            a.centroidZ = props.v[12];
            a.ixx = props.v[4];
        }
        const int mirror[3] = {s.mirrorX, s.mirrorY, 0};
        kx_GaussTheoremVolumes(&own, mirror, 0, a.gauss);
    }
    if (kx_OBJ probe = kx_GetObjectFromName(m, "probe")) {
        double q[3];
        if (kx_EvalPoint(probe, q)) kx_ClearancePointObject(probe, q, surface, &a.clearance);
    }
    if (kx_OBJ sheer = kx_GetObjectFromName(m, "sheer")) {
        kx_ArcDistance(sheer, 256, 0, 1, 0, &a.sheerLength);
        double c[3];
        if (kx_CurvatureCenter(sheer, 0.5, c) == 0) a.curvatureCentre = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }

    // The STL with the symmetry images, as admesh reads it.
    {
        const std::string path = dir.file("images.stl");
        FILE *sf = std::fopen(path.c_str(), "wb");
        const int facets = sf ? kx_WriteSTL(&own, sf, nullptr, 0, 1) : -1;
        if (sf && std::fclose(sf) == 0 && facets > 0) {
            const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
            a.admeshFacets = reportField(out, "Number of facets\\s*:");
            a.admeshMaxZ = reportField(out, "Max Z\\s*=");
            a.admeshMinZ = reportField(out, "Min Z\\s*=");
        }
    }
    // The DXF polygon meshes with the symmetry images, as ezdxf reads them.
    {
        const std::string path = dir.file("images.dxf");
        FILE *df = std::fopen(path.c_str(), "w");
        if (df) kx_WriteDXFofList(df, &own, -1, 0, 1, 1, 0, 0);
        if (df && std::fclose(df) == 0) {
            const std::vector<double> got = refnum::runNumbers(
                "import ezdxf\n"
                "doc = ezdxf.readfile('" + path + "')\n"
                "meshes = [e for e in doc.modelspace().query('POLYLINE') if e.is_polygon_mesh]\n"
                "zs = [v.dxf.location.z for e in meshes for v in e.vertices]\n"
                "print(len(meshes), len(zs), max(zs) if zs else 0, doc.header.get('$INSUNITS', -1))\n");
            if (got.size() == 4) {
                a.dxfMeshes = got[0];
                a.dxfVertices = got[1];
                a.dxfMaxZ = got[2];
                a.dxfUnits = got[3];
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
    KX_REQUIRE_PYTHON("ezdxf");
    ASSERT_NE(refnum::commandOutput("admesh --version 2>&1").find("ADMesh"), std::string::npos)
        << "admesh is needed (install it with scripts/setup)";
    Setting xOnly{"mirror x only", 1, 3, KXU_M_KG, 1, 0};
    Setting xRot{"mirror x, 2 copies about x", 1, 3, KXU_M_KG, 1, 0};
    xRot.rotAxis = 1;
    xRot.copies = 2;
    Setting xRotMm = xRot;
    xRotMm.name = "mirror x, 2 copies about x, millimetres, DivMult 2";
    xRotMm.units = KXU_MM_G;
    xRotMm.divMult = 2;
    // (A rotation keeps only the mirror of its own axis.)
    Setting zRot{"3 copies about z", 1, 3, KXU_M_KG, 0, 0};
    zRot.rotAxis = 3;
    zRot.copies = 3;
    Setting copy{"bevels of a copy"};
    copy.copy = true;
    Setting copyMm{"bevels of a copy, -y in millimetres, DivMult 3", 3, 3, KXU_MM_G, 0, 1, -1};
    copyMm.copy = true;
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
        {"read from DXF", 1, 3, KXU_M_KG, 0, 1, 1, Road::Dxf},
        {"DXF in millimetres, -y", 1, 3, KXU_MM_G, 0, 1, -1, Road::Dxf},
        {"DXF in feet, mirror x and y", 1, 3, KXU_FT_LB, 1, 1, 1, Road::Dxf},
        xOnly,
        xRot,
        xRotMm,
        zRot,
        copy,
        copyMm,
    };
    Answers base, noSym, igesBase, stlBase, dxfBase, xRotBase;
    std::string why;
    ASSERT_TRUE(answer(rows[0], base, why)) << why;
    ASSERT_TRUE(answer(rows[7], noSym, why)) << why;
    ASSERT_TRUE(answer(rows[12], igesBase, why)) << why;
    ASSERT_TRUE(answer(rows[14], stlBase, why)) << why;
    ASSERT_TRUE(answer(rows[16], dxfBase, why)) << why;
    ASSERT_TRUE(answer(xRot, xRotBase, why)) << why;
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
    EXPECT_EQ(dxfBase.panels, 64);
    // The measurements are there to be compared: a hull of some area, a
    // floating volume between the half hull's and the box's, the readers
    // saw the files.
    EXPECT_GT(base.area, 20 * 2);
    EXPECT_EQ(base.hydRc, 0);
    EXPECT_GT(base.hyd[KX_HYD_VOLUME], 0.3 * 20 * 5 * 1.5);
    EXPECT_LT(base.hyd[KX_HYD_VOLUME], 20 * 5 * 1.5);
    EXPECT_NEAR(base.hyd[KX_HYD_DRAFT], 1.5, 1e-6);
    EXPECT_EQ(base.cells, 24);
    EXPECT_NEAR(base.blockVolume, 4, 1e-9);
    // The hull at unit weight weighs its area in each of its two images.
    EXPECT_NEAR(base.weight, 2 * base.area, 1e-4 * base.area);
    EXPECT_GT(base.sheerLength, 20);
    EXPECT_GT(base.curvatureCentre, 0);
    EXPECT_GT(std::fabs(base.clearance), 0);
    EXPECT_EQ(base.admeshFacets, 2 * 64 * 2);
    EXPECT_EQ(base.dxfMeshes, 2);
    EXPECT_EQ(base.dxfVertices, 2 * 81);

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
                             : s.road == Road::Dxf ? dxfBase
                             : s.rotAxis == 1      ? xRotBase
                             : s.mirrorY == 0      ? noSym
                                                   : base;
        // The mirrors of the reference, for the answers that count images.
        const int refMirrors = ref.symmetry[1] + ref.symmetry[2];
        auto near = [&](const char *what, double got, double want, double tol) {
            ++checks;
            if (!(std::fabs(got - want) <= tol))
                breaches.push_back(std::string(s.name) + ": " + what + " " + std::to_string(got) +
                                   ", expected " + std::to_string(want));
        };
        auto same = [&](const char *what, double got, double want) { near(what, got, want, 0); };
        // Relative: within rel of the wanted value.
        auto rel = [&](const char *what, double got, double want, double r) {
            near(what, got, want, r * std::fabs(want));
        };
        // The symmetry record as the model file sets it.
        same("mirror x flag", a.symmetry[1], s.mirrorX);
        same("mirror y flag", a.symmetry[2], s.mirrorY);
        same("rotation axis", a.symmetry[4], s.rotAxis);
        same("rotational copies", a.symmetry[5], s.rotAxis ? s.copies - 1 : 0);
        // Counts: panels by the multiplier squared, as the writers write them.
        const int d2 = s.divMult * s.divMult;
        const int images = (s.mirrorX + 1) * (s.mirrorY + 1) * s.copies;
        same("panels", a.panels, s.road == Road::Stl ? ref.panels : ref.panels * d2);
        same("PNL panels", a.pnlPanels, a.panels);
        same("STL facets", a.stlFacets, 2 * a.panels);
        same("images", a.images, images);
        // Cells by the multiplier cubed, the block's volume by f cubed.
        same("cells", a.cells, 24 * d2 * s.divMult);
        same("cell images", a.cellImages, images);
        rel("block volume", a.blockVolume, 4 * f * f * f, 1e-9);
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
            same("stations", a.stations, ref.stations * (s.mirrorX + 1) / (ref.symmetry[1] + 1));
            same("suspect stations", a.bad, ref.bad * (s.mirrorX + 1) / (ref.symmetry[1] + 1));
            const double t = printStep(a.places) + printStep(ref.places) * f;
            near("offsets half-breadth", a.maxHalfBreadth, ref.maxHalfBreadth * f, t);
            near("offsets height", a.maxHeight, ref.maxHeight * f, t);
            // Hydrostatics of the stations at the same draft: volumes by
            // f cubed, areas by f squared, lengths by f, coefficients as
            // they were. A twin hull at -X doubles the volumes and areas
            // and joins the two at the middle, where the stations nearest
            // X = 0 and their twins bound one more interval (trapezoids).
            // The stations are printed to the model's places; a multiplier
            // refines the sections.
            const double twins = double(s.mirrorX + 1) / (ref.symmetry[1] + 1);
            const double gap = twins > 1 ? 2 * std::fabs(a.midX) : 0;
            const double hr = (s.divMult == 1 ? 2e-3 : 5e-3) + printStep(a.places) / (0.5 * f);
            same("hydrostatics result", a.hydRc, 0);
            rel("displaced volume", a.hyd[KX_HYD_VOLUME],
                ref.hyd[KX_HYD_VOLUME] * f * f * f * twins + gap * a.midArea, hr);
            rel("waterplane area", a.hyd[KX_HYD_WP_AREA],
                ref.hyd[KX_HYD_WP_AREA] * f * f * twins + gap * a.midWidth, hr);
            rel("wetted surface", a.hyd[KX_HYD_WETTED], ref.hyd[KX_HYD_WETTED] * f * f * twins + gap * a.midGirth,
                hr);
            rel("draft", a.hyd[KX_HYD_DRAFT], ref.hyd[KX_HYD_DRAFT] * f, hr);
            rel("waterline beam", a.hyd[KX_HYD_BWL], ref.hyd[KX_HYD_BWL] * f, hr);
            if (twins == 1) {
                rel("waterline length", a.hyd[KX_HYD_LWL], ref.hyd[KX_HYD_LWL] * f, hr);
                rel("transverse GM", a.hyd[KX_HYD_GMT], ref.hyd[KX_HYD_GMT] * f, 5 * hr);
                near("block coefficient", a.hyd[KX_HYD_CB], ref.hyd[KX_HYD_CB], hr);
            }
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
        // Measurements of the surface alone: areas by f squared, the
        // centroid by f, second moments by f to the fourth, the
        // divergence volumes by f cubed and by two for each mirror (their
        // sign follows the normal, which turns over on the other side).
        // The integrator interpolates in the evaluated table, which a
        // multiplier refines (the area of this hull grows by 0.4%).
        const double mr = s.divMult == 1 ? 1e-9 : 6e-3;
        if (s.road != Road::Stl) {
            rel("area", a.area, ref.area * f * f, mr);
            rel("integral area", a.propsArea, ref.propsArea * f * f, mr);
            rel("centroid z", a.centroidZ, ref.centroidZ * f, mr);
            rel("second moment IXX", a.ixx, ref.ixx * f * f * f * f, 2 * mr);
            // The weight schedule counts every image; weights go by the
            // conversion's weight factor, moments by the weight and length
            // factors. The height moment keeps its sign in every image but
            // those of a rotation about x.
            const double imageRatio = double(images) / ref.images;
            rel("schedule weight", a.weight, ref.weight * w * imageRatio, mr + 1e-6);
            if (s.rotAxis != 1 && ref.symmetry[4] != 1)
                rel("schedule height moment", a.moments[2], ref.moments[2] * w * f * imageRatio, mr + 1e-5);
            const double mirrors = std::pow(2.0, s.mirrorX + s.mirrorY - refMirrors);
            for (int k = 0; k < 3; ++k)
                rel(k == 0 ? "divergence volume x" : k == 1 ? "divergence volume y" : "divergence volume z",
                    s.side * a.gauss[k], ref.gauss[k] * f * f * f * mirrors, mr);
        }
        near("probe clearance", std::fabs(a.clearance), std::fabs(ref.clearance) * f, 1e-6 * f);
        rel("sheer length", a.sheerLength, ref.sheerLength * f, 1e-9);
        rel("centre of curvature", a.curvatureCentre, ref.curvatureCentre * f, 1e-9);
        // The STL with its images, read by admesh: two facets a panel in
        // each image, heights by f. The DXF polygon meshes with their
        // images, read by ezdxf: one an image, the table's nodes each,
        // heights by f, the units named. (Written of surfaces: the STL
        // road's mesh has its own writers.)
        if (s.road != Road::Stl) {
            same("admesh facets", a.admeshFacets, 2.0 * a.panels * images);
            rel("admesh top", a.admeshMaxZ, ref.admeshMaxZ * f, 1e-6);
            rel("admesh bottom", a.admeshMinZ, ref.admeshMinZ * f, 1e-6);
            same("DXF meshes", a.dxfMeshes, images);
            if (s.divMult == 1) same("DXF mesh nodes", a.dxfVertices, ref.dxfVertices / ref.dxfMeshes * images);
            rel("DXF top", a.dxfMaxZ, ref.dxfMaxZ * f, 1e-6);
            same("DXF units", a.dxfUnits, s.units == KXU_MM_G ? 4 : s.units == KXU_FT_LB ? 2 : 6);
        }
    }
    std::string all;
    for (const std::string &b : breaches)
        all += b + "\n";
    EXPECT_TRUE(breaches.empty()) << breaches.size() << " of " << checks << " answers broke their rule:\n"
                                  << all;
    std::printf("settings sweep: %zu settings, %d answers checked\n", rows.size(), checks);
}

} // namespace
