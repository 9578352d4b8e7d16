// The 2-D exports of a wireframe view on a real display (run under Xvfb):
// the command language's File.Export2D verbs write a 2DD drawing through
// OpenGL feedback, and the DXF made from it reads back in ezdxf to the same
// polylines; a straight polyline of many points is one move and one draw, a
// point with a point size an octagon, and bad words write nothing.
#include "app/main_frame.h"
#include "dialogs/export_commands.h"
#include "dialogs/export_options_dlg.h"
#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "views/feedback_2d.h"
#include "views/selection_set_view.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"
#include "support/write_failures.h"

#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <GL/gl.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <platform/file_dialog.h>

namespace {

class Export2DTest : public GlFrameFixture {
protected:
    CWireView *OpenText(const QByteArray &text) {
        return OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\n"), QStringLiteral("hull.vz2"), text, {900, 700});
    }
    // Runs one verb of the 2-D group as the interpreter would.
    QString Run(CWireView *view, const QString &line, int verb) {
        CommandContext ctx;
        ctx.interp = &interp;
        ctx.line = line;
        ctx.quiet = true;
        for (const QString &w : line.split(' ', Qt::SkipEmptyParts))
            ctx.words.push_back(w.toStdString());
        ctx.n = int(ctx.words.size());
        ctx.verb = verb;
        ctx.doc = doc;
        ctx.model = doc->Model();
        ctx.wireView = view;
        for (const VerbHandlerRow &row : Drawing2DVerbs())
            if (row.verb == verb) row.handler(ctx);
        return ctx.message.Text();
    }
    std::vector<Record2DD> Records(const QString &path) {
        std::vector<Record2DD> r;
        std::string title;
        EXPECT_EQ(Read2DD(QFile::encodeName(path).constData(), &title, &r), 0);
        lastTitle = QString::fromStdString(title);
        return r;
    }
    CommandInterpreter interp;
    QString lastTitle;
};

const QByteArray kHeader =
    "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nLayers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF "
    "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\nBeginModel;\n";

TEST_F(Export2DTest, StraightLineIsOneMoveAndOneDrawAndAPointAnOctagon) {
    CWireView *view = OpenText(kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 4 1 49x1 / * a b ;\nAbsPoint p 2 1 / 3 1 1 ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    view->SetOrtho(1);
    const QString path = Path(QStringLiteral("line.2dd"));
    const QString msg = Run(view, QStringLiteral("File.Export2D.2DD ") + path + " 0", 27);
    EXPECT_EQ(msg, QStringLiteral("File saved:\n ") + path);
    const std::vector<Record2DD> r = Records(path);
    EXPECT_TRUE(lastTitle.startsWith(QLatin1String("Vesmar command ")));
    // Each object: its layer, its colour, then its drawing.
    std::string codes;
    for (const Record2DD &c : r)
        codes += char(c.code);
    EXPECT_EQ(codes, "21Aa"
                     "21Aaaaaaaaaa");
    // Coordinates are model units from the model origin: the line's end
    // lies where the view projects it, at the view's scale.
    double o[3] = {0, 0, 0}, b[3] = {10, 4, 2}, wo[3], wb[3], right[3], p[3];
    ASSERT_TRUE(view->Project(o, wo));
    ASSERT_TRUE(view->Project(b, wb));
    right[0] = wo[0] + 20;
    right[1] = wo[1];
    right[2] = wo[2];
    ASSERT_TRUE(view->Unproject(right, p));
    const double s = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) / 20;
    EXPECT_NEAR(r[2].x, 0, 1e-3);
    EXPECT_NEAR(r[2].y, 0, 1e-3);
    EXPECT_NEAR(r[3].x, (wb[0] - wo[0]) * s, 1e-3);
    EXPECT_NEAR(r[3].y, (wb[1] - wo[1]) * s, 1e-3);
    EXPECT_EQ(r[1].x, 4.0f); // the line's colour
    // The octagon of the point starts straight above it, radius 2 x scale.
    EXPECT_NEAR(r[7].y - r[6].y, 2 * s, 1e-4);
    EXPECT_NEAR(r[7].x, r[6].x, 1e-5);
}

// Every 2-D export of the selection with nothing of it in the view (the
// selected object lies outside the window, or nothing is selected) writes
// no file and fails its line with the reason, never "File saved".
TEST_F(Export2DTest, NothingOfTheSelectionInViewWritesNoFile) {
    CWireView *view = OpenText(kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 4 1 9x1 / * a b ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    view->ZoomAll();
    ASSERT_TRUE(WaitDrawn(view));
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint far 2 1 / 5000 -9000 300 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint far2 2 1 / 5010 -9000 300 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Line farl 4 1 9x1 / * far far2 ;", nullptr), nullptr);
    const struct {
        int verb;
        const char *name;
    } verbs[] = {{27, "File.Export2D.2DD"}, {46, "File.Export2D.DXF"}, {96, "File.Export2D.2DA"},
                 {97, "File.Export2D.2PA"}, {216, "File.Export2D.DXF-PA"}};
    for (int ortho : {1, 0}) {
        view->SetOrtho(ortho);
        for (const bool selected : {true, false}) {
            doc->ClearSelection();
            if (selected) doc->SelectObject(kx_GetObjectFromName(doc->Model(), "farl"), 1);
            for (const auto &v : verbs) {
                SCOPED_TRACE(testing::Message() << v.name << " ortho " << ortho << " selected " << selected);
                const QString path = Path(QStringLiteral("none%1-%2-%3.out").arg(v.verb).arg(ortho).arg(selected));
                const QString msg = Run(view, QStringLiteral("%1 %2 1").arg(QLatin1String(v.name), path), v.verb);
                EXPECT_FALSE(msg.contains(QLatin1String("File saved"))) << msg.toStdString();
                EXPECT_TRUE(msg.contains(QLatin1String("Nothing to write"))) << msg.toStdString();
                EXPECT_FALSE(QFileInfo::exists(path));
            }
        }
    }
    // The same selection with the view on it is written.
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "farl"), 1);
    view->ZoomAll();
    ASSERT_TRUE(WaitDrawn(view));
    const QString path = Path(QStringLiteral("seen.dxf"));
    EXPECT_TRUE(Run(view, QStringLiteral("File.Export2D.DXF %1 1").arg(path), 46).startsWith("File saved:"));
}

// A polyline whose feedback passes the first buffer many times over is
// still written (the buffer grows), and the axes come first as three lines
// in colour 7 on the first enabled layer, drawn without a temporary object.
TEST_F(Export2DTest, LongPolylineAndAxesAreWritten) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=yes\n"));
    CMainFrame *frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("long.vz2"));
    ASSERT_TRUE(WriteAll(path, kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 4 1 6000x1 / * a b ;\nEndModel;\n"));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    const int before = kx_NObjects(doc->Model());
    const QString out = Path(QStringLiteral("long.2dd"));
    EXPECT_TRUE(Run(view, "File.Export2D.2DD " + out, 27).startsWith("File saved:"));
    EXPECT_EQ(kx_NObjects(doc->Model()), before);
    std::string codes;
    for (const Record2DD &c : Records(out))
        codes += char(c.code);
    EXPECT_EQ(codes, "21AaAaAa"
                     "21Aa");
}

TEST_F(Export2DTest, ExampleHullDxfReadsBackToTheSameSegments) {
    CWireView *view = OpenText(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2")));
    ASSERT_NE(view, nullptr);
    const QString drawing = Path(QStringLiteral("hull.2dd")), dxf = Path(QStringLiteral("hull.dxf"));
    EXPECT_TRUE(Run(view, "File.Export2D.2DD " + drawing, 27).startsWith("File saved:"));
    EXPECT_TRUE(Run(view, "File.Export2D.DXF " + dxf + " 0", 46).startsWith("File saved:"));
    const std::vector<Record2DD> r = Records(drawing);
    int runs = 0, draws = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i].code == 'A' && i + 1 < r.size() && r[i + 1].code == 'a') ++runs;
        if (r[i].code == 'a') ++draws;
    }
    EXPECT_GT(runs, 20);
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, ezdxf\n"
              "doc = ezdxf.readfile(sys.argv[1])\n"
              "a = doc.audit()\n"
              "polys = doc.modelspace().query('POLYLINE')\n"
              "print(len(a.errors), len(polys), sum(len(p.vertices) - 1 for p in polys))\n",
              dxf});
    ASSERT_TRUE(py.waitForFinished(120000));
    const QStringList got = QString::fromLatin1(py.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(got.size(), 3) << py.readAllStandardError().constData();
    EXPECT_EQ(got[0].toInt(), 0);
    EXPECT_EQ(got[1].toInt(), runs);
    EXPECT_EQ(got[2].toInt(), draws);
}

// A DXF of a view along a coordinate axis holds the model's own
// coordinates whichever side the view looks from, and none of the view's
// axis lines although the view shows them.
TEST_F(Export2DTest, AxisViewDxfKeepsModelCoordinatesAndLeavesOutTheAxes) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    StartApp(QStringLiteral("[Display]\nWireframeAxes=yes\n"));
    CMainFrame *frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString model = Path(QStringLiteral("axis.vz2"));
    ASSERT_TRUE(WriteAll(model, kHeader + "AbsPoint a 0 -1 / 2 1 0 ;\nAbsPoint b 0 -1 / 10 4 3 ;\n"
                                          "Line l 4 1 8x1 / * a b ;\nEndModel;\n"));
    doc = app->OpenDocumentFile(model);
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_axesShown);
    struct Case {
        double lon, lat;
        double start[2], end[2]; // the line's ends in the drawing
    };
    const Case cases[] = {
        {90, 0, {2, 0}, {10, 3}},  // profile from one side
        {-90, 0, {2, 0}, {10, 3}}, // and from the other
        {90, 90, {2, 1}, {10, 4}}, // plan from above
        {90, -90, {2, 1}, {10, 4}}, // and from below
        {180, 0, {1, 0}, {4, 3}},  // body plan from ahead
        {0, 0, {1, 0}, {4, 3}},    // and from behind
    };
    // The polylines of a DXF as "x y x y ..." lines, read by ezdxf.
    auto polylines = [](const QString &dxf) {
        QProcess py;
        py.start("/usr/bin/python3",
                 {"-c",
                  "import sys, ezdxf\n"
                  "doc = ezdxf.readfile(sys.argv[1])\n"
                  "for p in doc.modelspace().query('POLYLINE'):\n"
                  "    print(' '.join('%.4f %.4f' % (v.dxf.location.x, v.dxf.location.y) for v in p.vertices))\n",
                  dxf});
        EXPECT_TRUE(py.waitForFinished(30000));
        return QString::fromLatin1(py.readAllStandardOutput()).trimmed().split('\n', Qt::SkipEmptyParts);
    };
    auto expectLine = [](const QStringList &lines, const double *start, const double *end) {
        ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
        const QStringList v = lines[0].split(' ');
        ASSERT_EQ(v.size(), 4) << lines[0].toStdString();
        EXPECT_NEAR(v[0].toDouble(), start[0], 1e-2);
        EXPECT_NEAR(v[1].toDouble(), start[1], 1e-2);
        EXPECT_NEAR(v[2].toDouble(), end[0], 1e-2);
        EXPECT_NEAR(v[3].toDouble(), end[1], 1e-2);
    };
    const QString dxf = Path(QStringLiteral("axis.dxf"));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lon " << c.lon << " lat " << c.lat);
        view->Cam().lon = c.lon;
        view->Cam().lat = c.lat;
        view->Cam().roll = 0;
        view->Cam().ortho = 1;
        view->RefreshView();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Run(view, "File.Export2D.DXF " + dxf + " 0", 46).startsWith("File saved:"));
        expectLine(polylines(dxf), c.start, c.end);
    }
    // The menu command writes the same drawing of a profile.
    view->Cam().lon = 90;
    view->Cam().lat = 0;
    view->RefreshView();
    QCoreApplication::processEvents();
    const QString menu = Path(QStringLiteral("menu.dxf"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return menu; });
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(OnExport2D(view, 32973, nullptr), 0);
    platform::SetFileDialogHook({});
    expectLine(polylines(menu), cases[0].start, cases[0].end);
}

// In an orthographic view at a slant and rolled, the drawing holds each point's
// coordinates along the screen's right and up directions, in model units
// from the model origin: p . r and p . u, with r and u the unit model
// vectors of one pixel right and one pixel up. No two model coordinates
// give them, and ezdxf reads them back.
class Export2DSlantedTest : public Export2DTest {
protected:
    void Check(const char *units, double unit) {
        if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
        const double pts[3][3] = {{2 * unit, 1 * unit, 0.5 * unit}, {10 * unit, 4 * unit, 3 * unit}, {6 * unit, -3 * unit, 7 * unit}};
        QByteArray text = QByteArray(kHeader).replace("Units: m kg", QByteArray("Units: ") + units);
        for (int n = 0; n < 3; ++n)
            text += "AbsPoint " + QByteArray(1, char('a' + n)) + " 0 -1 / " + QByteArray::number(pts[n][0]) + " " +
                    QByteArray::number(pts[n][1]) + " " + QByteArray::number(pts[n][2]) + " ;\n";
        CWireView *view = OpenText(text + "Line l 4 1 8x1 / * a b ;\nLine m 4 1 8x1 / * b c ;\nEndModel;\n");
        ASSERT_NE(view, nullptr);
        if (unit == 1000) ASSERT_EQ(kx_GetModelUnits(doc->Model()), 7);
        const QString dxf = Path(QStringLiteral("slant.dxf"));
        struct Camera {
            double lon, lat, roll;
        };
        for (const Camera &c : {Camera{20, 50, 60}, Camera{-120, -50, -35}}) {
            SCOPED_TRACE(testing::Message() << "lon " << c.lon << " lat " << c.lat << " roll " << c.roll);
            view->Cam().lon = c.lon;
            view->Cam().lat = c.lat;
            view->Cam().roll = c.roll;
            view->Cam().ortho = 1;
            // The whole model well inside the picture, so nothing is clipped.
            view->Cam().target[0] = 6 * unit;
            view->Cam().target[1] = 0.5 * unit;
            view->Cam().target[2] = 3.5 * unit;
            view->Cam().radius = 60 * unit;
            view->RefreshView();
            ASSERT_TRUE(WaitDrawn(view));
            const double zero[3] = {0, 0, 0};
            double w0[3], o[3];
            ASSERT_TRUE(view->Project(zero, w0));
            ASSERT_TRUE(view->Unproject(w0, o));
            double axis[2][3];
            for (int k = 0; k < 2; ++k) {
                const double w[3] = {w0[0] + (k == 0 ? 100 : 0), w0[1] + (k == 1 ? 100 : 0), w0[2]};
                double q[3];
                ASSERT_TRUE(view->Unproject(w, q));
                const double len = std::hypot(q[0] - o[0], q[1] - o[1], q[2] - o[2]);
                for (int i = 0; i < 3; ++i) {
                    axis[k][i] = (q[i] - o[i]) / len;
                    // Slanted and rolled: neither screen axis lies in a
                    // coordinate plane or along an axis.
                    ASSERT_GT(std::fabs(axis[k][i]), 0.1) << k << " " << i;
                }
            }
            ASSERT_TRUE(Run(view, "File.Export2D.DXF " + dxf + " 0", 46).startsWith("File saved:"));
            QProcess py;
            py.start("/usr/bin/python3",
                     {"-c",
                      "import sys, ezdxf\n"
                      "doc = ezdxf.readfile(sys.argv[1])\n"
                      "for p in doc.modelspace().query('POLYLINE'):\n"
                      "    print(' '.join('%.5f %.5f' % (v.dxf.location.x, v.dxf.location.y) for v in p.vertices))\n",
                      dxf});
            ASSERT_TRUE(py.waitForFinished(30000));
            const QStringList lines =
                QString::fromLatin1(py.readAllStandardOutput()).trimmed().split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
            for (int n = 0; n < 2; ++n) {
                const QStringList v = lines[n].split(' ');
                ASSERT_EQ(v.size(), 4) << lines[n].toStdString();
                for (int e = 0; e < 2; ++e) {
                    const double *p = pts[n + e];
                    for (int k = 0; k < 2; ++k)
                        EXPECT_NEAR(v[2 * e + k].toDouble(), p[0] * axis[k][0] + p[1] * axis[k][1] + p[2] * axis[k][2],
                                    2e-3 * unit)
                            << "line " << n << " end " << e << " axis " << k;
                }
            }
        }
    }
};

TEST_F(Export2DSlantedTest, MetreModel) { Check("m kg", 1); }

// The same drawing of a millimetre model: every coordinate a thousand times
// the metre one, the drawing still in model units.
TEST_F(Export2DSlantedTest, MillimetreModel) { Check("mm g", 1000); }

TEST_F(Export2DTest, BadWordsAreReportedAndWriteNothing) {
    CWireView *view = OpenText(kHeader + "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 1 0 ;\n"
                                         "Line l 1 1 4x1 / * a b ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    const QString dxf = Path(QStringLiteral("bad.dxf"));
    EXPECT_EQ(Run(view, "File.Export2D.DXF " + dxf + " 2", 46), QStringLiteral("Parameter 2 is invalid."));
    EXPECT_FALSE(QFile::exists(dxf));
    const QString pa = Path(QStringLiteral("bad.2pa"));
    EXPECT_EQ(Run(view, "File.Export2D.2PA " + pa + " 1 -1", 97), QStringLiteral("Parameter 3 is invalid."));
    EXPECT_FALSE(QFile::exists(pa));
    // Tolerance 0 passes; an empty selection has nothing to write and
    // writes no file; the visible objects are written.
    EXPECT_TRUE(Run(view, "File.Export2D.2PA " + pa + " 1 0", 97).contains("Nothing to write: no object is selected."));
    EXPECT_FALSE(QFile::exists(pa));
    EXPECT_TRUE(Run(view, "File.Export2D.2PA " + pa + " 0 0", 97).startsWith("File saved:"));
    EXPECT_TRUE(QFile::exists(pa));
    // Without a name the model's own path with the verb's extension.
    EXPECT_TRUE(Run(view, "File.Export2D.2DD", 27).startsWith("File saved:"));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("hull.2DD"))));
    // No wireframe view: nothing written, and the message says why.
    EXPECT_TRUE(Run(nullptr, "File.Export2D.2DA " + Path("x.2da"), 96)
                    .contains(QStringLiteral(" needs an active wireframe view; nothing was done.")));
    EXPECT_FALSE(QFile::exists(Path("x.2da")));
}

// The menu commands: the options dialog (OK pressed by the test), the save
// prompt, the file, the history line and "File saved: ".
TEST_F(Export2DTest, MenuCommandsWriteTheChosenFileAndTheirHistoryLines) {
    CWireView *view = OpenText(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(view, nullptr);
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    auto ok = [] {
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(d, "accept");
        });
    };
    struct Case {
        int id;
        const char *file, *history;
    };
    for (const Case &c :
         {Case{32973, "menu.dxf", "File/Export 2D/DXF: "}, Case{32972, "menu.2dd", "File/Export 2D/2DD: "},
          Case{33069, "menu.2da", "File/Export 2D/"}, Case{33225, "arcs.dxf", "File/Export 2D/DXF: "}}) {
        target = Path(QString::fromLatin1(c.file));
        ok();
        EXPECT_EQ(OnExport2D(view, c.id, nullptr), 0) << c.file;
        EXPECT_GT(QFile(target).size(), 100) << c.file;
        EXPECT_TRUE(ReadAll(doc->GetHistoryFileName()).contains((c.history + target).toLocal8Bit()))
            << c.file;
    }
    target = Path(QStringLiteral("boat.pov"));
    ok();
    EXPECT_EQ(OnExportPOV(view, nullptr), 0);
    EXPECT_TRUE(ReadAll(target).contains("smooth_triangle"));
    EXPECT_TRUE(ReadAll(doc->GetHistoryFileName()).contains(("Files/Export3D/POV " + target).toLocal8Bit()));
    // A model without a file suggests its title cut to 8 characters and
    // then at the first blank, #, %, ;, / or \; a cancelled prompt writes
    // nothing.
    const QString history = doc->GetHistoryFileName();
    const QByteArray before = ReadAll(history);
    doc->SetPathName(QString());
    for (const auto &[title, want] :
         {std::pair{"Hull#2 copy", "Hull.POV"}, std::pair{"Longhull99", "Longhull.POV"},
          std::pair{"ab%c", "ab.POV"}, std::pair{"x;y", "x.POV"}}) {
        doc->SetTitle(QLatin1String(title));
        QString suggested;
        platform::SetFileDialogHook([&](const QString &, const QString &s) {
            suggested = s;
            return QString();
        });
        ok();
        EXPECT_EQ(OnExportPOV(view, nullptr), 53) << title;
        EXPECT_EQ(QFileInfo(suggested).fileName(), QLatin1String(want)) << title;
    }
    EXPECT_EQ(ReadAll(history), before);
    platform::SetFileDialogHook({});
}

// The view's drawing exports by the menu (DXF, 2DD, 2DA, DXF with arcs) and
// the POV scene, each written once, then against a disk that fills half
// way, a folder that takes no file and a folder where the file goes, each
// followed by a good write in the same session: a failure is told in words
// that name the file (never "File saved"), leaves the folder as it was, and
// the next write succeeds.
TEST_F(Export2DTest, MenuDrawingsAndThePovSceneFailTruthfullyAndTheNextWriteSucceeds) {
    using namespace write_failures;
    CWireView *view = OpenText(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(view, nullptr);
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    struct Row {
        int id; // 0: the POV scene
        const char *name, *ext;
    };
    const Row rows[] = {{32973, "File/Export 2D/DXF", ".dxf"},
                        {32972, "File/Export 2D/2DD", ".2dd"},
                        {33069, "File/Export 2D/2DA", ".2da"},
                        {33225, "File/Export 2D/DXF with arcs", ".dxf"},
                        {0, "File/Export 3D/POV Triangles", ".pov"}};
    // One run of a row's command into file: its code and the words told.
    auto run = [&](const Row &row, const QString &file) {
        target = file;
        const size_t told = messages.size();
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(d, "accept");
        });
        const int code = row.id ? OnExport2D(view, row.id, nullptr) : OnExportPOV(view, nullptr);
        QStringList words;
        for (size_t i = told; i < messages.size(); ++i)
            words << messages[i].text;
        return std::pair{code, words.join(QLatin1Char('\n'))};
    };
    QStringList broken;
    int cases = 0;
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        const QString folder = Path(QStringLiteral("w%1").arg(row.id));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString good = folder + QStringLiteral("/out") + QLatin1String(row.ext);
        ASSERT_EQ(run(row, good).first, 0) << row.name;
        const qint64 size = QFileInfo(good).size();
        ASSERT_GT(size, 100) << row.name;
        int n = 0;
        for (Kind kind : kKinds) {
            const QString k = name + QStringLiteral(", ") + QLatin1String(KindName(kind));
            QString into = good;
            if (kind == Kind::TargetIsFolder) {
                into = folder + QStringLiteral("/folder") + QLatin1String(row.ext);
                ASSERT_TRUE(QDir().mkpath(into));
            }
            const auto before = Snapshot(folder);
            std::pair<int, QString> r;
            ++cases;
            if (kind == Kind::FullDisk) {
                FileSizeLimit limit(rlim_t(size / 2));
                EXPECT_TRUE(limit.ok());
                r = run(row, into);
            } else if (kind == Kind::ReadOnlyFolder) {
                ReadOnlyFolder readOnly(folder);
                EXPECT_TRUE(readOnly.ok());
                r = run(row, into);
            } else {
                r = run(row, into);
            }
            if (r.first == 0) broken << k + QStringLiteral(": answered success: ") + r.second;
            // The scene's writer fails where it puts its file in place:
            // its words say why, not only that a file would not open.
            if (row.id == 0 && !r.second.contains(QLatin1String("could not be written")))
                broken << k + QStringLiteral(": the message gives no reason: ") + r.second;
            if (r.second.contains(QLatin1String("File saved")))
                broken << k + QStringLiteral(": says the file was saved: ") + r.second;
            else if (!r.second.contains(QFileInfo(into).fileName()))
                broken << k + QStringLiteral(": the message names no file: ") + r.second;
            const QString changed = Differences(before, Snapshot(folder));
            if (!changed.isEmpty()) broken << k + QStringLiteral(": ") + changed;
            ++cases;
            const QString next = folder + QStringLiteral("/after%1").arg(++n) + QLatin1String(row.ext);
            r = run(row, next);
            if (r.first != 0 || QFileInfo(next).size() <= 100)
                broken << QStringLiteral("after ") + k + QStringLiteral(": the next write failed: ") + r.second;
        }
    }
    platform::SetFileDialogHook({});
    std::printf("writer sweep (menu drawings and POV scene): %zu writers, %d cases\n", std::size(rows), cases);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n"
                                  << broken.join(QLatin1Char('\n')).toStdString();
}

// The menu's 2-D exports through their options dialog, answered with real
// clicks: a perspective view writes window pixels over 64 from the window
// origin, a black object writes no colour record, a point of point size 0
// is one move, and the point size chosen is offered again by the view's
// next export; a DXF whose target cannot be made says so, writes no history
// line and leaves the evaluation mode as it was, while "Stay in mode after
// exit" keeps the mode the export switched to.
TEST_F(Export2DTest, MenuOptionsPerspectiveBlackPointSizeAndEvaluationMode) {
    CWireView *view = OpenText(kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 0 1 4x1 / * a b ;\nAbsPoint p 0 1 / 3 1 1 ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    view->SetOrtho(0);
    ASSERT_TRUE(WaitDrawn(view));
    kx_MODEL model = doc->Model();
    ASSERT_NE(kx_GetUseEvalTable(model, 4), 0); // fast evaluation
    answer = platform::IDOK;                    // the accurate-evaluation question (OK or Cancel)
    struct Choice {
        const char *mode = nullptr; // "Fast", "Accurate" or none
        bool stay = false;
        const char *pointSize = nullptr;
        const char *scope = nullptr; // "All Visible Objects" or "Selection Set Only"
        const char *message = nullptr;
    };
    QString shownScope;
    QString shownPointSize;
    auto answerDialog = [&](Choice c) {
        QTimer::singleShot(0, [&, c] {
            auto *d = qobject_cast<C2DDOptionsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            shownPointSize = d->m_pointSizeEdit->text();
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->isChecked() && (b->text().endsWith(QLatin1String("Objects")) ||
                                       b->text().startsWith(QLatin1String("Selection"))))
                    shownScope = b->text();
            // Buttons are clicked on their mark, at their left end.
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if ((c.mode && b->text() == QLatin1String(c.mode)) ||
                    (c.stay && b->text() == QLatin1String("Stay in mode after exit")) ||
                    (c.scope && b->text() == QLatin1String(c.scope)))
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            if (c.pointSize) {
                d->m_pointSizeEdit->selectAll();
                QTest::keyClicks(d->m_pointSizeEdit, QLatin1String(c.pointSize));
            }
            if (c.message) QTest::keyClicks(d->m_messageEdit, QLatin1String(c.message));
            auto *box = d->findChild<QDialogButtonBox *>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    };
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });

    target = Path(QStringLiteral("persp.2dd"));
    answerDialog({nullptr, false, "0", "All Visible Objects"});
    ASSERT_EQ(OnExport2D(view, 32972, nullptr), 0);
    EXPECT_EQ(shownPointSize, QStringLiteral("1"));
    const std::vector<Record2DD> r = Records(target);
    std::string codes;
    for (const Record2DD &c : r)
        codes += char(c.code);
    EXPECT_EQ(codes, "2Aa2A");
    double b[3] = {10, 4, 2}, p[3] = {3, 1, 1}, wb[3], wp[3];
    ASSERT_TRUE(view->Project(b, wb));
    ASSERT_TRUE(view->Project(p, wp));
    ASSERT_EQ(r.size(), 5u);
    EXPECT_NEAR(r[2].x, wb[0] / 64, 1e-3);
    EXPECT_NEAR(r[2].y, wb[1] / 64, 1e-3);
    EXPECT_NEAR(r[4].x, wp[0] / 64, 1e-3);
    EXPECT_NEAR(r[4].y, wp[1] / 64, 1e-3);

    // The view offers the point size it was last given; the selection
    // alone, under the identifying message as the drawing's title; the
    // next export offers the selection again.
    doc->AppendToSelection(kx_GetObjectFromName(model, "p"));
    target = Path(QStringLiteral("again.2dd"));
    answerDialog({nullptr, false, nullptr, "Selection Set Only", "Hull 7 lines"});
    ASSERT_EQ(OnExport2D(view, 32972, nullptr), 0);
    EXPECT_EQ(shownPointSize, QStringLiteral("0"));
    EXPECT_EQ(shownScope, QStringLiteral("All Visible Objects"));
    codes.clear();
    for (const Record2DD &c : Records(target))
        codes += char(c.code);
    EXPECT_EQ(codes, "2A");
    EXPECT_EQ(lastTitle.trimmed(), QStringLiteral("Hull 7 lines"));
    messages.clear();
    target = Path(QStringLiteral("no such folder/x.2dd"));
    answerDialog({});
    EXPECT_EQ(OnExport2D(view, 32972, nullptr), 2);
    EXPECT_EQ(shownScope, QStringLiteral("Selection Set Only"));
    EXPECT_TRUE(
        MessageTexts().join('|').startsWith(target + QStringLiteral("\nThis file could not be opened.")))
        << MessageTexts().join('|').toStdString();

    // A target that cannot be made: the message, no history line, the mode
    // as it was although the dialog asked for accurate evaluation.
    const QByteArray history = ReadAll(doc->GetHistoryFileName());
    messages.clear();
    target = Path(QStringLiteral("no such folder/x.dxf"));
    answerDialog({"Accurate"});
    EXPECT_EQ(OnExport2D(view, 32973, nullptr), 2);
    EXPECT_TRUE(MessageTexts().join('|').contains(QStringLiteral("Error opening file ") + target))
        << MessageTexts().join('|').toStdString();
    EXPECT_EQ(ReadAll(doc->GetHistoryFileName()), history);
    EXPECT_NE(kx_GetUseEvalTable(model, 4), 0);
    EXPECT_FALSE(QFile::exists(target));

    // Accurate evaluation declined: the export runs in the current mode.
    // The question is the document's own, with OK and Cancel.
    answer = platform::IDCANCEL;
    messages.clear();
    target = Path(QStringLiteral("declined.2da"));
    answerDialog({"Accurate", true});
    EXPECT_EQ(OnExport2D(view, 33069, nullptr), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Accurate evaluation can be a slow process.")));
    EXPECT_EQ(messages[0].flags & 0xF, int(platform::MB_OKCANCEL));
    EXPECT_NE(kx_GetUseEvalTable(model, 4), 0);
    EXPECT_GT(QFile(target).size(), 0);
    answer = platform::IDOK;

    // Accurate with "Stay in mode after exit": the mode stays switched.
    target = Path(QStringLiteral("stay.2da"));
    answerDialog({"Accurate", true, nullptr, "All Visible Objects"});
    EXPECT_EQ(OnExport2D(view, 33069, nullptr), 0);
    EXPECT_EQ(kx_GetUseEvalTable(model, 4), 0) << MessageTexts().join('|').toStdString();
    EXPECT_GT(QFile(target).size(), 0);

    // Cancel in the dialog asks for no file; an empty answer to the prompt
    // writes nothing; neither writes a history line.
    const QByteArray historyBefore = ReadAll(doc->GetHistoryFileName());
    int prompts = 0;
    platform::SetFileDialogHook([&](const QString &, const QString &) {
        ++prompts;
        return QString();
    });
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_EQ(OnExport2D(view, 32973, nullptr), 53);
    EXPECT_EQ(prompts, 0);
    answerDialog({});
    EXPECT_EQ(OnExport2D(view, 32973, nullptr), 53);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(ReadAll(doc->GetHistoryFileName()), historyBefore);
    platform::SetFileDialogHook({});
}

// With the view's symmetry images on, every object's drawing is written
// once more for its mirror image, mirrored in the drawing.
TEST_F(Export2DTest, SymmetryImagesOfTheViewAreWrittenMirrored) {
    CWireView *view = OpenText(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2")));
    ASSERT_NE(view, nullptr);
    // Plan view from above, far enough for both halves to show.
    view->Cam().lat = 90;
    view->Cam().lon = 0;
    view->Cam().roll = 0;
    view->Cam().ortho = 1;
    view->Cam().target[0] = 10;
    view->Cam().target[1] = view->Cam().target[2] = 0;
    view->Cam().radius *= 2;
    struct Drawn {
        int moves = 0;
        double xSum = 0, xMin = 1e9, xMax = -1e9;
    };
    auto drawn = [&](int images) {
        view->m_symmetryImages = images;
        view->RefreshView();
        EXPECT_TRUE(WaitDrawn(view));
        const QString path = Path(QStringLiteral("images%1.2dd").arg(images));
        EXPECT_TRUE(Run(view, "File.Export2D.2DD " + path, 27).startsWith("File saved:"));
        Drawn d;
        for (const Record2DD &c : Records(path))
            if (c.code == 'A' || c.code == 'a') {
                d.moves += c.code == 'A';
                d.xSum += c.x;
                d.xMin = std::min(d.xMin, double(c.x));
                d.xMax = std::max(d.xMax, double(c.x));
            }
        return d;
    };
    const Drawn half = drawn(0), both = drawn(1);
    EXPECT_EQ(both.moves, 2 * half.moves);
    // Seen from above, the drawing's x runs across the ship: the half hull
    // lies on one side of the centreline, and with its image the drawing
    // spans both sides alike.
    // (points on the centreline reach over it by their octagons' radius)
    EXPECT_TRUE(half.xMin > -0.1 || half.xMax < 0.1) << half.xMin << " " << half.xMax;
    EXPECT_GT(half.xMax - half.xMin, 2);
    EXPECT_NEAR(both.xMin, -both.xMax, 1e-3);
    EXPECT_NEAR(both.xSum, 0, 1e-3 * both.moves);
}

// The axes of the drawing run over the model's symmetry-widened box: from
// the centre 0.8 times its largest side either way, stretched to reach the
// origin. Seen from above, x and y keep their lengths.
TEST_F(Export2DTest, AxesSpanTheSymmetryWidenedBoxAndReachTheOrigin) {
    struct Case {
        const char *symmetry;
        double x, y; // lengths of the x and y axes
    } cases[] = {
        {"", 33, 16},               // centre (25, 2, 1), side 10: x 0..33, y -6..10
        {"Symmetry:  x\n", 96, 96}, // the box -30..30 in x: side 60, centre (0, 2, 1)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symmetry);
        StartApp(QStringLiteral("[Display]\nWireframeAxes=yes\n"));
        CMainFrame *frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        QByteArray text = kHeader + "AbsPoint a 0 -1 / 20 0 0 ;\nAbsPoint b 0 -1 / 30 4 2 ;\n"
                                    "Line l 4 1 4x1 / * a b ;\nEndModel;\n";
        text.replace("Places: 3\n", QByteArray("Places: 3\n") + c.symmetry);
        const QString path = Path(QStringLiteral("axes.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        CWireView *view = frame->ActiveWireView();
        ASSERT_NE(view, nullptr);
        view->m_symmetryImages = 0;
        view->Cam().lat = 90;
        view->Cam().lon = 0;
        view->Cam().roll = 0;
        view->Cam().ortho = 1;
        view->Cam().target[0] = view->Cam().target[1] = view->Cam().target[2] = 0;
        view->Cam().radius = 1000;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        const QString out = Path(QStringLiteral("axes.2dd"));
        ASSERT_TRUE(Run(view, "File.Export2D.2DD " + out, 27).startsWith("File saved:"));
        const std::vector<Record2DD> r = Records(out);
        // The axes come first, up to the next layer record.
        std::vector<double> lengths;
        for (size_t i = 1; i < r.size() && r[i].code != '2'; ++i)
            if (r[i].code == 'a' && r[i - 1].code == 'A')
                lengths.push_back(std::hypot(r[i].x - r[i - 1].x, r[i].y - r[i - 1].y));
        ASSERT_EQ(lengths.size(), 2u); // z runs towards the eye
        std::sort(lengths.begin(), lengths.end());
        EXPECT_NEAR(lengths[0], std::min(c.x, c.y), 0.05);
        EXPECT_NEAR(lengths[1], std::max(c.x, c.y), 0.05);
        app->ExitInstance();
        app.reset();
        doc = nullptr;
    }
}

// A DXF names the model's units only when the view is orthographic (a
// perspective drawing is in window pixels over 64); ezdxf reads the header.
TEST_F(Export2DTest, DxfNamesTheModelUnitsOnlyForAnOrthographicView) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    CWireView *view = OpenText(kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 4 1 4x1 / * a b ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    for (const auto &[ortho, units] : {std::pair{1, 6}, std::pair{0, 0}}) {
        view->SetOrtho(ortho);
        ASSERT_TRUE(WaitDrawn(view));
        target = Path(QStringLiteral("units%1.dxf").arg(ortho));
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(d, "accept");
        });
        ASSERT_EQ(OnExport2D(view, 32973, nullptr), 0);
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, ezdxf\n"
                                      "print(ezdxf.readfile(sys.argv[1]).header.get('$INSUNITS', -1))\n",
                                      target});
        ASSERT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(QString::fromLatin1(py.readAllStandardOutput()).trimmed(), QString::number(units)) << ortho;
    }
    platform::SetFileDialogHook({});
}

// The poly-arc DXF's dialog offers a tolerance of the model's size over
// 10000 (in an orthographic view, whose drawing is in model units) in
// place of the point size, and keeps a scope of its own: the selection
// chosen there is not the other 2-D exports' choice.
TEST_F(Export2DTest, PolyArcDialogOffersTheToleranceAndKeepsItsOwnScope) {
    CWireView *view = OpenText(kHeader + "AbsPoint a 0 -1 / 0 0 0 ;\nAbsPoint b 0 -1 / 10 4 2 ;\n"
                                         "Line l 4 1 4x1 / * a b ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    view->SetOrtho(1);
    ASSERT_TRUE(WaitDrawn(view));
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "l"));
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    struct Shown {
        bool pointSize = false, tolerance = false;
        QString toleranceText, scope;
    } shown;
    auto respond = [&](const char *scope) {
        QTimer::singleShot(0, [&, scope] {
            auto *d = qobject_cast<C2DDOptionsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            shown.pointSize = d->m_pointSizeEdit->isVisible();
            shown.tolerance = d->m_toleranceEdit->isVisible();
            shown.toleranceText = d->m_toleranceEdit->text();
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
                if (b->isChecked() && (b->text().endsWith(QLatin1String("Objects")) ||
                                       b->text().startsWith(QLatin1String("Selection"))))
                    shown.scope = b->text();
                if (scope && b->text() == QLatin1String(scope))
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            }
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
    };
    target = Path(QStringLiteral("arcs.dxf"));
    respond("Selection Set Only");
    ASSERT_EQ(OnExport2D(view, 33225, nullptr), 0);
    EXPECT_FALSE(shown.pointSize);
    EXPECT_TRUE(shown.tolerance);
    EXPECT_NEAR(shown.toleranceText.toDouble(), kx_GetModelSize(doc->Model()) * 0.0001, 1e-6);
    // The plain DXF still offers its own choice, not the poly-arc one.
    target = Path(QStringLiteral("plain.dxf"));
    respond("All Visible Objects");
    ASSERT_EQ(OnExport2D(view, 32973, nullptr), 0);
    EXPECT_TRUE(shown.pointSize);
    EXPECT_FALSE(shown.tolerance);
    target = Path(QStringLiteral("arcs2.dxf"));
    respond(nullptr);
    ASSERT_EQ(OnExport2D(view, 33225, nullptr), 0);
    EXPECT_EQ(shown.scope, QStringLiteral("Selection Set Only"));
    target = Path(QStringLiteral("plain2.dxf"));
    respond(nullptr);
    ASSERT_EQ(OnExport2D(view, 32973, nullptr), 0);
    EXPECT_EQ(shown.scope, QStringLiteral("All Visible Objects"));
    platform::SetFileDialogHook({});
}

// The poly-arc DXF's default tolerance is a ten-thousandth of the model's
// size measured in the drawing's own units: model units in an orthographic
// view, window pixels over 64 in a perspective one. The same picture of a
// hull made in metres and in millimetres (every coordinate 1000 times)
// gives the same lines and arcs, read back by ezdxf, from the command and
// from the menu alike.
TEST_F(Export2DTest, PolyArcDefaultToleranceGivesTheSamePictureTheSameArcsInEveryUnit) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    auto hull = [](const char *units, double k) {
        static const double Y[3][4] = {{0, 0, 0, 0}, {1.2, 1.5, 1.44, 0.2}, {2.0, 2.5, 2.4, 0.4}};
        static const double Z[3][4] = {{0, 0, 0, 0.4}, {0.3, 0.2, 0.25, 0.9}, {3, 3, 3, 3.2}};
        QByteArray t = QByteArray("Vesmar 1.34 \nUnits: ") + units +
                       "\nPlaces: 3\nLayers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF "
                       "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\nBeginModel;\n";
        QByteArray net;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                const QByteArray n = "p" + QByteArray::number(i) + QByteArray::number(j);
                t += "AbsPoint " + n + " 0 -1 / " + QByteArray::number(6 * i * k) + " " +
                     QByteArray::number(Y[j][i] * k) + " " + QByteArray::number(Z[j][i] * k) + " ;\n";
                net += " " + n;
            }
        return t + "BSurf hull 2 1 12x1 12x1 0 / 3 3 4 {" + net + " } ;\nEndModel;\n";
    };
    // LINE and ARC entities of a DXF, as "lines arcs".
    auto counts = [](const QString &dxf) {
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, ezdxf\n"
                                      "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                                      "print(len(m.query('LINE')), len(m.query('ARC')))\n",
                                      dxf});
        EXPECT_TRUE(py.waitForFinished(60000));
        return QString::fromLatin1(py.readAllStandardOutput()).trimmed();
    };
    // Both models open in one frame, each in a window of the same size.
    CWireView *metres = OpenText(hull("m kg", 1));
    ASSERT_NE(metres, nullptr);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("mm.vz2")), hull("mm g", 1000)));
    ASSERT_NE(app->OpenDocumentFile(Path(QStringLiteral("mm.vz2"))), nullptr);
    CWireView *millimetres = app->MainFrame()->ActiveWireView();
    ASSERT_NE(millimetres, nullptr);
    ASSERT_NE(millimetres, metres);
    for (CWireView *v : {metres, millimetres}) {
        QWidget *w = v;
        while (w && !qobject_cast<QMdiSubWindow *>(w))
            w = w->parentWidget();
        ASSERT_NE(w, nullptr);
        w->showNormal();
        w->resize(640, 480);
    }
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    for (int ortho : {0, 1}) {
        QString first, firstTyped;
        for (CWireView *view : {metres, millimetres}) {
            const int k = view == metres ? 1 : 1000;
            SCOPED_TRACE(testing::Message() << "ortho " << ortho << " scale " << k);
            view->SetOrtho(ortho);
            view->ZoomAll();
            ASSERT_TRUE(WaitDrawn(view));
            ASSERT_EQ(view->width(), metres->width());
            ASSERT_EQ(view->height(), metres->height());
            doc = view->GetDocument();
            const QString tag = QStringLiteral("%1-%2").arg(ortho).arg(k);
            const QString byVerb = Path("verb" + tag + ".dxf");
            ASSERT_TRUE(Run(view, "File.Export2D.DXF-PA " + byVerb, 216).startsWith("File saved:"));
            const QString drawn = counts(byVerb);
            const QStringList n = drawn.split(' ');
            ASSERT_EQ(n.size(), 2) << drawn.toStdString();
            EXPECT_GT(n[1].toInt(), 0) << "no arcs";
            if (first.isEmpty())
                first = drawn;
            else
                EXPECT_EQ(drawn.toStdString(), first.toStdString())
                    << "lines and arcs of the millimetre model against the metre one";
            // A typed tolerance is a length of the model in every view: 1 cm
            // in each twin, the same lines and arcs.
            const QString typed = Path("typed" + tag + ".dxf");
            ASSERT_TRUE(Run(view, QStringLiteral("File.Export2D.DXF-PA %1 0 %2").arg(typed).arg(0.01 * k), 216)
                            .startsWith("File saved:"));
            const QString typedCounts = counts(typed);
            EXPECT_NE(typedCounts.split(' ').value(1).toInt(), 0) << "no arcs at 1 cm";
            if (firstTyped.isEmpty())
                firstTyped = typedCounts;
            else
                EXPECT_EQ(typedCounts.toStdString(), firstTyped.toStdString())
                    << "a typed 1 cm in the millimetre model against the metre one";
            // The menu command's dialog offers the same tolerance (for all
            // visible objects, as the command draws).
            target = Path("menu" + tag + ".dxf");
            QTimer::singleShot(0, [] {
                auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                    if (b->text() == QLatin1String("All Visible Objects"))
                        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
                QMetaObject::invokeMethod(d, "accept");
            });
            ASSERT_EQ(OnExport2D(view, 33225, nullptr), 0);
            EXPECT_EQ(counts(target).toStdString(), drawn.toStdString()) << "menu against command";
        }
    }
    platform::SetFileDialogHook({});
}

// With another kind of view active the 2-D exports say what they need and
// ask for no file.
TEST_F(Export2DTest, WithoutAWireframeViewActiveTheCommandSaysWhatItNeeds) {
    CWireView *view = OpenText(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(view, nullptr);
    CMainFrame *frame = app->MainFrame();
    ASSERT_NE(OpenSelectionSetView(frame, doc), nullptr);
    QApplication::processEvents();
    ASSERT_EQ(frame->ActiveWireView(), nullptr);
    int asked = 0;
    platform::SetFileDialogHook([&](const QString &, const QString &) {
        ++asked;
        return QString();
    });
    frame->RunMenuCommand(32973);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(MessageTexts().value(0).startsWith(QStringLiteral("Export 2D writes the drawing of a wireframe view.")))
        << MessageTexts().join(QLatin1Char('|')).toStdString();
    platform::SetFileDialogHook({});
}

// The feedback walk on a buffer made by hand: a pass-through code starts
// each polyline, collinear points are merged, colours come back from the
// palette and a clipped gap starts a new run.
TEST(Feedback2DWalk, MergesCollinearPointsAndKeepsColours) {
    auto vertex = [](std::vector<float> &b, float x, float y, float r, float g, float bl) {
        b.insert(b.end(), {x, y, 0, r, g, bl, 1});
    };
    std::vector<float> buf = {float(GL_PASS_THROUGH_TOKEN), 1536.0f};
    const float red[3] = {0.67f, 0, 0};
    for (int i = 0; i < 4; ++i) {
        buf.push_back(float(i == 0 ? GL_LINE_RESET_TOKEN : GL_LINE_TOKEN));
        vertex(buf, 10.0f * i, 0, red[0], red[1], red[2]);
        vertex(buf, 10.0f * (i + 1), 0, red[0], red[1], red[2]);
    }
    // A corner, then a gap left by clipping.
    buf.push_back(float(GL_LINE_TOKEN));
    vertex(buf, 40, 0, red[0], red[1], red[2]);
    vertex(buf, 40, 10, red[0], red[1], red[2]);
    buf.push_back(float(GL_LINE_TOKEN));
    vertex(buf, 50, 50, red[0], red[1], red[2]);
    vertex(buf, 60, 50, red[0], red[1], red[2]);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("walk.2dd"));
    FILE *f = std::fopen(path.constData(), "wb");
    Export2DState s;
    s.out = f;
    s.scale = 1;
    Write2DDHeader(f, "", 0);
    Walk2DDFeedback(buf.data(), int(buf.size()), 5, s);
    std::fclose(f);
    std::vector<Record2DD> r;
    ASSERT_EQ(Read2DD(path.constData(), nullptr, &r), 0);
    std::string codes;
    for (const Record2DD &c : r)
        codes += char(c.code);
    EXPECT_EQ(codes, "21AaaAa");
    EXPECT_EQ(r[0].x, 5.0f);
    EXPECT_EQ(r[1].x, 4.0f);
    EXPECT_EQ(r[3].x, 40.0f);
    EXPECT_EQ(r[4].y, 10.0f);
    EXPECT_EQ(r[5].x, 50.0f);
    EXPECT_FALSE(s.failed);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('|').toStdString();

    // A point in polyline mode is reported and stepped over by its own
    // length; a line token cut short by the end of the values is reported
    // as values left unread.
    // (The assertions reach the program's assertion callback when one is
    // installed: its boxes are answered here.)
    platform::SetMessageBoxHook([](const platform::MessageRecord &) { return int(platform::IDOK); });
    std::vector<float> bad = {float(GL_PASS_THROUGH_TOKEN), 1536.0f, float(GL_POINT_TOKEN)};
    vertex(bad, 1, 1, red[0], red[1], red[2]);
    bad.push_back(float(GL_LINE_TOKEN));
    vertex(bad, 0, 0, red[0], red[1], red[2]);
    vertex(bad, 10, 0, red[0], red[1], red[2]);
    bad.push_back(float(GL_LINE_TOKEN));
    vertex(bad, 10, 0, red[0], red[1], red[2]);
    f = std::fopen(path.constData(), "wb");
    Export2DState t;
    t.out = f;
    t.scale = 1;
    Write2DDHeader(f, "", 0);
    Walk2DDFeedback(bad.data(), int(bad.size()), 5, t);
    platform::SetMessageBoxHook({});
    std::fclose(f);
    ASSERT_EQ(t.messages.size(), 2) << t.messages.join('|').toStdString();
    EXPECT_TRUE(t.messages[0].startsWith(QLatin1String("((current_mode == KX_GL_POINT_CLOUD)")));
    EXPECT_EQ(t.messages[1], QStringLiteral("j == size"));
    ASSERT_EQ(Read2DD(path.constData(), nullptr, &r), 0);
    codes.clear();
    for (const Record2DD &c : r)
        codes += char(c.code);
    EXPECT_EQ(codes, "21Aa");
}

} // namespace
