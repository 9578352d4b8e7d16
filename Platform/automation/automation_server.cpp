// Server side of automation: one dispatcher that owns a program's bus name
// and routes every Invoke on a registered object path to its target.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <unistd.h>

#include <platform/automation.h>

namespace platform::automation {

// One virtual object stands for the whole tree of paths: QtDBus hands it the messages, and the
// map, keyed by full object path, picks the target. Targets can therefore come and go without any
// new registration on the bus.
class Server::Dispatcher : public QDBusVirtualObject {
public:
    std::map<QString, Target *> targets;

    QString introspect(const QString &path) const override {
        if (targets.find(path.isEmpty() ? QStringLiteral("/") : path) == targets.end()) return {};
        return QStringLiteral("<interface name=\"%1\">"
                              "<method name=\"%2\">"
                              "<arg name=\"member\" type=\"s\" direction=\"in\"/>"
                              "<arg name=\"kind\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"arguments\" type=\"av\" direction=\"in\"/>"
                              "<arg name=\"result\" type=\"av\" direction=\"out\"/>"
                              "</method></interface>")
            .arg(QLatin1String(kInterface), QLatin1String(kInvoke));
    }

    // True tells QtDBus that the message has been answered here, with a result or an error; false
    // leaves the answer to QtDBus. Each path that returns true must therefore send exactly one
    // reply, or the caller waits until its timeout.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String(kInvoke))
            return false;
        auto replyError = [&](const Error &e) {
            connection.send(message.createErrorReply(QLatin1String(kErrorName), e.Text()));
            return true;
        };
        // Refuse peers that run as another user.
        if (connection.interface()) {
            const QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
            // A failed user query is refused like a foreign user, since uid holds no usable value
            // then.
            if (!uid.isValid() || uid.value() != static_cast<uint>(::getuid())) {
                connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                         QStringLiteral("Caller is not of this user")));
                return true;
            }
        }
        const QVariantList in = message.arguments();
        if (in.size() != 3) return replyError({kErrWrongArguments, StandardDescription(kErrWrongArguments)});
        const auto it = targets.find(message.path());
        // A null target stored under a path is answered like a path that was never registered.
        if (it == targets.end() || !it->second)
            return replyError({kErrObjectRequired, StandardDescription(kErrObjectRequired)});
        // Targets compare lower-case names only, so "Visible" and "VISIBLE" both arrive as
        // "visible".
        const QString member = in[0].toString().toLower();
        const int kind = in[1].toInt();
        // The number is checked before the cast to CallKind, so a target sees no other value: 3 is
        // refused, and so is text that is not a number, which toInt turns into 0.
        if (kind != int(CallKind::Method) && kind != int(CallKind::PropertyGet) &&
            kind != int(CallKind::PropertyPut))
            return replyError({kErrWrongArguments, StandardDescription(kErrWrongArguments)});
        const QVariantList args = FromBus(in[2]).toList();
        QVariant result;
        Error error;
        if (!it->second->Invoke(member, static_cast<CallKind>(kind), args, result, error)) {
            // A target may simply return false for a name it does not know; the caller then gets
            // 438. An error the target did fill in, such as 450, goes out unchanged as "450: " and
            // its description.
            if (!error.IsSet()) error = {kErrNoSuchMember, StandardDescription(kErrNoSuchMember)};
            return replyError(error);
        }
        QVariantList out;
        // The bus has no form for an invalid QVariant, so a member without a value is answered
        // with an empty list, which the client turns back into an invalid QVariant.
        if (result.isValid()) out.push_back(result);
        connection.send(message.createReply(QVariant::fromValue(out)));
        return true;
    }
};

// Nothing is put on the bus until Start, but the dispatcher exists from here on, so objects can be
// registered before the program becomes visible.
Server::Server(QDBusConnection connection)
    : dispatcher_(std::make_unique<Dispatcher>()), connection_(std::move(connection)) {}

Server::~Server() { Stop(); }

bool Server::Start(const QString &serviceName, QString *why) {
    if (!connection_.isConnected()) {
        if (why) *why = QStringLiteral("No session bus: ") + connection_.lastError().message();
        return false;
    }
    // The objects go up before the name is claimed, so a client that sees the name already finds
    // the dispatcher. SubPath makes it answer for "/" and all paths below it.
    if (!connection_.registerVirtualObject(QStringLiteral("/"), dispatcher_.get(),
                                           QDBusConnection::SubPath)) {
        if (why)
            *why = QStringLiteral("Cannot register the automation objects: ") +
                   connection_.lastError().message();
        return false;
    }
    if (!connection_.registerService(serviceName)) {
        // Takes back the first step, so that a failed Start leaves no objects behind and can be
        // tried again.
        connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        if (why)
            *why = QStringLiteral("Cannot own the name ") + serviceName + QStringLiteral(": ") +
                   connection_.lastError().message();
        return false;
    }
    // A non-empty service_ marks the server as started; Stop does nothing without it, which makes
    // a second Stop harmless.
    service_ = serviceName;
    return true;
}

void Server::Stop() {
    if (service_.isEmpty()) return;
    connection_.unregisterService(service_);
    connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    service_.clear();
}

// A second target on the same path replaces the first. The map keeps the bare pointer, so the
// owner must call Unregister before the target is destroyed.
void Server::Register(const QString &path, Target *target) { dispatcher_->targets[path] = target; }

void Server::Unregister(const QString &path) { dispatcher_->targets.erase(path); }

} // namespace platform::automation
