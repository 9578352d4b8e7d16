// Triangle-mesh and point importers: STL files our own writer made read
// back and measured against admesh's statistics of the same files; the
// hand-written ASCII, UTP and RAW cases, their refusals (nothing made), and
// the VRML point thinning.
#include <gtest/gtest.h>

#include "../../../KXKernel/src/exchange/import_codes.h"
#include "support/progress_stopper.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"
#include "support/temp_folder.h"

namespace {

double field(const std::string &text, const std::string &label) {
    const std::regex re(label + R"(\s*[:=]\s*([-+0-9.eE]+))");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stod(m[1].str()) : NAN;
}

struct MeshStats {
    int nodes = 0, tris = 0;
    double volume = 0, area = 0;
};

MeshStats stats(kx_OBJ o) {
    MeshStats s;
    TriMeshData *m = kx_GetTriMeshData(o);
    if (!m) return s;
    s.nodes = m->nnodes;
    s.tris = m->ntris;
    const double *x = static_cast<const double *>(m->xyz.data);
    const int32_t *t = static_cast<const int32_t *>(m->tri.data);
    for (int f = 0; f < m->ntris; ++f) {
        const double *a = x + (t[3 * f] - 1) * 3, *b = x + (t[3 * f + 1] - 1) * 3,
                     *c = x + (t[3 * f + 2] - 1) * 3;
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        s.area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        s.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                     a[2] * (b[0] * c[1] - b[1] * c[0])) /
                    6;
    }
    return s;
}

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<kx_OBJ> objectsOfType(kx_MODEL m, int type) {
    std::vector<kx_OBJ> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (type < 0 || kx_GetObjectType(o) == type) out.push_back(o);
    return out;
}

class MeshImport : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    std::vector<kx_OBJ> meshes() { return objectsOfType(model, KX_TYPE_LTTRIMESH); }
    // A BSurf face of the unit cube with 2 x 2 cells, its normal outwards.
    void face(const char *name, const double p[4][3]) {
        for (int k = 0; k < 4; ++k) {
            const std::string r = std::string("AbsPoint ") + name + std::to_string(k) + " 1 1 / " +
                                  std::to_string(p[k][0]) + " " + std::to_string(p[k][1]) + " " +
                                  std::to_string(p[k][2]) + " ;";
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
        }
        const std::string n = name;
        const std::string r =
            "BSurf " + n + " 1 1 2x1 2x1 0 / 1 1 2 { " + n + "0 " + n + "1 " + n + "2 " + n + "3 } ;";
        kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
        ASSERT_NE(o, nullptr) << r;
        faces.push_back(o);
    }
    std::vector<kx_OBJ> faces;
};

const double kCube[6][4][3] = {
    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
    {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}},
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}},
};

// Every importer's meshes are formatted objects: the model file holds them
// and reading it back gives the same facets. A PLX file's triangles are
// built as they stand (no subdivision).
TEST_F(MeshImport, ImportedMeshesAreSavedAndReadBackWithTheirFacets) {
    const std::string data = KX_TEST_DATA_DIR "/mesh_files/";
    // Eight triangles of area 8 (two on each of four squares of side 4).
    std::string plx = "PLX\nmodel\n1\nsurface: a\n nu=1\n9 nodes\n";
    int id = 0;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            plx += std::to_string(++id) + " 0 0 " + std::to_string(4 * i) + " " + std::to_string(4 * j) +
                   " 0 0 0\n";
    plx += "0 links\n8 triangles\n";
    int t = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int a = 3 * j + i + 1, b = a + 1, c = a + 4, d = a + 3;
            plx += std::to_string(++t) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(c) + "\n";
            plx += std::to_string(++t) + " " + std::to_string(a) + " " + std::to_string(c) + " " +
                   std::to_string(d) + "\n";
        }
    const std::string plxPath = tmp.write("eight.plx", plx);
    const struct Case {
        const char *what;
        std::function<int(kx_MODEL)> import;
        int tris; // facets of all meshes together
    } cases[] = {
        {"STL", [&](kx_MODEL m) { return kx_ImportSTL(m, (data + "stl/square.stl").c_str(), nullptr, 0, 0); },
         -1},
        {"UTP", [&](kx_MODEL m) { return kx_ImportUTP(m, (data + "utp/blocks.utp").c_str(), nullptr, 0, 0); },
         -1},
        {"RAW", [&](kx_MODEL m) { return kx_ImportRAW(m, (data + "raw/groups.raw").c_str(), nullptr, 0, 0); },
         -1},
        {"OBJ", [&](kx_MODEL m) { return kx_ImportOBJ(m, (data + "obj/quad.obj").c_str(), nullptr, 0, 0); },
         -1},
        {"PLX", [&](kx_MODEL m) { return kx_ImportPLX(m, plxPath.c_str(), nullptr, 4, 0); }, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(c.import(m), 0);
        std::vector<std::pair<std::string, MeshStats>> before;
        int total = 0;
        for (kx_OBJ o : objectsOfType(m, KX_TYPE_LTTRIMESH)) {
            before.emplace_back(kx_GetObjectName(o), stats(o));
            total += before.back().second.tris;
        }
        ASSERT_FALSE(before.empty());
        if (c.tris >= 0) {
            EXPECT_EQ(total, c.tris);
            for (const auto &[name, st] : before)
                EXPECT_NEAR(st.area, 8.0 * st.tris, 1e-9) << name;
        }
        const std::string file = tmp.path(std::string(c.what) + ".vz2");
        ASSERT_EQ(kx_SaveModelToFile(file.c_str(), m, 1, 0), 0);
        kx_DestroyModel(m);
        kx_MODEL back = nullptr;
        ASSERT_EQ(kx_LoadModelFromFile(file.c_str(), nullptr, &back), 0);
        ASSERT_NE(back, nullptr);
        for (const auto &[name, st] : before) {
            kx_OBJ o = kx_GetObjectFromName(back, name.c_str());
            ASSERT_NE(o, nullptr) << name << " was not saved";
            const MeshStats again = stats(o);
            EXPECT_EQ(again.nodes, st.nodes) << name;
            EXPECT_EQ(again.tris, st.tris) << name;
            EXPECT_NEAR(again.area, st.area, 1e-9 * (1 + st.area)) << name;
            EXPECT_NEAR(again.volume, st.volume, 1e-9 * (1 + std::fabs(st.volume))) << name;
        }
        kx_DestroyModel(back);
    }
}

TEST_F(MeshImport, StlOfOurWriterAgreesWithAdmesh) {
    const char *names[6] = {"bottom", "top", "front", "back", "left", "right"};
    for (int i = 0; i < 6; ++i)
        face(names[i], kCube[i]);
    for (int ascii : {0, 1}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        const std::string path = tmp.path(ascii ? "cube_a.stl" : "cube_b.stl");
        SDAH list{0, nullptr};
        for (kx_OBJ o : faces)
            kx_AppendToSDAH(&list, o);
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_GT(kx_WriteSTL(&list, f, nullptr, ascii, 0), 0);
        std::fclose(f);
        kx_RedimSDAH(&list, 0);

        const size_t before = meshes().size();
        ASSERT_EQ(kx_ImportSTL(model, path.c_str(), nullptr, 0, 7), 0);
        ASSERT_EQ(meshes().size(), before + 1);
        kx_OBJ mesh = meshes().back();
        EXPECT_EQ(std::string(kx_GetObjectName(mesh)).rfind("tm_", 0), 0u);
        EXPECT_EQ(kx_GetObjectColor(mesh), 2);
        EXPECT_EQ(kx_GetObjectLayer(mesh), 7);
        const MeshStats s = stats(mesh);
        // 8 corners, one mid-point on each of 12 edges and one in each of 6 faces.
        EXPECT_EQ(s.nodes, 26);
        const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
        ASSERT_NE(out.find("Results produced by ADMesh"), std::string::npos) << out;
        EXPECT_EQ(field(out, "Number of facets"), s.tris) << out;
        EXPECT_NEAR(field(out, "Volume"), s.volume, 1e-5) << out;
        EXPECT_NEAR(field(out, "Max X"), 1.0, 1e-6) << out;
        EXPECT_NEAR(field(out, "Min Z"), 0.0, 1e-6) << out;
        EXPECT_NEAR(s.area, 6.0, 1e-9);
        EXPECT_NEAR(s.volume, 1.0, 1e-9);
    }
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[size_t(k)] = char((v >> (8 * k)) & 0xFF);
    return s;
}

std::string binaryStl(const std::vector<std::vector<float>> &tris, uint32_t count) {
    std::string s(80, ' ');
    s += le32(count);
    for (const auto &t : tris) {
        std::string rec(50, '\0');
        for (int k = 0; k < 9; ++k)
            std::memcpy(&rec[size_t(12 + 4 * k)], &t[size_t(k)], 4);
        s += rec;
    }
    return s;
}

TEST_F(MeshImport, StlCasesAndRefusals) {
    const std::string two =
        "solid two\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
        "   vertex 1 1 0\n  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n"
        "   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid";
    struct Case {
        const char *what;
        std::string bytes;
        int code, nodes;
    } cases[] = {
        {"two facets sharing an edge, no last line end", two, 0, 4},
        {"CR line ends", std::regex_replace(two, std::regex("\n"), "\r"), 0, 4},
        {"a facet with two vertices last", "solid x\nfacet\nvertex 0 0 0\nvertex 1 0 0\n", KX_STL_BAD_FACET,
         0},
        {"a facet with four vertices",
         "solid x\nfacet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\n"
         "facet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n",
         KX_STL_BAD_FACET, 0},
        {"a vertex with two numbers", "solid x\nfacet\nvertex 0 0 0\nvertex 1 0 x\nvertex 0 1 0\n",
         KX_STL_BAD_VERTEX, 0},
        // A number is its whole word: a comma decimal or a letter after the
        // digits would otherwise give a vertex at another place.
        {"a comma decimal", "solid x\nfacet\nvertex 0 0 0\nvertex 1,5 0 0\nvertex 0 1 0\n", KX_STL_BAD_VERTEX,
         0},
        {"a letter after a number", "solid x\nfacet\nvertex 0 0 0\nvertex 1 0 0x\nvertex 0 1 0\n",
         KX_STL_BAD_VERTEX, 0},
        {"no facet", "solid x\nendsolid x\n", KX_STL_NO_FACET, 0},
        {"empty", "", KX_STL_EMPTY, 0},
        // 0.001 of the shortest edge (1) merges within 0.002 on every axis,
        // also across x = 1.024, where the merge grid's cells meet.
        {"vertices a thousandth apart merge",
         binaryStl({{0, 0, 0, 1.0235f, 0, 0, 0, 1, 0}, {1.0245f, 0, 0, 1, 1, 0, 0, 1, 0}}, 2), 0, 4},
        // The boxes of half-width 0.001 round two vertices meet when no
        // coordinate differs by more than 0.002: 0.0015 on every axis merges
        // though the vertices lie 0.0026 apart.
        {"vertices within the box on every axis merge",
         binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1.0015f, 0.0015f, 0.0015f, 1, 1, 0, 0, 1, 0}}, 2), 0, 4},
        {"binary", binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}}, 2), 0, 4},
        // The size alone tells a binary file, whatever its header says.
        {"binary whose header starts with solid",
         "solid" + binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}}, 2).substr(5), 0, 4},
        {"binary of no facet", binaryStl({}, 0), KX_STL_NO_FACET, 0},
        // A count that does not match the size makes the file ASCII: no facet word in it.
        {"binary with a huge count", binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 0xFFFFFFFFu), KX_STL_NO_FACET,
         0},
        {"binary with a vertex that is no number", binaryStl({{0, 0, 0, 1, NAN, 0, 0, 1, 0}}, 1),
         KX_STL_BAD_VERTEX, 0},
        {"binary with an infinite vertex", binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, -INFINITY}}, 1),
         KX_STL_BAD_VERTEX, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = meshes().size();
        EXPECT_EQ(kx_ImportSTL(model, tmp.write("t.stl", c.bytes).c_str(), nullptr, 0, 0), c.code);
        ASSERT_EQ(meshes().size(), before + (c.code ? 0 : 1));
        if (!c.code) {
            EXPECT_EQ(stats(meshes().back()).nodes, c.nodes);
        }
    }
    EXPECT_EQ(kx_ImportSTL(model, tmp.path("missing.stl").c_str(), nullptr, 0, 0), KX_STL_CANNOT_OPEN);
    EXPECT_EQ(kx_ImportSTL(model, tmp.dir.c_str(), nullptr, 0, 0), KX_STL_CANNOT_OPEN);
}

// A large STL file, binary or ASCII, reports its reading to the host's
// progress record; a stop ends the import with its own code and no mesh.
TEST_F(MeshImport, LargeStlReportsProgressAndStopsWhenAsked) {
    std::vector<std::vector<float>> facets;
    std::string ascii = "solid strip\n";
    for (int i = 0; i < 70000; ++i) {
        const float x = float(i);
        facets.push_back({x, 0, 0, x + 1, 0, 0, x, 1, 0});
        ascii += "facet normal 0 0 1\nouter loop\nvertex " + std::to_string(i) + " 0 0\nvertex " +
                 std::to_string(i + 1) + " 0 0\nvertex " + std::to_string(i) + " 1 0\nendloop\nendfacet\n";
    }
    ascii += "endsolid strip\n";
    struct Asked {
        int reports = 0, stopAt = 0;
    } asked;
    s_SolveControl record{[](double, double, void *user, int, s_SolveControl *) {
                              auto *a = static_cast<Asked *>(user);
                              return ++a->reports == a->stopAt ? 1 : 0;
                          },
                          0, &asked};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);
    for (const std::string &bytes : {binaryStl(facets, uint32_t(facets.size())), ascii}) {
        const std::string path = tmp.write("large.stl", bytes);
        asked = Asked{};
        const size_t meshesBefore = meshes().size();
        EXPECT_EQ(kx_ImportSTL(model, path.c_str(), nullptr, 0, 0), 0);
        EXPECT_EQ(meshes().size(), meshesBefore + 1);
        const int reports = asked.reports;
        EXPECT_GE(reports, bytes == ascii ? 4 : 1);

        asked = Asked{};
        asked.stopAt = 1;
        EXPECT_EQ(kx_ImportSTL(model, path.c_str(), nullptr, 0, 0), KX_STL_IMPORT_STOPPED);
        EXPECT_EQ(asked.reports, 1);
        EXPECT_EQ(meshes().size(), meshesBefore + 1);
    }
    kx_SetEvaluationProgress(before);
}

// Large UTP, RAW and OBJ files report both their passes to the host's
// progress record. A stop at the first report, or at the last (the second
// pass, after earlier UTP blocks were read), answers the importer's own
// code, makes nothing and leaves the file as it was.
TEST_F(MeshImport, LargeUtpRawAndObjReportProgressAndStopWhenAsked) {
    std::string utp, raw, obj;
    const int blocks = 8, per = 10000;
    for (int b = 0; b < blocks; ++b) {
        utp +=
            "block " + std::to_string(b) + "\n" + std::to_string(per + 2) + " " + std::to_string(per) + "\n";
        for (int i = 0; i < per + 2; ++i)
            utp += std::to_string(i / 2) + " " + std::to_string(i % 2) + " " + std::to_string(b) + "\n";
        for (int i = 1; i <= per; ++i)
            utp += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    }
    for (int i = 0; i < 140000; ++i) {
        const std::string x = std::to_string(i), x1 = std::to_string(i + 1);
        raw += x + " 0 0 " + x1 + " 0 0 " + x + " 1 0\n";
        obj += "v " + x + " " + std::to_string(i % 2) + " 0\n";
        if (i >= 2)
            obj +=
                "f " + std::to_string(i - 1) + " " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    }
    kxtest::ProgressStopper asked;
    struct Case {
        const char *what;
        const std::string &text;
        std::function<int(const char *)> import;
        int stopped;
        size_t made;
    } cases[] = {
        {"utp", utp, [&](const char *p) { return kx_ImportUTP(model, p, nullptr, 0, 0); },
         KX_UTP_IMPORT_STOPPED, size_t(blocks)},
        {"raw", raw, [&](const char *p) { return kx_ImportRAW(model, p, nullptr, 0, 0); },
         KX_RAW_IMPORT_STOPPED, 1},
        {"obj", obj, [&](const char *p) { return kx_ImportOBJ(model, p, nullptr, 0, 0); },
         KX_OBJ_IMPORT_STOPPED, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp.write(std::string("large.") + c.what, c.text);
        const size_t objectsBefore = objectsOfType(model, -1).size();
        asked.reset();
        ASSERT_EQ(c.import(path.c_str()), 0);
        const int reports = asked.reports;
        EXPECT_GE(reports, 4);
        EXPECT_EQ(objectsOfType(model, -1).size(), objectsBefore + c.made);
        for (int stopAt : {1, reports}) {
            SCOPED_TRACE(stopAt);
            asked.reset(stopAt);
            EXPECT_EQ(c.import(path.c_str()), c.stopped);
            EXPECT_EQ(asked.reports, stopAt);
            EXPECT_EQ(objectsOfType(model, -1).size(), objectsBefore + c.made);
            EXPECT_EQ(fileText(path), c.text);
        }
    }
}

TEST_F(MeshImport, UtpBlocksAndRefusals) {
    const std::string good =
        "first\n3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 3\nsecond\n4 2\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
        "1 2 3\n1 3 4\nend\n\n";
    ASSERT_EQ(kx_ImportUTP(model, tmp.write("a.utp", good).c_str(), nullptr, 0, 0), 0);
    auto m = meshes();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(kx_GetObjectColor(m[0]), 2);
    EXPECT_EQ(kx_GetObjectColor(m[1]), 3);
    EXPECT_EQ(stats(m[0]).tris, 1);
    EXPECT_EQ(stats(m[1]).tris, 2);
    EXPECT_NEAR(stats(m[1]).area, 1.0, 1e-12);
    struct Case {
        const char *what, *text;
        int code;
    } bad[] = {
        {"a node past the block", "t\n3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 4\n", KX_UTP_BAD_NODE},
        {"node zero", "t\n3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n", KX_UTP_BAD_NODE},
        {"a short node line", "t\n3 1\n0 0 0\n1 0\n0 1 0\n1 2 3\n", KX_UTP_SHORT_LINE},
        {"a huge count and a short file", "t\n2000000000 1\n0 0 0\n", KX_UTP_SHORT_LINE},
        {"a negative count", "t\n-3 1\n", KX_UTP_BAD_COUNT},
        {"a coordinate too large", "t\n3 1\n0 0 0\n1 -1e999 0\n0 1 0\n1 2 3\n", KX_UTP_BAD_NUMBER},
        {"a comma decimal", "t\n3 1\n0 0 0\n1,5 0 0\n0 1 0\n1 2 3\n", KX_UTP_BAD_NUMBER},
        {"a letter after a number", "t\n3 1\n0 0 0\n1 0 0\n0 1m 0\n1 2 3\n", KX_UTP_BAD_NUMBER},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kx_ImportUTP(model, tmp.write("b.utp", c.text).c_str(), nullptr, 0, 0), c.code);
        EXPECT_EQ(meshes().size(), 2u);
    }
    // A value too small for a double reads as 0, and a plus sign is a sign.
    EXPECT_EQ(kx_ImportUTP(model, tmp.write("c.utp", "t\n3 1\n0 0 1e-400\n+1 0 0\n0 1 0\n1 2 3\n").c_str(),
                           nullptr, 0, 0),
              0);
    EXPECT_EQ(meshes().size(), 3u);
}

TEST_F(MeshImport, RawGroups) {
    // No name lines: one mesh from "tm_"; the last line has no line end.
    ASSERT_EQ(kx_ImportRAW(model, tmp.write("a.raw", "0 0 0 1 0 0 0 1 0\n1 0 0 1 1 0 0 1 0").c_str(), nullptr,
                           0, 0),
              0);
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(std::string(kx_GetObjectName(meshes()[0])).rfind("tm_", 0), 0u);
    EXPECT_EQ(stats(meshes()[0]).tris, 2);
    EXPECT_EQ(stats(meshes()[0]).nodes, 4);

    const std::string two =
        "\"hull\" part one\n0 0 0\n1 0 0\n0 1 0\nkeel 7\n0 0 1 1 0 1 0 1 1\n1 0 1 1 1 1 0 1 1\n";
    ASSERT_EQ(kx_ImportRAW(model, tmp.write("b.raw", two).c_str(), nullptr, 0, 0), 0);
    auto m = meshes();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(std::string(kx_GetObjectName(m[1])).rfind("hull", 0), 0u);
    EXPECT_EQ(std::string(kx_GetObjectName(m[2])).rfind("keel", 0), 0u);
    EXPECT_EQ(kx_GetObjectColor(m[1]), 2);
    EXPECT_EQ(kx_GetObjectColor(m[2]), 3);
    EXPECT_EQ(stats(m[2]).tris, 2);
    // A name that is no name: its blanks, quotes and signs are dropped.
    ASSERT_EQ(
        kx_ImportRAW(model, tmp.write("c.raw", "\"a b;}{\"\n0 0 0 1 0 0 0 1 0\n").c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(std::string(kx_GetObjectName(meshes().back())).rfind("ab", 0), 0u);

    EXPECT_EQ(kx_ImportRAW(model, tmp.write("d.raw", "0 0 0\n1 0 0\n").c_str(), nullptr, 0, 0),
              KX_RAW_SHORT_TRIANGLE);
    // A group whose every name is taken: the import says so and the group
    // before it is taken back.
    {
        const std::string base = "g1bcdefghijkl";
        char code[16];
        for (unsigned k = 0; k < 26u + 676u + 17576u; ++k) {
            kx_NameString(k, code);
            ASSERT_NE(kxtest::point(model, (base + code).c_str(), 0, 0, 0), nullptr);
        }
        const int before = kx_NObjects(model);
        EXPECT_EQ(kx_ImportRAW(model,
                               tmp.write("full.raw",
                                         "free\n0 0 0 1 0 0 0 1 0\n\"1bcdefghijklmn\"\n0 0 0 1 0 0 0 1 0\n")
                                   .c_str(),
                               nullptr, 0, 0),
                  KX_RAW_NOT_MADE);
        EXPECT_EQ(kx_NObjects(model), before);
        for (kx_OBJ o = kx_GetModelFirstObj(model); o;) {
            kx_OBJ next = kx_GetObjectNextObj(o);
            if (kx_GetObjectType(o) != KX_TYPE_LTTRIMESH) kx_ObjectDestroy(o);
            o = next;
        }
    }
    EXPECT_EQ(kx_ImportRAW(model, tmp.write("e.raw", "").c_str(), nullptr, 0, 0), KX_RAW_EMPTY);
    // Numbers too large for a double, on a line of nine or of three.
    EXPECT_EQ(kx_ImportRAW(model, tmp.write("f.raw", "1e999 0 0 1 0 0 0 1 0\n0 0 0 1 0 0 0 1 0\n").c_str(),
                           nullptr, 0, 0),
              KX_RAW_BAD_NUMBER);
    EXPECT_EQ(kx_ImportRAW(model, tmp.write("g.raw", "0 0 0\n1 0 0\n0 -1e400 0\n").c_str(), nullptr, 0, 0),
              KX_RAW_BAD_NUMBER);
    EXPECT_EQ(meshes().size(), 4u);
}

TEST_F(MeshImport, VrmlPointsAreThinnedByDirection) {
    // A level run and a vertical run of 100 points each, stride 10.
    std::string wrl = "#VRML V2.0 utf8\nShape {\n geometry PointSet { coord Coordinate { point [\n";
    for (int i = 1; i <= 100; ++i)
        wrl += std::to_string(i) + ".26 0 0,\n";
    wrl += "] } }\n}\nShape {\n geometry PointSet { coord Coordinate { point [\n";
    for (int i = 1; i <= 100; ++i)
        wrl += "0 0 " + std::to_string(i) + ".26,\n";
    wrl += "] } }\n}\n";
    ASSERT_EQ(kx_ImportWRL(model, tmp.write("a.wrl", wrl).c_str(), nullptr, 10, 3), 0);
    std::vector<kx_OBJ> pts = objectsOfType(model, KX_TYPE_FRAMEPOINT);
    int level = 0, vertical = 0;
    for (kx_OBJ p : pts) {
        double xyz[3];
        ASSERT_TRUE(kx_EvalPoint(p, xyz));
        EXPECT_EQ(kx_GetObjectLayer(p), 3);
        if (kx_GetObjectColor(p) == 2) {
            ++level;
            EXPECT_NEAR(xyz[0] - std::floor(xyz[0]), 0.3, 1e-9); // one decimal: .26 becomes .3
        } else {
            EXPECT_EQ(kx_GetObjectColor(p), 3);
            ++vertical;
        }
    }
    EXPECT_EQ(level, 10);
    EXPECT_EQ(vertical, 100);
    EXPECT_EQ(kx_ImportWRL(model, tmp.path("none.wrl").c_str(), nullptr, 10, 0), 1);
    // Commas separate a point's values as blanks do: every point is read.
    restart(nullptr);
    const std::string commas = "#VRML V2.0 utf8\nShape {\n geometry PointSet { coord Coordinate { point [\n"
                               "1.5, 2, 3,\n4,5.5,6,\n7 8 9.5\n] } }\n}\n";
    ASSERT_EQ(kx_ImportWRL(model, tmp.write("c.wrl", commas).c_str(), nullptr, 1, 0), 0);
    pts = objectsOfType(model, KX_TYPE_FRAMEPOINT);
    ASSERT_EQ(pts.size(), 3u);
    const double want[3][3] = {{1.5, 2, 3}, {4, 5.5, 6}, {7, 8, 9.5}};
    for (size_t k = 0; k < 3; ++k) {
        double xyz[3];
        ASSERT_TRUE(kx_EvalPoint(pts[k], xyz));
        for (int d = 0; d < 3; ++d)
            EXPECT_DOUBLE_EQ(xyz[d], want[k][d]);
    }
}

} // namespace

namespace {

// SLDCRV point files: unit suffixes converted to the caller's unit, and
// the refusals.
TEST(SldcrvFiles, UnitsAndRefusals) {
    kxtest::TempFolder tmp;
    struct Case {
        const char *what, *text, *unit;
        int code, count;
        double first[3];
    } cases[] = {
        {"inches read in millimetres", "1.0in 2.0in 3.0in\n4in 5in 6in", "mm", 0, 2, {25.4, 50.8, 76.2}},
        {"no suffix: values as they stand", "1 2 3\n", "ft", 0, 1, {1, 2, 3}},
        {"the same unit", "1m 2m 3m\n", "m", 0, 1, {1, 2, 3}},
        {"feet in metres", "1ft 0 0\n", "m", 0, 1, {0.3048, 0, 0}},
        // The letter of an exponent belongs to the number, not to the unit.
        {"exponents without a unit", "1.5e2 0 0\n2E-1 1 1\n", "m", 0, 2, {150, 0, 0}},
        {"an exponent and a unit", "1e1in 2 3\n", "mm", 0, 1, {254, 50.8, 76.2}},
        {"upper-case unit", "1IN 2IN 3IN\n", "mm", KX_SLDCRV_BAD_UNIT, 0, {}},
        {"unknown caller unit", "1in 2in 3in\n", "yd", KX_SLDCRV_BAD_UNIT, 0, {}},
        {"two words", "1 2\n", "m", KX_SLDCRV_SHORT_LINE, 0, {}},
        {"one number among three words", "1 a b\n", "m", KX_SLDCRV_SHORT_LINE, 0, {}},
        {"empty", "", "m", KX_SLDCRV_NO_POINTS, 0, {}},
        // Values a double cannot hold, in the file or after the unit factor.
        {"a factor past the largest double", "1in 2in 3in\n1e308in 0 0\n", "mm", KX_SLDCRV_SHORT_LINE, 0, {}},
        {"a value past the largest double", "1 2 3\n4 1e999 6\n", "m", KX_SLDCRV_SHORT_LINE, 0, {}},
        {"three values past it", "1 2 3\n1e999 1e999 -1e999\n", "m", KX_SLDCRV_SHORT_LINE, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_Array a;
        kx_InitializeArray(&a, kx_ARRAY_DOUBLE);
        int n = -1;
        EXPECT_EQ(kx_ReadSLDCRV(tmp.write("c.txt", c.text).c_str(), &a, &n, c.unit), c.code);
        EXPECT_EQ(n, c.count);
        if (!c.code) {
            ASSERT_EQ(kx_UBound(&a, 1), c.count);
            for (int k = 0; k < 3; ++k) {
                double v;
                kx_GetArray(&a, 1, k + 1, &v);
                EXPECT_NEAR(v, c.first[k], 1e-12);
            }
        }
        kx_Redim(&a, 0);
    }
    int n = 0;
    EXPECT_EQ(kx_ReadSLDCRV(tmp.path("none").c_str(), nullptr, &n, "m"), KX_SLDCRV_CANNOT_OPEN);
}

} // namespace
