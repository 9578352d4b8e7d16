// The offsets view on a real display (run under Xvfb): the example hull's
// stations cut into the view's station file and drawn; the refusals and the
// self-closing of the view; its warning text; the Offsets Options and
// ShipLines Parameters dialogs; the offsets files it saves.
#include "app/main_frame.h"
#include "dialogs/animation_dlg.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/analysis_reports.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/animation.h"
#include "views/kx_gl_draw.h"
#include "views/offsets_view.h"
#include <platform/file_dialog.h>

#include "support/fixture.h"
#include "support/menu_driver.h"
#include "support/write_failures.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/offsets.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ExampleHull() {
    return ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"));
}

class OffsetsViewTest : public CorviewFixture {
protected:
    CMainFrame *OpenModel(const QByteArray &text,
                          const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n")) {
        StartApp(ini);
        CMainFrame *frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("hull.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        return frame;
    }
    // View/Offsets as the user runs it: the options dialog is answered with
    // OK (after the given change of its controls).
    COffsetsView *OpenOffsets(CMainFrame *frame, std::function<void(COffsetsDlg *)> change = {}) {
        QTimer::singleShot(0, [change] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) {
                if (change) change(dlg);
                dlg->OnOK();
            }
        });
        return OpenOffsetsView(frame, doc);
    }
    bool WaitDrawn(COffsetsView *view) {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
        QCoreApplication::processEvents();
        return view->IsComplete();
    }
    // Pixels that are not the background.
    static int Lit(const QImage &img) { return img.width() * img.height() - Count(img, QColor(0, 0, 0)); }
    static int Count(const QImage &img, QColor c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == c) ++n;
        return n;
    }
    CVzfDoc *doc = nullptr;
};

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

} // namespace

TEST_F(OffsetsViewTest, ShowsTheStationsOfTheExampleHull) {
    CMainFrame *frame = OpenModel(ExampleHull());
    ASSERT_NE(doc, nullptr);
    // With the deck line every station closes into a loop with area.
    COffsetsView *view = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_deckBox->setChecked(true); });
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(OffsetsStateOf(doc).addDeck);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->widget(), view);
    EXPECT_TRUE(frame->MdiArea()->activeSubWindow()->windowTitle().startsWith(QLatin1String("Offsets: hull")))
        << frame->MdiArea()->activeSubWindow()->windowTitle().toStdString();
    const OffsetsState &st = OffsetsStateOf(doc);
    EXPECT_TRUE(st.viewOpen);
    EXPECT_EQ(st.stationEnds.size(), 21u);
    EXPECT_TRUE(st.badStations.empty());
    // The gap offered: 0.001 times the model size with twice its places.
    EXPECT_NEAR(st.gap, 0.001 * kx_GetModelSize(doc->Model()), 1e-6);
    EXPECT_GE(view->PolylineCount(), 21);
    EXPECT_EQ(view->SuspectPolylineCount(), 0);
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(QFileInfo::exists(view->FileName()));

    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    img.save(Path(QStringLiteral("offsets_view.png")));
    // Station points from the station file land on pixels of the good
    // stations' colour, and nothing is drawn in the suspect colour.
    EXPECT_EQ(Count(img, Palette(12)), 0);
    FILE *f = std::fopen(QFile::encodeName(view->FileName()).constData(), "r");
    ASSERT_NE(f, nullptr);
    int pen = 0, checked = 0, hits = 0;
    double p[3];
    while (std::fscanf(f, "%d %lf %lf %lf", &pen, &p[0], &p[1], &p[2]) == 4) {
        if (++checked % 7) continue;
        double w[3];
        ASSERT_TRUE(view->Project(p, w));
        const double sx = double(img.width()) / view->PictureSize().width();
        const double sy = double(img.height()) / view->PictureSize().height();
        const int x = int(w[0] * sx), y = int(img.height() - 1 - w[1] * sy);
        bool near = false;
        for (int dy = -2; dy <= 2 && !near; ++dy)
            for (int dx = -2; dx <= 2 && !near; ++dx)
                near = img.valid(x + dx, y + dy) && img.pixelColor(x + dx, y + dy) == Palette(3);
        hits += near;
    }
    std::fclose(f);
    EXPECT_GT(checked, 100);
    EXPECT_GE(hits, checked / 7 * 9 / 10);

    // Closing the view takes its station file with it.
    const QString file = view->FileName();
    QPointer<COffsetsView> guard(view);
    frame->MdiArea()->activeSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(OffsetsStateOf(doc).viewOpen);
}

// The offsets view takes the model views' projection keys as the wireframe
// view does: O orthographic, P perspective, V switches; the picture is drawn
// again in the new projection.
TEST_F(OffsetsViewTest, ProjectionKeysSwitchTheBodyPlan) {
    CMainFrame *frame = OpenModel(ExampleHull());
    ASSERT_NE(doc, nullptr);
    COffsetsView *view = OpenOffsets(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    view->setFocus();
    ASSERT_EQ(view->Cam().ortho, 0); // the model's home view is in perspective
    struct Step {
        Qt::Key key;
        int ortho;
    };
    for (const Step &k : {Step{Qt::Key_O, 1}, Step{Qt::Key_P, 0}, Step{Qt::Key_V, 1}, Step{Qt::Key_V, 0}}) {
        const QImage before = view->grabFramebuffer();
        QTest::keyClick(view, k.key);
        EXPECT_EQ(view->Cam().ortho, k.ortho) << int(k.key);
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_NE(view->grabFramebuffer(), before) << int(k.key);
    }
    // F8 goes back to the camera before the last key.
    QTest::keyClick(view, Qt::Key_F8);
    EXPECT_EQ(view->Cam().ortho, 1);
}

TEST_F(OffsetsViewTest, SuspectStationsShowRedAndDisplayOffsetsPointsAddsThePoints) {
    CMainFrame *frame = OpenModel(ExampleHull());
    // Without the deck line the example hull's stations are open: the
    // kernel flags them all, and they are drawn red with one warning.
    COffsetsView *view = OpenOffsets(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(
        view->PendingWarning().startsWith(QLatin1String("WARNING!  Problems detected making Offsets:\n(1) 21 "
                                                        "stations have loops with zero enclosed area:\n")));
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].flags, platform::MB_ICONWARNING);
    EXPECT_TRUE(messages[0].text.endsWith(QLatin1String("Stations displayed in RED COLOR are suspect.")));
    const QImage red = view->grabFramebuffer();
    red.save(Path(QStringLiteral("offsets_view_suspect.png")));
    EXPECT_GT(Count(red, Palette(12)), 1000);
    EXPECT_EQ(Count(red, Palette(3)), 0);
    const int lines = Lit(red);
    QPointer<COffsetsView> first(view);
    frame->MdiArea()->activeSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 120000));

    messages.clear();
    view = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_pointsBox->setChecked(true); });
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(OffsetsStateOf(doc).displayPoints);
    // The kept options come back in the dialog.
    EXPECT_FALSE(OffsetsStateOf(doc).addDeck);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_GT(Lit(view->grabFramebuffer()), lines + 100);
}

TEST_F(OffsetsViewTest, TwoOffsetsViewsKeepTheirOwnStationFiles) {
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *first = OpenOffsets(frame, [](COffsetsDlg *dlg) {
        dlg->m_bottomBox->setChecked(true);
        dlg->m_gapEdit->setText(QStringLiteral("0.5"));
    });
    EXPECT_FLOAT_EQ(OffsetsStateOf(doc).gap, 0.5f);
    // The second preparation starts from the options kept, and offers the
    // gap of the model's size again.
    bool bottom = false, deck = true;
    QString gap;
    COffsetsView *second = OpenOffsets(frame, [&](COffsetsDlg *dlg) {
        bottom = dlg->m_bottomBox->isChecked();
        deck = dlg->m_deckBox->isChecked();
        gap = dlg->m_gapEdit->text();
    });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(bottom);
    EXPECT_FALSE(deck);
    EXPECT_EQ(gap, OfferedOffsetsGap(kx_GetModelSize(doc->Model()), kx_GetModelPlaces(doc->Model())));
    EXPECT_NE(first->FileName(), second->FileName());
    // A change of the model rebuilds both, each into its own file.
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    const QString kept = second->FileName();
    EXPECT_EQ(first->PolylineCount(), second->PolylineCount());
    QPointer<COffsetsView> guard(first);
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (w->widget() == first) w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(second->Rebuild());
}

// Two offsets views of one model, the second made last: closing it leaves
// the first one's station file in place, and the document names that file
// with its lists, so that the hydrostatics still read the stations shown;
// closing the first too takes the last file and the offsets are gone.
TEST_F(OffsetsViewTest, ClosingTheLastPreparedViewLeavesTheOtherViewsStations) {
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *first = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_deckBox->setChecked(true); });
    COffsetsView *second = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_deckBox->setChecked(true); });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const OffsetsState &st = OffsetsStateOf(doc);
    const float values[5] = {1.025f, 0.0f, 0.3f, 0.0f, 0.0f};
    auto integrate = [&](int &stations) {
        std::vector<std::vector<double>> table;
        std::vector<double> results;
        return OffsetsHydrostatics(doc, values, stations, table, results);
    };
    int withBoth = 0;
    ASSERT_EQ(integrate(withBoth), 0);
    ASSERT_GT(withBoth, 0);
    // The first view made anew on its own: the document's file and lists
    // are still one station set.
    ASSERT_TRUE(first->Rebuild());
    EXPECT_EQ(st.fileName, first->FileName());
    EXPECT_EQ(st.stationEnds, first->StationEnds());

    const QString kept = first->FileName(), gone = second->FileName();
    QPointer<COffsetsView> guard(second);
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (w->widget() == second) w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(QFileInfo::exists(gone));
    ASSERT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(st.viewOpen);
    EXPECT_EQ(st.fileName, kept);
    EXPECT_EQ(st.stationEnds, first->StationEnds());
    EXPECT_TRUE(HydrostaticsAvailable(doc));
    int withFirst = 0;
    EXPECT_EQ(integrate(withFirst), 0);
    EXPECT_EQ(withFirst, withBoth);

    guard = first;
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (w->widget() == first) w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(st.viewOpen);
    EXPECT_FALSE(HydrostaticsAvailable(doc));
}

TEST_F(OffsetsViewTest, RefusesModelsWithoutTransverseContours) {
    const QString tail = QStringLiteral("\nThe Offsets view will not be opened.");
    struct Case {
        const char *what;
        std::function<void(kx_MODEL)> change;
        QString text;
    } cases[] = {
        {"no contours at all",
         {},
         QStringLiteral(
             "There are no visible X-contours, transverse CvContours\nor tranverse Contours in the model.")},
        {"stations hidden", [](kx_MODEL m) { kx_SetObjectVis(kx_GetObjectFromName(m, "stations"), 0); },
         QStringLiteral(
             "There are no visible X-contours, transverse CvContours\nor tranverse Contours in the model.")},
        {"stations on a layer that is off",
         [](kx_MODEL m) {
             kx_SetObjectLayer(kx_GetObjectFromName(m, "stations"), 7);
             kx_SetLayerState(m, 7, 0);
         },
         QStringLiteral(
             "There are no visible X-contours, transverse CvContours\nor tranverse Contours in the model.")},
        {"stations beyond the hull",
         [](kx_MODEL m) {
             kx_OBJ stations = kx_GetObjectFromName(m, "stations");
             kx_SetObjectReal(stations, 0, 1000.0);
             kx_InvalidateObjectAndDependencies(stations);
         },
         QStringLiteral(
             "The X-contours, transverse CvContours\nor tranverse Contours in the model\n do not cut "
             "any surfaces.")},
    };
    for (const Case &c : cases) {
        messages.clear();
        CMainFrame *frame = OpenModel(c.change ? ExampleHull() : SmallModelText());
        ASSERT_NE(doc, nullptr) << c.what;
        if (c.change) c.change(doc->Model());
        const int views = int(doc->Views().size());
        EXPECT_EQ(OpenOffsetsView(frame, doc), nullptr) << c.what;
        EXPECT_EQ(MessageTexts(), QStringList{c.text + tail}) << c.what;
        EXPECT_EQ(int(doc->Views().size()), views) << c.what;
        EXPECT_FALSE(OffsetsStateOf(doc).chosen) << c.what;
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(OffsetsViewTest, StationFileThatCannotBeOpenedClosesTheView) {
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *view = OpenOffsets(frame);
    ASSERT_NE(view, nullptr);
    const int views = int(doc->Views().size());
    QPointer<COffsetsView> guard(view);
    // Something else took the station file's name: a folder is there.
    const QString file = view->FileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    EXPECT_FALSE(view->Rebuild());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QLatin1String("\nClosing Offsets view.")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(file));
    EXPECT_EQ(int(doc->Views().size()), views - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(OffsetsStateOf(doc).viewOpen);
    QDir().rmdir(file);
    // The model's own windows stay.
    EXPECT_FALSE(doc->Views().empty());
}

TEST_F(OffsetsViewTest, AutomationModeAnswersWithCodesAndNoBoxes) {
    CMainFrame *frame = OpenModel(SmallModelText());
    OffsetsState &st = OffsetsStateOf(doc);
    st.automation = true;
    EXPECT_EQ(OpenOffsetsView(frame, doc), nullptr);
    EXPECT_EQ(st.result, 1);
    EXPECT_TRUE(messages.empty());
    app->ExitInstance();
    app.reset();

    // The example hull's open stations: the view opens and the problem
    // bits come back in place of the warning.
    frame = OpenModel(ExampleHull());
    OffsetsState &hull = OffsetsStateOf(doc);
    hull.automation = true;
    COffsetsView *view = OpenOffsetsView(frame, doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(hull.result, 0);
    EXPECT_EQ(hull.problems, 16);
    EXPECT_EQ(view->SuspectPolylineCount(), view->PolylineCount());
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(messages.empty());
}

TEST(OffsetsWarning, LinesNumberedInBitOrder) {
    struct Case {
        int bits, stations;
        int bad;
        QString text;
    } cases[] = {
        {1, 8, 0,
         QStringLiteral(
             "WARNING!  Problems detected making Offsets:\n(1) Fewer than 10 stations. (8 found)\n")},
        {2 | 8, 30, 0,
         QStringLiteral("WARNING!  Problems detected making Offsets:\n"
                        "(1) Maximum station spacing greater than 10% overall length.\n"
                        "(2) Last station more than 2% overall length from end.\n")},
        {4 | 16, 30, 2,
         QStringLiteral("WARNING!  Problems detected making Offsets:\n"
                        "(1) First station more than 2% overall length from end.\n"
                        "(2) 2 stations have loops with zero enclosed area:\n"
                        "#1 X=  0.500;  #2 X=  1.000;  \n"
                        "Stations displayed in RED COLOR are suspect.")},
        {0, 30, 0, QString()},
    };
    for (const Case &c : cases) {
        std::vector<int> bad;
        std::vector<float> x;
        for (int i = 1; i <= c.bad; ++i) {
            bad.push_back(i);
            x.push_back(0.5f * i);
        }
        EXPECT_EQ(COffsetsView::WarningText(c.bits, c.stations, bad, x), c.text) << c.bits;
    }
}

TEST(OffsetsWarning, TwentySuspectStationsListFifteenThenMore) {
    std::vector<int> bad;
    std::vector<float> x;
    for (int i = 1; i <= 20; ++i) {
        bad.push_back(i);
        x.push_back(float(i));
    }
    const QString text = COffsetsView::WarningText(16, 25, bad, x);
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[1], QStringLiteral("(1) 20 stations have loops with zero enclosed area:"));
    for (int l = 2; l <= 6; ++l)
        EXPECT_EQ(lines[l].count(QLatin1Char('#')), 3) << l;
    EXPECT_TRUE(lines[6].startsWith(QLatin1String("#13 X= 13.000;")));
    EXPECT_EQ(lines[7], QStringLiteral("  --more--"));
    EXPECT_EQ(lines[8], QStringLiteral("Stations displayed in RED COLOR are suspect."));
}

TEST(OffsetsWarning, FailureTexts) {
    EXPECT_EQ(
        COffsetsView::FailureText(1, false, {}),
        QStringLiteral(
            "No visible X-contours, transverse CvContours or transverse Contours.\nClosing Offsets view."));
    EXPECT_EQ(
        COffsetsView::FailureText(2, true, {}),
        QStringLiteral("No X-contours, transverse CvContours or transverse Contours \nwhich cut surfaces."
                       "\nClosing Offsets view and hydrostatics."));
    // A computation the user stopped is not a file that could not be opened.
    EXPECT_EQ(COffsetsView::FailureText(KX_ERR_EVALUATION_STOPPED, false, QStringLiteral("/tmp/x.3DA")),
              QStringLiteral("The computation was stopped before it finished.\n Creation of offsets aborted."
                             "\nClosing Offsets view."));
}

TEST(OffsetsFiles, LimitsOfTheOlderProgramsNameOnlyWhatIsExceeded) {
    EXPECT_TRUE(OffsetsLimitsText(60, 60, 2999).isEmpty());
    // One over each limit alone is named, and only it.
    const QString head =
        QStringLiteral("The offsets file exceeds the OFE limits of older hydrostatics programs:\n");
    EXPECT_EQ(OffsetsLimitsText(61, 60, 2999), head + QStringLiteral(" 61 stations (limit 60)\n"));
    EXPECT_EQ(OffsetsLimitsText(60, 61, 2999), head + QStringLiteral(" 61 points per station (limit 60)\n"));
    EXPECT_EQ(OffsetsLimitsText(60, 60, 3000),
              head + QStringLiteral(" 3000 total points + stations (limit 2999)\n"));
    const QString t = OffsetsLimitsText(61, 40, 2000);
    EXPECT_TRUE(t.contains(QLatin1String(" 61 stations (limit 60)\n")));
    EXPECT_FALSE(t.contains(QLatin1String("per station")));
    EXPECT_FALSE(t.contains(QLatin1String("total points")));
    const QString all = OffsetsLimitsText(70, 61, 3000);
    EXPECT_TRUE(all.contains(QLatin1String(" 61 points per station (limit 60)\n")));
    EXPECT_TRUE(all.contains(QLatin1String(" 3000 total points + stations (limit 2999)\n")));
}

// The gap offered is a thousandth of the model's size at twice its places;
// a model of no places is offered a whole number (a gap of 0 there means
// the same thousandth when the file is made).
TEST(OffsetsFiles, OfferedGapIsAThousandthOfTheModelAtTwiceItsPlaces) {
    struct Case {
        double size;
        int places;
        const char *gap;
    } cases[] = {
        {250.0, 3, "0.250000"}, {1234.5, 1, "1.23"}, {250.0, 0, "0"},
        {12345.0, 0, "12"},     {250.0, -2, "0"},    {0.0, 2, "0.0000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OfferedOffsetsGap(c.size, c.places).toStdString(), c.gap) << c.size << " " << c.places;
}

// A table beyond the older programs' limits: the warning's count of
// stations and points is the count of station and point lines that the
// OFE file holds (its first line counts one more, the station-count line).
TEST_F(OffsetsViewTest, LimitsWarningCountsTheStationsAndPointsTheFileHolds) {
    OpenModel(SmallModelText());
    // 60 stations of 52 lines each, one piece from the keel up the side.
    const QString wire = Path(QStringLiteral("stations.3da"));
    QByteArray text;
    OffsetsStations st;
    st.fileName = wire;
    for (int s = 0; s < 60; ++s) {
        for (int k = 0; k < 52; ++k)
            text += QByteArray::number(k == 0 ? 0 : 2) + " " + QByteArray::number(s) + " " +
                    QByteArray::number(0.05 * k) + " " + QByteArray::number(0.04 * k) + "\n";
        st.stationEnds.push_back(52 * (s + 1));
    }
    ASSERT_TRUE(WriteAll(wire, text));
    const QString saved = Path(QStringLiteral("big.OFE"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return saved; });
    messages.clear();
    ASSERT_EQ(SaveOffsetsFromStations(doc, st, 1), 0);
    platform::SetFileDialogHook({});
    // Count what the file holds: line 1, the station count, then per
    // station its line and its points.
    const QStringList lines = QString::fromLatin1(ReadAll(saved)).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    const int stations = lines[1].split(' ', Qt::SkipEmptyParts).value(0).toInt();
    int at = 2, rows = 0;
    for (int s = 0; s < stations; ++s) {
        ASSERT_LT(at, lines.size());
        const int g = lines[at].split(' ', Qt::SkipEmptyParts).value(1).toInt();
        rows += 1 + g;
        at += 1 + g;
    }
    EXPECT_EQ(at, lines.size());
    EXPECT_GT(rows, 2999);
    EXPECT_EQ(lines[0].split(' ', Qt::SkipEmptyParts).value(0).toInt(), rows + 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(
        messages[0].text.contains(QStringLiteral(" %1 total points + stations (limit 2999)\n").arg(rows)))
        << messages[0].text.toStdString();
}

TEST_F(OffsetsViewTest, SaveOffsetsWritesWhatTheKernelWriterWrites) {
    kx_SetDateTimeStamp("12-Dec-2026  12:00:00");
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *view = OpenOffsets(frame, [](COffsetsDlg *dlg) {
        // The gap the export uses when none is set: 0.001 times the size.
        dlg->m_gapEdit->setText(QString::number(0.0, 'f', 1));
    });
    ASSERT_NE(view, nullptr);
    OffsetsStateOf(doc).gap = 0;
    const QString saved = Path(QStringLiteral("hull_view.OFE"));
    QString suggested;
    platform::SetFileDialogHook([&](const QString &, const QString &s) {
        suggested = s;
        return saved;
    });
    messages.clear();
    // The view made its stations with gap 0 given to the kernel as 0.001
    // times the size, as the export does.
    ASSERT_TRUE(view->Rebuild());
    OnFileSaveOffsets(view, 1);
    EXPECT_EQ(suggested, Path(QStringLiteral("hull.OFE")));
    // The example hull without its deck line has open stations, which the
    // kernel flags as loops without area: the user is asked about them.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("There are 21 bad stations in the offsets. Do you\n"
                                                           "want to exclude bad stations from the exported "
                                                           "file?\n")))
        << messages[0].text.toStdString();
    EXPECT_EQ(messages[1].text, QStringLiteral("File saved: ") + saved);
    const QString direct = Path(QStringLiteral("hull_kernel.OFE"));
    ASSERT_EQ(kx_ExportOffsetFile(doc->Model(), 0, 0, 0, QFile::encodeName(direct).constData()), 0);
    EXPECT_EQ(ReadAll(saved), ReadAll(direct));
    EXPECT_TRUE(
        ReadAll(doc->GetHistoryFileName()).contains("Files/Save Offsets/Save OFE: " + saved.toLocal8Bit()));

    // The route that computes afresh writes the same table; OF4 and
    // ASCPIAS write their own layouts.
    const QString fresh = Path(QStringLiteral("fresh.OFE"));
    EXPECT_EQ(SaveOffsetsFile(doc, fresh, 0, 1, false, nullptr), 0);
    EXPECT_EQ(ReadAll(fresh), ReadAll(direct));
    for (int layout : {2, 3}) {
        const QString other = Path(QStringLiteral("layout%1.txt").arg(layout));
        QString warning = QStringLiteral("left over");
        EXPECT_EQ(SaveOffsetsFile(doc, other, 0, layout, false, &warning), 0) << layout;
        EXPECT_FALSE(ReadAll(other).isEmpty());
        EXPECT_NE(ReadAll(other), ReadAll(direct));
        EXPECT_NE(warning, QStringLiteral("left over"));
    }

    // A file that cannot be written is reported, never "saved", and the
    // file that was there stays.
    messages.clear();
    platform::SetFileDialogHook(
        [&](const QString &, const QString &) { return Path(QStringLiteral("no/such/x.OFE")); });
    OnFileSaveOffsets(view, 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.startsWith(QLatin1String("Error occurred while saving offset file")));
    platform::SetFileDialogHook({});
    kx_SetDateTimeStamp(nullptr);
}

TEST_F(OffsetsViewTest, ExportOfAModelWithoutContoursWritesNothing) {
    OpenModel(SmallModelText());
    const QString out = Path(QStringLiteral("none.OFE"));
    EXPECT_NE(SaveOffsetsFile(doc, out, 0, 1, false, nullptr), 0);
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Yes to the bad-stations question leaves those stations out of the file,
// No writes every station; the route that computes afresh leaves out the
// same ones when asked.
TEST_F(OffsetsViewTest, BadStationsAreLeftOutOnlyOnYes) {
    OpenModel(SmallModelText());
    // Three stations of two lines each; the second is bad.
    OffsetsStations st;
    st.fileName = Path(QStringLiteral("stations.3da"));
    QByteArray text;
    for (int s = 0; s < 3; ++s) {
        text += "0 " + QByteArray::number(s) + " 0 0\n2 " + QByteArray::number(s) + " 1 1\n";
        st.stationEnds.push_back(2 * (s + 1));
    }
    st.badStations = {2};
    ASSERT_TRUE(WriteAll(st.fileName, text));
    auto stationsIn = [](const QString &file) {
        const QList<QByteArray> lines = ReadAll(file).split('\n');
        return lines.size() > 1 ? lines[1].simplified().split(' ').value(0).toInt() : -1;
    };
    QString saved;
    platform::SetFileDialogHook([&](const QString &, const QString &) { return saved; });
    for (const int reply : {int(platform::IDYES), int(platform::IDNO)}) {
        saved = Path(reply == platform::IDYES ? QStringLiteral("yes.OFE") : QStringLiteral("no.OFE"));
        answer = reply; // every box; only the question reads it
        EXPECT_EQ(SaveOffsetsFromStations(doc, st, 1), 0);
    }
    platform::SetFileDialogHook({});
    EXPECT_EQ(stationsIn(Path(QStringLiteral("no.OFE"))), 3);
    EXPECT_EQ(stationsIn(Path(QStringLiteral("yes.OFE"))), 2);
}

// With every station bad, leaving the bad stations out leaves nothing to
// write: the menu, the route that computes afresh and the verb each say so,
// write no file and keep the one that was there.
TEST_F(OffsetsViewTest, LeavingOutEveryStationWritesNoFile) {
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *view =
        OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_gapEdit->setText(QStringLiteral("0.0")); });
    ASSERT_NE(view, nullptr);
    OffsetsStateOf(doc).gap = 0;
    ASSERT_TRUE(view->Rebuild());
    // The example hull has no deck line: its 21 stations are open, and the
    // kernel flags every one of them.
    ASSERT_EQ(view->BadStations().size(), view->StationEnds().size());
    const QString kept = Path(QStringLiteral("kept.OFE"));
    ASSERT_TRUE(WriteAll(kept, "the file that was there"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return kept; });
    answer = platform::IDYES;
    messages.clear();
    OnFileSaveOffsets(view, 1);
    platform::SetFileDialogHook({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(
        messages[1].text.toStdString(),
        QStringLiteral("There are no stations to write to offset file %1: every station is bad, and the bad "
                       "stations were left out. File not saved.")
            .arg(kept)
            .toStdString());
    EXPECT_EQ(ReadAll(kept), QByteArray("the file that was there"));
    EXPECT_FALSE(ReadAll(doc->GetHistoryFileName()).contains("Files/Save Offsets/"));

    const QString fresh = Path(QStringLiteral("fresh.OFE"));
    EXPECT_EQ(SaveOffsetsFile(doc, fresh, 0, 1, true, nullptr), kOffsetsNoStations);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // Without leaving them out every station is written.
    ASSERT_EQ(SaveOffsetsFile(doc, fresh, 0, 1, false, nullptr), 0);
    EXPECT_EQ(ReadAll(fresh).split('\n').value(1).simplified().split(' ').value(0).toInt(), 21);
    // A place that cannot be written is refused with a code, nothing made.
    const QString nowhere = Path(QStringLiteral("no/such/x.OFE"));
    EXPECT_NE(SaveOffsetsFile(doc, nowhere, 0, 1, false, nullptr), 0);
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    const QString verbFile = Path(QStringLiteral("verb.OFE"));
    frame->Interpreter().ExecuteCommand(QStringLiteral("File.Export3D.OFE %1 0 1 1").arg(verbFile), true,
                                        CommandSource::CommandFile);
    EXPECT_EQ(frame->Interpreter().LastOutcome().failure.toStdString(),
              "There are no stations to write: every station is bad, and nobad = 1 leaves them out; no file "
              "was saved.");
    EXPECT_FALSE(QFileInfo::exists(verbFile));
}

// ---------------------------------------------------------------- dialogs

TEST_F(OffsetsViewTest, OffsetsOptionsRefuseANegativeOrNonNumericGap) {
    EXPECT_EQ(OfferedOffsetsGap(250, 3), QStringLiteral("0.250000"));
    struct Case {
        const char *gap;
        bool accepted;
        QString message;
    } cases[] = {
        {"-1", false, QStringLiteral("Tolerance must be greater than or equal to zero.")},
        // below zero only after its seventh character
        {"-0.00001", false, QStringLiteral("Tolerance must be greater than or equal to zero.")},
        {"0.5x", false, QStringLiteral("Please enter a number.")},
        {"", false, QStringLiteral("Please enter a number.")},
        {" 0.25 ", true, QString()},
    };
    for (const Case &c : cases) {
        messages.clear();
        COffsetsDlg dlg;
        dlg.m_fields.gap = QStringLiteral("1");
        dlg.m_fields.addDeck = true;
        dlg.DoDataExchange(false);
        EXPECT_TRUE(dlg.m_deckBox->isChecked());
        dlg.show();
        dlg.m_gapEdit->setText(QLatin1String(c.gap));
        dlg.m_bottomBox->setChecked(true);
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.gap;
        EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.gap;
        EXPECT_EQ(MessageTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.gap;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(dlg.m_fields.gapValue, 0.25);
            EXPECT_TRUE(dlg.m_fields.addBottom);
            EXPECT_TRUE(dlg.m_fields.addDeck);
        } else {
            EXPECT_FALSE(dlg.m_fields.addBottom) << c.gap; // nothing taken from a refused dialog
        }
    }
}

TEST_F(OffsetsViewTest, ShipLinesStyleEnablesTheBodyPlanFields) {
    CShipLinesDlg dlg;
    dlg.m_fields.style = 5;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_styleBox->currentText(), QStringLiteral("5. Buttock lifts on separate layers"));
    EXPECT_FALSE(dlg.m_factorEdit->isEnabled());
    EXPECT_FALSE(dlg.m_divisionEdit->isEnabled());
    struct Case {
        int index;
        bool factor, division;
    } cases[] = {{0, true, true}, {1, false, true}, {2, false, true}, {3, false, false}, {5, false, false}};
    for (const Case &c : cases) {
        dlg.m_styleBox->setCurrentIndex(c.index);
        EXPECT_EQ(dlg.m_factorEdit->isEnabled(), c.factor) << c.index;
        EXPECT_EQ(dlg.m_divisionEdit->isEnabled(), c.division) << c.index;
    }
    // The style number after OK follows the text chosen, however chosen.
    dlg.show();
    dlg.m_styleBox->setFocus();
    QTest::keyClick(dlg.m_styleBox, Qt::Key_Up);
    dlg.m_colorEdit->setText(QStringLiteral("16"));
    dlg.OnOK();
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Please enter an integer between 0 and 15.")});
    EXPECT_TRUE(dlg.isVisible());
    dlg.m_colorEdit->setText(QStringLiteral("7"));
    dlg.m_monochrome->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_fields.style, 5);
    EXPECT_EQ(dlg.m_fields.color, 7);
    EXPECT_EQ(dlg.m_fields.colorChoice, 1);
}

// A live drag or a running animation rebuilds the stations at every step:
// neither the warning of suspect stations nor the closing message may put a
// box in their way.
TEST_F(OffsetsViewTest, LiveDragAndAnimationShowNoBoxes) {
    QByteArray text = ExampleHull();
    text.replace("EndModel;", "AbsBead b1 1 1 / dwl 0.5 ;\nEndModel;");
    CMainFrame *frame = OpenModel(text);

    // Tools/Animation/Setup on the bead in the wireframe view: the Stop
    // window stays up while the offsets view opens and rebuilds.
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "b1"), 1);
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "b1"), nullptr);
    const auto saved = CAnimation::Instance().runDialog;
    CAnimation::Instance().runDialog = [](CAnimateDlg &dlg) {
        dlg.NameEdit(0)->setText(QStringLiteral("b1"));
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    CAnimation::Instance().runDialog = saved;
    ASSERT_TRUE(CAnimation::Instance().Running()) << MessageTexts().join("|").toStdString();
    messages.clear();
    COffsetsView *view = OpenOffsets(frame);
    ASSERT_NE(view, nullptr);
    // The example hull's open stations are all suspect.
    EXPECT_EQ(view->SuspectPolylineCount(), view->PolylineCount());
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    ASSERT_TRUE(view->Rebuild());
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    // The animation is idle work that goes on until it is stopped: the
    // picture is waited for, not the end of the idle work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->IsComplete(); }, 120000))
        << "the offsets view's picture was not complete within 120 s during the animation";
    EXPECT_TRUE(messages.empty()) << MessageTexts().join("|").toStdString();
    CAnimation::Instance().Stop();
    ASSERT_TRUE(WaitDrawn(view));
    messages.clear();

    doc->SetDragging(true);
    ASSERT_TRUE(view->Rebuild());
    EXPECT_TRUE(view->PendingWarning().isEmpty());
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(messages.empty()) << MessageTexts().join("|").toStdString();
    // The stations hidden in the middle of the drag: the view closes
    // without a box.
    QPointer<COffsetsView> guard(view);
    kx_SetObjectVis(kx_GetObjectFromName(doc->Model(), "stations"), 0);
    EXPECT_FALSE(view->Rebuild());
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(OffsetsStateOf(doc).viewOpen);
    doc->SetDragging(false);
}

// The stations deleted with the view open (the Del key): the view closes
// with its message; Ctrl+Z brings the stations back into the model, not
// into the closed view. Undo with the view open rebuilds it on the new model.
TEST_F(OffsetsViewTest, FollowsDeletionAndUndoOfTheStations) {
    CMainFrame *frame = OpenModel(
        ExampleHull(), QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nConfirmSingleDelete=no\n"));
    COffsetsView *view = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_deckBox->setChecked(true); });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    const int lines = view->PolylineCount();
    ASSERT_GT(lines, 0);
    const QImage before = view->grabFramebuffer();

    // A change and its undo with the view open: the stations come from the
    // reloaded model.
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "dwl"), 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "dwl"), nullptr);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "dwl"), nullptr);
    ASSERT_FALSE(view->Closed());
    EXPECT_EQ(view->PolylineCount(), lines);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->grabFramebuffer(), before);

    messages.clear();
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "stations"), 1);
    QPointer<COffsetsView> guard(view);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "stations"), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("No visible X-contours, transverse CvContours or transverse "
                                               "Contours.\nClosing Offsets view."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(OffsetsStateOf(doc).viewOpen);
    QTest::keyClick(frame->MdiArea()->activeSubWindow()->widget(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "stations"), nullptr);
    EXPECT_FALSE(OffsetsStateOf(doc).viewOpen);
    EXPECT_EQ(messages.size(), 1u);
}

// A change of the program's settings reaches the view's spin period.
TEST_F(OffsetsViewTest, SettingsChangeTakesTheSpinPeriod) {
    CMainFrame *frame = OpenModel(ExampleHull());
    COffsetsView *view = OpenOffsets(frame);
    ASSERT_NE(view, nullptr);
    app->ChangeableSettings().spinPeriod = 7.25;
    doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    EXPECT_EQ(view->SpinPeriod(), 7.25);
}

// View/Offsets as the user meets it: the Offsets Options dialog offers the
// gap of 0.001 times the model size with twice the model's places and the
// boxes as last kept; Cancel opens no view, keeps nothing and leaves no
// station file behind; OK keeps the boxes and the gap, and the next opening
// starts from them.
TEST_F(OffsetsViewTest, OffsetsOptionsOfferTheGapAndKeepTheChosenBoxes) {
    CMainFrame *frame = OpenModel(ExampleHull());
    ASSERT_NE(doc, nullptr);
    const QString offered = OfferedOffsetsGap(kx_GetModelSize(doc->Model()), kx_GetModelPlaces(doc->Model()));
    ASSERT_EQ(offered, QString::asprintf("%.*f", 2 * kx_GetModelPlaces(doc->Model()),
                                         0.001 * kx_GetModelSize(doc->Model())));
    const QDir temp(PrivateTempFolder());
    const QStringList stationFiles = temp.entryList({QStringLiteral("~VZF*")}, QDir::Files);
    struct Seen {
        QString title, gap;
        bool bottom = true, deck = true, points = true;
    };
    auto answer = [](Seen &seen, std::function<void(COffsetsDlg *)> act) {
        QTimer::singleShot(0, [&seen, act] {
            auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen.title = dlg->windowTitle();
            seen.gap = dlg->m_gapEdit->text();
            seen.bottom = dlg->m_bottomBox->isChecked();
            seen.deck = dlg->m_deckBox->isChecked();
            seen.points = dlg->m_pointsBox->isChecked();
            act(dlg);
        });
    };
    QAction *item = MenuItem(frame->menuBar(), QStringLiteral("View/Offsets"));
    ASSERT_NE(item, nullptr);
    const int views = int(doc->Views().size());

    Seen first;
    answer(first, [](COffsetsDlg *dlg) {
        dlg->m_bottomBox->setChecked(true);
        dlg->reject();
    });
    item->trigger();
    EXPECT_EQ(first.title, QStringLiteral("Offsets Options"));
    EXPECT_EQ(first.gap, offered);
    EXPECT_FALSE(first.bottom);
    EXPECT_FALSE(first.deck);
    EXPECT_FALSE(first.points);
    EXPECT_EQ(int(doc->Views().size()), views);
    EXPECT_FALSE(OffsetsStateOf(doc).chosen);
    EXPECT_FALSE(OffsetsStateOf(doc).addBottom);
    EXPECT_EQ(temp.entryList({QStringLiteral("~VZF*")}, QDir::Files), stationFiles);
    EXPECT_TRUE(messages.empty());

    Seen second;
    answer(second, [](COffsetsDlg *dlg) {
        QTest::mouseClick(dlg->m_bottomBox, Qt::LeftButton);
        QTest::mouseClick(dlg->m_pointsBox, Qt::LeftButton);
        dlg->m_gapEdit->setText(QStringLiteral("0.0125"));
        QTest::keyClick(dlg->m_gapEdit, Qt::Key_Return);
    });
    item->trigger();
    EXPECT_EQ(second.gap, offered);
    EXPECT_EQ(int(doc->Views().size()), views + 1);
    OffsetsState &st = OffsetsStateOf(doc);
    EXPECT_TRUE(st.chosen);
    EXPECT_TRUE(st.addBottom);
    EXPECT_FALSE(st.addDeck);
    EXPECT_TRUE(st.displayPoints);
    EXPECT_FLOAT_EQ(st.gap, 0.0125f);
    EXPECT_TRUE(QFileInfo(st.fileName).isFile());
    EXPECT_TRUE(QFileInfo(st.fileName).fileName().startsWith(QLatin1String("~VZF")));

    // A second View/Offsets brings up the open view without a dialog; once
    // it is closed the next opening starts from the kept boxes and offers
    // the gap anew.
    Seen again;
    answer(again, [](COffsetsDlg *dlg) { dlg->reject(); });
    item->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.title.isEmpty());
    EXPECT_EQ(int(doc->Views().size()), views + 1);
    ASSERT_NE(frame->MdiArea()->currentSubWindow(), nullptr);
    frame->MdiArea()->currentSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(doc->Views().size()) == views; }, 120000));
    Seen third;
    answer(third, [](COffsetsDlg *dlg) { dlg->reject(); });
    item->trigger();
    EXPECT_EQ(third.gap, offered);
    EXPECT_TRUE(third.bottom);
    EXPECT_FALSE(third.deck);
    EXPECT_TRUE(third.points);
    EXPECT_TRUE(st.addBottom);
    EXPECT_TRUE(st.displayPoints);
    EXPECT_FLOAT_EQ(st.gap, 0.0125f);
}

// ShipLines Parameters: its texts, no colour choice at first, and the
// limits of its number fields (each refusal keeps the dialog open and the
// fields as they were).
TEST_F(OffsetsViewTest, ShipLinesParametersTextsAndLimits) {
    CShipLinesDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ShipLines Parameters"));
    EXPECT_EQ(ShipLinesStyles().size(), 6);
    EXPECT_EQ(ShipLinesStyles()[3], QStringLiteral("4. Station lifts on separate layers"));
    QStringList labels;
    for (QLabel *l : dlg.findChildren<QLabel *>())
        labels << l->text();
    for (const char *t : {"Body plan factor ( bfac )", "Body plan division ( xbody )", "Color", "Style"})
        EXPECT_TRUE(labels.contains(QLatin1String(t))) << t;
    EXPECT_EQ(dlg.m_wireColours->text(), QStringLiteral("Wireframe colors"));
    EXPECT_EQ(dlg.m_monochrome->text(), QStringLiteral("Monochrome"));
    dlg.m_fields.bodyFactor = 1.0f;
    dlg.m_fields.bodyDivision = 5.0f;
    dlg.m_fields.color = 7;
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.m_wireColours->isChecked());
    EXPECT_FALSE(dlg.m_monochrome->isChecked());
    EXPECT_EQ(dlg.m_styleBox->currentIndex(), 0);
    dlg.show();
    struct Case {
        const char *factor, *division, *color;
        bool accepted;
    } cases[] = {
        {"x", "5", "7", false}, {"1", "5y", "7", false}, {"1", "5", "-1", false}, {"1", "5", "15", true}};
    for (const Case &c : cases) {
        messages.clear();
        dlg.m_factorEdit->setText(QLatin1String(c.factor));
        dlg.m_divisionEdit->setText(QLatin1String(c.division));
        dlg.m_colorEdit->setText(QLatin1String(c.color));
        dlg.OnOK();
        EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.factor << c.division << c.color;
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u) << c.factor << c.division << c.color;
        if (!c.accepted) EXPECT_EQ(dlg.m_fields.color, 7) << c.color;
    }
    EXPECT_EQ(dlg.m_fields.color, 15);
    EXPECT_FLOAT_EQ(dlg.m_fields.bodyDivision, 5.0f);
    EXPECT_EQ(dlg.m_fields.style, 1);
    EXPECT_EQ(dlg.m_fields.styleText, QStringLiteral("1. Body plan above, different scale"));
}

// No private temporary folder can be made: the station file cannot be
// created anywhere of ours, so the view is refused with the message, and
// no station file is put anywhere else (such as the root folder).
TEST_F(OffsetsViewTest, StationFileThatCannotBeCreatedRefusesTheView) {
    CMainFrame *frame = OpenModel(ExampleHull());
    ASSERT_NE(doc, nullptr);
    const QStringList rootBefore = QDir::root().entryList({QStringLiteral("~VZF*")}, QDir::Files);
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString notAFolder = Path(QStringLiteral("plain-file"));
    ASSERT_TRUE(WriteAll(notAFolder, "x"));
    ASSERT_TRUE(QDir(PrivateTempFolder()).removeRecursively());
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) {
            asked = true;
            dlg->reject();
        }
    });
    COffsetsView *view = OpenOffsetsView(frame, doc);
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    EXPECT_EQ(view, nullptr);
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Can't open file ~VZFXXXXXX.3DA for output.\n Creation of offsets aborted."));
    EXPECT_EQ(QDir::root().entryList({QStringLiteral("~VZF*")}, QDir::Files), rootBefore);
    EXPECT_FALSE(OffsetsStateOf(doc).chosen);
    EXPECT_FALSE(PrivateTempFolder().isEmpty());
}

// The writers that need an offsets view (the offsets file and the offsets
// wireframe, by the command language as a command file runs them) after a
// full disk, a folder that takes no file and a folder of the file's name:
// each is a failed line that names the file, leaves the folder as it was,
// and the next write, to a good file, succeeds.
TEST_F(OffsetsViewTest, OffsetsWritersFailTruthfullyAndTheNextWriteSucceeds) {
    CMainFrame *frame = OpenModel(ExampleHull());
    ASSERT_NE(doc, nullptr);
    COffsetsView *view = OpenOffsets(frame, [](COffsetsDlg *dlg) { dlg->m_deckBox->setChecked(true); });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    CommandInterpreter &interp = frame->Interpreter();
    QStringList broken;
    int cases = 0;
    for (const char *verb : {"File.Export3D.OFE", "SaveOffsets3DA"}) {
        const QString folder = Path(QString::fromLatin1(verb));
        ASSERT_TRUE(QDir().mkpath(folder));
        auto run = [&](const QString &target) {
            const int code = interp.ExecuteCommand(QString::fromLatin1(verb) + QLatin1Char(' ') + target, true,
                                                   CommandSource::CommandFile);
            return std::pair{code == 0 && interp.LastOutcome().failure.isEmpty(), interp.LastOutcome().failure};
        };
        const QString good = folder + QStringLiteral("/out.txt");
        ASSERT_TRUE(run(good).first) << verb;
        const qint64 size = QFileInfo(good).size();
        ASSERT_GT(size, 0) << verb;
        int n = 0;
        for (write_failures::Kind kind : write_failures::kKinds) {
            const QString k = QString::fromLatin1(verb) + QStringLiteral(", ") + write_failures::KindName(kind);
            QString into = good;
            if (kind == write_failures::Kind::TargetIsFolder) {
                into = folder + QStringLiteral("/folder.txt");
                QDir().mkpath(into);
            }
            const auto before = write_failures::Snapshot(folder);
            std::pair<bool, QString> r;
            ++cases;
            if (kind == write_failures::Kind::FullDisk) {
                write_failures::FileSizeLimit limit(rlim_t(size / 2));
                r = run(into);
            } else if (kind == write_failures::Kind::ReadOnlyFolder) {
                write_failures::ReadOnlyFolder readOnly(folder);
                r = run(into);
            } else {
                r = run(into);
            }
            if (r.first) broken << k + QStringLiteral(": answered success");
            else if (!r.second.contains(QFileInfo(into).fileName()))
                broken << k + QStringLiteral(": the failure names no file: ") + r.second;
            const QString changed = write_failures::Differences(before, write_failures::Snapshot(folder));
            if (!changed.isEmpty()) broken << k + QStringLiteral(": ") + changed;
            const QString next = folder + QStringLiteral("/after%1.txt").arg(++n);
            ++cases;
            if (!run(next).first || QFileInfo(next).size() == 0)
                broken << k + QStringLiteral(": the next write failed");
        }
    }
    std::printf("writer sweep (offsets writers): 2 writers, %d cases\n", cases);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n" << broken.join('\n').toStdString();
}
