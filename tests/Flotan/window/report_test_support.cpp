/*
 * Answers print dialogs by pointing the printer at a numbered PDF in a temporary folder, then
 * turns such a file back into page texts or word boxes by running pdftotext. The dialog function
 * and its owner share the dialog count, the last path and two one-shot flags. A reader that fails
 * records a test failure and returns an empty result, so callers check for emptiness before
 * indexing.
 */
#include "report_test_support.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <platform/printer.h>

namespace flotan::testing {

PdfPrinting::PdfPrinting(bool landscape) {
    platform::SetPrintDialogFunction([this, landscape](QWidget *, QPrinter &printer) {
        // Refused dialogs count too, so file numbers can skip: confirm, refuse, confirm gives
        // report1.pdf, then report3.pdf.
        ++dialogs_;
        if (refuseNext_) {
            // Returning here leaves last_ and a pending breakNext_ untouched for the next
            // confirmed dialog.
            refuseNext_ = false;
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        last_ = breakNext_ ? dir_.filePath("missing/folder/report.pdf")
                           : dir_.filePath(QString("report%1.pdf").arg(dialogs_));
        breakNext_ = false;
        printer.setOutputFileName(last_);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
        return true;
    });
}

// The installed function captures this, so it must be removed before the members it writes to are
// destroyed.
PdfPrinting::~PdfPrinting() { platform::SetPrintDialogFunction({}); }

QStringList PdfPages(const QString &path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString() << p.errorString().toStdString();
        return {};
    }
    // Ligatures (fi, ffi) read back as their letters.
    QStringList pages =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).split('\f');
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into three pieces and the
    // empty third is dropped.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

std::vector<PdfWordBox> PdfWords(const QString &path, int page) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox could not read " << path.toStdString();
        return {};
    }
    std::vector<PdfWordBox> words;
    static const QRegularExpression re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({m.captured(5).replace("&amp;", "&"), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// Overlapping matches count: "aa" occurs twice in "aaa".
int Occurrences(const QString &text, const QString &what) { return text.count(what); }

} // namespace flotan::testing
