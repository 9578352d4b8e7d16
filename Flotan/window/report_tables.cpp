// Printed tables: section data, curves-of-form and Bonjean tables, the
// stability table. All positions in twips; every count and height is held
// in 32 bits, so long series print over as many pages as they need.
#include "report_tables.h"

#include <QDateTime>
#include <QLocale>

#include <platform/printer.h>

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flotan/host.h"
#include "flotan/number_text.h"

namespace flotan {

namespace {

// Nearest whole number, halves to even.
int Rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

// Row height of a table at the current font size.
int RowHeight(platform::PrintJob &job) {
    const double h0 = job.TextHeight("0");
    return Rounded(h0 + 2.0 * Rounded(h0 / 8.0) + 15.0);
}

void PrintPageNumber(platform::PrintJob &job, int number, int pageNumberHeight) {
    job.SetFontSize(10);
    job.PrintCentred("Page " + Masked(static_cast<float>(number), "##0"),
                     job.ScaleHeight() - 360.0 - pageNumberHeight / 2.0);
}

// Text centred in a cell whose centre is at cx and whose line has its
// middle at cy.
void PrintInCell(platform::PrintJob &job, const QString &text, double cx, double cy) {
    if (text.isEmpty()) return;
    job.CurrentX = cx - job.TextWidth(text) / 2.0;
    job.CurrentY = cy - job.TextHeight("0") / 2.0;
    job.Print(text);
}

// A ruled table of equal columns: frame and heading rule heavy, the rule
// right of column heavyAfter heavy too, the others light.
void RuleTable(platform::PrintJob &job, const ReportPens &pens, double L, double T, double W, double H,
               int cols, int lines, int heavyAfterCol, bool lastRule) {
    const double pitch = H / lines;
    job.SetDrawWidth(pens.Heavy);
    job.Box(L, T, L + W, T + H);
    for (int c = 1; c < cols; ++c) {
        job.SetDrawWidth(c == heavyAfterCol ? pens.Heavy : pens.Light);
        const double x = L + c * W / cols;
        job.Line(x, T, x, T + H);
    }
    const int lastI = lastRule ? lines : lines - 1;
    for (int i = 1; i <= lastI; ++i) {
        job.SetDrawWidth(i == 1 ? pens.Heavy : pens.Light);
        job.Line(L, T + i * pitch, L + W, T + i * pitch);
    }
}

// The measures a table report takes from its fonts: the table font F (10
// points in landscape, 8 in portrait), its row height, the block of the
// lines under the identification (`infoLines` heights of `infoLetter`),
// the page number, the identification (F + 4) and the title (14).
struct ReportLayout {
    int F = 8;
    bool landscape = false;
    int rowH = 0, infoBlock = 0, pageH = 0, idBlock = 0, titleBlock = 0;
};

ReportLayout MeasureReport(platform::PrintJob &job, const QString &fontName, const char *infoLetter,
                           double infoLines) {
    job.SetScaleMode(platform::PrintJob::Twips);
    job.SetFontName(fontName);
    ReportLayout lay;
    lay.landscape = job.Orientation() == 2;
    lay.F = lay.landscape ? 10 : 8;
    job.SetFontSize(lay.F);
    lay.rowH = RowHeight(job);
    lay.infoBlock = Rounded(infoLines * job.TextHeight(infoLetter));
    job.SetFontSize(10);
    lay.pageH = Rounded(job.TextHeight("P"));
    job.SetFontSize(lay.F + 4);
    lay.idBlock = Rounded(2 * job.TextHeight("I"));
    job.SetFontSize(14);
    lay.titleBlock = Rounded(3 * job.TextHeight("C"));
    return lay;
}

// A page plan with no page fails the job: not one row fits.
bool PlanFits(platform::PrintJob &job, const PagePlan &plan) {
    if (!plan.empty()) return true;
    job.Fail("The printable area is too small for one row of the table.");
    return false;
}

// The head of a page: the title, the identification and the lines under
// it, two heights of "0" apart at the table font.
void PrintPageHead(platform::PrintJob &job, const ReportLayout &lay, const QString &title, const QString &id,
                   const QStringList &lines) {
    job.SetFontSize(14);
    job.PrintCentred(title, 720);
    job.SetFontSize(lay.F + 4);
    job.PrintCentred(id, 720 + lay.titleBlock);
    job.SetFontSize(lay.F);
    const double top = 720 + lay.titleBlock + lay.idBlock;
    for (int i = 0; i < lines.size(); ++i)
        job.PrintCentred(lines[i], i == 0 ? top : top + 2 * i * job.TextHeight("0"));
}

// The foot of page p of a plan: its number when there are several, and
// the next page.
void EndPlanPage(platform::PrintJob &job, const PagePlan &plan, size_t p, int pageH) {
    if (plan.size() > 1) PrintPageNumber(job, static_cast<int>(p) + 1, pageH);
    if (p + 1 < plan.size()) job.NewPage();
}

} // namespace

QString SourceLine(const QString &offsetsFile, const QString &settingsFile) {
    if (offsetsFile.isEmpty()) return {};
    QString line = "Offsets: " + offsetsFile;
    if (!settingsFile.isEmpty()) line += "   Settings: " + settingsFile;
    return line;
}

QLocale UserTimeLocale() {
    // Read afresh on every print from the environment, as the C library
    // reads it: the process itself runs with LC_TIME "C".
    for (const char *var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QByteArray v = qgetenv(var);
        if (!v.isEmpty()) return v == "C" || v == "POSIX" || v.startsWith("C.") ? QLocale::c() : QLocale(QString::fromLatin1(v));
    }
    return QLocale::c();
}

QString ReportDateLine() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale user = UserTimeLocale();
    return user.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
           user.toString(now.time(), QLocale::LongFormat);
}

QString HeadingDateLine(const QString &source) {
    return source.isEmpty() ? ReportDateLine() : source + "    " + ReportDateLine();
}

QString Masked(float value, const char *mask) {
    return QString::fromStdString(Module1::FormatPadded(value, mask)).trimmed();
}

QString FormCurvesKGLine(float zcg, const QString &lengthUnit) {
    return "GMT and GML for ZCG = " + Masked(zcg, "##0.000").trimmed() + (lengthUnit.isEmpty() ? "" : " ") +
           lengthUnit;
}

QString MaskedAllDecimals(float value, const char *mask) {
    const char *dot = std::strchr(mask, '.');
    const int decimals = dot ? static_cast<int>(std::strlen(dot + 1)) : 0;
    if (!std::isfinite(value)) return Masked(value, mask);
    // The value to the seven significant digits a single carries, so that
    // the added decimals are zeros and not the digits of its binary
    // neighbour (246360.015625 prints as 246360.00).
    char carried[64];
    const auto r =
        std::to_chars(carried, carried + sizeof carried, double(value), std::chars_format::scientific, 6);
    const double d = std::strtod(std::string(carried, r.ptr).c_str(), nullptr);
    QString t = QString::number(d, 'f', decimals);
    if (t.startsWith('-') && !t.contains(QRegularExpression("[1-9]"))) t.remove(0, 1);
    return t;
}

PagePlan PlanRowPages(int dataRows, int rowsPerPage) {
    PagePlan plan;
    if (rowsPerPage < 1 || dataRows < 0) return plan;
    int first = 1;
    do {
        const int last = std::min(dataRows, first + rowsPerPage - 1);
        plan.push_back({TablePart{0, first, last}});
        first = last + 1;
    } while (first <= dataRows);
    return plan;
}

PagePlan PlanGroupPages(int groups, int dataRows, int rowHeight, int available) {
    PagePlan plan;
    if (groups < 1 || rowHeight < 1 || dataRows < 0) return plan;
    const long long full = static_cast<long long>(rowHeight) * (dataRows + 1) + 45;
    const long long perPage = available / (full + 720);
    if (perPage >= 1) {
        // Whole tables, as many a page as fit.
        for (int g = 0; g < groups; ++g) {
            if (g % perPage == 0) plan.emplace_back();
            plan.back().push_back({g, 1, dataRows});
        }
        return plan;
    }
    // A table taller than the page: parts that each repeat the heading row
    // and fit the available height, one part a page.
    const long long rowsPerPart = (available - 45) / rowHeight - 1;
    if (rowsPerPart < 1) return plan;
    for (int g = 0; g < groups; ++g) {
        for (long long first = 1; first <= dataRows; first += rowsPerPart) {
            const long long last = std::min<long long>(dataRows, first + rowsPerPart - 1);
            plan.push_back({TablePart{g, static_cast<int>(first), static_cast<int>(last)}});
        }
        if (dataRows == 0) plan.push_back({TablePart{g, 1, 0}});
    }
    return plan;
}

// ---- Section data ---------------------------------------------------------------

bool PrintSectionData(platform::PrintJob &job, const SectionDataReport &rep) {
    const ReportLayout lay = MeasureReport(job, rep.FontName, "T", 4);
    const int base = lay.F, rowH = lay.rowH, titleBlock = lay.titleBlock, idBlock = lay.idBlock;
    const int posBlock = lay.infoBlock;
    const double W = lay.landscape ? 14400 : 10800;
    const int idChars = lay.landscape ? 85 : 72;
    const int rowsPerPage =
        static_cast<int>(std::floor((job.ScaleHeight() - titleBlock - idBlock - posBlock - 1440) / rowH)) - 1;
    const PagePlan plan = PlanRowPages(static_cast<int>(rep.Rows.size()), rowsPerPage);
    if (!PlanFits(job, plan)) return false;
    const double T = 720 + titleBlock + idBlock + posBlock;
    const double L = (job.ScaleWidth() - W) / 2;
    const QString position = "Sink = " + Masked(rep.Sink, "##0.000") + " " + rep.LengthUnit +
                             "    Trim = " + Masked(-rep.Trim, "##0.000") + " deg." +
                             "    Heel = " + Masked(rep.Heel, "##0.000") + " deg.";
    for (size_t p = 0; p < plan.size() && !job.Failed(); ++p) {
        const TablePart &part = plan[p][0];
        const int r = part.Last - part.First + 1;
        job.SetFontSize(base);
        const double H = (r + 1.0) * rowH + 45;
        const double pitch = H / (r + 1);
        PrintPageHead(job, lay, "Section Data", rep.Id.left(idChars),
                      {position, HeadingDateLine(rep.Source)});
        RuleTable(job, rep.Pens, L, T, W, H, 8, r + 1, 1, true);
        for (int row = 0; row <= r; ++row) {
            for (int c = 0; c < 8; ++c) {
                const QString &text =
                    row == 0 ? rep.Headings[size_t(c)] : rep.Rows[size_t(part.First + row - 2)][size_t(c)];
                PrintInCell(job, text, L + (c + 0.5) * W / 8, T + (row + 0.5) * pitch);
            }
        }
        EndPlanPage(job, plan, p, lay.pageH);
    }
    return job.EndDoc();
}

// ---- Curves-of-form and Bonjean tables ------------------------------------------------

FormTableReport MakeFormTableReport(const ResultTable &t, bool bonjean) {
    FormTableReport r;
    r.Bonjean = bonjean;
    r.Rows = t.Rows;
    r.Cols = t.Cols;
    r.Cells.reserve(t.Cells.size());
    for (const std::string &s : t.Cells)
        r.Cells.push_back(QString::fromStdString(s));
    return r;
}

bool PrintFormTable(platform::PrintJob &job, const FormTableReport &rep) {
    const ReportLayout lay = MeasureReport(job, rep.FontName, "T", 4);
    const bool landscape = lay.landscape;
    const int h = lay.rowH, titleBlock = lay.titleBlock, idBlock = lay.idBlock, trimBlock = lay.infoBlock;
    const double W = landscape ? 14400 : 10800;
    // The Bonjean page heads its tables as the form-curves page does, in
    // the same font and on the same width: an identification that one page
    // prints whole is not cut short on the other.
    const int idChars = landscape ? 85 : 72;
    const QString title = rep.Bonjean ? "Bonjean Curves Table" : "Curves of Form Table";
    const int C = rep.Cols;
    const int G = rep.Bonjean ? std::max(1, (C - 2 + 5) / 6) : 2;
    const int A = Rounded(job.ScaleHeight() - titleBlock - idBlock - trimBlock - 1440);
    const PagePlan plan = PlanGroupPages(G, std::max(0, rep.Rows - 1), h, A);
    if (!PlanFits(job, plan)) return false;
    QString trimLine = "Trim = " + Masked(-rep.Trim, "##0.000") + " deg.";
    if (!rep.Bonjean) trimLine += "   " + FormCurvesKGLine(rep.ZCG, rep.LengthUnit);
    const double L = (job.ScaleWidth() - W) / 2;
    const double top = 720 + titleBlock + idBlock + trimBlock;
    for (size_t p = 0; p < plan.size() && !job.Failed(); ++p) {
        PrintPageHead(job, lay, title, rep.Id.left(idChars), {trimLine, HeadingDateLine(rep.Source)});
        double Y = top;
        for (const TablePart &part : plan[p]) {
            const int n = part.Last - part.First + 2; // heading row and data rows
            const double D = static_cast<double>(n) * h + 45;
            RuleTable(job, rep.Pens, L, Y, W, D, 8, n, 2, false);
            // The rule between the fixed columns is light (place 1).
            for (int i = 1; i <= n; ++i) {
                const int gridRow = i == 1 ? 0 : part.First + i - 2;
                for (int c = 1; c <= 8; ++c) {
                    const int gridCol = c <= 2 ? c - 1 : 6 * part.Group + c - 1;
                    if (gridCol >= C) continue;
                    PrintInCell(job, rep.Cell(gridRow, gridCol), L + (2 * c - 1) * W / 16,
                                Y + (i - 0.5) * D / n);
                }
            }
            Y += D + 720;
        }
        EndPlanPage(job, plan, p, lay.pageH);
    }
    return job.EndDoc();
}

// ---- Stability table --------------------------------------------------------------

QStringList StabilityInputLines(const StabilityTableReport &r) {
    const QString &L = r.LengthUnit;
    return {"Displ't = " + MaskedAllDecimals(r.Displ, "#######0.00") + " " + r.WeightUnit +
                "    XCG = " + MaskedAllDecimals(r.CG[0], "#####0.000") + " " + L +
                "    YCG = " + MaskedAllDecimals(r.CG[1], "#####0.000") + " " + L +
                "    ZCG = " + MaskedAllDecimals(r.CG[2], "#####0.000") + " " + L,
            "Specific Weight = " + MaskedAllDecimals(r.SpecWt, "#####0.000000") + " " + r.WeightUnit + "/" +
                L + "^3    Trim: " + (r.TrimFree ? "Free" : "Fixed")};
}

bool PrintStabilityTable(platform::PrintJob &job, const StabilityTableReport &rep) {
    const ReportLayout lay = MeasureReport(job, rep.FontName, "D", 6);
    const int rowH = lay.rowH, titleBlock = lay.titleBlock, idBlock = lay.idBlock,
              inputsBlock = lay.infoBlock;
    const double P = lay.landscape ? 14400 : 10800;
    const int idChars = lay.landscape ? 85 : 72;
    job.SetFontSize(lay.F);
    const double sixZero = 6 * job.TextHeight("0");
    const int rowsPerPage =
        static_cast<int>(std::floor((job.ScaleHeight() - inputsBlock - idBlock - titleBlock - 1440) / rowH)) -
        1;
    const PagePlan plan = PlanRowPages(std::max(0, rep.Rows - 1), rowsPerPage);
    if (!PlanFits(job, plan)) return false;
    const int pages = static_cast<int>(plan.size());
    const QStringList inputs = StabilityInputLines(rep);
    std::vector<int> named;
    for (int i = 0; i < 6; ++i)
        if (!rep.CritPtName[size_t(i)].trimmed().isEmpty()) named.push_back(i);
    const double T = 720 + titleBlock + idBlock + sixZero;
    auto cell = [&](int r, int c) { return c < rep.Cols ? rep.Cell(r, c) : QString(); };

    auto section = [&](int s) {
        std::vector<int> cols;
        double W;
        QString title = "Stability Curve Data";
        if (s == 1) {
            cols = {0, 1, 2, 3, 4, 5, 6, 7};
            W = P;
        } else if (s == 2) {
            cols = {0, 8, 9, 10};
            W = P / 2;
        } else {
            cols.push_back(0);
            for (size_t k = 0; k < named.size(); ++k)
                cols.push_back(11 + static_cast<int>(k));
            W = cols.size() * P / 7;
            title = "Critical Point Heights (" + rep.LengthUnit + ")";
        }
        const int J = static_cast<int>(cols.size());
        const double L = (job.ScaleWidth() - W) / 2;
        for (int k = 0; k < pages && !job.Failed(); ++k) {
            const TablePart &part = plan[size_t(k)][0];
            const int r = part.Last - part.First + 1;
            const double H = (r + 1.0) * rowH + 45;
            const double pitch = H / (r + 1);
            PrintPageHead(job, lay, title, rep.Id.left(idChars),
                          {inputs[0], inputs[1], HeadingDateLine(rep.Source)});
            RuleTable(job, rep.Pens, L, T, W, H, J, r + 1, 1, true);
            for (int row = 0; row <= r; ++row) {
                const int gridRow = row == 0 ? 0 : part.First + row - 1;
                for (int c = 0; c < J; ++c) {
                    QString text = cell(gridRow, cols[size_t(c)]);
                    if (s == 3 && row == 0 && c > 0) text = rep.CritPtName[size_t(named[size_t(c - 1)])];
                    PrintInCell(job, text, L + (c + 0.5) * W / J, T + (row + 0.5) * pitch);
                }
            }
            if (s < 3)
                PrintPageNumber(job, (s - 1) * pages + k + 1, lay.pageH);
            else if (pages > 1)
                PrintPageNumber(job, k + 1, lay.pageH);
            if (k + 1 < pages) job.NewPage();
        }
    };
    section(1);
    job.NewPage();
    section(2);
    if (!named.empty()) {
        job.NewPage();
        section(3);
    }
    return job.EndDoc();
}

} // namespace flotan
