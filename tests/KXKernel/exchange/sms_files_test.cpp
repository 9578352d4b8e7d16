// SMS card files: frames and curve lines read into points and curves (card
// coordinates turned into model coordinates, continuation cards, the unit
// card setting the model's units, a curve line flat in its second view
// made one curve), the log, the card errors and the names refused; the
// writer's refusal of other units, its card names, and a frame written
// and read back onto the same curve.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kxkernel/kxkernel.h"
#include "support/child_process.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

class SmsFiles : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    int import(const std::string &text, int log = 0) {
        return kx_ImportSMS(model, tmp.write("deck.sms", text).c_str(), 0, log);
    }
    bool at(const char *name, double x, double y, double z) {
        double p[3];
        kx_OBJ o = kx_GetObjectFromName(model, name);
        if (!o || !kx_EvalPoint(o, p)) return false;
        return std::fabs(p[0] - x) < 1e-9 && std::fabs(p[1] - y) < 1e-9 && std::fabs(p[2] - z) < 1e-9;
    }
    std::string written(const std::vector<kx_OBJ> &objs, int *rc) {
        const std::string path = tmp.path("out.sms");
        FILE *f = std::fopen(path.c_str(), "w");
        SDAH list{int(objs.size()), const_cast<kx_OBJ *>(objs.data())};
        *rc = kx_WriteSMS(f, model, &list, 0.001, 7);
        std::fclose(f);
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SmsFiles, FrameRowsWithContinuationCards) {
    // Frame F1 at x = 3: rows (a, b) = (z, -y); the "    " lines are more
    // CORD rows.
    const std::string deck = "RMKS a frame [with a comment\n"
                             "UNIT 2\n"
                             "DATA TEST 1\n"
                             "FRAM F1 3.0 midship\n"
                             "READ 3\n"
                             "CORD 1 0.0 0.0 S\n"
                             "     2 1.0 -1.0 S\n"
                             "     3 2.0 -1.5 S 45\n"
                             "FEND\n"
                             "ENDD\n";
    ASSERT_EQ(kx_GetModelUnits(model), 0);
    ASSERT_EQ(import(deck, 1), 0);
    EXPECT_EQ(kx_GetModelUnits(model), 5);
    EXPECT_GE(kx_GetModelPlaces(model), 6);
    EXPECT_TRUE(at("F11", 3, 0, 0));
    EXPECT_TRUE(at("F12", 3, 1, 1));
    EXPECT_TRUE(at("F13", 3, 1.5, 2));
    kx_OBJ curve = kx_GetObjectFromName(model, "F1");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(kx_GetObjectType(curve), KX_TYPE_CCURVE);
    EXPECT_EQ(kx_GetObjectError(curve), 0);
    EXPECT_GT(kx_GetObjectLayer(curve), 0);
    std::ifstream log(tmp.path("sms_log.txt"));
    std::stringstream s;
    s << log.rdbuf();
    EXPECT_EQ(s.str().rfind("SMS import log file   ", 0), 0u);
    EXPECT_NE(s.str().find("FRAM  F1     3.000\n"), std::string::npos) << s.str();
    EXPECT_NE(s.str().find("error = 0\n"), std::string::npos);
}

// The log is written beside the input by replacement: a FIFO of its name
// neither blocks the import nor is written to, and a link of its name is
// replaced by the log while the file it named keeps its text.
TEST_F(SmsFiles, LogNeverWritesIntoAFifoOrThroughALink) {
    const std::string deck = "UNIT 2\nDATA TEST 1\nFRAM F1 3.0 midship\nREAD 2\nCORD 1 0.0 0.0 S\n"
                             "     2 1.0 -1.0 S\nFEND\nENDD\n";
    const std::string log = tmp.path("sms_log.txt");
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_EQ(
        kxtest::runInChild([&] { return import(deck, 1) == 0 && kx_GetObjectFromName(model, "F11"); }, 120),
        "");
    struct stat st;
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left alone";

    ASSERT_EQ(::unlink(log.c_str()), 0);
    const std::string victim = tmp.write("victim.txt", "keep me\n");
    ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
    ASSERT_EQ(import(deck, 1), 0);
    std::ifstream v(victim);
    std::stringstream vs;
    vs << v.rdbuf();
    EXPECT_EQ(vs.str(), "keep me\n");
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the log";
    std::ifstream l(log);
    std::stringstream ls;
    ls << l.rdbuf();
    EXPECT_EQ(ls.str().rfind("SMS import log file   ", 0), 0u);
    EXPECT_NE(ls.str().find("error = 0\n"), std::string::npos);
}

TEST_F(SmsFiles, CurveLineFlatInItsSecondView) {
    // Views 3 (a = x, b = z) and 1 (a = z, b = -y): the second view shows
    // -y constant at -2, so one curve in the plane y = 2.
    const std::string deck = "UNIT 1\nCLNS TEST 1\nCLIN SH sheer 3 1 S S S\n"
                             "VIEW 3\nREAD 3\nCORD 1 0 5 S\n     2 10 5.5 S\n     3 20 6.5 S\nVEND\n"
                             "VIEW 1\nREAD 2\nCORD 1 5 -2 S\n     2 6.5 -2 S\nVEND\nCEND\nENDC\n";
    ASSERT_EQ(import(deck), 0);
    EXPECT_EQ(kx_GetModelUnits(model), 4);
    EXPECT_TRUE(at("SH1", 0, 2, 5));
    EXPECT_TRUE(at("SH3", 20, 2, 6.5));
    ASSERT_NE(kx_GetObjectFromName(model, "SH"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(model, "SHX"), nullptr);
}

// Views 1 then 3: the second view's plane column is its first (a = x),
// since 3 does not follow 1. Rows of view 3 at x = 5 (heights differing)
// make one section at x = 5; rows at one height but differing x make a
// curve in each view.
TEST_F(SmsFiles, CurveLineFlatnessReadsTheColumnItsViewPairNames) {
    const std::string head = "UNIT 2\nCLNS TEST 1\nCLIN SC section 1 3 S S S\n"
                             "VIEW 1\nREAD 3\nCORD 1 0 0 S\n     2 1 -1 S\n     3 2 -1.5 S\nVEND\n";
    ASSERT_EQ(import(head + "VIEW 3\nREAD 2\nCORD 1 5 0 S\n     2 5 2 S\nVEND\nCEND\nENDC\n"), 0);
    ASSERT_NE(kx_GetObjectFromName(model, "SC"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(model, "SCX"), nullptr);
    // View 1 rows (a, b) = (z, -y) in the plane x = 5.
    EXPECT_TRUE(at("SC1", 5, 0, 0));
    EXPECT_TRUE(at("SC3", 5, 1.5, 2));
    restart(nullptr);
    ASSERT_EQ(import(head + "VIEW 3\nREAD 2\nCORD 1 5 1 S\n     2 6 1 S\nVEND\nCEND\nENDC\n"), 0);
    EXPECT_EQ(kx_GetObjectFromName(model, "SC"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(model, "SCX"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(model, "SCZ"), nullptr);
}

// A curve line whose second view does not hold one value in its plane
// column is built once per view, named with the view's axis letter (1 X,
// 2 Y, 3 Z) and lying in that view's plane through 0.
TEST_F(SmsFiles, CurveLineNotFlatIsBuiltInEachView) {
    const std::string deck = "UNIT 2\nCLNS TEST 1\nCLIN SH sheer 3 1 S S S\n"
                             "VIEW 3\nREAD 3\nCORD 1 0 5 S\n     2 10 5.5 S\n     3 20 6.5 S\nVEND\n"
                             "VIEW 1\nREAD 2\nCORD 1 5 -2 S\n     2 6.5 -2.5 S\nVEND\nCEND\nENDC\n";
    ASSERT_EQ(import(deck), 0);
    EXPECT_EQ(kx_GetObjectFromName(model, "SH"), nullptr);
    for (const char *n : {"SHZ", "SHX"}) {
        kx_OBJ o = kx_GetObjectFromName(model, n);
        ASSERT_NE(o, nullptr) << n;
        EXPECT_EQ(kx_GetObjectError(o), 0) << n;
    }
    // View 3: (a, b) = (x, z) at y = 0; view 1: (a, b) = (z, -y) at x = 0.
    EXPECT_TRUE(at("SHZ1", 0, 0, 5));
    EXPECT_TRUE(at("SHZ3", 20, 0, 6.5));
    EXPECT_TRUE(at("SHX1", 0, 2, 5));
    EXPECT_TRUE(at("SHX2", 0, 2.5, 6.5));
}

// A frame whose third row is a knuckle is two pieces joined; a tangent
// row at the start adds its guide point 0.01 along the row's angle; an
// ESSI arc turning negatively gets its middle point on the quarter between
// its ends, and the frame F0 holds the points when asked for.
TEST_F(SmsFiles, KnucklesTangentsAndArcs) {
    const std::string deck = "UNIT 2\nDATA TEST 1\nFRAM K 2.0 knuckled\nREAD 5\n"
                             "CORD 1 0 0 T 90\n     2 1 -1 S\n     3 2 -1 K\n     4 3 -2 S\n     5 4 -2 S\n"
                             "READ 2\nESSI 1 0 0 1 1 1 0 2\n     2 1 1 1 0 0 0 0\nFEND\nENDD\n";
    ASSERT_EQ(import(deck), 0);
    for (const char *name : {"Ka", "Kb", "K"}) {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(kx_GetObjectError(o), 0) << name;
    }
    EXPECT_EQ(kx_GetObjectType(kx_GetObjectFromName(model, "K")), KX_TYPE_POLYCURVE2);
    // (a, b) = (z, -y): the guide of row 1 at angle 90 lies 0.01 along b.
    EXPECT_TRUE(at("K1a", 2, -0.01, 0));
    double g[3] = {};
    double t[2] = {0, 1}, p[6];
    ASSERT_TRUE(kx_EvalCurve(kx_GetObjectFromName(model, "K"), t, 2, 0, 0, p));
    EXPECT_NEAR(p[2], 0, 1e-9);
    EXPECT_NEAR(p[5], 4, 1e-9);
    EXPECT_NEAR(p[4], 2, 1e-9);
    // The arc about (a, b) = (1, 0) from (0, 0) to (1, 1), turning
    // negatively, is the quarter through angle 135 degrees.
    // (written with the records' six decimals)
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(model, "Ke2"), g));
    EXPECT_NEAR(g[0], 2, 1e-6);
    EXPECT_NEAR(g[1], -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(g[2], 1 - std::sqrt(0.5), 1e-6);
    EXPECT_TRUE(at("Ke5", 2, -1, 2));
    ASSERT_TRUE(kx_EvalCurve(kx_GetObjectFromName(model, "Ke"), t, 2, 0, 0, p));
    EXPECT_NEAR(p[5], 2, 1e-9);

    // In the frame F0 (rolled and pitched) the same cards give the same
    // places in the model.
    restart(nullptr);
    ASSERT_EQ(kx_ImportSMS(model, tmp.write("f0.sms", deck).c_str(), 1, 0), 0);
    ASSERT_NE(kx_GetObjectFromName(model, "F0"), nullptr);
    EXPECT_EQ(kx_GetObjectType(kx_GetObjectFromName(model, "K2")), KX_TYPE_FRAMEPOINT);
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(model, "K2"), q));
    EXPECT_NEAR(q[0], 2, 1e-9);
    EXPECT_NEAR(q[1], 1, 1e-9);
    EXPECT_NEAR(q[2], 1, 1e-9);
}

// The code letters of a frame's rows: tangent rows beside a knuckle or
// another tangent at an end become F, D or I; knuckles and D or I rows
// next to them cut the frame into pieces; a piece of one step between
// (I, K), (I, D), (K, D), (row 1, D) or (I, row n) is straight, and the
// piece beside it gains a bead 0.01 along it as its guide unless the row
// they share is a knuckle.
TEST_F(SmsFiles, CodeLettersCutFramesAndStraightPiecesGuideTheirNeighbours) {
    const double rows[6][2] = {{0, 0}, {1, -0.5}, {2, -1.5}, {3, -2}, {4, -3}, {5, -3.2}};
    struct Bead {
        const char *name;
        int from, to; // the straight piece's rows, the bead beyond `to`
    };
    struct Case {
        const char *codes;
        std::vector<std::string> pieces; // empty: one curve K
        std::vector<Bead> beads;
        std::vector<std::string> absent;
    } cases[] = {
        {"SSIKSS", {"Ka", "Kb", "Kc"}, {{"K3a", 4, 3}}, {"K4a", "Kd"}},
        {"TTSS", {"Ka", "Kb"}, {{"K2a", 1, 2}}, {"K1a", "Kc"}},
        {"SSTT", {"Ka", "Kb"}, {{"K3a", 4, 3}}, {"K4a", "Kc"}},
        {"STKSS", {"Ka", "Kb", "Kc"}, {{"K2a", 3, 2}}, {"K3a", "Kd"}},
        {"SSKTS", {"Ka", "Kb", "Kc"}, {{"K4a", 3, 4}}, {"K3a", "Kd"}},
        {"SDSS", {"Ka", "Kb"}, {{"K2a", 1, 2}}, {"Kc"}},
        {"SSDS", {}, {}, {"Ka", "K3a"}},
        {"SSSIS", {"Ka", "Kb"}, {{"K4a", 5, 4}}, {"Kc"}},
        {"SKDS", {"Ka", "Kb", "Kc"}, {{"K3a", 2, 3}}, {"K2a", "Kd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes);
        restart(nullptr);
        const int n = int(std::strlen(c.codes));
        std::string deck = "UNIT 2\nDATA TEST 1\nFRAM K 2.0 coded\nREAD " + std::to_string(n) + "\n";
        for (int i = 0; i < n; ++i) {
            char row[80];
            std::snprintf(row, sizeof row, "%s %d %g %g %c 0\n", i ? "    " : "CORD", i + 1, rows[i][0],
                          rows[i][1], c.codes[i]);
            deck += row;
        }
        deck += "FEND\nENDD\n";
        ASSERT_EQ(import(deck), 0);
        kx_OBJ k = kx_GetObjectFromName(model, "K");
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(kx_GetObjectError(k), 0);
        EXPECT_EQ(kx_GetObjectType(k), c.pieces.empty() ? KX_TYPE_CCURVE : KX_TYPE_POLYCURVE2);
        for (const std::string &p : c.pieces) {
            kx_OBJ o = kx_GetObjectFromName(model, p.c_str());
            ASSERT_NE(o, nullptr) << p;
            EXPECT_EQ(kx_GetObjectType(o), KX_TYPE_CCURVE) << p;
            EXPECT_EQ(kx_GetObjectError(o), 0) << p;
        }
        for (const std::string &a : c.absent)
            EXPECT_EQ(kx_GetObjectFromName(model, a.c_str()), nullptr) << a;
        for (const Bead &b : c.beads) {
            kx_OBJ o = kx_GetObjectFromName(model, b.name);
            ASSERT_NE(o, nullptr) << b.name;
            EXPECT_EQ(kx_GetObjectType(o), KX_TYPE_ABSBEAD) << b.name;
            // Rows (a, b) of view 1 are model (x, y, z) = (2, -b, a).
            const double *p = rows[b.from - 1], *q = rows[b.to - 1];
            const double da = q[0] - p[0], db = q[1] - p[1], l = std::hypot(da, db);
            const double a = q[0] + 0.01 * da / l, bb = q[1] + 0.01 * db / l;
            double g[3];
            ASSERT_TRUE(kx_EvalPoint(o, g)) << b.name;
            EXPECT_NEAR(g[0], 2, 1e-6) << b.name;
            EXPECT_NEAR(g[1], -bb, 1e-6) << b.name;
            EXPECT_NEAR(g[2], a, 1e-6) << b.name;
        }
    }
}

TEST_F(SmsFiles, CardErrors) {
    struct Case {
        const char *deck;
        int code;
    } cases[] = {
        {"UNIT 2\nXXXX\n", 2},
        {"UNIT 2\nFRAM A 1\nREAD 2\nCORD 2 0 0 S\n", 2},
        {"UNIT 2\nFRAM A 1\nREAD 2\nCORD 1 0 0 Q\n", 3},
        {"CLNS\nCLNS\n", 4},
        {"DATA\nDATA\n", 5},
        {"UNIT 2\nFRAM A 1\nREAD 2\nCORD 1 0 0 S\nREAD 2\n", 6},
        {"UNIT 2\nFRAM A 1\nREAD 1\n", 7},
        {"UNIT 3\n", 8},
        {"UNIT 2\nUNIT 1\n", 9},
        {"FRAM A 1\n", 10},
        {"UNIT 2\nFRAM A 1\nREAD 2\nESSI 2 0 0 1 1 0 0 0\n", 11},
        {"UNIT 2\nFEND\n", 12},
        {"CEND\n", 13},
        {"UNIT 2\nFRAM A 1\nFEND\nFRAM A 2\n", 14},
        {"UNIT 2\nFRAM A;B 1\n", KX_SMS_BAD_NAME},
        {"UNIT 2\nFRAM AVERYLONGNAME 1\n", KX_SMS_BAD_NAME},
        {"UNIT 2\nFRAM A 1\nREAD 999999\n", KX_SMS_BAD_COUNT},
        {"UNIT 2\nFRAM A one\n", KX_SMS_BAD_NUMBER},
    };
    for (const Case &c : cases) {
        restart(nullptr);
        EXPECT_EQ(import(c.deck), c.code) << c.deck;
    }
    EXPECT_EQ(kx_ImportSMS(model, tmp.path("none.sms").c_str(), 0, 0), 1);
}

// The writer: a frame that is a circular arc is written as ESSI arc rows
// whose centre offsets put the centre back where it was, read back onto
// the same circle; a curve flat in a plane along x is a diagonal, which opens
// the frames block but writes no card of its own.
TEST_F(SmsFiles, WriterArcsAndDiagonals) {
    kx_SetModelUnits(model, 5);
    const std::vector<std::string> points = {"AbsPoint a 1 1 / 3 2 0 ;", "AbsPoint b 1 1 / 3 0 0 ;",
                                             "AbsPoint c 1 1 / 3 0 2 ;", "AbsPoint d 1 1 / 0 0 0 ;",
                                             "AbsPoint e 1 1 / 5 1 1 ;", "AbsPoint f 1 1 / 10 0 0 ;"};
    for (const std::string &r : points)
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr);
    // The half circle about the x axis from (y, z) = (2, 0) over (0, 2).
    kx_OBJ arc = kx_CreateObjectFromSyntax(model, "Arc fr 1 1 8x4 / * 6 a b c ;", nullptr);
    kx_OBJ diag = kx_CreateObjectFromSyntax(model, "CCurve dg 1 1 8x4 / * 3 { d e f } ;", nullptr);
    ASSERT_TRUE(arc && diag);
    ASSERT_EQ(kx_GetObjectError(arc), 0);
    int rc = -1;
    EXPECT_EQ(written({diag}, &rc), "UNIT 2\nRMKS **********************************\nDATA TEST 7\nENDD\n");
    EXPECT_EQ(rc, 0);
    const std::string text = written({arc}, &rc);
    ASSERT_EQ(rc, 0);
    // Every row an arc, turning one way.
    std::istringstream rows(text.substr(text.find("READ ")));
    std::string line;
    std::getline(rows, line);
    int arcs = 0, turn = 0;
    while (std::getline(rows, line) && line.rfind("FEND", 0) != 0) {
        const int type = line.back() - '0';
        EXPECT_TRUE(type == 1 || type == 2) << line;
        EXPECT_TRUE(turn == 0 || type == turn) << line;
        turn = type;
        ++arcs;
    }
    EXPECT_GE(arcs, 2);
    restart(nullptr);
    ASSERT_EQ(kx_ImportSMS(model, tmp.write("arc.sms", text).c_str(), 0, 0), 0);
    kx_OBJ back = kx_GetObjectFromName(model, "fre");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(kx_GetObjectError(back), 0);
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        double p[3];
        ASSERT_TRUE(kx_EvalCurve(back, &t, 1, 0, 0, p));
        EXPECT_NEAR(p[0], 3, 1e-3);
        EXPECT_NEAR(std::hypot(p[1], p[2]), 2, 2e-3) << t;
    }
}

TEST_F(SmsFiles, WriterUnitsNamesAndFrameRoundTrip) {
    for (const char *r :
         {"AbsPoint a 1 1 / 5 0 0 ;", "AbsPoint b 1 1 / 5 1 1 ;", "AbsPoint c 1 1 / 5 1.5 2 ;",
          "AbsPoint d 1 1 / 0 0 0 ;", "AbsPoint e 1 1 / 10 1 1 ;", "AbsPoint f 1 1 / 20 3 0 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ frame = kx_CreateObjectFromSyntax(model, "CCurve fr 1 1 8x4 / * 3 { a b c } ;", nullptr);
    kx_OBJ keel = kx_CreateObjectFromSyntax(model, "CCurve KEEL01 1 1 8x4 / * 3 { d e f } ;", nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(keel, nullptr);
    int rc = 0;
    kx_SetModelUnits(model, 7);
    EXPECT_EQ(written({frame}, &rc), "");
    EXPECT_EQ(rc, KX_SMS_WRITE_UNITS);
    kx_SetModelUnits(model, 5);
    // A list without a curve has nothing to write: no cards, and no success.
    EXPECT_EQ(written({kx_GetObjectFromName(model, "a")}, &rc), "");
    EXPECT_EQ(rc, KX_SMS_WRITE_NOTHING);
    const std::string text = written({frame, keel}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(text.rfind("UNIT 2\n", 0), 0u);
    EXPECT_NE(text.find("CLNS TEST 7\n"), std::string::npos);
    EXPECT_NE(text.find("CLIN C101   description   2 3   F F F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FRAM fr      5.000  description\n"), std::string::npos) << text;

    // Read back into a fresh model: the frame's ESSI curve ends where the
    // curve ends, to the cards' three decimals.
    restart(nullptr);
    ASSERT_EQ(kx_ImportSMS(model, tmp.write("back.sms", text).c_str(), 0, 0), 0);
    kx_OBJ back = kx_GetObjectFromName(model, "fre");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kx_GetObjectError(back), 0);
    double t[2] = {0, 1}, p[6];
    ASSERT_TRUE(kx_EvalCurve(back, t, 2, 0, 0, p));
    EXPECT_NEAR(p[0], 5, 1e-3);
    EXPECT_NEAR(p[1], 0, 1e-3);
    EXPECT_NEAR(p[3], 5, 1e-3);
    EXPECT_NEAR(p[4], 1.5, 1e-3);
    EXPECT_NEAR(p[5], 2, 1e-3);
    // The keel is no flat curve: one ESSI curve for each of its two views.
    EXPECT_NE(kx_GetObjectFromName(model, "C101Ye"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(model, "C101Ze"), nullptr);
}

} // namespace

// A curve of one segment is split at its middle, since a READ card
// announces two rows at least: a sloped line at its midpoint, and a
// quarter circle whose centre lies off both axes, (y, z) = (1, 1), at its
// 45-degree point, both halves with their centre offsets. Rows are
// (a, b) = (z, -y).
TEST_F(SmsFiles, WriterSplitsASingleSegmentAtItsMiddle) {
    kx_SetModelUnits(model, 5);
    for (const char *r : {"AbsPoint a 1 1 / 5 0 0 ;", "AbsPoint b 1 1 / 5 2 1 ;", "AbsPoint c 1 1 / 4 2 1 ;",
                          "AbsPoint d 1 1 / 4 1.7071067811865475 1.7071067811865475 ;", "AbsPoint e 1 1 / 4 1 2 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ line = kx_CreateObjectFromSyntax(model, "Line ln 1 1 1x1 / * a b ;", nullptr);
    kx_OBJ arc = kx_CreateObjectFromSyntax(model, "Arc ar 1 1 8x4 / * 1 c d e ;", nullptr);
    ASSERT_TRUE(line && arc);
    int rc = -1;
    const std::string lineText = written({line}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NE(lineText.find("READ 2\nESSI   1     0.000   -0.000     0.500   -1.000     0.000    0.000  0\n"
                            "       2     0.500   -1.000     0.500   -1.000     0.000    0.000  0\n"),
              std::string::npos)
        << lineText;
    const std::string arcText = written({arc}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NE(arcText.find("FRAM ar      4.000  description\nREAD 2\n"
                           "ESSI   1     1.000   -2.000     0.707    0.293     0.000    1.000  1\n"
                           "       2     1.707   -1.707     0.293    0.707    -0.707    0.707  1\n"),
              std::string::npos)
        << arcText;
}
