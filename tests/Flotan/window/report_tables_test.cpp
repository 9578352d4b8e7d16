// Printed tables read back from their PDF files: the pages a table takes,
// every row printed exactly once, headings repeated on split pages, page
// numbers, and the box barge's values in the number masks of the columns.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <platform/printer.h>

#include "flotan/hull.h"
#include "flotan/series.h"
#include "flotan_test_support.h"
#include "report_tables.h"
#include "report_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// ---- Page plans --------------------------------------------------------------------

struct GroupCase {
    int groups, rows, rowHeight, available;
    int pages; // expected, -1 for a refusal
};

class GroupPlan : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupPlan, EveryRowOncePerGroupAndEveryPageFits) {
    const GroupCase c = GetParam();
    const PagePlan plan = PlanGroupPages(c.groups, c.rows, c.rowHeight, c.available);
    if (c.pages < 0) {
        EXPECT_TRUE(plan.empty());
        return;
    }
    ASSERT_EQ(static_cast<int>(plan.size()), c.pages);
    std::map<int, std::vector<int>> seen; // group -> count of each row
    int lastGroup = -1;
    for (const auto &page : plan) {
        long long height = 0;
        for (size_t t = 0; t < page.size(); ++t) {
            const TablePart &p = page[t];
            EXPECT_GE(p.Group, lastGroup); // groups in order
            lastGroup = p.Group;
            auto &rows = seen[p.Group];
            rows.resize(size_t(c.rows) + 1);
            for (int r = p.First; r <= p.Last; ++r)
                ++rows[size_t(r)];
            height += static_cast<long long>(p.Last - p.First + 2) * c.rowHeight + 45 + (t > 0 ? 720 : 0);
        }
        EXPECT_LE(height, c.available);
    }
    ASSERT_EQ(static_cast<int>(seen.size()), c.groups);
    for (auto &[g, rows] : seen)
        for (int r = 1; r <= c.rows; ++r)
            EXPECT_EQ(rows[size_t(r)], 1) << "group " << g << " row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GroupPlan,
    ::testing::Values(GroupCase{2, 10, 200, 9000, 1},         // both groups on one page
                      GroupCase{2, 30, 200, 9000, 2},         // one table a page
                      GroupCase{5, 10, 200, 6000, 3},         // two a page, the third page holds one
                      GroupCase{2, 200, 200, 9000, 10},       // split: 43 rows a part, 5 parts a group
                      GroupCase{1, 0, 200, 9000, 1},          // headings only
                      GroupCase{3, 5000, 250, 9000, 3 * 148}, // far beyond 16-bit twips
                      GroupCase{1, 10, 200, 300, -1}),        // not one row fits
    [](const ::testing::TestParamInfo<GroupCase> &i) {
        const GroupCase &c = i.param;
        return "g" + std::to_string(c.groups) + "_rows" + std::to_string(c.rows) + "_h" +
               std::to_string(c.rowHeight) + "_A" + std::to_string(c.available);
    });

TEST(RowPlan, PagesOfRows) {
    struct {
        int rows, perPage;
        std::vector<int> expected; // rows on each page
    } cases[] = {{0, 10, {0}}, {10, 10, {10}}, {11, 10, {10, 1}}, {20, 10, {10, 10}}, {5, 0, {}}};
    for (const auto &c : cases) {
        const PagePlan plan = PlanRowPages(c.rows, c.perPage);
        std::vector<int> got;
        int next = 1;
        for (const auto &page : plan) {
            got.push_back(page[0].Last - page[0].First + 1);
            EXPECT_EQ(page[0].First, next);
            next = page[0].Last + 1;
        }
        EXPECT_EQ(got, c.expected) << c.rows << " rows, " << c.perPage << " a page";
    }
}

// ---- Printed tables ------------------------------------------------------------------

// The line widths a PDF file strokes with, in the order its pages set them:
// the operands of every "w" operator of its (deflated) content streams,
// read by python3's zlib. Empty when the file cannot be read.
std::vector<double> PdfLineWidths(const QString &path) {
    static const char *script = R"(
import re, sys, zlib
data = open(sys.argv[1], 'rb').read()
for m in re.finditer(rb'stream\r?\n', data):
    end = data.find(b'endstream', m.end())
    try:
        text = zlib.decompressobj().decompress(data[m.end():end])
    except zlib.error:
        text = data[m.end():end]
    for w in re.findall(rb'(?<![0-9.])([0-9]*\.?[0-9]+) w\b', text):
        print(float(w))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    std::vector<double> widths;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return widths;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) widths.push_back(line.toDouble());
    return widths;
}


// The first cell of each line that is a number, counted: the rows printed.
std::map<QString, int> FirstCells(const QStringList &pages) {
    std::map<QString, int> count;
    static const QRegularExpression number("^-?\\d+\\.\\d{3}$");
    for (const QString &page : pages)
        for (const QString &line : page.split('\n')) {
            const QString first = line.simplified().section(' ', 0, 0);
            if (number.match(first).hasMatch()) ++count[first];
        }
    return count;
}

class PrintedTables : public ::testing::Test {
protected:
    // A box barge 20 x 6 x 4 m with stations every 5 m.
    Hull Barge(int stations = 5) {
        Hull h = LoadBox(scratch, 20, 6, 4, stations);
        h.SpecWt = 1.025f;
        h.LengthUnit = "m";
        h.WeightUnit = "MT";
        return h;
    }

    FormCurvesResult FormCurves(Hull &h, float first, float last, float inc) {
        h.FirstSink = first;
        h.LastSink = last;
        h.SinkIncrement = inc;
        RecordingHost host;
        FormCurvesResult r;
        EXPECT_TRUE(Module1::ComputeFormCurves(h, host, &r));
        return r;
    }

    bool Print(const std::function<bool(platform::PrintJob &)> &layout) {
        EXPECT_TRUE(platform::SelectPrinter(nullptr, 12));
        platform::PrintJob job(platform::CurrentPrinter());
        const bool ok = layout(job);
        EXPECT_FALSE(job.Failed()) << job.ErrorText().toStdString();
        return ok;
    }

    ScratchDir scratch;
    PdfPrinting pdf;
};

TEST_F(PrintedTables, FormTableOfTheBoxBargeOnOnePage) {
    Hull h = Barge();
    h.Trim = -0.0f;
    const FormCurvesResult r = FormCurves(h, 0.5f, 3.5f, 0.5f);
    FormTableReport rep = MakeFormTableReport(r.FormTable, false);
    rep.Id = "Box barge 20 x 6 x 4 m";
    rep.Trim = -1.25f;
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_EQ(pages.size(), 1);
    const QString &t = pages[0];
    EXPECT_TRUE(t.contains("Curves of Form Table"));
    EXPECT_TRUE(t.contains("Box barge 20 x 6 x 4 m"));
    EXPECT_TRUE(t.contains("Trim = 1.250 deg."));
    EXPECT_FALSE(t.contains("Page "));
    EXPECT_TRUE(t.contains("Displ't (MT)"));
    EXPECT_TRUE(t.contains("GML (m)"));
    // Upper table columns 2..7, lower 8..13: each waterline twice.
    const auto rows = FirstCells(pages);
    EXPECT_EQ(rows.size(), 7u);
    for (const auto &[zwl, n] : rows)
        EXPECT_EQ(n, 2) << zwl.toStdString();
    // The box barge in closed form at each draft T: displacement 120 T
    // times 1.025, ZCB T/2, waterplane 120, block coefficient 1.
    for (const auto &row : r.Rows) {
        const float T = row[FcDraft];
        EXPECT_TRUE(t.contains(Masked(120.0f * T * 1.025f, "########0.000"))) << T;
        EXPECT_TRUE(t.contains(Masked(T / 2, "#####0.000"))) << T;
    }
    EXPECT_GE(t.count("120.000"), 7);
    EXPECT_GE(t.count("1.000"), 7);
}

// The printer line widths of the preferences rule the table, read back
// from the PDF's stroke widths: with light, medium and heavy widths of 2, 7
// and 13 only the light and the heavy one are used (the medium one belongs
// to the hydrostatics report), in the ratio 13 : 2, the frame heavy and
// the inner rules light. Widths left at their defaults (3 and 10), light
// and heavy swapped, or the medium width in place of either give another
// ratio or another order.
TEST_F(PrintedTables, TableRulesTakeThePreferencesLineWidths) {
    Hull h = Barge();
    const FormCurvesResult r = FormCurves(h, 0.5f, 3.5f, 0.5f);
    FormTableReport rep = MakeFormTableReport(r.FormTable, false);
    rep.Id = "Box barge";
    rep.Pens = {2, 7, 13};
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
    const std::vector<double> widths = PdfLineWidths(pdf.LastFile());
    ASSERT_GE(widths.size(), 2u);
    std::set<double> distinct(widths.begin(), widths.end());
    distinct.erase(0.0); // text and hairline state the page may set
    ASSERT_EQ(distinct.size(), 2u) << ::testing::PrintToString(widths);
    const double light = *distinct.begin(), heavy = *distinct.rbegin();
    EXPECT_NEAR(heavy / light, 13.0 / 2.0, 1e-6);
    // Each table (the upper and the lower half of each page) is ruled in
    // the same order: its frame and the rule after its first column heavy,
    // the other column rules light, its heading rule heavy, the other row
    // rules light. The widths set thus alternate, heavy first.
    ASSERT_EQ(widths.size() % 4, 0u) << ::testing::PrintToString(widths);
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_DOUBLE_EQ(widths[i], i % 2 == 0 ? heavy : light) << i << ": " << ::testing::PrintToString(widths);
}

// A Wigley hull, y = B/2 (1 - (2x/L)^2) (1 - ((z - T)/T)^2), read back from
// its printed form-curves table at drafts d = delta T: displacement
// gamma (2/3) L B T (delta^2 - delta^3/3), waterplane area (2/3) L B
// (2 delta - delta^2), and over the waterline length l the block
// coefficient (2/3) (L / l) (1 - delta/3) / (2 - delta) and the waterplane
// coefficient (2/3) L / l.
TEST_F(PrintedTables, WigleyFormTableAgainstItsClosedForms) {
    const double L = 100, B = 10, T = 6.25, gamma = 1.025;
    Hull h = LoadHull(WriteOffsetFile(scratch.File("wigley.ofe"), WigleyStations(L, B, T, 81, 52)));
    h.SpecWt = float(gamma);
    h.LengthUnit = "m";
    h.WeightUnit = "MT";
    const FormCurvesResult r = FormCurves(h, 1.25f, 6.25f, 1.25f);
    const FormTableReport rep = MakeFormTableReport(r.FormTable, false);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_EQ(pages.size(), 1);
    // The upper table (columns 2 to 7) above the lower one (8 to 13).
    const qsizetype lower = pages[0].indexOf("GMT (");
    ASSERT_GT(lower, 0);
    auto rowsOf = [](const QString &text) {
        std::map<double, QList<double>> rows; // by draft
        for (const QString &line : text.split('\n')) {
            const QStringList cells = line.simplified().split(' ');
            if (cells.size() != 8) continue;
            QList<double> v;
            for (const QString &c : cells) {
                bool ok = false;
                v << c.toDouble(&ok);
                if (!ok) break;
            }
            if (v.size() == 8) rows[v[1]] = v;
        }
        return rows;
    };
    const auto upper = rowsOf(pages[0].left(lower)), coeffs = rowsOf(pages[0].mid(lower));
    ASSERT_EQ(upper.size(), 5u);
    ASSERT_EQ(coeffs.size(), 5u);
    for (const auto &[d, v] : upper) {
        SCOPED_TRACE(d);
        const double delta = d / T;
        const double displ = gamma * 2.0 / 3 * L * B * T * (delta * delta - delta * delta * delta / 3);
        EXPECT_NEAR(v[2], displ, displ * 1e-3);
        EXPECT_NEAR(v[3], 0, 1e-3);                                            // XCB amidships
        EXPECT_NEAR(v[6], 2.0 / 3 * L * B * (2 * delta - delta * delta), 0.5); // waterplane
        // The end stations are stems, lines in the centre plane from the
        // keel to the deck: the waterline runs from stem to stem at every
        // draft, whatever the station spacing.
        const double wl = L;
        const double cb = 2.0 / 3 * (L / wl) * (1 - delta / 3) / (2 - delta);
        EXPECT_NEAR(coeffs.at(d)[6], cb, 0.002);
        EXPECT_NEAR(coeffs.at(d)[4], 2.0 / 3 * L / wl, 0.002); // CWP: every waterline a parabola
    }
}

TEST_F(PrintedTables, LongFormTableSplitsWithEveryRowOncePerGroup) {
    Hull h = Barge();
    const FormCurvesResult r = FormCurves(h, 0.01f, 3.99f, 0.01f); // 399 waterlines
    const FormTableReport rep = MakeFormTableReport(r.FormTable, false);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_GT(pages.size(), 2);
    const auto rows = FirstCells(pages);
    EXPECT_EQ(static_cast<int>(rows.size()), r.Steps);
    for (const auto &[zwl, n] : rows)
        EXPECT_EQ(n, 2) << zwl.toStdString();
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains("ZWL (m)")) << "page " << p + 1; // heading repeated
        EXPECT_TRUE(pages[p].contains(QString("Page %1").arg(p + 1))) << "page " << p + 1;
    }
    // The first group ends before the second begins.
    EXPECT_TRUE(pages[0].contains("XCB (m)"));
    EXPECT_FALSE(pages[0].contains("GMT (m)"));
    EXPECT_TRUE(pages.last().contains("GMT (m)"));
}

TEST_F(PrintedTables, BonjeanTableOfThirteenStationsHasThreeGroups) {
    Hull h = Barge(13);
    const FormCurvesResult r = FormCurves(h, 1.0f, 3.0f, 1.0f);
    FormTableReport rep = MakeFormTableReport(r.Bonjean, true);
    rep.Id = QString(70, 'I');
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_EQ(pages.size(), 1);
    const QString &t = pages[0];
    EXPECT_TRUE(t.contains("Bonjean Curves Table"));
    EXPECT_TRUE(t.contains(QString(70, 'I'))); // whole, as on the other reports
    EXPECT_TRUE(t.contains("Sta.1 ") || t.contains("Sta.1\n"));
    EXPECT_TRUE(t.contains("Sta.13"));
    EXPECT_FALSE(t.contains("Sta.14"));
    const auto rows = FirstCells(pages);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto &[zwl, n] : rows)
        EXPECT_EQ(n, 3);
    // Section area of the box at draft T: 6 T.
    for (const auto &row : r.Rows)
        EXPECT_GE(t.count(Masked(6 * row[FcDraft], "########0.000")), 13);
}

// An identification of 70 characters, which every other table report
// prints whole, is printed whole on every page of a Bonjean table of many
// pages, and of the form-curves table, in both orientations.
TEST_F(PrintedTables, EveryPageOfTheFormAndBonjeanTablesCarriesTheWholeIdentification) {
    Hull h = Barge(61);
    const FormCurvesResult r = FormCurves(h, 0.1f, 3.9f, 0.1f);
    const QString id = "Round-bilge work boat 12.5 m, faired from the table of offsets, rev. 7";
    ASSERT_EQ(id.size(), 70);
    for (bool landscape : {false, true})
        for (bool bonjean : {false, true}) {
            SCOPED_TRACE(std::string(landscape ? "landscape " : "portrait ") + (bonjean ? "Bonjean" : "form"));
            PdfPrinting paper(landscape);
            FormTableReport rep = MakeFormTableReport(bonjean ? r.Bonjean : r.FormTable, bonjean);
            rep.Id = id;
            ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
            const QStringList pages = PdfPages(paper.LastFile());
            ASSERT_GE(pages.size(), bonjean ? 6 : 2);
            for (int p = 0; p < pages.size(); ++p)
                EXPECT_TRUE(pages[p].simplified().contains(id)) << "page " << p + 1 << ":\n"
                                                                 << pages[p].left(400).toStdString();
        }
}

// Words of the first page of a PDF with their boxes (points), read back
// with pdftotext -bbox.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};
std::vector<PdfWord> FirstPageWords(const QString &pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(120000) && p.exitCode() == 0) << "pdftotext -bbox " << pdf.toStdString();
    std::vector<PdfWord> words;
    static const QRegularExpression re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// Portrait and landscape, both tables: the columns W / 8 apart (1350 or
// 1800 twips, 67.5 or 90 points), the table text at 8 or 10 points, and
// the identification cut to its orientation's length (the same for both
// tables).
TEST_F(PrintedTables, OrientationSetsColumnWidthTextSizeAndIdentification) {
    Hull h = Barge(7);
    const FormCurvesResult r = FormCurves(h, 1.0f, 3.0f, 1.0f);
    for (bool landscape : {false, true})
        for (bool bonjean : {false, true}) {
            SCOPED_TRACE(std::string(landscape ? "landscape " : "portrait ") +
                         (bonjean ? "Bonjean" : "form"));
            PdfPrinting paper(landscape);
            FormTableReport rep = MakeFormTableReport(bonjean ? r.Bonjean : r.FormTable, bonjean);
            rep.Id = QString(90, 'I');
            ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintFormTable(job, rep); }));
            const QStringList pages = PdfPages(paper.LastFile());
            ASSERT_EQ(pages.size(), 1);
            // Both tables print as much of the identification as the
            // other table reports do.
            const int cut = landscape ? 85 : 72;
            EXPECT_TRUE(pages[0].contains(QString(cut, 'I')));
            EXPECT_FALSE(pages[0].contains(QString(cut + 1, 'I')));

            // The numbers of the first data line of the first table: their
            // centres one column apart, their height that of the font.
            static const QRegularExpression number("^-?\\d+\\.\\d{3}$");
            std::map<int, std::vector<PdfWord>> lines; // by top, to the point
            for (const PdfWord &w : FirstPageWords(paper.LastFile()))
                if (number.match(w.text).hasMatch()) lines[int(std::lround(w.yMin))].push_back(w);
            // The first line of eight: waterline, draft and six data
            // columns (the trim line above holds one number).
            std::vector<PdfWord> first;
            for (const auto &[top, words] : lines)
                if (words.size() == 8) {
                    first = words;
                    break;
                }
            ASSERT_EQ(first.size(), 8u);
            std::sort(first.begin(), first.end(), [](auto &a, auto &b) { return a.xMin < b.xMin; });
            // Each cell's text is centred with its padding blanks, in a
            // font of one width for every character: the centre of the
            // whole text from the visible part.
            std::vector<double> centres;
            for (int c = 0; c < 8; ++c) {
                const QString cell = rep.Cell(1, c);
                ASSERT_EQ(first[size_t(c)].text, cell.trimmed());
                const qsizetype lead = cell.size() - QString(cell).remove(QRegularExpression("^ +")).size();
                const PdfWord &w = first[size_t(c)];
                const double cw = (w.xMax - w.xMin) / double(cell.trimmed().size());
                centres.push_back(w.xMin - lead * cw + cell.size() * cw / 2);
            }
            const double column = (landscape ? 1800 : 1350) / 20.0;
            for (size_t i = 1; i < centres.size(); ++i)
                EXPECT_NEAR(centres[i] - centres[i - 1], column, 0.5) << i;
            const double size = first[0].yMax - first[0].yMin;
            EXPECT_GT(size, (landscape ? 10 : 8) * 0.9);
            EXPECT_LT(size, (landscape ? 10 : 8) * 1.3);
        }
}

TEST_F(PrintedTables, SectionDataSplitsWithEveryStationOnce) {
    SectionDataReport rep;
    rep.Id = "Long hull";
    rep.Sink = 1.5f;
    rep.Trim = -0.25f;
    rep.Heel = 2;
    rep.LengthUnit = "m";
    rep.Headings = {"Section", "X", "Spacing", "Area", "YC", "ZC", "Girth", "Width"};
    for (int i = 1; i <= 150; ++i)
        rep.Rows.push_back({QString("S%1").arg(i, 3, 10, QChar('0')), "1.000", "2.000", "3.000", "4.000",
                            "5.000", "6.000", "7.000"});
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintSectionData(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join('\n');
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(all.count(QString("S%1").arg(i, 3, 10, QChar('0'))), 1) << i;
    // The rows run on in list order: every page but the last is full with
    // the same count, the last holds the rest (none is empty), so the page
    // count is the rows over the rows a page, rounded up.
    std::vector<int> perPage;
    int next = 1;
    static const QRegularExpression rowName("S(\\d{3})");
    for (const QString &page : pages) {
        int n = 0;
        for (auto it = rowName.globalMatch(page); it.hasNext();) {
            EXPECT_EQ(it.next().captured(1).toInt(), next) << "page " << perPage.size() + 1;
            ++next, ++n;
        }
        perPage.push_back(n);
    }
    EXPECT_EQ(next, 151);
    for (size_t p = 1; p + 1 < perPage.size(); ++p)
        EXPECT_EQ(perPage[p], perPage[0]) << p;
    EXPECT_GT(perPage.back(), 0);
    EXPECT_LE(perPage.back(), perPage[0]);
    EXPECT_EQ(int(pages.size()), (150 + perPage[0] - 1) / perPage[0]);
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains("Section Data"));
        EXPECT_TRUE(pages[p].simplified().contains("Sink = 1.500 m Trim = 0.250 deg. Heel = 2.000 deg."));
        EXPECT_TRUE(pages[p].contains("Girth"));
        EXPECT_TRUE(pages[p].contains(QString("Page %1").arg(p + 1)));
    }

    // A short list: one page without a number; an empty list: the headings.
    rep.Rows.resize(3);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintSectionData(job, rep); }));
    QStringList one = PdfPages(pdf.LastFile());
    ASSERT_EQ(one.size(), 1);
    EXPECT_FALSE(one[0].contains("Page "));
    rep.Rows.clear();
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintSectionData(job, rep); }));
    one = PdfPages(pdf.LastFile());
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].contains("Spacing"));
}

StabilityTableReport StabilityReport(const StabilityCurveResult &r, const Hull &h) {
    StabilityTableReport rep;
    rep.Id = "Box barge 20 x 6 x 4 m";
    rep.Displ = h.Displ;
    rep.SpecWt = h.SpecWt;
    for (int i = 0; i < 3; ++i)
        rep.CG[i] = h.CG[i][0];
    rep.LengthUnit = "m";
    rep.WeightUnit = "MT";
    rep.TrimFree = h.TrimFree;
    for (size_t i = 0; i < 6; ++i)
        rep.CritPtName[i] = QString::fromStdString(h.CritPtName[i]);
    rep.Rows = r.Table.Rows;
    rep.Cols = r.Table.Cols;
    for (const std::string &s : r.Table.Cells)
        rep.Cells.push_back(QString::fromStdString(s));
    return rep;
}

// The input lines in millimetres and kilograms: a centre of gravity of five
// whole digits keeps its three decimals, a weight of eight its two.
TEST(StabilityInputs, EveryDecimalOfTheMasksInMillimetres) {
    StabilityTableReport rep;
    rep.Displ = 12345678.0f;
    rep.SpecWt = 1.0265e-6f;
    rep.CG[0] = 12000.5f, rep.CG[1] = -0.25f, rep.CG[2] = 31250.0f;
    rep.LengthUnit = "mm";
    rep.WeightUnit = "kg";
    rep.TrimFree = false;
    EXPECT_EQ(StabilityInputLines(rep),
              (QStringList{
                  "Displ't = 12345680.00 kg    XCG = 12000.500 mm    YCG = -0.250 mm    ZCG = 31250.000 mm",
                  "Specific Weight = 0.000001 kg/mm^3    Trim: Fixed"}));
}

TEST_F(PrintedTables, StabilityTableOfTheBoxBarge) {
    Hull h = Barge();
    h.Displ = 20 * 6 * 2 * 1.025f; // T = 2
    h.CG[0][0] = 10;
    h.CG[2][0] = 2.5f;
    h.Sink = 2;
    h.TrimFree = false;
    h.FirstHeel = 0;
    h.LastHeel = 30;
    h.HeelIncrement = 10;
    h.CritPtName = {"Deck edge", "", "  ", "Mast", "", ""};
    h.CritPtPos[0][0] = 10, h.CritPtPos[0][1] = 3, h.CritPtPos[0][2] = 4;
    h.CritPtPos[3][0] = 10, h.CritPtPos[3][2] = 10;
    RecordingHost host;
    StabilityCurveResult r;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &r));
    StabilityTableReport rep = StabilityReport(r, h);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintStabilityTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("Stability Curve Data"));
    EXPECT_TRUE(
        pages[0].simplified().contains("Displ't = 246.00 MT XCG = 10.000 m YCG = 0.000 m ZCG = 2.500 m"));
    EXPECT_TRUE(pages[0].simplified().contains("Specific Weight = 1.025000 MT/m^3 Trim: Fixed"));
    EXPECT_TRUE(pages[0].contains("Page 1"));
    EXPECT_TRUE(pages[0].contains("R.M. (MT-m)"));
    EXPECT_TRUE(pages[1].contains("Page 2"));
    EXPECT_TRUE(pages[1].contains("WS Area (m^2)"));
    EXPECT_FALSE(pages[1].contains("R.M. (MT-m)"));
    EXPECT_TRUE(pages[2].contains("Critical Point Heights (m)"));
    EXPECT_TRUE(pages[2].contains("Deck edge"));
    EXPECT_TRUE(pages[2].contains("Mast"));
    EXPECT_FALSE(pages[2].contains("Page "));
    // Wall-sided box: GZ = sin p (GM + BM tan^2 p / 2), KB 1, BM 36/24.
    const double GM = 1.0 + 36.0 / 24.0 - 2.5;
    for (int k = 0; k < 4; ++k) {
        const double p = 10.0 * k * M_PI / 180.0;
        const double gz = std::sin(p) * (GM + 1.5 * std::tan(p) * std::tan(p) / 2);
        EXPECT_TRUE(pages[0].contains(Masked(static_cast<float>(gz), "#####0.000"))) << k;
    }
}

TEST_F(PrintedTables, LongStabilityTableNumbersItsPagesOnAcrossSections) {
    Hull h = Barge();
    h.Displ = 20 * 6 * 2 * 1.025f;
    h.CG[0][0] = 10;
    h.CG[2][0] = 2.5f;
    h.Sink = 2;
    h.FirstHeel = -60;
    h.LastHeel = 60;
    h.HeelIncrement = 1;
    RecordingHost host;
    StabilityCurveResult r;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &r));
    const StabilityTableReport rep = StabilityReport(r, h);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintStabilityTable(job, rep); }));
    const QStringList pages = PdfPages(pdf.LastFile());
    ASSERT_EQ(pages.size() % 2, 0);
    ASSERT_GE(pages.size(), 4);
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QString("Page %1").arg(p + 1)));
    const auto rows = FirstCells(pages);
    EXPECT_EQ(rows.size(), 121u);
    for (const auto &[heel, n] : rows)
        EXPECT_EQ(n, 2) << heel.toStdString();
}

TEST(PrintedTablesRefused, PageTooSmallForOneRowIsReportedNotDividedByZero) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("tiny.pdf"));
    printer.setPageSize(QPageSize(QSizeF(2, 1.2), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    StabilityTableReport rep;
    rep.Rows = 1;
    rep.Cols = 11;
    rep.Cells.resize(11);
    platform::PrintJob job(printer);
    EXPECT_FALSE(PrintStabilityTable(job, rep));
    EXPECT_TRUE(job.Failed());
    EXPECT_TRUE(job.ErrorText().contains("too small"));
    EXPECT_FALSE(QFile::exists(dir.filePath("tiny.pdf")));
}

} // namespace

// The stability table of the flared, pointed hull with the trim free: its
// centre of gravity lies aft of the centre of buoyancy, so the hull trims
// as it heels. At each heel the position the table prints is checked by an
// independent integration of the offsets (the weight displaced, the centre
// of buoyancy under the centre of gravity along the hull), and each
// righting arm is read from the printed page in the Arm column itself,
// found by its heading, on the line of its heel, and compared with the
// arm of that integration. Fails without python3 or numpy.
TEST_F(PrintedTables, StabilityTableOfAFlaredHullWithTrimFreeArmByArm) {
    const std::string path = WriteOffsetFile(scratch.File("flared.ofe"), FlaredHullStations());
    Hull h = LoadHull(path);
    h.SpecWt = 1.025f;
    h.LengthUnit = "m";
    h.WeightUnit = "MT";
    h.Displ = 1.025f * 90.0f;
    h.CG[0][0] = 10.5f, h.CG[1][0] = 0.0f, h.CG[2][0] = 1.6f;
    h.SinkFree = h.TrimFree = true;
    h.HeelFree = false;
    h.Sink = 2.0f;
    h.FirstHeel = 0;
    h.LastHeel = 50;
    h.HeelIncrement = 10;
    RecordingHost host;
    StabilityCurveResult r;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &r));
    ASSERT_EQ(r.Rows.size(), 6u);
    StabilityTableReport rep = StabilityReport(r, h);
    ASSERT_TRUE(Print([&](platform::PrintJob &job) { return PrintStabilityTable(job, rep); }));
    EXPECT_TRUE(PdfPages(pdf.LastFile())[0].simplified().contains("Trim: Free"));

    const std::vector<PdfWord> words = FirstPageWords(pdf.LastFile());
    // A column's centre from its heading's words.
    auto column = [&](const QString &first, const QString &last) {
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == first && words[i + 1].text == last)
                return (words[i].xMin + words[i + 1].xMax) / 2;
        ADD_FAILURE() << "no heading " << first.toStdString() << " " << last.toStdString();
        return -1000.0;
    };
    const double heelCol = column("Heel", "(deg)"), armCol = column("Arm", "(m)"),
                 trimCol = column("Trim", "(deg)"), rmCol = column("R.M.", "(MT-m)");
    const double half = 1350.0 / 20 / 2; // half a column of the portrait table, points
    // The words of the line of a printed heel, by column.
    auto cellAt = [&](const PdfWord &heel, double centre) {
        for (const PdfWord &w : words)
            if (std::fabs((w.yMin + w.yMax) / 2 - (heel.yMin + heel.yMax) / 2) < 2 &&
                std::fabs((w.xMin + w.xMax) / 2 - centre) < half)
                return w.text;
        return QString();
    };
    int rowsChecked = 0;
    double largest = 0;
    for (const StabilityRow &row : r.Rows) {
        SCOPED_TRACE(row.Heel);
        const QString heelText = Masked(row.Heel, "##0.000");
        const PdfWord *heel = nullptr;
        for (const PdfWord &w : words)
            if (w.text == heelText && std::fabs((w.xMin + w.xMax) / 2 - heelCol) < half) heel = &w;
        ASSERT_NE(heel, nullptr) << heelText.toStdString();
        ASSERT_TRUE(row.Balanced);
        // The engine holds the trim with the other sign.
        const auto ref = ReferenceIntegration(path, row.Sink, -row.Trim, row.Heel);
        ASSERT_FALSE(ref.empty());
        EXPECT_NEAR(ref.at("I0"), 90.0, 90 * 1e-4);
        const MovedPoint g = MoveToPosition(10.5, 0, 1.6, row.Sink, -row.Trim, row.Heel);
        EXPECT_NEAR(g.x, ref.at("CBpx"), 24 * 1e-4);
        const double arm = g.y - ref.at("CBpy");
        largest = std::max(largest, std::fabs(arm));
        EXPECT_NEAR(cellAt(*heel, armCol).toDouble(), arm, 0.0015) << cellAt(*heel, armCol).toStdString();
        EXPECT_NEAR(cellAt(*heel, trimCol).toDouble(), row.Trim, 0.0006);
        EXPECT_NEAR(cellAt(*heel, rmCol).toDouble(), arm * 90 * 1.025, 0.002 * 90 * 1.025);
        ++rowsChecked;
    }
    EXPECT_EQ(rowsChecked, 6);
    EXPECT_GT(largest, 0.1); // arms far from the rounding of the page
    // The hull trims as it heels: not every trim is that of the upright hull.
    EXPECT_GT(std::fabs(r.Rows.back().Trim - r.Rows.front().Trim), 0.05f);
}
