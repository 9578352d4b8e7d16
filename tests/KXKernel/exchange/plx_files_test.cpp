// PLX files: the header and a flat plate's section (node, link and triangle
// counts of the grid, nodes offset by half the thickness, link factors by
// direction), a bow whose edge collapses to one node, and the round trip:
// what the writer writes the reader reads back to the same points, lines,
// patches and mesh. A saddle's forms against their closed forms, and the
// contours and snakes on it. Hand-written files of the shorter layout, and
// refusals.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "support/temp_folder.h"

namespace {

std::vector<std::string> linesOf(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

class PlxFiles : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    kx_OBJ plate(const char *name, double x1, double y1) {
        char r[200];
        const double c[4][3] = {{0, 0, 0}, {x1, 0, 0}, {0, y1, 0}, {x1, y1, 0}};
        std::string list;
        for (int k = 0; k < 4; ++k) {
            std::snprintf(r, sizeof r, "AbsPoint %s%d 1 1 / %g %g %g ;", name, k, c[k][0], c[k][1], c[k][2]);
            EXPECT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
            list += std::string(name) + std::to_string(k) + " ";
        }
        std::snprintf(r, sizeof r, "BSurf %s 3 1 4x1 2x1 0 / 1 1 2 { %s} ;", name, list.c_str());
        kx_OBJ s = kx_CreateObjectFromSyntax(model, r, nullptr);
        EXPECT_NE(s, nullptr);
        EXPECT_TRUE(s && kx_ForceValidTable(s));
        return s;
    }
};

TEST_F(PlxFiles, PlateSectionAndRoundTrip) {
    kx_OBJ s = plate("P", 4, 2);
    const std::string path = tmp.path("p.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "plate", 1, model), 0);
    ASSERT_EQ(kx_WritePLX(path.c_str(), s, 0.5, 0, 0.2, 3, 0, 4), 0);
    const auto L = linesOf(path);
    ASSERT_GT(L.size(), 10u);
    EXPECT_EQ(L[0].rfind("Vesmar PLX file  ", 0), 0u);
    EXPECT_EQ(L[1], "model: plate");
    EXPECT_EQ(L[2], "UNITS: NONE");
    EXPECT_EQ(L[3], "1  surface(s)");
    EXPECT_EQ(L[4], "surface: P");
    EXPECT_EQ(L[5], " nu=4 nv=2 E=  0.500 CONSTRAINT= 3  STYLE= 0 THETA=  0.000 THICKNESS=  0.2000 ORIENTATION= 0");
    EXPECT_EQ(L[6], "15 nodes  1  13"); // the first probe, grid position (nu, 0), differs
    // Node 3 is grid position (0, 2): u 0, v 1, on the boundary; the plate
    // is flat, its node lifted by half the thickness along the normal.
    EXPECT_EQ(L[9].substr(0, 22), "  3 0.000000 1.000000 ");
    double x, y, z, k;
    int n, flag;
    double u, v;
    ASSERT_EQ(std::sscanf(L[9].c_str(), "%d %lf %lf %lf %lf %lf %lf %d", &n, &u, &v, &x, &y, &z, &k, &flag), 8);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(std::fabs(z), 0.1);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(L[22], "30 links");
    // The first links run along v (factor E), the next along u (factor 1).
    EXPECT_EQ(L[23].substr(L[23].size() - 8), "0.500000");
    EXPECT_EQ(L[23 + 10].substr(L[23 + 10].size() - 8), "1.000000");
    double len = 0;
    ASSERT_EQ(std::sscanf(L[23 + 10].c_str(), "%d %d %d %lf", &n, &n, &n, &len), 4);
    EXPECT_NEAR(len, 1.0, 1e-3);
    EXPECT_EQ(L[53], "16 triangles");
    EXPECT_EQ(L[54], "   1    1    4    5");
    EXPECT_EQ(L[70], "0 contours");
    EXPECT_EQ(L[71], "0 snakes");

    kx_MODEL back = kx_CreateModel("Back", nullptr);
    ASSERT_EQ(kx_ImportPLX(back, path.c_str(), nullptr, 7, 3), 0);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_FRAMEPOINT), 15);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_LINE), 30);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_BSURF), 16);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_LTTRIMESH), 1);
    int points = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o)) {
        EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
        EXPECT_EQ(kx_GetObjectLayer(o), 3);
        if (kx_GetObjectType(o) != KX_TYPE_FRAMEPOINT || ++points != 3) continue;
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(o, p));
        EXPECT_DOUBLE_EQ(p[1], 2);
        EXPECT_DOUBLE_EQ(p[2], z);
        EXPECT_EQ(kx_GetObjectColor(o), 14);
    }
    kx_DestroyModel(back);
    // Layer 1 is a layer like any above 0: every object goes onto it.
    kx_MODEL one = kx_CreateModel("One", nullptr);
    ASSERT_EQ(kx_ImportPLX(one, path.c_str(), nullptr, 7, 1), 0);
    for (kx_OBJ o = kx_GetModelFirstObj(one); o; o = kx_GetObjectNextObj(o))
        EXPECT_EQ(kx_GetObjectLayer(o), 1) << kx_GetObjectName(o);
    kx_DestroyModel(one);
}

// A skewed plate S(u, v) = u a + v b with a = (4, 0, 0), b = (1, 2, 0)
// (its first form has F = a.b = 4) and theta = 30 degrees: a link's factor
// is w + (1 - w) E with w the squared cosine, in space, between the link
// (a du + b dv) and the direction a cos(theta) + b sin(theta). Links along
// v, along u and the diagonals each have their own.
TEST_F(PlxFiles, LinkFactorsOfASkewedPlateFollowItsMetric) {
    const char *recs[] = {"AbsPoint K0 1 1 / 0 0 0 ;", "AbsPoint K1 1 1 / 4 0 0 ;", "AbsPoint K2 1 1 / 1 2 0 ;",
                          "AbsPoint K3 1 1 / 5 2 0 ;", "BSurf K 3 1 4x1 2x1 0 / 1 1 2 { K0 K1 K2 K3 } ;"};
    for (const char *r : recs)
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ s = kx_GetObjectFromName(model, "K");
    ASSERT_TRUE(kx_ForceValidTable(s));
    const double E = 0.5, theta = 30;
    const std::string path = tmp.path("k.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "skew", 1, model), 0);
    ASSERT_EQ(kx_WritePLX(path.c_str(), s, E, theta, 0.2, 3, 0, 4), 0);
    const auto L = linesOf(path);
    size_t at = 0;
    while (at < L.size() && L[at] != "30 links")
        ++at;
    ASSERT_LT(at + 30, L.size());
    const double a[3] = {4, 0, 0}, b[3] = {1, 2, 0};
    const double c = std::cos(theta * M_PI / 180), sn = std::sin(theta * M_PI / 180);
    auto factor = [&](double du, double dv) {
        double link[3], dir[3], ld = 0, ll = 0, dd = 0;
        for (int k = 0; k < 3; ++k) {
            link[k] = a[k] * du + b[k] * dv;
            dir[k] = a[k] * c + b[k] * sn;
            ld += link[k] * dir[k];
            ll += link[k] * link[k];
            dd += dir[k] * dir[k];
        }
        const double w = ld * ld / (ll * dd);
        return w + (1 - w) * E;
    };
    // 10 links along v, 12 along u, 8 diagonals from (i-1, j-1) to (i, j).
    const struct {
        int first, count;
        double du, dv;
    } groups[] = {{1, 10, 0, 0.5}, {11, 12, 0.25, 0}, {23, 8, 0.25, 0.5}};
    for (const auto &g : groups)
        for (int k = g.first; k < g.first + g.count; ++k) {
            int n = 0, p = 0, q = 0;
            double len = 0, f = 0;
            ASSERT_EQ(std::sscanf(L[at + size_t(k)].c_str(), "%d %d %d %lf %lf", &n, &p, &q, &len, &f), 5);
            EXPECT_EQ(n, k);
            EXPECT_NEAR(f, factor(g.du, g.dv), 1.5e-6) << "link " << k;
            EXPECT_NEAR(len, std::hypot(4 * g.du + g.dv, 2 * g.dv), 2e-3 * len) << "link " << k;
        }
}

// The saddle S(u, v) = (a u, b v, c u v), a bilinear patch with a = 4,
// b = 2, c = 3 on a grid of 6 x 3: its forms vary from node to node (E = a^2
// + c^2 v^2, F = c^2 u v, G = b^2 + c^2 u^2), so a link's factor takes the
// mean of its two nodes' forms (the forms at the link's middle differ by up
// to 3e-3). Written 0.4 thick with either orientation flag, each node lies
// half the thickness off the surface along the unit normal of its side, and
// its curvature is that of the offset surface, K / (1 - 2 H h + K h^2) with K
// = -M^2 / D, H = -F M / D and M = c n_z for that normal; unthickened, the
// links along u and along v are straight rulings of length |S_u| du and
// |S_v| dv.
TEST_F(PlxFiles, SaddleFactorsCurvaturesAndOffsetsFollowItsForms) {
    const double a = 4, b = 2, c = 3, E0 = 0.3, theta = 35;
    const char *recs[] = {"AbsPoint H0 1 1 / 0 0 0 ;", "AbsPoint H1 1 1 / 4 0 0 ;", "AbsPoint H2 1 1 / 0 2 0 ;",
                          "AbsPoint H3 1 1 / 4 2 3 ;", "BSurf H 3 1 6x1 3x1 0 / 1 1 2 { H0 H1 H2 H3 } ;"};
    for (const char *r : recs)
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ s = kx_GetObjectFromName(model, "H");
    auto forms = [&](double u, double v, double *f) {
        f[0] = a * a + c * c * v * v;
        f[1] = c * c * u * v;
        f[2] = b * b + c * c * u * u;
    };
    const double cs = std::cos(theta * M_PI / 180), sn = std::sin(theta * M_PI / 180);
    for (int orient : {0, 1})
        for (double thick : {0.0, 0.4}) {
            SCOPED_TRACE(std::to_string(orient) + " " + std::to_string(thick));
            ASSERT_EQ(kx_SetObjectOrient(s, orient), 1);
            ASSERT_TRUE(kx_ForceValidTable(s));
            const std::string path = tmp.path("h.plx");
            ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "saddle", 1, model), 0);
            ASSERT_EQ(kx_WritePLX(path.c_str(), s, E0, theta, thick, 1, 2, 8), 0);
            const auto L = linesOf(path);
            ASSERT_GT(L.size(), 7u);
            ASSERT_EQ(L[6].rfind("28 nodes", 0), 0u) << L[6];
            const double h = thick / 2;
            std::vector<std::array<double, 2>> uv(29);
            for (int k = 1; k <= 28; ++k) {
                int n = 0, flag = 0;
                double u, v, p[3], K;
                ASSERT_EQ(std::sscanf(L[6 + size_t(k)].c_str(), "%d %lf %lf %lf %lf %lf %lf %d", &n, &u, &v, &p[0],
                                      &p[1], &p[2], &K, &flag),
                          8);
                uv[size_t(k)] = {u, v};
                const double r[3] = {a * u, b * v, c * u * v};
                double nr[3] = {-b * c * v, -a * c * u, a * b};
                const double nl = std::sqrt(nr[0] * nr[0] + nr[1] * nr[1] + nr[2] * nr[2]);
                // The side the node was moved to: the normal turns with the flag.
                const double side = orient ? -1 : 1;
                for (int q = 0; q < 3; ++q) {
                    nr[q] *= side / nl;
                    EXPECT_NEAR(p[q], r[q] + h * nr[q], 1e-5) << L[6 + size_t(k)];
                }
                double f[3];
                forms(u, v, f);
                const double D = f[0] * f[2] - f[1] * f[1], M = c * nr[2];
                const double Kc = -M * M / D, H = -f[1] * M / D;
                EXPECT_NEAR(K, Kc / (1 - 2 * H * h + Kc * h * h), 1e-4 * std::fabs(Kc)) << L[6 + size_t(k)];
            }
            ASSERT_EQ(L[35], "63 links");
            for (int k = 1; k <= 63; ++k) {
                int n = 0, p = 0, q = 0;
                double len = 0, factor = 0;
                ASSERT_EQ(std::sscanf(L[35 + size_t(k)].c_str(), "%d %d %d %lf %lf", &n, &p, &q, &len, &factor), 5);
                const double du = uv[size_t(q)][0] - uv[size_t(p)][0], dv = uv[size_t(q)][1] - uv[size_t(p)][1];
                double fp[3], fq[3];
                forms(uv[size_t(p)][0], uv[size_t(p)][1], fp);
                forms(uv[size_t(q)][0], uv[size_t(q)][1], fq);
                const double E = (fp[0] + fq[0]) / 2, F = (fp[1] + fq[1]) / 2, G = (fp[2] + fq[2]) / 2;
                const double P = E * du * cs + F * (du * sn + dv * cs) + G * dv * sn;
                const double Q = (E * du * du + 2 * F * du * dv + G * dv * dv) * (E * cs * cs + 2 * F * cs * sn + G * sn * sn);
                const double w = P * P / Q;
                EXPECT_NEAR(factor, w + (1 - w) * E0, 2e-6) << L[35 + size_t(k)];
                if (thick > 0) continue;
                if (dv == 0) EXPECT_NEAR(len, std::sqrt(fp[0]) * std::fabs(du), 1e-4 * len) << L[35 + size_t(k)];
                if (du == 0) EXPECT_NEAR(len, std::sqrt(fp[2]) * std::fabs(dv), 1e-4 * len) << L[35 + size_t(k)];
            }
        }
}

// The contours and snakes sections of a saddle (on layer 0, switched on):
// of the contours objects on it, the visible X, Y and Z contours (origin and
// axis) and the Contours cut by a tilted plane (a point of it and its unit
// normal, (-1, 0, 2) / sqrt 5) are written; a Contours cut by a sphere, a
// CvContours, a hidden one and one on another surface are not. Its visible
// magnets, the LineSnake between them (its 8 divisions from one magnet's
// parameters to the other's, in equal steps) and a ring half way along it
// (as a magnet) follow.
TEST_F(PlxFiles, ContoursAndSnakesSectionsOfASaddle) {
    kx_SetLayerState(model, 0, 1);
    const char *recs[] = {"AbsPoint H0 1 1 / 0 0 0 ;", "AbsPoint H1 1 1 / 4 0 0 ;", "AbsPoint H2 1 1 / 0 2 0 ;",
                          "AbsPoint H3 1 1 / 4 2 3 ;", "BSurf HP 3 1 6x1 3x1 0 / 1 1 2 { H0 H1 H2 H3 } ;",
                          "AbsPoint G0 1 1 / 10 0 0 ;", "AbsPoint G1 1 1 / 14 0 0 ;", "AbsPoint G2 1 1 / 10 2 0 ;",
                          "AbsPoint G3 1 1 / 14 2 0 ;", "BSurf OT 3 1 6x1 3x1 0 / 1 1 2 { G0 G1 G2 G3 } ;",
                          "AbsMagnet mg1 5 1 / HP 0.2 0.3 ;", "AbsMagnet mg2 6 1 / HP 0.7 0.9 ;",
                          "AbsMagnet mg3 6 0 / HP 0.5 0.5 ;", "LineSnake sn1 9 1 8x1 / * mg1 mg2 ;",
                          "AbsRing rg1 4 1 / sn1 0.5 ;", "AbsPoint P 1 1 / 0 0 1 ;", "AbsPoint Q 1 1 / 1 0 1.5 ;",
                          "AbsPoint R 1 1 / 0 1 1 ;", "Plane3 PL 1 1 / P Q R ;", "AbsPoint LA 1 1 / 0 0 0 ;",
                          "AbsPoint LB 1 1 / 4 0 0 ;"};
    for (const char *r : recs)
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ hp = kx_GetObjectFromName(model, "HP"), ot = kx_GetObjectFromName(model, "OT");
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2, 8);
    kx_OBJ line = kxtest::build(model, "LL", "Line",
                                {kx_DEFAULTOBJECT, kx_GetObjectFromName(model, "LA"), kx_GetObjectFromName(model, "LB")},
                                {8, 1});
    kx_SetObjectColor(kxtest::build(model, "XA", "XContours", {0.5, 1.0, hp}, {0, 3}, {1}), 12);
    kxtest::build(model, "YA", "YContours", {0.25, 0.5, hp}, {1, 3}, {1});
    kxtest::build(model, "ZA", "ZContours", {0.1, 0.7, hp}, {0, 3}, {1});
    kxtest::build(model, "CA", "Contours", {kx_GetObjectFromName(model, "PL"), 0.0, 0.3, hp}, {0, 2}, {1});
    kxtest::build(model, "CS", "Contours", {sphere, 0.0, 0.3, hp}, {0, 2}, {1});
    kx_SetObjectVis(kxtest::build(model, "XH", "XContours", {0.5, 1.0, hp}, {0, 3}, {1}), 0);
    kxtest::build(model, "XO", "XContours", {10.5, 1.0, ot}, {0, 3}, {1});
    kxtest::build(model, "CV", "CvContours", {line, 0.1, 0.2, hp}, {0, 3}, {1});
    const std::string path = tmp.path("g.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "guests", 1, model), 0);
    ASSERT_EQ(kx_WritePLX(path.c_str(), hp, 0.3, 0, 0, 1, 0, 5), 0);
    const auto L = linesOf(path);
    size_t at = 0;
    while (at < L.size() && L[at].find(" contours") == std::string::npos)
        ++at;
    const std::vector<std::string> expected = {
        "4 contours",
        "contours XA                12  0.50000  1.00000 0 3 ",
        " 0.00000  0.00000  0.00000 1.000000 0.000000 0.000000",
        "contours YA                 1  0.25000  0.50000 1 3 ",
        " 0.00000  0.00000  0.00000 0.000000 1.000000 0.000000",
        "contours ZA                 1  0.10000  0.70000 0 3 ",
        " 0.00000  0.00000  0.00000 0.000000 0.000000 1.000000",
        "contours CA                 1  0.00000  0.30000 0 2 ",
        " 0.00000  0.00000  1.00000 -0.447214 0.000000 0.894427",
        "4 snakes",
        "magnet mg1                5 0",
        " 0.200000  0.300000",
        "magnet mg2                6 0",
        " 0.700000  0.900000",
        "snake  sn1                9 8",
        " 0.200000  0.300000",
        " 0.262500  0.375000",
        " 0.325000  0.450000",
        " 0.387500  0.525000",
        " 0.450000  0.600000",
        " 0.512500  0.675000",
        " 0.575000  0.750000",
        " 0.637500  0.825000",
        " 0.700000  0.900000",
        "magnet rg1                4 0",
        " 0.450000  0.600000",
    };
    ASSERT_EQ(L.size(), at + expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(L[at + k], expected[k]);
}

// The octant of a sphere of radius 2 written 0.4 thick: every node lies
// on the sphere offset by half the thickness along the normal, radius 2.2,
// and its curvature is that offset sphere's Gaussian curvature, 1 / 2.2^2,
// to the forms taken from the surface's table (within 1 % on a table of 32
// divisions; the unmoved sphere's 1/4 and the inner offset's 1 / 1.8^2
// lie far outside). The pole, where the parameters collapse to a point
// (E = 0), has no forms to take a curvature from and is left out.
TEST_F(PlxFiles, NodeCurvatureOfTheOffsetSphere) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.sphereOctant(2, 32);
    ASSERT_NE(s, nullptr);
    const std::string path = tmp.path("s.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "sphere", 1, model), 0);
    // The result is the code of the last link's geodesic (the file is
    // written in any case).
    const int rc = kx_WritePLX(path.c_str(), s, 0.5, 0, 0.4, 3, 0, 6);
    EXPECT_TRUE(rc == 0 || rc == 3 || rc == 4 || rc == 5) << rc;
    const auto L = linesOf(path);
    int nodes = 0;
    size_t at = 0;
    for (; at < L.size(); ++at)
        if (L[at].find(" nodes") != std::string::npos && std::sscanf(L[at].c_str(), "%d", &nodes) == 1) break;
    ASSERT_GT(nodes, 4);
    for (int k = 1; k <= nodes; ++k) {
        double u, v, x, y, z, K;
        int n, flag;
        ASSERT_EQ(std::sscanf(L[at + size_t(k)].c_str(), "%d %lf %lf %lf %lf %lf %lf %d", &n, &u, &v, &x, &y, &z, &K,
                              &flag),
                  8)
            << L[at + size_t(k)];
        const double r = std::sqrt(x * x + y * y + z * z);
        EXPECT_NEAR(r, 2.2, 1e-5) << L[at + size_t(k)];
        if (v == 1) continue;
        EXPECT_NEAR(K, 1 / (r * r), 0.015 / (r * r)) << L[at + size_t(k)];
    }
}

TEST_F(PlxFiles, BowEdgeCollapsesToOneNode) {
    // The edge v = 0 is one point: its grid positions are all node 1.
    for (const char *r : {"AbsPoint b0 1 1 / 0 0 0 ;", "AbsPoint b1 1 1 / 0 0 0 ;", "AbsPoint b2 1 1 / 0 2 1 ;",
                          "AbsPoint b3 1 1 / 4 2 1 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ s = kx_CreateObjectFromSyntax(model, "BSurf B 3 1 4x1 2x1 0 / 1 1 2 { b0 b1 b2 b3 } ;", nullptr);
    ASSERT_NE(s, nullptr);
    const std::string path = tmp.path("b.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "bow", 1, model), 0);
    kx_WritePLX(path.c_str(), s, 1, 0, 0, 0, 2, 3);
    const auto L = linesOf(path);
    ASSERT_GT(L.size(), 7u);
    // 15 grid positions, the 5 of the edge one node; the reference node is
    // that of (0, nv).
    EXPECT_EQ(L[6], "11 nodes  1  3");
    size_t at = 7 + 11;
    int links = 0;
    ASSERT_EQ(std::sscanf(L[at].c_str(), "%d", &links), 1);
    for (int k = 1; k <= links; ++k) {
        int n, a, b;
        ASSERT_EQ(std::sscanf(L[at + size_t(k)].c_str(), "%d %d %d", &n, &a, &b), 3);
        EXPECT_NE(a, b);
    }
    at += size_t(links) + 1;
    int tris = 0;
    ASSERT_EQ(std::sscanf(L[at].c_str(), "%d", &tris), 1);
    EXPECT_EQ(tris, 16 - 4);
    for (int k = 1; k <= tris; ++k) {
        int n, a, b, c;
        ASSERT_EQ(std::sscanf(L[at + size_t(k)].c_str(), "%d %d %d %d", &n, &a, &b, &c), 4);
        EXPECT_TRUE(a != b && b != c && a != c);
    }
}

// The same bow far from the origin, its collapsed edge given by two points
// one ulp apart (a point placed by another construction): in millimetres
// the ulp of 20000 is 3.6e-12. Those points are one node, the corner's;
// the reference node is still that of (0, nv), in metres as in millimetres.
TEST_F(PlxFiles, BowEdgeOneUlpWideKeepsItsReferenceNode) {
    for (const double scale : {1.0, 0.001}) {
        SCOPED_TRACE(scale);
        restart(nullptr);
        kx_SetModelUnits(model, scale == 1.0 ? 7 : 5);
        auto num = [](double v) {
            char b[64];
            return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
        };
        const double x = 20000.3 * scale;
        const std::string y = " " + num(7000.7 * scale) + " " + num(3000.9 * scale) + " ;";
        const std::string far = " " + num(9000.7 * scale) + " " + num(4000.9 * scale) + " ;";
        for (const std::string &r :
             {"AbsPoint b0 1 1 / " + num(x) + y, "AbsPoint b1 1 1 / " + num(std::nextafter(x, 1e9)) + y,
              "AbsPoint b2 1 1 / " + num(x) + far, "AbsPoint b3 1 1 / " + num(24000.3 * scale) + far})
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
        kx_OBJ s =
            kx_CreateObjectFromSyntax(model, "BSurf B 3 1 4x1 2x1 0 / 1 1 2 { b0 b1 b2 b3 } ;", nullptr);
        ASSERT_NE(s, nullptr);
        const std::string path = tmp.path("far.plx");
        ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "bow", 1, model), 0);
        kx_WritePLX(path.c_str(), s, 1, 0, 0, 0, 2, 3);
        const auto L = linesOf(path);
        ASSERT_GT(L.size(), 7u);
        EXPECT_EQ(L[6], "11 nodes  1  3");
    }
}

TEST_F(PlxFiles, ShorterLayoutOfTwoSurfacesAndRefusals) {
    const std::string nodes = "3 nodes 1 2\n1 0 0 0 0 0 0 0\n2 1 0 1 0 0 0 0\n3 0 1 0 1 0.5 0 -1\n";
    const std::string text = "PLX\nmodel\n2 surfaces\nsurface: a\n nu=1\n" + nodes + "3 links\n1 1 2 1 1\n2 2 3 1 1\n"
                             "3 3 1 1 1\n1 triangles\n1 1 2 3\nsurface: b\n nu=1\n" + nodes + "0 links\n0 triangles\n";
    const std::string path = tmp.write("s.plx", text);
    ASSERT_EQ(kx_ImportPLX(model, path.c_str(), nullptr, 5, 0), 0);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_FRAMEPOINT), 6);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_LINE), 3);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_LTTRIMESH), 2);

    struct Case {
        std::string text;
        int code;
    } cases[] = {
        {"PLX\nmodel\n", KX_PLX_SHORT},
        {"PLX\nmodel\n1\nsurface: a\n nu=1\n3 nodes\n1 0 0 0 0 0 0 0\n", KX_PLX_SHORT},
        {"PLX\nmodel\n1\nsurface: a\n nu=1\n1 nodes\n1 0 0 0 zero 0 0 0\n", KX_PLX_BAD_WORD},
        {"PLX\nmodel\n1\nsurface: a\n nu=1\n1 nodes\n1 0 0 0 0 0 0 0\n1 links\n1 1 2 1 1\n", KX_PLX_BAD_WORD},
        {"PLX\nmodel\n1\nsurface: a\n nu=1\n99999999999 nodes\n1 0 0 0 0 0 0 0\n", KX_PLX_SHORT},
        {"PLX\nmodel\n1\nsurface: a\n nu=1\n1 nodes\n1 0 0 0 0 0 0 0\n0 links\n1 triangles\n1 1 1 ;\n",
         KX_PLX_BAD_WORD},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("Refused", nullptr);
        EXPECT_EQ(kx_ImportPLX(m, tmp.write("bad.plx", c.text).c_str(), nullptr, 7, 0), c.code) << c.text;
    }
    EXPECT_EQ(kx_ImportPLX(model, tmp.path("none.plx").c_str(), nullptr, 7, 0), KX_PLX_CANNOT_OPEN);
    EXPECT_EQ(kx_WritePLX(tmp.path("x.plx").c_str(), plate("Q", 1, 1), 1, 0, 0, 0, 3, 3), KX_PLX_BAD_STYLE);
    EXPECT_EQ(kx_WritePLXHeader((tmp.dir + "/no/such/folder.plx").c_str(), "m", 1, model), 1);
}

// The names of every section come from one run of letter codes, so a
// section costs about one probe a name set (nodes, links, patches, mesh)
// however many sections came before it: linear in the file.
TEST_F(PlxFiles, SectionNamesCostAboutOneProbeEach) {
    auto file = [](int sections) {
        std::string t = "PLX\nmodel\n" + std::to_string(sections) + " surfaces\n";
        for (int k = 0; k < sections; ++k)
            t += "surface: s\n nu=1\n3 nodes 1 2\n1 0 0 " + std::to_string(k) +
                 " 0 0 0 0\n2 1 0 0 0 0 0 0\n3 0 1 0 0 0 0 0\n1 links\n1 1 2 1 1\n1 triangles\n1 1 2 3\n";
        return t;
    };
    auto probes = [&](int sections) {
        kx_MODEL m = kx_CreateModel("Sections", nullptr);
        kxw_ResetWorkCounts();
        EXPECT_EQ(kx_ImportPLX(m, tmp.write("many.plx", file(sections)).c_str(), nullptr, 7, 0), 0);
        EXPECT_EQ(kx_NObjectsOfType(m, KX_TYPE_FRAMEPOINT), 3 * sections);
        EXPECT_EQ(kx_NObjectsOfType(m, KX_TYPE_LINE), sections);
        EXPECT_EQ(kx_NObjectsOfType(m, KX_TYPE_LTTRIMESH), sections);
        const uint64_t n = kxw_GetWorkCount(KXW_NAME_SET_PROBES);
        kx_DestroyModel(m);
        return n;
    };
    EXPECT_LE(probes(100), uint64_t(4 * 100 + 4));
    EXPECT_LE(probes(800), uint64_t(4 * 800 + 4));
}

} // namespace
