// Unpacking of values received over the bus, and the texts of the layer's
// own error numbers.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <platform/automation.h>

namespace platform::automation {

namespace {

// A QDBusArgument is read like a stream: each extraction moves it to the next element, so every
// begin call needs its matching end call, and the type has to be asked before each read.
QVariant ReadArgument(const QDBusArgument &arg) {
    switch (arg.currentType()) {
    case QDBusArgument::BasicType: {
        QVariant v = arg.asVariant();
        return v;
    }
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        arg >> inner;
        // The content of a variant can itself be a packed argument, so it goes through FromBus
        // again.
        return FromBus(inner.variant());
    }
    case QDBusArgument::ArrayType: {
        QVariantList out;
        arg.beginArray();
        while (!arg.atEnd()) {
            if (arg.currentType() == QDBusArgument::VariantType) {
                QDBusVariant inner;
                arg >> inner;
                out.push_back(FromBus(inner.variant()));
            } else {
                // Elements of a typed array are read by their own type. Nesting is kept: an array
                // holding 1 and the array 2, 3 becomes {1, {2, 3}}.
                out.push_back(ReadArgument(arg));
            }
        }
        arg.endArray();
        return out;
    }
    // A structure becomes a plain list of its fields in order; the receiver can no longer tell it
    // from an array.
    case QDBusArgument::StructureType: {
        QVariantList out;
        arg.beginStructure();
        while (!arg.atEnd())
            out.push_back(ReadArgument(arg));
        arg.endStructure();
        return out;
    }
    // Maps are not unpacked into a list; they pass on as asVariant gives them.
    default:
        return arg.asVariant();
    }
}

} // namespace

// Values that match no wrapper or list type come back unchanged. An object path thus keeps its
// QDBusObjectPath type, which Object::ObjectFrom relies on.
QVariant FromBus(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) return ReadArgument(v.value<QDBusArgument>());
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return FromBus(v.value<QDBusVariant>().variant());
    // toList selects the list overload, which unpacks each element in turn.
    if (v.metaType() == QMetaType::fromType<QVariantList>()) return FromBus(v.toList());
    // The bus hands an array of strings over already unpacked, as a string
    // list: it becomes a list like every other array.
    if (v.metaType() == QMetaType::fromType<QStringList>()) {
        QVariantList out;
        for (const QString &s : v.toStringList())
            out.push_back(s);
        return out;
    }
    return v;
}

// Count and order stay the same, so arguments keep their positions.
QVariantList FromBus(const QVariantList &list) {
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant &v : list)
        out.push_back(FromBus(v));
    return out;
}

QString StandardDescription(int number) {
    switch (number) {
    case kErrCannotCreateObject:
        return QStringLiteral("Automation server can't create object");
    case kErrNoSuchMember:
        return QStringLiteral("Object doesn't support this property or method");
    case kErrWrongArguments:
        return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case kErrObjectRequired:
        return QStringLiteral("Object required");
    case kErrAutomation:
        return QStringLiteral("Automation error");
    default:
        return QStringLiteral("Automation error");
    }
}

} // namespace platform::automation
