// Microsoft Binary Format reals against reference byte patterns, and the
// conversions of 2-D drawings that fit arcs: polyline-arc text and DXF
// lines and arcs.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/dxf_support.h"
#include "support/kernel_fixture.h"

// The memory checker's run time, when the program is linked with it (the
// test files themselves are compiled without it).
extern "C" void __asan_init() __attribute__((weak));

namespace {

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
// The MBF bytes 0..3 as one number, byte 3 the highest.
uint32_t packed(const MBF &m) {
    return uint32_t(m.bytes[0]) | uint32_t(m.bytes[1]) << 8 | uint32_t(m.bytes[2]) << 16 |
           uint32_t(m.bytes[3]) << 24;
}
MBF mbfOf(uint32_t v) {
    MBF m;
    for (int i = 0; i < 4; ++i)
        m.bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    return m;
}

TEST(MbfReals, ReferencePatternsBothWays) {
    struct Case {
        const char *what;
        uint32_t ieee, mbf;
    } cases[] = {
        {"1.0", 0x3F800000u, 0x81000000u},
        {"-2.5", 0xC0200000u, 0x82A00000u},
        {"0.1", 0x3DCCCCCDu, 0x7D4CCCCDu},
        {"largest below 2^127", 0x7EFFFFFFu, 0xFF7FFFFFu},
        {"smallest normal", 0x00800000u, 0x03000000u},
        {"-smallest normal", 0x80800000u, 0x03800000u},
        {"zero", 0x00000000u, 0x00000000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float f = floatOf(c.ieee);
        MBF m;
        EXPECT_EQ(fieeetomsb(&f, &m), 0);
        EXPECT_EQ(packed(m), c.mbf);
        const MBF src = mbfOf(c.mbf);
        float back = -1;
        EXPECT_EQ(fmsbtoieee(&src, &back), 0);
        EXPECT_EQ(bitsOf(back), c.ieee);
    }
}

TEST(MbfReals, RefusedAndFlushedValues) {
    struct Case {
        const char *what;
        float value;
        int result;
        uint32_t mbf;
    } cases[] = {
        {"2^127", std::ldexp(1.0f, 127), 1, 0xFF7FFFFFu},
        {"largest float", FLT_MAX, 1, 0xFF7FFFFFu},
        {"+infinity", std::numeric_limits<float>::infinity(), 1, 0xFF7FFFFFu},
        {"-infinity", -std::numeric_limits<float>::infinity(), 1, 0xFFFFFFFFu},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 1, 0xFF7FFFFFu},
        {"smallest denormal", floatOf(1u), 0, 0u},
        {"-0.0", -0.0f, 0, 0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MBF m;
        EXPECT_EQ(fieeetomsb(&c.value, &m), c.result);
        EXPECT_EQ(packed(m) & (std::isnan(c.value) ? 0xFF7FFFFFu : 0xFFFFFFFFu), c.mbf);
    }
    // MBF exponents 0, 1 and 2 read as +0.0 whatever the other bytes hold.
    for (uint32_t e : {0u, 1u, 2u}) {
        const MBF m = mbfOf(e << 24 | 0x00C01234u);
        float f = 1;
        EXPECT_EQ(fmsbtoieee(&m, &f), 0);
        EXPECT_EQ(bitsOf(f), 0u) << e;
    }
    // The source is never changed.
    const float one = 1.0f;
    MBF out;
    fieeetomsb(&one, &out);
    EXPECT_EQ(one, 1.0f);
}

TEST(MbfReals, EveryNormalSingleRoundTripsExactly) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<uint32_t> any;
    for (int i = 0; i < 20000; ++i) {
        uint32_t b = any(gen);
        const uint32_t e = (b >> 23) & 0xFF;
        if (e == 0 || e >= 254) continue;
        const float f = floatOf(b);
        MBF m;
        ASSERT_EQ(fieeetomsb(&f, &m), 0);
        EXPECT_EQ(m.bytes[3], e + 2);
        float back;
        fmsbtoieee(&m, &back);
        ASSERT_EQ(bitsOf(back), b);
    }
}

// A 2-D drawing: 45-byte title, 36 filler bytes, records of a command byte
// and two MBF reals (encoded here on their own, not by the kernel), the end
// mark.
std::string mbfBytes(float v) {
    if (v == 0) return std::string(4, '\0');
    const uint32_t b = bitsOf(v);
    std::string s(4, '\0');
    s[0] = char(b & 0xff);
    s[1] = char((b >> 8) & 0xff);
    s[2] = char(((b >> 16) & 0x7f) | ((b >> 31) << 7));
    s[3] = char(((b >> 23) & 0xff) + 2);
    return s;
}

using Record = std::tuple<char, float, float>;

std::string drawing(const std::vector<Record> &recs) {
    std::string s(45, ' ');
    s += std::string(36, '\n'); // line ends in the filler shift nothing
    for (const auto &[c, x, y] : recs)
        s += std::string(1, c) + mbfBytes(x) + mbfBytes(y);
    return s + char(26);
}

// Points of a circle of radius r about (cx, cy) from angle a0 to a1 (n steps),
// the move first; the ends exact where given.
std::vector<Record> arcRecords(double cx, double cy, double r, double a0, double a1, int n) {
    std::vector<Record> out;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        out.emplace_back(i == 0 ? 'A' : 'a', float(cx + r * std::cos(a)), float(cy + r * std::sin(a)));
    }
    return out;
}

// The polyline-arc text of a drawing.
std::string paText(const kxtest::ScratchDir &d, const std::vector<Record> &recs, int decimals, double tol,
                   int *result = nullptr) {
    const std::string in = d.write("in.2dd", drawing(recs));
    FILE *fi = std::fopen(in.c_str(), "rb");
    FILE *fo = std::fopen(d.file("out.pa").c_str(), "w");
    EXPECT_TRUE(fi && fo);
    if (!fi || !fo) return "";
    const int r = kx_TwoDD22PA(fi, fo, decimals, tol);
    if (result) *result = r;
    std::fclose(fi);
    return kxtest::readAll(d.file("out.pa"));
}

// The drawing containers: a wire starts empty with an array of reals; a
// wire and a whole drawing give back everything they hold, the values of
// each wire included (measured on blocks too large for the heap, which
// the allocator maps and unmaps at once).
TEST(DrawingContainers, WiresAndDrawingsGiveBackWhatTheyHold) {
    Wire w;
    std::memset(&w, 0x5a, sizeof w);
    ASSERT_EQ(kx_InitializeWire(&w), &w.values);
    EXPECT_EQ(w.a, 0);
    EXPECT_EQ(w.b, 0);
    EXPECT_EQ(w.block, nullptr);
    EXPECT_EQ(w.values.kind, kx_ARRAY_REAL);
    EXPECT_EQ(w.values.nDim, 0);
    ASSERT_EQ(kx_Redim(&w.values, 1, 0, 9), 0);
    w.block = std::malloc(64);
    EXPECT_EQ(kx_DeallocateWire(&w), 0);
    EXPECT_EQ(w.values.nDim, 0);
    EXPECT_EQ(w.block, nullptr);

    const int n = 5 * 1000 * 1000; // 40 MB, above the largest heap block
    const size_t mapped = mallinfo2().hblkhd;
    auto *d = static_cast<Drawing *>(std::calloc(1, sizeof(Drawing)));
    d->nWires = 2;
    d->wires = static_cast<Wire *>(std::calloc(2, sizeof(Wire)));
    for (uint32_t i = 0; i < 2; ++i) {
        kx_InitializeWire(&d->wires[i]);
        ASSERT_EQ(kx_Redim(&d->wires[i].values, 1, 1, n), 0);
        d->wires[i].block = std::malloc(16);
    }
    d->block = std::malloc(16);
    // The C library's count of mapped blocks shows the values given back;
    // under a memory checker, which keeps its own heap, the checker's leak
    // report shows it instead.
    const bool counted = mallinfo2().hblkhd > mapped;
    if (!__asan_init) EXPECT_TRUE(counted);
    kx_DeallocateDrawing(d);
    if (counted) EXPECT_EQ(mallinfo2().hblkhd, mapped);
    kx_DeallocateDrawing(nullptr);
    EXPECT_EQ(kx_Make2DOrthoDrawing(nullptr), 0);
}

TEST(DrawingArcs, PolylineArcText) {
    kxtest::ScratchDir d;
    // A quarter circle of radius 2, anticlockwise: one arc of sweep pi/2.
    auto quarter = arcRecords(0, 0, 2, 0, M_PI / 2, 8);
    std::get<1>(quarter.back()) = 0;
    std::get<2>(quarter.back()) = 2;
    EXPECT_EQ(paText(d, quarter, 3, 1e-4), "1 7 0\n  2.000   0.000  0.00000\n  0.000   2.000  1.57080\n");
    // Clockwise: a negative sweep; colour and layer records set the head.
    std::vector<Record> cw = {{1, 5, 0}, {2, 3, 0}};
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it)
        cw.emplace_back(it == quarter.rbegin() ? 'A' : 'a', std::get<1>(*it), std::get<2>(*it));
    EXPECT_EQ(paText(d, cw, 2, 1e-4), "1 5 3\n   0.00    2.00  0.00000\n   2.00    0.00 -1.57080\n");
    // Collinear points with a repeated one: one straight span.
    EXPECT_EQ(paText(d, {{'A', 0, 0}, {'a', 1, 0}, {'a', 1, 0}, {'a', 3, 0}}, 1, 0.1),
              "1 7 0\n    0.0     0.0  0.00000\n    3.0     0.0  0.00000\n");
    // A closed circle of 8 steps: two arcs, cut at the middle row.
    const std::string closed = paText(d, arcRecords(0, 0, 1, 0, 2 * M_PI, 8), 3, 1e-3);
    std::istringstream in(closed);
    int m = 0, colour = 0, layer = 0;
    in >> m >> colour >> layer;
    ASSERT_EQ(m, 2) << closed;
    double x, y, a;
    in >> x >> y >> a >> x >> y >> a;
    EXPECT_NEAR(x, -1, 1e-3);
    EXPECT_NEAR(a, M_PI, 1e-4);
    // Two polylines: two heads, each with the colour in force after its own
    // points. The colour pass runs over the whole drawing first, so the
    // first polyline, which no colour record precedes, carries the
    // drawing's last colour (3 here, 9 below), not 7.
    const std::string two =
        paText(d, {{'A', 0, 0}, {'a', 1, 0}, {1, 3, 0}, {'B', 5, 5}, {'b', 6, 5}}, 0, 1e-3);
    EXPECT_EQ(two, "1 3 0\n      0       0  0.00000\n      1       0  0.00000\n"
                   "1 3 0\n      5       5  0.00000\n      6       5  0.00000\n");
    EXPECT_EQ(paText(d, {{'A', 0, 0}, {'a', 1, 0}, {1, 5, 0}, {'B', 5, 5}, {'b', 6, 5}, {1, 9, 0}}, 0, 1e-3),
              "1 9 0\n      0       0  0.00000\n      1       0  0.00000\n"
              "1 5 0\n      5       5  0.00000\n      6       5  0.00000\n");
    // A stray byte that is no command (here a blank, with zero bytes after
    // it) is skipped byte by byte: it starts no polyline.
    EXPECT_EQ(paText(d, {{'A', 0, 0}, {'a', 1, 0}, {' ', 0, 0}, {'a', 2, 1}}, 0, 1e-3),
              paText(d, {{'A', 0, 0}, {'a', 1, 0}, {'a', 2, 1}}, 0, 1e-3));
    // Without a drawing stream the output is closed and 1 returned.
    FILE *fo = std::fopen(d.file("none.pa").c_str(), "w");
    ASSERT_NE(fo, nullptr);
    EXPECT_EQ(kx_TwoDD22PA(nullptr, fo, 3, 1e-3), 1);
}

// Groups of a DXF text as (code, value) pairs.
std::vector<std::pair<int, std::string>> groups(const std::string &t) {
    std::vector<std::pair<int, std::string>> g;
    std::istringstream in(t);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        g.emplace_back(std::stoi(code), value);
    return g;
}

class DrawingDxf : public kxtest::KernelTest {
protected:
    std::vector<std::pair<int, std::string>> convert(const std::vector<Record> &recs, double tol) {
        const std::string in = dir.write("in.2dd", drawing(recs));
        FILE *fi = std::fopen(in.c_str(), "rb");
        FILE *fo = std::fopen(dir.file("out.dxf").c_str(), "w");
        EXPECT_TRUE(fi && fo);
        if (!fi || !fo) return {};
        kx_DXFInit();
        EXPECT_EQ(kx_WritePolyArcDXF(fi, fo, model, tol), 0);
        std::fclose(fi);
        std::fclose(fo);
        return groups(kxtest::readAll(dir.file("out.dxf")));
    }
    kxtest::ScratchDir dir;
};

TEST_F(DrawingDxf, ArcsAndLinesOfEachPolyline) {
    kx_SetLayerName(model, 3, "deck");
    // A layer record naming a named layer, a clockwise quarter circle about
    // (1, 1), then a straight leg.
    std::vector<Record> recs = {{2, 3, 0}};
    auto q = arcRecords(1, 1, 2, M_PI / 2, 0, 8);
    recs.insert(recs.end(), q.begin(), q.end());
    recs.emplace_back('a', 3.0f, -4.0f);
    recs.emplace_back(2, 4.0f, 0.0f);
    recs.emplace_back('A', 0.0f, 0.0f);
    recs.emplace_back('a', 1.0f, 0.0f);
    const auto g = convert(recs, 1e-4);
    struct Ent {
        std::string type, layer;
        std::map<int, double> v;
    };
    std::vector<Ent> ents;
    for (const auto &[code, value] : g) {
        if (code == 0)
            ents.push_back({value, "", {}});
        else if (ents.empty())
            continue;
        else if (code == 8)
            ents.back().layer = value;
        else if (code >= 10 && code <= 51)
            ents.back().v[code] = std::stod(value);
    }
    ASSERT_EQ(ents.size(), 3u);
    EXPECT_EQ(ents[0].type, "ARC");
    EXPECT_EQ(ents[0].layer, "deck");
    EXPECT_NEAR(ents[0].v[10], 1, 1e-4);
    EXPECT_NEAR(ents[0].v[20], 1, 1e-4);
    EXPECT_NEAR(ents[0].v[40], 2, 1e-4);
    // Clockwise from 90 to 0 degrees: written anticlockwise from 0 to 90.
    EXPECT_NEAR(ents[0].v[50], 0, 1e-3);
    EXPECT_NEAR(ents[0].v[51], 90, 1e-3);
    EXPECT_EQ(ents[1].type, "LINE");
    EXPECT_NEAR(ents[1].v[11], 3, 1e-6);
    EXPECT_NEAR(ents[1].v[21], -4, 1e-6);
    // An unnamed layer is named by its number.
    EXPECT_EQ(ents[2].type, "LINE");
    EXPECT_EQ(ents[2].layer, "4");
}

TEST_F(DrawingDxf, NothingForDrawsWithoutAMoveOrCoincidentPoints) {
    EXPECT_TRUE(convert({{'a', 0, 0}, {'a', 1, 1}}, 1e-3).empty());
    EXPECT_TRUE(convert({{'A', 2, 2}, {'a', 2, 2}}, 1e-3).empty());
    EXPECT_EQ(kx_WritePolyArcDXF(nullptr, nullptr, model, 1e-3), 1);
}

} // namespace
