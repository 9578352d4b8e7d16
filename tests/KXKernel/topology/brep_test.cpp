// Boundary representations of surface sets: the box of six planes (Euler
// counts, every edge shared by exactly two faces, closed composite surface),
// open, non-manifold and disconnected sets, and the curve overlap kinds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "trim_fixture.h"

using namespace kxtest;

namespace {

class BRepTest : public SurfaceSetTest {
protected:
    std::vector<kx_OBJ> box() {
        return {quad({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}),
                quad({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}),
                quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}),
                quad({0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}),
                quad({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}),
                quad({1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1})};
    }
    int build(const std::vector<kx_OBJ> &faces) {
        return kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &brep);
    }
};

TEST_F(BRepTest, BoxOfSixPlanesIsAClosedCompositeSurface) {
    ASSERT_EQ(build(box()), 0);
    EXPECT_EQ(kx_NFacesOfBRep(&brep), 6);
    int F = 0, E = 0, V = 0, genus = -1;
    kx_GetBRepBoundaryInfo(&brep, &F, &E, &V, &genus);
    EXPECT_EQ(F, 6);
    EXPECT_EQ(E, 12);
    EXPECT_EQ(V, 8);
    EXPECT_EQ(F - E + V, 2);
    EXPECT_EQ(genus, 0);
    // Every edge is covered by exactly one range contact with an edge of
    // another face, over its whole length.
    std::map<int, int> idsSeen;
    for (BRepFace *f = brep.firstFace; f; f = f->next) {
        int edges = 0;
        for (BRepEdge *e = f->outer.firstEdge; e; e = e->next, ++edges) {
            int ranges = 0;
            for (int k = 0; k < e->adjacencies.count; ++k) {
                const BRepAdjacency *a = e->adjacencies.data[k];
                EXPECT_EQ(a->twin->twin, a);
                EXPECT_EQ(a->twin->id, a->id);
                if (a->overlap.kind != kx_CvOvrlapRANGE) continue;
                ++ranges;
                ++idsSeen[a->id];
                const BRepEdge *other = a->edge1 == e ? a->edge2 : a->edge1;
                EXPECT_NE(other->face, f);
                for (int c = 0; c < 2; ++c)
                    EXPECT_NEAR(std::fabs(a->overlap.u.parmRange[c][1] - a->overlap.u.parmRange[c][0]), 1.0,
                                1e-9);
            }
            EXPECT_EQ(ranges, 1);
            EXPECT_EQ(e->type, e->index);
        }
        EXPECT_EQ(edges, 4);
        EXPECT_EQ(f->outer.type, 1);
    }
    for (auto &[id, n] : idsSeen)
        EXPECT_EQ(n, 2) << id; // each contact in both edges' lists
    int error = -1;
    EXPECT_EQ(kx_IsBRepACompSurf(&brep, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(kx_IsBRepClosed(&brep), 1);
    EXPECT_EQ(kx_IsBRepConnected(&brep), 1);
}

TEST_F(BRepTest, OpenNonManifoldAndDisconnectedSets) {
    const kx_OBJ a = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    const kx_OBJ b = quad({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0});
    const kx_OBJ c = quad({1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1});
    const kx_OBJ far = quad({5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {6, 6, 5});
    struct Case {
        const char *what;
        std::vector<kx_OBJ> faces;
        int compSurf, closed, error, components;
    } cases[] = {
        {"two faces sharing a side", {a, b}, 1, 0, 0, 1},
        {"three faces on one side", {a, b, c}, 0, 0, KX_ERR_BREP_NON_MANIFOLD, 1},
        {"two faces apart", {a, far}, 0, 0, KX_ERR_SURFACES_NOT_CONNECTED, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        kx_FreeBRep(&brep);
        ASSERT_EQ(build(k.faces), 0);
        int n = 0;
        kx_CountConnectedComponentsOfBRep(&brep, &n);
        EXPECT_EQ(n, k.components);
        brep.properties = kx_BREP_FRESH;
        int error = -1;
        EXPECT_EQ(kx_IsBRepACompSurf(&brep, &error), k.compSurf);
        EXPECT_EQ(error, k.error);
        EXPECT_EQ(kx_IsBRepClosed(&brep), k.closed);
        // The report names the non-manifold edges only.
        char path[] = "/tmp/kxcoXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_EQ(kx_PrintEdgeCoincidence(&brep, path), 0);
        FILE *f = std::fopen(path, "r");
        char line[256] = "";
        const bool any = f && std::fgets(line, sizeof line, f);
        if (f) std::fclose(f);
        std::remove(path);
        EXPECT_EQ(any, k.error == KX_ERR_BREP_NON_MANIFOLD) << line;
        if (any) {
            EXPECT_EQ(std::string(line).rfind("NON-MANIFOLD gap ", 0), 0u);
        }
    }
    EXPECT_EQ(kx_PrintEdgeCoincidence(&brep, "/nonexistent-folder/report.txt"), KX_ERR_OPEN_FILE);
    kx_FreeBRep(&brep);
    ASSERT_EQ(build({}), 0);
    EXPECT_EQ(brep.firstFace, nullptr);
    EXPECT_EQ(brep.properties, 0x4AA);
}

TEST_F(BRepTest, CurveOverlapKinds) {
    kx_OBJ plane = sb->plane(0, 0, 1, 1, 0);
    auto mag = [&](double u, double v) {
        return kxtest::build(model, sb->name("M").c_str(), "AbsMagnet", {plane, u, v});
    };
    auto line = [&](double u0, double v0, double u1, double v1) {
        return kxtest::build(model, sb->name("L").c_str(), "LineSnake",
                             {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)}, {8, 1});
    };
    auto arc = [&](double u0, double v0, double um, double vm, double u1, double v1) {
        return kxtest::build(model, sb->name("A").c_str(), "ArcSnake",
                             {kx_DEFAULTOBJECT, mag(u0, v0), mag(um, vm), mag(u1, v1)}, {16, 1, 1});
    };
    struct Case {
        const char *what;
        kx_OBJ c1, c2;
        int kind, contact;
    } cases[] = {
        {"end of 1 at start of 2", line(0.1, 0.1, 0.5, 0.1), line(0.5, 0.1, 0.5, 0.6), kx_CvOvrlapVERTEX,
         VxEnd1End0},
        {"start of 1 at start of 2", line(0.1, 0.1, 0.5, 0.1), line(0.1, 0.1, 0.1, 0.6), kx_CvOvrlapVERTEX,
         VxEnd0End0},
        {"start of 1 inside 2", line(0.3, 0.1, 0.3, 0.6), line(0.1, 0.1, 0.5, 0.1), kx_CvOvrlapVERTEX,
         VxEnd0OfCv1},
        {"end of 2 inside 1", line(0.1, 0.1, 0.5, 0.1), line(0.3, 0.6, 0.3, 0.1), kx_CvOvrlapVERTEX,
         VxEnd1OfCv2},
        {"same ends, parting between", line(0.1, 0.5, 0.9, 0.5), arc(0.1, 0.5, 0.5, 0.7, 0.9, 0.5),
         kx_CvOvrlapVERTEX, VxLoopFwd},
        {"crosswise ends", line(0.1, 0.5, 0.9, 0.5), arc(0.9, 0.5, 0.5, 0.7, 0.1, 0.5), kx_CvOvrlapVERTEX,
         VxLoopRev},
        {"apart", line(0.1, 0.1, 0.2, 0.1), line(0.5, 0.5, 0.6, 0.6), kx_CvOvrlapNONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CurveOverlap o;
        EXPECT_EQ(kx_DoCurvesOverlap(c.c1, c.c2, 1e-6, &o), c.kind != kx_CvOvrlapNONE);
        EXPECT_EQ(o.kind, c.kind);
        if (c.kind == kx_CvOvrlapVERTEX) {
            EXPECT_EQ(o.u.vx.contact, c.contact);
        }
    }
    // A stretch shared in opposite directions.
    CurveOverlap o;
    ASSERT_EQ(kx_DoCurvesOverlap(line(0.1, 0.3, 0.7, 0.3), line(0.9, 0.3, 0.4, 0.3), 1e-6, &o), 1);
    ASSERT_EQ(o.kind, kx_CvOvrlapRANGE);
    EXPECT_NEAR(o.u.parmRange[0][0], 0.5, 1e-9);
    EXPECT_NEAR(o.u.parmRange[0][1], 1.0, 1e-9);
    EXPECT_NEAR(o.u.parmRange[1][0], 0.4, 1e-9);
    EXPECT_NEAR(o.u.parmRange[1][1], 1.0, 1e-9);
    EXPECT_EQ(o.sameDirection, 0);
    // A line starting on an arc, radially (and one starting at the arc's
    // far side): the contact's parameter on the arc is the foot of the
    // line's start, (C - p).C' = 0, as the arc evaluates.
    for (double deg : {60.0, 100.0, 130.0}) {
        SCOPED_TRACE(deg);
        const double a = deg * M_PI / 180;
        kx_OBJ onArc = arc(0.1, 0.5, 0.5, 0.7, 0.9, 0.5); // centre (0.5, 0.2), radius 0.5
        kx_OBJ radial = line(0.5 + 0.5 * std::cos(a), 0.2 + 0.5 * std::sin(a), 0.5 + 0.6 * std::cos(a),
                             0.2 + 0.6 * std::sin(a));
        CurveOverlap f;
        ASSERT_EQ(kx_DoCurvesOverlap(radial, onArc, 1e-6, &f), 1);
        ASSERT_EQ(f.kind, kx_CvOvrlapVERTEX);
        EXPECT_EQ(f.u.vx.contact, VxEnd0OfCv1);
        double p[3], q[3], dq[3];
        ASSERT_TRUE(kx_CurvePt(radial, 0, p));
        ASSERT_TRUE(kx_CurvePtLevel1(onArc, f.u.vx.parm2, q, dq));
        const double w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        EXPECT_LT(std::hypot(w[0], w[1], w[2]), 1e-6);
        EXPECT_LT(std::fabs(w[0] * dq[0] + w[1] * dq[1] + w[2] * dq[2]) / std::hypot(dq[0], dq[1], dq[2]),
                  1e-12);
    }
}

} // namespace
