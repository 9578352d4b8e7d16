// DXF writer primitives and the file frame of the object export: group
// layouts, colours, handles, units, the R12 and R2000 frames, layers and the
// 2-D drawing conversions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"

namespace {

// Collects what a writer puts on a stream.
class Capture {
public:
    Capture() : f_(open_memstream(&buf_, &size_)) {}
    ~Capture() {
        if (f_) std::fclose(f_);
        std::free(buf_);
    }
    FILE *f() { return f_; }
    std::string text() {
        std::fflush(f_);
        return std::string(buf_, size_);
    }

private:
    char *buf_ = nullptr;
    size_t size_ = 0;
    FILE *f_;
};

TEST(DxfWriter, GroupLayouts) {
    struct Case {
        std::string got, want;
    };
    auto cap = [](auto fn) {
        Capture c;
        fn(c.f());
        return c.text();
    };
    kx_DXFSetLayer("hull");
    const Case cases[] = {
        {cap([](FILE *f) { kx_DXFCodeInt(f, 70, 8); }), " 70\n     8\n"},
        {cap([](FILE *f) { kx_DXFCodeStr(f, 0, "EOF"); }), "  0\nEOF\n"},
        {cap([](FILE *f) { kx_DXFPoint(f, 1.5f, -2.0f, 1e-5f); }),
         "  0\nPOINT\n  8\nhull\n 10\n1.5\n 20\n-2\n 30\n1E-05\n"},
        {cap([](FILE *f) { kx_DXFEmptyHeader(f); }), "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n"},
        {cap([](FILE *f) { kx_DXFTail(f); }), "  0\nENDSEC\n  0\nEOF\n"},
        {cap([](FILE *f) { kx_DXFCodeStr(f, 1, "two\nlines"); }), "  1\ntwo\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(kx_DXFCodeInt(nullptr, 70, 8), 0);
    EXPECT_EQ(kx_DXFPoint(nullptr, 1, 2, 3), 0);
}

// Single-precision coordinates are written as C's "%G" writes the value
// widened to double (glibc's printf is the oracle): six significant digits,
// trailing zeros dropped, the exponent form below 1E-04 and from 1E+06.
TEST(DxfWriter, SingleRealsAsPercentG) {
    for (float v : {0.0f, 1.0f, -2.5f, 123.456f, 0.0123f, 0.00012345f, 1e-5f, 99999.95f, 999999.5f, 1234567.0f,
                    -3.1415927f, 6.02e23f}) {
        Capture c;
        kx_DXFPoint(c.f(), v, 0, 0);
        const std::string t = c.text();
        const size_t at = t.find(" 10\n");
        ASSERT_NE(at, std::string::npos) << t;
        char want[64];
        std::snprintf(want, sizeof want, "%G", double(v));
        EXPECT_EQ(t.substr(at + 4, t.find('\n', at + 4) - at - 4), want) << v;
    }
}

TEST(DxfWriter, ColoursAfterInit) {
    kx_DXFInit();
    {
        Capture c;
        kx_DXFPoly(c.f());
        EXPECT_NE(c.text().find(" 62\n     7\n"), std::string::npos);
    }
    EXPECT_EQ(kx_DXFSetColor(5), 214);
    EXPECT_EQ(kx_DXFSetColor(17), 174);
    EXPECT_EQ(kx_DXFSetColor(0), 0);
    EXPECT_EQ(kx_DXFSetColor(-3), -3);
    Capture c;
    kx_DXFVertex(c.f(), 1, 2, 3, 32);
    EXPECT_NE(c.text().find(" 62\n     0\n"), std::string::npos) << "-3 leaves the colour as it was";
    EXPECT_EQ(kx_DXFSetLayer("hull"), 5);
}

TEST(DxfWriter, TextHandlesCountOnAndNoAngleGroupForZero) {
    kx_DXFInit();
    Capture c;
    kx_DXFText(c.f(), 0, 0, 0, 2.5f, 0, "A");
    kx_DXFText(c.f(), 0, 0, 0, 2.5f, 90, "B");
    const std::string t = c.text();
    const size_t first = t.find("  5\n");
    ASSERT_NE(first, std::string::npos);
    const int handle = std::atoi(t.c_str() + first + 4);
    EXPECT_GE(handle, 1);
    EXPECT_NE(t.find("  5\n     " + std::to_string(handle + 1) + "\n"), std::string::npos) << t;
    EXPECT_EQ(t.find(" 50\n"), t.rfind(" 50\n"));
    EXPECT_NE(t.find(" 50\n90\n"), std::string::npos);
}

// The host's writer state as the library loads it, seen by a copy of this
// program started for the purpose (the other tests of this program change
// it for the rest of the process): an empty layer, no colour group before
// the first init, text handles from 1, and the 3-D switch, which a 2-D init
// turns off for good.
TEST(DxfWriterAtLoad, DISABLED_StateAsLoaded) {
    {
        Capture c;
        kx_DXFPoint(c.f(), 1.5f, -2.0f, 0.0f);
        EXPECT_EQ(c.text().rfind("  0\nPOINT\n  8\n\n", 0), 0u);
        Capture d;
        kx_DXFPoly(d.f());
        EXPECT_EQ(d.text().find(" 62\n"), std::string::npos) << "no colour group before the first init";
        EXPECT_NE(d.text().find(" 30\n"), std::string::npos);
    }
    kx_DXFInit();
    {
        Capture c;
        kx_DXFText(c.f(), 0, 0, 0, 2.5f, 0, "A");
        kx_DXFText(c.f(), 0, 0, 0, 2.5f, 0, "B");
        EXPECT_NE(c.text().find("  5\n     1\n"), std::string::npos);
        EXPECT_NE(c.text().find("  5\n     2\n"), std::string::npos);
    }
    kx_2DDXFInit();
    Capture c;
    kx_DXFPoly2D(c.f());
    kx_DXFVertex(c.f(), 1, 2, 3, 0);
    kx_DXFInit();
    kx_DXFVertex(c.f(), 1, 2, 3, 0);
    const std::string t = c.text();
    EXPECT_EQ(t.find(" 30\n"), std::string::npos);
    EXPECT_NE(t.find(" 20\n0\n 70\n     0\n"), std::string::npos);
}

TEST(DxfWriter, StateAsLoadedInAFreshProcess) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, 1);
        ::execl("/proc/self/exe", "kxkernel_tests", "--gtest_filter=DxfWriterAtLoad.*",
                "--gtest_also_run_disabled_tests", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run the DxfWriterAtLoad tests to see the failure";
}

class DxfExport : public kxtest::KernelTest {
protected:
    std::string write(const std::vector<const char *> &names, int version, int layerOption = 2,
                      int symmetry = 0, int polyline = 0) {
        SDAH list{0, nullptr};
        for (const char *n : names)
            kx_AppendToSDAH(&list, kx_GetObjectFromName(model, n));
        Capture c;
        EXPECT_EQ(kx_WriteDXFofList(c.f(), &list, 65535, layerOption, 0, symmetry, version, polyline), 0);
        kx_RedimSDAH(&list, 0);
        return c.text();
    }
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
};

TEST_F(DxfExport, CurveWriterTakesTheNextHandles) {
    make("AbsPoint a 1 1 / 0 0 0 ;");
    make("AbsPoint b 1 1 / 1 1 0 ;");
    make("Line l 1 1 1x1 / * a b ;");
    // On its own the curve writer follows the host's version: R2000.
    kx_SetDXFVersion(3);
    int h = 40;
    Capture c;
    kx_DXFWriteCurve(c.f(), kx_GetObjectFromName(model, "l"), "", 1, &h);
    const std::string t = c.text();
    // A straight curve in polyline form: POLYLINE 29, two VERTEX 2A and 2B,
    // SEQEND 2C.
    for (const char *hex : {"29", "2A", "2B", "2C"})
        EXPECT_NE(t.find("  5\n" + std::string(hex) + "\n"), std::string::npos) << hex;
    EXPECT_EQ(h, 44);
}

TEST_F(DxfExport, AListExportLeavesNothingBehind) {
    // A list export in R12 with the symmetry images of another model, which
    // is then destroyed.
    kx_SetDXFVersion(3);
    kx_SetEntityComments(1);
    kx_DXFInit();
    kx_DXFSetLayer("host");
    kx_MODEL other = kx_CreateModel("Vesmar", nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(other, "AbsPoint q 1 1 / 1 2 3 ;", nullptr), nullptr);
    kx_SetModelSymmetry(other, 1, 1, 0, 0, 0, 0);
    kx_SetModelPlaces(other, 1);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, kx_GetObjectFromName(other, "q"));
    kx_WriteDXFofList(nullptr, &list, 65535, 0, 0, 1, 0, 0);
    kx_RedimSDAH(&list, 0);
    kx_DestroyModel(other);
    // The curve writer afterwards: no images, the host's version (handles),
    // decimal places and layer.
    make("AbsPoint a 1 1 / 0 0 0 ;");
    make("AbsPoint b 1 1 / 1 1 0 ;");
    make("Line l 1 1 1x1 / * a b ;");
    int h = 50;
    Capture c;
    kx_DXFWriteCurve(c.f(), kx_GetObjectFromName(model, "l"), "", 0, &h);
    const std::string t = c.text();
    EXPECT_EQ(t.find("LINE"), t.rfind("LINE")) << t;
    EXPECT_EQ(t.find(" 11\n-1.0"), std::string::npos) << t;
    EXPECT_NE(t.find("  5\n33\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" 11\n1.000000\n"), std::string::npos) << t;
    Capture p;
    kx_DXFPoint(p.f(), 0, 0, 0);
    EXPECT_NE(p.text().find("  8\nhost\n"), std::string::npos);
}

TEST_F(DxfExport, FramesOfR12AndR2000) {
    make("AbsPoint p 1 1 / 1 2 3 ;");
    kx_SetModelUnits(model, 7);
    const std::string r12 = write({"p"}, 0);
    EXPECT_EQ(r12.rfind("999\nDXF file created by Vesmar(TM)  ", 0), 0u);
    EXPECT_NE(r12.find("$ACADVER\n  1\nAC1009\n"), std::string::npos);
    EXPECT_NE(r12.find("$INSUNITS\n 70\n     4\n"), std::string::npos);
    EXPECT_EQ(r12.find("100\n"), std::string::npos);
    EXPECT_EQ(r12.find("CLASSES"), std::string::npos);
    EXPECT_EQ(r12.find("OBJECTS"), std::string::npos);
    EXPECT_NE(r12.find("  8\nAbsPoint_p\n"), std::string::npos);
    // The layer the point is on is declared.
    EXPECT_NE(
        r12.find(
            "  0\nTABLE\n  2\nLAYER\n 70\n     1\n  0\nLAYER\n  2\nAbsPoint_p\n 70\n     0\n 62\n     7\n"
            "  6\nCONTINUOUS\n  0\nENDTAB\n"),
        std::string::npos)
        << r12;
    const std::string r2000 = write({"p"}, 3);
    EXPECT_NE(r2000.find("$ACADVER\n  1\nAC1015\n"), std::string::npos);
    // The point is entity 33, its layer's record 34: the seed follows both.
    EXPECT_NE(r2000.find("$HANDSEED\n  5\n35\n"), std::string::npos);
    EXPECT_NE(r2000.find("  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n     2\n"),
              std::string::npos);
    EXPECT_NE(
        r2000.find("  0\nLAYER\n  5\n34\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                   "  2\nAbsPoint_p\n"),
        std::string::npos)
        << r2000;
    EXPECT_NE(r2000.find("  0\nPOINT\n999\nAbsPoint p\n  5\n33\n"), std::string::npos);
    EXPECT_EQ(r2000.substr(r2000.size() - 8), "  0\nEOF\n");
    // An empty list writes nothing at all.
    SDAH none{0, nullptr};
    Capture c;
    EXPECT_EQ(kx_WriteDXFofList(c.f(), &none, 65535, 0, 0, 0, 3, 0), 0);
    EXPECT_EQ(c.text(), "");
}

// A model read from a file by the kernel alone is named by that file: the
// export's heading gives its base name, not an empty one.
TEST_F(DxfExport, ModelLoadedFromAFileIsNamedByItInTheHeading) {
    kxtest::ScratchDir dir;
    const std::string path = dir.write("Hull.lines.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                                                         "AbsPoint p 1 1 / 1 2 3 ;\nEndModel;\n");
    kx_MODEL loaded = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &loaded), 0);
    ASSERT_NE(loaded, nullptr);
    char title[260];
    EXPECT_EQ(kx_GetModelTitle(loaded, title), 4);
    EXPECT_STREQ(title, "HULL");
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, kx_GetObjectFromName(loaded, "p"));
    Capture c;
    EXPECT_EQ(kx_WriteDXFofList(c.f(), &list, 65535, 2, 0, 0, 3, 0), 0);
    kx_RedimSDAH(&list, 0);
    kx_DestroyModel(loaded);
    const std::string t = c.text();
    EXPECT_NE(t.find("999\nModel file was: HULL.VZ2\n"), std::string::npos) << t.substr(0, 200);
}

TEST_F(DxfExport, LayerOptionsAndTheLayerNameFix) {
    make("AbsPoint p1 1 1 L:3 / 1 2 3 ;");
    kx_SetLayerName(model, 3, "deck 2/b");
    struct Case {
        int option;
        const char *want;
    } cases[] = {{0, "  8\n0\n"}, {1, "  8\ndeck_2$b\n"}, {2, "  8\nAbsPoint_p1\n"}};
    for (const auto &c : cases)
        EXPECT_NE(write({"p1"}, 0, c.option).find(c.want), std::string::npos) << c.option;
    EXPECT_EQ(write({"p1"}, 0, 7).find("  8\n"), std::string::npos);
}

TEST_F(DxfExport, FullArcIsACircle) {
    make("AbsPoint c0 1 1 / 0 0 0 ;");
    make("AbsPoint c1 1 1 / 2 0 0 ;");
    make("AbsPoint c2 1 1 / 0 2 0 ;");
    make("Arc full 1 1 8x4 / * 3 c1 c0 c2 ;");
    const std::string t = write({"full"}, 0);
    EXPECT_NE(t.find("  0\nCIRCLE\n"), std::string::npos);
    EXPECT_EQ(t.find(" 50\n"), std::string::npos);
}

// A 2-D drawing: title, filler, records of a command byte and two reals in
// Microsoft Binary Format, and the end mark.
std::string mbf(float v) {
    if (v == 0) return std::string(4, '\0');
    uint32_t b;
    std::memcpy(&b, &v, 4);
    const uint32_t sign = b >> 31, exp = (b >> 23) & 0xff, mant = b & 0x7fffff;
    std::string s(4, '\0');
    s[0] = char(mant & 0xff);
    s[1] = char((mant >> 8) & 0xff);
    s[2] = char(((mant >> 16) & 0x7f) | (sign << 7));
    s[3] = char(exp + 2);
    return s;
}

std::string drawing(const std::string &title, const std::vector<std::tuple<char, float, float>> &recs,
                    bool endMark = true) {
    std::string s = title;
    s.resize(45, ' ');
    s += std::string(36, '\0');
    for (const auto &[c, x, y] : recs)
        s += std::string(1, c) + mbf(x) + mbf(y);
    if (endMark) s += char(26);
    return s;
}

TEST_F(DxfExport, DrawingToDxfAnd2da) {
    kxtest::ScratchDir d;
    struct Case {
        std::string title;
        std::vector<std::tuple<char, float, float>> recs;
        bool endMark;
        int polylines, vertices;
        const char *layer;
    } cases[] = {
        {"Lines plan", {{'A', 0, 0}, {'a', 1, 0}, {'a', 1, 1}}, true, 1, 3, "  8\n1\n"},
        {"", {{'A', 0, 0}, {'a', 1, 0}, {'A', 5, 5}}, true, 1, 2, nullptr},
        {"", {{'A', 0, 0}, {'A', 3, 3}, {'b', 4, 4}}, false, 1, 2, nullptr},
        {"", {{'B', 0, 0}, {'c', 1, 1}}, true, 1, 2, "POLYLINE\n  8\n3\n"},
        {"", {{1, 5, 0}, {'A', 0, 0}, {'a', 1, 0}}, true, 1, 2, " 62\n   214\n"},
        {"", {{'a', 0, 0}, {'A', 1, 0}}, true, 0, 0, nullptr},
        // Colour and group records written as the characters "1" and "2".
        {"", {{'1', 5, 0}, {'A', 0, 0}, {'a', 1, 0}}, true, 1, 2, " 62\n   214\n"},
        {"", {{'2', 7, 0}, {'1', 4, 0}, {'A', 0, 0}, {'a', 1, 0}}, true, 1, 2, "POLYLINE\n  8\n7\n"},
    };
    for (const auto &c : cases) {
        const std::string in = d.write("in.2dd", drawing(c.title, c.recs, c.endMark));
        const std::string out = d.file("out.dxf");
        FILE *fi = std::fopen(in.c_str(), "rb");
        FILE *fo = std::fopen(out.c_str(), "w");
        ASSERT_TRUE(fi && fo);
        EXPECT_EQ(kx_Twodd2dxf(fi, fo, model, 0), 0);
        const std::string t = kxtest::readAll(out);
        auto count = [&](const std::string &what) {
            int n = 0;
            for (size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("\nPOLYLINE\n"), c.polylines) << c.title;
        EXPECT_EQ(count("\nVERTEX\n"), c.vertices) << c.title;
        EXPECT_EQ(count("\nSEQEND\n"), c.polylines) << c.title;
        EXPECT_EQ(t.rfind("999\n", 0) == 0, !c.title.empty());
        if (c.layer) {
            EXPECT_NE(t.find(c.layer), std::string::npos) << c.title;
        }
        EXPECT_EQ(t.substr(t.size() - 19), "  0\nENDSEC\n  0\nEOF\n");
    }
    // ezdxf reads a converted drawing: its audit finds nothing, the comment
    // is the title, and each polyline keeps its points, colour and layer
    // (from the layer record: the cases above switched the process to
    // layer records).
    {
        ASSERT_TRUE(refnum::havePython("ezdxf")) << "/usr/bin/python3 with ezdxf (python3-ezdxf) is needed";
        const std::string in = d.write("e.2dd", drawing("Body plan", {{2, 4, 0},
                                                                      {1, 5, 0},
                                                                      {'C', 0, 0},
                                                                      {'c', 1.5f, 0},
                                                                      {'c', 1.5f, 2.25f},
                                                                      {'B', -1, -1},
                                                                      {'b', -2, -1}}));
        const std::string out = d.file("e.dxf");
        FILE *fi = std::fopen(in.c_str(), "rb");
        FILE *fo = std::fopen(out.c_str(), "w");
        ASSERT_TRUE(fi && fo);
        ASSERT_EQ(kx_Twodd2dxf(fi, fo, model, 0), 0);
        const auto got = refnum::run("import ezdxf\n"
                                     "doc = ezdxf.readfile('" +
                                     out +
                                     "')\n"
                                     "print('AUDIT', len(doc.audit().errors))\n"
                                     "for e in doc.modelspace():\n"
                                     "    pts = ' '.join('%g,%g' % (v.x, v.y) for v in e.points())\n"
                                     "    print(e.dxftype(), e.dxf.layer, e.dxf.color, pts)\n");
        ASSERT_TRUE(got.has_value()) << "ezdxf could not read " << out;
        EXPECT_EQ(*got, "AUDIT 0\nPOLYLINE 4 214 0,0 1.5,0 1.5,2.25\nPOLYLINE 4 214 -1,-1 -2,-1\n");
        EXPECT_EQ(kxtest::readAll(out).rfind("999\nBody plan", 0), 0u);
    }
    // 2DA text of a move to (1.5, -2) with three decimals.
    const std::string in = d.write("m.2dd", drawing("t", {{'A', 1.5f, -2.0f}, {'a', 2, 0}}));
    FILE *fi = std::fopen(in.c_str(), "rb");
    FILE *fo = std::fopen(d.file("m.2da").c_str(), "w");
    ASSERT_TRUE(fi && fo);
    EXPECT_EQ(kx_TwoDD22DA(fi, fo, 3), 0);
    std::fclose(fi);
    EXPECT_EQ(kxtest::readAll(d.file("m.2da")), " 0  1.500 -2.000\n 7  2.000  0.000\n");
    // The colour record as the character "1" sets the pen of the draws.
    const std::string in2 = d.write("c.2dd", drawing("t", {{'1', 4, 0}, {'A', 0, 0}, {'a', 2, 0}}));
    fi = std::fopen(in2.c_str(), "rb");
    fo = std::fopen(d.file("c.2da").c_str(), "w");
    ASSERT_TRUE(fi && fo);
    EXPECT_EQ(kx_TwoDD22DA(fi, fo, 3), 0);
    std::fclose(fi);
    EXPECT_EQ(kxtest::readAll(d.file("c.2da")), " 0  0.000  0.000\n 4  2.000  0.000\n");
}

// Records whose reals are written out byte by byte from the definition of
// the single-precision Microsoft Binary Format (exponent byte last, biased
// by 129 against the IEEE 127 exponent's 1.m form, the sign in the top bit
// of the third byte): 3, -2, 0.15625, 1234.5 and -0.375 come out as they
// were meant.
TEST_F(DxfExport, DrawingRealsFromHandWrittenBinaryFormatBytes) {
    kxtest::ScratchDir d;
    std::string bytes = "Hand";
    bytes.resize(45, ' ');
    bytes += std::string(36, '\0');
    bytes += std::string("A\x00\x00\x40\x82\x00\x00\x80\x82", 9);
    bytes += std::string("a\x00\x00\x20\x7e\x00\x50\x1a\x8b", 9);
    bytes += std::string("a\x00\x00\xc0\x7f\x00\x00\x40\x82", 9);
    bytes += char(26);
    const std::string in = d.write("hand.2dd", bytes);
    FILE *fi = std::fopen(in.c_str(), "rb");
    FILE *fo = std::fopen(d.file("hand.2da").c_str(), "w");
    ASSERT_TRUE(fi && fo);
    EXPECT_EQ(kx_TwoDD22DA(fi, fo, 5), 0);
    std::fclose(fi);
    EXPECT_EQ(kxtest::readAll(d.file("hand.2da")),
              " 0 3.00000 -2.00000\n 7 0.15625 1234.50000\n 7 -0.37500 3.00000\n");
}

// The drawing's title: control bytes and bytes of 128 and above are
// blanks, and a title with nothing visible gets no comment; a drawing
// shorter than its title and filler is a header and empty entities; the
// units flag writes the model's units; a stream that cannot be read
// answers 1 and leaves the file without its end.
TEST_F(DxfExport, DrawingTitlesShortDrawingsUnitsAndReadErrors) {
    kxtest::ScratchDir d;
    kx_SetModelUnits(model, 2);
    struct Case {
        const char *what;
        std::string bytes;
        int units;
        int rc;
        std::string start, end;
    } cases[] = {
        {"control title", drawing(std::string("\x01\x02\x1f\x80\xff", 5), {{'A', 0, 0}, {'a', 1, 0}}), 0, 0,
         "  0\nSECTION\n", "  0\nENDSEC\n  0\nEOF\n"},
        {"one visible", drawing(std::string("\x01X\x90", 3), {{'A', 0, 0}, {'a', 1, 0}}), 0, 0,
         "999\n X" + std::string(43, ' ') + "\n", "  0\nENDSEC\n  0\nEOF\n"},
        {"short", std::string("Plan") + std::string(20, ' '), 1, 0, "999\nPlan",
         "  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n"},
        {"unreadable", "", 0, 1, "  0\nSECTION\n", "  2\nENTITIES\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = std::string(c.what) == "unreadable" ? d.file(".") : d.write("t.2dd", c.bytes);
        const std::string out = d.file("t.dxf");
        FILE *fi = std::fopen(in.c_str(), "rb");
        FILE *fo = std::fopen(out.c_str(), "w");
        ASSERT_TRUE(fi && fo);
        EXPECT_EQ(kx_Twodd2dxf(fi, fo, model, c.units), c.rc);
        const std::string t = kxtest::readAll(out);
        EXPECT_EQ(t.rfind(c.start, 0), 0u) << t.substr(0, 120);
        ASSERT_GE(t.size(), c.end.size());
        EXPECT_EQ(t.substr(t.size() - c.end.size()), c.end) << t;
        const std::string units = c.units ? std::to_string(kx_DXFUnits(model)) : "0";
        EXPECT_NE(t.find("$INSUNITS\n 70\n" + std::string(6 - units.size(), ' ') + units + "\n"),
                  std::string::npos)
            << t.substr(0, 200);
    }
    // Either stream missing: nothing is converted, and the other is closed.
    EXPECT_EQ(kx_Twodd2dxf(std::tmpfile(), nullptr, model, 0), 1);
    EXPECT_EQ(kx_Twodd2dxf(nullptr, std::tmpfile(), model, 0), 1);
}

TEST(DxfWriter, UnitsCodes) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    const int want[9] = {0, 2, 6, 2, 2, 6, 1, 4, 5};
    for (int u = 0; u <= 8; ++u) {
        kx_SetModelUnits(m, u);
        EXPECT_EQ(kx_DXFUnits(m), want[u]) << u;
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace
