// The Tools menu's computed reports on a real display (run under Xvfb):
// Tools/Hydrostatics on the example hull's offsets, Tools/Weight Schedule
// and Tools/Mass Properties open the report text view with their titles;
// the two input dialogs refuse what they must; the report verbs write the
// same texts; the station table and results that automation answers are
// those the report prints; and the hydrostatics engine, reading the same
// hull from an OFE file, finds the same displacement.
#include "app/command_files.h"
#include "app/main_frame.h"
#include "dialogs/analysis_dlgs.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/analysis_reports.h"
#include "document/object_edit.h"
#include "document/offsets.h"
#include "document/vzf_doc.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "views/offsets_view.h"
#include "views/report_view.h"

#include "flotan/host.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <set>
#include <functional>
#include <sstream>

namespace {

class AnalysisReportsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        kx_SetDateTimeStamp("13-Dec-2026  09:30:00");
    }
    void TearDown() override {
        kx_SetDateTimeStamp(nullptr);
        CorviewFixture::TearDown();
    }
    CMainFrame *OpenHull() {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        CMainFrame *frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("hull.vz2"));
        EXPECT_TRUE(
            WriteAll(path, ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"))));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        return frame;
    }
    COffsetsView *OpenOffsets(CMainFrame *frame) {
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) {
                dlg->m_deckBox->setChecked(true);
                dlg->OnOK();
            }
        });
        return OpenOffsetsView(frame, doc);
    }
    // Runs a menu command while the next modal dialog is handled by act.
    template <class Dlg> void RunWithDialog(CMainFrame *frame, int command, std::function<void(Dlg *)> act) {
        QTimer::singleShot(0, [act] {
            if (auto *dlg = qobject_cast<Dlg *>(QApplication::activeModalWidget())) act(dlg);
        });
        frame->RunMenuCommand(command);
    }
    CFixedEditView *ActiveText(CMainFrame *frame) {
        QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
        return w ? qobject_cast<CFixedEditView *>(w->widget()) : nullptr;
    }
    // The hydrostatics report of the offsets view's stations written by the
    // kernel directly.
    std::string DirectReport(const s_HydrostaticsInput &in) {
        const OffsetsState &off = OffsetsStateOf(doc);
        SDAI ends{0, nullptr};
        for (int e : off.stationEnds)
            kx_AppendToSDAI(&ends, e);
        FILE *st = std::fopen(QFile::encodeName(off.fileName).constData(), "r");
        FILE *out = std::tmpfile();
        std::string text;
        if (st && out) {
            const QByteArray title = doc->GetTitle().toLocal8Bit();
            EXPECT_EQ(kx_Hydrostatics(title.constData(), out, st, &ends, &in, doc->Model()), 0);
            std::rewind(out);
            for (int c; (c = std::getc(out)) != EOF;)
                text.push_back(char(c));
        }
        if (st) std::fclose(st);
        if (out) std::fclose(out);
        kx_RedimSDAI(&ends, 0);
        return text;
    }
    static std::string FileText(const QString &path) { return ReadFileBytes(path).toStdString(); }
    CVzfDoc *doc = nullptr;
};

TEST_F(AnalysisReportsTest, ToolsHydrostaticsShowsTheReportOfTheOffsets) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    // Without offsets there is nothing to integrate.
    EXPECT_FALSE(HydrostaticsAvailable(doc));
    ASSERT_NE(OpenOffsets(frame), nullptr);
    ASSERT_TRUE(HydrostaticsAvailable(doc));

    // The dialog starts from sea water in the model's units.
    float seeded = 0;
    RunWithDialog<CFlotanOptDlg>(frame, 32939, [&seeded](CFlotanOptDlg *dlg) {
        seeded = dlg->m_specificWeight;
        dlg->m_sinkEdit->setText(QStringLiteral("1"));
        dlg->m_zcgEdit->setText(QStringLiteral("1.5"));
        dlg->accept();
    });
    EXPECT_FLOAT_EQ(seeded, float(kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025)));
    CFixedEditView *view = ActiveText(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title(), QStringLiteral("Hydrostatics"));
    EXPECT_TRUE(frame->MdiArea()->activeSubWindow()->windowTitle().contains(QLatin1String("Hydrostatics")));
    s_HydrostaticsInput in{};
    in.specificWeight = seeded;
    in.sink = 1.0f;
    in.zcg = 1.5f;
    const std::string report = view->toPlainText().toStdString() + "\n";
    const std::string direct = DirectReport(in);
    EXPECT_NE(direct.find("Volume"), std::string::npos);
    EXPECT_EQ(FileText(view->FileName()), direct);
    QImage img = frame->grab().toImage();
    img.save(Path(QStringLiteral("h41p_hydrostatics.png")));

    // The numbers automation answers are the report's.
    const float values[5] = {seeded, 1.5f, 1.0f, 0.0f, 0.0f};
    int count = 0;
    std::vector<std::vector<double>> table;
    std::vector<double> results;
    ASSERT_EQ(OffsetsHydrostatics(doc, values, count, table, results), 0);
    EXPECT_EQ(count, int(OffsetsStateOf(doc).stationEnds.size()));
    ASSERT_EQ(results.size(), 30u);
    char volume[64];
    std::snprintf(volume, sizeof volume, "Volume %14.2f", results[KX_HYD_VOLUME]);
    EXPECT_NE(direct.find(volume), std::string::npos) << volume << "\n" << direct;
    char first[64];
    std::snprintf(first, sizeof first, "    1 %8.3f %9.2f", table[0][0], table[0][1]);
    EXPECT_NE(direct.find(first), std::string::npos) << first;

    // Running it again while the view shows the report brings the view up
    // without asking again.
    bool asked = false;
    RunWithDialog<CFlotanOptDlg>(frame, 32939, [&asked](CFlotanOptDlg *dlg) {
        asked = true;
        dlg->reject();
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(ActiveText(frame), view);
}

// View/Offsets asks for its options only when it opens a view: Cancel
// opens none; with the view open the command brings it to the front as it
// is. Each computed report and the history open a text view under their
// title; asking again while it is open brings that view forward without a
// question and without computing the report again.
TEST_F(AnalysisReportsTest, OpenViewsAreBroughtForwardWithoutPreparingAgain) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    QMdiArea *area = frame->MdiArea();
    QMdiSubWindow *wire = area->activeSubWindow();
    ASSERT_NE(wire, nullptr);
    // Runs a menu command; each modal dialog it shows is counted and
    // handed to act.
    auto run = [frame](int command, const std::function<void(QDialog *)> &act) {
        int shown = 0;
        QPointer<QDialog> seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || dlg == seen) return;
            seen = dlg;
            ++shown;
            act(dlg);
        });
        poll.start(0);
        frame->RunMenuCommand(command);
        return shown;
    };
    auto offsetsViews = [this] {
        int n = 0;
        for (CDocView *v : doc->Views())
            n += dynamic_cast<COffsetsView *>(v) != nullptr;
        return n;
    };
    const int windows = int(area->subWindowList().size());
    EXPECT_EQ(run(33002, [](QDialog *d) { d->reject(); }), 1);
    EXPECT_EQ(offsetsViews(), 0);
    EXPECT_EQ(area->subWindowList().size(), windows);
    auto acceptOffsets = [](QDialog *d) {
        auto *dlg = qobject_cast<COffsetsDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->m_deckBox->setChecked(true);
        dlg->OnOK();
    };
    EXPECT_EQ(run(33002, acceptOffsets), 1);
    ASSERT_EQ(offsetsViews(), 1);
    QMdiSubWindow *offsets = area->activeSubWindow();
    ASSERT_TRUE(offsets && qobject_cast<COffsetsView *>(offsets->widget()));
    const QString stations = OffsetsStateOf(doc).fileName;
    area->setActiveSubWindow(wire);
    EXPECT_EQ(run(33002, acceptOffsets), 0);
    EXPECT_EQ(area->activeSubWindow(), offsets);
    EXPECT_EQ(offsetsViews(), 1);
    EXPECT_EQ(OffsetsStateOf(doc).fileName, stations);

    struct Case {
        int command;
        const char *title;
        bool asks;
    } cases[] = {{32939, "Hydrostatics", true},
                 {32938, "Weight Schedule", true},
                 {32937, "Mass Properties", false},
                 {33003, "History", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const int before = int(area->subWindowList().size());
        EXPECT_EQ(run(c.command, [](QDialog *d) { d->accept(); }), c.asks ? 1 : 0);
        QMdiSubWindow *child = area->activeSubWindow();
        ASSERT_NE(child, nullptr);
        auto *text = qobject_cast<CFixedEditView *>(child->widget());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(area->subWindowList().size(), before + 1);
        EXPECT_EQ(text->Title(), QLatin1String(c.title));
        EXPECT_TRUE(child->windowTitle().startsWith(QLatin1String(c.title) + QLatin1String(": ")))
            << child->windowTitle().toStdString();
        const QString shown = text->toPlainText();
        const QByteArray file = ReadFileBytes(text->FileName());

        child->showMinimized();
        area->setActiveSubWindow(wire);
        EXPECT_EQ(run(c.command, [](QDialog *d) { d->accept(); }), 0);
        EXPECT_EQ(area->activeSubWindow(), child);
        EXPECT_FALSE(child->isMinimized());
        EXPECT_EQ(area->subWindowList().size(), before + 1);
        EXPECT_EQ(text->toPlainText(), shown);
        EXPECT_EQ(ReadFileBytes(text->FileName()), file);
    }
}

// The report reads the offsets view's station file, which goes with the
// view: once the view is closed Tools/Hydrostatics is greyed and asks for
// nothing, until offsets are made again.
TEST_F(AnalysisReportsTest, HydrostaticsWaitsForOffsetsAfterTheViewCloses) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    COffsetsView *offsets = OpenOffsets(frame);
    ASSERT_NE(offsets, nullptr);
    ASSERT_TRUE(HydrostaticsAvailable(doc));
    QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->widget(), offsets);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(HydrostaticsAvailable(doc));
    // A station file named without a view (as the automation's offsets are)
    // does not bring back the stations of the view that closed.
    {
        OffsetsState &st = OffsetsStateOf(doc);
        ASSERT_FALSE(st.stationEnds.empty());
        const QString keptName = st.fileName;
        const bool keptChosen = st.chosen;
        st.fileName = Path(QStringLiteral("stations.3DA"));
        ASSERT_TRUE(WriteAll(st.fileName, "0 0 0\n"));
        st.chosen = true;
        EXPECT_FALSE(HydrostaticsAvailable(doc));
        st.fileName = keptName;
        st.chosen = keptChosen;
    }
    bool asked = false;
    messages.clear();
    RunWithDialog<CFlotanOptDlg>(frame, 32939, [&asked](CFlotanOptDlg *dlg) {
        asked = true;
        dlg->reject();
    });
    EXPECT_FALSE(asked);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(OpenOffsets(frame), nullptr);
    EXPECT_TRUE(HydrostaticsAvailable(doc));
}

// The hydrostatics engine reads the same hull from the OFE file the model
// writes and, at the same sink, floats the same volume to its integration
// tolerance.
TEST_F(AnalysisReportsTest, HydrostaticsEngineAgreesWithTheReport) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(OpenOffsets(frame), nullptr);
    const QString ofe = Path(QStringLiteral("hull.OFE"));
    ASSERT_EQ(SaveOffsetsFile(doc, ofe, 0, 1, false, nullptr), 0);
    flotan::Hull hull;
    flotan::FlotanHost host;
    ASSERT_TRUE(flotan::ReadOffsetFile(hull, host, QFile::encodeName(ofe).toStdString()));
    for (float sink : {0.8f, 1.0f}) {
        const float values[5] = {1025.0f, 0.0f, sink, 0.0f, 0.0f};
        int count = 0;
        std::vector<std::vector<double>> table;
        std::vector<double> results;
        ASSERT_EQ(OffsetsHydrostatics(doc, values, count, table, results), 0);
        ASSERT_GT(results[KX_HYD_VOLUME], 10.0);
        float s = sink, t = 0, h = 0;
        flotan::Module1::TransformOffsets(hull, s, t, h);
        flotan::Module1::ComputeHydrostatics(hull);
        EXPECT_NEAR(hull.Volume, results[KX_HYD_VOLUME], 1e-4 * results[KX_HYD_VOLUME]) << sink;
    }
}

TEST_F(AnalysisReportsTest, ToolsWeightScheduleTakesTheDialogsScopeAndLeavesTheCentreOfGravity) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    // Cancel writes nothing.
    RunWithDialog<CWtScheduleDlg>(frame, 32938, [](CWtScheduleDlg *dlg) { dlg->reject(); });
    EXPECT_EQ(ActiveText(frame), nullptr);

    QString radio;
    RunWithDialog<CWtScheduleDlg>(frame, 32938, [&radio](CWtScheduleDlg *dlg) {
        radio = dlg->m_radio[0]->text();
        dlg->m_radio[4]->setChecked(true);
        dlg->m_momentsBox->setChecked(true);
        dlg->accept();
    });
    EXPECT_EQ(radio, QStringLiteral("Selected objects (0)"));
    CFixedEditView *view = ActiveText(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title(), QStringLiteral("Weight Schedule"));
    const AnalysisState &st = AnalysisStateOf(doc);
    EXPECT_EQ(st.weightOptions.scope, 4);
    EXPECT_TRUE(st.weightOptions.moments);

    // The same report from the kernel for the whole model, and its totals
    // are the centre-of-gravity data.
    FILE *out = std::tmpfile();
    FILE *scratch = std::tmpfile();
    float total = 0, m[3] = {};
    const QByteArray title = doc->GetTitle().toLocal8Bit();
    ASSERT_EQ(kx_WeightSchedule(doc->Model(), title.constData(), 0, nullptr, out, scratch, 1, &total, m), 0);
    std::rewind(out);
    std::string direct;
    for (int c; (c = std::getc(out)) != EOF;)
        direct.push_back(char(c));
    std::fclose(out);
    std::fclose(scratch);
    EXPECT_EQ(FileText(view->FileName()), direct);
    EXPECT_FLOAT_EQ(st.cg[0], total);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(st.cg[i + 1], m[i]);
}

TEST_F(AnalysisReportsTest, ToolsMassPropertiesShowsTheKernelsTables) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    frame->RunMenuCommand(32937);
    CFixedEditView *view = ActiveText(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title(), QStringLiteral("Mass Properties"));
    FILE *out = std::tmpfile();
    FILE *scratch = std::tmpfile();
    const QByteArray title = doc->GetTitle().toLocal8Bit();
    EXPECT_EQ(kx_TabulateMassProps(doc->Model(), title.constData(), out, scratch, 1), 2);
    std::rewind(out);
    std::string direct;
    for (int c; (c = std::getc(out)) != EOF;)
        direct.push_back(char(c));
    std::fclose(out);
    std::fclose(scratch);
    EXPECT_EQ(FileText(view->FileName()), direct);
    // Closing the view removes its temporary report.
    const QString file = view->FileName();
    frame->MdiArea()->activeSubWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !QFileInfo::exists(file);
        },
        120000));
}

// The three computed reports follow the model while their views are open:
// a change writes each anew, as the kernel writes it for the changed model,
// and an undo image about to be loaded leaves them; the hydrostatics report
// goes when the offsets view goes, and Tools/Hydrostatics goes with it.
TEST_F(AnalysisReportsTest, ComputedReportsFollowTheModelAndHydrostaticsGoWithTheOffsets) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    // Plating of 10 kg a square metre: the schedule weighs the hull.
    ASSERT_EQ(kx_SetObjectUnitWt(kx_GetObjectFromName(doc->Model(), "hull"), 10.0), 0);
    ASSERT_NE(OpenOffsets(frame), nullptr);
    QMdiSubWindow *offsetsFrame = frame->MdiArea()->activeSubWindow();
    RunWithDialog<CFlotanOptDlg>(frame, 32939, [](CFlotanOptDlg *dlg) {
        dlg->m_sinkEdit->setText(QStringLiteral("1"));
        dlg->accept();
    });
    QPointer<CFixedEditView> hydro = ActiveText(frame);
    RunWithDialog<CWtScheduleDlg>(frame, 32938, [](CWtScheduleDlg *dlg) {
        dlg->m_radio[4]->setChecked(true);
        dlg->m_momentsBox->setChecked(true);
        dlg->accept();
    });
    QPointer<CFixedEditView> weight = ActiveText(frame);
    frame->RunMenuCommand(32937);
    QPointer<CFixedEditView> mass = ActiveText(frame);
    ASSERT_TRUE(hydro && weight && mass);
    ASSERT_NE(hydro, weight);
    ASSERT_NE(weight, mass);
    EXPECT_TRUE(OffsetsStateOf(doc).hydrostaticsDepends);

    const QString before[3] = {hydro->toPlainText(), weight->toPlainText(), mass->toPlainText()};
    doc->RefreshAllViews(nullptr, HINT_ABOUT_TO_RELOAD, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(hydro && weight && mass);
    EXPECT_EQ(hydro->toPlainText(), before[0]);
    EXPECT_EQ(weight->toPlainText(), before[1]);
    EXPECT_EQ(mass->toPlainText(), before[2]);

    // The bilge widened below the waterline: every report changes.
    ASSERT_EQ(ProgramInterpreter().ExecuteCommand(QStringLiteral("SetFloat s2p1 2 2.0"), true), 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(hydro && weight && mass) << "a computed report closed on a change of the model";
    EXPECT_FALSE(hydro->Stale() || weight->Stale() || mass->Stale());
    EXPECT_NE(hydro->toPlainText(), before[0]);
    EXPECT_NE(weight->toPlainText(), before[1]);
    EXPECT_NE(mass->toPlainText(), before[2]);
    EXPECT_EQ(FileText(hydro->FileName()), DirectReport(HydrostaticsInputOf(doc)));
    EXPECT_EQ(hydro->toPlainText().toStdString(), FileText(hydro->FileName()));
    const QByteArray title = doc->GetTitle().toLocal8Bit();
    auto kernelText = [](const std::function<void(FILE *, FILE *)> &write) {
        FILE *out = std::tmpfile();
        FILE *scratch = std::tmpfile();
        write(out, scratch);
        std::rewind(out);
        std::string text;
        for (int c; (c = std::getc(out)) != EOF;)
            text.push_back(char(c));
        std::fclose(out);
        std::fclose(scratch);
        return text;
    };
    float total = 0, m[3] = {};
    EXPECT_EQ(FileText(weight->FileName()), kernelText([&](FILE *out, FILE *scratch) {
                  EXPECT_EQ(kx_WeightSchedule(doc->Model(), title.constData(), 0, nullptr, out, scratch, 1,
                                              &total, m),
                            0);
              }));
    EXPECT_FLOAT_EQ(AnalysisStateOf(doc).cg[0], total);
    EXPECT_EQ(FileText(mass->FileName()), kernelText([&](FILE *out, FILE *scratch) {
                  kx_TabulateMassProps(doc->Model(), title.constData(), out, scratch, 1);
              }));

    // The offsets view closes: the hydrostatics report goes with it, the
    // other two stay, and Tools/Hydrostatics is no longer offered.
    const QString hydroFile = hydro->FileName();
    offsetsFrame->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hydro.isNull(); }, 120000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !QFileInfo::exists(hydroFile);
        },
        120000));
    EXPECT_FALSE(OffsetsStateOf(doc).hydrostaticsDepends);
    EXPECT_FALSE(HydrostaticsAvailable(doc));
    EXPECT_TRUE(weight && mass);
}

// The update that says an offsets view closed ends the hydrostatics report
// even while another offsets view still gives the model its stations: the
// report's numbers came from the stations of the view that went. Other
// updates that leave the stations alone keep it.
TEST_F(AnalysisReportsTest, HydrostaticsReportGoesWhenAnOffsetsViewClosesEvenWithOffsetsLeft) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(OpenOffsets(frame), nullptr);
    RunWithDialog<CFlotanOptDlg>(frame, 32939, [](CFlotanOptDlg *dlg) {
        dlg->m_sinkEdit->setText(QStringLiteral("1"));
        dlg->accept();
    });
    QPointer<CFixedEditView> hydro = ActiveText(frame);
    ASSERT_TRUE(hydro);
    ASSERT_TRUE(HydrostaticsAvailable(doc));
    doc->RefreshAllViews(nullptr, 1, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(hydro);
    EXPECT_FALSE(hydro->Stale());
    doc->RefreshAllViews(nullptr, HINT_OFFSETS_CLOSED, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hydro.isNull(); }, 120000));
    EXPECT_TRUE(HydrostaticsAvailable(doc));
}

// Which updates write a computed report anew, and which close a plain text
// view (a history): hint by hint from 0 to 22.
TEST(ReportViewHints, ComputedReportsRewriteAndPlainViewsGoStale) {
    // Each view deletes its file when it goes: every view gets its own.
    const QString file = QDir::temp().filePath(QStringLiteral("report_view_hints.txt"));
    auto writeFile = [&file] {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("text\n") == 5;
    };
    QStringList boxes;
    platform::SetMessageBoxHook([&boxes](const platform::MessageRecord &r) {
        boxes << r.text;
        return platform::IDOK;
    });
    const std::set<int> rewrite = {0, 3, 4, 5, 11, 12, 14, 15, 17, 18, 19, 20};
    const std::set<int> harmless = {1, 2, 6, 7, 8, 9, 14, 17, 18, 19, 20};
    for (int hint = 0; hint <= 22; ++hint) {
        int written = 0;
        ASSERT_TRUE(writeFile());
        CFixedEditView computed(file, QStringLiteral("Mass Properties"), [&written](CVzfDoc *, const QString &) {
            ++written;
            return true;
        });
        computed.OnUpdate(nullptr, hint, nullptr);
        EXPECT_EQ(written, rewrite.count(hint) ? 1 : 0) << hint;
        EXPECT_FALSE(computed.Stale()) << hint;
        ASSERT_TRUE(writeFile());
        CFixedEditView plain(file, QStringLiteral("History"));
        plain.OnUpdate(nullptr, hint, nullptr);
        EXPECT_EQ(plain.Stale(), harmless.count(hint) == 0) << hint;
        // A stale view ignores every later update.
        if (plain.Stale()) {
            plain.OnUpdate(nullptr, 1, nullptr);
            EXPECT_TRUE(plain.Stale());
        }
    }
    platform::SetMessageBoxHook({});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    QFile::remove(file);
}

TEST_F(AnalysisReportsTest, WeightScheduleDialogChecksTheLayerList) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *text;
        bool closes;
        const char *message;
    } cases[] = {{"3-5, 9", true, nullptr},
                 {"5-3", false, "Bad layer specification, starting with '5-3'.\n"},
                 {"abc", false, "Bad layer specification, starting with 'a'.\n"}};
    for (const Case &c : cases) {
        messages.clear();
        CWtScheduleDlg dlg(doc, frame);
        dlg.m_objects = 3;
        QTimer::singleShot(0, [&dlg, &c] {
            dlg.m_layersEdit->setText(QLatin1String(c.text));
            dlg.OnOK();
            if (dlg.isVisible()) dlg.reject();
        });
        const int rc = dlg.exec();
        EXPECT_EQ(rc == QDialog::Accepted, c.closes) << c.text;
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.text;
            EXPECT_TRUE(
                messages[0].text.startsWith(QLatin1String("Bad layer specification, starting with '")))
                << messages[0].text.toStdString();
            if (std::string(c.text) == "abc") {
                EXPECT_EQ(messages[0].text, QLatin1String(c.message));
            }
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    // Store Selection Set then Cancel leaves the stored list alone.
    kx_OBJ any = kx_GetModelLastObjOfClass(doc->Model(), KX_CLASS_SURFACE);
    ASSERT_NE(any, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(any);
    CWtScheduleDlg dlg(doc, frame);
    dlg.m_objects = 0;
    QTimer::singleShot(0, [&dlg] {
        dlg.OnStoreSelectionSet();
        dlg.reject();
    });
    dlg.exec();
    EXPECT_TRUE(WeightScheduleObjects(doc).empty());
}

// The stored objects of the weight schedule follow the model: a deleted
// object leaves the list, and Edit/Undo brings it back.
TEST_F(AnalysisReportsTest, WeightScheduleObjectsFollowDeleteAndUndo) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    kx_OBJ point = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint wtpt 1 1 / 1 2 3 ;", nullptr);
    ASSERT_NE(point, nullptr);
    doc->SaveUndoImage();
    const QByteArray name = kx_GetObjectName(point);
    doc->ClearSelection();
    doc->AppendToSelection(point);
    RunWithDialog<CWtScheduleDlg>(frame, 32938, [](CWtScheduleDlg *dlg) {
        dlg->OnStoreSelectionSet();
        dlg->m_radio[0]->setChecked(true);
        dlg->accept();
    });
    ASSERT_NE(ActiveText(frame), nullptr);
    auto shownCount = [&] {
        CWtScheduleDlg dlg(doc, frame);
        QString radio;
        QTimer::singleShot(0, [&] {
            radio = dlg.m_radio[0]->text();
            dlg.reject();
        });
        dlg.exec();
        return radio;
    };
    EXPECT_EQ(shownCount(), QStringLiteral("Selected objects (1)"));

    doc->ClearSelection();
    doc->AppendToSelection(point);
    doc->Editor().OnEditDelete();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), name.constData()), nullptr);
    EXPECT_EQ(shownCount(), QStringLiteral("Selected objects (0)"));
    WeightScheduleScope scope;
    GetWeightScheduleScope(doc, scope);
    EXPECT_EQ(scope.objects.count, 0);

    doc->OnEditUndo();
    kx_OBJ back = kx_GetObjectFromName(doc->Model(), name.constData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(shownCount(), QStringLiteral("Selected objects (1)"));
    GetWeightScheduleScope(doc, scope);
    ASSERT_EQ(scope.objects.count, 1);
    EXPECT_EQ(scope.objects.data[0], back);

    // A renamed object stays in the list (as Edit/Attributes renames: the
    // same object under a new name), and so through a later undo step.
    ASSERT_EQ(kx_SetObjectName(back, "renamed"), 0);
    doc->SaveUndoImage();
    EXPECT_EQ(shownCount(), QStringLiteral("Selected objects (1)"));
    kx_OBJ other = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint later 1 1 / 0 0 0 ;", nullptr);
    ASSERT_NE(other, nullptr);
    doc->SaveUndoImage();
    doc->OnEditUndo();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "later"), nullptr);
    EXPECT_EQ(shownCount(), QStringLiteral("Selected objects (1)"));
    GetWeightScheduleScope(doc, scope);
    ASSERT_EQ(scope.objects.count, 1);
    EXPECT_EQ(scope.objects.data[0], kx_GetObjectFromName(doc->Model(), "renamed"));
}

TEST_F(AnalysisReportsTest, HydrostaticInputsRefuseAHeelBeyondAHalfTurn) {
    CMainFrame *frame = OpenHull();
    struct Case {
        const char *heel, *trim;
        bool accepted;
    } cases[] = {{"200", "0", false}, {"-180", "200", true}, {"x", "0", false}};
    for (const Case &c : cases) {
        messages.clear();
        CFlotanOptDlg dlg(frame);
        dlg.DoDataExchange(false);
        dlg.m_heelEdit->setText(QLatin1String(c.heel));
        dlg.m_trimEdit->setText(QLatin1String(c.trim));
        EXPECT_EQ(dlg.DoDataExchange(true), c.accepted) << c.heel;
        EXPECT_EQ(messages.empty(), c.accepted) << c.heel;
        if (c.accepted) {
            EXPECT_FLOAT_EQ(dlg.m_heel, -180.0f);
            EXPECT_FLOAT_EQ(dlg.m_trim, 200.0f);
        }
    }
}

// ---------------------------------------------------------------- verbs

class ReportVerbsTest : public AnalysisReportsTest {
protected:
    CommandContext Context(const QString &line) {
        CommandContext ctx;
        ctx.interp = &interp;
        ctx.line = line;
        for (const QString &w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ctx.words.push_back(w.toStdString());
        ctx.n = int(ctx.words.size());
        ctx.quiet = true;
        ctx.doc = doc;
        ctx.model = doc ? doc->Model() : nullptr;
        ctx.selectionAtEntry = doc ? doc->GetCurrentSelectionSetSize() : 0;
        ctx.message = line;
        return ctx;
    }
    static VerbHandler Handler(int verb) {
        for (const VerbHandlerRow &r : ReportVerbs())
            if (r.verb == verb) return r.handler;
        return nullptr;
    }
    CommandContext Run(int verb, const QString &line) {
        CommandContext ctx = Context(line);
        VerbHandler h = Handler(verb);
        EXPECT_NE(h, nullptr) << verb;
        if (h) h(ctx);
        return ctx;
    }
    // A WireFrame of a box barge's stations (x = 0, 5, 10; beam 4, depth 3),
    // its station file written to source.
    kx_OBJ BargeWireFrame(const QString &source) {
        std::string stations;
        for (double x : {0.0, 5.0, 10.0}) {
            const double loop[7][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {-2, 3}, {-2, 0}, {0, 0}};
            for (int i = 0; i < 7; ++i) {
                char line[80];
                std::snprintf(line, sizeof line, "%d %g %g %g\n", i == 0 ? 0 : 1, x, loop[i][0], loop[i][1]);
                stations += line;
            }
        }
        if (!WriteAll(source, QByteArray::fromStdString(stations))) return nullptr;
        return WireFrame("wfbarge", source);
    }
    // A WireFrame object reading its points from a file, evaluated.
    kx_OBJ WireFrame(const char *name, const QString &file) {
        const std::string syntax =
            std::string("WireFrame ") + name + " 9 1 / \"" + QFile::encodeName(file).toStdString() + "\" * ;";
        kx_OBJ wf = kx_CreateObjectFromSyntax(doc->Model(), syntax.c_str(), nullptr);
        if (!wf || kx_ForceValidTable(wf) != 1) return nullptr;
        return wf;
    }
    // The number after a label in a report's text (NaN when absent).
    static double Number(const std::string &text, const std::string &label) {
        const size_t at = text.find(label);
        if (at == std::string::npos) return std::nan("");
        return std::strtod(text.c_str() + at + label.size(), nullptr);
    }
    CommandInterpreter interp;
};

TEST_F(ReportVerbsTest, WeightScheduleWritesTheReportOfItsKind) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    const QByteArray modelPath = doc->GetPathName().toLocal8Bit();
    auto direct = [&](int kind, void *list) {
        FILE *out = std::tmpfile();
        FILE *scratch = std::tmpfile();
        float total = 0, m[3] = {};
        EXPECT_EQ(
            kx_WeightSchedule(doc->Model(), modelPath.constData(), kind, list, out, scratch, 1, &total, m),
            0);
        std::rewind(out);
        std::string s;
        for (int c; (c = std::getc(out)) != EOF;)
            s.push_back(char(c));
        std::fclose(out);
        std::fclose(scratch);
        return s;
    };
    // Kind 9 and no kind are the entire model.
    for (const char *line : {"WeightSchedule all 9", "WeightSchedule all"}) {
        CommandContext ctx = Run(207, QLatin1String(line));
        EXPECT_EQ(ctx.result, 0);
        const QString file = Path(QStringLiteral("all.TXT"));
        EXPECT_TRUE(ctx.message.Text().endsWith(QStringLiteral("File saved: ") + file))
            << ctx.message.Text().toStdString();
        EXPECT_EQ(FileText(file), direct(0, nullptr)) << line;
    }
    // Kind 3 with 2, 300, 5: layers 2 and 5.
    // The commas of the usage ("layer,...") separate layers; a layer out of
    // range is left out, and a word that is no number refuses the line.
    CommandContext ctx = Run(207, QStringLiteral("WeightSchedule layers 3 2 300 5"));
    SDAI layers{0, nullptr};
    kx_AppendToSDAI(&layers, 2);
    kx_AppendToSDAI(&layers, 5);
    EXPECT_EQ(FileText(Path(QStringLiteral("layers.TXT"))), direct(2, &layers));
    for (const char *line : {"WeightSchedule layers 3 2, 5", "WeightSchedule layers 3 2,300, 5,"}) {
        ctx = Run(207, QLatin1String(line));
        EXPECT_EQ(FileText(Path(QStringLiteral("layers.TXT"))), direct(2, &layers)) << line;
    }
    EXPECT_THROW(Run(207, QStringLiteral("WeightSchedule layers 3 2, x 5")), MalformedNumber);
    kx_RedimSDAI(&layers, 0);
    // A report that cannot be opened says so.
    ctx = Run(207, QStringLiteral("WeightSchedule no/such/folder/x.txt"));
    EXPECT_TRUE(ctx.message.Text().contains(QLatin1String("\n\nCould not open file: ")))
        << ctx.message.Text().toStdString();
}

TEST_F(ReportVerbsTest, WrongSelectionsAreRefusedInWords) {
    // No model: result 2 for every verb.
    for (int verb : {28, 81, 120, 207, 208, 209}) {
        CommandContext ctx = Run(verb, QStringLiteral("x"));
        EXPECT_EQ(ctx.result, 2) << verb;
    }
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ first = kx_GetModelLastObjOfClass(doc->Model(), KX_CLASS_SURFACE);
    ASSERT_NE(first, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(first);
    struct Case {
        int verb;
        const char *line;
        const char *message;
    } cases[] = {
        {120, "PrintBevels b", "Need a surface and 1 or\n more XContours selected."},
        {208, "WFFlotanBalance b", "WFFlotanBalance b\nRequires 1 WireFrame and 1 point selected."},
        {209, "~UTPFlotan p", "~UTPFlotan p\nRequires 1 Frame to be selected."},
        // Not a WireFrame: WFFlotan ends silently with the line as it was.
        {81, "WFFlotan r", "WFFlotan r"},
        // One object: the line is reported.
        {28, "Tools.Clearance c", "Tools.Clearance c"},
    };
    for (const Case &c : cases) {
        CommandContext ctx = Run(c.verb, QLatin1String(c.line));
        EXPECT_EQ(ctx.message.Text(), QLatin1String(c.message)) << c.line;
        EXPECT_EQ(ctx.result, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("r.TXT"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("b.TXT"))));
}

// WFFlotan on a WireFrame made from a box barge's station file (which
// serves unchanged): its report is the kernel's on that file, with the
// words' inputs and a "*" keeping the sea-water weight.
TEST_F(ReportVerbsTest, WFFlotanWritesTheHydrostaticsOfTheWireFrame) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    const QString source = Path(QStringLiteral("barge.3da"));
    kx_OBJ wf = BargeWireFrame(source);
    ASSERT_NE(wf, nullptr);
    const QByteArray src = QFile::encodeName(source);
    doc->ClearSelection();
    doc->AppendToSelection(wf);

    const QStringList before = QDir(Path(QString())).entryList(QDir::Files);
    CommandContext ctx = Run(81, QStringLiteral("WFFlotan barge * 0.5 1.5"));
    const QString report = Path(QStringLiteral("barge.TXT"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("File saved: ") + report);
    // The source serves unchanged: no station file is written, only the
    // offsets and the report (and the command-message file).
    QStringList after = QDir(Path(QString())).entryList(QDir::Files);
    after.removeAll(QStringLiteral("barge.TXT"));
    after.removeAll(QStringLiteral("%cmdmsg.txt"));
    EXPECT_TRUE(after.removeAll(QStringLiteral("flotan_wf.OFE")) == 1) << after.join(' ').toStdString();
    EXPECT_EQ(after, before);

    SDAI ends{0, nullptr};
    ASSERT_EQ(kx_Qualify3DAforOffsets(src.constData(), &ends), 1);
    s_HydrostaticsInput in{};
    in.specificWeight = float(kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025));
    in.zcg = 0.5f;
    in.sink = 1.5f;
    FILE *st = std::fopen(src.constData(), "r");
    FILE *out = std::tmpfile();
    char title[512] = {};
    kx_GetModelTitle(doc->Model(), title);
    ASSERT_EQ(kx_Hydrostatics(title, out, st, &ends, &in, doc->Model()), 0);
    std::rewind(out);
    std::string direct;
    for (int c; (c = std::getc(out)) != EOF;)
        direct.push_back(char(c));
    std::fclose(out);
    std::fclose(st);
    kx_RedimSDAI(&ends, 0);
    EXPECT_NE(direct.find("Volume"), std::string::npos);
    EXPECT_EQ(FileText(report), direct);
}

// A WireFrame whose own file no longer serves is written as stations to
// flotan_wf.3da in the command folder, which the message names with its
// station ends; without a report name the offsets are still written.
TEST_F(ReportVerbsTest, WFFlotanWritesTheStationsAndOffsetsOfAWireFrame) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    const QString source = Path(QStringLiteral("gone.3da"));
    kx_OBJ wf = BargeWireFrame(source);
    ASSERT_NE(wf, nullptr);
    ASSERT_TRUE(QFile::remove(source));
    doc->ClearSelection();
    doc->AppendToSelection(wf);

    CommandContext ctx = Run(81, QStringLiteral("WFFlotan"));
    const QString stations = Path(QStringLiteral("flotan_wf.3da"));
    ASSERT_TRUE(QFileInfo(stations).isFile());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("flotan_wf.OFE"))).size() > 0);
    SDAI ends{0, nullptr};
    ASSERT_EQ(kx_Qualify3DAforOffsets(QFile::encodeName(stations).constData(), &ends), 1);
    QString expected = QStringLiteral("File saved: flotan_wf.3da\n");
    for (int i = 0; i < ends.count; ++i)
        expected += QStringLiteral(" %1").arg(ends.data[i]);
    EXPECT_EQ(ends.count, 3);
    kx_RedimSDAI(&ends, 0);
    EXPECT_EQ(ctx.message.Text(), expected);

    // With a report name the report replaces that message.
    ctx = Run(81, QStringLiteral("WFFlotan gone"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("File saved: ") + Path(QStringLiteral("gone.TXT")));
    EXPECT_NE(FileText(Path(QStringLiteral("gone.TXT"))).find("Volume"), std::string::npos);

    // A command folder that is not there: the message names the file that
    // could not be made, and nothing is calculated.
    const QString missing = Path(QStringLiteral("no/such/folder"));
    interp.SetCommandPath(missing);
    ctx = Run(81, QStringLiteral("WFFlotan lost"));
    EXPECT_TRUE(ctx.message.Text().startsWith(QStringLiteral("WFFlotan lost\nCould not open file: ") +
                                              missing + QStringLiteral("/flotan_wf.3da")))
        << ctx.message.Text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("/lost.TXT")));
}

// A word that does not read is named by its place after the verb: the
// report name is parameter 1, the first number parameter 2.
TEST_F(ReportVerbsTest, BadWordsAreNamedByTheirPlace) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ wf = BargeWireFrame(Path(QStringLiteral("words.3da")));
    ASSERT_NE(wf, nullptr);
    kx_OBJ g = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint gw 9 1 W:1000 / 5 0 1 ;", nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint ow 9 1 / 0 0 1 ;", nullptr), nullptr);
    kx_OBJ fr = kx_CreateObjectFromSyntax(doc->Model(), "RPYFrame frw 1 1 / 0 ow * 0 0 0 ;", nullptr);
    kx_OBJ hull = kx_GetObjectFromName(doc->Model(), "hull");
    kx_OBJ stations = kx_GetObjectFromName(doc->Model(), "stations");
    ASSERT_TRUE(g && fr && hull && stations);
    struct Case {
        std::vector<kx_OBJ> selection;
        int verb;
        const char *line;
        int parameter;
    };
    const Case cases[] = {
        {{wf}, 81, "WFFlotan w x", 2},
        {{wf}, 81, "WFFlotan w * 0.5 1 2 h", 6},
        {{wf, g}, 208, "WFFlotanBalance b x", 2},
        {{wf, g}, 208, "WFFlotanBalance b 1.025 1.5", 3},
        {{wf, g}, 208, "WFFlotanBalance b 1.025 1 0 0 0 0 0 z", 9},
        {{fr}, 209, "~UTPFlotan u x", 2},
        {{fr}, 209, "~UTPFlotan u 1 x", 3},
        {{hull, stations}, 120, "PrintBevels p x", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        doc->ClearSelection();
        for (kx_OBJ o : c.selection)
            doc->AppendToSelection(o);
        const CommandContext ctx = Run(c.verb, QString::fromLatin1(c.line));
        EXPECT_EQ(ctx.message.Text().toStdString(),
                  "Parameter " + std::to_string(c.parameter) + " is invalid.");
    }
}

// In a command file, a report verb that refuses its selection is a failed
// line of the run's report, with the verb's own words.
TEST_F(ReportVerbsTest, RefusedSelectionsAreFailedLinesOfACommandFile) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    ASSERT_NE(BargeWireFrame(Path(QStringLiteral("refusals.3da"))), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint light 9 1 / 5 0 1 ;", nullptr), nullptr);
    const QString file = Path(QStringLiteral("refusals.txt"));
    ASSERT_TRUE(WriteAll(file, "Select hull stations\nWFFlotanBalance b\nTools.Clearance c\n"
                               "PrintBevels p\nSelect hull\nUTPFlotan u\nSelect wfbarge light\n"
                               "WFFlotanBalance w\n"));
    RunCommandFile(interp, {QStringLiteral("/m"), file}, Path(QString()));
    const QString report = QString::fromUtf8(ReadAll(Path(QStringLiteral("%cmd_rpt.txt"))));
    const char *const refusals[][2] = {{"WFFlotanBalance b", "Requires 1 WireFrame and 1 point selected."},
                                       {"Tools.Clearance c", "qualify by class for clearance"},
                                       {"UTPFlotan u", "Requires 1 Frame to be selected."},
                                       {"WFFlotanBalance w", "Selected point must have positive weight."}};
    for (const auto &r : refusals) {
        EXPECT_TRUE(report.contains(QString::fromLatin1(r[0]) + QStringLiteral("\n   Failed: "))) << r[0];
        EXPECT_TRUE(report.contains(QString::fromLatin1(r[1]) + QLatin1Char('\n'))) << r[1];
    }
    if (HasFailure()) ADD_FAILURE() << report.toStdString();
    // PrintBevels with a surface and an X-contours object is no refusal.
    EXPECT_FALSE(report.contains(QStringLiteral("PrintBevels p\n   Failed"))) << report.toStdString();
}

// WFFlotanBalance floats the box barge at the weight of the selected point:
// sink only, the draft is W / (specific weight x waterplane); with trim free
// and the weight over mid length the barge stays level.
TEST_F(ReportVerbsTest, WFFlotanBalanceFloatsTheBargeAtThePointsWeight) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ wf = BargeWireFrame(Path(QStringLiteral("barge.3da")));
    ASSERT_NE(wf, nullptr);
    const double sw = kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025);
    const double draft = 1.2, W = sw * 10 * 4 * draft;
    const std::string syntax = "AbsPoint g 9 1 W:" + std::to_string(W) + " / 5 0 1 ;";
    kx_OBJ g = kx_CreateObjectFromSyntax(doc->Model(), syntax.c_str(), nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NEAR(kx_GetObjectUnitWt(g), W, 1e-6);
    doc->ClearSelection();
    doc->AppendToSelection(wf);
    doc->AppendToSelection(g);
    for (const char *line : {"WFFlotanBalance bal", "WFFlotanBalance bal * 3"}) {
        SCOPED_TRACE(line);
        CommandContext ctx = Run(208, QLatin1String(line));
        const QString report = Path(QStringLiteral("bal.TXT"));
        EXPECT_EQ(ctx.message.Text().toStdString(), (QStringLiteral("File saved: ") + report).toStdString());
        const std::string text = FileText(report);
        EXPECT_NEAR(Number(text, "Sink"), draft, 2e-3) << text;
        EXPECT_NEAR(Number(text, "Trim, deg."), 0.0, 1e-2);
        EXPECT_NEAR(Number(text, "Volume"), 10 * 4 * draft, 0.05);
        EXPECT_NEAR(Number(text, "Displ't."), W, 1e-3 * W);
        EXPECT_NEAR(Number(text, "Z c.g."), 1.0, 1e-3);
        QFile::remove(report);
    }
    // Without a report name nothing is balanced or written.
    CommandContext ctx = Run(208, QStringLiteral("WFFlotanBalance"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("WFFlotanBalance"));
    // A weightless point is refused in words.
    kx_OBJ light = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint l 9 1 / 5 0 1 ;", nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(wf);
    doc->AppendToSelection(light);
    ctx = Run(208, QStringLiteral("WFFlotanBalance bal"));
    EXPECT_EQ(ctx.message.Text(),
              QStringLiteral("WFFlotanBalance bal\nSelected point must have positive weight."));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("bal.TXT"))));
}

// The weight ahead of the middle, in fresh water, sink and trim free: the
// barge trims by the bow until its centre of buoyancy is under the weight.
// Trim only lowers the waterplane by x sin(trim), so the draft at x is
// sink + x s (s = sin trim), and with V the weight over fresh water's:
// B (L sink + s L^2 / 2) = V and B (sink L^2 / 2 + s L^3 / 3) = V xg.
TEST_F(ReportVerbsTest, WFFlotanBalanceTrimsTheBargeUnderAnOffCentreWeight) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ wf = BargeWireFrame(Path(QStringLiteral("barge.3da")));
    ASSERT_NE(wf, nullptr);
    const double L = 10, B = 4, V = 46, xg = 6.5, zg = 2.25;
    // The two equations solved by Cramer's rule.
    const double a11 = B * L, a12 = B * L * L / 2, a21 = B * L * L / 2, a22 = B * L * L * L / 3;
    const double det = a11 * a22 - a12 * a21;
    const double sink = (V * a22 - a12 * V * xg) / det, s = (a11 * V * xg - a21 * V) / det;
    ASSERT_GT(s, 0.1) << "a trim of several degrees";
    ASSERT_LT(sink + L * s, 3.0) << "the deck stays dry";
    // In metres and kilograms lengths show 3 decimals, in millimetres 2.
    for (const auto &[units, decimals] : {std::pair{2, 3}, std::pair{7, 2}}) {
        SCOPED_TRACE(units);
        kx_SetModelUnits(doc->Model(), units);
        const double fresh = kx_SpecificWeight(units, 1.0), W = fresh * V;
        char syntax[160];
        std::snprintf(syntax, sizeof syntax, "AbsPoint g%d 9 1 W:%.9g / 6.5 0 2.25 ;", units, W);
        kx_OBJ g = kx_CreateObjectFromSyntax(doc->Model(), syntax, nullptr);
        ASSERT_NE(g, nullptr);
        doc->ClearSelection();
        doc->AppendToSelection(wf);
        doc->AppendToSelection(g);
        CommandContext ctx = Run(208, QStringLiteral("WFFlotanBalance trim 1.0 3"));
        const QString report = Path(QStringLiteral("trim.TXT"));
        ASSERT_EQ(ctx.message.Text().toStdString(), (QStringLiteral("File saved: ") + report).toStdString());
        const std::string text = FileText(report);
        const double shown = 0.51 * std::pow(10.0, -decimals);
        EXPECT_NEAR(Number(text, "Sink"), sink, shown + 1e-3) << text;
        EXPECT_NEAR(Number(text, "Trim, deg."), std::asin(s) * 180 / M_PI, 1.1e-2);
        EXPECT_NEAR(Number(text, "Heel, deg."), 0.0, 1e-9);
        EXPECT_NEAR(Number(text, "Volume"), V, 0.05);
        EXPECT_NEAR(Number(text, "Spec. Wt."), fresh, 1e-3 * fresh);
        EXPECT_NEAR(Number(text, "Ctr.Buoy. X"), xg, shown + 1e-3);
        EXPECT_NEAR(Number(text, "Z c.g."), zg, shown);
        QFile::remove(report);
    }
}

// WFFlotan takes a specific weight and WFFlotanBalance a specific gravity:
// in metres and kilograms (sea water 1025) a value plainly given as the
// other quantity is named in the message; in metres and tonnes (sea water
// 1.025) the two agree and nothing is said.
TEST_F(ReportVerbsTest, HydrostaticsVerbsNameAValueInTheOtherUnit) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ wf = BargeWireFrame(Path(QStringLiteral("barge.3da")));
    ASSERT_NE(wf, nullptr);
    kx_OBJ g = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint g 9 1 W:50000 / 5 0 1 ;", nullptr);
    ASSERT_NE(g, nullptr);
    const QString weightNote = QStringLiteral(
        "\nSpWt 1.025 is a specific gravity, not a weight per unit volume: sea water weighs 1025 here.");
    const QString gravityNote = QStringLiteral(
        "\nSpGr 1025 is a weight per unit volume, not a specific gravity: sea water is 1.025.");
    struct Case {
        int units, verb;
        const char *line;
        bool noted;
    } cases[] = {
        {2, 81, "WFFlotan h 1.025", true},
        {2, 81, "WFFlotan h 1025", false},
        {2, 81, "WFFlotan h", false},
        {5, 81, "WFFlotan h 1.025", false},
        {2, 208, "WFFlotanBalance b 1025", true},
        {2, 208, "WFFlotanBalance b 1.025", false},
        {2, 208, "WFFlotanBalance b", false},
        {5, 208, "WFFlotanBalance b 1.025", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        kx_SetModelUnits(doc->Model(), c.units);
        doc->ClearSelection();
        doc->AppendToSelection(wf);
        if (c.verb == 208) doc->AppendToSelection(g);
        const QString text = Run(c.verb, QLatin1String(c.line)).message.Text();
        const QString &note = c.verb == 81 ? weightNote : gravityNote;
        if (c.noted)
            EXPECT_TRUE(text.endsWith(note)) << text.toStdString();
        else
            EXPECT_FALSE(text.contains(QLatin1String("not a"))) << text.toStdString();
    }
}

// ~UTPFlotan on a closed cube of side 2 in a panel file, the frame's origin
// at half height: half the cube is immersed.
TEST_F(ReportVerbsTest, UTPFlotanReportsTheImmersedHalfOfACube) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    const double n[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                            {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    const int tri[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {4, 8, 7}, {4, 7, 3},
                            {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}};
    std::string panels = "cube\n8 12 0 0 0\n";
    char buf[96];
    for (const auto &p : n) {
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", p[0], p[1], p[2]);
        panels += buf;
    }
    for (const auto &t : tri) {
        std::snprintf(buf, sizeof buf, "%d %d %d\n", t[0], t[1], t[2]);
        panels += buf;
    }
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("cube.UTP")), QByteArray::fromStdString(panels)));
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint o 9 1 / 0 0 1 ;", nullptr), nullptr);
    kx_OBJ frameObj = kx_CreateObjectFromSyntax(doc->Model(), "RPYFrame fr 1 1 / 0 o * 0 0 0 ;", nullptr);
    ASSERT_NE(frameObj, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(frameObj);
    CommandContext ctx = Run(209, QStringLiteral("~UTPFlotan cube"));
    const std::string text = ctx.message.Text().toStdString();
    EXPECT_NEAR(Number(text, "Volume:"), 4.0, 1e-3) << text;
    double c[3] = {0, 0, 0};
    const size_t at = text.find("Centroid:");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Centroid: %lf %lf %lf", &c[0], &c[1], &c[2]), 3);
    EXPECT_NEAR(c[0], 1.0, 1e-3);
    EXPECT_NEAR(c[1], 1.0, 1e-3);
    EXPECT_NEAR(c[2], -0.5, 1e-3);
    // A panel file that is not there is named.
    ctx = Run(209, QStringLiteral("~UTPFlotan nothere"));
    EXPECT_TRUE(ctx.message.Text().endsWith(QStringLiteral("\nCould not open file: ") +
                                            Path(QStringLiteral("nothere.UTP"))))
        << ctx.message.Text().toStdString();
}

// PrintBevels of the example hull at its stations writes the kernel's
// tabulation; Tools.Clearance of a wireframe from a point lists each
// wire point's distance, |p - q|.
TEST_F(ReportVerbsTest, BevelsAndClearanceWriteTheirReports) {
    CMainFrame *frame = OpenHull();
    ASSERT_NE(doc, nullptr);
    (void)frame;
    interp.SetCommandPath(Path(QString()));
    kx_OBJ hull = kx_GetObjectFromName(doc->Model(), "hull");
    kx_OBJ stations = kx_GetObjectFromName(doc->Model(), "stations");
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(stations, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(hull);
    doc->AppendToSelection(stations);
    CommandContext ctx = Run(120, QStringLiteral("PrintBevels bev 0.5"));
    const QString bev = Path(QStringLiteral("bev.TXT"));
    ASSERT_TRUE(ctx.message.Text().startsWith(QStringLiteral("File saved: ") + bev + QStringLiteral("\n")))
        << ctx.message.Text().toStdString();
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, stations);
    FILE *out = std::tmpfile();
    const int pages = kx_PrintBevels(hull, &list, 0.5, out);
    kx_RedimSDAH(&list, 0);
    std::rewind(out);
    std::string direct;
    for (int c; (c = std::getc(out)) != EOF;)
        direct.push_back(char(c));
    std::fclose(out);
    EXPECT_GT(pages, 0);
    EXPECT_TRUE(ctx.message.Text().endsWith(QStringLiteral("\n%1 pages").arg(pages)));
    EXPECT_EQ(FileText(bev), direct);
    EXPECT_NE(direct.find("Contour name:"), std::string::npos);

    // Nothing to tabulate: an earlier report of that name is left empty.
    kx_OBJ pt = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint pbev 9 1 / 0 0 0 ;", nullptr);
    ASSERT_NE(pt, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(hull);
    doc->AppendToSelection(pt);
    ctx = Run(120, QStringLiteral("PrintBevels bev 0.5"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("No file saved. (Would be empty.)"));
    EXPECT_TRUE(QFileInfo(bev).isFile());
    EXPECT_EQ(FileText(bev), std::string());

    const QString wires = Path(QStringLiteral("wires.3da"));
    ASSERT_TRUE(WriteAll(wires, QByteArray(" 0 3 4 0\n 1 0 0 5\n 1 1 2 2\n")));
    kx_OBJ wf = WireFrame("wfc", wires);
    ASSERT_NE(wf, nullptr);
    kx_OBJ q = kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint q 9 1 / 0 0 0 ;", nullptr);
    ASSERT_NE(q, nullptr);
    doc->ClearSelection();
    doc->AppendToSelection(q);
    doc->AppendToSelection(wf);
    ctx = Run(28, QStringLiteral("Tools.Clearance clr"));
    const QString clr = Path(QStringLiteral("clr.TXT"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("File saved: ") + clr);
    const std::string text = FileText(clr);
    // Distances 5, 5 and 3 from the origin.
    EXPECT_NE(text.find("count: 3"), std::string::npos) << text;
    EXPECT_NEAR(Number(text, "rms:"), std::sqrt((25 + 25 + 9) / 3.0), 5e-3) << text;
}

} // namespace

// Each scope of the Weight Schedule dialog, chosen by its radio button and
// run from the Tools menu, weighs its own objects: P (2 kg) on layer 0, Q
// (5 kg) on 1, R (7 kg) on 2, which is off, and the curved BCurve BC (3 kg/m)
// on 3. The curve's length is that of its 32-chord polygon, 12.42126 m
// (numpy, as the weight schedule measures a curve), so it weighs 37.2638 kg.
// The open report is closed between runs, as the command brings an open one
// forward without asking again.
TEST_F(AnalysisReportsTest, WeightScheduleRadiosWeighTheirScopes) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    CMainFrame *frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("ws.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\n"
                               "Layers: B0000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
                               "BeginModel;\nAbsPoint P 1 1 W:2 / 1 2 3 ;\nAbsPoint Q 1 1 L:1 W:5 / 4 -1 0.5 ;\n"
                               "AbsPoint R 1 1 L:2 W:7 / 0 5 2 ;\nAbsPoint S 1 1 L:3 / 6 4 -1 ;\n"
                               "AbsPoint T 1 1 L:3 / 8 1 0.25 ;\nBCurve BC 1 1 6x2 L:3 W:3 / * 3 { P Q R S T } ;\n"
                               "EndModel;\n"));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const double curve = 37.2638, curveX = 3.99854277 * curve;
    struct Case {
        int radio;
        const char *layers;
        int current;
        const char *select;
        const char *shown;
        double weight, momentX;
    } cases[] = {{4, "", 0, "", "Selected objects (0)", 14 + curve, 2 + 20 + curveX},
                 {2, "", 0, "", "Selected objects (0)", 7 + curve, 2 + 20 + curveX},
                 {1, "", 3, "", "Selected objects (0)", curve, curveX},
                 {3, "1-2", 0, "", "Selected objects (0)", 12, 20},
                 {0, "", 0, "Q BC S", "Selected objects (3)", 5 + curve, 20 + curveX}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio);
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (qobject_cast<CFixedEditView *>(w->widget())) w->close();
        QApplication::processEvents();
        doc->SetCurrentLayer(c.current);
        doc->ClearSelection();
        std::istringstream in(c.select);
        for (std::string w; in >> w;)
            doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), w.c_str()));
        QString shown;
        RunWithDialog<CWtScheduleDlg>(frame, 32938, [&](CWtScheduleDlg *dlg) {
            if (c.radio == 0) dlg->OnStoreSelectionSet();
            shown = dlg->m_radio[0]->text();
            dlg->m_radio[c.radio]->setChecked(true);
            dlg->m_layersEdit->setText(QLatin1String(c.layers));
            dlg->accept();
        });
        EXPECT_EQ(shown, QLatin1String(c.shown));
        ASSERT_NE(ActiveText(frame), nullptr);
        const AnalysisState &st = AnalysisStateOf(doc);
        EXPECT_EQ(st.weightOptions.scope, c.radio);
        EXPECT_NEAR(st.cg[0], c.weight, 1e-3);
        EXPECT_NEAR(st.cg[1], c.momentX, 1e-3);
    }
}
