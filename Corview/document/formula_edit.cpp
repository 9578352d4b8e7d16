#include "document/formula_edit.h"

#include "document/edit_transaction.h"
#include "document/error_texts.h"

#include <kxkernel/access.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/replace.h>
#include <kxkernel/sda.h>

#include <QRegularExpression>
#include <vector>

namespace {

// The objects a refused record made for names it did not find.
void DropPlaceholders(SDAH &placeholders) {
    for (int i = kx_GetSizeSDAH(&placeholders) - 1; i >= 0; --i) kx_ObjectDestroy(kx_GetAtSDAH(&placeholders, i));
    kx_RedimSDAH(&placeholders, 0);
}

} // namespace

QString ExpressionErrorText(int code, const QString &expression) {
    switch (code) {
    case 15: return QStringLiteral("Invalid use of the default name '*'.");
    case 17: return QStringLiteral("An object is the wrong class of entity to serve as a support");
    case 19: return QStringLiteral("The object references itself as a support.");
    case 32:
        return expression.trimmed().isEmpty() ? QStringLiteral("Expression must be entered.")
                                               : QStringLiteral("Expression is incomplete.");
    case 35: return QStringLiteral("Unexpected open parenthesis.");
    case 53: return QStringLiteral("*0 or *1 used for support other than bead or ring.");
    case 56: return QStringLiteral("Predefined plane is not permitted in this position.");
    case 88: return QStringLiteral("Function in formula has too few arguments.");
    case 89: return QStringLiteral("Function in formula has too many arguments.");
    case 90: return QStringLiteral("The first argument of function in formula does not have the correct type.");
    case 91: return QStringLiteral("The second argument of function in formula does not have the correct type.");
    case 92: return QStringLiteral("The third argument of function in formula does not have the correct type.");
    case 93: return QStringLiteral("The formula is too long.");
    case 94: return QStringLiteral("The units of the operands of a sum ('+') do not match.");
    case 95: return QStringLiteral("A '*', '/' or '^' operation yields a unit power outside the range -127 to +127.");
    case 96: return QStringLiteral("The units of the operands of a sum ('-') do not match.");
    case 97:
        return QStringLiteral("Invalid fundamental unit specified: must be a combination of powers of L (length), M "
                              "(mass), T (time) or I (intensity of electric current).");
    case 100:
        return QStringLiteral("The units resulting from evaluation of a formula differ from the units specified in "
                              "the formula definition.");
    case 101: return QStringLiteral("This object has a variable or formula as a support, which is not of the right units.");
    case 102:
        return QStringLiteral("In a function (such as \"MIN\") where all arguments must have the same units, "
                              "argument units were mixed.");
    case 103: return QStringLiteral("Missing operator inside formula.");
    case 104: return QStringLiteral("Missing '{' in formula.");
    case 105: return QStringLiteral("Missing '}' in formula.");
    case 106: return QStringLiteral("*UNIFORM used for support other than a knotlist.");
    default:
        // Every other error is an error too, told in the kernel's words.
        return GetKernelErrorText(code);
    }
}

QString UnitDimensionsText(int32_t code) {
    const int8_t length = int8_t(code & 0xFF), mass = int8_t((code >> 8) & 0xFF), time = int8_t((code >> 16) & 0xFF),
                 fourth = int8_t((code >> 24) & 0xFF);
    QString out;
    auto part = [&out](const char *letter, int e) {
        if (e == 0) return;
        out += e == 1 ? QString::fromLatin1(letter) : QStringLiteral("%1^%2").arg(QLatin1String(letter)).arg(e);
    };
    part("M", mass);
    part("L", length);
    part("T", time);
    part("I", fourth);
    return out;
}

FormulaFields ReadFormulaFields(kx_OBJ formula) {
    FormulaFields f;
    f.name = QString::fromLatin1(kx_GetObjectName(formula));
    f.layer = kx_GetObjectLayer(formula);
    f.locked = kx_GetObjectLocked(formula);
    const char *remark = kx_GetObjectRemark(formula);
    f.userData = QString::fromLatin1(remark ? remark : "");
    const int n = kx_GetObjectSyntax(formula, -1, nullptr);
    if (n > 0) {
        std::vector<char> buf(size_t(n) + 1, 0);
        if (kx_GetObjectSyntax(formula, -1, buf.data()) == 0) {
            const QString rec = QString::fromLatin1(buf.data());
            const int open = rec.indexOf(QLatin1Char('{')), close = rec.indexOf(QLatin1Char('}'), open + 1);
            if (open >= 0 && close > open) {
                f.expression = rec.mid(open + 1, close - open - 1).trimmed();
                // The units stand between the closing brace and the ";".
                const int end = rec.indexOf(QLatin1Char(';'), close);
                f.units = rec.mid(close + 1, end < 0 ? -1 : end - close - 1).trimmed();
            }
        }
    }
    return f;
}

QString CheckFormulaTexts(const FormulaFields &f) {
    static const QRegularExpression kRecordMarks(QStringLiteral("[{};\"]"));
    if (f.expression.contains(kRecordMarks))
        return QStringLiteral("The expression may not hold the characters { } ; or \".");
    if (f.expression.trimmed().isEmpty()) return QStringLiteral("Expression must be entered.");
    if (f.userData.contains(QLatin1Char('"')))
        return QStringLiteral("Illegal user data; double quotes\nare not allowed in user data.");
    if (f.userData.size() > 40) return QStringLiteral("User data is too long (40 character limit).");
    static const QRegularExpression kUnits(QStringLiteral("^[MLTI0-9^\\- ]*$"));
    if (!kUnits.match(f.units).hasMatch()) return QStringLiteral("The units %1 are not unit dimensions.").arg(f.units);
    const QByteArray name = f.name.toLatin1();
    if (const int code = kx_ValidForObjectName(name.constData()))
        return QStringLiteral("Invalid object name: %1\n error %2").arg(f.name).arg(kx_GetErrorNumber(code));
    if (f.layer < 0 || f.layer > 255) return QStringLiteral("Please enter an integer between 0 and 255.");
    return {};
}

QByteArray FormulaRecord(const FormulaFields &f) {
    QByteArray r = "Formula " + f.name.toLatin1() + " L:" + QByteArray::number(f.layer);
    const QString data = f.userData.trimmed();
    if (!data.isEmpty()) r += " \"" + data.toLatin1() + "\"";
    r += " / { " + f.expression.toLatin1() + " } " + f.units.toLatin1() + " ; ";
    return r;
}

QString TryFormula(kx_MODEL model, const QString &expression, const QString &units, double *value) {
    FormulaFields f;
    f.name = QString::fromLatin1(kx_MakeTempName(model));
    f.expression = expression;
    f.units = units;
    if (const QString refusal = CheckFormulaTexts(f); !refusal.isEmpty()) return refusal;
    // The trial object reports nothing to the document: no read report, no
    // error, no creation or destruction.
    static const int kQuiet[] = {KXCB_READ_REPORT, KXCB_OBJECT_ERROR, KXCB_OBJECT_CREATED, KXCB_OBJECT_DESTROYED};
    kx_CallbackFn saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = kx_GetCallback(kQuiet[i]);
        kx_SetCallback(kQuiet[i], nullptr);
    }
    SDAH placeholders{0, nullptr};
    kx_OBJ trial = kx_CreateObjectFromSyntax(model, FormulaRecord(f).constData(), &placeholders);
    QString message;
    if (!trial) {
        message = QStringLiteral("The expression could not be read.");
    } else {
        kx_ForceValidTable(trial);
        // A name that is no object is told as such: the error the kernel
        // gives the expression then comes from the stand-in it made for it.
        if (kx_GetSizeSDAH(&placeholders) > 0) message = QStringLiteral("Unrecognized object name in expression.");
        else if (const int e = kx_GetObjectError(trial)) message = ExpressionErrorText(e, expression);
        else if (value) kx_GetRealValue(trial, value);
        kx_ObjectDestroy(trial);
    }
    DropPlaceholders(placeholders);
    for (int i = 0; i < 4; ++i) kx_SetCallback(kQuiet[i], saved[i]);
    return message;
}

QString ApplyFormulaEdit(CVzfDoc &doc, kx_OBJ &formula, const FormulaFields &before, const FormulaFields &in,
                         bool creating) {
    FormulaFields after = in;
    after.userData = after.userData.trimmed();
    if (!creating && after == before) {
        doc.SetCurrentObject(formula);
        return {};
    }
    if (const QString refusal = CheckFormulaTexts(after); !refusal.isEmpty()) return refusal;
    const int level = creating || after.expression != before.expression || after.units != before.units
                          ? 2
                          : 1;
    kx_MODEL model = doc.Model();
    const QByteArray oldName = QByteArray(kx_GetObjectName(formula));
    if (after.name != before.name && kx_GetObjectFromName(model, after.name.toLatin1().constData()))
        return QStringLiteral("Object name %1 is already in use.").arg(after.name);
    // The old Formula steps aside under a temporary name while the new one
    // is built under the name the user wants.
    kx_SetObjectName(formula, kx_MakeTempName(model));
    kx_CallbackFn saved = kx_GetCallback(KXCB_OBJECT_ERROR);
    kx_SetCallback(KXCB_OBJECT_ERROR, nullptr);
    SDAH placeholders{0, nullptr};
    kx_OBJ made = kx_CreateObjectFromSyntax(model, FormulaRecord(after).constData(), &placeholders);
    int error = made ? 0 : KX_ERR_OUT_OF_RANGE;
    bool unresolved = false;
    if (made) {
        kx_ForceValidTable(made);
        error = kx_GetObjectError(made);
        unresolved = kx_GetSizeSDAH(&placeholders) > 0;
    }
    kx_SetCallback(KXCB_OBJECT_ERROR, saved);
    if (error != 0 || unresolved) {
        // The new Formula is in error: it goes, and the old one stays.
        if (made) kx_ObjectDestroy(made);
        DropPlaceholders(placeholders);
        kx_SetObjectName(formula, oldName.constData());
        if (!made) return QStringLiteral("The Formula record could not be read.");
        return unresolved ? QStringLiteral("Unrecognized object name in expression.")
                          : ExpressionErrorText(error, after.expression);
    }
    kx_RedimSDAH(&placeholders, 0);
    kx_SetObjectLocked(made, after.locked);
    kx_ReplaceObject(formula, made, KX_REPLACE_SWAP_PLACE);
    formula = made;
    if (creating) {
        kx_SetObjectFormatted(made, 1);
        doc.Selection().clear();
        doc.Selection().push_back(made);
    }
    EditTransaction tx(doc,
                       QStringLiteral("%1 %2").arg(creating ? QStringLiteral("Created") : QStringLiteral("Edited"),
                                                   CVzfDoc::ObjectTypeAndName(made)),
                       creating ? 12 : HINT_MODEL_CHANGED);
    if (level == 1) kx_InvalidateObject(made);
    else tx.Touch(made);
    tx.Commit();
    kx_ForceValidTable(made);
    doc.SetCurrentObject(made);
    return {};
}
