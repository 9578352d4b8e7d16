// The objects of a model that are in error: the lines of the Errors view,
// the sentence that explains an object's error details, and the error-list
// report. Model side only: the view shows what these build.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <vector>

struct ErrorListLine {
    QString text; // "%-11s %-16s %3i"
    kx_OBJ object = nullptr;
};

// The lines of the objects in error, in model order. Objects whose text
// form is not made yet are left out, and so is "support in error" unless
// showAll is set.
std::vector<ErrorListLine> CollectErrorLines(kx_MODEL model, bool showAll);

// The error number a list line names: its third word when it has exactly
// three, else its second.
int ErrorNumberOfLine(const QString &line);

// The details of an object's error in words: the kernel's details text with
// a template number in front becomes that template's sentence.
QString GetErrorDetailsText(kx_OBJ object);

// The error-list report of a model, lines ended by "\n". dateTime is the
// stamp of the writing ("%d-%b-%Y  %H:%M:%S").
QByteArray ErrorListReport(kx_MODEL model, bool showAll, const QString &dateTime);
