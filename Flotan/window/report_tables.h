// Printed tables of the hydrostatics program: the section data, the
// curves-of-form and Bonjean tables and the stability table, laid out on a
// print job in twips. The layouts take plain data (the texts the windows
// show), so they are printed and tested without the windows.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace platform {
class PrintJob;
}

namespace flotan {

struct ResultTable;

struct ReportPens {
    int Light = 3;
    int Medium = 5;
    int Heavy = 10;
};

struct SectionDataReport {
    QString FontName = "Courier New";
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    float Sink = 0, Trim = 0, Heel = 0; // Trim as held: the user sees -Trim
    QString LengthUnit;
    std::array<QString, 8> Headings;
    std::vector<std::array<QString, 8>> Rows;
    ReportPens Pens;
};

// Which rows of a table go on which page: a part of a table shows the
// heading row and data rows First..Last (1-based, inclusive; Last < First
// for a table without data rows).
struct TablePart {
    int Group = 0;
    int First = 1;
    int Last = 0;
};
using PagePlan = std::vector<std::vector<TablePart>>;

// Rows of a one-table-a-page report: dataRows rows, rowsPerPage a page.
// Empty when rowsPerPage < 1.
PagePlan PlanRowPages(int dataRows, int rowsPerPage);

// Tables of the curves-of-form window in column groups: groups tables of
// dataRows rows, rowHeight and the available height in twips. Whole tables
// stack on a page 720 twips apart while they fit; a taller table is split
// into parts that each repeat the heading row and fit the page. Empty when
// not even one data row fits.
PagePlan PlanGroupPages(int groups, int dataRows, int rowHeight, int available);

// The section-data report (one page a block of stations). False when the
// job failed or the page holds no row; the job then carries the reason.
bool PrintSectionData(platform::PrintJob &job, const SectionDataReport &report);

struct FormTableReport {
    bool Bonjean = false; // the Bonjean table, else the form-curves table
    QString FontName = "Courier New";
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    float Trim = 0; // as held: the user sees -Trim
    // The form-curves table's metacentric heights are for this height of
    // the centre of gravity (KG), printed beside the trim.
    float ZCG = 0;
    QString LengthUnit;
    int Rows = 0, Cols = 0;
    std::vector<QString> Cells; // row-major, row 0 the headings
    ReportPens Pens;
    const QString &Cell(int r, int c) const { return Cells[size_t(r) * size_t(Cols) + size_t(c)]; }
};
FormTableReport MakeFormTableReport(const ResultTable &table, bool bonjean);

// The form-curves or the Bonjean table.
bool PrintFormTable(platform::PrintJob &job, const FormTableReport &report);

struct StabilityTableReport {
    QString FontName = "Courier New";
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    float Displ = 0, SpecWt = 1;
    float CG[3] = {};
    QString LengthUnit, WeightUnit;
    bool TrimFree = true;
    std::array<QString, 6> CritPtName;
    int Rows = 0, Cols = 0;
    std::vector<QString> Cells;
    ReportPens Pens;
    const QString &Cell(int r, int c) const { return Cells[size_t(r) * size_t(Cols) + size_t(c)]; }
};
// The two lines of the run's inputs printed under the stability title.
QStringList StabilityInputLines(const StabilityTableReport &r);

bool PrintStabilityTable(platform::PrintJob &job, const StabilityTableReport &report);

// The line that names where a printed page comes from: "Offsets: " and the
// offsets file's name, then "   Settings: " and the settings file's when
// there is one; empty without an offsets file.
QString SourceLine(const QString &offsetsFile, const QString &settingsFile);
// The locale of the user's dates and times (LC_ALL, LC_TIME or LANG of the
// environment), and the date line of a printed report in it: the short
// date, two blanks and the time.
QLocale UserTimeLocale();
QString ReportDateLine();
// The date line of a page heading, after the source line when there is one.
QString HeadingDateLine(const QString &source);

// The text of a number with a mask, without padding.
QString Masked(float value, const char *mask);
// The same with every decimal the mask gives, also past the seven digits
// a single carries, those added as zeros (1026.5 with "0.000000" is
// "1026.500000").
QString MaskedAllDecimals(float value, const char *mask);

// The line that names the centre of gravity height the metacentric heights
// of a curves-of-form run use: "GMT and GML for ZCG = 1.500 m".
QString FormCurvesKGLine(float zcg, const QString &lengthUnit);

} // namespace flotan
