// STL files: admesh reads what the writer writes (binary and ASCII) with
// no errors and the same facets, volume and area; the checker gives a
// cube's volume exactly; bad files end with their error codes and are never
// written over; the repair equals an independent edge-by-edge pairing.
#include <gtest/gtest.h>

#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../../../KXKernel/src/core/work_counts.h"
#include "mesh/mesh_support.h"
#include "support/refnum.h"

using kxtest::boxMesh;
using kxtest::MeshLists;
using kxtest::TestMesh;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/kxstlXXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const char *name) const { return path + "/" + name; }
};

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

double field(const std::string &text, const std::string &label, int which = 0) {
    const std::regex re(label + R"(\s*:\s*([-+0-9.eE]+)(?:\s+([-+0-9.eE]+))?)");
    std::smatch m;
    if (!std::regex_search(text, m, re)) return NAN;
    return std::stod(m[1 + which].str());
}

// Area of the facets admesh read, from the OFF file it writes of them.
double offArea(const std::string &path) {
    std::ifstream f(path);
    std::string tag;
    int nv = 0, nf = 0, ne = 0;
    f >> tag >> nv >> nf >> ne;
    std::vector<double> v(3 * nv);
    for (double &x : v)
        f >> x;
    double area = 0;
    for (int i = 0; i < nf; ++i) {
        int k, a, b, c;
        f >> k >> a >> b >> c;
        const double *p = &v[3 * a], *q = &v[3 * b], *r = &v[3 * c];
        const double e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]},
                     e2[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const double cx = e1[1] * e2[2] - e1[2] * e2[1], cy = e1[2] * e2[0] - e1[0] * e2[2],
                     cz = e1[0] * e2[1] - e1[1] * e2[0];
        area += std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
    }
    return f ? area : NAN;
}

void writeMesh(const TestMesh &t, const std::string &path, int ascii, int *count) {
    FILE *f = fopen(path.c_str(), ascii ? "w" : "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(kx_WriteTriMeshSTL(&t.m, f, ascii, 1e-12, count), 0);
    fclose(f);
}

// A binary file of the given facets (nine floats each) with their normals.
std::string binaryFile(const std::vector<float> &v, uint32_t count) {
    std::string s(80, ' ');
    s.append(reinterpret_cast<const char *>(&count), 4);
    for (size_t k = 0; k < v.size() / 9; ++k) {
        const float *p = &v[9 * k];
        const float a[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]},
                    b[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float &x : n)
            x = len > 0 ? x / len : 0;
        s.append(reinterpret_cast<const char *>(n), 12);
        s.append(reinterpret_cast<const char *>(&v[9 * k]), 36);
        s.append(2, '\0');
    }
    return s;
}

std::vector<float> facetsOf(const MeshLists &l) {
    std::vector<float> v;
    for (const auto &f : l.facets)
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 3; ++x)
                v.push_back((float)l.nodes[f[c] - 1][x]);
    return v;
}

} // namespace

TEST(STLWriter, AdmeshReadsBinaryAndAsciiWithNoErrorsAndTheSameSolid) {
    MeshLists l = boxMesh(2, 3, 5, 4);
    for (size_t f = 1; f < l.facets.size(); f += 4) // stored against the outside
        std::swap(l.facets[f][0], l.facets[f][1]);
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    TempDir dir;
    for (int ascii : {0, 1}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        const std::string path = dir.file(ascii ? "box_a.stl" : "box_b.stl");
        int count = 0;
        writeMesh(t, path, ascii, &count);
        EXPECT_EQ(count, t.m.ntris);
        const std::string out = refnum::commandOutput("admesh --write-off='" + dir.file("read.off") + "' '" + path + "' 2>&1");
        ASSERT_NE(out.find("Results produced by ADMesh"), std::string::npos) << "admesh did not run:\n"
                                                                             << out;
        EXPECT_NE(out.find(ascii ? "ASCII STL file" : "Binary STL file"), std::string::npos);
        EXPECT_EQ(field(out, "Number of facets"), t.m.ntris);
        EXPECT_EQ(field(out, "Number of facets", 1), t.m.ntris);
        EXPECT_NEAR(field(out, "Volume"), 30.0, 1e-5);
        for (const char *zero :
             {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets removed",
              "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"})
            EXPECT_EQ(field(out, zero), 0) << zero;
        EXPECT_EQ(field(out, "Number of parts"), 1);
        EXPECT_NEAR(offArea(dir.file("read.off")), 62.0, 1e-5);
    }
}

TEST(STLWriter, HeaderIsTheTextPaddedWithBlanksAndAsciiLinesAreFixedForm) {
    TestMesh t({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, {}});
    ASSERT_EQ(t.fill(), 0);
    TempDir dir;
    int count = 0;
    writeMesh(t, dir.file("b.stl"), 0, &count);
    const std::string b = slurp(dir.file("b.stl"));
    ASSERT_EQ(b.size(), 84u + 50u);
    // No "solid " in a binary header: readers would take the file for ASCII.
    std::string header = "StereoLithographic Output File written by KXKernel, Norvane Inc.";
    header.resize(80, ' ');
    EXPECT_EQ(b.substr(0, 80), header);
    writeMesh(t, dir.file("a.stl"), 1, &count);
    EXPECT_EQ(slurp(dir.file("a.stl")),
              "solid StereoLithographic Output File written by KXKernel, Norvane Inc.\n"
              "facet normal 0.000000 0.000000 1.000000\nouter loop\nvertex 0.000000 0.000000 0.000000\n"
              "vertex 1.000000 0.000000 0.000000\nvertex 0.000000 1.000000 0.000000\nendloop\nendfacet\n"
              "endsolid\n");
}

TEST(STLCheck, CubeVolumeAndAreaAreExactAndTheLeakZero) {
    TestMesh t(boxMesh(2, 2, 2, 1));
    ASSERT_EQ(t.fill(), 0);
    TempDir dir;
    int count = 0;
    writeMesh(t, dir.file("cube.stl"), 0, &count);
    double vol[3] = {0, 0, 0}, area = 0, leak = -1;
    ASSERT_EQ(kx_CheckSTLFile(dir.file("cube.stl").c_str(), vol, &area, &leak), 0);
    EXPECT_EQ(vol[0], 8.0);
    EXPECT_EQ(vol[1], 8.0);
    EXPECT_EQ(vol[2], 8.0);
    EXPECT_EQ(area, 24.0);
    EXPECT_EQ(leak, 0.0);
    FILE *f = fopen(dir.file("cube.stl").c_str(), "rb");
    EXPECT_EQ(kx_CheckSTL(f, vol, &area), 0.0);
    fclose(f);
    // An open box (one face missing) leaks.
    MeshLists open = boxMesh(2, 2, 2, 1);
    open.facets.resize(open.facets.size() - 2);
    spit(dir.file("open.stl"), binaryFile(facetsOf(open), 10));
    ASSERT_EQ(kx_CheckSTLFile(dir.file("open.stl").c_str(), vol, &area, &leak), 0);
    EXPECT_GT(leak, 0.01);
    // Without its top face a box of side a has the volume figures a^3, a^3
    // and 0 (the bottom's centroids lie at z = 0) and the area 5 a^2; the
    // leak a^3 / (5 a^2)^1.5 = 1 / 5^1.5 does not depend on the size, small
    // or large.
    for (double a : {2.0, 0.2}) {
        MeshLists topless = boxMesh(a, a, a, 1);
        topless.facets.resize(topless.facets.size() - 2);
        spit(dir.file("topless.stl"), binaryFile(facetsOf(topless), 10));
        ASSERT_EQ(kx_CheckSTLFile(dir.file("topless.stl").c_str(), vol, &area, &leak), 0);
        EXPECT_NEAR(vol[0], a * a * a, 1e-6 * a * a * a) << a;
        EXPECT_NEAR(vol[1], a * a * a, 1e-6 * a * a * a) << a;
        EXPECT_NEAR(vol[2], 0.0, 1e-6 * a * a * a) << a;
        EXPECT_NEAR(area, 5 * a * a, 1e-6 * a * a) << a;
        EXPECT_NEAR(leak, 1 / std::pow(5.0, 1.5), 1e-6) << a;
    }
}

TEST(STLFiles, BadFilesEndWithTheirCodesAndAreLeftAsTheyWere) {
    TempDir dir;
    const std::vector<float> one{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> nanv = one, infv = one;
    nanv[4] = NAN;
    infv[8] = INFINITY;
    struct Case {
        const char *name;
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"empty", "", KX_ERR_INVALID_INPUT},
        {"short header", std::string(50, 's'), KX_ERR_INVALID_INPUT},
        {"one byte over", binaryFile(one, 1) + "x", KX_ERR_INVALID_INPUT},
        {"count above records", binaryFile(one, 2), KX_ERR_INVALID_INPUT},
        {"count below records", binaryFile(one, 0), KX_ERR_INVALID_INPUT},
        {"huge count", binaryFile(one, 0xffffffffu), KX_ERR_INVALID_INPUT},
        {"ascii text", "solid x\nfacet normal 0 0 1\nendsolid\n", KX_ERR_INVALID_INPUT},
        {"NaN vertex", binaryFile(nanv, 1), KX_ERR_BAD_REAL_NUMBER},
        {"infinite vertex", binaryFile(infv, 1), KX_ERR_BAD_REAL_NUMBER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file("in.stl"), out = dir.file("out.stl");
        spit(in, c.bytes);
        unlink(out.c_str());
        double vol[3], area, leak;
        EXPECT_EQ(kx_CheckSTLFile(in.c_str(), vol, &area, &leak), c.code);
        FILE *f = fopen(in.c_str(), "rb");
        EXPECT_EQ(kx_CheckSTL(f, vol, &area), -1.0);
        fclose(f);
        int total = -1, repaired = -1;
        EXPECT_EQ(kx_RepairSTLFile(in.c_str(), out.c_str(), &total, &repaired), c.code);
        EXPECT_EQ(access(out.c_str(), F_OK), -1) << "an output was written";
        EXPECT_EQ(slurp(in), c.bytes);
    }
    // Things that are not regular files, read without blocking.
    mkfifo(dir.file("fifo").c_str(), 0600);
    for (const std::string &p : {dir.path, dir.file("missing.stl"), dir.file("fifo")}) {
        double vol[3], area, leak;
        EXPECT_EQ(kx_CheckSTLFile(p.c_str(), vol, &area, &leak), KX_ERR_OPEN_FILE) << p;
        EXPECT_EQ(kx_RepairSTLFile(p.c_str(), dir.file("o.stl").c_str(), nullptr, nullptr), KX_ERR_OPEN_FILE)
            << p;
    }
    // An empty mesh checks with zero volumes and no leak.
    spit(dir.file("none.stl"), binaryFile({}, 0));
    double vol[3] = {1, 1, 1}, area = 1, leak = 1;
    EXPECT_EQ(kx_CheckSTLFile(dir.file("none.stl").c_str(), vol, &area, &leak), 0);
    EXPECT_EQ(leak, 0.0);
    EXPECT_EQ(area, 0.0);
    // The repair never writes over its input.
    const std::string cube = binaryFile(facetsOf(boxMesh(1, 1, 1, 1)), 12);
    spit(dir.file("cube.stl"), cube);
    EXPECT_EQ(kx_RepairSTLFile(dir.file("cube.stl").c_str(), dir.file("cube.stl").c_str(), nullptr, nullptr),
              KX_ERR_OPEN_FILE);
    EXPECT_EQ(slurp(dir.file("cube.stl")), cube);
}

namespace {

// The repair as a comparison of every edge with every later edge.
std::vector<float> pairwiseRepair(std::vector<float> V) {
    const size_t n = V.size() / 9;
    auto vert = [&](size_t f, int c) { return &V[9 * f + 3 * (c % 3)]; };
    std::vector<long> match(3 * n, -1);
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            if (match[3 * i + j] >= 0) continue;
            double best = INFINITY;
            long id = -1;
            for (size_t k = i + 1; k < n; ++k)
                for (int e = 0; e < 3; ++e) {
                    if (match[3 * k + e] >= 0) continue;
                    double s = 0;
                    for (int x = 0; x < 3; ++x) {
                        const double d1 = (double)vert(i, j + 1)[x] - vert(k, e)[x];
                        const double d2 = (double)vert(i, j)[x] - vert(k, e + 1)[x];
                        s += d1 * d1 + d2 * d2;
                    }
                    if (s / 2 < best) best = s / 2, id = (long)(3 * k + e);
                }
            if (id < 0) continue;
            match[3 * i + j] = id;
            match[id] = (long)(3 * i + j);
        }
    std::vector<char> done(3 * n, 0);
    for (size_t c0 = 0; c0 < 3 * n; ++c0) {
        if (done[c0]) continue;
        std::vector<size_t> fan{c0};
        std::set<size_t> met{c0};
        size_t cur = c0;
        bool closed = false;
        for (long m; (m = match[3 * (cur / 3) + (cur % 3 + 2) % 3]) >= 0;) {
            if ((size_t)m == c0) {
                closed = true;
                break;
            }
            if (met.count(m) || done[m]) break;
            met.insert(m), fan.push_back(m), cur = m;
        }
        cur = c0;
        for (long m; !closed && (m = match[cur]) >= 0;) {
            const size_t next = (size_t)(m / 3) * 3 + (m % 3 + 1) % 3;
            if (met.count(next) || done[next]) break;
            met.insert(next), fan.push_back(next), cur = next;
        }
        // The mean of the fan, stored in single precision.
        double sum[3] = {0, 0, 0};
        for (size_t c : fan)
            for (int x = 0; x < 3; ++x)
                sum[x] += V[3 * c + x];
        for (size_t c : fan) {
            for (int x = 0; x < 3; ++x)
                V[3 * c + x] = (float)(sum[x] / (double)fan.size());
            done[c] = 1;
        }
    }
    return V;
}

std::vector<float> verticesOf(const std::string &bytes) {
    std::vector<float> v;
    for (size_t k = 0; 84 + 50 * k + 50 <= bytes.size(); ++k)
        for (int i = 0; i < 9; ++i) {
            float f;
            std::memcpy(&f, bytes.data() + 84 + 50 * k + 12 + 4 * i, 4);
            v.push_back(f);
        }
    return v;
}

} // namespace

TEST(STLRepair, EqualsThePairwiseRuleAndClosesAJitteredMesh) {
    TempDir dir;
    struct Case {
        const char *name;
        MeshLists mesh;
        float jitter;
    };
    MeshLists open = boxMesh(3, 2, 1, 3);
    open.facets.resize(open.facets.size() - 7); // a hole with a ragged edge
    const Case cases[] = {{"closed box", boxMesh(3, 2, 1, 5), 2e-3f}, {"open box", open, 2e-3f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v = facetsOf(c.mesh);
        unsigned seed = 12345;
        for (float &x : v) {
            seed = seed * 1103515245u + 12345u;
            x += c.jitter * ((float)((seed >> 8) & 0xffff) / 65535.0f - 0.5f);
        }
        const uint32_t n = (uint32_t)(v.size() / 9);
        spit(dir.file("in.stl"), binaryFile(v, n));
        int total = 0, repaired = 0;
        ASSERT_EQ(
            kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), &total, &repaired), 0);
        EXPECT_EQ(total, (int)(3 * n));
        EXPECT_GT(repaired, 0);
        const std::string out = slurp(dir.file("out.stl"));
        ASSERT_EQ(out.size(), 84u + 50u * n);
        EXPECT_EQ(out.substr(0, 80), std::string(80, ' '));
        EXPECT_EQ(verticesOf(out), pairwiseRepair(v));
        // Every node of a closed mesh ends at one position.
        if (std::string(c.name) != "closed box") continue;
        std::set<std::array<float, 3>> distinct;
        const std::vector<float> r = verticesOf(out);
        for (size_t i = 0; i < r.size(); i += 3)
            distinct.insert({r[i], r[i + 1], r[i + 2]});
        EXPECT_EQ(distinct.size(), c.mesh.nodes.size());
    }
    // The repaired closed box checks without a leak.
    std::vector<float> v = facetsOf(boxMesh(1, 1, 1, 2));
    v[0] += 1e-4f;
    spit(dir.file("in.stl"), binaryFile(v, (uint32_t)(v.size() / 9)));
    ASSERT_EQ(kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), nullptr, nullptr), 0);
    double vol[3], area, leak = 1;
    ASSERT_EQ(kx_CheckSTLFile(dir.file("out.stl").c_str(), vol, &area, &leak), 0);
    EXPECT_LT(leak, 1e-6);
    EXPECT_NEAR(vol[0], 1.0, 1e-5);
}

namespace {

// Facets whose corners all lie on the nodes of a side^3 grid, picked by a
// fixed sequence (side 1: every corner on one point).
std::vector<float> gridFacets(size_t n, unsigned side) {
    std::vector<float> v;
    unsigned seed = 99;
    for (size_t i = 0; i < 9 * n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v.push_back(float((seed >> 8) % side) * 0.25f);
    }
    return v;
}

} // namespace

// Many coincident corners make many equal costs: the pairing still picks
// what a comparison with every later edge picks, and its work per edge
// stays bounded as the number of facets grows.
TEST(STLRepair, CoincidentCornersPairAsThePairwiseRuleInNearLinearWork) {
    TempDir dir;
    auto repair = [&](const std::vector<float> &v, std::vector<float> *out) {
        spit(dir.file("in.stl"), binaryFile(v, (uint32_t)(v.size() / 9)));
        kxw_ResetWorkCounts();
        EXPECT_EQ(kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), nullptr, nullptr),
                  0);
        if (out) *out = verticesOf(slurp(dir.file("out.stl")));
        return kxw_GetWorkCount(KXW_STL_REPAIR_STEPS);
    };
    for (unsigned side : {1u, 2u, 4u}) {
        SCOPED_TRACE(side);
        const std::vector<float> v = gridFacets(300, side);
        std::vector<float> out;
        repair(v, &out);
        EXPECT_EQ(out, pairwiseRepair(v));
    }
    // Four times the facets, about four times the work (a quadratic
    // search does sixteen times); a few dozen steps an edge at most.
    for (unsigned side : {1u, 21u}) {
        SCOPED_TRACE(side);
        const uint64_t small = repair(gridFacets(3000, side), nullptr);
        const uint64_t large = repair(gridFacets(12000, side), nullptr);
        EXPECT_LT(large, 6 * small);
        EXPECT_LT(large, uint64_t(3 * 12000) * 200);
    }
}

// Facets whose cells the file chose so that, under the standard hash (the
// integer itself), every cell falls into one bucket of the pairing's table:
// 10^5 small triangles, each in a cell of its own. Each lookup passes over a
// few entries of its bucket, not the whole table.
TEST(STLRepair, CellsChosenToShareABucketCostAFewProbesEach) {
    TempDir dir;
    const uint64_t n = 100000, facets = n + 1;
    // The bucket count the table has for this many facets.
    std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> identity;
    identity.reserve(size_t(3 * facets / 2 + 1));
    const uint64_t p = identity.bucket_count();
    ASSERT_LT(p, uint64_t(1) << 21);
    const uint64_t c = 12345 % p, shift = (uint64_t(1) << 21) % p;
    std::vector<float> v;
    auto corner = [&](double x, double y, double z) {
        v.push_back(float(x));
        v.push_back(float(y));
        v.push_back(float(z));
    };
    // One facet sets the cell size to 1 (2^20 cells along x).
    corner(0, 0, 0);
    corner(1 << 20, 0, 0);
    corner(1 << 20, 0.5, 0);
    for (uint64_t y = 0; y < n; ++y) {
        const uint64_t z = (c + p - (y % p) * shift % p) % p; // y 2^21 + z = c (mod p)
        ASSERT_EQ(identity.bucket((y << 21) | z), identity.bucket(c));
        corner(0.25, double(y) + 0.25, double(z) + 0.25);
        corner(0.5, double(y) + 0.25, double(z) + 0.5);
        corner(0.25, double(y) + 0.5, double(z) + 0.25);
    }
    spit(dir.file("in.stl"), binaryFile(v, uint32_t(facets)));
    kxw_ResetWorkCounts();
    EXPECT_EQ(kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), nullptr, nullptr), 0);
    // Eight cells are looked up around each edge.
    const uint64_t lookups = 8 * 3 * facets;
    EXPECT_LT(kxw_GetWorkCount(KXW_HASH_PROBES), 4 * lookups);
}

// The usual repair, a closed mesh whose corners moved a little, finds each
// partner among the few edges of the cells around it: a few steps an edge,
// as many per edge at sixteen times the facets, and the pairwise rule's result.
TEST(STLRepair, AJitteredMeshPairsInAFewStepsAnEdge) {
    TempDir dir;
    auto repair = [&](int side, std::vector<float> *out, std::vector<float> *in) {
        std::vector<float> v = facetsOf(boxMesh(1, 1, 1, side));
        unsigned seed = 99;
        for (float &x : v) {
            seed = seed * 1103515245u + 12345u;
            x += 1e-4f / float(side) * ((float)((seed >> 8) & 0xffff) / 65535.0f - 0.5f);
        }
        spit(dir.file("in.stl"), binaryFile(v, (uint32_t)(v.size() / 9)));
        kxw_ResetWorkCounts();
        EXPECT_EQ(kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), nullptr, nullptr),
                  0);
        const double perEdge = double(kxw_GetWorkCount(KXW_STL_REPAIR_STEPS)) / double(v.size() / 3);
        if (out) *out = verticesOf(slurp(dir.file("out.stl")));
        if (in) *in = v;
        return perEdge;
    };
    std::vector<float> in, out;
    const double small = repair(12, &out, &in);
    EXPECT_EQ(out, pairwiseRepair(in));
    const double large = repair(48, nullptr, nullptr);
    // Per edge about the same at 13,824 facets as at 864 (a search of a
    // tree grows with its depth), and a few cells' worth.
    EXPECT_GT(small, 0.0);
    EXPECT_LT(large, 1.15 * small);
    EXPECT_LT(large, 20.0);
}

// A closed mesh whose shared corners already coincide exactly needs no
// repair: every fan averages to its own corner, nothing moves and nothing is
// counted repaired, whatever the coordinates (here off the origin and not
// multiples of a power of two, in metres and millimetres).
TEST(STLRepair, AnExactlyClosedMeshIsLeftAsItWas) {
    TempDir dir;
    for (float scale : {1.37f, 1370.0f}) {
        SCOPED_TRACE(scale);
        std::vector<float> v = facetsOf(boxMesh(3, 2, 1, 5));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = v[i] * scale + (i % 3 == 0 ? 60.3f : i % 3 == 1 ? 5.7f : 3.1f) * scale;
        const uint32_t n = (uint32_t)(v.size() / 9);
        spit(dir.file("in.stl"), binaryFile(v, n));
        int total = 0, repaired = -1;
        ASSERT_EQ(kx_RepairSTLFile(dir.file("in.stl").c_str(), dir.file("out.stl").c_str(), &total, &repaired), 0);
        EXPECT_EQ(total, (int)(3 * n));
        EXPECT_EQ(repaired, 0);
        EXPECT_EQ(verticesOf(slurp(dir.file("out.stl"))), v);
    }
}
