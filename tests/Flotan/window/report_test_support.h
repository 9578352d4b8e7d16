// Helpers of the report tests: print dialogs answered with a PDF file of the
// test's own, and the text of a printed PDF read back with pdftotext.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace flotan::testing {

// While alive, every print dialog is confirmed with a PDF file in a private
// folder, on letter paper in the orientation asked for; each confirmation
// names a new file.
class PdfPrinting {
public:
    explicit PdfPrinting(bool landscape = false);
    ~PdfPrinting();
    // The file of the last confirmed dialog.
    QString LastFile() const { return last_; }
    int Dialogs() const { return dialogs_; }
    // Makes the next dialog a refusal.
    void RefuseNext() { refuseNext_ = true; }
    // Points the next job at a file that cannot be written.
    void BreakNext() { breakNext_ = true; }

private:
    QTemporaryDir dir_;
    QString last_;
    int dialogs_ = 0;
    bool refuseNext_ = false;
    bool breakNext_ = false;
};

// The text of each page of a PDF file (pdftotext -layout). The test fails
// when pdftotext is missing or the file cannot be read.
QStringList PdfPages(const QString &path);

// A word of a printed page and its box in points from the page's top left
// corner (pdftotext -bbox).
struct PdfWordBox {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The words of page `page` (from 1) of a PDF file, in reading order.
std::vector<PdfWordBox> PdfWords(const QString &path, int page = 1);

// How many times a text occurs in a text.
int Occurrences(const QString &text, const QString &what);

} // namespace flotan::testing
