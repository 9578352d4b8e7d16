// Object record text: the pieces of the head, the formats of every pattern
// letter in full precision and in places mode, lists, wrapping at 72
// columns, tags, remarks, comment objects and records kept in error.
#include <gtest/gtest.h>

#include <charconv>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kxkernel/formula.h"
#include "kxkernel/model_file.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace kxi {
int textWritable(const char *s);
}

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

std::string syntax(kx_OBJ o, int precision) {
    const int n = kx_GetObjectSyntax(o, precision, nullptr);
    EXPECT_GT(n, 0);
    std::string s(size_t(n), '#');
    EXPECT_EQ(kx_GetObjectSyntax(o, precision, s.data()), 0);
    EXPECT_EQ(s.back(), '\0') << "the length query counts the terminator";
    s.pop_back();
    EXPECT_EQ(std::strlen(s.c_str()), s.size());
    return s;
}

// Builds an object with strings as well as reals, supports and integers.
kx_OBJ buildWithStrings(kx_MODEL m, const char *name, const char *type, std::vector<Arg> args,
                        std::vector<int32_t> ints, std::vector<const char *> strs) {
    SDAI si{0, nullptr};
    for (int32_t v : ints)
        kx_AppendToSDAI(&si, v);
    SDARS sr{0, 0, 0, nullptr};
    for (const Arg &a : args) {
        if (a.isObj)
            kx_AppendSuppToSDARS(&sr, a.obj);
        else
            kx_AppendRealToSDARS(&sr, a.value);
    }
    SDAS ss{0, nullptr};
    for (const char *s : strs)
        kx_AppendToSDAS(&ss, s);
    return kx_ObjectConstruct(m, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, nullptr);
}

class ObjectSyntax : public kxtest::KernelTest {};

TEST_F(ObjectSyntax, PointInFullPrecisionIsOneLine) {
    kx_OBJ p = point(model, "p1", 1.0, 0.1, -1.0 / 3.0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(syntax(p, -1), "AbsPoint p1 1 1 / 1 0.1 -0.3333333333333333 ;");
    // Full precision keeps 16 significant digits whatever the model's places.
    kx_SetModelPlaces(model, 1);
    EXPECT_EQ(syntax(p, -1), "AbsPoint p1 1 1 / 1 0.1 -0.3333333333333333 ;");
}

TEST_F(ObjectSyntax, HeadTagsAndRemark) {
    kx_OBJ p = point(model, "p1", 1, 2, 3);
    kx_SetObjectLayer(p, 5);
    kx_SetObjectUnitWt(p, 0.123456789);
    kx_SetObjectLocked(p, 1);
    ASSERT_EQ(kx_SetObjectRemark(p, "stem head"), 0);
    EXPECT_EQ(syntax(p, -1), "AbsPoint p1 1 1 L:5 W:0.123456789 R:1 \"stem head\" / 1 2 3 ;");
    // Places mode: unit-weight places of the units code plus two (mm g: 2 for
    // a weight per point, so four decimals).
    kx_SetModelUnits(model, KXU_MM_G);
    EXPECT_EQ(syntax(p, 3), "AbsPoint p1 1 1 L:5 W:0.1235 R:1 \"stem head\" / 1.0000000000e+00\n"
                            "     2.0000000000e+00 3.0000000000e+00 ;");
}

TEST_F(ObjectSyntax, UnitWeightPlacesFollowTheWeightKind) {
    struct Case {
        int units;
        const char *type;
        const char *want;
    } cases[] = {
        {KXU_M_KG, "AbsPoint", " W:2.5000 "},     // 2 + 2
        {KXU_M_MT, "AbsPoint", " W:2.5000000 "},  // 5 + 2
        {KXU_FT_ST, "AbsPoint", " W:2.5000000 "}, // the first code of that row
        {KXU_IN_LB, "Line", " W:2.50000 "},       // per length: 3 + 2
    };
    for (const Case &c : cases) {
        restart(nullptr);
        kx_SetModelUnits(model, c.units);
        kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0);
        kx_OBJ o = std::string(c.type) == "Line" ? build(model, "o", "Line", {Arg(a), Arg(b)}, {10, 1}) : a;
        ASSERT_NE(o, nullptr);
        kx_SetObjectUnitWt(o, 2.5);
        EXPECT_NE(syntax(o, 3).find(c.want), std::string::npos) << syntax(o, 3) << " / " << c.type;
    }
}

// Places mode: every real letter has its own format.
TEST_F(ObjectSyntax, RealFormatsByLetterInPlacesMode) {
    kx_SetModelPlaces(model, 3);
    // A valid box of largest measure 100: 2 + 3 = 5 significant figures, and
    // values above 100 switch to the exponent form.
    BBox box{{0, 0, 0}, {100, 50, 10}, 1};
    kx_SetModelBBox(model, &box);
    kx_OBJ p = point(model, "p", 99.5, 150.0, -100.0);
    EXPECT_EQ(syntax(p, 3), "AbsPoint p 1 1 / 99.500 1.50000e+02 -100.000 ;");

    // 'p' 'd' 'd' 'f' of PolarRelPt: degrees with four decimals when they
    // carry the angle, else with the digits it needs (the places are for
    // lengths: an angle cut to four decimals moves a point 10 m away).
    kx_OBJ q = build(model, "q", "PolarRelPt", {Arg(p), 12.345678, -0.5, 2.0});
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(syntax(q, 3), "PolarRelPt q 1 1 / p 12.345678 -0.5000 2.000 ;");
    EXPECT_EQ(syntax(q, -1), "PolarRelPt q 1 1 / p 12.345678 -0.5 2 ;");

    // 't' of a bead: six decimals; of a knot list: eight; each when they
    // carry the parameter, else the digits it needs.
    kx_OBJ c = build(model, "c", "Line", {Arg(p), Arg(q)}, {10, 1});
    kx_OBJ bead = build(model, "bd", "AbsBead", {Arg(c), 0.123456789});
    EXPECT_EQ(syntax(bead, 3), "AbsBead bd 1 1 / c 0.123456789 ;");
    kx_OBJ quarter = build(model, "bq", "AbsBead", {Arg(c), 0.25});
    EXPECT_EQ(syntax(quarter, 3), "AbsBead bq 1 1 / c 0.250000 ;");
    // A value too small for six decimals keeps the digits it needs.
    kx_OBJ tiny = build(model, "tn", "AbsBead", {Arg(c), 1.5e-9});
    EXPECT_EQ(syntax(tiny, 3), "AbsBead tn 1 1 / c 1.5e-09 ;");
    kx_OBJ knots = build(model, "k", "KnotList", {0.0, 0.123456789, 1.0}, {}, {3});
    EXPECT_EQ(syntax(knots, 3), "KnotList k\n    A:KXKListCount(1)\n    A:KXKListSize0(3) /\n    {"
                                " 0.00000000 0.123456789 1.00000000 } ;");

    // 't' of a LtNURBSurf: eight decimals for the interior knots of its
    // control net (3 x 3 points of orders 2: the middle knot of five in each
    // direction), six for the others.
    std::vector<Arg> lt = {Arg(kx_DEFAULTOBJECT), 1.0, 1.0, 1.0, 0.0, 0.0, 0.123456789, 1.0, 1.0, 0.0, 0.0,
                           0.000412345678,        1.0, 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (double x : {double(i), double(j), 0.0, 1.0})
                lt.emplace_back(x);
    kx_OBJ ls = build(model, "ls", "LtNURBSurf", lt, {4, 1, 4, 1, 0, 1, 1, 3}, {5, 5, 9});
    ASSERT_NE(ls, nullptr);
    const std::string text = syntax(ls, 3);
    EXPECT_NE(text.find("{ 0.000000 0.000000 0.123456789 1.000000 1.000000 }"), std::string::npos) << text;
    EXPECT_NE(text.find("{ 0.000000 0.000000 0.000412345678 1.000000 1.000000 }"), std::string::npos) << text;

    // 'K' of a GeoSnake: seven significant figures, or the digits the
    // value needs.
    kx_OBJ m1 = build(model, "m1", "AbsMagnet", {Arg(p), 0.1, 0.2});
    kx_OBJ g =
        build(model, "g", "GeoSnake",
              {Arg(kx_DEFAULTOBJECT), 0.0123456789, Arg(kx_DEFAULTOBJECT), 0.5, Arg(m1)}, {10, 1}, {1});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(syntax(g, 3),
              "GeoSnake g 1 1 10x1\n    A:KXKListCount(1)\n    A:KXKListSize0(1) / * 0.0123456789 *"
              " 0.500000\n    { m1 } ;");
}

// Places mode writes a length inside the box as printf's "%.*f" does: its
// exact binary value rounded half to even at every count of places,
// including the values that lie exactly on a half (0.125 at two places),
// those just beside one in binary (2.675 is 2.67499999...), the negative
// ones that round to zero ("-0.000") and values of every size the box holds.
TEST_F(ObjectSyntax, PlacesModeRoundsAsPrintfDoes) {
    BBox box{{-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9}, 1};
    kx_SetModelBBox(model, &box);
    // A tolerance so coarse that every length may be rounded to the places.
    kx_SetModelTolerance(model, 0, 1e12);
    std::vector<double> values = {0.125,
                                  0.375,
                                  2.675,
                                  1.005,
                                  -0.0005,
                                  0.0005,
                                  -0.0,
                                  0.0,
                                  1e-9,
                                  -1e-9,
                                  0.5,
                                  1.5,
                                  2.5,
                                  1234.5675,
                                  9.9995,
                                  99999.5,
                                  0.045,
                                  0.0049999,
                                  8.345e-7,
                                  123456789.0625,
                                  -2.5e-4,
                                  7.0e-10,
                                  999999.9999999,
                                  4503599627370495.5 / 1e7};
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < 400; ++i) {
        const double mag = std::pow(10.0, -9.0 + 18.0 * next());
        values.push_back((next() < 0.5 ? -1.0 : 1.0) * mag);
        // Values on a half at some count of places: k / 2^m.
        values.push_back(std::ldexp(std::floor(next() * 4096.0) + 0.5, -int(next() * 12.0)));
    }
    int n = 0;
    for (int places = 0; places <= 9; ++places) {
        kx_SetModelPlaces(model, places);
        for (double v : values) {
            kx_OBJ p = point(model, ("pr" + std::to_string(n++)).c_str(), v, 0.0, 0.0);
            ASSERT_NE(p, nullptr);
            char want[512];
            std::snprintf(want, sizeof want, "%.*f", places, v);
            const std::string text = syntax(p, places);
            const size_t from = text.find("/ ") + 2;
            EXPECT_EQ(text.substr(from, text.find(' ', from) - from), want) << "places " << places;
            kx_ObjectDestroy(p);
        }
    }
}

// Full precision (reals and unit weights) in the fewest significant figures
// that read back as the same double, the figures printf's %.*g needs, and 7
// figures for a per-length Variable in places mode, against printf on
// values that print without an exponent and with one, exact halves at the
// last figure (round to even), their neighbours, values that round up to
// the next power of ten, and zeros of both signs.
TEST_F(ObjectSyntax, GeneralFormatsRoundAsPrintfDoes) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e15 + 0.5,
                                  1e15 + 1.5,
                                  4503599627370495.5,
                                  100000000000000.5,
                                  100000000000001.5,
                                  1234567.5,
                                  1234568.5,
                                  0.12345675,
                                  9.9999999999999995e-5,
                                  1e-4,
                                  0.99999999999999989,
                                  99999.999999999985,
                                  9999999.5,
                                  9999999.4999999,
                                  999999999999999.9,
                                  9999999999999999.0,
                                  1e16,
                                  123456789012345678.0,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  0.1,
                                  0.3,
                                  1e-5,
                                  5e-324,
                                  DBL_MAX,
                                  0.1 + 0.2,
                                  1.0000000000000002,
                                  0.00012345678901234567};
    uint64_t seed = 104;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < 300; ++i) {
        const double v = (next() < 0.5 ? -1.0 : 1.0) * std::pow(10.0, -6.0 + 24.0 * next());
        values.push_back(v);
        // A short decimal, as typed, and its neighbours.
        const double typed = std::round(v * 1e3) / 1e3;
        values.push_back(typed);
        values.push_back(std::nextafter(typed, 0.0));
        values.push_back(std::nextafter(typed, 1e300));
    }
    const std::vector<double> listed = values;
    for (double v : listed)
        for (double toward : {-DBL_MAX, DBL_MAX})
            values.push_back(std::nextafter(v, toward));
    auto printed = [](const char *format, double v) {
        char text[512];
        std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    auto value = [](const std::string &text, const std::string &after) {
        const size_t from = text.find(after) + after.size();
        return text.substr(from, text.find(' ', from) - from);
    };
    BBox box{{-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9}, 1};
    kx_SetModelBBox(model, &box);
    s_UnitDimensions perLength{};
    perLength.power[KXUD_L] = -1;
    int n = 0;
    for (double v : values) {
        const std::string name = "g" + std::to_string(n++);
        kx_OBJ p = point(model, name.c_str(), v, 0.0, 0.0);
        ASSERT_NE(p, nullptr);
        // The figures printf needs to carry the value: the text reads back
        // bit for bit and is no longer than printf's with those figures.
        int figures = 1;
        while (figures < 17 && std::strtod(printed(("%." + std::to_string(figures) + "g").c_str(), v).c_str(),
                                               nullptr) != v)
            ++figures;
        const std::string shortest = printed(("%." + std::to_string(figures) + "g").c_str(), v);
        auto exact = [&](const std::string &text) {
            const double back = std::strtod(text.c_str(), nullptr);
            return std::memcmp(&back, &v, sizeof v) == 0 && text.size() <= shortest.size();
        };
        const std::string full = value(syntax(p, -1), "/ ");
        EXPECT_TRUE(exact(full)) << full << " " << std::hexfloat << v;
        if (v != 0.0 && std::isfinite(v)) {
            kx_SetObjectUnitWt(p, v);
            const std::string weight = value(syntax(p, -1), "W:");
            EXPECT_TRUE(exact(weight)) << weight << " " << std::hexfloat << v;
        }
        kx_ObjectDestroy(p);
        kx_OBJ k = build(model, name.c_str(), "Variable", {v, -DBL_MAX, DBL_MAX});
        ASSERT_NE(k, nullptr);
        kx_SetRealUnitDimensions(k, perLength);
        // Seven significant figures when they carry the value, else the
        // fewest digits that do.
        std::string want = printed("%.7g", v);
        if (std::isfinite(v) && std::strtod(want.c_str(), nullptr) != v) {
            char shortest[64];
            want.assign(shortest, std::to_chars(shortest, shortest + sizeof shortest, v).ptr);
        }
        EXPECT_EQ(value(syntax(k, 3), "/ "), want) << std::hexfloat << v;
        kx_ObjectDestroy(k);
    }
}

// A bead's parameter in places mode: six decimals while they carry the
// value exactly, else the fewest figures that do (a parameter cut to six
// decimals moves the bead).
TEST_F(ObjectSyntax, ParametersKeepSixDecimalsOnlyWhileTheyCarryTheValue) {
    kx_SetModelPlaces(model, 3);
    kx_OBJ a = point(model, "a", 0.0, 0.0, 0.0);
    kx_OBJ b = point(model, "b", 1.0, 0.0, 0.0);
    kx_OBJ c = build(model, "c", "Line", {Arg(a), Arg(b)}, {10, 1});
    const struct {
        double t;
        const char *text;
    } cases[] = {{0.123456789, "0.123456789"},
                 {0.001, "0.001000"},
                 {0.00099, "0.000990"},
                 {5.5e-4, "0.000550"},
                 {1.0000005e-4, "0.00010000005"},
                 {1.234e-7, "1.234e-07"},
                 {4e-7, "4e-07"},
                 {-4e-7, "-4e-07"},
                 {-0.5, "-0.500000"},
                 {2.0000004e-6, "2.0000004e-06"},
                 {1.6e-6, "1.6e-06"},
                 {0.0003996, "0.0003996"}};
    int n = 0;
    for (const auto &k : cases) {
        kx_OBJ bead = build(model, ("bd" + std::to_string(n++)).c_str(), "AbsBead", {Arg(c), k.t});
        ASSERT_NE(bead, nullptr);
        const std::string text = syntax(bead, 3);
        EXPECT_EQ(text.substr(text.find("/ c ") + 4), std::string(k.text) + " ;") << k.t;
    }
}

TEST_F(ObjectSyntax, WithoutAValidBoxEveryNonZeroLengthTakesTenFigures) {
    kx_SetModelPlaces(model, 2);
    kx_OBJ p = point(model, "p", 0.0, -2.5, 1e-3);
    EXPECT_EQ(syntax(p, 2), "AbsPoint p 1 1 / 0.00 -2.5000000000e+00 1.0000000000e-03 ;");
}

TEST_F(ObjectSyntax, IntegerAndStringLetters) {
    kx_OBJ o = point(model, "o", 0, 0, 0);
    // RPYFrame "bpFddd": a byte integer written in three columns.
    kx_OBJ f = build(model, "f", "RPYFrame", {Arg(o), Arg(kx_DEFAULTOBJECT), 1.0, 2.0, 3.0}, {7});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(syntax(f, -1), "RPYFrame f 1 1 /   7 o * 1 2 3 ;");
    // TabPoint "giF": a quoted string and an integer.
    kx_OBJ t = buildWithStrings(model, "t", "TabPoint", {Arg(f)}, {-12}, {"offsets.3DA"});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(syntax(t, -1), "TabPoint t 1 1 / \"offsets.3DA\" -12 f ;");
}

TEST_F(ObjectSyntax, DivisionsOrientationAndSurfaceRows) {
    std::vector<Arg> pts;
    char name[8];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "p%d", i);
        pts.emplace_back(point(model, name, i, 0, 0));
    }
    // BSurf "bbbbbTTi(p)": two division pairs, the orientation, two kinds and
    // the row length 3; a row ends after every third point.
    kx_OBJ s = build(model, "s", "BSurf", pts, {8, 2, 6, 3, 1, 3, 3, 3}, {6});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(syntax(s, -1), "BSurf s 1 1 8x2 6x3 1\n    A:KXKListCount(1)\n    A:KXKListSize0(6) / 3 3 3\n"
                             "    { p0 p1 p2\n      p3 p4 p5 } ;");
}

TEST_F(ObjectSyntax, ListRecordIsExact) {
    // A curve whose relabel support is the default object and whose list
    // holds twelve points: the exact text, wrap by wrap.
    std::vector<Arg> args{Arg(kx_DEFAULTOBJECT)};
    char name[16];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "station%02d", i);
        args.emplace_back(point(model, name, i, 0, 0));
    }
    kx_OBJ c = build(model, "c", "BCurve", args, {10, 1, 2}, {12});
    ASSERT_NE(c, nullptr);
    // Pieces are never split: the seventh station would pass column 72, so
    // it starts the next line after the list's indent of five blanks.
    EXPECT_EQ(syntax(c, -1), "BCurve c 1 1 10x1\n"
                             "    A:KXKListCount(1)\n"
                             "    A:KXKListSize0(12) / * 2\n"
                             "    { station00 station01 station02 station03 station04 station05\n"
                             "      station06 station07 station08 station09 station10 station11 } ;");
}

TEST_F(ObjectSyntax, ObjectAttributesAreTagsOnTheirOwnLines) {
    kx_OBJ p = point(model, "p", 0, 0, 0);
    s_AttributeDef *note = nullptr, *hidden = nullptr, *bytes = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "note", KX_ATTR_STRING, 0, &note), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "scratch", KX_ATTR_INTEGER, KX_ATTR_TEMPORARY, &hidden), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "raw", KX_ATTR_BYTE, 0, &bytes), 0);
    kx_SetStringAttribute(p, note, "frame 12");
    kx_SetIntegerAttribute(p, hidden, 5);
    const unsigned char data[3] = {0x0A, 0x1F, 0x00};
    kx_SetBytesAttribute(p, bytes, 3, data);
    EXPECT_EQ(syntax(p, -1), "AbsPoint p 1 1\n    A:note(\"frame 12\")\n    A:raw((0A 1F 00)) / 0 0 0 ;");

    // The same tags through the record line of the attribute writer.
    char buf[128] = "AbsPoint p 1 1";
    KXRecordLine line{buf, sizeof buf, int32_t(std::strlen(buf)), int32_t(std::strlen(buf)), -1, 10, 0,
                      72,  4};
    EXPECT_EQ(kx_WriteObjectAttributes(p, &line), 0);
    EXPECT_STREQ(buf, "AbsPoint p 1 1\n    A:note(\"frame 12\")\n    A:raw((0A 1F 00))");
    EXPECT_EQ(line.length, int32_t(std::strlen(buf)));
    EXPECT_EQ(line.column, 4 + int32_t(std::strlen("A:raw((0A 1F 00))")));

    // A buffer too small is cut, never overrun; the length still counts all.
    char small[20];
    std::memset(small, 'x', sizeof small);
    KXRecordLine cut{small, 16, 0, 0, -1, 10, 0, 72, 4};
    EXPECT_EQ(kx_WriteObjectAttributes(p, &cut), 0);
    EXPECT_EQ(std::strlen(small), 15u);
    EXPECT_EQ(small[16], 'x');
    EXPECT_EQ(cut.length, int32_t(std::strlen("\n    A:note(\"frame 12\")\n    A:raw((0A 1F 00))")));
}

// A tag longer than the record's width starts its own line once and runs
// past the width there (the next piece then starts a line of its own): no
// line of blanks before it.
TEST_F(ObjectSyntax, ALongTagTakesOneLine) {
    kx_OBJ p = point(model, "p", 0, 0, 0);
    s_AttributeDef *file = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "file", KX_ATTR_STRING, 0, &file), 0);
    const std::string path = "components/" + std::string(70, 'c') + ".VC2";
    kx_SetStringAttribute(p, file, path.c_str());
    EXPECT_EQ(syntax(p, -1), "AbsPoint p 1 1\n    A:file(\"" + path + "\")\n     / 0 0 0 ;");
}

// Pieces longer than the writer's buffers (a tag's value past the first
// 256 bytes asked for, a tag past the buffer of pending pieces) are written
// whole, between the pieces around them.
TEST_F(ObjectSyntax, PiecesLongerThanTheWritersBuffersAreWhole) {
    kx_OBJ p = point(model, "p", 0.5, 0, 0);
    ASSERT_EQ(kx_SetObjectRemark(p, "aft"), 0);
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "raw", KX_ATTR_BYTE, 0, &def), 0);
    // 256 bytes, the most a written block holds, make a piece of 767
    // characters: past the writer's short buffer.
    for (size_t count : {100u, 256u}) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> bytes(count);
        std::string hex = "(";
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<unsigned char>(i * 37);
            char two[4];
            std::snprintf(two, sizeof two, "%02X", bytes[i]);
            hex += (i ? " " : "") + std::string(two);
        }
        hex += ")";
        ASSERT_EQ(kx_SetBytesAttribute(p, def, int(count), bytes.data()), 0);
        EXPECT_EQ(syntax(p, 3),
                  "AbsPoint p 1 1\n    A:raw(" + hex + ")\n     \"aft\" / 5.0000000000e-01 0.000 0.000 ;");
    }
}

TEST_F(ObjectSyntax, CommentObjectsAndRecordsKeptInError) {
    SDAS strs{0, nullptr};
    kx_AppendToSDAS(&strs, "hull lines of 1998");
    kx_OBJ c = kx_ObjectConstruct(model, "@1", 0, 0, 0, 0, 0.0, nullptr, 0, nullptr, nullptr, &strs, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(syntax(c, -1), "// hull lines of 1998");
    EXPECT_EQ(kx_GetObjectSyntax(c, -1, nullptr), int(std::strlen("// hull lines of 1998")) + 1);

    // A record read in error keeps its text as remark and is written back
    // exactly, line breaks and quotes included.
    const char *text = "Frobnicate x 1 1\n    \"odd\" / a b ;";
    char *remark = strdup(text);
    SDARS none{0, 0, 0, nullptr};
    kx_OBJ kept = kx_ObjectConstruct(model, "@3", kx_GetTypeNo("AbsPoint"), 1, 1, 0, 0.0, remark, 0, nullptr,
                                     &none, nullptr, nullptr);
    ASSERT_NE(kept, nullptr);
    kx_SetObjectError(kept, 9);
    ASSERT_EQ(kx_HasSyntaxError(kept), 1);
    EXPECT_EQ(syntax(kept, -1), text);
    EXPECT_EQ(kx_GetObjectSyntax(kept, 3, nullptr), int(std::strlen(text)) + 1);

    // Text that lost its closing ";" gets it back, so the next record stands.
    kx_OBJ cut = kx_ObjectConstruct(model, "@4", kx_GetTypeNo("AbsPoint"), 1, 1, 0, 0.0,
                                    strdup("AbsPoint q 1 1 / 1 2"), 0, nullptr, &none, nullptr, nullptr);
    kx_SetObjectError(cut, 11);
    EXPECT_EQ(syntax(cut, -1), "AbsPoint q 1 1 / 1 2 ;");

    // Without a stored text there is nothing to give back: the object is
    // formatted as it stands.
    kx_OBJ p = point(model, "p", 1, 2, 3);
    kx_SetObjectError(p, 16);
    EXPECT_EQ(syntax(p, -1), "AbsPoint p 1 1 / 1 2 3 ;");
}

TEST_F(ObjectSyntax, TextWritableBetweenQuotes) {
    EXPECT_EQ(kxi::textWritable(nullptr), 1);
    EXPECT_EQ(kxi::textWritable(""), 1);
    EXPECT_EQ(kxi::textWritable("stem 'a' / ; {}"), 1);
    EXPECT_EQ(kxi::textWritable("say \"hi\""), 0);
    EXPECT_EQ(kxi::textWritable("two\nlines"), 0);
    EXPECT_EQ(kxi::textWritable("cr\r"), 0);
}

TEST_F(ObjectSyntax, RemarksAndStringsNeverBreakTheirQuotes) {
    kx_OBJ p = point(model, "p", 0, 0, 0);
    // Such a remark is refused where it is set; should one reach the writer
    // all the same, it is written so that the record still reads.
    const int rc = kx_SetObjectRemark(p, "say \"hi\"\nthere");
    const std::string s = syntax(p, -1);
    if (rc == 0)
        EXPECT_EQ(s, "AbsPoint p 1 1 \"say 'hi' there\" / 0 0 0 ;");
    else
        EXPECT_EQ(s, "AbsPoint p 1 1 / 0 0 0 ;");
    kx_OBJ f = build(model, "f", "Frame3", {Arg(p), Arg(p), Arg(p)});
    kx_OBJ t = buildWithStrings(model, "t", "TabPoint", {Arg(f)}, {1}, {"a\"b\nc"});
    EXPECT_EQ(syntax(t, -1), "TabPoint t 1 1 / \"a'b c\" 1 f ;");
}

TEST_F(ObjectSyntax, VariablesWithValueDimensionsAndRange) {
    struct Case {
        double min, max;
        int lengthPower;
        const char *want;
    } cases[] = {
        {-DBL_MAX, DBL_MAX, 0, "Variable v / 2.5 ;"},     {-DBL_MAX, 10.0, 0, "Variable v / 2.5 (, 10 ) ;"},
        {0.5, DBL_MAX, 0, "Variable v / 2.5 ( 0.5, ) ;"}, {0.5, 10.0, 1, "Variable v / 2.5 L ( 0.5, 10 ) ;"},
        {-DBL_MAX, DBL_MAX, 2, "Variable v / 2.5 L^2 ;"},
    };
    for (const Case &c : cases) {
        restart(nullptr);
        kx_OBJ v = build(model, "v", "Variable", {2.5, c.min, c.max});
        ASSERT_NE(v, nullptr);
        s_UnitDimensions d{};
        d.power[KXUD_L] = int8_t(c.lengthPower);
        kx_SetRealUnitDimensions(v, d);
        EXPECT_EQ(syntax(v, -1), c.want);
    }
    // The value's format follows the length power: K for L^-1, f for L, t
    // otherwise, each when it carries the value (else the digits it
    // needs); time squared downwards gives "T^-2".
    kx_SetModelPlaces(model, 2);
    kx_OBJ a = build(model, "a", "Variable", {0.1234567, -DBL_MAX, DBL_MAX});
    s_UnitDimensions d{};
    d.power[KXUD_L] = -1;
    d.power[KXUD_T] = -2;
    d.power[KXUD_M] = 1;
    kx_SetRealUnitDimensions(a, d);
    EXPECT_EQ(syntax(a, 2), "Variable a / 0.1234567 L^-1 M T^-2 ;");
    kx_SetObjectReal(a, 0, 0.123456789);
    EXPECT_EQ(syntax(a, 2), "Variable a / 0.123456789 L^-1 M T^-2 ;");
    d = s_UnitDimensions{};
    kx_SetRealUnitDimensions(a, d);
    EXPECT_EQ(syntax(a, 2), "Variable a / 0.123456789 ;");
    kx_SetObjectReal(a, 0, 0.125);
    EXPECT_EQ(syntax(a, 2), "Variable a / 0.125000 ;");
    // A Real support in place of a bound is written by its name.
    kx_OBJ b = build(model, "b", "Variable", {Arg(a), 0.0, 1.0});
    EXPECT_EQ(syntax(b, -1), "Variable b / a ( 0, 1 ) ;");
}

TEST_F(ObjectSyntax, FormulaExpressionAndDimensions) {
    kx_OBJ a = build(model, "a", "Variable", {2.0, -DBL_MAX, DBL_MAX});
    kx_OBJ f = build(model, "f", "Formula", {Arg(a), 3.0});
    ASSERT_NE(f, nullptr);
    const uint8_t code[] = {0, 1, KXFC_MUL};
    s_UnitDimensions d{};
    d.power[KXUD_L] = 1;
    kx_SetRealUnitDimensions(a, d);
    ASSERT_EQ(kx_SetFormulaCode(f, code, 3, d), 0);
    const int n = kx_PrintFormulaCode(code, 3, f, nullptr, 0);
    ASSERT_GT(n, 0);
    std::string expr(size_t(n), '\0');
    ASSERT_EQ(kx_PrintFormulaCode(code, 3, f, expr.data(), expr.size()), 0);
    expr.resize(std::strlen(expr.c_str()));
    EXPECT_EQ(syntax(f, -1), "Formula f / { " + expr + " } L ;");
}

// A record read in error is written back as its text. What the user
// changes since that the text's head states (layer, visibility, name, ...)
// would be lost at the next save, so the change is refused with the
// object's error code; layer moves count only the objects they moved, and
// the saved file agrees with what the kernel reports.
TEST_F(ObjectSyntax, ARecordKeptForItsTextRefusesHeadChanges) {
    int rc = -1;
    kx_MODEL m = kxtest::readText("Vesmar 1.34\nBeginModel;\n"
                                  "AbsPoint a 1 1 L:3 / 0 0 0 ;\n"
                                  "AbsPoint b 1 1 L:3 / 1 2 ;\n" // too few values: kept for its text
                                  "AbsPoint c 1 1 L:3 / 2 0 0 ;\n"
                                  "EndModel;\n",
                                  &rc);
    ASSERT_NE(m, nullptr);
    kx_OBJ a = kx_GetObjectFromName(m, "a"), b = kx_GetObjectFromName(m, "b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(kx_HasSyntaxError(b), 1);
    const int code = kx_GetObjectError(b);
    int moved = -1;
    kx_MoveLayer(m, 3, 5, 0, 0, &moved);
    EXPECT_EQ(moved, 2) << "the kept record is not counted as moved";
    EXPECT_EQ(kx_GetObjectLayer(a), 5);
    EXPECT_EQ(kx_GetObjectLayer(b), 3);
    struct {
        const char *what;
        int rc;
    } changes[] = {{"layer", kx_SetObjectLayer(b, 7)},
                   {"visibility", kx_SetObjectVis(b, -1)},
                   {"name", kx_SetObjectName(b, "b2")},
                   {"colour", kx_SetObjectColor(b, 9)},
                   {"locked", kx_SetObjectLocked(b, 1)},
                   {"unit weight", kx_SetObjectUnitWt(b, 2.5)},
                   {"a name the user gives", kx_SetObjectName(b, "@7x")}};
    for (auto &c : changes)
        EXPECT_EQ(c.rc, code) << c.what;
    EXPECT_EQ(kx_GetObjectLayer(b), 3);
    EXPECT_EQ(kx_GetObjectVis(b), 1);
    EXPECT_STREQ(kx_GetObjectName(b), "b");
    EXPECT_EQ(kx_SetObjectLayer(b, 3), 0) << "the layer the text states already";
    // Stepping aside under a temporary name (as an edit does while its
    // replacement is built) and back loses nothing: the text holds neither.
    const std::string temp = kx_MakeTempName(m);
    EXPECT_EQ(kx_SetObjectName(b, temp.c_str()), 0);
    EXPECT_EQ(kx_SetObjectName(b, "b"), 0);
    // The saved text agrees: two records on layer 5, the kept one as read.
    const std::string text = kxtest::writeText(m);
    EXPECT_NE(text.find("AbsPoint b 1 1 L:3 / 1 2 ;"), std::string::npos) << text;
    size_t n5 = 0;
    for (size_t at = text.find("L:5"); at != std::string::npos; at = text.find("L:5", at + 1))
        ++n5;
    EXPECT_EQ(n5, 2u) << text;
    // An object read without an error changes freely, and so does one whose
    // syntax error was set without a text to keep (it is written as it
    // stands).
    kx_OBJ fresh = kxtest::point(m, "d", 0, 0, 0);
    EXPECT_EQ(kx_SetObjectLayer(fresh, 7), 0);
    kx_SetObjectError(fresh, 16);
    EXPECT_EQ(kx_SetObjectLayer(fresh, 8), 0);
    EXPECT_EQ(kx_GetObjectLayer(fresh), 8);
    kx_DestroyModel(m);
}

} // namespace
