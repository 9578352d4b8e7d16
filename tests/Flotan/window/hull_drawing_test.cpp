// The hull views in the "Display only stations" drawing: each station an
// outline in its side's colour, black lines along the keel and the deck
// centre, and no surface between the stations, so that what lies behind
// shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan_test_support.h"
#include "hull_view.h"
#include "main_form.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

constexpr double kL = 20, kB = 6, kD = 4;

bool Near(QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 && std::abs(qBlue(c) - b) <= 2;
}

// True when a pixel within d of p has the colour.
bool ColourAround(const QImage &img, QPointF p, int r, int g, int b, int d) {
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx) {
            const int x = int(std::lround(p.x())) + dx, y = int(std::lround(p.y())) + dy;
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && Near(img.pixel(x, y), r, g, b))
                return true;
        }
    return false;
}

class HullDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<ModalDriver>();
        ASSERT_TRUE(dir.isValid());
        const QString box = dir.filePath("box.ofe");
        WriteBoxOffsets(box, kL, kB, kD);
        form = std::make_unique<MainForm>();
        form->SetStartState();
        form->resize(1100, 760);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 120000));
        ASSERT_TRUE(form->OpenChosenFile(box));
        Hull &h = form->hull;
        h.Sink = 2;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
    }
    QImage Grab(int v) {
        form->RepaintViews();
        QApplication::processEvents();
        const QImage img = form->Views[size_t(v)]->grabFramebuffer();
        if (qEnvironmentVariableIsSet("KEEP_TEST_PICTURES")) {
            dir.setAutoRemove(false);
            img.save(dir.filePath(QString("stations_only_view%1.png").arg(v)));
            std::printf("pictures in %s\n", qPrintable(dir.path()));
        }
        return img;
    }
    QPointF At(int v, double x, double vertical, double transverse) {
        QPointF p;
        EXPECT_TRUE(form->Views[size_t(v)]->Project(x, vertical, transverse, p));
        return p;
    }
    QTemporaryDir dir;
    std::unique_ptr<ModalDriver> guard;
    std::unique_ptr<MainForm> form;
};

TEST_F(HullDrawing, DisplayOnlyStationsDrawsOutlinesWithoutSurfaces) {
    const double sink = form->hull.Sink;
    // The box's side between stations 5 and 6 (x = 10 and 12) below the
    // waterline, seen from starboard: the shaded drawing covers it in the
    // starboard colour (green), the outlines leave the background.
    QImage img = Grab(0); // Project uses the matrices of the last paint
    ASSERT_TRUE(ColourAround(img, At(0, 11.0, 1.0 - sink, kB / 2), 0, 128, 0, 0));
    // Chosen in the Preferences dialog and confirmed with OK.
    {
        ModalDriver driver;
        driver.Then([](QWidget *w) {
            auto *check = w->findChild<QCheckBox *>("Chk_DispStaOnly");
            auto *ok = w->findChild<QPushButton *>("CmdOk");
            ASSERT_TRUE(check && ok) << w->objectName().toStdString();
            check->setChecked(true);
            ok->click();
        });
        form->MnuEditPreferences->trigger();
        QApplication::processEvents();
    }
    ASSERT_TRUE(form->prefs.DisplayStationsOnly);
    img = Grab(0);
    EXPECT_TRUE(ColourAround(img, At(0, 11.0, 1.0 - sink, kB / 2), 255, 255, 255, 0));
    // A station is a line in a side colour (x = 4, clear of the centre
    // markers at mid length). Seen from above, the deck's centre line runs
    // along in black between the stations.
    EXPECT_TRUE(ColourAround(img, At(0, 4.0, 1.0 - sink, kB / 2), 0, 128, 0, 1));
    img = Grab(1);
    EXPECT_TRUE(ColourAround(img, At(1, 11.0, kD - sink, 0), 0, 0, 0, 1));
    EXPECT_TRUE(ColourAround(img, At(1, 11.0, kD - sink, kB / 4), 255, 255, 255, 0));
    // From the bow every station's outline lies on the same rectangle; its
    // starboard half green, its port half red, its inside empty.
    img = Grab(2);
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - sink, kB / 2), 0, 128, 0, 1));
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - sink, -kB / 2), 128, 0, 0, 1));
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - sink, kB / 4), 255, 255, 255, 0));
}

// The shaded drawing puts the station lines in black over the sides; a
// hull of one station has no strip, so the shaded drawing shows no hull,
// while the stations-only drawing shows its outline closed across the
// centre plane from the mirror image of its first point, which lies off it.
TEST_F(HullDrawing, StationLinesOverTheSidesAndAHullOfOneStation) {
    const double sink = form->hull.Sink;
    QImage img = Grab(0);
    EXPECT_TRUE(ColourAround(img, At(0, 10.0, 1.0 - sink, kB / 2), 0, 0, 0, 1)); // station 6
    EXPECT_TRUE(ColourAround(img, At(0, 11.0, 1.0 - sink, kB / 2), 0, 128, 0, 0));

    const QString one = dir.filePath("one.ofe");
    {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Height and half-breadth in centimetres: from 1 m off the centre
        // plane on the bottom, up the side, to the deck's centre.
        f.write("     7 One station\n1 0\n1000.00 4\n0 100\n0 300\n400 300\n400 0\n");
    }
    ASSERT_TRUE(form->OpenChosenFile(one));
    Hull &h = form->hull;
    h.Sink = 2;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    const double s1 = h.Sink;
    form->prefs.DisplayStationsOnly = false;
    img = Grab(2);
    for (double y : {-2.0, 2.0})
        EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - s1, y), 255, 255, 255, 0)) << y;
    form->prefs.DisplayStationsOnly = true;
    img = Grab(2);
    // The side as read (starboard, green) and its mirror image (port, red).
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - s1, 3.0), 0, 128, 0, 1));
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - s1, -3.0), 128, 0, 0, 1));
    // The closing segment along the bottom between the two first points,
    // in the mirrored half's colour; inside, the background.
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, -s1, 0.6), 128, 0, 0, 1));
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - s1, 0.5), 255, 255, 255, 0));
}

// A V-section wedge (keel on the centre line, straight sides to deck edges
// 3 m out at 4 m up) heeled 20 degrees and trimmed 5: in the profile seen
// from starboard the keel and the starboard deck edge are black lines where
// the turned hull puts them (heel about x, then trim about y, then the
// sink), the starboard side between them is green, and above the deck edge
// there is no hull.
TEST_F(HullDrawing, HeeledAndTrimmedWedgeLinesWhereTheTurnedHullPutsThem) {
    const QString wedge = dir.filePath("wedge.ofe");
    {
        QStringList lines{"11 0"};
        for (int i = 0; i <= 10; ++i) {
            lines << QString("%1 5").arg(200.0 * i, 0, 'f', 2);
            // height, half-breadth in centimetres: keel, mid side, deck edge, mid deck, deck centre
            for (const char *p : {"0 0", "200 150", "400 300", "400 150", "400 0"})
                lines << p;
        }
        QFile f(wedge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("%1 Wedge\n%2\n").arg(lines.size() + 1, 6).arg(lines.join('\n')).toLatin1());
    }
    ASSERT_TRUE(form->OpenChosenFile(wedge));
    Hull &h = form->hull;
    h.Sink = 2, h.Trim = 5, h.Heel = 20;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    auto turned = [&](double x, double y, double z) {
        const double t = 5 / 57.295779513, p = 20 / 57.295779513;
        const double y1 = y * std::cos(p) - z * std::sin(p), z1 = y * std::sin(p) + z * std::cos(p);
        return std::array<double, 3>{x * std::cos(t) - z1 * std::sin(t), x * std::sin(t) + z1 * std::cos(t) - 2, y1};
    };
    const QImage img = Grab(0);
    auto at = [&](std::array<double, 3> v) { return At(0, v[0], v[1], v[2]); };
    for (double x : {5.0, 15.0}) { // between stations, clear of the centre markers
        SCOPED_TRACE(x);
        EXPECT_TRUE(ColourAround(img, at(turned(x, 0, 0)), 0, 0, 0, 1));        // keel
        EXPECT_TRUE(ColourAround(img, at(turned(x, 3, 4)), 0, 0, 0, 1));        // deck edge
        EXPECT_TRUE(ColourAround(img, at(turned(x, 1.5, 2)), 0, 128, 0, 0));    // side
        std::array<double, 3> above = turned(x, 3, 4), below = turned(x, 0, 0);
        above[1] += 0.15, below[1] -= 0.15;
        EXPECT_TRUE(ColourAround(img, at(above), 255, 255, 255, 0));
        EXPECT_TRUE(ColourAround(img, at(below), 255, 255, 255, 0));
    }
}

// The markers over the flared hull (pointed, flared, uneven stations),
// heeled and trimmed, in all three views: the centre of buoyancy where an
// independent integration puts it at the position, the centre of gravity
// where the turned hull carries it (slid along the hull over the buoyancy),
// and of two critical points on the deck edges the one on the side turned
// towards the view shown, the one behind the hull hidden. A marker drawn at
// the upright centre, or at the hull-axes one, stands elsewhere.
TEST_F(HullDrawing, MarkersOfAHeeledTrimmedFlaredHull) {
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    ASSERT_FALSE(h.SinkFree);
    const double sink = 1.4, trim = -4, heel = 20, zg = 0.8;
    h.CG[2][0] = float(zg);
    // Deck edges at mid length, starboard (y > 0) and port.
    const std::vector<TestStation> st = FlaredHullStations();
    const TestStation &mid = st[8];
    const auto edge = mid.points[mid.points.size() - 2];
    h.CritPtName[0] = "starboard edge";
    h.CritPtName[1] = "port edge";
    for (int i = 0; i < 2; ++i) {
        h.CritPtPos[i][0] = float(mid.x);
        h.CritPtPos[i][1] = float(i == 0 ? edge.first : -edge.first);
        h.CritPtPos[i][2] = float(edge.second);
    }
    h.Sink = float(sink), h.Trim = float(trim), h.Heel = float(heel);
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    Module1::UpdateCGPosition(h, form->Host());
    const auto ref = ReferenceIntegration(path, sink, trim, heel);
    ASSERT_FALSE(ref.empty());
    const double st_ = std::sin(trim * M_PI / 180), ct = std::cos(trim * M_PI / 180);
    const double ch = std::cos(heel * M_PI / 180);
    const double xg = (ref.at("CBpx") + st_ * ch * zg) / ct;
    const MovedPoint G = MoveToPosition(xg, 0, zg, sink, trim, heel);
    const MovedPoint B{ref.at("CBpx"), ref.at("CBpy"), ref.at("CBpz")};
    const MovedPoint upright = MoveToPosition(ref.at("CBx"), 0, ref.at("CBz"), sink, trim, 0);
    const int magenta[3] = {255, 0, 255}, yellow[3] = {255, 255, 0};
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const QImage img = Grab(v);
        // The corners of each centre's square, inside its black outline.
        const QPointF b = At(v, B.x, B.z, B.y), g = At(v, G.x, G.z, G.y);
        for (QPointF d : {QPointF(2, 2), QPointF(-2, -2)}) {
            EXPECT_TRUE(ColourAround(img, b + d, magenta[0], magenta[1], magenta[2], 1));
            EXPECT_TRUE(ColourAround(img, g + d, yellow[0], yellow[1], yellow[2], 1));
        }
        EXPECT_TRUE(ColourAround(img, b, 0, 0, 0, 1));
        EXPECT_TRUE(ColourAround(img, g, 0, 0, 0, 1));
        // Where the centre of buoyancy would stand upright, at this sink and
        // trim: no marker of it there (the views other than the profile see
        // the heel move it well clear).
        if (v != 0) {
            const QPointF u = At(v, upright.x, upright.z, upright.y);
            ASSERT_GT(std::hypot(u.x() - b.x(), u.y() - b.y()), 8);
            EXPECT_FALSE(ColourAround(img, u, magenta[0], magenta[1], magenta[2], 1));
        }
    }
    // The body view from the bow end: heeled to starboard by 20 degrees,
    // both deck edges are in sight from ahead; from the starboard side
    // (the profile) the port edge lies behind the hull.
    const QImage profile = Grab(0);
    const int cyan[3] = {0, 255, 255};
    for (int i = 0; i < 2; ++i) {
        const QPointF p = At(0, h.CritPtMoved[i][0], h.CritPtMoved[i][2], h.CritPtMoved[i][1]);
        const MovedPoint want = MoveToPosition(h.CritPtPos[i][0], h.CritPtPos[i][1], h.CritPtPos[i][2], sink,
                                               trim, heel);
        EXPECT_NEAR(h.CritPtMoved[i][2], want.z, 1e-5);
        EXPECT_EQ(ColourAround(profile, p, cyan[0], cyan[1], cyan[2], 1), i == 0) << h.CritPtName[size_t(i)];
    }
}

} // namespace
