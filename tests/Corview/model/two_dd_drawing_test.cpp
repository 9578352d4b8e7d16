// The 2DD drawing: bytes written by hand from the format, the three-view
// lines drawing of a box hull against its known lines, the DXF conversion
// read back by ezdxf, and a write into a full disk that keeps the old file.
#include "document/export_stream.h"
#include "document/two_dd_drawing.h"

#include <kxkernel/dxf.h>
#include <kxkernel/strutil.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class TwoDDTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kx_SetDateTimeStamp("01-Jan-2026  12:00:00");
    }
    void TearDown() override { kx_SetDateTimeStamp(nullptr); }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The drawing of a 3DA text with the given arrangement.
    std::vector<Record2DD> Drawing(const QByteArray &text3da, int arrangement, double division,
                                   double bfac = 1.0) {
        const QString in = Path("lines.3da"), out = Path("lines.2dd");
        EXPECT_TRUE(WriteText(in, text3da));
        FILE *f = std::fopen(QFile::encodeName(out).constData(), "wb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(kx_Make2DDDrawing(QFile::encodeName(in).constData(), bfac, division, 0, 0, arrangement, f),
                  0);
        std::fclose(f);
        std::vector<Record2DD> records;
        std::string title;
        EXPECT_EQ(Read2DD(QFile::encodeName(out).constData(), &title, &records), 0);
        EXPECT_EQ(title, "VEZRAWIN 01-Jan-2026  12:00:00" + std::string(15, ' '));
        EXPECT_EQ(ReadBytes(out).mid(45, 36), QByteArray(36, ' '));
        return records;
    }
    QTemporaryDir dir;
};

// A half box hull 10 long, 1 wide (y 0..1), 1 deep: two stations (x 2 and
// x 8: bottom then side) and the waterline z 0.5 along the side.
const QByteArray kBoxLines = " 0 2 0 0\n 7 2 1 0\n 7 2 1 1\n"
                             " 0 8 0 0\n 7 8 1 0\n 7 8 1 1\n"
                             " 0 0 1 0.5\n 4 10 1 0.5\n";

TEST_F(TwoDDTest, RecordsAndHeaderMatchBytesWrittenByHand) {
    const QString path = Path("hand.2dd");
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(f, nullptr);
    int counter = 0;
    EXPECT_EQ(Write2DDHeader(f, "T", '\0'), 0);
    EXPECT_EQ(kx_Write2DDRecord(f, '1', 7, 0, &counter), 0);
    EXPECT_EQ(kx_Write2DDRecord(f, 'A', 1, 2, &counter), 0);
    EXPECT_EQ(kx_Write2DDRecord(f, 'a', 3, -0.5, &counter), 0);
    EXPECT_EQ(kx_Write2DDRecord(f, k2DDEndCode, 0, 0, &counter), 0);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(counter, 4);

    // MBF single: fraction bytes 0..2 little-endian with the sign in bit 7 of
    // byte 2, exponent byte = IEEE biased exponent + 2; zero is four zeros.
    QByteArray want("T");
    want += QByteArray(44, ' ');
    want += QByteArray(36, '\0');
    const unsigned char records[] = {'1', 0x00, 0x00, 0x60, 0x83, 0x00, 0x00, 0x00, 0x00, // colour 7, 0
                                     'A', 0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x82, // move 1, 2
                                     'a', 0x00, 0x00, 0x40, 0x82, 0x00, 0x00, 0x80, 0x80, // draw 3, -0.5
                                     26,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    want += QByteArray(reinterpret_cast<const char *>(records), sizeof records);
    EXPECT_EQ(ReadBytes(path), want);

    std::vector<Record2DD> back;
    std::string title;
    ASSERT_EQ(Read2DD(QFile::encodeName(path).constData(), &title, &back), 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].code, 'a');
    EXPECT_EQ(back[2].x, 3.0f);
    EXPECT_EQ(back[2].y, -0.5f);

    // A drawing without drawing records: the header and the end record.
    FILE *g = std::fopen(QFile::encodeName(Path("empty.2dd")).constData(), "wb");
    Write2DDHeader(g, "", ' ');
    kx_Write2DDRecord(g, k2DDEndCode, 0, 0, nullptr);
    std::fclose(g);
    EXPECT_EQ(ReadBytes(Path("empty.2dd")).size(), 90);
}

// Segments of one view letter: (x0, y0, x1, y1) of every draw.
std::vector<std::array<float, 4>> Segments(const std::vector<Record2DD> &r, char move) {
    std::vector<std::array<float, 4>> out;
    float x = 0, y = 0;
    for (const Record2DD &c : r) {
        if (c.code == move) {
            x = c.x;
            y = c.y;
        } else if (c.code == move + 32) {
            out.push_back({x, y, c.x, c.y});
            x = c.x;
            y = c.y;
        }
    }
    return out;
}

bool HasSegment(const std::vector<std::array<float, 4>> &segs, float x0, float y0, float x1, float y1) {
    for (const auto &s : segs)
        if (std::abs(s[0] - x0) < 1e-5 && std::abs(s[1] - y0) < 1e-5 && std::abs(s[2] - x1) < 1e-5 &&
            std::abs(s[3] - y1) < 1e-5)
            return true;
    return false;
}

TEST_F(TwoDDTest, ThreeViewsOfABoxHullShowItsKnownLines) {
    const std::vector<Record2DD> r = Drawing(kBoxLines, 3, 5.0);
    // Profile (origin 0, 0; x = -X, y = Z): each station seen edge-on as one
    // line over its depth, the waterline along the length at z 0.5 (axes
    // aside, the profile draws 2 station lines and the waterline).
    const auto profile = Segments(r, 'B');
    EXPECT_TRUE(HasSegment(profile, -2, 0, -2, 1));
    EXPECT_TRUE(HasSegment(profile, -8, 0, -8, 1));
    EXPECT_TRUE(HasSegment(profile, 0, 0.5f, -10, 0.5f));
    EXPECT_EQ(profile.size(), 2u + 3u);
    // Plan (origin 0, py = ZL - YH = -0.1 - 1.1): stations across the
    // breadth, the waterline seen edge-on along y = 1.
    const float py = -0.1f - 1.1f;
    const auto plan = Segments(r, 'C');
    EXPECT_TRUE(HasSegment(plan, -2, py, -2, py + 1));
    EXPECT_TRUE(HasSegment(plan, 0, py + 1, -10, py + 1));
    // Body plan (origin W - XL = 1.2 + 0.5, 0): the station before the
    // division drawn node by node on the right (x = bx + Y), the one after
    // it on the left (x = bx - Y); the waterline is cut at the division.
    const float bx = 1.2f + 0.5f;
    const auto body = Segments(r, 'A');
    EXPECT_TRUE(HasSegment(body, bx + 0, 0, bx + 1, 0));
    EXPECT_TRUE(HasSegment(body, bx + 1, 0, bx + 1, 1));
    EXPECT_TRUE(HasSegment(body, bx - 0, 0, bx - 1, 0));
    EXPECT_TRUE(HasSegment(body, bx - 1, 0, bx - 1, 1));
    // The sheet frame: one move and four draws.
    EXPECT_EQ(Segments(r, 'D').size(), 4u);
    // Colours: the frame 14, the axes 7, each wire its own pen.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].code, '1');
    EXPECT_EQ(r[0].x, 14.0f);
}

// A line that bends in the profile's plane (a stem in y = 0) is drawn node
// by node there; only lines of a constant coordinate across the view are
// seen edge-on.
TEST_F(TwoDDTest, AStemCurveIsDrawnNodeByNodeInProfile) {
    const QByteArray lines = kBoxLines + " 0 0 0 1\n 7 0.5 0 0.3\n 7 1.5 0 0\n";
    const auto profile = Segments(Drawing(lines, 3, 5.0), 'B');
    EXPECT_TRUE(HasSegment(profile, 0, 1, -0.5f, 0.3f));
    EXPECT_TRUE(HasSegment(profile, -0.5f, 0.3f, -1.5f, 0));
    EXPECT_FALSE(HasSegment(profile, 0, 0, -1.5f, 1));
}

// The sheet frame and the body plan's origin of every arrangement for the
// box hull (x 0..10, y 0..1, z 0..1: XL -0.5, XH 10.5, YL = ZL = -0.1,
// YH = ZH = 1.1, W 1.2), from the layout table by hand; the body plan's
// first axis point is (bx - f x Y0, by) with Y0 = YH, or 0 when it is alone;
// alone, its base line lies under its stations, inside the sheet.
TEST_F(TwoDDTest, EveryArrangementFramesItsSheetAndPlacesTheBodyPlan) {
    struct Case {
        int arrangement;
        double bfac, division;
        double A, B, T, Bt;
        bool body;
        double axisX, axisY;
    };
    const Case cases[] = {
        // 2g = 3.6 < 11: the frame follows the profile; bx = -5, by = 1.1 + 0.15.
        {1, 1.5, 5, -10.5, 0.5, 2.9, -1.3, true, -5 - 1.5 * 1.1, 1.25},
        // 2g = 12: the frame follows the body plan (-g - m, g - m).
        {1, 5, 5, -11, 1, 7.1, -1.3, true, -5 - 5 * 1.1, 1.6},
        // The body plan over the division: bx = -d.
        {2, 1.5, 5, -10.5, 0.5, 1.1, -1.3, true, -5 - 1.1, 0},
        {2, 1, 9.5, -10.7, 0.5, 1.1, -1.3, true, -9.5 - 1.1, 0},
        {3, 1, 5, -10.5, 2.9, 1.1, -1.3, true, 1.7 - 1.1, 0},
        {4, 1.5, 5, -0.1, 1.1, 1.1, -0.1, true, 0, 0},
        {5, 1, 5, -10.5, 0.5, 1.1, -0.1, false, 0, 0},
        {6, 1, 5, -10.5, 0.5, 1.1, -0.1, false, 0, 0},
    };
    for (const Case &c : cases) {
        const std::vector<Record2DD> r = Drawing(kBoxLines, c.arrangement, c.division, c.bfac);
        const std::string at =
            "arrangement " + std::to_string(c.arrangement) + " f " + std::to_string(c.bfac);
        std::vector<Record2DD> frame;
        for (const Record2DD &x : r)
            if (x.code == 'D' || x.code == 'd') frame.push_back(x);
        ASSERT_EQ(frame.size(), 5u) << at;
        const float want[5][2] = {{float(c.A), float(c.T)},
                                  {float(c.B), float(c.T)},
                                  {float(c.B), float(c.Bt)},
                                  {float(c.A), float(c.Bt)},
                                  {float(c.A), float(c.T)}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(frame[i].x, want[i][0], 1e-5) << at << " corner " << i;
            EXPECT_NEAR(frame[i].y, want[i][1], 1e-5) << at << " corner " << i;
        }
        const auto first = std::find_if(r.begin(), r.end(), [](const Record2DD &x) { return x.code == 'A'; });
        ASSERT_EQ(first != r.end(), c.body) << at;
        if (c.body) {
            EXPECT_NEAR(first->x, c.axisX, 1e-5) << at;
            EXPECT_NEAR(first->y, c.axisY, 1e-5) << at;
        }
        // With the body plan alone every point lies right of its centreline.
        if (c.arrangement == 4)
            for (const Record2DD &x : r)
                if (x.code == 'a') EXPECT_GE(x.x, 0.f) << at;
    }
}

// With the colour flag every line and the sheet take the given colour;
// the axes keep colour 7.
TEST_F(TwoDDTest, ColourFlagGivesEveryLineTheColour) {
    const QString in = Path("mono.3da"), out = Path("mono.2dd");
    ASSERT_TRUE(WriteText(in, kBoxLines));
    FILE *f = std::fopen(QFile::encodeName(out).constData(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(kx_Make2DDDrawing(QFile::encodeName(in).constData(), 1, 5, 1, 3, 3, f), 0);
    std::fclose(f);
    std::vector<Record2DD> r;
    ASSERT_EQ(Read2DD(QFile::encodeName(out).constData(), nullptr, &r), 0);
    std::map<int, int> colours;
    for (const Record2DD &c : r)
        if (c.code == '1') ++colours[int(c.x)];
    // The sheet and 3 wires in each of 4 passes in colour 3; 3 axis pairs.
    EXPECT_EQ(colours, (std::map<int, int>{{3, 1 + 3 * 4}, {7, 3}}));
}

// A wire across the division station is cut there: the part before it on
// the right half, the part after it on the left, both ending at the
// station's section; an edge-on wire with no node on a side writes nothing
// on that side.
TEST_F(TwoDDTest, BodyPlanCutsWiresAtTheDivision) {
    const QByteArray lines = kBoxLines + " 0 4 0.2 0.2\n 5 6 0.6 0.8\n 0 1 0.5 0.3\n 4 3 0.7 0.3\n";
    const std::vector<Record2DD> r = Drawing(lines, 2, 5.0);
    const auto body = Segments(r, 'A');
    // bx = -5, by = 0; the crossing at x 5 lies at y 0.4, z 0.5.
    EXPECT_TRUE(HasSegment(body, -5 + 0.2f, 0.2f, -5 + 0.4f, 0.5f));
    EXPECT_TRUE(HasSegment(body, -5 - 0.4f, 0.5f, -5 - 0.6f, 0.8f));
    EXPECT_TRUE(HasSegment(body, -5 + 0.5f, 0.3f, -5 + 0.7f, 0.3f));
    for (const auto &s : body)
        if (std::abs(s[1] - 0.3f) < 1e-5 && std::abs(s[3] - 0.3f) < 1e-5) EXPECT_GT(s[0], -5.f);
}

TEST_F(TwoDDTest, WaterlineDrawingNumbersLevelsFromTheLowest) {
    // Two pieces of the waterline at z 0.5 share its level.
    const QByteArray waterlines = " 0 0 1 2\n 3 10 1 2\n 0 0 1 0.5\n 3 10 1 0.5\n 0 0 0.8 1\n 3 10 0.8 1\n"
                                  " 0 10 1 0.5\n 3 12 0.5 0.5\n";
    const std::vector<Record2DD> r = Drawing(waterlines, 6, 0);
    std::vector<int> levels;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].code == '2' && r[i].x > 0) levels.push_back(int(r[i].x));
    EXPECT_EQ(levels, (std::vector<int>{3, 1, 2, 1}));
    // Only the plan (and its frame) is drawn.
    for (const Record2DD &c : r)
        if (std::isalpha(c.code)) {
            EXPECT_TRUE(std::toupper(c.code) == 'C' || std::toupper(c.code) == 'D');
        }
}

TEST_F(TwoDDTest, ArrangementOutsideOneToSixAndMissingFilesWriteNothing) {
    ASSERT_TRUE(WriteText(Path("a.3da"), kBoxLines));
    const QByteArray in = QFile::encodeName(Path("a.3da"));
    FILE *f = std::fopen(QFile::encodeName(Path("x.2dd")).constData(), "wb");
    EXPECT_EQ(kx_Make2DDDrawing(in.constData(), 1, 5, 0, 0, 7, f), k2DDBadArrangement);
    EXPECT_EQ(kx_Make2DDDrawing(in.constData(), 1, 5, 0, 0, 0, f), k2DDBadArrangement);
    EXPECT_EQ(kx_Make2DDDrawing(QFile::encodeName(Path("none.3da")).constData(), 1, 5, 0, 0, 1, f), 1);
    ASSERT_TRUE(WriteText(Path("empty.3da"), ""));
    EXPECT_EQ(kx_Make2DDDrawing(QFile::encodeName(Path("empty.3da")).constData(), 1, 5, 0, 0, 1, f), 2);
    ASSERT_TRUE(WriteText(Path("bad.3da"), " 0 1 2 3\n 7 x y z\n"));
    EXPECT_EQ(kx_Make2DDDrawing(QFile::encodeName(Path("bad.3da")).constData(), 1, 5, 0, 0, 1, f), 3);
    std::fclose(f);
    EXPECT_EQ(ReadBytes(Path("x.2dd")).size(), 0);
}

// The DXF of a drawing, read and audited by ezdxf: one polyline per run of
// draws, as many as the drawing's moves followed by a draw.
TEST_F(TwoDDTest, DxfOfTheThreeViewDrawingReadsBackInEzdxf) {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    const std::vector<Record2DD> r = Drawing(kBoxLines, 1, 5.0, 1.5);
    int runs = 0, draws = 0;
    std::map<int, int> colourRuns;
    int colour = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i].code == '1') colour = int(r[i].x);
        if (std::isupper(r[i].code) && i + 1 < r.size() && std::islower(r[i + 1].code)) {
            ++runs;
            ++colourRuns[colour];
        }
        if (std::islower(r[i].code)) ++draws;
    }
    FILE *in = std::fopen(QFile::encodeName(Path("lines.2dd")).constData(), "rb");
    FILE *out = std::fopen(QFile::encodeName(Path("lines.dxf")).constData(), "w");
    ASSERT_EQ(kx_Twodd2dxf(in, out, nullptr, 0), 0);
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, ezdxf\n"
              "doc = ezdxf.readfile(sys.argv[1])\n"
              "a = doc.audit()\n"
              "polys = doc.modelspace().query('POLYLINE')\n"
              "print(len(a.errors), len(polys), sum(len(p.vertices) - 1 for p in polys))\n",
              Path("lines.dxf")});
    ASSERT_TRUE(py.waitForFinished(120000));
    const QStringList got = QString::fromLatin1(py.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(got.size(), 3) << py.readAllStandardError().constData();
    EXPECT_EQ(got[0].toInt(), 0);
    EXPECT_EQ(got[1].toInt(), runs);
    EXPECT_EQ(got[2].toInt(), draws);
}

// A write into a full disk (a file-size limit in a child process) fails in
// words and leaves the file that was there.
TEST_F(TwoDDTest, FullDiskFailsInWordsAndKeepsTheOldFile) {
    const QString target = Path("old.2dd");
    ASSERT_TRUE(WriteText(target, "old drawing"));
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small {};
        small.rlim_cur = small.rlim_max = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        ExportStream s;
        FILE *f = s.open();
        for (int i = 0; i < 100; ++i)
            kx_Write2DDRecord(f, 'a', i, i, nullptr);
        const bool ok = s.commit(target);
        const QByteArray why = s.errorString().toLocal8Bit();
        if (write(pipefd[1], why.constData(), size_t(why.size())) < 0) _exit(3);
        _exit(ok ? 1 : 0);
    }
    close(pipefd[1]);
    char buf[256] = {};
    const ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write into a full disk was reported as a success";
    EXPECT_GT(n, 0);
    EXPECT_STREQ(buf, "File too large");
    EXPECT_EQ(ReadBytes(target), QByteArray("old drawing"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left behind";
}

} // namespace
