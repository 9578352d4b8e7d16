#include "document/object_reals.h"

#include "document/error_texts.h"
#include "document/number_fields.h"

#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/value_rules.h>

std::vector<RealRow> ReadRealRows(kx_OBJ object, int first, int count, int decimals) {
    std::vector<RealRow> rows;
    const int n = kx_NRealsAndRealSups(object);
    const int end = count < 0 ? n : std::min(n, first + count);
    for (int i = first; i < end; ++i) {
        kx_OBJ support = nullptr;
        double value = 0.0;
        kx_GetObjectRealOrRealSupport(object, i, &support, &value);
        RealRow r;
        r.constant = support == nullptr;
        r.text = support ? QString::fromLatin1(kx_GetObjectName(support)) : QString::asprintf("%.*f", decimals, value);
        r.hasExact = support == nullptr;
        r.exact = value;
        rows.push_back(r);
    }
    return rows;
}

std::vector<kx_OBJ> RealObjectsOfLengthPower(kx_OBJ object, int power) {
    std::vector<kx_OBJ> out;
    kx_MODEL model = object ? kx_GetObjectModel(object) : nullptr;
    if (!model) return out;
    SDAH deps{0, nullptr};
    kx_GetAllDependents(object, &deps);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (o == object || kx_GetObjectClass(o) != KX_CLASS_REAL || kx_IsInSDAH(&deps, o)) continue;
        s_UnitDimensions dims{};
        if (kx_GetRealUnitDimensions(o, &dims) != 0) continue;
        if (dims.power[KXUD_L] == power && !dims.power[KXUD_M] && !dims.power[KXUD_T] && !dims.power[KXUD_I])
            out.push_back(o);
    }
    kx_RedimSDAH(&deps, 0);
    return out;
}

QString CheckRealRow(kx_OBJ object, const QString &text, int power, bool offersObjects) {
    double v = 0.0;
    if (ParseStrictReal(text, v)) return {};
    if (!offersObjects) return QStringLiteral("Please enter a number.");
    // A name only of an object the row's drop-down offers: real-valued, of
    // the row's units, neither the object nor one of its dependents.
    const QByteArray name = text.trimmed().toLatin1();
    for (kx_OBJ o : RealObjectsOfLengthPower(object, power))
        if (const char *n = kx_GetObjectName(o); n && name == n) return {};
    return QStringLiteral("Please enter a number or select a Variable or Formula object from the list.");
}

namespace {

// The number of a row: the value read from the object while its text is
// the one shown for it (a text rounded to the decimals shown must not
// round the value), else the text's number. False when the text is a name.
bool RowNumber(const RealRow &r, double &v) {
    if (r.hasExact) {
        v = r.exact;
        return true;
    }
    return ParseStrictReal(r.text, v);
}

} // namespace

QStringList WriteRealRows(kx_OBJ object, int first, const std::vector<RealRow> &rows, bool variable) {
    if (variable) kx_TrimSDARSToFixed(object);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int n = first + int(i);
        double v = 0.0;
        if (RowNumber(rows[i], v)) {
            if (kx_SetObjectRealConstant(object, n, v) != 0) kx_SetObjectReal(object, n, v);
        } else {
            s_RealSupItem item{};
            item.kind = KXRS_REAL_SUPPORT;
            item.value.obj = kx_GetObjectFromName(kx_GetObjectModel(object), rows[i].text.trimmed().toLatin1().constData());
            if (kx_SetObjectRealSupUsingPattern(object, n, &item) != 0) {
                kx_SetObjectReal(object, n, 0.0);
                kx_SetObjectRealSupUsingPattern(object, n, &item);
            }
        }
    }
    kx_InvalidateObject(object);
    const int type = kx_GetObjectType(object);
    const int count = int(rows.size());
    QStringList warnings;
    // A list the user may lengthen or shorten is checked for its length
    // first; its values are checked whatever that check said.
    if (variable) {
        if (const int e = kx_IsLegalNumSupports(type, count))
            warnings << QStringLiteral(
                            "WARNING: You have specified %1 value%2.\nThis will cause geometry error %3:\n")
                                .arg(count)
                                .arg(count >= 2 ? QStringLiteral("s") : QString())
                                .arg(kx_GetErrorNumber(e)) +
                            GetKernelErrorText(e);
    }
    // The values as the object now holds them: a row that names a Variable
    // or Formula counts with that object's value.
    SDAF reals{0, nullptr};
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        if (kx_GetObjectReal(object, first + i, &v) != 0) RowNumber(rows[size_t(i)], v);
        kx_AppendToSDAF(&reals, v);
    }
    const int e = kx_QualifyFloats(type, &reals);
    kx_RedimSDAF(&reals, 0);
    if (e)
        // The reals paired with a list's supports say "values"; a list of
        // reals of its own, whose rows the user may add, "value(s)".
        warnings
            << QStringLiteral(
                   "WARNING: One or more of the %1 %2 you have specified\nwill cause geometry error %3:\n")
                       .arg(count)
                       .arg(variable ? QStringLiteral("value(s)") : QStringLiteral("values"))
                       .arg(kx_GetErrorNumber(e)) +
                   GetKernelErrorText(e);
    return warnings;
}

QString ListRealsCaption(int type) {
    switch (type) {
    case KX_TYPE_POLYGRAPH:
    case KX_TYPE_POLYCURVE:
    case KX_TYPE_POLYSNAKE:
    case KX_TYPE_POLYSURF:
        return QStringLiteral("End Parameter Values");
    case KX_TYPE_BLENDPOINT:
    case KX_TYPE_NURBCURVE:
    case KX_TYPE_NURBSNAKE:
    case KX_TYPE_NURBSURF:
        return QStringLiteral("Edit Weights");
    default:
        return {};
    }
}

int RealKindOfPattern(kx_OBJ object, int n) {
    char pattern[64] = {};
    if (!object || kx_GetTypePattern(kx_GetObjectType(object), pattern) <= 0) return 0;
    const auto kind = [](char c) { return c == 'f' ? 1 : c == 'K' ? 255 : 0; };
    bool inList = false;
    int count = 0;
    for (const char *c = pattern; *c; ++c) {
        if (*c == '(') inList = true;
        if (*c != 'f' && *c != 'd' && *c != 't' && *c != 'K') continue;
        if (inList || ++count == n) return kind(*c);
    }
    return 0;
}

int HasRealOfLengthPower(kx_OBJ object, int power) {
    return RealObjectsOfLengthPower(object, power).empty() ? 0 : 1;
}
