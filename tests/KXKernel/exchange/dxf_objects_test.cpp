// DXF export of surfaces, trimmed surfaces, contours, solids, triangle
// meshes and EdgeSnakes, read back by an outside reader (ezdxf): every file
// passes ezdxf's audit, and each object gives the entities and counts its
// display flags ask for. Fails, not skips, when python3 or ezdxf is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"

namespace {

// Prints the audit's error count, then one line an entity: type, layer,
// and for a POLYLINE its form and counts (3-D: vertices; polygon mesh: M N
// vertices; polyface: vertices of flag 192 and face records of flag 128),
// then the entity's points (polyline vertices, or a dense spline).
const char *kEntities = R"PY(
import sys, ezdxf
for path in sys.argv[1:]:
  print("FILE", path)
  doc = ezdxf.readfile(path)
  print("AUDIT", len(doc.audit().errors))
  for e in doc.modelspace():
      t = e.dxftype()
      pts = []
      if t == "POLYLINE":
          mode = e.get_mode()
          vs = list(e.vertices)
          if mode == "AcDbPolygonMesh":
              t += " mesh %d %d %d" % (e.dxf.m_count, e.dxf.n_count, len(vs))
          elif mode == "AcDbPolyFaceMesh":
              t += " face %d %d" % (sum(1 for v in vs if v.dxf.flags == 192), sum(1 for v in vs if v.dxf.flags == 128))
              vs = [v for v in vs if v.dxf.flags == 192]
          else:
              t += " 3d %d" % len(vs)
          pts = [v.dxf.location for v in vs]
      elif t == "SPLINE":
          pts = list(e.construction_tool().approximate(200))
      print("ENT", e.dxf.layer, t)
      print("PTS", len(pts))
      for p in pts: print(repr(p[0]), repr(p[1]), repr(p[2]))
)PY";

struct Entity {
    std::string layer, form;
    std::vector<double> pts;
};

struct ReadBack {
    bool ok = false;
    int auditErrors = -1;
    std::vector<Entity> entities;
    int count(const std::string &layer, const std::string &formPrefix) const {
        int n = 0;
        for (const Entity &e : entities)
            if (e.layer == layer && e.form.rfind(formPrefix, 0) == 0) ++n;
        return n;
    }
    std::vector<double> points(const std::string &layer) const {
        std::vector<double> out;
        for (const Entity &e : entities)
            if (e.layer == layer) out.insert(out.end(), e.pts.begin(), e.pts.end());
        return out;
    }
};

// Reads every file in one run of the reader.
std::vector<ReadBack> readBack(const std::vector<std::string> &paths) {
    std::vector<ReadBack> all;
    std::string argv = "import sys\nsys.argv = ['x'";
    for (const auto &p : paths)
        argv += ", '" + p + "'";
    auto out = refnum::run(argv + "]\n" + kEntities);
    if (!out) return std::vector<ReadBack>(paths.size());
    std::istringstream in(*out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "FILE") {
            all.emplace_back();
            all.back().ok = true;
        } else if (all.empty()) {
            continue;
        } else if (tag == "AUDIT") {
            ls >> all.back().auditErrors;
        } else if (tag == "ENT") {
            Entity e;
            ls >> e.layer;
            std::getline(ls, e.form);
            e.form.erase(0, e.form.find_first_not_of(' '));
            all.back().entities.push_back(e);
        } else if (tag == "PTS" && !all.back().entities.empty()) {
            int n = 0;
            ls >> n;
            auto &pts = all.back().entities.back().pts;
            for (int i = 0; i < n && std::getline(in, line); ++i) {
                std::istringstream ps(line);
                double x, y, z;
                ps >> x >> y >> z;
                pts.insert(pts.end(), {x, y, z});
            }
        }
    }
    all.resize(paths.size());
    return all;
}

class DxfObjects : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char *r : kxtest::igesSurfaceModel())
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
        for (const char *r : {"XContours xc 1 1 / 1 2 0.0 1.0 { bs } ;", "EdgeSnake es 1 1 8x4 / * 2 bs ;"})
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
        using kxtest::build;
        using kxtest::point;
        const kx_OBJ d = kx_DEFAULTOBJECT;
        box = build(model, "box", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)},
                    {3, 1, 3, 1, 3, 1, 0});
        ASSERT_NE(box, nullptr);
        mesh = build(model, "tm", "TriMesh",
                     {point(model, "t1", 10, 0, 0), point(model, "t2", 11, 0, 0),
                      point(model, "t3", 11, 1, 0), point(model, "t4", 10, 1, 1)},
                     {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
        ASSERT_NE(mesh, nullptr);
        bs = kx_GetObjectFromName(model, "bs");
        tsq = kx_GetObjectFromName(model, "tsq");
        xc = kx_GetObjectFromName(model, "xc");
        es = kx_GetObjectFromName(model, "es");
        for (kx_OBJ o : {bs, tsq, xc, es, box, mesh})
            ASSERT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
    }
    // Writes a file; its path.
    std::string write(const std::vector<kx_OBJ> &objs, int version, int meshFlag, int polyline,
                      int layerOption = 2) {
        SDAH list{0, nullptr};
        for (kx_OBJ o : objs)
            kx_AppendToSDAH(&list, o);
        const std::string path = dir.file("objects" + std::to_string(++files) + ".dxf");
        FILE *f = std::fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(kx_WriteDXFofList(f, &list, 65535, layerOption, meshFlag, 0, version, polyline), 0);
            EXPECT_EQ(std::fclose(f), 0);
        }
        kx_RedimSDAH(&list, 0);
        return path;
    }
    // Reads the files back; each must read and audit clean.
    std::vector<ReadBack> read(const std::vector<std::string> &paths) {
        std::vector<ReadBack> r = readBack(paths);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_TRUE(r[i].ok) << "ezdxf could not read " << paths[i];
            EXPECT_EQ(r[i].auditErrors, 0) << paths[i];
        }
        return r;
    }
    int files = 0;
    kx_OBJ bs = nullptr, tsq = nullptr, xc = nullptr, es = nullptr, box = nullptr, mesh = nullptr;
    kxtest::ScratchDir dir;
};

TEST_F(DxfObjects, EveryObjectClassIsWrittenWithTheCountsOfItsDisplayFlags) {
    KX_REQUIRE_PYTHON("ezdxf");
    ASSERT_EQ(kx_SetObjectVis(bs, 1 | 8), 0);
    ASSERT_EQ(kx_SetObjectVis(box, 8 | 32), 0);
    ASSERT_EQ(kx_SetObjectVis(tsq, 1 | 2 | 8), 0);
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    ASSERT_TRUE(kx_SurfDivn(bs, 1, &ud, &us, &vd, &vs, &fifth));
    ASSERT_EQ(kx_GetTableChainNumNodes(tsq), 3);
    int tsqNodes = 0;
    for (int n = 0; n < 3; ++n)
        tsqNodes += kx_GetObjectTableChainNode(tsq, n)->lines;
    ASSERT_GT(tsqNodes, 2);
    std::vector<std::string> paths;
    for (int version : {0, 3})
        for (int polyline : {0, 1})
            paths.push_back(write({bs, tsq, xc, box, mesh, es}, version, 0, polyline));
    const std::vector<ReadBack> all = read(paths);
    for (int version : {0, 3})
        for (int polyline : {0, 1}) {
            SCOPED_TRACE("version " + std::to_string(version) + " polyline " + std::to_string(polyline));
            const ReadBack &r = all[size_t(version ? 2 : 0) + size_t(polyline)];
            const bool splines = version == 3 && !polyline;
            // The u-lines (edges 4 and 2 among them), then edges 1 and 3;
            // interior lines and curved edges are splines in spline mode.
            EXPECT_EQ(r.count("BSurf_bs", "POLYLINE 3d") + r.count("BSurf_bs", "SPLINE"), ud + 1 + 2);
            EXPECT_EQ(r.count("BSurf_bs", "SPLINE") > 0, splines);
            // Every node of the trimmed display: its u- and v-lines and both
            // boundary loops.
            EXPECT_EQ(r.count("TrimSurf_tsq", "POLYLINE 3d"), tsqNodes);
            // Two planar cuts: splines in spline mode.
            EXPECT_EQ(r.count("XContours_xc", splines ? "SPLINE" : "POLYLINE 3d"), 2);
            // End faces of the first index: 2 x (4 + 4) lines, and the four
            // edges along the first index; four vertices each.
            EXPECT_EQ(r.count("BlockSolid_box", "POLYLINE 3d 4"), 20);
            EXPECT_EQ(r.count("BlockSolid_box", ""), 20);
            EXPECT_EQ(r.count("TriMesh_tm", "POLYLINE face 4 2"), 1);
            EXPECT_EQ(r.count("EdgeSnake_es", splines ? "SPLINE" : "POLYLINE 3d"), 1);
            // The EdgeSnake's entity lies on the snake and spans it.
            const auto ours = kxtest::sampleCurve(es, 400);
            const auto theirs = r.points("EdgeSnake_es");
            ASSERT_FALSE(ours.empty());
            ASSERT_FALSE(theirs.empty());
            EXPECT_LT(kxtest::maxDistanceToPolyline(theirs, ours), 1e-4);
            EXPECT_LT(kxtest::maxDistanceToPolyline(ours, theirs), 1e-2);
            // The mesh's vertices are its nodes.
            const auto nodes = r.points("TriMesh_tm");
            ASSERT_EQ(nodes.size(), 12u);
            EXPECT_DOUBLE_EQ(nodes[9], 10);
            EXPECT_DOUBLE_EQ(nodes[11], 1);
        }
}

TEST_F(DxfObjects, MeshFlagWritesOnePolygonMeshOfTheTable) {
    KX_REQUIRE_PYTHON("ezdxf");
    ASSERT_EQ(kx_SetObjectVis(bs, 1 | 2 | 8), 0);
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(bs, &nu, &nv), nullptr);
    const ReadBack r = read({write({bs}, 3, 1, 0)})[0];
    const std::string want = "POLYLINE mesh " + std::to_string(nu + 1) + " " + std::to_string(nv + 1) + " " +
                             std::to_string((nu + 1) * (nv + 1));
    EXPECT_EQ(r.count("BSurf_bs", want), 1);
    EXPECT_EQ(r.entities.size(), 1u);
    // The vertices run row by row (u outer): the second is table (0, 1).
    const auto pts = r.points("BSurf_bs");
    ASSERT_GE(pts.size(), 6u);
    const double uv[2] = {0, 1.0 / nv};
    double p[3];
    ASSERT_TRUE(kx_SurfacePt(bs, uv, p));
    for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(pts[size_t(3 + d)], p[d], 1e-9);
}

TEST_F(DxfObjects, TrimmedSurfaceFlagsChooseItsLinesAndPerLevelLayersNameTheCuts) {
    KX_REQUIRE_PYTHON("ezdxf");
    // Divisions 8 in u and v over the kept band 0.1 .. 0.9 with a hole
    // 0.4 .. 0.6: seven lines each way, the middle one cut in two by the hole.
    struct Case {
        int flags, lines;
    } cases[] = {{1, 8}, {2, 8}, {8, 2}, {1 | 8, 10}};
    std::vector<std::string> paths;
    for (const Case &c : cases) {
        EXPECT_EQ(kx_SetObjectVis(tsq, c.flags), 0);
        paths.push_back(write({tsq}, 0, 0, 1));
    }
    paths.push_back(write({xc}, 3, 0, 0, 3));
    const std::vector<ReadBack> all = read(paths);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(all[i].count("TrimSurf_tsq", "POLYLINE 3d"), cases[i].lines) << cases[i].flags;
    const ReadBack &r = all.back();
    EXPECT_EQ(r.count("XContours_xc_1_1.000", "SPLINE"), 1);
    EXPECT_EQ(r.count("XContours_xc_2_2.000", "SPLINE"), 1);
    for (const std::string layer : {"XContours_xc_1_1.000", "XContours_xc_2_2.000"})
        for (size_t k = 0; k < r.points(layer).size(); k += 3)
            EXPECT_NEAR(r.points(layer)[k], layer[13] - '0', 1e-6) << layer;
}

// A WireFrame is written whatever the class mask, one 3-D polyline a
// polyline of its file.
TEST_F(DxfObjects, WireFrameIsWrittenWhateverTheClassMask) {
    const std::string path = dir.write("hull.3da", " 0 0 0 0\n 3 1 0 0\n 3 1 1 0\n 0 2 2 2\n 4 2 3 2\n");
    kx_OBJ wf = kxtest::build(model, "wf", "WireFrame", {kx_DEFAULTOBJECT});
    ASSERT_NE(wf, nullptr);
    ASSERT_EQ(kx_SetObjectStr(wf, 0, path.c_str()), 0);
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_TRUE(kx_ForceValidTable(wf)) << kx_GetObjectError(wf);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, wf);
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_WriteDXFofList(f, &list, 1, 2, 0, 0, 0, 1), 0); // points only
    std::fclose(f);
    const std::string t(buf, size);
    std::free(buf);
    kx_RedimSDAH(&list, 0);
    int polylines = 0, vertices = 0;
    for (size_t p = t.find("\nPOLYLINE\n"); p != std::string::npos; p = t.find("\nPOLYLINE\n", p + 1))
        ++polylines;
    for (size_t p = t.find("\nVERTEX\n"); p != std::string::npos; p = t.find("\nVERTEX\n", p + 1))
        ++vertices;
    EXPECT_EQ(polylines, 2);
    EXPECT_EQ(vertices, 5);
    EXPECT_NE(t.find("  8\nWireFrame_wf\n"), std::string::npos);
}

// A flat, evenly parametrised surface in spline mode: its straight lines
// and edges stay two-vertex polylines; each has its mirror image.
TEST_F(DxfObjects, StraightLinesStayPolylinesAndImagesFollowEachLine) {
    for (const char *r :
         {"AbsPoint f0 1 1 / 0 0 0 ;", "AbsPoint f1 1 1 / 2 0 0 ;", "AbsPoint f2 1 1 / 0 1 0 ;",
          "AbsPoint f3 1 1 / 2 1 0 ;", "BSurf flat 1 1 2x2 3x1 0 / 1 1 2 { f0 f1 f2 f3 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ flat = kx_GetObjectFromName(model, "flat");
    ASSERT_EQ(kx_SetObjectVis(flat, 1 | 2), 0);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, flat);
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_WriteDXFofList(f, &list, 65535, 2, 0, 1, 3, 0), 0);
    std::fclose(f);
    const std::string t(buf, size);
    std::free(buf);
    kx_RedimSDAH(&list, 0);
    auto count = [&](const std::string &what) {
        int n = 0;
        for (size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1))
            ++n;
        return n;
    };
    // u-lines at rows 0, 2, 4 and v-lines at columns 0 .. 3, twice each.
    EXPECT_EQ(count("\nPOLYLINE\n"), 2 * (3 + 4));
    EXPECT_EQ(count("\nVERTEX\n"), 2 * 2 * (3 + 4));
    EXPECT_EQ(count("\nSPLINE\n"), 0);
    // The image of the line that follows it lies at -y.
    EXPECT_NE(t.find(" 20\n-1.0"), std::string::npos);
}

// A quarter cylinder of radius 2 about x = 10, y = 0 in spline mode: its
// arcs (the v-lines and edges 1 and 3) are SPLINEs on the cylinder, also
// when the arc is one table interval; its straight lines are polylines
// along the rulings.
TEST_F(DxfObjects, CurvedLinesOfAnExactSurfaceAreItsIsoCurves) {
    KX_REQUIRE_PYTHON("ezdxf");
    kx_OBJ cyl = kxtest::addQuarterCylinder(model);
    ASSERT_NE(cyl, nullptr);
    ASSERT_EQ(kx_SetObjectVis(cyl, 1 | 2), 0);
    const std::string layer = std::string(kx_GetTypeName(kx_GetObjectType(cyl))) + "_" + kx_GetObjectName(cyl);
    const int32_t divisions[2][4] = {{4, 2, 3, 1}, {1, 1, 3, 1}};
    std::vector<std::string> paths;
    for (const auto &d : divisions) {
        ASSERT_EQ(kx_SetObjectDivisions(cyl, d, 4), 4);
        kx_InvalidateObjectAndDependencies(cyl);
        ASSERT_TRUE(kx_ForceValidTable(cyl)) << kx_GetObjectError(cyl);
        paths.push_back(write({cyl}, 3, 0, 0));
    }
    const std::vector<ReadBack> all = read(paths);
    for (size_t f = 0; f < all.size(); ++f) {
        SCOPED_TRACE("divisions " + std::to_string(divisions[f][0]) + "x" + std::to_string(divisions[f][1]));
        int arcs = 0;
        for (const Entity &e : all[f].entities) {
            ASSERT_EQ(e.layer, layer);
            ASSERT_GE(e.pts.size(), 6u);
            double off = 0, xa = e.pts[0], ya = e.pts[1], along = 0;
            for (size_t k = 0; k < e.pts.size(); k += 3) {
                off = std::max(off, std::fabs(std::hypot(e.pts[k] - 10, e.pts[k + 1]) - 2));
                along = std::max(along, std::hypot(e.pts[k] - xa, e.pts[k + 1] - ya));
            }
            EXPECT_LT(off, 1e-9) << e.form;
            if (e.form == "SPLINE") {
                ++arcs;
                // A quarter turn: it runs from (12, 0) to (10, 2).
                EXPECT_NEAR(along, 2 * std::sqrt(2.0), 1e-9);
            } else {
                // A polyline on the cylinder is one of its rulings.
                EXPECT_EQ(e.form, "POLYLINE 3d 2");
                EXPECT_LT(along, 1e-9);
            }
        }
        // The v-lines at z = 0, 1, 2, 3 (edges 1 and 3 among them).
        EXPECT_EQ(arcs, 4);
    }
}

// A solid whose three indices run over different counts (so that a line
// along the wrong index, or lines in another order, show): for each
// display flag the 3-D polylines come in the order the flags' rules give,
// each through the table points along its index with the other two fixed.
TEST_F(DxfObjects, SolidGridLinesFollowTheirIndicesInOrder) {
    KX_REQUIRE_PYTHON("ezdxf");
    using kxtest::point;
    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ slab = kxtest::build(model, "slab", "BlockSolid",
                                {d, d, d, d, point(model, "s0", 5, 0, 0), point(model, "s1", 7, 3, 4)},
                                {1, 2, 3, 1, 2, 2, 0});
    ASSERT_NE(slab, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(slab));
    int N[3] = {0, 0, 0}, dv[7] = {0, 0, 0, 0, 0, 0, 0};
    const s_Array *t = kx_GetSolidTable(slab, &N[0], &N[1], &N[2]);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(kx_SolidDivn(slab, 1, &dv[0], &dv[1], &dv[2], &dv[3], &dv[4], &dv[5], &dv[6]));
    const int step[3] = {dv[1], dv[3], dv[5]};
    ASSERT_TRUE(N[0] != N[1] && N[1] != N[2] && N[0] != N[2]) << N[0] << " " << N[1] << " " << N[2];
    ASSERT_TRUE(step[0] > 1 || step[1] > 1 || step[2] > 1);
    // The table points of the line along `along` with the others fixed at
    // idx (the entry for `along` is ignored).
    auto line = [&](int along, std::array<int, 3> idx) {
        std::vector<double> pts;
        for (idx[size_t(along)] = 0; idx[size_t(along)] <= N[along]; ++idx[size_t(along)])
            for (int c = 1; c <= 3; ++c)
                pts.push_back(kx::A4(t, idx[0], idx[1], idx[2], c));
        return pts;
    };
    // Lines along `along` at every s-th value (or only the ends) of the
    // other two indices, the lower one outer.
    auto family = [&](std::vector<std::vector<double>> &out, int along, bool ends) {
        const int a = along == 0 ? 1 : 0, b = along == 2 ? 1 : 2;
        const int sa = ends ? std::max(1, N[a]) : step[a], sb = ends ? std::max(1, N[b]) : step[b];
        for (int i = 0; i <= N[a]; i += sa)
            for (int j = 0; j <= N[b]; j += sb) {
                std::array<int, 3> idx{0, 0, 0};
                idx[size_t(a)] = i;
                idx[size_t(b)] = j;
                out.push_back(line(along, idx));
            }
    };
    // On both end faces of `fixed`: lines along `along` at every value of
    // the third index.
    auto face = [&](std::vector<std::vector<double>> &out, int fixed, int e, int along) {
        const int other = 3 - fixed - along;
        for (int j = 0; j <= N[other]; ++j) {
            std::array<int, 3> idx{0, 0, 0};
            idx[size_t(fixed)] = e;
            idx[size_t(other)] = j;
            out.push_back(line(along, idx));
        }
    };
    struct Case {
        int flags;
        std::vector<std::vector<double>> lines;
    };
    std::vector<Case> cases;
    for (int f = 0; f < 3; ++f) {
        cases.push_back({1 << f, {}});
        family(cases.back().lines, f, false);
    }
    cases.push_back({8, {}});
    for (int f = 0; f < 3; ++f)
        family(cases.back().lines, f, true);
    // End faces of index 1: along 2, then along 3; of index 2: along 3,
    // then along 1; of index 3: along 1, then along 2.
    const int faceOrder[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int f = 0; f < 3; ++f) {
        cases.push_back({32 << f, {}});
        for (int e : {0, N[f]})
            for (int along : faceOrder[f])
                face(cases.back().lines, f, e, along);
    }
    std::vector<std::string> paths;
    for (const Case &c : cases) {
        EXPECT_EQ(kx_SetObjectVis(slab, c.flags), 0);
        paths.push_back(write({slab}, 3, 0, 1));
    }
    const std::vector<ReadBack> all = read(paths);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("flags " + std::to_string(cases[i].flags));
        const std::vector<Entity> &got = all[i].entities;
        ASSERT_EQ(got.size(), cases[i].lines.size());
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].pts.size(), cases[i].lines[k].size()) << "line " << k;
            for (size_t c = 0; c < got[k].pts.size(); ++c)
                EXPECT_NEAR(got[k].pts[c], cases[i].lines[k][c], 1e-9) << "line " << k;
        }
    }
}

} // namespace
