// The model side of the Formula edit: the fields the dialog edits, the
// record the new Formula is built from, and its application in place of the
// old one. User text never shapes the record: a text that could end a part
// of it early is refused with a message, and a Formula that the kernel
// builds in error does not replace the old one.
#pragma once

#include "document/vzf_doc.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <cstdint>

struct FormulaFields {
    QString name;
    int layer = 0;
    QString userData;
    QString expression;
    QString units; // unit dimensions as text ("L", "M L^-3", ...)
    bool locked = false;
    bool operator==(const FormulaFields &) const = default;
};

// The fields of an existing Formula (its expression from its record).
FormulaFields ReadFormulaFields(kx_OBJ formula);
// The refusal of the texts, in words; empty when they may be used.
QString CheckFormulaTexts(const FormulaFields &fields);
// The record text of a Formula with these fields.
QByteArray FormulaRecord(const FormulaFields &fields);
// Builds a trial Formula of the expression and units (outside the model's
// names) and gives its value, or the kernel's error in words.
QString TryFormula(kx_MODEL model, const QString &expression, const QString &units, double *value);
// Applies the accepted fields: the new Formula takes the old one's place.
// Empty on success (formula then names the new object), else the message
// and the old Formula kept as it was.
QString ApplyFormulaEdit(CVzfDoc &doc, kx_OBJ &formula, const FormulaFields &before, const FormulaFields &after,
                         bool creating);

// The message of an expression error code: the expression edit's own text
// for the codes it names, the kernel's text for any other (every nonzero
// code is an error).
QString ExpressionErrorText(int code, const QString &expression);

// The text of a unit-dimension code (mass bits 8..15, length 0..7, time
// 16..23, fourth 24..31): "M", "L^-3" and so on, in the order M, L, T, I.
QString UnitDimensionsText(int32_t code);
