// Composite surfaces: the box of six planes oriented as a shell (exact
// volume, normals in or out), the orientation codes, and the merged
// tessellation, watertight by our own count and by admesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/iges.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/trimmed.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"
#include "trim_fixture.h"

using namespace kxtest;

namespace {

// Facts of a merged mesh: sides used twice the same way, sides with no
// opposite, distinct vertices at one point, and the enclosed volume.
struct MeshFacts {
    int nv = 0, nt = 0, sides = 0, unmatched = 0, doubled = 0, coincident = 0;
    double volume = 0;
    std::map<std::pair<int, int>, int> directed;
};

const double *xyzOf(const TrimSurfTriangulation *t, int v) { return t->vertices.data + 8 * (v - 1) + 2; }

MeshFacts meshFacts(const TrimSurfTriangulation *t) {
    MeshFacts m;
    m.nv = t->vertices.count / 8;
    m.nt = t->triangles.count / 3;
    for (int i = 0; i < m.nt; ++i) {
        const int *c = t->triangles.data + 3 * i;
        for (int k = 0; k < 3; ++k)
            ++m.directed[{c[k], c[(k + 1) % 3]}];
        const double *p[3] = {xyzOf(t, c[0]), xyzOf(t, c[1]), xyzOf(t, c[2])};
        m.volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                     p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                     p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
                    6;
    }
    std::set<std::pair<int, int>> undirected;
    for (auto &[e, n] : m.directed) {
        if (n > 1) ++m.doubled;
        if (!m.directed.count({e.second, e.first})) ++m.unmatched;
        undirected.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
    }
    m.sides = int(undirected.size());
    std::map<std::array<long long, 3>, int> at;
    for (int v = 1; v <= m.nv; ++v) {
        const double *p = xyzOf(t, v);
        if (at[{std::llround(p[0] * 1e7), std::llround(p[1] * 1e7), std::llround(p[2] * 1e7)}]++)
            ++m.coincident;
    }
    return m;
}

// Every side shared by two triangles running opposite ways, no vertex twice
// at one point, and the Euler characteristic of a sphere.
void expectClosedSphere(const MeshFacts &m) {
    EXPECT_EQ(m.unmatched, 0);
    EXPECT_EQ(m.doubled, 0);
    EXPECT_EQ(m.coincident, 0);
    EXPECT_EQ(m.nv - m.sides + m.nt, 2);
}

// admesh reads the mesh as one closed part needing no repair, enclosing the volume.
void expectAdmeshClosed(const TrimSurfTriangulation *t, double volume) {
    char dir[] = "/tmp/kxcsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/mesh.stl";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "solid mesh\n");
    for (int i = 0; i < t->triangles.count / 3; ++i) {
        const int *c = t->triangles.data + 3 * i;
        std::fprintf(f, " facet normal 0 0 0\n  outer loop\n");
        for (int k = 0; k < 3; ++k) {
            const double *p = xyzOf(t, c[k]);
            std::fprintf(f, "   vertex %.17g %.17g %.17g\n", p[0], p[1], p[2]);
        }
        std::fprintf(f, "  endloop\n endfacet\n");
    }
    std::fprintf(f, "endsolid mesh\n");
    ASSERT_EQ(std::fclose(f), 0);
    std::string out;
    FILE *p = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_NE(out.find("Results produced by ADMesh"), std::string::npos) << "admesh did not run:\n" << out;
    auto field = [&](const char *label) {
        std::smatch m;
        const std::regex re(std::string(label) + R"(\s*:\s*([-+0-9.eE]+))");
        return std::regex_search(out, m, re) ? std::stod(m[1].str()) : -1.0;
    };
    EXPECT_EQ(field("Number of parts"), 1) << out;
    EXPECT_EQ(field("Edges fixed"), 0) << out;
    EXPECT_EQ(field("Facets added"), 0) << out;
    EXPECT_EQ(field("Backwards edges"), 0) << out;
    EXPECT_NEAR(std::fabs(field("Volume")), volume, 1e-4) << out;
}

class CompSurfTest : public SurfaceSetTest {
protected:
    // The box [0,a] x [0,b] x [0,c] (moved by o) as six patches of mixed parameter senses.
    std::vector<kx_OBJ> box(double a = 1, double b = 1, double c = 1, P3 o = {0, 0, 0}) {
        auto q = [&](P3 p, P3 r, P3 s, P3 t) {
            for (P3 *v : {&p, &r, &s, &t})
                for (int k = 0; k < 3; ++k)
                    (*v)[k] += o[k];
            return quad(p, r, s, t);
        };
        return {q({0, 0, 0}, {0, b, 0}, {a, 0, 0}, {a, b, 0}), q({0, 0, c}, {a, 0, c}, {0, b, c}, {a, b, c}),
                q({0, 0, 0}, {a, 0, 0}, {0, 0, c}, {a, 0, c}), q({0, b, 0}, {0, b, c}, {a, b, 0}, {a, b, c}),
                q({0, 0, 0}, {0, 0, c}, {0, b, 0}, {0, b, c}), q({a, 0, 0}, {a, b, 0}, {a, 0, c}, {a, b, c})};
    }
    // The torus about the z axis, tube radius r at distance R, as sixteen
    // biquadratic rational patches (quarter arcs both ways).
    std::vector<kx_OBJ> torus(double R, double r) {
        const double h = std::sqrt(0.5);
        // Quarter arcs of the unit circle (cos, sin of the control points) and their weights.
        const double qc[4][3] = {{1, 1, 0}, {0, -1, -1}, {-1, -1, 0}, {0, 1, 1}};
        const double qs[4][3] = {{0, 1, 1}, {1, 1, 0}, {0, -1, -1}, {-1, -1, 0}};
        const double qw[3] = {1, h, 1};
        std::vector<kx_OBJ> faces;
        for (int a = 0; a < 4; ++a)         // quarter turns about the axis
            for (int b = 0; b < 4; ++b) { // quarters of the tube's circle
                Net pts;
                std::vector<double> w;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        const double rho = R + r * qc[b][j], z = r * qs[b][j];
                        pts.push_back({rho * qc[a][i], rho * qs[a][i], z});
                        w.push_back(qw[i] * qw[j]);
                    }
                faces.push_back(sb->nurbsurf(pts, w, 3, 2, 2));
                EXPECT_TRUE(kx_ForceValidTable(faces.back()));
            }
        return faces;
    }
    kx_OBJ compSurf(const std::vector<kx_OBJ> &faces, int ntri = 200) {
        std::vector<Arg> args = {-6.0};
        for (kx_OBJ f : faces)
            args.emplace_back(f);
        return build(model, sb->name("CS").c_str(), "CompSurf", args, {1, 0, ntri}, {int32_t(faces.size())});
    }
};

TEST_F(CompSurfTest, BoxShellEnclosesItsVolumeWithNormalsOutOrIn) {
    const double a = 2, b = 1.5, c = 0.5;
    const std::vector<kx_OBJ> faces = box(a, b, c);
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &brep), 0);
    ASSERT_EQ(kx_OrientShell(&brep, 0), 0);
    double area = 0, volume = 0;
    ASSERT_EQ(kx_BRepAreaAndVolume(&brep, 20, &area, &volume), 0);
    EXPECT_NEAR(volume, a * b * c, 1e-12);
    EXPECT_NEAR(area, 2 * (a * b + b * c + a * c), 1e-12);
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfBRep(&brep, props), 1);
    EXPECT_NEAR(props[0], 2 * (a * b + b * c + a * c), 1e-12);
    EXPECT_NEAR(props[10], a / 2, 1e-12);
    EXPECT_NEAR(props[11], b / 2, 1e-12);
    EXPECT_NEAR(props[12], c / 2, 1e-12);
    ASSERT_EQ(kx_IntegralPropertiesOfShell(&brep, props), 1);
    EXPECT_NEAR(props[0], a * b * c, 1e-12); // normals outwards here
    // Every face's normal points away from the centre.
    for (BRepFace *f = brep.firstFace; f; f = f->next) {
        const double uv[2] = {0.5, 0.5};
        double p[3], n[3];
        ASSERT_EQ(kx_SurfaceNormal(f->surface, uv, p, n), 0);
        const double s = (f->properties & 1) ? -1 : 1;
        const double out = s * (n[0] * (p[0] - a / 2) + n[1] * (p[1] - b / 2) + n[2] * (p[2] - c / 2));
        EXPECT_GT(out, 0.0) << f->index;
    }
    // The composite-surface object orients its shell inward.
    kx_OBJ cs = compSurf(faces);
    BRep *own = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &own), 1) << kx_GetObjectError(cs);
    ASSERT_EQ(kx_BRepAreaAndVolume(own, 20, &area, &volume), 0);
    EXPECT_NEAR(volume, -a * b * c, 1e-12);
    EXPECT_EQ(kx_OrientShell(own, 0), 0); // answered from the cache
    ASSERT_EQ(kx_IntegralPropertiesOfCompSurf(cs, 1, props), 1);
    EXPECT_NEAR(props[0], -a * b * c, 1e-12); // normals into the enclosed material
    EXPECT_NEAR(props[10], a / 2, 1e-12);
    ASSERT_EQ(kx_IntegralPropertiesOfCompSurf(cs, 0, props), 1);
    EXPECT_NEAR(props[0], 2 * (a * b + b * c + a * c), 1e-12);
    // As an object it is measured as a surface: its area, not its volume.
    s_IntegralProps asObject;
    ASSERT_EQ(kx_ObjectIntegralProps(cs, &asObject), 1);
    EXPECT_NEAR(asObject.v[0], 2 * (a * b + b * c + a * c), 1e-12);
    BRepPointClass rec;
    const double inside[3] = {a / 3, b / 3, c / 3}, outside[3] = {a + 1, b / 2, c / 3};
    ASSERT_EQ(kx_ClassifyPointWrtClosedCompSurf(cs, inside, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_INSIDE);
    ASSERT_EQ(kx_ClassifyPointWrtClosedCompSurf(cs, outside, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_OUTSIDE);
    ASSERT_EQ(kx_ProjectPointOnCompSurf(cs, outside, &rec), 1);
    EXPECT_EQ(rec.cls, 12);
    EXPECT_NEAR(rec.point[0], a, 1e-9);
    EXPECT_NEAR(rec.point[2], c / 3, 1e-9);
    const double nearCorner[3] = {a + 1, b + 1, c + 1};
    ASSERT_EQ(kx_ProjectPointOnCompSurf(cs, nearCorner, &rec), 1);
    EXPECT_EQ(rec.cls, 60);
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(cs, &box));
    EXPECT_NEAR(box.max[0], a, 1e-12);
    EXPECT_NEAR(box.max[2], c, 1e-12);
}

TEST_F(CompSurfTest, ClearanceAndProjectionOnABox) {
    const std::vector<kx_OBJ> faces = box(2, 1.5, 0.5);
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &brep), 0);
    struct Case {
        P3 p;
        int records;
        double distance;
    } clear[] = {{{1, 0.75, 2}, 1, 1.5},    {{1, 0.75, 0.25}, 2, 0.25}, {{1, 0.2, 0.25}, 1, 0.2},
                 {{1, 0.75, -2}, 1, 2.0},   {{-1, 0.75, 0.25}, 1, 1.0}, {{3, 0.75, 0.25}, 1, 1.0},
                 {{1, -2, 0.25}, 1, 2.0},   {{1, 3.5, 0.25}, 1, 2.0}};
    for (const Case &c : clear) {
        BRepClearance *r = nullptr;
        int n = 0;
        ASSERT_EQ(kx_ClearancePointBRep(c.p.data(), &brep, &r, &n), 1);
        EXPECT_EQ(n, c.records) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        if (n > 0) {
            EXPECT_NEAR(r[0].distance, c.distance, 1e-6);
        }
        std::free(r);
    }
    struct Where {
        P3 p;
        int cls;
        P3 foot;
    } where[] = {{{1, 0.75, 3}, 12, {1, 0.75, 0.5}},  {{3, 3, 0.25}, 28, {2, 1.5, 0.25}},
                 {{3, 3, 3}, 60, {2, 1.5, 0.5}},      {{-1, -1, -1}, 60, {0, 0, 0}},
                 {{3, -1, -1}, 60, {2, 0, 0}},        {{-1, 3, -1}, 60, {0, 1.5, 0}},
                 {{3, 3, -1}, 60, {2, 1.5, 0}},       {{-1, -1, 3}, 60, {0, 0, 0.5}},
                 {{3, -1, 3}, 60, {2, 0, 0.5}},       {{-1, 3, 3}, 60, {0, 1.5, 0.5}}};
    for (const Where &w : where) {
        BRepPointClass rec;
        ASSERT_EQ(kx_ProjectPointOnBRep(&brep, w.p.data(), &rec), 1);
        EXPECT_EQ(rec.cls, w.cls) << w.p[0] << " " << w.p[1] << " " << w.p[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rec.point[k], w.foot[k], 1e-6);
        if (w.cls != 12) {
            EXPECT_NE(rec.edge, nullptr);
        }
    }
    // A lone face has no contacts: its corners are vertices and its sides
    // edges by their (u, v) alone.
    BRep lone{};
    const kx_OBJ plate = sb->plane(0, 0, 2, 1, 0);
    ASSERT_EQ(kxtest::brepOfSurfaces(&plate, 1, 1e-6, &lone), 0);
    const Where onPlate[] = {{{-1, -1, 1}, 60, {0, 0, 0}}, {{3, -1, 1}, 60, {2, 0, 0}},
                             {{-1, 2, 1}, 60, {0, 1, 0}},  {{3, 2, 1}, 60, {2, 1, 0}},
                             {{1, -1, 1}, 28, {1, 0, 0}},  {{3, 0.5, 1}, 28, {2, 0.5, 0}}};
    for (const Where &w : onPlate) {
        BRepPointClass rec;
        ASSERT_EQ(kx_ProjectPointOnBRep(&lone, w.p.data(), &rec), 1);
        EXPECT_EQ(rec.cls, w.cls) << w.p[0] << " " << w.p[1] << " " << w.p[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rec.point[k], w.foot[k], 1e-9);
    }
    kx_FreeBRep(&lone);
    // No B-rep, no answer, and the outputs are cleared.
    const double p[3] = {1, 1, 1};
    BRepPointClass rec;
    EXPECT_EQ(kx_ProjectPointOnBRep(nullptr, p, &rec), 0);
    BRepClearance *r = reinterpret_cast<BRepClearance *>(&rec);
    int n = 5;
    EXPECT_EQ(kx_ClearancePointBRep(p, nullptr, &r, &n), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(CompSurfTest, SegmentsCrossFacesAndShareGroupsAtEdges) {
    const std::vector<kx_OBJ> faces = box(2, 1.5, 0.5);
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &brep), 0);
    struct Case {
        P3 a, b;
        int hits, groups;
    } cases[] = {
        {{1, 0.75, 0.25}, {5, 4, 3}, 1, 1},        // from inside: one crossing
        {{1, 0.75, 0.25}, {3, 0.75, 0.75}, 2, 1},  // through the edge x = 2, z = 0.5
        {{-1, 0.75, 0.25}, {3, 0.75, 0.25}, 2, 2}, // straight through
        {{5, 5, 5}, {6, 6, 6}, 0, 0},              // apart
    };
    for (const Case &c : cases) {
        BRepGroupedHit *h = nullptr;
        int n = 0;
        ASSERT_EQ(kx_LineSegXBRep(c.a.data(), c.b.data(), &brep, &h, &n), 1);
        EXPECT_EQ(n, c.hits) << c.b[0];
        int groups = 0;
        for (int k = 0; k < n; ++k)
            groups = std::max(groups, h[k].group + 1);
        EXPECT_EQ(groups, c.groups) << c.b[0];
        std::free(h);
    }
    // A curved surface: the quarter cylinder of radius 2 crossed along x = y.
    kx_OBJ cyl = sb->cylinderQuarter(2, 1);
    ASSERT_TRUE(kx_ForceValidTable(cyl));
    const double a[3] = {0, 0, 0.5}, b[3] = {3, 3, 0.5};
    BRepSegmentHit *h = nullptr;
    int n = 0;
    ASSERT_EQ(kx_LineSegXSurface(a, b, cyl, 1e-7, &h, &n), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(h[0].point[0], std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(h[0].t, std::sqrt(2.0) / 3, 1e-4);
    std::free(h);
}

TEST_F(CompSurfTest, OrientationAndCompositeCodes) {
    const kx_OBJ p = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    const kx_OBJ q = quad({1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}); // shares a side, opposite sense
    const kx_OBJ corner = quad({1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0});
    const kx_OBJ far = quad({5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {6, 6, 5});
    const kx_OBJ third = quad({1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1});
    // Two faces sharing a side orient from the first: the second turns.
    {
        const kx_OBJ two[2] = {p, q};
        ASSERT_EQ(kxtest::brepOfSurfaces(two, 2, 1e-6, &brep), 0);
        EXPECT_EQ(kx_OrientCompSurf(&brep, brep.firstFace, 0), 0);
        EXPECT_EQ(brep.firstFace->properties & 1, 0);
        EXPECT_EQ(brep.firstFace->next->properties & 1, 1);
        EXPECT_EQ(kx_OrientCompSurf(&brep, brep.firstFace, 0), 0);
        kx_FreeBRep(&brep);
    }
    // The edges of two faces sharing a side, through the callback record:
    // the shared pair covered (class 2); the six free edges have no partner
    // and are not called back. With a callback the answer is 0; without one
    // it says open and manifold.
    {
        SDAH two{0, nullptr};
        kx_AppendToSDAH(&two, p);
        kx_AppendToSDAH(&two, q);
        ASSERT_EQ(kx_GetBRepOfSurfaces(&two, 1e-6, &brep), 0);
        EXPECT_EQ(kx_NFacesOfBRep(&brep), 2);
        int counts[5] = {0, 0, 0, 0, 0};
        const EdgeCoincidenceCallback cb{
            [](int cls, BRepEdge *, BRepAdjacency *, BRepAdjacency *, double, void *user) {
                if (cls >= 0 && cls < 5) ++static_cast<int *>(user)[cls];
            },
            counts};
        EXPECT_EQ(kx_ClassifyEdgeCoincidence(&brep, &cb), 0);
        EXPECT_EQ(counts[0], 0);
        EXPECT_EQ(counts[2], 2);
        EXPECT_EQ(counts[1] + counts[3] + counts[4], 0);
        EXPECT_EQ(kx_ClassifyEdgeCoincidence(&brep, nullptr), 1);
        EXPECT_EQ(kx_ClassifyEdgeCoincidence(nullptr, &cb), 0);
        kx_FreeBRep(&brep);
        SDAH none{0, nullptr};
        ASSERT_EQ(kx_GetBRepOfSurfaces(&none, 1e-6, &brep), 0);
        EXPECT_EQ(brep.firstFace, nullptr);
        EXPECT_EQ(brep.properties, 1194);
        kx_RedimSDAH(&two, 0);
    }
    // Touching only at a corner: one component, never reached through a stretch.
    {
        const kx_OBJ two[2] = {p, corner};
        ASSERT_EQ(kxtest::brepOfSurfaces(two, 2, 1e-6, &brep), 0);
        EXPECT_EQ(kx_OrientCompSurf(&brep, brep.firstFace, 0), KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE);
        kx_FreeBRep(&brep);
    }
    // A failed composite-surface test keeps failing when asked again.
    {
        const kx_OBJ two[2] = {p, far};
        ASSERT_EQ(kxtest::brepOfSurfaces(two, 2, 1e-6, &brep), 0);
        EXPECT_EQ(kx_OrientCompSurf(&brep, brep.firstFace, 0), KX_ERR_SURFACES_NOT_CONNECTED);
        EXPECT_NE(kx_OrientCompSurf(&brep, brep.firstFace, 0), 0);
        EXPECT_EQ(kx_OrientShell(&brep, 1), KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED);
    }
    struct Case {
        const char *what;
        std::vector<kx_OBJ> faces;
        int error;
    } cases[] = {
        {"apart", {p, far}, KX_ERR_SURFACES_NOT_CONNECTED},
        {"three on one side", {p, q, third}, KX_ERR_BREP_NON_MANIFOLD},
        {"corner only", {p, corner}, KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ cs = compSurf(c.faces);
        EXPECT_FALSE(kx_ForceValidTable(cs));
        EXPECT_EQ(kx_GetObjectError(cs), c.error);
        EXPECT_EQ(kx_GetCompSurfTriangulation(cs), nullptr);
    }
}

TEST_F(CompSurfTest, TessellationOfAClosedBoxIsWatertight) {
    kx_OBJ cs = compSurf(box(2, 1.5, 0.5), 600);
    TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
    EXPECT_EQ(kx_GetCompSurfTriangulation(cs), t);
    const MeshFacts m = meshFacts(t);
    expectClosedSphere(m);
    EXPECT_NEAR(std::fabs(m.volume), 1.5, 1e-9);
    expectAdmeshClosed(t, 1.5);
}

// Total length of the sides that only one triangle uses (the mesh's free boundary).
double freeLength(const TrimSurfTriangulation *t, const MeshFacts &m) {
    double len = 0;
    for (auto &[e, n] : m.directed)
        if (!m.directed.count({e.second, e.first})) {
            const double *a = xyzOf(t, e.first), *b = xyzOf(t, e.second);
            len += std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        }
    return len;
}

// Two plates sharing a whole side, in the same and in opposite senses and
// with different divisions: the seam's points are vertices once, used by
// the triangles of both faces, and the only free sides are the outline.
TEST_F(CompSurfTest, SharedSideIsOneRowOfVertices) {
    struct Case {
        const char *what;
        P3 b0, b1, b2, b3;
        int div;
    } cases[] = {
        {"same sense", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}, 8},
        {"opposite sense", {1, 1, 0}, {2, 1, 0}, {1, 0, 0}, {2, 0, 0}, 8},
        {"turned, other divisions", {2, 0, 0}, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ a = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        kx_OBJ b = sb->bsurf({{c.b0[0], c.b0[1], c.b0[2]},
                              {c.b1[0], c.b1[1], c.b1[2]},
                              {c.b2[0], c.b2[1], c.b2[2]},
                              {c.b3[0], c.b3[1], c.b3[2]}},
                             2, 1, 1, c.div);
        ASSERT_TRUE(kx_ForceValidTable(b));
        kx_OBJ cs = compSurf({a, b}, 300);
        const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
        ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
        const MeshFacts m = meshFacts(t);
        EXPECT_EQ(m.coincident, 0);
        EXPECT_EQ(m.doubled, 0);
        EXPECT_NEAR(freeLength(t, m), 6, 1e-9);
        // Every vertex on the seam x = 1 belongs to triangles of both faces.
        std::map<int, std::set<int>> sidesOf;
        for (int i = 0; i < m.nt; ++i) {
            const int *v = t->triangles.data + 3 * i;
            const double cx = (xyzOf(t, v[0])[0] + xyzOf(t, v[1])[0] + xyzOf(t, v[2])[0]) / 3;
            for (int k = 0; k < 3; ++k)
                sidesOf[v[k]].insert(cx < 1 ? 0 : 1);
        }
        int seam = 0;
        for (int v = 1; v <= m.nv; ++v)
            if (std::fabs(xyzOf(t, v)[0] - 1) < 1e-12) {
                ++seam;
                EXPECT_EQ(sidesOf[v].size(), 2u) << v;
            }
        EXPECT_GE(seam, 3);
    }
}

// A 2 x 1 plate with a 1 x 1 plate on half of its long side: the seam is a
// stretch of the long side only. The small plate's parameter runs unevenly
// along the seam (a quadratic with its middle point off centre), so only
// points copied from the long side and moved onto the small plate's edge
// match. The points are shared, the corner of the small plate in the
// middle of the long side is one vertex, and no crack opens along the seam.
TEST_F(CompSurfTest, PartialSeamSharesItsPoints) {
    kx_OBJ a = quad({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0});
    kx_OBJ b = sb->bsurf({{0, 1, 0}, {0.8, 1, 0}, {1, 1, 0}, {0, 2, 0}, {0.8, 2, 0}, {1, 2, 0}}, 3, 2, 1);
    ASSERT_TRUE(kx_ForceValidTable(b));
    kx_OBJ cs = compSurf({a, b}, 300);
    BRep *br = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &br), 1) << kx_GetObjectError(cs);
    // The contact is a stretch of half of the long side.
    bool partial = false;
    for (const BRepEdge *e = br->firstFace->outer.firstEdge; e; e = e->next)
        for (int k = 0; k < e->adjacencies.count; ++k) {
            const BRepAdjacency *r = e->adjacencies.data[k];
            if (r->overlap.kind != kx_CvOvrlapRANGE) continue;
            const int c = r->edge1 == e ? 0 : 1;
            partial |= std::fabs(std::fabs(r->overlap.u.parmRange[c][1] - r->overlap.u.parmRange[c][0]) -
                                 0.5) < 1e-9;
        }
    EXPECT_TRUE(partial);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr);
    const MeshFacts m = meshFacts(t);
    EXPECT_EQ(m.coincident, 0);
    EXPECT_EQ(m.doubled, 0);
    EXPECT_NEAR(freeLength(t, m), 8, 1e-9); // the outline of the L only
    int middle = 0;
    for (int v = 1; v <= m.nv; ++v)
        middle += std::hypot(xyzOf(t, v)[0] - 1, xyzOf(t, v)[1] - 1) < 1e-12;
    EXPECT_EQ(middle, 1);
}

// A closed box of eight faces whose top is split across x and whose bottom
// is split along y: every side and end face meets two faces along parts of
// one edge. The mesh is closed for our count and for admesh.
TEST_F(CompSurfTest, BoxWithSplitFacesIsWatertight) {
    const std::vector<kx_OBJ> faces = {quad({0, 0, 0}, {0, 0.5, 0}, {2, 0, 0}, {2, 0.5, 0}),
                                       quad({0, 0.5, 0}, {0, 1, 0}, {2, 0.5, 0}, {2, 1, 0}),
                                       quad({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}),
                                       quad({1, 0, 1}, {2, 0, 1}, {1, 1, 1}, {2, 1, 1}),
                                       quad({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}),
                                       quad({0, 1, 0}, {0, 1, 1}, {2, 1, 0}, {2, 1, 1}),
                                       quad({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}),
                                       quad({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1})};
    kx_OBJ cs = compSurf(faces, 500);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
    const MeshFacts m = meshFacts(t);
    expectClosedSphere(m);
    EXPECT_NEAR(std::fabs(m.volume), 2, 1e-9);
    expectAdmeshClosed(t, 2);
}

// A hexagonal tube, closed in its first parameter: the closed edges' end
// points are one vertex and the tube's own seam is welded, so the only
// free sides are the two hexagons.
TEST_F(CompSurfTest, ClosedEdgeEndsAreOneVertex) {
    Net pts;
    const double r = 1.5;
    for (double z : {0.0, 2.0})
        for (int k = 0; k <= 6; ++k)
            pts.push_back({r * std::cos(M_PI * (k % 6) / 3), r * std::sin(M_PI * (k % 6) / 3), z});
    kx_OBJ tube = sb->bsurf(pts, 7, 1, 1);
    ASSERT_TRUE(kx_ForceValidTable(tube));
    kx_OBJ cs = compSurf({tube}, 200);
    BRep *br = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &br), 1) << kx_GetObjectError(cs);
    int closed = 0;
    for (const BRepEdge *e = br->firstFace->outer.firstEdge; e; e = e->next)
        closed += (e->properties & kx_EDGE_CLOSED) != 0;
    EXPECT_EQ(closed, 2);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr);
    const MeshFacts m = meshFacts(t);
    EXPECT_EQ(m.coincident, 0);
    EXPECT_EQ(m.doubled, 0);
    // The hexagons' corners are cut within the chord tolerance.
    EXPECT_NEAR(freeLength(t, m), 2 * 6 * r, 0.05);
    for (auto &[e, n] : m.directed)
        if (!m.directed.count({e.second, e.first})) {
            const double za = xyzOf(t, e.first)[2], zb = xyzOf(t, e.second)[2];
            EXPECT_NEAR(za, zb, 1e-12);
            EXPECT_NEAR(std::fabs(za - 1), 1, 1e-12) << za;
        }
    for (double z : {0.0, 2.0}) {
        int atStart = 0;
        for (int v = 1; v <= m.nv; ++v)
            atStart += std::hypot(xyzOf(t, v)[0] - r, xyzOf(t, v)[1], xyzOf(t, v)[2] - z) < 1e-9;
        EXPECT_EQ(atStart, 1) << z;
    }
    // A cylinder (open band, Euler characteristic 0).
    EXPECT_EQ(m.nv - m.sides + m.nt, 0);
}

// The second plate runs against the first and is reversed by the
// orientation: its triangles turn against its own surface normal, agree
// with their vertex normals and with the first plate's triangles, and the
// vertices it adds still follow its boundary in loop order.
// The mesh of a closed composite surface faces as its B-rep is oriented
// (into the box) when the object's orientation flag is clear and out of it
// when set, also when a face's own surface has its orientation flag set:
// the signed volume of the triangles is -abc or +abc.
TEST_F(CompSurfTest, ClosedMeshFacesAsTheOrientedShell) {
    const double a = 2000, b = 1500, c = 500;
    std::vector<kx_OBJ> faces = box(a, b, c, {100, -200, 300});
    ASSERT_EQ(kx_SetObjectOrient(faces[3], 1), 1);
    for (int orient : {0, 1}) {
        std::vector<Arg> args = {-3.0};
        for (kx_OBJ f : faces)
            args.emplace_back(f);
        kx_OBJ cs = build(model, sb->name("CS").c_str(), "CompSurf", args, {orient, 0, 200}, {6});
        const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
        ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
        const MeshFacts m = meshFacts(t);
        EXPECT_EQ(m.unmatched, 0);
        EXPECT_EQ(m.doubled, 0);
        EXPECT_NEAR(m.volume, (orient ? 1 : -1) * a * b * c, 1e-6 * a * b * c) << orient;
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfCompSurf(cs, 1, props), 1);
        EXPECT_NEAR(props[0], -a * b * c, 1e-9 * a * b * c);
    }
}

TEST_F(CompSurfTest, ReversedFaceFlipsItsTriangles) {
    kx_OBJ a = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    kx_OBJ b = quad({1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0});
    kx_OBJ cs = compSurf({a, b}, 200);
    BRep *br = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &br), 1) << kx_GetObjectError(cs);
    ASSERT_EQ(br->firstFace->properties & 1, 0);
    ASSERT_EQ(br->firstFace->next->properties & 1, 1);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr);
    const MeshFacts m = meshFacts(t);
    EXPECT_EQ(m.doubled, 0);
    EXPECT_EQ(m.coincident, 0);
    // The mesh faces one way (which way follows the object's orientation flag).
    const int *v0 = t->triangles.data;
    const double side =
        (xyzOf(t, v0[1])[0] - xyzOf(t, v0[0])[0]) * (xyzOf(t, v0[2])[1] - xyzOf(t, v0[0])[1]) -
        (xyzOf(t, v0[1])[1] - xyzOf(t, v0[0])[1]) * (xyzOf(t, v0[2])[0] - xyzOf(t, v0[0])[0]);
    int firstOfB = m.nv + 1, agreeA = 0, agreeB = 0, nA = 0, nB = 0;
    for (int i = 0; i < m.nt; ++i) {
        const int *v = t->triangles.data + 3 * i;
        const double *p[3] = {xyzOf(t, v[0]), xyzOf(t, v[1]), xyzOf(t, v[2])};
        const double nz =
            (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
        const bool inB = (p[0][0] + p[1][0] + p[2][0]) / 3 > 1;
        const double uv[2] = {0.5, 0.5};
        double q[3], own[3];
        ASSERT_EQ(kx_SurfaceNormal(inB ? b : a, uv, q, own), 0);
        EXPECT_GT(nz * side, 0) << i;                                 // both plates face one way
        EXPECT_GT(t->vertices.data[8 * (v[0] - 1) + 7] * nz, 0) << i; // vertex normals agree
        (inB ? nB : nA)++;
        (inB ? agreeB : agreeA) += nz * own[2] > 0;
        if (inB)
            for (int k = 0; k < 3; ++k)
                if (p[k][0] > 1 + 1e-12) firstOfB = std::min(firstOfB, v[k]);
    }
    // Each plate's triangles all agree or all disagree with their surface's
    // own normal, and the reversed plate does the opposite of the other.
    ASSERT_GT(nA, 0);
    ASSERT_GT(nB, 0);
    EXPECT_TRUE(agreeA == 0 || agreeA == nA);
    EXPECT_TRUE(agreeB == 0 || agreeB == nB);
    EXPECT_NE(agreeA == nA, agreeB == nB);
    // The vertices b adds (in number order) run round b as its loop does:
    // counter-clockwise about +z, the normal of the oriented faces.
    double twiceArea = 0;
    std::vector<const double *> ring;
    for (int v = firstOfB; v <= m.nv; ++v)
        if (std::fabs(xyzOf(t, v)[0] - 1) < 1e-12 || std::fabs(xyzOf(t, v)[0] - 2) < 1e-12 ||
            std::fabs(xyzOf(t, v)[1]) < 1e-12 || std::fabs(xyzOf(t, v)[1] - 1) < 1e-12)
            ring.push_back(xyzOf(t, v));
    ASSERT_GE(ring.size(), 3u);
    for (size_t k = 0; k < ring.size(); ++k) {
        const double *p = ring[k], *q = ring[(k + 1) % ring.size()];
        twiceArea += p[0] * q[1] - q[0] * p[1];
    }
    EXPECT_GT(twiceArea, 0);
}

// A sphere of eight exact octants: each octant has one side shrunk to a
// pole, whose contacts are degenerate. The mesh closes over the poles and
// encloses the sphere's volume to within the chord tolerance.
TEST_F(CompSurfTest, SphereOfOctantsClosesOverItsPoles) {
    const double r = 2, h = std::sqrt(0.5);
    const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1};
    const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
    std::vector<kx_OBJ> faces;
    for (int o = 0; o < 8; ++o) {
        const double sx = (o & 1) ? -1 : 1, sy = (o & 2) ? -1 : 1, sz = (o & 4) ? -1 : 1;
        Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                pts.push_back({sx * mr[j] * rc[i], sy * mr[j] * rs[i], sz * mz[j]});
                w.push_back(mw[j] * rw[i]);
            }
        faces.push_back(sb->nurbsurf(pts, w, 3, 2, 2));
        ASSERT_TRUE(kx_ForceValidTable(faces.back()));
    }
    kx_OBJ cs = compSurf(faces, 800);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
    const MeshFacts m = meshFacts(t);
    expectClosedSphere(m);
    const double exact = 4 * M_PI * r * r * r / 3;
    EXPECT_LT(std::fabs(m.volume), exact);
    EXPECT_GT(std::fabs(m.volume), 0.97 * exact);
    expectAdmeshClosed(t, std::fabs(m.volume));
}

// Points against a closed shell of eight rational sphere octants, in metres
// and in millimetres: the segment to the outside meets the faces
// themselves, not their chord triangles, so a point 0.3 % of the radius
// inside is inside, one as far outside is outside, and a point on a face is
// on it.
TEST_F(CompSurfTest, PointsAgainstASphereShellMeetTheCurvedFaces) {
    const double h = std::sqrt(0.5);
    for (double r : {2.0, 2000.0}) {
        SCOPED_TRACE(r);
        const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1};
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        std::vector<kx_OBJ> faces;
        for (int o = 0; o < 8; ++o) {
            const double sx = (o & 1) ? -1 : 1, sy = (o & 2) ? -1 : 1, sz = (o & 4) ? -1 : 1;
            Net pts;
            std::vector<double> w;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    pts.push_back({sx * mr[j] * rc[i], sy * mr[j] * rs[i], sz * mz[j]});
                    w.push_back(mw[j] * rw[i]);
                }
            faces.push_back(sb->nurbsurf(pts, w, 3, 2, 2));
            ASSERT_TRUE(kx_ForceValidTable(faces.back()));
        }
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 8, 1e-6 * r, &brep), 0);
        ASSERT_EQ(kx_IsBRepClosed(&brep), 1);
        // Directions into every octant, away from the seams.
        const double dirs[][3] = {{0.3, 0.5, 0.81},   {-0.7, 0.2, 0.4}, {0.25, -0.6, -0.5},
                                  {-0.4, -0.45, 0.6}, {0.8, 0.1, -0.3}, {-0.2, 0.7, -0.55},
                                  {-0.6, -0.3, -0.5}, {0.5, -0.5, 0.2}};
        for (const auto &d : dirs) {
            const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (const auto &[scale, cls] :
                 {std::pair{0.997, int(kx_PT_INSIDE)}, std::pair{1.003, int(kx_PT_OUTSIDE)},
                  std::pair{1.0, 12}, std::pair{0.3, int(kx_PT_INSIDE)},
                  std::pair{1.5, int(kx_PT_OUTSIDE)}}) {
                const double p[3] = {scale * r * d[0] / n, scale * r * d[1] / n, scale * r * d[2] / n};
                BRepPointClass rec;
                ASSERT_EQ(kx_ClassifyPointWrtShell(&brep, p, &rec), 1);
                EXPECT_EQ(rec.cls, cls) << scale << " at " << p[0] << " " << p[1] << " " << p[2];
                if (cls == 12) {
                    ASSERT_NE(rec.face, nullptr);
                    EXPECT_NEAR(std::hypot(rec.point[0] - p[0], rec.point[1] - p[1], rec.point[2] - p[2]), 0,
                                1e-6 * r);
                }
            }
        }
    }
    kx_FreeBRep(&brep);
}

// No triangles wanted: the target length is infinite, edges are divided
// only by the chord tolerance, and every face still gets triangles.
TEST_F(CompSurfTest, NoTrianglesWantedStillCoversEveryFace) {
    kx_OBJ cs = compSurf(box(2, 1.5, 0.5), 0);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
    const MeshFacts m = meshFacts(t);
    EXPECT_EQ(m.unmatched, 0);
    EXPECT_EQ(m.doubled, 0);
    EXPECT_EQ(m.coincident, 0);
    EXPECT_NEAR(std::fabs(m.volume), 1.5, 1e-9);
    const double size[3] = {2, 1.5, 0.5};
    int perFace[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < m.nt; ++i) {
        const int *v = t->triangles.data + 3 * i;
        for (int c = 0; c < 3; ++c) {
            const double x0 = xyzOf(t, v[0])[c], x1 = xyzOf(t, v[1])[c], x2 = xyzOf(t, v[2])[c];
            if (x0 == x1 && x1 == x2) ++perFace[2 * c + (x0 == size[c])];
        }
    }
    for (int f = 0; f < 6; ++f)
        EXPECT_GE(perFace[f], 1) << f;
}

TEST_F(CompSurfTest, CopiesCompareEqualAndKeepTheirTwins) {
    const std::vector<kx_OBJ> faces = box();
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &brep), 0);
    BRep copy{nullptr, 0, 0};
    ASSERT_EQ(kx_CopyBRep(&copy, &brep), 0);
    EXPECT_EQ(kx_AreBRepsEqual(&copy, &brep), 1);
    for (BRepFace *f = copy.firstFace; f; f = f->next)
        for (BRepEdge *e = f->outer.firstEdge; e; e = e->next) {
            EXPECT_EQ(e->face, f);
            for (int k = 0; k < e->adjacencies.count; ++k) {
                const BRepAdjacency *a = e->adjacencies.data[k];
                EXPECT_EQ(a->twin->twin, a);
                EXPECT_TRUE(a->edge1 == e || a->edge2 == e);
            }
        }
    kx_OrientShell(&copy, 0);
    EXPECT_EQ(kx_AreBRepsEqual(&copy, &brep), 0);
    kx_FreeBRep(&copy);
}

TEST_F(CompSurfTest, RebuiltBRepKeepsItsIds) {
    std::vector<kx_OBJ> faces = box();
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &brep), 0);
    // A rebuild from the faces in another order hands out other ids.
    std::reverse(faces.begin(), faces.end());
    BRep again{nullptr, 0, 0};
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &again), 0);
    std::map<kx_OBJ, const BRepFace *> before;
    for (const BRepFace *f = brep.firstFace; f; f = f->next)
        before[f->surface] = f;
    int moved = 0;
    for (const BRepFace *f = again.firstFace; f; f = f->next)
        moved += f->id != before[f->surface]->id;
    EXPECT_GT(moved, 0);
    ASSERT_EQ(kx_MaintainIdentityInBRep(&brep, &again), 0);
    for (const BRepFace *f = again.firstFace; f; f = f->next) {
        const BRepFace *o = before[f->surface];
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(f->id, o->id);
        EXPECT_EQ(f->outer.id, o->outer.id);
        const BRepEdge *e = f->outer.firstEdge, *g = o->outer.firstEdge;
        for (; e && g; e = e->next, g = g->next) {
            EXPECT_EQ(e->id, g->id);
            std::set<int> ids, oldIds, vx, oldVx;
            for (int k = 0; k < e->adjacencies.count; ++k) {
                ids.insert(e->adjacencies.data[k]->id);
                if (e->adjacencies.data[k]->overlap.kind == kx_CvOvrlapVERTEX)
                    vx.insert(e->adjacencies.data[k]->overlap.u.vx.vertexId);
            }
            for (int k = 0; k < g->adjacencies.count; ++k) {
                oldIds.insert(g->adjacencies.data[k]->id);
                if (g->adjacencies.data[k]->overlap.kind == kx_CvOvrlapVERTEX)
                    oldVx.insert(g->adjacencies.data[k]->overlap.u.vx.vertexId);
            }
            EXPECT_EQ(ids, oldIds);
            EXPECT_EQ(vx, oldVx);
        }
    }
    kx_FreeBRep(&again);
}

// The volume integrals of a box [o, o + (a, b, c)]: volume, first moments,
// the integrals of y^2 + z^2, x^2 + z^2, x^2 + y^2, and of yz, xz, xy.
std::array<double, 10> boxIntegrals(double a, double b, double c, P3 o) {
    auto i1 = [](double lo, double len) { return ((lo + len) * (lo + len) - lo * lo) / 2; };
    auto i2 = [](double lo, double len) { return (std::pow(lo + len, 3) - std::pow(lo, 3)) / 3; };
    const double x1 = i1(o[0], a), y1 = i1(o[1], b), z1 = i1(o[2], c);
    const double x2 = i2(o[0], a), y2 = i2(o[1], b), z2 = i2(o[2], c);
    return {a * b * c,         x1 * b * c,        a * y1 * c,        a * b * z1, a * (y2 * c + b * z2),
            b * (x2 * c + a * z2), c * (x2 * b + a * y2), a * y1 * z1, b * x1 * z1, c * x1 * y1};
}

// A solid in millimetres, off the origin, with a void of other proportions:
// every one of the thirteen integrals against the closed form (a mix-up of
// the products or of the second moments shows on unequal sides).
TEST_F(CompSurfTest, SolidIntegralsInMillimetres) {
    const double a = 2000, b = 1500, c = 500, va = 400, vb = 300, vc = 100;
    const P3 o = {100, -200, 300}, vo = {700, 300, 350};
    std::vector<Arg> args = {-3.0};
    for (kx_OBJ f : box(a, b, c, o))
        args.emplace_back(f);
    for (kx_OBJ f : box(va, vb, vc, vo))
        args.emplace_back(f);
    kx_OBJ so = build(model, "SO", "BRepSolid", args, {1, 0}, {12});
    BRepSolid *s = nullptr;
    ASSERT_EQ(kx_EvalBRepSolid(so, &s), 1) << kx_GetObjectError(so);
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfBRepSolid(so, props), 1);
    const auto outer = boxIntegrals(a, b, c, o), hole = boxIntegrals(va, vb, vc, vo);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(props[k], outer[size_t(k)] - hole[size_t(k)], 1e-9 * std::fabs(outer[size_t(k)])) << k;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(props[10 + k], (outer[size_t(1 + k)] - hole[size_t(1 + k)]) / (outer[0] - hole[0]), 1e-9)
            << k;
}

// A sphere of eight rational octants off the origin, in metres and in
// millimetres: the shell's volume, centroid and second moments are those of
// the ball, not of its chord triangles.
TEST_F(CompSurfTest, SphereShellIntegralsAreThoseOfTheBall) {
    const double h = std::sqrt(0.5);
    for (double r : {2.0, 2000.0}) {
        SCOPED_TRACE(r);
        const double cx = 10 * r;
        const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1};
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        std::vector<kx_OBJ> faces;
        for (int oc = 0; oc < 8; ++oc) {
            const double sx = (oc & 1) ? -1 : 1, sy = (oc & 2) ? -1 : 1, sz = (oc & 4) ? -1 : 1;
            Net pts;
            std::vector<double> w;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    pts.push_back({cx + sx * mr[j] * rc[i], sy * mr[j] * rs[i], sz * mz[j]});
                    w.push_back(mw[j] * rw[i]);
                }
            faces.push_back(sb->nurbsurf(pts, w, 3, 2, 2));
            ASSERT_TRUE(kx_ForceValidTable(faces.back()));
        }
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 8, 1e-6 * r, &brep), 0);
        ASSERT_EQ(kx_OrientShell(&brep, 1), 0);
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfShell(&brep, props), 1);
        const double vol = 4 * M_PI * r * r * r / 3, j = 8 * M_PI * std::pow(r, 5) / 15; // j: about a diameter
        EXPECT_NEAR(-props[0], vol, 1e-7 * vol);
        EXPECT_NEAR(-props[1], vol * cx, 1e-7 * vol * cx);
        EXPECT_NEAR(props[10], cx, 1e-7 * r);
        EXPECT_NEAR(props[11], 0, 1e-7 * r);
        EXPECT_NEAR(-props[4], j, 1e-6 * j);
        EXPECT_NEAR(-props[5], j + vol * cx * cx, 1e-6 * j);
        EXPECT_NEAR(-props[6], j + vol * cx * cx, 1e-6 * j);
        for (int k = 7; k < 10; ++k)
            EXPECT_NEAR(props[k], 0, 1e-6 * j) << k;
        ASSERT_EQ(kx_IntegralPropertiesOfBRep(&brep, props), 1);
        EXPECT_NEAR(props[0], 4 * M_PI * r * r, 1e-7 * r * r);
    }
}

// A torus of sixteen rational patches in millimetres: one closed shell of
// genus 1 (E = 32, V = 16, F = 16; the genus formula's sign is invisible on
// a box), its volume 2 pi^2 R r^2 and integral of x^2 + y^2, a point in the
// tube inside and the centre of the hole outside, and a watertight mesh of
// Euler characteristic 0 facing out of the material (orientation flag set).
TEST_F(CompSurfTest, TorusShellHasGenusOneAndItsVolume) {
    const double R = 3000, r = 1000;
    const std::vector<kx_OBJ> faces = torus(R, r);
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 16, 1e-6 * R, &brep), 0);
    int F = 0, E = 0, V = 0, genus = -9;
    ASSERT_EQ(kx_GetBRepBoundaryInfo(&brep, &F, &E, &V, &genus), 0);
    EXPECT_EQ(F, 16);
    EXPECT_EQ(E, 32);
    EXPECT_EQ(V, 16);
    EXPECT_EQ(genus, 1);
    ASSERT_EQ(kx_OrientShell(&brep, 0), 0);
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfShell(&brep, props), 1);
    const double vol = 2 * M_PI * M_PI * R * r * r;
    EXPECT_NEAR(props[0], vol, 1e-7 * vol);
    EXPECT_NEAR(props[6], vol * (R * R + 0.75 * r * r), 1e-6 * vol * R * R);
    BRepPointClass rec;
    const double inTube[3] = {R, 0, 0.5 * r}, inHole[3] = {0, 0, 0};
    ASSERT_EQ(kx_ClassifyPointWrtShell(&brep, inTube, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_INSIDE);
    ASSERT_EQ(kx_ClassifyPointWrtShell(&brep, inHole, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_OUTSIDE);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(compSurf(faces, 1600));
    ASSERT_NE(t, nullptr);
    const MeshFacts m = meshFacts(t);
    EXPECT_EQ(m.unmatched, 0);
    EXPECT_EQ(m.doubled, 0);
    EXPECT_EQ(m.coincident, 0);
    EXPECT_EQ(m.nv - m.sides + m.nt, 0);
    EXPECT_LT(m.volume, vol);
    EXPECT_GT(m.volume, 0.97 * vol);
}

// The outer shell need not be convex: a small box in the tube of a torus is
// a void, while one in the hole (inside the torus's box, outside the torus)
// leaves no solid.
TEST_F(CompSurfTest, VoidsOfANonConvexShellAreClassifiedByTheShell) {
    const double R = 3000, r = 1000;
    const std::vector<kx_OBJ> ring = torus(R, r);
    for (bool inTube : {true, false}) {
        SCOPED_TRACE(inTube);
        std::vector<kx_OBJ> all = ring;
        for (kx_OBJ f : box(200, 200, 200, inTube ? P3{R - 100, -100, -100} : P3{-100, -100, -100}))
            all.push_back(f);
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(all.data(), int(all.size()), 1e-6 * R, &brep), 0);
        BRepSolid solid{};
        if (!inTube) {
            EXPECT_EQ(kx_GetBRepSolid(&brep, &solid), KX_ERR_SURFACES_NOT_A_SOLID);
            kx_FreeBRepSolid(&solid);
            continue;
        }
        ASSERT_EQ(kx_GetBRepSolid(&brep, &solid), 0);
        EXPECT_EQ(solid.nVoids, 1);
        EXPECT_EQ(kx_NFacesOfBRep(&solid.outer), 16);
        ASSERT_EQ(kx_OrientSolid(&solid), 0);
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfSolid(&solid, props), 1);
        const double vol = 2 * M_PI * M_PI * R * r * r - 200.0 * 200 * 200;
        EXPECT_NEAR(props[0], vol, 1e-7 * vol);
        kx_FreeBRepSolid(&solid);
    }
}

// The trimmed faces of an IGES file (bicubic patches bulged out of their
// plane, one cut to the middle of its parameter square, one with a square
// hole) as composite surfaces of one face: the area integral is that of the
// trimmed patch (Gauss-Legendre quadrature of |Su x Sv| over the kept (u,v)
// region, done with numpy) and the mesh's area follows it.
TEST_F(CompSurfTest, TrimmedIgesFacesHaveTheirPatchesTrimmedArea) {
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    opt.layers[1] = 253;
    ASSERT_EQ(kx_ReadIges(KX_TEST_DATA_DIR "/iges/trimmed.igs", model, &opt), 0);
    std::vector<kx_OBJ> trims;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
    ASSERT_EQ(trims.size(), 2u);
    const double exact[2] = {4.446663006704, 12.014070738289};
    const int loops[2] = {1, 2};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        kx_OBJ cs = build(model, sb->name("CS").c_str(), "CompSurf", {-6.0, trims[i]}, {0, 0, 400}, {1});
        BRep *own = nullptr;
        ASSERT_EQ(kx_EvalCompSurf(cs, &own), 1) << kx_GetObjectError(cs);
        int n = 0;
        for (const BRepLoop *l = &own->firstFace->outer; l; l = l->next)
            ++n;
        EXPECT_EQ(n, loops[i]);
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfCompSurf(cs, 0, props), 1);
        EXPECT_NEAR(props[0], exact[i], 1e-6);
        const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
        ASSERT_NE(t, nullptr);
        double area = 0;
        for (int k = 0; k < t->triangles.count / 3; ++k) {
            const int *c = t->triangles.data + 3 * k;
            const double *p[3] = {xyzOf(t, c[0]), xyzOf(t, c[1]), xyzOf(t, c[2])};
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double f[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            area += 0.5 * std::hypot(e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]);
        }
        EXPECT_LT(area, exact[i]);
        EXPECT_GT(area, 0.999 * exact[i]);
    }
}

TEST_F(CompSurfTest, SolidsOfAnOuterShellAndVoids) {
    std::vector<kx_OBJ> outer = box(4, 4, 4), inner = box(1, 1, 1, {1, 1, 1});
    std::vector<kx_OBJ> all = outer;
    all.insert(all.end(), inner.begin(), inner.end());
    // The void first in the list: the outer shell is still found.
    std::vector<kx_OBJ> shuffled = inner;
    shuffled.insert(shuffled.end(), outer.begin(), outer.end());
    for (const auto *list : {&all, &shuffled}) {
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(list->data(), int(list->size()), 1e-6, &brep), 0);
        BRepSolid solid{};
        ASSERT_EQ(kx_GetBRepSolid(&brep, &solid), 0);
        ASSERT_EQ(solid.nVoids, 1);
        EXPECT_EQ(kx_NFacesOfBRep(&solid.outer), 6);
        ASSERT_EQ(kx_OrientSolid(&solid), 0);
        double a0, v0, a1, v1;
        kx_BRepAreaAndVolume(&solid.outer, 10, &a0, &v0);
        kx_BRepAreaAndVolume(&solid.voids[0], 10, &a1, &v1);
        EXPECT_NEAR(v0, -64, 1e-9); // normals into the material
        EXPECT_NEAR(v1, 1, 1e-9);
        BRepSolid copy{};
        ASSERT_EQ(kx_CopyBRepSolid(&copy, &solid), 0);
        ASSERT_EQ(copy.nVoids, 1);
        EXPECT_EQ(kx_AreBRepsEqual(&copy.outer, &solid.outer), 1);
        EXPECT_EQ(kx_AreBRepsEqual(&copy.voids[0], &solid.voids[0]), 1);
        kx_FreeBRepSolid(&copy);
        kx_FreeBRepSolid(&solid);
        EXPECT_EQ(solid.voids, nullptr);
    }
    // A second void overlapping the first, a box outside, an open set.
    std::vector<kx_OBJ> overlapping = all, outside = outer, open = outer;
    for (kx_OBJ f : box(1, 1, 1, {1.5, 1.5, 1.5}))
        overlapping.push_back(f);
    for (kx_OBJ f : box(1, 1, 1, {6, 6, 6}))
        outside.push_back(f);
    open.pop_back();
    for (const auto *list : {&overlapping, &outside, &open}) {
        kx_FreeBRep(&brep);
        ASSERT_EQ(kxtest::brepOfSurfaces(list->data(), int(list->size()), 1e-6, &brep), 0);
        BRepSolid solid{};
        EXPECT_EQ(kx_GetBRepSolid(&brep, &solid), KX_ERR_SURFACES_NOT_A_SOLID);
        kx_FreeBRepSolid(&solid);
    }
    // The solid object from a composite surface and the void's surfaces.
    kx_OBJ cs = compSurf(outer);
    std::vector<Arg> args = {-6.0, cs};
    for (kx_OBJ f : inner)
        args.emplace_back(f);
    kx_OBJ so = build(model, "SO", "BRepSolid", args, {1, 0}, {7});
    BRepSolid *s = nullptr;
    ASSERT_EQ(kx_EvalBRepSolid(so, &s), 1) << kx_GetObjectError(so);
    EXPECT_EQ(s->nVoids, 1);
    // Mass properties: the outer cube less the void, exact for planar faces.
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfSolid(s, props), 1);
    const double expect[13] = {63,     126.5,  126.5,  126.5,      678,        678,       678,
                               253.75, 253.75, 253.75, 126.5 / 63, 126.5 / 63, 126.5 / 63};
    for (int k = 0; k < 13; ++k)
        EXPECT_NEAR(props[k], expect[k], 1e-9) << k;
    BBox sb;
    ASSERT_EQ(kx_GetBBoxOfBRep(&s->outer, &sb), 1);
    EXPECT_EQ(sb.max[0], 4.0);
    // Points against the outer shell.
    BRepPointClass rec;
    const double in[3] = {3, 3, 3}, out[3] = {5, 1, 1};
    ASSERT_EQ(kx_ClassifyPointWrtShell(&s->outer, in, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_INSIDE);
    ASSERT_EQ(kx_ClassifyPointWrtShell(&s->outer, out, &rec), 1);
    EXPECT_EQ(rec.cls, kx_PT_OUTSIDE);
    // On the shell: the class bits of a face, an edge and a corner.
    const struct {
        double p[3];
        int cls;
    } on[] = {{{4, 2, 3}, 12}, {{4, 4, 3}, 28}, {{4, 4, 4}, 60}, {{0, 1.5, 0}, 28}};
    for (const auto &c : on) {
        ASSERT_EQ(kx_ClassifyPointWrtShell(&s->outer, c.p, &rec), 1);
        EXPECT_EQ(rec.cls, c.cls) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        ASSERT_NE(rec.face, nullptr);
        EXPECT_NEAR(std::hypot(rec.point[0] - c.p[0], rec.point[1] - c.p[1], rec.point[2] - c.p[2]), 0, 1e-9);
        EXPECT_EQ(rec.edge != nullptr, c.cls != 12);
    }
    BRep openShell{};
    ASSERT_EQ(kxtest::brepOfSurfaces(outer.data(), 5, 1e-6, &openShell), 0);
    EXPECT_EQ(kx_ClassifyPointWrtShell(&openShell, in, &rec), 0); // not closed
    kx_FreeBRep(&openShell);
    // Clearance to the solid: the void's nearest face before the outer
    // shell's, sorted by distance.
    const double near[3] = {1.5, 1.5, 1.2};
    BRepClearance *r = nullptr;
    int n = 0;
    ASSERT_EQ(kx_ClearancePointBRepSolid(near, s, &r, &n), 1);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(r[0].distance, 0.2, 1e-9);
    EXPECT_NEAR(r[0].foot[2], 1.0, 1e-9);
    EXPECT_NEAR(r[1].distance, 1.2, 1e-9);
    EXPECT_NEAR(r[1].foot[2], 0.0, 1e-9);
    std::free(r);
    EXPECT_EQ(kx_ClearancePointBRepSolid(near, nullptr, &r, &n), 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(CompSurfTest, TrimmedFaceJoinsItsNeighbourAlongASide) {
    kx_OBJ base = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    kx_OBJ next = quad({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0});
    auto mag = [&](double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {base, u, v});
    };
    auto line = [&](double u0, double v0, double u1, double v1) {
        return build(model, sb->name("L").c_str(), "LineSnake", {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)},
                     {8, 1});
    };
    auto arc = [&](double s) {
        return build(
            model, sb->name("A").c_str(), "ArcSnake",
            {kx_DEFAULTOBJECT, mag(0.5 + 0.2 * s, 0.5), mag(0.5, 0.5 + 0.2 * s), mag(0.5 - 0.2 * s, 0.5)},
            {16, 1, 1});
    };
    kx_OBJ ts =
        build(model, "TS", "TrimSurf",
              {base, line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0), arc(1), arc(-1)},
              {8, 1, 8, 1, 0, 1, 200}, {6});
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
    kx_OBJ cs = compSurf({ts, next}, 400);
    BRep *b = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &b), 1) << kx_GetObjectError(cs);
    // The trimmed face: four outer edges on the sides, one hole of two arcs.
    const BRepFace *tf = b->firstFace;
    std::vector<int> types;
    for (const BRepEdge *e = tf->outer.firstEdge; e; e = e->next)
        types.push_back(e->type);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_NE(tf->outer.next, nullptr);
    EXPECT_EQ(tf->outer.next->type, 0);
    int F, E, V, G;
    kx_GetBRepBoundaryInfo(b, &F, &E, &V, &G);
    EXPECT_EQ(F, 2);
    EXPECT_EQ(E, 1);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr);
    // Interior sides are shared by two triangles; the seam at x = 1 too.
    std::map<std::pair<int, int>, int> sides;
    double area = 0;
    for (int i = 0; i < t->triangles.count / 3; ++i) {
        const int *c = t->triangles.data + 3 * i;
        for (int k = 0; k < 3; ++k)
            ++sides[{std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3])}];
        const double *p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = t->vertices.data + 8 * (c[k] - 1) + 2;
        area += 0.5 * std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]));
    }
    int onSeam = 0, seamShared = 0;
    for (auto &[e, n] : sides) {
        const double *a = t->vertices.data + 8 * (e.first - 1) + 2,
                     *c = t->vertices.data + 8 * (e.second - 1) + 2;
        if (std::fabs(a[0] - 1) < 1e-9 && std::fabs(c[0] - 1) < 1e-9) {
            ++onSeam;
            seamShared += n == 2;
        }
        EXPECT_LE(n, 2);
    }
    EXPECT_GT(onSeam, 0);
    EXPECT_EQ(seamShared, onSeam);
    EXPECT_NEAR(area, 2 - M_PI * 0.04, 0.01);
}

TEST_F(CompSurfTest, HalfCylinderOfTwoQuartersFollowsItsCurvedEdges) {
    const double r = 2, h = 1, w = std::sqrt(0.5);
    kx_OBJ q1 = sb->cylinderQuarter(r, h);
    // The next quarter turn (x <= 0), sharing the line x = 0, y = r.
    Net pts;
    std::vector<double> ws;
    for (double z : {0.0, h}) {
        pts.push_back({0, r, z});
        pts.push_back({-r, r, z});
        pts.push_back({-r, 0, z});
        ws.insert(ws.end(), {1.0, w, 1.0});
    }
    kx_OBJ q2 = sb->nurbsurf(pts, ws, 3, 2, 1);
    ASSERT_TRUE(kx_ForceValidTable(q1) && kx_ForceValidTable(q2));
    kx_OBJ cs = compSurf({q1, q2}, 200);
    const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
    std::map<std::pair<int, int>, int> directed;
    double area = 0, worst = 0;
    for (int i = 0; i < t->triangles.count / 3; ++i) {
        const int *c = t->triangles.data + 3 * i;
        const double *p[3];
        for (int k = 0; k < 3; ++k) {
            ++directed[{c[k], c[(k + 1) % 3]}];
            p[k] = t->vertices.data + 8 * (c[k] - 1) + 2;
            worst = std::max(worst, std::fabs(std::hypot(p[k][0], p[k][1]) - r));
        }
        const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double f[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        area +=
            0.5 * std::hypot(e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]);
    }
    EXPECT_LT(worst, 1e-4); // on the cylinder, to the accuracy of the surface point service
    // Oriented consistently across the seam: no side twice the same way.
    for (auto &[e, n] : directed)
        EXPECT_EQ(n, 1);
    // The chords of the curved edges stay within the chord tolerance of the arcs.
    const double exact = M_PI * r * h, chord = 0.00125 * kx_GetObjectSize(cs);
    EXPECT_LT(area, exact);
    EXPECT_GT(area, exact * (1 - 4 * chord / r));
}

TEST_F(CompSurfTest, ModelRoundTripRebuildsTheSameShell) {
    kx_OBJ cs = compSurf(box(2, 1, 1), 300);
    kx_SetObjectFormatted(cs, 1);
    const std::string name = kx_GetObjectName(cs);
    BRep *before = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &before), 1);
    int F0, E0, V0, G0;
    kx_GetBRepBoundaryInfo(before, &F0, &E0, &V0, &G0);
    const TrimSurfTriangulation *t0 = kx_GetCompSurfTriangulation(cs);
    ASSERT_NE(t0, nullptr);
    kx_MODEL back = nullptr;
    SaveAndReadBack(model, "comp.vz2", &back);
    kx_OBJ cs2 = ObjectsByName(back)[name];
    ASSERT_NE(cs2, nullptr);
    BRep *after = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs2, &after), 1) << kx_GetObjectError(cs2);
    int F1, E1, V1, G1;
    kx_GetBRepBoundaryInfo(after, &F1, &E1, &V1, &G1);
    EXPECT_EQ(F1, F0);
    EXPECT_EQ(E1, E0);
    EXPECT_EQ(V1, V0);
    EXPECT_EQ(G1, G0);
    double a0, v0, a1, v1;
    kx_BRepAreaAndVolume(before, 10, &a0, &v0);
    kx_BRepAreaAndVolume(after, 10, &a1, &v1);
    EXPECT_NEAR(v1, v0, 1e-12);
    const TrimSurfTriangulation *t1 = kx_GetCompSurfTriangulation(cs2);
    ASSERT_NE(t1, nullptr);
    ASSERT_EQ(t1->vertices.count, t0->vertices.count);
    ASSERT_EQ(t1->triangles.count, t0->triangles.count);
    for (int i = 0; i < t0->vertices.count; ++i)
        EXPECT_NEAR(t1->vertices.data[i], t0->vertices.data[i], 1e-12);
}

// The tetrahemihexahedron: four faces of the octahedron (as patches with
// one side shrunk to a corner) and its three central squares. Every edge
// joins one triangle and one square, so the set is closed, but it is a
// projective plane: no choice of face senses agrees along every edge, and
// a solid made of it cannot be oriented.
TEST_F(CompSurfTest, SolidWhoseShellCannotBeOrientedFails) {
    const P3 X{1, 0, 0}, x{-1, 0, 0}, Y{0, 1, 0}, y{0, -1, 0}, Z{0, 0, 1}, z{0, 0, -1};
    const std::vector<kx_OBJ> faces = {quad(X, Y, Z, Z), quad(X, y, z, z), quad(x, Y, z, z), quad(x, y, Z, Z),
                                       quad(X, Y, y, x), quad(X, Z, z, x), quad(Y, Z, z, y)};
    ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &brep), 0);
    int error = -1;
    EXPECT_EQ(kx_IsBRepACompSurf(&brep, &error), 1);
    EXPECT_EQ(kx_IsBRepClosed(&brep), 1);
    EXPECT_EQ(kx_OrientShell(&brep, 1), KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE);
    // Asked again, the shell answers from what it found: 336.
    EXPECT_EQ(kx_OrientShell(&brep, 1), KX_ERR_SHELL_NOT_ORIENTABLE);
    BRepSolid solid{};
    ASSERT_EQ(kx_GetBRepSolid(&brep, &solid), 0);
    EXPECT_EQ(kx_OrientSolid(&solid), KX_ERR_SOLID_NOT_ORIENTABLE);
    kx_FreeBRepSolid(&solid);
    std::vector<Arg> args = {-6.0};
    for (kx_OBJ f : faces)
        args.emplace_back(f);
    kx_OBJ so = build(model, "SO", "BRepSolid", args, {1, 0}, {int32_t(faces.size())});
    EXPECT_FALSE(kx_ForceValidTable(so));
    EXPECT_EQ(kx_GetObjectError(so), KX_ERR_SOLID_NOT_ORIENTABLE);
    kx_OBJ cs = compSurf(faces);
    EXPECT_FALSE(kx_ForceValidTable(cs));
    EXPECT_EQ(kx_GetObjectError(cs), KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE);
}

// A B-rep against a closed shell (the unit box): a box inside it, one
// straddling its side x = 1, one beside it, one apart; an open shell is no
// shell.
TEST_F(CompSurfTest, BRepsClassifyAgainstAShell) {
    const std::vector<kx_OBJ> unit = box();
    ASSERT_EQ(kxtest::brepOfSurfaces(unit.data(), int(unit.size()), 1e-6, &brep), 0);
    struct Case {
        const char *what;
        double a;
        P3 at;
        int cls;
    } cases[] = {
        {"inside", 0.4, {0.3, 0.3, 0.3}, 0},
        {"straddling a side", 0.5, {0.75, 0.25, 0.25}, 1},
        {"touching a side from outside", 0.5, {1, 0.25, 0.25}, 1},
        {"apart", 0.5, {5, 5, 5}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<kx_OBJ> faces = box(c.a, c.a, c.a, c.at);
        BRep candidate{nullptr, 0, 0};
        ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &candidate), 0);
        int cls = -1;
        EXPECT_EQ(kx_ClassifyBRepWrtShell(&candidate, &brep, &cls), 0);
        EXPECT_EQ(cls, c.cls);
        kx_FreeBRep(&candidate);
    }
    BRep open{nullptr, 0, 0};
    ASSERT_EQ(kxtest::brepOfSurfaces(unit.data(), 5, 1e-6, &open), 0);
    const std::vector<kx_OBJ> inner = box(0.4, 0.4, 0.4, {0.3, 0.3, 0.3});
    BRep candidate{nullptr, 0, 0};
    ASSERT_EQ(kxtest::brepOfSurfaces(inner.data(), int(inner.size()), 1e-6, &candidate), 0);
    int cls = -1;
    EXPECT_EQ(kx_ClassifyBRepWrtShell(&candidate, &open, &cls), KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED);
    kx_FreeBRep(&candidate);
    kx_FreeBRep(&open);
}

// A 4 x 4 x 4 shell whose roof folds down into a valley along x = 2 (to
// z = 2), enclosing 64 - 16 = 48. A box may have every corner inside it
// and still cut through the valley with its top: a face crosses a face
// although no sample point lies outside.
TEST_F(CompSurfTest, ABoxUnderAValleyRoofCrossesItThroughItsFaces) {
    const std::vector<kx_OBJ> shell = {
        quad({0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 0}), quad({2, 0, 0}, {4, 0, 0}, {2, 4, 0}, {4, 4, 0}),
        quad({0, 0, 0}, {0, 4, 0}, {0, 0, 4}, {0, 4, 4}), quad({4, 0, 0}, {4, 4, 0}, {4, 0, 4}, {4, 4, 4}),
        quad({0, 0, 0}, {2, 0, 0}, {0, 0, 4}, {2, 0, 2}), quad({2, 0, 0}, {4, 0, 0}, {2, 0, 2}, {4, 0, 4}),
        quad({0, 4, 0}, {2, 4, 0}, {0, 4, 4}, {2, 4, 2}), quad({2, 4, 0}, {4, 4, 0}, {2, 4, 2}, {4, 4, 4}),
        quad({0, 0, 4}, {2, 0, 2}, {0, 4, 4}, {2, 4, 2}), quad({2, 0, 2}, {4, 0, 4}, {2, 4, 2}, {4, 4, 4})};
    ASSERT_EQ(kxtest::brepOfSurfaces(shell.data(), int(shell.size()), 1e-6, &brep), 0);
    ASSERT_EQ(kx_IsBRepClosed(&brep), 1);
    ASSERT_EQ(kx_OrientShell(&brep, 0), 0);
    double area = 0, volume = 0;
    ASSERT_EQ(kx_BRepAreaAndVolume(&brep, 10, &area, &volume), 0);
    EXPECT_NEAR(volume, 48, 1e-9);
    struct Case {
        const char *what;
        P3 size, at;
        int cls;
    } cases[] = {
        // Top at z = 3.2, under the roof at its corners (3.5 there), above
        // the valley (2 at x = 2).
        {"corners inside, top through the valley", {3, 2, 2.2}, {0.5, 1, 1}, 1},
        {"low and inside", {1, 1, 0.5}, {0.3, 1, 0.5}, 0},
        {"beside the valley, under its slope", {1, 1, 1.2}, {0.4, 1, 1}, 0},
        // Within the shell's box, but in the valley above the roof.
        {"in the valley", {0.4, 1, 0.4}, {1.8, 1, 3.5}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<kx_OBJ> faces = box(c.size[0], c.size[1], c.size[2], c.at);
        BRep candidate{nullptr, 0, 0};
        ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &candidate), 0);
        auto count = [&] {
            int n = 0;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                ++n;
            return n;
        };
        const int before = count();
        int cls = -1;
        EXPECT_EQ(kx_ClassifyBRepWrtShell(&candidate, &brep, &cls), 0);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(count(), before) << "scratch objects left in the model";
        kx_FreeBRep(&candidate);
        // The shell and the box as one set: a solid with a void only when
        // the box keeps clear of the shell.
        std::vector<kx_OBJ> all = shell;
        all.insert(all.end(), faces.begin(), faces.end());
        BRep both{nullptr, 0, 0};
        ASSERT_EQ(kxtest::brepOfSurfaces(all.data(), int(all.size()), 1e-6, &both), 0);
        BRepSolid solid{};
        const int rc = kx_GetBRepSolid(&both, &solid);
        if (c.cls == 0) {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(solid.nVoids, 1);
        } else {
            EXPECT_EQ(rc, KX_ERR_SURFACES_NOT_A_SOLID);
        }
        kx_FreeBRepSolid(&solid);
        kx_FreeBRep(&both);
    }
}

// A composite surface follows its supports: moving one face away breaks
// the join (the surfaces no longer touch), moving it back mends it.
TEST_F(CompSurfTest, MovedSupportIsFollowedOnReevaluation) {
    const kx_OBJ a = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    const double corners[4][3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    std::vector<Arg> pts;
    std::vector<kx_OBJ> p;
    for (int k = 0; k < 4; ++k) {
        p.push_back(point(model, sb->name("BP").c_str(), corners[k][0], corners[k][1], corners[k][2]));
        pts.emplace_back(p.back());
    }
    const kx_OBJ b = build(model, "B", "BSurf", pts, {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    const kx_OBJ cs = compSurf({a, b});
    auto sharedRanges = [&]() {
        BRep *r = nullptr;
        if (kx_EvalCompSurf(cs, &r) != 1 || !r) return -1;
        int n = 0;
        for (BRepFace *f = r->firstFace; f; f = f->next)
            for (BRepEdge *e = f->outer.firstEdge; e; e = e->next)
                for (int k = 0; k < e->adjacencies.count; ++k)
                    n += e->adjacencies.data[k]->overlap.kind == kx_CvOvrlapRANGE;
        return n;
    };
    auto moveB = [&](double dx) {
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(kx_SetObjectReal(p[size_t(k)], 0, corners[k][0] + dx), 0);
        for (kx_OBJ q : p)
            kx_InvalidateObjectAndDependencies(q);
    };
    EXPECT_EQ(sharedRanges(), 2); // the side x = 1, seen from both faces
    moveB(5);
    EXPECT_FALSE(kx_ForceValidTable(cs));
    EXPECT_EQ(kx_GetObjectError(cs), KX_ERR_SURFACES_NOT_CONNECTED);
    moveB(0);
    EXPECT_EQ(sharedRanges(), 2) << kx_GetObjectError(cs);
    EXPECT_EQ(kx_GetObjectError(cs), 0);
}

// The evaluation trace lists the surfaces and dumps the B-rep: each face
// with its loop and four edges, each edge with its contacts.
TEST_F(CompSurfTest, EvaluationTraceDumpsTheBRep) {
    char dir[] = "/tmp/kxcstXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    SDAI traces{0, nullptr};
    kx_AppendToSDAI(&traces, 5);
    kx_SetDiagnosticPrint(dir, &traces);
    const std::vector<kx_OBJ> faces0 = box();
    const kx_OBJ box0 = faces0[0];
    kx_OBJ cs = compSurf(faces0);
    const bool ok = kx_ForceValidTable(cs);
    kx_SetDiagnosticPrint(nullptr, nullptr);
    kx_RedimSDAI(&traces, 0);
    ASSERT_TRUE(ok);
    const std::string path = std::string(dir) + "/%CompSurf.txt";
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    std::fclose(f);
    std::remove(path.c_str());
    rmdir(dir);
    auto count = [&](const char *what) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(text.rfind(std::string("CompSurf ") + kx_GetObjectName(cs) + "   ", 0), 0u)
        << text.substr(0, 80);
    EXPECT_EQ(count("     Surfaces:\n"), 1u);
    EXPECT_EQ(count("  5 BSurf "), 1u);
    EXPECT_EQ(count("BRep of BRep -- "), 1u);
    EXPECT_EQ(count("\nFace "), 6u);
    EXPECT_EQ(count("  Loop "), 6u);
    EXPECT_EQ(count("    Edge "), 24u);
    // Each of the 12 box edges is one range contact seen from both sides.
    EXPECT_EQ(count("  RANGE  "), 24u);
    // The builder's lines, between the list of surfaces and the dump: a
    // face added per surface, then every pair of faces whose boxes meet
    // (each face with itself and the 12 pairs across a box edge; opposite
    // faces lie apart), and each contact found as it is recorded.
    const size_t added = text.find("Calling AddFace for face 0\n"), dump = text.find("BRep of BRep -- ");
    EXPECT_LT(text.find("---------------------------------------------\n     Surfaces:"), added);
    EXPECT_LT(added, text.find("Calling AddFace for face 5\n"));
    EXPECT_LT(text.find("Calling FindAdjacenciesInBRep\n"), dump);
    EXPECT_EQ(count("Calling AddFace for face "), 6u);
    EXPECT_EQ(count("Calling FindAdjacenciesInBRep\n"), 1u);
    EXPECT_EQ(count("Calling FindAdjacenciesBetweenTwoFaces "), 18u);
    const std::string first = std::string("Calling FindAdjacenciesBetweenTwoFaces ") +
                              kx_GetObjectName(box0) + " " + kx_GetObjectName(box0) + "\n";
    EXPECT_EQ(count(first.c_str()), 1u);
    EXPECT_EQ(count("Overlap found, type 4 (kx_CvOvrlapRANGE)\n"), 12u);
    // Once the evaluation is over its trace is closed: a later build
    // writes nothing anywhere.
    std::vector<kx_OBJ> faces = box();
    BRep later{nullptr, 0, 0};
    EXPECT_EQ(kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &later), 0);
    kx_FreeBRep(&later);
    FILE *again = std::fopen(path.c_str(), "r");
    EXPECT_EQ(again, nullptr);
    if (again) std::fclose(again);
    // Null B-rep and file are answered without harm.
    kx_DumpBRep("x", nullptr, nullptr);
}

} // namespace

// Clearance to compound surfaces whose joining tolerance is coarse (1e-3 and
// 1e-2): the foot on each face is found to the face's own accuracy, so the
// distances are the closed forms however loosely the faces are joined. A
// flat face, a flat face beside a wall, and a V cutter z = |x| creased along
// x = 0 with and without a lid, seen from below the crease (where no normal
// of either side passes through the point and the crease is nearest).
TEST_F(CompSurfTest, ClearanceIsExactWhateverTheJoiningTolerance) {
    auto V = [&]() { return sb->bsurf({{-1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {-1, 2, 1}, {0, 2, 0}, {1, 2, 1}}, 3, 1, 1); };
    struct Case {
        const char *what;
        std::vector<kx_OBJ> faces;
        P3 p;
        double distance;
        P3 foot;
    };
    for (double e : {-3.0, -2.0}) {
        const Case cases[] = {
            {"flat face", {sb->plane(0, 0, 2, 4, 0), sb->plane(2, 0, 2, 4, 0)}, {2.3, 1.7, 1}, 1.0, {2.3, 1.7, 0}},
            {"flat face and wall",
             {sb->plane(0, 0, 2, 2, 0), quad({2, 0, 0}, {2, 2, 0}, {2, 0, 2}, {2, 2, 2})},
             {1.3, 1.7, 1},
             0.7,
             {2, 1.7, 1}},
            {"below the crease", {V()}, {0, 1, -1}, 1.0, {0, 1, 0}},
            {"below the crease, lidded", {V(), sb->plane(-1, 0, 2, 2, 1)}, {0.1, 1, -1}, std::hypot(0.1, 1.0),
             {0, 1, 0}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at tolerance 1e" + std::to_string(int(e)));
            std::vector<Arg> args = {e};
            for (kx_OBJ f : c.faces)
                args.emplace_back(f);
            kx_OBJ cs = build(model, sb->name("CS").c_str(), "CompSurf", args, {1, 0, 200},
                              {int32_t(c.faces.size())});
            BRepClearance *r = nullptr;
            int n = 0;
            ASSERT_EQ(kx_ClearancePointCompSurf(nullptr, c.p.data(), cs, &r, &n), 1) << kx_GetObjectError(cs);
            ASSERT_GE(n, 1);
            EXPECT_NEAR(r[0].distance, c.distance, 1e-7);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(r[0].foot[k], c.foot[k], 1e-6);
            std::free(r);
            // The B-rep joins its faces to the object's tolerance.
            BRep *b = nullptr;
            ASSERT_EQ(kx_EvalCompSurf(cs, &b), 1);
            EXPECT_DOUBLE_EQ(b->tolerance, std::pow(10.0, e));
            // A point object gives the point; no point at all, the origin.
            kx_OBJ at = kxtest::point(model, sb->name("PT").c_str(), c.p[0], c.p[1], c.p[2]);
            r = nullptr;
            ASSERT_EQ(kx_ClearancePointCompSurf(at, nullptr, cs, &r, &n), 1);
            ASSERT_GE(n, 1);
            EXPECT_NEAR(r[0].distance, c.distance, 1e-7);
            std::free(r);
            r = nullptr;
            ASSERT_EQ(kx_ClearancePointCompSurf(nullptr, nullptr, cs, &r, &n), 1);
            ASSERT_GE(n, 1);
            double nearest = 1e300;
            for (int k = 0; k < n; ++k)
                nearest = std::min(nearest, std::hypot(r[k].foot[0], r[k].foot[1], r[k].foot[2]));
            EXPECT_NEAR(r[0].distance, nearest, 1e-7);
            std::free(r);
        }
    }
}

// A TrimSurf face whose own orientation flag (integer 4) is set, as the
// top or as the x = a side of the box [0, 2] x [0, 1.5] x [10, 10.5]: the
// B-rep orients every face by its (u,v) sense, so the flag turns neither its
// triangles in the shell's volume, nor in the composite surface's mesh. The
// shell oriented outward has every untrimmed face's normal out of the box,
// the volume abc and the centroid (a/2, b/2, 10 + c/2); the mesh is
// watertight and encloses -abc, as with the flag clear.
TEST_F(CompSurfTest, TrimmedFaceWithItsOrientationFlagSetKeepsTheShellsSense) {
    const double a = 2, b = 1.5, c = 0.5, z0 = 10;
    for (int k : {1, 5})
        for (int flag : {0, 1}) {
            SCOPED_TRACE("face " + std::to_string(k) + " flag " + std::to_string(flag));
            std::vector<kx_OBJ> faces = box(a, b, c, {0, 0, z0});
            kx_OBJ base = faces[size_t(k)];
            auto line = [&](double u0, double v0, double u1, double v1) {
                auto mag = [&](double u, double v) {
                    return build(model, sb->name("M").c_str(), "AbsMagnet", {base, u, v});
                };
                return build(model, sb->name("L").c_str(), "LineSnake",
                             {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)}, {8, 1});
            };
            faces[size_t(k)] =
                build(model, sb->name("TS").c_str(), "TrimSurf",
                      {base, line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0)},
                      {8, 1, 8, 1, flag, 1, 200}, {4});
            ASSERT_TRUE(kx_ForceValidTable(faces[size_t(k)])) << kx_GetObjectError(faces[size_t(k)]);

            BRep br{nullptr, 0, 0};
            ASSERT_EQ(kxtest::brepOfSurfaces(faces.data(), 6, 1e-6, &br), 0);
            ASSERT_EQ(kx_OrientShell(&br, 0), 0);
            for (BRepFace *f = br.firstFace; f; f = f->next) {
                if (f->index == k) continue;
                const double uv[2] = {0.5, 0.5};
                double p[3], n[3];
                ASSERT_EQ(kx_SurfaceNormal(f->surface, uv, p, n), 0);
                const double s = (f->properties & 1) ? -1 : 1;
                EXPECT_GT(s * (n[0] * (p[0] - a / 2) + n[1] * (p[1] - b / 2) + n[2] * (p[2] - z0 - c / 2)), 0)
                    << f->index;
            }
            double props[13], area = 0, volume = 0;
            ASSERT_EQ(kx_IntegralPropertiesOfShell(&br, props), 1);
            EXPECT_NEAR(props[0], a * b * c, 1e-9);
            EXPECT_NEAR(props[10], a / 2, 1e-9);
            EXPECT_NEAR(props[11], b / 2, 1e-9);
            EXPECT_NEAR(props[12], z0 + c / 2, 1e-9);
            ASSERT_EQ(kx_BRepAreaAndVolume(&br, 20, &area, &volume), 0);
            EXPECT_NEAR(volume, a * b * c, 1e-9);
            kx_FreeBRep(&br);

            std::vector<Arg> args = {-6.0};
            for (kx_OBJ f : faces)
                args.emplace_back(f);
            kx_OBJ cs = build(model, sb->name("CS").c_str(), "CompSurf", args, {0, 0, 200}, {6});
            const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
            ASSERT_NE(t, nullptr) << kx_GetObjectError(cs);
            const auto m = meshFacts(t);
            EXPECT_EQ(m.unmatched, 0);
            EXPECT_EQ(m.doubled, 0);
            EXPECT_NEAR(m.volume, -a * b * c, 1e-9);
            ASSERT_EQ(kx_IntegralPropertiesOfCompSurf(cs, 1, props), 1);
            EXPECT_NEAR(props[0], -a * b * c, 1e-9);
            EXPECT_NEAR(props[12], z0 + c / 2, 1e-9);
        }
}

namespace {

// A lone face trimmed by a square loop: a point over the loop's side at
// x = 1.5 (in metres), and its one-ulp twins on either side, project onto
// that side of the face (an edge, class 28) in metres and in millimetres,
// and a point a micrometre inside or outside the side is on it too (the
// B-rep's tolerance); a point well inside is on the face (12).
class TrimmedFaceProjection : public SurfaceSetTest {};

TEST_F(TrimmedFaceProjection, FeetOnATrimmedSideAndTheirTwinsAreOnItsEdge) {
    struct Case {
        const char *what;
        int ulps;     // x moved this many ulps (negative: towards the face's inside)
        double shift; // or this far, in metres
        int cls;
    } cases[] = {{"on the side", 0, 0, 28},        {"one ulp outside", 1, 0, 28},     {"one ulp inside", -1, 0, 28},
                 {"0.1 um outside", 0, 1e-7, 28}, {"0.1 um inside", 0, -1e-7, 28}, {"well inside", 0, -0.1, 12}};
    for (const double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        TrimBuilder tb{*sb, sb->plane(0, 0, 2 * f, 2 * f, 0.25 * f)};
        kx_OBJ face = tb.trim(tb.polygon({{0.25, 0.25}, {0.75, 0.3}, {0.75, 0.75}, {0.3, 0.7}}));
        ASSERT_TRUE(kx_ForceValidTable(face)) << kx_GetObjectError(face);
        BRep lone{};
        ASSERT_EQ(brepOfSurfaces(&face, 1, 1e-6 * f, &lone), 0);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (f == 1.0 ? " in metres" : " in millimetres"));
            double x = (1.5 + c.shift) * f;
            for (int k = 0; k < std::abs(c.ulps); ++k)
                x = std::nextafter(x, c.ulps > 0 ? 1e300 : -1e300);
            const double p[3] = {x, 1.1 * f, 1.3 * f};
            BRepPointClass rec;
            ASSERT_EQ(kx_ProjectPointOnBRep(&lone, p, &rec), 1);
            EXPECT_EQ(rec.cls, c.cls);
            // The foot, to the projection's own tolerance (a millionth of
            // the base's size).
            EXPECT_NEAR(rec.point[0], x, 1e-6 * f);
            EXPECT_NEAR(rec.point[1], 1.1 * f, 1e-6 * f);
            EXPECT_NEAR(rec.point[2], 0.25 * f, 1e-9 * f);
            if (c.cls == 28) EXPECT_NE(rec.edge, nullptr);
        }
        kx_FreeBRep(&lone);
    }
}

} // namespace
