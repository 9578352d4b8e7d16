// Gambit neutral files written from solids: two blocks sharing a face share
// its nodes (ids with gaps), the file reads back through our reader to the
// same points and cells with the blocks' volume, collapsed corners give
// wedges, and the lists a volume mesh cannot be made of are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

class NeutralWriter : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    // A trilinear block of eight corners (binary order), 2 x 1 x 1 cells.
    kx_OBJ block(const std::string &name, const double c[8][3], const char *divisions = "2x1 2x1 2x1") {
        std::string list;
        for (int k = 0; k < 8; ++k) {
            const std::string p = name + "p" + std::to_string(k);
            char rec[200];
            std::snprintf(rec, sizeof rec, "AbsPoint %s 1 1 / %.17g %.17g %.17g ;", p.c_str(), c[k][0], c[k][1],
                          c[k][2]);
            EXPECT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr);
            list += p + " ";
        }
        const std::string r = "BSolid " + name + " 7 7 " + divisions + " 0 / * * * 2 2 2 2 2 { " + list + "} ;";
        kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
        EXPECT_NE(o, nullptr) << r;
        EXPECT_TRUE(o && kx_ForceValidTable(o)) << r;
        return o;
    }
    static void cube(double x0, double c[8][3]) {
        for (int n = 0; n < 8; ++n) {
            c[n][0] = x0 + (n & 1);
            c[n][1] = (n >> 1) & 1;
            c[n][2] = (n >> 2) & 1;
        }
    }
    int write(std::vector<kx_OBJ> objs, std::string *text, double *tol, int symmetry = 0,
              const char *title = "two cubes") {
        SDAP list{int(objs.size()), reinterpret_cast<void **>(objs.data())};
        const std::string path = tmp.path("out.neu");
        FILE *f = std::fopen(path.c_str(), "w");
        const int rc = kx_WriteNEU(&list, symmetry, title, "Vesmar", "5.0.3", f, tol);
        std::fclose(f);
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        *text = s.str();
        return rc;
    }
};

TEST_F(NeutralWriter, SharedFaceSharesNodesAndReadsBack) {
    double a[8][3], b[8][3];
    cube(0, a);
    cube(1, b);
    // A corner off the grid's round numbers shows the precision.
    a[0][0] = -0.123456789012345678;
    kx_OBJ A = block("A", a), B = block("B", b);
    std::string text;
    double tol = 0;
    ASSERT_EQ(write({A, B}, &text, &tol), 0);
    EXPECT_GT(tol, 0);
    // 27 + 27 table points, the 9 of the shared face once; 8 + 8 bricks.
    EXPECT_NE(text.find("        45        16         1         0         3         3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PROGRAM:               Vesmar     VERSION: 5.0.3\n"), std::string::npos);
    EXPECT_EQ(text.rfind("        CONTROL INFO 1.2.1\n** GAMBIT NEUTRAL FILE\ntwo cubes\n", 0), 0u);
    // An eight-node cell goes on two lines: seven ids, then 15 blanks and the eighth.
    EXPECT_NE(text.find("       1  4  8        1"), std::string::npos);
    EXPECT_NE(text.find("\n                      "), std::string::npos);
    EXPECT_NE(text.find("                           fluid\n       0\n"), std::string::npos);
    // Node ids skip the merged points: the second block's first point
    // (running number 28) lies on the shared face; its last (54) does not.
    EXPECT_EQ(text.find("\n        28 "), std::string::npos);
    EXPECT_NE(text.find("\n        54 "), std::string::npos);
    // Node lines keep the format's fixed columns: "%10d %19.10e %19.10e %19.10e".
    EXPECT_NE(text.find("\n         1   -1.2345678901e-01    0.0000000000e+00    0.0000000000e+00\n"),
              std::string::npos);
    {
        const size_t from = text.find("NODAL COORDINATES 1.2.1\n"), to = text.find("ENDOFSECTION", from);
        ASSERT_NE(from, std::string::npos);
        std::istringstream nodes(text.substr(from, to - from));
        std::string line;
        std::getline(nodes, line);
        int count = 0;
        while (std::getline(nodes, line)) {
            int id = 0;
            double x = 0, y = 0, z = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf %lf", &id, &x, &y, &z), 4) << line;
            char again[128];
            std::snprintf(again, sizeof again, "%10d %19.10e %19.10e %19.10e", id, x, y, z);
            EXPECT_EQ(line, again);
            ++count;
        }
        EXPECT_EQ(count, 45);
    }

    // Read back into a fresh model: the same points, the cells' volume.
    kx_MODEL back = kx_CreateModel("Back", nullptr);
    const std::string path = tmp.write("back.neu", text);
    ASSERT_EQ(kx_ImportNEU(back, path.c_str(), nullptr, 1), 0);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_FRAMEPOINT), 45);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_BSOLID), 16);
    double volume = 0;
    bool seenCorner = false;
    for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_BSOLID) {
            s_IntegralProps p;
            ASSERT_EQ(kx_ObjectIntegralProps(o, &p), 1);
            volume += p.v[0];
        } else if (kx_GetObjectType(o) == KX_TYPE_FRAMEPOINT) {
            double x[3];
            ASSERT_TRUE(kx_EvalPoint(o, x));
            if (std::fabs(x[0] - a[0][0]) < 1e-11 && x[1] == 0 && x[2] == 0) seenCorner = true;
        }
    }
    EXPECT_TRUE(seenCorner) << "the corner read back differs";
    double expected = 0;
    for (kx_OBJ o : {A, B}) {
        s_IntegralProps p;
        kx_ObjectIntegralProps(o, &p);
        expected += std::fabs(p.v[0]);
    }
    EXPECT_NEAR(std::fabs(volume), expected, 1e-9 * expected);
}

TEST_F(NeutralWriter, CollapsedEdgeGivesWedges) {
    // Corners 0 = 1 and 4 = 5: the face y = 0 collapses to an edge.
    double c[8][3];
    cube(0, c);
    c[1][0] = c[0][0];
    c[5][0] = c[4][0];
    kx_OBJ w = block("W", c, "1x1 2x1 1x1");
    std::string text;
    double tol = 0.01;
    ASSERT_EQ(write({w}, &text, &tol), 0);
    EXPECT_EQ(tol, 0.01);
    int wedges = 0, bricks = 0;
    std::istringstream in(text.substr(text.find("ELEMENTS/CELLS")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line != "ENDOFSECTION") {
        int n, type, count;
        if (std::sscanf(line.c_str(), "%d %d %d", &n, &type, &count) == 3) {
            wedges += type == 5 && count == 6;
            bricks += type == 4;
        }
    }
    EXPECT_EQ(wedges, 1);
    EXPECT_EQ(bricks, 1);
}

// One cell each, its corners made to coincide: one pair (7 distinct) stays
// a brick of eight nodes, the face y = 1 shrunk to an edge (6 distinct) is
// a wedge of six different nodes, the face y = 0 or z = 1 shrunk to a
// point (5 distinct) is a pyramid, the face y = 0 shrunk and the edge 2-3
// too (4 distinct) is a tetrahedron.
TEST_F(NeutralWriter, CollapsedCornersGiveBricksPyramidsAndTetrahedra) {
    struct Case {
        std::vector<std::pair<int, int>> same; // corner b moved onto corner a
        int type, count;
    } cases[] = {
        {{{0, 1}}, 4, 8},
        {{{2, 6}, {3, 7}}, 5, 6},
        {{{0, 1}, {0, 5}, {0, 4}}, 7, 5},
        {{{4, 5}, {4, 6}, {4, 7}}, 7, 5},
        {{{0, 1}, {0, 5}, {0, 4}, {2, 3}}, 6, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        restart(nullptr);
        double c[8][3];
        cube(0, c);
        for (const auto &[a, b] : k.same)
            std::copy(c[a], c[a] + 3, c[b]);
        kx_OBJ o = block("C", c, "1x1 1x1 1x1");
        std::string text;
        double tol = 0.01;
        ASSERT_EQ(write({o}, &text, &tol), 0);
        const size_t at = text.find("ELEMENTS/CELLS");
        ASSERT_NE(at, std::string::npos);
        std::istringstream in(text.substr(at));
        std::string line;
        std::getline(in, line);
        std::vector<std::vector<int>> cells;
        while (std::getline(in, line) && line != "ENDOFSECTION") {
            std::istringstream w(line);
            std::vector<int> v;
            for (int x; w >> x;)
                v.push_back(x);
            if (line.rfind("               ", 0) == 0 && !cells.empty())
                cells.back().insert(cells.back().end(), v.begin(), v.end());
            else
                cells.push_back(v);
        }
        ASSERT_EQ(cells.size(), 1u) << text;
        ASSERT_EQ(cells[0].size(), size_t(3 + k.count)) << text;
        EXPECT_EQ(cells[0][1], k.type);
        EXPECT_EQ(cells[0][2], k.count);
        std::set<int> nodes(cells[0].begin() + 3, cells[0].end());
        EXPECT_EQ(nodes.size(), size_t(k.type == 4 ? 7 : k.count)) << text;
    }
}

TEST_F(NeutralWriter, ListsThatCannotBeWritten) {
    double c[8][3];
    cube(0, c);
    kx_OBJ s = block("S", c);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q0 1 1 / 0 0 0 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q1 1 1 / 1 0 0 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q2 1 1 / 0 1 0 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q3 1 1 / 1 1 0 ;", nullptr), nullptr);
    kx_OBJ surf = kx_CreateObjectFromSyntax(model, "BSurf F 1 1 2x1 2x1 0 / 1 1 2 { q0 q1 q2 q3 } ;", nullptr);
    ASSERT_NE(surf, nullptr);
    std::string text;
    double tol = 0;
    EXPECT_EQ(write({}, &text, &tol), KX_NEU_EMPTY_LIST);
    EXPECT_EQ(write({surf}, &text, &tol), KX_NEU_SURFACES);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(write({s, surf}, &text, &tol), KX_NEU_MIXED);
    EXPECT_EQ(write({kx_GetObjectFromName(model, "q0")}, &text, &tol), KX_NEU_MIXED);
    EXPECT_TRUE(text.empty());
}

// A block whose corners run left-handed (x falling with the first index)
// beside a right-handed one, written alone and with a mirror image in y:
// every brick is written right-handed (its nodes 1, 2 and 4 from node 0
// span a positive volume), the left-handed block's cells and the mirror
// images' cells turned as the orientation and the mirror ask.
TEST_F(NeutralWriter, EveryBrickIsWrittenRightHanded) {
    double a[8][3], b[8][3];
    cube(0, a);
    cube(0, b);
    for (auto &p : b)
        p[0] = 3 - p[0];
    kx_OBJ A = block("A", a), B = block("B", b);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    for (int symmetry : {0, 1}) {
        SCOPED_TRACE(symmetry);
        std::string text;
        double tol = 0;
        ASSERT_EQ(write({A, B}, &text, &tol, symmetry), 0);
        std::map<long, std::vector<double>> nodes;
        std::vector<std::vector<long>> cells;
        std::istringstream in(text);
        std::string line;
        int section = 0;
        while (std::getline(in, line)) {
            if (line.find("NODAL COORDINATES") != std::string::npos) section = 1;
            else if (line.find("ELEMENTS/CELLS") != std::string::npos) section = 2;
            else if (line == "ENDOFSECTION") section = 0;
            else if (section == 1) {
                long id = 0;
                double x = 0, y = 0, z = 0;
                ASSERT_EQ(std::sscanf(line.c_str(), "%ld %lf %lf %lf", &id, &x, &y, &z), 4) << line;
                nodes[id] = {x, y, z};
            } else if (section == 2) {
                std::istringstream ls(line);
                long v = 0;
                if (line.compare(0, 15, std::string(15, ' ')) != 0) {
                    cells.emplace_back();
                    ls >> v >> v >> v; // cell number, type, node count
                }
                while (ls >> v)
                    cells.back().push_back(v);
            }
        }
        ASSERT_EQ(cells.size(), size_t(16 * (symmetry + 1)));
        for (const auto &c : cells) {
            ASSERT_EQ(c.size(), 8u);
            double e[3][3];
            for (int k = 0; k < 3; ++k)
                for (int d = 0; d < 3; ++d)
                    e[k][d] = nodes[c[size_t(1 << k)]][size_t(d)] - nodes[c[0]][size_t(d)];
            const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                               e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                               e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
            EXPECT_NEAR(det, 1.0 / 8, 1e-12);
        }
    }
}

// A title holding a line break (a model file named so) stays on its line,
// the break written as '_': the file reads back whole, where a break would
// have put the counts a line late and the reader refused the file.
TEST_F(NeutralWriter, TitleWithALineBreakStaysOnItsLine) {
    double a[8][3];
    cube(0, a);
    kx_OBJ A = block("A", a);
    std::string text;
    double tol = 0;
    ASSERT_EQ(write({A}, &text, &tol, 0, "LINE\nBREAK"), 0);
    EXPECT_EQ(text.rfind("        CONTROL INFO 1.2.1\n** GAMBIT NEUTRAL FILE\nLINE_BREAK\nPROGRAM:", 0), 0u);
    kx_MODEL back = kx_CreateModel("Back", nullptr);
    const std::string path = tmp.write("title.neu", text);
    ASSERT_EQ(kx_ImportNEU(back, path.c_str(), nullptr, 1), 0);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_FRAMEPOINT), 27);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_BSOLID), 8);
    kx_DestroyModel(back);
}

} // namespace
