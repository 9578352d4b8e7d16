// Finite-element resolution and the panel writers on a unit cube of six
// bilinear surfaces: 6 quadrilaterals or 12 triangles on 8 shared nodes,
// node sharing exact (and none with a negative tolerance), symmetry images
// in reverse order, the PNL and Patran layouts, and the PAN file's
// neighbours across every side.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/iges_support.h"
#include "kxkernel/array.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

const double kCube[6][4][3] = {
    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
    {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}},
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}},
};

std::vector<std::string> lines(const std::string &path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(f, l))
        out.push_back(l);
    return out;
}

class PanelWriters : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    SDAP list{0, nullptr};
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetDateTimeStamp("13-Dec-2026  05:00:00");
        for (int i = 0; i < 6; ++i) {
            const std::string n = "f" + std::to_string(i);
            for (int k = 0; k < 4; ++k) {
                const std::string r = "AbsPoint " + n + std::to_string(k) + " 1 1 / " +
                                      std::to_string(kCube[i][k][0]) + " " + std::to_string(kCube[i][k][1]) +
                                      " " + std::to_string(kCube[i][k][2]) + " ;";
                ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr);
            }
            const std::string r =
                "BSurf " + n + " 1 1 1x1 1x1 0 / 1 1 2 { " + n + "0 " + n + "1 " + n + "2 " + n + "3 } ;";
            kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
            ASSERT_NE(o, nullptr);
            kx_AppendToSDAP(&list, o);
        }
        // A curve is dropped and takes no part.
        kx_AppendToSDAP(&list, kx_CreateObjectFromSyntax(model, "Line ln 1 1 1x1 / * f00 f01 ;", nullptr));
    }
    void TearDown() override {
        kx_RedimSDAP(&list, 0);
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    struct Resolved {
        int parts = 0, nodes = 0;
        std::vector<std::vector<int>> elements;
        std::vector<std::vector<double>> xyz; // xyz[n - 1] of node n
    };
    Resolved resolve(int symmetry, int triangulate, double tol) {
        SDAP accepted{0, nullptr};
        s_Array nodes, elements;
        kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&elements, kx_ARRAY_INT);
        Resolved r;
        EXPECT_EQ(kx_ResolveFiniteElements(&list, symmetry, triangulate, tol, &accepted, &r.parts, &nodes,
                                           &elements),
                  0);
        EXPECT_EQ(accepted.count, 6);
        r.nodes = nodes.nDim ? kx_UBound(&nodes, 1) : 0;
        for (int n = 1; n <= r.nodes; ++n) {
            std::vector<double> p(3);
            for (int k = 0; k < 3; ++k)
                kx_GetArray(&nodes, n, k, &p[size_t(k)]);
            r.xyz.push_back(p);
        }
        for (int e = 1; elements.nDim && e <= kx_UBound(&elements, 1); ++e) {
            std::vector<int> row;
            for (int k = 0; k < 5; ++k) {
                int32_t v;
                kx_GetArray(&elements, e, k, &v);
                row.push_back(v);
            }
            r.elements.push_back(row);
        }
        kx_RedimSDAP(&accepted, 0);
        kx_Redim(&nodes, 0);
        kx_Redim(&elements, 0);
        return r;
    }
};

TEST_F(PanelWriters, CubeResolvesToSharedNodes) {
    struct Case {
        int triangulate;
        double tol;
        int nodes, elements;
    } cases[] = {{0, 1e-6, 8, 6}, {1, 1e-6, 8, 12}, {0, 0.0, 8, 6}, {0, -1.0, 24, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "triangulate " << c.triangulate << " tol " << c.tol);
        const Resolved r = resolve(0, c.triangulate, c.tol);
        EXPECT_EQ(r.parts, 6);
        EXPECT_EQ(r.nodes, c.nodes);
        ASSERT_EQ(int(r.elements.size()), c.elements);
        // Closed and consistently oriented: every directed side is met once,
        // and its reverse once, when the nodes are shared.
        if (c.tol < 0) continue;
        std::map<std::pair<int, int>, int> sides;
        for (const auto &e : r.elements) {
            const int n = e[4] ? 4 : 3;
            for (int k = 0; k < n; ++k)
                ++sides[{e[size_t(1 + k)], e[size_t(1 + (k + 1) % n)]}];
        }
        for (const auto &[s, count] : sides) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(sides.count({s.second, s.first}), 1u);
        }
    }
}

TEST_F(PanelWriters, MirrorImagesReverseTheirElements) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const Resolved plain = resolve(0, 0, 1e-6);
    const Resolved both = resolve(1, 0, 1e-6);
    EXPECT_EQ(plain.parts, 6);
    ASSERT_EQ(both.parts, 12);
    // The mirror of the unit cube in y meets it on the face y = 0.
    EXPECT_EQ(both.nodes, 12);
    ASSERT_EQ(both.elements.size(), 12u);
    for (size_t i = 0; i < 6; ++i) {
        const auto &id = both.elements[2 * i], &im = both.elements[2 * i + 1];
        EXPECT_EQ(id[0], int(2 * i + 1));
        EXPECT_EQ(im[0], int(2 * i + 2));
        // The image lists the mirrored corners of the cell backwards.
        for (int k = 0; k < 4; ++k) {
            const auto &a = both.xyz[size_t(id[size_t(1 + k)] - 1)],
                       &b = both.xyz[size_t(im[size_t(4 - k)] - 1)];
            EXPECT_EQ(a[0], b[0]);
            EXPECT_EQ(a[1], -b[1]);
            EXPECT_EQ(a[2], b[2]);
        }
    }
}

// Four rotational copies with axis code 2 turn in the (z, x) pair: z' =
// x sin f + z cos f, x' = x cos f - z sin f for f = k 90 degrees, so the
// unit cube and its copies fill a 2 x 1 x 2 block (18 nodes); each copy's
// element lists the turned corners of the identity's in the same order (a
// turn flips nothing).
TEST_F(PanelWriters, RotationalCopiesTurnInTheirCoordinatePair) {
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 2, 3);
    const Resolved r = resolve(1, 0, 1e-6);
    ASSERT_EQ(r.parts, 24);
    EXPECT_EQ(r.nodes, 18);
    ASSERT_EQ(r.elements.size(), 24u);
    for (size_t i = 0; i < 6; ++i)
        for (int k = 1; k < 4; ++k) {
            const auto &id = r.elements[4 * i], &im = r.elements[4 * i + size_t(k)];
            EXPECT_EQ(im[0], int(4 * i) + k + 1);
            const double f = k * M_PI / 2, c = std::cos(f), s = std::sin(f);
            for (int n = 1; n <= 4; ++n) {
                const auto &a = r.xyz[size_t(id[size_t(n)] - 1)], &b = r.xyz[size_t(im[size_t(n)] - 1)];
                EXPECT_NEAR(b[2], a[0] * s + a[2] * c, 1e-12);
                EXPECT_NEAR(b[0], a[0] * c - a[2] * s, 1e-12);
                EXPECT_NEAR(b[1], a[1], 1e-12);
            }
        }
}

// A tolerance wider than the cube: every corner is the first node. The
// quadrilaterals are kept whatever their nodes; the triangles, all
// degenerate, are not.
TEST_F(PanelWriters, ToleranceWiderThanTheNodeSpacing) {
    const Resolved quads = resolve(0, 0, 2.0), tris = resolve(0, 1, 2.0);
    EXPECT_EQ(quads.nodes, 1);
    ASSERT_EQ(quads.elements.size(), 6u);
    for (const auto &e : quads.elements)
        EXPECT_EQ(std::vector<int>(e.begin() + 1, e.end()), std::vector<int>({1, 1, 1, 1}));
    EXPECT_EQ(tris.nodes, 1);
    EXPECT_TRUE(tris.elements.empty());
}

// The orientation flag of a surface turns its elements; a trimmed surface
// turns only in a mirrored image, whatever its flag.
TEST_F(PanelWriters, OrientationFlagTurnsSurfacesButNotTrimmedSurfaces) {
    const Resolved plain = resolve(0, 0, 1e-6);
    kx_SetObjectOrient(static_cast<kx_OBJ>(list.data[0]), 1);
    const Resolved turned = resolve(0, 0, 1e-6);
    ASSERT_EQ(turned.elements.size(), plain.elements.size());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(turned.xyz[size_t(turned.elements[0][size_t(4 - k)] - 1)],
                  plain.xyz[size_t(plain.elements[0][size_t(1 + k)] - 1)]);
    EXPECT_EQ(turned.elements[1], plain.elements[1]);

    for (const char *r :
         {"AbsPoint p0 1 1 / 0 0 0 ;", "AbsPoint p1 1 1 / 4 0 0 ;", "AbsPoint p2 1 1 / 0 2 0 ;",
          "AbsPoint p3 1 1 / 4 2 0 ;", "BSurf base 1 1 4x1 2x1 0 / 1 1 2 { p0 p1 p2 p3 } ;",
          "AbsMagnet m1 1 1 / base 0.25 0.25 ;", "AbsMagnet m2 1 1 / base 0.75 0.25 ;",
          "AbsMagnet m3 1 1 / base 0.75 0.75 ;", "AbsMagnet m4 1 1 / base 0.25 0.75 ;",
          "LineSnake e1 1 1 4x1 / * m1 m2 ;", "LineSnake e2 1 1 4x1 / * m2 m3 ;",
          "LineSnake e3 1 1 4x1 / * m3 m4 ;", "LineSnake e4 1 1 4x1 / * m4 m1 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ trim =
        kx_CreateObjectFromSyntax(model, "TrimSurf T 1 3 4x1 4x1 0 / 1 100 base { e1 e2 e3 e4 } ;", nullptr);
    ASSERT_NE(trim, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(trim)) << kx_GetObjectError(trim);
    double area = 0;
    auto elementsOf = [&](int orient) {
        kx_SetObjectOrient(trim, orient);
        SDAP one{0, nullptr}, accepted{0, nullptr};
        kx_AppendToSDAP(&one, trim);
        s_Array nodes, elements;
        kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&elements, kx_ARRAY_INT);
        int parts = 0;
        EXPECT_EQ(kx_ResolveFiniteElements(&one, 0, 1, 1e-6, &accepted, &parts, &nodes, &elements), 0);
        std::vector<int32_t> rows;
        area = 0;
        for (int e = 1; elements.nDim && e <= kx_UBound(&elements, 1); ++e) {
            double q[3][3];
            for (int k = 0; k < 5; ++k) {
                int32_t v = 0;
                kx_GetArray(&elements, e, k, &v);
                rows.push_back(v);
                if (k >= 1 && k <= 3)
                    for (int d = 0; d < 3; ++d)
                        kx_GetArray(&nodes, v, d, &q[k - 1][d]);
            }
            area += std::fabs((q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) -
                              (q[2][0] - q[0][0]) * (q[1][1] - q[0][1])) /
                    2;
        }
        kx_RedimSDAP(&one, 0);
        kx_RedimSDAP(&accepted, 0);
        kx_Redim(&nodes, 0);
        kx_Redim(&elements, 0);
        return rows;
    };
    const std::vector<int32_t> asIs = elementsOf(0);
    EXPECT_FALSE(asIs.empty());
    // Triangles (no fourth node) that cover the trimmed rectangle x 1..3,
    // y 0.5..1.5.
    for (size_t k = 4; k < asIs.size(); k += 5)
        EXPECT_EQ(asIs[k], 0);
    EXPECT_NEAR(area, 2.0, 1e-9);
    EXPECT_EQ(elementsOf(1), asIs);
}

// A surface whose edge v = 1 is collapsed: triangulated it gives no
// degenerate triangle, as quadrilaterals it keeps its cell. Mirrored in x
// and in y, an image keeps the identity's order; mirrored once it turns.
TEST_F(PanelWriters, CollapsedEdgeAndImagesMirroredTwice) {
    for (const char *r : {"AbsPoint t0 1 1 / 0 0 0 ;", "AbsPoint t1 1 1 / 1 0 0 ;",
                          "AbsPoint t2 1 1 / 0 1 0 ;", "AbsPoint t3 1 1 / 0 1 0 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ tri =
        kx_CreateObjectFromSyntax(model, "BSurf tri 1 1 1x1 1x1 0 / 1 1 2 { t0 t1 t2 t3 } ;", nullptr);
    ASSERT_NE(tri, nullptr);
    kx_RedimSDAP(&list, 0);
    kx_AppendToSDAP(&list, tri);
    auto run = [&](int symmetry, int triangulate, int *parts, std::vector<std::vector<int>> &els,
                   std::vector<std::array<double, 3>> &xyz) {
        SDAP accepted{0, nullptr};
        s_Array nodes, elements;
        kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&elements, kx_ARRAY_INT);
        EXPECT_EQ(
            kx_ResolveFiniteElements(&list, symmetry, triangulate, 1e-6, &accepted, parts, &nodes, &elements),
            0);
        for (int n = 1; nodes.nDim && n <= kx_UBound(&nodes, 1); ++n) {
            std::array<double, 3> p{};
            for (int k = 0; k < 3; ++k)
                kx_GetArray(&nodes, n, k, &p[size_t(k)]);
            xyz.push_back(p);
        }
        for (int e = 1; elements.nDim && e <= kx_UBound(&elements, 1); ++e) {
            std::vector<int> row(5);
            for (int k = 0; k < 5; ++k) {
                int32_t v;
                kx_GetArray(&elements, e, k, &v);
                row[size_t(k)] = v;
            }
            els.push_back(row);
        }
        kx_RedimSDAP(&accepted, 0);
        kx_Redim(&nodes, 0);
        kx_Redim(&elements, 0);
    };
    int parts = 0;
    std::vector<std::vector<int>> els;
    std::vector<std::array<double, 3>> xyz;
    run(0, 1, &parts, els, xyz);
    EXPECT_EQ(xyz.size(), 3u);
    ASSERT_EQ(els.size(), 1u);
    els.clear(), xyz.clear();
    run(0, 0, &parts, els, xyz);
    ASSERT_EQ(els.size(), 1u);
    EXPECT_NE(els[0][4], 0);
    EXPECT_EQ(els[0][3], els[0][4]);

    kx_SetModelSymmetry(model, 1, 1, 1, 0, 0, 0);
    els.clear(), xyz.clear();
    run(1, 0, &parts, els, xyz);
    ASSERT_EQ(parts, 4);
    ASSERT_EQ(els.size(), 4u);
    // Parts: identity, y mirrored, x mirrored, both.
    for (int part : {2, 3, 4})
        for (int k = 0; k < 4; ++k) {
            const bool turned = part != 4;
            const auto &a = xyz[size_t(els[0][size_t(1 + k)] - 1)];
            const auto &b = xyz[size_t(els[size_t(part - 1)][size_t(turned ? 4 - k : 1 + k)] - 1)];
            EXPECT_EQ(a[0], part >= 3 ? -b[0] : b[0]) << part << " " << k;
            EXPECT_EQ(a[1], part % 2 == 0 ? -b[1] : b[1]) << part << " " << k;
        }
}

TEST_F(PanelWriters, PnlNtlAndPanFiles) {
    const std::string pnl = tmp.path("c.pnl"), ntl = tmp.path("c.ntl"), pan = tmp.path("c.pan");
    FILE *f = std::fopen(pnl.c_str(), "w");
    ASSERT_EQ(kx_WritePNL(&list, 0, 1, 1e-6, "CUBE", f), 12);
    std::fclose(f);
    f = std::fopen(ntl.c_str(), "w");
    ASSERT_EQ(kx_WriteNTL(&list, 0, 1, 1e-6, nullptr, f), 12);
    std::fclose(f);
    f = std::fopen(pan.c_str(), "w");
    ASSERT_EQ(kx_WritePAN(&list, 0, 0, 1e-6, nullptr, f), 6);
    std::fclose(f);

    const auto p = lines(pnl);
    ASSERT_GE(p.size(), 30u);
    EXPECT_EQ(p[0], "PNL file written by KXKernel 13-Dec-2026  05:00:00");
    EXPECT_EQ(p[1], "1");
    EXPECT_EQ(p[2], "CUBE");
    EXPECT_EQ(p[3], "6 patches");
    EXPECT_EQ(p[4], "1 BSurf f0 1 0 0 0 0 0 \"\"");
    EXPECT_EQ(p[10], "8 nodes");
    const int places = kx_GetModelPlaces(model);
    // Node 1 of the bottom face: width 1, then three fields of places + 7 with places + 2 decimals.
    std::string zero = "0." + std::string(size_t(places + 2), '0');
    zero = std::string(size_t(places + 7) - zero.size(), ' ') + zero;
    EXPECT_EQ(p[11], "1 " + zero + " " + zero + " " + zero);
    EXPECT_EQ(p[19], "12 panels");
    EXPECT_EQ(p[20], "5 indices");
    EXPECT_EQ(p[21].size(), std::string(" 1 1 1 2 3 0").size()) << p[21];
    EXPECT_EQ(p[21].substr(p[21].size() - 2), " 0");

    // Patran: 25 and 26, eight node packets, twelve triangle packets, 99.
    const auto n = lines(ntl);
    ASSERT_EQ(n.size(), 2u + 2u + 8u * 3u + 12u * 3u + 1u);
    EXPECT_EQ(n[0], "25       0       0       1       0       0       0       0       0");
    EXPECT_EQ(n[2], "26       0       0       1       8      12       0       0       0");
    EXPECT_EQ(n[3], "13-Dec-2026 05:00:00         3.0");
    EXPECT_EQ(n[5], "   0.0000000E+00   0.0000000E+00   0.0000000E+00");
    EXPECT_EQ(n[28], " 2       1       3       2       0       0       0       0       0");
    EXPECT_EQ(n[29].substr(0, 33), "       3       0       1       0 ");
    EXPECT_EQ(n.back(), "99       0       0       1       0       0       0       0       0");
    // The same nodes in both files.
    for (int k = 0; k < 8; ++k) {
        std::istringstream a(p[size_t(11 + k)]), b(n[size_t(5 + 3 * k)]);
        int id;
        double x[3], y[3];
        a >> id >> x[0] >> x[1] >> x[2];
        b >> y[0] >> y[1] >> y[2];
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(x[c], y[c]);
    }

    // PAN: every side of every quad has exactly one neighbour on the closed cube.
    const auto q = lines(pan);
    ASSERT_EQ(q.size(), 1u + 1u + 8u + 1u + 6u);
    EXPECT_EQ(q[1], "8 nodes");
    EXPECT_EQ(q[10], "6 panels");
    for (int e = 0; e < 6; ++e) {
        std::istringstream in(q[size_t(11 + e)]);
        int num, part, kind, nodes[4], nb[4][2];
        in >> num >> part >> kind >> nodes[0] >> nodes[1] >> nodes[2] >> nodes[3];
        for (auto &s : nb)
            in >> s[0] >> s[1];
        EXPECT_EQ(num, e + 1);
        EXPECT_EQ(kind, 3);
        for (auto &s : nb) {
            EXPECT_GE(s[0], 1);
            EXPECT_NE(s[0], e + 1);
            EXPECT_GE(s[1], 1);
        }
    }
    // Empty lists write nothing.
    SDAP none{0, nullptr};
    f = std::fopen(tmp.path("e.pnl").c_str(), "w");
    EXPECT_EQ(kx_WritePNL(&none, 0, 0, 1e-6, nullptr, f), 0);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

// The cube and its mirror image across y = 0: twelve patches, twelve
// nodes (the four on the mirror plane shared) and twelve panels, so every
// number takes two columns; an empty title writes 0 and no title line.
// A title holding a line break (a model file named so) stays on its line,
// the break written as '_', so the patch count and the patch lines are
// where a reader looks for them.
TEST_F(PanelWriters, PnlTitleStaysOnItsLine) {
    const std::string pnl = tmp.path("t.pnl");
    FILE *f = std::fopen(pnl.c_str(), "w");
    ASSERT_EQ(kx_WritePNL(&list, 0, 1, 1e-6, "LINE\nBREAK", f), 12);
    std::fclose(f);
    const auto p = lines(pnl);
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[1], "1");
    EXPECT_EQ(p[2], "LINE_BREAK");
    EXPECT_EQ(p[3], "6 patches");
    EXPECT_EQ(p[4], "1 BSurf f0 1 0 0 0 0 0 \"\"");
}

TEST_F(PanelWriters, PnlFieldsWidenWithTheirCounts) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const std::string pnl = tmp.path("m.pnl");
    FILE *f = std::fopen(pnl.c_str(), "w");
    ASSERT_EQ(kx_WritePNL(&list, 1, 0, 1e-6, "", f), 12);
    std::fclose(f);
    const auto p = lines(pnl);
    ASSERT_EQ(p.size(), 3u + 12u + 1u + 12u + 2u + 12u);
    EXPECT_EQ(p[1], "0");
    EXPECT_EQ(p[2], "12 patches");
    EXPECT_EQ(p[3], " 1 BSurf f0 1 0 0 0 0 0 \"\"");
    EXPECT_EQ(p[4], " 2 BSurf f0 1 0 0 1 0 0 \"\"");
    EXPECT_EQ(p[14], "12 BSurf f5 1 0 0 1 0 0 \"\"");
    EXPECT_EQ(p[15], "12 nodes");
    const int places = kx_GetModelPlaces(model);
    for (int n = 1; n <= 12; ++n) {
        const std::string &l = p[size_t(15 + n)];
        char num[8];
        std::snprintf(num, sizeof num, "%2d ", n);
        EXPECT_EQ(l.rfind(num, 0), 0u) << l;
        EXPECT_EQ(l.size(), 2u + 3u * (1u + size_t(places + 7))) << l;
    }
    EXPECT_EQ(p[28], "12 panels");
    EXPECT_EQ(p[29], "5 indices");
    for (int e = 1; e <= 12; ++e) {
        const std::string &l = p[size_t(29 + e)];
        ASSERT_EQ(l.size(), 17u) << l;
        std::istringstream in(l);
        int num = 0, part = 0;
        in >> num >> part;
        EXPECT_EQ(num, e);
        EXPECT_GE(part, 1);
        EXPECT_LE(part, 12);
    }
}

// Quadrilaterals in the Patran file: shape 4 with four nodes, each node
// a face corner, the same lists as the PNL panels.
TEST_F(PanelWriters, NtlQuadrilateralsMatchThePnlPanels) {
    const std::string pnl = tmp.path("q.pnl"), ntl = tmp.path("q.ntl");
    FILE *f = std::fopen(pnl.c_str(), "w");
    ASSERT_EQ(kx_WritePNL(&list, 0, 0, 1e-6, nullptr, f), 6);
    std::fclose(f);
    f = std::fopen(ntl.c_str(), "w");
    ASSERT_EQ(kx_WriteNTL(&list, 0, 0, 1e-6, nullptr, f), 6);
    std::fclose(f);
    const auto p = lines(pnl), n = lines(ntl);
    ASSERT_EQ(n.size(), 2u + 2u + 8u * 3u + 6u * 3u + 1u);
    for (int e = 0; e < 6; ++e) {
        const size_t at = 4 + 8 * 3 + size_t(e) * 3;
        std::istringstream head(n[at]), counts(n[at + 1]), nodes(n[at + 2]);
        int packet = 0, id = 0, shape = 0, count = 0, q[4] = {};
        head >> packet >> id >> shape;
        counts >> count;
        nodes >> q[0] >> q[1] >> q[2] >> q[3];
        EXPECT_EQ(packet, 2);
        EXPECT_EQ(id, e + 1);
        EXPECT_EQ(shape, 4);
        EXPECT_EQ(count, 4);
        std::istringstream panel(p[size_t(p.size() - 6 + size_t(e))]);
        int num = 0, part = 0, r[4] = {};
        panel >> num >> part >> r[0] >> r[1] >> r[2] >> r[3];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q[k], r[k]) << e;
            EXPECT_GE(q[k], 1);
        }
    }
}

// PAN of an open box (the cube without its sixth face), triangulated: each
// part's kind comes from its object's remark ("neumann" 2, "wake" 4, else
// 3); every side's neighbour is another panel whose named side has the
// same two nodes, and the four sides round the opening, and the fourth
// side of each triangle, have none.
TEST_F(PanelWriters, PanKindsAndNeighboursAcrossSides) {
    kx_SetObjectRemark(static_cast<kx_OBJ>(list.data[0]), "neumann");
    kx_SetObjectRemark(static_cast<kx_OBJ>(list.data[1]), "wake");
    kx_SetObjectRemark(static_cast<kx_OBJ>(list.data[2]), "neumann wake");
    SDAP box{0, nullptr};
    for (int i = 0; i < 5; ++i)
        kx_AppendToSDAP(&box, list.data[i]);
    const std::string pan = tmp.path("box.pan");
    FILE *f = std::fopen(pan.c_str(), "w");
    ASSERT_EQ(kx_WritePAN(&box, 0, 1, 1e-6, nullptr, f), 10);
    std::fclose(f);
    kx_RedimSDAP(&box, 0);
    const auto q = lines(pan);
    ASSERT_EQ(q.size(), 1u + 1u + 8u + 1u + 10u);
    EXPECT_EQ(q[10], "10 panels");
    struct Panel {
        int part, kind, nodes[4], nb[4][2];
    };
    std::vector<Panel> panels;
    for (int e = 0; e < 10; ++e) {
        std::istringstream in(q[size_t(11 + e)]);
        int num = 0;
        Panel p{};
        in >> num >> p.part >> p.kind >> p.nodes[0] >> p.nodes[1] >> p.nodes[2] >> p.nodes[3];
        for (auto &nb : p.nb)
            in >> nb[0] >> nb[1];
        ASSERT_FALSE(in.fail()) << q[size_t(11 + e)];
        EXPECT_EQ(num, e + 1);
        panels.push_back(p);
    }
    auto side = [&](const Panel &p, int s) {
        const int a = p.nodes[s - 1], b = p.nodes[s % 3];
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    int open = 0;
    for (size_t e = 0; e < panels.size(); ++e) {
        const Panel &p = panels[e];
        EXPECT_EQ(p.kind, p.part == 1 ? 2 : p.part == 2 ? 4 : 3) << e + 1;
        EXPECT_EQ(p.nodes[3], 0);
        EXPECT_EQ(p.nb[3][0], 0);
        EXPECT_EQ(p.nb[3][1], 0);
        for (int s = 1; s <= 3; ++s) {
            const int o = p.nb[s - 1][0], os = p.nb[s - 1][1];
            int sharing = 0;
            for (size_t k = 0; k < panels.size(); ++k)
                for (int t = 1; t <= 3 && k != e; ++t)
                    sharing += side(panels[k], t) == side(p, s);
            if (o == 0) {
                EXPECT_EQ(os, 0);
                EXPECT_EQ(sharing, 0) << e + 1 << " side " << s;
                ++open;
                continue;
            }
            ASSERT_TRUE(o >= 1 && o <= 10 && o != int(e + 1) && os >= 1 && os <= 3) << o << " " << os;
            EXPECT_EQ(side(panels[size_t(o - 1)], os), side(p, s)) << e + 1 << " side " << s;
        }
    }
    EXPECT_EQ(open, 4);
}

} // namespace

// A quarter cylinder (radius 2, length 3, rational) and a plane patch, both
// tilted 30 degrees about x, in millimetres: the grid gives (nu+1)(nv+1)
// nodes at the table points, i outer and j inner, nu nv quadrilaterals or
// 2 nu nv triangles, every cylinder node on the radius and every plane node
// on the plane, and the quadrilaterals (a, b, e, c) turn round the outward
// normal of the cylinder.
class PanelWritersGrid : public kxtest::KernelTest {};

TEST_F(PanelWritersGrid, TiltedCylinderAndPlaneResolveToTheirTables) {
    kx_MODEL m = model;
    kx_SetModelUnits(m, 7);
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    auto tilt = [&](double x, double y, double z, double *out) {
        out[0] = x;
        out[1] = c30 * y - s30 * z;
        out[2] = s30 * y + c30 * z;
    };
    kx_OBJ cyl =
        kxtest::addQuarterCylinder(m, [&](const double *at, double *p) { tilt(at[0], at[1], at[2], p); });
    ASSERT_NE(cyl, nullptr);
    const double corners[4][3] = {{0, 0, 5}, {0, 4, 5}, {6, 0, 5}, {6, 4, 5}};
    for (int k = 0; k < 4; ++k) {
        double p[3];
        tilt(corners[k][0], corners[k][1], corners[k][2], p);
        const std::string r = "AbsPoint pp" + std::to_string(k) + " 1 1 / " + std::to_string(p[0]) + " " +
                              std::to_string(p[1]) + " " + std::to_string(p[2]) + " ;";
        ASSERT_NE(kx_CreateObjectFromSyntax(m, r.c_str(), nullptr), nullptr);
    }
    kx_OBJ plane =
        kx_CreateObjectFromSyntax(m, "BSurf pl 1 1 3x1 2x1 0 / 1 1 2 { pp0 pp1 pp2 pp3 } ;", nullptr);
    ASSERT_NE(plane, nullptr);
    for (kx_OBJ o : {cyl, plane}) {
        int nu = 0, nv = 0;
        ASSERT_NE(kx_GetSurfaceTable(o, &nu, &nv), nullptr);
        ASSERT_GT(nu, 0);
        ASSERT_GT(nv, 0);
        s_Array grid;
        kx_InitializeArray(&grid, kx_ARRAY_REAL);
        ASSERT_TRUE(kx_GetFromTable(o, &nu, &nv, 0, 3, &grid));
        SDAP list{0, nullptr};
        kx_AppendToSDAP(&list, o);
        for (int triangulate = 0; triangulate <= 1; ++triangulate) {
            SDAP accepted{0, nullptr};
            s_Array nodes, elements;
            kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
            kx_InitializeArray(&elements, kx_ARRAY_INT);
            int parts = 0;
            ASSERT_EQ(
                kx_ResolveFiniteElements(&list, 0, triangulate, 1e-9, &accepted, &parts, &nodes, &elements),
                0);
            EXPECT_EQ(parts, 1);
            ASSERT_EQ(kx_UBound(&nodes, 1), (nu + 1) * (nv + 1));
            ASSERT_EQ(kx_UBound(&elements, 1), (triangulate ? 2 : 1) * nu * nv);
            auto node = [&](int n, double *p) {
                for (int k = 0; k < 3; ++k)
                    kx_GetArray(&nodes, n, k, &p[k]);
            };
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j) {
                    double p[3];
                    node(i * (nv + 1) + j + 1, p);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(p[k], kx::A3(&grid, i, j, k + 1));
                    // Back in the untilted frame.
                    const double x = p[0], y = c30 * p[1] + s30 * p[2], z = -s30 * p[1] + c30 * p[2];
                    if (o == cyl) {
                        EXPECT_NEAR(std::hypot(x - 10, y), 2, 1e-9);
                        EXPECT_GE(z, -1e-12);
                        EXPECT_LE(z, 3 + 1e-12);
                    } else {
                        EXPECT_NEAR(z, 5, 1e-6);
                    }
                }
            if (o == cyl && !triangulate) {
                for (int e = 1; e <= nu * nv; ++e) {
                    int32_t v[5];
                    for (int k = 0; k < 5; ++k)
                        kx_GetArray(&elements, e, k, &v[k]);
                    EXPECT_EQ(v[0], 1);
                    EXPECT_NE(v[4], 0);
                    double a[3], b[3], c[3], d[3];
                    node(v[1], a);
                    node(v[2], b);
                    node(v[4], c);
                    node(v[3], d);
                    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                                 ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                         ab[0] * ac[1] - ab[1] * ac[0]};
                    // The outward radial direction at the quadrilateral's middle, tilted.
                    double mid[3] = {(a[0] + d[0]) / 2, (a[1] + d[1]) / 2, (a[2] + d[2]) / 2};
                    const double my = c30 * mid[1] + s30 * mid[2];
                    double out[3];
                    tilt(mid[0] - 10, my, 0, out);
                    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0) << e;
                }
            }
            kx_RedimSDAP(&accepted, 0);
            kx_Redim(&nodes, 0);
            kx_Redim(&elements, 0);
        }
        kx_RedimSDAP(&list, 0);
        kx_Redim(&grid, 0);
    }
}

// The quarter cylinder of radius 2000 and length 3000 about x = 10000 (in
// millimetres, one decimal place) and its mirror image across y = 0, read
// back from the PNL and Patran files: every node lies on the cylinder, and
// each part's panels add up to the vector area of the quarter, exactly
// 3000 x 2000 x (1, +-1, 0) whatever the divisions (it depends only on the
// boundary), facing out of the cylinder in both images.
TEST_F(PanelWritersGrid, FilesOfACylinderAndItsMirrorImageReadBackOnTheCylinder) {
    kx_SetModelUnits(model, 7);
    kx_SetModelPlaces(model, 1);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const double R = 2000, H = 3000;
    kx_OBJ cyl = kxtest::addQuarterCylinder(model, [&](const double *at, double *p) {
        p[0] = 10000 + (at[0] - 10) * 1000;
        p[1] = at[1] * 1000;
        p[2] = at[2] * 1000;
    });
    ASSERT_NE(cyl, nullptr);
    SDAP list{0, nullptr};
    kx_AppendToSDAP(&list, cyl);
    kxtest::TempFolder tmp;
    const std::string pnl = tmp.path("c.pnl"), ntl = tmp.path("c.ntl");
    for (int triangulate : {0, 1}) {
        SCOPED_TRACE(triangulate);
        FILE *f = std::fopen(pnl.c_str(), "w");
        const int count = kx_WritePNL(&list, 1, triangulate, 1e-3, nullptr, f);
        std::fclose(f);
        f = std::fopen(ntl.c_str(), "w");
        ASSERT_EQ(kx_WriteNTL(&list, 1, triangulate, 1e-3, nullptr, f), count);
        std::fclose(f);
        ASSERT_GT(count, 0);
        const auto p = lines(pnl), n = lines(ntl);
        ASSERT_EQ(p[2], "2 patches");
        int nodes = 0;
        ASSERT_EQ(std::sscanf(p[5].c_str(), "%d nodes", &nodes), 1);
        ASSERT_EQ(p.size(), size_t(5 + nodes + 3 + count));
        ASSERT_EQ(n.size(), size_t(4 + 3 * nodes + 3 * count + 1));
        std::vector<std::array<double, 3>> xyz(size_t(nodes) + 1);
        for (int k = 1; k <= nodes; ++k) {
            int id = 0;
            auto &q = xyz[size_t(k)];
            ASSERT_EQ(std::sscanf(p[size_t(5 + k)].c_str(), "%d %lf %lf %lf", &id, &q[0], &q[1], &q[2]), 4);
            double t[3];
            ASSERT_EQ(std::sscanf(n[size_t(4 + 3 * (k - 1) + 1)].c_str(), "%lf %lf %lf", &t[0], &t[1], &t[2]), 3);
            for (const double *c : {static_cast<const double *>(q.data()), static_cast<const double *>(t)}) {
                EXPECT_NEAR(std::hypot(c[0] - 10000, c[1]), R, 1e-3) << p[size_t(5 + k)];
                EXPECT_GE(c[2], -1e-3);
                EXPECT_LE(c[2], H + 1e-3);
                EXPECT_GE(c[0], 10000 - 1e-3);
            }
        }
        double area[3][3] = {};
        for (int e = 1; e <= count; ++e) {
            int num = 0, part = 0, v[4] = {};
            ASSERT_EQ(std::sscanf(p[size_t(5 + nodes + 2 + e)].c_str(), "%d %d %d %d %d %d", &num, &part, &v[0], &v[1],
                                  &v[2], &v[3]),
                      6);
            ASSERT_TRUE(part == 1 || part == 2);
            int w[4] = {};
            ASSERT_EQ(std::sscanf(n[size_t(4 + 3 * nodes + 3 * (e - 1) + 2)].c_str(), "%d %d %d %d", &w[0], &w[1], &w[2],
                                  &w[3]),
                      4);
            const int corners = v[3] ? 4 : 3;
            for (int k = 0; k < corners; ++k) {
                EXPECT_EQ(w[k], v[k]);
                const auto &a = xyz[size_t(v[k])], &b = xyz[size_t(v[(k + 1) % corners])];
                area[part][0] += (a[1] * b[2] - a[2] * b[1]) / 2;
                area[part][1] += (a[2] * b[0] - a[0] * b[2]) / 2;
                area[part][2] += (a[0] * b[1] - a[1] * b[0]) / 2;
            }
        }
        // Part 1 is the quarter as modelled, part 2 its image across y = 0.
        for (int part : {1, 2}) {
            EXPECT_NEAR(area[part][0], H * R, 1e-6 * H * R) << part;
            EXPECT_NEAR(area[part][1], (part == 1 ? 1 : -1) * H * R, 1e-6 * H * R) << part;
            EXPECT_NEAR(area[part][2], 0, 1e-6 * H * R) << part;
        }
    }
    kx_RedimSDAP(&list, 0);
}

// A flat four-sided patch whose corner (2, 0) lies on the line of its side
// (0, 0) (1, 0): of the two triangles of its one cell, the one along that
// line has no area and is left out, on the axes and turned oblique, in
// metres and in millimetres, exact and with the corner one ulp off: the
// oblique and the one-ulp corners make a cross product of rounding, not 0.
TEST_F(PanelWriters, TriangleOfThreePointsInALineIsLeftOutToRounding) {
    const double s5 = std::sqrt(5.0), s30 = std::sqrt(30.0);
    const double turned[2][3] = {{2 / s5, -1 / s5, 0}, {1 / s30, 2 / s30, 5 / s30}};
    const double axes[2][3] = {{1, 0, 0}, {0, 1, 0}};
    int made = 0;
    for (bool oblique : {false, true})
        for (double f : {1.0, 1000.0})
            for (bool twin : {false, true}) {
                SCOPED_TRACE(std::string(oblique ? "oblique" : "axes") + (f > 1 ? " mm" : " m") +
                             (twin ? " twin" : " exact"));
                const double(*e)[3] = oblique ? turned : axes;
                const double local[4][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
                std::string names;
                for (int k = 0; k < 4; ++k) {
                    double p[3];
                    for (int d = 0; d < 3; ++d)
                        p[d] = f * (3 + d + local[k][0] * e[0][d] + local[k][1] * e[1][d]);
                    if (twin && k == 3) p[1] = std::nextafter(p[1], HUGE_VAL);
                    const std::string n = "sl" + std::to_string(made) + std::to_string(k);
                    char r[200];
                    std::snprintf(r, sizeof r, "AbsPoint %s 1 1 / %.17g %.17g %.17g ;", n.c_str(), p[0], p[1],
                                  p[2]);
                    ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
                    names += " " + n;
                }
                const std::string r = "BSurf sl" + std::to_string(made++) + " 1 1 1x1 1x1 0 / 1 1 2 {" + names +
                                      " } ;";
                kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
                ASSERT_NE(o, nullptr);
                SDAP one{0, nullptr}, accepted{0, nullptr};
                kx_AppendToSDAP(&one, o);
                s_Array nodes, elements;
                kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
                kx_InitializeArray(&elements, kx_ARRAY_INT);
                int parts = 0;
                EXPECT_EQ(kx_ResolveFiniteElements(&one, 0, 1, 0.0, &accepted, &parts, &nodes, &elements), 0);
                EXPECT_EQ(nodes.nDim ? kx_UBound(&nodes, 1) : 0, 4);
                EXPECT_EQ(elements.nDim ? kx_UBound(&elements, 1) : 0, 1);
                kx_RedimSDAP(&one, 0);
                kx_RedimSDAP(&accepted, 0);
                kx_Redim(&nodes, 0);
                kx_Redim(&elements, 0);
            }
}
