// Boundary representations of surface sets: the box of six planes (Euler
// counts, every edge shared by exactly two faces, closed composite surface),
// open, non-manifold and disconnected sets, the curve overlap kinds, a
// pole's degenerate edge and its contacts, a closed edge meeting itself,
// and the side types of a trimmed face's edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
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
    EXPECT_EQ(kx_PrintEdgeCoincidence(&brep, "/nonexistent-folder/report.txt"), 4);
    kx_FreeBRep(&brep);
    ASSERT_EQ(build({}), 0);
    EXPECT_EQ(brep.firstFace, nullptr);
    EXPECT_EQ(brep.properties, 0x4AA);
}

// Gaps and overlaps along the side of an untrimmed face are lengths: a
// 10 m floor whose side two walls overlap by 2 m is non-manifold, and one
// whose side two walls leave a 2 m gap in has a gapped side, in metres
// (tolerance 1 mm) and in millimetres (tolerance 1) alike.
TEST_F(BRepTest, SideGapsAndOverlapsAreMeasuredAlongTheSurface) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        const double tol = 1e-3 * s;
        const kx_OBJ floor = quad({0, 0, 0}, {10 * s, 0, 0}, {0, 10 * s, 0}, {10 * s, 10 * s, 0});
        auto wall = [&](double x0, double x1, double lean) {
            return quad({x0 * s, 0, 0}, {x1 * s, 0, 0}, {x0 * s, -lean * s, 3 * s},
                        {x1 * s, -lean * s, 3 * s});
        };
        const std::vector<kx_OBJ> overlapping{floor, wall(0, 6, 0), wall(4, 10, 1)};
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(overlapping.data(), 3, tol, &brep), 0);
        int error = -1;
        EXPECT_EQ(kx_IsBRepACompSurf(&brep, &error), 0);
        EXPECT_EQ(error, KX_ERR_BREP_NON_MANIFOLD);

        const std::vector<kx_OBJ> gapped{floor, wall(0, 4, 0), wall(6, 10, 1)};
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(gapped.data(), 3, tol, &brep), 0);
        struct Seen {
            kx_OBJ floor;
            int gapped = 0, covered = 0;
            double gap = 0;
        } seen{floor};
        const EdgeCoincidenceCallback cb{
            [](int cls, BRepEdge *e, BRepAdjacency *, BRepAdjacency *, double gap, void *user) {
                auto *w = static_cast<Seen *>(user);
                if (e->face->surface != w->floor) return;
                if (cls == 3) {
                    ++w->gapped;
                    w->gap = gap;
                }
                if (cls == 2) ++w->covered;
            },
            &seen};
        EXPECT_EQ(kx_ClassifyEdgeCoincidence(&brep, &cb), 0);
        EXPECT_EQ(seen.gapped, 1);
        EXPECT_NEAR(seen.gap, -0.2, 1e-9); // the gap in the side's parameter
        EXPECT_EQ(seen.covered, 0);
    }
    kx_FreeBRep(&brep);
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
        // The curves the other way round: the arc's parameter comes first.
        CurveOverlap g;
        ASSERT_EQ(kx_DoCurvesOverlap(onArc, radial, 1e-6, &g), 1);
        ASSERT_EQ(g.kind, kx_CvOvrlapVERTEX);
        EXPECT_EQ(g.u.vx.contact, VxEnd0OfCv2);
        EXPECT_NEAR(g.u.vx.parm1, f.u.vx.parm2, 1e-9);
        EXPECT_EQ(g.u.vx.parm2, 0.0);
    }
}

// Components of a set: two faces sharing a side and one far away, listed
// with the far one between them. The source's faces are relinked component
// by component; each component is a copy of its own (ids, contacts and
// twins within it), with its faces renumbered from 0.
TEST_F(BRepTest, ConnectedComponentsAreCopiedOneByOne) {
    const kx_OBJ a = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    const kx_OBJ far = quad({5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {6, 6, 5});
    const kx_OBJ b = quad({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0});
    ASSERT_EQ(build({a, far, b}), 0);
    BRep *parts = nullptr;
    int n = 0;
    ASSERT_EQ(kx_GetConnectedComponentsOfBRep(&brep, &parts, &n), 0);
    ASSERT_EQ(n, 2);
    ASSERT_NE(parts, nullptr);
    // Settled on the source: not connected, so neither a composite surface
    // nor closed.
    EXPECT_EQ(brep.properties & (kx_BREP_CONNECTED | kx_BREP_CONNECTED_UNKNOWN | kx_BREP_COMPSURF_UNKNOWN |
                                 kx_BREP_CLOSED_UNKNOWN),
              0);
    EXPECT_EQ(kx_IsBRepConnected(&brep), 0);
    std::vector<kx_OBJ> chain;
    for (const BRepFace *f = brep.firstFace; f; f = f->next)
        chain.push_back(f->surface);
    EXPECT_EQ(chain, (std::vector<kx_OBJ>{a, b, far}));
    const std::vector<std::vector<kx_OBJ>> want = {{a, b}, {far}};
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        BRep &c = parts[k];
        EXPECT_EQ(c.properties, 0x4A9);
        EXPECT_EQ(c.tolerance, brep.tolerance);
        std::vector<kx_OBJ> faces;
        std::set<const BRepEdge *> edges;
        int index = 0;
        for (const BRepFace *f = c.firstFace; f; f = f->next, ++index) {
            faces.push_back(f->surface);
            EXPECT_EQ(f->index, index);
            for (const BRepEdge *e = f->outer.firstEdge; e; e = e->next)
                edges.insert(e);
        }
        EXPECT_EQ(faces, want[size_t(k)]);
        // Every contact and its twin lie within the copy.
        for (const BRepEdge *e : edges)
            for (int j = 0; j < e->adjacencies.count; ++j) {
                const BRepAdjacency *r = e->adjacencies.data[j];
                EXPECT_EQ(r->twin->twin, r);
                EXPECT_EQ(r->twin->id, r->id);
                EXPECT_TRUE(edges.count(r->edge1) && edges.count(r->edge2));
            }
        EXPECT_EQ(kx_IsBRepConnected(&c), 1);
        kx_FreeBRep(&c);
    }
    std::free(parts);
}

// The sphere octant's side v = 1 is its pole: that edge is degenerate (and
// reversed, as side 2 of an untrimmed face), the meridians u = 0 and u = 1
// end on it, and it meets itself there.
TEST_F(BRepTest, PoleEdgeIsDegenerateAndMeetsTheMeridiansThere) {
    const double r = 3;
    kx_OBJ sphere = sb->sphereOctant(r, 8);
    ASSERT_TRUE(kx_ForceValidTable(sphere));
    ASSERT_EQ(build({sphere}), 0);
    std::vector<BRepEdge *> e;
    for (BRepEdge *x = brep.firstFace->outer.firstEdge; x; x = x->next)
        e.push_back(x);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0]->properties, 0);
    EXPECT_EQ(e[1]->properties, 0);
    EXPECT_EQ(e[2]->properties, kx_EDGE_DEGENERATE | kx_EDGE_REVERSED);
    EXPECT_EQ(e[3]->properties, kx_EDGE_REVERSED);
    const double pole[3] = {0, 0, r};
    // Contacts of the pole edge: the meridian u = 1 (an earlier edge, so
    // edge 1 of the pair) reaches it at its end, the meridian u = 0 (a
    // later one) too; the closed-edge record of the pole itself.
    struct Want {
        BRepEdge *edge1, *edge2;
        int kind;
        double parm1, parm2;
        int contact;
    } want[] = {
        {e[1], e[2], kx_CvOvrlapDEGEN2VX, 1, 0, 0},
        {e[2], e[2], kx_CvOvrlapDEGEN12VX, 0, 1, VxClosedEdge},
        {e[2], e[3], kx_CvOvrlapDEGEN1VX, 0, 1, 0},
    };
    std::vector<const BRepAdjacency *> seen;
    for (int k = 0; k < e[2]->adjacencies.count; ++k)
        seen.push_back(e[2]->adjacencies.data[k]);
    // The closed-edge record and its twin are both in the pole's own list.
    ASSERT_EQ(seen.size(), 4u);
    for (const Want &w : want) {
        SCOPED_TRACE(w.kind);
        auto it = std::find_if(seen.begin(), seen.end(), [&](const BRepAdjacency *a) {
            return a->edge1 == w.edge1 && a->edge2 == w.edge2;
        });
        ASSERT_NE(it, seen.end());
        const CurveOverlap &o = (*it)->overlap;
        EXPECT_EQ(o.kind, w.kind);
        EXPECT_NEAR(o.u.vx.parm1, w.parm1, 1e-9);
        EXPECT_NEAR(o.u.vx.parm2, w.parm2, 1e-9);
        EXPECT_EQ(o.u.vx.contact, w.contact);
        EXPECT_EQ(o.u.vx.vertexId, 0); // only VERTEX contacts get vertices
        if (w.contact == VxClosedEdge) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o.u.vx.point[c], pole[c], 1e-9);
            EXPECT_EQ((*it)->twin->edge1, e[2]);
            EXPECT_NE((*it)->twin, *it);
        } else {
            for (double c : o.u.vx.point)
                EXPECT_EQ(c, 0); // the overlap test leaves a DEGEN record's point unset
        }
    }
    // The meridians meet at the pole end to end, as a vertex of its own;
    // the equator meets each meridian at its start.
    auto contact = [&](BRepEdge *a, BRepEdge *b) -> const CurveOverlap * {
        for (int k = 0; k < a->adjacencies.count; ++k)
            if (a->adjacencies.data[k]->edge1 == a && a->adjacencies.data[k]->edge2 == b)
                return &a->adjacencies.data[k]->overlap;
        return nullptr;
    };
    const CurveOverlap *m = contact(e[1], e[3]), *c01 = contact(e[0], e[1]), *c03 = contact(e[0], e[3]);
    ASSERT_TRUE(m && c01 && c03);
    EXPECT_EQ(m->kind, kx_CvOvrlapVERTEX);
    EXPECT_EQ(m->u.vx.contact, VxEnd1End1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m->u.vx.point[c], pole[c], 1e-9);
    EXPECT_EQ(c01->u.vx.contact, VxEnd1End0);
    EXPECT_EQ(c03->u.vx.contact, VxEnd0End0);
    std::set<int> vertices = {m->u.vx.vertexId, c01->u.vx.vertexId, c03->u.vx.vertexId};
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices.count(0), 0u);
}

// A lens: its side v = 0 runs straight from A to B, its side v = 1 bows out
// between the same two points (the sides u = 0 and u = 1 collapse onto A
// and B). The two sides meet at both ends in the same sense, which the
// B-rep records as two vertex contacts, start at start and end at end.
TEST_F(BRepTest, SidesMeetingAtBothEndsAreTwoVertexContacts) {
    kx_OBJ lens = sb->bsurf({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}, 3, 2, 1);
    ASSERT_TRUE(kx_ForceValidTable(lens));
    ASSERT_EQ(build({lens}), 0);
    std::vector<BRepEdge *> e;
    for (BRepEdge *x = brep.firstFace->outer.firstEdge; x; x = x->next)
        e.push_back(x);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[1]->properties & kx_EDGE_DEGENERATE, kx_EDGE_DEGENERATE);
    EXPECT_EQ(e[3]->properties & kx_EDGE_DEGENERATE, kx_EDGE_DEGENERATE);
    std::vector<const CurveOverlap *> ends;
    std::set<int> ids;
    for (int k = 0; k < e[0]->adjacencies.count; ++k) {
        const BRepAdjacency *a = e[0]->adjacencies.data[k];
        if (a->edge2 != e[2]) continue;
        ends.push_back(&a->overlap);
        ids.insert(a->id);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ids.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CurveOverlap &o = *ends[k];
        EXPECT_EQ(o.kind, kx_CvOvrlapVERTEX);
        EXPECT_EQ(o.u.vx.contact, k == 0 ? VxEnd0End0 : VxEnd1End1);
        EXPECT_EQ(o.u.vx.parm1, double(k));
        EXPECT_EQ(o.u.vx.parm2, double(k));
        EXPECT_NEAR(o.u.vx.point[0], double(k), 1e-12);
        EXPECT_NEAR(o.u.vx.point[1], 0, 1e-12);
    }
    EXPECT_NE(ends[0]->u.vx.vertexId, 0);
    EXPECT_NE(ends[0]->u.vx.vertexId, ends[1]->u.vx.vertexId);
}

// A tube closed round u (a square of four flat strips): its sides v = 0
// and v = 1 close on themselves, and its seam sides u = 0 and u = 1 lie on
// one another.
TEST_F(BRepTest, ClosedEdgeMeetsItselfAtItsEnds) {
    kx_OBJ tube = sb->bsurf({{1, 0, 0},
                             {0, 1, 0},
                             {-1, 0, 0},
                             {0, -1, 0},
                             {1, 0, 0},
                             {1, 0, 1},
                             {0, 1, 1},
                             {-1, 0, 1},
                             {0, -1, 1},
                             {1, 0, 1}},
                            5, 1, 1);
    ASSERT_TRUE(kx_ForceValidTable(tube));
    ASSERT_EQ(build({tube}), 0);
    std::vector<BRepEdge *> e;
    for (BRepEdge *x = brep.firstFace->outer.firstEdge; x; x = x->next)
        e.push_back(x);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0]->properties, kx_EDGE_CLOSED);
    EXPECT_EQ(e[1]->properties, 0);
    EXPECT_EQ(e[2]->properties, kx_EDGE_CLOSED | kx_EDGE_REVERSED);
    EXPECT_EQ(e[3]->properties, kx_EDGE_REVERSED);
    std::map<int, int> vertexAt; // z of a vertex -> its id
    for (int side : {0, 2}) {
        SCOPED_TRACE(side);
        const BRepAdjacency *self = nullptr;
        int twins = 0;
        for (int k = 0; k < e[side]->adjacencies.count; ++k) {
            const BRepAdjacency *a = e[side]->adjacencies.data[k];
            if (a->edge1 != e[side] || a->edge2 != e[side]) continue;
            ++twins;
            self = a;
        }
        ASSERT_EQ(twins, 2); // the record and its twin, in the same list
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->twin->twin, self);
        EXPECT_EQ(self->overlap.kind, kx_CvOvrlapVERTEX);
        EXPECT_EQ(self->overlap.u.vx.contact, VxClosedEdge);
        EXPECT_EQ(self->overlap.u.vx.parm1, 0);
        EXPECT_EQ(self->overlap.u.vx.parm2, 1);
        const double *p = self->overlap.u.vx.point;
        EXPECT_NEAR(p[0], 1, 1e-12);
        EXPECT_NEAR(p[1], 0, 1e-12);
        EXPECT_NEAR(p[2], side == 0 ? 0 : 1, 1e-12);
        EXPECT_NE(self->overlap.u.vx.vertexId, 0);
        vertexAt[side / 2] = self->overlap.u.vx.vertexId;
    }
    EXPECT_NE(vertexAt[0], vertexAt[1]);
    // The seam: u = 1 and u = 0 run the same way from v = 0 to v = 1.
    const BRepAdjacency *seam = nullptr;
    for (int k = 0; k < e[1]->adjacencies.count; ++k)
        if (e[1]->adjacencies.data[k]->overlap.kind == kx_CvOvrlapRANGE) seam = e[1]->adjacencies.data[k];
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->edge2, e[3]);
    EXPECT_EQ(seam->overlap.sameDirection, 1);
    // The closed sides' vertices are the seam's corners.
    for (int k = 0; k < e[3]->adjacencies.count; ++k) {
        const CurveOverlap &o = e[3]->adjacencies.data[k]->overlap;
        if (o.kind != kx_CvOvrlapVERTEX) continue;
        EXPECT_EQ(o.u.vx.vertexId, vertexAt[o.u.vx.point[2] > 0.5 ? 1 : 0]);
    }
}

// The edges of a trimmed face take the sides of its base: an EdgeSnake
// from its edge number, a UVSnake on a side from its magnet, any other
// snake when it covers a whole side; every edge of a hole is non-natural.
TEST_F(BRepTest, TrimmedFaceEdgesTakeTheSidesOfTheirBase) {
    kx_OBJ base = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    auto mag = [&](double u, double v) {
        return kxtest::build(model, sb->name("M").c_str(), "AbsMagnet", {base, u, v});
    };
    auto snake = [&](const char *type, std::vector<Arg> args, std::vector<int32_t> ints) {
        args.insert(args.begin(), Arg(kx_DEFAULTOBJECT));
        return kxtest::build(model, sb->name("S").c_str(), type, args, ints);
    };
    auto line = [&](double u0, double v0, double u1, double v1) {
        return snake("LineSnake", {mag(u0, v0), mag(u1, v1)}, {8, 1});
    };
    auto arc = [&](double s) {
        return snake("ArcSnake", {mag(0.5 + 0.2 * s, 0.5), mag(0.5, 0.5 + 0.2 * s), mag(0.5 - 0.2 * s, 0.5)},
                     {16, 1, 1});
    };
    // Along v = 0 by edge number 1, along u = 1 by a magnet there, along
    // v = 1 by a line, along u = 0 by edge number -4; a hole of two arcs.
    std::vector<Arg> args{base,
                          snake("EdgeSnake", {base}, {8, 1, 1}),
                          snake("UVSnake", {mag(1, 0.5)}, {8, 1, 1}),
                          line(1, 1, 0, 1),
                          snake("EdgeSnake", {base}, {8, 1, -4}),
                          arc(1),
                          arc(-1)};
    kx_OBJ ts = kxtest::build(model, "TS", "TrimSurf", args, {8, 1, 8, 1, 0, 1, 200}, {6});
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
    ASSERT_EQ(build({ts}), 0);
    const BRepFace *f = brep.firstFace;
    std::vector<int> types;
    for (const BRepEdge *e = f->outer.firstEdge; e; e = e->next)
        types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f->outer.type, 1);
    EXPECT_EQ(f->outer.index, 0);
    const BRepLoop *hole = f->outer.next;
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->type, 0);
    EXPECT_EQ(hole->index, 1);
    EXPECT_EQ(hole->next, nullptr);
    int inner = 0;
    for (const BRepEdge *e = hole->firstEdge; e; e = e->next, ++inner)
        EXPECT_EQ(e->type, 4);
    EXPECT_EQ(inner, 2);
    // Ids are handed out in creation order: the outer loop's edges,
    // then the loop, then the hole and its edges.
    EXPECT_GT(f->outer.id, f->outer.firstEdge->id);
    EXPECT_GT(hole->id, f->outer.id);
    EXPECT_GT(hole->firstEdge->id, hole->id);
}

// A UVSnake whose magnet lies on the side u = 1 takes that side as its
// edge, at the exact 1 and at its rounding twins (a computed magnet's
// 1 - 1.1e-16), in metres and in millimetres; a magnet a micrometre inside
// runs along no side.
TEST_F(BRepTest, UVSnakeOnASideAndItsTwinsTakeTheSide) {
    struct Case {
        const char *what;
        double u;
        int type; // of the face's second edge
    } cases[] = {{"on the side", 1.0, 1},
                 {"one ulp inside", std::nextafter(1.0, 0.0), 1},
                 {"four ulps inside", 1.0 - 4.4e-16, 1},
                 {"a micrometre inside", 1.0 - 1e-6, 4}};
    for (const double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        kx_OBJ base = quad({0, 0, 0}, {f, 0, 0}, {0, f, 0}, {f, f, 0});
        auto mag = [&](double u, double v) {
            return kxtest::build(model, sb->name("M").c_str(), "AbsMagnet", {base, u, v});
        };
        auto snake = [&](const char *type, std::vector<Arg> args, std::vector<int32_t> ints) {
            args.insert(args.begin(), Arg(kx_DEFAULTOBJECT));
            return kxtest::build(model, sb->name("S").c_str(), type, args, ints);
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (f == 1.0 ? " in metres" : " in millimetres"));
            std::vector<Arg> args{base,
                                  snake("LineSnake", {mag(0, 0), mag(c.u, 0)}, {8, 1}),
                                  snake("UVSnake", {mag(c.u, 0.5)}, {8, 1, 1}),
                                  snake("LineSnake", {mag(c.u, 1), mag(0, 1)}, {8, 1}),
                                  snake("EdgeSnake", {base}, {8, 1, -4})};
            kx_OBJ ts = kxtest::build(model, sb->name("TS").c_str(), "TrimSurf", args, {8, 1, 8, 1, 0, 1, 200}, {4});
            ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
            kx_FreeBRep(&brep);
            ASSERT_EQ(kxtest::brepOfSurfaces(&ts, 1, 1e-9 * f, &brep), 0);
            std::vector<int> types;
            for (const BRepEdge *e = brep.firstFace->outer.firstEdge; e; e = e->next)
                types.push_back(e->type);
            ASSERT_EQ(types.size(), 4u);
            EXPECT_EQ(types[1], c.type);
        }
    }
}

// Two flat faces whose shared side runs the other way on the second, the
// second lifted by a gap g normal to both. Within the tolerance every end
// lies on the other side and the sides coincide (one range, directions
// opposite). At exactly the tolerance the ends still count as on, but the
// sum of squared distances along the side (n + 1 points at g) passes n
// times the tolerance squared: the range fails and the crossed ends give
// two vertex contacts (end 0 at end 1, end 1 at end 0). One ulp past the
// tolerance nothing meets. In metres and in millimetres alike.
TEST_F(BRepTest, ReversedSideAtTheToleranceInMetresAndMillimetres) {
    for (double s : {1.0, 1000.0}) {
        const double tol = 1e-3 * s;
        for (double g : {0.5 * tol, tol, std::nextafter(tol, 1e300)}) {
            SCOPED_TRACE(testing::Message() << "scale " << s << " gap " << g);
            const kx_OBJ a = quad({0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0});
            const kx_OBJ b = quad({s, s, g}, {2 * s, s, g}, {s, 0, g}, {2 * s, 0, g});
            kx_FreeBRep(&brep);
            const std::vector<kx_OBJ> faces{a, b};
            ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 2, tol, &brep), 0);
            BRepEdge *ea = brep.firstFace->outer.firstEdge->next; // side u = 1 of a
            BRepEdge *eb = brep.firstFace->next->outer.firstEdge->next->next->next; // side u = 0 of b
            ASSERT_EQ(ea->type, 1);
            ASSERT_EQ(eb->type, 3);
            std::vector<const CurveOverlap *> found;
            for (int k = 0; k < ea->adjacencies.count; ++k)
                if (ea->adjacencies.data[k]->edge2 == eb) found.push_back(&ea->adjacencies.data[k]->overlap);
            if (g < tol) {
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0]->kind, kx_CvOvrlapRANGE);
                EXPECT_EQ(found[0]->sameDirection, 0);
                EXPECT_EQ(found[0]->u.parmRange[0][0], 0.0);
                EXPECT_EQ(found[0]->u.parmRange[0][1], 1.0);
                EXPECT_EQ(found[0]->u.parmRange[1][0], 0.0);
                EXPECT_EQ(found[0]->u.parmRange[1][1], 1.0);
            } else if (g == tol) {
                ASSERT_EQ(found.size(), 2u);
                for (int k = 0; k < 2; ++k) {
                    EXPECT_EQ(found[k]->kind, kx_CvOvrlapVERTEX);
                    EXPECT_EQ(found[k]->u.vx.contact, k == 0 ? VxEnd0End1 : VxEnd1End0);
                    EXPECT_EQ(found[k]->u.vx.parm1, double(k));
                    EXPECT_EQ(found[k]->u.vx.parm2, double(1 - k));
                }
            } else {
                EXPECT_EQ(found.size(), 0u);
            }
        }
    }
    kx_FreeBRep(&brep);
}

// A square ring (a picture frame: 3 by 3 with a 1 by 1 hole, 1 high) of
// sixteen flat faces: a closed composite surface with one handle, so
// F = 16, E = 32, V = 16 and genus (E - V - F + 2) / 2 = 1.
TEST_F(BRepTest, FrameWithAHoleThroughItHasGenusOne) {
    const std::array<std::array<double, 2>, 4> out{{{0, 0}, {3, 0}, {3, 3}, {0, 3}}},
        in{{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
    std::vector<kx_OBJ> faces;
    for (int k = 0; k < 4; ++k) {
        const auto &o0 = out[size_t(k)], &o1 = out[size_t((k + 1) % 4)], &i0 = in[size_t(k)],
                   &i1 = in[size_t((k + 1) % 4)];
        for (double z : {0.0, 1.0})
            faces.push_back(quad({o0[0], o0[1], z}, {o1[0], o1[1], z}, {i0[0], i0[1], z}, {i1[0], i1[1], z}));
        faces.push_back(quad({o0[0], o0[1], 0}, {o1[0], o1[1], 0}, {o0[0], o0[1], 1}, {o1[0], o1[1], 1}));
        faces.push_back(quad({i0[0], i0[1], 0}, {i1[0], i1[1], 0}, {i0[0], i0[1], 1}, {i1[0], i1[1], 1}));
    }
    ASSERT_EQ(build(faces), 0);
    int F = 0, E = 0, V = 0, genus = -1;
    EXPECT_EQ(kx_GetBRepBoundaryInfo(&brep, &F, &E, &V, &genus), 0);
    EXPECT_EQ(F, 16);
    EXPECT_EQ(E, 32);
    EXPECT_EQ(V, 16);
    EXPECT_EQ(genus, 1);
    int error = -1;
    EXPECT_EQ(kx_IsBRepACompSurf(&brep, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(kx_IsBRepClosed(&brep), 1);
    kx_FreeBRep(&brep);
}

} // namespace
