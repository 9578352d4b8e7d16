// Tools/Distance, Tools/Angle and Tools/Clearance chosen from the frame's
// menu on a model of known points, a line with two beads and a sphere
// zone: the message boxes' texts against closed forms, the greying of the
// items by the selection, and the greying of Edit/Show/Host and Guests.
#include "app/main_frame.h"
#include "document/measure_commands.h"
#include "document/vzf_doc.h"
#include "support/fixture.h"
#include "support/menu_driver.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <array>
#include <cmath>

namespace {

constexpr double kR = 2.0;

// Points with known differences and directions, a line from o to x with
// two beads, a hidden line with a bead, and a sphere of radius kR about
// the origin (the zone from 60 degrees south to 60 degrees north).
QByteArray MeasureModel() {
    const double c = kR * std::cos(M_PI / 3), s = kR * std::sin(M_PI / 3);
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                   "AbsPoint a 1 1 / 1 2 3 ;\nAbsPoint b 1 1 / 4 6 15 ;\nAbsPoint o 1 1 / 0 0 0 ;\n"
                   "AbsPoint x 1 1 / 2 0 0 ;\nAbsPoint y 1 1 / 0 3 0 ;\nAbsPoint d 1 1 / 1 1 0 ;\n"
                   "AbsPoint q 1 1 / -1 1 1.4142135623730951 ;\nAbsPoint p 1 1 / 1.5 1 2 ;\n"
                   "Line l 1 1 10x1 / * o x ;\nAbsBead e1 1 1 / l 0.25 ;\nAbsBead e2 1 1 / l 0.75 ;\n"
                   "Line lq 1 1 10x1 / * o q ;\nLine hid 1 -1 10x1 / * o y ;\nAbsBead on 1 1 / hid 0.5 ;\n";
    t += "AbsPoint a0 1 -1 / " + QByteArray::number(c, 'g', 17) + " 0 " + QByteArray::number(-s, 'g', 17) +
         " ;\n";
    t += "AbsPoint a1 1 -1 / " + QByteArray::number(kR) + " 0 0 ;\n";
    t += "AbsPoint a2 1 -1 / " + QByteArray::number(c, 'g', 17) + " 0 " + QByteArray::number(s, 'g', 17) +
         " ;\n";
    t += "Arc prof 1 -1 8x4 / * 1 a0 a1 a2 ;\n";
    t += "AbsBead f1 1 1 / prof 0.2 ;\nAbsBead f2 1 1 / prof 0.9 ;\n";
    t += "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 1 ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n";
    t += "RevSurf sph 12 1 8x4 16x4 0 / * prof ax 0 360 ;\n";
    t += "ObjectList ol / { a b } ;\nObjectList zero / { o } ;\n";
    // Three copies of one plane meet in no single point.
    t += "XPlane pl 1 -1 / 9 ;\nIntPoint bad 12 -1 / pl pl pl 0 0 0 ;\nEndModel;\n";
    return t;
}

class MeasureCommandsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("measure.vz2"));
        ASSERT_TRUE(WriteAll(path, MeasureModel()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        places = kx_GetModelPlaces(doc->Model()) + 2;
    }
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    void Select(std::initializer_list<const char *> names) {
        HandleList set;
        for (const char *n : names)
            set.push_back(Obj(n));
        doc->Selection() = set;
    }
    // Chooses the item and returns the text of the message box it showed.
    QString Run(const QString &path) {
        QAction *a = Item(path);
        EXPECT_NE(a, nullptr) << path.toStdString();
        if (!a) return {};
        EXPECT_TRUE(a->isEnabled()) << path.toStdString();
        messages.clear();
        a->trigger();
        QCoreApplication::processEvents();
        return messages.empty() ? QString() : messages.back().text;
    }
    QString F(double v) const { return QString::asprintf("%10.*f", places, v); }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    int places = 6;
};

TEST_F(MeasureCommandsTest, DistanceBetweenTwoPointsAndAlongTheirCurve) {
    Select({"a", "b"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Distance")),
              QStringLiteral("Distance    a - b\n dX= %1\n dY= %2\n dZ= %3\n Euc: %4")
                  .arg(F(3), F(4), F(12), F(13)));
    // Two beads on one line: the arc distance follows.
    Select({"e1", "e2"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Distance")),
              QStringLiteral("Distance    e1 - e2\n dX= %1\n dY= %2\n dZ= %3\n Euc: %4\n Arc: %5")
                  .arg(F(1), F(0), F(0), F(1), F(1)));
}

// Two beads on a circular arc: the arc distance is the radius times the
// angle between them, longer than the straight distance.
TEST_F(MeasureCommandsTest, ArcDistanceOfBeadsOnACircle) {
    double p[3], q[3];
    ASSERT_TRUE(kx_EvalPoint(Obj("f1"), p));
    ASSERT_TRUE(kx_EvalPoint(Obj("f2"), q));
    const double chord = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                   (q[2] - p[2]) * (q[2] - p[2]));
    const double arc = 2 * kR * std::asin(chord / (2 * kR));
    ASSERT_GT(arc - chord, 0.01);
    Select({"f1", "f2"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Distance")),
              QStringLiteral("Distance    f1 - f2\n dX= %1\n dY= %2\n dZ= %3\n Euc: %4\n Arc: %5")
                  .arg(F(q[0] - p[0]), F(q[1] - p[1]), F(q[2] - p[2]), F(chord), F(arc)));
}

TEST_F(MeasureCommandsTest, AnglesOfKnownVectors) {
    // (-1, 1, sqrt 2): 45 degrees up, 45 degrees round from -x.
    Select({"o", "q"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Angle")),
              QStringLiteral("Angle, o - q\nLat     45.00  Lon     45.00"));
    Select({"lq"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Angle")),
              QStringLiteral(" Angle, Line lq\nLat     45.00  Lon     45.00"));
    Select({"x", "o", "y"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Angle")),
              QStringLiteral(" Angle, x - o - y\nAngle =     90.00 deg."));
    Select({"x", "o", "d"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Angle")),
              QStringLiteral(" Angle, x - o - d\nAngle =     45.00 deg."));
    // Coincident points say so.
    Select({"o", "o"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Angle")),
              QStringLiteral("Angle, o - o\nLat      0.00  Lon      0.00\n**Error: Points are coincident;\n "
                             "can't evaluate angles."));
}

TEST_F(MeasureCommandsTest, ClearanceOfAPointFromASphereAndBetweenPoints) {
    // Surface first: the pair is swapped, the point measured to the sphere.
    Select({"sph", "p"});
    const QString text = Run(QStringLiteral("Tools/Clearance"));
    ASSERT_TRUE(text.startsWith(QStringLiteral("Clearance    p - sph\n\nDistance "))) << text.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Distance +(-?[0-9.]+)  u= +[0-9.]+  v= +[0-9.]+$")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const double expected = std::sqrt(1.5 * 1.5 + 1.0 + 4.0) - kR;
    EXPECT_NEAR(std::fabs(m.captured(1).toDouble()), expected, 1e-5);
    EXPECT_EQ(doc->Selection().front(), Obj("sph")) << "the swap stays within the command";

    Select({"a", "b"});
    EXPECT_EQ(
        Run(QStringLiteral("Tools/Clearance")),
        QStringLiteral("Clearance    a - b\n\nDistance %1").arg(QString::asprintf("%9.*f", places, 13.0)));
    // A point to a line: the distance and the line's parameter.
    Select({"y", "l"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Clearance")),
              QStringLiteral("Clearance    y - l\n\nDistance %1  t=    0.000")
                  .arg(QString::asprintf("%9.*f", places, 3.0)));
}

// A point that cannot be evaluated: Distance shows no difference at all,
// Clearance the error of each case.
TEST_F(MeasureCommandsTest, APointInErrorMeasuresNothing) {
    double q[3];
    ASSERT_FALSE(kx_EvalPoint(Obj("bad"), q));
    Select({"a", "bad"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Distance")),
              QStringLiteral("Distance    a - bad\n dX= %1\n dY= %1\n dZ= %1\n Euc: %1").arg(F(0)));
    Select({"bad", "l"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Clearance")), QStringLiteral("Clearance    bad - l\n\n **error"));
    Select({"bad", "sph"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Clearance")),
              QStringLiteral("Clearance    bad - sph\n\n **error %1").arg(int(KX_ERR_SUPPORT_IN_ERROR)));
}

// A fitted curve or surface alone: Clearance shows the residuals of its fit; a fit
// in another error greys the item and shows nothing.
TEST_F(MeasureCommandsTest, ClearanceOfAFittedObjectShowsItsResiduals) {
    kx_OBJ fc = kx_CreateObjectFromSyntax(doc->Model(), "BFitCurve fc 1 1 8x2 / * 3 0 -3. lq ;", nullptr);
    ASSERT_NE(fc, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(fc));
    ASSERT_EQ(kx_GetObjectError(fc), 0);
    Select({"fc"});
    const QString text = Run(QStringLiteral("Tools/Clearance"));
    const QRegularExpression shape(QStringLiteral(
        "^Residuals for BFitCurve fc\ntype= [0-9]+;  [0-9]+ control points\nbase curve: lq\n"
        "(max dev\\. = [0-9.e+-]+ \\( t = [ 0-9.-]+\\)\n)?rms= ([0-9.e+-]+)   log rms= (n/a|-?[0-9.]+)$"));
    const QRegularExpressionMatch m = shape.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    // A straight line is fitted exactly: the deviation is nothing worth
    // naming.
    EXPECT_LT(m.captured(2).toDouble(), 1e-9) << text.toStdString();

    // A fitted surface: its normal and tangential rms and their total.
    kx_OBJ fs =
        kx_CreateObjectFromSyntax(doc->Model(), "BFitSurf fs 1 1 8x2 8x2 0 / 3 0 3 0 -3. sph ;", nullptr);
    ASSERT_NE(fs, nullptr);
    kx_ForceValidTable(fs);
    Select({"fs"});
    const QString surface = Run(QStringLiteral("Tools/Clearance"));
    const QRegularExpression surfaceShape(QStringLiteral(
        "^Residuals for BFitSurf fs\n u-type= [0-9]+  v-type= [0-9]+\n[0-9]+ x [0-9]+ control points\n"
        "base surface: sph\n( maximum normal dev\\.= [0-9.e+-]+\n\tat u=[ 0-9.-]+, v=[ 0-9.-]+\n)?"
        "rmsn= ([0-9.e+-]+)   rmst= ([0-9.e+-]+)\nrms= ([0-9.e+-]+)   log rms= (n/a|-?[0-9.]+)$"));
    const QRegularExpressionMatch ms = surfaceShape.match(surface);
    ASSERT_TRUE(ms.hasMatch()) << surface.toStdString();
    const double n = ms.captured(2).toDouble(), t = ms.captured(3).toDouble();
    EXPECT_NEAR(ms.captured(4).toDouble(), std::sqrt(n * n + t * t),
                0.01 * std::sqrt(n * n + t * t) + 1e-300);

    Select({"fc"});
    kx_SetObjectError(fc, KX_ERR_PROGRAM_MATH);
    QAction *item = Item(QStringLiteral("Tools/Clearance"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    messages.clear();
    RunClearance(*doc);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MeasureCommandsTest, ClearanceOfAPointListWritesItsReportInTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    Select({"ol", "o"});
    const QString text = Run(QStringLiteral("Tools/Clearance"));
    // The rms of |a| and |b| from the origin.
    const double rms = std::sqrt((14.0 + 277.0) / 2.0);
    EXPECT_EQ(text,
              QString::asprintf("Clearance    ol - o\n\nrms= %8.2e  log rms= %1.2f\n", rms, std::log10(rms)));
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, QStringLiteral("File saved: %wfclear.txt"));
    const QString report =
        QString::fromLatin1(ReadAll(QDir(dir.path()).filePath(QStringLiteral("%wfclear.txt"))));
    EXPECT_TRUE(report.startsWith(QStringLiteral("Clearance    ol - o\n"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(text.mid(text.indexOf(QLatin1String("\nrms="))))) << report.toStdString();
    // A zero rms has no logarithm.
    Select({"zero", "o"});
    EXPECT_EQ(Run(QStringLiteral("Tools/Clearance")),
              QString::asprintf("Clearance    zero - o\n\nrms= %8.2e  log rms= n/a\n", 0.0));
    QDir::setCurrent(before);
}

TEST_F(MeasureCommandsTest, ItemsAreGreyedBySelection) {
    struct Case {
        std::initializer_list<const char *> selection;
        bool distance, angle, clearance;
    } cases[] = {
        {{}, false, false, false},          {{"a"}, false, false, false},
        {{"a", "b"}, true, true, true},     {{"a", "b", "o"}, false, true, false},
        {{"lq"}, false, true, false},       {{"l", "sph"}, false, false, false},
        {{"sph", "p"}, false, false, true},
    };
    for (const Case &c : cases) {
        Select(c.selection);
        SCOPED_TRACE(doc->Selection().size());
        EXPECT_EQ(Item(QStringLiteral("Tools/Distance"))->isEnabled(), c.distance);
        EXPECT_EQ(Item(QStringLiteral("Tools/Angle"))->isEnabled(), c.angle);
        EXPECT_EQ(Item(QStringLiteral("Tools/Clearance"))->isEnabled(), c.clearance);
    }
}

TEST_F(MeasureCommandsTest, ShowHostAndGuestsAreGreyedUnlessSomethingHiddenWouldShow) {
    // The bead on the hidden line: its host can be shown, once.
    Select({"on"});
    EXPECT_TRUE(Item(QStringLiteral("Edit/Show/Host"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("Edit/Show/Guests"))->isEnabled());
    Item(QStringLiteral("Edit/Show/Host"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_GT(kx_GetObjectVis(Obj("hid")), 0);
    EXPECT_FALSE(Item(QStringLiteral("Edit/Show/Host"))->isEnabled());
    // A line whose bead is hidden offers its guests.
    kx_SetObjectVis(Obj("e1"), -std::abs(kx_GetObjectVis(Obj("e1"))));
    Select({"l"});
    EXPECT_TRUE(Item(QStringLiteral("Edit/Show/Guests"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("Edit/Show/Host"))->isEnabled());
    // The other Show and Hide items follow the table: the selection-set
    // ones need a selection, the whole-model ones are always there.
    Select({});
    EXPECT_FALSE(Item(QStringLiteral("Edit/Hide/Selection Set"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("Edit/Show/Supports"))->isEnabled());
    EXPECT_TRUE(Item(QStringLiteral("Edit/Show/All"))->isEnabled());
    EXPECT_TRUE(Item(QStringLiteral("Edit/Hide/Unselected"))->isEnabled());
}

TEST_F(MeasureCommandsTest, DerivativeTestOfACurveIntoAFile) {
    const QString path = Path(QStringLiteral("TestDerv.TXT"));
    EXPECT_EQ(TestCurveDerivatives(Obj("a"), 4, 1, 0, 0.0, 1.0, path), 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(TestCurveDerivatives(Obj("l"), 4, 1, 0, 0.0, 1.0, path), 1);
    EXPECT_TRUE(
        QString::fromLatin1(ReadAll(path)).startsWith(QStringLiteral("Testing 1st derivative of Line l")));
    // A folder that does not exist: refused, nothing written.
    EXPECT_EQ(TestCurveDerivatives(Obj("l"), 4, 1, 0, 0.0, 1.0, Path(QStringLiteral("none/TestDerv.TXT"))),
              -1);
}

} // namespace

// A point above a tilted, shifted frame and the plane through the frame's
// three points: Clearance gives the height above them, 0.9 of the unit
// length along the hand-made normal, and Distance the differences of two
// points, in a metre model and in its millimetre twin (every length a
// thousand times), each with the model's places and two more.
TEST_F(MeasureCommandsTest, ATiltedFrameMeasuresInMillimetresAsInMetres) {
    for (const double k : {1.0, 1000.0}) {
        SCOPED_TRACE(k);
        frame->CloseDocument(doc);
        const double o[3] = {1.2 * k, 0.8 * k, 0.3 * k};
        const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6), c15 = std::cos(M_PI / 12),
                     s15 = std::sin(M_PI / 12);
        const double e1[3] = {c30 * c15, s30 * c15, s15};
        const double b0[3] = {-s30, c30, 0.4};
        // e2: b0 less its part along e1, made unit; e3 = e1 x e2.
        const double d = e1[0] * b0[0] + e1[1] * b0[1] + e1[2] * b0[2];
        double e2[3] = {b0[0] - d * e1[0], b0[1] - d * e1[1], b0[2] - d * e1[2]};
        const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        for (double &v : e2) v /= n2;
        const double e3[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        auto num = [](double v) { return QByteArray::number(v, 'f', 9); };
        auto pt = [&](const char *name, std::array<double, 3> p) {
            return QByteArray("AbsPoint ") + name + " 1 1 / " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) +
                   " ;\n";
        };
        std::array<double, 3> p, q;
        for (int i = 0; i < 3; ++i) {
            p[i] = o[i] + k * (0.4 * e1[i] + 0.7 * e2[i] + 0.9 * e3[i]);
            q[i] = p[i] + k * (0.25 * i - 0.5);
        }
        const QByteArray text =
            QByteArray("Vesmar 1.34 \nUnits: ") + (k == 1 ? "m kg" : "mm g") + "\nPlaces: 3\nBeginModel;\n" +
            pt("o", {o[0], o[1], o[2]}) + pt("a", {o[0] + k * e1[0], o[1] + k * e1[1], o[2] + k * e1[2]}) +
            pt("b", {o[0] + k * b0[0], o[1] + k * b0[1], o[2] + k * b0[2]}) + pt("p", p) + pt("q", q) +
            "Frame3 F 1 1 / o a b ;\nPlane3 P 1 1 / o a b ;\nEndModel;\n";
        const QString path = Path(k == 1 ? QStringLiteral("tilt_m.vz2") : QStringLiteral("tilt_mm.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        places = kx_GetModelPlaces(doc->Model()) + 2;
        for (const char *host : {"F", "P"}) {
            Select({"p", host});
            const QString said = Run(QStringLiteral("Tools/Clearance"));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Clearance    p - %1\n\nDistance +(-?[0-9.]+)$").arg(QLatin1String(host)))
                    .match(said);
            ASSERT_TRUE(m.hasMatch()) << said.toStdString();
            EXPECT_NEAR(std::fabs(m.captured(1).toDouble()), 0.9 * k, 0.6 * std::pow(10.0, -places) + 1e-9 * k)
                << host << ": " << said.toStdString();
        }
        Select({"p", "q"});
        EXPECT_EQ(Run(QStringLiteral("Tools/Distance")),
                  QStringLiteral("Distance    p - q\n dX= %1\n dY= %2\n dZ= %3\n Euc: %4")
                      .arg(F(q[0] - p[0]), F(q[1] - p[1]), F(q[2] - p[2]),
                           F(std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                       (q[2] - p[2]) * (q[2] - p[2])))));
    }
}
