// The printed graphs of the result windows, read back from the PDF: the
// graph is drawn onto the page, so pdftotext reads its axis numbers, titles
// and legend, and their glyphs are of a readable size on paper however
// large the window was; the date line stays above the graph; the printed
// curves of form and their table name the ZCG their GM columns use; the
// printed Bonjean and section-data headings carry their units. Pages are
// also turned into pictures for a person to look at (KEEP_TEST_PICTURES).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QTableWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <deque>
#include <functional>

#include "flotan/integration.h"
#include "flotan/position.h"
#include "graph_control.h"
#include "graph_page.h"
#include "graph_windows.h"
#include "main_form.h"
#include "report_commands.h"
#include "report_test_support.h"
#include "setup_dialogs.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// A word of a PDF page with its box in points, from pdftotext -bbox.
struct Word {
    QString text;
    double x0, y0, x1, y1;
    double Height() const { return y1 - y0; }
};

std::vector<Word> PdfWords(const QString &pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">");
        words.push_back({text.replace("&amp;", "&"), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

bool IsNumber(const QString &s) {
    static const QRegularExpression re(R"(^-?\d+(\.\d+)?$)");
    return re.match(s).hasMatch();
}

class GraphPrint : public ::testing::Test {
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
        // The box barge 20 x 6 floating 2 deep, its centre of gravity 1.5
        // above the keel.
        Hull &h = form->hull;
        h.Displ = 20.0f * 6.0f * 2 * h.SpecWt;
        h.CG[0][0] = 10;
        h.CG[1][0] = 0;
        h.CG[2][0] = 1.5f;
        h.Sink = 2;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
    }
    void TearDown() override {
        SetModalShower({});
        EXPECT_TRUE(steps.empty());
    }

    // The window as large as a maximised one on a big screen: the graph's
    // picture there has numbers of a few points on paper.
    static void Maximise(QWidget &w) {
        w.resize(2400, 1500);
        QApplication::processEvents();
    }

    // The page as a picture for a person to look at.
    void Picture(const QString &name) {
        if (!qEnvironmentVariableIsSet("KEEP_TEST_PICTURES")) return;
        pictures.setAutoRemove(false);
        QProcess::execute("pdftoppm", {"-png", "-r", "100", "-singlefile", pdf.LastFile(), pictures.filePath(name)});
        std::printf("page picture %s.png\n", qPrintable(pictures.filePath(name)));
    }

    // Checks a printed graph page: the numbers of the axes are read back,
    // at least `numbers` of them below the date line, each at least 7
    // points high; the words given are there.
    void CheckGraphPage(const QStringList &expected, int numbers) {
        const std::vector<Word> words = PdfWords(pdf.LastFile());
        ASSERT_FALSE(words.empty());
        // The date line: the word with the year (this year's or, when the
        // year turned since the page was printed, last year's).
        const int thisYear = QDate::currentDate().year();
        const QString year = QString::number(thisYear), lastYear = QString::number(thisYear - 1);
        double dateBottom = -1;
        for (const Word &w : words)
            if (w.text.contains(year) || w.text.contains(lastYear)) dateBottom = std::max(dateBottom, w.y1);
        ASSERT_GT(dateBottom, 0);
        int found = 0;
        double smallest = 1e9;
        for (const Word &w : words)
            if (IsNumber(w.text) && w.y0 > dateBottom) {
                ++found;
                smallest = std::min(smallest, w.Height());
            }
        EXPECT_GE(found, numbers);
        EXPECT_GE(smallest, 7.0) << "axis numbers of " << smallest << " points";
        QString all;
        for (const Word &w : words)
            all += w.text + ' ';
        for (const QString &e : expected)
            EXPECT_TRUE(all.contains(e)) << e.toStdString() << " not in " << all.toStdString();
    }

    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<MainForm> form;
    std::deque<std::function<void(QDialog &)>> steps;
    PdfPrinting pdf;
    QTemporaryDir pictures;
};

TEST_F(GraphPrint, CurvesOfFormGraphAndTablesPrintReadably) {
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtFirstSink->setText("0.5");
        dlg.TxtLastSink->setText("3");
        dlg.TxtIncrement->setText("0.5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        Maximise(w);
        w.CmdPrintGraph->click();
        Picture("curves_of_form_graph");
        // Numbers of both axes, the titles of the axes, the legend of the
        // twelve curves, and the ZCG the metacentric heights are for.
        CheckGraphPage({"Draft", "Displ't", "XCB", "GMT", "GML", "CWP", "CM", "ZCG = 1.500 m"}, 8);

        w.CmdPrintFormTable->click();
        EXPECT_TRUE(PdfPages(pdf.LastFile()).join('\f').simplified().contains("GMT and GML for ZCG = 1.500 m"));
        w.CmdPrintBonjeanTable->click();
        const QString bonjean = PdfPages(pdf.LastFile()).join('\f').simplified();
        EXPECT_TRUE(bonjean.contains("Sta.1 Sta.2")) << bonjean.left(400).toStdString();
        EXPECT_FALSE(bonjean.contains("(m^2)")); // the heading is the station's number alone
        w.CmdOk->click();
    });
    form->MnuCurvesForm->trigger();
}

TEST_F(GraphPrint, StabilityAndSectionAreaGraphsPrintReadably) {
    steps.push_back([](QDialog &d) { dynamic_cast<StabCurveDlg &>(d).CmdOk->click(); });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        Maximise(w);
        w.CmdPrintGraph->click();
        Picture("stability_graph");
        CheckGraphPage({"Heel Angle (degrees)", "Righting Moment"}, 8);
        w.CmdOk->click();
    });
    form->MnuCurvesStability->trigger();

    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<SectAreaCurveWindow &>(d);
        Maximise(w);
        w.CmdPrintGraph->click();
        Picture("section_area_graph");
        CheckGraphPage({"X-Position (m)", "Section Area (m^2)"}, 8);
        w.CmdOk->click();
    });
    form->MnuCurvesSection->trigger();
}

// With its centre of gravity 3 above the keel the barge's GMT changes sign
// within the series (KB + BM is 3.25 at draft 0.5 and 2.61 at 3.5), so its
// curve is drawn with an offset and its scale label, the longest of the
// twelve, says where its zero lies. Printed, every label stays clear of the
// column to its right and of the page's edge.
TEST_F(GraphPrint, CurvesOfFormScaleLabelsKeepToTheirColumns) {
    form->hull.CG[2][0] = 3;
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtFirstSink->setText("0.5");
        dlg.TxtLastSink->setText("3.5");
        dlg.TxtIncrement->setText("0.5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        ASSERT_TRUE(w.GraphLabel[6]->text().contains("GMT = 0 @")) << w.GraphLabel[6]->text().toStdString();
        for (bool landscape : {false, true}) {
            PdfPrinting paper(landscape);
            w.CmdPrintGraph->click();
            const std::vector<Word> words = PdfWords(paper.LastFile());
            // The labels are the lines below the axis title; each begins with
            // a curve's name and a colon, and its words run up to the next.
            double axisTitle = -1;
            for (const Word &x : words)
                if (x.text == "Units") axisTitle = x.y1;
            ASSERT_GT(axisTitle, 0);
            std::map<int, std::vector<Word>> lines; // by the rounded top
            for (const Word &x : words)
                if (x.y0 > axisTitle) lines[int(std::lround(x.y0))].push_back(x);
            ASSERT_EQ(lines.size(), 4u);
            // Letter paper.
            const double pageWidth = landscape ? 792 : 612;
            int labels = 0;
            for (auto &[top, line] : lines) {
                std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.x0 < b.x0; });
                for (size_t i = 0; i < line.size(); ++i) {
                    if (line[i].text.endsWith(':') && i + 1 < line.size() && line[i + 1].text == "1") ++labels;
                    if (i + 1 < line.size())
                        EXPECT_LT(line[i].x1, line[i + 1].x0)
                            << line[i].text.toStdString() << " runs into " << line[i + 1].text.toStdString();
                }
                EXPECT_LT(line.back().x1, pageWidth);
            }
            EXPECT_EQ(labels, 12);
        }
        w.CmdOk->click();
    });
    form->MnuCurvesForm->trigger();
}

// A series from the keel: the row at draft 0 has dashes where it has no
// value, and the window says why under the table.
TEST_F(GraphPrint, CurvesOfFormFromTheKeelExplainTheirDashes) {
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtFirstSink->setText("0");
        dlg.TxtLastSink->setText("1");
        dlg.TxtIncrement->setText("0.5");
        dlg.CmdOk->click();
    });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<CurvesWindow &>(d);
        ASSERT_EQ(w.MSFlexGrid1->rowCount(), 3);
        for (int c : {3, 4, 8, 9, 12})
            EXPECT_EQ(w.MSFlexGrid1->item(0, c)->text().trimmed(), "-") << c;
        EXPECT_EQ(w.MSFlexGrid1->item(0, 2)->text().trimmed(), "0.000");
        EXPECT_TRUE(w.NoValueNote->text().contains("displaces no water")) << w.NoValueNote->text().toStdString();
        EXPECT_NE(w.MSFlexGrid1->item(2, 8)->text().trimmed(), "-");
        w.CmdOk->click();
    });
    form->MnuCurvesForm->trigger();
}

// The section data printed from the Section Data tab: its headings carry
// their units.
TEST_F(GraphPrint, SectionDataHeadingsCarryTheirUnits) {
    form->SSTab1->setCurrentIndex(TabSectionData);
    QApplication::processEvents();
    form->MnuFilePrint->trigger();
    const QString t = PdfPages(pdf.LastFile()).join('\f').simplified();
    for (const char *h : {"X-Position (m)", "Area (m^2)", "Girth (m)", "Width (m)"})
        EXPECT_TRUE(t.contains(h)) << h << " in " << t.toStdString();
}

// Ranges a hull can give the graphs: a single value of 2^53 (a unit band
// the numbers cannot tell apart), an infinite fixed range, ends too far
// apart to subtract, a fixed range that is no number, a tick count of a
// billion. The printed graph and the window's graph both end, each axis
// that cannot be drawn to scale says so in words, and the others keep
// their numbers.
TEST(GraphRanges, AxesEndForAnyRangeAndNameWhatTheyCannotPlace) {
    auto set = [](std::vector<GraphPoint> points) {
        GraphData d;
        d.LeftTitle = "Area";
        d.BottomTitle = "X";
        d.Sets.push_back({"", std::move(points)});
        return d;
    };
    const double big = 9007199254740992.0; // 2^53
    struct Case {
        const char *name;
        GraphData data;
        bool xPlaced, yPlaced;
    };
    std::vector<Case> cases;
    cases.push_back({"one value of 2^53", set({{big, big}}), false, false});
    GraphData infinite = set({{0, 1}, {10, 4}});
    infinite.FixedYRange = true;
    infinite.YMax = HUGE_VAL;
    cases.push_back({"infinite fixed range", infinite, true, false});
    cases.push_back({"ends too far apart", set({{-1.7e308, -1.7e308}, {1.7e308, 1.7e308}}), false, false});
    GraphData nan = set({{0, 1}, {10, 4}});
    nan.FixedYRange = true;
    nan.YMin = nan.YMax = std::nan("");
    cases.push_back({"fixed range of no number", nan, true, true});
    GraphData many = set({{0, 1}, {10, 4}});
    many.YTicks = 1000000000;
    cases.push_back({"a billion ticks", many, true, true});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath("graph.pdf");
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            DrawGraphOnPage(painter, QRectF(0, 0, writer.width(), writer.height() / 2.0), c.data, GraphPageStyle());
        }
        QStringList words;
        for (const Word &w : PdfWords(pdf))
            words << w.text;
        const QString text = words.join(' ');
        EXPECT_EQ(text.count("out of range"), int(!c.xPlaced) + int(!c.yPlaced)) << text.toStdString();
        int numbers = 0;
        for (const QString &w : words)
            numbers += IsNumber(w);
        if (c.xPlaced && c.yPlaced) EXPECT_GE(numbers, 4) << text.toStdString();

        GraphControl graph;
        graph.resize(700, 400);
        graph.SetData(c.data);
        EXPECT_FALSE(graph.Picture().isNull());
        for (double v : {graph.XAxisMin(), graph.XAxisMax(), graph.YAxisMin(), graph.YAxisMax()})
            EXPECT_TRUE(std::isfinite(v));
    }
    // The ticks themselves: counted, never more than a page shows, none
    // where the step cannot move the numbers.
    EXPECT_EQ(GraphTicks(0, 10, 2.5).size(), 5u);
    EXPECT_TRUE(GraphTicks(big, big + 2, 0.25).empty());
    EXPECT_TRUE(GraphTicks(0, HUGE_VAL, 1).empty());
    EXPECT_TRUE(GraphTicks(0, 1e9, 1).empty());
    EXPECT_TRUE(GraphTicks(0, 1, std::nan("")).empty());
}

} // namespace
