// Client side of automation: attaching to a running program by its bus name
// and calling members of its objects by name.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <unistd.h>

#include <platform/automation.h>

namespace platform::automation {

namespace {

// Splits the text of an automation bus error ("<number>: <description>").
Error ErrorFromReply(const QDBusMessage &reply) {
    Error e;
    if (reply.errorName() == QLatin1String(kErrorName)) {
        const QString msg = reply.errorMessage();
        const int colon = msg.indexOf(QLatin1Char(':'));
        bool ok = false;
        // Only the first colon splits the text: for "438: Object: x" the colon is at 3, n is 438
        // and the description is "Object: x". A colon at index 0, or none, leaves n at 0 and leads
        // to the fallback below.
        const int n = colon > 0 ? msg.left(colon).trimmed().toInt(&ok) : 0;
        if (ok && n != 0) {
            e.Number = n;
            e.Description = msg.mid(colon + 1).trimmed();
            return e;
        }
        // Text that comes under the automation error name but has no usable number is kept whole,
        // so the peer's words still reach the caller.
        e.Number = kErrAutomation;
        e.Description = msg;
        return e;
    }
    // A transport failure: the peer went away, timed out or does not
    // speak this protocol.
    e.Number = kErrAutomation;
    e.Description = StandardDescription(kErrAutomation) + QStringLiteral(" (") + reply.errorName() +
                    QStringLiteral(": ") + reply.errorMessage() + QLatin1Char(')');
    return e;
}

} // namespace

Object::Object(QDBusConnection connection, QString service, QString path)
    : connection_(std::move(connection)), service_(std::move(service)), path_(std::move(path)) {}

// Get, Put and Call all end here. The error is cleared first, so a caller can reuse one Error and
// it then speaks of this call alone. The calling thread waits for the reply, up to kCallTimeout.
// An invalid QVariant means a failure or a member without a value; only the error tells them
// apart.
QVariant Object::Invoke(const QString &member, CallKind kind, const QVariantList &args, Error &error) const {
    error = Error{};
    if (IsNull()) {
        error.Number = kErrObjectRequired;
        error.Description = StandardDescription(kErrObjectRequired);
        return {};
    }
    QDBusMessage msg =
        QDBusMessage::createMethodCall(service_, path_, QLatin1String(kInterface), QLatin1String(kInvoke));
    // The dispatcher insists on exactly three arguments, so args travels as one list; an empty
    // list still fills the third place.
    msg << member << static_cast<int>(kind) << QVariant::fromValue(args);
    const QDBusMessage reply = connection_.call(msg, QDBus::Block, kCallTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = ErrorFromReply(reply);
        return {};
    }
    // The result is a list of zero (no value) or one variant.
    if (reply.arguments().isEmpty()) return {};
    const QVariant v = FromBus(reply.arguments().first());
    // A result of 7 arrives as the list {7} and is handed out as 7.
    const QVariantList list = v.toList();
    return list.isEmpty() ? QVariant() : list.first();
}

QVariant Object::Get(const QString &member, const QVariantList &args, Error &error) const {
    return Invoke(member, CallKind::PropertyGet, args, error);
}

bool Object::Put(const QString &member, const QVariant &value, Error &error) const {
    Invoke(member, CallKind::PropertyPut, QVariantList{value}, error);
    return !error.IsSet();
}

QVariant Object::Call(const QString &member, const QVariantList &args, Error &error) const {
    return Invoke(member, CallKind::Method, args, error);
}

Object Object::ObjectFrom(const QVariant &value, Error &error) const {
    // The type must match exactly: a plain string that holds a path is refused, and the path "/"
    // counts as no object. On success the error is left as the caller passed it.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        const QString p = value.value<QDBusObjectPath>().path();
        if (!p.isEmpty() && p != QLatin1String("/")) return Object(connection_, service_, p);
    }
    error.Number = kErrObjectRequired;
    error.Description = StandardDescription(kErrObjectRequired);
    return {};
}

Object AttachRunning(const QString &progId, Error &error) {
    return AttachRunning(QDBusConnection::sessionBus(), progId, error);
}

Object AttachRunning(QDBusConnection connection, const QString &progId, Error &error) {
    error = Error{};
    auto fail = [&] {
        error.Number = kErrCannotCreateObject;
        error.Description = StandardDescription(kErrCannotCreateObject);
        return Object();
    };
    if (!connection.isConnected() || !connection.interface()) return fail();
    QDBusConnectionInterface *bus = connection.interface();
    const QDBusReply<bool> owned = bus->isServiceRegistered(progId);
    // A bus query that fails is treated like a name that nobody owns.
    if (!owned.isValid() || !owned.value()) return fail();
    // Only a program of this user is trusted with our files.
    const QDBusReply<uint> uid = bus->serviceUid(progId);
    if (!uid.isValid() || uid.value() != static_cast<uint>(::getuid())) return fail();
    // No call is made to the application object here. If the program has nothing registered at
    // that path, the caller learns it from the first Get, Put or Call.
    return Object(connection, progId, QLatin1String(kApplicationPath));
}

} // namespace platform::automation
