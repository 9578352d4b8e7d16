// STL of surface lists: a closed box of six surfaces, and half a box closed
// by its mirror image, are read by admesh as one closed, consistently
// oriented part of the right volume; the boundary points of neighbouring
// surfaces are merged, and unmatched ones are reported as free vertices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/refnum.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

double field(const std::string &text, const std::string &label) {
    const std::regex re(label + R"(\s*:\s*([-+0-9.eE]+))");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stod(m[1].str()) : NAN;
}

struct Face {
    const char *name;
    double p[4][3]; // corners (u, v) = (0, 0), (1, 0), (0, 1), (1, 1)
};

// The unit cube's faces, each with Su x Sv pointing out of the cube.
const Face kCube[6] = {
    {"bottom", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}},
    {"top", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
    {"front", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
    {"back", {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}},
    {"left", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}},
    {"right", {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}},
};

class StlSurfaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        char t[] = "/tmp/kxstlsXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        KernelTest::TearDown();
    }
    // A bilinear surface through the face's corners with div x div cells.
    kx_OBJ surface(const Face &f, int udiv, int vdiv) {
        std::string r;
        for (int k = 0; k < 4; ++k) {
            r = std::string("AbsPoint ") + f.name + std::to_string(k) + " 1 1 / " +
                std::to_string(f.p[k][0]) + " " + std::to_string(f.p[k][1]) + " " +
                std::to_string(f.p[k][2]) + " ;";
            EXPECT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
        }
        r = std::string("BSurf ") + f.name + " 1 1 " + std::to_string(udiv) + "x1 " + std::to_string(vdiv) +
            "x1 0 / 1 1 2 { " + f.name + "0 " + f.name + "1 " + f.name + "2 " + f.name + "3 } ;";
        kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
        EXPECT_NE(o, nullptr) << r;
        return o;
    }
    // Writes the list; the report's text in *report.
    int write(const std::vector<kx_OBJ> &objs, const std::string &path, int ascii, int symmetric,
              std::string *report) {
        SDAH list{0, nullptr};
        for (kx_OBJ o : objs)
            kx_AppendToSDAH(&list, o);
        FILE *f = std::fopen(path.c_str(), ascii ? "w" : "wb");
        FILE *r = std::fopen((path + ".txt").c_str(), "w");
        EXPECT_TRUE(f && r);
        const int n = kx_WriteSTL(&list, f, r, ascii, symmetric);
        std::fclose(f);
        std::fclose(r);
        kx_RedimSDAH(&list, 0);
        std::ifstream in(path + ".txt");
        std::stringstream ss;
        ss << in.rdbuf();
        *report = ss.str();
        return n;
    }
    // admesh's statistics of a file: one closed part, nothing to mend.
    void expectClosed(const std::string &path, int facets, double volume, double area) {
        const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
        ASSERT_NE(out.find("Results produced by ADMesh"), std::string::npos) << out;
        SCOPED_TRACE(out);
        EXPECT_EQ(field(out, "Number of facets"), facets);
        EXPECT_NEAR(field(out, "Volume"), volume, 1e-5);
        EXPECT_EQ(field(out, "Number of parts"), 1);
        for (const char *zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                                 "Facets reversed", "Backwards edges", "Normals fixed"})
            EXPECT_EQ(field(out, zero), 0) << zero;
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        double vol[3], got = 0;
        EXPECT_NEAR(kx_CheckSTL(f, vol, &got), 0, 1e-6);
        std::fclose(f);
        EXPECT_NEAR(got, area, 1e-5);
        for (double v : vol)
            EXPECT_NEAR(v, volume, 1e-5);
    }
    std::string dir;
};

TEST_F(StlSurfaces, ClosedBoxOfSixSurfacesBinaryAndAscii) {
    std::vector<kx_OBJ> faces;
    for (const Face &f : kCube)
        faces.push_back(surface(f, 4, 4));
    faces.push_back(faces[0]); // a repeated handle is written once
    for (int ascii : {0, 1}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        const std::string path = dir + (ascii ? "/a.stl" : "/b.stl");
        std::string report;
        EXPECT_EQ(write(faces, path, ascii, 0, &report), 6 * 2 * 16);
        EXPECT_EQ(report.find("Free vertex"), std::string::npos) << report;
        EXPECT_NE(report.find("WRITESTL: Surface          Tol      Edge\n"), std::string::npos) << report;
        // One merged group a boundary place: 8 corners and 3 inner points
        // on each of the 12 edges.
        EXPECT_NE(report.find("WRITESTL: Fixed edges = 44\n"), std::string::npos) << report;
        const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
        EXPECT_NE(out.find(ascii ? "ASCII STL file" : "Binary STL file"), std::string::npos) << out;
        if (!ascii) expectClosed(path, 192, 1.0, 6.0);
    }
}

// A binary file's header does not begin with "solid ", the first word of
// an ASCII file; a surface beyond the single-precision range of STL numbers
// is refused in either form, and nothing reaches the stream.
TEST_F(StlSurfaces, BinaryHeaderAndHugeCoordinates) {
    std::vector<kx_OBJ> faces = {surface(kCube[0], 2, 2)};
    std::string report;
    const std::string path = dir + "/b.stl";
    ASSERT_EQ(write(faces, path, 0, 0, &report), 8);
    std::ifstream in(path, std::ios::binary);
    std::string head(80, '\0');
    in.read(&head[0], 80);
    EXPECT_NE(head.substr(0, 6), "solid ") << head;
    EXPECT_EQ(head.find("StereoLithographic"), 0u) << head;

    for (double big : {1e39, 1.7e308}) {
        for (int k = 0; k < 4; ++k) {
            char r[200];
            std::snprintf(r, sizeof r, "AbsPoint h%d 1 1 / %.17g %.17g 0 ;", k, k % 2 ? big : -big,
                          k / 2 ? big : -big);
            kx_CreateObjectFromSyntax(model, r, nullptr);
        }
        kx_OBJ huge =
            kx_CreateObjectFromSyntax(model, "BSurf huge 1 1 2x1 2x1 0 / 1 1 2 { h0 h1 h2 h3 } ;", nullptr);
        ASSERT_NE(huge, nullptr);
        for (int ascii : {0, 1}) {
            const std::string out = dir + "/h.stl";
            EXPECT_EQ(write({huge}, out, ascii, 0, &report), KX_STL_OUT_OF_RANGE) << big << " " << ascii;
            std::ifstream h(out, std::ios::binary | std::ios::ate);
            EXPECT_EQ(h.tellg(), 0) << "nothing written";
        }
        for (const char *n : {"huge", "h0", "h1", "h2", "h3"})
            kx_ObjectDestroy(kx_GetObjectFromName(model, n));
    }
}

// A large export reports its cells to the host's progress record; a stop
// ends it with its own code before anything reaches the stream.
TEST_F(StlSurfaces, LargeExportReportsProgressAndStopsWhenAsked) {
    std::vector<kx_OBJ> faces;
    for (const Face &f : kCube)
        faces.push_back(surface(f, 200, 200));
    struct Asked {
        int reports = 0, stopAt = 0;
    } asked;
    s_SolveControl record{[](double, double, void *user, int, s_SolveControl *) {
                              auto *a = static_cast<Asked *>(user);
                              return ++a->reports == a->stopAt ? 1 : 0;
                          },
                          0, &asked};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);
    std::string report;
    EXPECT_EQ(write(faces, dir + "/whole.stl", 0, 0, &report), 6 * 2 * 40000);
    EXPECT_GE(asked.reports, 4);

    asked = Asked{};
    asked.stopAt = 2;
    const std::string path = dir + "/stopped.stl";
    EXPECT_EQ(write(faces, path, 0, 0, &report), KX_STL_STOPPED);
    kx_SetEvaluationProgress(before);
    EXPECT_EQ(asked.reports, 2);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST_F(StlSurfaces, HalfBoxClosesWithItsMirrorImage) {
    std::vector<kx_OBJ> faces;
    for (const Face &f : kCube)
        if (std::string(f.name) != "front") faces.push_back(surface(f, 3, 3));
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    std::string report;
    const std::string path = dir + "/half.stl";
    EXPECT_EQ(write(faces, path, 0, 1, &report), 2 * 5 * 18);
    EXPECT_EQ(report.find("Free vertex"), std::string::npos) << report;
    expectClosed(path, 180, 2.0, 10.0);
    // Without the symmetry flag the model's images are not written.
    EXPECT_EQ(write(faces, dir + "/own.stl", 0, 0, &report), 5 * 18);
}

TEST_F(StlSurfaces, UnmatchedDivisionsAreReportedAndTheFileIsStillWritten) {
    // Two faces meeting along x = 1, y = 0 .. 1: 3 against 4 divisions.
    kx_OBJ a = surface(kCube[0], 3, 3);
    kx_OBJ b = surface(kCube[5], 4, 2);
    std::string report;
    const std::string path = dir + "/open.stl";
    EXPECT_EQ(write({a, b}, path, 1, 0, &report), 2 * 9 + 2 * 8);
    EXPECT_NE(report.find("WRITESTL: Free vertex on           bottom at edge "), std::string::npos) << report;
    EXPECT_NE(report.find(" free vertices.  STL file creation will continue.\nWRITESTL: Please coordinate"),
              std::string::npos);
    EXPECT_EQ(refnum::commandOutput("tail -c 9 '" + path + "'"), "endsolid\n");
}

// A trimmed surface goes out as its triangulation: every triangle once,
// oriented alike.
TEST_F(StlSurfaces, TrimmedSurfaceIsWrittenFromItsTriangulation) {
    for (const char *r :
         {"AbsPoint c0 1 1 / 0 0 0 ;", "AbsPoint c1 1 1 / 2 0 0 ;", "AbsPoint c2 1 1 / 0 2 0 ;",
          "AbsPoint c3 1 1 / 2 2 0.5 ;", "BSurf base 1 1 4x1 4x1 0 / 1 1 2 { c0 c1 c2 c3 } ;",
          "AbsMagnet m1 1 1 / base 0.1 0.1 ;", "AbsMagnet m2 1 1 / base 0.9 0.1 ;",
          "AbsMagnet m3 1 1 / base 0.5 0.9 ;", "LineSnake e1 1 1 8x1 / * m1 m2 ;",
          "LineSnake e2 1 1 8x1 / * m2 m3 ;", "LineSnake e3 1 1 8x1 / * m3 m1 ;",
          "TrimSurf tri 1 3 8x1 8x1 0 / 1 100 base { e1 e2 e3 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ tri = kx_GetObjectFromName(model, "tri");
    const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(tri);
    ASSERT_NE(t, nullptr);
    std::string report;
    const std::string path = dir + "/trim.stl";
    EXPECT_EQ(write({tri}, path, 0, 0, &report), t->triangles.count / 3);
    // The loop's closing point meets its first: always one merged group.
    EXPECT_NE(report.find("WRITESTL: Fixed edges = "), std::string::npos);
    const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
    EXPECT_EQ(field(out, "Number of facets"), t->triangles.count / 3) << out;
    EXPECT_EQ(field(out, "Number of parts"), 1) << out;
    // admesh closes the open surface with facets of its own; the facets
    // read keep one orientation across every shared edge.
    for (const char *zero : {"Degenerate facets", "Backwards edges"})
        EXPECT_EQ(field(out, zero), 0) << zero << out;
}

TEST(StlSurfacesErrors, NullListOrStreamIsRefused) {
    SDAH none{0, nullptr};
    EXPECT_EQ(kx_WriteSTL(&none, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(kx_WriteSTL(nullptr, stdout, nullptr, 0, 0), -1);
    // An empty list is no error: an ASCII solid of no facets.
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_WriteSTL(&none, f, nullptr, 1, 0), 0);
    std::rewind(f);
    char text[256] = {0};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n), std::string(KX_STL_HEADER_TEXT) + "\nendsolid\n");
}

} // namespace

namespace {

// The facets of a binary STL file as their three vertices' exact bits.
std::vector<std::array<std::array<float, 3>, 3>> binaryFacets(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::array<std::array<float, 3>, 3>> out;
    if (bytes.size() < 84) return out;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    if (bytes.size() != 84 + 50 * size_t(n)) return out;
    for (uint32_t k = 0; k < n; ++k) {
        std::array<std::array<float, 3>, 3> f;
        std::memcpy(f.data(), bytes.data() + 84 + 50 * size_t(k) + 12, 36);
        out.push_back(f);
    }
    return out;
}

} // namespace

// A sphere of radius 3000 (millimetres) from one octant by the model's
// symmetry: mirrored in z and turned about z in four quarter turns. The seams
// between turned images meet exactly: every side of every facet, by the
// exact bits of its ends, is met once more the other way round (a turn by
// pi / 2 computed in floating point moves a point by a few units in its last
// place, which single precision may keep). The octant's pole row is
// degenerate: its 8 facets there are dropped in each of the 8 images.
TEST_F(StlSurfaces, TurnedImagesMeetAtExactlyTheSameVertices) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ octant = sb.sphereOctant(3000, 8);
    ASSERT_NE(octant, nullptr);
    kx_SetModelSymmetry(model, 1, 0, 0, 1, 3, 3);
    std::string report;
    const std::string path = dir + "/sphere.stl";
    ASSERT_EQ(write({octant}, path, 0, 1, &report), 8 * (2 * 64 - 8));
    EXPECT_EQ(report.find("Free vertex"), std::string::npos) << report;
    const auto facets = binaryFacets(path);
    ASSERT_EQ(facets.size(), 960u);
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> sides;
    for (const auto &f : facets)
        for (int k = 0; k < 3; ++k)
            ++sides[{f[k], f[(k + 1) % 3]}];
    int unmatched = 0;
    for (const auto &[side, n] : sides)
        if (n != 1 || !sides.count({side.second, side.first})) ++unmatched;
    EXPECT_EQ(unmatched, 0);
    const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
    EXPECT_EQ(field(out, "Edges fixed"), 0) << out;
    EXPECT_EQ(field(out, "Number of parts"), 1) << out;
}

// A surface whose last row closes to a point up to rounding of the data (its
// ends 4e-13 m apart, as an imported nose or pole may be): the row's points
// merge into one, no free vertex is reported on that edge and the facets at
// the pole are dropped, in millimetres (4e-10 mm) as in metres.
TEST_F(StlSurfaces, NearlyCollapsedRowMergesInMillimetresAsInMetres) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        const std::string tag = s > 1 ? "mm" : "m";
        const double corner[4][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5 + 4e-13, 1, 0}};
        std::string names;
        for (int k = 0; k < 4; ++k) {
            const std::string n = tag + "p" + std::to_string(k);
            char r[300];
            std::snprintf(r, sizeof r, "AbsPoint %s 1 1 / %.17g %.17g %.17g ;", n.c_str(), s * corner[k][0],
                          s * corner[k][1], s * corner[k][2]);
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
            names += n + " ";
        }
        const std::string r = "BSurf " + tag + "nose 1 1 8x1 8x1 0 / 1 1 2 { " + names + "} ;";
        kx_OBJ nose = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
        ASSERT_NE(nose, nullptr) << r;
        std::string report;
        EXPECT_EQ(write({nose}, dir + "/" + tag + ".stl", 0, 0, &report), 2 * 8 * 8 - 8);
        EXPECT_EQ(report.find(" at edge 3;"), std::string::npos) << report;
    }
}

// A surface pinched at its middle row to a point up to rounding (4e-13 m
// wide): the facets at the pinch have no area worth a facet (their corners
// meet in single precision) and are dropped in millimetres as in metres; the
// file admesh reads has no degenerate facet.
TEST_F(StlSurfaces, FacetsAtAPinchAreDroppedInMillimetresAsInMetres) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        const std::string tag = s > 1 ? "mm" : "m";
        const double net[6][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0.3}, {0.5 + 4e-13, 1, 0.3}, {0, 2, 0}, {1, 2, 0}};
        std::string names;
        for (int k = 0; k < 6; ++k) {
            const std::string n = tag + "w" + std::to_string(k);
            char r[300];
            std::snprintf(r, sizeof r, "AbsPoint %s 1 1 / %.17g %.17g %.17g ;", n.c_str(), s * net[k][0],
                          s * net[k][1], s * net[k][2]);
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
            names += n + " ";
        }
        const std::string r = "BSurf " + tag + "waist 1 1 8x1 8x1 0 / 1 1 2 { " + names + "} ;";
        kx_OBJ waist = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
        ASSERT_NE(waist, nullptr) << r;
        std::string report;
        const std::string path = dir + "/" + tag + "waist.stl";
        EXPECT_EQ(write({waist}, path, 0, 0, &report), 2 * 8 * 8 - 2 * 8);
        const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
        EXPECT_EQ(field(out, "Degenerate facets"), 0) << out;
    }
}
