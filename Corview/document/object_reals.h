// The reals of an object as rows of text: each a number or the name of the
// real-valued object that supplies it. Used by the table-of-reals dialog.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <vector>

struct RealRow {
    QString text;
    bool constant = true;
    // A number read from the object: its value in full, which the text may
    // show rounded. Written back as it is while the text is unchanged.
    bool hasExact = false;
    double exact = 0.0;
};

// The real-valued arguments from index `first` (to the end when count < 0),
// numbers with the given decimals.
std::vector<RealRow> ReadRealRows(kx_OBJ object, int first, int count, int decimals);
// The real-valued objects of the object's model, in model order, that a
// row of the given power of length offers: units exactly length to that
// power, neither the object itself nor one of its dependents.
std::vector<kx_OBJ> RealObjectsOfLengthPower(kx_OBJ object, int power);
// A row's refusal in words, empty when good. A number is always good; a
// row that offers no objects takes numbers only ("Please enter a
// number."); one that does also takes the name of an object it offers.
QString CheckRealRow(kx_OBJ object, const QString &text, int power, bool offersObjects);
// Writes the rows back from index `first`; with `variable` the object's
// variable list of reals is cut back first, so that the rows become the
// whole list. Returns the warnings the kernel's checks give, in order (the
// values stay as entered): for a variable list first its length, then its
// values; empty when none.
QStringList WriteRealRows(kx_OBJ object, int first, const std::vector<RealRow> &rows, bool variable);
// The caption of the table of the reals paired with a list of supports:
// "End Parameter Values" for the poly types, "Edit Weights" for the
// weighted ones, empty for the rest.
QString ListRealsCaption(int type);
// The kind byte of the n-th real (counted from 1) of the object's type: 1
// for a length ('f'), 0 for a plain number ('d', 't'), 255 for a curvature
// ('K'); a real of the variable list takes the list's first real letter; 0
// when the type has no such real. As a signed byte it is the power of
// length a real-valued object naming that real must have.
int RealKindOfPattern(kx_OBJ object, int n);
// 1 when the model holds a real-valued object, neither the object nor one
// of its dependents, whose units are exactly length to the power; else 0.
int HasRealOfLengthPower(kx_OBJ object, int power);
