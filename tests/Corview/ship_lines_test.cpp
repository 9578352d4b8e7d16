// The ShipLines view on a real display (run under Xvfb): the example hull's
// stations and waterlines prepared as a three-view drawing, painted fitted
// into the window in the palette's colours, exported as 2DD and DXF that
// read back to the same segments; the post line's parameters, its mended
// faults (a style outside 1 to 6, a missing "{") and the rebuild on a change
// of the model.
#include "app/main_frame.h"
#include "dialogs/export_commands.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/doc_template.h"
#include "document/object_edit.h"
#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/ship_lines.h"
#include "views/two_dd_view.h"

#include "support/fixture.h"
#include "support/menu_driver.h"

#include <platform/file_dialog.h>

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

namespace {

class ShipLinesTest : public CorviewFixture {
protected:
    CVzfDoc *OpenHull(const QByteArray &post = {}) {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        const QString path = Path(QStringLiteral("hull.vz2"));
        EXPECT_TRUE(
            WriteAll(path, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2")) + post));
        CVzfDoc *d = app->ModelTemplate()->OpenDocumentFile(path);
        EXPECT_NE(d, nullptr);
        docs.push_back(d);
        return d;
    }
    // The main window shown, with the sample hull (and the text post after
    // it) open as a model of its own; null when it did not open.
    CVzfDoc *OpenHullInFrame(CMainFrame *&frame, const QByteArray &post = {}) {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame, 120000)) {
            ADD_FAILURE() << "the main window was not shown within two minutes";
            return nullptr;
        }
        const QString path = Path(QStringLiteral("hull.vz2"));
        if (!WriteAll(path, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2")) + post)) {
            ADD_FAILURE() << "the model could not be written";
            return nullptr;
        }
        return app->OpenDocumentFile(path);
    }
    void TearDown() override {
        views.clear();
        for (CVzfDoc *d : docs) {
            d->OnCloseDocument();
            delete d;
        }
        CorviewFixture::TearDown();
    }
    std::vector<std::unique_ptr<CShipLinesView>> views;
    std::vector<CVzfDoc *> docs;
};

TEST_F(ShipLinesTest, ExampleHullShowsItsLinesPlanAndExportsTheSameSegments) {
    CVzfDoc *doc = OpenHull();
    ASSERT_NE(doc, nullptr);
    ProgramShipLinesParams() = ShipLinesParams();
    auto view = std::make_unique<CShipLinesView>();
    ASSERT_TRUE(view->Create(doc, nullptr));
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 120000));
    const QString drawing = view->GetDrawingFileName();
    std::vector<Record2DD> r;
    ASSERT_EQ(Read2DD(QFile::encodeName(drawing).constData(), nullptr, &r), 0);
    // Style 1: body plan (A), profile (B), plan (C) and the sheet (D).
    int views3[5] = {0, 0, 0, 0, 0};
    for (const Record2DD &c : r)
        if (c.code >= 'a' && c.code <= 'd') ++views3[c.code - 'a' + 1];
    EXPECT_GT(views3[1], 100);
    EXPECT_GT(views3[2], 20);
    EXPECT_GT(views3[3], 20);
    EXPECT_EQ(views3[4], 4);
    // The body-plan division starts at the middle of the hull.
    EXPECT_NEAR(ProgramShipLinesParams().xbody, 10.0, 1e-6);

    const QImage shot = view->grab().toImage();
    shot.save(Path(QStringLiteral("shiplines.png")));
    if (qEnvironmentVariableIsSet("SHIPLINES_SHOT")) shot.save(qEnvironmentVariable("SHIPLINES_SHOT"));
    if (qEnvironmentVariableIsSet("SHIPLINES_2DD"))
        QFile::copy(drawing, qEnvironmentVariable("SHIPLINES_2DD"));
    // The sheet frame in colour 14 and the lines in the hull's colour 1 on
    // the black background.
    float fr, fg, fb;
    kx_gl_PaletteColor(14, &fr, &fg, &fb);
    const QColor frame(int(std::lround(fr * 255)), int(std::lround(fg * 255)), int(std::lround(fb * 255)));
    kx_gl_PaletteColor(1, &fr, &fg, &fb);
    const QColor blue(int(std::lround(fr * 255)), int(std::lround(fg * 255)), int(std::lround(fb * 255)));
    int framePixels = 0, bluePixels = 0, black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            framePixels += c == frame;
            bluePixels += c == blue;
            black += c == QColor(0, 0, 0);
        }
    EXPECT_GT(framePixels, 1000);
    EXPECT_GT(bluePixels, 1000);
    EXPECT_GT(black, shot.width() * shot.height() / 2);

    // The exports of the view: a copy of the drawing, and its DXF.
    QString message;
    const QString copy = Path(QStringLiteral("lines.2DD")), dxf = Path(QStringLiteral("lines.DXF"));
    EXPECT_TRUE(view->Export2DDTo(copy, &message));
    EXPECT_EQ(message, QStringLiteral("File saved: ") + copy);
    EXPECT_EQ(ReadAll(copy), ReadAll(drawing));
    EXPECT_TRUE(view->ExportDXFTo(dxf, doc->Model(), &message)) << message.toStdString();
    int runs = 0, draws = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (std::isupper(r[i].code) && i + 1 < r.size() && std::islower(r[i + 1].code)) ++runs;
        if (std::islower(r[i].code)) ++draws;
    }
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

    // A change of the model rebuilds the drawing; a change of the selection
    // does not. Closing the view removes the drawing.
    view->OnUpdate(nullptr, 1, nullptr);
    EXPECT_EQ(view->Rebuilds(), 0);
    view->OnUpdate(nullptr, 3, nullptr);
    EXPECT_EQ(view->Rebuilds(), 1);
    const QString rebuilt = view->GetDrawingFileName();
    EXPECT_NE(rebuilt, drawing);
    EXPECT_FALSE(QFile::exists(drawing));
    view.reset();
    EXPECT_FALSE(QFile::exists(rebuilt));
}

// View/Ship Lines... from the main window: the parameters dialog, then the
// view in a frame of its own; a second call brings the same view forward.
TEST_F(ShipLinesTest, ViewShipLinesOpensOneViewPerModel) {
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = OpenHullInFrame(frame);
    ASSERT_NE(doc, nullptr);
    auto ok = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                accept ? (void)QMetaObject::invokeMethod(d, "accept") : d->reject();
        });
    };
    ok(false);
    EXPECT_EQ(OpenShipLinesView(app->DocumentHost(), doc), nullptr);
    ok(true);
    CShipLinesView *view = OpenShipLinesView(app->DocumentHost(), doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(OpenShipLinesView(app->DocumentHost(), doc), view);
    EXPECT_TRUE(QFile::exists(view->GetDrawingFileName()));
    QTest::qWait(50);
    const QImage shot = frame->grab().toImage();
    if (qEnvironmentVariableIsSet("SHIPLINES_FRAME_SHOT"))
        shot.save(qEnvironmentVariable("SHIPLINES_FRAME_SHOT"));
}

// File/Export 2D/2DD and DXF with the ShipLines view active export the
// view's own drawing: a copy of it under the model's name with ".2DD", and
// its DXF (read back by ezdxf), each said with "File saved: ".
TEST_F(ShipLinesTest, Export2DCommandsOfTheActiveShipLinesViewWriteItsDrawing) {
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = OpenHullInFrame(frame);
    ASSERT_NE(doc, nullptr);
    CShipLinesView *view = OpenShipLinesView(app->DocumentHost(), doc, true);
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    QStringList suggested;
    QString target;
    platform::SetFileDialogHook([&](const QString &, const QString &name) {
        suggested << name;
        return target;
    });
    messages.clear();
    target = Path(QStringLiteral("lines.2DD"));
    frame->RunMenuCommand(32972);
    target = Path(QStringLiteral("lines.DXF"));
    frame->RunMenuCommand(32973);
    platform::SetFileDialogHook({});
    const QString base = Path(QStringLiteral("hull"));
    EXPECT_EQ(suggested, (QStringList{base + QStringLiteral(".2DD"), base + QStringLiteral(".DXF")}));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("lines.2DD"))), ReadAll(view->GetDrawingFileName()));
    EXPECT_EQ(MessageTexts(),
              (QStringList{QStringLiteral("File saved: ") + Path(QStringLiteral("lines.2DD")),
                           QStringLiteral("File saved: ") + Path(QStringLiteral("lines.DXF"))}));
    // Targets that cannot be written: each says so with the error icon.
    QString message;
    const QString nowhere = Path(QStringLiteral("missing/lines.2DD"));
    EXPECT_FALSE(view->Export2DDTo(nowhere, &message));
    EXPECT_EQ(message,
              QStringLiteral("Error saving file %1. Please ensure that there is enough free space on the "
                             "drive and that the file is not open in another application.")
                  .arg(nowhere));
    EXPECT_FALSE(view->ExportDXFTo(Path(QStringLiteral("missing/lines.DXF")), doc->Model(), &message));
    EXPECT_EQ(message, QStringLiteral("Could not open output file for DXF conversion.\nSave cancelled."));

    // The drawing gone from under the view: the next paint says so and the
    // view's own frame closes; the main window and the model's other views
    // stay.
    QPointer<CShipLinesView> watched(view);
    QPointer<QMdiSubWindow> own;
    QList<QMdiSubWindow *> others;
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (w->widget() == view)
            own = w;
        else
            others << w;
    ASSERT_TRUE(own);
    ASSERT_FALSE(others.empty());
    const QString drawing = view->GetDrawingFileName();
    ASSERT_TRUE(QFile::remove(drawing));
    messages.clear();
    view->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 60000));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Failed to open %1.").arg(drawing)});
    EXPECT_EQ(messages[0].flags & 0xF0, int(platform::MB_ICONERROR));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !own || !own->isVisible(); }, 60000));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->MdiArea()->subWindowList(), others);
    for (QMdiSubWindow *w : others)
        EXPECT_TRUE(w->isVisible());
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, ezdxf\n"
                                  "doc = ezdxf.readfile(sys.argv[1])\n"
                                  "print(len(doc.audit().errors), len(doc.modelspace().query('POLYLINE')))\n",
                                  Path(QStringLiteral("lines.DXF"))});
    ASSERT_TRUE(py.waitForFinished(120000));
    const QStringList got = QString::fromLatin1(py.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(got.size(), 2) << py.readAllStandardError().constData();
    EXPECT_EQ(got[0].toInt(), 0);
    EXPECT_GT(got[1].toInt(), 20);
}

// A rebuild that cannot write the drawing (here its point file cannot be
// made) keeps no name of a file it did not write: the view stays open with
// its background and no message about a missing drawing; the next rebuild
// that can write brings the drawing back. A model with nothing to draw opens
// an empty view that stays, and the main window stays with it.
TEST_F(ShipLinesTest, AFailedOrEmptyDrawingLeavesTheViewAndTheProgramOpen) {
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = OpenHullInFrame(frame);
    ASSERT_NE(doc, nullptr);
    CShipLinesView *view = OpenShipLinesView(app->DocumentHost(), doc, true);
    ASSERT_NE(view, nullptr);
    QPointer<CShipLinesView> watched(view);
    const QString first = view->GetDrawingFileName();
    ASSERT_TRUE(QFile::exists(first));
    // A folder where the point file goes: its write fails.
    const QString blocker = QFileInfo(first).dir().filePath(QStringLiteral("shiplins.3da"));
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/x")));
    messages.clear();
    view->OnUpdate(nullptr, 3, nullptr);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Could not create file SHIPLINS.3DA.")});
    EXPECT_EQ(view->GetDrawingFileName(), QString());
    EXPECT_FALSE(QFile::exists(first));
    messages.clear();
    view->repaint();
    // The paint's message, when there is one, is posted at once.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(MessageTexts(), QStringList());
    ASSERT_TRUE(watched);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    view->OnUpdate(nullptr, 3, nullptr);
    EXPECT_TRUE(QFile::exists(view->GetDrawingFileName())) << view->GetDrawingFileName().toStdString();

    // Nothing visible to draw: the message of the empty point file, and an
    // empty view that stays open.
    const QString empty = Path(QStringLiteral("empty.vz2"));
    ASSERT_TRUE(WriteAll(empty, SmallModelText()));
    CVzfDoc *other = app->OpenDocumentFile(empty);
    ASSERT_NE(other, nullptr);
    for (kx_OBJ o = kx_GetModelFirstObj(other->Model()); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectVis(o, 0);
    messages.clear();
    CShipLinesView *blank = OpenShipLinesView(app->DocumentHost(), other, true);
    ASSERT_NE(blank, nullptr);
    QPointer<CShipLinesView> blankWatched(blank);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("SHIPLINS.3DA file is empty; ShipLines view will be "
                                                         "too.\nLikely cause: No visible surfaces or contours.")});
    EXPECT_EQ(blank->GetDrawingFileName(), QString());
    messages.clear();
    blank->repaint();
    // The paint's message, when there is one, is posted at once.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(MessageTexts(), QStringList());
    ASSERT_TRUE(blankWatched);
    EXPECT_TRUE(blank->isVisible());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(watched);
    EXPECT_TRUE(view->isVisible());
}

// Real lines: axis-parallel pixel spans, one a row (or a column), each
// ending where the exact line crosses half-way to the next row; a point
// for a zero-length segment; nothing beyond 32767.
TEST(TwoDDRealLines, SpansFollowTheExactLine) {
    using Spans = std::vector<std::array<int, 3>>; // row or column, from, to
    struct Case {
        double x0, y0, x1, y1;
        bool horizontal;
        Spans spans;
    };
    const Case cases[] = {
        {0.4, 0, 10.6, 0, true, {{0, 0, 11}}},       {3.2, 4.4, 3.2, 4.4, true, {{4, 3, 3}}},
        {0, 0, 4, 1, true, {{0, 0, 2}, {1, 3, 4}}},  {4, 1, 0, 0, true, {{1, 4, 2}, {0, 1, 0}}},
        {0, 0, 1, 4, false, {{0, 0, 2}, {1, 3, 4}}}, {0, 0, 40000, 0, true, {}},
    };
    for (const Case &c : cases) {
        bool horizontal = false;
        const Spans got = RealLineSpans(c.x0, c.y0, c.x1, c.y1, &horizontal);
        EXPECT_EQ(got, c.spans) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
        if (!c.spans.empty()) EXPECT_EQ(horizontal, c.horizontal);
    }
}

// A drawing painted in real-lines mode: a zero-length draw sets its one
// pixel, a horizontal line covers its rounded ends, a "2" record changes
// nothing, the first pen is grey.
TEST(TwoDDRealLines, PaintedLinesCoverTheirRoundedEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dot.2dd"));
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(f, nullptr);
    Write2DDHeader(f, "dot", ' ');
    // Extents 0..100 in a 102-pixel square: one drawing unit a pixel, the
    // origin at device (0, 101).
    kx_Write2DDRecord(f, 'A', 100, 100, nullptr);
    kx_Write2DDRecord(f, '2', 5, 0, nullptr);
    kx_Write2DDRecord(f, 'A', 50, 50, nullptr);
    kx_Write2DDRecord(f, 'a', 50, 50, nullptr);
    kx_Write2DDRecord(f, 'A', 10.4, 20, nullptr);
    kx_Write2DDRecord(f, 'a', 20.6, 20, nullptr);
    kx_Write2DDRecord(f, k2DDEndCode, 0, 0, nullptr);
    ASSERT_EQ(std::fclose(f), 0);
    C2DDView view;
    view.SetDrawingFileName(path);
    QImage image(102, 102, QImage::Format_RGB32);
    ASSERT_TRUE(view.DrawInto(image));
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixelColor(x, y) != QColor(0, 0, 0);
    EXPECT_EQ(lit, 1 + 12);
    EXPECT_EQ(image.pixelColor(50, 51), QColor(127, 127, 127));
    // The horizontal line from 10.4 to 20.6 on row 101 - 20: pixels 10 to 21.
    for (int x = 10; x <= 21; ++x)
        EXPECT_EQ(image.pixelColor(x, 81), QColor(127, 127, 127)) << x;
}

// The view follows the model through a deletion and its undo: the drawing
// loses the deleted section's lines and gets them back, and the old files
// go away.
TEST_F(ShipLinesTest, DeletedSectionLeavesTheDrawingAndUndoBringsItBack) {
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = OpenHullInFrame(frame);
    ASSERT_NE(doc, nullptr);
    CShipLinesView *view = OpenShipLinesView(app->DocumentHost(), doc, true);
    ASSERT_NE(view, nullptr);
    auto draws = [&] {
        std::vector<Record2DD> r;
        EXPECT_EQ(Read2DD(QFile::encodeName(view->GetDrawingFileName()).constData(), nullptr, &r), 0);
        int n = 0;
        for (const Record2DD &c : r)
            n += std::islower(c.code) ? 1 : 0;
        return n;
    };
    const int whole = draws();
    const QString first = view->GetDrawingFileName();
    kx_OBJ stations = kx_GetObjectFromName(doc->Model(), "stations");
    ASSERT_NE(stations, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(stations);
    doc->Editor().OnEditDelete();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "stations"), nullptr)
        << MessageTexts().join(QLatin1Char('|')).toStdString();
    QApplication::processEvents();
    const int without = draws();
    EXPECT_LT(without, whole);
    EXPECT_FALSE(QFile::exists(first));
    doc->OnEditUndo();
    QApplication::processEvents();
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "stations"), nullptr);
    EXPECT_EQ(draws(), whole);
    const QImage shot = view->grab().toImage();
    if (qEnvironmentVariableIsSet("SHIPLINES_UNDO_SHOT"))
        shot.save(qEnvironmentVariable("SHIPLINES_UNDO_SHOT"));
}

TEST_F(ShipLinesTest, PostLineGivesTheParametersAndItsFaultsOnlyWarn) {
    CVzfDoc *doc = OpenHull();
    ASSERT_NE(doc, nullptr);
    kx_MODEL model = doc->Model();
    kx_OBJ waterlines = kx_GetObjectFromName(model, "waterlines");
    kx_OBJ stations = kx_GetObjectFromName(model, "stations");
    struct Case {
        const char *line;
        int colour, style;
        bool mono;
        double xbody, bfac;
        kx_OBJ first;
        int warnings;
    };
    const Case cases[] = {
        {"ShipLines 0 2 5.0 1.5 { waterlines }", 7, 2, false, 5.0, 1.5, waterlines, 0},
        {"ShipLines 4 3 6 2 { nothing stations }", 4, 3, true, 6.0, 2.0, stations, 0},
        {"ShipLines 0 9 5 1 { waterlines }", 7, 1, false, 5.0, 1.0, waterlines, 1},
        {"ShipLines 0 0 5 1 ( waterlines }", 7, 1, false, 5.0, 1.0, waterlines, 2},
    };
    for (const Case &c : cases) {
        ShipLinesParams p;
        std::vector<kx_OBJ> sections = {stations, waterlines};
        QStringList warnings;
        ApplyShipLinesPostLine(model, QString::fromLatin1(c.line), p, sections, &warnings);
        EXPECT_EQ(p.colour, c.colour) << c.line;
        EXPECT_EQ(p.style, c.style) << c.line;
        EXPECT_EQ(p.monochrome, c.mono) << c.line;
        EXPECT_DOUBLE_EQ(p.xbody, c.xbody) << c.line;
        EXPECT_DOUBLE_EQ(p.bfac, c.bfac) << c.line;
        EXPECT_EQ(sections.front(), c.first) << c.line;
        EXPECT_EQ(warnings.size(), c.warnings) << c.line;
    }
    // More names than sections: the list grows; fewer: the later entries
    // stay; a name of an object that is no contour (the hull) is skipped.
    ShipLinesParams grown;
    std::vector<kx_OBJ> one = {stations};
    ApplyShipLinesPostLine(model, QStringLiteral("ShipLines 0 1 0 1 { waterlines stations }"), grown, one,
                           nullptr);
    EXPECT_EQ(one, (std::vector<kx_OBJ>{waterlines, stations}));
    std::vector<kx_OBJ> two = {stations, stations};
    ShipLinesParams p;
    ApplyShipLinesPostLine(model, QStringLiteral("ShipLines 0 1 0 1 { hull waterlines }"), p, two, nullptr);
    EXPECT_EQ(two, (std::vector<kx_OBJ>{waterlines, stations}));
}

// Of two "ShipLines" post lines the first is taken.
TEST_F(ShipLinesTest, FirstShipLinesPostLineIsTaken) {
    CVzfDoc *doc = OpenHull("ShipLines 0 3 4.0 1.0 { waterlines }\nShipLines 0 6 2.0 1.0 { stations }\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(FindModelPostLine(doc->Model(), QStringLiteral("ShipLines"))
                    .startsWith(QLatin1String("ShipLines 0 3")));
    ShipLinesParams seen;
    ASSERT_TRUE(MakeShipLines(*doc, [&seen](ShipLinesParams &p) {
        seen = p;
        return true;
    }));
    EXPECT_EQ(seen.style, 3);
    EXPECT_DOUBLE_EQ(seen.xbody, 4.0);
    EXPECT_EQ(ShipLinesSections(*doc).front(), kx_GetObjectFromName(doc->Model(), "waterlines"));
    EXPECT_TRUE(FindModelPostLine(doc->Model(), QStringLiteral("Animate")).isEmpty());
}

TEST_F(ShipLinesTest, SecondPreparationStartsFromTheLastParameters) {
    CVzfDoc *doc = OpenHull("ShipLines 0 6 4.0 1.0 { waterlines }\n");
    ASSERT_NE(doc, nullptr);
    ShipLinesParams seen;
    ASSERT_TRUE(MakeShipLines(*doc, [&](ShipLinesParams &p) {
        seen = p;
        p.xbody = 7.5;
        return true;
    }));
    EXPECT_EQ(seen.style, 6);
    EXPECT_DOUBLE_EQ(seen.xbody, 4.0);
    ASSERT_TRUE(MakeShipLines(*doc, [&](ShipLinesParams &p) {
        seen = p;
        return true;
    }));
    EXPECT_DOUBLE_EQ(seen.xbody, 7.5);
    // Waterlines on separate layers: levels numbered from 1 at the lowest.
    std::vector<Record2DD> r;
    ASSERT_EQ(Read2DD(QFile::encodeName(ShipLinesDrawingPath(*doc)).constData(), nullptr, &r), 0);
    int top = 0;
    for (const Record2DD &c : r)
        if (c.code == '2') top = std::max(top, int(c.x));
    EXPECT_EQ(top, 6);
    // Cancel changes nothing.
    const QString before = ShipLinesDrawingPath(*doc);
    EXPECT_FALSE(MakeShipLines(*doc, [](ShipLinesParams &) { return false; }));
    EXPECT_EQ(ShipLinesDrawingPath(*doc), before);
}

// The parameters are the program's: a model's first preparation starts
// from the defaults (body plan division at the middle of its x extent), a
// later one from the last parameters used on any model; a model opened
// again starts afresh from its post line.
TEST_F(ShipLinesTest, FirstPreparationOfEachOpeningStartsFromTheDefaults) {
    CVzfDoc *a = OpenHull("ShipLines 0 6 4.0 1.0 { waterlines }\n");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(MakeShipLines(*a, [](ShipLinesParams &p) {
        p.xbody = 7.5;
        p.bfac = 2.0;
        p.style = 3;
        return true;
    }));
    // The other model reaches from x = -30 (a point ahead of the hull) to
    // the stern at 20: the middle is -5, where half the largest x (10)
    // or the middle of the hull alone (10) would be other rules.
    const QString other = Path(QStringLiteral("other.vz2"));
    ASSERT_TRUE(WriteAll(other, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"))
                                    .replace("EndModel;", "AbsPoint far 12 1 / -30 0 0 ;\nEndModel;")));
    CVzfDoc *b = app->ModelTemplate()->OpenDocumentFile(other);
    ASSERT_NE(b, nullptr);
    docs.push_back(b);
    kx_UpdateExtents(b->Model());
    BBox box{};
    ASSERT_TRUE(kx_GetModelBBox(b->Model(), 0, &box));
    ASSERT_DOUBLE_EQ(box.min[0], -30.0);
    ASSERT_NEAR(box.max[0], 20.0, 1e-5);
    ShipLinesParams seen;
    auto look = [&seen](ShipLinesParams &p) {
        seen = p;
        return true;
    };
    ASSERT_TRUE(MakeShipLines(*b, look));
    EXPECT_NEAR(seen.xbody, -5.0, 1e-5);
    EXPECT_DOUBLE_EQ(seen.bfac, 1.0);
    EXPECT_EQ(seen.style, 1);
    EXPECT_EQ(seen.colour, 7);
    EXPECT_FALSE(seen.monochrome);
    // The first model again: the parameters last used, on the other model.
    ASSERT_TRUE(MakeShipLines(*a, look));
    EXPECT_NEAR(seen.xbody, -5.0, 1e-5);
    EXPECT_EQ(seen.style, 1);
    // Closed and opened again: its post line once more.
    const QString path = a->GetPathName();
    a->OnCloseDocument();
    delete a;
    docs.erase(docs.begin());
    CVzfDoc *again = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(again, nullptr);
    docs.push_back(again);
    ASSERT_TRUE(MakeShipLines(*again, look));
    EXPECT_EQ(seen.style, 6);
    EXPECT_DOUBLE_EQ(seen.xbody, 4.0);
}

TEST_F(ShipLinesTest, ModelWithoutContoursSaysTheDrawingIsEmpty) {
    StartApp();
    const QString path = Path(QStringLiteral("pts.vz2"));
    ASSERT_TRUE(WriteAll(path, SmallModelText()));
    CVzfDoc *doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    docs.push_back(doc);
    messages.clear();
    EXPECT_TRUE(MakeShipLines(*doc, nullptr));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("SHIPLINS.3DA file is empty; ShipLines view will be too.\n"
                                                   "Likely cause: No visible surfaces or contours."));
}

// View/Ship Lines as the user meets it: the ShipLines Parameters dialog
// shows what the model's post line gives (colour 4 turns monochrome on,
// style 2 greys the body plan factor); a style chosen with the keyboard
// and OK become the program's parameters, and the drawing is written to a
// temporary "VZF" file.
TEST_F(ShipLinesTest, ViewShipLinesAsksWithThePostLinesParameters) {
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = OpenHullInFrame(frame, "ShipLines 4 2 5.0 1.5 { waterlines }\n");
    ASSERT_NE(doc, nullptr);
    struct Seen {
        QString factor, division, colour, style;
        bool mono = false, wire = true, factorOn = true, divisionOn = false;
    } seen;
    QTimer::singleShot(0, [&seen] {
        auto *dlg = qobject_cast<CShipLinesDlg *>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen.factor = dlg->m_factorEdit->text();
        seen.division = dlg->m_divisionEdit->text();
        seen.colour = dlg->m_colorEdit->text();
        seen.style = dlg->m_styleBox->currentText();
        seen.mono = dlg->m_monochrome->isChecked();
        seen.wire = dlg->m_wireColours->isChecked();
        seen.factorOn = dlg->m_factorEdit->isEnabled();
        seen.divisionOn = dlg->m_divisionEdit->isEnabled();
        dlg->m_styleBox->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(dlg->m_styleBox, Qt::Key_Down);
        dlg->OnOK();
    });
    QAction *item = MenuItem(frame->menuBar(), QStringLiteral("View/Ship Lines"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(seen.factor, QStringLiteral("1.5"));
    EXPECT_EQ(seen.division, QStringLiteral("5"));
    EXPECT_EQ(seen.colour, QStringLiteral("4"));
    EXPECT_TRUE(seen.mono);
    EXPECT_FALSE(seen.wire);
    EXPECT_EQ(seen.style, QStringLiteral("2. Body plan superimposed on profile"));
    EXPECT_FALSE(seen.factorOn);
    EXPECT_TRUE(seen.divisionOn);
    const ShipLinesParams &p = ProgramShipLinesParams();
    EXPECT_EQ(p.style, 6);
    EXPECT_TRUE(p.monochrome);
    EXPECT_EQ(p.colour, 4);
    EXPECT_DOUBLE_EQ(p.bfac, 1.5);
    EXPECT_DOUBLE_EQ(p.xbody, 5.0);
    const QFileInfo drawing(ShipLinesDrawingPath(*doc));
    EXPECT_TRUE(drawing.isFile());
    EXPECT_TRUE(drawing.fileName().startsWith(QLatin1String("VZF")));
    EXPECT_GT(drawing.size(), 81);
    // Monochrome in colour 4: the lines' pens are colour 4 (the sheet's own
    // marks keep theirs).
    std::vector<Record2DD> records;
    ASSERT_EQ(Read2DD(QFile::encodeName(drawing.filePath()).constData(), nullptr, &records), 0);
    std::set<int> pens;
    for (const Record2DD &r : records)
        if (r.code == '1') pens.insert(int(r.x));
    EXPECT_TRUE(pens.count(4)) << pens.size();
    for (int pen : pens)
        EXPECT_TRUE(pen == 4 || pen == 7) << pen;
    const std::vector<kx_OBJ> sections = ShipLinesSections(*doc);
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front(), kx_GetObjectFromName(doc->Model(), "waterlines"));
    EXPECT_EQ(MessageTexts(), QStringList());
}

// What a preparation writes and keeps: only visible sections on a layer
// that is on; each preparation replaces the previous drawing file by a new
// one; Cancel leaves the program's parameters alone; a temporary folder
// that cannot be made and a drawing file that cannot be written are said.
TEST_F(ShipLinesTest, PreparationReplacesItsDrawingAndSaysWhatItCannotWrite) {
    CVzfDoc *doc = OpenHull();
    ASSERT_NE(doc, nullptr);
    kx_MODEL model = doc->Model();
    kx_OBJ stations = kx_GetObjectFromName(model, "stations"),
           waterlines = kx_GetObjectFromName(model, "waterlines");
    ASSERT_NE(stations, nullptr);
    ASSERT_NE(waterlines, nullptr);
    auto has = [](const std::vector<kx_OBJ> &v, kx_OBJ o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };

    // No temporary folder can be made: said, and still true.
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString notAFolder = Path(QStringLiteral("plain-file"));
    ASSERT_TRUE(WriteAll(notAFolder, "x"));
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    messages.clear();
    EXPECT_TRUE(MakeShipLines(*doc, nullptr));
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Could not create file SHIPLINS.3DA.")});
    EXPECT_TRUE(ShipLinesDrawingPath(*doc).isEmpty());

    // A second document: its folder is made.
    CVzfDoc *other = OpenHull();
    ASSERT_NE(other, nullptr);
    model = other->Model();
    stations = kx_GetObjectFromName(model, "stations");
    waterlines = kx_GetObjectFromName(model, "waterlines");
    messages.clear();
    ASSERT_TRUE(MakeShipLines(*other, nullptr));
    EXPECT_TRUE(messages.empty());
    const QString first = ShipLinesDrawingPath(*other);
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_TRUE(has(ShipLinesSections(*other), stations));
    EXPECT_TRUE(has(ShipLinesSections(*other), waterlines));

    // Stations hidden, waterlines on a layer that is off: neither is a
    // section; the old drawing is gone and a new one stands.
    kx_SetObjectVis(stations, 0);
    kx_SetObjectLayer(waterlines, 9);
    kx_SetLayerState(model, 9, 0);
    ASSERT_TRUE(MakeShipLines(*other, nullptr));
    EXPECT_FALSE(has(ShipLinesSections(*other), stations));
    EXPECT_FALSE(has(ShipLinesSections(*other), waterlines));
    const QString second = ShipLinesDrawingPath(*other);
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));
    kx_SetObjectVis(stations, 1);
    kx_SetLayerState(model, 9, 1);

    // Cancel: the program's parameters stay.
    const ShipLinesParams before = ProgramShipLinesParams();
    EXPECT_FALSE(MakeShipLines(*other, [](ShipLinesParams &p) {
        p.style = 4;
        p.bfac = 9;
        return false;
    }));
    EXPECT_EQ(ProgramShipLinesParams().style, before.style);
    EXPECT_DOUBLE_EQ(ProgramShipLinesParams().bfac, before.bfac);
    EXPECT_EQ(ShipLinesDrawingPath(*other), second);

    // The next drawing's name is taken by a folder: it cannot be written.
    const QFileInfo at(second);
    const QString next =
        at.dir().filePath(QStringLiteral("VZF%1.2DD").arg(at.completeBaseName().mid(3).toInt() + 1));
    ASSERT_TRUE(QDir().mkdir(next));
    messages.clear();
    EXPECT_TRUE(MakeShipLines(*other, nullptr));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Could not open .2DD temp file for ShipLines.")});
    EXPECT_TRUE(QFileInfo(next).isDir());
    QDir().rmdir(next);
}

} // namespace

// The fit: a drawing twice as wide as high (x 0..200, y 0..100) in a
// 102-pixel square takes 2 units a pixel, a margin of 1 pixel (1 %) left
// and right, and is centred vertically (device origin at (1, 75)); a
// drawing whose points all lie at x 100..200 keeps the origin in the
// picture and is placed the same way.
TEST(TwoDDRealLines, WideDrawingFillsTheWidthAndIsCentredVertically) {
    QTemporaryDir dir;
    struct Case {
        double x0;
        int from;
    };
    for (const Case c : {Case{0, 1}, Case{100, 51}}) {
        SCOPED_TRACE(c.x0);
        const QString path = dir.filePath(QStringLiteral("wide.2dd"));
        FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
        ASSERT_NE(f, nullptr);
        Write2DDHeader(f, "wide", ' ');
        kx_Write2DDRecord(f, 'A', c.x0, 0, nullptr);
        kx_Write2DDRecord(f, 'a', 200, 0, nullptr);
        kx_Write2DDRecord(f, 'A', c.x0, 100, nullptr);
        kx_Write2DDRecord(f, 'a', 200, 100, nullptr);
        kx_Write2DDRecord(f, k2DDEndCode, 0, 0, nullptr);
        ASSERT_EQ(std::fclose(f), 0);
        C2DDView view;
        view.SetDrawingFileName(path);
        QImage image(102, 102, QImage::Format_RGB32);
        ASSERT_TRUE(view.DrawInto(image));
        std::vector<int> rows;
        int left = 1000, right = -1;
        for (int y = 0; y < image.height(); ++y) {
            bool any = false;
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(0, 0, 0)) {
                    any = true;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            if (any) rows.push_back(y);
        }
        EXPECT_EQ(rows, (std::vector<int>{25, 75}));
        EXPECT_EQ(left, c.from);
        EXPECT_EQ(right, 101);
    }
}
