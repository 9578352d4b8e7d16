// Gambit neutral files read back: a hand-written file of one brick and one
// tetrahedron in the format's section layout gives its nodes at full
// precision and its cells as BSolid blocks; names already in use, a short
// file, a bad word and an unknown node are refused.
#include <gtest/gtest.h>

#include <string>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

const char *const kHead = "        CONTROL INFO 1.2.1\n** GAMBIT NEUTRAL FILE\ncube\n"
                          "PROGRAM:               Vesmar     VERSION: 5.0.3\n13-Dec-2026  05:00:00\n"
                          "     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL\n"
                          "         9         2         1         0         3         3\nENDOFSECTION\n"
                          "   NODAL COORDINATES 1.2.1\n";

std::string nodes() {
    std::string s;
    const double p[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                            {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.123456789012345, 0.5, 1.5}};
    for (int i = 0; i < 9; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%10d %19.15e %19.15e %19.15e\n", i + 1, p[i][0], p[i][1], p[i][2]);
        s += line;
    }
    return s + "ENDOFSECTION\n";
}

const char *const kCells = "      ELEMENTS/CELLS 1.2.1\n"
                           "       1  4  8        1       2       3       4       5       6       7\n"
                           "               8\n"
                           "       2  6  4        5       6       7       9\nENDOFSECTION\n"
                           "       ELEMENT GROUP 1.2.1\n";

class NeutralMesh : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    int import(const std::string &text, int cells) {
        return kx_ImportNEU(model, tmp.write("m.neu", text).c_str(), nullptr, cells);
    }
};

TEST_F(NeutralMesh, NodesAndCellsReadBack) {
    ASSERT_EQ(import(kHead + nodes() + kCells, 1), 0);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_FRAMEPOINT), 9);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_BSOLID), 2);
    double x[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(model, "n9"), x));
    EXPECT_DOUBLE_EQ(x[0], 0.123456789012345);
    EXPECT_DOUBLE_EQ(x[2], 1.5);
    kx_OBJ brick = kx_GetObjectFromName(model, "e1");
    ASSERT_NE(brick, nullptr);
    EXPECT_TRUE(kx_ForceValidTable(brick)) << kx_GetObjectError(brick);
}

TEST_F(NeutralMesh, RefusedFiles) {
    const std::string good = kHead + nodes() + kCells;
    struct Case {
        const char *what;
        std::string text;
        int code, points;
    } cases[] = {
        {"nodes only", good, 0, 9},
        {"ends inside the nodes", std::string(kHead) + "         1   0 0 0\n", KX_NEU_BAD_LAYOUT, 1},
        {"a coordinate that is no number", std::string(kHead) + "         1   0 0 1;AbsPoint\n", KX_NEU_BAD_LAYOUT, 0},
        {"not a neutral file", "hello\n", KX_NEU_BAD_LAYOUT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(import(c.text, 0), c.code);
        EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_FRAMEPOINT), c.points);
        EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_BSOLID), 0);
        while (kx_GetModelFirstObj(model))
            kx_ObjectDestroy(kx_GetModelFirstObj(model));
    }
    // A cell naming node 10, which the file does not define.
    std::string unknown = good;
    unknown.replace(unknown.find("       9\nENDOFSECTION\n       ELEMENT"), 8, "      10");
    EXPECT_EQ(import(unknown, 1), KX_NEU_UNKNOWN_NODE);
    // An object named n followed by digits is refused before anything is read.
    const int before = kx_NObjects(model);
    EXPECT_EQ(import(good, 1), KX_NEU_NAMES_IN_USE);
    EXPECT_EQ(kx_NObjects(model), before);
}

} // namespace
