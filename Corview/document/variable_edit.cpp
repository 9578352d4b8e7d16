/*
 * Turns a variable's settings into editable texts and writes the edited texts back.
 * ReadVariableFields makes the texts; ApplyVariableEdit compares the returned ones with them, has
 * CheckVariableFields test them, and then sets what differs. Value, low limit and high limit are
 * the object's reals 0, 1 and 2, each a literal number or a link to another real object. One text
 * covers both cases: a name in the VariableSources list is a link, and other text must parse as a
 * number.
 */
#include "document/variable_edit.h"

#include "document/edit_transaction.h"
#include "document/number_fields.h"

#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <QRegularExpression>
#include <cfloat>
#include <unordered_set>

namespace {

bool ParseUnitsText(const QString &text, s_UnitDimensions &dims) {
    dims = s_UnitDimensions{};
    static const QRegularExpression kPart(QStringLiteral("^([LMTI])(?:\\^(-?\\d+))?$"));
    for (const QString &part : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto m = kPart.match(part);
        if (!m.hasMatch()) return false;
        bool ok = true;
        const int e = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(&ok);
        if (!ok || e < -128 || e > 127) return false;
        dims.power[QStringLiteral("LMTI").indexOf(m.captured(1))] = int8_t(e);
    }
    return true;
}

QString Format(double v, int decimals) { return QString::asprintf("%.*f", decimals, v); }

// A length of 2.5 in a model with 3 places reads 2.500, while a dimensionless 2.5 reads 2.500000.
int Decimals(kx_OBJ v, const s_UnitDimensions &dims) {
    return kx_IsDimensionless(dims) ? 6 : kx_GetModelPlaces(kx_GetObjectModel(v));
}

// The text of real n: a number, or the name of the object supplying it.
QString RealText(kx_OBJ v, int n, int decimals) {
    kx_OBJ support = nullptr;
    double value = 0.0;
    if (kx_GetObjectRealOrRealSupport(v, n, &support, &value) != 0) return {};
    return support ? QString::fromLatin1(kx_GetObjectName(support)) : Format(value, decimals);
}

// A text read as a number, or as the name of a listed source.
} // namespace

bool ReadVariableSource(kx_OBJ v, const QString &text, double &value, kx_OBJ &object) {
    QStringList names;
    VariableSources(v, &names);
    object = nullptr;
    // Names are tried before numbers, and only listed ones count, so the name of an object that
    // depends on v is never taken as a link.
    if (names.contains(text.trimmed())) {
        object = kx_GetObjectFromName(kx_GetObjectModel(v), text.trimmed().toLatin1().constData());
        s_UnitedReal r{};
        value = object && kx_EvalReal(object, &r) ? r.value : 0.0;
        return object != nullptr;
    }
    return ParseStrictReal(text, value);
}

namespace {
bool ReadSource(kx_OBJ v, const QString &text, double &value, kx_OBJ &object) {
    return ReadVariableSource(v, text, value, object);
}
} // namespace

QStringList VariableSources(kx_OBJ variable, QStringList *names) {
    // The variable and all that depends on it are left out, since taking its value from one of
    // them would close a dependency loop.
    std::unordered_set<kx_OBJ> excluded{variable};
    SDAH deps{0, nullptr};
    kx_GetAllDependents(variable, &deps);
    for (int i = 0; i < kx_GetSizeSDAH(&deps); ++i) excluded.insert(kx_GetAtSDAH(&deps, i));
    // Resizing to zero gives up the kernel's array once the handles are copied into the set.
    kx_RedimSDAH(&deps, 0);
    QStringList items;
    for (kx_OBJ o = kx_GetModelFirstObj(kx_GetObjectModel(variable)); o; o = kx_GetObjectNextObj(o)) {
        if (excluded.count(o) || kx_GetObjectClass(o) != KX_CLASS_REAL) continue;
        items << QStringLiteral("%1 %2").arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))),
                                            QString::fromLatin1(kx_GetObjectName(o)));
        // Appended in step with items, so in a list that came in empty, names[i] is the bare name
        // of the object described by items[i].
        if (names) *names << QString::fromLatin1(kx_GetObjectName(o));
    }
    return items;
}

VariableFields ReadVariableFields(kx_OBJ v) {
    VariableFields f;
    f.name = QString::fromLatin1(kx_GetObjectName(v));
    f.layer = kx_GetObjectLayer(v);
    f.locked = kx_GetObjectLocked(v);
    const char *remark = kx_GetObjectRemark(v);
    f.userData = QString::fromLatin1(remark ? remark : "");
    s_UnitDimensions dims{};
    kx_GetRealUnitDimensions(v, &dims);
    char buf[64] = {0};
    kx_FormatUnitDimensions(dims, buf, sizeof buf);
    f.units = QString::fromLatin1(buf).trimmed();
    const int d = Decimals(v, dims);
    f.value = RealText(v, 0, d);
    f.low = RealText(v, 1, d);
    f.high = RealText(v, 2, d);
    // A missing limit is stored as -DBL_MAX or DBL_MAX. It is recognised by its text, formatted
    // with the same decimals as the field, and becomes blank; ApplyVariableEdit turns a blank back
    // into the same bound.
    if (f.low == Format(-DBL_MAX, d)) f.low.clear();
    if (f.high == Format(DBL_MAX, d)) f.high.clear();
    return f;
}

QString CheckVariableFields(kx_OBJ v, const VariableFields &f) {
    s_UnitDimensions units{};
    if (!ParseUnitsText(f.units, units)) return QStringLiteral("The units %1 are not unit dimensions.").arg(f.units);
    // A typed number has no object and passes, taking the variable's units; so does an object
    // whose dimensions cannot be read.
    auto sameUnits = [&units](kx_OBJ o) {
        s_UnitDimensions d{};
        return !o || kx_GetRealUnitDimensions(o, &d) != 0 || kx_SameUnitDimensions(d, units);
    };
    double value = 0.0, low = -DBL_MAX, high = DBL_MAX;
    kx_OBJ vo = nullptr, lo = nullptr, ho = nullptr;
    if (!ReadSource(v, f.value, value, vo))
        return QStringLiteral("Please enter a number or select a Variable or Formula object from the list.");
    const QString limitMessage = QStringLiteral(
        "Please enter a number, select a Variable or Formula object from the list or leave blank to indicate no limit.");
    if (!f.low.trimmed().isEmpty()) {
        if (!ReadSource(v, f.low, low, lo)) return limitMessage;
        if (!sameUnits(lo)) return QStringLiteral("The object chosen for the low limit has different units.");
    }
    if (!f.high.trimmed().isEmpty()) {
        if (!ReadSource(v, f.high, high, ho)) return limitMessage;
        if (!sameUnits(ho)) return QStringLiteral("The object chosen for the high limit has different units.");
    }
    // The limits themselves are allowed: with a low limit of 2, a value of 2 passes and 1.5 is
    // refused. If low exceeds high, no value gets through both tests. A linked value or limit is
    // compared by what it evaluates to now.
    if (value < low) return QStringLiteral("Cannot set value of Variable below its lower limit.");
    if (value > high) return QStringLiteral("Cannot set value of Variable above its upper limit.");
    if (!sameUnits(vo)) return QStringLiteral("The object chosen for the value has different units.");
    if (f.userData.contains(QLatin1Char('"')))
        return QStringLiteral("Illegal user data; double quotes\nare not allowed in user data.");
    return {};
}

QString ApplyVariableEdit(CVzfDoc &doc, kx_OBJ v, const VariableFields &before, const VariableFields &in, bool creating) {
    VariableFields after = in;
    after.userData = after.userData.trimmed();
    if (!creating && after == before) return {};
    // Every refusal, here and for the name below, comes before the first setter, so a refused edit
    // leaves the variable untouched.
    if (const QString refusal = CheckVariableFields(v, after); !refusal.isEmpty()) return refusal;
    const QByteArray name = after.name.toLatin1();
    // Only a changed name is tested, because the present one is already in use by the variable
    // itself.
    if (after.name != before.name) {
        if (const int code = kx_ValidObjectName(kx_GetObjectModel(v), name.constData()))
            return code == 10 ? QStringLiteral("Object name %1 is already in use.").arg(after.name)
                              : QStringLiteral("Invalid object name: %1\n error %2").arg(after.name).arg(kx_GetErrorNumber(code));
    }
    // How far the change reaches: 1 for name, lock, user data or layer, 2 for a real or the units.
    // It never goes down, so a rename together with a new value ends at 2.
    int level = creating ? 2 : 0;
    if (after.name != before.name) kx_SetObjectName(v, name.constData()), level = std::max(level, 1);
    if (after.locked != before.locked) kx_SetObjectLocked(v, after.locked), level = std::max(level, 1);
    if (after.userData != before.userData) {
        kx_SetObjectRemark(v, after.userData.isEmpty() ? nullptr : after.userData.toLatin1().constData());
        level = std::max(level, 1);
    }
    if (after.layer != before.layer) kx_SetObjectLayer(v, after.layer), level = std::max(level, 1);
    // Writes real n as a link when the text names a source, otherwise as a literal; blank text
    // gives the literal none. The text has already passed CheckVariableFields, and the rename
    // above cannot upset the lookup because a variable is not among its own sources.
    auto setReal = [v](int n, const QString &text, double none) {
        double value = none;
        kx_OBJ object = nullptr;
        if (!text.trimmed().isEmpty()) ReadSource(v, text, value, object);
        if (object) {
            s_RealSupItem item{};
            item.kind = KXRS_REAL_SUPPORT;
            item.value.obj = object;
            kx_SetObjectRealSupUsingPattern(v, n, &item);
        } else {
            s_RealSupItem item{};
            item.kind = KXRS_LITERAL;
            item.value.real = value;
            kx_SetObjectRealSupUsingPattern(v, n, &item);
        }
    };
    // Texts are compared, not numbers, so a stored 1/3 shown as 0.333333 keeps its full precision
    // unless that text is edited. A new variable gets all three reals written, whatever before
    // holds.
    if (after.value != before.value || creating) setReal(0, after.value, 0.0), level = 2;
    if (after.low != before.low || creating) setReal(1, after.low, -DBL_MAX), level = 2;
    if (after.high != before.high || creating) setReal(2, after.high, DBL_MAX), level = 2;
    if (after.units != before.units) {
        s_UnitDimensions dims{};
        ParseUnitsText(after.units, dims);
        kx_SetRealUnitDimensions(v, dims);
        level = 2;
    }
    if (creating) {
        kx_SetObjectFormatted(v, 1);
        doc.Selection().clear();
        doc.Selection().push_back(v);
    }
    EditTransaction tx(doc,
                       QStringLiteral("%1 %2  %3")
                           .arg(creating ? QStringLiteral("Created") : QStringLiteral("Edited"),
                                CVzfDoc::ObjectTypeAndName(v), after.value),
                       creating ? 12 : HINT_MODEL_CHANGED);
    // Level 1 leaves the reals and units as they were, so invalidating the object is enough; a
    // level 2 change is handed to the transaction, which must have it before Commit.
    if (level == 1) kx_InvalidateObject(v);
    else tx.Touch(v);
    tx.Commit();
    doc.SetCurrentObject(v);
    doc.SetLastEdited(v);
    return {};
}
