// GDF and SAT importers: a box's panels become one bilinear surface a face
// whose areas add up to the box's, with every corner of the net made once;
// SAT "exactsur" records written by hand from the format; refusals.
#include <gtest/gtest.h>

#include <clocale>

#include <array>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"
#include "support/comma_locale.h"

namespace {

using V3 = std::array<double, 3>;

// The panels of a face o + s a + t b as a U x V grid, strip by strip
// (each strip a row of U panels along a).
void facePanels(std::ostringstream &out, V3 o, V3 a, V3 b, int U, int V) {
    auto at = [&](int i, int j) {
        V3 p;
        for (int c = 0; c < 3; ++c)
            p[size_t(c)] = o[size_t(c)] + a[size_t(c)] * i / U + b[size_t(c)] * j / V;
        return p;
    };
    for (int j = 0; j < V; ++j)
        for (int i = 0; i < U; ++i) {
            for (const V3 &p : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)})
                out << p[0] << " " << p[1] << " " << p[2] << "  ";
            out << "\n";
        }
}

class SurfaceImport : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    std::vector<kx_OBJ> ofClass(int cls) {
        std::vector<kx_OBJ> out;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectClass(o) == cls) out.push_back(o);
        return out;
    }
};

TEST_F(SurfaceImport, GdfBoxGivesOneSurfaceAFaceWithTheBoxArea) {
    // A 2 x 1 x 0.5 box, each face a 3 x 2 grid of panels: area 7.
    const double L = 2, B = 1, H = 0.5;
    std::ostringstream body;
    facePanels(body, {0, 0, 0}, {0, B, 0}, {L, 0, 0}, 3, 2); // bottom
    facePanels(body, {0, 0, H}, {L, 0, 0}, {0, B, 0}, 3, 2); // top
    facePanels(body, {0, 0, 0}, {L, 0, 0}, {0, 0, H}, 3, 2); // y = 0
    facePanels(body, {0, B, 0}, {0, 0, H}, {L, 0, 0}, 3, 2); // y = B
    facePanels(body, {0, 0, 0}, {0, 0, H}, {0, B, 0}, 3, 2); // x = 0
    facePanels(body, {L, 0, 0}, {0, B, 0}, {0, 0, H}, 3, 2); // x = L
    const std::string text = "box barge\n1.0 9.80665\n0 0\n36\n" + body.str();
    const std::string path = tmp.write("box.gdf", text);
    ASSERT_EQ(kx_ImportGDF(model, path.c_str(), nullptr, 0, 6), 0);
    const auto surfaces = ofClass(KX_CLASS_SURFACE);
    ASSERT_EQ(surfaces.size(), 6u);
    double total = 0;
    for (size_t k = 0; k < surfaces.size(); ++k) {
        double a = 0;
        ASSERT_EQ(kx_GetObjectError(surfaces[k]), 0);
        ASSERT_EQ(kx_SurfaceArea(surfaces[k], &a), 1);
        total += a;
        EXPECT_EQ(kx_GetObjectColor(surfaces[k]), 2 + int(k % 4));
        EXPECT_EQ(kx_GetObjectLayer(surfaces[k]), 6);
        int32_t u = 0, v = 0;
        kx_GetObjectInt(surfaces[k], 0, &u);
        kx_GetObjectInt(surfaces[k], 2, &v);
        EXPECT_EQ(u, 3);
        EXPECT_EQ(v, 2);
    }
    EXPECT_NEAR(total, 2 * (L * B + L * H + B * H), 1e-9);
    // Every net point stands once: the distinct grid points of the six faces
    // (net points are written with the model's three decimals).
    std::set<std::tuple<long, long, long>> distinct;
    const auto points = ofClass(KX_CLASS_POINT);
    for (kx_OBJ p : points) {
        double x[3];
        ASSERT_TRUE(kx_EvalPoint(p, x));
        distinct.insert({std::lround(x[0] * 1e3), std::lround(x[1] * 1e3), std::lround(x[2] * 1e3)});
    }
    EXPECT_EQ(distinct.size(), points.size());
    std::set<std::tuple<long, long, long>> expected;
    std::istringstream in(body.str());
    double c[3];
    while (in >> c[0] >> c[1] >> c[2])
        expected.insert({std::lround(c[0] * 1e3), std::lround(c[1] * 1e3), std::lround(c[2] * 1e3)});
    EXPECT_EQ(distinct, expected);
}

TEST_F(SurfaceImport, GdfGridInTwoBlocksAndLoftKind) {
    // One 3 x 2 grid given as two blocks of three panels, lofted (kind 1).
    std::ostringstream a, b;
    facePanels(a, {0, 0, 0}, {3, 0, 0}, {0, 1, 0}, 3, 1);
    facePanels(b, {0, 1, 0}, {3, 0, 0}, {0, 1, 0}, 3, 1);
    const std::string path = tmp.write("g.gdf", "t\n1 9.81\r\n0 0\n3\n" + a.str() + "3\n" + b.str() + "\n");
    ASSERT_EQ(kx_ImportGDF(model, path.c_str(), nullptr, 1, 0), 0);
    ASSERT_EQ(ofClass(KX_CLASS_SURFACE).size(), 1u);
    EXPECT_EQ(ofClass(KX_CLASS_CURVE).size(), 3u); // one BCurve a net row
    EXPECT_EQ(ofClass(KX_CLASS_POINT).size(), 12u);
    double area = 0;
    kx_SurfaceArea(ofClass(KX_CLASS_SURFACE)[0], &area);
    EXPECT_NEAR(area, 6, 1e-9);
}

// The surfaces' records are made in the C locale whatever the process's:
// under a comma-decimal locale a grid of half-unit panels keeps its area.
TEST_F(SurfaceImport, GdfGridUnderACommaDecimalLocale) {
    std::ostringstream a;
    facePanels(a, {0.25, 0.5, 0.75}, {1.5, 0, 0}, {0, 2.5, 0}, 3, 2);
    const std::string path = tmp.write("l.gdf", "t\n1 9.81\n0 0\n6\n" + a.str() + "\n");
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char *found = kxtest::useCommaDecimalLocale();
    if (!found) {
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    const int rc = kx_ImportGDF(model, path.c_str(), nullptr, 0, 0);
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_EQ(rc, 0);
    const auto sf = ofClass(KX_CLASS_SURFACE);
    ASSERT_EQ(sf.size(), 1u);
    double area = 0;
    kx_SurfaceArea(sf[0], &area);
    EXPECT_NEAR(area, 1.5 * 2.5, 1e-9);
    for (kx_OBJ p : ofClass(KX_CLASS_POINT)) {
        double x[3];
        ASSERT_TRUE(kx_EvalPoint(p, x));
        EXPECT_NEAR(x[2], 0.75, 1e-12);
    }
}

TEST_F(SurfaceImport, GdfRefusalsMakeNothing) {
    const std::string panel = "0 0 0 1 0 0 1 1 0 0 1 0\n";
    struct Case {
        std::string text;
        int code;
    } cases[] = {
        {"title\n1 9.81\n", KX_GDF_SHORT},
        {"title\n1\n0 0\n1\n" + panel, KX_GDF_SHORT},
        {"title\n1 9.81\n0 0\n2\n" + panel, KX_GDF_SHORT},           // ends inside the block
        {"title\n1 9.81\n0 0\n-1\n" + panel, KX_GDF_SHORT},          // a negative count
        {"title\n1 9.81\n0 0\n99999999999\n" + panel, KX_GDF_SHORT}, // a count past any file
        {"title\n1 9.81\n0 0\n1\n0 0 0 1 0 0 1 one 0 0 1 0\n", KX_GDF_SHORT},
        {"title\n1 9.81\n0 0\n1\n0 0 0 1 0 0 1 +-1 0 0 1 0\n", KX_GDF_SHORT}, // two signs: no number
    };
    for (const Case &c : cases) {
        const std::string path = tmp.write("bad.gdf", c.text);
        EXPECT_EQ(kx_ImportGDF(model, path.c_str(), nullptr, 0, 0), c.code) << c.text;
    }
    const std::string good = tmp.write("good.gdf", "title\n1 9.81\n0 0\n1\n" + panel);
    EXPECT_EQ(kx_ImportGDF(model, good.c_str(), nullptr, 3, 0), KX_GDF_BAD_KIND);
    EXPECT_EQ(kx_ImportGDF(model, tmp.path("none.gdf").c_str(), nullptr, 0, 0), KX_GDF_CANNOT_OPEN);
    // A block of no panels is no error: there is nothing to make.
    const std::string empty = tmp.write("empty.gdf", "title\n1 9.81\n0 0\n0\n");
    EXPECT_EQ(kx_ImportGDF(model, empty.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(kx_NObjects(model), 0);
}

// A record in the layout the importer reads: two words, the degrees, five
// words, the distinct knot counts, (value, multiplicity) pairs, then x y z w
// per control point with u running fastest.
std::string satRecord(int du, int dv, const std::string &uKnots, int nu, const std::string &vKnots, int nv,
                      int cu, int cv, double w = 1) {
    std::ostringstream s;
    s << "spline-surface $-1 -1 $-1 {\n exactsur full nurbs " << du << " " << dv
      << " rational open open none none " << nu << " " << nv << "\n " << uKnots << "\n " << vKnots << "\n";
    for (int j = 0; j < cv; ++j)
        for (int i = 0; i < cu; ++i)
            s << "  " << i << " " << j << " " << (i * j) << " " << (i == 0 && j == 0 ? 1.0 : w) << "\n";
    s << " 0 } 0.001 #\n";
    return s.str();
}

TEST_F(SurfaceImport, SatRecordsBecomeSurfaces) {
    // Degree 3 with the distinct knots 0 (3), 5 (1), 10 (3): five control
    // points in u; degree 1 with 0 (1), 1 (1): two in v.
    const std::string rec = satRecord(3, 1, "0 3 5 1 10 3", 3, "0 1 1 1", 2, 5, 2);
    const std::string path = tmp.write("a.sat", "700 0 1 0\n@7 unknown\nbody $-1 -1 $-1 $1 ;\n" + rec + rec +
                                                    "End-of-ACIS-data\n");
    ASSERT_EQ(kx_ImportSAT(model, path.c_str(), nullptr, 0, 7), 0);
    const auto surfaces = ofClass(KX_CLASS_SURFACE);
    ASSERT_EQ(surfaces.size(), 2u);
    // Every object made is on the layer asked for.
    for (int cls : {KX_CLASS_POINT, KX_CLASS_CURVE, KX_CLASS_SURFACE})
        for (kx_OBJ o : ofClass(cls))
            EXPECT_EQ(kx_GetObjectLayer(o), 7) << kx_GetObjectName(o);
    EXPECT_EQ(kx_GetObjectError(surfaces[0]), 0);
    EXPECT_EQ(kx_GetObjectColor(surfaces[0]), 2);
    EXPECT_EQ(ofClass(KX_CLASS_POINT).size(), 20u);
    // The net's last point (u 4, v 1) is (4, 1, 4).
    EXPECT_EQ(kx_NSupports(surfaces[0]) >= 10, true);
    double far[3] = {0, 0, 0};
    for (kx_OBJ p : ofClass(KX_CLASS_POINT)) {
        double x[3];
        kx_EvalPoint(p, x);
        if (x[0] + x[1] > far[0] + far[1]) std::copy(x, x + 3, far);
    }
    EXPECT_DOUBLE_EQ(far[0], 4);
    EXPECT_DOUBLE_EQ(far[2], 4);
}

TEST_F(SurfaceImport, SatWithoutRecordsAndCutShortRecords) {
    const std::string none = tmp.write("n.sat", "700 0 1 0\nbody $-1 ;\nEnd-of-ACIS-data\n");
    EXPECT_EQ(kx_ImportSAT(model, none.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(kx_NObjects(model), 0);
    const std::string rec = satRecord(3, 1, "0 3 5 1 10 3", 3, "0 1 1 1", 2, 5, 2);
    // Cut inside the control points, inside the knots, or claiming more
    // knots than the file holds: the record is dropped.
    for (size_t cut : {rec.size() - 30, rec.find("10 3") + 2}) {
        const std::string path = tmp.write("c.sat", rec.substr(0, cut));
        EXPECT_EQ(kx_ImportSAT(model, path.c_str(), nullptr, 0, 0), KX_SAT_BAD_RECORD) << cut;
    }
    const std::string huge =
        tmp.write("h.sat", satRecord(3, 1, "0 3 5 1 10 3", 3, "0 1 1 1", 2000000000, 5, 2));
    EXPECT_EQ(kx_ImportSAT(model, huge.c_str(), nullptr, 0, 0), KX_SAT_BAD_RECORD);
    const std::string badDegree = tmp.write("d.sat", satRecord(0, 1, "0 1 1 1", 2, "0 1 1 1", 2, 2, 2));
    EXPECT_EQ(kx_ImportSAT(model, badDegree.c_str(), nullptr, 0, 0), KX_SAT_BAD_RECORD);
    EXPECT_EQ(kx_NObjects(model), 0);
    EXPECT_EQ(kx_ImportSAT(model, tmp.path("none.sat").c_str(), nullptr, 0, 0), KX_SAT_CANNOT_OPEN);
}

// Knots that do not start at 0: 2 (3), 5 (1), 10 (3) in u, with the control
// points at their Greville abscissae (2, 3, 17/3, 25/3, 10), so that x runs
// linearly with the knots' parameter. Mapped onto 0 to 1 as (k - 2) / 8 the
// inner knot is 0.375 and x = 2 + 8 u over the whole surface.
TEST_F(SurfaceImport, SatKnotsThatDoNotStartAtZeroKeepTheSurfacesShape) {
    std::ostringstream s;
    s << "spline-surface $-1 -1 $-1 {\n exactsur full nurbs 3 1 rational open open none none 3 2\n"
         " 2 3 5 1 10 3\n 0 1 1 1\n";
    const double gx[5] = {2, 3, 17.0 / 3, 25.0 / 3, 10};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i)
            s << "  " << std::setprecision(17) << gx[i] << " " << (i == 2 ? 1 : 0) << " " << j << " 1\n";
    s << " 0 } 0.001 #\n";
    const std::string path = tmp.write("k.sat", "700 0 1 0\n" + s.str() + "End-of-ACIS-data\n");
    ASSERT_EQ(kx_ImportSAT(model, path.c_str(), nullptr, 0, 0), 0);
    const auto surfaces = ofClass(KX_CLASS_SURFACE);
    ASSERT_EQ(surfaces.size(), 1u);
    for (int i = 0; i <= 16; ++i) {
        const double uv[2] = {i / 16.0, 0.5};
        double p[3];
        ASSERT_TRUE(kx_SurfacePt(surfaces[0], uv, p));
        EXPECT_NEAR(p[0], 2 + 8 * uv[0], 1e-9) << i;
        EXPECT_NEAR(p[2], 0.5, 1e-9) << i;
    }
}

} // namespace
