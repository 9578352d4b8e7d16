// WireFrame objects read their polylines from a point file placed in a
// frame; files that are not regular (a FIFO) are refused at once, and every
// reader failure has its error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kxkernel/error_codes.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

using namespace kxtest;

namespace {

// Gives each test a temporary folder of its own for the point files it writes. Tests build
// WireFrame objects on those paths through wireFrame() and then force the table to be computed.
class WireFrameTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place; dir then copies the
        // finished path.
        char t[] = "/tmp/kxwfXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        KernelTest::TearDown();
    }
    // Mode "w" truncates, so the same name can be reused: each round of the first test rewrites
    // case.3da after the previous round's table has been checked.
    std::string file(const char *name, const char *text) {
        const std::string path = dir + "/" + name;
        FILE *f = std::fopen(path.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return path;
    }
    // Colour 0 keeps the file's pens; any other colour overrides them.
    kx_OBJ wireFrame(const std::string &path, int colour = 0) {
        const kx_OBJ frame = kx_DEFAULTOBJECT;
        // The counter gives each object in a test a distinct name: WF1, WF2 and so on.
        const std::string name = "WF" + std::to_string(++count);
        kx_OBJ wf = build(model, name.c_str(), "WireFrame", {frame});
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value; callers get nullptr instead.
        EXPECT_NE(wf, nullptr);
        if (!wf) return nullptr;
        EXPECT_EQ(kx_SetObjectColor(wf, colour), 0);
        EXPECT_EQ(kx_SetObjectStr(wf, 0, path.c_str()), 0);
        // Comes after both settings, so that the next kx_ForceValidTable works from the new colour
        // and path.
        kx_InvalidateObjectAndDependencies(wf);
        return wf;
    }
    std::string dir;
    int count = 0;
};

TEST_F(WireFrameTest, MovesStartLinesAndDrawsContinueThem) {
    // Each file gives one node of 3 columns; a line starts at the record
    // before a run of drawing records and takes the colour of the run's
    // first drawing record plus 1.
    struct Case {
        const char *what, *text;
        // first counts records from 1. In the modulo case, pen 300 gives 300 - 256 + 1 = 45 from
        // record 1, and -257 gives 257 - 256 + 1 = 2 from record 3, the move before it.
        std::vector<TableChainLine> lines;
        int points;
    } cases[] = {
        {"a move and two draws", " 0 0 0 0\n 2 1 0 0\n 5 1 1 0\n", {{1, 3}}, 3},
        {"two runs, a negative pen draws",
         " 0 0 0 0\n 3 1 0 0\n 3 1 1 0\n -1 5 5 5\n 0 2 2 2\n 4 2 3 2\n",
         {{1, 4}, {5, 5}},
         6},
        {"a negative pen starts a line with its magnitude", " 0 0 0 0\n -2 1 0 0\n 1 1 1 0\n", {{1, 3}}, 3},
        {"pens modulo 256", " 0 0 0 0\n 300 1 0 0\n 0 2 2 2\n -257 2 3 2\n", {{1, 45}, {3, 2}}, 4},
        {"a first record that draws starts the line", " 6 0 0 0\n 6 1 0 0\n", {{1, 7}}, 2},
        {"moves only", " 0 0 0 0\n 0 1 1 1\n", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ wf = wireFrame(file("case.3da", c.text));
        ASSERT_TRUE(kx_ForceValidTable(wf)) << kx_GetObjectError(wf);
        const TableChain *n = kx_GetObjectTableChain(wf);
        // Moves alone still make a valid table, but one with no chain at all rather than a node
        // with zero lines.
        if (c.lines.empty()) {
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(n->columns, 3);
        EXPECT_EQ(n->rows, c.points);
        // Fatal, because the loop below indexes line[] up to the expected count.
        ASSERT_EQ(n->lines, int(c.lines.size()));
        for (size_t k = 0; k < c.lines.size(); ++k) {
            EXPECT_EQ(n->line[k].first, c.lines[k].first) << k;
            EXPECT_EQ(n->line[k].color, c.lines[k].color) << k;
        }
    }
    kx_OBJ wf = wireFrame(file("hull.3da", " 0 0 0 0\n 3 1 0 0\n 3 1 1 0\n -1 5 5 5\n 0 2 2 2\n 4 2 3 2\n"));
    ASSERT_TRUE(kx_ForceValidTable(wf)) << kx_GetObjectError(wf);
    const TableChain *n = kx_GetObjectTableChain(wf);
    ASSERT_NE(n, nullptr);
    // Coordinates lie flat, three to a record without the pen, so index 3 * record + axis, both
    // from 0: 3 is x of the second record and 7 is y of the third.
    EXPECT_EQ(n->points[3], 1.0);
    EXPECT_EQ(n->points[7], 1.0);
    EXPECT_EQ(n->points[3 * 3 + 2], 5.0);
    EXPECT_EQ(n->points[3 * 5 + 1], 3.0);
    BBox box;
    // Only the fourth record, pen -1, reaches y = 5; without it the maximum would be 3.
    ASSERT_TRUE(kx_GetObjectBBox(wf, &box));
    EXPECT_EQ(box.max[1], 5.0); // the negative pen's point is drawn
    // The object's colour overrides every pen of the file.
    kx_OBJ five = wireFrame(dir + "/hull.3da", 5);
    ASSERT_TRUE(kx_ForceValidTable(five)) << kx_GetObjectError(five);
    n = kx_GetObjectTableChain(five);
    ASSERT_NE(n, nullptr);
    // The override changes colours only: the file still splits into two lines, whose own colours
    // would be 4 and 5 instead of 5 + 1 = 6.
    ASSERT_EQ(n->lines, 2);
    EXPECT_EQ(n->line[0].color, 6);
    EXPECT_EQ(n->line[1].color, 6);
    // The default extension.
    kx_OBJ again = wireFrame(dir + "/hull");
    ASSERT_TRUE(kx_ForceValidTable(again)) << kx_GetObjectError(again);
    EXPECT_EQ(kx_GetObjectTableChain(again)->lines, 2);
}

TEST_F(WireFrameTest, ReaderFailuresAndFilesThatAreNotRegular) {
    const std::string fifo = dir + "/pipe.3da";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file one byte longer than the largest point file read.
    const std::string huge = dir + "/huge.3da";
    {
        FILE *f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Extending by ftruncate leaves a hole, so the 134217729 bytes take up almost no disk
        // space.
        ASSERT_EQ(ftruncate(fileno(f), (off_t(128) << 20) + 1), 0);
        std::fclose(f);
    }
    struct Case {
        const char *what;
        std::string path;
        int error;
    } cases[] = {
        {"missing", dir + "/none.3da", KX_ERR_TABLE_FILE_OPEN},
        {"a FIFO", fifo, KX_ERR_TABLE_FILE_OPEN},
        {"a folder", dir + "/.", KX_ERR_TABLE_FILE_OPEN},
        {"a device", "/dev/./zero", KX_ERR_TABLE_FILE_OPEN},
        {"too large", huge, KX_ERR_TABLE_FILE_READ},
        {"empty", file("empty.3da", ""), KX_ERR_TABLE_FILE_EMPTY},
        {"bad line", file("bad.3da", " 0 1 2 3\n 1 x 2 3\n"), KX_ERR_TABLE_FILE_READ},
        {"blank lines only", file("blank.3da", "\n\n"), KX_ERR_TABLE_FILE_READ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ wf = wireFrame(c.path);
        // A bad path does not stop the object from being built or the path from being set; the
        // error appears only once the table is forced.
        ASSERT_NE(wf, nullptr);
        EXPECT_FALSE(kx_ForceValidTable(wf));
        EXPECT_EQ(kx_GetObjectError(wf), c.error);
        EXPECT_EQ(kx_GetObjectTableChain(wf), nullptr);
        kx_ObjectDestroy(wf);
    }
}

} // namespace
