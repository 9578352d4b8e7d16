// Wavefront OBJ both ways: a surface's triangulation written, read back
// into a mesh and written again gives the same vertex and face lines; files
// in the forms other tools write (normals, texture indices, groups, tabs,
// quads) read as the format means; bad files are refused with nothing made.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../KXKernel/src/exchange/import_codes.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

// The tests send small files through kx_ImportOBJ and kx_WriteOBJForObject in a temporary folder
// and judge the result by return codes, file text or triangle indices. The helper here lists a
// model's triangle meshes in the order the model is walked, so a test can pick one by position.
// Imports add to the fixture's model within a test, which is why a second import is looked for at
// index 1.
std::vector<kx_OBJ> meshesOf(kx_MODEL m) {
    std::vector<kx_OBJ> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH) out.push_back(o);
    return out;
}

// Read in binary so line ends arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The lines that are not comments.
std::string body(const std::string &text) {
    std::istringstream in(text);
    std::string line, out;
    // getline drops the line end and each kept line gets one back, so a missing last line end
    // makes no difference to a comparison.
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}

class ObjFiles : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    void TearDown() override {
        // Done here because a failed ASSERT leaves the test body early, while TearDown still runs.
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    // Gives three vertex indices per triangle in one flat list, counted from 1 as in the file; a
    // mesh without data gives an empty list.
    std::vector<int> triangles(kx_OBJ mesh) {
        TriMeshData *m = kx_GetTriMeshData(mesh);
        std::vector<int> out;
        if (!m) return out;
        const int32_t *t = static_cast<const int32_t *>(m->tri.data);
        out.assign(t, t + 3 * m->ntris);
        return out;
    }
};

TEST_F(ObjFiles, SurfaceWrittenReadAndWrittenAgain) {
    // The points come first because the surface refers to them by name. Their heights 0, 0, 1 and
    // 0.5 do not lie in one plane.
    for (const char *r : {"AbsPoint p0 1 1 / 0 0 0 ;", "AbsPoint p1 1 1 / 2 0 0 ;",
                          "AbsPoint p2 1 1 / 0 1 1 ;", "AbsPoint p3 1 1 / 2 1 0.5 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ s = kx_CreateObjectFromSyntax(model, "BSurf s 1 1 2x1 3x1 0 / 1 1 2 { p0 p1 p2 p3 } ;", nullptr);
    ASSERT_NE(s, nullptr);
    // A fixed stamp, set before writing, makes the header text predictable.
    kx_SetDateTimeStamp("13-Dec-2026  05:00:00");
    const std::string first = tmp.path("s.obj"), second = tmp.path("m.obj");
    FILE *f = std::fopen(first.c_str(), "w");
    ASSERT_EQ(kx_WriteOBJForObject(s, 2, 3, 0, f), 0);
    // Closing flushes the buffered text, so it must come before the file is read back.
    std::fclose(f);
    const std::string text = slurp(first);
    // Searching backwards from position 0 can match only at the very start, so 0 means the text
    // begins with this header and goes straight on to a vertex line.
    EXPECT_EQ(
        text.rfind("# Alias Wavefront OBJ file written by KXKernel 13-Dec-2026  05:00:00\n#  s\n#\nv ", 0),
        0u)
        << text;

    // No name and a 0 are passed, yet the mesh must come out as A with colour 3; the final 5 is
    // its layer.
    ASSERT_EQ(kx_ImportOBJ(model, first.c_str(), nullptr, 0, 5), 0);
    ASSERT_EQ(meshesOf(model).size(), 1u);
    kx_OBJ mesh = meshesOf(model)[0];
    EXPECT_STREQ(kx_GetObjectName(mesh), "A");
    EXPECT_EQ(kx_GetObjectColor(mesh), 3);
    EXPECT_EQ(kx_GetObjectLayer(mesh), 5);
    f = std::fopen(second.c_str(), "w");
    // The divisions differ from the surface's 2 and 3, yet the same lines must come out.
    ASSERT_EQ(kx_WriteOBJForObject(mesh, 1, 1, 0, f), 0);
    std::fclose(f);
    EXPECT_EQ(body(slurp(second)), body(text));
}

TEST_F(ObjFiles, FormsOtherToolsWrite) {
    // Normals and texture indices, object and group lines, a quad, tabs,
    // indented lines, CRLF line ends and no line end at the end.
    const std::string text = "# exported\r\no cube\r\nv 0 0 0\r\nv\t1 0 0\r\n  v 1 1 0\r\nv 0 1 0\r\n"
                             "v 0.5 -1 0\r\nvn 0 0 1\r\nvt 0 0\r\ng side\r\nusemtl none\r\ns off\r\n"
                             "f 1/1/1 2/1/1 3/1/1 4/1/1\r\n\tf 2//1 1//1 5//1";
    ASSERT_EQ(kx_ImportOBJ(model, tmp.write("q.obj", text).c_str(), nullptr, 0, 0), 0);
    ASSERT_EQ(meshesOf(model).size(), 1u);
    // The quad 1 2 3 4 splits into a fan from its first corner, 1 2 3 and 1 3 4. From 2//1 1//1
    // 5//1 only the numbers before the slashes count.
    EXPECT_EQ(triangles(meshesOf(model)[0]), (std::vector<int>{1, 2, 3, 1, 3, 4, 2, 1, 5}));
    // Indices with a plus sign.
    ASSERT_EQ(kx_ImportOBJ(model, tmp.write("p.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf +1 +2 +3\n").c_str(),
                           nullptr, 0, 0),
              0);
    ASSERT_EQ(meshesOf(model).size(), 2u);
    EXPECT_EQ(triangles(meshesOf(model)[1]), (std::vector<int>{1, 2, 3}));
}

TEST_F(ObjFiles, RefusedFilesMakeNothing) {
    struct Case {
        const char *what, *text;
        int code;
    } cases[] = {
        {"vertices but no face", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", KX_OBJ_NO_MESH},
        {"faces but no vertex", "f 1 2 3\n", KX_OBJ_NO_MESH},
        {"an index past the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", KX_OBJ_BAD_INDEX},
        {"a relative index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n", KX_OBJ_BAD_INDEX},
        {"a word that is no index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", KX_OBJ_BAD_INDEX},
        {"a coordinate too large", "v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n", KX_OBJ_BAD_NUMBER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT lets the remaining cases run after a failure, and the trace names the one that
        // failed.
        EXPECT_EQ(kx_ImportOBJ(model, tmp.write("bad.obj", c.text).c_str(), nullptr, 0, 0), c.code);
    }
    EXPECT_EQ(kx_ImportOBJ(model, tmp.path("none.obj").c_str(), nullptr, 0, 0), KX_OBJ_CANNOT_OPEN);
    // All the refused imports share this model, so one check at the end catches a mesh left by any
    // of them.
    EXPECT_TRUE(meshesOf(model).empty());
}

} // namespace
