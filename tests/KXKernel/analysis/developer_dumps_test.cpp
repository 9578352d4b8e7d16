// Developer tools: a linear program with a known optimum through the
// simplex driver, ruling files built record by record and dumped, and the
// derivative test on a straight line (central differences exact) and an
// object of another class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/dxf.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

// Writes developer dumps of ruling files, attributes and a triangle mesh, and compares the text
// with what the input must give. The fixture makes a temporary directory for the test and removes
// it afterwards; the ruling and attribute tests write there and read the result back whole. Rul
// assembles a ruling file in memory, record by record, before it is saved. The mesh test needs no
// path, as it dumps to an open stream.
class DeveloperDumps : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char t[] = "/tmp/kxdumpsXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        // The directory goes before the base class is torn down, the reverse of the order in
        // SetUp.
        std::system(("rm -rf '" + dir + "'").c_str());
        KernelTest::TearDown();
    }
    // Binary mode keeps each byte as written. A file that cannot be opened gives an empty string,
    // which then fails the caller's comparison.
    std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir;
};

// Ruling-file records: six MBF reals, or a text (from byte 0 or byte 8).
struct Rul {
    // Each call of reals or text adds exactly 24 bytes, so the order of the calls is the layout of
    // the file.
    std::string bytes;
    void reals(std::vector<float> v) {
        // Short lists are filled with zeros and longer ones cut to six, which keeps the record at
        // 6 x 4 = 24 bytes.
        v.resize(6, 0.0f);
        for (float f : v) {
            MBF m;
            fieeetomsb(&f, &m);
            bytes.append(reinterpret_cast<const char *>(m.bytes), 4);
        }
    }
    void text(const char *s, int at = 0, float code = 0) {
        std::string r(24, '\0');
        // When the text starts later, code goes into bytes 0 to 3 as an MBF real; with at = 0 it
        // is ignored.
        if (at) {
            MBF m;
            fieeetomsb(&code, &m);
            std::memcpy(&r[0], m.bytes, 4);
        }
        // The terminator is not copied; the zero fill ends the text. It must fit in 24 - at bytes,
        // so 16 when it starts at byte 8.
        std::memcpy(&r[size_t(at)], s, std::strlen(s));
        bytes += r;
    }
};

TEST_F(DeveloperDumps, RulingFileDump) {
    // One surface without rulings or items: 72 bytes.
    Rul empty;
    empty.text("HULL");
    empty.text("PORT");
    // The first real is the count of rulings and the last the orientation, which the dump shows as
    // "0 rulings" and "orientation = 1".
    empty.reals({0, 0, 0, 0, 0, 1});
    ASSERT_EQ(empty.bytes.size(), 72u);
    {
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the dump opens the file.
        std::ofstream(dir + "/a.rul", std::ios::binary) << empty.bytes;
    }
    const std::string out = dir + "/a.txt";
    ASSERT_EQ(kx_DumpRUL((dir + "/a.rul").c_str(), out.c_str()), 0);
    std::string text = read(out);
    const std::string body = "surface  1 ====================================\nHULL PORT\norientation = 1\n"
                             "0 rulings -----------------------------------\n"
                             "    X1      Y1      Z1      X2      Y2      Z2\n"
                             "----------------------------------------------\n";
    ASSERT_GT(text.size(), body.size());
    // The heading holds a date that varies, so the end of the text and its beginning are compared
    // separately.
    EXPECT_EQ(text.substr(text.size() - body.size()), body);
    EXPECT_EQ(text.rfind("Text dump of Ruling file\n" + dir + "/a.rul\ndated: ", 0), 0u);

    // One ruling, then a snake item with one point line; a second surface.
    Rul full;
    full.text("DECK");
    full.text("STBD");
    // One ruling record follows, then two item records: the snake's name and its point line.
    full.reals({1, 0, 0, 0, 2, 0});
    full.reals({1, 2, 3, 4, 5, 6.5f});
    full.text("SN1", 8, 261);
    // The order is pen, u, v, X, Y, Z; the pen is printed as a whole number and u and v with five
    // decimals.
    full.reals({3, 0.25f, 0.5f, 1, 2, 3});
    full.bytes += empty.bytes;
    {
        std::ofstream(dir + "/b.rul", std::ios::binary) << full.bytes;
    }
    ASSERT_EQ(kx_DumpRUL((dir + "/b.rul").c_str(), out.c_str()), 0);
    text = read(out);
    EXPECT_NE(text.find("1 rulings ---"), std::string::npos);
    EXPECT_NE(text.find("   1.000   2.000   3.000   4.000   5.000   6.500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("snake SN1\npen    u       v       X       Y       Z\n"), std::string::npos);
    EXPECT_NE(text.find("  3 0.25000 0.50000   1.000   2.000   3.000\n"), std::string::npos);
    EXPECT_NE(text.find("surface  2 ===="), std::string::npos);

    // The two failures have their own codes: 1 for an input that is not there, 2 for an output
    // that cannot be created.
    EXPECT_EQ(kx_DumpRUL((dir + "/none.rul").c_str(), out.c_str()), 1);
    EXPECT_EQ(kx_DumpRUL((dir + "/a.rul").c_str(), (dir + "/no/out.txt").c_str()), 2);
}

TEST_F(DeveloperDumps, AttributeDump) {
    s_AttributeDef *note = nullptr, *size = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "note", KX_ATTR_STRING, 0, &note), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "size", KX_ATTR_DOUBLE, 0, &size), 0);
    // With no object given, the value becomes the default of the definition, printed as (0.5)
    // after its type.
    kx_SetDoubleAttribute(nullptr, size, 0.5);
    kx_OBJ p = point(model, "p");
    // This point has no attribute set, so it must not appear in the expected text.
    point(model, "plain", 1);
    kx_SetStringAttribute(p, note, "frame 12");
    ASSERT_EQ(kx_SetModelFilename(model, (dir + "/hull.vz2").c_str()), 0);
    const std::string out = dir + "/attrs.txt";
    // Success is 1 and failure 0 here, unlike kx_DumpRUL, where 0 is success.
    ASSERT_EQ(kx_DumpAttributes(model, out.c_str()), 1);
    const std::string text = read(out);
    EXPECT_EQ(text.rfind("Dump Attributes -- ", 0), 0u);
    const std::string body = "Model: HULL\n\nAttribute definitions:\nAttribute: note STRING  \n"
                             "Attribute: size DOUBLE  (0.5)\n\nAbsPoint p\n    A:note(\"frame 12\")\n";
    const size_t at = text.find("Model: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at), body);
    EXPECT_EQ(kx_DumpAttributes(model, (dir + "/no/attrs.txt").c_str()), 0);
}

TEST_F(DeveloperDumps, TriangleMeshRecord) {
    // The unit square in one cell: four nodes, two triangles.
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ mesh = build(model, "TM", "SurfTriMesh", {sb.plane(0, 0, 1, 1, 0, 2)}, {0, 0, 0, 1, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    const TriMeshData *m = kx_GetTriMeshData(mesh);
    ASSERT_NE(m, nullptr);
    FILE *f = std::tmpfile();
    kx_DumpTriMeshData("after the build", "TM", m, f);
    // A stream open for both writing and reading must be repositioned between the two.
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) lines.push_back(buf);
    std::fclose(f);
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "after the build\n");
    EXPECT_EQ(lines[1].rfind("s_TriMeshData of TM -- ", 0), 0u);
    char counts[128];
    std::snprintf(counts, sizeof counts, "nnodes: %d  nlinks: %d  nbdry: %d  ntris: %d  nloops: %d\n", m->nnodes,
                  m->nlinks, m->nbdry, m->ntris, m->nloops);
    EXPECT_EQ(lines[3], counts);
    ASSERT_EQ(m->nnodes, 4);
    EXPECT_EQ(lines[6], "xyz(1 to 4, 0 to 2)\n");
    for (int i = 1; i <= 4; ++i) {
        int k = 0;
        double x = -1, y = -1, z = -1;
        // Node 1 is on lines[8] and node 4 on lines[11], just before the triangle heading on
        // lines[12].
        ASSERT_EQ(std::sscanf(lines[size_t(7 + i)].c_str(), "%d %lf %lf %lf", &k, &x, &y, &z), 4);
        EXPECT_EQ(k, i);
        // 5e-4 is half a unit of the third decimal, so a coordinate rounded to three decimals
        // still matches.
        EXPECT_NEAR(x, kx::A2(&m->xyz, i, 0), 5e-4);
        EXPECT_NEAR(y, kx::A2(&m->xyz, i, 1), 5e-4);
        EXPECT_NEAR(z, kx::A2(&m->xyz, i, 2), 5e-4);
    }
    EXPECT_EQ(lines[12].rfind("tri(1 to 2, 0 to 2), tri_sides(1 to 2, 0 to 2), orient(1 to 2)", 0), 0u);
    std::string all;
    for (const std::string &l : lines) all += l;
    for (const char *section : {"nabors(1 to 2", "assy(1 to 2", "links(1 to ", "boundary(1 to ", "normals(1 to 2",
                                "node_tris(1 to ", "node_links(1 to ", "breaks(1 to "})
        EXPECT_NE(all.find(section), std::string::npos) << section;
}

} // namespace
