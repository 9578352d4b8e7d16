// The result windows, set-up dialogs and printed reports driven from the
// main window on the box barge of the examples: the series the engine
// computes shown as graphs and tables, copied and printed, the position put
// back after each run, and the dialogs' checks with their messages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrintDialog>
#include <QSpinBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <csignal>
#include <cstdio>
#include <deque>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>

#include <platform/printer.h>

#include "dialog_background_color.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan_test_support.h"
#include "graph_windows.h"
#include "main_form.h"
#include "report_commands.h"
#include "report_test_support.h"
#include "setup_dialogs.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// Values of the points of the graph's first series.
QList<QPointF> Points(GraphControl *g, int series = 0) {
    auto *s = qobject_cast<QLineSeries *>(g->chart()->series().value(series));
    return s ? s->points() : QList<QPointF>();
}

double Cell(QTableWidget *grid, int row, int col) {
    return grid->item(row, col)->text().trimmed().toDouble();
}

// Types each text into its box of the Offsets View tab and presses Enter.
void TypeIntoBoxes(MainForm &form, std::initializer_list<std::pair<Input, const char *>> entries) {
    form.SSTab1->setCurrentIndex(TabOffsetsView);
    for (auto [in, text] : entries) {
        NumberBox *b = form.Boxes[size_t(in)];
        b->setFocus(Qt::TabFocusReason);
        b->selectAll();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    }
}

class ReportWindows : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<ModalDriver>();
        form = std::make_unique<MainForm>();
        form->SetStartState();
        form->resize(1100, 760);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 120000));
        ASSERT_TRUE(form->OpenChosenFile(EXAMPLE_OFFSETS));
        SetModalShower([this](QDialog &d) {
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected window " << d.objectName().toStdString();
                return 0;
            }
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
            return 0;
        });
    }
    void TearDown() override {
        SetModalShower({});
        EXPECT_TRUE(steps.empty());
    }

    // Pictures for a person to look at go to the test's own folder, so that
    // runs side by side keep theirs; KEEP_TEST_PICTURES keeps the folder.
    QString PicturePath(const QString &name) {
        if (qEnvironmentVariableIsSet("KEEP_TEST_PICTURES")) {
            pictures.setAutoRemove(false);
            std::printf("pictures in %s\n", qPrintable(pictures.path()));
        }
        return pictures.filePath(name);
    }

    // Floats the barge at draft T with its centre of gravity at height KG.
    void Float(float T, float KG) {
        Hull &h = form->hull;
        h.Displ = 20.0f * 6.0f * T * h.SpecWt;
        h.CG[0][0] = 10;
        h.CG[1][0] = 0;
        h.CG[2][0] = KG;
        h.Sink = T;
        h.Trim = 0;
        h.Heel = 0;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
    }

    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<MainForm> form;
    std::deque<std::function<void(QDialog &)>> steps;
    PdfPrinting pdf;
    QTemporaryDir pictures;
};

TEST_F(ReportWindows, CurvesOfFormWindowHoldsTheEngineSeries) {
    Hull &h = form->hull;
    Float(2, 1.5f);
    h.Trim = -0.5f;
    const float sink = h.Sink, trim = h.Trim;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Curves of Form Setup");
        EXPECT_EQ(dlg.TxtTrim->text(), "0");
        dlg.TxtFirstSink->setText("0.5");
        dlg.TxtLastSink->setText("3.5");
        dlg.TxtIncrement->setText("0.5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        EXPECT_EQ(w.windowTitle(), "Curves of Form");
        EXPECT_FLOAT_EQ(h.Trim, 0.0f); // the run's trim while the window is open
        ASSERT_EQ(w.MSFlexGrid1->rowCount(), 7);
        ASSERT_EQ(w.MSFlexGrid1->columnCount(), 14);
        EXPECT_EQ(w.MSFlexGrid2->columnCount(), h.StationCount + 2);
        EXPECT_EQ(w.MSFlexGrid1->horizontalHeaderItem(2)->text(),
                  QString("Displ't (%1)").arg(h.WeightUnit.c_str()));
        // Closed form: displacement 120 T times the specific weight.
        for (int r = 0; r < 7; ++r) {
            const double T = Cell(w.MSFlexGrid1, r, 1);
            EXPECT_NEAR(Cell(w.MSFlexGrid1, r, 2), 120 * T * h.SpecWt, 1e-3 * 120 * T * h.SpecWt + 0.002);
        }
        // Twelve curves against the draft, the vertical axis from the
        // first to the last draft.
        EXPECT_EQ(w.Graph1->SeriesCount(), 12);
        const double d0 = Cell(w.MSFlexGrid1, 0, 1), d6 = Cell(w.MSFlexGrid1, 6, 1);
        EXPECT_NEAR(w.Graph1->YAxisMin(), std::min(d0, d6), 1e-6);
        EXPECT_NEAR(w.Graph1->YAxisMax(), std::max(d0, d6), 1e-6);
        const auto displ = Points(w.Graph1);
        ASSERT_EQ(displ.size(), 7);
        EXPECT_NEAR(displ[3].y(), Cell(w.MSFlexGrid1, 3, 1), 1e-6);
        EXPECT_TRUE(w.GraphLabel[0]->text().contains("Displ't: 1 unit = "))
            << w.GraphLabel[0]->text().toStdString();
        // A picture of the graph shows the curves on the background.
        w.resize(900, 640);
        w.Check1->click();
        EXPECT_EQ(w.Graph1->LineStyle(), 5);
        const QImage pic = w.Graph1->Picture();
        pic.save(PicturePath("freports_curves_of_form.png"));
        int coloured = 0;
        for (int y = 0; y < pic.height(); y += 2)
            for (int x = 0; x < pic.width(); x += 2)
                if (QColor(pic.pixel(x, y)).saturation() > 80) ++coloured;
        EXPECT_GT(coloured, 200);
        // Copy: headings first, tab-separated cells, carriage returns.
        w.CmdCopy->click();
        const QStringList lines = QApplication::clipboard()->text().split(QChar(13));
        ASSERT_EQ(lines.size(), 7 + 1);
        for (const QString &l : lines)
            EXPECT_EQ(l.count(QChar(9)), 13);
        EXPECT_TRUE(lines[0].startsWith("ZWL ("));
        // Printing: the table and the graph.
        w.CmdPrintFormTable->click();
        QString text = PdfPages(pdf.LastFile()).join('\f');
        EXPECT_TRUE(text.contains("Curves of Form Table"));
        EXPECT_TRUE(text.contains("Trim = 0.000 deg."));
        EXPECT_TRUE(text.simplified().contains("Offsets: " + QFileInfo(EXAMPLE_OFFSETS).fileName()));
        w.CmdPrintGraph->click();
        text = PdfPages(pdf.LastFile()).join('\f');
        EXPECT_TRUE(text.contains("Curves of Form"));
        EXPECT_TRUE(text.contains("1 unit ="));
        EXPECT_TRUE(text.simplified().contains("Offsets: " + QFileInfo(EXAMPLE_OFFSETS).fileName()));
        EXPECT_TRUE(text.contains("Box barge"));
        // The Bonjean table of the 11 stations: two groups of columns, on
        // one page; each section's area 6 T at every draft.
        w.CmdPrintBonjeanTable->click();
        const QStringList bonjean = PdfPages(pdf.LastFile());
        ASSERT_EQ(bonjean.size(), 1);
        EXPECT_TRUE(bonjean[0].contains("Bonjean Curves Table"));
        EXPECT_EQ(bonjean[0].count("ZWL ("), 2);
        EXPECT_TRUE(bonjean[0].contains("Sta.11"));
        EXPECT_EQ(bonjean[0].count(QString::number(6 * Cell(w.MSFlexGrid1, 3, 1), 'f', 3)), 11);
        // Enter prints the Bonjean table whichever page shows, pressed
        // where no other button has the focus: the Symbols box on the
        // graph page, the table on each table page.
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            w.SSTab1->setCurrentIndex(page);
            QWidget *at = page == 0   ? static_cast<QWidget *>(w.Check1)
                          : page == 1 ? static_cast<QWidget *>(w.MSFlexGrid1)
                                      : w.MSFlexGrid2;
            const int before = pdf.Dialogs();
            QTest::keyClick(at, Qt::Key_Return);
            ASSERT_EQ(pdf.Dialogs(), before + 1);
            EXPECT_TRUE(PdfPages(pdf.LastFile()).join('\f').contains("Bonjean Curves Table"));
        }
        // A table that cannot be written is told with its command's name.
        for (auto [button, prefix] : {std::pair{w.CmdPrintFormTable, "CmdPrintFormTable: "},
                                      std::pair{w.CmdPrintBonjeanTable, "CmdPrintBonjeanTable: "}}) {
            ModalDriver boxes;
            pdf.BreakNext();
            button->click();
            ASSERT_EQ(boxes.messages.size(), 1u) << prefix;
            EXPECT_TRUE(boxes.messages[0].text.startsWith(QString("Error: 482,\n") + prefix))
                << boxes.messages[0].text.toStdString();
            EXPECT_EQ(boxes.messages[0].icon, int(QMessageBox::Critical));
            EXPECT_FALSE(QFile::exists(pdf.LastFile()));
        }
    });
    form->MnuCurvesForm->trigger();
    EXPECT_FLOAT_EQ(h.Sink, sink);
    EXPECT_FLOAT_EQ(h.Trim, trim);
    EXPECT_FLOAT_EQ(h.Heel, 0.0f);
}

// A box 20 x 6 whose sides end at different heights (a sheer that dips to
// 2.5 amidships): the default series runs from the highest point (4) to the
// keel in ten steps, the rows above the lowest side and the keel row are
// left out of the graph, and a second run replaces the first run's axes
// instead of drawing over them.
TEST_F(ReportWindows, CurvesOfFormRunsTwiceOnAHullWithSheer) {
    ScratchDir dir;
    std::vector<TestStation> stations;
    const double tops[5] = {4, 3, 2.5, 3, 4};
    for (int i = 0; i < 5; ++i)
        stations.push_back({5.0 * i, {{0, 0}, {3, 0}, {3, tops[i]}, {0, tops[i]}}});
    const std::string path = WriteOffsetFile(dir.File("sheer.ofe"), stations);
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    EXPECT_FLOAT_EQ(h.FirstSink, 4.0f);
    EXPECT_FLOAT_EQ(h.LastSink, 0.0f);
    EXPECT_FLOAT_EQ(h.SinkIncrement, 0.4f);

    for (int run = 0; run < 2; ++run) {
        steps.push_back([](QDialog &d) {
            auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
            EXPECT_EQ(dlg.TxtFirstSink->text().trimmed(), "4.000");
            EXPECT_EQ(dlg.TxtLastSink->text().trimmed(), "0.000");
            dlg.CmdOk->click();
        });
        steps.push_back([&, run](QDialog &d) {
            auto &w = dynamic_cast<CurvesWindow &>(d);
            ASSERT_EQ(w.MSFlexGrid1->rowCount(), 11);
            // Two axes, whatever ran before.
            EXPECT_EQ(w.Graph1->chart()->axes().size(), 2);
            // Drafts 4.0 to 0 by 0.4: the six from 2.4 to 0.4 are drawn; those
            // above the lowest side and the keel row (draft 0) are not.
            const auto cwp = Points(w.Graph1, 8);
            ASSERT_EQ(cwp.size(), 6);
            for (const QPointF &p : cwp)
                EXPECT_GT(p.y(), 0.0);
            // Every coefficient of a box is 1 where it is drawn.
            for (int r = 4; r < 10; ++r)
                EXPECT_NEAR(Cell(w.MSFlexGrid1, r, 10), 1.0, 1e-3) << r;
            EXPECT_NEAR(w.Graph1->YAxisMax(), 2.4, 1e-5);
            EXPECT_NEAR(w.Graph1->YAxisMin(), 0.4, 1e-5);
            EXPECT_EQ(w.Graph1->chart()->axes(Qt::Vertical).first()->titleText(), "Draft (m)");
            EXPECT_FALSE(w.Graph1->chart()->axes(Qt::Horizontal).first()->titleText().isEmpty());
            // Twelve curves, twelve colours.
            QSet<QRgb> colours;
            for (QAbstractSeries *a : w.Graph1->chart()->series())
                colours.insert(qobject_cast<QLineSeries *>(a)->pen().color().rgb());
            EXPECT_EQ(colours.size(), 12);
            w.resize(900, 640);
            w.Graph1->Picture().save(PicturePath(QString("freports_curves_run%1.png").arg(run + 1)));
            if (run == 1) {
                w.CmdPrintGraph->click();
                QProcess::execute("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf.LastFile(),
                                               PicturePath("freports_curves_printed")});
            }
            w.CmdOk->click();
        });
        form->MnuCurvesForm->trigger();
    }
}

// Two stability runs, the second on other heels: one set of axes, the
// range of the second run.
TEST_F(ReportWindows, StabilityRunTwiceReplacesTheAxes) {
    Float(2, 1.5f);
    for (int last : {60, 30}) {
        steps.push_back([last](QDialog &d) {
            auto &dlg = dynamic_cast<StabCurveDlg &>(d);
            dlg.TxtFirstHeel->setText("0");
            dlg.TxtLastHeel->setText(QString::number(last));
            dlg.TxtIncrement->setText("5");
            dlg.CmdOk->click();
        });
        steps.push_back([this, last](QDialog &d) {
            auto &w = dynamic_cast<StabCurveWindow &>(d);
            EXPECT_EQ(w.Graph1->chart()->axes().size(), 2);
            EXPECT_NEAR(w.Graph1->XAxisMax(), last, 1e-6);
            w.resize(900, 640);
            QApplication::processEvents();
            // No label of the first run's axis (60.0) is left on the scene.
            if (last == 30) {
                int stale = 0;
                for (QGraphicsItem *item : w.Graph1->scene()->items())
                    if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
                        if (t->isVisible() && t->toPlainText() == "60.0") ++stale;
                EXPECT_EQ(stale, 0);
            }
            w.Graph1->Picture().save(PicturePath(QString("freports_stability_to%1.png").arg(last)));
            w.CmdOk->click();
        });
        form->MnuCurvesStability->trigger();
    }
}

TEST_F(ReportWindows, StabilityWindowHoldsTheWallSidedArmsAndRestoresTheHull) {
    Hull &h = form->hull;
    Float(2, 1.5f);
    h.TrimFree = false;
    h.SinkFree = false;
    const float cg[3] = {h.CG[0][0], h.CG[1][0], h.CG[2][0]};
    const float sink = h.Sink;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<StabCurveDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Stability Curves Setup");
        EXPECT_EQ(dlg.TxtZCG->text(), "1.500");
        dlg.TxtZCG->setText("2");
        dlg.TxtFirstHeel->setText("0");
        dlg.TxtLastHeel->setText("30");
        dlg.TxtIncrement->setText("5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        EXPECT_EQ(w.windowTitle(), "Stability Curve");
        ASSERT_EQ(w.MSFlexGrid1->rowCount(), 7);
        // GZ = sin p (GM + BM tan^2 p / 2) with KB 1, BM 36/24, KG 2, up to
        // the deck edge's immersion at 33.7 degrees.
        const double GM = 1.0 + 1.5 - 2.0;
        std::vector<double> arms;
        for (int r = 0; r < 7; ++r) {
            const double p = 5.0 * r * M_PI / 180;
            arms.push_back(std::sin(p) * (GM + 1.5 * std::tan(p) * std::tan(p) / 2));
            EXPECT_NEAR(Cell(w.MSFlexGrid1, r, 0), 5.0 * r, 1e-9);
            EXPECT_NEAR(Cell(w.MSFlexGrid1, r, 5), arms.back(), 1.5e-3) << r;
        }
        // Righting moment drawn first, the arm after the switch.
        auto pts = Points(w.Graph1);
        ASSERT_EQ(pts.size(), 7);
        EXPECT_NEAR(pts[6].y(), arms[6] * h.Displ, 2e-3 * h.Displ);
        EXPECT_GE(w.Graph1->YAxisMax(), pts[6].y());
        w.OptStabCurve[1]->click();
        pts = Points(w.Graph1);
        ASSERT_EQ(pts.size(), 7);
        for (int r = 0; r < 7; ++r)
            EXPECT_NEAR(pts[r].y(), arms[size_t(r)], 1.5e-3);
        EXPECT_EQ(w.Graph1->chart()->axes(Qt::Vertical).first()->titleText(),
                  QString("Righting Arm (%1)").arg(h.LengthUnit.c_str()));
        EXPECT_EQ(w.Graph1->chart()->axes(Qt::Horizontal).first()->titleText(), "Heel Angle (degrees)");
        EXPECT_GE(w.Graph1->YAxisMax(), arms[6]);
        EXPECT_LE(w.Graph1->YAxisMin(), 0.0);
        w.resize(900, 640);
        w.Graph1->Picture().save(PicturePath("freports_stability.png"));
        w.CmdCopy->click();
        EXPECT_EQ(QApplication::clipboard()->text().split(QChar(13)).size(), 8);
        w.CmdPrintTable->click();
        const QStringList pages = PdfPages(pdf.LastFile());
        ASSERT_EQ(pages.size(), 2);
        EXPECT_TRUE(pages[0].simplified().contains("Trim: Free"));
        EXPECT_TRUE(pages[0].simplified().contains(QString("ZCG = 2.000 %1").arg(h.LengthUnit.c_str())));
        // Every page names the offsets file it comes from, so that the pages
        // of several variants tell themselves apart.
        const QString source = "Offsets: " + QFileInfo(EXAMPLE_OFFSETS).fileName();
        for (const QString &page : pages)
            EXPECT_TRUE(page.simplified().contains(source)) << page.toStdString();
        w.CmdPrintGraph->click();
        const QStringList graphPages = PdfPages(pdf.LastFile());
        const QString g = graphPages.join('\f');
        EXPECT_TRUE(g.contains("Stability Curve"));
        EXPECT_TRUE(g.simplified().contains("Trim: Free"));
        ASSERT_EQ(graphPages.size(), 1);
        EXPECT_TRUE(graphPages[0].simplified().contains(source)) << g.toStdString();
    });
    form->MnuCurvesStability->trigger();
    EXPECT_FLOAT_EQ(h.CG[2][0], cg[2]);
    EXPECT_FLOAT_EQ(h.CG[0][0], cg[0]);
    EXPECT_FLOAT_EQ(h.Sink, sink);
    EXPECT_FALSE(h.TrimFree);
    EXPECT_FALSE(h.SinkFree);
    EXPECT_FLOAT_EQ(h.Heel, 0.0f);
}

// Both curve commands move the hull through their series and put it back:
// started heeled and trimmed in fixed position, the hull is where it was,
// with its centre of gravity, displacement and modes.
TEST_F(ReportWindows, CurveCommandsRestoreAHeeledAndTrimmedPosition) {
    Hull &h = form->hull;
    Float(2, 1.5f);
    h.SinkFree = h.TrimFree = h.HeelFree = false;
    h.CG[1][0] = 0.2f;
    h.Sink = 1.8f, h.Trim = -1.5f, h.Heel = 7;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    struct Before {
        float sink, trim, heel, displ, volume, x, y, z, zMoved;
        bool sinkFree, trimFree, heelFree;
    };
    auto state = [&] {
        return Before{h.Sink,     h.Trim,     h.Heel,     h.Displ,    h.Volume,   h.CG[0][0],
                      h.CG[1][0], h.CG[2][0], h.CG[2][1], h.SinkFree, h.TrimFree, h.HeelFree};
    };
    const Before before = state();
    for (QAction *command : {form->MnuCurvesStability, form->MnuCurvesForm}) {
        SCOPED_TRACE(command->text().toStdString());
        steps.push_back([](QDialog &d) {
            if (auto *s = dynamic_cast<StabCurveDlg *>(&d)) {
                s->TxtFirstHeel->setText("0");
                s->TxtLastHeel->setText("30");
                s->TxtIncrement->setText("10");
                s->TxtZCG->setText("2");
                s->CmdOk->click();
            } else if (auto *f = dynamic_cast<FormCurvesDlg *>(&d)) {
                f->TxtTrim->setText("1");
                f->CmdOk->click();
            }
        });
        steps.push_back([](QDialog &d) { d.hide(); });
        command->trigger();
        EXPECT_TRUE(steps.empty()); // the set-up and the window were shown
        const Before after = state();
        EXPECT_EQ(after.sink, before.sink);
        EXPECT_EQ(after.trim, before.trim);
        EXPECT_EQ(after.heel, before.heel);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.z, before.z);
        EXPECT_FLOAT_EQ(after.zMoved, before.zMoved);
        EXPECT_FLOAT_EQ(after.volume, before.volume);
        EXPECT_FLOAT_EQ(after.displ, before.displ);
        EXPECT_EQ(after.sinkFree, before.sinkFree);
        EXPECT_EQ(after.trimFree, before.trimFree);
        EXPECT_EQ(after.heelFree, before.heelFree);
    }
}

// The trim typed in the set-up has the user's sign: 1 degree puts the high-x
// end of the barge (20 x 6, stations 2 apart) down. At sink 2 the waterline
// stands (2 + x sin 1°) / cos 1° above the keel, so XCB is
// (2 L^2/2 + s L^3/3) / (2 L + s L^2/2) = 10.267 with s = sin 1°, L = 20;
// the other sign would give 9.681.
TEST_F(ReportWindows, FormCurvesRunAtTheTrimTypedWithTheUsersSign) {
    Hull &h = form->hull;
    Float(2, 1.5f);
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtTrim->setText("1");
        dlg.TxtFirstSink->setText("2");
        dlg.TxtLastSink->setText("1");
        dlg.TxtIncrement->setText("1");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        EXPECT_FLOAT_EQ(h.Trim, -1.0f);
        ASSERT_EQ(w.MSFlexGrid1->rowCount(), 2);
        const double s = std::sin(M_PI / 180), L = 20;
        const double xcb = (2 * L * L / 2 + s * L * L * L / 3) / (2 * L + s * L * L / 2);
        EXPECT_NEAR(Cell(w.MSFlexGrid1, 0, 0), 2, 1e-6);
        EXPECT_NEAR(Cell(w.MSFlexGrid1, 0, 3), xcb, 0.01); // trapezoids over stations 2 apart: 0.006
        d.hide();
    });
    form->MnuCurvesForm->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_FLOAT_EQ(h.Trim, 0.0f);
}

// Curves > Form on the flared hull (pointed, flared, keel rising to the
// ends, uneven stations) at the trim the user types: the window's grids and
// both printed tables, read back line by line, give every column at every
// waterline and every station's area in its own column, against an
// independent integration at that trim. Closing the window puts the hull
// back where it was.
TEST_F(ReportWindows, FormCurvesOfAFlaredHullAtATrimShownAndPrinted) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    TypeIntoBoxes(*form, {{Input::Sink, "1.4"}, {Input::Heel, "5"}});
    const int n = h.StationCount;
    QStringList formPages, bonjeanPages;
    std::vector<std::vector<QString>> grid;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtTrim->setText("2.5");
        dlg.TxtFirstSink->setText("1");
        dlg.TxtLastSink->setText("2.2");
        dlg.TxtIncrement->setText("0.4");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        EXPECT_FLOAT_EQ(h.Trim, -2.5f);
        EXPECT_FLOAT_EQ(h.Heel, 0.0f);
        for (int r = 0; r < w.MSFlexGrid1->rowCount(); ++r) {
            grid.emplace_back();
            for (int c = 0; c < w.MSFlexGrid1->columnCount(); ++c)
                grid.back().push_back(w.MSFlexGrid1->item(r, c) ? w.MSFlexGrid1->item(r, c)->text() : QString());
        }
        w.CmdPrintFormTable->click();
        formPages = PdfPages(pdf.LastFile());
        w.CmdPrintBonjeanTable->click();
        bonjeanPages = PdfPages(pdf.LastFile());
        d.hide();
    });
    form->MnuCurvesForm->trigger();
    ASSERT_TRUE(steps.empty());
    EXPECT_FLOAT_EQ(h.Sink, 1.4f);
    EXPECT_FLOAT_EQ(h.Trim, 0.0f);
    EXPECT_FLOAT_EQ(h.Heel, 5.0f);

    // The columns of the curves of form at each waterline, from the
    // reference: the centre of gravity (XCG following the buoyancy along
    // the trimmed hull) as the hull holds it.
    const double trim = -2.5, st = std::sin(trim * M_PI / 180), ct = std::cos(trim * M_PI / 180);
    const double zg = h.CG[2][0];
    std::map<double, std::vector<double>> want; // by waterline height: columns 0..13
    std::map<double, std::vector<double>> areas; // by waterline height: stations 1..n
    const std::vector<TestStation> stations = FlaredHullStations();
    for (double sink : {1.0, 1.4, 1.8, 2.2}) {
        const auto ref = ReferenceIntegration(path, sink, trim, 0);
        ASSERT_FALSE(ref.empty());
        const double V = ref.at("I0");
        const double xg = (ref.at("CBpx") + st * zg) / ct;
        const double Gz = MoveToPosition(xg, 0, zg, sink, trim, 0).z;
        double zmin = 0;
        for (const TestStation &s : stations)
            for (auto [y, z] : s.points)
                zmin = std::min(zmin, MoveToPosition(s.x, y, z, sink, trim, 0).z);
        const double len = ref.at("WLHighX") - ref.at("WLLowX"), beam = ref.at("WLBeam"), maxA = ref.at("MaxArea");
        want[sink] = {sink,
                      -zmin,
                      V * h.SpecWt,
                      ref.at("CBx"),
                      ref.at("CBz"),
                      ref.at("I8"),
                      ref.at("I4"),
                      ref.at("CFx"),
                      ref.at("IT") / V + ref.at("CBpz") - Gz,
                      ref.at("IL") / V + ref.at("CBpz") - Gz,
                      ref.at("I4") * ct / (beam * len),
                      V / (maxA * len),
                      V / (beam * len * -zmin),
                      maxA * ct / (-zmin * beam)};
        for (int s = 1; s <= n; ++s)
            areas[sink].push_back(ref.at("S" + std::to_string(s) + "A"));
    }
    auto tol = [](double v) { return 2e-4 * std::fabs(v) + 0.0015; };
    // The window's grid: one row a waterline.
    ASSERT_EQ(grid.size(), 4u);
    for (size_t r = 0; r < grid.size(); ++r) {
        const double sink = grid[r][0].toDouble();
        ASSERT_TRUE(want.count(std::round(sink * 10) / 10)) << sink;
        const auto &w = want[std::round(sink * 10) / 10];
        for (int c = 0; c < 14; ++c)
            EXPECT_NEAR(grid[r][size_t(c)].toDouble(), w[size_t(c)], tol(w[size_t(c)])) << "grid column " << c;
    }
    // The printed form table: an upper table of ZWL, draft and columns 2 to
    // 7, a lower one of ZWL, draft and columns 8 to 13, a line a waterline.
    ASSERT_EQ(formPages.size(), 1);
    const qsizetype lower = formPages[0].indexOf("GMT (");
    ASSERT_GT(lower, 0);
    auto numbers = [](const QString &line) {
        QList<double> v;
        for (const QString &c : line.simplified().split(' ')) {
            bool ok = false;
            v << c.toDouble(&ok);
            if (!ok) return QList<double>();
        }
        return v;
    };
    int printedRows = 0;
    for (int part = 0; part < 2; ++part)
        for (const QString &line : (part ? formPages[0].mid(lower) : formPages[0].left(lower)).split('\n')) {
            const QList<double> v = numbers(line);
            if (v.size() != 8) continue;
            const double key = std::round(v[0] * 10) / 10;
            ASSERT_TRUE(want.count(key)) << line.toStdString();
            ++printedRows;
            const auto &w = want[key];
            EXPECT_NEAR(v[1], w[1], tol(w[1])) << line.toStdString();
            for (int c = 2; c < 8; ++c)
                EXPECT_NEAR(v[c], w[size_t(c + 6 * part)], tol(w[size_t(c + 6 * part)]))
                    << "printed column " << c + 6 * part << ": " << line.toStdString();
        }
    EXPECT_EQ(printedRows, 8);
    // The printed Bonjean table: groups of stations, each headed by their
    // numbers, each waterline a line of ZWL, draft and the group's areas.
    std::vector<int> group;
    std::map<int, int> seen; // station: waterlines printed
    for (const QString &page : bonjeanPages)
        for (const QString &line : page.split('\n')) {
            if (line.contains("Sta.")) {
                group.clear();
                static const QRegularExpression sta("Sta\\.(\\d+)");
                for (auto it = sta.globalMatch(line); it.hasNext();)
                    group.push_back(it.next().captured(1).toInt());
                continue;
            }
            const QList<double> v = numbers(line);
            if (v.size() < 3 || size_t(v.size()) != group.size() + 2) continue;
            const double key = std::round(v[0] * 10) / 10;
            ASSERT_TRUE(areas.count(key)) << line.toStdString();
            for (size_t k = 0; k < group.size(); ++k) {
                const double a = areas[key][size_t(group[k] - 1)];
                EXPECT_NEAR(v[int(k) + 2], a, 0.0015) << "station " << group[k] << ": " << line.toStdString();
                ++seen[group[k]];
            }
        }
    for (int s = 1; s <= n; ++s)
        EXPECT_EQ(seen[s], 4) << "station " << s;
}

// Curves > Stability on the flared hull (pointed, flared, uneven stations)
// with the trim free and a named critical point: every column of the
// window's table at every heel against an independent integration at the
// sink and trim of that row (the weight displaced, the centre of buoyancy
// under the centre of gravity along the hull, its hull-axes y and z, the
// arm and moment, the dynamic stability from the rise of G over B, the
// waterline's breadth, the waterplane and wetted areas, the point's height
// above the waterplane), and the graph's points from the table.
TEST_F(ReportWindows, StabilityCurveOfAFlaredHullColumnByColumn) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    h.CritPtName[2] = "hatch";
    h.CritPtPos[2][0] = 16, h.CritPtPos[2][1] = 1.5f, h.CritPtPos[2][2] = 2.6f;
    const double W = 90 * double(h.SpecWt), xg = 10.5, zg = 1.6;
    const QString displ = QString::number(W, 'f', 3);
    std::vector<std::vector<double>> rows;
    std::vector<double> moments;
    steps.push_back([&](QDialog &d) {
        auto &dlg = dynamic_cast<StabCurveDlg &>(d);
        dlg.TxtDispl->setText(displ);
        dlg.TxtXCG->setText("10.5");
        dlg.TxtYCG->setText("0");
        dlg.TxtZCG->setText("1.6");
        dlg.TxtFirstHeel->setText("0");
        dlg.TxtLastHeel->setText("50");
        dlg.TxtIncrement->setText("10");
        EXPECT_TRUE(dlg.ChkTrimFree->isChecked());
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        ASSERT_EQ(w.MSFlexGrid1->columnCount(), 12);
        EXPECT_TRUE(w.MSFlexGrid1->horizontalHeaderItem(11)->text().startsWith("hatch"));
        for (int r = 0; r < w.MSFlexGrid1->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < 12; ++c)
                rows.back().push_back(Cell(w.MSFlexGrid1, r, c));
        }
        for (const QPointF &p : Points(w.Graph1))
            moments.push_back(p.y());
        d.hide();
    });
    form->MnuCurvesStability->trigger();
    ASSERT_TRUE(steps.empty());
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(moments.size(), 6u);
    double s1 = 0, largest = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<double> &r = rows[k];
        SCOPED_TRACE(r[0]);
        EXPECT_NEAR(r[0], 10.0 * double(k), 1e-9);
        // The user's trim is the engine's with the other sign.
        const double sink = r[1], trim = -r[2], heel = r[0];
        const auto ref = ReferenceIntegration(path, sink, trim, heel);
        ASSERT_FALSE(ref.empty());
        const double V = ref.at("I0");
        // Within the rounding of the printed sink (half a unit in the third
        // decimal times the waterplane) of the weight.
        EXPECT_NEAR(V, 90, 5e-4 * ref.at("I4") + 90 * 1e-4);
        const MovedPoint G = MoveToPosition(xg, 0, zg, sink, trim, heel);
        EXPECT_NEAR(G.x, ref.at("CBpx"), 0.01);
        const double arm = G.y - ref.at("CBpy"), rise = G.z - ref.at("CBpz");
        if (k == 0) s1 = rise;
        largest = std::max(largest, std::fabs(arm));
        EXPECT_NEAR(r[3], ref.at("CBy"), 0.002) << "YCB";
        EXPECT_NEAR(r[4], ref.at("CBz"), 0.002) << "ZCB";
        EXPECT_NEAR(r[5], arm, 0.002) << "Arm";
        EXPECT_NEAR(r[6], W * arm, 0.002 * W) << "R.M.";
        EXPECT_NEAR(r[7], W * (rise - s1), 0.002 * W) << "Dynamic";
        EXPECT_NEAR(r[8], ref.at("WLBeam"), 0.003) << "WL Beam";
        EXPECT_NEAR(r[9], ref.at("I4"), 2e-4 * ref.at("I4") + 0.01) << "WP Area";
        EXPECT_NEAR(r[10], ref.at("I8"), 1e-3 * ref.at("I8")) << "WS Area";
        const MovedPoint hatch = MoveToPosition(16, 1.5, 2.6, sink, trim, heel);
        EXPECT_NEAR(r[11], hatch.z, 0.002) << "hatch";
        EXPECT_NEAR(moments[k], r[6], 0.002) << "graph";
    }
    EXPECT_GT(largest, 0.1);
    // The hull trims as it heels.
    EXPECT_GT(std::fabs(rows.back()[2] - rows.front()[2]), 0.05);
}

// The printed table's and graph's input lines give every decimal of their
// masks, also where the number has seven digits already: sea water in
// kilograms per cubic metre and a barge of 246360 kg.
TEST_F(ReportWindows, PrintedStabilityInputsKeepEveryDecimalInKilograms) {
    Hull &h = form->hull;
    h.LengthUnit = "m";
    h.WeightUnit = "kg";
    h.SpecWt = 1026.5f;
    Float(2, 1.5f);
    ASSERT_EQ(h.Displ, 246360.0f);
    const QStringList want = {"Displ't = 246360.00 kg    XCG = 10.000 m    YCG = 0.000 m    ZCG = 1.500 m",
                              "Specific Weight = 1026.500000 kg/m^3"};
    QStringList table, graph;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<StabCurveDlg &>(d);
        dlg.TxtFirstHeel->setText("0");
        dlg.TxtLastHeel->setText("30");
        dlg.TxtIncrement->setText("10");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        w.CmdPrintTable->click();
        table = PdfPages(pdf.LastFile());
        w.CmdPrintGraph->click();
        graph = PdfPages(pdf.LastFile());
        w.CmdOk->click();
    });
    form->MnuCurvesStability->trigger();
    ASSERT_FALSE(table.isEmpty());
    ASSERT_FALSE(graph.isEmpty());
    // Every page of the table carries the lines.
    for (const QString &page : table + graph.mid(0, 1))
        for (const QString &line : want)
            EXPECT_TRUE(page.simplified().contains(line.simplified())) << line.toStdString() << "\n"
                                                                       << page.toStdString();
}

// With the trim fixed the series moves G's x to each heel's buoyancy; the
// printed heading still gives the centre of gravity and displacement typed
// in the set-up, as the window's table was computed for them.
TEST_F(ReportWindows, PrintedStabilityHeadingGivesTheSetUpInputsWithTrimFixed) {
    Hull &h = form->hull;
    h.LengthUnit = "m";
    h.WeightUnit = "kg";
    h.SpecWt = 1026.5f;
    Float(2, 1.5f);
    QStringList table;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<StabCurveDlg &>(d);
        dlg.TxtXCG->setText("13.018");
        dlg.TxtDispl->setText("200000");
        dlg.ChkTrimFree->setChecked(false);
        dlg.TxtFirstHeel->setText("0");
        dlg.TxtLastHeel->setText("60");
        dlg.TxtIncrement->setText("5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        w.CmdPrintTable->click();
        table = PdfPages(pdf.LastFile());
        w.CmdOk->click();
    });
    form->MnuCurvesStability->trigger();
    ASSERT_FALSE(table.isEmpty());
    const QString want = "Displ't = 200000.00 kg XCG = 13.018 m YCG = 0.000 m ZCG = 1.500 m";
    for (const QString &page : table)
        EXPECT_TRUE(page.simplified().contains(want)) << page.toStdString();
    EXPECT_TRUE(table[0].simplified().contains("Trim: Fixed"));
    // The hull itself is as it was.
    EXPECT_EQ(h.CG[0][0], 10.0f);
}

TEST_F(ReportWindows, UnstableHullStillDrawsItsGraph) {
    Float(2, 6.0f); // G far above the metacentre: every arm negative
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<StabCurveDlg &>(d);
        dlg.TxtFirstHeel->setText("0");
        dlg.TxtLastHeel->setText("20");
        dlg.TxtIncrement->setText("10");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        const auto pts = Points(w.Graph1);
        ASSERT_EQ(pts.size(), 3);
        EXPECT_LT(pts[2].y(), 0.0);
        EXPECT_TRUE(std::isfinite(w.Graph1->YAxisMin()) && std::isfinite(w.Graph1->YAxisMax()));
        EXPECT_LT(w.Graph1->YAxisMin(), w.Graph1->YAxisMax());
        EXPECT_LE(w.Graph1->YAxisMin(), pts[2].y());
        EXPECT_FALSE(w.Graph1->Picture().isNull());
    });
    form->MnuCurvesStability->trigger();
}

TEST_F(ReportWindows, FormCurvesDialogChecks) {
    struct Case {
        const char *first, *last, *inc;
        const char *message; // nullptr: accepted
    } cases[] = {
        {"0", "4", "0.4", nullptr},
        {"4", "0", "0.4", nullptr}, // downward series
        {"0", "1", "2", setup_texts::SinkIncrementTooLarge},
        {"1", "1", "0", "Increment is too small. Please enter a value greater than 1E-08."},
        {"0", "4", "0.00001", "Increment is too small. Please enter a value greater than 0.0001220778."},
    };
    FormCurvesDlg dlg(form->hull, form->DecimalSeparator);
    for (const Case &c : cases) {
        ModalDriver messages; // answers this case's message
        dlg.ClearTag();
        dlg.TxtFirstSink->setText(c.first);
        dlg.TxtLastSink->setText(c.last);
        dlg.TxtIncrement->setText(c.inc);
        dlg.Ok();
        EXPECT_EQ(dlg.Tag(), c.message ? "" : "Ok") << c.first << " " << c.last << " " << c.inc;
        if (c.message) {
            ASSERT_EQ(messages.messages.size(), 1u) << c.inc;
            EXPECT_EQ(messages.messages[0].text, c.message);
            EXPECT_EQ(messages.messages[0].title, "Flotan");
        }
        // Refused values stay stored.
        EXPECT_FLOAT_EQ(form->hull.SinkIncrement, QString(c.inc).toFloat());
    }
    // A number beyond single precision is refused, naming it, and nothing is
    // stored; the trim box takes every key, so an exponent can be typed.
    const QString huge = "9" + QString(38, '0');
    const float increment = form->hull.SinkIncrement;
    for (QLineEdit *box :
         {static_cast<QLineEdit *>(dlg.TxtTrim), static_cast<QLineEdit *>(dlg.TxtLastSink)}) {
        ModalDriver messages;
        dlg.ClearTag();
        dlg.TxtTrim->setText("0");
        dlg.TxtFirstSink->setText("0");
        dlg.TxtLastSink->setText("4");
        dlg.TxtIncrement->setText("2");
        box->setText(box == dlg.TxtTrim ? "1E39" : huge);
        dlg.Ok();
        EXPECT_EQ(dlg.Tag(), "");
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text,
                  QString("The %1 %2 is larger than Flotan can hold (3.402823E+38 at most).")
                      .arg(box == dlg.TxtTrim ? "trim" : "last sink", box->text()));
        EXPECT_EQ(form->hull.SinkIncrement, increment);
    }
    // The key filter: letters are dropped, "-" only where allowed.
    dlg.TxtIncrement->clear();
    QTest::keyClicks(dlg.TxtIncrement, "-1a.5");
    EXPECT_EQ(dlg.TxtIncrement->text(), "1.5");
    dlg.TxtFirstSink->clear();
    QTest::keyClicks(dlg.TxtFirstSink, "-1x");
    EXPECT_EQ(dlg.TxtFirstSink->text(), "-1");
}

TEST_F(ReportWindows, StabilityDialogChecks) {
    struct Case {
        const char *displ, *first, *last, *inc;
        const char *message;
        const char *focus;
    } cases[] = {
        {"100", "0", "180", "5", nullptr, nullptr},
        {"100", "-180", "180", "5", nullptr, nullptr},
        {"100", "180.5", "180", "5", setup_texts::HeelRange, "TxtFirstHeel"},
        {"100", "0", "-180.5", "5", setup_texts::HeelRange, "TxtLastHeel"},
        {"100", "0", "10", "20", setup_texts::HeelIncrementTooLarge, "TxtIncrement"},
        {"100", "10", "0", "5", setup_texts::HeelOrder, "TxtFirstHeel"},
        {"100", "0", "10", "0", "Increment is too small. Please enter a value greater than 1E-08.",
         "TxtIncrement"},
        {"0", "0", "10", "5", setup_texts::DisplacementNotPositive, "TxtDispl"},
        {"100", "0", "10", "5",
         "The z-position of the centre of gravity -900000000000000000000000000000000000000 is "
         "larger than Flotan can hold (3.402823E+38 at most).",
         "TxtZCG"},
    };
    StabCurveDlg dlg(form->hull, form->DecimalSeparator);
    dlg.show();
    for (const Case &c : cases) {
        ModalDriver messages;
        dlg.ClearTag();
        dlg.TxtDispl->setText(c.displ);
        dlg.TxtFirstHeel->setText(c.first);
        dlg.TxtLastHeel->setText(c.last);
        dlg.TxtIncrement->setText(c.inc);
        const bool huge = c.message && QString(c.message).contains("z-position");
        dlg.TxtZCG->setText(huge ? "-9" + QString(38, '0') : "1");
        dlg.Ok();
        EXPECT_EQ(dlg.Tag(), c.message ? "" : "Ok") << c.first << " " << c.last << " " << c.inc;
        if (c.message) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, c.message);
            EXPECT_EQ(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(), c.focus);
        }
        if (!c.message) dlg.show();
    }
}

TEST_F(ReportWindows, CancelComputesNothingAndKeepsTheHull) {
    Hull &h = form->hull;
    const float sink = h.Sink, displ = h.Displ;
    steps.push_back([](QDialog &d) { dynamic_cast<SetupDialog &>(d).CmdCancel->click(); });
    form->MnuCurvesStability->trigger();
    steps.push_back([](QDialog &d) { d.close(); }); // title bar
    form->MnuCurvesForm->trigger();
    EXPECT_FLOAT_EQ(h.Sink, sink);
    EXPECT_FLOAT_EQ(h.Displ, displ);
    EXPECT_EQ(form->findChild<QDialog *>("Curves"), nullptr);
}

TEST_F(ReportWindows, HydrostaticsReportPrintsTheTabAfterApplyingATypedValue) {
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    for (bool landscape : {false, true}) {
        PdfPrinting paper(landscape);
        NumberBox *sink = form->Boxes2[size_t(Input::Sink)];
        sink->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        sink->setText(landscape ? "2.5" : "1.5");
        form->Changed(Input::Sink) = true; // typed, not applied
        form->MnuFilePrint->trigger();
        EXPECT_FLOAT_EQ(form->hull.Sink, landscape ? 2.5f : 1.5f);
        const QStringList pages = PdfPages(paper.LastFile());
        ASSERT_EQ(pages.size(), 1);
        const QString t = pages[0].simplified();
        EXPECT_TRUE(t.contains("Hydrostatics: box_barge.ofe")) << t.toStdString();
        EXPECT_TRUE(t.contains("Date:"));
        EXPECT_TRUE(t.contains(landscape ? "Sink: 2.500" : "Sink: 1.500"));
        for (const char *s : {"Position", "Center of Gravity", "Displacement", "Waterplane", "Wetted Surface",
                              "Dimensions", "Coefficients", "Critical Points", "Height", "Center of Buoyancy",
                              "Volume:", "WL Beam:", "Block:", "Transverse", "Longitudinal"})
            EXPECT_TRUE(t.contains(s)) << s << "\n" << t.toStdString();
        // The box barge's volume 120 T at the printed sink's draft.
        EXPECT_TRUE(t.contains(form->Result("LblVolume")->text().simplified()));
        const double draft = form->Result("LblDraft")->text().simplified().section(' ', 0, 0).toDouble();
        EXPECT_NEAR(draft, landscape ? 2.5 : 1.5, 1e-3);
        EXPECT_NEAR(form->Result("LblVolume")->text().simplified().section(' ', 0, 0).toDouble(),
                    120.0 * draft, 0.01);
        EXPECT_TRUE(t.contains(form->Result("LblWLBeam")->text().simplified()));
    }
}

// The printed hydrostatics report of the flared, pointed hull heeled and
// trimmed: each value is read from the page in its own place, the number
// after its caption on the caption's line inside its block (the centres of
// buoyancy, flotation and wetted surface under their headings, the areas
// and the volume after their captions), and compared with an independent
// integration of the offsets at that position. A centre of buoyancy of the
// upright hull, or values that changed places, would not pass. Fails
// without python3 or numpy.
// The printed date is the user's short date and time, whatever the process
// runs with: "18.12.26" under de_DE, "18 Dec 2026" under C. Printed reports
// and tables alike; what the report prints as numbers stays with ".".
TEST_F(ReportWindows, PrintedDatesAreInTheUsersLocale) {
    struct Case {
        const char *locale;
        QString date;
    };
    const QDate today = QDate::currentDate();
    for (const Case &c : {Case{"de_DE.UTF-8", today.toString("dd.MM.yy")},
                          Case{"C", QLocale::c().toString(today, QLocale::ShortFormat)}}) {
        SCOPED_TRACE(c.locale);
        qputenv("LC_ALL", c.locale);
        for (int tab : {int(TabHydrostatics), int(TabSectionData)}) {
            form->SSTab1->setCurrentIndex(tab);
            PdfPrinting paper(false);
            form->MnuFilePrint->trigger();
            const QStringList pages = PdfPages(paper.LastFile());
            ASSERT_FALSE(pages.isEmpty());
            const QString t = pages[0].simplified();
            // A print that straddles midnight reads yesterday's date.
            const QString yesterday = std::string(c.locale) == "C"
                                          ? QLocale::c().toString(today.addDays(-1), QLocale::ShortFormat)
                                          : today.addDays(-1).toString("dd.MM.yy");
            EXPECT_TRUE(t.contains(c.date) || t.contains(yesterday)) << t.left(400).toStdString();
        }
        qunsetenv("LC_ALL");
    }
}

TEST_F(ReportWindows, HydrostaticsReportOfAHeeledFlaredHullValueByValue) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    ASSERT_FALSE(h.SinkFree);
    h.Sink = 1.4f;
    h.Trim = -2.5f;
    h.Heel = 15.0f;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    form->ShowHydrostatics();
    const auto ref = ReferenceIntegration(path, 1.4, -2.5, 15.0);
    ASSERT_FALSE(ref.empty());

    form->MnuFilePrint->trigger();
    const std::vector<PdfWordBox> words = PdfWords(pdf.LastFile());
    ASSERT_FALSE(words.empty());
    const double pitch = 360 / 20.0, block = 3510 / 20.0; // a line and a block's width, points
    auto sameLine = [](const PdfWordBox &a, const PdfWordBox &b) { return std::fabs(a.yMin - b.yMin) < 3; };
    // The words of a block's line: k lines under the heading word `head`.
    auto blockLine = [&](const QString &head, int k) {
        QStringList line;
        for (size_t i = 0; i + 2 < words.size(); ++i) {
            if (words[i].text != "Center" || words[i + 2].text != head) continue;
            const PdfWordBox &c = words[i];
            for (const PdfWordBox &w : words)
                if (std::fabs(w.yMin - (c.yMin + k * pitch)) < 3 && w.xMin > c.xMin - 2 &&
                    w.xMin < c.xMin + block)
                    line << w.text;
            return line;
        }
        ADD_FAILURE() << "no heading Center of " << head.toStdString();
        return line;
    };
    const char *axes[3] = {"X:", "Y:", "Z:"};
    const struct {
        const char *head, *ref;
    } centres[] = {{"Buoyancy", "CB"}, {"Flotation", "CF"}, {"W.S.", "CWS"}};
    for (const auto &c : centres)
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(std::string(c.head) + " " + axes[k - 1]);
            const QStringList line = blockLine(c.head, k);
            ASSERT_EQ(line.size(), 3) << line.join(' ').toStdString();
            EXPECT_EQ(line[0], axes[k - 1]);
            EXPECT_EQ(line[2], "m");
            const double want = ref.at(std::string(c.ref) + "xyz"[k - 1]);
            EXPECT_NEAR(line[1].toDouble(), want, 0.0015) << line.join(' ').toStdString();
        }
    // A value after its caption: the first word to its right on its line,
    // inside the caption's block.
    auto after = [&](const QStringList &caption) {
        for (size_t i = 0; i + caption.size() < words.size(); ++i) {
            bool match = true;
            for (int j = 0; j < caption.size(); ++j)
                match = match && words[i + size_t(j)].text == caption[j];
            if (!match) continue;
            const PdfWordBox &first = words[i], &last = words[i + size_t(caption.size()) - 1];
            const PdfWordBox *value = nullptr;
            for (const PdfWordBox &w : words)
                if (sameLine(w, first) && w.xMin > last.xMax && w.xMin < first.xMin + block &&
                    (!value || w.xMin < value->xMin))
                    value = &w;
            if (!value) break;
            return value->text.toDouble();
        }
        ADD_FAILURE() << "no caption " << caption.join(' ').toStdString();
        return 0.0;
    };
    EXPECT_NEAR(after({"Volume:"}), ref.at("I0"), 0.006);
    EXPECT_NEAR(after({"W.P.", "Area:"}), ref.at("I4"), 0.006);
    EXPECT_NEAR(after({"W.S.", "Area:"}), ref.at("I8"), 0.006);
    // The heeled hull's centre of buoyancy lies well off the centre line.
    EXPECT_GT(std::fabs(ref.at("CBy")), 0.05);
}

// What every label of the Hydrostatics tab should show for the hull of an
// offset file at the position in force, from an independent integration:
// the centres in hull axes, the second moments of the waterplane about its
// own centre, the metacentric heights from the centres at the position, the
// righting arm across the heeled waterplane, the waterline's ends, breadth
// and the draft, and the coefficients from them. With the position fixed or
// the trim given, the centre of gravity slides along the hull until it
// stands over the centre of buoyancy. Label name, value, tolerance.
struct TabValue {
    const char *label;
    double want, tol;
};
std::vector<TabValue> TabReference(const Hull &h, const std::string &path) {
    const double sink = h.Sink, trim = h.Trim, heel = h.Heel, yg = h.CG[1][0], zg = h.CG[2][0];
    const auto ref = ReferenceIntegration(path, sink, trim, heel);
    if (ref.empty()) return {};
    const double t = trim * M_PI / 180, p = heel * M_PI / 180;
    const double st = std::sin(t), ct = std::cos(t), sh = std::sin(p), ch = std::cos(p);
    const double V = ref.at("I0"), delta = V * h.SpecWt;
    const double xg = (h.SinkFree && h.TrimFree) ? double(h.CG[0][0])
                                                   : (st * sh * yg + ref.at("CBpx") + st * ch * zg) / ct;
    const MovedPoint G = MoveToPosition(xg, yg, zg, sink, trim, heel);
    const double GMT = ref.at("IT") / V + ref.at("CBpz") - G.z, GML = ref.at("IL") / V + ref.at("CBpz") - G.z;
    const double lo = ref.at("WLLowX"), hi = ref.at("WLHighX"), len = hi - lo;
    const double fwd = h.BowAtLowerX ? lo : hi, aft = h.BowAtLowerX ? hi : lo;
    auto fromFwd = [&](double x) { return (h.BowAtLowerX ? x - fwd : fwd - x) * 100 / len; };
    const double beam = ref.at("WLBeam"), draft = -ref.at("ZMin"), maxA = ref.at("MaxArea");
    const double deg = M_PI / 180;
    return {
        {"LblVolume", V, 0.006},
        {"LblLCB", fromFwd(ref.at("CBx")), 0.006},
        {"LblXCB", ref.at("CBx"), 6e-4},
        {"LblYCB", ref.at("CBy"), 6e-4},
        {"LblZCB", ref.at("CBz"), 6e-4},
        {"LblWPArea", ref.at("I4"), 0.006},
        {"LblLCF", fromFwd(ref.at("CFx")), 0.006},
        {"LblXCF", ref.at("CFx"), 6e-4},
        {"LblYCF", ref.at("CFy"), 6e-4},
        {"LblZCF", ref.at("CFz"), 6e-4},
        {"LblWSArea", ref.at("I8"), 0.006},
        {"LblXWS", ref.at("CWSx"), 6e-4},
        {"LblYWS", ref.at("CWSy"), 6e-4},
        {"LblZWS", ref.at("CWSz"), 6e-4},
        {"LblRAT", G.y - ref.at("CBpy"), 6e-4},
        {"LblRMT", delta * (G.y - ref.at("CBpy")), 2e-4 * delta + 0.006},
        {"LblInertiaMomL", ref.at("IL"), 2e-5 * ref.at("IL") + 0.006},
        {"LblInertiaMomT", ref.at("IT"), 2e-5 * ref.at("IT") + 0.006},
        {"LblGML", GML, 2e-5 * GML + 6e-4},
        {"LblGMT", GMT, 6e-4},
        {"LblRMPDL", delta * GML * deg, 2e-5 * delta * GML * deg + 0.006},
        {"LblRMPDT", delta * GMT * deg, 2e-4 * delta + 0.006},
        {"LblWaterplaneCoeff", ref.at("I4") * ct / (beam * len), 6e-4},
        {"LblPrismaticCoeff", V / (maxA * len), 6e-4},
        {"LblBlockCoeff", V / (beam * len * draft), 6e-4},
        {"LblMidsectionCoeff", maxA * ct / (draft * beam), 6e-4},
        {"LblWLLength", len, 6e-4},
        {"LblWLFwdX", fwd, 6e-4},
        {"LblWLAftX", aft, 6e-4},
        {"LblWLBeam", beam, 6e-4},
        {"LblDraft", draft, 6e-4},
    };
}

double LabelNumber(MainForm &form, const char *name) {
    return form.Result(name)->text().trimmed().section(' ', 0, 0).toDouble();
}

// Every label of the Hydrostatics tab for a hull that is no box (pointed,
// flared, uneven stations), heeled and trimmed in Fixed Position Mode,
// against an independent integration. The ends of a pointed hull lie at
// its stems, which reach from the keel through the waterplane to the deck.
TEST_F(ReportWindows, HydrostaticsTabOfAHeeledTrimmedFlaredHullLabelByLabel) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    ASSERT_FALSE(h.SinkFree);
    TypeIntoBoxes(*form, {{Input::Sink, "1.4"}, {Input::Trim, "2.5"}, {Input::Heel, "15"}, {Input::ZCG, "1.2"}});
    ASSERT_FLOAT_EQ(h.Trim, -2.5f);
    ASSERT_FLOAT_EQ(h.CG[2][0], 1.2f);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    QApplication::processEvents();
    const std::vector<TabValue> rows = TabReference(h, path);
    ASSERT_FALSE(rows.empty());
    for (const TabValue &r : rows)
        EXPECT_NEAR(LabelNumber(*form, r.label), r.want, r.tol)
            << r.label << " shows " << form->Result(r.label)->text().toStdString();
    // The hull floats with both stems through the waterplane: its waterline
    // runs from stem to stem.
    EXPECT_DOUBLE_EQ(LabelNumber(*form, "LblWLLength"), 24);
}

// The flared hull floating free in sink, trim and heel with its centre of
// gravity off the centre line: at the heeled, trimmed equilibrium the tab
// shows the initial stability, every label agrees with an independent
// integration at that position (the transverse second moment about the
// centre of the heeled waterplane, not about the centre line), and the
// printed report gives each value after its own caption.
TEST_F(ReportWindows, HydrostaticsOfAFlaredHullAtAHeeledEquilibriumShownAndPrinted) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    if (form->ChkFixedPosition->isChecked()) form->ChkFixedPosition->click();
    if (!form->ChkTrimFree->isChecked()) form->ChkTrimFree->click();
    if (!form->ChkHeelFree->isChecked()) form->ChkHeelFree->click();
    ASSERT_TRUE(h.SinkFree && h.TrimFree && h.HeelFree);
    const QString displ = QString::number(90 * double(h.SpecWt), 'f', 3);
    TypeIntoBoxes(*form, {{Input::Displ, qPrintable(displ)}, {Input::XCG, "11"}, {Input::YCG, "0.2"},
                          {Input::ZCG, "1.5"}});
    ASSERT_TRUE(driver->messages.empty()) << driver->messages[0].text.toStdString();
    ASSERT_FLOAT_EQ(h.CG[1][0], 0.2f);
    // Heeled towards the weight, and trimmed.
    EXPECT_LT(h.Heel, -2.0f);
    EXPECT_GT(std::fabs(h.Trim), 0.2f);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    QApplication::processEvents();
    EXPECT_TRUE(form->FrameInitial->isVisible());
    EXPECT_FALSE(form->FrameHeeled->isVisible());
    const std::vector<TabValue> rows = TabReference(h, path);
    ASSERT_FALSE(rows.empty());
    std::map<std::string, double> want;
    for (const TabValue &r : rows) {
        want[r.label] = r.want;
        EXPECT_NEAR(LabelNumber(*form, r.label), r.want, r.tol)
            << r.label << " shows " << form->Result(r.label)->text().toStdString();
    }
    // At equilibrium the centre of gravity stands over the centre of buoyancy.
    EXPECT_NEAR(want["LblRAT"], 0, 1e-4);

    form->MnuFilePrint->trigger();
    const std::vector<PdfWordBox> words = PdfWords(pdf.LastFile());
    ASSERT_FALSE(words.empty());
    // The words right of a caption on its line, in order, up to `count`.
    auto rightOf = [&](const QStringList &caption, int count) {
        QStringList out;
        for (size_t i = 0; i + caption.size() <= words.size(); ++i) {
            bool match = true;
            for (int j = 0; j < caption.size(); ++j)
                match = match && words[i + size_t(j)].text == caption[j];
            if (!match) continue;
            const PdfWordBox &first = words[i], &last = words[i + size_t(caption.size()) - 1];
            std::vector<const PdfWordBox *> line;
            for (const PdfWordBox &w : words)
                if (std::fabs(w.yMin - first.yMin) < 3 && w.xMin > last.xMax) line.push_back(&w);
            std::sort(line.begin(), line.end(), [](auto *a, auto *b) { return a->xMin < b->xMin; });
            for (const PdfWordBox *w : line)
                if (out.size() < count) out << w->text;
            return out;
        }
        ADD_FAILURE() << "no caption " << caption.join(' ').toStdString();
        return out;
    };
    const struct {
        QStringList caption;
        const char *label;
    } printed[] = {
        {{"Volume:"}, "LblVolume"},
        {{"LCB", "(%WL):"}, "LblLCB"},
        {{"W.P.", "Area:"}, "LblWPArea"},
        {{"LCF", "(%WL):"}, "LblLCF"},
        {{"W.S.", "Area:"}, "LblWSArea"},
        {{"WL", "Length:"}, "LblWLLength"},
        {{"WL", "Fwd", "X:"}, "LblWLFwdX"},
        {{"WL", "Aft", "X:"}, "LblWLAftX"},
        {{"WL", "Beam:"}, "LblWLBeam"},
        {{"Draft:"}, "LblDraft"},
        {{"Waterplane:"}, "LblWaterplaneCoeff"},
        {{"Prismatic:"}, "LblPrismaticCoeff"},
        {{"Block:"}, "LblBlockCoeff"},
        {{"Midsection:"}, "LblMidsectionCoeff"},
    };
    for (const auto &r : printed) {
        const QStringList v = rightOf(r.caption, 1);
        ASSERT_EQ(v.size(), 1) << r.label;
        EXPECT_NEAR(v[0].toDouble(), want[r.label], 0.006) << r.label << " printed " << v[0].toStdString();
    }
    // The stability rows: the transverse value, its unit, the longitudinal
    // value.
    const struct {
        QStringList caption;
        const char *transverse, *longitudinal;
    } stability[] = {
        {{"Moment", "of", "Inertia"}, "LblInertiaMomT", "LblInertiaMomL"},
        {{"Metacentric", "Height"}, "LblGMT", "LblGML"},
        {{"R.M.", "per", "degree"}, "LblRMPDT", "LblRMPDL"},
    };
    for (const auto &r : stability) {
        const QStringList v = rightOf(r.caption, 4);
        ASSERT_EQ(v.size(), 4) << r.transverse << " " << v.join(' ').toStdString();
        EXPECT_NEAR(v[0].toDouble(), want[r.transverse], 0.002 * std::fabs(want[r.transverse]) + 0.006)
            << r.transverse << " printed " << v.join(' ').toStdString();
        EXPECT_NEAR(v[2].toDouble(), want[r.longitudinal], 2e-4 * std::fabs(want[r.longitudinal]) + 0.006)
            << r.longitudinal << " printed " << v.join(' ').toStdString();
    }
}

// The section list, its printed table and the section-area curve of a
// hull that is no box (pointed, flared, uneven stations), heeled and
// trimmed as the user types the position: every station's area, centroid,
// girth and width in its own column, and every point of the curve, against
// an independent integration. A centroid in the heeled axes, a girth that
// counts the centre-plane edge, a width in hull y, or a curve drawn from the
// upright sections answers differently here.
TEST_F(ReportWindows, SectionDataAndAreaCurveOfAHeeledTrimmedFlaredHull) {
    QTemporaryDir dir;
    const std::string path = WriteOffsetFile(dir.filePath("flared.ofe").toStdString(), FlaredHullStations());
    ASSERT_TRUE(form->OpenChosenFile(QString::fromStdString(path)));
    Hull &h = form->hull;
    ASSERT_FALSE(h.SinkFree);
    // The user's trim 2.5 is the engine's -2.5.
    TypeIntoBoxes(*form, {{Input::Sink, "1.4"}, {Input::Trim, "2.5"}, {Input::Heel, "15"}});
    ASSERT_FLOAT_EQ(h.Sink, 1.4f);
    ASSERT_FLOAT_EQ(h.Trim, -2.5f);
    ASSERT_FLOAT_EQ(h.Heel, 15.0f);
    // The sliders stand where the typed position puts them: the sink down
    // by its value in slider steps, the heel in hundredths of a degree, the
    // trim in thousandths with the engine's sign turned.
    EXPECT_EQ(form->Sliders[0]->value(), int(std::lround(-1.4 * double(form->SliderScale))));
    EXPECT_EQ(form->Sliders[1]->value(), 2500);
    EXPECT_EQ(form->Sliders[2]->value(), 1500);
    const auto ref = ReferenceIntegration(path, 1.4, -2.5, 15.0);
    ASSERT_FALSE(ref.empty());
    const int n = h.StationCount;
    ASSERT_EQ(n, 17);
    auto R = [&](int s, const char *what) { return ref.at("S" + std::to_string(s) + what); };
    // Columns: X-Position, Delta-X, Area, Y-Center, Z-Center, Girth, Width.
    auto want = [&](int s, int col) {
        switch (col) {
        case 1: return double(h.StationX[size_t(s)]);
        case 2: return s > 1 ? double(h.StationX[size_t(s)] - h.StationX[size_t(s - 1)]) : 0.0;
        case 3: return R(s, "A");
        case 4: return R(s, "Y");
        case 5: return R(s, "Z");
        case 6: return R(s, "G");
        default: return R(s, "W");
        }
    };
    // The heel moves the immersed sections well off the centre line.
    EXPECT_GT(std::fabs(R(9, "Y")), 0.2);

    form->SSTab1->setCurrentIndex(TabSectionData);
    QApplication::processEvents();
    ASSERT_EQ(form->SectionList->topLevelItemCount(), n);
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem *it = form->SectionList->topLevelItem(i);
        const int s = it->text(0).trimmed().toInt();
        SCOPED_TRACE(s);
        for (int c = 1; c <= 7; ++c)
            EXPECT_NEAR(it->text(c).toDouble(), want(s, c), 6e-4) << c;
    }

    form->MnuFilePrint->trigger();
    const std::vector<PdfWordBox> words = PdfWords(pdf.LastFile());
    ASSERT_FALSE(words.empty());
    double tableLeft = -1;
    for (const PdfWordBox &w : words)
        if (w.text == "X-Position") tableLeft = w.xMin;
    ASSERT_GT(tableLeft, 0);
    std::vector<bool> seen(size_t(n) + 1, false);
    for (const PdfWordBox &first : words) {
        bool whole = false;
        const int s = first.text.toInt(&whole);
        if (!whole || s < 1 || s > n || first.xMax > tableLeft) continue;
        std::vector<const PdfWordBox *> row;
        for (const PdfWordBox &w : words)
            if (std::fabs(w.yMin - first.yMin) < 2) row.push_back(&w);
        std::sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->xMin < b->xMin; });
        SCOPED_TRACE("printed row of station " + std::to_string(s));
        ASSERT_EQ(row.size(), 8u);
        EXPECT_FALSE(seen[size_t(s)]);
        seen[size_t(s)] = true;
        for (int c = 1; c <= 7; ++c)
            EXPECT_NEAR(row[size_t(c)]->text.toDouble(), want(s, c), 6e-4) << c;
    }
    for (int s = 1; s <= n; ++s)
        EXPECT_TRUE(seen[size_t(s)]) << s;
    EXPECT_TRUE(PdfPages(pdf.LastFile()).join('\f').simplified().contains(
        "Sink = 1.400 m Trim = 2.500 deg. Heel = 15.000 deg."));

    // The section-area curve: a point a station at the position in force.
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        const auto pts = Points(w.Graph1);
        ASSERT_EQ(static_cast<int>(pts.size()), n);
        for (int s = 1; s <= n; ++s) {
            EXPECT_NEAR(pts[s - 1].x(), h.StationX[size_t(s)], 1e-5) << s;
            EXPECT_NEAR(pts[s - 1].y(), R(s, "A"), 2e-5 + 2e-5 * R(s, "A")) << s;
        }
        w.CmdPrintGraph->click();
        const QString t = PdfPages(pdf.LastFile()).join('\f').simplified();
        EXPECT_TRUE(t.contains("Section Area Curve"));
        EXPECT_TRUE(t.contains("Sink = 1.400 m Trim = 2.500 deg. Heel = 15.000 deg.")) << t.toStdString();
        w.CmdOk->click();
    });
    form->MnuCurvesSection->trigger();
    // Closing the window leaves the position as it was.
    EXPECT_FLOAT_EQ(h.Sink, 1.4f);
    EXPECT_FLOAT_EQ(h.Trim, -2.5f);
    EXPECT_FLOAT_EQ(h.Heel, 15.0f);
}

// The printed report reads only the Hydrostatics tab: the Preferences
// dialog, once opened, owns frames and labels of the same names. Captions
// and values stand apart, and numbers carry no float noise.
TEST_F(ReportWindows, HydrostaticsReportAfterPreferencesKeepsItsOwnFrames) {
    driver->Then([](QWidget *w) {
        auto *cancel = w->findChild<QPushButton *>("CmdCancel");
        ASSERT_NE(cancel, nullptr) << w->objectName().toStdString();
        cancel->click();
    });
    form->MnuEditPreferences->trigger();
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    for (bool landscape : {false, true}) {
        PdfPrinting paper(landscape);
        form->MnuFilePrint->trigger();
        const QStringList pages = PdfPages(paper.LastFile());
        ASSERT_EQ(pages.size(), 1);
        const QString t = pages[0];
        for (const char *s : {"Position", "Specific Weight", "Center of Gravity"})
            EXPECT_TRUE(t.contains(s)) << s << "\n" << t.toStdString();
        for (const char *s : {"Colors", "Printer Line Widths"})
            EXPECT_FALSE(t.contains(s)) << s << "\n" << t.toStdString();
        // "Waterplane: 1.000", never "Waterplane:1.000".
        const QRegularExpression joined("[A-Za-z/)]:?-?[0-9]");
        for (const QString &line : t.split('\n'))
            EXPECT_FALSE(joined.match(line).hasMatch()) << line.toStdString();
        // The specific weight with all six decimals of its mask.
        EXPECT_TRUE(t.contains("1026.500000 kg/m^3")) << t.toStdString();
        if (!landscape)
            QProcess::execute("pdftoppm", {"-png", "-r", "60", "-singlefile", paper.LastFile(),
                                           PicturePath("freports_hydrostatics")});
    }
}

// The box barge 20 x 6 m at 3.6 m in sea water of 1026.5 kg/m^3 displaces
// 443448 kg. The engine's single-precision product lands a unit in the last
// place beside it; the tab and the printed report show the digits the value
// carries and the rest of the mask's decimals as zeros, 443448.00, and the
// specific weight with its mask's six decimals, 1026.500000, never the
// digits of its binary neighbour.
TEST_F(ReportWindows, WeightsShowOnlyTheDigitsTheEngineCarries) {
    Hull &h = form->hull;
    h.SpecWt = 1026.5f;
    Float(3.6f, 2.0f);
    // The sum itself is within a unit in the last place of 443448.
    ASSERT_NEAR(h.Displ, 443448.0f, 443448 * 1.2e-7);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    form->ShowPosition();
    form->ShowHydrostatics();
    EXPECT_EQ(form->Boxes2[size_t(Input::Displ)]->text(), "443448.00");
    PdfPrinting paper(false);
    form->MnuFilePrint->trigger();
    const QStringList pages = PdfPages(paper.LastFile());
    ASSERT_EQ(pages.size(), 1);
    const QString t = pages[0].simplified();
    EXPECT_TRUE(t.contains("443448.00 kg")) << t.toStdString();
    EXPECT_TRUE(t.contains("1026.500000 kg/m^3")) << t.toStdString();
    // No digit past those the value carries.
    const QRegularExpression noise("443447\\.|443448\\.\\d*[1-9]|1026\\.5\\d*[1-9]|1026\\.50000000");
    EXPECT_FALSE(noise.match(t).hasMatch()) << noise.match(t).captured().toStdString();
}

TEST_F(ReportWindows, SectionDataAndPrintFailures) {
    form->SSTab1->setCurrentIndex(TabSectionData);
    form->MnuFilePrint->trigger();
    const QString t = PdfPages(pdf.LastFile()).join('\f');
    EXPECT_TRUE(t.contains("Section Data"));
    for (int i = 0; i < form->SectionList->topLevelItemCount(); ++i)
        EXPECT_TRUE(t.contains(form->SectionList->topLevelItem(i)->text(3).trimmed()));
    EXPECT_TRUE(driver->messages.empty());

    // Refused: nothing printed, nothing said.
    const int before = pdf.Dialogs();
    pdf.RefuseNext();
    form->MnuFilePrint->trigger();
    EXPECT_EQ(pdf.Dialogs(), before + 1);
    EXPECT_TRUE(driver->messages.empty());

    // A printer that fails: the job is abandoned and the error told once.
    pdf.BreakNext();
    form->MnuFilePrint->trigger();
    ASSERT_EQ(driver->messages.size(), 1u);
    EXPECT_TRUE(driver->messages[0].text.startsWith("Error: 482,\nPrintSectionData: "))
        << driver->messages[0].text.toStdString();
    EXPECT_EQ(driver->messages[0].icon, int(QMessageBox::Critical));
    EXPECT_FALSE(QFile::exists(pdf.LastFile()));
}

// The print box keeps the last PDF file name: a file of that name is
// replaced only when the user says so; No prints nothing and leaves it.
TEST_F(ReportWindows, PrintingOverAnExistingFileAsksFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("variant.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the first variant's report");
    }
    platform::SetPrintDialogFunction([&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    form->SSTab1->setCurrentIndex(TabSectionData);
    driver->ThenPress(QMessageBox::No);
    form->MnuFilePrint->trigger();
    ASSERT_EQ(driver->messages.size(), 1u);
    EXPECT_EQ(driver->messages[0].text, file + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(driver->messages[0].icon, int(QMessageBox::Warning));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the first variant's report"));
    }
    driver->ThenPress(QMessageBox::Yes);
    form->MnuFilePrint->trigger();
    ASSERT_EQ(driver->messages.size(), 2u);
    EXPECT_TRUE(PdfPages(file).join('\f').contains("Section Data"));
    // A new name asks nothing.
    const QString fresh = dir.filePath("fresh.pdf");
    platform::SetPrintDialogFunction([&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fresh);
        return true;
    });
    form->MnuFilePrint->trigger();
    EXPECT_EQ(driver->messages.size(), 2u);
    EXPECT_TRUE(QFile::exists(fresh));
}

// A disk that fills up under the report: the PDF engine's writes fail while
// the painter still ends "successfully". The job finds the document short,
// says so with the report's error, and leaves no file under the chosen name
// (nor a temporary one beside it). A file size limit stands in for the full
// disk: the same failed writes, on any machine and for any user.
TEST_F(ReportWindows, ReportsThatCannotBeWrittenWholeAreToldAndLeaveNoFile) {
    struct Case {
        int tab;
        const char *prefix;
    } cases[] = {{TabHydrostatics, "PrintFlotanData: "}, {TabSectionData, "PrintSectionData: "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        // A driver of its own for each case: the message boxes of the two
        // cases may share an address.
        ModalDriver boxes;
        form->SSTab1->setCurrentIndex(c.tab);
        PdfPrinting paper(false);
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 2000; // bytes: the fonts alone need more
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        form->MnuFilePrint->trigger();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_TRUE(boxes.messages[0].text.startsWith(QString("Error: 482,\n") + c.prefix))
            << boxes.messages[0].text.toStdString();
        EXPECT_TRUE(boxes.messages[0].text.contains("could not be written whole"))
            << boxes.messages[0].text.toStdString();
        EXPECT_EQ(boxes.messages[0].icon, int(QMessageBox::Critical));
        const QDir folder = QFileInfo(paper.LastFile()).dir();
        EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty())
            << folder.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        boxes.messages.clear();

        // With room again the same command prints the whole report.
        form->MnuFilePrint->trigger();
        EXPECT_TRUE(boxes.messages.empty());
        EXPECT_EQ(PdfPages(paper.LastFile()).size(), 1);
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// A report saved under a name that is a symbolic link goes into the file the
// link points at; the link stays a link (a link to a missing file makes it).
TEST_F(ReportWindows, ReportUnderASymbolicLinkWritesTheFileItPointsAt) {
    ModalDriver boxes;
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    PdfPrinting paper(false);
    form->MnuFilePrint->trigger();
    ASSERT_TRUE(boxes.messages.empty());
    const QDir folder = QFileInfo(paper.LastFile()).dir();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "link to an old report" : "link to a missing file");
        const QString real = elsewhere.filePath(exists ? "old.pdf" : "new.pdf");
        if (exists) {
            QFile old(real);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("not a report");
        }
        // The next file the dialog will name.
        const QString link = folder.filePath(QString("report%1.pdf").arg(paper.Dialogs() + 1));
        ASSERT_TRUE(QFile::link(real, link));
        // A file that is there is replaced once the user says so.
        if (exists) boxes.ThenPress(QMessageBox::Yes);
        form->MnuFilePrint->trigger();
        ASSERT_EQ(paper.LastFile(), link);
        EXPECT_EQ(boxes.messages.size(), exists ? 1u : 0u);
        boxes.messages.clear();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(PdfPages(real).join(QChar(0xc)).contains("Specific Weight"));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), exists ? 1 : 2);
    }
}

// A displacement typed into the Hydrostatics tab that no hull floats at is
// refused with a message naming it; the barge stays at its draft and the
// box shows the displacement there again.
TEST_F(ReportWindows, TypedDisplacementWithoutAFloatingPositionIsRefused) {
    struct Case {
        QString typed;
        const char *message;
    } cases[] = {
        {QString(40, '9'),
         "The number 9999999999999999999999999999999999999999 is larger than Flotan can hold"},
        {"0", "The displacement 0 kg cannot float a hull"},
        {"-5", "The displacement -5 kg cannot float a hull"},
        // 20 x 6 x 4 m of sea water weigh 492720 kg.
        {"500000", "The displacement 500000 kg is more than the hull displaces wholly under water (492720"},
    };
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    Float(2, 1.5f);
    form->ChkFixedPosition->click(); // floating freely: the displacement is typed
    ASSERT_TRUE(form->hull.SinkFree);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ModalDriver boxes;
        form->ShowHydrostatics();
        NumberBox *box = form->Boxes2[size_t(Input::Displ)];
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        ASSERT_EQ(box->text(), c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(boxes.messages.size(), 1u)
            << box->text().toStdString() << " " << form->hull.Displ << " " << form->hull.Sink;
        EXPECT_TRUE(boxes.messages[0].text.startsWith(c.message)) << boxes.messages[0].text.toStdString();
        EXPECT_FLOAT_EQ(form->hull.Sink, 2.0f);
        EXPECT_EQ(box->text(), "246360.00");
    }
}

// A number beyond single precision typed into a box of the position or the
// centre of gravity is refused, in fixed position mode too, and the box
// shows the value in force again.
TEST_F(ReportWindows, TypedNumbersBeyondSinglePrecisionAreRefused) {
    Float(2, 1.5f);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    form->ShowHydrostatics();
    for (Input input : {Input::Sink, Input::Heel, Input::ZCG}) {
        SCOPED_TRACE(int(input));
        ModalDriver boxes;
        NumberBox *box = form->Boxes2[size_t(input)];
        const QString before = box->text();
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClicks(box, QString(40, '9'));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_TRUE(boxes.messages[0].text.contains("larger than Flotan can hold"))
            << boxes.messages[0].text.toStdString();
        EXPECT_EQ(box->text(), before);
        EXPECT_FLOAT_EQ(form->hull.Sink, 2.0f);
        EXPECT_FLOAT_EQ(form->hull.Heel, 0.0f);
        EXPECT_FLOAT_EQ(form->hull.CG[2][0], 1.5f);
    }
}

TEST_F(ReportWindows, SectionAreaCurveWindow) {
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        EXPECT_EQ(w.windowTitle(), "Section Area Curve");
        const auto pts = Points(w.Graph1);
        ASSERT_EQ(static_cast<int>(pts.size()), form->hull.StationCount);
        for (const QPointF &p : pts)
            EXPECT_NEAR(p.y(), 6.0 * 2.0, 0.01); // B T
        w.CmdPrintGraph->click();
        const QString t = PdfPages(pdf.LastFile()).join('\f');
        EXPECT_EQ(w.Graph1->chart()->axes(Qt::Vertical).first()->titleText(), "Section Area (m^2)");
        EXPECT_EQ(w.Graph1->chart()->axes(Qt::Horizontal).first()->titleText(), "X-Position (m)");
        EXPECT_TRUE(t.contains("Section Area Curve"));
        EXPECT_TRUE(t.simplified().contains("Sink = 2.000 m Trim = 0.000 deg. Heel = 0.000 deg."))
            << t.toStdString();
    });
    Float(2, 1.5f);
    form->MnuCurvesSection->trigger();
}

// The chooser is one for all the result windows: a window closed from its
// title bar takes nothing of it along, and the next window opens the
// chooser on the swatch chosen last.
TEST_F(ReportWindows, BackgroundChoiceOutlivesTheWindowItWasMadeIn) {
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        driver->Then([](QWidget *c) {
            auto *chooser = dynamic_cast<BackgroundColorDialog *>(c);
            ASSERT_NE(chooser, nullptr);
            chooser->SSRibbon1[15]->click(); // yellow
            chooser->CmdOk->click();
        });
        w.CmdBGColor->click();
        w.close();
    });
    Float(2, 1.5f);
    form->MnuCurvesSection->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    bool shownOnYellow = false, shown = false;
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        driver->Then([&](QWidget *c) {
            auto *chooser = dynamic_cast<BackgroundColorDialog *>(c);
            ASSERT_NE(chooser, nullptr);
            shown = true;
            shownOnYellow = chooser->SSRibbon1[15]->isChecked();
            chooser->CmdCancel->click();
        });
        w.CmdBGColor->click();
    });
    form->MnuCurvesSection->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shownOnYellow);
}

// The section-area window's "Background Color": the swatch chosen colours
// the graph at once and is kept; the chooser opens again on it, and Cancel
// there leaves the graph as it is.
TEST_F(ReportWindows, SectionAreaBackgroundChosenAndKept) {
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        ASSERT_TRUE(w.CmdBGColor->isEnabled());
        w.resize(700, 500);
        auto corner = [&] { return w.Graph1->Picture().pixel(20, 20); }; // inside the chart's frame
        EXPECT_EQ(corner(), qRgb(255, 255, 255));
        driver->Then([](QWidget *c) {
            auto *chooser = dynamic_cast<BackgroundColorDialog *>(c);
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->windowTitle(), "Select a background color");
            chooser->SSRibbon1[15]->click(); // yellow
            chooser->CmdOk->click();
        });
        w.CmdBGColor->click();
        EXPECT_EQ(w.Graph1->BackgroundIndex(), 14);
        EXPECT_EQ(form->prefs.SectAreaBGColor, 14);
        EXPECT_EQ(corner(), qRgb(255, 255, 0));
        driver->Then([](QWidget *c) {
            auto *chooser = dynamic_cast<BackgroundColorDialog *>(c);
            ASSERT_NE(chooser, nullptr);
            EXPECT_TRUE(chooser->SSRibbon1[15]->isChecked());
            chooser->SSRibbon1[1]->click(); // blue, then Cancel
            chooser->CmdCancel->click();
        });
        w.CmdBGColor->click();
        EXPECT_EQ(w.Graph1->BackgroundIndex(), 14);
        EXPECT_EQ(corner(), qRgb(255, 255, 0));
        // The printed picture has the background chosen: the page, turned
        // into pixels, is yellow over much of the graph's place.
        w.CmdPrintGraph->click();
        QTemporaryDir dir;
        const QString png = dir.filePath("page");
        ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "50", "-singlefile", pdf.LastFile(), png}), 0);
        const QImage page(png + ".png");
        ASSERT_FALSE(page.isNull());
        long yellow = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 240 && c.green() > 240 && c.blue() < 20) ++yellow;
            }
        EXPECT_GT(yellow, long(page.width()) * page.height() / 10);
    });
    Float(2, 1.5f);
    form->MnuCurvesSection->trigger();
}

} // namespace

namespace {

TEST(PrinterObject, ScaleModesMeasureThePrintableArea) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("scale.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    platform::PrintJob job(printer);
    EXPECT_EQ(job.Orientation(), 1);
    job.SetScaleMode(platform::PrintJob::Twips);
    EXPECT_NEAR(job.ScaleWidth(), 8.0 * 1440, 2);
    EXPECT_NEAR(job.ScaleHeight(), 10.5 * 1440, 2);
    job.SetScaleMode(platform::PrintJob::Inches);
    EXPECT_NEAR(job.ScaleWidth(), 8.0, 2e-3);
    job.SetFontSize(12);
    EXPECT_NEAR(job.TextHeight("0"), 12.0 / 72.0 * 1.17, 0.05); // a line of 12 points
    job.PrintCentred("Scale", 1);
    ASSERT_TRUE(job.EndDoc());
    EXPECT_TRUE(PdfPages(dir.filePath("scale.pdf")).value(0).contains("Scale"));
    // Written through a temporary file, the report still has the
    // permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(dir.filePath("scale.pdf")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The print dialog as every print command opens it: it offers neither a
// selection nor a page range, and Cancel leaves the printer and its
// settings exactly as they were.
TEST(PrinterObject, CancelledPrintDialogChangesNothing) {
    QTemporaryDir dir;
    QPrinter &printer = platform::CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("kept.pdf"));
    printer.setCopyCount(3);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setDuplex(QPrinter::DuplexLongSide); // what the PDF printer makes of it
    const QPrinter::DuplexMode duplex = printer.duplex();
    ModalDriver driver;
    bool offered = true;
    driver.Then([&](QWidget *w) {
        auto *d = qobject_cast<QPrintDialog *>(w);
        if (!d) {
            ADD_FAILURE() << "no print dialog";
            if (auto *q = qobject_cast<QDialog *>(w)) q->reject();
            return;
        }
        offered = d->options() & (QAbstractPrintDialog::PrintSelection | QAbstractPrintDialog::PrintPageRange);
        if (auto *copies = w->findChild<QSpinBox *>("copies")) copies->setValue(7);
        d->reject();
    });
    EXPECT_FALSE(platform::SelectPrinter(nullptr, 12));
    EXPECT_FALSE(offered);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(printer.outputFileName(), dir.filePath("kept.pdf"));
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.duplex(), duplex);
}

TEST(PrinterObject, NoPrinterIsToldAndNothingPrints) {
    ModalDriver driver;
    platform::SetPrintDialogFunction([](QWidget *, QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString()); // nowhere to print to
        return true;
    });
    EXPECT_FALSE(platform::SelectPrinter(nullptr, 12));
    platform::SetPrintDialogFunction({});
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.contains("No printer"));
}

// A FIFO named in the print dialog as the PDF file: the dialog says what
// the name is and stays open, never waiting for a reader; nothing prints.
TEST(PrinterObject, APrintDialogGivenAFifoSaysSoAndDoesNotWaitOnIt) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.pdf");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QPrinter &printer = platform::CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("first.pdf"));
    ModalDriver driver;
    bool stayed = false;
    driver.Then([&](QWidget *w) {
        auto *d = qobject_cast<QDialog *>(w);
        auto *edit = w->findChild<QLineEdit *>("filename");
        if (!d || !edit || !edit->isEnabled()) {
            ADD_FAILURE() << "no print dialog with a file name field";
            if (d) d->reject();
            return;
        }
        edit->setText(fifo);
        d->accept(); // the refusal's box is answered by the driver
        stayed = d->isVisible() && d->result() == 0;
        d->reject();
    });
    driver.ThenPress(QMessageBox::Ok);
    EXPECT_FALSE(platform::SelectPrinter(nullptr, 0));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.contains("fifo.pdf")) << driver.messages[0].text.toStdString();
    EXPECT_TRUE(driver.messages[0].text.contains("a FIFO")) << driver.messages[0].text.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A print preview of a printer set to a PDF file draws on the preview and
// writes no file: neither the chosen one nor a temporary one beside it.
TEST(PrinterObject, PreviewOfAPdfPrinterWritesNoFile) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chosen.pdf"));
    QPrintPreviewWidget preview(&printer);
    int pages = 0;
    bool ended = false;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter *p) {
        platform::PrintJob job(*p);
        job.PrintCentred("Preview", 720);
        ended = job.EndDoc();
        ++pages;
    });
    preview.updatePreview();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(printer.outputFileName(), dir.filePath("chosen.pdf"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
