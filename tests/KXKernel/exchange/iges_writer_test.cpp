// IGES writer: the column layout of every section, Hollerith strings split
// between lines, the Global parameters, name properties, the entities of
// points and curves, symmetry images, and failures that leave no file
// behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

std::vector<std::string> linesOf(const std::string &t) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < t.size()) {
        const size_t e = t.find('\n', at);
        out.push_back(t.substr(at, e - at));
        at = e == std::string::npos ? t.size() : e + 1;
    }
    return out;
}

std::vector<std::string> section(const std::vector<std::string> &lines, char letter) {
    std::vector<std::string> out;
    for (const auto &l : lines)
        if (l.size() == 80 && l[72] == letter) out.push_back(l);
    return out;
}

class IgesWriter : public kxtest::KernelTest {
protected:
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
    std::string write(const std::vector<const char *> &names, int nameProps = 1, int symmetric = 0,
                      int expect = 1) {
        const std::string path = dir.file("out.igs");
        EXPECT_EQ(kxtest::writeIges(model, names, path, nameProps, symmetric), expect);
        return kxtest::readAll(path);
    }
    kxtest::ScratchDir dir;
};

TEST_F(IgesWriter, EveryLineHasEightyColumnsAndNumberedSections) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    const auto lines = linesOf(write({"p", "ln", "arc", "bc"}));
    ASSERT_FALSE(lines.empty());
    const std::string order = "SGDPT";
    size_t sec = 0;
    long seq = 0;
    for (const auto &l : lines) {
        ASSERT_EQ(l.size(), 80u) << l;
        const size_t s = order.find(l[72]);
        ASSERT_NE(s, std::string::npos) << l;
        if (s != sec) {
            ASSERT_GT(s, sec) << l;
            sec = s;
            seq = 0;
        }
        EXPECT_EQ(std::stol(l.substr(73)), ++seq) << l;
    }
    const auto S = section(lines, 'S'), G = section(lines, 'G'), D = section(lines, 'D'),
               P = section(lines, 'P');
    char term[64];
    std::snprintf(term, sizeof term, "S%07zuG%07zuD%07zuP%07zu", S.size(), G.size(), D.size(), P.size());
    EXPECT_EQ(lines.back().substr(0, 32), term);
    EXPECT_EQ(lines.back().substr(32, 40), std::string(40, ' '));
    EXPECT_EQ(lines.back().substr(72), "T0000001");
    // Parameter lines end with their entity's directory number in 66-72.
    for (const auto &l : P) {
        const long de = std::stol(l.substr(64, 8));
        ASSERT_EQ(de % 2, 1) << l;
        ASSERT_LE(size_t(de), D.size());
    }
    // Each entity's Parameter data begins at its pointer with its type, and
    // runs for its line count.
    for (size_t i = 0; i + 1 < D.size(); i += 2) {
        const long type = std::stol(D[i].substr(0, 8)), pd = std::stol(D[i].substr(8, 8));
        const long count = std::stol(D[i + 1].substr(24, 8));
        ASSERT_GE(pd, 1);
        ASSERT_LE(size_t(pd + count - 1), P.size());
        EXPECT_EQ(std::stol(P[size_t(pd - 1)].substr(0, 4)), type);
        for (long k = 0; k < count; ++k)
            EXPECT_EQ(std::stol(P[size_t(pd - 1 + k)].substr(64, 8)), long(i + 1));
    }
}

TEST_F(IgesWriter, EmptyListGivesStartAndGlobalOnly) {
    const auto lines = linesOf(write({}));
    EXPECT_TRUE(section(lines, 'D').empty());
    EXPECT_TRUE(section(lines, 'P').empty());
    EXPECT_EQ(lines[0].substr(0, 31), "IGES 5.2 file written by Vesmar");
    EXPECT_EQ(lines.back().substr(0, 8), "S0000002");
    EXPECT_EQ(lines.back().substr(16, 16), "D0000000P0000000");
    // Parameter 3 is empty: the Global section starts with three commas.
    EXPECT_EQ(section(lines, 'G')[0].substr(0, 3), ",,,");
}

TEST_F(IgesWriter, GlobalNamesFileUnitsAndResolution) {
    kx_SetModelUnits(model, 8); // centimetres
    const auto G = section(linesOf(write({})), 'G');
    std::string g;
    // A line ends blank where its next parameter does not fit.
    for (const auto &l : G) {
        std::string field = l.substr(0, 72);
        field.erase(field.find_last_not_of(' ') + 1);
        g += field;
    }
    // The file's own name, never the folder it was written in.
    EXPECT_NE(g.find(",7Hout.igs,"), std::string::npos) << g;
    EXPECT_EQ(g.find(dir.file("")), std::string::npos) << g;
    EXPECT_NE(g.find("12HVesmar 5.0.3,"), std::string::npos);
    EXPECT_NE(g.find("32,38,6,308,15,,1.,10,2HCM,1,0.,"), std::string::npos) << g;
    EXPECT_NE(g.find(",10,0,13H"), std::string::npos) << g;
    EXPECT_EQ(g.back() == ';' || g.find(';') != std::string::npos, true);
}

// A file name, author or start text holding a line break or another control
// character keeps every line at 80 columns (each such character written as
// '_'), and the file reads back through the kernel's own reader with its
// point and curve.
TEST_F(IgesWriter, ControlCharactersInCallersTextsKeepTheLinesWhole) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    const std::string path = dir.file("two\nlines\t.igs");
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    kx_OBJ objs[2] = {kx_GetObjectFromName(model, "p"), kx_GetObjectFromName(model, "ln")};
    p.objects = SDAH{2, objs};
    p.fileName = path.c_str();
    p.productText = "Vesmar\r5.0.3";
    p.author = "A.\nAuthor";
    p.organization = "Org\x7f";
    const char *start[2] = {"IGES 5.2 file written by Vesmar", "Model file: TWO\nLINES"};
    p.startCount = 2;
    p.startLines = start;
    p.nameProperties = 1;
    p.tolerance = 0.0005;
    ASSERT_EQ(kx_WriteIGES(&p), 1);
    const std::string text = kxtest::readAll(path);
    const auto lines = linesOf(text);
    for (const auto &l : lines)
        ASSERT_EQ(l.size(), 80u) << l;
    std::string g;
    for (const auto &l : section(lines, 'G'))
        g += l.substr(0, 72);
    EXPECT_NE(g.find("14Htwo_lines_.igs,"), std::string::npos) << g;
    EXPECT_NE(g.find("12HVesmar_5.0.3,"), std::string::npos) << g;
    EXPECT_NE(section(lines, 'S')[1].find("Model file: TWO_LINES"), std::string::npos);

    kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    ASSERT_EQ(kx_ReadIges(path.c_str(), back, &opt), 0);
    EXPECT_NE(kx_GetObjectFromName(back, "p"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(back, "ln"), nullptr);
    kx_DestroyModel(back);
}

// The units flag and name of feet and of a model without units; the
// largest coordinate is the largest magnitude over the model's box.
TEST_F(IgesWriter, GlobalUnitsAndLargestCoordinate) {
    make("AbsPoint lo 1 1 / -12.5 0 -1 ;");
    make("AbsPoint hi 1 1 / 3 4 1 ;");
    const struct {
        int units;
        const char *flagAndName;
    } cases[] = {{4, ",1.,4,2HFT,1,0.,"}, {0, ",1.,3,,1,0.,"}};
    for (const auto &c : cases) {
        kx_SetModelUnits(model, c.units);
        std::string g;
        for (const auto &l : section(linesOf(write({"lo", "hi"}, 0)), 'G')) {
            std::string field = l.substr(0, 72);
            field.erase(field.find_last_not_of(' ') + 1);
            g += field;
        }
        const size_t at = g.find(c.flagAndName);
        ASSERT_NE(at, std::string::npos) << g;
        // The date (13H and 13 characters), the resolution, then the
        // largest coordinate.
        const size_t date = at + std::strlen(c.flagAndName);
        ASSERT_EQ(g.compare(date, 3, "13H"), 0) << g;
        const size_t res = date + 16 + 1, big = g.find(',', res) + 1;
        EXPECT_EQ(std::stod(g.substr(big, g.find(',', big) - big)), 12.5) << g;
    }
}

TEST_F(IgesWriter, LongHollerithStringsContinueOnTheNextLine) {
    make("AbsPoint p 1 1 / 1 2 3 ;");
    const std::string name(70, 'n');
    const std::string path = dir.file(name);
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    p.fileName = path.c_str();
    ASSERT_EQ(kx_WriteIGES(&p), 1);
    const auto G = section(linesOf(kxtest::readAll(path)), 'G');
    ASSERT_GE(G.size(), 2u);
    EXPECT_EQ(G[0].substr(0, 72), ",,,70H" + name.substr(0, 66));
    EXPECT_EQ(G[1].substr(0, 5), name.substr(66) + ",");
}

TEST_F(IgesWriter, NamedPointHasItsNameProperty) {
    make("AbsPoint P1 1 1 / 1 2 3 ;");
    auto lines = linesOf(write({"P1"}));
    auto P = section(lines, 'P');
    ASSERT_EQ(P.size(), 2u);
    EXPECT_EQ(P[0].substr(0, 12), "406,1,2HP1; ");
    EXPECT_EQ(P[1].substr(0, 22), "116,1.,2.,3.,0,0,1,1; ");
    auto D = section(lines, 'D');
    EXPECT_EQ(D[0].substr(64, 8), "00010300");
    EXPECT_EQ(D[1].substr(32, 8), "      15");
    EXPECT_EQ(D[1].substr(56, 8), "NameProp");
    EXPECT_EQ(D[3].substr(56, 8), "      P1");
    EXPECT_EQ(D[3].substr(16, 8), "       4") << "colour 1 writes IGES blue";

    lines = linesOf(write({"P1"}, 0));
    P = section(lines, 'P');
    ASSERT_EQ(P.size(), 1u);
    EXPECT_EQ(P[0].substr(0, 15), "116,1.,2.,3.,0;");
}

// Reals are the shortest text that reads back, with a decimal point and an
// "E" exponent where the shortest form has them or needs them.
TEST_F(IgesWriter, RealsKeepTheirPointAndExponent) {
    const struct {
        const char *name, *record, *expected;
    } cases[] = {
        {"e1", "AbsPoint e1 1 1 / 1e7 -2.5e-5 123 ;", "116,1.E+07,-2.5E-05,123.,0;"},
        {"e2", "AbsPoint e2 1 1 / 1.5e20 0.1 -0 ;", "116,1.5E+20,0.1,0.,0;"},
        {"e3", "AbsPoint e3 1 1 / -1e-300 12345678 0.000125 ;", "116,-1.E-300,12345678.,0.000125,0;"},
    };
    std::vector<const char *> names;
    for (const auto &c : cases) {
        make(c.record);
        names.push_back(c.name);
    }
    const auto P = section(linesOf(write(names, 0)), 'P');
    ASSERT_EQ(P.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string data = P[i].substr(0, 64);
        EXPECT_EQ(data.substr(0, data.find(';') + 1), cases[i].expected) << cases[i].record;
    }
}

TEST_F(IgesWriter, CurvesAreRationalBSplines) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    const auto lines = linesOf(write({"ln", "circle", "nc"}, 0));
    const auto P = section(lines, 'P');
    std::vector<std::string> records;
    std::string cur;
    for (const auto &l : P) {
        std::string d = l.substr(0, 64);
        d.erase(d.find_last_not_of(' ') + 1);
        cur += d;
        if (cur.find(';') != std::string::npos) {
            records.push_back(cur);
            cur.clear();
        }
    }
    ASSERT_EQ(records.size(), 4u);
    // A line: degree 1, two points, polynomial.
    EXPECT_EQ(records[0].substr(0, 26), "126,1,1,0,0,1,0,0.,0.,1.,1");
    // A full circle: a circular arc of radius 2 in the frame of a matrix
    // that places it at (5, 5, 0).
    EXPECT_EQ(records[1], "124,1.,0.,0.,5.,0.,1.,0.,5.,0.,0.,1.,0.;");
    EXPECT_EQ(records[2], "100,0.,0.,0.,2.,0.,2.,0.;");
    const auto D = section(lines, 'D');
    EXPECT_EQ(D[4].substr(0, 8), "     100");
    EXPECT_EQ(D[4].substr(48, 8), "       3") << "the arc names its matrix";
    // The NURB curve keeps its weights.
    EXPECT_EQ(records[3].substr(0, 14), "126,3,2,0,0,0,");
    EXPECT_NE(records[3].find("1.,2.,0.5,1.,"), std::string::npos) << records[3];
}

// An arc of 120 degrees about the origin, radius 2, that starts at 45
// degrees in the xy plane: its matrix turns the arc's own x axis onto the
// start (cos 45, sin 45, 0), its y axis a quarter turn on, and keeps the
// normal (0, 0, 1); the arc entity ends at 120 degrees in that frame.
TEST_F(IgesWriter, ArcMatrixOfAnArcThatStartsOffTheAxis) {
    for (const char *r : {"AbsPoint a0 1 1 / 1.4142135623730951 1.4142135623730949 0 ;",
                          "AbsPoint a1 1 1 / -0.5176380902050417 1.9318516525781366 0 ;",
                          "AbsPoint a2 1 1 / -1.9318516525781364 0.51763809020504203 0 ;",
                          "Arc arc45 1 1 8x4 / * 1 a0 a1 a2 ;"})
        make(r);
    const auto P = section(linesOf(write({"arc45"}, 0)), 'P');
    std::string all;
    for (const auto &l : P) {
        std::string d = l.substr(0, 64);
        d.erase(d.find_last_not_of(' ') + 1);
        all += d;
    }
    auto numbers = [&](const char *head) {
        std::vector<double> v;
        const size_t at = all.find(head);
        EXPECT_NE(at, std::string::npos) << all;
        if (at == std::string::npos) return v;
        std::istringstream in(all.substr(at + 4, all.find(';', at) - at - 4));
        std::string w;
        while (std::getline(in, w, ','))
            v.push_back(std::stod(w));
        return v;
    };
    const double c = std::sqrt(0.5);
    const std::vector<double> m = numbers("124,");
    const double want[12] = {c, -c, 0, 0, c, c, 0, 0, 0, 0, 1, 0};
    ASSERT_EQ(m.size(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(m[size_t(k)], want[k], 1e-12) << k;
    const std::vector<double> a = numbers("100,");
    ASSERT_EQ(a.size(), 7u);
    const double arcWant[7] = {0, 0, 0, 2, 0, 2 * std::cos(2 * M_PI / 3), 2 * std::sin(2 * M_PI / 3)};
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(a[size_t(k)], arcWant[k], 1e-12) << k;
}

// The same arc in a tilted plane about (1, 2, 3): its plane spanned by
// (1, 1, 0)/sqrt 2 and (-1, 1, 2)/sqrt 6, normal (1, -1, 1)/sqrt 3.
// Expected matrix from numpy (the start direction, a quarter turn on, the
// normal, the centre).
TEST_F(IgesWriter, ArcMatrixInATiltedPlane) {
    for (const char *r : {"AbsPoint t0 1 1 / 1.4226497308103743 3.5773502691896262 4.1547005383792515 ;",
                          "AbsPoint t1 1 1 / -0.15470053837925191 2.4226497308103743 4.5773502691896262 ;",
                          "AbsPoint t2 1 1 / -0.57735026918962618 0.84529946162074854 3.4226497308103747 ;",
                          "Arc tilt 1 1 8x4 / * 1 t0 t1 t2 ;"})
        make(r);
    const auto P = section(linesOf(write({"tilt"}, 0)), 'P');
    std::string all;
    for (const auto &l : P) {
        std::string d = l.substr(0, 64);
        d.erase(d.find_last_not_of(' ') + 1);
        all += d;
    }
    const size_t at = all.find("124,");
    ASSERT_NE(at, std::string::npos) << all;
    std::istringstream in(all.substr(at + 4, all.find(';', at) - at - 4));
    std::vector<double> m;
    for (std::string w; std::getline(in, w, ',');)
        m.push_back(std::stod(w));
    const double want[12] = {0.21132486540518719,  -0.78867513459481298, 0.57735026918962584,  1,
                             0.78867513459481309,  -0.21132486540518702, -0.57735026918962584, 2,
                             0.57735026918962584,  0.57735026918962595,  0.57735026918962584,  3};
    ASSERT_EQ(m.size(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(m[size_t(k)], want[k], 1e-12) << k;
}

// A closed curve's 126 says so (PROP2), a polynomial one too (PROP3); a
// hidden object's entity is blanked (status 01), a shown one is not.
TEST_F(IgesWriter, ClosedPolynomialAndHiddenCurves) {
    make("AbsPoint a 1 1 / 0 0 0 ;");
    make("AbsPoint b 1 1 / 1 0 0 ;");
    make("AbsPoint c 1 1 / 1 1 0 ;");
    make("BCurve loop 3 1 3x1 / * 1 { a b c a } ;");
    make("BCurve open 3 1 2x1 / * 1 { a b c } ;");
    kx_OBJ loop = kx_GetObjectFromName(model, "loop");
    ASSERT_NE(loop, nullptr);
    kx_SetObjectVis(loop, -1);
    const auto lines = linesOf(write({"loop", "open"}, 0));
    const auto P = section(lines, 'P'), D = section(lines, 'D');
    ASSERT_EQ(D.size(), 4u);
    EXPECT_EQ(P[0].substr(0, 16), "126,3,1,0,1,1,0,") << P[0];
    EXPECT_EQ(D[0].substr(64, 8), "01000000");
    const size_t second = std::stoul(D[2].substr(8, 8)) - 1;
    ASSERT_LT(second, P.size());
    EXPECT_EQ(P[second].substr(0, 16), "126,2,1,0,0,1,0,") << P[second];
    EXPECT_EQ(D[2].substr(64, 8), "00000000");
}

TEST_F(IgesWriter, MirrorImageNegatesControlPointsOnly) {
    make("AbsPoint a 1 1 / 1 2 3 ;");
    make("AbsPoint b 1 1 / 4 5 6 ;");
    make("Line ln 1 1 1x1 / * a b ;");
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const auto P = section(linesOf(write({"ln"}, 0, 1)), 'P');
    std::string all;
    for (const auto &l : P)
        all += l.substr(0, 64);
    EXPECT_NE(all.find("1.,2.,3.,4.,5.,6.,0.,1."), std::string::npos) << all;
    EXPECT_NE(all.find("1.,-2.,3.,4.,-5.,6.,0.,1."), std::string::npos) << all;
}

TEST_F(IgesWriter, UnwritableFileFailsAndLeavesNothing) {
    make("AbsPoint p 1 1 / 1 2 3 ;");
    const std::string path = dir.file("missing/out.igs");
    EXPECT_EQ(kxtest::writeIges(model, {"p"}, path), 0);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // The failure says why.
    char why[256] = "";
    EXPECT_GT(kx_GetIGESWriteFailure(why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("could not be written: No such file or directory"), std::string::npos)
        << why;
    EXPECT_EQ(kxtest::writeIges(model, {"p"}, dir.file("out.igs")), 1);
    EXPECT_EQ(kx_GetIGESWriteFailure(why, sizeof why), 0);
}

// An EdgeSnake on an exact quarter cylinder of radius 2 (axis x = 10,
// y = 0), whose host has one table interval along the edge: its 126 is the
// exact iso-curve, a quarter circle at z = 0 and z = 3, not a cubic of the
// host's table.
TEST_F(IgesWriter, EdgeSnakeOfAnExactSurfaceIsItsIsoCurve) {
    kx_OBJ cyl = kxtest::addQuarterCylinder(model);
    ASSERT_NE(cyl, nullptr);
    const int32_t divisions[4] = {1, 1, 1, 1};
    ASSERT_EQ(kx_SetObjectDivisions(cyl, divisions, 4), 4);
    kx_InvalidateObjectAndDependencies(cyl);
    const std::string host = kx_GetObjectName(cyl);
    for (const std::string edge : {"1", "3"})
        make(("EdgeSnake e" + edge + " 1 1 8x4 / * " + edge + " " + host + " ;").c_str());
    const std::string path = dir.file("snake.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"e1", "e3"}, path), 1);
    kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    ASSERT_EQ(kx_ReadIges(path.c_str(), back, &opt), 0);
    const std::vector<kx_OBJ> curves = kxtest::objectsOfClass(back, KX_CLASS_CURVE);
    ASSERT_EQ(curves.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<double> pts = kxtest::nurbCurvePoints(curves[k], 64);
        ASSERT_EQ(pts.size(), 65u * 3);
        double off = 0;
        for (size_t i = 0; i < pts.size(); i += 3) {
            off = std::max(off, std::fabs(std::hypot(pts[i] - 10, pts[i + 1]) - 2));
            EXPECT_NEAR(pts[i + 2], k == 0 ? 0.0 : 3.0, 1e-12);
        }
        EXPECT_LT(off, 1e-9) << k;
        // It runs the way the snake runs.
        kx_OBJ snake = kx_GetObjectFromName(model, k == 0 ? "e1" : "e3");
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(snake, 0.0, a));
        ASSERT_TRUE(kx_CurvePt(snake, 1.0, b));
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(pts[size_t(d)], a[d], 1e-9);
            EXPECT_NEAR(pts[pts.size() - 3 + size_t(d)], b[d], 1e-9);
        }
    }
    kx_DestroyModel(back);
}

// The 126 entities of a file: label, status, control-point count and knots.
struct Spline126 {
    std::string label, status;
    int count = 0;
    std::vector<double> knots;
};

std::vector<Spline126> splinesOf(const std::string &file) {
    const auto all = linesOf(file);
    const auto D = section(all, 'D'), P = section(all, 'P');
    std::vector<Spline126> out;
    for (size_t i = 0; i + 1 < D.size(); i += 2) {
        if (std::stoi(D[i].substr(0, 8)) != 126) continue;
        Spline126 s;
        s.status = D[i].substr(64, 8);
        s.label = D[i + 1].substr(56, 8);
        s.label.erase(0, s.label.find_first_not_of(' '));
        const int de = int(i) + 1;
        std::string data;
        for (const auto &l : P)
            if (std::stoi(l.substr(65, 7)) == de) data += l.substr(0, 64);
        std::vector<double> v;
        std::string tok;
        for (char ch : data) {
            if (ch == ',' || ch == ';') {
                v.push_back(std::strtod(tok.c_str(), nullptr));
                tok.clear();
            } else if (ch != ' ') {
                tok += ch == 'D' ? 'E' : ch;
            }
        }
        if (v.size() < 3) continue;
        const int K = int(v[1]), M = int(v[2]);
        s.count = K + 1;
        s.knots.assign(v.begin() + 7, v.begin() + 7 + (K + M + 2));
        out.push_back(s);
    }
    return out;
}

// A trimmed surface whose outer loop starts with a geodesic snake (no exact
// form): its parameter-space curve follows the NUBS switch (the cubic
// chain of the snake's table, its pieces joined at repeated knots) and,
// without it, the tolerance in force carried into parameter space (a
// looser tolerance, fewer control points).
TEST_F(IgesWriter, ParameterSpaceTrimCurvesFollowTheNubsSwitchAndTheTolerance) {
    for (const char *r : kxtest::igesSurfaceModel()) {
        const std::string rec = r;
        if (rec.rfind("LineSnake e1 ", 0) == 0)
            make("GeoSnake e1 1 1 16x1 / * 0 * -6 { m1 m2 } ;");
        else
            make(r);
    }
    auto uvCurve = [&](int nubs, double tolerance) {
        IGESOutputParameters p;
        kx_InitIGESOutputParameters(&p);
        p.model = model;
        SDAH list{0, nullptr};
        kx_AppendToSDAH(&list, kx_GetObjectFromName(model, "tsq"));
        p.objects = list;
        const std::string path = dir.file("trim.igs");
        p.fileName = path.c_str();
        p.productText = "Vesmar 5.0.3";
        p.useNUBS = nubs;
        p.tolerance = tolerance;
        EXPECT_EQ(kx_WriteIGES(&p), 1);
        kx_RedimSDAH(&list, 0);
        for (const Spline126 &s : splinesOf(kxtest::readAll(path)))
            if (s.label == "e1" && s.status.substr(4, 2) == "05") return s;
        ADD_FAILURE() << "no parameter-space curve of e1";
        return Spline126{};
    };
    // Interior knots that repeat: joins of the cubic chain.
    auto repeatedKnots = [](const Spline126 &s) {
        int n = 0;
        for (size_t i = 4; i + 5 < s.knots.size(); ++i)
            if (s.knots[i] == s.knots[i + 1] && s.knots[i] > s.knots[0]) ++n;
        return n;
    };
    // The Hermite chain where it lies within the tolerance.
    const Spline126 nubs = uvCurve(1, 1e-2);
    EXPECT_GT(repeatedKnots(nubs), 0);
    const Spline126 fine = uvCurve(0, 1e-7), loose = uvCurve(0, 1e-2);

    EXPECT_EQ(repeatedKnots(fine), 0);
    EXPECT_LT(loose.count, fine.count) << loose.count << " " << fine.count;
}

// Coordinates near the largest double: the file is refused with its
// reason (nothing written), or every number in it reads back as written.
TEST_F(IgesWriter, HugeCoordinatesAreRefusedOrReadBack) {
    make("AbsPoint a 1 1 / 1.7e308 -1.7e308 0 ;");
    make("AbsPoint b 1 1 / -1.7e308 1.7e308 1e308 ;");
    make("Line ln 1 1 1x1 / * a b ;");
    const std::string path = dir.file("huge.igs");
    const int ok = kxtest::writeIges(model, {"a", "b", "ln"}, path);
    char why[256] = "";
    kx_GetIGESWriteFailure(why, sizeof why);
    struct stat st;
    if (ok == 0) {
        EXPECT_NE(stat(path.c_str(), &st), 0) << "a refused file is not written";
        EXPECT_NE(std::string(why).find("too large"), std::string::npos) << why;
        return;
    }
    const std::string all = kxtest::readAll(path);
    for (const char *bad : {"INF", "NAN", "inf", "nan"})
        EXPECT_EQ(all.find(bad), std::string::npos) << bad;
    kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    EXPECT_EQ(kx_ReadIges(path.c_str(), back, &opt), 0);
    kx_DestroyModel(back);
}

// The entity sections (Directory and Parameter lines) of an IGES file: all
// but the Global section's date of writing.
std::string entitySections(const std::string &text) {
    std::string out;
    for (const auto &l : linesOf(text))
        if (l.size() >= 73 && (l[72] == 'D' || l[72] == 'P')) out += l + "\n";
    return out;
}

// The mesh snakes of the snakes fixture (a table of rows 0..N, no row
// outside it and no tangent columns), written with the NUB fit and with
// the cubic chain of the table: each export of a freshly loaded model
// gives the same entities byte for byte, as no row outside the table is
// read (the sanitizer build sees every such read).
TEST(IgesMeshSnakes, TwoExportsOfMeshSnakesAreTheSameByteForByte) {
    kxtest::SweepModelsScope scope;
    kxtest::ScratchDir dir;
    const std::string file = std::string(KX_TEST_DATA_DIR) + "/models/sweep/snakes.vz2";
    for (int nubs = 0; nubs <= 1; ++nubs) {
        std::string first;
        for (int run = 0; run < 2; ++run) {
            kx_MODEL m = kxtest::loadSweepModel(file);
            ASSERT_NE(m, nullptr);
            IGESOutputParameters p;
            kx_InitIGESOutputParameters(&p);
            p.model = m;
            SDAH list{0, nullptr};
            for (const char *n : {"TS", "TE", "TI", "TB", "TP"}) {
                kx_OBJ o = kx_GetObjectFromName(m, n);
                ASSERT_NE(o, nullptr) << n;
                kx_AppendToSDAH(&list, o);
            }
            p.objects = list;
            const std::string path = dir.file("snakes.igs");
            p.fileName = path.c_str();
            p.productText = "Vesmar";
            p.useNUBS = nubs;
            EXPECT_EQ(kx_WriteIGES(&p), 1) << "NUBS " << nubs;
            kx_RedimSDAH(&list, 0);
            const std::string text = entitySections(kxtest::readAll(path));
            EXPECT_NE(text.find("126,"), std::string::npos) << "NUBS " << nubs;
            if (run == 0)
                first = text;
            else
                EXPECT_EQ(text, first) << "NUBS " << nubs;
            kx_DestroyModel(m);
        }
    }
}

} // namespace

namespace {

// A 128 carries no orientation: its normal is Su x Sv. A surface whose
// orientation flag turns its normal over, and the image of a surface in a
// mirror, are written with u running the other way, so that the surface
// read back has its normal on the side the model's normal is: a point above
// the flat patch (normal +z) is at +4, below the reversed one at -4, and
// the mirror image of a point keeps its signed clearance from the image.
TEST_F(IgesWriter, SurfacesReadBackWithTheirNormalsOnTheModelsSide) {
    make("AbsPoint a 1 1 / 0 0 1 ;");
    make("AbsPoint b 1 1 / 2 0 1 ;");
    make("AbsPoint c 1 1 / 0 3 1 ;");
    make("AbsPoint d 1 1 / 2 3 1 ;");
    make("BSurf up 1 1 2x1 2x1 0 / 1 1 2 { a b c d } ;");
    make("BSurf down 1 1 2x1 2x1 1 / 1 1 2 { a b c d } ;");
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const double q[3] = {0.5, 1.0, 5.0}, mirrored[3] = {0.5, -1.0, 5.0};
    for (const char *name : {"up", "down"}) {
        double own = 0;
        ASSERT_EQ(kx_ClearancePointObject(kx_DEFAULTOBJECT, q, kx_GetObjectFromName(model, name), &own), 1);
        EXPECT_NEAR(std::fabs(own), 4, 1e-9);
        write({name}, 0, 1);
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        ASSERT_EQ(kx_ReadIges(dir.file("out.igs").c_str(), back, &opt), 0);
        const auto read = kxtest::objectsOfClass(back, KX_CLASS_SURFACE);
        ASSERT_EQ(read.size(), 2u) << name;
        double first = 0, image = 0;
        ASSERT_EQ(kx_ClearancePointObject(kx_DEFAULTOBJECT, q, read[0], &first), 1);
        ASSERT_EQ(kx_ClearancePointObject(kx_DEFAULTOBJECT, mirrored, read[1], &image), 1);
        EXPECT_NEAR(first, own, 1e-6) << name;
        EXPECT_NEAR(image, own, 1e-6) << name << ", its mirror image";
        kx_DestroyModel(back);
    }
}

} // namespace

namespace {

// A reversed surface written both on its own and as the base of a trimmed
// surface, in either order: the free 128 is turned, the base is not, so the
// trimmed surface read back covers the same part of the surface (a region
// off the middle in u, which a turned base would move to the other side)
// with the same area, within what the two triangulations differ by.
TEST_F(IgesWriter, ATurnedSurfaceIsNotTheBaseOfATrimmedSurface) {
    for (const char *r : kxtest::igesSurfaceModel())
        make(r);
    for (const char *r : {"AbsMagnet k1 1 1 / bs 0.1 0.1 ;", "AbsMagnet k2 1 1 / bs 0.45 0.1 ;",
                          "AbsMagnet k3 1 1 / bs 0.45 0.9 ;", "AbsMagnet k4 1 1 / bs 0.1 0.9 ;",
                          "LineSnake f1 1 1 8x1 / * k1 k2 ;", "LineSnake f2 1 1 8x1 / * k2 k3 ;",
                          "LineSnake f3 1 1 8x1 / * k3 k4 ;", "LineSnake f4 1 1 8x1 / * k4 k1 ;",
                          "TrimSurf side 1 3 8x1 8x1 0 / 1 300 bs { f1 f2 f3 f4 } ;"})
        make(r);
    kx_OBJ bs = kx_GetObjectFromName(model, "bs");
    kx_SetObjectOrient(bs, 1);
    int32_t turned = 0;
    kx_GetObjectOrient(bs, &turned);
    ASSERT_EQ(turned, 1);
    s_IntegralProps own;
    ASSERT_EQ(kx_ObjectIntegralProps(kx_GetObjectFromName(model, "side"), &own), 1);
    for (const std::vector<const char *> &order :
         {std::vector<const char *>{"bs", "side"}, std::vector<const char *>{"side", "bs"}}) {
        write(order, 1, 0);
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        ASSERT_EQ(kx_ReadIges(dir.file("out.igs").c_str(), back, &opt), 0);
        kx_OBJ side = kx_GetObjectFromName(back, "side");
        ASSERT_NE(side, nullptr) << order[0];
        s_IntegralProps read;
        ASSERT_EQ(kx_ObjectIntegralProps(side, &read), 1);
        EXPECT_NEAR(read.v[0], own.v[0], 0.02 * own.v[0]) << "area, " << order[0] << " first";
        EXPECT_NEAR(read.v[1] / read.v[0], own.v[1] / own.v[0], 0.05) << "centroid x, " << order[0] << " first";
        kx_DestroyModel(back);
    }
}

} // namespace

namespace {

kx_OBJ firstTrimSurf(kx_MODEL m, int skip) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF && skip-- == 0) return o;
    return nullptr;
}

// A trimmed surface's 144 takes its normal from its base's Su x Sv: turned
// by its own orientation flag, or in a mirror image, it reads back with its
// normal on the model's side (a point above it keeps the sign of its
// clearance), over the same part of the base (the same area).
TEST_F(IgesWriter, TrimmedSurfacesReadBackWithTheirNormalsOnTheModelsSide) {
    struct Case {
        int orient;
        int symmetricY;
    };
    for (const Case k : {Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        restart(nullptr);
        for (const char *r :
             {"AbsPoint a 1 1 / 0 0 1 ;", "AbsPoint b 1 1 / 2 0 1.2 ;", "AbsPoint c 1 1 / 0 3 0.9 ;",
              "AbsPoint d 1 1 / 2 3 1 ;", "BSurf bs 1 1 2x1 2x1 0 / 1 1 2 { a b c d } ;",
              "AbsMagnet k1 1 1 / bs 0.1 0.1 ;", "AbsMagnet k2 1 1 / bs 0.45 0.1 ;",
              "AbsMagnet k3 1 1 / bs 0.45 0.9 ;", "AbsMagnet k4 1 1 / bs 0.1 0.9 ;",
              "LineSnake f1 1 1 8x1 / * k1 k2 ;", "LineSnake f2 1 1 8x1 / * k2 k3 ;",
              "LineSnake f3 1 1 8x1 / * k3 k4 ;", "LineSnake f4 1 1 8x1 / * k4 k1 ;",
              "TrimSurf side 1 3 8x1 8x1 0 / 1 300 bs { f1 f2 f3 f4 } ;"})
            make(r);
        kx_OBJ side = kx_GetObjectFromName(model, "side");
        kx_SetObjectOrient(side, k.orient);
        kx_SetModelSymmetry(model, 1, 0, k.symmetricY, 0, 0, 0);
        const double q[3] = {0.6, 1.5, 5.0}, mirrored[3] = {0.6, -1.5, 5.0};
        double own = 0;
        ASSERT_EQ(kx_ClearancePointObject(kx_DEFAULTOBJECT, q, side, &own), 1);
        ASSERT_NEAR(std::fabs(own), 3.9, 0.2);
        s_IntegralProps ownProps;
        ASSERT_EQ(kx_ObjectIntegralProps(side, &ownProps), 1);
        write({"side"}, 1, k.symmetricY);
        kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        ASSERT_EQ(kx_ReadIges(dir.file("out.igs").c_str(), back, &opt), 0);
        SCOPED_TRACE(testing::Message() << "orientation " << k.orient << ", symmetric in y " << k.symmetricY);
        for (int image = 0; image <= k.symmetricY; ++image) {
            kx_OBJ t = firstTrimSurf(back, image);
            ASSERT_NE(t, nullptr) << image;
            double read = 0;
            ASSERT_EQ(kx_ClearancePointObject(kx_DEFAULTOBJECT, image ? mirrored : q, t, &read), 1);
            EXPECT_NEAR(read, own, 1e-6) << "image " << image;
            s_IntegralProps props;
            ASSERT_EQ(kx_ObjectIntegralProps(t, &props), 1);
            EXPECT_NEAR(props.v[0], ownProps.v[0], 0.02 * ownProps.v[0]) << "area, image " << image;
        }
        kx_DestroyModel(back);
    }
}

} // namespace

namespace {

// Largest distance between an object of the model and the object read back
// for it, by their own evaluators at four parameters a table interval (on
// the nodes and between them, to the edges and poles): u read either way,
// since a surface turned by its side is written with u reversed.
double readBackDistance(kx_OBJ own, kx_OBJ back, bool surface) {
    SDAH one{1, &own};
    kx_AddModelAccObjs(kx_GetObjectModel(own), &one);
    double worst = HUGE_VAL;
    if (surface) {
        int mu = 0, mv = 0;
        kx_GetSurfaceTable(own, &mu, &mv);
        const int nu = 4 * std::max(mu, 1), nv = 4 * std::max(mv, 1);
        kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL), B(kx_ARRAY_REAL),
            UR(kx_ARRAY_REAL);
        kx_Redim(&U, 1, 0, nu);
        kx_Redim(&UR, 1, 0, nu);
        kx_Redim(&V, 1, 0, nv);
        for (int i = 0; i <= nu; ++i) {
            kx::A1(&U, i) = double(i) / nu;
            kx::A1(&UR, i) = 1.0 - double(i) / nu;
        }
        for (int j = 0; j <= nv; ++j)
            kx::A1(&V, j) = double(j) / nv;
        kx_Redim(&R, 3, 0, nu, 0, nv, 1, 3);
        kx_Redim(&B, 3, 0, nu, 0, nv, 1, 3);
        if (kx_Surface(own, &U, &V, 0, &R))
            for (const s_Array *u : {U.get(), UR.get()}) {
                if (!kx_Surface(back, u, &V, 0, &B)) continue;
                double d = 0;
                for (int i = 0; i <= nu; ++i)
                    for (int j = 0; j <= nv; ++j)
                        d = std::max(d, std::hypot(kx::A3(&R, i, j, 1) - kx::A3(&B, i, j, 1),
                                                   kx::A3(&R, i, j, 2) - kx::A3(&B, i, j, 2),
                                                   kx::A3(&R, i, j, 3) - kx::A3(&B, i, j, 3)));
                worst = std::min(worst, d);
            }
    } else {
        int n = 0;
        kx_GetCurveTable(own, &n);
        const int m = 4 * std::max(n, 1);
        kx::ScopedArray P(kx_ARRAY_REAL), R(kx_ARRAY_REAL), B(kx_ARRAY_REAL);
        kx_Redim(&P, 1, 0, m);
        for (int i = 0; i <= m; ++i)
            kx::A1(&P, i) = double(i) / m;
        // A curve is judged by its shape: from each point of the object to
        // the read-back curve (a fine chain of its points), since a curve
        // written from its exact form does not carry the object's relabel.
        const int fine = 16 * m;
        kx::ScopedArray Q(kx_ARRAY_REAL);
        kx_Redim(&Q, 1, 0, fine);
        for (int i = 0; i <= fine; ++i)
            kx::A1(&Q, i) = double(i) / fine;
        if (kx_CurveLevel0(own, &P, 0, &R) && kx_CurveLevel0(back, &Q, 0, &B)) {
            worst = 0;
            for (int i = 0; i <= m; ++i) {
                double best = HUGE_VAL;
                for (int k = 0; k < fine; ++k) {
                    double a[3], d[3], w[3], dd = 0, t = 0;
                    for (int c = 0; c < 3; ++c) {
                        a[c] = kx::A2(&B, k, c + 1);
                        d[c] = kx::A2(&B, k + 1, c + 1) - a[c];
                        w[c] = kx::A2(&R, i, c + 1) - a[c];
                        dd += d[c] * d[c];
                        t += w[c] * d[c];
                    }
                    t = dd > 0 ? std::clamp(t / dd, 0.0, 1.0) : 0.0;
                    best = std::min(best, std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]));
                }
                worst = std::max(worst, best);
            }
        }
    }
    kx_RemoveModelAccObjs(kx_GetObjectModel(own), &one);
    return worst;
}

// Every curve and surface type without an exact NURB form, as the models of
// the sweep hold them (one object a type), through the IGES writer in
// metres and in millimetres: read back, it lies within the writer's
// tolerance of the object at four parameters a table interval, or the
// writer answers a failure that names the object. Every case that breaks
// the rule is printed.
TEST(IgesWriterSweep, FormsWithoutAnExactFormAreWithinTheToleranceOrNamed) {
    kxtest::SweepModelsScope scope;
    kxtest::ScratchDir dir;
    std::vector<std::string> broken;
    int cases = 0;
    for (double scale : {1.0, 1000.0}) {
        std::set<int> seen;
        for (const std::string &file :
             kxtest::sweepModelFiles(std::string(KX_TEST_DATA_DIR) + "/../..", KX_TEST_DATA_DIR)) {
            kx_MODEL m = kxtest::loadSweepModel(file, scale);
            if (!m) continue;
            const double tol = 5e-4 * kx_GetModelSize(m);
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
                const int type = kx_GetObjectType(o), cls = kx_GetObjectClass(o);
                if (seen.count(type)) continue;
                if ((cls != KX_CLASS_SURFACE && cls != KX_CLASS_CURVE) || type == KX_TYPE_TRIMSURF) continue;
                if (cls == KX_CLASS_CURVE && kx_GetObjectSubClass(o) != 'c' && kx_GetObjectSubClass(o) != 'l')
                    continue;
                if (!kx_ForceValidTable(o) || kx_GetObjectVis(o) < 0) continue;
                const bool surface = cls == KX_CLASS_SURFACE;
                NURBSurface s;
                NURBCurve c;
                kx_InitializeNURBSurface(&s);
                kx_InitializeNURBCurve(&c);
                const int exact =
                    surface ? kx_IsSurfNURBExact(o, -1.0, &s) : kx_IsCurveNURBExact(o, -1.0, &c);
                kx_DeallocateNURBSurface(&s);
                kx_DeallocateNURBCurve(&c);
                if (exact) continue;
                seen.insert(type);
                ++cases;
                IGESOutputParameters p;
                kx_InitIGESOutputParameters(&p);
                p.model = m;
                SDAH list{1, &o};
                p.objects = list;
                const std::string path = dir.file("sweep.igs");
                p.fileName = path.c_str();
                p.tolerance = tol;
                const char *name = kx_GetObjectName(o);
                std::ostringstream tag;
                tag << kx_GetTypeName(type) << " " << (name ? name : "?") << " of "
                    << file.substr(file.rfind('/') + 1) << " at scale " << scale;
                if (kx_WriteIGES(&p) != 1) {
                    char why[512] = "";
                    kx_GetIGESWriteFailure(why, sizeof why);
                    if (!name || !std::strstr(why, name))
                        broken.push_back(tag.str() + ": failed without naming it (" + why + ")");
                    continue;
                }
                kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
                tagKX_IGES_IMPORT opt;
                std::memset(&opt, 0, sizeof opt);
                opt.typeMask = 0xFFFFFFFFu;
                kx_OBJ read = nullptr;
                if (kx_ReadIges(path.c_str(), back, &opt) == 0)
                    for (kx_OBJ r = kx_GetModelFirstObj(back); r && !read; r = kx_GetObjectNextObj(r))
                        if (kx_GetObjectClass(r) == cls && kx_ForceValidTable(r)) read = r;
                const double d = read ? readBackDistance(o, read, surface) : HUGE_VAL;
                if (!(d <= 1.01 * tol + 1e-9 * kx_GetModelSize(m))) {
                    std::ostringstream line;
                    line << tag.str() << ": written, read back " << d << " off, tolerance " << tol;
                    broken.push_back(line.str());
                }
                kx_DestroyModel(back);
            }
            kx_DestroyModel(m);
        }
    }
    for (const std::string &b : broken)
        std::printf("%s\n", b.c_str());
    std::printf("%d cases, %zu break the rule\n", cases, broken.size());
    EXPECT_GT(cases, 10);
    EXPECT_TRUE(broken.empty());
}

} // namespace
